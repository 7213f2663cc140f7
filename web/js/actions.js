// The named actions that the keys and the menus run. A screen offers the actions that make sense
// while it shows (the editor offers those of the open album); an action that no screen offers now
// does nothing, so a key pressed on the wrong screen is harmless.
import { say } from "./dom.js";
import { api } from "./api.js";
import { store } from "./store.js";
import { preferences } from "./preferences.js";
import { openShortcuts } from "./parts/shortcuts_dialog.js";
import { toggleFullscreen } from "./window.js";
import { dropAlbum, showAlbumFrom } from "./album_view.js";

let offered = null;

// The actions of the shown screen; gives the function that takes them back.
export function offerActions(table) {
  offered = table;
  return () => {
    if (offered === table) offered = null;
  };
}

export const hasAction = (id) => !!offered && typeof offered[id] === "function";

// Runs the action `id` when the shown screen offers it; says whether it ran.
export function runAction(id) {
  if (!hasAction(id)) return false;
  offered[id]();
  return true;
}

// Shows spread i of the open album and remembers it for the library album.
export function goToSpread(i) {
  const s = store.get();
  const n = s.album?.spreads?.length ?? 0;
  if (i < 0 || i >= n) return;
  store.set({ current: i, picked: [], pickedTexts: [], cropping: null });
  if (s.projectId) preferences.write(`leftAt.${s.projectId}`, i);
}

// An edit of the album: the album view it answers is drawn (unless the answer to a later ask came
// first); a refusal is said, and the album is drawn again as the page holds it.
export async function editAlbum(call) {
  try {
    return await showAlbumFrom(call, { saved: false });
  } catch (err) {
    say(err.message);
    const album = store.get().album;
    if (album) store.set({ album: { ...album } });
  }
}

const current = () => store.get().current ?? 0;

// The actions of the open album. `showHistory` switches the editor's left panel between the photos
// and the history; the others need nothing but the state and the service.
export function albumActions({ showHistory }) {
  return {
    previousSpread: () => goToSpread(current() - 1),
    nextSpread: () => goToSpread(current() + 1),
    firstSpread: () => goToSpread(0),
    lastSpread: () => goToSpread((store.get().album?.spreads?.length ?? 1) - 1),
    fullscreen: () => toggleFullscreen(),
    selectAll: () => store.set({ picked: (store.get().album?.spreads?.[current()]?.boxes ?? []).map((b) => b.photoId) }),
    crop: () => {
      const p = store.get().picked ?? [];
      if (p.length === 1) store.set({ cropping: p[0] });
    },
    addSpread: () => editAlbum(() => api.newSpread(current())),
    deleteSpread: () => editAlbum(() => api.deleteSpread(current())),
    guides: () => store.set({ guides: !store.get().guides }),
    photosPanel: () => store.set({ panelHidden: !store.get().panelHidden }),
    rightPanel: () => store.set({ toolsHidden: !store.get().toolsHidden }),
    spreadsStrip: () => store.set({ stripHidden: !store.get().stripHidden }),
    history: showHistory,
    undo: () => editAlbum(() => api.undo()),
    redo: () => editAlbum(() => api.redo()),
    save: () => editAlbum(() => api.save()).then(() => say("Saved.")),
    shortcuts: () => openShortcuts(),
    // The keyboard shortcuts are the help the editor has.
    help: () => openShortcuts(),
    // The service saves the album as it closes it; with no photos the library shows.
    albums: () =>
      api
        .closeAlbum()
        .then(() => dropAlbum({ photos: [], folder: "", shootKey: "", projectId: "", picked: [], pickedTexts: [], cropping: null, current: 0 }))
        .catch((err) => say(err.message)),
  };
}
