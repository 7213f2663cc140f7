import { test } from "node:test";
import assert from "node:assert/strict";
import { dropTarget } from "../../../web/js/parts/tray_drop.js";

// Spread 2 shown 800×400 px at (100, 50), pages 10 in × 10 in, so 40 px to the inch; one empty
// frame on the right page; spreads 1 to 3 in the strip along the bottom.
const shown = { index: 2, rect: { left: 100, top: 50, right: 900, bottom: 450 }, W: 10, H: 10, slots: [{ x: 12, y: 2, width: 5, height: 4 }] };
const strip = [1, 2, 3].map((index) => ({ index, rect: { left: index * 100, top: 600, right: index * 100 + 90, bottom: 660 } }));

test("where tray photos land and the call that puts them there", () => {
  const cases = [
    { why: "one photo on the spread: at the point, in spread inches, arranged", p: { x: 140, y: 90 }, ids: [7], want: { kind: "spread", index: 2, route: "place", body: { photoId: 7, x: 1, y: 1, arrange: true } } },
    { why: "the far corner of the spread is still on it", p: { x: 900, y: 450 }, ids: [7], want: { kind: "spread", index: 2, route: "place", body: { photoId: 7, x: 20, y: 10, arrange: true } } },
    { why: "one photo over the empty frame fills it", p: { x: 100 + 14 * 40, y: 50 + 3 * 40 }, ids: [7], want: { kind: "frame", index: 2, area: shown.slots[0], route: "place-in-frame", body: { photoId: 7, area: shown.slots[0] } } },
    { why: "several photos are added to the spread, even over a frame", p: { x: 100 + 14 * 40, y: 50 + 3 * 40 }, ids: [7, 8], want: { kind: "spread", index: 2, route: "add", body: { photoIds: [7, 8] } } },
    { why: "a spread of the strip takes them", p: { x: 150, y: 630 }, ids: [7, 8], want: { kind: "strip", index: 1, route: "add", body: { photoIds: [7, 8] } } },
    { why: "one photo onto a strip spread is added too", p: { x: 350, y: 630 }, ids: [7], want: { kind: "strip", index: 3, route: "add", body: { photoIds: [7] } } },
    { why: "the strip's item of the spread shown is not a target", p: { x: 250, y: 630 }, ids: [7], want: null },
    { why: "beside the spread", p: { x: 99, y: 90 }, ids: [7], want: null },
    { why: "below the spread", p: { x: 140, y: 451 }, ids: [7], want: null },
    { why: "no photos", p: { x: 140, y: 90 }, ids: [], want: null },
  ];
  for (const c of cases) assert.deepEqual(dropTarget(c.p, shown, strip, c.ids), c.want, c.why);
});

test("a spread without frames, and no spread shown", () => {
  assert.equal(dropTarget({ x: 100 + 14 * 40, y: 170 }, { ...shown, slots: undefined }, strip, [7]).route, "place");
  assert.equal(dropTarget({ x: 140, y: 90 }, null, strip, [7]), null);
  assert.equal(dropTarget({ x: 350, y: 630 }, null, strip, [7]).index, 3);
});
