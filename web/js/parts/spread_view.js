// A spread drawn from the album view as it will print, in the order the print paints it: the paper
// of each page with the photo behind, the grain, the colour panels under the photos, the pattern
// and the drawings under the photos; words under the photos; the photos with their looks; panels
// and drawings over the photos; the words. The canvas, the strip, the overview and the Paper
// section's preview draw spreads here. Pieces the browser cannot draw exactly are pictures the
// engine draws for them (print_looks.js says which).
import { h } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { boxPlace, grown, placeWithin, turnedReach } from "./spread.js";
import { paperLayers, patternImage } from "./paper_words.js";
import { blockPiece, blockStyles, boxPiece, frameOf, lookFilter, photoStyles, printedArea, tiltOutline, wordsPiece, wordsStyles, zoomPlace } from "./print_looks.js";

// The pattern designs (GET /api/patterns), kept in the state once fetched; the spreads are drawn
// again when they arrive.
let patternsAsked = false;
export function loadPatterns() {
  if (store.get().patterns || patternsAsked) return;
  patternsAsked = true;
  api
    .patterns()
    .then((l) => store.set({ patterns: Array.isArray(l) ? l : [] }))
    .catch(() => (patternsAsked = false));
}
function patternDesign(name) {
  loadPatterns();
  return (store.get().patterns ?? []).find((d) => d.name === name);
}

// The side of a grain's tile on paper, in inches: its screen tile is made at 75 pixels an inch.
const grainInches = new Map();
function withGrainSize(name, then) {
  if (grainInches.has(name)) return then(grainInches.get(name));
  const img = new Image();
  img.onload = () => {
    grainInches.set(name, img.naturalWidth / 75);
    then(grainInches.get(name));
  };
  img.src = api.textureTile(name);
}

// Marks an element whose picture is still on its way until it arrives (the canvas's picture is
// whole when no element is marked).
function pending(el, done) {
  el.dataset.pending = "";
  return () => {
    delete el.dataset.pending;
    done?.();
  };
}

// A short, stable key of what a piece is drawn from, so that a changed piece is asked for again.
function keyOf(value) {
  const text = JSON.stringify(value);
  let a = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) a = Math.imul(a ^ text.charCodeAt(i), 0x01000193);
  return (a >>> 0).toString(36);
}

// The pieces of spreads the album does not hold (designs' previews), by what each is drawn from:
// a preview drawn again shows them at once. The oldest go first past a few hundred.
const sentPieces = new Map();
function sentPiece(key, ask) {
  if (!sentPieces.has(key)) {
    sentPieces.set(key, ask().then((blob) => URL.createObjectURL(blob)));
    for (const [old, url] of sentPieces) {
      if (sentPieces.size <= 400) break;
      sentPieces.delete(old);
      url.then((u) => URL.revokeObjectURL(u), () => {});
    }
  }
  return sentPieces.get(key);
}

// The picture the engine draws for piece n of a kind, over `place` (inches), at dpi: of the
// album's spread, or of the spread itself when the album does not hold it (`ctx.sent`).
function pieceImage(ctx, kind, n, item, place) {
  const key = keyOf([kind, item, ctx.album.style, ctx.album.spec, ctx.spread.kind, store.get().shootKey, ctx.dpi]);
  const img = h("img.piece", { alt: "", draggable: false });
  const done = pending(img);
  img.addEventListener("load", done);
  img.addEventListener("error", done);
  if (!ctx.sent) img.src = api.spreadPiece(ctx.at, kind, n, place, ctx.dpi, key);
  else {
    const whole = keyOf([key, ctx.at, n, place]);
    sentPiece(whole, () => api.previewPiece(ctx.at, kind, n, place, ctx.dpi, ctx.spread)).then(
      (url) => (img.src = url),
      () => {
        sentPieces.delete(whole);
        done();
      },
    );
  }
  return img;
}

// ---- the paper ----

// The photo behind: cut to fill its page round its focus, read at a fraction of its size by its
// blur and enlarged again (which is the print's blur), at the strength its fade leaves.
function backdropLayer(l, spec) {
  const el = h("div.layer.backdrop", { style: { ...l.place, opacity: String(1 - l.fade) } });
  const q = 0.02 * l.blur * spec.pageWidth; // inches one read pixel covers
  if (!(q > 0.01)) {
    el.append(h("img", { src: api.thumb(l.photoId, "spread"), alt: "", style: { objectPosition: `${l.focusX * 100}% ${l.focusY * 100}%` } }));
    return el;
  }
  const w = Math.max(1, Math.floor(l.area.width / q));
  const ht = Math.max(1, Math.floor(l.area.height / q));
  const canvas = h("canvas", { width: w, height: ht });
  el.append(canvas);
  const done = pending(el);
  const img = new Image();
  img.onload = () => {
    const aspect = w / ht;
    const W = img.naturalWidth;
    const H = img.naturalHeight;
    const cw = aspect >= W / H ? W : aspect * H;
    const ch = aspect >= W / H ? W / aspect : H;
    const g = canvas.getContext("2d");
    g.imageSmoothingQuality = "high";
    g.drawImage(img, l.focusX * (W - cw), l.focusY * (H - ch), cw, ch, 0, 0, w, ht);
    done();
  };
  img.onerror = done;
  img.src = api.thumb(l.photoId, "spread");
  return el;
}

// One layer of the paper (paper_words.js `paperLayers`). `ctx`: the album, the spread, its place
// in the album (`at`) and the dots per inch its pieces are drawn at.
export function paperLayer(l, ctx) {
  const spec = ctx.album.spec;
  const style = { ...l.place };
  if (l.clip) style.clipPath = l.clip;
  if (l.kind === "paper") return h("div.layer.paper", { style: { ...style, background: l.colour } });
  if (l.kind === "backdrop") return backdropLayer(l, spec);
  if (l.kind === "pattern") {
    const el = h("div.layer.pattern", { style: { ...style, backgroundSize: `${l.tile.width} ${l.tile.height}`, opacity: String(l.opacity) } });
    const design = patternDesign(l.name);
    if (design) el.style.backgroundImage = patternImage(design, /^#[0-9a-fA-F]{6}$/.test(l.colour ?? "") ? l.colour : "#000000");
    else if (!store.get().patterns) el.dataset.pending = "";
    return el;
  }
  if (l.kind === "texture") {
    const el = h("div.layer.grain", { style: { ...style, backgroundImage: `url("${api.textureTile(l.name)}")`, opacity: String(l.strength) } });
    const done = pending(el);
    withGrainSize(l.name, (side) => {
      const tile = boxPlace({ x: 0, y: 0, width: side, height: side }, spec);
      el.style.backgroundSize = `${tile.width} ${tile.height}`;
      done();
    });
    return el;
  }
  if (l.kind === "block") return blockLayer(l, ctx);
  // Drawings come from the engine: tinted or in their own colours, at their strength and turn.
  const place = grown(turnedReach(l.area, l.ornament.rotate ?? 0), 0.05);
  return h("div.layer.ornament", { style: boxPlace(place, spec) }, pieceImage(ctx, "ornament", l.index, l.ornament, place));
}

function blockLayer(l, ctx) {
  const spec = ctx.album.spec;
  const b = l.block;
  if (blockPiece(b)) {
    const place = grown(turnedReach(b.area, b.rotate ?? 0), 0.25);
    return h("div.layer.block", { style: boxPlace(place, spec) }, pieceImage(ctx, "block", l.index, b, place));
  }
  const { style, shadow } = blockStyles(b, spec);
  const el = h("div.layer.block", { style: { ...l.place, ...style } });
  if (b.texture) {
    const grain = h("div.grain", { style: { backgroundImage: `url("${api.textureTile(b.texture)}")` } });
    const done = pending(grain);
    withGrainSize(b.texture, (side) => {
      grain.style.backgroundSize = `${(100 * side) / b.area.width}% ${(100 * side) / b.area.height}%`;
      done();
    });
    el.append(grain);
  }
  if (!shadow) return el;
  // The shadow lies under the block only: a group keeps the two together in the paint order.
  const { drop, ...look } = shadow;
  return h("div.layer.block-group", { style: { inset: "0" } }, h("div.layer.shadow", { style: { ...boxPlace({ ...b.area, y: b.area.y + drop }, spec), ...look } }), el);
}

// ---- photos ----

// A photo box: the photo shaped, faded and framed as printed. The box element is what the canvas
// moves; its look is `.look` (the photo) with `.ring` (the border) and `.shadow` beneath.
export function photoBox(box, n, ctx, { size = "" } = {}) {
  const spec = ctx.album.spec;
  const el = h("div.box", { style: boxPlace(box.area, spec), "data-photo": String(box.photoId) });
  if (box.rotate) el.style.transform = `rotate(${box.rotate}deg)`;
  el.append(...photoLook(box, n, ctx, size));
  return el;
}

// The parts of a box's look, in paint order (for the canvas to draw a box again as it changes).
export function photoLook(box, n, ctx, size = "") {
  const spec = ctx.album.spec;
  const frame = frameOf(ctx.album, ctx.spread, box);
  if (boxPiece(box, frame)) {
    // Drawn unturned by the engine; the box element turns it.
    const place = grown(box.area, 0.25);
    const img = pieceImage(ctx, "box", n, { ...box, rotate: 0, made: undefined }, place);
    Object.assign(img.style, placeWithin(place, box.area));
    return [img];
  }
  const { outline, ring, shadow } = photoStyles(box, frame, spec);
  const img = h("img.photo", { src: api.thumb(box.photoId, size), alt: "", draggable: false, style: zoomPlace(box) });
  const done = pending(img);
  img.addEventListener("load", done);
  img.addEventListener("error", done);
  // Cut as the print cuts it (at the spread's edge, for the bleed it grows into); the look keeps
  // what lies inside the box.
  const cut = printedArea(box, spec);
  let inner = img;
  if (box.tilt) {
    // Straightened: a larger piece with the same focus and zoom, turned inside the frame.
    const o = tiltOutline(cut.width / cut.height, box.tilt);
    const pcs = (v) => `${(100 * v).toFixed(3)}%`;
    inner = h("div.tilt", { style: { left: pcs((1 - o.x) / 2), top: pcs((1 - o.y) / 2), width: pcs(o.x), height: pcs(o.y), transform: `rotate(${box.tilt}deg)` } }, img);
  }
  const filter = lookFilter(box);
  const pic = h("div.pic", { style: { ...placeWithin(cut, box.area), filter, transform: box.flip ? "scaleX(-1)" : "" } }, inner);
  return [shadow ? h("div.shadow", { style: shadow }) : null, h("div.look", { style: outline }, pic), ring ? h("div.ring", { style: ring }) : null].filter(Boolean);
}

// ---- words ----

export function wordsView(t, n, ctx) {
  const spec = ctx.album.spec;
  const el = h("div.words", { style: boxPlace(t.area, spec), "data-text": String(t.id) });
  if (wordsPiece(t)) {
    const margin = Math.min(3 * (t.size > 0 ? t.size : 12) / 72 + 0.25, 4);
    const place = grown(t.area, margin);
    const img = pieceImage(ctx, "text", n, { ...t, rotate: 0, was: undefined }, place);
    Object.assign(img.style, placeWithin(place, t.area));
    el.setAttribute("aria-label", t.text ?? "");
    el.append(img);
    if (t.rotate) el.style.transform = `rotate(${t.rotate}deg)`;
    return el;
  }
  const { text, fill } = wordsStyles(t, spec);
  Object.assign(el.style, text);
  if (fill && !fill.hug) Object.assign(el.style, { background: fill.background, borderRadius: fill.borderRadius });
  const words = t.text ?? "";
  const side = text.textAlign;
  const hug = { background: fill?.background, borderRadius: fill?.borderRadius, marginLeft: side === "left" ? "0" : "auto", marginRight: side === "right" ? "0" : "auto" };
  el.append(fill?.hug ? h("span.hug", { style: hug }, words) : words);
  return el;
}

// ---- the whole spread ----

// `at`: the spread's place in the album; `dpi`: how fine the engine's pieces are drawn; `size`:
// the photo copies to show ("spread" for the large ones); `fold`: a shade along the fold; `sent`:
// the spread is not the album's but a design's preview of the one at `at`, its pieces drawn from it.
export function spreadView(spread, album, { at = spread.index ?? 0, dpi = 24, size = "", label = "", fold = true, sent = false } = {}) {
  const spec = album.spec;
  const ctx = { album, spread, at, dpi, sent };
  const el = h("div.spread", { style: { aspectRatio: `${2 * spec.pageWidth} / ${spec.pageHeight}` }, "data-index": String(at) });
  const layers = paperLayers(spread, spec);
  const texts = (spread.texts ?? []).map((t, n) => ({ t, n }));
  el.append(
    ...layers.filter((l) => !l.over).map((l) => paperLayer(l, ctx)),
    ...texts.filter(({ t }) => t.under).map(({ t, n }) => wordsView(t, n, ctx)),
    ...(spread.boxes ?? []).map((b, n) => photoBox(b, n, ctx, { size })),
    ...layers.filter((l) => l.over).map((l) => paperLayer(l, ctx)),
    ...texts.filter(({ t }) => !t.under).map(({ t, n }) => wordsView(t, n, ctx)),
  );
  if (fold) el.append(h("div.fold"));
  if (label) el.append(h("div.spread-label", {}, label));
  return el;
}
