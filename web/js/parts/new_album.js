// The new-album dialog's rules, apart from the page so they can be checked on tables: the page a
// size name gives, the spacing it proposes, the size offered first, the limits of the fields and
// why "Create album" is greyed out.

export { lengthIn, lengthText } from "../units.js";

export const maxSpreads = 200;

// A size name such as "12x12", "8 × 10" or "page 8x20" as page width and height in inches. Without
// "page", a name whose second number is at least twice the first names the open spread, as labs
// write panoramic books. Null when the name is not a size.
export function pageOf(sizeName) {
  let text = String(sizeName ?? "").trim();
  const page = /^page\b/i.test(text);
  if (page) text = text.slice(4);
  const parts = text.replace(/×|X/g, "x").replace(/ /g, "").split("x");
  if (parts.length !== 2) return null;
  const [a, b] = parts.map((p) => (/^[0-9]*\.?[0-9]+$/.test(p) ? Number(p) : NaN));
  if (!(a > 0) || !(b > 0) || !Number.isFinite(a) || !Number.isFinite(b)) return null;
  if (!page && b >= 2 * a) return { width: b / 2, height: a };
  return { width: a, height: b };
}

const hundredth = (x) => Math.round(x * 100) / 100;

// The group a size belongs to by its page's shape: "Square", "Landscape" or "Portrait".
export function sizeGroup(sizeName) {
  const p = pageOf(sizeName);
  if (!p || Math.abs(p.width - p.height) < 1e-9) return "Square";
  return p.width > p.height ? "Landscape" : "Portrait";
}

// The page edge and the space between photos proposed for a size: from its shorter page side s,
// s × 0.045 and s × 0.014, both to two decimals.
export function proposedSpacing(sizeName) {
  const p = pageOf(sizeName) ?? { width: 12, height: 12 };
  const s = Math.min(p.width, p.height);
  return { margin: hundredth(s * 0.045), gap: hundredth(s * 0.014) };
}

// The size offered first: the setting when it is not "12x12", else the size most used among the
// five newest albums (equal counts go to the newer album's size), else the setting.
export function offeredSize(setting, albums = []) {
  const wanted = setting || "12x12";
  if (!sameSize(wanted, "12x12")) return wanted;
  const newest = [...albums]
    .filter((a) => a && a.sizeName)
    .sort((a, b) => String(b.createdAt ?? "").localeCompare(String(a.createdAt ?? "")))
    .slice(0, 5);
  // Spellings of one size ("12×12", "12x12") count as that one size.
  const counts = new Map();
  const key = (name) => sizeKey(name) ?? name;
  for (const a of newest) counts.set(key(a.sizeName), (counts.get(key(a.sizeName)) ?? 0) + 1);
  let best = "";
  for (const a of newest) if (!best || counts.get(key(a.sizeName)) > counts.get(key(best))) best = a.sizeName;
  return best || wanted;
}

// One key for every spelling of a size: its page's width and height; null when it is no size.
function sizeKey(name) {
  const p = pageOf(name);
  return p ? `${p.width}x${p.height}` : null;
}

// Whether two size names give the same page.
export function sameSize(a, b) {
  const k = sizeKey(a);
  return k !== null && k === sizeKey(b);
}

// The size names a list offers: the list as it is, with `name` before it only when no entry of the
// list is that size; and the entry that names it, in the list's own spelling.
export function sizeChoices(name, list) {
  return list.some((n) => n === name || sameSize(n, name)) ? list : [name, ...list];
}
export function listedSize(name, list) {
  return list.find((n) => n === name) ?? list.find((n) => sameSize(n, name)) ?? name;
}

// A whole number typed into a field, kept within its limits; NaN falls back.
export function within(value, low, high, fallback = low) {
  const n = Math.round(Number(value));
  if (!Number.isFinite(n)) return fallback;
  return Math.min(high, Math.max(low, n));
}

// Why "Create album" cannot be pressed yet, or "" when it can; the first reason that holds.
export function greyedReason({ folder, photos, fits, name }) {
  if (!folder) return "Greyed out until you choose the folder with your photos.";
  if (photos === 0) return "Greyed out because that folder has no photos. Choose another.";
  if (!fits) return "Greyed out until every photo fits. Use a suggestion under Spreads, or change Spreads or Photos per spread.";
  if (!String(name ?? "").trim()) return "Greyed out until the album has a name. Type one in Album name.";
  return "";
}

// Where the photos may come from before a folder is chosen. Without a client's selection: "one"
// source (a folder), or "two" when the selection service is connected (a folder, or a selection
// chosen on the service's page). With one: its state ("needsConnection", "loading", "ready"), or
// "gone" when it failed or is no longer waiting.
export function photoSources(selection, connection) {
  if (!selection) return connection?.connected === true ? "two" : "one";
  const state = selection.state ?? "";
  return ["needsConnection", "loading", "ready"].includes(state) ? state : "gone";
}

// The last part of a folder's path: the album's name until the photographer types another.
export function folderName(folder) {
  const parts = String(folder ?? "").split(/[\\/]+/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : "";
}

// The request "Create album" sends.
export function newAlbumRequest(form, settings = {}) {
  const body = {
    name: String(form.name ?? "").trim(),
    client: "",
    folder: form.folder,
    sizeName: form.sizeName,
    spreads: form.spreads,
    kind: form.kind && form.kind !== "other" ? form.kind : "",
    story: "",
    perSpread: form.custom ? { min: form.least, max: form.most } : { min: 0, max: 0 },
    use: form.use > 0 && form.use < form.photos ? form.use : 0,
    choosing: "",
  };
  if (form.spacingSetByHand || form.spacingFromHouse) body.spacing = { margin: form.margin, gap: form.gap };
  body.corner = settings.usualCorner ?? 0;
  body.shadow = settings.usualShadow ?? 0;
  body.frames = settings.usualFrames ?? "";
  body.borders = settings.usualBorders ?? "";
  body.bleed = settings.usualBleed ?? 0.125;
  if (settings.usualRules != null) body.rules = settings.usualRules;
  return body;
}
