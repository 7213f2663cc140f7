// The spread canvas: the spread as it will print (spread_view.js), with its guides, the picked
// photo's or words' handles and turn zones above it, and the pointer work on photo boxes (click,
// crop, move with snapping, lift to swap or dock, resize, turn) and on words (pick, move, resize,
// turn). The service gets only the finished edit; the album view it answers is drawn.
import { h } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { boxPlace } from "./spread.js";
import { photoLook, spreadView } from "./spread_view.js";
import { inchesAt, measureGaps, pagesShown, sizeText, snapBox, snapLines } from "./canvas_aids.js";
import { dockSide, dragStart, offsetAreas, orderWith, pageOfArea, pressOutcome, resized, rowMove, travellers, travellingTexts, turnTo, withNeighbours } from "./drags.js";
import { textBody } from "./paper_words.js";
import { lookWith } from "./photo_edits.js";
import { lengthText } from "../units.js";
import { isMac } from "../keymap.js";
import { editAlbum } from "../actions.js";
import { redrawAlbum } from "../album_view.js";

const inside = (x, y, a) => x >= a.x && x <= a.x + a.width && y >= a.y && y <= a.y + a.height;
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const ctrlKey = (e) => (isMac ? e.metaKey : e.ctrlKey);
// The pointer's move (dx, dy) in the frame of something turned by `degrees`.
const unturned = (dx, dy, degrees) => {
  const t = (-(degrees ?? 0) * Math.PI) / 180;
  return { dx: dx * Math.cos(t) - dy * Math.sin(t), dy: dx * Math.sin(t) + dy * Math.cos(t) };
};

const handles = [
  ["n", ["top"]],
  ["s", ["bottom"]],
  ["w", ["left"]],
  ["e", ["right"]],
  ["nw", ["left", "top"]],
  ["ne", ["right", "top"]],
  ["sw", ["left", "bottom"]],
  ["se", ["right", "bottom"]],
];

const hintWords = {
  swap: "On a photo: swap",
  turnPage: "Hold at an arrow: turn the page",
  paper: "On paper: move it here",
  front: "Shift on a photo: in front of it",
  dock: "At its very edge: dock beside it",
  row: "Shift, alone in its row or column: it moves there",
  alt: `${isMac ? "Option" : "Alt"}: the page makes room`,
  ctrl: `${isMac ? "Command" : "Control"}: no snapping`,
  esc: "Esc: back as it was",
  frame: "To move its frame: click it first",
};

// The last click, across redraws: a second click on the same photo in time starts cropping.
let lastClick = { id: null, at: 0 };

// Pointer work under way on the canvas. An album that arrives meanwhile is drawn once it ends, so
// that a drag keeps the boxes, tag and aids it is moving.
let pointerWork = 0;
let afterWork = [];
export const canvasBusy = () => pointerWork > 0;
export function whenCanvasFree(fn) {
  if (!pointerWork) return fn();
  afterWork.push(fn);
}

// Draws the spread `index` of the album into a stage; `s` is the page's state.
export function canvasView(s, index) {
  const album = s.album;
  const spread = album.spreads[index];
  const spec = album.spec;
  const W = spec.pageWidth;
  const H = spec.pageHeight;
  const picked = new Set(s.picked ?? []);
  // Only texts still on this spread count (an undo may have taken one away).
  const pickedTexts = new Set((s.pickedTexts ?? []).filter((id) => (spread.texts ?? []).some((t) => t.id === id)));
  const el = spreadView(spread, album, { at: index, dpi: 96, size: "spread", fold: false });
  el.classList.add("live");
  const place = (a) => boxPlace(a, spec);
  // Handles, turn zones and picked outlines lie above the spread, unclipped by its edges.
  const overlay = h("div.overlay");
  const sheet = h("div.sheet", {}, el, overlay);
  const hints = h("div.hints", { "aria-hidden": "true" }, Object.entries(hintWords).map(([k, t]) => h("span", { "data-hint": k }, t)));
  const stage = h("div.stage", {}, sheet, hints);
  // The stage's width is bounded by the room the canvas has in height, through the spread's shape.
  stage.style.setProperty("--ratio", String((2 * W) / H));
  const ctx = { album, spread, at: index, dpi: 96 };

  (spread.boxes ?? []).forEach((box, n) => {
    const boxEl = el.querySelector(`.box[data-photo="${box.photoId}"]`);
    if (!boxEl) return;
    if (picked.has(box.photoId)) boxEl.classList.add("picked");
    if (s.cropping === box.photoId) boxEl.classList.add("cropping");
    boxEl.addEventListener("pointerdown", (e) => press(e, box, boxEl, n));
  });
  // A click picks words; picked with photos, they move along when the photos are dragged; dragged
  // on their own, they move alone.
  for (const t of spread.texts ?? []) {
    const tEl = el.querySelector(`.words[data-text="${t.id}"]`);
    if (!tEl) continue;
    if (pickedTexts.has(t.id)) tEl.classList.add("picked");
    if (t.under) tEl.classList.add("under");
    tEl.addEventListener("pointerdown", (e) => pressWords(e, t, tEl));
  }
  // A click on the paper lets go of what is picked.
  el.addEventListener("pointerdown", (e) => {
    if (e.button !== 0 || e.target.closest(".box, .words")) return;
    const start = { x: e.clientX, y: e.clientY };
    const up = (u) => {
      window.removeEventListener("pointerup", up);
      if (Math.hypot(u.clientX - start.x, u.clientY - start.y) >= dragStart) return;
      const now = store.get();
      if ((now.picked ?? []).length || (now.pickedTexts ?? []).length || now.cropping != null) store.set({ picked: [], pickedTexts: [], cropping: null });
    };
    window.addEventListener("pointerup", up);
  });

  // Guides. Their legends and the page marks lie in a row above the spread, side by side, so that
  // none covers another or the spread's words; each legend shows its guide's line.
  const legends = [];
  if (s.guides) {
    const shown = pagesShown(spread.kind ?? "");
    const S = spec.safeZone ?? 0.5;
    const G = spec.gutter ?? 0;
    const guides = h("div.guides", { "aria-hidden": "true" });
    const legend = (kind, words) => legends.push(h("span.legend", { className: `legend ${kind}`, "aria-hidden": "true" }, h("i.sample"), words));
    guides.append(h("div.guide.edge"));
    legend("edge", "Page edge: cut off past it");
    guides.append(h("div.guide.safe", { style: place({ x: S, y: S, width: 2 * W - 2 * S, height: H - 2 * S }) }));
    legend("safe", "Keep faces and words inside");
    if (shown.left && shown.right) {
      guides.append(h("div.guide.gutter", { style: place({ x: W - G, y: 0, width: 2 * G, height: H }) }));
      legend("gutter", "Fold");
    }
    if (!shown.left) guides.append(h("div.guide.unshown", { style: place({ x: 0, y: 0, width: W, height: H }) }));
    if (!shown.right) guides.append(h("div.guide.unshown", { style: place({ x: W, y: 0, width: W, height: H }) }));
    for (const f of album.faceWarnings?.[index] ?? []) {
      guides.append(h("div.guide.face", { style: place(f.area) }, h("span.legend", {}, f.why === "fold" ? "Face in the fold" : "Face may be cut off")));
    }
    el.append(guides);
  }
  const marks = { cover: ["Back cover", "Front cover"], opening: ["Inside of the cover · not printed", ""], closing: ["", "Inside of the back cover · not printed"] }[spread.kind ?? ""] ?? ["", ""];
  if (marks[0] || marks[1] || legends.length) {
    sheet.prepend(h("div.spread-key", {}, h("span.page-mark.left", {}, marks[0]), h("span.legends", {}, legends), h("span.page-mark.right", {}, marks[1])));
  }
  if (spread.kind === "cover") {
    el.append(h("div.spine-mark"));
    // The lab's cover template over the cover, and its spine as a band centred on the fold.
    const guide = album.cover ?? {};
    if (guide.image) el.append(h("img.cover-guide", { src: `/api/album/cover-guide/image?of=${encodeURIComponent(guide.image)}`, alt: "", "aria-hidden": "true" }));
    if (guide.spine > 0) el.append(h("div.cover-spine", { style: place({ x: W - guide.spine / 2, y: 0, width: guide.spine, height: H }), "aria-hidden": "true" }));
  }

  // The handles and turn zones of the one picked photo, or of the one picked text when no photo is
  // picked; they turn with it.
  const one = picked.size === 1 ? (spread.boxes ?? []).find((b) => picked.has(b.photoId)) : null;
  const oneText = !picked.size && pickedTexts.size === 1 ? (spread.texts ?? []).find((t) => pickedTexts.has(t.id)) : null;
  let frame = null;
  const frameAt = (area, rotate) => {
    Object.assign(frame.style, place(area));
    frame.style.transform = rotate ? `rotate(${rotate}deg)` : "";
  };
  if (one && s.cropping !== one.photoId) {
    frame = h("div.handles", { "data-for": "photo" });
    for (const [name, edges] of handles) {
      frame.append(h("div.handle", { className: `handle ${name}`, "data-handle": name, onpointerdown: (e) => resize(e, one, edges) }));
    }
    for (const corner of ["nw", "ne", "sw", "se"]) frame.append(h("div.turn", { className: `turn ${corner}`, "data-turn": corner, title: "Turn", onpointerdown: (e) => turn(e, one) }));
    frameAt(one.area, one.rotate);
  } else if (oneText) {
    frame = h("div.handles", { "data-for": "text" });
    for (const [name, edges] of handles) {
      frame.append(h("div.handle", { className: `handle ${name}`, "data-handle": name, onpointerdown: (e) => resizeWords(e, oneText, edges) }));
    }
    for (const corner of ["nw", "ne", "sw", "se"]) frame.append(h("div.turn", { className: `turn ${corner}`, "data-turn": corner, title: "Turn", onpointerdown: (e) => turnWords(e, oneText) }));
    frameAt(oneText.area, oneText.rotate);
  }
  if (frame) overlay.append(frame);

  const others = (id) => (spread.boxes ?? []).filter((b) => b.photoId !== id).map((b) => b.area);
  const perInch = () => el.getBoundingClientRect().width / (2 * W);
  const toInches = (e) => inchesAt({ x: e.clientX, y: e.clientY }, el.getBoundingClientRect(), W, H);
  // Off by the setting, or with Control (Command) and Alt both held; a moved box also with Control alone.
  const snapping = (e) => s.settings?.snapping !== false && !(ctrlKey(e) && e.altKey);
  const units = s.settings?.units === "in" ? "in" : "cm";

  const aid = h("div.aids", { "aria-hidden": "true" });
  el.append(aid);
  const light = (keys) => {
    stage.classList.toggle("dragging", keys.length > 0);
    for (const span of hints.children) span.classList.toggle("on", keys.includes(span.dataset.hint));
  };
  // A span of the spread placed by its corner and size; the parts not given are left out.
  const span = (x, y, width = 0, height = 0, keep = ["left", "top", "width", "height"]) => {
    const p = place({ x, y, width, height });
    return Object.fromEntries(keep.map((k) => [k, p[k]]));
  };
  function drawAids(area, lines, moved) {
    const parts = [];
    if (lines?.x != null) parts.push(h("div.snapline.x", { style: span(lines.x, 0, 0, 0, ["left"]) }));
    if (lines?.y != null) parts.push(h("div.snapline.y", { style: span(0, lines.y, 0, 0, ["top"]) }));
    if (moved) {
      const g = measureGaps(area, spec, others(moved));
      const label = (d, style) => (d == null ? null : h("div.gap", { style }, lengthText(d, units)));
      const midY = area.y + area.height / 2;
      const midX = area.x + area.width / 2;
      parts.push(
        label(g.left, span(area.x - g.left, midY, g.left, 0, ["left", "top", "width"])),
        label(g.right, span(area.x + area.width, midY, g.right, 0, ["left", "top", "width"])),
        label(g.top, span(midX, area.y - g.top, 0, g.top, ["left", "top", "height"])),
        label(g.bottom, span(midX, area.y + area.height, 0, g.bottom, ["left", "top", "height"])),
        h("div.size-tag", { style: span(midX, area.y + area.height, 0, 0, ["left", "top"]) }, sizeText(area, units)),
      );
    }
    aid.replaceChildren(...parts.filter(Boolean));
  }
  const tag = (text, e) => {
    let t = stage.querySelector(".drag-tag");
    if (!text) return t?.remove();
    if (!t) stage.append((t = h("div.drag-tag")));
    t.textContent = text;
    const r = stage.getBoundingClientRect();
    Object.assign(t.style, { left: `${e.clientX - r.left + 14}px`, top: `${e.clientY - r.top + 14}px` });
  };

  // One drag at a time: Escape puts everything back.
  function follow(e, onMove, onUp, onBack) {
    const target = e.currentTarget;
    target.setPointerCapture?.(e.pointerId);
    let last = e;
    let ended = false;
    pointerWork++;
    const key = (k) => {
      if (k.key === "Escape") {
        k.preventDefault();
        end();
        onBack();
        return;
      }
      // The pointer where it last was, with the keys held now.
      onMove({ clientX: last.clientX, clientY: last.clientY, pointerId: last.pointerId, shiftKey: k.shiftKey, altKey: k.altKey, ctrlKey: k.ctrlKey, metaKey: k.metaKey });
    };
    const move = (m) => ((last = m), onMove(m));
    const up = (u) => (end(), onUp(u));
    function end() {
      if (!ended) {
        ended = true;
        pointerWork--;
        if (!pointerWork) {
          const waiting = afterWork;
          afterWork = [];
          queueMicrotask(() => waiting.forEach((fn) => fn()));
        }
      }
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      window.removeEventListener("keydown", key, true);
      window.removeEventListener("keyup", key, true);
      light([]);
      tag("");
      aid.replaceChildren();
    }
    const cancel = () => (end(), onBack());
    // Heard on the window: a drag that turns the page outlives the canvas it began on.
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    window.addEventListener("keydown", key, true);
    window.addEventListener("keyup", key, true);
  }

  // A refused edit draws the spread as it was.
  const edit = (call) => editAlbum(call);

  const boxes = spread.boxes ?? [];
  const boxOf = (id) => el.querySelector(`.box[data-photo="${id}"]`);
  const textOf = (id) => el.querySelector(`.words[data-text="${id}"]`);
  const plain = !spread.kind; // not a cover, opening or closing page
  const pageAt = (x) => (x < W ? "left" : "right");
  const gapOf = (page) => spread.spacing?.[page === "right" ? "right" : "left"]?.gap ?? spec.gap ?? 0;
  // The spread of the strip under the pointer (not the one shown) and the page half there.
  const stripAt = (m) => {
    const item = document.elementsFromPoint(m.clientX, m.clientY).map((x) => x.closest?.(".strip-item")).find(Boolean);
    if (!item || Number(item.dataset.index) === index) return null;
    const r = (item.querySelector(".spread") ?? item).getBoundingClientRect();
    return { to: Number(item.dataset.index), page: m.clientX < r.left + r.width / 2 ? "left" : "right", item };
  };
  const markStrip = (hit) => {
    for (const it of document.querySelectorAll(".strip-item.drop")) if (it !== hit?.item) it.classList.remove("drop");
    hit?.item.classList.add("drop");
  };
  // A drag put back draws the album the page holds now (a newer answer may have come meanwhile).
  const redraw = redrawAlbum;

  function press(e, box, boxEl, n) {
    if (e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    const cover = spread.kind === "cover";
    const moving = cover ? [box.photoId] : travellers(box.photoId, [...picked], boxes);
    const texts = cover ? [] : travellingTexts(box.photoId, [...picked], [...pickedTexts]);
    // What the drag is without Alt; Alt rearranges the page on a spread of more than one photo.
    const base = cover ? "lift" : moving.length > 1 || texts.length > 0 ? "several" : picked.has(box.photoId) ? "move" : "lift";
    const canArrange = !cover && boxes.length > 1;
    let dragging = null;
    let area = box.area;
    let areas = null; // several: the new areas of the photos and texts
    let offset = { x: 0, y: 0 }; // several: how far they all moved
    let ghost = null;
    let target = null;
    let strip = null;
    const order0 = boxes.map((b) => b.photoId);
    const page0 = pageOfArea(box.area, W);
    let arranged = { order: order0, page: page0 === "both" ? pageAt(box.area.x + box.area.width / 2) : page0 };
    let asked = 0;
    const putBack = () => {
      for (const b of boxes) {
        const bEl = boxOf(b.photoId);
        if (bEl) Object.assign(bEl.style, place(b.area));
        bEl?.classList.remove("moving", "lifted");
      }
      for (const t of spread.texts ?? []) {
        const tEl = textOf(t.id);
        if (tEl) Object.assign(tEl.style, place(t.area));
        tEl?.classList.remove("moving");
      }
      if (one && frame) frameAt(one.area, one.rotate);
      ghost?.remove();
      ghost = null;
      aid.replaceChildren();
      tag("");
    };
    // Held near a side of the spread, a lifted photo turns the pages: after 550 ms, then every
    // 850 ms while it stays.
    let shown = index;
    let turnWait = null;
    let turnSide = 0;
    const stopTurning = () => {
      clearTimeout(turnWait);
      turnWait = null;
      turnSide = 0;
    };
    const turning = (m) => {
      const r = document.querySelector(".stage .spread")?.getBoundingClientRect();
      let side = 0;
      if (r && m.clientY >= r.top - 20 && m.clientY <= r.bottom + 20) {
        if (m.clientX >= r.left - 24 && m.clientX <= r.left + 4) side = -1;
        else if (m.clientX >= r.right - 4 && m.clientX <= r.right + 24) side = 1;
      }
      if (side === turnSide) return;
      stopTurning();
      turnSide = side;
      if (!side) return;
      const step = (wait) => {
        turnWait = setTimeout(() => {
          const next = shown + side;
          if (next < 0 || next >= album.spreads.length) return;
          shown = next;
          store.set({ current: shown });
          step(850);
        }, wait);
      };
      step(550);
    };
    const arrange = (m) => {
      const at = toInches(m);
      const over = boxes.find((b) => !moving.includes(b.photoId) && inside(at.x, at.y, b.area));
      // Always from the order the drag began with, so that the pointer resting on a photo settles.
      const order = over ? orderWith(order0, moving, box.photoId, over.photoId) : arranged.order;
      const page = pagesShown(spread.kind ?? "").left && pagesShown(spread.kind ?? "").right ? pageAt(at.x) : arranged.page;
      light(["alt", "esc"]);
      if (order.join() === arranged.order.join() && page === arranged.page) return;
      arranged = { order, page };
      const mine = ++asked;
      api
        .arrange(index, order, box.photoId, page, moving.filter((id) => id !== box.photoId), true)
        .then((answer) => {
          if (mine !== asked || dragging !== "arrange") return; // a newer ask is under way
          for (const b of answer?.boxes ?? []) {
            const bEl = boxOf(b.photoId);
            if (bEl) Object.assign(bEl.style, place(b.area));
          }
        })
        .catch(() => {});
    };
    follow(
      e,
      (m) => {
        const moved = Math.hypot(m.clientX - start.x, m.clientY - start.y);
        if (!dragging && moved < dragStart) return;
        const kind = canArrange && m.altKey ? "arrange" : base;
        if (dragging && kind !== dragging) {
          // Alt pressed or let go: the page goes back before the other kind of drag starts.
          putBack();
          asked++;
          arranged = { order: order0, page: arranged.page };
        }
        dragging = kind;
        strip = stripAt(m);
        markStrip(strip);
        if (dragging === "arrange") return arrange(m);
        const ppi = perInch();
        const dx = (m.clientX - start.x) / ppi;
        const dy = (m.clientY - start.y) / ppi;
        if (dragging === "several") {
          const group = boxes.filter((b) => moving.includes(b.photoId));
          const round = group.reduce((r, b) => {
            const a = b.area;
            const x0 = Math.min(r.x, a.x);
            const y0 = Math.min(r.y, a.y);
            return { x: x0, y: y0, width: Math.max(r.x + r.width, a.x + a.width) - x0, height: Math.max(r.y + r.height, a.y + a.height) - y0 };
          }, group[0].area);
          const raw = { ...round, x: round.x + dx, y: round.y + dy };
          const rest = boxes.filter((b) => !moving.includes(b.photoId)).map((b) => b.area);
          const snapped = snapping(m) && !ctrlKey(m) ? snapBox(raw, "move", snapLines(spec, rest), 7 / ppi) : { box: raw, lines: {} };
          offset = { x: snapped.box.x - round.x, y: snapped.box.y - round.y };
          areas = offsetAreas(boxes, spread.texts ?? [], moving, texts, offset.x, offset.y);
          for (const a of areas) {
            const aEl = a.textId ? textOf(a.textId) : boxOf(a.photoId);
            Object.assign(aEl.style, place(a.area));
            aEl.classList.add("moving");
          }
          drawAids(snapped.box, snapped.lines, null);
          light(["ctrl", "esc"].concat(canArrange ? ["alt"] : []));
          return;
        }
        if (dragging === "move") {
          const raw = { ...box.area, x: box.area.x + dx, y: box.area.y + dy };
          const snapped = snapping(m) && !ctrlKey(m) ? snapBox(raw, "move", snapLines(spec, others(box.photoId)), 7 / ppi) : { box: raw, lines: {} };
          area = snapped.box;
          Object.assign(boxEl.style, place(area));
          boxEl.classList.add("moving");
          if (one?.photoId === box.photoId && frame) frameAt(area, box.rotate);
          drawAids(area, snapped.lines, box.photoId);
          const centre = { x: area.x + area.width / 2, y: area.y + area.height / 2 };
          const over = boxes.find((b) => b.photoId !== box.photoId && inside(centre.x, centre.y, b.area));
          const row = over && m.shiftKey ? rowMove(box.photoId, over.photoId, boxes, W) : "";
          tag(row === "row" ? "↕ Row goes here" : row === "column" ? "↔ Column goes here" : "", m);
          light(["swap", "front", "row", "ctrl", "esc"].concat(canArrange ? ["alt"] : []));
          return;
        }
        if (!ghost) {
          const img = boxEl.querySelector("img");
          ghost = h("img.ghost", { src: img?.src ?? "", alt: "" });
          document.body.append(ghost);
          boxEl.classList.add("lifted");
        }
        Object.assign(ghost.style, { left: `${m.clientX}px`, top: `${m.clientY}px` });
        turning(m);
        target = null;
        if (shown !== index) {
          // On another spread: a photo there swaps across (or docks beside it), its paper takes it.
          const there = album.spreads[shown];
          const thereEl = document.querySelector(".stage .spread");
          const r = thereEl?.getBoundingClientRect();
          const inThere = r && m.clientX >= r.left && m.clientX <= r.right && m.clientY >= r.top && m.clientY <= r.bottom;
          if (inThere && there.kind !== "cover") {
            const at = inchesAt({ x: m.clientX, y: m.clientY }, r, W, H);
            const over = (there.boxes ?? []).find((b) => inside(at.x, at.y, b.area));
            target = over ? { across: shown, photoId: over.photoId, side: dockSide(at.x, at.y, over.area) } : { across: shown, page: pageAt(at.x) };
          }
          tag(!target ? "" : target.page ? "It goes on this spread" : target.side ? `Dock on the ${target.side}` : "⇄ Swap", m);
          light(["swap", "turnPage", "paper", "dock", "esc"]);
          return;
        }
        const at = toInches(m);
        const over = boxes.find((b) => b.photoId !== box.photoId && inside(at.x, at.y, b.area));
        if (over) {
          const side = cover ? "" : dockSide(at.x, at.y, over.area);
          const row = !cover && !side && m.shiftKey ? rowMove(box.photoId, over.photoId, boxes, W) : "";
          target = { photoId: over.photoId, side, row };
        } else if (plain && at.x >= 0 && at.x <= 2 * W && at.y >= 0 && at.y <= H && pageAt(at.x) !== pageOfArea(box.area, W)) {
          target = { page: pageAt(at.x) };
        }
        tag(
          strip ? "" : !target ? "" : target.page ? "It goes on this page" : target.side ? `Dock on the ${target.side}` : target.row === "row" ? "↕ Row goes here" : target.row === "column" ? "↔ Column goes here" : "⇄ Swap",
          m,
        );
        light(["swap", "turnPage", "paper", "dock", "row", "esc", "frame"].concat(canArrange ? ["alt"] : []));
      },
      (u) => {
        ghost?.remove();
        markStrip(null);
        stopTurning();
        if (!dragging) {
          const now = performance.now();
          const outcome = pressOutcome({ moved: Math.hypot(u.clientX - start.x, u.clientY - start.y), shift: u.shiftKey, ctrl: ctrlKey(u), samePhoto: lastClick.id === box.photoId, sinceLast: now - lastClick.at });
          lastClick = { id: box.photoId, at: outcome === "crop" ? 0 : now };
          if (outcome === "toggle") {
            const next = new Set(picked);
            if (next.has(box.photoId)) next.delete(box.photoId);
            else next.add(box.photoId);
            store.set({ picked: [...next], cropping: null });
          } else if (outcome === "crop") store.set({ picked: [box.photoId], pickedTexts: [], cropping: box.photoId });
          else store.set({ picked: [box.photoId], pickedTexts: [], cropping: null });
          return;
        }
        if (strip) {
          const ids = dragging === "several" ? moving : [box.photoId];
          return edit(() => api.send(index, ids, strip.to, strip.page));
        }
        if (dragging === "arrange") {
          asked++;
          if (arranged.order.join() === order0.join() && arranged.page === page0) return redraw();
          return edit(() => api.arrange(index, arranged.order, box.photoId, arranged.page, moving.filter((id) => id !== box.photoId), false));
        }
        if (dragging === "several") {
          if (!areas || (offset.x === 0 && offset.y === 0)) return redraw();
          return edit(() => api.areas(index, areas));
        }
        if (dragging === "move") {
          const centre = { x: area.x + area.width / 2, y: area.y + area.height / 2 };
          const over = boxes.find((b) => b.photoId !== box.photoId && inside(centre.x, centre.y, b.area));
          if (over && u.shiftKey && rowMove(box.photoId, over.photoId, boxes, W)) return edit(() => api.moveRow(index, box.photoId, over.photoId));
          if (over && !u.shiftKey) return edit(() => api.swap(index, box.photoId, over.photoId, !!s.settings?.keepFrames));
          if (area.x === box.area.x && area.y === box.area.y) return redraw();
          const front = boxes.some((b) => b.photoId !== box.photoId && overlap(area, b.area));
          return edit(() => api.area(index, box.photoId, area, front));
        }
        boxEl.classList.remove("lifted");
        if (shown !== index) {
          if (!target) return store.set({ current: index }); // let go elsewhere: back where it began
          if (target.page) return edit(() => api.send(index, [box.photoId], target.across, target.page));
          if (target.side) return edit(() => api.dockFrom(target.across, target.photoId, box.photoId, target.side, index));
          return edit(() => api.swap(index, box.photoId, target.photoId, !!s.settings?.keepFrames, target.across));
        }
        if (!target) return;
        if (target.page) return edit(() => api.toPage(index, box.photoId, target.page));
        if (target.side) return edit(() => api.dock(index, target.photoId, box.photoId, target.side));
        if (target.row) return edit(() => api.moveRow(index, box.photoId, target.photoId));
        return edit(() => api.swap(index, box.photoId, target.photoId, !!s.settings?.keepFrames));
      },
      () => {
        asked++;
        markStrip(null);
        stopTurning();
        putBack();
        if (shown !== index) store.set({ current: index });
        redraw();
      },
    );
  }

  // A text is picked by a click; Shift, Control or Command add it to what is picked or take it out.
  // Dragged, the text moves alone (snapping as a photo does) and its new area goes to the text route.
  function pressWords(e, t, tEl) {
    if (e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    let area = null;
    follow(
      e,
      (m) => {
        if (!area && Math.hypot(m.clientX - start.x, m.clientY - start.y) < dragStart) return;
        const ppi = perInch();
        const raw = { ...t.area, x: t.area.x + (m.clientX - start.x) / ppi, y: t.area.y + (m.clientY - start.y) / ppi };
        const snapped = snapping(m) && !ctrlKey(m) ? snapBox(raw, "move", snapLines(spec, otherAreas(t.id)), 7 / ppi) : { box: raw, lines: {} };
        area = snapped.box;
        Object.assign(tEl.style, place(area));
        tEl.classList.add("moving");
        if (oneText?.id === t.id && frame) frameAt(area, t.rotate);
        drawAids(area, snapped.lines, null);
        light(["ctrl", "esc"]);
      },
      (u) => {
        if (area) {
          if (area.x === t.area.x && area.y === t.area.y) return redraw();
          return edit(() => api.changeText(index, textBody(t, { area })));
        }
        const outcome = pressOutcome({ moved: Math.hypot(u.clientX - start.x, u.clientY - start.y), shift: u.shiftKey, ctrl: ctrlKey(u) });
        if (outcome === "toggle") {
          const next = new Set(pickedTexts);
          if (next.has(t.id)) next.delete(t.id);
          else next.add(t.id);
          store.set({ pickedTexts: [...next], cropping: null });
        } else if (outcome === "select") store.set({ picked: [], pickedTexts: [t.id], cropping: null });
      },
      redraw,
    );
  }

  // The areas a moved or resized text snaps to: the photos and the other texts.
  const otherAreas = (textId) => [...boxes.map((b) => b.area), ...(spread.texts ?? []).filter((x) => x.id !== textId).map((x) => x.area)];

  // A picked text's sides or corners dragged: its new area goes to the text route.
  function resizeWords(e, t, edges) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const start = { x: e.clientX, y: e.clientY };
    const tEl = textOf(t.id);
    let area = t.area;
    follow(
      e,
      (m) => {
        const ppi = perInch();
        const d = unturned((m.clientX - start.x) / ppi, (m.clientY - start.y) / ppi, t.rotate);
        const raw = resized(t.area, edges, d.dx, d.dy);
        const snapped = snapping(m) && !t.rotate ? snapBox(raw, edges, snapLines(spec, otherAreas(t.id)), 7 / ppi) : { box: raw, lines: {} };
        area = snapped.box;
        Object.assign(tEl.style, place(area));
        frameAt(area, t.rotate);
        drawAids(area, snapped.lines, null);
        light(["esc"]);
      },
      () => {
        if (["x", "y", "width", "height"].every((k) => area[k] === t.area[k])) return redraw();
        edit(() => api.changeText(index, textBody(t, { area })));
      },
      redraw,
    );
  }

  // A turn zone of a picked text: the words turn about their centre, clicking onto the quarter turns.
  function turnWords(e, t) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const tEl = textOf(t.id);
    const r = tEl.getBoundingClientRect();
    const centre = { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    const angleAt = (m) => (Math.atan2(m.clientY - centre.y, m.clientX - centre.x) * 180) / Math.PI;
    const a0 = angleAt(e);
    const was = t.rotate ?? 0;
    let value = null;
    follow(
      e,
      (m) => {
        value = turnTo(was + angleAt(m) - a0, { noClick: ctrlKey(m) });
        tEl.style.transform = value ? `rotate(${value}deg)` : "";
        frameAt(t.area, value);
        tag(`Rotate ${value > 0 ? "+" : ""}${value}°`, m);
      },
      () => {
        if (value === null || value === was) return redraw();
        edit(() => api.changeText(index, textBody(t, { rotate: value })));
      },
      redraw,
    );
  }

  function resize(e, box, edges) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const start = { x: e.clientX, y: e.clientY };
    const boxEl = boxOf(box.photoId);
    const photo = (s.photos ?? []).find((p) => p.id === box.photoId);
    const aspect = photo?.width && photo?.height ? photo.width / photo.height : box.area.width / box.area.height;
    const rest = boxes.filter((b) => b.photoId !== box.photoId);
    let area = box.area;
    let changed = [];
    follow(
      e,
      (m) => {
        const ppi = perInch();
        const keepShape = m.shiftKey && edges.length === 2;
        // A turned box is resized along its own sides.
        const d = unturned((m.clientX - start.x) / ppi, (m.clientY - start.y) / ppi, box.rotate);
        const raw = resized(box.area, edges, d.dx, d.dy, keepShape, aspect);
        const snapped = snapping(m) && !keepShape ? snapBox(raw, edges, snapLines(spec, others(box.photoId)), 7 / ppi) : { box: raw, lines: {} };
        // Without Control (Command) the neighbours make room, or the linked photos keep in line.
        const alone = ctrlKey(m);
        const r = alone ? { box: snapped.box, changed: [] } : withNeighbours(box.area, snapped.box, rest, { W, gapOf, link: box.link ?? 0 });
        area = r.box;
        changed = r.changed;
        for (const b of rest) {
          const moved = changed.find((c) => c.photoId === b.photoId);
          Object.assign(boxOf(b.photoId).style, place(moved ? moved.area : b.area));
        }
        Object.assign(boxEl.style, place(area));
        frameAt(area, box.rotate);
        drawAids(area, snapped.lines, box.photoId);
        light(["ctrl", "esc"]);
      },
      () => {
        const same = ["x", "y", "width", "height"].every((k) => area[k] === box.area[k]);
        if (same) return;
        if (changed.length) return edit(() => api.areas(index, [{ photoId: box.photoId, area }, ...changed]));
        const front = boxes.some((b) => b.photoId !== box.photoId && overlap(area, b.area));
        edit(() => api.area(index, box.photoId, area, front));
      },
      redraw,
    );
  }

  // A turn zone of the picked photo: the box turns (the handles with it), or with Shift the photo
  // is straightened inside its frame, drawn as it will print. The box's whole look is sent with the
  // new turn or straightening.
  function turn(e, box) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const n = boxes.indexOf(box);
    const boxEl = boxOf(box.photoId);
    const r = boxEl.getBoundingClientRect();
    const centre = { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    const angleAt = (m) => (Math.atan2(m.clientY - centre.y, m.clientX - centre.x) * 180) / Math.PI;
    const a0 = angleAt(e);
    const was = { rotate: box.rotate ?? 0, tilt: box.tilt ?? 0 };
    let value = null;
    let straighten = false;
    let shownTilt = was.tilt;
    follow(
      e,
      (m) => {
        straighten = m.shiftKey;
        const base = straighten ? was.tilt : was.rotate;
        value = turnTo(base + angleAt(m) - a0, { straighten, noClick: ctrlKey(m) });
        const tilt = straighten ? value : was.tilt;
        const rotate = straighten ? was.rotate : value;
        if (tilt !== shownTilt) {
          boxEl.replaceChildren(...photoLook({ ...box, tilt }, n, ctx, "spread"));
          shownTilt = tilt;
        }
        boxEl.style.transform = rotate ? `rotate(${rotate}deg)` : "";
        frameAt(box.area, rotate);
        tag(`${straighten ? "Straighten" : "Rotate"} ${value > 0 ? "+" : ""}${value}°`, m);
      },
      () => {
        if (value === null || value === (straighten ? was.tilt : was.rotate)) return redraw();
        edit(() => api.photoLook(index, box.photoId, lookWith(box, straighten ? { tilt: value } : { rotate: value })));
      },
      redraw,
    );
  }

  return stage;
}
