// Listening for keys: a pressed key names a shortcut action (the photographer's own keys over the
// defaults), which runs when the shown screen offers it. Keys typed into a field or a dialog are
// theirs, not the shortcuts'.
import { store } from "./store.js";
import { preferences } from "./preferences.js";
import { actionFor, keyName } from "./keymap.js";
import { hasAction, runAction } from "./actions.js";

function onKey(e) {
  if (e.defaultPrevented || document.querySelector(".dialog-back")) return;
  const t = e.target;
  if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement || t instanceof HTMLSelectElement || t?.isContentEditable) return;
  if (e.key === "Escape") {
    const s = store.get();
    if (s.cropping != null) return store.set({ cropping: null });
    // Escape lets go of picked words.
    if ((s.pickedTexts ?? []).length) return store.set({ pickedTexts: [] });
  }
  const id = actionFor(keyName(e), preferences.read("shortcuts", {}));
  if (!id || !hasAction(id)) return;
  e.preventDefault();
  runAction(id);
}

export function listenForKeys() {
  document.addEventListener("keydown", onKey);
}
