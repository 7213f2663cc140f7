// The album view the page shows, and the other lists that several asks can answer at once (the
// shoot's photos, the library's albums). Album views reach the page from edits, undo, loading and
// the follow-ups of the passes after a reading, and their answers can come back in another order
// than they were asked: each ask is numbered when it is made, and an answer is shown only when no
// answer to a later ask has been shown already. A view is shown whole, as the service answered it.
import { store } from "./store.js";

// Numbers the asks of one kind of answer and says whether an answer may still be shown.
export function answerOrder() {
  let asked = 0;
  let shown = 0;
  let dropped = 0;
  return {
    ask: () => ++asked,
    // Whether the answer to ask `n` is newer than every answer shown so far; it then counts as shown.
    take(n) {
      if (n <= shown) return (dropped++, false);
      shown = n;
      return true;
    },
    // How many answers came after a newer one and were not shown.
    dropped: () => dropped,
  };
}

export const isAlbumView = (answer) => !!answer && typeof answer === "object" && Array.isArray(answer.spreads) && !!answer.spec;

const albums = answerOrder();
const photoLists = answerOrder();

// Asks for an album view with `call` and shows it with `members` (an object, or a function of
// the answer giving one), unless an answer to a later ask was shown meanwhile. Gives the answer.
export async function showAlbumFrom(call, members = {}) {
  const n = albums.ask();
  const answer = await call();
  if (isAlbumView(answer) && albums.take(n)) store.set({ album: answer, ...(typeof members === "function" ? members(answer) : members) });
  return answer;
}

// How many album views came back after a newer one and were not shown (for the record of a run).
export const droppedAlbums = () => albums.dropped();

// The album is gone (closed): an answer still on its way no longer shows it, nor a photo list
// of the shoot left behind when the photos go too.
export function dropAlbum(members = {}) {
  albums.take(albums.ask());
  if ("photos" in members) photoLists.take(photoLists.ask());
  store.set({ album: null, ...members });
}

// The album shown again as the page holds it now (after a drag that was put back).
export function redrawAlbum() {
  const album = store.get().album;
  if (album) store.set({ album: { ...album } });
}

// The shoot's photo list, in the same order of asks.
export async function showPhotosFrom(call) {
  const n = photoLists.ask();
  const answer = await call();
  const photos = Array.isArray(answer) ? answer : answer?.photos ?? [];
  if (photoLists.take(n)) store.set({ photos });
  return photos;
}

const albumLists = answerOrder();

// The library's album list (the answer of the list route or of a library action), in the same
// order of asks. Gives the list.
export async function showAlbumsFrom(call) {
  const n = albumLists.ask();
  const answer = await call();
  const projects = Array.isArray(answer) ? answer : answer?.projects ?? [];
  if (albumLists.take(n)) store.set({ projects });
  return projects;
}
