// The strip's spread menu (right click, or the "⋯" on a spread), moving a spread by dragging it
// along the strip, and the keyboard actions of the spread list: duplicate, copy and paste spreads,
// move earlier or later, the overview of all spreads and the preview as a book.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { keyLabel, keysOf } from "../keymap.js";
import { spreadFullName } from "./canvas_aids.js";
import { cutPoints, dropTo, followDelete, followMove, gapAt, menuChoices, naming, newSpreads, positionsOf } from "./spread_order.js";
import { openOverview } from "./overview.js";
import { openPreview } from "./book_preview.js";

// The spreads copied with Ctrl+C, by their keys: a key names the same spread after others moved.
let copied = { keys: [] };
// How many of the copied spreads are still in the album.
const copiedCount = () => positionsOf(albumSpreads(), copied.keys).length;
// The copied spreads in words as they stand now ("Spread 3", "2 spreads"), "" when none is left.
function copiedWords() {
  const spreads = albumSpreads();
  const at = positionsOf(spreads, copied.keys);
  return at.length === 1 ? spreadFullName(spreads, at[0]) : at.length ? `${at.length} spreads` : "";
}

const albumSpreads = () => store.get().album?.spreads ?? [];
const shownSpread = () => Math.min(store.get().current ?? 0, Math.max(0, albumSpreads().length - 1));

// The first key of an action as the photographer set it, for the menus' hints.
export function keyHint(id) {
  const keys = keysOf(preferences.read("shortcuts", {})).get(id) ?? [];
  return keys.length ? keyLabel(keys[0]) : "";
}

// Edits of the spread list that keep the same spread in view (or show the one just made). Each
// checks what the menu checks first: a refused edit would still leave a step in the history.
export function spreadEdits({ edit, go }) {
  const allowed = (i, id) => {
    const c = menuChoices(albumSpreads(), i, { copied: copiedCount() })[id];
    if (!c.enabled) say(c.why);
    return c.enabled;
  };
  const copyPositions = (positions) => {
    const spreads = albumSpreads();
    const plain = positions.filter((p) => spreads[p] && !spreads[p].kind);
    if (!plain.length) return say("The cover, opening page and closing page cannot be copied."), false;
    copied = { keys: naming(spreads, plain).keys };
    const paste = keyHint("pasteSpreads");
    say(`${copiedWords()} copied${paste ? `: paste with ${paste}` : ""}.`);
    return true;
  };
  // Pastes after `after`; answers the positions of the copies made.
  const pasteAfter = async (after) => {
    if (!copied.keys.length) return say("Copy a spread first."), [];
    const before = albumSpreads();
    if (!positionsOf(before, copied.keys).length) return say("The copied spreads are no longer in the album."), [];
    const answer = await edit(() => api.severalDuplicate({ keys: copied.keys, after }));
    return answer ? newSpreads(before, answer.spreads) : [];
  };
  const move = async (i, to) => {
    const current = shownSpread();
    if (await edit(() => api.moveSpread(i, to))) go(followMove(current, i, to));
  };
  return {
    addAfter: async (i) => (await edit(() => api.newSpread(i))) && go(i + 1),
    duplicate: async (i) => allowed(i, "duplicate") && (await edit(() => api.duplicateSpread(i))) && go(i + 1),
    copy: (i) => copyPositions([i]),
    copyPositions,
    copiedCount,
    pasteAfter,
    paste: async (i) => {
      const made = await pasteAfter(i);
      if (made.length) go(made[0]);
    },
    move,
    earlier: (i) => allowed(i, "moveSpreadEarlier") && move(i, i - 1),
    later: (i) => allowed(i, "moveSpreadLater") && move(i, i + 1),
    split: async (i, after) => allowed(i, "split") && (await edit(() => api.splitSpread(i, after))) && go(i),
    joinNext: async (i) => allowed(i, "joinNext") && (await edit(() => api.joinNext(i))) && go(i),
    remove: async (i) => {
      const current = shownSpread();
      const count = albumSpreads().length;
      const name = spreadFullName(albumSpreads(), i);
      if (!allowed(i, "deleteSpread") || !(await edit(() => api.deleteSpread(i)))) return;
      go(followDelete(current, i, count));
      const undo = keyHint("undo");
      say(`${name} deleted${undo ? `: ${undo} brings it back` : ""}.`);
    },
  };
}

// The keyboard actions of the spread list, on the spread shown. Deleting by key checks and tells
// as the menu does.
export function stripActions(ctx) {
  const edits = spreadEdits(ctx);
  return {
    duplicate: () => edits.duplicate(shownSpread()),
    copySpreads: () => edits.copy(shownSpread()),
    pasteSpreads: () => edits.paste(shownSpread()),
    moveSpreadEarlier: () => edits.earlier(shownSpread()),
    moveSpreadLater: () => edits.later(shownSpread()),
    deleteSpread: () => edits.remove(shownSpread()),
    allSpreads: () => openOverview({ ...ctx, edits, keyHint }),
    preview: () => openPreview(ctx),
  };
}

let openMenu = null;
function closeStripMenu() {
  openMenu?.();
  openMenu = null;
}

// The menu of spread `i` at a point of the window.
function showMenu(i, at, edits, returnFocus) {
  closeStripMenu();
  const spreads = albumSpreads();
  if (!spreads[i]) return;
  const name = spreadFullName(spreads, i);
  const choices = menuChoices(spreads, i, { copied: copiedCount() });
  const el = h("div.strip-menu", { role: "menu", "aria-label": `${name} menu`, tabIndex: -1 });
  const item = (label, choice, act, { key = "", danger = false, more = false } = {}) =>
    h(
      "button.menu-item",
      {
        type: "button",
        role: "menuitem",
        className: `menu-item${danger ? " danger" : ""}${choice.enabled ? "" : " off"}`,
        "aria-disabled": choice.enabled ? null : "true",
        title: choice.why || null,
        onclick: () => {
          if (!choice.enabled) return close(), say(choice.why);
          if (more) return act();
          close();
          act();
        },
      },
      h("span.label", {}, label),
      key ? h("kbd", {}, key) : more ? h("span.more", {}, "›") : null,
    );
  const line = () => h("div.menu-line", { role: "separator" });
  const main = () => [
    h("div.menu-title", {}, name),
    item("Add a spread after", { enabled: true }, () => edits.addAfter(i), { key: keyHint("addSpread") }),
    item("Duplicate", choices.duplicate, () => edits.duplicate(i), { key: keyHint("duplicate") }),
    item("Copy", choices.copySpreads, () => edits.copy(i), { key: keyHint("copySpreads") }),
    item(copiedWords() ? `Paste ${copiedWords()} after` : "Paste after", choices.pasteSpreads, () => edits.paste(i), { key: keyHint("pasteSpreads") }),
    line(),
    item("Move earlier", choices.moveSpreadEarlier, () => edits.earlier(i), { key: keyHint("moveSpreadEarlier") }),
    item("Move later", choices.moveSpreadLater, () => edits.later(i), { key: keyHint("moveSpreadLater") }),
    item("Cut in two after…", choices.split, () => fill(cuts()), { more: true }),
    item("Join with the next", choices.joinNext, () => edits.joinNext(i)),
    line(),
    item("Delete", choices.deleteSpread, () => edits.remove(i), { key: keyHint("deleteSpread"), danger: true }),
  ];
  // The photos in story order; the cut goes after the one clicked.
  const cuts = () => {
    const photos = new Map((store.get().photos ?? []).map((p) => [p.id, p]));
    return [
      h("button.menu-item.back", { type: "button", role: "menuitem", onclick: () => fill(main()) }, h("span.label", {}, "‹ Cut in two after…")),
      h("div.menu-note", {}, `${name} ends with the photo you pick; the ones after it go to a new spread.`),
      h(
        "div.menu-cuts",
        {},
        cutPoints(spreads[i]).map((id) =>
          h(
            "button.menu-item.cut",
            { type: "button", role: "menuitem", "data-photo": String(id), onclick: () => (close(), edits.split(i, id)) },
            h("img", { src: api.thumb(id), alt: "" }),
            h("span.label", {}, photos.get(id)?.name ?? `Photo ${id}`),
          ),
        ),
      ),
    ];
  };
  const fill = (children) => {
    el.replaceChildren(...children);
    place();
    (el.querySelector(".menu-item:not(.off)") ?? el).focus();
  };
  // Below the point when it fits, else above it (the strip is at the bottom of the window).
  const place = () => {
    const r = el.getBoundingClientRect();
    const y = at.y + r.height <= innerHeight - 8 ? at.y : (at.above ?? at.y) - r.height;
    el.style.left = `${Math.max(8, Math.min(at.x, innerWidth - r.width - 8))}px`;
    el.style.top = `${Math.max(8, Math.min(y, innerHeight - r.height - 8))}px`;
  };
  const onKey = (e) => {
    const items = [...el.querySelectorAll(".menu-item")];
    const now = items.indexOf(document.activeElement);
    if (e.key === "Escape") close();
    else if (e.key === "ArrowDown" || e.key === "ArrowUp") items[(now + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length]?.focus();
    else if (e.key === "Enter" || e.key === " ") document.activeElement?.closest?.(".strip-menu") && document.activeElement.click();
    else if (e.key !== "Tab") return close();
    e.preventDefault();
    e.stopPropagation();
  };
  const outside = (e) => !el.contains(e.target) && close();
  function close() {
    if (!el.isConnected) return;
    el.remove();
    window.removeEventListener("keydown", onKey, true);
    window.removeEventListener("pointerdown", outside, true);
    window.removeEventListener("resize", close);
    window.removeEventListener("blur", close);
    returnFocus?.focus?.();
  }
  document.body.append(el);
  fill(main());
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("pointerdown", outside, true);
  window.addEventListener("resize", close);
  window.addEventListener("blur", close);
  openMenu = close;
}

// Puts the menu, its "⋯" buttons, the drag that moves a spread and the buttons of the overview and
// the preview on the editor's strip. The editor draws the strip's items again after each change,
// so the buttons are added to whatever it draws.
export function stripMenu(strip, ctx) {
  const edits = spreadEdits(ctx);
  const items = () => [...strip.querySelectorAll(".strip-item")];
  const indexOf = (el) => Number(el?.closest?.(".strip-item")?.dataset.index ?? NaN);
  const dress = () => {
    for (const it of items()) {
      if (it.querySelector(".strip-more")) continue;
      it.append(
        h("span.strip-more", {
          role: "button",
          title: "Spread menu",
          "aria-label": "Spread menu",
          onpointerdown: (e) => e.stopPropagation(),
          onclick: (e) => {
            e.stopPropagation();
            e.preventDefault();
            const r = e.currentTarget.getBoundingClientRect();
            showMenu(indexOf(it), { x: r.left, y: r.bottom + 4, above: r.top - 4 }, edits, it);
          },
        }, "⋯"),
      );
    }
    if (!strip.querySelector(".strip-tools") && items().length) {
      const tip = (words, id) => (keyHint(id) ? `${words} (${keyHint(id)})` : words);
      strip.append(
        h(
          "div.strip-tools",
          {},
          h("button.quiet.small", { type: "button", title: tip("See every spread at once", "allSpreads"), onclick: () => ctx.run("allSpreads") }, "All spreads"),
          h("button.quiet.small", { type: "button", title: tip("Leaf through the album as a book", "preview"), onclick: () => ctx.run("preview") }, "Preview"),
        ),
      );
    }
  };
  // The editor draws the items into the strip's list; the tools stand beside it, not over it.
  new MutationObserver(dress).observe(strip.querySelector(".strip-items") ?? strip, { childList: true });
  dress();

  strip.addEventListener("contextmenu", (e) => {
    const i = indexOf(e.target);
    if (Number.isNaN(i)) return;
    e.preventDefault();
    // The menu key gives no pointer place: the menu opens under the spread.
    const r = e.target.closest(".strip-item").getBoundingClientRect();
    const at = e.clientX || e.clientY ? { x: e.clientX, y: e.clientY } : { x: r.left, y: r.bottom + 4, above: r.top - 4 };
    showMenu(i, at, edits, e.target.closest(".strip-item"));
  });

  // Dragging a spread along the strip moves it; the click that ends a drag does not show it.
  let drag = null;
  let swallowClick = false;
  strip.addEventListener(
    "click",
    (e) => {
      if (!swallowClick) return;
      swallowClick = false;
      e.stopPropagation();
      e.preventDefault();
    },
    true,
  );
  strip.addEventListener("pointerdown", (e) => {
    const it = e.target.closest?.(".strip-item");
    if (!it || e.button !== 0) return;
    drag = { from: indexOf(it), x: e.clientX, item: it, on: false, to: null, id: e.pointerId };
  });
  const marker = h("div.strip-marker");
  const escape = (e) => e.key === "Escape" && (e.stopPropagation(), e.preventDefault(), end(false));
  const end = (send) => {
    if (!drag) return;
    const d = drag;
    drag = null;
    marker.remove();
    window.removeEventListener("keydown", escape, true);
    strip.classList.remove("moving-spread");
    d.item.classList.remove("lifted");
    if (!d.on) return;
    swallowClick = true;
    setTimeout(() => (swallowClick = false), 0);
    if (send && d.to !== null) edits.move(d.from, d.to);
  };
  strip.addEventListener("pointermove", (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    // A press let go outside the strip before it became a drag ends here.
    if (!(e.buttons & 1)) return end(false);
    const spreads = albumSpreads();
    if (!drag.on) {
      if (Math.abs(e.clientX - drag.x) < 6) return;
      if (dropTo(spreads, drag.from, drag.from + 2) === null && dropTo(spreads, drag.from, drag.from - 1) === null) {
        drag = null;
        return say(`${spreadFullName(spreads, indexOf(e.target))} stays where it is: the cover, opening page and closing page don't move.`);
      }
      drag.on = true;
      strip.setPointerCapture?.(e.pointerId);
      strip.classList.add("moving-spread");
      drag.item.classList.add("lifted");
      document.body.append(marker);
      window.addEventListener("keydown", escape, true);
    }
    // Near an end of the strip, the strip scrolls on.
    const sr = strip.getBoundingClientRect();
    if (e.clientX < sr.left + 48) strip.scrollLeft -= 16;
    else if (e.clientX > sr.right - 48) strip.scrollLeft += 16;
    const list = items();
    const rects = list.map((x) => x.getBoundingClientRect());
    drag.to = dropTo(spreads, drag.from, gapAt(rects, e.clientX, e.clientY));
    if (drag.to === null) return (marker.hidden = true);
    const r = rects[drag.to];
    marker.hidden = false;
    Object.assign(marker.style, { left: `${(drag.to < drag.from ? r.left - 8 : r.right + 6) - 1}px`, top: `${r.top}px`, height: `${r.height}px` });
  });
  strip.addEventListener("pointerup", () => end(true));
  strip.addEventListener("pointercancel", () => end(false));
}
