// The Photo section of the tools panel, shown while photos are picked on the canvas: for one photo
// its frame (zoom, where the frame sits on the photo, shape), its place (fill a page, layers, send
// to another spread), its look, and swapping in another photo; for several, linking them and
// lining them up. Each change is one edit of the service, drawn from the album view it answers.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { pagesShown, spreadFullName } from "./canvas_aids.js";
import { lengthText } from "../units.js";
import { evenCells, focusFor, layerPlace, lineUpLeft, lineUpTop, lookOf, lookWith, masks, sameSize, shapeIndex, shapes, shownPart, spaceAcross, tones } from "./photo_edits.js";

// The look copied with Copy look, for Paste look; the one group of the section left open (one at
// a time, so that the section fits the panel without scrolling).
let copied = null;
let open = "frame";
// The section as last drawn, so that a change only the page knows (a copied look, a group opened)
// draws it again.
let last = null;

const cover = (spread) => spread?.kind === "cover";
const coverSays = "The cover's design decides where its photos sit.";

// The picked photos' boxes on the spread shown, in the order they were picked.
function pickedBoxes(s) {
  const spread = s.album?.spreads?.[s.current ?? 0];
  const boxes = spread?.boxes ?? [];
  return (s.picked ?? []).map((id) => boxes.find((b) => b.photoId === id)).filter(Boolean);
}

// The shoot's record of a photo id: its own, or the original's for a copy made for the album.
function photoInfo(s, id) {
  const byId = (x) => (s.photos ?? []).find((p) => p.id === x);
  const copy = (s.album?.copies ?? []).find((c) => c.id === id);
  return byId(id) ?? (copy ? byId(copy.copyOf - 1) : null) ?? (s.album?.missing ?? []).find((m) => m.id === id) ?? null;
}

const pageWords = (box, W) => {
  const a = box.area;
  if (a.x < W - 0.01 && a.x + a.width > W + 0.01) return "across the fold";
  return a.x + a.width / 2 < W ? "on the left page" : "on the right page";
};

// The several-photo arrangements and their words.
const arrangements = {
  lineUpLeft: { label: "Line up left", tip: "Line the picked photos up on the left.", least: 2, areas: (boxes) => lineUpLeft(boxes) },
  lineUpTop: { label: "Line up top", tip: "Line the picked photos up at the top.", least: 2, areas: (boxes) => lineUpTop(boxes) },
  spaceAcross: { label: "Space across", tip: "Even out the space between them, left to right.", least: 3, areas: (boxes) => spaceAcross(boxes) },
  sameSize: { label: "Same size", tip: "Give them the size of the photo you picked first.", least: 2, areas: (boxes, spec) => sameSize(boxes, spec) },
  evenCells: { label: "Even cells", tip: "Make the cells the same size.", least: 2, areas: (boxes, spec, gap) => evenCells(boxes, gap) },
};

// The gap between photos on the spread shown: its own spacing's, else the album's.
const gapOf = (s) => s.album?.spreads?.[s.current ?? 0]?.spacing?.left?.gap ?? s.album?.spec?.gap ?? 0;

// What each keyboard action of the section does; every one says why when it cannot.
export function photoActions({ edit }) {
  const now = () => {
    const s = store.get();
    return { s, i: s.current ?? 0, boxes: pickedBoxes(s) };
  };
  const one = (fn) => () => {
    const { s, i, boxes } = now();
    if (boxes.length !== 1) return say(boxes.length ? "Pick just one photo for that." : "Click a photo first.");
    return fn(s, i, boxes[0]);
  };
  const arrange = (id) => () => {
    const { s, i, boxes } = now();
    return arrangeEdit(s, i, boxes, id, edit);
  };
  return {
    remove: () => {
      const { i, boxes } = now();
      if (!boxes.length) return say("Click a photo first.");
      return removeEdit(i, boxes, edit);
    },
    copyLook: one((s, i, box) => copyLook(box)),
    pasteLook: () => {
      const { i, boxes } = now();
      return pasteEdit(i, boxes, edit);
    },
    wholePhoto: one((s, i, box) => edit(() => api.shape(i, box.photoId, 0))),
    fullSize: one((s, i, box) => openFullSize(box.photoId, photoInfo(s, box.photoId)?.name ?? "")),
    link: () => {
      const { s, i, boxes } = now();
      return linkEdit(s, i, boxes, edit);
    },
    ...Object.fromEntries(Object.keys(arrangements).map((id) => [id, arrange(id)])),
  };
}

function removeEdit(i, boxes, edit) {
  return edit(() => api.removePhotos(i, boxes.map((b) => b.photoId))).then((answer) => answer && store.set({ picked: [], cropping: null }));
}

function copyLook(box) {
  copied = lookOf(box, false);
  say("Look copied. Pick other photos and paste it.");
  redraw();
}

function pasteEdit(i, boxes, edit) {
  if (!copied) return say("Copy a photo's look first.");
  if (!boxes.length) return say("Click a photo first.");
  return edit(() => api.photoLooks(i, boxes.map((b) => b.photoId), copied));
}

const allLinked = (boxes) => boxes.length > 1 && boxes[0].link > 0 && boxes.every((b) => b.link === boxes[0].link);

function linkEdit(s, i, boxes, edit) {
  if (boxes.length < 2) return say("Pick two or more photos to link them.");
  return edit(() => api.link(i, boxes.map((b) => b.photoId), allLinked(boxes)));
}

function arrangeEdit(s, i, boxes, id, edit) {
  const a = arrangements[id];
  if (boxes.length < a.least) return say(a.least === 3 ? "Pick three or more photos for that." : "Pick two or more photos for that.");
  if (cover(s.album.spreads[i])) return say(coverSays);
  const areas = a.areas(boxes, s.album.spec, gapOf(s));
  if (!areas.length) return say("They are that way already.");
  return edit(() => api.areas(i, areas));
}

function redraw() {
  if (last?.el.isConnected) fill(last.el, last.s, last.ctx);
}

// The section's controls into `el`; a control used from the keyboard keeps the focus when the
// section is drawn again.
function fill(el, s, ctx) {
  const had = document.activeElement?.closest?.(".photo-tools") ? document.activeElement.dataset.control : "";
  el.replaceChildren(...body(s, ctx));
  if (had) queueMicrotask(() => el.querySelector(`[data-control="${had}"]`)?.focus());
}

export const photoSection = {
  id: "photo",
  title: "Photo",
  draw(s, ctx) {
    if (!pickedBoxes(s).length) return null;
    const el = h("div.photo-tools");
    last = { el, s, ctx };
    fill(el, s, ctx);
    return el;
  },
};

// A group of controls that opens and closes, remembered across redraws; opening one closes the
// others. A closed group holds only its title.
function group(id, title, children) {
  const shown = open === id;
  const head = h("summary", {
    "data-control": `group-${id}`,
    onclick: (e) => {
      e.preventDefault();
      open = shown ? "" : id;
      redraw();
    },
  }, title);
  return h("details.photo-group", { open: shown, "data-group": id }, head, shown ? children() : null);
}

const button = (label, tip, onclick, { disabled = "", name } = {}) =>
  h("button.quiet.small", { type: "button", title: disabled || tip, disabled: !!disabled, onclick, "data-control": name ?? label }, label);

// A slider that shows its value as it moves and sends it once let go.
function slider({ name, label, min, max, step, value, text, send }) {
  const shown = h("span.value", {}, text(value));
  const input = h("input", {
    type: "range",
    min: String(min),
    max: String(max),
    step: String(step),
    value: String(value),
    "aria-label": label,
    "data-control": name,
    oninput: (e) => (shown.textContent = text(Number(e.target.value))),
    onchange: (e) => send(Number(e.target.value)),
  });
  return h("label.photo-slider", {}, h("span.name", {}, label), input, shown);
}

function body(s, ctx) {
  const boxes = pickedBoxes(s);
  return boxes.length === 1 ? onePhoto(s, ctx, boxes[0]) : severalPhotos(s, ctx, boxes);
}

function onePhoto(s, ctx, box) {
  const i = s.current ?? 0;
  const album = s.album;
  const spread = album.spreads[i];
  const spec = album.spec;
  const W = spec.pageWidth;
  const id = box.photoId;
  const info = photoInfo(s, id);
  const units = s.settings?.units === "in" ? "in" : "cm";
  const edit = (call) => ctx.edit(call);
  const look = (change) => edit(() => api.photoLook(i, id, lookWith(box, change)));
  const onCover = cover(spread);

  const head = h(
    "div.photo-head",
    {},
    h("img.photo-mini", { src: api.thumb(id), alt: "" }),
    h("div.photo-name", {}, h("strong", { title: info?.name ?? "" }, info?.name ?? `Photo ${id + 1}`), h("span.quiet", {}, `${spreadFullName(album.spreads, i)}, ${pageWords(box, W)}`)),
  );
  const actions = h(
    "div.photo-row",
    {},
    button("Replace…", "Swap in another photo of the shoot", () => openReplace(s, ctx, box)),
    button("Full size", "Look at the photo at full size (Space)", () => openFullSize(id, info?.name ?? "")),
    button("Remove", "Take the photo off the spread (Delete)", () => removeEdit(i, [box], edit)),
  );

  // Frame: zoom, the part of the photo it shows, centring, whole photo, shape.
  const zoom = box.zoom > 0 ? box.zoom : 1;
  const part = shownPart(box, info?.aspect ?? 0);
  const frame = group("frame", "Frame", () => [
    slider({ name: "zoom", label: "Zoom", min: 1, max: 4, step: 0.05, value: zoom, text: (v) => `${Math.round(v * 100)}%`, send: (v) => edit(() => api.zoom(i, id, v)) }),
    focusPad(s, box, info, part, (fx, fy) => edit(() => api.focus(i, id, fx, fy))),
    h(
      "div.photo-row",
      {},
      button("Centre", "Back to the automatic centre, without zoom or straightening", () => edit(() => api.recentre(i, id))),
      button("Whole photo", "Show the whole photo in its frame (U)", () => edit(() => api.shape(i, id, 0)), { disabled: !(box.shape > 0) && !(box.crop > 0.005) ? "The whole photo shows already." : "" }),
    ),
    h(
      "label.photo-field",
      {},
      h("span.name", {}, "Shape"),
      h(
        "select",
        { "data-control": "shape", onchange: (e) => edit(() => api.shape(i, id, Number(e.target.value))) },
        shapeIndex(box.shape) < 0 ? h("option", { value: String(box.shape), selected: true }, `${box.shape.toFixed(2)} : 1`) : null,
        shapes.map(([v, name], k) => h("option", { value: String(v), selected: k === shapeIndex(box.shape) }, name)),
      ),
    ),
  ]);

  // Place: fill a page, layers, send elsewhere.
  const shownPages = pagesShown(spread.kind ?? "");
  const edge = h("input", { type: "checkbox", "data-control": "edge" });
  const fill = (where) => () => edit(() => api.fill(i, id, where, edge.checked));
  const noPage = (side) => (onCover ? coverSays : !shownPages[side] ? `This spread has no ${side} page.` : "");
  const layers = layerPlace(spread.boxes, id);
  const place = group("place", "Place", () => [
    h("div.photo-label", {}, "Fill"),
    h(
      "div.photo-row",
      {},
      button("Left page", "Fill the left page with the photo", fill("left"), { disabled: noPage("left"), name: "fill-left" }),
      button("Right page", "Fill the right page with the photo", fill("right"), { disabled: noPage("right"), name: "fill-right" }),
      button("Spread", "Fill the whole spread with the photo", fill("spread"), { disabled: onCover ? coverSays : !shownPages.left || !shownPages.right ? "This spread shows one page only." : "", name: "fill-spread" }),
    ),
    h("label.photo-check", { title: "Fill to the paper's edge instead of the margins" }, edge, "To the paper's edge"),
    h("div.photo-label", {}, "In front or behind"),
    h(
      "div.photo-row",
      {},
      button("To back", "Behind every other photo", () => edit(() => api.order(i, id, "back")), { disabled: layers.back ? "" : "It is at the back already." }),
      button("Back", "One photo further back", () => edit(() => api.layer(i, id, -1)), { disabled: layers.back ? "" : "It is at the back already.", name: "backward" }),
      button("Forward", "One photo further forward", () => edit(() => api.layer(i, id, 1)), { disabled: layers.front ? "" : "It is in front already." }),
      button("To front", "In front of every other photo", () => edit(() => api.order(i, id, "front")), { disabled: layers.front ? "" : "It is in front already." }),
    ),
    sendRow(s, ctx, [box]),
  ]);

  // Look: everything the photo-look route carries.
  const degrees = (v) => `${Math.round(v)}°`;
  const percent = (v) => `${Math.round(v * 100)}%`;
  const signed = (v) => `${v > 0 ? "+" : ""}${Math.round(v * 100)}`;
  const l = lookOf(box);
  const lookGroup = group("look", "Look", () => [
    h(
      "div.photo-pair",
      {},
      h("label.photo-field", {}, h("span.name", {}, "Tone"), h("select", { "data-control": "tone", onchange: (e) => look({ tone: e.target.value }) }, tones.map(([v, name]) => h("option", { value: v, selected: v === l.tone }, name)))),
      h("label.photo-field", {}, h("span.name", {}, "Shape cut"), h("select", { "data-control": "mask", onchange: (e) => look({ mask: e.target.value }) }, masks.map(([v, name]) => h("option", { value: v, selected: v === l.mask }, name)))),
    ),
    h("label.photo-check", { title: "Show the photo mirrored" }, h("input", { type: "checkbox", checked: l.flip, "data-control": "flip", onchange: (e) => look({ flip: e.target.checked }) }), "Mirrored"),
    slider({ name: "brightness", label: "Brightness", min: -0.5, max: 0.5, step: 0.01, value: l.brightness, text: signed, send: (v) => look({ brightness: v }) }),
    slider({ name: "contrast", label: "Contrast", min: -0.5, max: 0.5, step: 0.01, value: l.contrast, text: signed, send: (v) => look({ contrast: v }) }),
    slider({ name: "fade", label: "Fade", min: 0, max: 0.9, step: 0.01, value: l.fade, text: percent, send: (v) => look({ fade: v }) }),
    slider({ name: "shadow", label: "Shadow", min: 0, max: 1, step: 0.01, value: l.shadow, text: percent, send: (v) => look({ shadow: v }) }),
    slider({ name: "rotate", label: "Turn", min: -180, max: 180, step: 0.5, value: l.rotate, text: degrees, send: (v) => look({ rotate: v }) }),
    slider({ name: "tilt", label: "Straighten", min: -45, max: 45, step: 0.1, value: l.tilt, text: (v) => `${v.toFixed(1)}°`, send: (v) => look({ tilt: v }) }),
    slider({ name: "border", label: "Border", min: 0, max: 1, step: 0.01, value: l.frame?.border ?? 0, text: (v) => `${lengthText(v, units)} ${units}`, send: (v) => look({ frame: { border: v } }) }),
    h(
      "label.photo-field.inline",
      {},
      h("span.name", {}, "Border colour"),
      h("input", { type: "color", value: l.frame?.borderColour || "#ffffff", "data-control": "border-colour", disabled: !(l.frame?.border > 0), title: l.frame?.border > 0 ? "The border's colour" : "Give the photo a border first.", onchange: (e) => look({ frame: { borderColour: e.target.value } }) }),
    ),
    slider({ name: "corner", label: "Corners", min: 0, max: 2, step: 0.01, value: l.frame?.corner ?? 0, text: (v) => `${lengthText(v, units)} ${units}`, send: (v) => look({ frame: { corner: v } }) }),
    h(
      "div.photo-row",
      {},
      button("Copy look", "Copy the photo's look (Ctrl+Shift+C)", () => copyLook(box)),
      button("Paste look", "Give the photo the copied look (Ctrl+Shift+V)", () => pasteEdit(i, [box], edit), { disabled: copied ? "" : "Copy a photo's look first." }),
    ),
  ]);
  return [head, actions, frame, place, lookGroup];
}

function severalPhotos(s, ctx, boxes) {
  const i = s.current ?? 0;
  const spread = s.album.spreads[i];
  const edit = (call) => ctx.edit(call);
  const onCover = cover(spread);
  const linked = allLinked(boxes);
  const arrange = (id) => {
    const a = arrangements[id];
    const why = onCover ? coverSays : boxes.length < a.least ? "Pick three or more photos for that." : "";
    return button(a.label, a.tip, () => arrangeEdit(store.get(), i, pickedBoxes(store.get()), id, edit), { disabled: why, name: id });
  };
  return [
    h("div.photo-head", {}, h("div.photo-name", {}, h("strong", {}, `${boxes.length} photos picked`), h("span.quiet", {}, linked ? "Linked: they move together." : "Shift-click a photo to pick it or leave it out."))),
    h(
      "div.photo-row",
      {},
      button(linked ? "Unlink" : "Link", linked ? "Let them move on their own again" : "Link the picked photos so they move together", () => linkEdit(s, i, boxes, edit), { name: "link" }),
      button("Remove", "Take the picked photos off the spread (Delete)", () => removeEdit(i, boxes, edit)),
      button("Paste look", "Give them the copied look (Ctrl+Shift+V)", () => pasteEdit(i, boxes, edit), { disabled: copied ? "" : "Copy a photo's look first." }),
    ),
    h("div.photo-label", {}, "Line them up"),
    h("div.photo-row", {}, arrange("lineUpLeft"), arrange("lineUpTop"), arrange("spaceAcross")),
    h("div.photo-row", {}, arrange("sameSize"), arrange("evenCells")),
    sendRow(s, ctx, boxes),
  ];
}

// Sending the photos to another spread, onto one of its pages or where they fit.
function sendRow(s, ctx, boxes) {
  const i = s.current ?? 0;
  const spreads = s.album.spreads;
  const targets = spreads.map((sp, k) => k).filter((k) => k !== i && !cover(spreads[k]));
  const why = cover(spreads[i]) ? "The cover keeps its own photos." : !targets.length ? "There is no other spread to send it to." : "";
  const to = h("select", { "data-control": "send-to", disabled: !!why, "aria-label": "Spread to send to" }, targets.map((k) => h("option", { value: String(k), selected: k === i + 1 }, spreadFullName(spreads, k))));
  const page = h("select", { "data-control": "send-page", disabled: !!why, "aria-label": "Page" }, h("option", { value: "" }, "Where it fits"), h("option", { value: "left" }, "Left page"), h("option", { value: "right" }, "Right page"));
  const send = async () => {
    const k = Number(to.value);
    const ids = boxes.map((b) => b.photoId);
    const answer = await ctx.edit(() => api.send(i, ids, k, page.value));
    if (!answer) return;
    store.set({ picked: [], cropping: null });
    say(`${ids.length === 1 ? "Sent to" : `${ids.length} photos sent to`} ${spreadFullName(answer.spreads, k)}.`);
  };
  return h("div.photo-send", {}, h("div.photo-label", {}, "Send to another spread"), h("div.photo-row", {}, to, page, button("Send", "Move it onto that spread", send, { disabled: why })));
}

// The photo with the part its frame shows; dragging that part (or the arrow keys) moves the frame
// over the photo, and the new centre is sent once let go.
function focusPad(s, box, info, part, send) {
  const aspect = info?.aspect > 0 ? info.aspect : 1.5;
  const win = h("div.photo-window");
  const put = (p) => Object.assign(win.style, { left: `${p.x * 100}%`, top: `${p.y * 100}%`, width: `${p.width * 100}%`, height: `${p.height * 100}%` });
  put(part);
  const whole = part.width >= 0.999 && part.height >= 0.999;
  const keep = { x: box.focusX ?? 0.5, y: box.focusY ?? 0.5 };
  const pad = h(
    "div.photo-pad",
    {
      style: { aspectRatio: String(aspect), width: `min(100%, ${Math.round(150 * aspect)}px)` },
      tabindex: whole ? "-1" : "0",
      role: "slider",
      "aria-label": "Where the frame sits on the photo",
      "aria-valuetext": `${Math.round(keep.x * 100)}% across, ${Math.round(keep.y * 100)}% down`,
      title: whole ? "The frame shows the whole photo: zoom in to choose a part." : "Drag the frame to choose the part of the photo it shows",
      "data-control": "focus",
    },
    h("img", { src: api.thumb(box.photoId), alt: "", draggable: false }),
    win,
  );
  if (whole) return pad;
  const clamp = (v, size) => Math.min(1 - size, Math.max(0, v));
  pad.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    pad.setPointerCapture?.(e.pointerId);
    const r = pad.getBoundingClientRect();
    const start = { x: e.clientX, y: e.clientY };
    // A press outside the frame's window first centres the window there.
    const inWin = e.target === win;
    const at = inWin ? { x: part.x, y: part.y } : { x: clamp((e.clientX - r.left) / r.width - part.width / 2, part.width), y: clamp((e.clientY - r.top) / r.height - part.height / 2, part.height) };
    let now = { ...part, ...at };
    put(now);
    const move = (m) => {
      now = { ...part, x: clamp(at.x + (m.clientX - start.x) / r.width, part.width), y: clamp(at.y + (m.clientY - start.y) / r.height, part.height) };
      put(now);
    };
    const up = () => {
      pad.removeEventListener("pointermove", move);
      pad.removeEventListener("pointerup", up);
      pad.removeEventListener("pointercancel", up);
      const f = focusFor(part, now.x, now.y, keep);
      if (Math.abs(f.x - keep.x) > 1e-4 || Math.abs(f.y - keep.y) > 1e-4) send(f.x, f.y);
    };
    pad.addEventListener("pointermove", move);
    pad.addEventListener("pointerup", up);
    pad.addEventListener("pointercancel", up);
  });
  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  pad.addEventListener("keydown", (e) => {
    const d = steps[e.key];
    if (!d) return;
    e.preventDefault();
    e.stopPropagation();
    const f = focusFor(part, clamp(part.x + d[0] * 0.02, part.width), clamp(part.y + d[1] * 0.02, part.height), keep);
    if (Math.abs(f.x - keep.x) > 1e-4 || Math.abs(f.y - keep.y) > 1e-4) send(f.x, f.y);
  });
  return pad;
}

// A window over the editor; Escape, or the given keys, close it. The editor hears no keys while
// one is open.
function overlay(className, label, content, closeKeys = []) {
  const close = () => {
    back.remove();
    document.removeEventListener("keydown", key, true);
  };
  const key = (e) => {
    if (e.key !== "Escape" && !closeKeys.includes(e.code)) return;
    e.preventDefault();
    e.stopPropagation();
    close();
  };
  const back = h(`div.dialog-back.${className}`, { onclick: (e) => e.target === back && close() }, h("div", { role: "dialog", "aria-label": label, className: `${className}-box` }, content(close)));
  document.addEventListener("keydown", key, true);
  document.body.append(back);
  return back;
}

function openFullSize(id, name) {
  const back = overlay("photo-full", "Full size", (close) => [
    h("img", { src: api.thumb(id, "spread"), alt: name, onclick: close }),
    h("div.photo-full-name", {}, name, h("span.quiet", {}, " · Space or Esc to close")),
  ], ["Space"]);
  back.querySelector("img").focus?.();
}

function openReplace(s, ctx, box) {
  const i = s.current ?? 0;
  const keepFrame = s.settings?.keepFrames !== false;
  const used = new Set(s.album?.usedIds ?? []);
  const photos = (s.photos ?? []).filter((p) => p.id !== box.photoId);
  const before = new Set((s.album.spreads[i]?.boxes ?? []).map((b) => b.photoId));
  overlay("photo-replace", "Swap in another photo", (close) => [
    h("h2", {}, "Swap in another photo"),
    h("p.quiet", {}, keepFrame ? "The new photo takes this photo's frame." : "The frame takes the new photo's own proportions."),
    h(
      "div.photo-choices",
      {},
      photos.map((p) =>
        h(
          "button.photo-choice",
          {
            type: "button",
            title: `${p.name}${used.has(p.id) ? " · in the album" : ""}`,
            "data-id": String(p.id),
            className: `photo-choice${used.has(p.id) ? " used" : ""}`,
            onclick: async () => {
              close();
              const answer = await ctx.edit(() => api.replacePhoto(i, box.photoId, p.id, keepFrame));
              // The new photo is the one picked now (a copy of it when it was on the spread already).
              const placed = answer?.spreads?.[i]?.boxes?.find((b) => !before.has(b.photoId));
              if (answer) store.set({ picked: placed ? [placed.photoId] : [], cropping: null });
            },
          },
          h("img", { src: api.thumb(p.id), alt: "", loading: "lazy", draggable: false }),
        ),
      ),
    ),
    h("div.actions", {}, h("button.quiet", { type: "button", onclick: close }, "Cancel")),
  ]);
}
