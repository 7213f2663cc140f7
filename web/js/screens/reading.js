// While a folder is read or an album opened: a count, a percentage and a grid of 48 cells.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";

export const cells = 48;

// How many of the 48 cells are lit: in proportion, at least 4 when the total is known, 8 until then.
export function litCells(done, total) {
  if (!(total > 0)) return 8;
  return Math.max(4, Math.min(cells, Math.round((cells * done) / total)));
}

export function stageLine(stage, scan) {
  if (stage === "cloud") return "Downloading the album…";
  if (stage === "fetching") return `Preparing the photo tools… ${Math.round((scan.done ?? 0) / 1e6)} MB`;
  if (stage === "choosing") return "Choosing the best photos…";
  if (scan.total > 0 && scan.done >= scan.total) return "Laying out the spreads…";
  return "Reading the photos…";
}

// What is being read: the album being opened (its library record when the page knows it), else
// the folder, named after its last part.
export function readingOf(s) {
  const record = (s.projects ?? []).find((p) => p.id && p.id === s.projectId);
  const folder = s.launching?.folder || record?.folder || s.folder || "";
  const name = s.launching?.name || record?.name || folder.split("/").filter(Boolean).pop() || "Your album";
  return { name, folder };
}

export function readingScreen() {
  const root = h("div.screen.reading");
  const draw = (s) => {
    const scan = s.scan || {};
    const total = scan.total ?? 0;
    const done = scan.done ?? 0;
    const lit = litCells(done, total);
    const { name, folder } = readingOf(s);
    const back = async () => {
      try {
        await api.stopScan();
      } catch (err) {
        say(err.message);
      }
      store.set({ scan: {}, launching: null, photos: [] });
    };
    root.replaceChildren(
      h(
        "div.card.wide",
        {},
        h("h1", {}, name),
        folder ? h("p.quiet.path", {}, folder) : null,
        h("div.grid48", {}, Array.from({ length: cells }, (_, i) => h("span", { className: i < lit ? "lit" : "" }))),
        scan.error
          ? [h("p.problem", { role: "alert" }, scan.error), h("div.actions", {}, h("button.primary", { onclick: back }, "Back to albums"))]
          : [
              h("div.count", {}, total > 0 ? `${done} of ${total} photos · ${Math.round((100 * done) / total)}%` : "Counting photos…"),
              h("p.lead", {}, stageLine(scan.stage, scan)),
              h("div.actions", {}, h("button.quiet", { onclick: back }, "Cancel")),
            ],
      ),
    );
  };
  draw(store.get());
  const stop = store.subscribe(draw);
  return { el: root, leave: stop };
}
