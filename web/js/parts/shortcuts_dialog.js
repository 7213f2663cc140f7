// The keyboard shortcuts window: every action by group with its keys; a click on an action's keys
// records a new key for it, and "Default" gives it its own keys back.
import { h, say } from "../dom.js";
import { preferences } from "../preferences.js";
import { assignKeys, keyLabel, keyName, keysOf, shortcutGroups } from "../keymap.js";
import { openProblemReport } from "./problem_report.js";

export function openShortcuts() {
  if (document.querySelector(".dialog.shortcuts")) return;
  const back = h("div.dialog-back");
  let listening = "";
  const close = () => {
    back.remove();
    window.removeEventListener("keydown", record, true);
  };
  function record(e) {
    if (!listening) {
      if (e.key === "Escape") (e.preventDefault(), close());
      return;
    }
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") {
      listening = "";
      return draw();
    }
    const name = keyName(e);
    if (!name) return;
    const next = assignKeys(preferences.read("shortcuts", {}), listening, [name]);
    if (next === null) say(`${keyLabel(name)} is kept for moving around windows and fields.`);
    else preferences.write("shortcuts", next);
    listening = "";
    draw();
  }
  function draw() {
    const own = preferences.read("shortcuts", {});
    const keys = keysOf(own);
    back.replaceChildren(
      h(
        "div.dialog.shortcuts",
        { role: "dialog", "aria-label": "Keyboard shortcuts" },
        h("h2", {}, "Keyboard shortcuts"),
        h("p.quiet", {}, "Click the keys of an action, then press the key you want for it."),
        h(
          "div.shortcut-groups",
          {},
          shortcutGroups().map((g) =>
            h(
              "section",
              {},
              h("h3", {}, g.name),
              g.actions.map((a) =>
                h(
                  "div.shortcut",
                  { title: a.description, "data-action": a.id },
                  h("span.name", {}, a.name),
                  h(
                    "button.keys",
                    { type: "button", className: listening === a.id ? "keys listening" : "keys", onclick: () => ((listening = a.id), draw()) },
                    listening === a.id ? "Press a key…" : keys.get(a.id).length ? keys.get(a.id).map((k) => h("kbd", {}, keyLabel(k))) : h("span.quiet", {}, "—"),
                  ),
                  Array.isArray(own[a.id]) ? h("button.link.small", { type: "button", onclick: () => (preferences.write("shortcuts", assignKeys(own, a.id, a.keys) ?? own), draw()) }, "Default") : null,
                ),
              ),
            ),
          ),
        ),
        h(
          "div.actions",
          {},
          h("button.quiet", { type: "button", onclick: () => (close(), openProblemReport()) }, "Report a problem…"),
          h("button.primary", { type: "button", onclick: close }, "Done"),
        ),
      ),
    );
  }
  draw();
  document.body.append(back);
  window.addEventListener("keydown", record, true);
}
