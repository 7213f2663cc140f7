// The Layout section of the tools panel for the spread shown: the layouts that fit it, shuffles of
// the spread and of each page, swapping and mirroring, the spread's own spacing, its earlier looks
// and the photographer's saved layouts. Every change goes through the editor's `edit`, which draws
// the album view the service answers.
import { h, ask } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { lengthText, lengthIn } from "../units.js";
import { preferences } from "../preferences.js";
import { keysOf, keyLabel } from "../keymap.js";

// ---- pure pieces ----

// Areas in inches on a spread as fractions of the spread (x and width of twice the page width,
// y and height of the page height): the form saved layouts keep, and what the drawings take.
export function fractionsOf(areas, spec) {
  const w = 2 * spec.pageWidth;
  const ht = spec.pageHeight;
  if (!(w > 0 && ht > 0)) return [];
  return (areas ?? []).map((a) => ({ x: a.x / w, y: a.y / ht, width: a.width / w, height: a.height / ht }));
}

// The frames a spread shows: its photo boxes, then its empty drawn boxes.
export function framesOfSpread(spread, spec) {
  const boxes = (spread?.boxes ?? []).map((b) => b.area);
  return { photos: fractionsOf(boxes, spec), empty: fractionsOf(spread?.slots ?? [], spec) };
}

// The saved layouts that can take a spread's photos: a layout with fewer boxes than the spread has
// photos is refused by the service, so it is left out and only counted. The service's order
// (exact count first, newest first) stands.
export function fittingDesigns(list, photos) {
  const all = Array.isArray(list) ? list : [];
  const fits = all.filter((d) => (d.frames?.length ?? 0) >= photos);
  return { fits, fewer: all.length - fits.length };
}

const twoDigits = (n) => String(n).padStart(2, "0");
// The earlier looks of GET …/past as rows: the change that made each, its time and its photos.
export function pastRows(list, now = new Date()) {
  return (Array.isArray(list) ? list : []).map((p) => {
    const t = new Date(p.at);
    let time = "";
    if (!Number.isNaN(t.getTime())) {
      time = `${twoDigits(t.getHours())}:${twoDigits(t.getMinutes())}`;
      if (t.toDateString() !== now.toDateString()) time = `${t.toLocaleDateString(undefined, { day: "numeric", month: "short" })} ${time}`;
    }
    const n = Number(p.photos) || 0;
    return { step: p.step, label: p.label || "A change", time, photos: n === 1 ? "1 photo" : `${n} photos` };
  });
}

// The spacing a spread shows: its own when it has one, else the album's on both pages.
export function spacingShown(spread, spec) {
  const page = (p) => ({ margin: Number(p?.margin) || 0, gap: Number(p?.gap) || 0, fill: !!p?.fill });
  if (spread?.spacing) return { own: true, left: page(spread.spacing.left), right: page(spread.spacing.right) };
  const album = page(spec);
  return { own: false, left: album, right: { ...album } };
}

// The body of POST …/spacing after one value of one page changed; the other page keeps its value.
export function spacingBody(shown, page, key, value) {
  const next = { left: { ...shown.left }, right: { ...shown.right } };
  next[page][key] = value;
  if (key === "fill" && value) next[page].margin = 0;
  return { left: next.left, right: next.right, reset: false, continuing: false };
}

// Which pages of a spread take photos: an opening page only its right, a closing page only its left.
export function usablePages(spread) {
  if (spread?.kind === "opening") return { left: false, right: true };
  if (spread?.kind === "closing") return { left: true, right: false };
  return { left: true, right: true };
}

// ---- the actions (keys and buttons run the same ones) ----

const shownIndex = () => store.get().current ?? 0;
const shownSpread = () => store.get().album?.spreads?.[shownIndex()];

// Open parts of the section and what the service last answered for them; one editor shows at a
// time, so the section keeps them here across the panel's redraws.
const ui = {
  choices: false,
  past: false,
  mine: false,
  layouts: null,
  layoutsFor: null,
  pastList: null,
  pastFor: null,
  designs: null,
  designsFor: null,
  renaming: "",
  asked: { layouts: 0, past: 0, designs: 0 },
  refresh: () => {},
};

export function layoutActions({ edit }) {
  const at = shownIndex;
  return {
    shuffle: () => edit(() => api.shuffle(at(), 1)),
    previousLayout: () => edit(() => api.shuffle(at(), -1)),
    leftPageNext: () => edit(() => api.pageShuffle(at(), "left", 1)),
    leftPagePrevious: () => edit(() => api.pageShuffle(at(), "left", -1)),
    rightPageNext: () => edit(() => api.pageShuffle(at(), "right", 1)),
    rightPagePrevious: () => edit(() => api.pageShuffle(at(), "right", -1)),
    swapPages: () => edit(() => api.flipSpread(at())),
    flipLeftPage: () => edit(() => api.flipPage(at(), "left")),
    flipRightPage: () => edit(() => api.flipPage(at(), "right")),
    mixUp: () => edit(() => api.mixUp(at())),
    fit: () => edit(() => api.fitPicked(at(), store.get().picked ?? [])),
    layouts: () => {
      ui.choices = !ui.choices;
      ui.refresh();
      if (ui.choices) document.querySelector('.tools [data-part="choices"]')?.scrollIntoView?.({ block: "nearest" });
    },
  };
}

// ---- the section ----

// A small drawing of a spread's frames: the pages, the fold, photo boxes and empty boxes.
function drawing(frames, spec, { empty = [] } = {}) {
  const pc = (v) => `${(100 * v).toFixed(2)}%`;
  const place = (f) => ({ left: pc(f.x), top: pc(f.y), width: pc(f.width), height: pc(f.height) });
  return h(
    "div.lay-drawing",
    { style: { aspectRatio: `${2 * spec.pageWidth} / ${spec.pageHeight}` }, "aria-hidden": "true" },
    h("span.lay-fold"),
    frames.map((f) => h("span.lay-frame", { style: place(f) })),
    empty.map((f) => h("span.lay-frame.empty", { style: place(f) })),
  );
}

const button = (label, props) => h("button.quiet.small", { type: "button", ...props }, label);

// A control's tip with the keys the photographer gave its action, when it has any.
function tip(text, keys, id) {
  const own = keys.get(id) ?? [];
  return own.length ? `${text} (${own.map((k) => keyLabel(k)).join(", ")})` : text;
}

function foldButton(part, label, title) {
  return h(
    "button.lay-open",
    {
      type: "button",
      title,
      "aria-expanded": String(ui[part]),
      onclick: () => {
        ui[part] = !ui[part];
        // Opened again, a part asks afresh: saved layouts may have changed in another album.
        if (ui[part]) Object.assign(ui, { choices: { layoutsAsked: null }, past: { pastAsked: null }, mine: { designsFor: null } }[part]);
        ui.refresh();
      },
    },
    h("span", {}, label),
    h("span.quiet", { "aria-hidden": "true" }, ui[part] ? "▾" : "▸"),
  );
}

export const layoutSection = {
  id: "layout",
  title: "Layout",
  // The cover has its own design tools and no layouts to choose from.
  draw(s, ctx) {
    if (s.album?.spreads?.[s.current]?.kind === "cover") return null;
    const el = sectionOf(ctx);
    el.update(s);
    return el.root;
  },
};

const made = new WeakMap();
function sectionOf(ctx) {
  if (!made.has(ctx)) made.set(ctx, buildSection(ctx));
  return made.get(ctx);
}

function buildSection(ctx) {
  const root = h("div.lay");
  const act = layoutActions(ctx);
  const nameInput = h("input.lay-name", { type: "text", placeholder: "Name (optional)", maxLength: 80, "aria-label": "Name of the saved layout" });
  const renameInput = h("input.lay-name", { type: "text", maxLength: 80, "aria-label": "New name" });
  let last = null;

  const fetchInto = async (part, key, call, into) => {
    const mine = ++ui.asked[part];
    try {
      const answer = await call();
      if (mine !== ui.asked[part]) return;
      ui[into] = answer;
    } catch (err) {
      if (mine !== ui.asked[part]) return;
      ui[into] = { error: err.message };
    }
    ui[`${into}For`] = key;
    if (last) update(last);
  };

  const designsCall = (call) => async () => {
    const answer = await ctx.edit(call);
    // Rename and delete answer the list; save and update answer the one layout, so the list is asked again.
    if (Array.isArray(answer)) {
      ui.designs = answer;
      ui.designsFor = boxesNow();
    } else if (answer) {
      ui.designsFor = null;
    }
    update(last);
    return answer;
  };
  const boxesNow = () => shownSpread()?.boxes?.length ?? 0;

  function update(s) {
    last = s;
    const album = s.album;
    const spread = album?.spreads?.[s.current];
    if (!spread) return root.replaceChildren();
    const spec = album.spec;
    const i = s.current;
    const units = s.settings?.units ?? "cm";
    const photos = spread.boxes?.length ?? 0;
    const empty = photos === 0;
    const noPhotos = empty ? "Put photos on this spread first." : undefined;
    const pages = usablePages(spread);
    const picked = s.picked ?? [];
    const active = root.contains(document.activeElement) ? document.activeElement : null;
    const keys = keysOf(preferences.read("shortcuts", {}));

    // Each open part asks again only when what it shows changed; answers to older asks are dropped.
    if (ui.choices && (ui.layoutsAsked?.album !== album || ui.layoutsAsked?.i !== i)) {
      ui.layoutsAsked = { album, i };
      fetchInto("layouts", { album, i }, () => api.layouts(i), "layouts");
    }
    if (ui.past && (ui.pastAsked?.album !== album || ui.pastAsked?.i !== i)) {
      ui.pastAsked = { album, i };
      fetchInto("past", { album, i }, () => api.pastLooks(i), "pastList");
    }
    if (ui.mine && ui.designsFor !== photos && ui.designsAsked !== photos) {
      ui.designsAsked = photos;
      fetchInto("designs", photos, () => api.designs(photos), "designs").then(() => (ui.designsAsked = null));
    }

    const pageRow = (page, label) => {
      const off = !pages[page] ? `This page takes no photos.` : noPhotos;
      const cap = page[0].toUpperCase() + page.slice(1);
      return h(
        "div.lay-row",
        {},
        h("span.lay-label", {}, label),
        button("‹", { title: off ?? tip(`The ${page} page's layout before`, keys, `${page}PagePrevious`), "aria-label": `${cap} page: previous layout`, disabled: !!off, onclick: act[`${page}PagePrevious`] }),
        button("›", { title: off ?? tip(`Another layout for the ${page} page`, keys, `${page}PageNext`), "aria-label": `${cap} page: next layout`, disabled: !!off, onclick: act[`${page}PageNext`] }),
        button("Mirror", { title: off ?? tip(`Mirror the ${page} page's layout`, keys, `flip${cap}Page`), "aria-label": `Mirror the ${page} page`, disabled: !!off, onclick: act[`flip${cap}Page`] }),
      );
    };

    const spacing = spacingShown(spread, spec);
    // The slider moves in the photographer's units: tenths of a centimetre or hundredths of an inch.
    const perInch = units === "in" ? 1 : 2.54;
    const slider = (page, key, most, label) =>
      h(
        "label.lay-slider",
        {},
        h("span", {}, label),
        h("input", {
          type: "range",
          min: "0",
          max: lengthText(most, units),
          step: units === "in" ? "0.01" : "0.1",
          value: lengthText(spacing[page][key], units),
          disabled: key === "margin" && spacing[page].fill,
          "aria-label": `${page === "left" ? "Left" : "Right"} page ${label.toLowerCase()}`,
          "data-spacing": `${page}.${key}`,
          oninput: (e) => (e.target.parentElement.querySelector("output").textContent = `${lengthText(Number(e.target.value) / perInch, units)} ${units}`),
          // One undo step for each setting let go of, not one for each step the slider passed.
          onchange: (e) => ctx.edit(() => api.spreadSpacing(i, spacingBody(spacing, page, key, lengthIn(e.target.value, units, most)))),
        }),
        h("output", {}, `${lengthText(spacing[page][key], units)} ${units}`),
      );
    const spacingPage = (page) =>
      h(
        "div.lay-page",
        {},
        h("div.lay-label", {}, page === "left" ? "Left page" : "Right page"),
        slider(page, "margin", 2, "Margin"),
        slider(page, "gap", 1, "Gap"),
        h(
          "label.lay-check",
          {},
          h("input", {
            type: "checkbox",
            checked: spacing[page].fill,
            "data-spacing": `${page}.fill`,
            onchange: (e) => ctx.edit(() => api.spreadSpacing(i, spacingBody(spacing, page, "fill", e.target.checked))),
          }),
          "Photos to the page's edge",
        ),
      );

    const choices = () => {
      const answer = ui.layouts;
      if (!answer || ui.layoutsFor?.i !== i) return h("p.quiet.lay-note", {}, "Finding the layouts that fit…");
      if (answer.error) return h("p.quiet.lay-note", {}, answer.error);
      const list = answer.layouts ?? [];
      if (!list.length) return h("p.quiet.lay-note", {}, "No layouts fit the photos on this spread.");
      // A look put back from earlier leaves the service's mark on the first choice; a choice is
      // marked only when the spread wears its name.
      const on = list[answer.shown]?.name === spread.layoutName ? answer.shown : -1;
      return h(
        "div.lay-choices",
        {},
        list.map((v, n) =>
          h(
            "button.lay-choice",
            {
              type: "button",
              className: `lay-choice${n === on ? " on" : ""}`,
              title: v.kind === "decorative" ? `${v.name} (with decorations)` : v.name,
              "aria-current": n === on ? "true" : undefined,
              "data-choice": String(n),
              onclick: () => ctx.edit(() => api.chooseLayout(i, n)),
            },
            drawing(framesOfSpread(v.spread, spec).photos, spec, { empty: framesOfSpread(v.spread, spec).empty }),
            h("span.lay-choice-name", {}, v.name),
          ),
        ),
      );
    };

    const past = () => {
      const list = ui.pastList;
      if (!list || ui.pastListFor?.i !== i) return h("p.quiet.lay-note", {}, "Looking back…");
      if (list.error) return h("p.quiet.lay-note", {}, list.error);
      const rows = pastRows(list);
      if (!rows.length) return h("p.quiet.lay-note", {}, "This spread hasn't changed since the album opened.");
      return h(
        "ol.lay-past",
        {},
        rows.map((r) =>
          h(
            "li",
            {},
            h(
              "button.lay-look",
              { type: "button", title: "Put the spread back as it was before this change", "data-step": String(r.step), onclick: () => ctx.edit(() => api.restoreLook(i, r.step)) },
              h("span.lay-look-label", {}, `Before “${r.label}”`),
              h("span.quiet", {}, `${r.time} · ${r.photos}`),
            ),
          ),
        ),
      );
    };

    const mine = () => {
      const frames = photos + (spread.slots?.length ?? 0);
      const save = h(
        "form.lay-save",
        {
          onsubmit: (e) => {
            e.preventDefault();
            designsCall(() => api.saveDesign(i, nameInput.value))().then((d) => {
              if (d?.id) nameInput.value = "";
            });
          },
        },
        nameInput,
        h("button.quiet.small", { type: "submit", disabled: frames === 0, title: frames === 0 ? "This spread has no boxes to save." : "Keep this spread's boxes as one of your layouts" }, "Save"),
      );
      const list = ui.designs;
      let body;
      if (!list || ui.designsFor !== photos) body = h("p.quiet.lay-note", {}, "Reading your layouts…");
      else if (list.error) body = h("p.quiet.lay-note", {}, list.error);
      else {
        const { fits, fewer } = fittingDesigns(list, photos);
        const withCount = `?count=${photos}`;
        body = h(
          "div",
          {},
          fits.length === 0 ? h("p.quiet.lay-note", {}, list.length ? "None of your layouts has room for this spread's photos." : "Layouts you save show here, ready for any spread.") : null,
          h(
            "ul.lay-designs",
            {},
            fits.map((d) =>
              h(
                "li.lay-design",
                { "data-design": d.id },
                h("button.lay-use", { type: "button", title: `Use “${d.name}” on this spread`, onclick: () => ctx.edit(() => api.applyDesign(i, d.id)) }, drawing(d.frames ?? [], spec)),
                h(
                  "div.lay-design-side",
                  {},
                  ui.renaming === d.id
                    ? h(
                        "form.lay-rename",
                        {
                          onsubmit: (e) => {
                            e.preventDefault();
                            designsCall(() => api.renameDesign(d.id, renameInput.value, withCount))().then(() => {
                              ui.renaming = "";
                              update(last);
                            });
                          },
                        },
                        renameInput,
                        h("button.quiet.small", { type: "submit" }, "OK"),
                      )
                    : h("span.lay-design-name", { title: d.name }, d.name),
                  h(
                    "div.lay-design-tools",
                    {},
                    h("button.link", { type: "button", title: "Give this saved layout the boxes of the spread shown", onclick: designsCall(() => api.updateDesign(i, d.id)), disabled: frames === 0 }, "Update"),
                    h(
                      "button.link",
                      {
                        type: "button",
                        onclick: () => {
                          ui.renaming = ui.renaming === d.id ? "" : d.id;
                          renameInput.value = d.name;
                          update(last);
                          if (ui.renaming) renameInput.focus();
                        },
                      },
                      ui.renaming === d.id ? "Cancel" : "Rename",
                    ),
                    h(
                      "button.link",
                      {
                        type: "button",
                        onclick: async () => {
                          const sure = await ask({ title: "Delete this layout?", message: `“${d.name}” will no longer be offered for any album.`, actions: [{ label: "Delete", value: true }] });
                          if (sure) designsCall(() => api.deleteDesign(d.id, withCount))();
                        },
                      },
                      "Delete",
                    ),
                  ),
                ),
              ),
            ),
          ),
          fewer ? h("p.quiet.lay-note", {}, fewer === 1 ? "1 of your layouts holds fewer photos than this spread." : `${fewer} of your layouts hold fewer photos than this spread.`) : null,
        );
      }
      return h("div", {}, save, body);
    };

    root.replaceChildren(
      h("div.lay-now", {}, h("span.quiet", {}, "Now"), h("span.lay-now-name", { title: spread.layoutName }, spread.layoutName || "—")),
      h(
        "div.lay-row",
        {},
        button("‹ Previous", { title: noPhotos ?? tip("Go back to the layout before", keys, "previousLayout"), disabled: empty, onclick: act.previousLayout }),
        h("button.primary.small.lay-grow", { type: "button", title: noPhotos ?? tip("Try another layout for this spread", keys, "shuffle"), disabled: empty, onclick: act.shuffle }, "Shuffle ›"),
      ),
      pageRow("left", "Left page"),
      pageRow("right", "Right page"),
      h(
        "div.lay-grid2",
        {},
        button("Swap pages", { title: noPhotos ?? tip("Swap the left and right pages", keys, "swapPages"), disabled: empty, onclick: act.swapPages }),
        button("Mix up photos", { title: noPhotos ?? tip("Shuffle the photos among boxes of the same shape", keys, "mixUp"), disabled: empty, onclick: act.mixUp }),
        button("Fit picked", { title: tip(picked.length < 2 ? "Pick two photos or more to fit them to the page" : "Fit the picked photos to the page", keys, "fit"), disabled: picked.length < 2, onclick: act.fit }),
        button("Reset layout", { title: noPhotos ?? "Lay the spread out afresh from its photos, with the album's spacing", disabled: empty, onclick: () => ctx.edit(() => api.resetLayout(i)) }),
      ),
      h("div", { "data-part": "choices" }, foldButton("choices", "Choose a layout", tip("The layouts that fit this spread's photos", keys, "layouts")), ui.choices ? choices() : null),
      h("div", { "data-part": "mine" }, foldButton("mine", "Your layouts"), ui.mine ? mine() : null),
      h(
        "div",
        { "data-part": "spacing" },
        h("div.lay-label.lay-head", {}, "Spacing on this spread", h("span.quiet", {}, spacing.own ? "its own" : "as the album")),
        h("div.lay-pages", {}, spacingPage("left"), spacingPage("right")),
        button("Use the album's spacing", {
          title: spacing.own ? "Drop this spread's own spacing" : "This spread already uses the album's spacing.",
          disabled: !spacing.own,
          onclick: () => ctx.edit(() => api.spreadSpacing(i, { reset: true })),
        }),
      ),
      h("div", { "data-part": "past" }, foldButton("past", "Earlier looks"), ui.past ? past() : null),
    );
    // The panel puts the section back after each redraw; whatever had the keyboard keeps it.
    const again = active?.dataset?.spacing ? root.querySelector(`[data-spacing="${active.dataset.spacing}"]`) : active === nameInput || active === renameInput ? active : null;
    if (again) queueMicrotask(() => again.isConnected && document.activeElement !== again && again.focus());
  }

  ui.refresh = () => last && update(last);
  return { root, update };
}
