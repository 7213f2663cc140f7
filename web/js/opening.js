// The open shoot and its album as the page loads them: everything after the application state,
// following a running reading, and following the passes that change the album after a reading
// (faces found later, the photo AI). The library, the new-album dialog and the frame all open
// albums through here.
import { api } from "./api.js";
import { store } from "./store.js";
import { preferences } from "./preferences.js";
import { say } from "./dom.js";
import { followPhotoAI } from "./watchers.js";
import { showAlbumFrom, showAlbumsFrom, showPhotosFrom } from "./album_view.js";
import { firstSpreadShown } from "./parts/canvas_aids.js";
import { loadFonts } from "./fonts.js";
import { loadPatterns } from "./parts/spread_view.js";
import { leftOutLine } from "./screens/reading.js";

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

// How often the page asks whether the faces are still being found.
export const facesEvery = 700;

// Everything beyond the application state: the open shoot, its photos and its album.
export async function loadEverything() {
  loadFonts();
  loadPatterns();
  try {
    const st = await api.state();
    const members = {
      folder: st.folder ?? "",
      shootKey: st.shootKey ?? "",
      scan: st.scan ?? {},
      guidelines: st.guidelines ?? null,
      recommended: st.recommended ?? null,
      savedAlbum: !!st.savedAlbum,
      projectId: st.projectId ?? "",
      leftOutNote: "",
    };
    store.set(members);
    if (members.scan.running) {
      store.set({ started: true });
      return followReading(Date.now());
    }
    const known = knowRecord(members.projectId);
    if ((st.photoCount ?? 0) > 0) await loadShoot(st.hasAlbum, members.projectId);
    else store.set({ photos: [] });
    await known;
    // A reading that ended before this look still tells what it left out.
    store.set({ started: true, launching: null, leftOutNote: leftOutLine(st.leftOut) });
    followPasses(st);
  } catch (err) {
    say(err.message);
    store.set({ started: true, launching: null });
  }
}

// The library's record of the open album (its name and folder for the headers), fetched when the
// page's list does not hold it: the page started with an album open, or the album was made a
// moment ago, after the list was last fetched. Awaited before the album shows, so that the
// header never shows it without its name.
async function knowRecord(projectId) {
  if (!projectId || (store.get().projects ?? []).some((p) => p.id === projectId)) return;
  await showAlbumsFrom(api.projects).catch(() => {});
}

async function loadShoot(hasAlbum, projectId) {
  const [, people, moments] = await Promise.all([showPhotosFrom(api.photos), api.people().catch(() => null), api.moments().catch(() => null), hasAlbum ? showAlbumFrom(api.album, (album) => ({ current: firstSpreadShown(album.spreads, projectId ? preferences.read(`leftAt.${projectId}`, null) : null) })) : null]);
  store.set({ people, moments });
}

// GET /api/state every 400 ms while the scan runs; the album shows no sooner than 1.3 s after the
// opening began, so the reading screen never merely flickers. The scan's end is put into the state
// only together with the shoot, so that the reading screen stays until the editor can show.
async function followReading(began) {
  for (;;) {
    await wait(400);
    let st;
    try {
      st = await api.state();
    } catch (err) {
      say(err.message);
      continue;
    }
    if (st.scan?.error) return store.set({ scan: st.scan, launching: null });
    if (st.scan?.running) {
      store.set({ scan: st.scan });
      continue;
    }
    // Files the reading left out are named on the reading screen, then in the editor's note.
    const leftOut = Array.isArray(st.leftOut) ? st.leftOut : [];
    store.set({ leftOut });
    const rest = 1300 - (Date.now() - began);
    if (rest > 0) await wait(rest);
    // The folder and shoot are known for sure only once the reading is done.
    store.set({ folder: st.folder ?? "", shootKey: st.shootKey ?? "", projectId: st.projectId ?? "" });
    try {
      await Promise.all([loadShoot(st.hasAlbum, st.projectId ?? ""), knowRecord(st.projectId ?? "")]);
    } catch (err) {
      say(err.message);
    }
    store.set({ launching: null, scan: st.scan ?? {}, leftOut: [], leftOutNote: leftOutLine(leftOut) });
    followPasses(st);
    return;
  }
}

// The passes that go on after a reading: faces still pending, and the photo AI.
function followPasses(st) {
  if (st.facesPending) followFaces(st.shootKey ?? "");
  followPhotoAI(reloadShoot);
}

// Faces found after the reading may rebuild an album nobody has touched yet: GET /api/state every
// 700 ms while they are pending, then the photos and the album again. Stops when another shoot is
// opened meanwhile.
let facesFollowed = "";
export async function followFaces(shootKey) {
  if (facesFollowed === shootKey) return;
  facesFollowed = shootKey;
  try {
    for (;;) {
      await wait(facesEvery);
      const st = await api.state().catch(() => null);
      if (!st) continue;
      if (st.scan?.running || st.shootKey !== shootKey || store.get().shootKey !== shootKey) return;
      if (!st.facesPending) return await reloadShoot();
    }
  } finally {
    if (facesFollowed === shootKey) facesFollowed = "";
  }
}

// The photos and, when one is open, the album again; with the people and moments.
export async function reloadShoot() {
  const [, people, moments] = await Promise.all([
    showPhotosFrom(api.photos),
    api.people().catch(() => null),
    api.moments().catch(() => null),
    store.get().album ? showAlbumFrom(api.album).catch(() => null) : null,
  ]);
  store.set({ people, moments });
}
