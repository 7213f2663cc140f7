// The user's settings with their defaults; stored under "tessavine.settings".
import { preferences } from "./preferences.js";

export const defaultSettings = Object.freeze({
  units: "cm",
  snapping: true,
  guidesOnStart: true,
  sizeName: "12x12",
  editor: "",
  hintsOn: false,
  keepFrames: true,
  usualSpacing: null,
  usualCorner: 0,
  usualShadow: 0,
  usualFrames: "",
  usualBorders: "",
  usualBleed: 0.125,
  usualRules: null,
  usualAt: 0,
});

// Stored settings over the defaults; members of the wrong kind fall back to their default.
export function withDefaults(stored) {
  const out = { ...defaultSettings };
  if (stored && typeof stored === "object") {
    for (const [key, value] of Object.entries(stored)) {
      if (!(key in defaultSettings)) continue;
      const d = defaultSettings[key];
      if (d === null || value === null || typeof value === typeof d) out[key] = value;
    }
  }
  return out;
}

export function loadSettings() {
  return withDefaults(preferences.read("settings", null));
}

export function saveSettings(settings) {
  preferences.write("settings", settings);
}

// The house settings as the service keeps them for the account: the seven usual values.
export function houseOf(settings) {
  const out = {};
  for (const k of ["usualSpacing", "usualCorner", "usualShadow", "usualFrames", "usualBorders", "usualBleed", "usualRules"]) out[k] = settings[k];
  return out;
}

// Settings after a change; a change of a usual value stamps "usualAt" with `now`.
export function changedSettings(settings, members, now) {
  const next = { ...settings, ...members };
  if (Object.keys(members).some((k) => k.startsWith("usual") && k !== "usualAt" && members[k] !== settings[k])) next.usualAt = now;
  return next;
}

// Which copy of the house settings wins after sign-in: "account", "local" or "" (the same age).
export function newerHouse(localAt, accountAt) {
  if ((accountAt ?? 0) > (localAt ?? 0)) return "account";
  if ((localAt ?? 0) > (accountAt ?? 0)) return "local";
  return "";
}
