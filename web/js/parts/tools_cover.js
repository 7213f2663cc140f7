// The "Cover" section of the tools panel, shown on the cover alone: the names and date the
// cover's words are made of, its design among the featured designs, every other design of the
// catalogue by its group, and the classic looks the engine lists, and its colour.
import { h } from "../dom.js";
import { api } from "../api.js";
import { colourField, slider, spreadSection } from "./tool_controls.js";
import { lengthText } from "../units.js";
import { askPreviews, designTile, designTools } from "./design_catalogue.js";

// The design a cover shows, from the layout name every cover design leaves on it.
export function coverDesignOf(spread) {
  const name = spread?.layoutName ?? "";
  return name.startsWith("cover: ") ? name.slice("cover: ".length) : "";
}

export function coverSection() {
  const section = spreadSection("cover", "Cover", "div.cover-tools", fill);
  // The groups of designs the photographer opened, kept across redraws; a closed group holds only
  // its title, so opening the section draws no more previews than the featured designs'.
  const opened = new Set();
  // Asks for an open group's previews once its tiles come into view (made on the first draw:
  // the module is loaded before there is a page).
  let watcher = null;

  function fill(el, s) {
    const tools = designTools(s, section);
    const { i, spread, edit, catalogue } = tools;
    const shown = coverDesignOf(spread);

    // The words: sent together when either field is left, so a half-typed pair is never sent.
    const names = h("input.cover-names", { name: "coverNames", "data-focus": "cover-names", value: s.album.names ?? "", placeholder: "Anna & Ben", "aria-label": "Names on the cover" });
    const date = h("input.cover-date", { name: "coverDate", "data-focus": "cover-date", value: s.album.dateByHand ? (s.album.date ?? "") : "", placeholder: s.album.date ?? "The shoot's date", "aria-label": "Date on the cover" });
    const sendWords = () => {
      const was = [s.album.names ?? "", s.album.dateByHand ? (s.album.date ?? "") : ""];
      if (names.value === was[0] && date.value === was[1]) return;
      edit(() => api.coverWords(names.value, date.value));
    };
    names.onchange = sendWords;
    date.onchange = sendWords;

    // One tile a design, showing the cover as that design would draw it once its preview has
    // come; another design keeps the cover's photos and the words typed on it.
    const tile = (kind, id, name) =>
      h(
        kind,
        {
          type: "button",
          "data-design": id,
          "aria-pressed": String(id === shown),
          title: name,
          onclick: () => id !== shown && edit(() => api.design(i, id, false)),
        },
        designTile(tools, s.album, id, name),
      );
    const designs = h(
      "div.tiles.designs",
      { role: "group", "aria-label": "Cover designs" },
      catalogue.designs.map((id) => tile("button.tile.design", id, catalogue.names[id] ?? id)),
    );
    // The other designs of the catalogue, by the group the catalogue keeps them in.
    const featured = new Set(catalogue.designs);
    const others = catalogue.groups.map((g) => ({ ...g, designs: g.designs.filter((id) => !featured.has(id)) })).filter((g) => g.designs.length);
    const group = (g) => {
      const open = opened.has(g.id);
      const holds = g.designs.includes(shown);
      const head = h(
        "summary",
        {
          "data-focus": `group-${g.id}`,
          onclick: (e) => {
            e.preventDefault();
            if (open) opened.delete(g.id);
            else opened.add(g.id);
            section.refill();
          },
        },
        g.name,
        h("span.count", {}, String(g.designs.length)),
        holds ? h("span.holds", { title: "The cover's design" }, catalogue.names[shown] ?? shown) : null,
      );
      const tiles = open
        ? h("div.tiles.designs", { role: "group", "aria-label": `${g.name} designs`, "data-group": g.id }, g.designs.map((id) => tile("button.tile.design", id, catalogue.names[id] ?? id)))
        : null;
      return h("details.design-group", { open, "data-group": g.id }, head, tiles);
    };
    const groups = h("div.design-groups", {}, others.map(group));
    const classic = h(
      "div.tiles.designs.classic",
      { role: "group", "aria-label": "Classic covers" },
      catalogue.classic.map((id) => tile("button.tile.classic", id, catalogue.classicNames[id] ?? id)),
    );
    const afresh = h(
      "button.quiet.small",
      {
        type: "button",
        name: "afresh",
        disabled: !shown,
        title: shown ? "Draw this design again from the strongest photos, without the words typed on it" : "Greyed out: choose a design first.",
        onclick: () => edit(() => api.design(i, shown, true)),
      },
      "Start afresh",
    );
    // The colour the photographer chose, else the one the design was drawn in.
    const ownColour = spread.coverColour ?? "";
    const colour = colourField("coverColour", ownColour || spread.madeColour || "#2E2C2A", (c) => edit(() => api.coverColour(i, c)), "The cover's main colour; the design's other colours follow it");
    const photoColour = h(
      "button.quiet.small",
      {
        type: "button",
        name: "photo-colour",
        disabled: !ownColour,
        title: ownColour ? "Give the cover back the colour of its photo" : "Greyed out: the cover already takes its colour from its photo.",
        onclick: () => edit(() => api.coverColour(i, "")),
      },
      "Photo's colour",
    );
    // The lab's cover template, laid over the cover with its spine marked while it is designed.
    const guide = s.album.cover ?? {};
    const spine = guide.spine ?? 0;
    const units = s.settings?.units === "in" ? "in" : "cm";
    const spineRow = slider("Spine", "coverSpine", spine, { min: 0, max: 4, step: 0.05, shown: (v) => `${lengthText(v, units)} ${units}`, tip: "The width of the book's spine, marked on the fold" }, (v) => edit(() => api.coverGuide(v, false, false)));
    const chooseGuide = h(
      "button.quiet.small",
      { type: "button", name: "guide-choose", title: "Lay the lab's cover template over the cover", onclick: () => edit(() => api.coverGuide(spine, true, false)) },
      guide.image ? "Another template…" : "Lab template…",
    );
    const clearGuide = h(
      "button.quiet.small",
      {
        type: "button",
        name: "guide-clear",
        disabled: !guide.image,
        title: guide.image ? "Take the lab's template off the cover" : "Greyed out: no template is laid over the cover.",
        onclick: () => edit(() => api.coverGuide(spine, false, true)),
      },
      "Remove template",
    );
    el.replaceChildren(
      h("label.tool-row", {}, h("span.tool-label", {}, "Names"), names),
      h("label.tool-row", {}, h("span.tool-label", {}, "Date"), date),
      h("div.tool-label", {}, "Design"),
      designs,
      h("div.tool-label", {}, "More designs"),
      groups,
      h("div.tool-label", {}, "Classic"),
      classic,
      h("div.tool-buttons", {}, afresh),
      h("label.tool-row", {}, h("span.tool-label", {}, "Colour"), colour, photoColour),
      spineRow,
      h("div.tool-buttons", {}, chooseGuide, clearGuide),
    );
    watcher?.disconnect();
    watcher = new IntersectionObserver(
      (seen) => {
        for (const e of seen) {
          const g = others.find((o) => o.id === e.target.dataset.group);
          if (e.isIntersecting && g) askPreviews(i, s.album, g.designs, section.refill);
        }
      },
      { rootMargin: "200px" },
    );
    for (const tiles of groups.querySelectorAll("div.tiles[data-group]")) watcher.observe(tiles);
  }

  return { ...section, draw: (s, ctx) => (s.album?.spreads?.[s.current]?.kind === "cover" ? section.draw(s, ctx) : null) };
}
