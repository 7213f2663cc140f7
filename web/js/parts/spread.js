// Where things lie on a drawn spread. Spread coordinates are inches (x from the left page's outer
// edge to twice the page width, y from the top); a drawn spread places everything in percentages
// of its own width and height, so one placement serves the canvas, the strip, the overview and
// the Paper section's preview at any size.

const pc = (v, of) => `${((100 * v) / of).toFixed(3)}%`;

// Where an area sits on the spread, as percentages of the spread's width and height.
export function boxPlace(area, spec) {
  const w = 2 * spec.pageWidth;
  const ht = spec.pageHeight;
  return { left: pc(area.x, w), top: pc(area.y, ht), width: pc(area.width, w), height: pc(area.height, ht) };
}

// Where an area sits inside another one, as percentages of the outer one (a picture that reaches
// past its box, placed in the box).
export function placeWithin(area, outer) {
  return { left: pc(area.x - outer.x, outer.width), top: pc(area.y - outer.y, outer.height), width: pc(area.width, outer.width), height: pc(area.height, outer.height) };
}

// A length in inches as a share of the spread's width: the drawn spread is the container its
// lengths are measured in (borders, shadows, letters).
export function inches(v, spec) {
  return `${((100 * v) / (2 * spec.pageWidth)).toFixed(4)}cqw`;
}

// The area grown by `by` inches on every side.
export function grown(area, by) {
  return { x: area.x - by, y: area.y - by, width: area.width + 2 * by, height: area.height + 2 * by };
}

// The rectangle round an area turned by `degrees` about its centre.
export function turnedReach(area, degrees) {
  if (!degrees) return { ...area };
  const t = (degrees * Math.PI) / 180;
  const c = Math.abs(Math.cos(t));
  const s = Math.abs(Math.sin(t));
  const w = area.width * c + area.height * s;
  const h = area.width * s + area.height * c;
  return { x: area.x + area.width / 2 - w / 2, y: area.y + area.height / 2 - h / 2, width: w, height: h };
}
