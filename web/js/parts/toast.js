// A passing notice at the foot of the page, for pages without the interface's status line.
import { h } from "../dom.js";

let shown = null;
let timer = 0;

export function toast(text) {
  shown?.remove();
  shown = h("div.toast", { role: "status", "aria-live": "polite" }, text);
  document.body.append(shown);
  clearTimeout(timer);
  const mine = shown;
  timer = setTimeout(() => mine.remove(), 4000);
}
