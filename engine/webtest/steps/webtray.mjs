// Photos dragged from the tray onto the spread shown and onto a spread of the strip, and the tray's
// action that opens a photo in the photo editor, against the real service. Each step undoes its
// own edits, so the editor is left as it was found.
import { readdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";

// The data folder of the service this walk started (a child of this process).
function serviceData() {
  for (const name of readdirSync(tmpdir())) {
    const m = /^web-serve-(\d+)$/.exec(name);
    if (!m) continue;
    try {
      const stat = readFileSync(`/proc/${m[1]}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === process.pid) return join(tmpdir(), name, "data");
    } catch {
      // a service that has gone
    }
  }
  return null;
}

export default async ({ page, step, shot, saysAfter, assert }) => {
  await page.evaluate(async () => {
    window.__trayStore = (await import("/js/store.js")).store;
  });
  const read = () =>
    page.evaluate(() => {
      const s = window.__trayStore.get();
      return { i: s.current ?? 0, spreads: s.album.spreads, spec: s.album.spec };
    });
  // Does `act`, waits for its POST to the route ending in `tail` and for the page to draw the
  // answer; gives the request's body and the album view answered.
  async function editBy(act, tail) {
    const [response] = await Promise.all([page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname.endsWith(tail)), act()]);
    const view = await response.json();
    assert.equal(response.status(), 200, `${tail}: ${view.error ?? ""}`);
    await page.waitForFunction((text) => JSON.stringify(window.__trayStore.get().album.spreads) === text, JSON.stringify(view.spreads));
    return { body: response.request().postDataJSON(), view };
  }
  async function undoBack(before) {
    const left = await page.evaluate(async (text) => {
      const store = window.__trayStore;
      let album = store.get().album;
      for (let n = 0; n < 20 && JSON.stringify(album.spreads) !== text; n++) {
        const r = await fetch("/api/undo", { method: "POST" });
        if (!r.ok) break;
        album = await r.json();
      }
      store.set({ album, picked: [] });
      return JSON.stringify(album.spreads) === text;
    }, before);
    assert.ok(left, "the album is back as it was");
  }
  const centre = async (locator) => {
    const b = await locator.boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  // The tray's photos that are not on spread `i` (every photo of the walk's shoot is on some spread).
  const notOn = async (i) => {
    const s = await read();
    const there = new Set((s.spreads[i].boxes ?? []).map((b) => b.photoId));
    const ids = await page.locator(".tray .thumb").evaluateAll((els) => els.map((e) => Number(e.dataset.id)));
    return ids.filter((id) => !there.has(id));
  };
  const thumb = (id) => page.locator(`.tray .thumb[data-id="${id}"]`);
  const dragFrom = async (id, to, { release = true } = {}) => {
    const from = await centre(thumb(id));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 20, from.y + 10, { steps: 2 });
    await page.mouse.move(to.x, to.y, { steps: 4 });
    if (release) await page.mouse.up();
  };

  await step("a tray photo dragged onto the spread lands where it is released", async () => {
    const start = await read();
    const before = JSON.stringify(start.spreads);
    const [id] = await notOn(start.i);
    assert.ok(id !== undefined, "a photo of the shoot is not on the spread");
    const spreadEl = page.locator(".stage .spread");
    const r = await spreadEl.boundingBox();
    const to = { x: r.x + r.width * 0.3, y: r.y + r.height * 0.4 };

    // Escape puts it back: nothing is sent and the highlight goes.
    let sent = false;
    const seen = (q) => q.method() === "POST" && /\/api\/spreads\/\d+\/(place|add|place-in-frame)$/.test(new URL(q.url()).pathname) && (sent = true);
    page.on("request", seen);
    await dragFrom(id, to, { release: false });
    await page.locator(".stage .spread.tray-over").waitFor();
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await page.locator(".spread.tray-over, .tray-ghost").first().waitFor({ state: "detached" });
    page.off("request", seen);
    assert.equal(sent, false, "Escape sends nothing");

    const { body, view } = await editBy(() => dragFrom(id, to), `/api/spreads/${start.i}/place`);
    assert.equal(body.photoId, id);
    assert.equal(body.arrange, true);
    const W = start.spec.pageWidth;
    assert.ok(Math.abs(body.x - 0.3 * 2 * W) < 0.1 && Math.abs(body.y - 0.4 * start.spec.pageHeight) < 0.1, `the drop point in spread inches: ${body.x}, ${body.y}`);
    assert.ok(view.spreads[start.i].boxes.some((b) => b.photoId === id), "the photo is on the spread");
    await page.locator(`.stage .box[data-photo="${id}"]`).waitFor();
    await undoBack(before);
  });

  await step("a tray photo dropped into an empty frame of the spread fills it", async () => {
    const start = await read();
    const before = JSON.stringify(start.spreads);
    const W = start.spec.pageWidth;
    const frame = { x: W + 1, y: 1, width: 3, height: 3 };
    await page.evaluate(
      async ({ i, frame }) => {
        const r = await fetch(`/api/spreads/${i}/slots`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ slots: [frame] }) });
        window.__trayStore.set({ album: await r.json() });
      },
      { i: start.i, frame },
    );
    await page.waitForFunction((i) => (window.__trayStore.get().album.spreads[i].slots ?? []).length === 1, start.i);
    const drawn = (await read()).spreads[start.i].slots[0];
    const [id] = await notOn(start.i);
    const r = await page.locator(".stage .spread").boundingBox();
    const to = { x: r.x + ((drawn.x + drawn.width / 2) / (2 * W)) * r.width, y: r.y + ((drawn.y + drawn.height / 2) / start.spec.pageHeight) * r.height };
    const { body, view } = await editBy(async () => {
      await dragFrom(id, to, { release: false });
      await page.locator(".stage .spread .tray-drop").waitFor();
      await page.mouse.up();
    }, `/api/spreads/${start.i}/place-in-frame`);
    assert.deepEqual(body, { photoId: id, area: drawn });
    assert.ok(view.spreads[start.i].boxes.some((b) => b.photoId === id), "the photo is in the frame");
    await undoBack(before);
  });

  await step("photos picked in the tray go together onto a spread of the strip", async () => {
    const start = await read();
    const before = JSON.stringify(start.spreads);
    const to = start.i === 1 ? 3 : 1;
    const ids = (await notOn(to)).slice(0, 2);
    assert.equal(ids.length, 2, "two photos of the shoot are not on that spread");
    await thumb(ids[0]).click();
    await thumb(ids[1]).click({ modifiers: ["Control"] });
    await page.locator(".tray .thumb.picked").nth(1).waitFor();
    const item = page.locator(`.strip-item[data-index="${to}"]`);
    const { body, view } = await editBy(async () => {
      await dragFrom(ids[1], await centre(item), { release: false });
      await page.locator(`.strip-item.drop[data-index="${to}"]`).waitFor();
      await shot(page, "webtray-strip-drop");
      await page.mouse.up();
    }, `/api/spreads/${to}/add`);
    assert.deepEqual([...body.photoIds].sort((a, b) => a - b), [...ids].sort((a, b) => a - b));
    for (const id of ids) assert.ok(view.spreads[to].boxes.some((b) => b.photoId === id), `photo ${id} is on spread ${to}`);
    assert.equal((await read()).i, start.i, "the spread shown stays");
    assert.equal(await page.locator(".tray .thumb.picked").count(), 0, "the picks are let go after the drop");
    await undoBack(before);
  });

  await step("the tray's Edit opens the photo editor or says why it cannot", async () => {
    const data = serviceData();
    assert.ok(data, "the service's data folder is found");
    const file = join(data, "app.json");
    const kept = existsSync(file) ? readFileSync(file, "utf8") : null;
    const state = kept ? JSON.parse(kept) : {};
    writeFileSync(file, JSON.stringify({ ...state, editor: join(data, "no-such-editor") }));
    try {
      const id = Number(await page.locator(".tray .thumb").first().getAttribute("data-id"));
      await thumb(id).hover();
      const [response] = await saysAfter(
        page,
        () =>
          Promise.all([
            page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === `/api/photos/${id}/edit`),
            thumb(id).locator("button.mark.edit").click(),
          ]),
        "The photo editor could not be found. Choose it again in Settings.",
      );
      assert.equal(response.status(), 400);
      assert.equal(await page.locator(".tray .thumb.picked").count(), 0, "a click on the action picks nothing");
    } finally {
      if (kept === null) writeFileSync(file, JSON.stringify(state));
      else writeFileSync(file, kept);
    }
  });
};
