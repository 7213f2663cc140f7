// The print's looks as the browser draws them: a photo's tone, light, crop, straightening, frame,
// mask, melt and shadow; words with their font, fill, outline and shadow; colour blocks. Where
// the browser has no exact way to draw a look (some mask shapes, torn or taped edges, styled
// words, drawings in a colour), `…Piece` says so and the engine draws that piece (the canvas then
// shows the picture it answers).
import { inches } from "./spread.js";

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const hex = (c) => (typeof c === "string" && /^#[0-9a-fA-F]{6}$/.test(c) ? c.toUpperCase() : "");
const rgba = (c, a) => {
  const n = parseInt(c.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${a})`;
};
const radians = (d) => (d * Math.PI) / 180;

// ---- photos ----

// The tones as colour filters, in the order the print runs their steps.
const toneFilters = {
  mono: "grayscale(1)",
  soft: "contrast(0.85) saturate(0.85)",
  warm: "sepia(0.25) saturate(1.25)",
  sepia: "sepia(0.85)",
  "mono-strong": "grayscale(1) contrast(1.35)",
};

// The box's tone (its name, else "mono" when it is black and white), then its brightness and
// contrast; "" when the photo is printed as it is.
export function lookFilter(box) {
  const tone = box.tone || (box.mono ? "mono" : "");
  const steps = [];
  if (toneFilters[tone]) steps.push(toneFilters[tone]);
  if (box.brightness) steps.push(`brightness(${1 + box.brightness})`);
  if (box.contrast) steps.push(`contrast(${1 + box.contrast})`);
  return steps.join(" ");
}

// How much larger than its box a straightened photo is cut, across and down, before it is turned
// inside the box.
export function tiltOutline(aspect, tilt) {
  if (!tilt || !(aspect > 0)) return { x: 1, y: 1 };
  const t = radians(Math.abs(tilt));
  return { x: Math.sin(t) / aspect + Math.cos(t), y: aspect * Math.sin(t) + Math.cos(t) };
}

// The photo in its box: the zoomed photo (a zoom below 1 counts as 1) placed so that the crop
// focus picks the part shown, as percentages of the box (or of the straightened piece).
export function zoomPlace(box) {
  const z = Math.max(1, box.zoom ?? 0);
  const fx = box.focusX ?? 0.5;
  const fy = box.focusY ?? 0.5;
  const pcs = (v) => `${(100 * v).toFixed(3)}%`;
  return { left: pcs(-fx * (z - 1)), top: pcs(-fy * (z - 1)), width: pcs(z), height: pcs(z), objectPosition: `${pcs(fx)} ${pcs(fy)}` };
}

// The spread's edges an area touches (within a hundredth of an inch).
function edgesTouched(a, spec) {
  return { left: a.x <= 0.01, top: a.y <= 0.01, right: a.x + a.width >= 2 * spec.pageWidth - 0.01, bottom: a.y + a.height >= spec.pageHeight - 0.01 };
}

// The area a box's photo is cut for, as the print cuts it: an unturned box grows into the bleed
// where it touches the spread's edge (the page then shows the part inside the trim).
export function printedArea(box, spec) {
  const a = box.area;
  const b = spec.bleed ?? 0;
  if (!(b > 0) || box.rotate) return { ...a };
  const e = edgesTouched(a, spec);
  const x = e.left ? -b : a.x;
  const y = e.top ? -b : a.y;
  const width = e.right ? 2 * spec.pageWidth + b - x : e.left ? a.width + a.x + b : a.width;
  const height = e.bottom ? spec.pageHeight + b - y : e.top ? a.height + a.y + b : a.height;
  return { x, y, width, height };
}

// The frame a box is printed with: the album's style (none on a cover), the box's own frame over
// it; the shadow is the stronger of the two. A box without a mask and without a turn keeps square
// corners and no border where it touches the spread's edge.
export function frameOf(album, spread, box) {
  const style = spread.kind === "cover" ? {} : album.style ?? {};
  const own = box.frame ?? style;
  const spec = album.spec;
  const plain = !box.mask && !box.rotate;
  const touched = edgesTouched(box.area, spec);
  const edges = Object.fromEntries(Object.entries(touched).map(([k, v]) => [k, plain && v]));
  return {
    border: Math.max(0, own.border ?? 0),
    colour: hex(own.borderColour) || "#FFFFFF",
    corner: Math.max(0, own.corner ?? 0),
    shadow: Math.max(style.shadow ?? 0, box.shadow ?? 0),
    edges,
  };
}

// Mask shapes drawn as an outline the browser has: radii (as CSS border radii) or a polygon.
const maskRadii = {
  circle: () => "50%",
  // A rectangle topped by a half circle as wide as the box.
  arch: (a) => `50% 50% 0 0 / ${((50 * a.width) / a.height).toFixed(3)}% ${((50 * a.width) / a.height).toFixed(3)}% 0 0`,
  blob: () => "63% 37% 54% 46% / 55% 48% 52% 45%",
  bowl: () => "0 0 50% 50% / 0 0 100% 100%",
};
const maskPolygons = {
  house: "polygon(50% 0, 100% 36%, 100% 100%, 0 100%, 0 36%)",
  slant: "polygon(0 0, 100% 0, 100% 67.6%, 0 100%)",
};
const melts = {
  up: "linear-gradient(to bottom, transparent 0%, #000 40%)",
  down: "linear-gradient(to top, transparent 0%, #000 40%)",
  left: "linear-gradient(to right, transparent 0%, #000 40%)",
  right: "linear-gradient(to left, transparent 0%, #000 40%)",
  out: "radial-gradient(closest-side, #000 65%, transparent 100%)",
};

// Whether the engine draws the box: mask shapes of curves the browser has no outline for, and
// polygon masks with a border (the print runs the border along the outline).
export function boxPiece(box, frame) {
  if (["cloud", "scallop", "stamp"].includes(box.mask)) return true;
  return !!maskPolygons[box.mask] && frame.border > 0;
}

// The look of a box's photo as styles: `outline` for the element that shapes and fades the photo,
// `ring` for its border (drawn at full strength), `shadow` for the soft shadow beneath.
export function photoStyles(box, frame, spec) {
  const { edges, corner, border } = frame;
  const square = [edges.left || edges.top, edges.right || edges.top, edges.right || edges.bottom, edges.left || edges.bottom];
  const radius = maskRadii[box.mask]?.(box.area) ?? square.map((s) => (s ? "0" : inches(corner, spec))).join(" ");
  const outline = { borderRadius: radius, opacity: String(1 - clamp(box.fade ?? 0, 0, 0.9)) };
  if (maskPolygons[box.mask]) outline.clipPath = maskPolygons[box.mask];
  if (melts[box.melt]) outline.maskImage = outline.webkitMaskImage = melts[box.melt];
  const ring =
    border > 0
      ? {
          borderStyle: "solid",
          borderColor: frame.colour,
          borderRadius: radius,
          borderWidth: ["top", "right", "bottom", "left"].map((s) => (edges[s] ? "0" : inches(border, spec))).join(" "),
          clipPath: outline.clipPath ?? "",
        }
      : null;
  // A soft rectangle 5 % of an inch lower, as dark as 45 % at full strength.
  const shadow = frame.shadow > 0 ? { top: inches(0.05, spec), opacity: String(0.45 * Math.min(frame.shadow, 1)), filter: `blur(${inches(0.096, spec)})` } : null;
  return { outline, ring, shadow };
}

// ---- words ----

// The face carried with the program that stands in for Georgia (app.css names it).
const wordsFallback = "Tessavine Words";

// Words the print sets with effects of its own (round a circle, echoes, hollow or gold letters,
// letters filled with a photo, stretched) are drawn by the engine; blended words are drawn here,
// since they mix with what lies beneath them.
export function wordsPiece(t) {
  if (t.blend) return false;
  return !!(t.curve || t.echoes?.length || t.hollow || t.foil || t.photo || (t.stretch > 0 && t.stretch !== 1));
}

// The words' styles: the letters (`text`) and the fill block behind them (`fill`, null for none;
// `hug` when it hugs the words rather than filling the box).
export function wordsStyles(t, spec) {
  const points = t.fit > 0 ? t.fit : t.size > 0 ? t.size : 12;
  const text = {
    fontSize: inches(points / 72, spec),
    textAlign: ["left", "right"].includes(t.align) ? t.align : t.align === "center" ? "center" : "left",
    color: hex(t.colour) || "#000000",
    fontWeight: t.bold ? "700" : "400",
    fontStyle: t.italic ? "italic" : "normal",
    // As printed: a face without a bold file is thickened, one without an italic file stays upright.
    fontSynthesis: "weight",
  };
  // A font this computer lacks (or none named) prints in Georgia, or where Georgia is missing too,
  // in the face the program carries for it: the browser falls back the same way.
  text.fontFamily = `${t.font ? `${JSON.stringify(t.font)}, ` : ""}Georgia, ${JSON.stringify(wordsFallback)}`;
  if (t.spacing) text.letterSpacing = `${t.spacing}em`;
  if (t.rotate) text.transform = `rotate(${t.rotate}deg)`;
  if (t.blend) text.mixBlendMode = t.blend;
  const shadows = [];
  if (t.outline > 0) {
    const c = hex(t.outlineColour) || "#FFFFFF";
    for (let k = 0; k < 16; k++) {
      const a = (k * 2 * Math.PI) / 16;
      shadows.push(`${(Math.cos(a) * t.outline).toFixed(4)}em ${(Math.sin(a) * t.outline).toFixed(4)}em 0 ${c}`);
    }
  }
  if (t.shadow > 0) shadows.push(`0 0.06em 0.16em rgba(0, 0, 0, ${Math.min(t.shadow, 1)})`);
  if (shadows.length) text.textShadow = shadows.join(", ");
  const colour = hex(t.fill);
  const fill = colour
    ? {
        hug: t.fillFit === "words",
        background: rgba(colour, 1 - clamp(t.fillClear ?? 0, 0, 1)),
        borderRadius: t.fillShape === "pill" ? "9999px" : t.fillShape === "rounded" ? "0.3em" : "0",
      }
    : null;
  return { text, fill };
}

// ---- blocks ----

// The share of the way from the block's colour to its second one, by its fade, as a gradient.
const gradientOf = { "": "to bottom", up: "to top", down: "to bottom", left: "to left", right: "to right" };
const fades = { up: "to bottom", down: "to top", left: "to right", right: "to left" };
const foilStops = [
  [0, "rgb(168, 116, 32)"],
  [35, "rgb(243, 210, 122)"],
  [55, "rgb(184, 134, 43)"],
  [80, "rgb(246, 221, 144)"],
  [100, "rgb(168, 116, 32)"],
];

// Whether the engine draws the block: torn, taped and stamped edges, and gradients and foil on a
// turned block (they follow the box round the turned shape). Blended blocks mix with what lies
// beneath them and are drawn here.
export function blockPiece(b) {
  if (b.blend) return false;
  return !!(b.torn || b.ends || b.stamp || ((b.to || b.foil) && b.rotate));
}

// The block's styles: its colour (or gradient, or foil), strength, fade, shape, turn and blend.
export function blockStyles(b, spec) {
  const strength = b.opacity > 0 && b.opacity <= 1 ? b.opacity : 1;
  const colour = hex(b.colour) || "#FFFFFF";
  const style = { opacity: String(strength) };
  if (b.foil) style.background = `linear-gradient(to bottom right, ${foilStops.map(([at, c]) => `${c} ${at}%`).join(", ")})`;
  else if (b.to) style.background = gradientOf[b.fade ?? ""] ? `linear-gradient(${gradientOf[b.fade ?? ""]}, ${colour}, ${hex(b.to) || "#FFFFFF"})` : colour;
  else style.background = colour;
  if (!b.to && !b.foil && fades[b.fade]) style.maskImage = style.webkitMaskImage = `linear-gradient(${fades[b.fade]}, transparent, #000)`;
  if (b.round) style.borderRadius = "50%";
  if (b.rotate) style.transform = `rotate(${b.rotate}deg)`;
  if (b.blend) style.mixBlendMode = b.blend;
  // The shadow falls 0.05 in below the block (`drop`), a soft copy of its outline.
  const shadow = b.shadow > 0 ? { drop: 0.05, opacity: String(0.45 * Math.min(b.shadow, 1)), filter: `blur(${inches(0.096, spec)})`, borderRadius: b.round ? "50%" : "0", transform: style.transform ?? "" } : null;
  return { style, shadow };
}
