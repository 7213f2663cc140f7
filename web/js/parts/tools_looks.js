// The "Looks" section of the tools panel, for a full spread with photos: its prints laid as loose
// prints (taped, washi, clipped, pinned, photo corners, polaroids, stamps) or its paper given one
// of the paper looks, each put on through the spread's design route.
import { h } from "../dom.js";
import { api } from "../api.js";
import { spreadSection } from "./tool_controls.js";
import { designCatalogue, designPreviews, previewPicture } from "./design_catalogue.js";

// A spread the looks suit: neither the cover nor an opening or closing page, with photos on it.
export function takesLooks(spread) {
  return !!spread && !spread.kind && (spread.boxes ?? []).length > 0;
}

export function looksSection() {
  const section = spreadSection("looks", "Looks", "div.looks-tools", fill);

  function fill(el, s) {
    const i = s.current;
    const spread = s.album.spreads[i];
    const edit = (call) => s.ctx.edit(call);
    // The engine's looks with their titles, each showing the spread as it would wear it once its
    // preview has come.
    const catalogue = designCatalogue(section.refill);
    const previews = designPreviews(i, s.album, section.refill);
    const group = (label, looks, pressed) =>
      h(
        "div.tool-buttons",
        { role: "group", "aria-label": label },
        looks.map(([id, title]) =>
          h(
            "button.quiet.small.look",
            { type: "button", "data-design": id, "aria-pressed": String(pressed(id)), title, onclick: () => edit(() => api.design(i, id, false)) },
            previews[id] ? h("span.preview", { "aria-hidden": "true" }, previewPicture(previews[id], s.album, i)) : null,
            h("span.name", {}, title),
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
