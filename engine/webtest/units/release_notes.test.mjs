import { test } from "node:test";
import assert from "node:assert/strict";
import { awaitingCheck, canCheck, notesFor, releaseNotes, updateLine, updateModes, whatsNewDue, whatsNewItem } from "../../../web/js/parts/release_notes.js";

const versionKey = (v) => v.split(".").map(Number).reduce((k, n) => k * 1000 + n, 0);

test("our table runs from 0.5.21 down to 0.2.0, newest first, without 0.5.10 to 0.5.13", () => {
  const versions = releaseNotes.map(([v]) => v);
  assert.equal(versions[0], "0.5.21");
  assert.equal(versions.at(-1), "0.2.0");
  for (let i = 1; i < versions.length; i++) assert.ok(versionKey(versions[i - 1]) > versionKey(versions[i]), versions[i]);
  for (const gap of ["0.5.10", "0.5.11", "0.5.12", "0.5.13"]) assert.ok(!versions.includes(gap), gap);
  for (const [v, notes] of releaseNotes) assert.ok(notes.length >= 1 && notes.length <= 6, v);
});

test("the running version's notes from the service come before ours", () => {
  const status = { version: "0.5.21", ownNotes: ["From the service."] };
  const cases = [
    ["0.5.21", status, ["From the service."]],
    ["0.5.21", { version: "0.5.21", ownNotes: [] }, releaseNotes[0][1]],
    ["0.5.20", status, releaseNotes[1][1]],
    ["0.6.0", { version: "0.6.0", ownNotes: ["Brand new."] }, ["Brand new."]],
    ["0.6.0", null, []],
    ["0.5.11", null, []],
  ];
  for (const [v, st, want] of cases) assert.deepEqual(notesFor(v, st), want, `${v} ${JSON.stringify(st)}`);
});

test("the modes are the ones the service stores", () => {
  assert.deepEqual(updateModes.map((m) => m.value), ["", "auto"]);
  assert.deepEqual(updateModes.map((m) => m.name), ["Ask me", "Automatic"]);
});

test("the state line", () => {
  const cases = [
    [null, ""],
    [{ state: "downloading", latest: "0.6.0", done: 0, total: 100 }, "Downloading Tessavine 0.6.0… 1%"],
    [{ state: "downloading", latest: "0.6.0", done: 999, total: 1000 }, "Downloading Tessavine 0.6.0… 99%"],
    [{ state: "ready", latest: "0.6.0" }, "Tessavine 0.6.0 is ready. It installs when you close Tessavine."],
    [{ state: "ready", latest: "0.6.0", message: "Last time this computer didn't let it in. Try again, or get it from the Tessavine website." }, "Last time this computer didn't let it in. Try again, or get it from the Tessavine website."],
    [{ state: "failed", message: "the new version stopped at 3 of 9 bytes" }, "the new version stopped at 3 of 9 bytes"],
    [{ state: "upToDate", version: "0.5.21" }, "Tessavine 0.5.21 is the newest version."],
    [{ state: "off", version: "0.5.21" }, "This copy of Tessavine doesn't update itself."],
    // No check is coming until the photographer signs in, and the line says so.
    [{ state: "signedOut", version: "0.5.21" }, "Not signed in: Tessavine looks for a new version once you sign in."],
  ];
  for (const [st, want] of cases) assert.equal(updateLine(st), want, JSON.stringify(st));
});

test("the modes and Check now show only where a check can bring a version", () => {
  const cases = [
    [null, false],
    [{}, false],
    [{ state: "off", version: "" }, false],
    [{ state: "off", version: "0.5.21" }, false],
    [{ state: "signedOut" }, true],
    [{ state: "upToDate" }, true],
    [{ state: "failed", message: "the new version stopped at 3 of 9 bytes" }, true],
    [{ state: "ready", latest: "0.6.0" }, true],
  ];
  for (const [st, want] of cases) assert.equal(canCheck(st), want, JSON.stringify(st));
});

test("a check asked for is followed until it ends or the state says none is coming", () => {
  const before = "2025-03-01T10:00:00.5Z";
  const cases = [
    ["still checking", { state: "checking", checkedAt: before }, before, true],
    ["the first check, none ended before", { state: "checking" }, "", true],
    ["a failure before it, the woken check to come", { state: "failed", message: "down", checkedAt: before }, before, true],
    ["ready before it", { state: "ready", latest: "0.6.0", checkedAt: before }, before, true],
    ["ended", { state: "upToDate", checkedAt: "2025-03-01T10:00:02.25Z" }, before, false],
    ["ended without an answer", { state: "offline", checkedAt: "2025-03-01T10:00:02.25Z" }, before, false],
    ["signed out: nothing is asked until sign-in", { state: "signedOut", version: "0.5.21", checkedAt: before }, before, false],
    ["signed out, never checked", { state: "signedOut", version: "0.5.21" }, "", false],
    ["no version: the loop never runs", { state: "off", version: "" }, "", false],
    ["no online service", { state: "off", version: "0.5.21", checkedAt: before }, before, false],
    ["none asked for", { state: "checking", checkedAt: before }, null, false],
  ];
  for (const [name, st, askedAfter, want] of cases) assert.equal(awaitingCheck(st, askedAfter), want, name);
});

test("what's new shows once after an update, and stays in the bell until seen", () => {
  const updated = { version: "0.5.21", updated: true };
  assert.equal(whatsNewDue(updated, ""), true);
  assert.equal(whatsNewDue(updated, "0.5.21"), false);
  assert.equal(whatsNewDue({ version: "0.5.21" }, ""), false);
  assert.equal(whatsNewDue({ version: "0.6.0", updated: true }, ""), false, "no notes to show");
  assert.equal(whatsNewItem(updated, "").seen, false);
  assert.equal(whatsNewItem(updated, "").action, "openUpdates");
  assert.equal(whatsNewItem(updated, "0.5.21"), null);
  assert.equal(whatsNewItem({ version: "" }, ""), null);
});
