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
