import { test } from "node:test";
import assert from "node:assert/strict";
import { pageColour, colourChoices, colourInput, bandPage, decorations, ornamentLabel, textBody, sameLook, newText, shownAfterCover, patternImage, paperLayers, groundUnder, standOut } from "../../../web/js/parts/paper_words.js";

// A 12 × 12 in album with 0.125 in bleed: the service's bands are 7.565 in wide.
const spec = { pageWidth: 12, pageHeight: 12, bleed: 0.125, margin: 0.54 };
const leftBand = { area: { x: -0.125, y: -0.125, width: 7.565, height: 12.25 }, colour: "#2E2C2A" };
const rightBand = { area: { x: 16.56, y: -0.125, width: 7.565, height: 12.25 }, colour: "#2E2C2A" };

test("the colour a page shows, in upper case, white when empty", () => {
  const cases = [
    [{}, "left", "#FFFFFF"],
    [{ background: "#f0e0d0" }, "right", "#F0E0D0"],
    [{ background: "#f0e0d0", rightPaper: "#336699" }, "right", "#336699"],
    [{ background: "#f0e0d0", rightPaper: "#336699" }, "left", "#F0E0D0"],
  ];
  for (const [spread, page, want] of cases) assert.equal(pageColour(spread, page), want, JSON.stringify([spread, page]));
});

test("suggested papers are offered once each, soft first, white last", () => {
  const got = colourChoices({ soft: ["#e8d3d3", "#D3D3E8"], deep: ["#572323"], mid: ["#C76B6B", "#e8d3d3"] });
  assert.deepEqual(got, ["#E8D3D3", "#D3D3E8", "#C76B6B", "#572323", "#FFFFFF"]);
  assert.deepEqual(colourChoices(null), ["#FFFFFF"]);
  assert.deepEqual(colourChoices({ soft: ["red", "#12345"] }), ["#FFFFFF"]);
  assert.equal(colourInput("#ABCDEF"), "#abcdef");
  assert.equal(colourInput(""), "#ffffff");
});

test("the band's page is read back from where the service lays it", () => {
  const layout = { area: { x: 1, y: 1, width: 3, height: 3 }, colour: "#111111", layout: true };
  const cases = [
    [[leftBand], "left"],
    [[rightBand, layout], "right"],
    [[layout], ""],
    [[], ""],
    // A free panel elsewhere is no band.
    [[{ area: { x: 2, y: 2, width: 4, height: 4 }, colour: "#111111" }], ""],
    // A band is always first among the blocks.
    [[layout, leftBand], ""],
  ];
  for (const [blocks, want] of cases) assert.equal(bandPage({ blocks }, spec), want, JSON.stringify(blocks));
});

test("decorations are listed one row per part, held pieces and the band left out", () => {
  const spread = {
    blocks: [leftBand, { area: leftBand.area, colour: "#AA0000", part: 2 }, { area: leftBand.area, colour: "#00AA00", held: true }, { area: leftBand.area, colour: "#0000AA" }],
    ornaments: [{ name: "rose-corner", part: 2 }, { name: "fern" }, { name: "pin", held: true }],
  };
  const rows = decorations(spread, spec).map((r) => [r.kind, r.index, r.count]);
  assert.deepEqual(rows, [
    ["ornament", 0, 2],
    ["ornament", 1, 1],
    ["block", 3, 1],
  ]);
  assert.equal(ornamentLabel("rose-corner"), "Rose corner");
  assert.equal(ornamentLabel(""), "Drawing");
});

test("a text change sends the stored text with the change, not what the service works out", () => {
  const stored = { id: 3, text: "Anna", font: "Georgia", size: 30, colour: "#1A1A1A", align: "center", fit: 22, was: { font: "Garamond" }, wrote: "auto", area: { x: 1, y: 1, width: 5, height: 1 } };
  assert.deepEqual(textBody(stored, { size: 36 }), { id: 3, text: "Anna", font: "Georgia", size: 36, colour: "#1A1A1A", align: "center", area: stored.area });
  const other = { id: 4, text: "Tom", font: "Lato", size: 12, colour: "#FFFFFF", align: "left", italic: true, fit: 10 };
  assert.deepEqual(sameLook([stored, other], stored), [{ id: 4, text: "Tom", font: "Georgia", size: 30, colour: "#1A1A1A", align: "center", bold: false, italic: false }]);
});

test("new words go on the page the spread uses", () => {
  const cases = [
    ["", 12],
    ["opening", 12],
    ["closing", 0],
  ];
  for (const [kind, pageStart] of cases) {
    const t = newText({ kind }, spec);
    assert.ok(t.area.x >= pageStart && t.area.x + t.area.width <= pageStart + 12, `${kind}: ${JSON.stringify(t.area)}`);
    assert.ok(t.area.y + t.area.height <= 12);
  }
});

test("the spread shown stays the same spread as the cover comes and goes", () => {
  assert.equal(shownAfterCover(2, true), 3);
  assert.equal(shownAfterCover(2, false), 1);
  assert.equal(shownAfterCover(0, false), 0);
});

test("a pattern repeat draws circles and polygons in its colour", () => {
  const url = patternImage({ shapes: [{ x: 0.5, y: 0.5, r: 0.2 }, { points: [[0, 0], [1, 0], [0.5, 1]] }] }, "#aa3300");
  const svg = decodeURIComponent(url.slice('url("data:image/svg+xml,'.length, -2));
  assert.match(svg, /<g fill='#aa3300'>/);
  assert.match(svg, /<circle cx='0.5000' cy='0.5000' r='0.2000'\/>/);
  assert.match(svg, /<polygon points='0.0000,0.0000 1.0000,0.0000 0.5000,1.0000'\/>/);
  assert.doesNotMatch(decodeURIComponent(patternImage(undefined, "red")), /circle|polygon/);
});

test("the paper's layers: pages, photo behind, pattern, blocks and ornaments in place", () => {
  const spread = {
    background: "#f0e0d0",
    rightPaper: "#336699",
    backdrop: { photoId: 4, page: "right", blur: 0.5, fade: 0.4, focusX: 0.3, focusY: 0.6 },
    pattern: { name: "dots", colour: "#000000", opacity: 0.2, size: 1.2, page: "" },
    blocks: [leftBand],
    ornaments: [{ name: "fern", area: { x: 6, y: 3, width: 2.4, height: 1.2 } }],
  };
  const layers = paperLayers(spread, spec);
  // In the order the print paints them: the panels under the photos before the pattern.
  assert.deepEqual(layers.map((l) => l.kind), ["paper", "paper", "backdrop", "block", "pattern", "ornament"]);
  assert.equal(layers[1].colour, "#336699");
  assert.deepEqual(layers[2].place, { left: "50.000%", top: "0.000%", width: "50.000%", height: "100.000%" });
  // One repeat is 1.2 in on a spread 24 in wide and 12 in tall.
  assert.deepEqual(layers[4].tile, { width: "5.000%", height: "10.000%" });
  assert.equal(layers[3].place.left, "-0.521%");
  assert.deepEqual(layers[5].place, { left: "25.000%", top: "25.000%", width: "10.000%", height: "10.000%" });
});

test("new words go on free paper, clear of the photos, as near as can be to the usual spot", () => {
  const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  const cases = [
    // [what is on the spread, the page the words must be on]
    ["a photo over the right page's lower half", { boxes: [{ photoId: 1, area: { x: 12.5, y: 6, width: 11, height: 5.5 } }] }, "right"],
    ["the right page full of photos", { boxes: [{ photoId: 1, area: { x: 12, y: 0, width: 12, height: 12 } }] }, "left"],
    ["photos on both pages but a strip at the top of the left", { boxes: [{ photoId: 1, area: { x: 12, y: 0, width: 12, height: 12 } }, { photoId: 2, area: { x: 0, y: 3, width: 12, height: 9 } }] }, "left"],
    ["words already at the usual spot", { texts: [{ id: 1, area: { x: 12.54, y: 7.44, width: 10.92, height: 1.44 } }] }, "right"],
  ];
  for (const [what, spread, page] of cases) {
    const t = newText(spread, spec);
    const taken = [...(spread.boxes ?? []).map((b) => b.area), ...(spread.texts ?? []).map((x) => x.area)];
    assert.ok(!taken.some((a) => overlaps(a, t.area)), `${what}: ${JSON.stringify(t.area)}`);
    assert.equal(t.area.x >= 12 ? "right" : "left", page, what);
    assert.ok(t.area.y >= 0 && t.area.y + t.area.height <= 12, what);
  }
  // With nothing on the page the words keep their usual spot, a little below the middle.
  assert.ok(Math.abs(newText({}, spec).area.y - 0.62 * 12) < 0.3, JSON.stringify(newText({}, spec).area));
});

test("new words stand out from what lies under them", () => {
  const dark = [{ id: 1, brightness: 0.08 }];
  const light = [{ id: 1, brightness: 0.9 }];
  const page = { boxes: [{ photoId: 1, area: { x: 12, y: 0, width: 12, height: 12 } }, { photoId: 1, area: { x: 0, y: 0, width: 12, height: 12 } }] };
  const cases = [
    ["white paper", {}, [], "#1A1A1A"],
    ["dark paper", { background: "#202830" }, [], "#FFFFFF"],
    ["a dark right page", { rightPaper: "#111111" }, [], "#FFFFFF"],
    ["a dark photo under them, no paper free", page, dark, "#FFFFFF"],
    ["a light photo under them", page, light, "#1A1A1A"],
    ["a dark band under the words", { blocks: [{ area: { x: 12, y: -0.125, width: 12.125, height: 12.25 }, colour: "#1B1B2F" }] }, [], "#FFFFFF"],
    ["a dark photo laid behind the page", { backdrop: { photoId: 1, page: "spread", fade: 0.1 } }, dark, "#FFFFFF"],
  ];
  for (const [what, spread, photos, want] of cases) assert.equal(newText(spread, spec, "Georgia", photos).colour, want, what);
  assert.equal(standOut(groundUnder({ x: 12, y: 1, width: 4, height: 1 }, "right", { background: "#FAFAFA" })), "#1A1A1A");
});

test("decorations over the photos come after them, and one page's pattern and grain keep to it", () => {
  const spread = {
    texture: { name: "linen", strength: 0, page: "left" },
    pattern: { name: "dots", colour: "#000000", opacity: 2, size: 0.5, page: "right" },
    blocks: [{ area: { x: 1, y: 1, width: 2, height: 2 }, colour: "#111111", over: true }, leftBand],
    ornaments: [{ name: "fern", area: { x: 6, y: 3, width: 2, height: 2 } }, { name: "dove", area: { x: 16, y: 3, width: 2, height: 2 }, under: true }],
  };
  const layers = paperLayers(spread, spec);
  assert.deepEqual(layers.map((l) => `${l.kind}${l.index ?? ""}${l.over ? " over" : ""}`), ["paper", "paper", "texture", "block1", "pattern", "ornament1", "block0 over", "ornament0 over"]);
  const texture = layers.find((l) => l.kind === "texture");
  const pattern = layers.find((l) => l.kind === "pattern");
  assert.equal(texture.clip, "inset(0 50% 0 0)");
  assert.equal(texture.strength, 0.05);
  assert.equal(pattern.clip, "inset(0 0 0 50%)");
  assert.equal(pattern.opacity, 1);
  // Both lie over the whole spread, so that their repeats start at its corner.
  assert.deepEqual(pattern.place, { left: "0.000%", top: "0.000%", width: "100.000%", height: "100.000%" });
  // A pattern without a size prints nothing.
  assert.equal(paperLayers({ pattern: { name: "dots", size: 0 } }, spec).some((l) => l.kind === "pattern"), false);
});
