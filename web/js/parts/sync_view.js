// How online copies show: the sync modes of the settings window, the line that tells where the
// sync stands, and each album's online state on the shelf.

// The modes as app.json keeps them.
export const syncModes = Object.freeze([
  { value: "", name: "Off" },
  { value: "auto", name: "Automatic" },
  { value: "manual", name: "Manual" },
]);

const percentOf = (done, total) => (total > 0 ? Math.min(99, Math.floor((done * 100) / total)) : 0);

// The sync status as one line; the service's own sentence when it gives one.
export function syncLine(status) {
  if (!status || typeof status !== "object") return "";
  if (status.message) return status.message;
  switch (status.state) {
    case "syncing": {
      const share = `Sending… ${percentOf(status.done ?? 0, status.total ?? 0)}%`;
      return status.album ? `${share} (${status.album})` : share;
    }
    case "done":
      return "Your albums are online.";
    case "waiting":
      return "Waiting to start.";
    case "off":
      return "Albums stay on this computer.";
    default:
      return "";
  }
}

// Whether "Sync now" has anything to do: a service that syncs and no pass under way.
export function canSyncNow(status) {
  return !!status && !["notYet", "off", "syncing", "signedOut"].includes(status.state);
}

const onlineWords = { safe: "Safe online", full: "Online space full", stuck: "Some files wait", sending: "Sending" };

// An album's online state on the shelf: { state, text, title }, or null when it shows none.
export function onlineLabel(online) {
  if (!online || !onlineWords[online.state]) return null;
  const text = online.percent ? `${onlineWords[online.state]} · ${online.percent}%` : onlineWords[online.state];
  const title = online.photos ? `${online.online ?? 0} of ${online.photos} photos online` : onlineWords[online.state];
  return { state: online.state, text, title };
}

// Albums kept online and missing here, as GET /api/cloud-albums tells them: { text, offer, again }
// where `offer` says the restore can be offered and `again` how soon to ask again (ms, 0: not
// until the shelf shows again). Nothing shows when the online space could not be reached.
export function cloudAlbumsLine(answer) {
  const none = { text: "", offer: false, again: 0 };
  if (!answer || typeof answer !== "object") return none;
  const coming = Number(answer.coming) || 0;
  const waiting = Number(answer.waiting) || 0;
  if (coming > 0) {
    const total = Math.max(coming, Number(answer.total) || 0);
    const count = `${total} album${total === 1 ? "" : "s"}`;
    const files = Number(answer.files) || 0;
    const step = answer.album ? ` “${answer.album}”${files > 0 ? `: ${Math.min(Number(answer.done) || 0, files)} of ${files} previews` : ""}` : "";
    return { text: `Bringing back ${count} from your online space…${step}`, offer: false, again: 2000 };
  }
  if (!answer.reached || waiting === 0) return none;
  const names = Array.isArray(answer.albums) ? answer.albums.map((a) => a?.name).filter(Boolean) : [];
  const which = names.length ? ` (${names.slice(0, 3).join(", ")}${names.length > 3 ? ` and ${names.length - 3} more` : ""})` : "";
  return { text: `${waiting} album${waiting === 1 ? " is" : "s are"} kept online but not on this computer${which}.`, offer: true, again: 0 };
}
