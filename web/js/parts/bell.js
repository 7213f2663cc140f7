// The notices bell: the count of unseen notices, and a panel with the notices and their actions.
// The list is the service's (GET /api/notices), asked at once, on focus and every 60 s; opening
// the panel marks what it shows as seen.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { whatsNewItem } from "./release_notes.js";
import { installNow, openUpdates } from "./updates_dialog.js";
import { ordersDialog } from "./orders_dialog.js";
import { openSettings } from "./settings_dialog.js";
import { loadAlbums, openAlbum } from "../library.js";

let asking = null;
export async function hearNotices() {
  asking ??= api
    .notices()
    .then((answer) => {
      const before = store.get().notices;
      store.set({ notices: answer });
      // A client's answer changed an album's status: the shelf reads it again.
      if (before && before.albumWords !== answer.albumWords) loadAlbums().catch(() => {});
    })
    .catch(() => {})
    .finally(() => (asking = null));
  return asking;
}

let watching = false;
export function watchNotices() {
  if (watching) return;
  watching = true;
  window.addEventListener("focus", hearNotices);
  setInterval(hearNotices, 60000);
  hearNotices();
}

// What the bell shows: the service's notices and our own item for the running version's notes.
function items() {
  const own = whatsNewItem(store.get().update, preferences.read("whatsNewSeen", ""));
  return [...(own ? [own] : []), ...(store.get().notices?.notices ?? [])];
}

async function act(n, close) {
  close();
  try {
    switch (n.action) {
      case "installUpdate":
        return await installNow();
      case "openUpdates":
        return openUpdates();
      case "openOrders":
        return ordersDialog();
      case "openSettings":
        return openSettings();
      case "openReview": {
        const album = (store.get().projects ?? []).find((p) => p.id === n.projectId) ?? { id: n.projectId, name: "" };
        await openAlbum(album);
        return store.set({ reviewOpen: true });
      }
      default:
        return undefined;
    }
  } catch (err) {
    say(err.message);
  }
}

const actionWords = { installUpdate: "Restart now", openReview: "Open review", openOrders: "Orders", openSettings: "Settings", openUpdates: "Read" };

// The bell's button; it keeps its count as the notices change.
// A bell drawn in the text's colour: the computer may have no font with a bell in it.
function bellArt() {
  const ns = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(ns, "svg");
  Object.entries({ viewBox: "0 0 24 24", width: 16, height: 16, "aria-hidden": "true", fill: "none", stroke: "currentColor", "stroke-width": 2, "stroke-linecap": "round", "stroke-linejoin": "round" }).forEach(([k, v]) =>
    svg.setAttribute(k, v),
  );
  for (const d of ["M6 16V11a6 6 0 0 1 12 0v5l2 2H4z", "M10 20a2 2 0 0 0 4 0"]) {
    const path = document.createElementNS(ns, "path");
    path.setAttribute("d", d);
    svg.append(path);
  }
  return svg;
}

export function bellButton() {
  const count = h("span.bell-count");
  const button = h("button.quiet.bell", { type: "button", "aria-label": "Notices", onclick: () => openPanel(button) }, bellArt(), count);
  let mounted = false;
  const show = () => {
    // A header drawn again makes a new bell: this one stops following the state.
    if (button.isConnected) mounted = true;
    else if (mounted) return stop();
    const unseen = items().filter((n) => !n.seen).length;
    count.textContent = unseen ? String(unseen) : "";
    button.classList.toggle("unseen", unseen > 0);
  };
  const stop = store.subscribe(show);
  show();
  watchNotices();
  return button;
}

function openPanel(anchor) {
  if (document.querySelector(".bell-panel")) return;
  const panel = h("div.bell-panel", { role: "dialog", "aria-label": "Notices" });
  const close = () => {
    panel.remove();
    window.removeEventListener("pointerdown", outside, true);
    window.removeEventListener("keydown", onKey, true);
  };
  const outside = (e) => !panel.contains(e.target) && !anchor.contains(e.target) && close();
  // Escape closes the panel as it closes a menu, and the keys go on from the bell (the one shown
  // now: a header drawn again while the panel was open has a new one).
  const onKey = (e) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    e.stopPropagation();
    close();
    (anchor.isConnected ? anchor : document.querySelector("button.bell"))?.focus();
  };
  const list = items();
  panel.append(
    h("h3", {}, "Notices"),
    list.length
      ? h(
          "ul.notices",
          {},
          list.map((n) =>
            h(
              `li.notice.${n.kind}${n.seen ? ".seen" : ""}`,
              { "data-id": n.id },
              h("strong", {}, n.title),
              n.words ? h("p", {}, n.words) : null,
              n.percent ? h("progress", { max: 100, value: n.percent }) : null,
              n.action ? h("button.link", { type: "button", onclick: () => act(n, close) }, actionWords[n.action] ?? "Open") : null,
            ),
          ),
        )
      : h("p.quiet", {}, "Nothing new."),
    h("button.link.updates-link", { type: "button", onclick: () => (close(), openUpdates()) }, "Updates…"),
  );
  document.body.append(panel);
  window.addEventListener("pointerdown", outside, true);
  window.addEventListener("keydown", onKey, true);
  const ids = list.filter((n) => !n.seen && n.kind !== "notes").map((n) => n.id);
  if (ids.length) api.noticesSeen(ids).then((answer) => store.set({ notices: answer })).catch(() => {});
}
