import { test } from "node:test";
import assert from "node:assert/strict";
import { shortcutGroups, keyName, actionFor, assignKeys, keysOf } from "../../../web/js/keymap.js";

test("the shortcut table: seven groups, every action named once", () => {
  const groups = shortcutGroups(false);
  assert.deepEqual(groups.map((g) => g.name), ["Moving around", "Layouts", "A photo you clicked", "Several photos", "The spread", "Panels", "The album"]);
  const ids = groups.flatMap((g) => g.actions.map((a) => a.id));
  assert.equal(new Set(ids).size, ids.length);
  assert.equal(ids.length, 56);
  for (const g of groups) for (const a of g.actions) assert.ok(a.name && a.description, a.id);
});

test("keys are named by their code, so any layout gives the same names", () => {
  const cases = [
    [{ code: "KeyZ", key: "y", ctrlKey: true }, false, "Ctrl+Z"],
    [{ code: "KeyZ", key: "z", metaKey: true, shiftKey: true }, true, "Ctrl+Shift+Z"],
    [{ code: "KeyA", key: "a", ctrlKey: true }, true, "Control+A"],
    [{ code: "Digit1", key: "&" }, false, "1"],
    [{ code: "Space", key: " " }, false, "Space"],
    [{ code: "ShiftLeft", key: "Shift", shiftKey: true }, false, ""],
  ];
  for (const [e, mac, want] of cases) assert.equal(keyName(e, mac), want, JSON.stringify(e));
});

test("default keys reach their actions, on the Mac too", () => {
  assert.equal(actionFor("Home", {}, false), "firstSpread");
  assert.equal(actionFor("Ctrl+ArrowLeft", {}, true), "firstSpread");
  assert.equal(actionFor("Ctrl+Shift+Z", {}, false), "redo");
  assert.equal(actionFor("Backspace", {}, false), "remove");
  assert.deepEqual(keysOf({}, false).get("lastSpread"), []);
});

test("own keys take the key from another action; the defaults again remove the override", () => {
  const mine = assignKeys({}, "fit", ["G"], false);
  assert.deepEqual(mine, { fit: ["G"], guides: [] });
  assert.equal(actionFor("G", mine, false), "fit");
  assert.equal(actionFor("F", mine, false), "");
  const back = assignKeys(mine, "fit", ["F"], false);
  assert.deepEqual(back, { guides: [] });
  assert.equal(assignKeys({}, "fit", ["Escape"], false), null);
  assert.equal(assignKeys({}, "fit", ["Shift+Tab"], false), null);
});
