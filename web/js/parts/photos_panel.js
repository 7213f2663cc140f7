// The photos panel on the editor's left: the shoot's photos sorted, filtered, starred, hidden and
// grouped (kept per photo folder), with the history of changes as a second tab.
import { escapeCloses, h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { facesAnalysed, greyedOut, readSortKey, sortMenu, sortPhotos } from "./sorts.js";
import { applyFilters, filterSections, matchNames, passesStars, pastedNames, starChoices, stillOffered, togetherAllowed } from "./filters.js";
import { historyPanel } from "./history.js";
import { editButton, trayPicked, trayPress } from "./tray_drop.js";

const thumbSizes = [
  { name: "Small", px: 72 },
  { name: "Medium", px: 104 },
  { name: "Large", px: 150 },
];

export function photosPanel() {
  const el = h("aside.photos");
  const history = historyPanel();
  const stored = readSortKey(preferences.read("traySort", "time"), preferences.read("traySortDown", false));
  const local = {
    tab: "photos",
    sort: sortMenu.some((s) => s.key === stored.key) ? stored.key : "time",
    down: !!stored.down,
    chosen: [],
    stars: "",
    group: "",
    filtersOpen: false,
    size: Math.min(220, Math.max(48, Number(preferences.read("thumbSize", 104)) || 104)),
    names: !!preferences.read("trayNames", false),
  };
  let last = null;

  const folderKey = (what) => `${what}:${last?.folder ?? ""}`;
  const readList = (what) => {
    const v = preferences.read(folderKey(what), []);
    return Array.isArray(v) ? v : [];
  };
  const toggleIn = (what, name) => {
    const list = readList(what);
    const at = list.indexOf(name);
    if (at >= 0) list.splice(at, 1);
    else list.push(name);
    preferences.write(folderKey(what), list);
    draw();
  };
  const groups = () => {
    const g = preferences.read(folderKey("groups"), {});
    return g && typeof g === "object" && !Array.isArray(g) ? g : {};
  };

  function context(s) {
    const album = s.album;
    const usedCount = new Map();
    const placedPeople = new Set();
    const byId = new Map((s.photos ?? []).map((p) => [p.id, p]));
    for (const sp of album?.spreads ?? []) for (const b of sp.boxes ?? []) usedCount.set(b.photoId, (usedCount.get(b.photoId) ?? 0) + 1);
    for (const id of usedCount.keys()) for (const n of byId.get(id)?.people ?? []) placedPeople.add(n);
    const people = Array.isArray(s.people) ? s.people : s.people?.people ?? [];
    const missing = new Set(people.map((p) => p.number).filter((n) => !placedPeople.has(n)));
    const shown = album?.spreads?.[s.current ?? 0];
    const spreadTimes = (shown?.boxes ?? []).map((b) => byId.get(b.photoId)).filter((p) => p?.hasTime).map((p) => Date.parse(p.takenAt));
    const moments = Array.isArray(s.moments) ? s.moments : s.moments?.moments ?? [];
    return { albumOpen: !!album, usedCount, people, missingPeople: missing, spreadTimes, moments, hidden: new Set(readList("hidden")), box: s.selectedBox ?? null };
  }

  function photosTab(s) {
    const photos = s.photos ?? [];
    const ctx = context(s);
    const sections = filterSections(photos, ctx);
    local.chosen = stillOffered(local.chosen, sections);
    const starred = new Set(readList("stars"));
    const group = groups()[local.group];
    let shown = applyFilters(photos, local.chosen, sections, ctx.hidden).filter((p) => passesStars(p, local.stars));
    if (group) shown = shown.filter((p) => group.includes(p.name));
    const usedIds = [...ctx.usedCount.keys()];
    const analysed = facesAnalysed(photos);
    shown = sortPhotos(shown, local.sort, local.down, usedIds);
    const sortNow = sortMenu.find((m) => m.key === local.sort);

    const sortSelect = h(
      "select.sort",
      { name: "sort", "aria-label": "Sort", onchange: (e) => ((local.sort = e.target.value), preferences.write("traySort", local.sort), draw()) },
      sortMenu.map((m) => {
        const why = greyedOut(photos, m.key, usedIds, analysed);
        return h("option", { value: m.key, selected: m.key === local.sort, disabled: !!why && m.key !== local.sort, title: why }, m.name);
      }),
    );
    const direction = sortNow.first
      ? h("button.quiet.small.direction", { type: "button", title: "Turn the order round", onclick: () => ((local.down = !local.down), preferences.write("traySortDown", local.down), draw()) }, local.down ? sortNow.second : sortNow.first)
      : null;
    const starSelect = h("select.stars", { name: "stars", "aria-label": "Stars and labels", onchange: (e) => ((local.stars = e.target.value), draw()) }, starChoices.map((c) => h("option", { value: c.key, selected: c.key === local.stars }, c.label)));
    const groupSelect = h(
      "select.group",
      {
        name: "group",
        "aria-label": "Group",
        onchange: (e) => {
          if (e.target.value === "\u0000new") return newGroup(photos);
          local.group = e.target.value;
          draw();
        },
      },
      h("option", { value: "" }, "All photos"),
      Object.keys(groups()).map((g) => h("option", { value: g, selected: g === local.group }, g)),
      h("option", { value: "\u0000new" }, "New group…"),
    );
    const filterButton = h("button.quiet.small.filters-button", { type: "button", "aria-expanded": String(local.filtersOpen), onclick: () => ((local.filtersOpen = !local.filtersOpen), draw()) }, local.filtersOpen ? "Hide filters" : "Filters");
    const filters = local.filtersOpen
      ? h(
          "div.filters",
          {},
          sections.map((sec) =>
            h(
              "section.filter-section",
              { "data-section": sec.key },
              h("h3", {}, sec.label),
              h(
                "div.chips",
                {},
                sec.options.map((o) => {
                  const on = local.chosen.includes(o.key);
                  const blocked = o.key === "who:together" && !togetherAllowed(local.chosen);
                  return h(
                    "button.chip",
                    {
                      type: "button",
                      className: on ? "chip on" : "chip",
                      disabled: blocked,
                      "data-key": o.key,
                      onclick: () => ((local.chosen = on ? local.chosen.filter((k) => k !== o.key) : [...local.chosen, o.key]), draw()),
                    },
                    o.label,
                    o.count ? h("span.n", {}, String(o.count)) : null,
                  );
                }),
              ),
            ),
          ),
          local.chosen.length ? h("button.link", { type: "button", onclick: () => ((local.chosen = []), draw()) }, "Clear filters") : null,
        )
      : null;

    const tray = h(
      "div.tray",
      { style: { gridTemplateColumns: `repeat(auto-fill, minmax(${local.size}px, 1fr))` } },
      shown.map((p) => {
        const used = ctx.usedCount.has(p.id);
        const star = starred.has(p.name);
        const hidden = ctx.hidden.has(p.name);
        return h(
          "div.thumb",
          { className: `thumb${used ? " used" : ""}${star ? " starred" : ""}${trayPicked(p.id) ? " picked" : ""}`, title: p.name ?? "", "data-id": String(p.id), onpointerdown: (e) => trayPress(e, p.id) },
          h("img", { src: api.thumb(p.id), alt: "", loading: "lazy", draggable: false }),
          h("button.mark.star", { type: "button", title: star ? "Take the star off" : "Star this photo", "aria-label": "Star", onclick: () => toggleIn("stars", p.name) }, star ? "★" : "☆"),
          h("button.mark.hide", { type: "button", title: hidden ? "Show this photo again" : "Hide this photo", "aria-label": hidden ? "Show" : "Hide", onclick: () => toggleIn("hidden", p.name) }, hidden ? "Show" : "Hide"),
          editButton(p),
          local.names ? h("span.thumb-name", {}, p.name) : null,
        );
      }),
    );
    return [
      h("div.panel-tools", {}, sortSelect, direction),
      h("div.panel-tools", {}, starSelect, groupSelect),
      h("div.panel-tools", {}, filterButton, local.chosen.length ? h("span.quiet.small-note", {}, `${local.chosen.length} chosen`) : null),
      filters,
      h(
        "div.panel-count",
        {},
        h("span", {}, shown.length === photos.length ? `${photos.length} photos` : `${shown.length} of ${photos.length} photos`),
        h("input.size", { type: "range", min: "48", max: "220", value: String(local.size), "aria-label": "Thumbnail size", title: thumbSizes.map((t) => `${t.name} ${t.px}`).join(" · "), oninput: (e) => ((local.size = Number(e.target.value)), preferences.write("thumbSize", local.size), (tray.style.gridTemplateColumns = `repeat(auto-fill, minmax(${local.size}px, 1fr))`)) }),
      ),
      tray,
    ];
  }

  function newGroup(photos) {
    const form = { name: "", list: "" };
    const back = h("div.dialog-back");
    const stopEscape = escapeCloses(back, () => close());
    const close = () => (stopEscape(), back.remove(), draw());
    back.append(
      h(
        "form.dialog",
        {
          role: "dialog",
          "aria-label": "New group",
          onsubmit: (e) => {
            e.preventDefault();
            const name = form.name.trim();
            if (!name) return;
            const names = pastedNames(form.list);
            const { found, hits, listed } = matchNames(photos, names);
            const all = groups();
            all[name] = found;
            preferences.write(folderKey("groups"), all);
            local.group = name;
            if (listed) say(`Found ${hits} of ${listed} names for the group “${name}”.`);
            close();
          },
        },
        h("h2", {}, "New group"),
        h("label.field", {}, h("span", {}, "Name"), h("input", { name: "groupName", oninput: (e) => (form.name = e.target.value) })),
        h("label.field", {}, h("span", {}, "File names (optional)"), h("textarea", { name: "groupList", rows: 5, placeholder: "IMG_1001, IMG_1002…", oninput: (e) => (form.list = e.target.value) })),
        h("div.actions", {}, h("button.quiet", { type: "button", onclick: close }, "Cancel"), h("button.primary", { type: "submit" }, "Make group")),
      ),
    );
    document.body.append(back);
    back.querySelector("input")?.focus();
  }

  function draw() {
    const s = last;
    if (!s) return;
    const scroll = el.querySelector(".tray")?.scrollTop ?? 0;
    const tabs = h(
      "div.tabs",
      { role: "tablist" },
      ["photos", "history"].map((t) =>
        h("button.tab", { type: "button", role: "tab", "aria-selected": String(local.tab === t), className: local.tab === t ? "tab on" : "tab", onclick: () => showTab(t) }, t === "photos" ? "Photos" : "History"),
      ),
    );
    if (local.tab === "history") {
      el.replaceChildren(tabs, history.el);
      history.update(s);
    } else {
      el.replaceChildren(tabs, ...photosTab(s).filter(Boolean));
      const tray = el.querySelector(".tray");
      if (tray) tray.scrollTop = scroll;
    }
  }
  function showTab(t) {
    local.tab = t;
    if (t === "history") history.forget();
    draw();
  }

  let seen = {};
  const follow = (s) => {
    last = s;
    // Only what the panel shows redraws it.
    const now = { photos: s.photos, album: s.album, current: s.current, people: s.people, moments: s.moments, folder: s.folder, box: s.selectedBox };
    if (Object.keys(now).every((k) => now[k] === seen[k])) return;
    seen = now;
    draw();
  };
  follow(store.get());
  const stop = store.subscribe(follow);
  return { el, leave: stop, showTab, tab: () => local.tab };
}
