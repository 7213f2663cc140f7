// The background watchers of the page: the saved mark, the photo machine-learning pass, online sync,
// updates and the client proof. Calls of services that are not here answer with errors, which the
// watchers pass over quietly.
import { api } from "./api.js";
import { store } from "./store.js";
import { ask } from "./dom.js";
import { awaitingCheck } from "./parts/release_notes.js";

const quietly = (p) => p.catch(() => undefined);
const visible = () => typeof document === "undefined" || document.visibilityState !== "hidden";

// The house settings' seven "usual" values; `usualAt` says when they last changed.
export const usualKeys = ["usualSpacing", "usualCorner", "usualShadow", "usualFrames", "usualBorders", "usualBleed", "usualRules"];

// Runs `fn` `ms` after the last call (each call starts the wait again).
export function debounced(fn, ms) {
  let t = 0;
  return (...a) => {
    clearTimeout(t);
    t = setTimeout(() => fn(...a), ms);
  };
}

// The saved mark: 3.2 s after the last edit, then every 1.5 s until the album is saved.
let savedTimer = 0;
export function editMade() {
  store.set({ saved: false });
  clearTimeout(savedTimer);
  const check = async () => {
    const answer = await quietly(api.saved());
    if (answer?.saved) return store.set({ saved: true });
    savedTimer = setTimeout(check, 1500);
  };
  savedTimer = setTimeout(check, 3200);
}

// The photo machine-learning pass: every 1.5 s while it fetches or looks; photos, people and
// moments again when its count moves (at most once per 6 s), everything when the shoot changed.
let aiTimer = 0;
export function followPhotoAI(reload) {
  clearTimeout(aiTimer);
  const folder = store.get().folder;
  let lastLooked = -1;
  let lastReload = 0;
  const tick = async () => {
    const st = await quietly(api.state());
    if (!st) return (aiTimer = setTimeout(tick, 1500));
    // A shoot the page has let go (the album closed for the library) is not brought back.
    if (st.scan?.running || st.folder !== folder || store.get().folder !== folder) return;
    const stage = st.photoAI?.stage ?? "";
    if (st.shootKey && st.shootKey !== store.get().shootKey) {
      store.set({ shootKey: st.shootKey });
      await reload(true);
    } else if ((st.photoAI?.looked ?? 0) !== lastLooked && Date.now() - lastReload >= 6000) {
      if (lastLooked >= 0) await reload(false);
      lastReload = Date.now();
      lastLooked = st.photoAI?.looked ?? 0;
    }
    store.set({ photoAI: st.photoAI ?? null });
    if (stage === "fetching" || stage === "looking") aiTimer = setTimeout(tick, 1500);
  };
  tick();
}

// Online sync, at once and every 4 s while the page shows; albums changed on two devices are told
// about once.
export function watchSync() {
  const tick = async () => {
    if (visible()) {
      const answer = await quietly(api.sync());
      if (answer) store.set({ sync: answer });
      if (Array.isArray(answer?.kept) && answer.kept.length) {
        await quietly(api.syncKeptSeen());
        ask({ title: "Changed on two devices", message: `Both versions were kept: ${answer.kept.map((k) => k.name ?? k).join(", ")}.`, actions: [{ label: "OK", value: true }] });
      }
    }
    setTimeout(tick, 4000);
  };
  tick();
}

// The update watcher's next look, and the end time of the last check before one asked for now
// (null: none asked for, or it ended).
let lookAtUpdates = () => {};
let checkAskedAfter = null;

// Updates: at once, on focus, then after 60 s, or 2 s while one is under way or a check asked
// for has not ended. A page signed out (401) follows no check: none comes to it.
export function watchUpdates() {
  let t = 0;
  const tick = async () => {
    clearTimeout(t);
    const answer = await api.update().catch((err) => {
      if (err?.status === 401) checkAskedAfter = null;
      return undefined;
    });
    if (answer) store.set({ update: answer });
    if (answer && !awaitingCheck(answer, checkAskedAfter)) checkAskedAfter = null;
    const busy = checkAskedAfter !== null || ["checking", "downloading", "installing"].includes(answer?.state);
    t = setTimeout(tick, busy ? 2000 : 60000);
  };
  lookAtUpdates = tick;
  window.addEventListener("focus", tick);
  tick();
}

// Asks for a check now; the watcher follows it until it ends, so its outcome shows at once.
export async function checkUpdatesNow() {
  const before = await api.updateCheck();
  store.set({ update: before });
  checkAskedAfter = before?.checkedAt ?? "";
  lookAtUpdates();
}

// The client proof: at once, when the shoot changes, on focus, and every 6 s while the page shows.
export function watchProof() {
  let shoot = store.get().shootKey;
  const tick = async () => {
    const answer = await quietly(api.proof());
    if (answer) store.set({ proof: answer });
  };
  store.subscribe((s) => {
    if (s.shootKey !== shoot) {
      shoot = s.shootKey;
      tick();
    }
  });
  window.addEventListener("focus", tick);
  setInterval(() => visible() && tick(), 6000);
  tick();
}
