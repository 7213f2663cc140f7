// Preferences kept in the web view's local storage, as JSON under "tessavine." keys. A value that
// an older version kept under "corvelland." is moved to the new key the first time it is read.

const prefix = "tessavine.";
const olderPrefix = "corvelland.";

export function makePreferences(storage) {
  function read(key, fallback) {
    let raw = storage.getItem(prefix + key);
    if (raw === null) {
      const old = storage.getItem(olderPrefix + key);
      if (old !== null) {
        storage.setItem(prefix + key, old);
        storage.removeItem(olderPrefix + key);
        raw = old;
      }
    }
    if (raw === null) return fallback;
    try {
      return JSON.parse(raw);
    } catch {
      return fallback;
    }
  }
  function write(key, value) {
    try {
      storage.setItem(prefix + key, JSON.stringify(value));
    } catch (err) {
      // A full or refused storage loses only a preference, never work.
      console.error(err);
    }
  }
  return { read, write };
}

function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    const held = new Map();
    return {
      getItem: (k) => (held.has(k) ? held.get(k) : null),
      setItem: (k, v) => held.set(k, String(v)),
      removeItem: (k) => held.delete(k),
    };
  }
}

export const preferences = typeof window === "undefined" ? null : makePreferences(pageStorage());
