// The rules behind the album menu's dialogs, apart from the page so they can be checked on tables:
// the export request a form gives, the words for an export's progress, the lab rules and usual
// settings typed in, the auto-save choices and the square cut of a profile picture.

import { lengthIn, lengthText } from "../units.js";

// What an export can make, in the order the dialog offers them.
export const exportKinds = [
  { value: "print", name: "Print files", about: "One JPEG per spread at 300 dpi and album.pdf, for the lab." },
  { value: "splits", name: "Page halves", about: "Every spread cut at the fold into a left and a right page." },
  { value: "psd", name: "Layered files", about: "One layered file per spread: paper, each photo and the words." },
  { value: "web", name: "Web copies", about: "Light JPEGs without bleed, for the web and e-mail." },
  { value: "proof", name: "Proofs", about: "Numbered photos and spread names, for your client." },
];

export const sharpenings = [
  { value: "none", name: "None" },
  { value: "low", name: "Low" },
  { value: "medium", name: "Medium" },
  { value: "high", name: "High" },
];

// The frame styles of an album: whole photos in free frames, or even frames that crop them.
export const frameChoices = [
  { value: "", name: "Whole photos in free frames" },
  { value: "even", name: "Even frames (photos cropped to fit)" },
];

// The JPEG quality each kind is made at when the photographer leaves it alone; proofs always
// take their own.
export function defaultQuality(kind) {
  if (kind === "web") return 85;
  if (kind === "proof") return 82;
  return 95;
}

export const namesAllowed = (kind) => kind === "web" || kind === "proof";

// Why the form cannot be sent yet, or "".
export function exportProblem(form) {
  if (form.which === "some" && !String(form.pages ?? "").trim()) return "Type the spreads to export, like 1-5, 8.";
  return "";
}

// The body of POST /api/print-files for the form. A quality left alone is not sent, so that each
// kind keeps its own.
export function exportRequest(form) {
  const kind = exportKinds.some((k) => k.value === form.kind) ? form.kind : "print";
  const body = {
    kind,
    pages: form.which === "some" ? String(form.pages ?? "").trim() : "",
    sharpen: sharpenings.some((s) => s.value === form.sharpen) ? form.sharpen : "medium",
    keepColours: !!form.keepColours,
    into: String(form.into ?? "").trim(),
  };
  const q = Math.round(Number(form.quality));
  if (kind !== "proof" && form.quality != null && Number.isFinite(q)) body.quality = Math.min(100, Math.max(60, q));
  if (namesAllowed(kind)) body.fileNames = !!form.fileNames;
  return body;
}

const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// What the export job's progress (GET /api/print-files) says: `state` is "idle", "running",
// "failed" or "done"; `percent` the share done. `what` is "print" or "photos", the job started.
export function progressWords(p, what = "print") {
  if (!p || typeof p !== "object") return { state: "idle", text: "", percent: 0 };
  const done = Math.max(0, Number(p.done) || 0);
  const total = Math.max(0, Number(p.total) || 0);
  const percent = total > 0 ? Math.min(100, Math.round((done / total) * 100)) : 0;
  if (p.running) {
    if (p.stage === "photos") return { state: "running", percent, text: total > 0 ? `Downloading the full photos: ${done} of ${total}…` : "Downloading the full photos…" };
    if (total === 0) return { state: "running", percent, text: "Getting ready…" };
    const text = what === "photos" ? `Copying photo ${Math.min(done + 1, total)} of ${total}…` : `Making spread ${Math.min(done + 1, total)} of ${total}…`;
    return { state: "running", percent, text };
  }
  if (p.error) return { state: "failed", percent, text: p.error };
  if (p.result) {
    const made = what === "photos" ? (total > 0 ? `${counted(total, "photo", "photos")} copied` : "No photos are placed yet") : "The files are ready";
    return { state: "done", percent: 100, text: `${made}: ${p.result}` };
  }
  return { state: "idle", text: "", percent: 0 };
}

// A whole number of at least 0 from a field; blank or not a number is 0 (the rule is off).
export function wholeOrZero(value) {
  const n = Math.round(Number(String(value ?? "").trim() || 0));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// The lab's page rules typed in.
export function rulesOf(fields) {
  return { minSpreads: wholeOrZero(fields.minSpreads), maxSpreads: wholeOrZero(fields.maxSpreads), multiple: wholeOrZero(fields.multiple) };
}

// The usual lab rules for new albums: none at all when every rule is off.
export function usualRulesOf(fields) {
  const r = rulesOf(fields);
  return r.minSpreads || r.maxSpreads || r.multiple ? r : null;
}

// A share 0..1 from a slider's 0..100.
export function shareOf(value) {
  const n = Number(value);
  if (!Number.isFinite(n)) return 0;
  return Math.round(Math.min(100, Math.max(0, n))) / 100;
}

// The auto-save times the service takes, in seconds, with their words.
export const autosaveChoices = [
  { seconds: 3, name: "Every 3 seconds" },
  { seconds: 10, name: "Every 10 seconds" },
  { seconds: 30, name: "Every 30 seconds" },
  { seconds: 60, name: "Every minute" },
  { seconds: 300, name: "Every 5 minutes" },
];

// The interval the application state shows; any value not in the list counts as 3 s.
export function autosaveOf(app) {
  const s = Number(app?.autosave);
  return autosaveChoices.some((c) => c.seconds === s) ? s : 3;
}

// The last element of a path, for a chosen program or folder.
export function lastName(path) {
  const parts = String(path ?? "").split("/").filter(Boolean);
  return parts.length ? parts[parts.length - 1] : "";
}

// The centred square of a picture of width × height, and the side it is drawn at: at most `most`.
export function middleSquare(width, height, most = 512) {
  const side = Math.max(0, Math.min(Math.floor(width), Math.floor(height)));
  return { x: Math.floor((width - side) / 2), y: Math.floor((height - side) / 2), side, size: Math.min(side, most) };
}

// The letters shown when the account has no picture: the first letters of the first two words.
export function initials(name) {
  const words = String(name ?? "").trim().split(/\s+/).filter(Boolean);
  return words.slice(0, 2).map((w) => [...w][0].toUpperCase()).join("") || "?";
}

// A length field read back in inches: a field still showing the album's value as written gives
// that value itself, so that changing one length never rounds the other.
export function keptLength(text, current, units, most) {
  if (String(text).trim() === lengthText(current ?? 0, units)) return current ?? 0;
  return lengthIn(text, units, most);
}
