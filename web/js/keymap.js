// The keyboard shortcuts: 55 actions in seven groups with their default keys, the photographer's
// own keys over them (kept under "shortcuts"), and the name of a pressed key. Keys are written as
// modifiers and key joined by "+", letters by their key code so that every keyboard layout gives
// the same names. "Ctrl" is the Command key on the Mac.

export const isMac = typeof navigator !== "undefined" && /Mac/.test(navigator.platform ?? "");

const a = (id, name, description, keys = []) => ({ id, name, description, keys });

export function shortcutGroups(mac = isMac) {
  return [
    {
      name: "Moving around",
      actions: [
        a("previousSpread", "Previous spread", "Show the spread before this one.", ["ArrowLeft"]),
        a("nextSpread", "Next spread", "Show the spread after this one.", ["ArrowRight"]),
        a("firstSpread", "First spread", "Go to the cover.", [mac ? "Ctrl+ArrowLeft" : "Home"]),
        a("lastSpread", "Last spread", "Go to the last spread."),
        a("allSpreads", "All spreads", "See every spread at once.", ["O"]),
        a("preview", "Preview", "Leaf through the album as a book.", ["P"]),
        a("fullscreen", "Full screen", "Fill the screen with the window."),
      ],
    },
    {
      name: "Layouts",
      actions: [
        a("shuffle", "Shuffle", "Try another layout for this spread.", ["ArrowDown"]),
        a("previousLayout", "Previous layout", "Go back to the layout before.", ["ArrowUp"]),
        a("leftPageNext", "Left page: next", "Another layout for the left page.", ["A"]),
        a("leftPagePrevious", "Left page: previous", "The left page's layout before.", ["Q"]),
        a("rightPageNext", "Right page: next", "Another layout for the right page.", ["S"]),
        a("rightPagePrevious", "Right page: previous", "The right page's layout before.", ["W"]),
        a("layouts", "Layouts", "Choose from the layouts that fit.", ["L"]),
        a("swapPages", "Swap pages", "Swap the left and right pages.", ["X"]),
        a("flipLeftPage", "Mirror left page", "Mirror the left page's layout."),
        a("flipRightPage", "Mirror right page", "Mirror the right page's layout."),
        a("mixUp", "Mix up photos", "Shuffle the photos among boxes of the same shape."),
      ],
    },
    {
      name: "A photo you clicked",
      actions: [
        a("crop", "Crop", "Move and zoom the photo in its frame.", ["C"]),
        a("wholePhoto", "Whole photo", "Show the whole photo in its frame.", ["U"]),
        a("fullSize", "Full size", "Look at the photo at full size.", ["Space"]),
        a("remove", "Remove", "Take the photo off the spread.", ["Delete", "Backspace"]),
        a("copyLook", "Copy look", "Copy the photo's look.", ["Ctrl+Shift+C"]),
        a("pasteLook", "Paste look", "Give the photo the copied look.", ["Ctrl+Shift+V"]),
      ],
    },
    {
      name: "Several photos",
      actions: [
        a("selectAll", "Pick all", "Pick every photo on the spread.", ["Ctrl+A"]),
        a("fit", "Fit", "Fit the picked photos to the page.", ["F"]),
        a("evenCells", "Even cells", "Make the cells the same size.", ["E"]),
        a("lineUpLeft", "Line up left", "Line the picked photos up on the left."),
        a("lineUpTop", "Line up top", "Line the picked photos up at the top."),
        a("spaceAcross", "Space across", "Even out the space between them."),
        a("sameSize", "Same size", "Give them the same size."),
        a("link", "Link", "Link the picked photos so they move together."),
      ],
    },
    {
      name: "The spread",
      actions: [
        a("text", "Text", "Add a text box.", ["T"]),
        a("duplicate", "Duplicate", "Make a copy of this spread.", ["Ctrl+D"]),
        a("copySpreads", "Copy spreads", "Copy the spread.", ["Ctrl+C"]),
        a("pasteSpreads", "Paste spreads", "Paste the copied spreads after this one.", ["Ctrl+V"]),
        a("addSpread", "Add spread", "Add an empty spread after this one.", ["B"]),
        a("deleteSpread", "Delete spread", "Delete this spread.", ["Ctrl+Delete", "Ctrl+Backspace"]),
        a("moveSpreadEarlier", "Move earlier", "Move this spread one place earlier."),
        a("moveSpreadLater", "Move later", "Move this spread one place later."),
        a("guides", "Guides", "Show or hide the guides.", ["G"]),
        a("keepFrames", "Keep frames", "Keep a photo's frame when it is swapped or replaced.", ["K"]),
      ],
    },
    {
      name: "Panels",
      actions: [
        a("photosPanel", "Photos panel", "Show or hide the photos.", ["BracketLeft"]),
        a("rightPanel", "Tools panel", "Show or hide the tools.", ["BracketRight"]),
        a("spreadsStrip", "Spreads strip", "Show or hide the strip of spreads.", ["Backslash"]),
        a("history", "History", "Show the history of changes.", ["H"]),
        a("fileNames", "File names", "Show the file names under the photos.", ["N"]),
        a("background", "Background", "Choose the spread's background."),
        a("albumSettings", "Album settings", "Open the album's settings."),
      ],
    },
    {
      name: "The album",
      actions: [
        a("undo", "Undo", "Undo the last change.", ["Ctrl+Z"]),
        a("redo", "Redo", "Redo the change undone.", ["Ctrl+Y", "Ctrl+Shift+Z"]),
        a("save", "Save", "Save the album now.", ["Ctrl+S"]),
        a("newAlbum", "New album", "Start a new album.", ["Ctrl+N"]),
        a("export", "Export", "Make the print files.", ["Ctrl+E"]),
        a("shortcuts", "Shortcuts", "See and change these keys.", ["Ctrl+Slash"]),
        a("help", "Help", "Open the help.", ["F1"]),
      ],
    },
  ];
}

export const reservedKeys = new Set(["Escape", "Tab", "Enter", "Shift+Tab"]);

// The name of a pressed key: modifiers, then the key by its code ("KeyA" → "A", "Digit1" → "1").
export function keyName(e, mac = isMac) {
  const code = e.code || "";
  let key = code.startsWith("Key") ? code.slice(3) : code.startsWith("Digit") ? code.slice(5) : code || e.key;
  if (key === "Space" || e.key === " ") key = "Space";
  if (["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight"].includes(code)) return "";
  const mods = [];
  if (mac ? e.metaKey : e.ctrlKey) mods.push("Ctrl");
  if (mac && e.ctrlKey) mods.push("Control");
  if (e.altKey) mods.push("Alt");
  if (e.shiftKey) mods.push("Shift");
  return [...mods, key].join("+");
}

// The keys of every action: the defaults with the photographer's own over them.
export function keysOf(overrides = {}, mac = isMac) {
  const out = new Map();
  for (const g of shortcutGroups(mac)) for (const act of g.actions) out.set(act.id, Array.isArray(overrides[act.id]) ? overrides[act.id] : act.keys);
  return out;
}

// The action a key name runs, or "".
export function actionFor(name, overrides = {}, mac = isMac) {
  if (!name) return "";
  for (const [id, keys] of keysOf(overrides, mac)) if (keys.includes(name)) return id;
  return "";
}

// Gives an action its own keys: a key taken from another action is removed from it; keys equal to
// the defaults remove the override. Reserved keys are refused (null).
export function assignKeys(overrides, id, keys, mac = isMac) {
  if (keys.some((k) => reservedKeys.has(k))) return null;
  const all = keysOf(overrides, mac);
  const defaults = keysOf({}, mac);
  const next = { ...overrides };
  for (const [other, theirs] of all) {
    if (other === id) continue;
    const left = theirs.filter((k) => !keys.includes(k));
    if (left.length !== theirs.length) next[other] = left;
  }
  const same = (x, y) => x.length === y.length && x.every((k, i) => k === y[i]);
  if (same(keys, defaults.get(id))) delete next[id];
  else next[id] = [...keys];
  for (const [other] of all) if (other !== id && next[other] && same(next[other], defaults.get(other))) delete next[other];
  return next;
}

const shown = { BracketLeft: "[", BracketRight: "]", Backslash: "\\", Slash: "/", ArrowLeft: "←", ArrowRight: "→", ArrowUp: "↑", ArrowDown: "↓" };
// A key name as the shortcuts table shows it.
export function keyLabel(name, mac = isMac) {
  return name
    .split("+")
    .map((part) => (part === "Ctrl" && mac ? "⌘" : part === "Alt" && mac ? "⌥" : shown[part] ?? part))
    .join(mac ? "" : "+");
}
