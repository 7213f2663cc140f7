// What the engine offers to design a spread with, asked once for the page: the featured cover
// designs and the classic looks with the name of each, and a full spread's finishes and paper
// looks with their titles. And the previews of them all on the spread shown, asked again
// only when that spread, or the words a cover is made of, changed.
import { h } from "../dom.js";
import { api } from "../api.js";
import { spreadView } from "./spread_view.js";

let catalogue = null;
const empty = { designs: [], classic: [], finishes: [], paperLooks: [], names: {}, classicNames: {} };

// The catalogue as far as it is known; `then` runs once it has come.
export function designCatalogue(then) {
  if (catalogue) return catalogue;
  catalogue = empty;
  api
    .coverDesigns()
    .then((c) => {
      const list = (l) => (Array.isArray(l) ? l : []);
      const looks = (l) => list(l).filter((x) => typeof x?.id === "string").map((x) => [x.id, x.name ?? x.id]);
      catalogue = { designs: list(c?.designs), classic: list(c?.classic), finishes: looks(c?.finishes), paperLooks: looks(c?.paperLooks), names: c?.names ?? {}, classicNames: c?.classicNames ?? {} };
      then();
    })
    .catch(() => (catalogue = null));
  return catalogue;
}

let previews = { key: "", answer: {} };

// The previews of spread i keyed by design or look id ({} until they have come); `then` runs
// when newer ones arrive.
export function designPreviews(i, album, then) {
  const spread = album.spreads[i];
  const key = JSON.stringify([i, spread, album.names ?? "", album.date ?? ""]);
  if (previews.key !== key) {
    previews = { key, answer: {} };
    api
      .designPreviews(i)
      .then((answer) => {
        if (previews.key !== key) return;
        previews = { key, answer: answer && typeof answer === "object" ? answer : {} };
        then();
      })
      .catch(() => {});
  }
  return previews.answer;
}

// What a section that designs the spread shown works with: the spread, its edits, the catalogue
// and the previews, the section drawn again as either arrives.
export function designTools(s, section) {
  const i = s.current;
  return {
    i,
    spread: s.album.spreads[i],
    edit: (call) => s.ctx.edit(call),
    catalogue: designCatalogue(section.refill),
    previews: designPreviews(i, s.album, section.refill),
  };
}

// A design's tile: the spread as the design would draw it, once its preview has come, above the
// design's name (the picture is left out of the tile's accessible name).
export function designTile(tools, album, id, name) {
  const preview = tools.previews[id];
  return [
    preview ? h("span.preview", { "aria-hidden": "true" }, spreadView(preview, album, { at: tools.i, dpi: 6, label: "", sent: true })) : null,
    h("span.name", {}, name),
  ];
}
