// The updates window (where the update stands, Ask me or Automatic, install now, what each
// version brought) and the what's-new dialog shown once after an update.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { checkUpdatesNow } from "../watchers.js";
import { choice, field, openDialog, section } from "./dialog_frame.js";
import { canCheck, canInstall, notesFor, updateLine, updateModes, whatsNewDue } from "./release_notes.js";

const notesList = (notes) => h("ul.release-notes", {}, notes.map((n) => h("li", {}, n)));

export async function installNow() {
  try {
    store.set({ update: await api.installUpdate() });
  } catch (err) {
    say(err.message);
  }
}

export function openUpdates() {
  let stop = () => {};
  const d = openDialog({ cls: "updates", title: "Updates", onClose: () => stop() });
  if (!d) return;
  const draw = () => {
    const st = store.get().update ?? {};
    const own = st.version ? notesFor(st.version, st) : [];
    // What this state has no part for is left out, not written as text.
    const parts = [
      h("h2", {}, "Updates"),
      h("p.update-state", { "data-state": st.state ?? "" }, updateLine(st)),
      canInstall(st) ? h("button.primary.install-now", { type: "button", onclick: installNow }, "Restart now") : null,
      canCheck(st)
        ? field(
            "New versions",
            choice("updateMode", updateModes, st.mode ?? "", async (e) => {
              try {
                store.set({ update: await api.updateMode(e.target.value) });
              } catch (err) {
                say(err.message);
              }
            }),
            "Either way, a new version comes down in the background and goes in when you close Tessavine.",
          )
        : null,
      canCheck(st)
        ? h("button.quiet.check-now", { type: "button", disabled: ["checking", "downloading", "installing"].includes(st.state), onclick: () => checkUpdatesNow().catch((err) => say(err.message)) }, "Check now")
        : null,
      Array.isArray(st.notes) && st.notes.length && st.latest ? section(`New in ${st.latest}`, notesList(st.notes)) : null,
      own.length ? section(`New in ${st.version}`, notesList(own)) : null,
      h("div.actions", {}, h("button", { type: "button", onclick: () => d.close() }, "Close")),
    ];
    d.box.replaceChildren(...parts.filter((part) => part !== null));
    preferences.write("whatsNewSeen", st.version ?? "");
  };
  let shown = store.get().update;
  stop = store.subscribe((s) => {
    if (s.update === shown) return;
    shown = s.update;
    draw();
  });
  draw();
}

// Once after an update, the running version's notes.
export function watchWhatsNew() {
  store.subscribe((s) => {
    const st = s.update;
    if (!whatsNewDue(st, preferences.read("whatsNewShown", ""))) return;
    preferences.write("whatsNewShown", st.version);
    const d = openDialog({ cls: "whats-new", title: "What's new" });
    if (!d) return;
    d.box.append(
      h("h2", {}, `What's new in Tessavine ${st.version}`),
      notesList(notesFor(st.version, st)),
      h("div.actions", {}, h("button.primary", { type: "button", onclick: () => d.close() }, "OK")),
    );
  });
}
