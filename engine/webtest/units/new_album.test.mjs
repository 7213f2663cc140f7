import { test } from "node:test";
import assert from "node:assert/strict";
import { pageOf, sizeGroup, proposedSpacing, offeredSize, within, lengthIn, lengthText, greyedReason, newAlbumRequest, photoSources, sameSize, sizeChoices, listedSize } from "../../../web/js/parts/new_album.js";

test("a size proposes its page edge and gap from its shorter page side", () => {
  const cases = [
    ["12x12", { margin: 0.54, gap: 0.17 }],
    ["10x8", { margin: 0.36, gap: 0.11 }],
    ["8 × 10", { margin: 0.36, gap: 0.11 }],
    ["8x20", { margin: 0.36, gap: 0.11 }], // an open spread of 20 × 8: pages of 10 × 8
    ["page 8x20", { margin: 0.36, gap: 0.11 }],
    ["14X11", { margin: 0.5, gap: 0.15 }],
  ];
  for (const [name, want] of cases) assert.deepEqual(proposedSpacing(name), want, name);
  assert.deepEqual(pageOf("8x20"), { width: 10, height: 8 });
  for (const bad of ["", "12", "0x10", "axb", "1x2x3", "-4x5"]) assert.equal(pageOf(bad), null, bad);
});

test("the size offered first follows the setting, else the newest albums", () => {
  const albums = [
    { sizeName: "12x12", createdAt: "2026-01-01T00:00:00Z" },
    { sizeName: "11x14", createdAt: "2026-02-01T00:00:00Z" },
    { sizeName: "11x14", createdAt: "2026-03-01T00:00:00Z" },
    { sizeName: "8x8", createdAt: "2026-04-01T00:00:00Z" },
    { sizeName: "8x8", createdAt: "2026-05-01T00:00:00Z" },
    { sizeName: "10x10", createdAt: "2025-01-01T00:00:00Z" }, // sixth newest: not counted
    { sizeName: "10x10", createdAt: "2024-01-01T00:00:00Z" },
    { sizeName: "10x10", createdAt: "2023-01-01T00:00:00Z" },
  ];
  assert.equal(offeredSize("12x12", albums), "8x8");
  assert.equal(offeredSize("10x8", albums), "10x8");
  assert.equal(offeredSize("12x12", []), "12x12");
  assert.equal(offeredSize("", []), "12x12");
});

test("fields keep to their limits", () => {
  assert.equal(within(250, 1, 200), 200);
  assert.equal(within(0, 1, 200), 1);
  assert.equal(within("x", 1, 200, 7), 7);
  assert.equal(lengthIn("2.54", "cm", 1), 1);
  assert.equal(lengthIn("3", "in", 2), 2);
  assert.equal(lengthIn("-1", "in", 2), 0);
  assert.equal(lengthIn("0.3", "cm", 1), 0.118);
  assert.equal(lengthText(0.54, "in"), "0.54");
  assert.equal(lengthText(0.54, "cm"), "1.4");
});

test("create album is greyed out for the first reason that holds", () => {
  const cases = [
    [{ folder: "", photos: 0, fits: false, name: "" }, "Greyed out until you choose the folder with your photos."],
    [{ folder: "/p", photos: 0, fits: false, name: "" }, "Greyed out because that folder has no photos. Choose another."],
    [{ folder: "/p", photos: 9, fits: false, name: "" }, "Greyed out until every photo fits. Use a suggestion under Spreads, or change Spreads or Photos per spread."],
    [{ folder: "/p", photos: 9, fits: true, name: "  " }, "Greyed out until the album has a name. Type one in Album name."],
    [{ folder: "/p", photos: 9, fits: true, name: "Anna" }, ""],
  ];
  for (const [form, want] of cases) assert.equal(greyedReason(form), want);
});

test("the request leaves out spacing that was only proposed", () => {
  const form = { name: " Anna ", folder: "/p", sizeName: "12x12", spreads: 20, kind: "other", custom: false, use: 0, photos: 40, margin: 0.54, gap: 0.17 };
  const body = newAlbumRequest(form, { usualRules: null });
  assert.equal(body.name, "Anna");
  assert.equal(body.kind, "");
  assert.deepEqual(body.perSpread, { min: 0, max: 0 });
  assert.equal("spacing" in body, false);
  assert.equal("rules" in body, false);
  const byHand = newAlbumRequest({ ...form, spacingSetByHand: true, custom: true, least: 2, most: 6, use: 30 }, { usualRules: { minSpreads: 10 } });
  assert.deepEqual(byHand.spacing, { margin: 0.54, gap: 0.17 });
  assert.deepEqual(byHand.perSpread, { min: 2, max: 6 });
  assert.equal(byHand.use, 30);
  assert.deepEqual(byHand.rules, { minSpreads: 10 });
});

test("the size line names the group of the page's shape", () => {
  const cases = [["12x12", "Square"], ["10x8", "Landscape"], ["8.5x11", "Portrait"], ["page 8x20", "Portrait"], ["6x12", "Square"], ["nonsense", "Square"]];
  for (const [name, want] of cases) assert.equal(sizeGroup(name), want, name);
});

test("the photos come from a folder, a connected selection service, or a client's selection in its state", () => {
  const connected = { account: "Lind", connected: true, connecting: false, problem: "" };
  const cases = [
    [null, null, "one"], // the service's word not there (yet): a folder only
    [null, { connected: false, connecting: true }, "one"],
    [null, connected, "two"],
    [{ state: "needsConnection" }, null, "needsConnection"],
    [{ state: "loading" }, connected, "loading"],
    [{ state: "ready", name: "Anna's picks" }, connected, "ready"],
    [{ state: "error", problem: "This link could not be opened." }, connected, "gone"],
    [{ state: "" }, connected, "gone"],
  ];
  for (const [selection, connection, want] of cases) assert.equal(photoSources(selection, connection), want, JSON.stringify([selection, connection]));
});

test("spellings of one size are one entry of the size list, in the list's own spelling", () => {
  const list = ["8x8", "10x10", "12x12", "10x8", "8x10"];
  const cases = [
    ["12×12", list, "12x12"],
    ["12 x 12", list, "12x12"],
    ["8 × 10", list, "8x10"],
    ["8x20", list, "10x8"], // an open spread of 20 × 8: pages of 10 × 8
    ["9x9", ["9x9", ...list], "9x9"], // a size the list lacks comes first, as it is
  ];
  for (const [name, offered, want] of cases) {
    assert.equal(listedSize(name, list), want, name);
    assert.deepEqual(sizeChoices(name, list), offered, name);
  }
  assert.equal(sameSize("12x12", "12×12"), true);
  assert.equal(sameSize("10x8", "8x10"), false);
  assert.equal(sameSize("cover", "cover"), false);
  // The library spells sizes its own way; they count as one size among the newest albums.
  const albums = [
    { sizeName: "12×12", createdAt: "2026-05-01T00:00:00Z" },
    { sizeName: "8x8", createdAt: "2026-04-01T00:00:00Z" },
    { sizeName: "12x12", createdAt: "2026-03-01T00:00:00Z" },
    { sizeName: "8x8", createdAt: "2026-02-01T00:00:00Z" },
    { sizeName: "12×12", createdAt: "2026-01-01T00:00:00Z" },
  ];
  assert.equal(listedSize(offeredSize("12x12", albums), list), "12x12");
});
