import { test } from "node:test";
import assert from "node:assert/strict";
import { filterSections, applyFilters, stillOffered, togetherAllowed, matchNames, pastedNames, passesStars } from "../../../web/js/parts/filters.js";

const ids = (list) => list.map((p) => p.id);
const keep = (photos, chosen, ctx = {}) => ids(applyFilters(photos, chosen, filterSections(photos, ctx), ctx.hidden));
const optionKeys = (photos, section, ctx = {}) => (filterSections(photos, ctx).find((s) => s.key === section)?.options ?? []).map((o) => o.key);

test("bright keeps the brightest quarter only, rounded up, ties by id", () => {
  const photos = [0.9, 0.5, 0.9, 0.45, 0.1, 0.2, 0.3].map((b, id) => ({ id, name: `p${id}.jpg`, brightness: b }));
  assert.deepEqual(keep(photos, ["light:bright"]), [0, 2]); // 0.5 is bright but not in the quarter
  const tie = [0.6, 0.6, 0.6, 0.6, 0.6].map((b, id) => ({ id, name: `t${id}`, brightness: b }));
  assert.deepEqual(keep(tie, ["light:bright"]), [0, 1]);
  const dim = [0.3, 0.35, 0.1, 0.05].map((b, id) => ({ id, name: `d${id}`, brightness: b }));
  assert.deepEqual(keep(dim, ["light:dark"]), [3]);
});

test("person options keep either person; together keeps only both", () => {
  const photos = [
    { id: 1, name: "a", people: [1] },
    { id: 2, name: "b", people: [2] },
    { id: 3, name: "c", people: [1, 2] },
    { id: 4, name: "d", people: [] },
  ];
  const ctx = { people: [{ number: 1 }, { number: 2 }] };
  assert.deepEqual(keep(photos, ["who:1", "who:2"], ctx), [1, 2, 3]);
  assert.deepEqual(keep(photos, ["who:1", "who:2", "who:together"], ctx), [3]);
  assert.equal(togetherAllowed(["who:1", "who:together"]), false);
  assert.deepEqual(keep(photos, ["who:1", "who:together"], ctx), [1, 3]);
});

test("sections combine with AND, options within one with OR", () => {
  const photos = [
    { id: 1, name: "a", faces: 1, sharpness: 0.9 },
    { id: 2, name: "b", faces: 2, sharpness: 0.1 },
    { id: 3, name: "c", faces: 2, sharpness: 0.5 },
    { id: 4, name: "d", faces: 0, sharpness: 0.5 },
  ];
  assert.deepEqual(keep(photos, ["people:one", "people:two"]), [1, 2, 3]);
  assert.deepEqual(keep(photos, ["people:one", "people:two", "quality:sharp"]), [1, 3]);
});

test("options come only where the shoot has them", () => {
  const one = [
    { id: 1, name: "a", camera: "Cam A", lens: "35", focal: 35 },
    { id: 2, name: "b", camera: "Cam A", lens: "85", focal: 85 },
  ];
  const cams = optionKeys(one, "camera");
  assert.equal(cams.some((k) => k.startsWith("camera:")), false);
  assert.deepEqual(cams.filter((k) => k.startsWith("lens:")), ["lens:35", "lens:85"]);
  assert.deepEqual(stillOffered(["camera:Cam A", "focal:zoom"], filterSections(one)), ["focal:zoom"]);
});

test("framing, time and Lightroom keys keep by their thresholds", () => {
  const photos = [
    { id: 1, name: "a", faceSize: 0.28, hasTime: true, takenAt: "2026-06-14T11:59:00Z", rejected: true, keywords: ["rings"] },
    { id: 2, name: "b", faceSize: 0.11, hasTime: true, takenAt: "2026-06-14T12:00:00Z" },
    { id: 3, name: "c", faceSize: 0.109, hasTime: true, takenAt: "2026-06-15T17:00:00Z" },
    { id: 4, name: "d", faceSize: 0, hasTime: false, takenAt: "" },
  ];
  const cases = [
    [["frame:close"], [1]],
    [["frame:half"], [2]],
    [["frame:wide"], [3]],
    [["time:morning"], [1]],
    [["time:afternoon"], [2]],
    [["time:evening"], [3]],
    [["time:none"], [4]],
    [["day:2026-06-15"], [3]],
    [["lr:rejected"], [1]],
    [["lr:kept"], [2, 3, 4]],
    [["keyword:rings"], [1]],
  ];
  for (const [chosen, want] of cases) assert.deepEqual(keep(photos, chosen), want, chosen.join());
});

test("hidden photos show only through their own option", () => {
  const photos = [
    { id: 1, name: "a.jpg" },
    { id: 2, name: "b.jpg" },
  ];
  const hidden = new Set(["b.jpg"]);
  assert.deepEqual(keep(photos, [], { hidden }), [1]);
  assert.deepEqual(keep(photos, ["album:hidden"], { hidden }), [2]);
});

test("the fits option compares the photo's shape with the selected box", () => {
  const photos = [
    { id: 1, name: "a", width: 3000, height: 2000 },
    { id: 2, name: "b", width: 2000, height: 3000 },
    { id: 3, name: "c", width: 3300, height: 2000 },
  ];
  assert.deepEqual(keep(photos, ["shape:fits"], { box: { width: 6, height: 4 } }), [1, 3]);
});

test("a pasted list finds photos by name without case or extension", () => {
  const photos = [{ name: "IMG_1001.JPG" }, { name: "IMG_1002.jpg" }, { name: "dsc_1.jpg" }];
  const names = pastedNames("img_1001\n IMG_1002.jpeg ; nothing,DSC_1.CR2");
  assert.deepEqual(names, ["img_1001", "IMG_1002.jpeg", "nothing", "DSC_1.CR2"]);
  assert.deepEqual(matchNames(photos, names), { found: ["IMG_1001.JPG", "IMG_1002.jpg", "dsc_1.jpg"], hits: 3, listed: 4 });
});

test("stars and labels", () => {
  const cases = [
    [{ rating: 3 }, "3", true],
    [{ rating: 2 }, "3", false],
    [{ rating: 5 }, "5", true],
    [{}, "1", false],
    [{ label: "Red" }, "red", true],
    [{ label: "Blue" }, "red", false],
    [{}, "", true],
  ];
  for (const [p, choice, want] of cases) assert.equal(passesStars(p, choice), want, `${JSON.stringify(p)} ${choice}`);
});
