import { test } from "node:test";
import assert from "node:assert/strict";
import { makePreferences } from "../../../web/js/preferences.js";
import { chooseScreen } from "../../../web/js/screens/choose.js";
import { createStore } from "../../../web/js/store.js";
import { withDefaults } from "../../../web/js/settings.js";
import { themeOf } from "../../../web/js/theme.js";
import { checkForm, signUpFields } from "../../../web/js/account.js";
import { leftOutLine, litCells } from "../../../web/js/screens/reading.js";

function memoryStorage(entries = {}) {
  const m = new Map(Object.entries(entries));
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)), removeItem: (k) => m.delete(k), map: m };
}

test("a value kept only under the older prefix is moved on first read", () => {
  const storage = memoryStorage({ "corvelland.settings": '{"units":"in"}', "corvelland.thumbSize": "3", "tessavine.thumbSize": "5" });
  const prefs = makePreferences(storage);
  assert.deepEqual(prefs.read("settings", null), { units: "in" });
  assert.equal(storage.map.get("tessavine.settings"), '{"units":"in"}');
  assert.equal(storage.map.has("corvelland.settings"), false);
  // The newer key wins and the older one is left alone.
  assert.equal(prefs.read("thumbSize", 0), 5);
  assert.equal(storage.map.get("corvelland.thumbSize"), "3");
  assert.equal(prefs.read("missing", "fallback"), "fallback");
  storage.setItem("tessavine.broken", "{");
  assert.equal(prefs.read("broken", 7), 7);
});

test("the screen is the first rule that holds", () => {
  const signed = { onboarded: true, account: { id: "a" } };
  const cases = [
    [{}, null],
    [{ app: { onboarded: false, account: { id: "a" } } }, "onboarding"],
    [{ app: { onboarded: true, account: null } }, "signin"],
    [{ app: signed }, null],
    [{ app: signed, started: true, scan: { running: true }, photos: [{ id: 1 }] }, "reading"],
    [{ app: signed, started: true, scan: { error: "gone" } }, "reading"],
    [{ app: signed, started: true, launching: { name: "x" } }, "reading"],
    [{ app: signed, started: true, photos: [] }, "library"],
    [{ app: signed, started: true }, "library"],
    [{ app: signed, started: true, photos: [{ id: 1 }], reviewOpen: true, album: {} }, "review"],
    [{ app: signed, started: true, photos: [{ id: 1 }], reviewOpen: true }, "editor"],
    [{ app: signed, started: true, photos: [{ id: 1 }] }, "editor"],
  ];
  for (const [state, want] of cases) assert.equal(chooseScreen(state), want, JSON.stringify(state));
});

test("subscribers see every merge in order, and one failing stops none", () => {
  const store = createStore({ a: 1 });
  const seen = [];
  store.subscribe((s) => seen.push(["first", s.a, s.b]));
  store.subscribe(() => {
    throw new Error("broken piece");
  });
  store.subscribe((s) => seen.push(["last", s.a, s.b]));
  const quiet = console.error;
  console.error = () => {};
  store.set({ b: 2 });
  console.error = quiet;
  assert.deepEqual(seen, [["first", 1, 2], ["last", 1, 2]]);
});

test("settings fall back to their defaults, themes to dark", () => {
  const s = withDefaults({ units: "in", snapping: "no", usualBleed: 0.25, unknown: 1 });
  assert.equal(s.units, "in");
  assert.equal(s.snapping, true);
  assert.equal(s.usualBleed, 0.25);
  assert.equal(s.sizeName, "12x12");
  assert.equal("unknown" in s, false);
  for (const [stored, want] of [["", ""], ["midnight", "midnight"], ["warm", "warm"], ["light", "light"], ["pink", ""], [null, ""]]) assert.equal(themeOf(stored), want);
});

test("account forms are checked before any call", () => {
  const full = { name: "Ann", studio: "Light Co", email: "a@b.c", phone: "1", password: "pw", again: "pw" };
  assert.equal(checkForm(full, signUpFields), "");
  assert.equal(checkForm({ ...full, studio: "  " }, signUpFields), "Please fill in your studio's name.");
  assert.equal(checkForm({ ...full, again: "px" }, signUpFields), "The two passwords are not the same.");
  assert.equal(checkForm({ code: "12345" }, ["code"]), "The code has 6 digits.");
  assert.equal(checkForm({ code: " 123456 " }, ["code"]), "");
});

test("the reading grid lights cells in proportion, at least 4, 8 while the total is unknown", () => {
  for (const [done, total, want] of [[0, 0, 8], [0, 100, 4], [50, 100, 24], [100, 100, 48], [300, 100, 48], [1, 1000, 4]]) {
    assert.equal(litCells(done, total), want, `${done}/${total}`);
  }
});

test("the photo files a reading left out are named as files that could not be read", () => {
  const names = (n) => Array.from({ length: n }, (_, i) => `IMG_${i}.jpg`);
  const cases = [
    [[], ""],
    [undefined, ""],
    [["cut.jpg"], "1 file could not be read as a photo and was left out: cut.jpg."],
    [["cut.jpg", "exif.jpg"], "2 files could not be read as photos and were left out: cut.jpg, exif.jpg."],
    [names(12), `12 files could not be read as photos and were left out: ${names(10).join(", ")} and 2 more.`],
  ];
  for (const [given, want] of cases) assert.equal(leftOutLine(given), want, JSON.stringify(given));
});

test("the history lists changes newest first, with the start last", async () => {
  const { historyRows } = await import("../../../web/js/parts/history.js");
  assert.equal(historyRows({ steps: [], done: 0 }).empty, true);
  const at = "2026-06-14T10:05:00Z";
  const two = historyRows({ steps: [{ label: "Added a spread", at }, { label: "Deleted Spread 2", at }], done: 1, dropped: false });
  assert.deepEqual(
    two.rows.map((r) => [r.to, r.label, r.now, r.undone]),
    [
      [2, "Deleted Spread 2", false, true],
      [1, "Added a spread", true, false],
      [0, "The album as it opened", false, false],
    ],
  );
  const many = historyRows({ steps: Array.from({ length: 100 }, () => ({ label: "x", at })), done: 100, dropped: true });
  assert.equal(many.rows.at(-1).label, "As it was before these changes");
  assert.equal(many.rows.length, 101);
  assert.equal(many.dropped, true);
});

test("house settings: a usual change stamps the time, the newer copy wins", async () => {
  const { changedSettings, newerHouse, defaultSettings } = await import("../../../web/js/settings.js");
  const s = { ...defaultSettings };
  assert.equal(changedSettings(s, { units: "in" }, 5).usualAt, 0);
  assert.equal(changedSettings(s, { usualCorner: 2 }, 5).usualAt, 5);
  assert.equal(changedSettings(s, { usualCorner: 0 }, 5).usualAt, 0); // no change
  assert.equal(newerHouse(10, 20), "account");
  assert.equal(newerHouse(20, 10), "local");
  assert.equal(newerHouse(0, undefined), "");
});

test("dropped photos are told in one message", async () => {
  const { addedMessage } = await import("../../../web/js/desktop.js");
  const cases = [
    [{ added: 0, already: 0, notPhoto: 0 }, "No new photos to add."],
    [{ added: 3, already: 0, notPhoto: 0 }, "3 photos added."],
    [{ added: 1, already: 2, notPhoto: 1 }, "1 photo added; 2 photos were in the album already; 1 file is not a JPEG or PNG photo."],
    [{ added: 0, already: 1, notPhoto: 0 }, "1 photo was in the album already."],
  ];
  for (const [answer, want] of cases) assert.equal(addedMessage(answer), want);
});
