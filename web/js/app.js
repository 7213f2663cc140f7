// The start of the page: the screen that the state asks for, the application state, then the open
// album (opening.js); keys and the desktop window's events are heard from the start. The page's
// entry: no module imports it.
import { store } from "./store.js";
import { api, setRequestHooks } from "./api.js";
import { applyTheme } from "./theme.js";
import { loadSettings } from "./settings.js";
import { watchScriptErrors } from "./parts/problem_report.js";
import { editMade, watchProof, watchSync, watchUpdates } from "./watchers.js";
import { preferences } from "./preferences.js";
import { loadEverything } from "./opening.js";
import { syncHouse } from "./house.js";
import { chooseScreen } from "./screens/choose.js";
import { ask, h, say } from "./dom.js";
import { listenForKeys } from "./keys.js";
import { listenToDesktop, selectionArrived } from "./desktop.js";
import { watchWhatsNew } from "./parts/updates_dialog.js";
import { onboardingScreen } from "./screens/onboarding.js";
import { signInScreen } from "./screens/signin.js";
import { libraryScreen } from "./screens/library.js";
import { readingScreen } from "./screens/reading.js";
import { editorScreen } from "./screens/editor.js";
import { reviewScreen } from "./screens/review.js";

const screens = {
  onboarding: onboardingScreen,
  signin: signInScreen,
  library: libraryScreen,
  reading: readingScreen,
  editor: editorScreen,
  review: reviewScreen,
};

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

function oldApp() {
  ask({
    title: "Update Required",
    message: "This version of Tessavine is too old for your account. Download the new version to carry on.",
    actions: [{ label: "Download", value: true }],
  }).then((yes) => {
    if (yes) api.openSitePage("download").catch((err) => say(err.message));
  });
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
  watchScriptErrors();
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
      loadEverything().then(selectionArrived);
      syncHouse();
    }
    if (!id) loadedFor = null;
  });
  loadApp();
  watchSync();
  watchUpdates();
  watchWhatsNew();
  watchProof();
}

if (typeof window !== "undefined" && !window.__tessavineStarted) {
  window.__tessavineStarted = true;
  start();
}
