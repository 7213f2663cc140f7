// What a press, a drag or a turn on the canvas means, apart from the page so it can be checked on
// tables: a click or a drag, a click that starts cropping, the side a photo docks on, and the
// angle a turn lands on.

export const dragStart = 5; // pixels a press moves before it is a drag
export const doubleClick = 400; // ms within which a second click on one photo starts cropping

// What a release means: "drag" once the pointer moved dragStart pixels, else a click that toggles
// (with Shift, Control or Command), crops (the same photo clicked again in time) or selects.
export function pressOutcome({ moved, shift = false, ctrl = false, samePhoto = false, sinceLast = Infinity }) {
  if (moved >= dragStart) return "drag";
  if (shift || ctrl) return "toggle";
  if (samePhoto && sinceLast <= doubleClick) return "crop";
  return "select";
}

// The side of `target` a photo dropped at (x, y) docks on: within 12 % of the box's width or
// height from one of its edges, the nearest such edge; else "" (a swap).
export function dockSide(x, y, target) {
  const dl = x - target.x;
  const dr = target.x + target.width - x;
  const dt = y - target.y;
  const db = target.y + target.height - y;
  const near = [
    ["left", dl, target.width],
    ["right", dr, target.width],
    ["top", dt, target.height],
    ["bottom", db, target.height],
  ].filter(([, d, size]) => d >= 0 && d <= 0.12 * size);
  if (!near.length) return "";
  near.sort((a, b) => a[1] / a[2] - b[1] / b[2]);
  return near[0][0];
}

const round1 = (v) => Math.round(v * 10) / 10;
// An angle brought into −180..180 degrees.
export function wrapAngle(deg) {
  let a = ((deg + 180) % 360 + 360) % 360 - 180;
  if (a === -180 && deg > 0) a = 180;
  return a;
}

// The angle a turn lands on. A box turn clicks onto 0, ±90 and ±180 within 2 degrees; with Shift
// the photo is straightened in its frame instead, kept within ±45 and clicking onto 0. Control or
// Command turns the clicking off.
export function turnTo(angle, { straighten = false, noClick = false } = {}) {
  let a = round1(wrapAngle(angle));
  if (straighten) {
    a = Math.max(-45, Math.min(45, a));
    if (!noClick && Math.abs(a) <= 2) a = 0;
    return a;
  }
  if (!noClick) {
    for (const stop of [0, 90, -90, 180, -180]) if (Math.abs(a - stop) <= 2) return stop === -180 ? 180 : stop;
  }
  return a;
}

export const smallest = 0.5; // inches: no side of a box goes below it

// A box with some of its sides dragged by (dx, dy) inches; with `keepShape` on a corner the width
// follows the pointer, the height follows from the photo's shape and the opposite corner stays.
export function resized(box, edges, dx, dy, keepShape = false, aspect = box.width / box.height) {
  const out = { ...box };
  const has = (e) => edges.includes(e);
  if (keepShape && edges.length === 2) {
    const w = Math.max(smallest, box.width + (has("left") ? -dx : dx));
    const ht = w / aspect;
    if (has("left")) out.x = box.x + box.width - w;
    if (has("top")) out.y = box.y + box.height - ht;
    out.width = w;
    out.height = ht;
    return out;
  }
  if (has("left")) {
    const w = Math.max(smallest, box.width - dx);
    out.x = box.x + box.width - w;
    out.width = w;
  }
  if (has("right")) out.width = Math.max(smallest, box.width + dx);
  if (has("top")) {
    const ht = Math.max(smallest, box.height - dy);
    out.y = box.y + box.height - ht;
    out.height = ht;
  }
  if (has("bottom")) out.height = Math.max(smallest, box.height + dy);
  return out;
}

// ---- neighbours while a box is resized ----

const slack = 0.06; // inches two sides may miss each other by and still count as lined up
const reach = 1.2; // inches within which a neighbour beyond a moved side follows it

// The page a box belongs to on a spread of page width W: "left" when it ends no more than 0.06 in
// past the fold, "right" when it starts no more than 0.06 in before it, else "both".
export function pageOfArea(a, W) {
  if (a.x + a.width <= W + slack) return "left";
  if (a.x >= W - slack) return "right";
  return "both";
}
const samePage = (a, b) => a === "both" || b === "both" || a === b;

// For each side: the axis it moves along, its outward sign, and the side that faces it.
const sides = {
  left: { axis: "x", size: "width", sign: -1, facing: "right" },
  right: { axis: "x", size: "width", sign: 1, facing: "left" },
  top: { axis: "y", size: "height", sign: -1, facing: "bottom" },
  bottom: { axis: "y", size: "height", sign: 1, facing: "top" },
};
const across = { x: ["y", "height"], y: ["x", "width"] };
const sideAt = (a, side) => {
  const { axis, size, sign } = sides[side];
  return sign > 0 ? a[axis] + a[size] : a[axis];
};
// An area with one side moved by `delta` inches along its axis (positive: right or down).
function shifted(a, side, delta) {
  const { axis, size, sign } = sides[side];
  const out = { ...a };
  if (sign > 0) out[size] = a[size] + delta;
  else {
    out[axis] = a[axis] + delta;
    out[size] = a[size] - delta;
  }
  return out;
}
// How much two boxes overlap across the moved side.
const overlapAcross = (a, b, axis) => {
  const [k, s] = across[axis];
  return Math.min(a[k] + a[s], b[k] + b[s]) - Math.max(a[k], b[k]);
};

// The areas after one side of `box` moved by d inches outwards (negative: inwards). `others` are
// the other photos of the spread as { photoId, area, link }; `linked` tells whether the box is
// linked (its companions are the others with the same link); `gapOf(page)` is a page's gap.
// Returns the box's area and the changed areas of the others, by photo id.
function oneSide(box, side, d, others, { W, gapOf, link }) {
  const { axis, size, sign } = sides[side];
  const facing = sides[side].facing;
  const page = pageOfArea(box, W);
  const near = others.filter((o) => samePage(page, pageOfArea(o.area, W)));
  const at = sideAt(box, side);
  const lined = (o) => Math.abs(sideAt(o.area, side) - at) <= slack;
  const beyond = (o) => (sideAt(o.area, facing) - at) * sign; // outwards distance of its facing side
  const move = (a, s, by) => shifted(a, s, sign * by);
  const changed = new Map();
  const tooSmall = (a) => a.width < smallest - 1e-9 || a.height < smallest - 1e-9;

  if (link) {
    const mates = near.filter((o) => o.link === link);
    const alongside = mates.filter(lined);
    const facingMates = mates.filter((o) => !alongside.includes(o) && beyond(o) >= -slack && beyond(o) <= reach && [box, ...alongside.map((m) => m.area)].some((a) => overlapAcross(o.area, a, axis) > slack));
    const apply = (by) => {
      const out = new Map();
      for (const o of alongside) out.set(o.photoId, move(o.area, side, by));
      for (const o of facingMates) out.set(o.photoId, move(o.area, facing, by));
      return out;
    };
    let tries = 0;
    let next = apply(d);
    while (tries < 20 && ([...next.values()].some(tooSmall) || tooSmall(move(box, side, d)))) {
      d *= 0.8;
      tries++;
      next = apply(d);
    }
    return { box: move(box, side, d), changed: next };
  }

  // Photos lined up with the moved side, touching the box or one already taken, move with it.
  const gap = gapOf(page);
  const withIt = [];
  for (let grew = true; grew; ) {
    grew = false;
    for (const o of near) {
      if (withIt.includes(o) || !lined(o)) continue;
      const [k, s] = across[axis];
      const touches = [box, ...withIt.map((w) => w.area)].some((a) => Math.max(a[k], o.area[k]) - Math.min(a[k] + a[s], o.area[k] + o.area[s]) <= gap + 0.12);
      if (touches) {
        withIt.push(o);
        grew = true;
      }
    }
  }
  const front = [box, ...withIt.map((w) => w.area)];
  const yielding = near.filter((o) => !withIt.includes(o) && beyond(o) >= -slack && front.some((a) => overlapAcross(o.area, a, axis) > slack));
  // Cut the move so that nothing goes below the smallest side.
  const growing = d > 0;
  if (growing) {
    for (const o of yielding) {
      const room = o.area[size] - smallest;
      const dist = beyond(o);
      d = Math.min(d, dist <= reach ? room : room + dist - gap);
    }
  } else if (d < 0) {
    for (const a of front) d = Math.max(d, -(a[size] - smallest));
  }
  if (growing) d = Math.max(0, d);
  for (const o of withIt) changed.set(o.photoId, move(o.area, side, d));
  for (const o of yielding) {
    const dist = beyond(o);
    if (dist <= reach) changed.set(o.photoId, move(o.area, facing, d));
    else if (d > 0 && d > dist - gap) changed.set(o.photoId, move(o.area, facing, d - (dist - gap)));
  }
  return { box: move(box, side, d), changed };
}

// The box resized from `before` to `after` (its dragged sides moved) with its neighbours giving
// way, or its linked companions keeping in line. Returns the box's area and the other photos whose
// areas changed, as [{ photoId, area }].
export function withNeighbours(before, after, others, { W, gapOf = () => 0, link = 0 }) {
  let box = { ...before };
  let rest = others.map((o) => ({ ...o }));
  const touched = new Set();
  for (const side of Object.keys(sides)) {
    const d = (sideAt(after, side) - sideAt(before, side)) * sides[side].sign;
    if (Math.abs(d) < 1e-9) continue;
    const r = oneSide(box, side, d, rest, { W, gapOf, link });
    box = r.box;
    rest = rest.map((o) => (r.changed.has(o.photoId) ? (touched.add(o.photoId), { ...o, area: r.changed.get(o.photoId) }) : o));
  }
  return { box, changed: rest.filter((o) => touched.has(o.photoId)).map((o) => ({ photoId: o.photoId, area: o.area })) };
}

// ---- rows, columns and order while a photo travels ----

// Whether the box of `id` is alone in its row ("row"), else alone in its column ("column"), among
// the boxes of its page; "" when neither. Boxes share a row when their top-to-bottom extents
// overlap by more than 0.01 in (and a column the same across).
export function aloneIn(id, boxes) {
  const self = boxes.find((b) => b.photoId === id);
  if (!self) return "";
  const share = (a, b, k, s) => Math.min(a[k] + a[s], b[k] + b[s]) - Math.max(a[k], b[k]) > 0.01;
  const band = (k, s) => {
    const inBand = [self];
    for (let grew = true; grew; ) {
      grew = false;
      for (const b of boxes) {
        if (!inBand.includes(b) && inBand.some((m) => share(m.area, b.area, k, s))) {
          inBand.push(b);
          grew = true;
        }
      }
    }
    return inBand.length;
  };
  if (band("y", "height") === 1) return "row";
  if (band("x", "width") === 1) return "column";
  return "";
}

// Whether a Shift drag of `id` onto `ontoId` moves a row or a column: both on the same page, no
// photo crossing the fold, and the dragged photo alone in its row or else its column.
export function rowMove(id, ontoId, boxes, W) {
  const self = boxes.find((b) => b.photoId === id);
  const onto = boxes.find((b) => b.photoId === ontoId);
  if (!self || !onto) return "";
  const pages = boxes.map((b) => pageOfArea(b.area, W));
  if (pages.includes("both")) return "";
  const page = pageOfArea(self.area, W);
  if (pageOfArea(onto.area, W) !== page) return "";
  return aloneIn(id, boxes.filter((b) => pageOfArea(b.area, W) === page));
}

// The photos that travel with a dragged one: itself, the other picked photos when it is one of
// several picked, and every photo linked to any of them.
export function travellers(id, picked, boxes) {
  const out = new Set([id]);
  if (picked.length > 1 && picked.includes(id)) for (const p of picked) out.add(p);
  const links = new Set(boxes.filter((b) => out.has(b.photoId) && b.link).map((b) => b.link));
  for (const b of boxes) if (b.link && links.has(b.link)) out.add(b.photoId);
  return boxes.map((b) => b.photoId).filter((p) => out.has(p));
}

// The texts that travel with a dragged photo: the picked texts, when the photo is picked too.
export function travellingTexts(id, picked, pickedTexts) {
  return picked.includes(id) ? [...new Set(pickedTexts)] : [];
}

// A move of several boxes by one offset as the one multiple edit sends it: the area of every
// travelling photo and of every travelling text moved by (dx, dy) inches. A text is named by its
// id; the service moves the first text box with that id, so that is the one moved here.
export function offsetAreas(boxes, texts, photoIds, textIds, dx, dy) {
  const by = (a) => ({ ...a, x: a.x + dx, y: a.y + dy });
  const out = boxes.filter((b) => photoIds.includes(b.photoId)).map((b) => ({ photoId: b.photoId, area: by(b.area) }));
  for (const id of textIds) {
    const t = texts.find((x) => x.id === id);
    if (t) out.push({ photoId: 0, textId: id, area: by(t.area) });
  }
  return out;
}

// The page's order with the travelling photos put just before `onto` (just after it when the
// dragged photo came before it), keeping their own order.
export function orderWith(order, moving, dragged, onto) {
  if (moving.includes(onto)) return order;
  const after = order.indexOf(dragged) < order.indexOf(onto);
  const rest = order.filter((id) => !moving.includes(id));
  const going = order.filter((id) => moving.includes(id));
  const at = rest.indexOf(onto) + (after ? 1 : 0);
  return [...rest.slice(0, at), ...going, ...rest.slice(at)];
}
