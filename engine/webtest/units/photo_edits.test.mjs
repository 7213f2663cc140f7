import { test } from "node:test";
import assert from "node:assert/strict";
import { evenCells, focusFor, layerPlace, lineUpLeft, lineUpTop, lookOf, lookWith, sameSize, shapeIndex, shownPart, spaceAcross } from "../../../web/js/parts/photo_edits.js";

const box = (photoId, x, y, width, height, more = {}) => ({ photoId, area: { x, y, width, height }, ...more });
const near = (a, b) => Math.abs(a - b) < 1e-3;
// The areas an arrangement sends, by photo id, rounded to a thousandth.
const byId = (entries) => Object.fromEntries(entries.map((e) => [e.photoId, ["x", "y", "width", "height"].map((k) => Math.round(e.area[k] * 1000) / 1000)]));
const spec = { pageWidth: 10, pageHeight: 8 };

test("the several-photo arrangements send only the boxes they move", () => {
  const three = [box(4, 1, 1, 2, 2), box(7, 3.5, 2, 3, 2), box(9, 8, 0.5, 1, 3)];
  const cases = [
    ["line up left", lineUpLeft(three), { 7: [1, 2, 3, 2], 9: [1, 0.5, 1, 3] }],
    ["line up top", lineUpTop(three), { 4: [1, 0.5, 2, 2], 7: [3.5, 0.5, 3, 2] }],
    // From 1 to 9 with 6 inches of photos: two spaces of 1 inch; the outer two stay.
    ["space across", spaceAcross(three), { 7: [4, 2, 3, 2] }],
    // The first picked gives the size; the top left corner stays unless the box would leave the spread.
    ["same size", sameSize(three, spec), { 7: [3.5, 2, 2, 2] , 9: [8, 0.5, 2, 2] }],
    ["same size keeps it on the spread", sameSize([box(1, 0, 0, 5, 7), box(2, 17, 4, 1, 1)], spec), { 2: [15, 1, 5, 7] }],
    ["two photos have no space between to even out", spaceAcross(three.slice(0, 2)), {}],
    ["already lined up", lineUpLeft([box(1, 2, 0, 1, 1), box(2, 2, 3, 4, 1)]), {}],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(byId(got), want, name);
});

test("space across orders the photos by their middles, whatever order they were picked in", () => {
  const got = byId(spaceAcross([box(3, 14, 1, 4, 2), box(1, 0, 1, 2, 2), box(2, 2.5, 1, 2, 2)]));
  // 0 .. 18 holds 8 inches of photos: two spaces of 5 inches.
  assert.deepEqual(got, { 2: [7, 1, 2, 2] });
});

test("even cells: a row, a column, a grid and columns share their space evenly", () => {
  const cases = [
    // A row from 1 to 13 with spaces of 1 and 0.5: the mean 0.75 between three cells 3.5 wide,
    // all as high as the row.
    ["row", [box(1, 1, 1, 2, 3), box(2, 4, 1.5, 5, 2), box(3, 9.5, 1, 3.5, 3)], 0.2, { 1: [1, 1, 3.5, 3], 2: [5.25, 1, 3.5, 3], 3: [9.5, 1, 3.5, 3] }],
    // A column from 0.5 to 7.5: two cells of 3 with the space of 1 between them; both as wide as the widest.
    ["column", [box(1, 1, 0.5, 4, 2), box(2, 1, 3.5, 3, 4)], 0.2, { 1: [1, 0.5, 4, 3], 2: [1, 4.5, 4, 3] }],
    // Touching boxes get the album's gap between them.
    ["touching", [box(1, 0, 0, 4, 2), box(2, 4, 0, 2, 2)], 0.2, { 1: [0, 0, 2.9, 2], 2: [3.1, 0, 2.9, 2] }],
    // Two rows of two: every cell 4 × 3 with spaces of 1.
    ["grid", [box(1, 0, 0, 5, 3), box(2, 6, 0, 3, 3), box(3, 0, 4, 3, 3), box(4, 4, 4, 5, 3)], 0.2, { 1: [0, 0, 4, 3], 2: [5, 0, 4, 3], 3: [0, 4, 4, 3], 4: [5, 4, 4, 3] }],
    // Two photos stacked beside a tall one are two columns 7 wide (1.5 apart, as they were); the
    // stacked two share their column's height with the 0.5 between them.
    ["columns", [box(1, 1, 1, 8, 2), box(2, 1, 3.5, 8, 4.5), box(3, 10.5, 1, 6, 7)], 0.2, { 1: [1, 1, 7, 3.25], 2: [1, 4.75, 7, 3.25], 3: [9.5, 1, 7, 7] }],
  ];
  for (const [name, boxes, gap, want] of cases) {
    const got = byId(evenCells(boxes, gap));
    for (const [id, area] of Object.entries(want)) {
      const before = boxes.find((b) => String(b.photoId) === id).area;
      const same = area.every((v, k) => near(v, [before.x, before.y, before.width, before.height][k]));
      assert.deepEqual(got[id], same ? undefined : area, `${name}: photo ${id}`);
    }
  }
});

test("the whole look is sent, an old black-and-white flag read as a tone", () => {
  const b = box(2, 0, 0, 3, 2, { mono: true, fade: 0.3, tilt: 4, frame: { border: 0.1, borderColour: "#102030", corner: 0 } });
  assert.deepEqual(lookOf(b), { tone: "mono", flip: false, fade: 0.3, rotate: 0, shadow: 0, brightness: 0, contrast: 0, frame: { border: 0.1, borderColour: "#102030", corner: 0 }, mask: "", tilt: 4 });
  assert.equal("tilt" in lookOf(b, false), false);
  // A change keeps everything else; a frame change merges, and a frame of nothing is none.
  assert.equal(lookWith(b, { tone: "sepia" }).fade, 0.3);
  assert.deepEqual(lookWith(b, { frame: { corner: 0.5 } }).frame, { border: 0.1, borderColour: "#102030", corner: 0.5 });
  assert.equal(lookWith(b, { frame: { border: 0 } }).frame, null);
  assert.deepEqual(lookWith(box(1, 0, 0, 1, 1), { frame: { border: 0.2 } }).frame, { border: 0.2, borderColour: "", corner: 0 });
});

test("the part of the photo a frame shows, and the focus that moves it", () => {
  // A 3:2 photo in a square frame shows two thirds of its width; focus 0 starts at the left edge.
  const cases = [
    [box(1, 0, 0, 2, 2, { focusX: 0, focusY: 0.5 }), 1.5, { x: 0, y: 0, width: 2 / 3, height: 1 }],
    [box(1, 0, 0, 2, 2, { focusX: 1, focusY: 0.5 }), 1.5, { x: 1 / 3, y: 0, width: 2 / 3, height: 1 }],
    // Zoom 2 halves the window both ways; focus 0.5 centres it.
    [box(1, 0, 0, 3, 2, { focusX: 0.5, focusY: 0.5, zoom: 2 }), 1.5, { x: 0.25, y: 0.25, width: 0.5, height: 0.5 }],
    // A tall frame over a wide photo, and an unknown photo shape (the frame's own).
    [box(1, 0, 0, 1, 2, { focusX: 0.5, focusY: 0.2 }), 2, { x: 0.375, y: 0, width: 0.25, height: 1 }],
    [box(1, 0, 0, 1, 2, { focusX: 0.5, focusY: 0.2 }), 0, { x: 0, y: 0, width: 1, height: 1 }],
  ];
  for (const [b, aspect, want] of cases) {
    const got = shownPart(b, aspect);
    for (const k of ["x", "y", "width", "height"]) assert.ok(near(got[k], want[k]), `${JSON.stringify(b)} ${k}: ${got[k]}`);
  }
  const part = shownPart(box(1, 0, 0, 2, 2, { focusX: 0.5, focusY: 0.3 }), 1.5);
  assert.deepEqual(focusFor(part, 1 / 3, 0, { x: 0.5, y: 0.3 }), { x: 1, y: 0.3 }); // the whole height shows: y stays
  assert.deepEqual(focusFor(part, -1, 0, { x: 0.5, y: 0.3 }).x, 0);
});

test("shapes and layers", () => {
  assert.equal(shapeIndex(0), 0);
  assert.equal(shapeIndex(1.503), 2);
  assert.equal(shapeIndex(1.2), -1);
  const boxes = [box(5, 0, 0, 1, 1), box(6, 0, 0, 1, 1)];
  assert.deepEqual(layerPlace(boxes, 5), { back: false, front: true });
  assert.deepEqual(layerPlace(boxes, 6), { back: true, front: false });
});
