// The orders of the photos panel. Every order breaks ties by photo id, smallest first, in both
// directions, so the panel never jumps between two equal photos.

// A 32-bit scramble of an id: the same shoot always shuffles the same way.
export function shuffleKey(id) {
  let x = Math.imul(id + 1, 2654435761) >>> 0;
  x = (x ^ (x >>> 15)) >>> 0;
  return Math.imul(x, 2246822519) >>> 0;
}

const collator = new Intl.Collator("en", { numeric: true, sensitivity: "base" });
const num = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const higher = (field) => (a, b) => num(b[field]) - num(a[field]);

// Each sort's comparison in its first direction; "time" and "shuffle" are handled apart.
const compare = {
  name: (a, b) => collator.compare(String(a.name ?? ""), String(b.name ?? "")),
  sharpest: higher("sharpness"),
  stars: higher("rating"),
  "most-people": higher("faces"),
  closest: higher("faceSize"),
  "best-faces": higher("faceScore"),
  camera: (a, b) => collator.compare(String(a.camera ?? ""), String(b.camera ?? "")),
  brightest: higher("brightness"),
  warmest: higher("warmth"),
  bursts: (a, b) => num(b.burstSize) - num(a.burstSize) || num(a.burst) - num(b.burst),
  largest: (a, b) => num(b.width) * num(b.height) - num(a.width) * num(a.height),
  shape: (a, b) => shapeRank(a) - shapeRank(b),
};

const shapeOrder = { portrait: 0, square: 1, landscape: 2, panorama: 3 };
function shapeRank(p) {
  if (p.shape in shapeOrder) return shapeOrder[p.shape];
  const a = num(p.aspect) || num(p.width) / Math.max(1, num(p.height));
  return a >= 2 ? 3 : a > 1.05 ? 2 : a < 0.95 ? 0 : 1;
}

// The sorts in the order the menu lists them, with the words of their two directions.
export const sortMenu = [
  { key: "time", name: "By time", first: "Oldest first", second: "Newest first" },
  { key: "name", name: "By file name", first: "A to Z", second: "Z to A" },
  { key: "sharpest", name: "By sharpness", first: "Sharpest first", second: "Softest first" },
  { key: "stars", name: "By Lightroom stars", first: "Most stars first", second: "Fewest stars first" },
  { key: "unused", name: "By use in the album", first: "Not used first", second: "Used first" },
  { key: "most-people", name: "By number of people", first: "Most people first", second: "Fewest people first" },
  { key: "closest", name: "By face size", first: "Close-ups first", second: "Wide shots first" },
  { key: "best-faces", name: "By best faces", first: "Best faces first", second: "Weakest faces first" },
  { key: "camera", name: "By camera", first: "A to Z", second: "Z to A" },
  { key: "shape", name: "By shape", first: "Tall first", second: "Wide first" },
  { key: "brightest", name: "By brightness", first: "Brightest first", second: "Darkest first" },
  { key: "warmest", name: "By warmth", first: "Warmest first", second: "Coolest first" },
  { key: "bursts", name: "By burst size", first: "Biggest bursts first", second: "Smallest bursts first" },
  { key: "largest", name: "By image size", first: "Largest first", second: "Smallest first" },
  { key: "shuffle", name: "Shuffled", first: "", second: "" },
];

// Older stored keys read as today's, with the direction they meant.
export function readSortKey(key, down) {
  if (key === "newest") return { key: "time", down: !down };
  if (key === "fewest-people") return { key: "most-people", down: !down };
  return { key, down };
}

function comparisonOf(key, used) {
  if (key === "unused") return (a, b) => Number(used.has(a.id)) - Number(used.has(b.id));
  return compare[key] ?? null;
}

// The photos in the chosen order; `usedIds` are the photos placed in the album.
export function sortPhotos(photos, key, down = false, usedIds = []) {
  if (key === "time") return down ? [...photos].reverse() : [...photos];
  if (key === "shuffle") return [...photos].sort((a, b) => shuffleKey(a.id) - shuffleKey(b.id) || a.id - b.id);
  const cmp = comparisonOf(key, new Set(usedIds));
  if (!cmp) return [...photos];
  const sign = down ? -1 : 1;
  return [...photos].sort((a, b) => sign * cmp(a, b) || a.id - b.id);
}

const greyedWords = {
  stars: "Greyed out: none of these photos has Lightroom stars.",
  camera: "Greyed out: every photo here comes from the same camera.",
  unused: "Greyed out: these photos are all used, or all unused, in the album.",
  "most-people": "Greyed out: every photo here shows the same number of people.",
  closest: "Greyed out: no photo here shows a face, or all faces are the same size.",
  "best-faces": "Greyed out: no photo here has a face to compare.",
  sharpest: "Greyed out: every photo here is as sharp as the others.",
  shape: "Greyed out: every photo here has the same shape.",
  brightest: "Greyed out: every photo here is as bright as the others.",
  warmest: "Greyed out: every photo here has the same warmth.",
  largest: "Greyed out: every photo here has the same image size.",
};
const notAnalysed = "Greyed out until faces have been analysed.";
const sameEverywhere = "Greyed out: every photo is the same here, so this order can't change anything.";

// Whether the faces of the photos have been read: none of them is still waiting for its faces
// (the faces are found while the folder is read, or by the pass after it).
export function facesAnalysed(photos) {
  return !photos.some((p) => p.facesPending);
}

// Why a sort cannot change the order, or "" when it can. `facesAnalysed` false greys the best faces
// sort until the faces have been looked at.
export function greyedOut(photos, key, usedIds = [], facesAnalysed = true) {
  if (key === "best-faces" && !facesAnalysed) return notAnalysed;
  if (key === "time" || key === "shuffle") return photos.length < 2 ? sameEverywhere : "";
  const cmp = comparisonOf(key, new Set(usedIds));
  if (!cmp) return "";
  if (photos.length >= 2 && photos.some((p) => cmp(photos[0], p) !== 0)) return "";
  return greyedWords[key] ?? sameEverywhere;
}

// The "Bright" light filter: the brightest quarter (rounded up, ties by id) that is also bright.
export function brightQuarter(photos) {
  const n = Math.ceil(photos.length / 4);
  const top = sortPhotos(photos, "brightest").slice(0, n);
  return new Set(top.filter((p) => num(p.brightness) >= 0.4).map((p) => p.id));
}
