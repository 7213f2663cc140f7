// The "Page" section of the tools panel: what kind of page the spread shown is (an ordinary
// spread, the opening page or the closing page), the album's cover, and its closing page.
import { h } from "../dom.js";
import { api } from "../api.js";
import { choices, spreadSection } from "./tool_controls.js";
import { pageKinds, shownAfterCover } from "./paper_words.js";

export function pageSection() {
  const section = spreadSection("page", "Page", "div.page-tools", fill);

  function fill(el, s) {
    const { ctx, current: i, album } = s;
    const spreads = album.spreads;
    const spread = spreads[i];
    const isCover = spread.kind === "cover";
    const hasCover = spreads[0]?.kind === "cover";
    const endsClosing = spreads.at(-1)?.kind === "closing";

    const kind = choices(
      "kind",
      pageKinds.map((k) => ({ value: k.kind, label: k.label, tip: k.tip })),
      isCover ? null : spread.kind ?? "",
      (k) => ctx.edit(() => api.pageKind(i, k)),
      { disabled: isCover ? "Greyed out: the cover stays the cover. Take it off below instead." : "" },
    );

    const cover = hasCover
      ? h(
          "button.quiet.small",
          {
            type: "button",
            name: "cover",
            title: spreads.length > 1 ? "Take the cover off the album" : "Greyed out: an album needs at least one spread.",
            disabled: spreads.length <= 1,
            onclick: async () => (await ctx.edit(() => api.cover(false))) && ctx.go(shownAfterCover(i, false)),
          },
          "Take the cover off",
        )
      : h(
          "button.quiet.small",
          { type: "button", name: "cover", title: "Put a designed cover before the first spread", onclick: async () => (await ctx.edit(() => api.cover(true))) && ctx.go(shownAfterCover(i, true)) },
          "Add a cover",
        );

    const closing = h(
      "button.quiet.small",
      {
        type: "button",
        name: "closing",
        disabled: endsClosing,
        title: endsClosing ? "Greyed out: this album already ends with a closing page." : "Add a closing page with a thank-you after the last spread",
        onclick: async () => {
          const answer = await ctx.edit(() => api.closingPage());
          if (answer?.spreads) ctx.go(answer.spreads.length - 1);
        },
      },
      "Add a closing page",
    );

    el.replaceChildren(
      h("div.tool-row", {}, kind),
      h("p.quiet.tool-note", {}, isCover ? "This is the album's cover." : (pageKinds.find((k) => k.kind === (spread.kind ?? ""))?.tip ?? "")),
      h("h3.tool-sub", {}, "The album"),
      h("div.tool-buttons", {}, cover, closing),
    );
  }

  return section;
}
