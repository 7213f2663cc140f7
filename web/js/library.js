// The album library as the page keeps it: the album list and Recently deleted in the store, and
// the library's actions. Each action goes through its route and takes the list that route answers,
// so the shelf always shows what the service holds. Failures are thrown for the caller to tell.
import { api } from "./api.js";
import { store } from "./store.js";
import { loadEverything } from "./opening.js";
import { showAlbumsFrom } from "./album_view.js";

const listOf = (answer) => (Array.isArray(answer) ? answer : answer?.projects ?? []);
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function keepDeleted(answer) {
  const deletedAlbums = listOf(answer);
  store.set({ deletedAlbums });
  return deletedAlbums;
}

// Design jobs still under way; their state is asked of the design service when the shelf shows.
const designPending = (a) => ["uploading", "received", "designing", "changes"].includes(a?.design);

export async function loadAlbums() {
  const albums = await showAlbumsFrom(api.projects);
  if (!albums.some(designPending)) return albums;
  // The refresh answers the list as well; when the design service cannot be reached the list
  // already shown stays.
  return showAlbumsFrom(api.refreshDesigns).catch(() => albums);
}

export const loadDeleted = async () => keepDeleted(await api.deletedProjects());
export const renameAlbum = (id, name, client) => showAlbumsFrom(() => api.renameProject(id, name, client));
export const duplicateAlbum = (id) => showAlbumsFrom(() => api.duplicateProject(id));
export const setAlbumSync = (id, on) => showAlbumsFrom(() => api.albumSync(id, on));
export const albumLink = (id) => api.clientLink(id);

export async function deleteAlbum(id) {
  await showAlbumsFrom(() => api.deleteProject(id));
  // The deleted list is shown from the store; it is asked again only when it is looked at.
  store.set({ deletedAlbums: null });
}
export async function restoreAlbum(id) {
  keepDeleted(await api.restoreProject(id));
  return showAlbumsFrom(api.projects);
}
export const deleteAlbumNow = async (id) => keepDeleted(await api.deleteProjectNow(id));

// Asks the service to open an album and shows it: the reading screen (with the album's name and
// its photo folder) while its photos are read, then the editor.
async function launch(album, opening) {
  store.set({ launching: { name: album.name, folder: album.folder ?? "" } });
  try {
    await opening();
    await loadEverything();
  } catch (err) {
    store.set({ launching: null });
    throw err;
  }
}

export const openAlbum = (album) => launch(album, () => api.openProject(album.id));
// Moves an album whose photo folder is gone onto its online copies, brings them down and opens it.
export const openFromCloud = (album) => launch(album, () => api.albumFromCloud(album.id));

// The designers' design of an album that came back: taken in, then the album opens with it.
export const useDesign = (album) => launch(album, () => api.useDesign(album.id));

// Until the open album's photos are read; the reading screen follows the progress meanwhile.
async function untilRead() {
  for (;;) {
    const st = await api.state();
    store.set({ scan: st.scan ?? {} });
    if (st.scan?.error) throw new Error(st.scan.error);
    if (!st.scan?.running) return st;
    await wait(400);
  }
}

// A copy of an album at another book size. The copy is made from the open album, so the album is
// opened first; then the copy opens in its place. Gives the copy's id and how many spreads were
// laid out again. When the copy cannot be made, the album is closed again and the library stays.
export async function resizedCopy(album, sizeName) {
  store.set({ launching: { name: album.name, folder: album.folder ?? "" } });
  let made;
  try {
    const opened = await api.openProject(album.id);
    if (opened?.ready === false) await untilRead();
    made = await api.resizeCopy(sizeName);
  } catch (err) {
    await api.closeAlbum().catch(() => {});
    store.set({ launching: null, scan: {} });
    throw err;
  }
  await showAlbumsFrom(async () => made?.projects ?? (await api.projects()));
  const copy = (store.get().projects ?? []).find((a) => a.id === made.id) ?? { id: made.id, name: `${album.name} (copy)` };
  await openAlbum(copy);
  return { id: made.id, relaid: Number(made.relaid) || 0 };
}

// An order for the design service: the album's photos go up in the background; `progress` hears
// each answer of the upload's progress until it ends. Gives the order's id and tracking code.
export async function orderDesign(album, { notes = "", spreads = 0 } = {}, progress = () => {}) {
  const placed = await api.placeOrder({ kind: "design", source: "album", projectId: album.id, notes, spreads });
  followSending(progress);
  return placed ?? {};
}

// An upload that was under way before the page was shown again is followed from where it is.
export async function followUpload(progress) {
  const p = await api.sendingProgress().catch(() => null);
  if (!p?.running) return false;
  progress(p);
  followSending(progress);
  return true;
}

async function followSending(progress) {
  for (let failures = 0; failures < 5; ) {
    await wait(1000);
    let p;
    try {
      p = await api.sendingProgress();
      failures = 0;
    } catch {
      failures++;
      continue;
    }
    progress(p ?? {});
    if (!p?.running) break;
  }
  await loadAlbums().catch(() => {});
}
