// The photographer's settings as the page changes them, and the house settings shared with the
// account: a change of a usual value is sent 1.2 s after the last one; after sign-in the newer
// copy wins.
import { api } from "./api.js";
import { store } from "./store.js";
import { changedSettings, houseOf, newerHouse, saveSettings, withDefaults } from "./settings.js";
import { debounced } from "./watchers.js";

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

export async function syncHouse() {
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
