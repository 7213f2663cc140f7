// The preview as a book: the spreads one at a time as the service paints them for print, leafed
// through with the arrows (or a click on either page) and left with Escape, which shows the
// spread last looked at in the editor.
import { h, put, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { actionFor, keyName } from "../keymap.js";
import { pagesShown, spreadFullName } from "./canvas_aids.js";

// Pictures fetched while the preview is open, by spread position and what the spread looks like,
// so that going back is at once and the next spread is on its way before it is asked for.
function pictureStore() {
  const kept = new Map();
  const lookOf = (album, i) => JSON.stringify([album.spec, album.style, album.spreads[i]]);
  return {
    get(album, i) {
      const look = lookOf(album, i);
      const had = kept.get(i);
      if (had && had.look === look) return had.picture;
      if (had) had.picture.then((p) => p.url && URL.revokeObjectURL(p.url));
      const picture = fetch(api.spreadPicture(i))
        .then(async (r) => {
          if (r.ok) return { url: URL.createObjectURL(await r.blob()) };
          const body = await r.json().catch(() => ({}));
          return { problem: body.error || `Something went wrong (${r.status}).` };
        })
        .catch(() => ({ problem: "The spread's picture couldn't be fetched." }));
      kept.set(i, { look, picture });
      return picture;
    },
    clear() {
      for (const { picture } of kept.values()) picture.then((p) => p.url && URL.revokeObjectURL(p.url));
      kept.clear();
    },
  };
}

// ctx: the editor's `go`.
export function openPreview(ctx) {
  if (document.querySelector(".book-preview")) return;
  const spreadsNow = () => store.get().album?.spreads ?? [];
  let at = Math.min(store.get().current ?? 0, Math.max(0, spreadsNow().length - 1));
  const pictures = pictureStore();
  const back = h("div.dialog-back.book-back");
  const figure = h("figure.book-spread");
  const caption = h("span.book-caption");
  const previous = h("button.quiet", { type: "button", title: "The spread before (←)", onclick: () => turn(-1) }, "‹ Previous");
  const next = h("button.quiet", { type: "button", title: "The spread after (→)", onclick: () => turn(1) }, "Next ›");
  back.append(
    h(
      "div.book-preview",
      { role: "dialog", "aria-label": "Preview" },
      h("div.book-stage", {}, figure),
      h(
        "div.book-bar",
        {},
        previous,
        caption,
        next,
        h("button.quiet.book-close", { type: "button", title: "Back to the editor (Esc)", onclick: () => close() }, "Close"),
      ),
    ),
  );

  let drawn = -1;
  function draw() {
    const album = store.get().album;
    const spreads = album?.spreads ?? [];
    if (!spreads.length) return close();
    at = Math.max(0, Math.min(at, spreads.length - 1));
    const sp = spreads[at];
    caption.textContent = `${spreadFullName(spreads, at)} · ${at + 1} of ${spreads.length}`;
    previous.disabled = at === 0;
    next.disabled = at === spreads.length - 1;
    figure.style.setProperty("--ratio", String((2 * album.spec.pageWidth) / album.spec.pageHeight));
    figure.dataset.index = String(at);
    const pages = pagesShown(sp.kind ?? "");
    const shownAt = at;
    if (drawn !== at) figure.replaceChildren(h("div.spinner", { "aria-label": "Drawing the spread" }));
    drawn = at;
    pictures.get(album, at).then((p) => {
      if (shownAt !== at || !back.isConnected) return;
      put(
        figure,
        p.url ? h("img", { src: p.url, alt: spreadFullName(spreads, at) }) : h("p.problem", {}, p.problem),
        // Only one page of the opening and closing pages is printed; the other stays the cover's inside.
        pages.left ? null : h("div.book-unprinted.left"),
        pages.right ? null : h("div.book-unprinted.right"),
        h("div.book-fold"),
      );
      // The neighbours are drawn while this one is looked at.
      for (const n of [at + 1, at - 1]) if (spreads[n]) pictures.get(album, n);
    });
  }
  const turn = (step) => {
    const n = spreadsNow().length;
    const to = Math.max(0, Math.min(at + step, n - 1));
    if (to === at) return;
    at = to;
    draw();
  };
  // A click on the left page goes back, on the right page on, as in a book.
  figure.addEventListener("click", (e) => {
    const r = figure.getBoundingClientRect();
    turn(e.clientX < r.left + r.width / 2 ? -1 : 1);
  });

  const onKey = (e) => {
    if (!back.isConnected || document.querySelector(".dialog-back:not(.book-back)")) return;
    const keys = { ArrowLeft: -1, PageUp: -1, ArrowUp: -1, ArrowRight: 1, PageDown: 1, ArrowDown: 1, " ": 1 };
    if (e.key === "Escape") return e.preventDefault(), close();
    if (e.key === "Home" || e.key === "End") return e.preventDefault(), turn(e.key === "Home" ? -Infinity : Infinity);
    if (keys[e.key] && !(e.key === " " && e.target instanceof HTMLButtonElement)) return e.preventDefault(), turn(keys[e.key]);
    if (actionFor(keyName(e), preferences.read("shortcuts", {})) === "preview") return e.preventDefault(), close();
  };
  let seenAlbum = store.get().album;
  const stop = store.subscribe((st) => {
    if (!document.querySelector(".screen.editor")) return close();
    if (st.album !== seenAlbum) (seenAlbum = st.album), draw();
  });
  function close() {
    if (!back.isConnected) return;
    back.remove();
    stop();
    document.removeEventListener("keydown", onKey);
    pictures.clear();
    if (spreadsNow()[at]) ctx.go(at);
  }
  back.addEventListener("pointerdown", (e) => e.target === back && close());
  document.body.append(back);
  document.addEventListener("keydown", onKey);
  if (!spreadsNow().length) return say("The album has no spreads to preview yet."), close();
  draw();
  next.focus();
}
