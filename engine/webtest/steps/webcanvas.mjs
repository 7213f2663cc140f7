// The editor's panels, keys, handles and words against the real service: [ and ] hide the photos
// and the tools with the canvas widening, F1 opens the shortcuts; the turn zones of a photo at the
// spread's top edge can be reached, and the handles follow a moved box and turn with it; new words
// land on free paper, and words are moved, resized and turned on their own through the text route
// and let go of by a click on the paper or Escape; the strip's last spread stands clear of its
// buttons. Each step takes the album back through undo.

export default async ({ page, step, shots, assert }) => {
  await page.evaluate(async () => {
    window.__canvasStore = (await import("/js/store.js")).store;
  });
  const state = () => page.evaluate(() => {
    const s = window.__canvasStore.get();
    return { current: s.current, picked: s.picked, pickedTexts: s.pickedTexts, spread: s.album.spreads[s.current], spec: s.album.spec };
  });
  const press = async (key) => {
    await page.evaluate(() => document.activeElement?.blur?.());
    await page.keyboard.press(key);
  };
  const rectOf = (sel) => page.locator(sel).first().boundingBox();
  const centreOf = async (sel) => {
    const r = await rectOf(sel);
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  };
  // Waits for the POST whose path ends with `tail` that `act` causes, answered 200; gives its body.
  const sent = async (tail, act) => {
    const ours = (r) => r.method() === "POST" && new URL(r.url()).pathname.endsWith(tail);
    const [answer] = await Promise.all([page.waitForResponse((r) => ours(r.request())), act()]);
    assert.equal(answer.status(), 200, `${tail}: ${await answer.text()}`);
    const view = await answer.json();
    const album = view.spreads ? view : view.album;
    await page.waitForFunction((text) => JSON.stringify(window.__canvasStore.get().album.spreads) === text, JSON.stringify(album.spreads));
    return { body: answer.request().postDataJSON(), view };
  };
  const undoTo = async (before) => {
    const back = await page.evaluate(async (text) => {
      const { showAlbumFrom } = await import("/js/album_view.js");
      for (let n = 0; n < 20; n++) {
        const album = await showAlbumFrom(() => fetch("/api/undo", { method: "POST" }).then((r) => r.json()));
        if (JSON.stringify(album.spreads) === text) return true;
      }
      return false;
    }, before);
    assert.ok(back, "the album is back as it was");
    await page.evaluate(() => window.__canvasStore.set({ picked: [], pickedTexts: [], cropping: null }));
  };

  await step("[ and ] hide the photos and the tools with the canvas widening, F1 opens the shortcuts", async () => {
    const width = async () => (await rectOf(".stage .spread")).width;
    const full = await width();
    for (const [key, panel] of [["BracketLeft", ".photos"], ["BracketRight", ".tools"]]) {
      await press(key);
      await page.waitForFunction((sel) => !document.querySelector(sel) || getComputedStyle(document.querySelector(sel)).display === "none", panel);
      const wider = await width();
      assert.ok(wider > full + 40, `${key}: the canvas widens (${full} → ${wider})`);
      await press(key);
      await page.waitForFunction((sel) => getComputedStyle(document.querySelector(sel)).display !== "none", panel);
    }
    await press("BracketLeft");
    await press("BracketRight");
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".tools")).display === "none");
    assert.ok((await width()) > full + 200, "both hidden: wider still");
    await shots(page, "editor-no-panels");
    await press("BracketLeft");
    await press("BracketRight");
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".tools")).display !== "none" && getComputedStyle(document.querySelector(".photos")).display !== "none");
    assert.ok(Math.abs((await width()) - full) < 2, "back as it was");
    await press("F1");
    const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  await step("a photo at the spread's top edge can be turned from its top corners; the handles follow a move and turn with the box", async () => {
    const { current, spread, spec } = await state();
    const before = JSON.stringify((await page.evaluate(() => window.__canvasStore.get().album.spreads)));
    const box = spread.boxes[0];
    // The photo up against the spread's top edge.
    await sent("/area", () => page.evaluate(async ([i, b]) => {
      const [{ api }, { editAlbum }] = await Promise.all([import("/js/api.js"), import("/js/actions.js")]);
      return editAlbum(() => api.area(i, b.photoId, { ...b.area, y: 0 }, false));
    }, [current, box]));
    const photo = `.stage .box[data-photo="${box.photoId}"]`;
    await page.locator(photo).click();
    await page.waitForSelector(".stage .handles .turn.nw");
    // The zone is what the pointer finds there: nothing of the page lies over it.
    for (const corner of ["nw", "ne"]) {
      const c = await centreOf(`.stage .turn.${corner}`);
      const found = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.turn ?? "", [c.x, c.y]);
      assert.equal(found, corner, `the ${corner} zone can be reached`);
    }
    // Turning from the top-left zone sends the box's whole look with its new turn.
    const from = await centreOf(".stage .turn.nw");
    const middle = await centreOf(photo);
    const turned = await sent("/photo-look", async () => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      // A quarter of the way round the box's centre, clockwise.
      const r = Math.hypot(from.x - middle.x, from.y - middle.y);
      const a0 = Math.atan2(from.y - middle.y, from.x - middle.x);
      for (let k = 1; k <= 6; k++) await page.mouse.move(middle.x + r * Math.cos(a0 + (k * 0.35) / 6), middle.y + r * Math.sin(a0 + (k * 0.35) / 6));
      await page.waitForFunction(() => /rotate\(/.test(document.querySelector(".stage .handles")?.style.transform ?? ""));
      await page.mouse.up();
    });
    assert.ok(turned.body.rotate > 10 && turned.body.rotate < 30, JSON.stringify(turned.body));
    assert.equal(turned.body.photoId, box.photoId);
    assert.ok("tone" in turned.body && "frame" in turned.body, "the whole look goes with the turn");
    // The handles stand turned with the box.
    const { spread: now } = await state();
    const angle = now.boxes.find((b) => b.photoId === box.photoId).rotate;
    await page.waitForFunction((a) => document.querySelector(".stage .handles")?.style.transform === `rotate(${a}deg)`, angle);
    // While the picked box is moved, its handles move with it (Escape puts it back).
    const start = await centreOf(photo);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 30, start.y + 25, { steps: 6 });
    const follows = await page.evaluate((sel) => {
      const b = document.querySelector(sel).style;
      const f = document.querySelector(".stage .handles").style;
      return b.left === f.left && b.top === f.top;
    }, photo);
    assert.ok(follows, "the handles move with the box");
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await undoTo(before);
    assert.equal(spec.pageHeight > 0, true);
  });

  await step("new words land on free paper; words move, resize and turn on their own; a click on the paper or Escape lets them go", async () => {
    const { current, spread: was, spec } = await state();
    const before = JSON.stringify(await page.evaluate(() => window.__canvasStore.get().album.spreads));
    // Paper is made free: the right page's photo keeps to the page's upper half.
    const right = was.boxes.find((b) => b.area.x >= spec.pageWidth);
    await sent("/area", () => page.evaluate(async ([i, b, h]) => {
      const [{ api }, { editAlbum }] = await Promise.all([import("/js/api.js"), import("/js/actions.js")]);
      return editAlbum(() => api.area(i, b.photoId, { ...b.area, height: h }, false));
    }, [current, right, spec.pageHeight / 2 - right.area.y]));
    const added = await sent(`/spreads/${current}/texts`, () => press("t"));
    const t = added.body;
    const { spread } = await state();
    const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    assert.ok(!spread.boxes.some((b) => overlaps(b.area, t.area)), `clear of the photos: ${JSON.stringify(t.area)}`);
    assert.ok(["#1A1A1A", "#FFFFFF"].includes(t.colour), t.colour);
    const id = added.view.textId;
    const words = `.stage .words[data-text="${id}"]`;
    await page.locator(words).waitFor();
    // Picked with a click: outlined, with handles and turn zones of its own.
    await page.evaluate(() => document.activeElement?.blur?.());
    await page.locator(words).click();
    await page.waitForSelector(`${words}.picked`);
    await page.waitForSelector('.stage .handles[data-for="text"] .turn.se');
    await shots(page, "editor-words-picked");

    // Moved alone: the whole text goes to its route with the new area.
    const from = await centreOf(words);
    const moved = await sent(`/texts/${id}`, async () => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.keyboard.down("Control"); // no snapping: the offset is the pointer's
      await page.mouse.move(from.x - 40, from.y - 30, { steps: 8 });
      await page.mouse.up();
      await page.keyboard.up("Control");
    });
    assert.equal(moved.body.text, "Your words here");
    assert.ok(moved.body.area.x < t.area.x - 0.2 && moved.body.area.y < t.area.y - 0.2, JSON.stringify(moved.body.area));
    assert.equal(moved.body.area.width, t.area.width);

    // Resized by its right side.
    await page.waitForSelector('.stage .handles[data-for="text"] .handle.e');
    const side = await centreOf('.stage .handles[data-for="text"] .handle.e');
    const resized = await sent(`/texts/${id}`, async () => {
      await page.mouse.move(side.x, side.y);
      await page.mouse.down();
      await page.mouse.move(side.x - 50, side.y, { steps: 6 });
      await page.mouse.up();
    });
    assert.ok(resized.body.area.width < moved.body.area.width - 0.5, JSON.stringify(resized.body.area));
    assert.equal(resized.body.area.x, moved.body.area.x);

    // Turned from a corner zone.
    const zone = await centreOf('.stage .handles[data-for="text"] .turn.se');
    const middle = await centreOf(words);
    const turned = await sent(`/texts/${id}`, async () => {
      await page.mouse.move(zone.x, zone.y);
      await page.mouse.down();
      const r = Math.hypot(zone.x - middle.x, zone.y - middle.y);
      const a0 = Math.atan2(zone.y - middle.y, zone.x - middle.x);
      for (let k = 1; k <= 5; k++) await page.mouse.move(middle.x + r * Math.cos(a0 - (k * 0.3) / 5), middle.y + r * Math.sin(a0 - (k * 0.3) / 5));
      await page.mouse.up();
    });
    assert.ok(turned.body.rotate < -8 && turned.body.rotate > -30, String(turned.body.rotate));

    // Let go of by Escape, and by a click on free paper.
    await page.waitForSelector(`${words}.picked`);
    await press("Escape");
    await page.waitForFunction((sel) => !document.querySelector(sel).classList.contains("picked"), words);
    await page.locator(words).click();
    await page.waitForSelector(`${words}.picked`);
    const paper = await page.evaluate(([text, b]) => {
      const el = document.querySelector(".stage .spread");
      const r = el.getBoundingClientRect();
      const s = window.__canvasStore.get();
      const spec = s.album.spec;
      const taken = [...s.album.spreads[s.current].boxes.map((x) => x.area), ...(s.album.spreads[s.current].texts ?? []).map((x) => x.area)];
      for (let y = 0.2; y < spec.pageHeight; y += 0.3)
        for (let x = 0.2; x < 2 * spec.pageWidth; x += 0.3)
          if (!taken.some((a) => x >= a.x - 0.1 && x <= a.x + a.width + 0.1 && y >= a.y - 0.1 && y <= a.y + a.height + 0.1)) return { x: r.left + (x / (2 * spec.pageWidth)) * r.width, y: r.top + (y / spec.pageHeight) * r.height };
      return null;
    }, [words, null]);
    assert.ok(paper, "some paper is free");
    await page.mouse.click(paper.x, paper.y);
    await page.waitForFunction(() => (window.__canvasStore.get().pickedTexts ?? []).length === 0);
    await undoTo(before);
  });

  await step("the strip's last spread stands clear of its buttons, with one scroll bar", async () => {
    await page.evaluate(() => {
      const list = document.querySelector(".strip-items");
      list.scrollLeft = list.scrollWidth;
    });
    const last = await page.locator(".strip-item").last().boundingBox();
    const tools = await rectOf(".strip-tools");
    assert.ok(last.x + last.width <= tools.x + 1, `the last spread (${last.x + last.width}) ends before the buttons (${tools.x})`);
    const bars = await page.evaluate(() => {
      const list = document.querySelector(".strip-items");
      const strip = document.querySelector(".strip");
      return { down: list.scrollHeight > list.clientHeight, stripAcross: strip.scrollWidth > strip.clientWidth, stripDown: strip.scrollHeight > strip.clientHeight };
    });
    assert.deepEqual(bars, { down: false, stripAcross: false, stripDown: false });
    await page.locator('.strip-item[data-index="2"]').click();
  });
};
