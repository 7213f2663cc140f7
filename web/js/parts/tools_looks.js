// The "Looks" section of the tools panel, for a full spread with photos: its prints laid as loose
// prints (taped, washi, clipped, pinned, photo corners, polaroids, stamps) or its paper given one
// of the paper looks, each put on through the spread's design route.
import { h } from "../dom.js";
import { api } from "../api.js";
import { spreadSection } from "./tool_controls.js";
import { designTile, designTools } from "./design_catalogue.js";

// A spread the looks suit: neither the cover nor an opening or closing page, with photos on it.
export function takesLooks(spread) {
  return !!spread && !spread.kind && (spread.boxes ?? []).length > 0;
}

export function looksSection() {
  const section = spreadSection("looks", "Looks", "div.looks-tools", fill);

  function fill(el, s) {
    // The engine's looks with their titles, each showing the spread as it would wear it.
    const tools = designTools(s, section);
    const { i, spread, edit, catalogue } = tools;
    const group = (label, looks, pressed) =>
      h(
        "div.tool-buttons",
        { role: "group", "aria-label": label },
        looks.map(([id, title]) =>
          h(
            "button.quiet.small.look",
            { type: "button", "data-design": id, "aria-pressed": String(pressed(id)), title, onclick: () => edit(() => api.design(i, id, false)) },
            designTile(tools, s.album, id, title),
          ),
        ),
      );
    el.replaceChildren(
      h("div.tool-label", {}, "Loose prints"),
      group("Loose prints", catalogue.finishes, (id) => spread.design === id),
      h("div.tool-label", {}, "Paper looks"),
      group("Paper looks", catalogue.paperLooks, () => false),
    );
  }

  return { ...section, draw: (s, ctx) => (takesLooks(s.album?.spreads?.[s.current]) ? section.draw(s, ctx) : null) };
}
