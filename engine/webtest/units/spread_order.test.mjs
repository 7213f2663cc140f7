import { test } from "node:test";
import assert from "node:assert/strict";
import {
  gapAt,
  dropTo,
  blockOrder,
  unchanged,
  followMove,
  followDelete,
  newSpreads,
  naming,
  positionsOf,
  cutPoints,
  menuChoices,
  severalChoices,
  pickAfterClick,
} from "../../../web/js/parts/spread_order.js";

// Spreads named by letters; a kind after a colon ("cover:cover"), photos after a slash.
const album = (...names) =>
  names.map((n, index) => {
    const [head, photos = ""] = n.split("/");
    const [key, kind = ""] = head.split(":");
    return { index, key, kind, boxes: photos ? photos.split(",").map((id) => ({ photoId: Number(id) })) : [] };
  });

test("the gap under the pointer: before an item left of its centre, after it right of it, on the pointer's row", () => {
  // Two rows of three items, 100 wide with 20 between, 60 high with 40 between.
  const rects = [0, 1, 2, 3, 4, 5].map((i) => ({ left: (i % 3) * 120, right: (i % 3) * 120 + 100, top: Math.floor(i / 3) * 100, bottom: Math.floor(i / 3) * 100 + 60 }));
  const cases = [
    [[10, 30], 0],
    [[90, 30], 1],
    [[110, 30], 1], // between two items: after the nearer one
    [[400, 30], 3], // right of the first row's end
    [[130, 130], 4],
    [[200, 75], 2], // between the rows, nearer the first
    [[-50, 500], 3], // far below and left: before the second row's first
  ];
  for (const [[x, y], want] of cases) assert.equal(gapAt(rects, x, y), want, `${x},${y}`);
  assert.equal(gapAt([], 5, 5), 0);
});

test("a spread dragged along the strip stays among the spreads that may move", () => {
  const plain = album("c:cover", "a", "b", "c", "d");
  const ends = album("c:cover", "o:opening", "a", "b", "z:closing");
  const cases = [
    [plain, 3, 0, 1], // onto the cover: just after it
    [plain, 1, 0, null], // already first after the cover
    [plain, 1, 5, 4],
    [plain, 2, 3, null], // let go just after itself
    [plain, 2, 2, null], // just before itself
    [plain, 4, 2, 2],
    [plain, 0, 3, null], // the cover does not move
    [ends, 3, 0, 2], // past the opening page
    [ends, 2, 5, 3], // before the closing page
    [ends, 4, 1, null], // the closing page does not move
  ];
  for (const [spreads, from, gap, want] of cases) assert.equal(dropTo(spreads, from, gap), want, `${from} over ${gap}`);
});

test("a block moves as the service moves it", () => {
  const plain = album("c:cover", "a", "b", "c", "d");
  const ends = album("c:cover", "o:opening", "a", "b", "z:closing");
  const cases = [
    [plain, [4], 1, [0, 4, 1, 2, 3]],
    [plain, [4], 0, [0, 4, 1, 2, 3]], // still after the cover
    [plain, [1, 3], 5, [0, 2, 4, 1, 3]],
    [plain, [0, 2], 1, [0, 2, 1, 3, 4]], // the cover stays where it is
    [plain, [1, 2], 2, [0, 1, 2, 3, 4]],
    [ends, [2, 3], 10, [0, 1, 2, 3, 4]], // never past the closing page
    [ends, [3], 0, [0, 1, 3, 2, 4]],
  ];
  for (const [spreads, picked, before, want] of cases) assert.deepEqual(blockOrder(spreads, picked, before), want, `${picked} before ${before}`);
  assert.equal(blockOrder(plain, [0], 3), null, "only the cover: nothing to move");
  assert.ok(unchanged(blockOrder(plain, [1, 2], 2)));
  assert.ok(!unchanged(blockOrder(plain, [4], 1)));
});

test("the spread shown stays the same spread after a move or a delete", () => {
  const moves = [
    [2, 2, 4, 4], // the shown one moved
    [3, 1, 4, 2], // one from before it went after it
    [3, 4, 1, 4], // one from after it went before it
    [1, 3, 4, 1], // both after it
    [2, 1, 2, 1], // it stepped into the gap left
  ];
  for (const [current, from, to, want] of moves) assert.equal(followMove(current, from, to), want, `${current}: ${from}→${to}`);
  const deletes = [
    [3, 1, 5, 2],
    [1, 3, 5, 1],
    [4, 4, 5, 3], // the last one went: the one before it
    [2, 2, 5, 2], // the shown one went: the one that took its place
    [0, 0, 2, 0],
  ];
  for (const [current, gone, count, want] of deletes) assert.equal(followDelete(current, gone, count), want, `${current}: ${gone} of ${count}`);
});

test("copies are found by their new keys, and spreads are named each once, by key when they have one", () => {
  const before = album("c:cover", "a", "b");
  const after = album("c:cover", "a", "x", "y", "b");
  assert.deepEqual(newSpreads(before, after), [2, 3]);
  assert.deepEqual(newSpreads(before, before), []);
  const spreads = [...album("c:cover", "a"), { index: 2, key: "", boxes: [] }];
  assert.deepEqual(naming(spreads, [2, 1, 1, 7]), { spreads: [2], keys: ["a"] });
  assert.deepEqual(positionsOf(after, ["y", "a", "gone"]), [1, 3]);
});

test("a spread is cut after any of its photos in story order but the last", () => {
  assert.deepEqual(cutPoints(album("s/9,4,7")[0]), [4, 7]);
  assert.deepEqual(cutPoints(album("s/4,4,9")[0]), [4]); // a photo twice counts once
  assert.deepEqual(cutPoints(album("s/5")[0]), []);
  assert.deepEqual(cutPoints(album("s")[0]), []);
});

test("the spread menu says why an entry may not be used", () => {
  const spreads = album("c:cover/1", "o:opening/2", "a/3,4", "b/5", "z:closing");
  const off = (i, copied = 0) =>
    Object.fromEntries(Object.entries(menuChoices(spreads, i, { copied })).filter(([, c]) => !c.enabled).map(([id, c]) => [id, c.why]));
  assert.deepEqual(off(0, 1), {
    duplicate: "The cover can't be copied.",
    copySpreads: "The cover, opening page and closing page cannot be copied.",
    moveSpreadEarlier: "The cover, opening page and closing page stay where they are.",
    moveSpreadLater: "The cover, opening page and closing page stay where they are.",
    split: "The cover, opening and closing pages can't be split.",
    joinNext: "The cover, opening and closing pages can't be joined.",
  });
  assert.deepEqual(off(2), {
    pasteSpreads: "Copy a spread first.",
    moveSpreadEarlier: "Spread 1 is the first that can move.",
  });
  assert.deepEqual(off(3, 2), {
    moveSpreadLater: "Spread 2 is the last that can move.",
    split: "Cut between two photos: this spread has fewer than two.",
    joinNext: "The cover, opening and closing pages can't be joined.", // the next is the closing page
  });
  assert.equal(off(4).joinNext, "There is no spread after this one to join.");
  assert.equal(menuChoices(album("a"), 0).deleteSpread.why, "An album needs at least one spread.");
});

test("the overview's edits on the picked spreads, with the service's reasons", () => {
  const spreads = album("c:cover/1", "a/2,3", "b", "z:closing");
  const off = (picked) => Object.fromEntries(Object.entries(severalChoices(spreads, picked)).filter(([, c]) => !c.enabled).map(([id, c]) => [id, c.why]));
  assert.equal(Object.keys(off([])).length, 7);
  assert.deepEqual(off([0]), {
    delete: "The cover cannot be deleted from here.",
    duplicate: "The cover, opening page and closing page cannot be copied.",
    copy: "The cover, opening page and closing page cannot be copied.",
    moveEarlier: "The cover, opening page and closing page cannot be moved.",
    moveLater: "The cover, opening page and closing page cannot be moved.",
    shuffle: "None of these spreads have photos to shuffle.",
    background: "Pick two spreads or more besides the cover: the one you choose gives its background to the others.",
  });
  assert.deepEqual(off([2, 3]), { moveLater: "They are as late as they can go.", shuffle: "None of these spreads have photos to shuffle." });
  assert.deepEqual(off([1]), { moveEarlier: "They are as early as they can go.", background: off([0]).background });
  assert.equal(severalChoices(album("a", "b"), [0, 1]).delete.why, "An album needs at least one spread.");
});

test("picks grow with Shift and Ctrl", () => {
  const cases = [
    [{ picked: [1], anchor: 1 }, 4, {}, { picked: [4], anchor: 4 }],
    [{ picked: [1], anchor: 1 }, 4, { shift: true }, { picked: [1, 2, 3, 4], anchor: 1 }],
    [{ picked: [1, 2, 3, 4], anchor: 1 }, 0, { shift: true }, { picked: [0, 1], anchor: 1 }], // a new run from the same start
    [{ picked: [6], anchor: 3 }, 1, { shift: true, ctrl: true }, { picked: [1, 2, 3, 6], anchor: 3 }],
    [{ picked: [1, 3], anchor: 3 }, 5, { ctrl: true }, { picked: [1, 3, 5], anchor: 5 }],
    [{ picked: [1, 3], anchor: 3 }, 1, { ctrl: true }, { picked: [3], anchor: 1 }],
    [{ picked: [], anchor: null }, 2, { shift: true }, { picked: [2], anchor: 2 }],
  ];
  for (const [state, i, keys, want] of cases) assert.deepEqual(pickAfterClick(state, i, keys), want, `${JSON.stringify(state)} ${i} ${JSON.stringify(keys)}`);
});
