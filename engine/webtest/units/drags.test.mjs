import { test } from "node:test";
import assert from "node:assert/strict";
import { withNeighbours, aloneIn, rowMove, travellers, travellingTexts, offsetAreas, orderWith, pageOfArea } from "../../../web/js/parts/drags.js";

// A spread of two 10 × 10 in pages; photos 0.14 in apart.
const W = 10;
const opts = { W, gapOf: () => 0.14 };
const near = (a, b) => Math.abs(a - b) < 1e-9;
const sameArea = (a, b) => ["x", "y", "width", "height"].every((k) => near(a[k], b[k]));
const box = (photoId, x, y, width, height, link = 0) => ({ photoId, area: { x, y, width, height }, link });
const grownRight = (a, by) => ({ ...a, width: a.width + by });

test("neighbours give way when a box is resized", () => {
  const A = box(1, 1, 1, 4, 8).area;
  const cases = [
    // what, others, growth of A's right side, A's width after, the others' areas after
    ["a near neighbour shrinks", [box(2, 5.14, 1, 3.86, 8)], 0.5, 4.5, { 2: { x: 5.64, y: 1, width: 3.36, height: 8 } }],
    ["and follows a shrink", [box(2, 5.14, 1, 3.86, 8)], -0.5, 3.5, { 2: { x: 4.64, y: 1, width: 4.36, height: 8 } }],
    ["a growth stops at the neighbour's smallest side", [box(2, 5.14, 1, 3.86, 8)], 4, 7.36, { 2: { x: 8.5, y: 1, width: 0.5, height: 8 } }],
    ["a far neighbour ignores a small growth", [box(2, 7, 1, 2, 8)], 1, 5, {}],
    ["and shrinks by what passes its distance", [box(2, 7, 1, 2, 8)], 2.5, 6.5, { 2: { x: 7.64, y: 1, width: 1.36, height: 8 } }],
    ["but never follows a shrink", [box(2, 7, 1, 2, 8)], -1, 3, {}],
    ["a photo on the other page does not count", [box(2, 10.5, 1, 4, 8)], 0.3, 4.3, {}],
    ["a photo under the box, not lined up with the side, stays", [box(2, 1, 9.2, 3, 0.6)], 0.5, 4.5, {}],
  ];
  for (const [what, others, by, width, want] of cases) {
    const r = withNeighbours(A, grownRight(A, by), others, opts);
    assert.ok(near(r.box.width, width), `${what}: width ${r.box.width}`);
    const got = Object.fromEntries(r.changed.map((c) => [c.photoId, c.area]));
    assert.deepEqual(Object.keys(got).sort(), Object.keys(want).sort(), what);
    for (const id of Object.keys(want)) assert.ok(sameArea(got[id], want[id]), `${what}: ${JSON.stringify(got[id])}`);
  }
});

test("a photo lined up with the moved side moves along, and the one beyond yields to both", () => {
  const A = box(1, 1, 1, 4, 4).area;
  const others = [box(2, 1, 5.14, 4, 3.86), box(3, 5.14, 1, 3.86, 8)];
  const r = withNeighbours(A, grownRight(A, 0.5), others, opts);
  const got = Object.fromEntries(r.changed.map((c) => [c.photoId, c.area]));
  assert.ok(sameArea(got[2], { x: 1, y: 5.14, width: 4.5, height: 3.86 }));
  assert.ok(sameArea(got[3], { x: 5.64, y: 1, width: 3.36, height: 8 }));
});

test("linked companions keep in line and nobody else moves", () => {
  const A = box(1, 1, 1, 4, 4, 7).area;
  const stacked = box(2, 1, 5.14, 4, 3.86, 7);
  const stranger = box(3, 5.14, 1, 3.86, 8);
  let r = withNeighbours(A, grownRight(A, 0.5), [stacked, stranger], { ...opts, link: 7 });
  assert.deepEqual(r.changed.map((c) => c.photoId), [2]);
  assert.ok(near(r.changed[0].area.width, 4.5));
  // A thin companion beyond the side: the move shrinks by 0.8 until it keeps half an inch.
  const thin = box(4, 5.14, 1, 0.6, 4, 7);
  r = withNeighbours(A, grownRight(A, 0.5), [thin], { ...opts, link: 7 });
  assert.ok(near(r.box.width, 4 + 0.5 * 0.8 ** 8), String(r.box.width));
  assert.ok(r.changed[0].area.width >= 0.5);
});

test("rows and columns a Shift drag can move", () => {
  // Left page: a wide photo on top, two side by side under it; right page: one photo.
  const boxes = [box(1, 1, 1, 8, 3), box(2, 1, 4.2, 3.9, 4), box(3, 5.1, 4.2, 3.9, 4), box(4, 11, 1, 8, 8)];
  assert.equal(aloneIn(1, boxes.slice(0, 3)), "row");
  assert.equal(aloneIn(2, boxes.slice(0, 3)), "");
  assert.equal(rowMove(1, 2, boxes, W), "row");
  assert.equal(rowMove(2, 1, boxes, W), ""); // shares its row
  assert.equal(rowMove(1, 4, boxes, W), ""); // another page
  assert.equal(rowMove(1, 2, [...boxes, box(5, 9, 8.5, 2, 1)], W), ""); // a photo across the fold
  // Edges that touch within 0.01 in do not share a row.
  assert.equal(aloneIn(1, [box(1, 1, 1, 4, 3), box(2, 5.2, 3.995, 3, 3)]), "row");
  assert.equal(aloneIn(1, [box(1, 1, 1, 4, 3), box(2, 1, 4.2, 4, 3)]), "row");
  assert.equal(aloneIn(1, [box(1, 1, 1, 4, 3), box(2, 6, 1, 3, 8)]), "column");
  assert.equal(pageOfArea({ x: 9.5, y: 0, width: 0.56, height: 1 }, W), "left");
  assert.equal(pageOfArea({ x: 9.95, y: 0, width: 2, height: 1 }, W), "right");
});

test("the photos that travel together and the order they make room in", () => {
  const boxes = [box(1, 0, 0, 1, 1), box(2, 0, 0, 1, 1, 5), box(3, 0, 0, 1, 1, 5), box(4, 0, 0, 1, 1)];
  assert.deepEqual(travellers(1, [], boxes), [1]);
  assert.deepEqual(travellers(1, [1, 4], boxes), [1, 4]);
  assert.deepEqual(travellers(1, [4], boxes), [1]); // one picked photo that is not the dragged one
  assert.deepEqual(travellers(3, [], boxes), [2, 3]);
  const cases = [
    [[1, 2, 3, 4, 5], [2], 2, 4, [1, 3, 4, 2, 5]], // dragged came before: just after
    [[1, 2, 3, 4, 5], [4], 4, 2, [1, 4, 2, 3, 5]], // came after: just before
    [[1, 2, 3, 4, 5], [1, 2], 1, 4, [3, 4, 1, 2, 5]],
    [[1, 2, 3], [1, 2], 1, 2, [1, 2, 3]], // onto a travelling photo: nothing changes
  ];
  for (const [order, moving, dragged, onto, want] of cases) assert.deepEqual(orderWith(order, moving, dragged, onto), want);
});

test("picked texts travel with a picked photo, in the one list of areas", () => {
  const cases = [
    // dragged, picked photos, picked texts → texts that travel
    [1, [1, 2], [7], [7]],
    [1, [1], [7, 8, 7], [7, 8]], // one picked photo and texts: they go together
    [3, [1, 2], [7], []], // a photo not picked is lifted alone
    [1, [1, 2], [], []],
  ];
  for (const [id, picked, texts, want] of cases) assert.deepEqual(travellingTexts(id, picked, texts), want, JSON.stringify([id, picked, texts]));

  const boxes = [box(1, 1, 1, 3, 2), box(2, 11, 1, 4, 4), box(3, 1, 5, 3, 3)];
  // Two texts share id 7: the service moves the first, and so does the edit.
  const texts = [
    { id: 7, area: { x: 2, y: 8, width: 4, height: 1 } },
    { id: 7, area: { x: 12, y: 8, width: 4, height: 1 } },
    { id: 9, area: { x: 5, y: 5, width: 1, height: 1 } },
  ];
  assert.deepEqual(offsetAreas(boxes, texts, [1, 2], [7, 4], -0.5, 0.25), [
    { photoId: 1, area: { x: 0.5, y: 1.25, width: 3, height: 2 } },
    { photoId: 2, area: { x: 10.5, y: 1.25, width: 4, height: 4 } },
    { photoId: 0, textId: 7, area: { x: 1.5, y: 8.25, width: 4, height: 1 } },
  ]);
});
