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

// The photo files a reading left out of the shoot because they could not be read as photos
// (cut short, or a header with no picture): the first ten by name, the rest counted.
export function leftOutLine(names) {
  if (!Array.isArray(names) || names.length === 0) return "";
  const n = names.length;
  const shown = names.slice(0, 10).join(", ");
  const rest = n > 10 ? ` and ${n - 10} more` : "";
  const words = n === 1 ? "1 file could not be read as a photo and was left out" : `${n} files could not be read as photos and were left out`;
  return `${words}: ${shown}${rest}.`;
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
              s.leftOut?.length ? h("p.problem.left-out", { role: "status" }, leftOutLine(s.leftOut)) : null,
              h("div.actions", {}, h("button.quiet", { onclick: back }, "Cancel")),
            ],
      ),
    );
  };
  draw(store.get());
  const stop = store.subscribe(draw);
  return { el: root, leave: stop };
}
