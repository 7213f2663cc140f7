// What the engine offers to design a spread with, asked once for the page: the featured cover
// designs, every design of the catalogue by its group, and the classic looks with the name of
// each, and a full spread's finishes and paper looks with their titles. And the previews of them
// on the spread shown, asked again only when that spread, or the words a cover is made of,
// changed: those offered first at once, a group's only once the photographer looks at it.
import { h } from "../dom.js";
import { api } from "../api.js";
import { spreadView } from "./spread_view.js";

let catalogue = null;
const empty = { designs: [], groups: [], classic: [], finishes: [], paperLooks: [], names: {}, classicNames: {} };

// The catalogue as far as it is known; `then` runs once it has come.
export function designCatalogue(then) {
  if (catalogue) return catalogue;
  catalogue = empty;
  api
    .coverDesigns()
    .then((c) => {
      const list = (l) => (Array.isArray(l) ? l : []);
      const looks = (l) => list(l).filter((x) => typeof x?.id === "string").map((x) => [x.id, x.name ?? x.id]);
      const groups = list(c?.groups).filter((g) => typeof g?.id === "string").map((g) => ({ id: g.id, name: g.name ?? g.id, designs: list(g.designs) }));
      catalogue = { designs: list(c?.designs), groups, classic: list(c?.classic), finishes: looks(c?.finishes), paperLooks: looks(c?.paperLooks), names: c?.names ?? {}, classicNames: c?.classicNames ?? {} };
      then();
    })
    .catch(() => (catalogue = null));
  return catalogue;
}

let previews = { key: "", answer: {} };
// The previews asked for by id, for the same spread and words as `previews`; each id asked once.
let asked = { key: "", answer: {}, ids: new Set() };

// What the previews of spread i are drawn from: they are asked again when it changes.
const previewKey = (i, album) => JSON.stringify([i, album.spreads[i], album.names ?? "", album.date ?? ""]);

// The previews of spread i keyed by design or look id ({} until they have come): those the engine
// offers first, and those asked for by `askPreviews` for the same spread; `then` runs when newer
// ones arrive.
export function designPreviews(i, album, then) {
  const key = previewKey(i, album);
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
  return asked.key === key ? { ...previews.answer, ...asked.answer } : previews.answer;
}

// Asks for the previews of designs by id (a group the photographer opened) on spread i, those
// not asked yet for it as it is now; `then` runs once they have come.
export function askPreviews(i, album, ids, then) {
  const key = previewKey(i, album);
  if (asked.key !== key) asked = { key, answer: {}, ids: new Set() };
  const fresh = ids.filter((id) => !asked.ids.has(id));
  if (!fresh.length) return;
  const mine = asked;
  for (const id of fresh) mine.ids.add(id);
  api
    .designPreviews(i, fresh)
    .then((answer) => {
      if (asked !== mine) return;
      Object.assign(mine.answer, answer && typeof answer === "object" ? answer : {});
      then();
    })
    // Asked again when the group is next looked at.
    .catch(() => fresh.forEach((id) => mine.ids.delete(id)));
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
