// Photos of the shoot dragged from the tray onto the spread shown, into one of its empty frames, or
// onto a spread of the strip; and the tray's way to open a photo in the photographer's editor.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { editAlbum } from "../actions.js";
import { inchesAt } from "./canvas_aids.js";
import { boxPlace } from "./spread.js";

const inRect = (p, r) => !!r && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
const inArea = (x, y, a) => x >= a.x && x <= a.x + a.width && y >= a.y && y <= a.y + a.height;

// Where photos released at the screen point `p` land, and the call that puts them there.
// `shown`: { index, rect, W, H, slots } of the spread on the canvas (rect in screen pixels);
// `strip`: [{ index, rect }] of the strip's spreads. Answers null off every target.
// One photo lands at the point (arranged) or fills the empty frame under it; several are added.
export function dropTarget(p, shown, strip, ids) {
  if (!ids.length) return null;
  const several = ids.length > 1;
  for (const it of strip ?? []) {
    if (it.index !== shown?.index && inRect(p, it.rect)) return { kind: "strip", index: it.index, route: "add", body: { photoIds: ids } };
  }
  if (!shown || !inRect(p, shown.rect)) return null;
  const { x, y } = inchesAt(p, shown.rect, shown.W, shown.H);
  const at = { kind: "spread", index: shown.index };
  if (several) return { ...at, route: "add", body: { photoIds: ids } };
  const slot = (shown.slots ?? []).find((a) => inArea(x, y, a));
  if (slot) return { ...at, kind: "frame", area: slot, route: "place-in-frame", body: { photoId: ids[0], area: slot } };
  return { ...at, route: "place", body: { photoId: ids[0], x, y, arrange: true } };
}

// The photos picked in the tray (by id); they travel together when one of them is dragged.
const picks = new Set();
export const trayPicked = (id) => picks.has(id);

function markPicks() {
  for (const t of document.querySelectorAll(".tray .thumb")) t.classList.toggle("picked", picks.has(Number(t.dataset.id)));
}

// A press on a tray photo: a click picks it (Control or Command adds it to the picked ones), a
// drag carries it, or the picked ones with it, to where it is released. Escape puts it back.
export function trayPress(e, id) {
  if (e.button !== 0 || e.target.closest?.("button")) return;
  e.preventDefault();
  const start = { x: e.clientX, y: e.clientY };
  let ghost = null;
  let target = null;
  let ids = [];
  const mark = h("div.tray-drop", { "aria-hidden": "true" });

  const measure = () => {
    const s = store.get();
    const index = s.current ?? 0;
    const spread = s.album?.spreads?.[index];
    const el = document.querySelector(".stage .spread");
    const shown = spread && el ? { index, rect: el.getBoundingClientRect(), W: s.album.spec.pageWidth, H: s.album.spec.pageHeight, slots: spread.slots } : null;
    const strip = [...document.querySelectorAll(".strip-item")].map((it) => ({ index: Number(it.dataset.index), rect: it.getBoundingClientRect(), el: it }));
    return { shown, strip, el };
  };
  const show = (m) => {
    const { shown, strip, el } = measure();
    target = dropTarget({ x: m.clientX, y: m.clientY }, shown, strip, ids);
    for (const it of strip) it.el.classList.toggle("drop", target?.kind === "strip" && target.index === it.index);
    el?.classList.toggle("tray-over", target?.kind === "spread");
    if (target?.kind === "frame" && el) {
      const a = target.area;
      Object.assign(mark.style, boxPlace(a, { pageWidth: shown.W, pageHeight: shown.H }));
      if (mark.parentNode !== el) el.append(mark);
    } else mark.remove();
  };
  const end = () => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", end);
    window.removeEventListener("keydown", key, true);
    ghost?.remove();
    mark.remove();
    for (const it of document.querySelectorAll(".strip-item.drop, .spread.tray-over")) it.classList.remove("drop", "tray-over");
  };
  const move = (m) => {
    if (!ghost) {
      if (Math.hypot(m.clientX - start.x, m.clientY - start.y) < 5) return;
      // Only picks the tray still shows travel: a photo filtered or hidden since is left alone.
      const inTray = new Set([...document.querySelectorAll(".tray .thumb")].map((t) => Number(t.dataset.id)));
      ids = picks.has(id) ? [...picks].filter((p) => inTray.has(p)) : [id];
      ghost = h("div.ghost.tray-ghost", {}, h("img", { src: api.thumb(id), alt: "" }), ids.length > 1 ? h("span.count", {}, String(ids.length)) : null);
      document.body.append(ghost);
    }
    Object.assign(ghost.style, { left: `${m.clientX}px`, top: `${m.clientY}px` });
    show(m);
  };
  const up = (u) => {
    const dragged = !!ghost;
    if (dragged) show(u);
    const landing = dragged ? target : null;
    end();
    if (!dragged) {
      if (!(u.ctrlKey || u.metaKey)) picks.clear();
      if (picks.has(id)) picks.delete(id);
      else picks.add(id);
      markPicks();
      return;
    }
    if (!landing) return;
    picks.clear();
    markPicks();
    editAlbum(() => api.dropOnSpread(landing.index, landing.route, landing.body));
  };
  const key = (k) => {
    if (k.key !== "Escape") return;
    k.preventDefault();
    k.stopPropagation();
    end();
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", end);
  window.addEventListener("keydown", key, true);
}

// The tray's action that opens a photo in the photographer's own photo editor (or shows its file
// when no editor is chosen); the service's refusal shows in the status line.
export function editButton(p) {
  return h(
    "button.mark.edit",
    {
      type: "button",
      title: "Open in your photo editor",
      "aria-label": "Open in your photo editor",
      onclick: async () => {
        try {
          await api.editPhoto(p.id);
        } catch (err) {
          say(err.message);
        }
      },
    },
    "✎",
  );
}
