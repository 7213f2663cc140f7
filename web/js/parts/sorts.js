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
};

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
};
const sameEverywhere = "Greyed out: every photo is the same here, so this order can't change anything.";

// Why a sort cannot change the order, or "" when it can.
export function greyedOut(photos, key, usedIds = []) {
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
