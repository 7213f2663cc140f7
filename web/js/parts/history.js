// The history of changes as the photos panel's History tab: newest first, the step the album is at
// marked "Now", undone steps greyed, and a last row for the album as it opened.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";

const twoDigits = (n) => String(n).padStart(2, "0");
function clock(at) {
  const t = new Date(at);
  return Number.isNaN(t.getTime()) ? "" : `${twoDigits(t.getHours())}:${twoDigits(t.getMinutes())}`;
}

// The rows of a GET /api/history answer, newest first; `to` is what POST /api/history/go takes.
export function historyRows(answer) {
  const steps = Array.isArray(answer?.steps) ? answer.steps : [];
  const done = Number(answer?.done ?? steps.length);
  if (steps.length === 0) return { empty: true, rows: [], hints: ["Each change you make shows here. Click one to go back to it."] };
  const rows = [];
  for (let i = steps.length; i >= 1; i--) {
    rows.push({ to: i, label: steps[i - 1].label, time: clock(steps[i - 1].at), now: i === done, undone: i > done });
  }
  const dropped = !!answer.dropped;
  rows.push({ to: 0, label: dropped ? "As it was before these changes" : "The album as it opened", time: "", now: done === 0, undone: false, start: true });
  const hints = ["Click a change to take the album back to it. The greyed changes after it stay until you make a new one."];
  return { empty: false, rows, hints, dropped };
}

// The panel: asks for the history whenever the album view changes while it shows; an answer to an
// older ask is ignored.
export function historyPanel() {
  const el = h("div.history");
  let asked = 0;
  let seenAlbum = null;
  const draw = (answer) => {
    const { empty, rows, hints, dropped } = historyRows(answer);
    if (empty) {
      el.replaceChildren(h("p.history-empty", {}, "Nothing changed yet"), h("p.quiet.hint", {}, hints[0]));
      return;
    }
    el.replaceChildren(
      h("p.quiet.hint", {}, hints[0]),
      h(
        "ol.steps",
        {},
        rows.map((r) =>
          h(
            "li",
            {},
            h(
              "button.step",
              { className: `step${r.now ? " now" : ""}${r.undone ? " undone" : ""}${r.start ? " start" : ""}`, disabled: r.now, onclick: () => go(r.to), "data-to": String(r.to) },
              h("span.label", {}, r.label),
              h("span.time", {}, r.now ? "Now" : r.time),
            ),
          ),
        ),
      ),
      ...(dropped ? [h("p.quiet.hint", {}, "Changes older than these aren't kept.")] : []),
    );
  };
  const refresh = async () => {
    const mine = ++asked;
    try {
      const answer = await api.history();
      if (mine === asked) draw(answer);
    } catch (err) {
      if (mine === asked) say(err.message);
    }
  };
  const go = async (to) => {
    try {
      const album = await api.goToStep(to);
      store.set({ album, saved: false });
    } catch (err) {
      say(err.message);
    }
  };
  return {
    el,
    // Called with the state whenever the tab shows or the album changes.
    update(s) {
      if (s.album === seenAlbum) return;
      seenAlbum = s.album;
      refresh();
    },
    forget() {
      seenAlbum = null;
    },
  };
}
