import { test } from "node:test";
import assert from "node:assert/strict";
import { fractionsOf, framesOfSpread, fittingDesigns, pastRows, spacingShown, spacingBody, usablePages } from "../../../web/js/parts/tools_layout.js";

// A 10 × 8 in album: the spread is 20 in wide.
const spec = { pageWidth: 10, pageHeight: 8, margin: 0.5, gap: 0.2 };

test("frames are fractions of the whole spread, photo boxes apart from empty boxes", () => {
  const spread = { boxes: [{ photoId: 3, area: { x: 10, y: 2, width: 5, height: 4 } }], slots: [{ x: 0, y: 0, width: 20, height: 8 }] };
  assert.deepEqual(framesOfSpread(spread, spec), { photos: [{ x: 0.5, y: 0.25, width: 0.25, height: 0.5 }], empty: [{ x: 0, y: 0, width: 1, height: 1 }] });
  assert.deepEqual(framesOfSpread({}, spec), { photos: [], empty: [] });
  // An album without a size draws nothing rather than infinities.
  assert.deepEqual(fractionsOf([{ x: 1, y: 1, width: 1, height: 1 }], { pageWidth: 0, pageHeight: 8 }), []);
});

test("saved layouts with fewer boxes than the spread's photos are left out and counted", () => {
  const d = (id, n) => ({ id, frames: Array.from({ length: n }, () => ({ x: 0, y: 0, width: 0.1, height: 0.1 })) });
  const cases = [
    // list, photos on the spread, ids offered, left out
    [[d("a", 3), d("b", 2), d("c", 5)], 3, ["a", "c"], 1],
    [[d("a", 1)], 0, ["a"], 0],
    [[], 4, [], 0],
    [null, 2, [], 0],
    [[{ id: "x" }], 1, [], 1], // a layout read without frames holds nothing
  ];
  for (const [list, photos, ids, fewer] of cases) {
    const got = fittingDesigns(list, photos);
    assert.deepEqual({ ids: got.fits.map((x) => x.id), fewer: got.fewer }, { ids, fewer }, JSON.stringify([list, photos]));
  }
});

test("earlier looks read as the change, its time, and the photos it had", () => {
  const now = new Date(2026, 11, 16, 20, 0);
  const at = (d, hh, mm) => new Date(2026, 11, d, hh, mm).toISOString();
  const rows = pastRows(
    [
      { step: 7, at: at(16, 9, 5), label: "Shuffled spread 2", photos: 3 },
      { step: 2, at: at(15, 18, 30), label: "", photos: 1 },
      { step: 0, at: "not a time", label: "Copied spread 2", photos: 0 },
    ],
    now,
  );
  assert.deepEqual(rows[0], { step: 7, label: "Shuffled spread 2", time: "09:05", photos: "3 photos" });
  assert.equal(rows[1].label, "A change");
  assert.equal(rows[1].photos, "1 photo");
  assert.match(rows[1].time, /^\S.* 18:30$/); // another day names the day
  assert.deepEqual([rows[2].time, rows[2].photos], ["", "0 photos"]);
  assert.deepEqual(pastRows(undefined), []);
});

test("the spacing shown is the spread's own, else the album's on both pages", () => {
  assert.deepEqual(spacingShown({}, { ...spec, fill: true }), { own: false, left: { margin: 0.5, gap: 0.2, fill: true }, right: { margin: 0.5, gap: 0.2, fill: true } });
  const own = { spacing: { left: { margin: 1, gap: 0.1 }, right: { margin: 0, gap: 0.3, fill: true } } };
  assert.deepEqual(spacingShown(own, spec), { own: true, left: { margin: 1, gap: 0.1, fill: false }, right: { margin: 0, gap: 0.3, fill: true } });
});

test("one changed value keeps the other page, and filling a page takes its margin away", () => {
  const shown = { own: false, left: { margin: 0.5, gap: 0.2, fill: false }, right: { margin: 0.5, gap: 0.2, fill: false } };
  const cases = [
    ["left", "margin", 1.2, { left: { margin: 1.2, gap: 0.2, fill: false }, right: shown.right }],
    ["right", "gap", 0, { left: shown.left, right: { margin: 0.5, gap: 0, fill: false } }],
    ["right", "fill", true, { left: shown.left, right: { margin: 0, gap: 0.2, fill: true } }],
    ["left", "fill", false, { left: shown.left, right: shown.right }],
  ];
  for (const [page, key, value, want] of cases) {
    assert.deepEqual(spacingBody(shown, page, key, value), { ...want, reset: false, continuing: false }, `${page}.${key}`);
  }
  assert.equal(shown.left.margin, 0.5, "the spacing shown is not changed");
});

test("an opening page takes photos on its right page only, a closing page on its left", () => {
  assert.deepEqual(usablePages({ kind: "opening" }), { left: false, right: true });
  assert.deepEqual(usablePages({ kind: "closing" }), { left: true, right: false });
  for (const kind of ["", "cover", undefined]) assert.deepEqual(usablePages({ kind }), { left: true, right: true });
});
