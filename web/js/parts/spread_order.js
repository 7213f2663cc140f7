// The order of the spreads worked out in the page: where a dragged spread or block lands, which
// spread stays shown after the list changes, what the spread menu and the overview may offer and
// why not, and how the overview's picks grow. Plain functions of the album view, so that the
// strip, the overview and the preview agree and can be tested without a browser.
import { movableRange, spreadFullName } from "./canvas_aids.js";

const hasKind = (s) => !!s?.kind;

// The gap a pointer is over among items laid out in reading order (rects of the items): before
// the nearest item when left of its centre, else after it. 0 is before the first item.
export function gapAt(rects, x, y) {
  let best = -1;
  let bestDist = Infinity;
  rects.forEach((r, i) => {
    const dx = x < r.left ? r.left - x : x > r.right ? x - r.right : 0;
    const dy = y < r.top ? r.top - y : y > r.bottom ? y - r.bottom : 0;
    // Rows first: an item on the pointer's row beats a nearer one of another row.
    const d = dy * 1e4 + dx;
    if (d < bestDist) (best = i), (bestDist = d);
  });
  if (best < 0) return 0;
  const r = rects[best];
  return x > (r.left + r.right) / 2 ? best + 1 : best;
}

// Where one spread dragged from `from` and let go over gap `gap` ends, held among the spreads
// that may move; null when it stays where it is or may not move at all.
export function dropTo(spreads, from, gap) {
  const { first, last } = movableRange(spreads);
  if (from < first || from > last) return null;
  const to = Math.min(Math.max(gap > from ? gap - 1 : gap, first), last);
  return to === from ? null : to;
}

// The order of the spreads (their old positions) after the picked ones move as one block before
// position `before`, as the service does it: spreads with a kind stay where they are, and the
// block lands past a leading cover and opening page and before the closing pages at the end.
export function blockOrder(spreads, picked, before) {
  const chosen = new Set(picked);
  const inBlock = (i) => chosen.has(i) && !hasKind(spreads[i]);
  const block = [];
  const rest = [];
  let ahead = 0;
  spreads.forEach((_, i) => {
    if (inBlock(i)) return block.push(i);
    if (i < before) ahead++;
    rest.push(i);
  });
  if (!block.length) return null;
  const firstFree = (() => {
    const at = rest.findIndex((i) => !spreads[i].kind || spreads[i].kind === "closing");
    return at < 0 ? rest.length : at;
  })();
  let lastFree = rest.length;
  while (lastFree > 0 && spreads[rest[lastFree - 1]].kind === "closing") lastFree--;
  lastFree = Math.max(lastFree, firstFree);
  const at = Math.min(Math.max(ahead, firstFree), lastFree);
  return [...rest.slice(0, at), ...block, ...rest.slice(at)];
}

// True when an order is the spreads as they stand.
export const unchanged = (order) => !order || order.every((old, i) => old === i);

// The spread to show after the one at `from` moved to `to`: the same spread as before.
export function followMove(current, from, to) {
  if (current === from) return to;
  if (from < current && to >= current) return current - 1;
  if (from > current && to <= current) return current + 1;
  return current;
}

// The spread to show after the one at `gone` was deleted.
export function followDelete(current, gone, count) {
  const now = current > gone ? current - 1 : current;
  return Math.max(0, Math.min(now, count - 2));
}

// Positions in `after` of spreads whose keys `before` did not have: the copies just made.
export function newSpreads(before, after) {
  const known = new Set((before ?? []).map((s) => s.key));
  const out = [];
  (after ?? []).forEach((s, i) => s.key && !known.has(s.key) && out.push(i));
  return out;
}

// The body that names spreads for the several-spread routes: each spread once, by its key when
// it has one (a key still names the same spread after others moved), else by its position.
export function naming(spreads, positions) {
  const keys = [];
  const at = [];
  for (const p of [...new Set(positions)].sort((a, b) => a - b)) {
    const key = spreads[p]?.key;
    if (key) keys.push(key);
    else if (spreads[p]) at.push(p);
  }
  return { spreads: at, keys };
}

// Positions of the spreads that carry the given keys, in album order.
export function positionsOf(spreads, keys) {
  const wanted = new Set(keys);
  const out = [];
  (spreads ?? []).forEach((s, i) => wanted.has(s.key) && out.push(i));
  return out;
}

// Photo ids a spread can be cut after: its photos in story order (their ids), all but the last.
export function cutPoints(spread) {
  const ids = [...new Set((spread?.boxes ?? []).map((b) => b.photoId))].sort((a, b) => a - b);
  return ids.slice(0, -1);
}

const ok = { enabled: true, why: "" };
const no = (why) => ({ enabled: false, why });

// What the spread menu offers for spread `i`, each with the reason when it may not.
export function menuChoices(spreads, i, { copied = 0 } = {}) {
  const s = spreads[i];
  const n = spreads.length;
  const { first, last } = movableRange(spreads);
  const movable = i >= first && i <= last;
  const fixed = "The cover, opening page and closing page stay where they are.";
  return {
    addSpread: ok,
    duplicate: s?.kind === "cover" ? no("The cover can't be copied.") : ok,
    copySpreads: hasKind(s) ? no("The cover, opening page and closing page cannot be copied.") : ok,
    pasteSpreads: copied ? ok : no("Copy a spread first."),
    moveSpreadEarlier: !movable ? no(fixed) : i === first ? no(`${spreadFullName(spreads, i)} is the first that can move.`) : ok,
    moveSpreadLater: !movable ? no(fixed) : i === last ? no(`${spreadFullName(spreads, i)} is the last that can move.`) : ok,
    split: hasKind(s)
      ? no("The cover, opening and closing pages can't be split.")
      : cutPoints(s).length === 0
        ? no("Cut between two photos: this spread has fewer than two.")
        : ok,
    joinNext:
      i + 1 >= n
        ? no("There is no spread after this one to join.")
        : hasKind(s) || hasKind(spreads[i + 1])
          ? no("The cover, opening and closing pages can't be joined.")
          : ok,
    deleteSpread: n <= 1 ? no("An album needs at least one spread.") : ok,
  };
}

// What the overview offers for the picked positions, each with the reason when it may not.
export function severalChoices(spreads, picked) {
  if (!picked.length) {
    const why = no("Pick spreads first: click one, and Shift or Ctrl click for more.");
    return { delete: why, duplicate: why, copy: why, moveEarlier: why, moveLater: why, shuffle: why, background: why };
  }
  const plain = picked.filter((p) => !hasKind(spreads[p]));
  const notCover = picked.filter((p) => spreads[p]?.kind !== "cover");
  const deletable = notCover.length;
  const copyWhy = "The cover, opening page and closing page cannot be copied.";
  const moveWhy = "The cover, opening page and closing page cannot be moved.";
  const lo = Math.min(...plain);
  const hi = Math.max(...plain);
  return {
    delete: !deletable
      ? no("The cover cannot be deleted from here.")
      : deletable >= spreads.length
        ? no("An album needs at least one spread.")
        : ok,
    duplicate: plain.length ? ok : no(copyWhy),
    copy: plain.length ? ok : no(copyWhy),
    moveEarlier: !plain.length ? no(moveWhy) : unchanged(blockOrder(spreads, picked, lo - 1)) ? no("They are as early as they can go.") : ok,
    moveLater: !plain.length ? no(moveWhy) : unchanged(blockOrder(spreads, picked, hi + 2)) ? no("They are as late as they can go.") : ok,
    shuffle: notCover.some((p) => spreads[p]?.boxes?.length) ? ok : no("None of these spreads have photos to shuffle."),
    background:
      notCover.length < 2
        ? no("Pick two spreads or more besides the cover: the one you choose gives its background to the others.")
        : ok,
  };
}

// The picks after a click on position `i`: alone, Ctrl (or Command) adds or takes it away, Shift
// picks the run from the last plain or Ctrl click.
export function pickAfterClick({ picked, anchor }, i, { shift = false, ctrl = false } = {}) {
  if (shift && anchor !== null && anchor !== undefined) {
    const lo = Math.min(anchor, i);
    const hi = Math.max(anchor, i);
    const run = Array.from({ length: hi - lo + 1 }, (_, k) => lo + k);
    const base = ctrl ? picked : [];
    return { picked: [...new Set([...base, ...run])].sort((a, b) => a - b), anchor };
  }
  if (ctrl) {
    const has = picked.includes(i);
    return { picked: has ? picked.filter((p) => p !== i) : [...picked, i].sort((a, b) => a - b), anchor: i };
  }
  return { picked: [i], anchor: i };
}
