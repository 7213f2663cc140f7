import { test } from "node:test";
import assert from "node:assert/strict";
import { autosaveOf, exportProblem, keptLength, exportRequest, initials, middleSquare, progressWords, rulesOf, shareOf, usualRulesOf } from "../../../web/js/parts/album_forms.js";

const base = { kind: "print", which: "all", pages: "", quality: null, sharpen: "medium", fileNames: false, keepColours: false, into: "" };

test("the export form gives the request body of its kind", () => {
  const cases = [
    ["all spreads, quality left alone", {}, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "" }],
    ["some spreads, trimmed", { which: "some", pages: "  1-5, 8 " }, { kind: "print", pages: "1-5, 8", sharpen: "medium", keepColours: false, into: "" }],
    ["pages typed but All chosen", { pages: "3" }, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "" }],
    ["quality kept within 60..100", { quality: 40 }, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "", quality: 60 }],
    ["quality 100", { quality: 100.4 }, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "", quality: 100 }],
    ["names asked for print files are not sent", { fileNames: true }, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "" }],
    ["web copies carry names", { kind: "web", fileNames: true, quality: 80 }, { kind: "web", pages: "", sharpen: "medium", keepColours: false, into: "", quality: 80, fileNames: true }],
    ["proofs take no quality", { kind: "proof", quality: 99 }, { kind: "proof", pages: "", sharpen: "medium", keepColours: false, into: "", fileNames: false }],
    ["an unknown kind and sharpening fall back", { kind: "tiff", sharpen: "max" }, { kind: "print", pages: "", sharpen: "medium", keepColours: false, into: "" }],
    ["folder and colours", { kind: "psd", into: " /srv/Work ", keepColours: true, sharpen: "none" }, { kind: "psd", pages: "", sharpen: "none", keepColours: true, into: "/srv/Work" }],
  ];
  for (const [name, change, want] of cases) assert.deepEqual(exportRequest({ ...base, ...change }), want, name);
});

test("only a page list left blank stops the export", () => {
  assert.equal(exportProblem({ ...base, which: "some", pages: "  " }), "Type the spreads to export, like 1-5, 8.");
  assert.equal(exportProblem({ ...base, which: "some", pages: "cover" }), "");
  assert.equal(exportProblem({ ...base, which: "all" }), "");
});

test("the job's progress is worded for the export that runs", () => {
  const cases = [
    [null, "print", "idle", "", 0],
    [{ running: false, done: 0, total: 0, error: "", result: "" }, "print", "idle", "", 0],
    [{ running: true, done: 0, total: 0 }, "print", "running", "Getting ready…", 0],
    [{ running: true, done: 3, total: 12 }, "print", "running", "Making spread 4 of 12…", 25],
    [{ running: true, done: 12, total: 12 }, "print", "running", "Making spread 12 of 12…", 100],
    [{ running: true, done: 1, total: 40 }, "photos", "running", "Copying photo 2 of 40…", 3],
    [{ running: true, stage: "photos", done: 2, total: 8 }, "print", "running", "Downloading the full photos: 2 of 8…", 25],
    [{ running: false, error: "the files could not be made: disk full", done: 3, total: 12 }, "print", "failed", "the files could not be made: disk full", 25],
    [{ running: false, result: "/p/Tessavine print files/12x12", done: 24, total: 24 }, "print", "done", "The files are ready: /p/Tessavine print files/12x12", 100],
    [{ running: false, result: "/p/Tessavine album photos", done: 1, total: 1 }, "photos", "done", "1 photo copied: /p/Tessavine album photos", 100],
    [{ running: false, result: "/p/Tessavine album photos", done: 0, total: 0 }, "photos", "done", "No photos are placed yet: /p/Tessavine album photos", 100],
  ];
  for (const [p, what, state, text, percent] of cases) assert.deepEqual(progressWords(p, what), { state, text, percent }, JSON.stringify(p));
});

test("lab rules are whole numbers, blank or below 1 is off", () => {
  assert.deepEqual(rulesOf({ minSpreads: "20", maxSpreads: "", multiple: "2" }), { minSpreads: 20, maxSpreads: 0, multiple: 2 });
  assert.deepEqual(rulesOf({ minSpreads: "-5", maxSpreads: "30.4", multiple: "x" }), { minSpreads: 0, maxSpreads: 30, multiple: 0 });
  assert.equal(usualRulesOf({ minSpreads: "", maxSpreads: " ", multiple: "0" }), null);
  assert.deepEqual(usualRulesOf({ minSpreads: "", maxSpreads: "40", multiple: "" }), { minSpreads: 0, maxSpreads: 40, multiple: 0 });
});

test("sliders give shares, the auto-save time falls back to 3 s", () => {
  for (const [v, want] of [["0", 0], ["35", 0.35], ["100", 1], ["140", 1], ["-3", 0], ["x", 0]]) assert.equal(shareOf(v), want, v);
  for (const [v, want] of [[10, 10], [300, 300], [45, 3], [undefined, 3]]) assert.equal(autosaveOf({ autosave: v }), want, String(v));
});

test("a profile picture is the middle square, at most 512 pixels", () => {
  assert.deepEqual(middleSquare(1200, 800), { x: 200, y: 0, side: 800, size: 512 });
  assert.deepEqual(middleSquare(301, 700), { x: 0, y: 199, side: 301, size: 301 });
  assert.deepEqual(middleSquare(512, 512), { x: 0, y: 0, side: 512, size: 512 });
  assert.equal(initials(" mara  lind berg"), "ML");
  assert.equal(initials(""), "?");
});

test("a length left as shown keeps the album's own value", () => {
  const cases = [
    ["0.17", 0.168, "in", 1, 0.168], // shown rounded, not typed: kept
    ["0.4", 0.168, "cm", 1, 0.168],
    ["0.2", 0.168, "in", 1, 0.2],
    ["1", 0.168, "cm", 1, 0.394],
    ["9", 0.5, "in", 2, 2],
    ["x", 0.5, "in", 2, null],
  ];
  for (const [text, current, units, most, want] of cases) assert.equal(keptLength(text, current, units, most), want, `${text} ${units}`);
});
