// The editor: the spread in the middle, the shoot's photos and the history on the left, the
// spreads along the bottom; keys run the actions of the shortcut table.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { spreadView } from "../parts/spread.js";
import { canvasView } from "../parts/canvas.js";
import { spreadFullName, spreadShortName } from "../parts/canvas_aids.js";
import { photosPanel } from "../parts/photos_panel.js";
import { preferences } from "../preferences.js";
import { actionFor, keyName } from "../keymap.js";
import { openShortcuts } from "../parts/shortcuts_dialog.js";
import { toggleFullscreen } from "../window.js";
import { toolsPanel } from "../parts/tools_panel.js";
import { paperActions } from "../parts/tools_paper.js";
import { wordsActions } from "../parts/tools_words.js";

export function editorScreen() {
  const panel = photosPanel();
  const header = h("header.top");
  const canvas = h("main.canvas");
  const strip = h("footer.strip");
  const tools = toolsPanel({ edit: (call) => edit(call), go: (i) => go(i) });
  const work = h("div.work", {}, panel.el, canvas, tools.el);
  const root = h("div.screen.editor", {}, header, work, strip);
  if (store.get().guides === undefined) store.set({ guides: store.get().settings?.guidesOnStart !== false });

  const go = (i) => {
    const s = store.get();
    const n = s.album?.spreads?.length ?? 0;
    if (i < 0 || i >= n) return;
    store.set({ current: i, picked: [], cropping: null });
    if (s.projectId) preferences.write(`leftAt.${s.projectId}`, i);
  };
  const edit = async (call) => {
    try {
      const answer = await call();
      if (answer && Array.isArray(answer.spreads)) store.set({ album: answer, saved: false });
      return answer;
    } catch (err) {
      say(err.message);
    }
  };

  let seen = {};
  const draw = (s) => {
    const album = s.album;
    const spreads = album?.spreads ?? [];
    const current = Math.min(s.current ?? 0, Math.max(0, spreads.length - 1));
    const now = { album, current, picked: s.picked, cropping: s.cropping, guides: s.guides, settings: s.settings, photos: s.photos, strip: s.stripHidden, panel: s.panelHidden };
    if (Object.keys(now).every((k) => now[k] === seen[k])) return;
    const stripChanged = now.album !== seen.album || now.current !== seen.current;
    seen = now;
    work.classList.toggle("no-panel", !!s.panelHidden);
    root.classList.toggle("no-strip", !!s.stripHidden);
    header.replaceChildren(
      h("div.brand", {}, "Tessavine"),
      h("button.quiet.small", { type: "button", title: "Save and go back to your albums", onclick: () => run("albums") }, "Albums"),
      h("div.album-name", {}, s.launching?.name || s.albumName || ""),
      h("div.grow"),
      h("div.quiet.counts", {}, album ? `${spreads.length} spreads · ${(s.photos ?? []).length} photos` : ""),
      h("button.quiet.small", { type: "button", title: "Undo (Ctrl+Z)", disabled: !album?.canUndo, onclick: () => run("undo") }, "Undo"),
      h("button.quiet.small", { type: "button", title: "Redo (Ctrl+Y)", disabled: !album?.canRedo, onclick: () => run("redo") }, "Redo"),
      h("button.quiet.small", { type: "button", "aria-pressed": String(!!s.guides), onclick: () => run("guides") }, "Guides"),
      h("button.quiet.small", { type: "button", title: "Keyboard shortcuts (Ctrl+/)", onclick: () => run("shortcuts") }, "Shortcuts"),
      h("button.quiet.small", { type: "button", title: "Full screen", onclick: () => run("fullscreen") }, "Full screen"),
    );
    tools.draw({ ...s, current });
    canvas.replaceChildren(
      ...(album && spreads.length
        ? [canvasView({ ...s, current }, current), h("div.caption", {}, spreadFullName(spreads, current))]
        : [h("p.quiet", {}, "The album is being designed…")]),
    );
    if (stripChanged) {
      strip.replaceChildren(
        ...spreads.map((sp, i) =>
          h("button.strip-item", { className: i === current ? "strip-item on" : "strip-item", onclick: () => go(i), title: spreadFullName(spreads, i), "data-index": String(i) }, spreadView(sp, album.spec), h("span", {}, spreadShortName(spreads, i))),
        ),
      );
      strip.querySelector(".strip-item.on")?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
    }
  };

  // The actions the editor runs now; the others say they are not here yet.
  const actions = {
    previousSpread: () => go((store.get().current ?? 0) - 1),
    nextSpread: () => go((store.get().current ?? 0) + 1),
    firstSpread: () => go(0),
    lastSpread: () => go((store.get().album?.spreads?.length ?? 1) - 1),
    fullscreen: () => toggleFullscreen(),
    shuffle: () => edit(() => api.shuffle(store.get().current ?? 0, 1)),
    previousLayout: () => edit(() => api.shuffle(store.get().current ?? 0, -1)),
    fit: () => edit(() => api.fit(store.get().current ?? 0)),
    selectAll: () => store.set({ picked: (store.get().album?.spreads?.[store.get().current ?? 0]?.boxes ?? []).map((b) => b.photoId) }),
    crop: () => {
      const p = store.get().picked ?? [];
      if (p.length === 1) store.set({ cropping: p[0] });
    },
    addSpread: () => edit(() => api.newSpread(store.get().current ?? 0)),
    deleteSpread: () => edit(() => api.deleteSpread(store.get().current ?? 0)),
    guides: () => store.set({ guides: !store.get().guides }),
    photosPanel: () => store.set({ panelHidden: !store.get().panelHidden }),
    spreadsStrip: () => store.set({ stripHidden: !store.get().stripHidden }),
    history: () => panel.showTab(panel.tab() === "history" ? "photos" : "history"),
    undo: () => edit(() => api.undo()),
    redo: () => edit(() => api.redo()),
    save: () => edit(() => api.save()).then(() => say("Saved.")),
    shortcuts: () => openShortcuts(),
    ...paperActions(), ...wordsActions({ edit }),
    // The service saves the album as it closes it; with no photos the library shows.
    albums: () =>
      api
        .closeAlbum()
        .then(() => store.set({ album: null, photos: [], folder: "", shootKey: "", projectId: "", picked: [], cropping: null, current: 0 }))
        .catch((err) => say(err.message)),
  };
  function run(id) {
    const act = actions[id];
    if (act) act();
  }

  draw(store.get());
  const stop = store.subscribe(draw);
  const onKey = (e) => {
    if (e.defaultPrevented || document.querySelector(".dialog-back")) return;
    const t = e.target;
    if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement || t instanceof HTMLSelectElement || t?.isContentEditable) return;
    if (e.key === "Escape" && store.get().cropping != null) return store.set({ cropping: null });
    const id = actionFor(keyName(e), preferences.read("shortcuts", {}));
    if (!id || !actions[id]) return;
    e.preventDefault();
    run(id);
  };
  document.addEventListener("keydown", onKey);
  return {
    el: root,
    leave: () => {
      stop();
      panel.leave();
      document.removeEventListener("keydown", onKey);
    },
  };
}
