// What each version brought, the update's state in words and the bell's own item for the running
// version's notes. Pure: the updates window, the what's-new dialog and the bell draw from here.

// Our own notes, newest version first. The running version's notes from the service ("ownNotes")
// come before these.
export const releaseNotes = Object.freeze([
  ["0.5.21", ["Updates now come down in the background and go in when you close Tessavine.", "A bell gathers your clients' answers, your orders and the sync in one place.", "What's new shows once after an update."]],
  ["0.5.20", ["Albums kept online show how many photos are safe.", "Sync pauses by itself when there's no internet and carries on later."]],
  ["0.5.19", ["Orders show their tracking number once they ship."]],
  ["0.5.18", ["The review shows your client's notes beside each spread.", "Notes you've dealt with can be ticked done."]],
  ["0.5.17", ["Faster opening of large shoots.", "Spread pictures draw while you keep editing."]],
  ["0.5.16", ["Text boxes keep their place when a spread is reshuffled."]],
  ["0.5.15", ["New paper grains for the Paper section.", "Ornaments follow the paper's colour."]],
  ["0.5.14", ["Saved layouts can be renamed and updated from the spread shown."]],
  ["0.5.9", ["Client links can be put aside and a new one made."]],
  ["0.5.8", ["Photos dropped on the window join the open album."]],
  ["0.5.7", ["The strip's menu moves, copies and removes spreads."]],
  ["0.5.6", ["Problem reports can carry the last steps you took."]],
  ["0.5.5", ["Export writes print files for every spread in one go.", "The PDF of the album keeps its colours."]],
  ["0.5.4", ["Cover designs for each book size."]],
  ["0.5.3", ["Keyboard shortcuts for the most used tools.", "A window listing every shortcut."]],
  ["0.5.2", ["Undo remembers each change by name."]],
  ["0.5.1", ["Fixes for photos turned by the camera."]],
  ["0.5.0", ["Client proofs: send a round, hear back approval or notes.", "The library shows where each album stands."]],
  ["0.4.2", ["Near copies sit apart in the automatic pick."]],
  ["0.4.1", ["Sharper small copies of portrait photos."]],
  ["0.4.0", ["Page turns follow the moments of the day.", "Chapters can be put in your own order."]],
  ["0.3.1", ["Faces found later, while you work."]],
  ["0.3.0", ["The automatic album: a whole book from a shoot in one step.", "Sizes from 8×8 to 12×16."]],
  ["0.2.1", ["Fixes for folders with many thousands of photos."]],
  ["0.2.0", ["The first test version: pick photos, lay out spreads and export print files."]],
]);

const table = new Map(releaseNotes);

// The notes of a version: the service's for the running version when it sent some, else ours.
export function notesFor(version, status) {
  if (status && version === status.version && Array.isArray(status.ownNotes) && status.ownNotes.length) return status.ownNotes;
  return table.get(version) ?? [];
}

// The update modes as app.json keeps them.
export const updateModes = Object.freeze([
  { value: "", name: "Ask me" },
  { value: "auto", name: "Automatic" },
]);

const percentOf = (done, total) => (total > 0 ? Math.max(1, Math.min(99, Math.floor((done * 100) / total))) : 1);

// The update's state as one line.
export function updateLine(status) {
  if (!status || typeof status !== "object") return "";
  switch (status.state) {
    case "off":
      return "This copy of Tessavine doesn't update itself.";
    case "checking":
      return "Looking for a new version…";
    // No check is made until then; signing in wakes one.
    case "signedOut":
      return "Not signed in: Tessavine looks for a new version once you sign in.";
    case "upToDate":
      return `Tessavine ${status.version} is the newest version.`;
    case "downloading":
      return `Downloading Tessavine ${status.latest}… ${percentOf(status.done ?? 0, status.total ?? 0)}%`;
    case "ready":
      return status.message || `Tessavine ${status.latest} is ready. It installs when you close Tessavine.`;
    case "offline":
      return "No internet: Tessavine looks again later.";
    case "failed":
      return status.message || "The new version couldn't be fetched. Tessavine tries again later.";
    case "installing":
      return "Installing… Tessavine opens again in a moment.";
    default:
      return "";
  }
}

export const canInstall = (status) => status?.state === "ready";

// Whether a check can bring a version: without one ("off": no version to compare, or no online
// service) the modes and "Check now" would promise what never comes.
export const canCheck = (status) => typeof status?.state === "string" && status.state !== "" && status.state !== "off";

// The states in which no check is coming: nothing to compare or no service to ask ("off"), or
// nothing asked until the photographer signs in ("signedOut").
export const noCheckComing = Object.freeze(["off", "signedOut"]);

// Whether a check asked for when the last one had ended at `askedAfter` ("checkedAt", "" when
// none had) is still to end, going by a status read since.
export function awaitingCheck(status, askedAfter) {
  if (askedAfter === null || askedAfter === undefined || !status || typeof status !== "object") return false;
  if (noCheckComing.includes(status.state)) return false;
  return (status.checkedAt ?? "") === askedAfter;
}

// Whether the what's-new dialog is due: the first run after an update, with notes to show, not
// shown for this version yet.
export function whatsNewDue(status, shownFor) {
  return !!status?.updated && notesFor(status.version, status).length > 0 && shownFor !== status.version;
}

// The bell's item for the running version's notes, until they were seen; null when none.
export function whatsNewItem(status, seenFor) {
  if (!status?.version || seenFor === status.version || notesFor(status.version, status).length === 0) return null;
  return { id: `whats-new:${status.version}`, kind: "notes", title: `What's new in Tessavine ${status.version}`, action: "openUpdates", seen: false };
}
