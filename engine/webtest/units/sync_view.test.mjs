import { test } from "node:test";
import assert from "node:assert/strict";
import { canSyncNow, cloudAlbumsLine, onlineLabel, syncLine, syncModes } from "../../../web/js/parts/sync_view.js";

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

test("albums kept online and missing here", () => {
  const none = { text: "", offer: false, again: 0 };
  const cases = [
    [null, none],
    [{ reached: false, coming: 0, waiting: 0, total: 0, albums: null }, none],
    [{ reached: true, coming: 0, waiting: 0, total: 0, albums: null }, none],
    [
      { reached: true, coming: 0, waiting: 1, total: 0, albums: [{ id: "a", name: "Ana & Leo" }] },
      { text: "1 album is kept online but not on this computer (Ana & Leo).", offer: true, again: 0 },
    ],
    [
      { reached: true, coming: 0, waiting: 5, total: 0, albums: [{ name: "A" }, { name: "B" }, { name: "C" }, { name: "D" }, { name: "E" }] },
      { text: "5 albums are kept online but not on this computer (A, B, C and 2 more).", offer: true, again: 0 },
    ],
    // The details call failed: the count alone.
    [{ reached: true, coming: 0, waiting: 2, total: 0, albums: null }, { text: "2 albums are kept online but not on this computer.", offer: true, again: 0 }],
    // While albums come nothing is offered, and the line is asked for again soon.
    [
      { reached: true, coming: 2, waiting: 1, total: 3, albums: null, album: "Mia", done: 4, files: 10 },
      { text: "Bringing back 3 albums from your online space… “Mia”: 4 of 10 previews", offer: false, again: 2000 },
    ],
    [{ reached: false, coming: 1, waiting: 0, total: 0 }, { text: "Bringing back 1 album from your online space…", offer: false, again: 2000 }],
  ];
  for (const [answer, want] of cases) assert.deepEqual(cloudAlbumsLine(answer), want, JSON.stringify(answer));
});
