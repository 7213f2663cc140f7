// The notes panel beside the book, the strip of all spreads, and the two verdict dialogs.
import { escapeCloses, h } from "../dom.js";
import * as facts from "./facts.js";

function noteLine(proof, note) {
  if (note.from === "photographer") return proof.fromTessavine ? "From our designers" : "From your photographer";
  return note.done ? "Fixed ✓" : "Added";
}

function noteItem(ctx, note, number) {
  const { st } = ctx;
  const p = st.proof;
  const canTakeBack =
    note.from === "client" && !note.done && p.status === "waiting for the client" && note.round === p.round?.number;
  return h(
    "li.proof-note" + (note.id === st.focus ? ".focused" : "") + (note.done ? ".done" : ""),
    { onclick: number ? () => ctx.focusNote(note.id) : undefined },
    number ? h("span.number", {}, String(number)) : null,
    h("div.words", {}, h("p.text", {}, note.text), h("p.from", {}, noteLine(p, note))),
    canTakeBack
      ? h(
          "button.take-back",
          {
            title: "Take this note back",
            "aria-label": "Take this note back",
            disabled: st.busy,
            onclick: (e) => (e.stopPropagation(), ctx.takeBack(note.id)),
          },
          "×",
        )
      : null,
  );
}

export function notesPanel(ctx) {
  const { st } = ctx;
  const p = st.proof;
  const round = p.round;
  const approved = facts.approved(p);
  const here = facts.notesOf(p, st.spread);
  const whole = facts.notesOf(p, -1);
  const albumBox = approved
    ? null
    : h(
        "div.album-note",
        {},
        h("textarea", {
          name: "album-note",
          rows: 3,
          maxLength: 2000,
          placeholder: "Anything about the album as a whole: the cover, the order, a photo to add…",
          value: st.albumText,
          oninput: (e) => (st.albumText = e.target.value),
        }),
        h("button.primary", { disabled: st.busy, onclick: () => ctx.addAlbumNote() }, "Add note"),
      );
  return h(
    "aside.notes-panel",
    { "aria-label": "Your notes" },
    h("h2", {}, "Your notes"),
    h("h3", {}, facts.spreadName(round, st.spread), here.length ? h("span.count", {}, String(here.length)) : null),
    here.length
      ? h("ol.note-list", {}, here.map((n, i) => noteItem(ctx, n, i + 1)))
      : h("p.quiet.empty", {}, approved ? "No notes on this spread." : "Tap anywhere on the spread to leave a note there."),
    h("h3", {}, "The whole album"),
    whole.length ? h("ul.note-list", {}, whole.map((n) => noteItem(ctx, n, 0))) : null,
    albumBox,
  );
}

export function stripView(ctx) {
  const { st, base } = ctx;
  const round = st.proof.round;
  const items = [];
  for (let i = 0; i < facts.spreadCount(round); i++) {
    const count = facts.notesOf(st.proof, i).length;
    items.push(
      h(
        "button.strip-spread" + (i === st.spread ? ".on" : ""),
        { onclick: () => ctx.turnTo(i), "aria-current": i === st.spread ? "true" : undefined, "data-index": i },
        h("img", {
          src: facts.pictureAddress(base, st.proof, i, "small"),
          alt: "",
          loading: "lazy",
          style: { aspectRatio: `${round.aspect || 2}` },
        }),
        h("span.name", {}, facts.stripName(round, i)),
        count ? h("span.count", { title: `${count} ${count === 1 ? "note" : "notes"}` }, String(count)) : null,
      ),
    );
  }
  return h("nav.strip", { "aria-label": "All spreads" }, h("h2", {}, "All spreads"), h("div.strip-row", {}, items));
}

// A dialog over the page; Escape and the quiet button close it.
function dialog(title, content) {
  const back = h("div.proof-dialog");
  const close = () => (stop(), back.remove());
  const box = h("div.dialog-box", { role: "dialog", "aria-modal": "true", "aria-label": title }, h("h2", {}, title), ...content(close));
  back.append(box);
  const stop = escapeCloses(back, close);
  document.body.append(back);
  (box.querySelector("input") ?? box.querySelector("button.primary"))?.focus();
  return close;
}

export function askForChanges(ctx) {
  const count = facts.openNotes(ctx.st.proof).length;
  dialog("Done with your notes?", (close) => [
    h("p", {}, facts.doneSentence(count, !!ctx.st.proof.fromTessavine)),
    h(
      "div.dialog-actions",
      {},
      h("button.quiet", { onclick: close }, "Not yet"),
      h("button.primary", { onclick: async () => (await ctx.askForChanges()) && close() }, "I'm done"),
    ),
  ]);
}

export function approveAlbum(ctx) {
  const words = ctx.st.proof.fromTessavine
    ? "Once you approve, our team sends you the print files. You won't be able to add notes after this."
    : "Once you approve, your photographer can send it to print. You won't be able to add notes after this.";
  dialog("Approve your album", (close) => {
    const name = h("input", { type: "text", name: "name", maxLength: 120, placeholder: "Your name", autocomplete: "name" });
    const looked = h("input", { type: "checkbox", name: "looked" });
    const go = h("button.primary", { disabled: true, onclick: async () => (await ctx.approve(name.value)) && close() }, "Approve album");
    const check = () => (go.disabled = !(name.value.trim() !== "" && looked.checked));
    name.addEventListener("input", check);
    looked.addEventListener("change", check);
    return [
      h("p", {}, words),
      h("label.field", {}, h("span", {}, "Your name"), name),
      h("label.check", {}, looked, h("span", {}, "I've looked through every spread")),
      h("div.dialog-actions", {}, h("button.quiet", { onclick: close }, "Cancel"), go),
    ];
  });
}
