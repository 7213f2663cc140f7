// What the Paper, Words and Page sections work out from the album view before they call the
// service: page colours, the band and the decorations on a spread, the paper as placed layers,
// the body of a text change, where new words go, and which spread to show after the cover comes
// or goes.
import { boxPlace } from "./spread.js";

const upper = (c) => (c ? String(c).toUpperCase() : "#FFFFFF");

// The colour a page shows: the right page shows its own paper when it has one.
export function pageColour(spread, page) {
  if (page === "right" && spread.rightPaper) return upper(spread.rightPaper);
  return upper(spread.background);
}

// The papers offered as swatches: the suggestions for the spread's photos (soft, mid and deep of
// each hue), then white, each once.
export function colourChoices(colours) {
  const out = [];
  const add = (c) => {
    const u = upper(c);
    if (/^#[0-9A-F]{6}$/.test(u) && !out.includes(u)) out.push(u);
  };
  for (const key of ["soft", "mid", "deep"]) for (const c of colours?.[key] ?? []) add(c);
  add("#FFFFFF");
  return out;
}

// A colour for an <input type="color">, which takes only "#rrggbb" in lower case.
export function colourInput(colour) {
  const u = upper(colour);
  return /^#[0-9A-F]{6}$/.test(u) ? u.toLowerCase() : "#ffffff";
}

// A spread's blocks that are neither the arrangement's nor the holders of prints: the band
// comes first among them when there is one.
const freeBlocks = (spread) => (spread.blocks ?? []).map((b, index) => ({ b, index })).filter(({ b }) => !b.layout && !b.held);

// The page under the band ("left" or "right"), or "" when the spread has none. A band reaches
// into the bleed on its page's outer edge and ends short of the fold.
export function bandPage(spread, spec) {
  const first = freeBlocks(spread)[0];
  if (!first || first.index !== 0) return "";
  const a = first.b.area;
  const W = spec.pageWidth;
  const B = spec.bleed ?? 0;
  const H = spec.pageHeight;
  const near = (x, y) => Math.abs(x - y) < 0.01;
  const d = 0.62 * W + B;
  if (!near(a.width, d) || !near(a.height, H + 2 * B) || !near(a.y, -B)) return "";
  if (near(a.x, -B)) return "left";
  if (near(a.x, 2 * W + B - d)) return "right";
  return "";
}

// The decorations a photographer can take off one by one: ornaments and free colour panels
// (the band aside), one row per part group since a part goes as a whole.
export function decorations(spread, spec) {
  const rows = [];
  const seen = new Set();
  const band = bandPage(spread, spec) ? 0 : -1;
  const add = (kind, item, index) => {
    if (item.held) return;
    const group = item.part ? `part ${item.part}` : `${kind} ${index}`;
    const row = seen.has(group) ? rows.find((r) => r.group === group) : null;
    if (row) return row.count++;
    seen.add(group);
    rows.push({ group, kind, index, name: kind === "ornament" ? item.name : "", colour: item.colour ?? "", count: 1 });
  };
  (spread.ornaments ?? []).forEach((o, i) => add("ornament", o, i));
  for (const { b, index } of freeBlocks(spread)) if (index !== band) add("block", b, index);
  return rows;
}

// "rose-corner" reads "Rose corner".
export function ornamentLabel(name) {
  const words = String(name ?? "").replace(/[-_]+/g, " ").trim();
  return words ? words[0].toUpperCase() + words.slice(1) : "Drawing";
}

// What a text change sends: the stored text with the change, without what the service works
// out itself (the fitted size, the look before the first change, the words it wrote).
export function textBody(text, change = {}) {
  const { fit, was, wrote, ...kept } = text;
  return { ...kept, ...change };
}

// The look one text gives to all the others of a spread, for one change of several.
export function sameLook(texts, from) {
  const look = { font: from.font, size: from.size, colour: from.colour, align: from.align, bold: !!from.bold, italic: !!from.italic };
  return texts.filter((t) => t.id !== from.id).map((t) => textBody(t, look));
}

// New words: a line across free paper of the page the spread uses (the left page of a closing
// page, the right page of an opening page; the right page, else the left, of an ordinary spread),
// as near as can be to a little below the middle, in a colour that stands out from what lies under
// them. When no paper is free, the spot where the least photo lies under them is taken.
export function newText(spread, spec, font = "Georgia", photos = []) {
  const W = spec.pageWidth;
  const H = spec.pageHeight;
  const m = spec.margin ?? 0.5;
  const pages = spread.kind === "closing" ? ["left"] : spread.kind === "opening" ? ["right"] : ["right", "left"];
  const full = Math.max(W - 2 * m, W / 2);
  const height = 0.12 * H;
  const taken = [...(spread.boxes ?? []).map((b) => b.area), ...(spread.texts ?? []).map((t) => t.area)];
  const overlap = (a, b) => Math.max(0, Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y));
  // Free paper first, then the page the spread prefers, then the wider line, then the spot
  // nearest the usual one.
  const better = (a, b) => {
    for (let i = 0; i < a.length; i++) if (Math.abs(a[i] - b[i]) > 1e-9) return a[i] < b[i];
    return false;
  };
  let best = null;
  pages.forEach((page, p) => {
    const start = page === "left" ? 0 : W;
    const top = Math.min(m, H - height);
    // Across the page, or half of it on either side when the whole width is not free.
    const lines = [
      { x: start + (W - full) / 2, width: full },
      { x: start + m, width: full / 2 },
      { x: start + W - m - full / 2, width: full / 2 },
    ];
    for (const line of lines) {
      for (let k = 0; k <= 24; k++) {
        const y = top + ((H - height - 2 * top) * k) / 24;
        const area = { x: line.x, y, width: line.width, height };
        const covered = taken.reduce((sum, a) => sum + overlap(area, a), 0);
        const score = [covered > 1e-9 ? covered : 0, p, -line.width, Math.abs(y - 0.62 * H)];
        if (!best || better(score, best.score)) best = { area, page, score };
      }
    }
  });
  return { text: "Your words here", font, size: 24, colour: standOut(groundUnder(best.area, best.page, spread, photos)), align: "center", area: best.area };
}

// How light what lies under an area is (0 black to 1 white): the photo that covers most of it,
// else a colour panel over most of it, else the page's paper (a photo laid behind the page mixed
// in by its strength).
export function groundUnder(area, page, spread, photos = []) {
  const share = (a) => {
    const w = Math.max(0, Math.min(area.x + area.width, a.x + a.width) - Math.max(area.x, a.x));
    const h = Math.max(0, Math.min(area.y + area.height, a.y + a.height) - Math.max(area.y, a.y));
    return (w * h) / (area.width * area.height);
  };
  const brightnessOf = (id) => {
    const p = photos.find((x) => x.id === id);
    return typeof p?.brightness === "number" ? p.brightness : 0.5;
  };
  const photo = (spread.boxes ?? []).map((b) => ({ b, s: share(b.area) })).sort((x, y) => y.s - x.s)[0];
  if (photo && photo.s > 0.25) return brightnessOf(photo.b.photoId);
  const block = (spread.blocks ?? []).find((b) => share(b.area) > 0.5);
  if (block) return luma(block.colour);
  let ground = luma(pageColour(spread, page));
  const d = spread.backdrop;
  if (d && (d.page === page || !["left", "right"].includes(d.page))) {
    const strength = 1 - Math.min(Math.max(d.fade ?? 0, 0), 0.95);
    ground = ground * (1 - strength) + brightnessOf(d.photoId) * strength;
  }
  return ground;
}

// The lightness of a colour "#RRGGBB", 0 to 1 (white when unreadable).
export function luma(colour) {
  const c = upper(colour);
  if (!/^#[0-9A-F]{6}$/.test(c)) return 1;
  const n = parseInt(c.slice(1), 16);
  return (0.2126 * ((n >> 16) & 255) + 0.7152 * ((n >> 8) & 255) + 0.0722 * (n & 255)) / 255;
}

// Words that stand out: near-black on light ground, white on dark.
export function standOut(ground) {
  return ground >= 0.5 ? "#1A1A1A" : "#FFFFFF";
}

// The spread to show after the cover came (everything moved one on) or went (one back).
export function shownAfterCover(current, added) {
  return added ? current + 1 : Math.max(0, current - 1);
}

// The page kinds a spread can take, with the words the panel shows.
export const pageKinds = [
  { kind: "", label: "Spread", tip: "An ordinary spread: both pages hold photos." },
  { kind: "opening", label: "Opening", tip: "The album's opening page: only the right page is used." },
  { kind: "closing", label: "Closing", tip: "The album's closing page: only the left page is used." },
];

// One repeat of a pattern as a picture for CSS: its shapes (circles, or polygons of points, in
// fractions of the repeat) in the pattern's colour on a clear ground.
export function patternImage(design, colour) {
  const n = (v) => Number(v || 0).toFixed(4);
  const shapes = (design?.shapes ?? [])
    .map((s) => (s.points?.length ? `<polygon points='${s.points.map((p) => `${n(p[0])},${n(p[1])}`).join(" ")}'/>` : `<circle cx='${n(s.x)}' cy='${n(s.y)}' r='${n(s.r)}'/>`))
    .join("");
  const svg = `<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1 1'><g fill='${colourInput(colour)}'>${shapes}</g></svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}

// Everything of a spread's paper as placed layers in the order the print paints them: the two
// pages' colours, the photo behind, the grain, the colour panels under the photos, the pattern and
// the drawings under the photos; then (marked `over`) the panels and drawings over the photos.
// Photos and words are not among them. Patterns and grain cover the spread and are clipped to
// their page, so that their repeats start at the spread's corner as printed.
export function paperLayers(spread, spec) {
  const W = spec.pageWidth;
  const H = spec.pageHeight;
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const whole = { x: 0, y: 0, width: 2 * W, height: H };
  const pageArea = (page) => (page === "left" ? { x: 0, y: 0, width: W, height: H } : page === "right" ? { x: W, y: 0, width: W, height: H } : whole);
  const clipOf = (page) => (page === "left" ? "inset(0 50% 0 0)" : page === "right" ? "inset(0 0 0 50%)" : "");
  const layers = [
    { kind: "paper", place: boxPlace(pageArea("left"), spec), colour: pageColour(spread, "left") },
    { kind: "paper", place: boxPlace(pageArea("right"), spec), colour: pageColour(spread, "right") },
  ];
  const d = spread.backdrop;
  if (d) {
    const area = pageArea(["left", "right"].includes(d.page) ? d.page : "");
    layers.push({ kind: "backdrop", place: boxPlace(area, spec), area, photoId: d.photoId, blur: clamp(d.blur ?? 0, 0, 1), fade: clamp(d.fade ?? 0, 0, 0.95), focusX: d.focusX ?? 0.5, focusY: d.focusY ?? 0.5 });
  }
  const t = spread.texture;
  if (t?.name) layers.push({ kind: "texture", place: boxPlace(whole, spec), clip: clipOf(t.page), name: t.name, strength: clamp(t.strength ?? 0, 0.05, 1) });
  const blocks = (over) => (spread.blocks ?? []).map((b, index) => ({ b, index })).filter(({ b }) => !!b.over === over).map(({ b, index }) => ({ kind: "block", place: boxPlace(b.area, spec), area: b.area, index, over, block: b }));
  const ornaments = (over) => (spread.ornaments ?? []).map((o, index) => ({ o, index })).filter(({ o }) => !o.under === over).map(({ o, index }) => ({ kind: "ornament", place: boxPlace(o.area, spec), area: o.area, index, over, name: o.name, ornament: o }));
  layers.push(...blocks(false));
  const p = spread.pattern;
  if (p?.name && p.size > 0) {
    const { width, height } = boxPlace({ x: 0, y: 0, width: p.size, height: p.size }, spec);
    layers.push({ kind: "pattern", place: boxPlace(whole, spec), clip: clipOf(p.page), name: p.name, colour: p.colour, opacity: clamp(p.opacity ?? 0, 0.05, 1), tile: { width, height } });
  }
  layers.push(...ornaments(false), ...blocks(true), ...ornaments(true));
  return layers;
}
