// The page's one state object. It changes only by merging members into it; every subscriber then
// sees the whole state, in the order it subscribed.

// Every member of the page's state, with the value it has before anything is known. A member
// that is not listed here cannot be set: a misspelt name fails where it is written instead of
// quietly adding a member nobody reads.
export const stateShape = Object.freeze({
  // The GET /api/app answer: theme, onboarding, the account, "offline", "signedOut".
  app: null,
  // The library: its albums, Recently deleted (null until looked at), an order's upload.
  projects: null,
  deletedAlbums: null,
  sending: null,
  // The open shoot as GET /api/state tells it.
  folder: "",
  shootKey: "",
  projectId: "",
  scan: {},
  // The files the folder's reading left out, with why, for the reading screen.
  leftOut: [],
  // The sentence naming the photo files a reading or an adding left out, which the editor shows
  // until the photographer closes it ("" when there is none).
  leftOutNote: "",
  guidelines: null,
  recommended: null,
  savedAlbum: false,
  // What the shoot holds: its photos, people and moments; the photo AI's progress.
  photos: null,
  people: null,
  moments: null,
  photoAI: null,
  // The album view of the open album, and the spread the editor shows.
  album: null,
  current: 0,
  // The editor's picks: photo ids, text ids, the photo being cropped, the box the photos panel
  // fits against.
  picked: [],
  pickedTexts: [],
  cropping: null,
  selectedBox: null,
  // The editor's aids and panels (null: not yet chosen).
  guides: null,
  panelHidden: false,
  toolsHidden: false,
  stripHidden: false,
  // Lists fetched once for the page.
  fonts: null,
  patterns: null,
  // The watchers' answers.
  update: null,
  notices: null,
  proof: null,
  sync: null,
  // The user's settings (settings.js).
  settings: null,
  // Loading: everything is loaded; an album is being opened ({ name, folder }); the review.
  started: false,
  launching: null,
  reviewOpen: false,
  // The review opens by sending the album to the client at once.
  reviewSend: false,
  // The album has no unsaved edits.
  saved: true,
});

export function createStore(initial = {}, { strict = false } = {}) {
  let state = { ...initial };
  const known = new Set(Object.keys(initial));
  const subscribers = [];
  return {
    get: () => state,
    set(members) {
      if (strict) for (const key of Object.keys(members)) if (!known.has(key)) throw new TypeError(`the page's state has no member "${key}"`);
      state = { ...state, ...members };
      for (const fn of [...subscribers]) {
        try {
          fn(state);
        } catch (err) {
          // One broken piece of the page must not stop the others from following the state.
          console.error(err);
        }
      }
    },
    subscribe(fn) {
      subscribers.push(fn);
      return () => {
        const at = subscribers.indexOf(fn);
        if (at >= 0) subscribers.splice(at, 1);
      };
    },
  };
}

export const store = createStore(stateShape, { strict: true });
