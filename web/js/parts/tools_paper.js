// The "Paper" section of the tools panel: the colour of the spread's pages with colours that suit
// its photos, putting the paper back, one paper on every spread, a printed pattern or a paper
// grain, the colour band under a page, a photo behind the pages, and the flowers and drawings.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { choices, colourField, spreadSection, slider } from "./tool_controls.js";
import { bandPage, colourChoices, colourInput, decorations, ornamentLabel, pageColour, paperLayers, patternImage } from "./paper_words.js";
import { boxPlace } from "./spread.js";
import { paperLayer } from "./spread_view.js";

const pages = [
  { value: "", label: "Both", tip: "Paint both pages." },
  { value: "left", label: "Left", tip: "Paint the left page only." },
  { value: "right", label: "Right", tip: "Paint the right page only." },
];
const percent = (v) => `${Math.round(v * 100)}%`;

// Fetched once for the page: the pattern catalogue (also kept in the state for others).
let patterns = null;
function loadPatterns(then) {
  if (patterns) return;
  patterns = store.get().patterns ?? [];
  if (patterns.length) return;
  api
    .patterns()
    .then((list) => {
      patterns = Array.isArray(list) ? list : [];
      store.set({ patterns });
      then();
    })
    .catch(() => (patterns = null));
}

// Fetched once for the page: the grains the engine offers, [{ name, label }] in its order.
let grains = null;
function loadGrains(then) {
  if (grains) return;
  grains = [];
  api
    .grains()
    .then((list) => {
      grains = Array.isArray(list) ? list : [];
      then();
    })
    .catch(() => (grains = null));
}

// One tile of a pattern, three repeats across, in its colour on the page's paper.
function patternTile(design, colour, paper) {
  return h("span.tile-art", { style: { backgroundColor: colourInput(paper), backgroundImage: patternImage(design, colour), backgroundSize: "33.333% 33.333%" } });
}

// The spread's paper as it will print, small, with the photos' places marked: the canvas shows
// the photos, this shows what lies under and over them, drawn as the canvas draws it.
function paperPreview(spread, album, at) {
  const spec = album.spec;
  const ctx = { album, spread, at, dpi: 24 };
  return h(
    "div.paper-preview",
    { style: { aspectRatio: `${2 * spec.pageWidth} / ${spec.pageHeight}` }, "aria-hidden": "true" },
    paperLayers(spread, spec).map((l) => paperLayer(l, ctx)),
    (spread.boxes ?? []).map((b) => h("div.photo-place", { style: boxPlace(b.area, spec) })),
    h("div.fold"),
  );
}

export function paperSection() {
  let target = "";
  // The colours suggested for the photos of the spread shown, by spread key and photos.
  let suggested = { key: "", colours: null };
  const section = spreadSection("paper", "Paper", "div.paper-tools", fill);

  function fill(el, s) {
    const i = s.current;
    const album = s.album;
    const spread = album.spreads[i];
    const spec = album.spec;
    const edit = (call) => s.ctx.edit(call);
    const paper = pageColour(spread, target || "left");

    // The suggestions come from the service for the spread's photos; drawn again when they arrive.
    const photoKey = `${spread.key}:${(spread.boxes ?? []).map((b) => b.photoId).join(",")}`;
    if (suggested.key !== photoKey) {
      suggested = { key: photoKey, colours: null };
      api
        .spreadColours(i)
        .then((c) => suggested.key === photoKey && ((suggested.colours = c), section.refill()))
        .catch(() => {});
    }
    const swatches = colourChoices(suggested.colours ?? {});
    const colourRow = h(
      "div.swatches",
      {},
      swatches.map((c) =>
        h("button.swatch", {
          type: "button",
          title: `Paint ${target ? `the ${target} page` : "the spread"} ${c}`,
          "aria-label": c,
          "aria-pressed": String(c === paper),
          "data-colour": c,
          style: { background: c },
          onclick: () => edit(() => api.background(i, c, target, false)),
        }),
      ),
      colourField("colour", colourInput(paper), (c) => edit(() => api.background(i, c, target, false)), "Any colour"),
    );

    const shared = !!album.sharedPaper;
    const isCover = spread.kind === "cover";
    const paperButtons = h(
      "div.tool-buttons",
      {},
      h("button.quiet.small", { type: "button", name: "reset", title: "Put back the paper, band and decorations this spread was made with", onclick: () => edit(() => api.backgroundReset(i)) }, "Put back"),
      h(
        "button.quiet.small",
        {
          type: "button",
          name: "shared",
          "aria-pressed": String(shared),
          title: shared ? "Give each spread its own paper back" : isCover ? "Use the cover's paper on every spread" : "Use this paper on every spread but the cover",
          onclick: () => edit(() => api.sharePaper(i, !shared)),
        },
        "Every spread",
      ),
    );

    // Pattern: none or one of the catalogue, in its colour, strength and size.
    loadPatterns(section.refill);
    const pat = spread.pattern;
    const patternLook = (change) => ({ name: pat?.name ?? "dots", colour: pat?.colour ?? "#1A1A1A", opacity: pat?.opacity ?? 0.15, size: pat?.size ?? 0.6, page: pat?.page ?? "", ...change });
    const patternGrid = h(
      "div.tiles.patterns",
      {},
      h("button.tile.none", { type: "button", title: "No pattern", "data-name": "", "aria-pressed": String(!pat), onclick: () => pat && edit(() => api.pattern(i, null, false)) }, "None"),
      (patterns ?? []).map((d) =>
        h(
          "button.tile",
          { type: "button", title: d.label, "data-name": d.name, "aria-pressed": String(pat?.name === d.name), onclick: () => edit(() => api.pattern(i, patternLook({ name: d.name, page: target }), false)) },
          patternTile(d, pat?.colour ?? "#1A1A1A", paper),
        ),
      ),
    );
    const patternMore = pat
      ? [
          h("div.tool-row", {}, h("span.tool-label", {}, "Colour"), colourField("patternColour", colourInput(pat.colour), (c) => edit(() => api.pattern(i, patternLook({ colour: c }), false)), "The pattern's colour")),
          slider("Strength", "patternOpacity", pat.opacity, { min: 0.05, max: 1, step: 0.05, shown: percent }, (v) => edit(() => api.pattern(i, patternLook({ opacity: v }), false))),
          slider("Size", "patternSize", pat.size, { min: 0.1, max: 4, step: 0.1, shown: (v) => `${v.toFixed(1)} in`, tip: "The side of one repeat" }, (v) => edit(() => api.pattern(i, patternLook({ size: v }), false))),
        ]
      : [];

    // Paper grain.
    loadGrains(section.refill);
    const tex = spread.texture;
    const grainLook = (change) => ({ name: tex?.name ?? "paper", strength: tex?.strength ?? 0.5, page: tex?.page ?? "", ...change });
    const grainGrid = h(
      "div.tiles.grains",
      {},
      h("button.tile.none", { type: "button", title: "No grain", "data-name": "", "aria-pressed": String(!tex), onclick: () => tex && edit(() => api.texture(i, null, false)) }, "None"),
      (grains ?? []).map(({ name, label }) =>
        h(
          "button.tile",
          { type: "button", title: label, "data-name": name, "aria-pressed": String(tex?.name === name), onclick: () => edit(() => api.texture(i, grainLook({ name, page: target }), false)) },
          h("img", { src: api.textureTile(name), alt: "", loading: "lazy", style: { backgroundColor: paper } }),
        ),
      ),
    );
    const grainMore = tex ? [slider("Strength", "grainStrength", tex.strength, { min: 0.05, max: 1, step: 0.05, shown: percent }, (v) => edit(() => api.texture(i, grainLook({ strength: v }), false)))] : [];

    // The band under one page.
    const band = bandPage(spread, spec);
    const bandBlock = band ? spread.blocks[0] : null;
    const bandRow = h(
      "div.tool-row",
      {},
      choices(
        "band",
        [
          { value: "", label: "None", tip: "No band" },
          { value: "left", label: "Left", tip: "A colour band under the left page" },
          { value: "right", label: "Right", tip: "A colour band under the right page" },
        ],
        band,
        (page) => edit(() => api.band(i, page, bandBlock?.colour ?? "")),
      ),
      band ? colourField("bandColour", colourInput(bandBlock.colour), (c) => edit(() => api.band(i, band, c)), "The band's colour") : null,
    );

    // A photo of the spread laid behind the pages, blurred and faded.
    const drop = spread.backdrop;
    const dropLook = (change) => ({ photoId: drop?.photoId ?? 0, page: drop?.page ?? "spread", blur: drop?.blur ?? 0.4, fade: drop?.fade ?? 0.55, ...change });
    const ids = [...new Set((spread.boxes ?? []).map((b) => b.photoId))];
    const backdropRow = ids.length
      ? h(
          "div.backdrops",
          {},
          ids.map((id) =>
            h(
              "button.backdrop-photo",
              { type: "button", "data-photo": String(id), title: "Lay this photo behind the pages", "aria-pressed": String(drop?.photoId === id), onclick: () => edit(() => api.backdrop(i, dropLook({ photoId: id }))) },
              h("img", { src: api.thumb(id), alt: "", loading: "lazy" }),
            ),
          ),
        )
      : h("p.quiet.tool-note", {}, "Put photos on this spread to lay one behind it.");
    const backdropMore = drop
      ? [
          choices(
            "backdropPage",
            [
              { value: "spread", label: "Both", tip: "Behind both pages" },
              { value: "left", label: "Left" },
              { value: "right", label: "Right" },
            ],
            drop.page,
            (page) => edit(() => api.backdrop(i, dropLook({ page }))),
          ),
          slider("Blur", "backdropBlur", drop.blur, { min: 0, max: 1, step: 0.05, shown: percent }, (v) => edit(() => api.backdrop(i, dropLook({ blur: v })))),
          slider("Fade", "backdropFade", drop.fade, { min: 0, max: 0.95, step: 0.05, shown: percent }, (v) => edit(() => api.backdrop(i, dropLook({ fade: v })))),
          h("div.tool-buttons", {}, h("button.quiet.small", { type: "button", name: "backdropOff", onclick: () => edit(() => api.backdrop(i, null)) }, "Take the photo away")),
        ]
      : [];

    // Flowers, drawings and free colour panels, each part taken off as a whole.
    const parts = decorations(spread, spec);
    const made = spread.made?.ornaments?.length ?? 0;
    const hasOrnaments = (spread.ornaments ?? []).length > 0;
    const decorationRows =
      parts.length || made
        ? [
            h("h3.tool-sub", {}, "Flowers and drawings"),
            h(
              "ul.parts",
              {},
              parts.map((p) =>
                h(
                  "li.part",
                  { "data-kind": p.kind, "data-index": String(p.index) },
                  p.kind === "ornament" ? h("img", { src: api.ornamentPicture(p.name), alt: "" }) : h("span.part-colour", { style: { background: colourInput(p.colour) } }),
                  h("span.part-name", {}, p.kind === "ornament" ? ornamentLabel(p.name) : "Colour panel", p.count > 1 ? h("span.quiet", {}, ` and ${p.count - 1} more`) : null),
                  h(
                    "button.quiet.small.remove",
                    {
                      type: "button",
                      title: "Take this off the page",
                      onclick: () =>
                        edit(() =>
                          api.removePart(i, p.kind, p.index).catch((err) => {
                            // This refusal comes as plain text, not the usual answer.
                            if (err.status === 400) throw new Error("That is no longer on the page.");
                            throw err;
                          }),
                        ),
                    },
                    "Remove",
                  ),
                ),
              ),
            ),
            h(
              "div.tool-buttons",
              {},
              h("button.quiet.small", { type: "button", name: "clearOrnaments", disabled: !hasOrnaments, title: hasOrnaments ? "Take every flower and drawing off this spread" : "Greyed out: this spread has no flowers or drawings.", onclick: () => edit(() => api.clearOrnaments(i)) }, "Remove all"),
              h("button.quiet.small", { type: "button", name: "restoreOrnaments", disabled: !made, title: made ? "Put back the flowers and drawings this spread was made with" : "Greyed out: this spread was made without flowers or drawings.", onclick: () => edit(() => api.restoreOrnaments(i)) }, "Put them back"),
            ),
          ]
        : [];

    el.replaceChildren(
      paperPreview(spread, album, i),
      h("div.tool-row", { title: "The pages the colour, pattern and grain go on" }, h("span.tool-label", {}, "Pages"), choices("page", pages, target, (v) => ((target = v), section.refill()))),
      h("h3.tool-sub", {}, "Colour"),
      colourRow,
      paperButtons,
      h("h3.tool-sub", {}, "Pattern"),
      patternGrid,
      ...patternMore,
      h("h3.tool-sub", {}, "Grain"),
      grainGrid,
      ...grainMore,
      h("h3.tool-sub", {}, "Colour band"),
      bandRow,
      h("h3.tool-sub", {}, "Photo behind"),
      backdropRow,
      ...backdropMore,
      ...decorationRows,
    );
  }

  return section;
}

// The "background" action of the shortcut table: the Paper section brought into view.
export function paperActions() {
  return {
    background: () => {
      const el = document.querySelector('.tools [data-section="paper"]');
      if (!el) return say("Open a spread to change its background.");
      el.scrollIntoView({ block: "start", behavior: "smooth" });
      el.querySelector("button.swatch")?.focus();
    },
  };
}
