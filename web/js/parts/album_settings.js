// The album's settings: the spacing of every page, the frames, the corners and shadow of the
// photos, the bleed, the lab's page rules and how the album is built. Each change is an edit of
// the whole album; the window follows the album view the service answers.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { lengthText } from "../units.js";
import { choice, field, openDialog, section } from "./dialog_frame.js";
import { frameChoices, keptLength, rulesOf, shareOf } from "./album_forms.js";

const storyChoices = [
  { value: "", name: "Smart build" },
  { value: "time", name: "Normal build" },
];

// `edit(call)` sends an album edit and draws the album view it answers.
export function openAlbumSettings({ edit }) {
  const units = () => (store.get().settings?.units === "in" ? "in" : "cm");
  const album = () => store.get().album;
  let stop = () => {};
  const d = openDialog({ cls: "album-settings", title: "Album settings", onClose: () => stop() });
  if (!d) return;

  const length = (name, most, send) =>
    h("input", { type: "number", name, min: 0, step: units() === "in" ? 0.01 : 0.1, "data-most": most, onchange: send });
  const number = (name, send) => h("input", { type: "number", name, min: 0, step: 1, placeholder: "Off", onchange: send });
  const slider = (name, send) => h("input", { type: "range", name, min: 0, max: 100, step: 1, onchange: send });
  const inches = (name, current) => {
    const el = d.box.querySelector(`[name="${name}"]`);
    return keptLength(el.value, current, units(), Number(el.dataset.most));
  };
  const value = (name) => d.box.querySelector(`[name="${name}"]`).value;

  const sendSpacing = () => {
    const spec = album()?.spec ?? {};
    const margin = inches("margin", spec.margin);
    const gap = inches("gap", spec.gap);
    if (margin === null || gap === null) return say("Type the page edge and the space between photos as numbers.");
    edit(() => api.setSpacing(margin, gap));
  };
  const sendStyle = () => {
    const style = album()?.style ?? {};
    edit(() => api.setStyle({ ...style, corner: shareOf(value("corner")), shadow: shareOf(value("shadow")) }));
  };
  const sendBleed = () => {
    const bleed = inches("bleed", album()?.spec?.bleed);
    if (bleed === null) return say("Type the bleed as a number.");
    edit(() => api.setBleed(bleed));
  };
  const sendRules = () => edit(() => api.setRules(rulesOf({ minSpreads: value("minSpreads"), maxSpreads: value("maxSpreads"), multiple: value("multiple") })));
  // The story mode is no edit of the album's pages: it has no undo step and answers the view.
  const sendStory = (e) => edit(() => api.setStory(e.target.value));

  const u = units();
  const warning = h("p.warning", { role: "status" });
  d.box.append(
    h("h2", {}, "Album settings"),
    h(
      "div.settings-columns",
      {},
      h(
        "div",
        {},
        section(
          "Spacing",
          h("div.row", {}, field(`Page edge (${u})`, length("margin", 2, sendSpacing)), field(`Between photos (${u})`, length("gap", 1, sendSpacing))),
        ),
        section("Frames", field("Photos in their frames", choice("frames", frameChoices, "", (e) => edit(() => api.setFrames(e.target.value))))),
        section(
          "Photos",
          field("Corners", h("div.slider", {}, h("span.quiet", {}, "Square"), slider("corner", sendStyle), h("span.quiet", {}, "Round"))),
          field("Shadow", h("div.slider", {}, h("span.quiet", {}, "None"), slider("shadow", sendStyle), h("span.quiet", {}, "Strong"))),
        ),
      ),
      h(
        "div",
        {},
        section("Bleed", field(`Bleed on every side (${u})`, length("bleed", 0.5, sendBleed), "The lab trims it off: photos at the edge reach into it.")),
        section(
          "Lab rules",
          h("div.row", {}, field("At least", number("minSpreads", sendRules)), field("At most", number("maxSpreads", sendRules)), field("In multiples of", number("multiple", sendRules))),
          warning,
        ),
        section("Building", field("How the album is built", choice("story", storyChoices, "", sendStory), "Smart build tells the shoot as a story, moment by moment; Normal build keeps the order the photos were taken in.")),
      ),
    ),
    h("p.quiet.small-note", {}, `Lengths in ${u === "in" ? "inches" : "centimetres"}; change the units in Settings. Every change here can be undone.`),
    h("div.actions", {}, h("button.primary", { type: "button", onclick: d.close }, "Done")),
  );

  // The fields show the album as the service answered it, except the one being typed in.
  const put = (name, v) => {
    const el = d.box.querySelector(`[name="${name}"]`);
    if (el && el !== document.activeElement) el.value = String(v);
  };
  let drawn = null;
  const update = (s) => {
    const a = s.album;
    if (!a || a === drawn) return;
    drawn = a;
    const spec = a.spec ?? {};
    put("margin", lengthText(spec.margin ?? 0, units()));
    put("gap", lengthText(spec.gap ?? 0, units()));
    put("bleed", lengthText(spec.bleed ?? 0, units()));
    put("frames", spec.frames === "even" ? "even" : "");
    put("corner", Math.round((a.style?.corner ?? 0) * 100));
    put("shadow", Math.round((a.style?.shadow ?? 0) * 100));
    for (const k of ["minSpreads", "maxSpreads", "multiple"]) put(k, a.rules?.[k] > 0 ? a.rules[k] : "");
    put("story", a.story === "time" ? "time" : "");
    warning.textContent = a.warning || (a.rules?.minSpreads || a.rules?.maxSpreads || a.rules?.multiple > 1 ? "The album keeps your lab's rules." : "No rules: set them when your lab asks for a number of spreads.");
    warning.classList.toggle("bad", !!a.warning);
  };
  update(store.get());
  stop = store.subscribe(update);
}
