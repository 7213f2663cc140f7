import { test } from "node:test";
import assert from "node:assert/strict";
import { errorLine, keepError, mostErrorChars, mostErrors } from "../../../web/js/parts/problem_report.js";

test("a script error is its time, a blank and its message, cut to 600 characters", () => {
  const when = new Date(Date.UTC(2026, 11, 17, 7, 19, 17, 250));
  const cases = [
    ["boom", "2026-12-17T07:19:17.250Z boom"],
    ["", "2026-12-17T07:19:17.250Z "],
    ["x".repeat(1000), `2026-12-17T07:19:17.250Z ${"x".repeat(mostErrorChars - 25)}`],
    // Characters, not halves of them: an emoji at the cut stays whole or goes.
    ["😀".repeat(700), `2026-12-17T07:19:17.250Z ${"😀".repeat(mostErrorChars - 25)}`],
  ];
  for (const [message, line] of cases) {
    const got = errorLine(when, message);
    assert.equal(got, line);
    assert.ok(Array.from(got).length <= mostErrorChars);
  }
});

test("only the newest 20 errors are kept, oldest first", () => {
  let list = [];
  for (let i = 0; i < 25; i++) list = keepError(list, `e${i}`);
  assert.equal(list.length, mostErrors);
  assert.equal(list[0], "e5");
  assert.equal(list.at(-1), "e24");
  assert.deepEqual(keepError(["a"], "b"), ["a", "b"]);
});
