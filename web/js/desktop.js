// The three events of the desktop window: the window is being closed, photo files were dropped on
// it, and a client's selection (or the selection service's connection) changed.
import { api } from "./api.js";
import { store } from "./store.js";
import { ask, say } from "./dom.js";
import { editMade } from "./watchers.js";
import { showAlbumFrom, showPhotosFrom } from "./album_view.js";
import { leftOutLine } from "./screens/reading.js";

let closing = false;
async function closeAsked() {
  if (closing) return;
  closing = true;
  const yes = await ask({ title: "Close Tessavine?", message: "Your work has been saved.", actions: [{ label: "Close", value: true }] });
  closing = false;
  if (!yes) return;
  try {
    await api.closeWindow();
  } catch {
    window.close();
  }
}

// Photo files dropped on the window join the open album.
let adding = false;
async function photosDropped(e) {
  const paths = Array.isArray(e.detail) ? e.detail : e.detail?.paths ?? [];
  if (!store.get().album || adding || paths.length === 0) return;
  adding = true;
  try {
    const answer = await api.addPhotos(paths);
    if (answer.added > 0) {
      store.set({ shootKey: answer.shootKey });
      await Promise.all([showPhotosFrom(api.photos), showAlbumFrom(api.album)]);
      editMade();
    }
    say(addedMessage(answer));
    if (answer.leftOut?.length) store.set({ leftOutNote: leftOutLine(answer.leftOut) });
  } catch (err) {
    say(err.message);
  } finally {
    adding = false;
  }
}

const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;
export function addedMessage({ added = 0, already = 0, notPhoto = 0 }) {
  if (!added && !already && !notPhoto) return "No new photos to add.";
  const parts = [];
  if (added) parts.push(`${counted(added, "photo", "photos")} added`);
  if (already) parts.push(`${counted(already, "photo was", "photos were")} in the album already`);
  if (notPhoto) parts.push(`${counted(notPhoto, "file is not a JPEG or PNG photo", "files are not JPEG or PNG photos")}`);
  const text = parts.join("; ");
  return `${text[0].toUpperCase()}${text.slice(1)}.`;
}

// A client's selection waiting for the photographer opens the new-album dialog with it; one that
// waits for the selection service's connection opens it too, to ask for the connection. The
// service's word on it is quiet when it fails: the next change asks again.
// A dialog closed while the service's word was on its way has let the selection go: the word is
// stale and opens nothing.
export async function selectionArrived() {
  if (!store.get().app?.account) return;
  const { lettingGoCount, openNewAlbumDialog } = await import("./parts/new_album_dialog.js");
  const letGo = lettingGoCount();
  const pending = await api.selectionPending().catch(() => null);
  if (pending?.state !== "ready" && pending?.state !== "needsConnection") return;
  if (lettingGoCount() !== letGo) return;
  openNewAlbumDialog({ selection: pending });
}

export function listenToDesktop() {
  window.addEventListener("tessavine:close-asked", closeAsked);
  window.addEventListener("tessavine:photos-dropped", photosDropped);
  window.addEventListener("tessavine:selection", selectionArrived);
}
