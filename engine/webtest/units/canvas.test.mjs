import { test } from "node:test";
import assert from "node:assert/strict";
import { snapLines, snapBox, measureGaps, spreadCountText, spreadFullName, spreadShortName, movableRange, pagesShown } from "../../../web/js/parts/canvas_aids.js";
import { pressOutcome, dockSide, turnTo, resized } from "../../../web/js/parts/drags.js";

// A 10 × 10 in album: safe zone 0.5, margin 0.45, gap 0.14, gutter 0.75; 100 pixels an inch.
const spec = { pageWidth: 10, pageHeight: 10, safeZone: 0.5, margin: 0.45, gap: 0.14, gutter: 0.75 };
const tol = 7 / 100;
const near = (a, b) => Math.abs(a - b) < 1e-9;

test("a box snaps within 7 pixels, and to a fold line within three times that", () => {
  const lines = snapLines(spec);
  const at = (x) => snapBox({ x, y: 3.03, width: 2, height: 2 }, "move", lines, tol).box.x;
  const cases = [
    [0.5 + 0.05, 0.5], // 5 px from the safe line
    [0.5 + 0.08, 0.58], // 8 px: stays
    [10 - 0.75 - 2 - 0.15, 10 - 0.75 - 2], // right edge 15 px from the left fold line
    [10 - 0.75 - 2 - 0.22, 10 - 0.75 - 2 - 0.22], // 22 px: stays
  ];
  for (const [x, want] of cases) assert.ok(near(at(x), want), `${x} → ${at(x)}, want ${want}`);
});

test("a dragged edge snaps alone and the opposite edge stays", () => {
  const lines = snapLines(spec, [{ x: 6, y: 1, width: 3, height: 4 }]);
  const { box } = snapBox({ x: 1, y: 1.04, width: 4.9, height: 3 }, ["right"], lines, tol);
  assert.ok(near(box.x, 1) && near(box.x + box.width, 6 - 0.14), JSON.stringify(box)); // a gap before the neighbour
  assert.ok(near(box.y, 1.04)); // the top was not dragged
  const top = snapBox({ x: 1, y: 1.04, width: 3, height: 3 }, ["top"], lines, tol).box;
  assert.ok(near(top.y, 1) && near(top.y + top.height, 4.04));
});

test("an equal distance found later does not win", () => {
  const lines = { x: [1, 3], y: [], fold: [] };
  const r = snapBox({ x: 1.0625, y: 0, width: 1.875, height: 1 }, "move", lines, tol);
  assert.equal(r.lines.x, 1);
});

test("the gaps around a box", () => {
  const others = [{ x: 1, y: 2, width: 2, height: 2 }];
  const g = measureGaps({ x: 4, y: 2.5, width: 3, height: 3 }, spec, others);
  assert.ok(near(g.left, 1)); // from the neighbour's right edge
  assert.ok(near(g.right, 10 - 0.75 - 7)); // to the fold side of the gutter
  assert.ok(near(g.top, 2)); // from the safe line
  assert.ok(near(g.bottom, 10 - 0.5 - 5.5));
  assert.equal(measureGaps({ x: 0.5, y: 0.5, width: 1, height: 1 }, spec).left, null);
});

test("spreads are named over the spreads without a kind", () => {
  const spreads = [{ kind: "cover" }, { kind: "opening" }, ...Array.from({ length: 12 }, () => ({ kind: "" })), { kind: "closing" }];
  assert.equal(spreadFullName(spreads, 3), "Spread 2");
  assert.equal(spreadFullName(spreads, 1), "Opening page");
  assert.equal(spreadShortName(spreads, 14), "Closing");
  assert.equal(spreadShortName(spreads, 2), "1");
  assert.deepEqual(movableRange(spreads), { first: 2, last: 13 });
  assert.deepEqual(pagesShown("opening"), { left: false, right: true });
});

test("the album's spread count leaves out the cover, the opening and the closing page, as its last name does", () => {
  const plain = (n) => Array.from({ length: n }, () => ({ kind: "" }));
  const cases = [
    [[{ kind: "cover" }, ...plain(18)], "18 spreads"],
    [[{ kind: "cover" }, { kind: "opening" }, ...plain(12), { kind: "closing" }], "12 spreads"],
    [[{ kind: "cover" }, ...plain(1)], "1 spread"],
    [[{ kind: "cover" }], "0 spreads"],
    [[], "0 spreads"],
  ];
  for (const [spreads, want] of cases) assert.equal(spreadCountText(spreads), want, JSON.stringify(spreads.map((s) => s.kind)));
  assert.equal(spreadFullName(cases[0][0], 18), "Spread 18");
});

test("a press: click, crop, toggle or drag", () => {
  const cases = [
    [{ moved: 4 }, "select"],
    [{ moved: 4, samePhoto: true, sinceLast: 399 }, "crop"],
    [{ moved: 4, samePhoto: true, sinceLast: 401 }, "select"],
    [{ moved: 0, shift: true, samePhoto: true, sinceLast: 100 }, "toggle"],
    [{ moved: 5 }, "drag"],
  ];
  for (const [press, want] of cases) assert.equal(pressOutcome(press), want, JSON.stringify(press));
});

test("dropped near a neighbour's edge docks, in its middle swaps", () => {
  const target = { x: 10, y: 0, width: 10, height: 10 };
  assert.equal(dockSide(10.5, 5, target), "left");
  assert.equal(dockSide(19.9, 5, target), "right");
  assert.equal(dockSide(15, 9.5, target), "bottom");
  assert.equal(dockSide(15, 5, target), "");
});

test("turns click onto right angles unless Control or Command is held", () => {
  const cases = [
    [88.5, {}, 90],
    [88.5, { noClick: true }, 88.5],
    [-178.5, {}, 180],
    [275, {}, -85],
    [271, {}, -90],
    [12.34, {}, 12.3],
    [50, { straighten: true }, 45],
    [-1.5, { straighten: true }, 0],
    [-1.5, { straighten: true, noClick: true }, -1.5],
  ];
  for (const [angle, how, want] of cases) assert.equal(turnTo(angle, how), want, `${angle} ${JSON.stringify(how)}`);
});

test("resizing keeps 0.5 in, and with Shift on a corner the photo's shape", () => {
  const box = { x: 1, y: 1, width: 3, height: 2 };
  assert.deepEqual(resized(box, ["left"], 2.9, 0), { x: 3.5, y: 1, width: 0.5, height: 2 });
  assert.deepEqual(resized(box, ["right", "bottom"], 1.5, 9, true), { x: 1, y: 1, width: 4.5, height: 3 });
  assert.deepEqual(resized(box, ["left", "top"], 1.5, 0, true), { x: 2.5, y: 2, width: 1.5, height: 1 });
});
