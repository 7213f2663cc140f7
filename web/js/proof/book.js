// The book: the spread picture as a left and a right page with the fold between them, the pins
// of the spread's notes, the composer of a new note, the leaf that turns, and the gestures.
import { h } from "../dom.js";
import * as facts from "./facts.js";

const turnTime = 750;
const turnCurve = "cubic-bezier(.45,.05,.2,1)";

const reducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
// Full screen on a portrait screen held in the hand: the book lies turned a quarter.
const lyingTurned = (st) => st.full && (window.matchMedia?.("(orientation: portrait) and (pointer: coarse)").matches ?? false);

// One half of a spread's picture.
const half = (src, side) => h(`div.half.${side}`, { style: { backgroundImage: `url("${src}")` } });

function pins(ctx) {
  const { st } = ctx;
  return facts.notesOf(st.proof, st.spread).map((note, i) =>
    h(
      "button.pin" + (note.done ? ".done" : "") + (note.id === st.focus ? ".focused" : ""),
      {
        style: { left: `${note.x * 100}%`, top: `${note.y * 100}%` },
        title: note.text,
        "aria-label": `Note ${i + 1}`,
        onclick: () => ctx.focusNote(note.id),
      },
      String(i + 1),
    ),
  );
}

function composer(ctx) {
  const { st } = ctx;
  const { x, y } = st.placing;
  const box = h("textarea", {
    rows: 3,
    maxLength: 2000,
    placeholder: "What would you like changed here?",
    value: st.composerText,
    oninput: (e) => (st.composerText = e.target.value),
    onkeydown: (e) => {
      if (e.key === "Escape") e.preventDefault(), e.stopPropagation(), ctx.cancelNote();
      else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) e.preventDefault(), ctx.addNote();
    },
  });
  const side = (x > 0.6 ? " to-left" : "") + (y > 0.6 ? " upwards" : "");
  return [
    h("div.pin.placing", { style: { left: `${x * 100}%`, top: `${y * 100}%` }, "aria-hidden": "true" }, "+"),
    h(
      "div.composer" + side.replaceAll(" ", "."),
      { style: { left: `${x * 100}%`, top: `${y * 100}%` } },
      box,
      h(
        "div.composer-actions",
        {},
        h("button.quiet", { onclick: () => ctx.cancelNote() }, "Cancel"),
        h("button.primary", { disabled: st.busy, onclick: () => ctx.addNote() }, "Add note"),
      ),
    ),
  ];
}

// The leaf over the fold: the old picture's half on its front, the new one's on its back.
function turnLeaf(book, ctx, from, to) {
  const { st, base } = ctx;
  const forward = to > from;
  const oldSrc = facts.pictureAddress(base, st.proof, from, "full");
  const newSrc = facts.pictureAddress(base, st.proof, to, "full");
  // Under the leaf the page it uncovers shows the new picture at once; the other keeps the old
  // one until the leaf lies on it.
  const stays = book.querySelector(forward ? ".half.left" : ".half.right");
  stays.style.backgroundImage = `url("${oldSrc}")`;
  const leaf = h(
    `div.leaf.${forward ? "right" : "left"}`,
    {},
    h("div.face.front", {}, half(oldSrc, forward ? "right" : "left")),
    h("div.face.back", {}, half(newSrc, forward ? "left" : "right")),
  );
  book.querySelector(".pages").append(leaf);
  const spin = leaf.animate([{ transform: "rotateY(0deg)" }, { transform: `rotateY(${forward ? -180 : 180}deg)` }], {
    duration: turnTime,
    easing: turnCurve,
  });
  spin.finished
    .catch(() => {})
    .then(() => {
      stays.style.backgroundImage = `url("${newSrc}")`;
      leaf.remove();
    });
}

function listen(surface, ctx) {
  const { st } = ctx;
  let start = null;
  surface.addEventListener("pointerdown", (e) => {
    if (e.target.closest(".pin, .composer")) return (start = null);
    start = { x: e.clientX, y: e.clientY };
  });
  surface.addEventListener("pointerup", (e) => {
    if (!start) return;
    let move = { dx: e.clientX - start.x, dy: e.clientY - start.y };
    start = null;
    const turned = lyingTurned(st);
    if (turned) move = facts.turnedMove(move);
    const read = facts.readGesture(move.dx, move.dy);
    if (read === "next") return ctx.turnTo(st.spread + 1);
    if (read === "previous") return ctx.turnTo(st.spread - 1);
    if (read !== "tap") return;
    const r = surface.getBoundingClientRect();
    let at = { x: (e.clientX - r.left) / r.width, y: (e.clientY - r.top) / r.height };
    if (turned) at = facts.turnedTap(at);
    at = { x: Math.min(1, Math.max(0, at.x)), y: Math.min(1, Math.max(0, at.y)) };
    if (ctx.review) return ctx.turnTo(st.spread + (at.x < 0.5 ? -1 : 1));
    if (!facts.approved(st.proof)) ctx.startNote(at.x, at.y);
  });
  surface.addEventListener("pointercancel", () => (start = null));
}

export function bookView(ctx) {
  const { st, base } = ctx;
  const round = st.proof.round;
  const count = facts.spreadCount(round);
  const src = facts.pictureAddress(base, st.proof, st.spread, "full");
  const surface = h(
    "div.pages",
    { style: { aspectRatio: `${round.aspect || 2}` } },
    half(src, "left"),
    half(src, "right"),
    h("div.fold", { "aria-hidden": "true" }),
    pins(ctx),
    st.placing ? composer(ctx) : null,
  );
  listen(surface, ctx);
  const book = h(
    "div.book" + (lyingTurned(st) ? ".turned" : ""),
    {},
    h(
      "div.book-row",
      {},
      h("button.arrow.previous", { "aria-label": "Previous spread", disabled: st.spread <= 0, onclick: () => ctx.turnTo(st.spread - 1) }, "‹"),
      surface,
      h("button.arrow.next", { "aria-label": "Next spread", disabled: st.spread >= count - 1, onclick: () => ctx.turnTo(st.spread + 1) }, "›"),
    ),
    h(
      "div.book-foot",
      {},
      h("span.counter", {}, facts.counterText(round, st.spread)),
      ctx.review ? null : h("span.made-with", {}, "Made with Tessavine"),
      h("button.quiet.switch", { onclick: () => ctx.toggleFull() }, st.full ? "Leave full screen" : "Full screen"),
    ),
  );
  const turn = st.turn;
  st.turn = null;
  if (turn && !reducedMotion() && typeof Element.prototype.animate === "function") {
    // Once the book is in the page the leaf can turn.
    requestAnimationFrame(() => book.isConnected && turnLeaf(book, ctx, turn.from, turn.to));
  }
  return book;
}
