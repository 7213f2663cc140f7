// The tools panel on the right of the editor: sections for the spread shown (its layout, its
// paper, its words), each drawn from the state by its own module.
import { h } from "../dom.js";
import { layoutSection } from "./tools_layout.js";
import { photoSection } from "./tools_photo.js";
import { paperSection } from "./tools_paper.js";
import { looksSection } from "./tools_looks.js";
import { wordsSection } from "./tools_words.js";
import { pageSection } from "./tools_page.js";
import { coverSection } from "./tools_cover.js";

// Each section: { id, title, draw(state, ctx) → element or null }. `ctx.edit(call)` sends an edit
// and draws the album view it answers; `ctx.go(i)` shows another spread.
const sections = [
  coverSection(),
  photoSection,
  layoutSection,
  paperSection(),
  looksSection(),
  wordsSection(),
  pageSection(),
];

export function toolsPanel(ctx) {
  const el = h("aside.tools", { "aria-label": "Tools" });
  let open = null;
  const draw = (s) => {
    if (!s.album?.spreads?.length) return el.replaceChildren();
    const shown = sections.map((sec) => ({ sec, body: sec.draw(s, ctx) })).filter((x) => x.body);
    el.replaceChildren(
      ...shown.map(({ sec, body }) =>
        h(
          "section.tool-section",
          { "data-section": sec.id },
          h("h2.tool-title", {}, sec.title),
          body,
        ),
      ),
    );
    open = s;
  };
  return { el, draw, last: () => open };
}
