// The four themes. The stored value is empty for the usual dark one.

export const themes = [
  { value: "", name: "Dark", description: "The usual: deep grey, amber buttons" },
  { value: "midnight", name: "Midnight", description: "Deep blue-black, calm for long nights" },
  { value: "warm", name: "Warm", description: "Dark coffee browns" },
  { value: "light", name: "Light", description: "Bright, for daytime and sunny rooms" },
];

// A stored value that is no known theme counts as the dark one.
export function themeOf(value) {
  return themes.some((t) => t.value === value) ? value : "";
}

export function applyTheme(value) {
  const theme = themeOf(value);
  if (theme) document.documentElement.dataset.theme = theme;
  else delete document.documentElement.dataset.theme;
  try {
    localStorage.setItem("tessavine-theme", JSON.stringify(theme));
  } catch {
    // The theme still shows; it is only not remembered before the service answers next time.
  }
}
