// What the client page works out from its address, its proof and the pointer, without the page:
// the calls' base, the spreads' names and counts, the words that depend on them, and how a move
// or a tap on the book reads.

// The client page online is /p/ and its link: 32 hexadecimal digits, or a name and a code.
const longLink = /^\/p\/([0-9a-f]{32})\/?$/;
const namedLink = /^\/p\/([a-z0-9]{1,40})\/([a-z2-9]{10})\/?$/;

// The base of every call of the page at that path.
export function callBase(pathname) {
  const long = longLink.exec(pathname);
  if (long) return `/v1/p/${long[1]}`;
  const named = namedLink.exec(pathname);
  if (named) return `/v1/p/${named[1]}${named[2]}`;
  return "/api/proof";
}

export const approved = (proof) => proof?.status === "approved";

// A round is being prepared for the client: the proof's sending runs.
export const preparing = (proof) => proof?.sending?.running === true;

// The screen the page shows: "loading", "problem", "nothing" (no round yet), "cover", "album",
// or "empty". In review mode the page is the photographer's view of the book alone: before a
// round, and while one is being prepared (the round before it included), the frame stays empty
// rather than telling the photographer what the client would read or showing a book about to
// be replaced. The client keeps the round they have until the new one is there.
export function screenFor({ proof, problem, opened }, review) {
  if (!proof) return problem ? "problem" : "loading";
  if (review && (!proof.round || preparing(proof))) return "empty";
  if (!proof.round) return "nothing";
  return opened ? "album" : "cover";
}

// The notes of the round the page shows.
export function roundNotes(proof) {
  const n = proof?.round?.number;
  return (proof?.notes ?? []).filter((note) => note.round === n);
}
export const openNotes = (proof) => roundNotes(proof).filter((n) => !n.done);
export const notesOf = (proof, spread) => roundNotes(proof).filter((n) => n.spread === spread);

export const spreadCount = (round) => Math.max(0, Number(round?.spreads) || 0);

export function spreadName(round, i) {
  const label = round?.labels?.[i];
  return label ? label : `Spread ${i + 1}`;
}

// The spreads that are spreads of photos, not the cover or a closing page.
export function ordinarySpreads(round) {
  const labels = round?.labels ?? [];
  if (!labels.length) return spreadCount(round);
  return labels.filter((l) => l.startsWith("Spread ")).length;
}

export function sizeText(round) {
  const n = ordinarySpreads(round);
  const cover = round?.labels?.[0] === "Cover" ? " and a cover" : "";
  return `${n} ${n === 1 ? "spread" : "spreads"}${cover}`;
}

export function counterText(round, i) {
  const name = spreadName(round, i);
  return name.startsWith("Spread ") ? `${name} of ${ordinarySpreads(round)}` : name;
}

// A spread's name in the strip.
export const stripName = (round, i) => spreadName(round, i).replace(/^Spread /, "");

export const clampSpread = (round, i) => Math.min(Math.max(0, Math.trunc(Number(i) || 0)), Math.max(0, spreadCount(round) - 1));

// The spread the review board asks for in the fragment "#spread=<n>"; anything else is 0.
export function spreadFromHash(hash) {
  const m = /^#spread=(\d+)$/.exec(hash ?? "");
  return m ? Number(m[1]) : 0;
}

export function pictureAddress(base, proof, i, size) {
  return `${base}/rounds/${proof.round.number}/spreads/${i}?shoot=${encodeURIComponent(proof.shootKey ?? "")}&size=${size}`;
}

// Beyond this many pixels across a move turns the page; under this many it is a tap.
export const swipeOver = 50;
export const tapUnder = 8;

// What a pointer that went down and came up `dx`, `dy` pixels away did: "next", "previous",
// "tap" or nothing.
export function readGesture(dx, dy) {
  if (Math.abs(dx) > swipeOver && Math.abs(dx) > Math.abs(dy)) return dx < 0 ? "next" : "previous";
  if (Math.hypot(dx, dy) < tapUnder) return "tap";
  return null;
}

// The book turned a quarter on a portrait screen: a move and a tap as the unturned book reads them.
export const turnedMove = ({ dx, dy }) => ({ dx: dy, dy: -dx });
export const turnedTap = ({ x, y }) => ({ x: y, y: 1 - x });

// The sentence of the "Done with your notes?" dialog.
export function doneSentence(count, fromTessavine) {
  const notes = `${count} ${count === 1 ? "note" : "notes"}`;
  return fromTessavine
    ? `Our designers get your ${notes} and make the changes. Refresh this page later to see them.`
    : `Your photographer gets your ${notes} and makes the changes. Refresh this page later to see them.`;
}

// The status line under the album's header; empty when hidden.
export function statusLine(proof, locale) {
  if (proof?.status === "changes asked") return "Your notes have been sent. Refresh this page later to see the changes.";
  if (approved(proof)) {
    const at = new Date(proof.round?.answeredAt ?? "");
    const date = Number.isNaN(at.getTime()) ? "" : at.toLocaleDateString(locale, { day: "numeric", month: "long" });
    return `Approved by ${proof.round?.approvedBy ?? ""} on ${date}. Thank you!`;
  }
  return "";
}
