// The editor: the spread in the middle, the shoot's photos and the history on the left, the
// spreads along the bottom; it offers the album's actions to the keys while it shows.
import { h, keepOnOneLine } from "../dom.js";
import { store } from "../store.js";
import { spreadView } from "../parts/spread_view.js";
import { canvasBusy, canvasView, whenCanvasFree } from "../parts/canvas.js";
import { spreadCountText, spreadFullName, spreadShortName } from "../parts/canvas_aids.js";
import { photosPanel } from "../parts/photos_panel.js";
import { albumActions, editAlbum, goToSpread, offerActions, runAction } from "../actions.js";
import { toolsPanel } from "../parts/tools_panel.js";
import { layoutActions } from "../parts/tools_layout.js";
import { albumMenuActions, albumMenuButton } from "../parts/album_menu.js";
import { stripActions, stripMenu } from "../parts/strip_menu.js";
import { photoActions } from "../parts/tools_photo.js";
import { paperActions } from "../parts/tools_paper.js";
import { wordsActions } from "../parts/tools_words.js";

export function editorScreen() {
  const panel = photosPanel();
  const header = h("header.top");
  // At the window's least width not every item fits beside a long album name: the name shortens,
  // and once it is down to about 20 letters the items the keys also reach, and the counts, give
  // way, the least needed first.
  const oneLine = keepOnOneLine(header, ".album-name", 180);
  const canvas = h("main.canvas");
  const stripItems = h("div.strip-items");
  const strip = h("footer.strip", {}, stripItems);
  // What the tools, the menus and the strip are given: an edit of the album, a spread to show, and
  // the named actions.
  const ctx = { edit: editAlbum, go: goToSpread, run: runAction };
  const tools = toolsPanel(ctx);
  const work = h("div.work", {}, panel.el, canvas, tools.el);
  // Photo files left out of the shoot are named in a line of its own under the header, covering
  // nothing, until the photographer closes it.
  const note = h("div.left-out-note", { role: "status", hidden: true });
  const root = h("div.screen.editor", {}, header, note, work, strip);
  if (store.get().guides == null) store.set({ guides: store.get().settings?.guidesOnStart !== false });

  let seen = {};
  const draw = (s) => {
    const album = s.album;
    const spreads = album?.spreads ?? [];
    const current = Math.min(s.current ?? 0, Math.max(0, spreads.length - 1));
    const now = { album, current, picked: s.picked, pickedTexts: s.pickedTexts, cropping: s.cropping, guides: s.guides, settings: s.settings, photos: s.photos, strip: s.stripHidden, panel: s.panelHidden, tools: s.toolsHidden, projects: s.projects, patterns: s.patterns, note: s.leftOutNote };
    if (Object.keys(now).every((k) => now[k] === seen[k])) return;
    // An album that comes while a drag is under way waits for its end; a page the drag turned does not.
    if (canvasBusy() && now.current === seen.current && now.album !== seen.album) return whenCanvasFree(() => draw(store.get()));
    const stripChanged = now.album !== seen.album || now.current !== seen.current || now.patterns !== seen.patterns;
    seen = now;
    work.classList.toggle("no-panel", !!s.panelHidden);
    work.classList.toggle("no-tools", !!s.toolsHidden);
    root.classList.toggle("no-strip", !!s.stripHidden);
    // Leaving the editor is a way back, at the far left and apart from the album's own menu.
    const record = (s.projects ?? []).find((p) => p.id && p.id === s.projectId);
    const name = record?.name || s.launching?.name || "";
    const gives = (n) => ({ "data-gives-way": String(n) });
    header.replaceChildren(
      h("button.quiet.small.back", { type: "button", title: "Save and go back to your albums", "aria-label": "Back to your albums", onclick: () => runAction("albums") }, h("span.arrow", { "aria-hidden": "true" }, "‹"), " All albums"),
      h("div.brand", gives(1), "Tessavine"),
      h("div.album-name", { title: name }, name),
      albumMenuButton(ctx),
      h("div.grow"),
      h("div.quiet.counts", gives(4), album ? `${spreadCountText(spreads)} · ${(s.photos ?? []).length} photos` : ""),
      h("button.quiet.small", { type: "button", title: "Undo (Ctrl+Z)", disabled: !album?.canUndo, onclick: () => runAction("undo"), ...gives(7) }, "Undo"),
      h("button.quiet.small", { type: "button", title: "Redo (Ctrl+Y)", disabled: !album?.canRedo, onclick: () => runAction("redo"), ...gives(6) }, "Redo"),
      h("button.quiet.small", { type: "button", "aria-pressed": String(!!s.guides), onclick: () => runAction("guides"), ...gives(5) }, "Guides"),
      h("button.quiet.small", { type: "button", title: "Keyboard shortcuts (Ctrl+/)", onclick: () => runAction("shortcuts"), ...gives(2) }, "Shortcuts"),
      h("button.quiet.small", { type: "button", title: "Full screen", onclick: () => runAction("fullscreen"), ...gives(3) }, "Full screen"),
      h("button.quiet.small", { type: "button", title: "Your client's notes and the page they see", onclick: () => store.set({ reviewOpen: true }), ...gives(8) }, "Review"),
      h("button.primary.small", { type: "button", onclick: () => store.set({ reviewOpen: true, reviewSend: true }) }, "Send to client"),
    );
    oneLine.fit();
    note.hidden = !s.leftOutNote;
    note.replaceChildren(
      ...(s.leftOutNote
        ? [h("span", {}, s.leftOutNote), h("button.quiet.small", { type: "button", "aria-label": "Close this note", title: "Close", onclick: () => store.set({ leftOutNote: "" }) }, "×")]
        : []),
    );
    tools.draw({ ...s, current });
    canvas.replaceChildren(
      ...(album && spreads.length
        ? [canvasView({ ...s, current }, current), h("div.caption", {}, spreadFullName(spreads, current))]
        : [h("p.quiet", {}, "The album is being designed…")]),
    );
    if (stripChanged) {
      stripItems.replaceChildren(
        ...spreads.map((sp, i) =>
          h("button.strip-item", { className: i === current ? "strip-item on" : "strip-item", onclick: () => goToSpread(i), title: spreadFullName(spreads, i), "data-index": String(i) }, spreadView(sp, album, { at: i }), h("span", {}, spreadShortName(spreads, i))),
        ),
      );
      strip.querySelector(".strip-item.on")?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
    }
  };

  // The actions of the open album, run by the keys, the buttons and the menus while the editor
  // shows; the tools panel's sections and the menus add theirs.
  const takeBack = offerActions({
    ...albumActions({ showHistory: () => panel.showTab(panel.tab() === "history" ? "photos" : "history") }),
    ...layoutActions(ctx),
    ...photoActions(ctx),
    ...paperActions(),
    ...wordsActions(ctx),
    ...albumMenuActions(ctx),
    ...stripActions(ctx),
  });
  stripMenu(strip, ctx);

  draw(store.get());
  const stop = store.subscribe(draw);
  return {
    el: root,
    leave: () => {
      stop();
      oneLine.stop();
      panel.leave();
      takeBack();
    },
  };
}
