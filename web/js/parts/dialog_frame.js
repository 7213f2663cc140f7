// The frame the album menu's windows share: a dialog over the page that Escape closes, and the
// labelled fields inside it.
import { escapeCloses, h } from "../dom.js";

// Opens the dialog of class `cls` unless it is open already (then null). `onClose` runs once when
// it closes.
export function openDialog({ cls, title, onClose }) {
  if (document.querySelector(`.dialog.${cls}`)) return null;
  const box = h(`div.dialog.album-dialog.${cls}`, { role: "dialog", "aria-label": title });
  const back = h("div.dialog-back", {}, box);
  let open = true;
  const stopEscape = escapeCloses(back, () => close());
  function close() {
    if (!open) return;
    open = false;
    back.remove();
    stopEscape();
    onClose?.();
  }
  document.body.append(back);
  return { box, close, isOpen: () => open };
}

// A field with its label above and an optional note under it. Only a single control is wrapped in
// a label: a label round buttons would press the first of them when its words are clicked.
export function field(label, control, note) {
  const single = ["INPUT", "SELECT", "TEXTAREA"].includes(control?.tagName);
  return h(single ? "label.field" : "div.field", {}, h("span", {}, label), control, note ? h("small.quiet", {}, note) : null);
}

// A check box with its words beside it.
export function check(label, props) {
  return h("label.check", { title: props.title }, h("input", { type: "checkbox", ...props, title: undefined }), h("span", {}, label));
}

// A select of { value, name } choices.
export function choice(name, choices, value, onchange, props = {}) {
  return h(
    "select",
    { name, onchange, ...props },
    choices.map((c) => h("option", { value: c.value, selected: c.value === value }, c.name)),
  );
}

export const section = (title, ...children) => h("section.group", {}, h("h3", {}, title), ...children);
