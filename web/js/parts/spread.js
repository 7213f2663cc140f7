// One spread drawn from the album view: its two pages, the fold, and each photo box in its area
// with the photo's thumbnail cut to the box.
import { h } from "../dom.js";
import { api } from "../api.js";

// Where a box sits on the spread, as percentages of the spread's width and height.
export function boxPlace(area, spec) {
  const w = 2 * spec.pageWidth;
  const ht = spec.pageHeight;
  const pc = (v, of) => `${((100 * v) / of).toFixed(3)}%`;
  return { left: pc(area.x, w), top: pc(area.y, ht), width: pc(area.width, w), height: pc(area.height, ht) };
}

export function spreadView(spread, spec, { size = "", label = "" } = {}) {
  const el = h("div.spread", { style: { aspectRatio: `${2 * spec.pageWidth} / ${spec.pageHeight}` }, "data-index": String(spread.index) });
  if (spread.background) el.style.background = spread.background;
  el.append(h("div.fold"));
  for (const box of spread.boxes ?? []) {
    const place = boxPlace(box.area, spec);
    const img = h("img", { src: api.thumb(box.photoId, size), alt: "", draggable: false, style: { objectPosition: `${(box.focusX ?? 0.5) * 100}% ${(box.focusY ?? 0.5) * 100}%` } });
    el.append(h("div.box", { style: place, "data-photo": String(box.photoId) }, img));
  }
  if (label) el.append(h("div.spread-label", {}, label));
  return el;
}
