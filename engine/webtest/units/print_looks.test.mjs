import { test } from "node:test";
import assert from "node:assert/strict";
import { blockPiece, blockStyles, boxPiece, frameOf, lookFilter, photoStyles, printedArea, tiltOutline, wordsPiece, wordsStyles, zoomPlace } from "../../../web/js/parts/print_looks.js";

// A 12 × 12 in album: a spread is 24 in wide, so one inch is 100 / 24 of its width.
const spec = { pageWidth: 12, pageHeight: 12 };
const album = { spec, style: { border: 0.1, borderColour: "#222222", corner: 0.2, shadow: 0.3 } };
const at = (x, y, width = 4, height = 3) => ({ x, y, width, height });

test("tones and light become the print's colour steps in its order", () => {
  const cases = [
    [{}, ""],
    [{ mono: true }, "grayscale(1)"],
    [{ tone: "sepia", mono: true }, "sepia(0.85)"], // the tone's name decides once it is set
    [{ tone: "warm" }, "sepia(0.25) saturate(1.25)"],
    [{ tone: "soft" }, "contrast(0.85) saturate(0.85)"],
    [{ tone: "mono-strong", brightness: -0.2, contrast: 0.3 }, "grayscale(1) contrast(1.35) brightness(0.8) contrast(1.3)"],
    [{ tone: "unknown", mono: true }, ""],
    [{ brightness: -1 }, "brightness(0)"],
  ];
  for (const [box, want] of cases) assert.equal(lookFilter(box), want, JSON.stringify(box));
});

test("a straightened photo is cut larger before it turns, as much for either way", () => {
  // A 1500 × 1000-pixel box tilted by 5 degrees asks for a 1584 × 1129 piece (two pixels spare).
  for (const tilt of [5, -5]) {
    const o = tiltOutline(1.5, tilt);
    assert.deepEqual([Math.ceil(o.x * 1500) + 2, Math.ceil(o.y * 1000) + 2], [1584, 1129]);
  }
  assert.deepEqual(tiltOutline(1.5, 0), { x: 1, y: 1 });
});

test("a zoom shows the part of the photo its focus picks", () => {
  assert.deepEqual(zoomPlace({ zoom: 0.5 }), { left: "0.000%", top: "0.000%", width: "100.000%", height: "100.000%", objectPosition: "50.000% 50.000%" });
  // Twice as close, focused on the right edge: the photo's right half fills the box.
  const z = zoomPlace({ zoom: 2, focusX: 1, focusY: 0.5 });
  assert.deepEqual([z.left, z.width, z.top], ["-100.000%", "200.000%", "-50.000%"]);
});

test("a box's frame: the album's style, none on a cover, its own frame over it, square at the spread's edges", () => {
  const cases = [
    ["the style", {}, { area: at(2, 2) }, { border: 0.1, colour: "#222222", corner: 0.2, shadow: 0.3 }],
    ["on a cover", { kind: "cover" }, { area: at(2, 2), shadow: 0.2 }, { border: 0, colour: "#FFFFFF", corner: 0, shadow: 0.2 }],
    ["its own frame, even of nothing", {}, { area: at(2, 2), frame: { border: 0, borderColour: "", corner: 0 } }, { border: 0, colour: "#FFFFFF", corner: 0, shadow: 0.3 }],
    ["a stronger shadow of its own", {}, { area: at(2, 2), shadow: 0.8 }, { border: 0.1, colour: "#222222", corner: 0.2, shadow: 0.8 }],
  ];
  for (const [what, spread, box, want] of cases) {
    const f = frameOf(album, spread, box);
    assert.deepEqual({ border: f.border, colour: f.colour, corner: f.corner, shadow: f.shadow }, want, what);
  }
  const edges = (box) => Object.entries(frameOf(album, {}, box).edges).filter(([, v]) => v).map(([k]) => k);
  assert.deepEqual(edges({ area: at(0, 0, 12, 12) }), ["left", "top", "bottom"]);
  assert.deepEqual(edges({ area: at(12.5, 0.005, 11.495, 11) }), ["top", "right"]);
  assert.deepEqual(edges({ area: at(0, 0, 12, 12), rotate: 2 }), []);
  assert.deepEqual(edges({ area: at(0, 0, 12, 12), mask: "circle" }), []);
  // No border along an edge, and square corners there.
  const { ring, outline } = photoStyles({ area: at(0, 2) }, frameOf(album, {}, { area: at(0, 2) }), spec);
  assert.equal(ring.borderWidth, "0.4167cqw 0.4167cqw 0.4167cqw 0");
  assert.equal(outline.borderRadius, "0 0.8333cqw 0.8333cqw 0");
});

test("a photo at the spread's edge is cut for the bleed it grows into, as the print cuts it", () => {
  const bled = { ...spec, bleed: 0.125 };
  const cases = [
    ["the left edge: its right side stays", { area: at(0.004, 2, 3, 4) }, bled, at(-0.125, 2, 3.129, 4)],
    ["turned: as it lies", { area: at(0.004, 2, 3, 4), rotate: 2 }, bled, at(0.004, 2, 3, 4)],
    ["the whole spread", { area: at(0, 0, 24, 12) }, bled, at(-0.125, -0.125, 24.25, 12.25)],
    ["no bleed", { area: at(0, 0, 24, 12) }, spec, at(0, 0, 24, 12)],
    ["the right edge", { area: at(20, 1, 3.995, 2) }, bled, at(20, 1, 4.125, 2)],
    ["inside the page", { area: at(2, 2, 3, 3), mask: "circle" }, bled, at(2, 2, 3, 3)],
    ["a masked box at the edge grows too", { area: at(2, 9, 3, 3), mask: "circle" }, bled, at(2, 9, 3, 3.125)],
  ];
  for (const [what, box, s, want] of cases) {
    const got = printedArea(box, s);
    for (const k of ["x", "y", "width", "height"]) assert.ok(Math.abs(got[k] - want[k]) < 1e-9, `${what}: ${k} ${got[k]}`);
  }
});

test("a faded photo keeps a tenth at least, and its border at full strength", () => {
  const frame = frameOf(album, {}, { area: at(2, 2) });
  for (const [fade, opacity] of [[0, "1"], [0.5, "0.5"], [2, "0.09999999999999998"], [-1, "1"]]) {
    const { outline, ring } = photoStyles({ area: at(2, 2), fade }, frame, spec);
    assert.equal(outline.opacity, opacity, String(fade));
    assert.equal(ring.opacity, undefined);
  }
});

test("the engine draws what has no exact outline in the browser", () => {
  const plain = frameOf(album, {}, { area: at(2, 2) });
  const bare = { ...plain, border: 0 };
  const boxes = [
    [{ mask: "circle" }, plain, false],
    [{ mask: "blob" }, plain, false],
    [{ mask: "house" }, bare, false],
    [{ mask: "house" }, plain, true], // the border runs along the roof
    [{ mask: "cloud" }, bare, true],
    [{ mask: "stamp" }, bare, true],
    [{ melt: "out" }, plain, false],
  ];
  for (const [box, frame, want] of boxes) assert.equal(boxPiece(box, frame), want, JSON.stringify(box));
  const blocks = [
    [{}, false],
    [{ torn: true }, true],
    [{ ends: true }, true],
    [{ stamp: true }, true],
    [{ foil: "gold" }, false],
    [{ foil: "gold", rotate: 10 }, true],
    [{ to: "#FFFFFF", rotate: 10 }, true],
    [{ torn: true, blend: "multiply" }, false], // mixes with what lies beneath it
  ];
  for (const [block, want] of blocks) assert.equal(blockPiece(block), want, JSON.stringify(block));
  const words = [
    [{}, false],
    [{ curve: "round" }, true],
    [{ echoes: [{ x: 0.05, y: 0.05 }] }, true],
    [{ stretch: 1 }, false],
    [{ stretch: 2 }, true],
    [{ foil: "gold", blend: "multiply" }, false],
  ];
  for (const [t, want] of words) assert.equal(wordsPiece(t), want, JSON.stringify(t));
});

test("a block's gradient runs from its colour to its second one by its fade", () => {
  const cases = [
    [{ colour: "#000000", to: "#ffffff" }, "linear-gradient(to bottom, #000000, #FFFFFF)"],
    [{ colour: "#000000", to: "#ffffff", fade: "up" }, "linear-gradient(to top, #000000, #FFFFFF)"],
    [{ colour: "#000000", to: "#ffffff", fade: "left" }, "linear-gradient(to left, #000000, #FFFFFF)"],
    [{ colour: "#000000", to: "#ffffff", fade: "sideways" }, "#000000"],
    [{ colour: "red" }, "#FFFFFF"],
  ];
  for (const [b, want] of cases) assert.equal(blockStyles(b, spec).style.background, want, JSON.stringify(b));
  // A plain block fades to clear on the named side; a gradient block does not fade.
  assert.equal(blockStyles({ colour: "#000000", fade: "left" }, spec).style.maskImage, "linear-gradient(to right, transparent, #000)");
  assert.equal(blockStyles({ colour: "#000000", to: "#FFFFFF", fade: "left" }, spec).style.maskImage, undefined);
  for (const [opacity, want] of [[0, "1"], [1.5, "1"], [0.4, "0.4"]]) assert.equal(blockStyles({ colour: "#000000", opacity }, spec).style.opacity, want);
});

test("words: their size fitted, their outline round them, their shadow beneath, their fill behind", () => {
  const t = { text: "Anna", size: 36, fit: 24, colour: "#ffffff", align: "", outline: 0.05, outlineColour: "#000000", shadow: 0.5, fill: "#336699", fillClear: 0.25, fillShape: "pill", fillFit: "words" };
  const { text, fill } = wordsStyles(t, spec);
  assert.equal(text.fontSize, "1.3889cqw"); // 24 pt is a third of an inch
  assert.equal(text.textAlign, "left");
  const shadows = text.textShadow.split(/, (?![^(]*\))/);
  assert.equal(shadows.length, 17);
  assert.equal(shadows[0], "0.0500em 0.0000em 0 #000000");
  assert.equal(shadows[16], "0 0.06em 0.16em rgba(0, 0, 0, 0.5)");
  assert.deepEqual(fill, { hug: true, background: "rgba(51, 102, 153, 0.75)", borderRadius: "9999px" });
  assert.equal(wordsStyles({ size: 12 }, spec).fill, null);
});

test("words in a font the computer lacks fall back as the print's do: to Georgia, then the carried face", () => {
  const cases = [
    [{ font: "Great Vibes" }, '"Great Vibes", Georgia, "Tessavine Words"'],
    [{ font: "Gelasio" }, '"Gelasio", Georgia, "Tessavine Words"'],
    [{ font: "" }, 'Georgia, "Tessavine Words"'],
    [{}, 'Georgia, "Tessavine Words"'],
  ];
  for (const [t, want] of cases) assert.equal(wordsStyles({ size: 12, ...t }, spec).text.fontFamily, want, JSON.stringify(t));
  // Bold without a bold face is thickened as printed; italic without an italic face stays upright.
  assert.equal(wordsStyles({ size: 12, bold: true, italic: true }, spec).text.fontSynthesis, "weight");
});
