// The spread list in the editor: the strip's spread menu and its drag, the overview of all
// spreads with its several-spread edits, and the preview as a book, against the real service.
// Every edit is undone at the end of its step, and spread 2 is shown again.
export default async ({ page, step, shot, saysAfter, assert }) => {
  const album = () => page.evaluate(async () => (await fetch("/api/album")).json());
  const lastLabel = () => page.evaluate(async () => {
    const h = await (await fetch("/api/history")).json();
    return h.steps[h.done - 1]?.label;
  });
  const ids = (s) => s.boxes.map((b) => b.photoId);
  // One edit: the request it sends and the album view answered, once the page has drawn it.
  const edit = async (path, act) => {
    const ours = (r) => r.method() === "POST" && new URL(r.url()).pathname === path;
    const sent = page.waitForRequest(ours);
    const done = page.waitForResponse((r) => ours(r.request()));
    await act();
    const [request, answer] = await Promise.all([sent, done]);
    assert.equal(answer.status(), 200, `${path} answered: ${await answer.text()}`);
    const view = await answer.json();
    await page.waitForFunction((n) => document.querySelectorAll(".strip-item").length === n, view.spreads.length);
    return { body: request.postDataJSON(), view };
  };
  const shownIndex = () => page.evaluate(() => document.querySelector(".strip-item.on")?.dataset.index);
  // Where the history stands, and back there through it at the end of a step, spread 2 shown.
  const historyNow = () => page.evaluate(async () => (await (await fetch("/api/history")).json()).done);
  const backTo = async (done, spreads) => {
    await page.evaluate(async (to) => {
      const [{ api }, { store }] = await Promise.all([import("/js/api.js"), import("/js/store.js")]);
      store.set({ album: await api.goToStep(to) });
    }, done);
    assert.equal(JSON.stringify((await album()).spreads), spreads, "the album as it was");
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForFunction(() => document.querySelector(".canvas .caption")?.textContent === "Spread 2");
  };
  const menuOf = (i, name) => page.getByRole("menu", { name: `${name} menu` });
  const choose = async (i, name, entry) => {
    await page.locator(`.strip-item[data-index="${i}"]`).click({ button: "right" });
    await menuOf(i, name).getByRole("menuitem", { name: entry }).click();
  };

  await step("the strip's spread menu duplicates, moves, cuts, joins, copies, pastes, adds and deletes spreads", async () => {
    const start = await album();
    const before = JSON.stringify(start.spreads);
    const done = await historyNow();
    const keys = start.spreads.map((s) => s.key);
    const n = start.spreads.length;

    // The cover's menu says why it cannot be copied, and says it again when clicked.
    await page.locator('.strip-item[data-index="0"]').click({ button: "right" });
    const cover = menuOf(0, "Cover");
    const dup = cover.getByRole("menuitem", { name: "Duplicate" });
    assert.equal(await dup.getAttribute("aria-disabled"), "true");
    assert.equal(await dup.getAttribute("title"), "The cover can't be copied.");
    assert.equal(await cover.getByRole("menuitem", { name: "Move later" }).getAttribute("title"), "The cover, opening page and closing page stay where they are.");
    await saysAfter(page, () => dup.click({ force: true }), "The cover can't be copied."); // greyed, yet it answers why
    assert.equal(await cover.count(), 0);

    // The "⋯" of a spread opens the same menu; a duplicate goes after it and is shown.
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator('.strip-item[data-index="2"] .strip-more').click();
    const menu = menuOf(2, "Spread 2");
    await menu.waitFor();
    await shot(page, "strip-menu");
    assert.equal(await menu.getByRole("menuitem", { name: "Duplicate" }).locator("kbd").textContent(), "Ctrl+D");
    const copied = await edit("/api/spreads/2/duplicate", () => menu.getByRole("menuitem", { name: "Duplicate" }).click());
    assert.deepEqual(copied.view.spreads[3].boxes, start.spreads[2].boxes);
    assert.equal(await shownIndex(), "3");
    await page.setViewportSize({ width: 1920, height: 1080 });
    await edit("/api/undo", () => page.keyboard.press("Control+z"));

    // Moving later keeps the moved spread in view.
    await page.locator('.strip-item[data-index="2"]').click();
    const moved = await edit("/api/spreads/2/move", () => choose(2, "Spread 2", "Move later"));
    assert.deepEqual(moved.body, { to: 3 });
    assert.equal(moved.view.spreads[3].key, keys[2]);
    assert.equal(await shownIndex(), "3");
    await edit("/api/undo", () => page.keyboard.press("Control+z"));

    // Cut in two after its first photo in story order, then joined again: the arrangement is back.
    const order = ids(start.spreads[2]).sort((a, b) => a - b);
    await page.locator('.strip-item[data-index="2"]').click({ button: "right" });
    await menuOf(2, "Spread 2").getByRole("menuitem", { name: "Cut in two after…" }).click();
    const cuts = page.locator(".strip-menu .menu-item.cut");
    assert.deepEqual(await cuts.evaluateAll((els) => els.map((e) => Number(e.dataset.photo))), order.slice(0, -1));
    const cut = await edit("/api/spreads/2/split", () => cuts.first().click());
    assert.deepEqual(cut.body, { after: order[0] });
    assert.deepEqual(ids(cut.view.spreads[2]), [order[0]]);
    assert.deepEqual(ids(cut.view.spreads[3]).sort((a, b) => a - b), order.slice(1));
    const joined = await edit("/api/spreads/2/join-next", () => choose(2, "Spread 2", "Join with the next"));
    assert.deepEqual(joined.view.spreads[2].boxes, start.spreads[2].boxes);

    // Ctrl+C copies the spread shown, Ctrl+V pastes it after the spread shown, by its key.
    await saysAfter(page, () => page.keyboard.press("Control+c"), "Spread 2 copied: paste with Ctrl+V.");
    await page.keyboard.press("ArrowRight");
    const pasted = await edit("/api/spreads/several/duplicate", () => page.keyboard.press("Control+v"));
    assert.deepEqual(pasted.body, { keys: [keys[2]], after: 3 });
    assert.deepEqual(pasted.view.spreads[4].boxes, start.spreads[2].boxes);
    assert.ok(!keys.includes(pasted.view.spreads[4].key), "the copy has a key of its own");
    assert.equal(await shownIndex(), "4");
    assert.equal(await lastLabel(), "Copied a spread");
    await edit("/api/spreads/4/duplicate", () => page.keyboard.press("Control+d"));
    assert.equal(await shownIndex(), "5");
    await saysAfter(page, () => edit("/api/spreads/5/delete", () => page.keyboard.press("Control+Delete")), "Spread 5 deleted: Ctrl+Z brings it back.");

    // A spread added after the last, then deleted from its own menu.
    const last = n;
    const added = await edit("/api/spreads/new", () => choose(last, `Spread ${last}`, "Add a spread after"));
    assert.deepEqual(added.body, { after: last });
    assert.equal(added.view.spreads[last + 1].layoutName, "Empty");
    const removed = await saysAfter(
      page,
      () => edit(`/api/spreads/${last + 1}/delete`, () => choose(last + 1, `Spread ${last + 1}`, "Delete")),
      `Spread ${last + 1} deleted: Ctrl+Z brings it back.`,
    );
    assert.equal(removed.view.spreads.length, n + 1);

    // Dragged along the strip, spread 3 goes before spread 1; the cover does not move.
    const at = async (i, fx) => {
      const r = await page.locator(`.strip-item[data-index="${i}"]`).boundingBox();
      return { x: r.x + r.width * fx, y: r.y + r.height / 2 };
    };
    const from = await at(3, 0.5);
    const to = await at(1, 0.2);
    const dragged = await edit("/api/spreads/3/move", async () => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x - 10, from.y, { steps: 2 });
      await page.mouse.move(to.x, to.y, { steps: 8 });
      await page.waitForSelector(".strip-marker:not([hidden])");
      await page.mouse.up();
    });
    assert.deepEqual(dragged.body, { to: 1 });
    assert.equal(dragged.view.spreads[1].key, keys[3]);
    assert.equal(await page.locator(".strip-marker").count(), 0);

    await backTo(done, before);
  });

  await step("the overview of all spreads picks several and deletes, duplicates, moves, shuffles and gives them one background", async () => {
    const start = await album();
    const before = JSON.stringify(start.spreads);
    const done = await historyNow();
    const keys = start.spreads.map((s) => s.key);
    await page.keyboard.press("o");
    const dialog = page.getByRole("dialog", { name: "All spreads" });
    await dialog.waitFor();
    const item = (i) => dialog.locator(`.overview-item[data-index="${i}"]`);
    const picked = () => dialog.locator(".overview-item.on").evaluateAll((els) => els.map((e) => Number(e.dataset.index)));
    const act = (id) => dialog.locator(`[data-act="${id}"]`);
    assert.equal(await dialog.locator(".overview-item").count(), start.spreads.length);
    assert.deepEqual(await picked(), [2], "the spread shown starts picked");
    await item(1).click();
    await item(3).click({ modifiers: ["Shift"] });
    assert.deepEqual(await picked(), [1, 2, 3]);
    assert.equal(await dialog.locator(".overview-picked").textContent(), "3 picked");

    const copies = await edit("/api/spreads/several/duplicate", () => act("duplicate").click());
    assert.deepEqual(copies.body, { spreads: [], keys: keys.slice(1, 4), after: 3 });
    assert.deepEqual(copies.view.spreads.slice(4, 7).map((s) => s.boxes), start.spreads.slice(1, 4).map((s) => s.boxes));
    assert.equal(await lastLabel(), "Copied 3 spreads");
    await page.waitForFunction(() => document.querySelectorAll(".overview-item").length === 8);
    assert.deepEqual(await picked(), [4, 5, 6], "the copies are picked");
    const gone = await saysAfter(page, () => edit("/api/spreads/several/delete", () => act("delete").click()), "3 spreads deleted: Ctrl+Z brings them back.");
    assert.deepEqual(gone.view.spreads.map((s) => s.key), keys);
    assert.equal(await lastLabel(), "Deleted 3 spreads");
    assert.equal(await act("delete").isDisabled(), true);
    assert.match(await act("delete").getAttribute("title"), /^Pick spreads first/);

    // The cover alone: nothing of this can be done to it, and the buttons say why.
    await item(0).click();
    assert.equal(await act("delete").getAttribute("title"), "The cover cannot be deleted from here.");
    assert.equal(await act("shuffle").getAttribute("title"), "None of these spreads have photos to shuffle.");
    await page.keyboard.press("Control+a");
    assert.deepEqual(await picked(), [0, 1, 2, 3, 4]);
    assert.equal(await act("all").isDisabled(), true);

    await item(1).click();
    await item(3).click({ modifiers: ["Shift"] });
    const shuffled = await edit("/api/spreads/several/shuffle", () => act("shuffle").click());
    assert.deepEqual(shuffled.body, { spreads: [], keys: keys.slice(1, 4) });
    assert.equal(await lastLabel(), "Shuffled 3 spreads");

    // Spread 1 gets a colour; the others picked take its background.
    await page.evaluate(() => fetch("/api/spreads/1/background", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ colour: "#2f4a6d" }) }));
    assert.equal(await dialog.locator('select[name="from"]').inputValue(), keys[1]);
    await dialog.locator('select[name="from"]').selectOption({ label: "Spread 2" });
    await dialog.locator('select[name="from"]').selectOption({ label: "Spread 1" });
    const paper = await edit("/api/spreads/several/background", () => act("background").click());
    assert.deepEqual(paper.body, { spreads: [], keys: keys.slice(1, 4), from: 1 });
    assert.deepEqual(paper.view.spreads.slice(1, 4).map((s) => s.background), ["#2f4a6d", "#2f4a6d", "#2f4a6d"]);
    assert.equal(await lastLabel(), "Same background on 3 spreads");

    // Spreads 1 and 2 dragged past spread 4 move there as one block; then a step back earlier.
    await item(2).click({ modifiers: ["Shift"] });
    assert.deepEqual(await picked(), [1, 2]);
    const grab = await item(1).boundingBox();
    const drop = await item(4).boundingBox();
    const block = await edit("/api/spreads/several/move", async () => {
      await page.mouse.move(grab.x + grab.width / 2, grab.y + grab.height / 2);
      await page.mouse.down();
      await page.mouse.move(grab.x + grab.width / 2 + 12, grab.y + grab.height / 2, { steps: 2 });
      await page.mouse.move(drop.x + drop.width * 0.85, drop.y + drop.height / 2, { steps: 8 });
      await page.waitForSelector(".overview-marker:not([hidden])");
      await page.mouse.up();
    });
    assert.deepEqual(block.body, { spreads: [], keys: keys.slice(1, 3), before: 5 });
    assert.deepEqual(block.view.spreads.map((s) => s.key), [keys[0], keys[3], keys[4], keys[1], keys[2]]);
    assert.equal(await lastLabel(), "Moved 2 spreads");
    assert.deepEqual(await picked(), [3, 4], "the picks follow their spreads");
    const earlier = await edit("/api/spreads/several/move", () => act("earlier").click());
    assert.deepEqual(earlier.body.before, 2);
    assert.deepEqual(earlier.view.spreads.map((s) => s.key), [keys[0], keys[3], keys[1], keys[2], keys[4]]);

    const theme = await page.evaluate(() => document.documentElement.dataset.theme ?? "");
    await page.evaluate(() => (document.documentElement.dataset.theme = ""));
    await shot(page, "overview-1920-dark");
    await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);

    // Keys work in the overview too: copy, paste after the last picked, undo.
    await saysAfter(page, () => page.keyboard.press("Control+c"), "2 spreads copied: paste with Ctrl+V.");
    const pasted = await edit("/api/spreads/several/duplicate", () => page.keyboard.press("Control+v"));
    assert.deepEqual(pasted.body, { keys: keys.slice(1, 3), after: 3 });
    assert.deepEqual(await picked(), [4, 5]);
    await edit("/api/undo", () => page.keyboard.press("Control+z"));
    await page.waitForFunction(() => document.querySelectorAll(".overview-item").length === 5);


    // A double-click opens a spread in the editor.
    await item(4).dblclick();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await shownIndex(), "4");
    await backTo(done, before);
  });

  await step("the preview leafs through the spreads as the service paints them", async () => {
    const start = await album();
    const pictures = [];
    const listen = (r) => r.url().endsWith("/picture") && pictures.push(new URL(r.url()).pathname);
    page.on("request", listen);
    await page.locator(".strip-tools").getByRole("button", { name: "Preview" }).click();
    const dialog = page.getByRole("dialog", { name: "Preview" });
    await dialog.waitFor();
    const painted = (i) =>
      page.waitForFunction((n) => {
        const f = document.querySelector(".book-spread");
        const img = f?.querySelector("img");
        return f?.dataset.index === String(n) && img?.complete && img.naturalWidth > 0;
      }, i, { timeout: 20000 });
    const caption = () => dialog.locator(".book-caption").textContent();
    await painted(2);
    assert.equal(await caption(), `Spread 2 · 3 of ${start.spreads.length}`);
    // The figure holds the picture and the drawn fold, and no words a screen reader would read.
    const words = () => dialog.locator(".book-spread").evaluate((f) => [...f.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data));
    assert.deepEqual(await words(), []);
    const size = await page.evaluate(() => [document.querySelector(".book-spread img").naturalWidth, document.querySelector(".book-spread img").naturalHeight]);
    const want = (2 * start.spec.pageWidth) / start.spec.pageHeight;
    assert.ok(Math.abs(size[0] / size[1] - want) < 0.02, `a picture of the whole spread: ${size}`);
    await page.keyboard.press("ArrowRight");
    await painted(3);
    assert.equal(await caption(), `Spread 3 · 4 of ${start.spreads.length}`);
    await dialog.getByRole("button", { name: "‹ Previous" }).click();
    await painted(2);
    await page.keyboard.press("End");
    await painted(start.spreads.length - 1);
    assert.equal(await dialog.getByRole("button", { name: "Next ›" }).isDisabled(), true);
    await shot(page, "preview-1920-light");
    // A click on the left page goes back a spread.
    const f = await dialog.locator(".book-spread").boundingBox();
    await page.mouse.click(f.x + f.width * 0.2, f.y + f.height / 2);
    await painted(start.spreads.length - 2);
    page.off("request", listen);
    assert.ok(pictures.includes("/api/spreads/2/picture") && pictures.includes("/api/spreads/3/picture"), pictures.join(" "));
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await shownIndex(), String(start.spreads.length - 2), "the editor shows the spread last looked at");
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForFunction(() => document.querySelector(".canvas .caption")?.textContent === "Spread 2");
  });
};
