import { test } from "node:test";
import assert from "node:assert/strict";
import { readAnswer, signsOut } from "../../../web/js/api.js";

test("answers are read by their status", () => {
  const cases = [
    // status, body text, what it gives, the error's message (none for a success)
    [204, "", undefined, null],
    [202, "", undefined, null],
    [202, '{"id":3}', { id: 3 }, null],
    [200, '{"a":1}', { a: 1 }, null],
    [200, "not json", {}, null],
    [200, "", {}, null],
    [400, '{"error":"Give the album a name."}', { error: "Give the album a name." }, "Give the album a name."],
    [500, "boom", {}, "Something went wrong (500)."],
    [404, '{"error":""}', { error: "" }, "Something went wrong (404)."],
    [409, '["x"]', ["x"], "Something went wrong (409)."],
    [300, "{}", {}, "Something went wrong (300)."],
  ];
  for (const [status, text, body, message] of cases) {
    const got = readAnswer(status, text);
    assert.deepEqual(got.body, body, `${status} ${text}`);
    assert.equal(got.error?.message ?? null, message, `${status} ${text}`);
  }
});

test("an error carries the verify and oldApp flags only when the body says true", () => {
  const cases = [
    ['{"verify":true,"error":"Confirm your e-mail."}', true, false],
    ['{"oldApp":true,"error":"Update"}', false, true],
    ['{"verify":"yes","oldApp":1}', false, false],
    ["<html>", false, false],
  ];
  for (const [text, verify, oldApp] of cases) {
    const { error } = readAnswer(403, text);
    assert.equal(error.verify, verify, text);
    assert.equal(error.oldApp, oldApp, text);
    assert.equal(error.status, 403);
  }
});

test("only a 401 while an account is shown signs out", () => {
  const withAccount = { app: { account: { id: "a" } } };
  const cases = [
    [401, withAccount, true],
    [401, { app: { account: null } }, false],
    [401, {}, false],
    [403, withAccount, false],
    [200, withAccount, false],
  ];
  for (const [status, state, want] of cases) assert.equal(signsOut(status, state), want, `${status} ${JSON.stringify(state)}`);
});
