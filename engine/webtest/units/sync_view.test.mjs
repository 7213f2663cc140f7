import { test } from "node:test";
import assert from "node:assert/strict";
import { canSyncNow, onlineLabel, syncLine, syncModes } from "../../../web/js/parts/sync_view.js";

test("the modes are the ones the service stores", () => {
  assert.deepEqual(syncModes.map((m) => m.value), ["", "auto", "manual"]);
  assert.deepEqual(syncModes.map((m) => m.name), ["Off", "Automatic", "Manual"]);
});

test("the status line", () => {
  const cases = [
    [null, ""],
    [{ state: "notYet", message: "Keeping albums online needs the Tessavine app from tessavine.com." }, "Keeping albums online needs the Tessavine app from tessavine.com."],
    [{ state: "syncing", done: 50, total: 200 }, "Sending… 25%"],
    [{ state: "syncing", done: 199, total: 200, album: "Ana & Leo" }, "Sending… 99%"  + " (Ana & Leo)"],
    [{ state: "syncing", done: 0, total: 0 }, "Sending… 0%"],
    [{ state: "done" }, "Your albums are online."],
    [{ state: "done", message: "Couldn't send IMG_1.JPG. It will try again." }, "Couldn't send IMG_1.JPG. It will try again."],
    [{ state: "waiting" }, "Waiting to start."],
    [{ state: "off" }, "Albums stay on this computer."],
  ];
  for (const [status, want] of cases) assert.equal(syncLine(status), want, JSON.stringify(status));
});

test("sync now only where a pass can start", () => {
  const cases = [
    [null, false],
    [{ state: "notYet" }, false],
    [{ state: "off" }, false],
    [{ state: "syncing" }, false],
    [{ state: "signedOut" }, false],
    [{ state: "done" }, true],
    [{ state: "waiting" }, true],
    [{ state: "offline" }, true],
    [{ state: "failed" }, true],
  ];
  for (const [status, want] of cases) assert.equal(canSyncNow(status), want, JSON.stringify(status));
});

test("an album's online state on the shelf", () => {
  const cases = [
    [undefined, null],
    [{ state: "odd" }, null],
    [{ state: "safe", photos: 40, online: 40 }, { state: "safe", text: "Safe online", title: "40 of 40 photos online" }],
    [{ state: "sending", percent: 45, photos: 40, online: 12 }, { state: "sending", text: "Sending · 45%", title: "12 of 40 photos online" }],
    [{ state: "full", percent: 80, photos: 10 }, { state: "full", text: "Online space full · 80%", title: "0 of 10 photos online" }],
    [{ state: "stuck" }, { state: "stuck", text: "Some files wait", title: "Some files wait" }],
  ];
  for (const [online, want] of cases) assert.deepEqual(onlineLabel(online), want, JSON.stringify(online));
});
