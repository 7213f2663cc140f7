// The fonts the words are set in: the service's list (GET /api/fonts), each with a font face for
// its regular file and its bold, italic and bold italic files, so that the page shows words in the
// font the print uses. Fetched once when the page loads the open album.
import { api } from "./api.js";
import { store } from "./store.js";

let fonts = null;
export function loadFonts(then = () => {}) {
  if (fonts) return Promise.resolve(fonts);
  fonts = store.get().fonts ?? [];
  if (fonts.length) return Promise.resolve(fonts);
  return api
    .fonts()
    .then((list) => {
      fonts = Array.isArray(list) ? list : [];
      for (const f of fonts) addFaces(f);
      store.set({ fonts });
      then();
      return fonts;
    })
    .catch(() => ((fonts = null), []));
}

const variantLooks = { bold: { weight: "700" }, italic: { style: "italic" }, "bold italic": { weight: "700", style: "italic" } };
function addFaces(font) {
  if (typeof FontFace === "undefined" || !document.fonts) return;
  // Each face is read when words first use it.
  const add = (url, look = {}) => {
    try {
      document.fonts.add(new FontFace(font.name, `url("${url}")`, look));
    } catch {
      // A font the browser cannot read shows in the fallback font; the page still prints it.
    }
  };
  if (font.url) add(font.url);
  for (const [name, url] of Object.entries(font.variants ?? {})) if (variantLooks[name]) add(url, variantLooks[name]);
}

// The fonts known so far (none before the list has come).
export const fontList = () => fonts ?? [];
