// The start of the page: the screen that the state asks for, the application state, loading the
// open album and following a running scan; keys and the desktop window's events are heard from
// the start.
import { store } from "./store.js";
import { api, setRequestHooks } from "./api.js";
import { applyTheme } from "./theme.js";
import { changedSettings, houseOf, loadSettings, newerHouse, saveSettings, withDefaults } from "./settings.js";
import { debounced, editMade, followPhotoAI, watchProof, watchSync, watchUpdates } from "./watchers.js";
import { preferences } from "./preferences.js";
import { chooseScreen } from "./screens/choose.js";
import { ask, h, say } from "./dom.js";
import { listenForKeys } from "./keys.js";
import { listenToDesktop, selectionArrived } from "./desktop.js";
import { onboardingScreen } from "./screens/onboarding.js";
import { signInScreen } from "./screens/signin.js";
import { libraryScreen } from "./screens/library.js";
import { leftOutLine, readingScreen } from "./screens/reading.js";
import { editorScreen } from "./screens/editor.js";

const screens = {
  onboarding: onboardingScreen,
  signin: signInScreen,
  library: libraryScreen,
  reading: readingScreen,
  editor: editorScreen,
  review: editorScreen,
};

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

let shown = { name: undefined, leave: null };
function showScreen(state) {
  const name = chooseScreen(state);
  if (name === shown.name) return;
  const root = document.getElementById("root");
  try {
    shown.leave?.();
  } catch (err) {
    console.error(err);
  }
  shown = { name, leave: null };
  document.body.dataset.screen = name ?? "";
  if (!name) {
    root.replaceChildren(h("div.screen.loading", {}, h("div.spinner")));
    return;
  }
  const made = screens[name]();
  shown.leave = made.leave ?? null;
  root.replaceChildren(made.el);
}

async function loadApp() {
  let app;
  try {
    app = await api.app();
  } catch {
    // Without the service's word the page still opens: onboarded, signed out and offline.
    app = { onboarded: true, account: null, offline: true, theme: "" };
  }
  applyTheme(app.theme ?? "");
  if (app.account) preferences.write("signedInBefore", true);
  if (app.oldApp) oldApp();
  store.set({ app });
  return app;
}

// Everything beyond the application state: the open shoot, its photos and its album.
export async function loadEverything() {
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
    };
    store.set(members);
    if (members.scan.running) {
      store.set({ started: true });
      return followReading(Date.now());
    }
    if ((st.photoCount ?? 0) > 0) await loadShoot(st.hasAlbum, members.projectId);
    else store.set({ photos: [] });
    // A reading that ended before this look still tells what it left out.
    if (Array.isArray(st.leftOut) && st.leftOut.length) say(leftOutLine(st.leftOut));
  } catch (err) {
    say(err.message);
  }
  store.set({ started: true, launching: null });
}

async function loadShoot(hasAlbum, projectId) {
  const [photos, people, moments] = await Promise.all([api.photos(), api.people().catch(() => null), api.moments().catch(() => null)]);
  const members = { photos: Array.isArray(photos) ? photos : photos?.photos ?? [], people, moments };
  if (hasAlbum) {
    members.album = await api.album();
    const left = projectId ? preferences.read(`leftAt.${projectId}`, 0) : 0;
    const n = members.album?.spreads?.length ?? 0;
    members.current = Number.isInteger(left) && left >= 0 && left < n ? left : 0;
  }
  store.set(members);
}

// GET /api/state every 400 ms while the scan runs; the album shows no sooner than 1.3 s after the
// opening began, so the reading screen never merely flickers.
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
    store.set({ scan: st.scan ?? {} });
    if (st.scan?.error) return;
    if (!st.scan?.running) {
      // Files the reading left out are named on the reading screen, then on the status line.
      const leftOut = Array.isArray(st.leftOut) ? st.leftOut : [];
      store.set({ leftOut });
      const rest = 1300 - (Date.now() - began);
      if (rest > 0) await wait(rest);
      // The folder and shoot are known for sure only once the reading is done.
      store.set({ folder: st.folder ?? "", shootKey: st.shootKey ?? "", projectId: st.projectId ?? "" });
      await loadShoot(st.hasAlbum, st.projectId ?? "");
      store.set({ launching: null, scan: st.scan ?? {}, leftOut: [] });
      if (leftOut.length) say(leftOutLine(leftOut));
      return;
    }
  }
}

function oldApp() {
  ask({
    title: "Update Required",
    message: "This version of Tessavine is too old for your account. Download the new version to carry on.",
    actions: [{ label: "Download", value: true }],
  }).then((yes) => {
    if (yes) api.openSitePage("download").catch((err) => say(err.message));
  });
}

// House settings: 1.2 s after the last change of a usual value, the seven go to the account.
const sendHouse = debounced(() => {
  const s = store.get().settings;
  api.putHouse({ settings: houseOf(s), at: s.usualAt }).catch(() => {});
}, 1200);
export function changeSettings(members) {
  const before = store.get().settings;
  const next = changedSettings(before, members, Date.now());
  saveSettings(next);
  store.set({ settings: next });
  if (next.usualAt !== before.usualAt) sendHouse();
}

// After sign-in the newer copy of the house settings wins.
async function syncHouse() {
  const answer = await api.house().catch(() => null);
  if (!answer) return;
  const local = store.get().settings;
  const which = newerHouse(local.usualAt, answer.at);
  if (which === "account" && answer.settings && typeof answer.settings === "object") {
    const next = withDefaults({ ...local, ...answer.settings, usualAt: answer.at });
    saveSettings(next);
    store.set({ settings: next });
  } else if (which === "local") {
    api.putHouse({ settings: houseOf(local), at: local.usualAt }).catch(() => {});
  }
}

function start() {
  window.addEventListener("error", (e) => say(e.message || "Something went wrong."));
  window.addEventListener("unhandledrejection", (e) => say(e.reason?.message || "Something went wrong."));
  setRequestHooks({
    state: () => store.get(),
    signedOut: async () => {
      const signedOut = store.get().app?.signedOut;
      store.set({ app: { ...store.get().app, account: null } });
      try {
        const app = await api.app();
        store.set({ app: { ...app, signedOut: app.signedOut ?? signedOut } });
      } catch {
        // The sign-in screen shows already.
      }
    },
    oldApp,
  });
  store.set({ settings: loadSettings() });
  store.subscribe(showScreen);
  showScreen(store.get());
  listenForKeys();
  listenToDesktop();
  // Edits answer with the album view; each one starts the saved mark's wait again.
  let album = null;
  store.subscribe((s) => {
    if (s.album !== album) {
      const edited = album && s.album && s.saved === false;
      album = s.album; // first: the mark below sets the state again
      if (edited) editMade();
    }
  });
  let loadedFor = null;
  store.subscribe((s) => {
    // Signing in (or starting signed in) loads the rest once per account.
    const id = s.app?.account?.id ?? null;
    if (id && s.app.onboarded && id !== loadedFor) {
      loadedFor = id;
      loadEverything().then(() => (followPhotoAI(reloadShoot), selectionArrived()));
      syncHouse();
    }
    if (!id) loadedFor = null;
  });
  loadApp();
  watchSync();
  watchUpdates();
  watchProof();
}

// The photos and, when one is open, the album again; with the people and moments.
async function reloadShoot() {
  const [photos, people, moments] = await Promise.all([api.photos(), api.people().catch(() => null), api.moments().catch(() => null)]);
  const members = { photos: Array.isArray(photos) ? photos : photos?.photos ?? [], people, moments };
  if (store.get().album) members.album = await api.album();
  store.set(members);
}

if (typeof window !== "undefined" && !window.__tessavineStarted) {
  window.__tessavineStarted = true;
  start();
}
