// The "Words" section of the tools panel: the texts of the spread shown, each with its words,
// font, size, colour and alignment; adding, deleting, and one look for all texts of the spread.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { choices, colourField, spreadSection } from "./tool_controls.js";
import { colourInput, newText, sameLook, textBody } from "./paper_words.js";
import { fontList, loadFonts } from "../fonts.js";

const aligns = [
  { value: "left", label: "Left", tip: "Lined up on the left" },
  { value: "center", label: "Centre", tip: "Centred" },
  { value: "right", label: "Right", tip: "Lined up on the right" },
];

// The text just added, so that its words are ready to type over.
let justAdded = null;

export function addWords(ctx, i) {
  const s = store.get();
  const spread = s.album?.spreads?.[i];
  if (!spread) return;
  return ctx.edit(async () => {
    const fonts = fontList();
    const font = fonts.find((f) => f.name === "Georgia") ? "Georgia" : (fonts[0]?.name ?? "Georgia");
    const answer = await api.addText(i, newText(spread, s.album.spec, font, s.photos ?? []));
    justAdded = answer?.textId ?? null;
    return answer?.album;
  });
}

export function wordsSection() {
  const section = spreadSection("words", "Words", "div.words-tools", fill);

  function fill(el, s) {
    const i = s.current;
    const spread = s.album.spreads[i];
    const texts = spread.texts ?? [];
    const edit = (call) => s.ctx.edit(call);
    const change = (t, what) => edit(() => api.changeText(i, textBody(t, what)));
    loadFonts(section.refill);
    const names = fontList().map((f) => f.name);

    const card = (t) => {
      const words = h("textarea.words", {
        name: "words",
        rows: Math.min(4, Math.max(2, t.text.split("\n").length)),
        "data-focus": `words-${t.id}`,
        "aria-label": "Words",
        value: t.text,
        placeholder: "Type the words",
        style: { fontFamily: `"${t.font}", Georgia, serif`, fontWeight: t.bold ? "700" : "400", fontStyle: t.italic ? "italic" : "normal" },
        onchange: () => words.value !== t.text && change(t, { text: words.value }),
        onkeydown: (e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) words.blur();
        },
      });
      const fontList = names.includes(t.font) ? names : [t.font, ...names];
      const font = h(
        "select.font",
        { name: "font", "aria-label": "Font", "data-focus": `font-${t.id}`, onchange: () => change(t, { font: font.value }) },
        fontList.map((n) => h("option", { value: n, style: { fontFamily: `"${n}"` } }, n)),
      );
      font.value = t.font;
      const size = h("input.size", {
        type: "number",
        name: "size",
        min: 4,
        max: 400,
        step: 1,
        value: String(Math.round(t.size * 10) / 10),
        "aria-label": "Size in points",
        title: t.fit ? `Shown at ${Math.round(t.fit)} pt: the words need a larger box for this size` : "Size in points",
        "data-focus": `size-${t.id}`,
        onchange: () => {
          const v = Number(size.value);
          if (Number.isFinite(v) && v > 0) change(t, { size: v });
        },
      });
      const toggle = (key, label, tip) =>
        h("button.choice.look", { type: "button", name: key, title: tip, "aria-pressed": String(!!t[key]), onclick: () => change(t, { [key]: !t[key] }) }, label);
      return h(
        "li.text-card",
        { "data-text": String(t.id), className: t.id === justAdded ? "text-card new" : "text-card" },
        words,
        h("div.tool-row", {}, font, size, h("span.unit.quiet", {}, "pt"), colourField("textColour", colourInput(t.colour), (c) => change(t, { colour: c }), "The words' colour")),
        h(
          "div.tool-row",
          {},
          choices("align", aligns, t.align || "center", (a) => change(t, { align: a })),
          h("div.choices", {}, toggle("bold", "B", "Bold"), toggle("italic", "I", "Italic")),
        ),
        h(
          "div.tool-buttons",
          {},
          texts.length > 1
            ? h("button.quiet.small", { type: "button", name: "sameLook", title: "Give every text on this spread this font, size, colour and alignment", onclick: () => edit(() => api.changeTexts(i, sameLook(texts, t))) }, "Same look for all")
            : null,
          h("button.quiet.small.danger", { type: "button", name: "delete", title: "Delete these words", onclick: () => edit(() => api.deleteText(i, t.id)) }, "Delete"),
        ),
      );
    };

    el.replaceChildren(
      texts.length ? h("ul.text-cards", {}, texts.map(card)) : h("p.quiet.tool-note", {}, "No words on this spread yet."),
      h("button.quiet.small.add-words", { type: "button", title: "Add a text box (T)", onclick: () => addWords(s.ctx, i) }, "Add words"),
    );
    if (justAdded != null) {
      const id = justAdded;
      justAdded = null;
      queueMicrotask(() => {
        const area = el.querySelector(`[data-focus="words-${id}"]`);
        area?.scrollIntoView({ block: "nearest" });
        area?.focus();
        area?.select();
      });
    }
  }

  return section;
}

// The "text" action of the shortcut table: new words on the spread shown.
export function wordsActions({ edit }) {
  return {
    text: () => {
      const i = store.get().current ?? 0;
      if (!store.get().album?.spreads?.[i]) return say("Open a spread to add words to it.");
      addWords({ edit }, i);
    },
  };
}
