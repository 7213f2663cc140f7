// The "Album" menu of the editor's header: saving, adding photos, the exports, the album's
// settings, a new album, the settings window and the account. Its keyboard actions are offered to
// the editor by `albumMenuActions`.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { keyLabel, keysOf } from "../keymap.js";
import { openExportDialog } from "./export_dialog.js";
import { openAlbumSettings } from "./album_settings.js";
import { openSettings } from "./settings_dialog.js";
import { avatar, openAccount } from "./account_dialog.js";
import { openNewAlbumDialog } from "./new_album_dialog.js";

async function saveAlbum() {
  try {
    await api.save();
    say("Saved.");
  } catch (err) {
    say(err.message);
  }
}

// Photos chosen in the shell's picker join the album the way dropped files do.
async function addPhotos() {
  try {
    const answer = await api.choosePhotos();
    const paths = answer?.paths ?? [];
    if (paths.length) window.dispatchEvent(new CustomEvent("tessavine:photos-dropped", { detail: paths }));
  } catch (err) {
    say(err.message);
  }
}

// Back to the library, where the new-album dialog opens once the album is closed. Closing saves
// the album; a refusal is said by the editor and the dialog is not opened.
function newAlbum(run) {
  const until = Date.now() + 15000;
  const stop = store.subscribe((s) => {
    if (Date.now() > until) return stop();
    if (!s.album && !(s.photos ?? []).length) {
      stop();
      openNewAlbumDialog();
    }
  });
  run("albums");
}

// Brings the album's missing photos back from the online space when it keeps them.
async function restoreMissing() {
  try {
    const { online } = await api.missingOnline();
    if (!online) return say("None of this album's missing photos is kept online.");
    const { restored } = await api.restoreMissing();
    say(`${restored} missing photo${restored === 1 ? " is" : "s are"} back from your online space.`);
  } catch (err) {
    say(err.message);
  }
}

export function albumMenuActions({ edit, run }) {
  return {
    save: saveAlbum,
    export: () => openExportDialog("print"),
    albumSettings: () => openAlbumSettings({ edit }),
    newAlbum: () => newAlbum(run),
  };
}

// The menu's items; `key` names the shortcut action whose keys are shown beside it.
function items({ edit, run }) {
  const album = store.get().album;
  const needs = album ? "" : "Greyed out until the album is made.";
  return [
    { label: "Save", key: "save", go: saveAlbum, off: needs },
    { label: "Add photos…", go: addPhotos, off: needs },
    { label: "Restore missing photos", go: restoreMissing, off: needs },
    null,
    { label: "Export print files…", key: "export", go: () => openExportDialog("print"), off: needs },
    { label: "Export the photos…", go: () => openExportDialog("photos"), off: needs },
    { label: "Save design file…", go: () => openExportDialog("design"), off: needs },
    null,
    { label: "Album settings…", key: "albumSettings", go: () => openAlbumSettings({ edit }), off: needs },
    { label: "New album…", key: "newAlbum", go: () => newAlbum(run) },
    null,
    { label: "Settings…", go: openSettings },
    { label: "Account…", go: openAccount },
  ];
}

function openMenu(button, ctx) {
  if (document.querySelector(".album-menu")) return closeMenu();
  const keys = keysOf(preferences.read("shortcuts", {}));
  const app = store.get().app ?? {};
  const r = button.getBoundingClientRect();
  const choose = (it) => () => {
    closeMenu();
    it.go();
  };
  const menu = h(
    "div.album-menu",
    { role: "menu", "aria-label": "Album", style: { left: `${Math.round(r.left)}px`, top: `${Math.round(r.bottom + 6)}px` } },
    h(
      "button.menu-account",
      { type: "button", role: "menuitem", onclick: choose({ go: openAccount }), title: "Your account" },
      avatar(app),
      h("span.who-words", {}, h("span.name", {}, app.account?.name ?? ""), h("span.quiet", {}, app.account?.studio ?? "")),
    ),
    items(ctx).map((it) =>
      it
        ? h(
            "button.menu-item",
            { type: "button", role: "menuitem", disabled: !!it.off, title: it.off || "", onclick: choose(it) },
            h("span", {}, it.label),
            it.key && keys.get(it.key)?.length ? h("span.menu-keys", {}, keyLabel(keys.get(it.key)[0])) : null,
          )
        : h("div.menu-line", { role: "separator" }),
    ),
  );
  document.body.append(menu);
  menu.querySelector(".menu-item:not(:disabled)")?.focus();
  setTimeout(() => {
    document.addEventListener("mousedown", outside, true);
    window.addEventListener("keydown", onKey, true);
  });
}

function outside(e) {
  if (!e.target.closest?.(".album-menu, .album-menu-button")) closeMenu();
}

function onKey(e) {
  const menu = document.querySelector(".album-menu");
  if (!menu) return;
  if (e.key === "Escape") {
    e.preventDefault();
    closeMenu();
    document.querySelector(".album-menu-button")?.focus();
  } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
    // The arrows move through the menu here, not through the spreads.
    e.preventDefault();
    const all = [...menu.querySelectorAll('[role="menuitem"]:not(:disabled)')];
    const at = all.indexOf(document.activeElement);
    all[(at + (e.key === "ArrowDown" ? 1 : all.length - 1)) % all.length]?.focus();
  }
}

function closeMenu() {
  document.querySelector(".album-menu")?.remove();
  document.removeEventListener("mousedown", outside, true);
  window.removeEventListener("keydown", onKey, true);
}

// The header's button that opens the menu.
export function albumMenuButton(ctx) {
  return h("button.quiet.small.album-menu-button", { type: "button", "aria-haspopup": "menu", title: "Save, export, settings and your account", onclick: (e) => openMenu(e.currentTarget, ctx) }, "Album ▾");
}
