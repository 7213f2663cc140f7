import { test } from "node:test";
import assert from "node:assert/strict";
import { sortMenu, sortPhotos, shuffleKey, greyedOut, readSortKey, brightQuarter, facesAnalysed } from "../../../web/js/parts/sorts.js";

const ids = (list) => list.map((p) => p.id);

test("sorts order by their field and break ties by id in both directions", () => {
  const photos = [
    { id: 4, name: "IMG_10.jpg", sharpness: 0.5, rating: 0, camera: "b", width: 10, height: 10 },
    { id: 2, name: "img_9.jpg", sharpness: 0.9, rating: 3, camera: "a", width: 30, height: 20 },
    { id: 3, name: "IMG_2.jpg", sharpness: 0.5, camera: "a", width: 20, height: 10 },
    { id: 1, name: "Ímg_1.jpg", sharpness: 0.1, rating: 3, camera: "b", width: 5, height: 5 },
  ];
  const cases = [
    ["time", false, [4, 2, 3, 1]],
    ["time", true, [1, 3, 2, 4]],
    ["name", false, [1, 3, 2, 4]],
    ["name", true, [4, 2, 3, 1]],
    ["sharpest", false, [2, 3, 4, 1]],
    ["sharpest", true, [1, 3, 4, 2]],
    ["stars", false, [1, 2, 3, 4]],
    ["stars", true, [3, 4, 1, 2]],
    ["camera", false, [2, 3, 1, 4]],
    ["largest", false, [2, 3, 4, 1]],
    ["unused", false, [1, 3, 2, 4]],
    ["shape", false, [1, 4, 2, 3]],
    ["shape", true, [3, 2, 1, 4]],
  ];
  for (const [key, down, want] of cases) assert.deepEqual(ids(sortPhotos(photos, key, down, [2, 4])), want, `${key} ${down}`);
});

test("the menu lists fifteen sorts, each with its own key", () => {
  assert.equal(sortMenu.length, 15);
  assert.equal(new Set(sortMenu.map((s) => s.key)).size, 15);
  assert.equal(sortMenu.find((s) => s.key === "stars").name, "By Lightroom stars");
});

test("the shuffle is a fixed scramble of the ids", () => {
  assert.equal(shuffleKey(0), Math.imul(((2654435761 ^ (2654435761 >>> 15)) >>> 0), 2246822519) >>> 0);
  const a = [1, 2, 3, 4, 5, 6, 7, 8].map((id) => ({ id, name: `x${id}` }));
  const b = [...a].reverse().map((p) => ({ id: p.id, name: `renamed ${9 - p.id}` }));
  assert.deepEqual(ids(sortPhotos(a, "shuffle")), ids(sortPhotos(b, "shuffle")));
  assert.notDeepEqual(ids(sortPhotos(a, "shuffle")), [1, 2, 3, 4, 5, 6, 7, 8]);
});

test("a sort that cannot change the order is greyed out with its sentence", () => {
  const plain = [{ id: 1 }, { id: 2 }];
  assert.equal(greyedOut(plain, "stars"), "Greyed out: none of these photos has Lightroom stars.");
  assert.equal(greyedOut(plain, "bursts"), "Greyed out: every photo is the same here, so this order can't change anything.");
  assert.equal(greyedOut(plain, "sharpest"), "Greyed out: every photo here is as sharp as the others.");
  assert.equal(greyedOut(plain, "camera"), "Greyed out: every photo here comes from the same camera.");
  assert.equal(greyedOut([{ id: 1, faceScore: 1 }, { id: 2 }], "best-faces", [], false), "Greyed out until faces have been analysed.");
  assert.equal(greyedOut([{ id: 1, faceScore: 1 }, { id: 2 }], "best-faces"), "");
  assert.equal(greyedOut([{ id: 1, rating: 2 }, { id: 2 }], "stars"), "");
  assert.equal(greyedOut([{ id: 1 }], "time"), "Greyed out: every photo is the same here, so this order can't change anything.");
});

test("older sort keys are read as today's the other way", () => {
  assert.deepEqual(readSortKey("newest", false), { key: "time", down: true });
  assert.deepEqual(readSortKey("fewest-people", true), { key: "most-people", down: false });
  assert.deepEqual(readSortKey("name", true), { key: "name", down: true });
});

test("a shoot of 7 photos has a brightest quarter of 2", () => {
  const b = [0.9, 0.8, 0.8, 0.3, 0.5, 0.45, 0.1];
  const photos = b.map((brightness, i) => ({ id: i + 1, brightness }));
  assert.deepEqual([...brightQuarter(photos)].sort(), [1, 2]);
  // Photo 3 is as bright as photo 2 but loses the tie by id.
  assert.equal(brightQuarter(photos).has(3), false);
  assert.equal(brightQuarter([{ id: 1, brightness: 0.3 }]).size, 0);
});

test("faces count as analysed once no photo waits for its faces, whether or not the photo AI has looked", () => {
  const cases = [
    [[{ id: 1 }, { id: 2 }], true],
    [[{ id: 1, looked: false }, { id: 2 }], true],
    [[{ id: 1, facesPending: true }, { id: 2, looked: true }], false],
    [[], true],
  ];
  for (const [photos, want] of cases) assert.equal(facesAnalysed(photos), want, JSON.stringify(photos));
  const read = [{ id: 1, faceScore: 0.9 }, { id: 2, faceScore: 0.2 }];
  assert.equal(greyedOut(read, "best-faces", [], facesAnalysed(read)), "");
});
