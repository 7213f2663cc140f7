// Aids on the spread canvas, worked out in the page from the album view: the lines a box snaps to,
// the gaps measured around it, and the names of spreads. Spread coordinates are inches: x from 0
// at the left page's outer edge to 2W, the fold at W, y from 0 at the top to H.
import { lengthText } from "../units.js";

const dims = (spec) => ({ W: spec.pageWidth, H: spec.pageHeight, S: spec.safeZone ?? 0.5, M: spec.margin ?? 0, G: spec.gutter ?? 0, g: spec.gap ?? 0 });

// The lines a box may snap to: across (x), down (y), and the two fold lines.
export function snapLines(spec, others = []) {
  const { W, H, S, M, G, g } = dims(spec);
  const x = [0, S, M, (S + W - G) / 2, W - (M + G), W, W + (M + G), (W + G + 2 * W - S) / 2, 2 * W - M, 2 * W - S, 2 * W];
  const y = [0, S, M, H / 2, H - M, H - S, H];
  for (const o of others) {
    x.push(o.x, o.x + o.width / 2, o.x + o.width, o.x - g, o.x + o.width + g);
    y.push(o.y, o.y + o.height / 2, o.y + o.height, o.y - g, o.y + o.height + g);
  }
  return { x, y, fold: [W - G, W + G] };
}

// The best (own line, snap line) pair within `tol`; an equal distance found later does not win.
function nearest(own, lines, tol) {
  let best = null;
  for (const o of own) {
    for (const l of lines) {
      const d = Math.abs(l - o.at);
      if (d <= tol && (best === null || d < best.dist)) best = { dist: d, shift: l - o.at, line: l, edge: o.edge };
    }
  }
  return best;
}

// A box moved (`edges` "move") or with some of its edges dragged (["left", "top"], …), snapped.
// `tol` is the tolerance in inches (7 screen pixels at the zoom); fold lines get three times it.
// Answers the new box and the lines it snapped to.
export function snapBox(box, edges, lines, tol) {
  const moving = edges === "move";
  const has = (e) => moving || edges.includes(e);
  const across = [];
  if (has("left")) across.push({ edge: "left", at: box.x });
  if (moving) across.push({ edge: "centre", at: box.x + box.width / 2 });
  if (has("right")) across.push({ edge: "right", at: box.x + box.width });
  const down = [];
  if (has("top")) down.push({ edge: "top", at: box.y });
  if (moving) down.push({ edge: "middle", at: box.y + box.height / 2 });
  if (has("bottom")) down.push({ edge: "bottom", at: box.y + box.height });

  const out = { ...box };
  const drawn = { x: null, y: null };
  const bx = nearest(across, lines.fold, 3 * tol) ?? nearest(across, lines.x, tol);
  if (bx) {
    drawn.x = bx.line;
    if (moving) out.x += bx.shift;
    else if (bx.edge === "left") (out.x += bx.shift), (out.width -= bx.shift);
    else out.width += bx.shift;
  }
  const by = nearest(down, lines.y, tol);
  if (by) {
    drawn.y = by.line;
    if (moving) out.y += by.shift;
    else if (by.edge === "top") (out.y += by.shift), (out.height -= by.shift);
    else out.height += by.shift;
  }
  return { box: out, lines: drawn };
}

const overlapsBand = (a, b, lo, len) => a[lo] < b[lo] + b[len] && b[lo] < a[lo] + a[len];

// The gaps around a box being moved or resized, in inches; a gap of 0.01 in or less is left out.
export function measureGaps(box, spec, others = []) {
  const { W, H, S, G } = dims(spec);
  const right = box.x + box.width;
  const bottom = box.y + box.height;
  const startsRight = box.x >= W;
  const endsLeft = right <= W;
  const rowMates = others.filter((o) => overlapsBand(o, box, "y", "height"));
  const colMates = others.filter((o) => overlapsBand(o, box, "x", "width"));
  const leftFrom = [0, S, startsRight ? W : S, startsRight ? W + G : S, ...rowMates.map((o) => o.x + o.width)].filter((c) => c <= box.x + 0.01);
  const rightTo = [2 * W, 2 * W - S, endsLeft ? W : 2 * W - S, endsLeft ? W - G : 2 * W - S, ...rowMates.map((o) => o.x)].filter((c) => c >= right - 0.01);
  const topFrom = [0, S, ...colMates.map((o) => o.y + o.height)].filter((c) => c <= box.y + 0.01);
  const bottomTo = [H, H - S, ...colMates.map((o) => o.y)].filter((c) => c >= bottom - 0.01);
  const gap = (d) => (d > 0.01 ? d : null);
  return {
    left: leftFrom.length ? gap(box.x - Math.max(...leftFrom)) : null,
    right: rightTo.length ? gap(Math.min(...rightTo) - right) : null,
    top: topFrom.length ? gap(box.y - Math.max(...topFrom)) : null,
    bottom: bottomTo.length ? gap(Math.min(...bottomTo) - bottom) : null,
  };
}

// The screen point `p` in spread inches, on a spread drawn in the screen rectangle `r`.
export function inchesAt(p, r, W, H) {
  return { x: ((p.x - r.left) / (r.right - r.left)) * 2 * W, y: ((p.y - r.top) / (r.bottom - r.top)) * H };
}

export function sizeText(box, units) {
  return `${lengthText(box.width, units)} × ${lengthText(box.height, units)}`;
}

// Which pages a spread shows: the left only when closing, the right only when opening.
export function pagesShown(kind) {
  return { left: kind !== "opening", right: kind !== "closing" };
}

// The album's size in spreads, counted as its names count them: the cover, the opening and the
// closing page are no spreads of it ("18 spreads" while the last is "Spread 18").
export function spreadCountText(spreads) {
  const n = (spreads ?? []).filter((sp) => !sp?.kind).length;
  return `${n} ${n === 1 ? "spread" : "spreads"}`;
}

// A spread's full name, counting only spreads without a kind.
export function spreadFullName(spreads, i) {
  const kind = spreads[i]?.kind ?? "";
  if (kind === "cover") return "Cover";
  if (kind === "opening") return "Opening page";
  if (kind === "closing") return "Closing page";
  let n = 0;
  for (let j = 0; j <= i; j++) if (!spreads[j]?.kind) n++;
  return `Spread ${n}`;
}

export function spreadShortName(spreads, i) {
  const full = spreadFullName(spreads, i);
  return full.startsWith("Spread ") ? full.slice(7) : full === "Opening page" ? "Opening" : full === "Closing page" ? "Closing" : full;
}

// The spreads that may be moved: after the cover and the opening page, before the closing page.
export function movableRange(spreads) {
  let first = 0;
  while (first < spreads.length && (spreads[first].kind === "cover" || spreads[first].kind === "opening")) first++;
  let last = spreads.length - 1;
  while (last >= first && spreads[last].kind === "closing") last--;
  return { first, last };
}

// The spread the editor opens on: the one shown last for that album (`left`), else the first
// spread after a cover that has nothing on it yet, else the first spread.
export function firstSpreadShown(spreads, left) {
  const n = spreads?.length ?? 0;
  if (Number.isInteger(left) && left >= 0 && left < n) return left;
  const cover = spreads?.[0];
  const blank = cover?.kind === "cover" && !cover.design && !cover.boxes?.length && !cover.texts?.length;
  return blank && n > 1 ? 1 : 0;
}
