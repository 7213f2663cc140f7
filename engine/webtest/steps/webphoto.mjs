// The Photo section of the editor's tools panel against the real service: every control for one
// picked photo and for several, the request each sends and the album view drawn after it. Each
// step undoes its own edits, so the editor is left as it was found.

export default async ({ page, step, shots, saysAfter, assert }) => {
  const near = (a, b, tol = 0.011) => Math.abs(a - b) <= tol;
  await page.evaluate(async () => {
    window.__photoStore = (await import("/js/store.js")).store;
  });
  // The spread shown and its boxes, as the page holds them.
  const read = () =>
    page.evaluate(() => {
      const s = window.__photoStore.get();
      const i = s.current ?? 0;
      return { i, picked: s.picked ?? [], spread: s.album.spreads[i], spreads: s.album.spreads, spec: s.album.spec, usedIds: s.album.usedIds ?? [], photos: (s.photos ?? []).map((p) => p.id) };
    });
  const boxOf = (view, i, id) => view.spreads[i].boxes.find((b) => b.photoId === id);
  // Does `act`, waits for its POST to the route ending in `tail`, and for the page to draw the
  // answer; gives the request's body and the album view answered.
  async function editBy(act, tail) {
    const [response] = await Promise.all([page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname.endsWith(tail)), act()]);
    const view = await response.json();
    assert.equal(response.status(), 200, `${tail}: ${view.error ?? ""}`);
    await page.waitForFunction((text) => JSON.stringify(window.__photoStore.get().album.spreads) === text, JSON.stringify(view.spreads));
    return { body: response.request().postDataJSON(), view };
  }
  // Keys go to the editor only when no control of the panel holds the focus.
  const press = async (key) => {
    await page.evaluate(() => document.activeElement?.blur?.());
    await page.keyboard.press(key);
  };
  const section = page.locator('[data-section="photo"]');
  const control = (name) => section.locator(`[data-control="${name}"]`);
  const pick = async (id) => {
    await page.locator(`.stage .box[data-photo="${id}"]`).click();
    await page.waitForFunction((n) => {
      const p = window.__photoStore.get().picked ?? [];
      return p.length === 1 && p[0] === n;
    }, id);
  };
  // Undo until the spreads are as they were, then nothing picked.
  async function undoBack(before) {
    const left = await page.evaluate(async (text) => {
      const store = window.__photoStore;
      let album = store.get().album;
      for (let n = 0; n < 80 && JSON.stringify(album.spreads) !== text; n++) {
        const r = await fetch("/api/undo", { method: "POST" });
        if (!r.ok) break;
        album = await r.json();
      }
      store.set({ album, picked: [], cropping: null });
      return JSON.stringify(album.spreads) === text;
    }, before);
    assert.ok(left, "the album is back as it was");
  }

  await step("the Photo section edits one picked photo", async () => {
    await page.evaluate(() => window.__photoStore.set({ picked: [], cropping: null }));
    const start = await read();
    const before = JSON.stringify(start.spreads);
    const { i, spec } = start;
    assert.equal(await section.count(), 0, "no Photo section with nothing picked");
    const [a, b] = start.spread.boxes;
    assert.ok(a && b, "the spread shows two photos or more");
    try {
      await pick(a.photoId);
      await section.waitFor();
      assert.equal(await page.locator(".tool-section").first().getAttribute("data-section"), "photo");
      assert.equal(await section.locator(".tool-title").textContent(), "Photo");

      // The frame: zoom, moving it over the photo, centring, its shape and the whole photo.
      let r = await editBy(() => control("zoom").fill("2"), "/zoom");
      assert.deepEqual(r.body, { photoId: a.photoId, zoom: 2 });
      assert.equal(boxOf(r.view, i, a.photoId).zoom, 2);
      const win = await section.locator(".photo-window").boundingBox();
      r = await editBy(async () => {
        await page.mouse.move(win.x + win.width / 2, win.y + win.height / 2);
        await page.mouse.down();
        await page.mouse.move(win.x + win.width / 2 + 40, win.y + win.height / 2 + 30, { steps: 3 });
        await page.mouse.up();
      }, "/focus");
      assert.ok(r.body.focusX > (a.focusX ?? 0.5) && r.body.focusY > (a.focusY ?? 0.5), JSON.stringify(r.body));
      assert.ok(near(boxOf(r.view, i, a.photoId).focusX, r.body.focusX, 1e-9));
      r = await editBy(() => section.getByRole("button", { name: "Centre" }).click(), "/recentre");
      assert.deepEqual(r.body, { photoId: a.photoId });
      assert.ok(!(boxOf(r.view, i, a.photoId).zoom > 0), "centring ends the zoom");
      r = await editBy(() => control("shape").selectOption("1"), "/shape");
      assert.deepEqual(r.body, { photoId: a.photoId, shape: 1 });
      const square = boxOf(r.view, i, a.photoId).area;
      assert.ok(near(square.width / square.height, 1, 0.02), JSON.stringify(square));
      r = await editBy(() => press("KeyU"), "/shape");
      assert.deepEqual(r.body, { photoId: a.photoId, shape: 0 });
      assert.ok(!(boxOf(r.view, i, a.photoId).shape > 0));

      // The look: every change sends the whole look, keeping what was set before.
      await section.locator('summary:text-is("Look")').click();
      r = await editBy(() => control("tone").selectOption("sepia"), "/photo-look");
      assert.equal(r.body.photoId, a.photoId);
      assert.deepEqual(Object.keys(r.body).sort(), ["brightness", "contrast", "fade", "flip", "frame", "mask", "photoId", "rotate", "shadow", "tilt", "tone"]);
      assert.equal(boxOf(r.view, i, a.photoId).tone, "sepia");
      r = await editBy(() => control("brightness").fill("0.2"), "/photo-look");
      assert.equal(r.body.tone, "sepia");
      assert.equal(boxOf(r.view, i, a.photoId).brightness, 0.2);
      r = await editBy(() => control("border").fill("0.1"), "/photo-look");
      assert.deepEqual(boxOf(r.view, i, a.photoId).frame, { border: 0.1, borderColour: "", corner: 0 });
      r = await editBy(() => control("flip").check(), "/photo-look");
      assert.equal(boxOf(r.view, i, a.photoId).flip, true);
      const size = page.viewportSize();
      await page.setViewportSize({ width: 1280, height: 800 });
      await shots(page, "editor-photo");
      await page.setViewportSize(size);

      // Copy the look, then paste it on the other photo; its straightening stays its own.
      await saysAfter(page, () => press("Control+Shift+KeyC"), /^Look copied/);
      await pick(b.photoId);
      r = await editBy(() => press("Control+Shift+KeyV"), "/photo-look");
      assert.deepEqual(r.body.photoIds, [b.photoId]);
      assert.equal("tilt" in r.body, false);
      const pasted = boxOf(r.view, i, b.photoId);
      assert.deepEqual([pasted.tone, pasted.brightness, pasted.flip], ["sepia", 0.2, true]);

      // Its place: behind the others, one forward, filling the left page within the margins.
      await section.locator('summary:text-is("Place")').click();
      r = await editBy(() => section.getByRole("button", { name: "To back" }).click(), "/order");
      assert.deepEqual(r.body, { photoId: b.photoId, to: "back" });
      assert.equal(r.view.spreads[i].boxes[0].photoId, b.photoId);
      assert.ok(await section.getByRole("button", { name: "To back" }).isDisabled());
      r = await editBy(() => section.getByRole("button", { name: "Forward" }).click(), "/layer");
      assert.deepEqual(r.body, { photoId: b.photoId, step: 1 });
      assert.equal(r.view.spreads[i].boxes[1].photoId, b.photoId);
      r = await editBy(() => control("fill-left").click(), "/fill");
      assert.deepEqual(r.body, { photoId: b.photoId, where: "left", edgeToEdge: false });
      const filled = boxOf(r.view, i, b.photoId).area;
      const M = spec.margin ?? 0;
      assert.ok(near(filled.x, M) && near(filled.width, spec.pageWidth - 2 * M - (spec.gutter ?? 0)), JSON.stringify(filled));

      // Full size, and closed again with the same key.
      await press("Space");
      await page.waitForFunction(() => {
        const img = document.querySelector(".photo-full img");
        return img?.complete && img.naturalWidth > 0;
      });
      assert.ok((await page.locator(".photo-full img").getAttribute("src")).endsWith(`/api/photos/${b.photoId}/thumb?size=spread`));
      await page.keyboard.press("Space");
      await page.locator(".photo-full").waitFor({ state: "detached" });

      // Another photo of the shoot swapped in; it is the one picked then.
      const onSpread = new Set(r.view.spreads[i].boxes.map((x) => x.photoId));
      const other = start.photos.find((id) => !onSpread.has(id) && !start.usedIds.includes(id)) ?? start.photos.find((id) => !onSpread.has(id));
      await section.getByRole("button", { name: "Replace…" }).click();
      const chooser = page.getByRole("dialog", { name: "Swap in another photo" });
      await chooser.waitFor();
      r = await editBy(() => chooser.locator(`.photo-choice[data-id="${other}"]`).click(), "/replace");
      assert.deepEqual(r.body, { photoId: b.photoId, withPhotoId: other, keepFrame: true });
      assert.ok(boxOf(r.view, i, other) && !boxOf(r.view, i, b.photoId));
      await page.waitForFunction((n) => (window.__photoStore.get().picked ?? [])[0] === n, other);

      // Sent to the next spread, then the first photo taken off with the Delete key.
      const to = Number(await control("send-to").inputValue());
      r = await editBy(() => section.getByRole("button", { name: "Send" }).click(), "/send");
      assert.deepEqual(r.body, { photoIds: [other], to, page: "" });
      assert.ok(boxOf(r.view, to, other) && !boxOf(r.view, i, other));
      await page.waitForFunction(() => (window.__photoStore.get().picked ?? []).length === 0);
      await pick(a.photoId);
      r = await editBy(() => press("Delete"), "/remove");
      assert.deepEqual(r.body, { photoIds: [a.photoId] });
      assert.ok(!boxOf(r.view, i, a.photoId));
      await section.waitFor({ state: "detached" });
    } finally {
      await undoBack(before);
    }
  });

  await step("the Photo section links and lines up several photos", async () => {
    const start = await read();
    const before = JSON.stringify(start.spreads);
    const { i } = start;
    const ids = start.spread.boxes.map((x) => x.photoId);
    try {
      await press("Control+KeyA");
      await section.getByText(`${ids.length} photos picked`).waitFor();
      let r = await editBy(() => control("link").click(), "/link");
      assert.deepEqual(r.body, { photoIds: ids, unlink: false });
      const groups = new Set(r.view.spreads[i].boxes.map((x) => x.link));
      assert.ok(groups.size === 1 && [...groups][0] > 0, "linked in one group");
      assert.equal(await control("link").textContent(), "Unlink");
      r = await editBy(() => control("link").click(), "/link");
      assert.equal(r.body.unlink, true);
      assert.ok(r.view.spreads[i].boxes.every((x) => !(x.link > 0)));

      // Each arrangement is one move of many boxes; the view shows what it asked for.
      const areas = (view) => ids.map((id) => boxOf(view, i, id).area);
      // Even cells first, on the spread as it was laid out: cells side by side share their height,
      // cells one above the other their width, and none overlaps another.
      r = await editBy(() => press("KeyE"), "/areas");
      assert.ok(r.body.areas.length > 0);
      const cells = areas(r.view);
      const overlap = (p, q) => p.x < q.x + q.width - 0.01 && q.x < p.x + p.width - 0.01 && p.y < q.y + q.height - 0.01 && q.y < p.y + p.height - 0.01;
      const all = (key) => cells.every((c) => near(c[key], cells[0][key]));
      assert.ok(all("height") || all("width"), `rows of one height or columns of one width: ${JSON.stringify(cells)}`);
      for (const p of cells) {
        for (const q of cells) {
          if (p === q) continue;
          assert.ok(!overlap(p, q), JSON.stringify(cells));
          if (near(p.x, q.x) && all("width")) assert.ok(near(p.height, q.height), `a column of uneven cells: ${JSON.stringify(cells)}`);
          if (near(p.y, q.y) && all("height")) assert.ok(near(p.width, q.width), `a row of uneven cells: ${JSON.stringify(cells)}`);
        }
      }
      if (ids.length >= 3) {
        r = await editBy(() => control("spaceAcross").click(), "/areas");
        const row = areas(r.view).sort((p, q) => p.x + p.width / 2 - (q.x + q.width / 2));
        const spaces = row.slice(1).map((x, k) => x.x - (row[k].x + row[k].width));
        assert.ok(spaces.every((d) => near(d, spaces[0])), JSON.stringify(spaces));
      } else {
        assert.ok(await control("spaceAcross").isDisabled());
      }
      let was = areas(r.view);
      r = await editBy(() => control("lineUpTop").click(), "/areas");
      assert.ok(areas(r.view).every((x) => near(x.y, Math.min(...was.map((w) => w.y)))), JSON.stringify(areas(r.view)));
      r = await editBy(() => control("sameSize").click(), "/areas");
      const first = boxOf(r.view, i, ids[0]).area;
      assert.ok(areas(r.view).every((x) => near(x.width, first.width) && near(x.height, first.height)));
      was = areas(r.view);
      r = await editBy(() => control("lineUpLeft").click(), "/areas");
      assert.ok(areas(r.view).every((x) => near(x.x, Math.min(...was.map((w) => w.x)))), JSON.stringify(areas(r.view)));
    } finally {
      await undoBack(before);
    }
  });
};
