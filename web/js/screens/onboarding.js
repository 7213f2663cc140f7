// Four short pages about what the application does; the last button finishes onboarding.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";

const pages = [
  { title: "Your shoot becomes a book", text: "Choose a folder of photos. Tessavine picks the best frames, follows the story of the day and designs every spread for you." },
  { title: "Shuffle until it sings", text: "Don't like a spread? Shuffle its layout, swap pages or drag photos. Every change can be undone." },
  { title: "Proofs your clients enjoy", text: "Send a private link. Your client leaves notes and approves spread by spread, and you see them here." },
  { title: "Print files, ready for the lab", text: "When the album is approved, make print files that match your lab's sizes, bleed and rules." },
];

export function onboardingScreen() {
  let at = 0;
  const root = h("div.screen.onboarding");
  const finish = async () => {
    try {
      await api.onboarded();
      store.set({ app: { ...store.get().app, onboarded: true } });
    } catch (err) {
      say(err.message);
    }
  };
  const draw = () => {
    const p = pages[at];
    const last = at === pages.length - 1;
    root.replaceChildren(
      h(
        "div.card.wide",
        {},
        h("div.brand", {}, "Tessavine"),
        h("div.step-art", { "data-step": String(at + 1) }, pageArt(at)),
        h("h1", {}, p.title),
        h("p.lead", {}, p.text),
        h("div.dots", {}, pages.map((_, i) => h("span", { className: i === at ? "on" : "" }))),
        h(
          "div.actions",
          {},
          at > 0 ? h("button.quiet", { onclick: () => go(-1) }, "Back") : h("span"),
          last ? h("button.primary", { onclick: finish }, "Get started") : h("button.primary", { onclick: () => go(1) }, "Next"),
        ),
      ),
    );
  };
  const go = (d) => {
    at = Math.max(0, Math.min(pages.length - 1, at + d));
    draw();
  };
  const onKey = (e) => {
    if (e.key === "ArrowRight" || e.key === "PageDown") go(1);
    if (e.key === "ArrowLeft" || e.key === "PageUp") go(-1);
  };
  document.addEventListener("keydown", onKey);
  draw();
  return { el: root, leave: () => document.removeEventListener("keydown", onKey) };
}

// A small drawing of an open book for each page, in the theme's colours.
function pageArt(i) {
  const ns = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(ns, "svg");
  svg.setAttribute("viewBox", "0 0 240 120");
  const boxes = [
    [[12, 12, 100, 96], [128, 12, 46, 96], [182, 12, 46, 44], [182, 64, 46, 44]],
    [[12, 12, 46, 96], [66, 12, 46, 96], [128, 12, 100, 60], [128, 80, 100, 28]],
    [[12, 12, 100, 96], [128, 12, 100, 96]],
    [[20, 20, 84, 80], [136, 20, 84, 80]],
  ][i];
  const page = document.createElementNS(ns, "rect");
  Object.entries({ x: 4, y: 4, width: 232, height: 112, rx: 4, class: "art-page" }).forEach(([k, v]) => page.setAttribute(k, v));
  svg.append(page);
  for (const [x, y, w, hh] of boxes) {
    const r = document.createElementNS(ns, "rect");
    Object.entries({ x, y, width: w, height: hh, rx: 2, class: "art-photo" }).forEach(([k, v]) => r.setAttribute(k, v));
    svg.append(r);
  }
  const fold = document.createElementNS(ns, "line");
  Object.entries({ x1: 120, y1: 4, x2: 120, y2: 116, class: "art-fold" }).forEach(([k, v]) => fold.setAttribute(k, v));
  svg.append(fold);
  return svg;
}
