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
