// The overview of all spreads: every spread in a grid, several picked with Shift and Ctrl, and
// what the service does to several spreads at once (delete, duplicate, copy and paste, move as a
// block, shuffle, one spread's background for the others). Double-click or Enter opens a spread.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { actionFor, isMac, keyName } from "../keymap.js";
import { spreadView } from "./spread_view.js";
import { spreadCountText, spreadFullName, spreadShortName } from "./canvas_aids.js";
import { blockOrder, gapAt, naming, newSpreads, pickAfterClick, positionsOf, severalChoices, unchanged } from "./spread_order.js";

// ctx: the editor's `edit`, `go` and `run`, and `edits`, the strip menu's spread edits (for the
// spreads copied, which the strip and the overview share).
export function openOverview(ctx) {
  if (document.querySelector(".overview")) return;
  const spreadsNow = () => store.get().album?.spreads ?? [];
  const shown = Math.min(store.get().current ?? 0, Math.max(0, spreadsNow().length - 1));
  // Picks are kept by spread key, so that they follow their spreads through moves and copies.
  const shownKey = spreadsNow()[shown]?.key ?? "";
  let picked = new Set(shownKey ? [shownKey] : []);
  let anchorKey = shownKey;
  let fromKey = "";
  let seenAlbum = null;

  const back = h("div.dialog-back.overview-back");
  const panel = h("div.overview", { role: "dialog", "aria-label": "All spreads" });
  const grid = h("div.overview-grid", { role: "listbox", "aria-multiselectable": "true", "aria-label": "Spreads" });
  const tools = h("div.overview-tools");
  const count = h("span.quiet");
  back.append(panel);
  panel.append(
    h(
      "header.overview-head",
      {},
      h("h2", {}, "All spreads"),
      count,
      h("div.grow"),
      h("span.quiet.overview-hint", {}, "Click to pick, Shift or Ctrl click for more, drag to move them, double-click to open."),
      h("button.quiet.small", { type: "button", title: "Back to the spread (Esc)", onclick: () => close() }, "Close"),
    ),
    tools,
    grid,
  );

  const positions = () => positionsOf(spreadsNow(), [...picked]);
  const setPicks = (list) => {
    const spreads = spreadsNow();
    picked = new Set(list.map((p) => spreads[p]?.key).filter(Boolean));
    draw();
  };
  const several = async (call, keep) => {
    const spreads = spreadsNow();
    const body = naming(spreads, positions());
    const answer = await ctx.edit(() => call(body));
    if (answer && keep) setPicks(keep(spreads, answer.spreads));
    return answer;
  };
  const act = {
    delete: async () => {
      const n = positions().filter((p) => spreadsNow()[p].kind !== "cover").length;
      const done = await several((b) => api.severalDelete(b), () => []);
      const undo = ctx.keyHint?.("undo");
      if (done) say(`${n === 1 ? "1 spread" : `${n} spreads`} deleted${undo ? `: ${undo} brings ${n === 1 ? "it" : "them"} back` : ""}.`);
    },
    duplicate: () => several((b) => api.severalDuplicate({ ...b, after: Math.max(...positions()) }), newSpreads),
    copy: () => ctx.edits.copyPositions(positions()) && draw(),
    paste: async () => {
      const at = positions();
      const copies = await ctx.edits.pasteAfter(at.length ? Math.max(...at) : shown);
      if (copies.length) setPicks(copies);
    },
    moveTo: (before) => several((b) => api.severalMove({ ...b, before })),
    moveEarlier: () => act.moveTo(Math.min(...positions().filter((p) => !spreadsNow()[p].kind)) - 1),
    moveLater: () => act.moveTo(Math.max(...positions().filter((p) => !spreadsNow()[p].kind)) + 2),
    shuffle: () => several((b) => api.severalShuffle(b)),
    background: () => {
      const from = positionsOf(spreadsNow(), [fromKey])[0];
      if (from === undefined) return say("Choose the spread whose background the others take.");
      several((b) => api.severalBackground({ ...b, from }));
    },
  };
  const open = (i) => {
    close();
    ctx.go(i);
  };

  const button = (label, choice, run, extra = {}) =>
    h(
      "button.quiet.small",
      { type: "button", disabled: !choice.enabled, title: choice.enabled ? extra.tip ?? null : choice.why, "data-act": extra.id ?? null, className: `quiet small${extra.danger ? " danger" : ""}`, onclick: run },
      label,
    );
  function drawTools(spreads, at) {
    const c = severalChoices(spreads, at);
    const froms = at.filter((p) => spreads[p].kind !== "cover");
    if (!froms.some((p) => spreads[p].key === fromKey)) fromKey = froms.length ? spreads[froms[0]].key : "";
    const hint = (id) => ctx.keyHint?.(id) ?? "";
    const tip = (words, id) => (hint(id) ? `${words} (${hint(id)})` : words);
    tools.replaceChildren(
      h("span.overview-picked", {}, at.length ? `${at.length} picked` : "None picked"),
      button("Pick all", { enabled: at.length < spreads.length, why: "Every spread is picked." }, () => setPicks(spreads.map((_, i) => i)), { id: "all" }),
      button("Pick none", { enabled: at.length > 0, why: "Nothing is picked." }, () => setPicks([]), { id: "none" }),
      h("span.tool-gap"),
      button("Duplicate", c.duplicate, act.duplicate, { id: "duplicate", tip: tip("Copies go after the last picked spread", "duplicate") }),
      button("Copy", c.copy, act.copy, { id: "copy", tip: tip("Copy the picked spreads", "copySpreads") }),
      button("Paste", ctx.edits.copiedCount() ? { enabled: true } : { enabled: false, why: "Copy spreads first." }, act.paste, { id: "paste", tip: tip("Paste after the last picked spread", "pasteSpreads") }),
      button("Move earlier", c.moveEarlier, act.moveEarlier, { id: "earlier", tip: "Move the picked spreads one place earlier, together" }),
      button("Move later", c.moveLater, act.moveLater, { id: "later", tip: "Move the picked spreads one place later, together" }),
      button("Shuffle", c.shuffle, act.shuffle, { id: "shuffle", tip: "Try another layout on each picked spread" }),
      h(
        "span.overview-paper",
        {},
        button("Same background as", c.background, act.background, { id: "background", tip: "Give the other picked spreads this spread's background" }),
        h(
          "select",
          { name: "from", "aria-label": "Background from", disabled: !c.background.enabled, title: c.background.enabled ? "The spread whose background the others take" : c.background.why, onchange: (e) => (fromKey = e.target.value) },
          froms.length
            ? froms.map((p) => h("option", { value: spreads[p].key, selected: spreads[p].key === fromKey }, spreadFullName(spreads, p)))
            : h("option", { value: "" }, "a picked spread"),
        ),
      ),
      h("div.grow"),
      button("Delete", c.delete, act.delete, { id: "delete", danger: true, tip: tip("Delete the picked spreads", "deleteSpread") }),
    );
  }

  // The grid is drawn again only when the album changes; picks change the marks in place, so
  // that the second click of a double-click lands on the spread the first one picked.
  function draw() {
    const album = store.get().album;
    if (!album) return close();
    const spreads = album.spreads ?? [];
    if (album !== seenAlbum) {
      seenAlbum = album;
      const focused = document.activeElement?.closest?.(".overview-item")?.dataset.key;
      grid.replaceChildren(
        ...spreads.map((sp, i) =>
          h(
            "button.overview-item",
            { type: "button", role: "option", title: spreadFullName(spreads, i), "data-index": String(i), "data-key": sp.key ?? "", ondblclick: () => open(i) },
            spreadView(sp, album, { at: i }),
            h("span", {}, spreadShortName(spreads, i)),
          ),
        ),
      );
      if (focused) grid.querySelector(`[data-key="${CSS.escape(focused)}"]`)?.focus();
      const keys = new Set(spreads.map((s) => s.key));
      picked = new Set([...picked].filter((k) => keys.has(k)));
    }
    count.textContent = spreadCountText(spreads);
    // A short album shows its spreads larger.
    grid.style.setProperty("--cell", spreads.length <= 6 ? "340px" : spreads.length <= 15 ? "270px" : "210px");
    for (const it of grid.children) {
      const on = picked.has(it.dataset.key);
      it.classList.toggle("on", on);
      it.classList.toggle("shown", it.dataset.key === shownKey);
      it.setAttribute("aria-selected", String(on));
    }
    drawTools(spreads, positions());
  }

  // Clicks pick; a drag of picked spreads moves them as a block to the gap let go over.
  let press = null;
  const marker = h("div.overview-marker", { hidden: true });
  panel.append(marker);
  grid.addEventListener("pointerdown", (e) => {
    const it = e.target.closest(".overview-item");
    if (!it || e.button !== 0) return;
    press = { i: Number(it.dataset.index), x: e.clientX, y: e.clientY, on: false, before: null, id: e.pointerId };
  });
  grid.addEventListener("pointermove", (e) => {
    if (!press || e.pointerId !== press.id) return;
    if (!(e.buttons & 1)) return release(false, e);
    if (!press.on) {
      if (Math.hypot(e.clientX - press.x, e.clientY - press.y) < 6) return;
      // A spread not picked is picked alone as it is lifted.
      if (!picked.has(spreadsNow()[press.i]?.key)) setPicks([press.i]);
      press.on = true;
      grid.setPointerCapture?.(e.pointerId);
      grid.classList.add("moving");
    }
    const items = [...grid.querySelectorAll(".overview-item")];
    const rects = items.map((x) => x.getBoundingClientRect());
    const gap = gapAt(rects, e.clientX, e.clientY);
    press.before = unchanged(blockOrder(spreadsNow(), positions(), gap)) ? null : gap;
    marker.hidden = press.before === null;
    if (press.before === null) return;
    const pr = panel.getBoundingClientRect();
    const r = rects[Math.min(gap, rects.length - 1)];
    const x = gap < rects.length ? r.left - 9 : r.right + 7;
    Object.assign(marker.style, { left: `${x - pr.left}px`, top: `${r.top - pr.top}px`, height: `${r.height}px` });
  });
  const release = (send, e) => {
    if (!press) return;
    const p = press;
    press = null;
    marker.hidden = true;
    grid.classList.remove("moving");
    if (p.on) {
      if (send && p.before !== null) act.moveTo(p.before);
      return;
    }
    if (!send) return;
    const spreads = spreadsNow();
    const anchor = positionsOf(spreads, [anchorKey])[0] ?? null;
    const next = pickAfterClick({ picked: positions(), anchor }, p.i, { shift: e.shiftKey, ctrl: isMac ? e.metaKey : e.ctrlKey });
    anchorKey = spreads[next.anchor]?.key ?? "";
    setPicks(next.picked);
  };
  grid.addEventListener("pointerup", (e) => release(true, e));
  // Space or Enter on a spread picks it as a click does.
  grid.addEventListener("click", (e) => {
    const it = e.target.closest(".overview-item");
    if (!it || e.detail !== 0) return;
    press = { i: Number(it.dataset.index), on: false };
    release(true, e);
  });
  grid.addEventListener("pointercancel", (e) => release(false, e));

  const onKey = (e) => {
    if (!back.isConnected || document.querySelector(".dialog-back:not(.overview-back)")) return;
    const t = e.target;
    if (t instanceof HTMLSelectElement || t instanceof HTMLInputElement) return;
    const spreads = spreadsNow();
    const at = positions();
    if (e.key === "Escape") {
      e.preventDefault();
      if (press?.on) return release(false, e);
      return close();
    }
    if (e.key === "Enter" && at.length && !(t instanceof HTMLButtonElement && !t.closest(".overview-item"))) {
      e.preventDefault();
      return open(at[0]);
    }
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      e.preventDefault();
      const anchor = positionsOf(spreads, [anchorKey])[0] ?? 0;
      const last = at.length ? (e.key === "ArrowLeft" ? at[0] : at[at.length - 1]) : anchor;
      const i = Math.max(0, Math.min(spreads.length - 1, last + (e.key === "ArrowLeft" ? -1 : 1)));
      if (e.shiftKey) return setPicks(pickAfterClick({ picked: at, anchor }, i, { shift: true }).picked);
      anchorKey = spreads[i]?.key ?? "";
      setPicks([i]);
      return grid.querySelector(`[data-index="${i}"]`)?.scrollIntoView({ block: "nearest" });
    }
    const id = actionFor(keyName(e), preferences.read("shortcuts", {}));
    const keyed = {
      selectAll: () => setPicks(spreads.map((_, i) => i)),
      deleteSpread: act.delete,
      remove: act.delete,
      duplicate: act.duplicate,
      copySpreads: act.copy,
      pasteSpreads: act.paste,
      undo: () => ctx.run("undo"),
      redo: () => ctx.run("redo"),
      allSpreads: close,
    };
    if (!keyed[id]) return;
    e.preventDefault();
    const c = severalChoices(spreads, at);
    const need = { deleteSpread: c.delete, remove: c.delete, duplicate: c.duplicate, copySpreads: c.copy }[id];
    if (need && !need.enabled) return say(need.why);
    keyed[id]();
  };
  const stop = store.subscribe((st) => {
    // Leaving the editor (signed out, albums) takes the overview away with it.
    if (!document.querySelector(".screen.editor")) return close();
    if (st.album !== seenAlbum) draw();
  });
  function close() {
    if (!back.isConnected) return;
    back.remove();
    stop();
    document.removeEventListener("keydown", onKey);
  }
  back.addEventListener("pointerdown", (e) => e.target === back && close());
  document.body.append(back);
  document.addEventListener("keydown", onKey);
  draw();
  (grid.querySelector(".overview-item.on") ?? grid.querySelector(".overview-item"))?.focus();
  grid.querySelector(".overview-item.on")?.scrollIntoView({ block: "nearest" });
}
