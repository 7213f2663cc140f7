// The settings window: how the editor behaves and looks, how often the album is saved, the photo
// editing application, where print files go, the selection service's connection (Integrations),
// and the usual choices for new albums (the house settings, which follow the account to every
// computer).
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { applyTheme, themeOf, themes } from "../theme.js";
import { lengthText } from "../units.js";
import { changeSettings } from "../house.js";
import { check, choice, field, openDialog, section } from "./dialog_frame.js";
import { autosaveChoices, autosaveOf, frameChoices, keptLength, lastName, shareOf, usualRulesOf } from "./album_forms.js";
import { saveToRow } from "./export_dialog.js";
import { proposedSpacing } from "./new_album.js";
import { canSyncNow, syncLine, syncModes } from "./sync_view.js";

const unitChoices = [
  { value: "cm", name: "Centimetres" },
  { value: "in", name: "Inches" },
];
const borderChoices = [
  { value: "", name: "White borders" },
  { value: "edge", name: "Edge to edge" },
  { value: "mix", name: "A mix of both" },
];
const spacingChoices = [
  { value: "size", name: "Proposed for each size" },
  { value: "own", name: "My own" },
];

// The line that says how the selection service stands.
export function galvorenLine(c) {
  if (!c) return "";
  if (c.connected) return c.account ? `Connected as ${c.account}.` : "Connected.";
  if (c.connecting) return "Approve the connection in your browser.";
  return "Not connected.";
}

export function openSettings() {
  let stopFollowing = () => {};
  let stopHearing = () => {};
  const d = openDialog({ cls: "settings", title: "Settings", onClose: () => (stopFollowing(), stopHearing()) });
  if (!d) return;
  // The sync status the page polls shows in the window while it is open, without redrawing the
  // fields being typed in.
  let shownSync = store.get().sync;
  stopFollowing = store.subscribe((st) => {
    if (st.sync === shownSync) return;
    shownSync = st.sync;
    const line = d.box.querySelector(".sync-status");
    if (line) {
      line.textContent = syncLine(st.sync);
      line.dataset.state = st.sync?.state ?? "";
    }
    const now = d.box.querySelector('button[name="syncNow"]');
    if (now) now.disabled = !canSyncNow(st.sync);
  });
  const settings = () => store.get().settings ?? {};
  const units = () => (settings().units === "in" ? "in" : "cm");
  const value = (name) => d.box.querySelector(`[name="${name}"]`)?.value;

  const setTheme = async (theme) => {
    try {
      await api.setTheme(theme);
      applyTheme(theme);
      store.set({ app: { ...store.get().app, theme } });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  const setAutosave = async (seconds) => {
    try {
      await api.setAutosave(seconds);
      store.set({ app: { ...store.get().app, autosave: seconds } });
    } catch (err) {
      say(err.message);
      draw();
    }
  };
  const choosePhotoApp = async () => {
    try {
      const answer = await api.choosePhotoApp();
      // An empty path: the picker was cancelled and the choice stays.
      if (answer?.path) changeSettings({ editor: answer.path });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  // The crash-report switch reads the service's setting when the window opens.
  let crashes = null;
  api.crashReports().then((a) => ((crashes = !!a.automatic), draw())).catch(() => {});
  const setCrashes = async (automatic) => {
    try {
      crashes = !!(await api.setCrashReports(automatic)).automatic;
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  // The selection service's connection, read when the window opens and again whenever the
  // desktop says it changed.
  let galvoren = null;
  const readGalvoren = () => api.galvoren().then((c) => ((galvoren = c), draw())).catch(() => {});
  readGalvoren();
  window.addEventListener("tessavine:selection", readGalvoren);
  stopHearing = () => window.removeEventListener("tessavine:selection", readGalvoren);
  const galvorenStep = (call) => async () => {
    try {
      await call();
    } catch (err) {
      say(err.message);
    }
    readGalvoren();
  };
  const integrations = () =>
    section(
      "Integrations",
      h(
        "div.galvoren",
        {},
        h("span.galvoren-status", { role: "status" }, galvoren ? `Galvoren: ${galvorenLine(galvoren)}` : "Galvoren"),
        galvoren?.connected
          ? h("button.quiet.small", { type: "button", name: "galvorenDisconnect", onclick: galvorenStep(api.galvorenDisconnect) }, "Disconnect")
          : h("button.quiet.small", { type: "button", name: "galvorenConnect", disabled: !galvoren, onclick: galvorenStep(api.galvorenConnect) }, "Connect Galvoren"),
      ),
      galvoren?.problem ? h("p.problem", { role: "alert" }, galvoren.problem) : null,
      h("small.quiet", {}, "Your clients' selections on Galvoren open here as new albums."),
    );
  // The sync mode goes to app.json; the answer is the status as it stands after the change.
  const setSyncMode = async (mode) => {
    try {
      const status = await api.setSyncMode(mode);
      store.set({ sync: status, app: { ...store.get().app, sync: mode } });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  const syncNow = async () => {
    try {
      store.set({ sync: await api.syncNow() });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  const usualLength = (name, current, most) => keptLength(value(name), current, units(), most) ?? current ?? 0;
  const sendUsualSpacing = () => {
    const was = settings().usualSpacing ?? {};
    changeSettings({ usualSpacing: { margin: usualLength("usualMargin", was.margin, 2), gap: usualLength("usualGap", was.gap, 1) } });
  };
  const sendUsualRules = () => changeSettings({ usualRules: usualRulesOf({ minSpreads: value("usualMin"), maxSpreads: value("usualMax"), multiple: value("usualMultiple") }) });

  function draw() {
    const s = settings();
    const u = units();
    const app = store.get().app ?? {};
    const theme = themeOf(app.theme ?? "");
    const own = s.usualSpacing && typeof s.usualSpacing === "object";
    const spacing = own ? s.usualSpacing : proposedSpacing(s.sizeName);
    const rules = s.usualRules ?? {};
    const length = (name, inches, most, send, disabled) =>
      h("input", { type: "number", name, min: 0, step: u === "in" ? 0.01 : 0.1, value: lengthText(inches ?? 0, u), disabled, onchange: send, title: disabled ? "Greyed out: each size proposes its own. Choose “My own” to set them." : "" });
    const number = (name, v) => h("input", { type: "number", name, min: 0, step: 1, placeholder: "Off", value: v > 0 ? String(v) : "", onchange: sendUsualRules });
    d.box.replaceChildren(
      h("h2", {}, "Settings"),
      h(
        "div.settings-columns.three",
        {},
        h(
          "div",
          {},
          section(
            "Appearance",
            h(
              "div.themes",
              { role: "radiogroup", "aria-label": "Theme" },
              themes.map((t) =>
                h(
                  "label.theme",
                  { className: t.value === theme ? "theme on" : "theme", "data-theme-choice": t.value || "dark" },
                  h("input", { type: "radio", name: "theme", value: t.value, checked: t.value === theme, onchange: () => setTheme(t.value) }),
                  h("span.name", {}, t.name),
                  h("span.about", {}, t.description),
                ),
              ),
            ),
          ),
          section(
            "Saving",
            field("Save the album", choice("autosave", autosaveChoices.map((c) => ({ value: String(c.seconds), name: c.name })), String(autosaveOf(app)), (e) => setAutosave(Number(e.target.value)))),
          ),
          section(
            "Crash reports",
            check("Send crash reports automatically", { name: "crashReports", checked: !!crashes, disabled: crashes === null, onchange: (e) => setCrashes(e.target.checked) }),
            h("small.quiet", {}, "Off: after a crash you are asked first. Your photos are never included."),
          ),
        ),
        h(
          "div",
          {},
          section(
            "Editing",
            field("Lengths in", choice("units", unitChoices, u, (e) => (changeSettings({ units: e.target.value }), draw()))),
            h(
              "div.checks",
              {},
              check("Snap photos into line while dragging", { name: "snapping", checked: s.snapping !== false, onchange: (e) => changeSettings({ snapping: e.target.checked }) }),
              check("Show the guides when the editor opens", { name: "guidesOnStart", checked: s.guidesOnStart !== false, onchange: (e) => changeSettings({ guidesOnStart: e.target.checked }) }),
              check("Keep a photo's frame when it is swapped or replaced", { name: "keepFrames", checked: s.keepFrames !== false, onchange: (e) => changeSettings({ keepFrames: e.target.checked }) }),
              check("Show hints", { name: "hintsOn", checked: !!s.hintsOn, onchange: (e) => changeSettings({ hintsOn: e.target.checked }) }),
            ),
          ),
          section(
            "Photo editing application",
            h(
              "div.save-to",
              {},
              h("span.where", { title: s.editor || "" }, s.editor ? lastName(s.editor) : "None: photos show in the file manager"),
              h("button.quiet.small", { type: "button", onclick: choosePhotoApp }, "Choose…"),
            ),
          ),
          section("Print files go to", saveToRow()),
          section(
            "Online copies",
            field("Keep albums online", choice("syncMode", syncModes, store.get().sync?.mode ?? app.sync ?? "", (e) => setSyncMode(e.target.value))),
            h(
              "div.sync-line",
              {},
              h("span.sync-status", { role: "status", "data-state": store.get().sync?.state ?? "" }, syncLine(store.get().sync)),
              h("button.quiet.small", { type: "button", name: "syncNow", disabled: !canSyncNow(store.get().sync), onclick: syncNow }, "Sync now"),
            ),
          ),
          integrations(),
        ),
        h(
          "div",
          {},
          section(
            "Usual for new albums",
            h("p.quiet.small-note", {}, "Kept with your account: every computer you sign in on starts new albums this way."),
            field(
              "Spacing",
              choice("usualSpacingMode", spacingChoices, own ? "own" : "size", (e) => {
                // My own starts from what the usual size proposes.
                changeSettings({ usualSpacing: e.target.value === "own" ? proposedSpacing(s.sizeName) : null });
                draw();
              }),
            ),
            h(
              "div.row",
              {},
              field(`Page edge (${u})`, length("usualMargin", spacing.margin, 2, sendUsualSpacing, !own)),
              field(`Gap (${u})`, length("usualGap", spacing.gap, 1, sendUsualSpacing, !own)),
              field(`Bleed (${u})`, length("usualBleed", s.usualBleed ?? 0.125, 0.5, () => changeSettings({ usualBleed: usualLength("usualBleed", settings().usualBleed, 0.5) }), false)),
            ),
            field("Frames", choice("usualFrames", frameChoices, s.usualFrames === "even" ? "even" : "", (e) => changeSettings({ usualFrames: e.target.value }))),
            field("Borders", choice("usualBorders", borderChoices, ["edge", "mix"].includes(s.usualBorders) ? s.usualBorders : "", (e) => changeSettings({ usualBorders: e.target.value }))),
            h(
              "div.row",
              {},
              field("Corners", h("input", { type: "range", name: "usualCorner", min: 0, max: 100, title: "From square to round", value: Math.round((s.usualCorner ?? 0) * 100), onchange: (e) => changeSettings({ usualCorner: shareOf(e.target.value) }) })),
              field("Shadow", h("input", { type: "range", name: "usualShadow", min: 0, max: 100, title: "From none to strong", value: Math.round((s.usualShadow ?? 0) * 100), onchange: (e) => changeSettings({ usualShadow: shareOf(e.target.value) }) })),
            ),
            h("div.row", {}, field("At least", number("usualMin", rules.minSpreads)), field("At most", number("usualMax", rules.maxSpreads)), field("In multiples of", number("usualMultiple", rules.multiple))),
            h("small.quiet", {}, "The spreads your lab asks for; blank means no rule."),
          ),
        ),
      ),
      h("div.actions", {}, h("button.primary", { type: "button", onclick: d.close }, "Done")),
    );
  }
  draw();
}
