// What the Paper, Words and Page sections work out from the album view before they call the
// service: page colours, the band and the decorations on a spread, the body of a text change,
// where new words go, and which spread to show after the cover comes or goes.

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

// New words: a line across the middle of the page the spread uses (the left page of a closing
// page, the right page of an opening page and of an ordinary spread), a little below the centre.
export function newText(spread, spec, font = "Georgia") {
  const W = spec.pageWidth;
  const H = spec.pageHeight;
  const m = spec.margin ?? 0.5;
  const left = spread.kind === "closing";
  const width = Math.max(W - 2 * m, W / 2);
  const height = 0.12 * H;
  return {
    text: "Your words here",
    font,
    size: 24,
    colour: "#1A1A1A",
    align: "center",
    area: { x: (left ? 0 : W) + (W - width) / 2, y: 0.62 * H, width, height },
  };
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

// The layers of a spread's paper, bottom first, each placed in percentages of the spread: the
// two pages' colours, the photo behind, the pattern or grain, the colour panels and the
// ornaments. Photos and words lie above these and are not among them.
export function paperLayers(spread, spec) {
  const W = spec.pageWidth;
  const H = spec.pageHeight;
  const pc = (v, of) => `${((100 * v) / of).toFixed(3)}%`;
  const place = (x, y, w, h) => ({ left: pc(x, 2 * W), top: pc(y, H), width: pc(w, 2 * W), height: pc(h, H) });
  const over = (page) => (page === "left" ? { x: 0, w: W } : page === "right" ? { x: W, w: W } : { x: 0, w: 2 * W });
  const onPage = (page) => {
    const o = over(page);
    return { place: place(o.x, 0, o.w, H), across: o.w };
  };
  const layers = [
    { kind: "paper", place: place(0, 0, W, H), colour: pageColour(spread, "left") },
    { kind: "paper", place: place(W, 0, W, H), colour: pageColour(spread, "right") },
  ];
  const d = spread.backdrop;
  if (d) layers.push({ kind: "backdrop", place: onPage(d.page === "spread" ? "" : d.page).place, photoId: d.photoId, blur: d.blur ?? 0, fade: d.fade ?? 0, focusX: d.focusX ?? 0.5, focusY: d.focusY ?? 0.5 });
  const p = spread.pattern;
  if (p) {
    const { place: at, across } = onPage(p.page);
    layers.push({ kind: "pattern", place: at, name: p.name, colour: p.colour, opacity: p.opacity, tile: { width: pc(p.size, across), height: pc(p.size, H) } });
  }
  const t = spread.texture;
  if (t) layers.push({ kind: "texture", place: onPage(t.page).place, name: t.name, strength: t.strength });
  for (const b of spread.blocks ?? []) {
    const a = b.area;
    layers.push({ kind: "block", place: place(a.x, a.y, a.width, a.height), colour: b.colour, opacity: b.opacity > 0 && b.opacity <= 1 ? b.opacity : 1, rotate: b.rotate ?? 0 });
  }
  for (const o of spread.ornaments ?? []) {
    const a = o.area;
    layers.push({ kind: "ornament", place: place(a.x, a.y, a.width, a.height), name: o.name, opacity: o.opacity > 0 && o.opacity <= 1 ? o.opacity : 1, rotate: o.rotate ?? 0 });
  }
  return layers;
}
