// The client proof page: the album as a book to leaf through, notes pinned to any spot of a
// spread or on the album as a whole, and the verdict. The same page runs online on the client
// link's address, on this computer at /proof.html, and in review mode inside the photographer's
// review board, where it only shows the book. Everything the client or the photographer wrote
// reaches the page as text, never as markup.
import { h } from "../dom.js";
import { toast } from "../parts/toast.js";
import * as facts from "./facts.js";
import { call, updatedMeanwhile, worthRetrying } from "./calls.js";
import { bookView } from "./book.js";
import { askForChanges, approveAlbum, notesPanel, stripView } from "./notes.js";

const review = new URLSearchParams(location.search).has("review");
const base = facts.callBase(location.pathname);
const inFrame = window.parent !== window;

const st = {
  proof: null,
  spread: 0,
  opened: review,
  placing: null, // { x, y } from 0 to 1
  focus: null,
  busy: false,
  problem: "",
  retry: false,
  retrying: false,
  full: false,
  turn: null, // { from, to } while a turn is to be shown
  albumText: "",
  composerText: "",
};

const round = () => st.proof?.round ?? null;
const roundNumber = () => round()?.number ?? 0;

async function load() {
  try {
    st.proof = await call(base, "GET");
    st.problem = "";
    st.retry = false;
    st.spread = facts.clampSpread(round(), st.spread);
  } catch (err) {
    st.problem = err.message;
    st.retry = worthRetrying(err);
  }
  render();
}

// A change of the proof: one at a time, its answer the page's proof.
async function change(path, body) {
  if (st.busy) return false;
  st.busy = true;
  render();
  try {
    st.proof = await call(base, "POST", path, body);
    return true;
  } catch (err) {
    toast(err.message);
    if (updatedMeanwhile(err)) {
      leaveFull();
      Object.assign(st, { spread: 0, opened: review, placing: null, focus: null, turn: null });
      await load();
    }
    return false;
  } finally {
    st.busy = false;
    render();
  }
}

function turnTo(i, byHash = false) {
  const to = facts.clampSpread(round(), i);
  st.placing = null;
  st.focus = null;
  st.composerText = "";
  if (to !== st.spread) {
    st.turn = { from: st.spread, to };
    st.spread = to;
    if (review && inFrame && !byHash) window.parent.postMessage({ spread: to }, location.origin);
  }
  render();
}

function enterFull() {
  st.full = true;
  render();
  const root = document.documentElement;
  Promise.resolve()
    .then(() => root.requestFullscreen?.({ navigationUI: "hide" }))
    .then(() => screen.orientation?.lock?.("landscape"))
    .catch(() => {});
}

function leaveFull() {
  if (!st.full) return;
  st.full = false;
  try {
    screen.orientation?.unlock?.();
  } catch {
    // Not every browser can hold the screen.
  }
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  render();
}

const ctx = {
  st,
  base,
  review,
  turnTo,
  render,
  enterFull,
  leaveFull,
  toggleFull: () => (st.full ? leaveFull() : enterFull()),
  startNote(x, y) {
    st.placing = { x, y };
    st.focus = null;
    st.composerText = "";
    render();
  },
  cancelNote() {
    st.placing = null;
    st.composerText = "";
    render();
  },
  async addNote() {
    if (!st.placing) return;
    const { x, y } = st.placing;
    if (await change("/notes", { spread: st.spread, x, y, text: st.composerText, from: "client", round: roundNumber() })) {
      st.placing = null;
      st.composerText = "";
      render();
    }
  },
  async addAlbumNote() {
    if (await change("/notes", { spread: -1, x: 0, y: 0, text: st.albumText, from: "client", round: roundNumber() })) {
      st.albumText = "";
      render();
    }
  },
  takeBack: (id) => change(`/notes/${id}/delete`, { round: roundNumber() }),
  askForChanges: () => change("/changes", { round: roundNumber() }),
  approve: (name) => change("/approve", { name, round: roundNumber() }),
  focusNote(id) {
    st.focus = id;
    render();
  },
};

function problemScreen() {
  const again = st.retry
    ? h(
        "button.primary",
        {
          disabled: st.retrying,
          onclick: async () => {
            st.retrying = true;
            render();
            await load();
            st.retrying = false;
            render();
          },
        },
        st.retrying ? "Trying again…" : "Try again",
      )
    : null;
  return h("section.proof-message", {}, h("h1", {}, "This album can't be shown"), h("p.lead", {}, st.problem), again);
}

function nothingScreen() {
  const words = st.proof?.fromTessavine
    ? "Our designers haven't sent the album yet. Check back soon."
    : "Your photographer hasn't sent the album yet. Check back soon.";
  return h("section.proof-message", {}, h("h1", {}, "Nothing to see yet"), h("p.lead", {}, words));
}

function coverScreen() {
  const open = () => {
    st.opened = true;
    st.spread = 0;
    st.turn = null;
    render();
  };
  const cover = h("img", { src: facts.pictureAddress(base, st.proof, 0, "full"), alt: "" });
  return h(
    "section.proof-cover",
    {},
    h("button.closed-book", { "aria-label": "Open album", onclick: open, style: { aspectRatio: `${(round().aspect || 2) / 2}` } }, cover),
    h(
      "div.cover-words",
      {},
      h("p.eyebrow", {}, "Your album is ready"),
      h("h1", {}, st.proof.albumName ?? ""),
      h("p.size", {}, facts.sizeText(round())),
      h("p.lead", {}, "Flip through it, tap any spot to leave a note, then approve it when you love it."),
      h("button.primary", { onclick: open }, "Open album"),
    ),
  );
}

function verdict() {
  if (facts.approved(st.proof)) return h("span.approved-mark", {}, "Approved ✓");
  const none = facts.openNotes(st.proof).length === 0;
  return h(
    "div.verdict",
    {},
    none ? h("span.verdict-hint", {}, "Tap the album to leave a note first.") : null,
    h("button.quiet", { disabled: st.busy || none, onclick: () => askForChanges(ctx) }, "Ask for changes"),
    h("button.primary", { disabled: st.busy, onclick: () => approveAlbum(ctx) }, "Approve album"),
  );
}

function albumScreen() {
  const book = bookView(ctx);
  if (review) return h("section.proof-album.review", {}, book);
  const line = facts.statusLine(st.proof, navigator.language);
  return h(
    "section.proof-album",
    {},
    h(
      "header.proof-head",
      {},
      h("div.title", {}, h("h1", {}, st.proof.albumName ?? ""), h("p.size", {}, facts.sizeText(round()))),
      verdict(),
    ),
    line ? h("p.status-line", {}, line) : null,
    h("div.proof-body", {}, book, notesPanel(ctx)),
    stripView(ctx),
  );
}

function render() {
  const name = facts.screenFor(st, review);
  document.body.dataset.screen = name;
  document.body.classList.toggle("full", st.full);
  document.body.classList.toggle("review", review);
  const main = document.getElementById("proof");
  const made = { loading: () => null, empty: () => null, problem: problemScreen, nothing: nothingScreen, cover: coverScreen, album: albumScreen }[name]();
  // What the reader was typing into the box for the whole album stays where it was.
  const typing = document.activeElement?.name === "album-note";
  main.replaceChildren(...(made ? [made] : []));
  if (typing) main.querySelector('[name="album-note"]')?.focus();
  main.querySelector(".composer textarea")?.focus();
  main.querySelector(".strip .on")?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
}

document.addEventListener("keydown", (e) => {
  if (!st.opened || !st.proof?.round) return;
  const t = e.target;
  if (t instanceof Element && (t.closest("input, textarea, select, [contenteditable]") || t.closest('[role="dialog"]'))) return;
  if (document.querySelector(".proof-dialog")) return;
  if (e.key === "ArrowRight") turnTo(st.spread + 1);
  else if (e.key === "ArrowLeft") turnTo(st.spread - 1);
  else if (e.key === "Escape") leaveFull();
});
document.addEventListener("fullscreenchange", () => {
  if (!document.fullscreenElement) leaveFull();
});

if (review) {
  st.spread = facts.spreadFromHash(location.hash);
  window.addEventListener("hashchange", () => turnTo(facts.spreadFromHash(location.hash), true));
  window.addEventListener("message", (e) => {
    if (e.origin === location.origin && e.source === window.parent && e.data === "refresh") load();
  });
}

render();
load();
