import { test } from "node:test";
import assert from "node:assert/strict";
import { callBase, sizeText, counterText, stripName, readGesture, turnedMove, turnedTap, spreadFromHash, clampSpread, doneSentence, statusLine, screenFor } from "../../../web/js/proof/facts.js";

test("the screen follows the proof; in review mode a proof without a round, or with one being prepared, leaves the frame empty", () => {
  const round = { number: 1, spreads: 3 };
  const sending = { running: true, error: "", result: "" };
  const sent = { running: false, error: "", result: "" };
  const cases = [
    // page state, review mode, screen
    [{ proof: null, problem: "" }, false, "loading"],
    [{ proof: null, problem: "" }, true, "loading"],
    [{ proof: null, problem: "No internet connection." }, false, "problem"],
    [{ proof: { round: null }, opened: false }, false, "nothing"],
    [{ proof: { round: null, fromTessavine: true }, opened: false }, false, "nothing"],
    [{ proof: { round: null }, opened: true }, true, "empty"],
    [{ proof: { round }, opened: false }, false, "cover"],
    [{ proof: { round }, opened: true }, false, "album"],
    [{ proof: { round }, opened: true }, true, "album"],
    // A round being prepared: the photographer's frame says nothing of the client's words or of
    // the round it replaces; the client keeps what they have until it is there.
    [{ proof: { round: null, sending }, opened: true }, true, "empty"],
    [{ proof: { round, sending }, opened: true }, true, "empty"],
    [{ proof: { round: null, sending }, opened: false }, false, "nothing"],
    [{ proof: { round, sending }, opened: false }, false, "cover"],
    [{ proof: { round, sending }, opened: true }, false, "album"],
    [{ proof: { round, sending: sent }, opened: true }, true, "album"],
  ];
  for (const [state, review, want] of cases) assert.equal(screenFor(state, review), want, JSON.stringify([state, review]));
});

test("the page's calls go online only from a client link's address", () => {
  const cases = [
    ["/p/0123456789abcdef0123456789abcdef", "/v1/p/0123456789abcdef0123456789abcdef"],
    ["/p/0123456789abcdef0123456789abcdef/", "/v1/p/0123456789abcdef0123456789abcdef"],
    ["/p/summer2025/abcdefgh23", "/v1/p/summer2025abcdefgh23"],
    ["/p/summer2025/abcdefgh23/", "/v1/p/summer2025abcdefgh23"],
    ["/proof.html", "/api/proof"],
    ["/p/0123456789ABCDEF0123456789abcdef", "/api/proof"], // upper case is no link
    ["/p/0123456789abcdef0123456789abcde", "/api/proof"], // 31 digits
    ["/p/summer2025/abcdefgh21", "/api/proof"], // 0 and 1 are not in a code
    ["/p/summer2025/abcdefgh2", "/api/proof"], // a code of 9
    ["/p/" + "a".repeat(41) + "/abcdefgh23", "/api/proof"],
    ["/p/summer2025/abcdefgh23/x", "/api/proof"],
    ["/x/p/summer2025/abcdefgh23", "/api/proof"],
  ];
  for (const [path, want] of cases) assert.equal(callBase(path), want, path);
});

test("the album's size and the counter follow the round's labels", () => {
  const labelled = { spreads: 4, labels: ["Cover", "Spread 1", "Spread 2", "Closing page"] };
  const cases = [
    // round, spread, size text, counter, strip name
    [{ spreads: 3, labels: ["Cover", "Spread 1", "Spread 2"] }, 2, "2 spreads and a cover", "Spread 2 of 2", "2"],
    [{ spreads: 3, labels: ["Cover", "Spread 1", "Spread 2"] }, 0, "2 spreads and a cover", "Cover", "Cover"],
    [labelled, 3, "2 spreads and a cover", "Closing page", "Closing page"],
    [{ spreads: 1, labels: ["Spread 1"] }, 0, "1 spread", "Spread 1 of 1", "1"],
    [{ spreads: 5 }, 4, "5 spreads", "Spread 5 of 5", "5"],
    [{ spreads: 2, labels: [] }, 0, "2 spreads", "Spread 1 of 2", "1"],
  ];
  for (const [round, i, size, counter, strip] of cases) {
    const at = JSON.stringify([round, i]);
    assert.equal(sizeText(round), size, at);
    assert.equal(counterText(round, i), counter, at);
    assert.equal(stripName(round, i), strip, at);
  }
});

test("a move across turns the page, a short one is a tap, the rest is nothing", () => {
  const cases = [
    [-51, 0, "next"],
    [51, 10, "previous"],
    [-50, 0, null], // exactly 50 is not over
    [-60, 70, null], // more up than across
    [0, -80, null],
    [5, 5, "tap"], // 7.07 px
    [0, 8, null],
    [0, 0, "tap"],
  ];
  for (const [dx, dy, want] of cases) assert.equal(readGesture(dx, dy), want, `${dx},${dy}`);
});

test("on the turned book, moves and taps are turned back before they are read", () => {
  const moves = [
    [{ dx: 0, dy: -80 }, { dx: -80, dy: -0 }, "next"],
    [{ dx: 0, dy: 80 }, { dx: 80, dy: -0 }, "previous"],
    [{ dx: 80, dy: 0 }, { dx: 0, dy: -80 }, null],
  ];
  for (const [move, want, gesture] of moves) {
    const read = turnedMove(move);
    assert.deepEqual(read, want, JSON.stringify(move));
    assert.equal(readGesture(read.dx, read.dy), gesture, JSON.stringify(move));
  }
  const taps = [
    [{ x: 0.25, y: 0.5 }, { x: 0.5, y: 0.75 }],
    [{ x: 1, y: 0 }, { x: 0, y: 0 }],
    [{ x: 0, y: 1 }, { x: 1, y: 1 }],
  ];
  for (const [tap, want] of taps) assert.deepEqual(turnedTap(tap), want, JSON.stringify(tap));
});

test("the review board's fragment names the spread; anything else is the first", () => {
  const round = { spreads: 4 };
  const cases = [
    ["#spread=3", 3],
    ["#spread=0", 0],
    ["#spread=-2", 0],
    ["#spread=abc", 0],
    ["#spread=", 0],
    ["", 0],
    ["#spread=9", 3], // past the last spread: the last one
  ];
  for (const [hash, want] of cases) assert.equal(clampSpread(round, spreadFromHash(hash)), want, hash);
});

test("the words of the verdict and the status line", () => {
  assert.equal(doneSentence(3, false), "Your photographer gets your 3 notes and makes the changes. Refresh this page later to see them.");
  assert.equal(doneSentence(1, false), "Your photographer gets your 1 note and makes the changes. Refresh this page later to see them.");
  assert.equal(doneSentence(2, true), "Our designers get your 2 notes and make the changes. Refresh this page later to see them.");
  const cases = [
    [{ status: "waiting for the client", round: {} }, ""],
    [{ status: "changes asked", round: {} }, "Your notes have been sent. Refresh this page later to see the changes."],
    [{ status: "approved", round: { approvedBy: "Ann Lee", answeredAt: "2026-03-07T12:00:00Z" } }, "Approved by Ann Lee on 7 March. Thank you!"],
  ];
  for (const [proof, want] of cases) assert.equal(statusLine(proof, "en-GB"), want, proof.status);
});
