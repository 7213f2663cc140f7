// The Photo section's own arithmetic, worked out in the page from the album view: the look a
// photo-look request must carry, the part of a photo its frame shows, and the several-photo
// arrangements (line up, space across, same size, even cells) sent as one move of many boxes.
// Areas are spread inches: x from 0 at the left page's outer edge to 2W, y from 0 at the top to H.

// The tones and masks the service knows, with the names the photographer reads.
export const tones = [
  ["", "Colour"],
  ["mono", "Black and white"],
  ["mono-strong", "Strong black and white"],
  ["sepia", "Sepia"],
  ["warm", "Warm"],
  ["soft", "Soft"],
];
export const masks = [
  ["", "None"],
  ["arch", "Arch"],
  ["circle", "Circle"],
  ["stamp", "Stamp"],
  ["house", "House"],
  ["cloud", "Cloud"],
  ["scallop", "Scallop"],
  ["blob", "Blob"],
  ["slant", "Slant"],
  ["bowl", "Bowl"],
];
// Frame shapes offered, as width over height; 0 is the photo's own.
export const shapes = [
  [0, "The photo's own"],
  [1, "Square"],
  [1.5, "3 : 2 wide"],
  [2 / 3, "2 : 3 tall"],
  [4 / 3, "4 : 3 wide"],
  [3 / 4, "3 : 4 tall"],
  [16 / 9, "16 : 9 wide"],
  [2.5, "Wide strip"],
  [0.4, "Tall strip"],
];

// The shape entry nearest a box's kept shape, within 1%; -1 when none is that near.
export function shapeIndex(shape) {
  if (!(shape > 0)) return 0;
  return shapes.findIndex(([v]) => v > 0 && Math.abs(v - shape) / v < 0.01);
}

// The whole look of a box as a photo-look request sets it: every field sent, since a field left out
// counts as nothing. An old black-and-white flag reads as the "mono" tone. Without the tilt when
// `withTilt` is false (a pasted look leaves each photo straightened as it was).
export function lookOf(box, withTilt = true) {
  const look = {
    tone: box.tone || (box.mono ? "mono" : ""),
    flip: !!box.flip,
    fade: box.fade ?? 0,
    rotate: box.rotate ?? 0,
    shadow: box.shadow ?? 0,
    brightness: box.brightness ?? 0,
    contrast: box.contrast ?? 0,
    frame: box.frame ? { border: box.frame.border ?? 0, borderColour: box.frame.borderColour ?? "", corner: box.frame.corner ?? 0 } : null,
    mask: box.mask ?? "",
  };
  if (withTilt) look.tilt = box.tilt ?? 0;
  return look;
}

// The look with one change; a frame change merges into the frame (a frame of nothing is none).
export function lookWith(box, change) {
  const look = lookOf(box);
  if (!("frame" in change)) return { ...look, ...change };
  const frame = change.frame === null ? null : { border: 0, borderColour: "", corner: 0, ...(look.frame ?? {}), ...change.frame };
  const none = frame && !(frame.border > 0) && !(frame.corner > 0);
  return { ...look, ...change, frame: none ? null : frame };
}

// The share of the photo a box shows, as fractions of the photo: the window's width and height and
// where it starts. The window is as wide as the frame allows, shrunk by the zoom, and the focus
// slides it from one edge (0) to the other (1).
export function shownPart(box, photoAspect) {
  const a = box.area.width / box.area.height;
  const p = photoAspect > 0 ? photoAspect : a;
  const z = Math.max(1, box.zoom || 1);
  const [w, h] = p > a ? [a / p / z, 1 / z] : [1 / z, p / a / z];
  return { x: (1 - w) * (box.focusX ?? 0.5), y: (1 - h) * (box.focusY ?? 0.5), width: w, height: h };
}

// The focus that puts the window's start at (x, y); an axis the frame shows whole keeps `keep`.
export function focusFor(part, x, y, keep = { x: 0.5, y: 0.5 }) {
  const along = (at, size, was) => (size >= 1 - 1e-9 ? was : Math.round(Math.min(1, Math.max(0, at / (1 - size))) * 10000) / 10000);
  return { x: along(x, part.width, keep.x), y: along(y, part.height, keep.y) };
}

const right = (a) => a.x + a.width;
const bottom = (a) => a.y + a.height;
const round = (v) => Math.round(v * 10000) / 10000;
const entry = (b, area) => ({ photoId: b.photoId, area: { x: round(area.x), y: round(area.y), width: round(area.width), height: round(area.height) } });
// The entries of the boxes whose area changed, in the order given.
const changed = (boxes, areas) =>
  boxes.map((b, i) => [b, areas[i]]).filter(([b, a]) => ["x", "y", "width", "height"].some((k) => Math.abs(a[k] - b.area[k]) > 1e-6)).map(([b, a]) => entry(b, a));

// Every box's left edge on the leftmost one's.
export function lineUpLeft(boxes) {
  const x = Math.min(...boxes.map((b) => b.area.x));
  return changed(boxes, boxes.map((b) => ({ ...b.area, x })));
}

// Every box's top on the highest one's.
export function lineUpTop(boxes) {
  const y = Math.min(...boxes.map((b) => b.area.y));
  return changed(boxes, boxes.map((b) => ({ ...b.area, y })));
}

// From left to right (by centre), the outer two stay and the ones between move so that every
// space between neighbours is the same. Fewer than three boxes change nothing.
export function spaceAcross(boxes) {
  if (boxes.length < 3) return [];
  const order = boxes.map((b, i) => i).sort((i, j) => boxes[i].area.x + boxes[i].area.width / 2 - (boxes[j].area.x + boxes[j].area.width / 2) || i - j);
  const first = boxes[order[0]].area;
  const last = boxes[order[order.length - 1]].area;
  const widths = order.reduce((sum, i) => sum + boxes[i].area.width, 0);
  const space = (right(last) - first.x - widths) / (order.length - 1);
  const areas = boxes.map((b) => ({ ...b.area }));
  let x = first.x;
  for (const i of order) {
    areas[i].x = x;
    x += boxes[i].area.width + space;
  }
  return changed(boxes, areas);
}

// Every box takes the size of the first one, keeping its top left corner where it can: a box that
// would reach past the spread moves back inside it.
export function sameSize(boxes, spec) {
  const { width, height } = boxes[0].area;
  const W2 = 2 * spec.pageWidth;
  const H = spec.pageHeight;
  const areas = boxes.map((b) => ({
    x: Math.max(0, Math.min(b.area.x, W2 - width)),
    y: Math.max(0, Math.min(b.area.y, H - height)),
    width,
    height,
  }));
  return changed(boxes, areas);
}

// Groups of boxes along one axis: a box joins the group before it when its middle lies within the
// group's span. `at`, `size` read the axis.
function bands(items, at, size) {
  const sorted = [...items].sort((p, q) => at(p) + size(p) / 2 - (at(q) + size(q) / 2));
  const out = [];
  for (const it of sorted) {
    const g = out[out.length - 1];
    const mid = at(it) + size(it) / 2;
    if (g && mid >= g.start - 1e-9 && mid <= g.end + 1e-9) {
      g.items.push(it);
      g.start = Math.min(g.start, at(it));
      g.end = Math.max(g.end, at(it) + size(it));
    } else {
      out.push({ items: [it], start: at(it), end: at(it) + size(it) });
    }
  }
  return out;
}

// `n` equal cells over start..end with the given space between them: each cell's start and size.
function split(start, end, n, space) {
  const size = (end - start - (n - 1) * space) / n;
  return Array.from({ length: n }, (_, k) => ({ at: start + k * (size + space), size }));
}

// The mean space between neighbouring spans, none below 0; `fallback` when there are no neighbours
// or the spans touch or overlap.
function meanSpace(spans, fallback) {
  if (spans.length < 2) return fallback;
  let sum = 0;
  for (let k = 1; k < spans.length; k++) sum += Math.max(0, spans[k].start - spans[k - 1].end);
  const mean = sum / (spans.length - 1);
  return mean > 1e-6 ? mean : fallback;
}

// Rows of even cells over the space the items take together: every row the same height and,
// within a row, every cell the same width.
function evenRows(items, gap) {
  const rows = bands(items, (it) => it.y, (it) => it.height);
  const left = Math.min(...items.map((it) => it.x));
  const rightEdge = Math.max(...items.map(right));
  const rowCells = split(rows[0].start, rows[rows.length - 1].end, rows.length, meanSpace(rows, gap));
  const out = new Map();
  rows.forEach((row, r) => {
    const inRow = row.items.sort((p, q) => p.x - q.x);
    const spans = inRow.map((it) => ({ start: it.x, end: right(it) }));
    const cells = split(left, rightEdge, inRow.length, meanSpace(spans, gap));
    inRow.forEach((it, k) => out.set(it.i, { x: cells[k].at, y: rowCells[r].at, width: cells[k].size, height: rowCells[r].size }));
  });
  return out;
}

// Bands that follow one another without overlapping.
const clean = (list) => list.every((b, k) => k === 0 || b.start >= list[k - 1].end - 1e-6);
const across = (a) => ({ x: a.y, y: a.x, width: a.height, height: a.width });

// The picked boxes as a grid of even cells over the space they take together. They are read as
// rows when their rows do not overlap, else as columns when those do not (two photos stacked
// beside a tall one are two columns): every row (column) gets the same height (width) and the
// cells within it the same width (height). The spaces between become the mean of the spaces
// there were, or the album's gap where the boxes touched or overlapped.
export function evenCells(boxes, gap = 0) {
  const items = boxes.map((b, i) => ({ i, ...b.area }));
  const byRows = clean(bands(items, (it) => it.y, (it) => it.height));
  const byColumns = !byRows && clean(bands(items, (it) => it.x, (it) => it.width));
  const cells = byColumns ? new Map([...evenRows(items.map((it) => ({ i: it.i, ...across(it) })), gap)].map(([i, a]) => [i, across(a)])) : evenRows(items, gap);
  return changed(boxes, boxes.map((b, i) => cells.get(i)));
}

// Where a box stands in the drawing order: whether it can come forward or go back.
export function layerPlace(boxes, photoId) {
  const at = boxes.findIndex((b) => b.photoId === photoId);
  return { back: at > 0, front: at >= 0 && at < boxes.length - 1 };
}
