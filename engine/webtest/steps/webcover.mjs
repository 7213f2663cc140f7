// The Cover section of the tools panel against the real service: the names and date sent as the
// cover's words, a design chosen among the featured ones and drawn again afresh, a colour of the
// cover's own and back to its photo's, a group of the catalogue's other designs opened and one of
// them put on, a classic look chosen among the classic tiles (named as the
// history names them), each answered view drawn on the canvas, and the guides' legends and page
// marks clear of each other and of the cover's words. The album is taken back through the history at the end, with spread 2
// shown as before.
export default async ({ page, step, shot, assert }) => {
  const section = page.locator('.tools [data-section="cover"]');
  const view = () => page.evaluate(async () => (await fetch("/api/album")).json());
  let startedAt = 0;

  // One control used: the body it sent, and the view it answered drawn on the canvas.
  const sends = async (end, act) => {
    const ours = (r) => r.method() === "POST" && new URL(r.url()).pathname.endsWith(end);
    const sent = page.waitForRequest(ours);
    const done = page.waitForResponse((r) => ours(r.request()));
    await act();
    const [request, response] = await Promise.all([sent, done]);
    const text = await response.text();
    assert.equal(response.status(), 200, `${end} answered ${response.status()}: ${text}`);
    const answer = JSON.parse(text);
    await page.waitForFunction((want) => JSON.stringify(window.__cover.get().album.spreads[0]) === want, JSON.stringify(answer.spreads[0]));
    return { body: request.postDataJSON(), answer };
  };

  await step("cover: the section shows on the cover alone, with the featured designs", async () => {
    await page.evaluate(async () => (window.__cover = (await import("/js/store.js")).store));
    startedAt = (await page.evaluate(async () => (await fetch("/api/history")).json())).done ?? 0;
    assert.equal(await section.count(), 0, "the Cover section shows on a spread that is no cover");
    // Every piece a tile asks for is its preview's own, so none is refused.
    const failed = [];
    const refused = (r) => new URL(r.url()).pathname.includes("/pieces/") && r.status() >= 400 && failed.push(`${r.status()} ${r.url()}`);
    const lost = (r) => new URL(r.url()).pathname.includes("/pieces/") && failed.push(`failed ${r.url()}`);
    page.on("response", refused);
    page.on("requestfailed", lost);
    await page.evaluate(() => window.__cover.set({ current: 0, picked: [] }));
    await section.waitFor();
    const listed = await page.evaluate(async () => (await fetch("/api/cover-designs")).json());
    await section.locator("button.design").nth(listed.designs.length - 1).waitFor();
    await page.waitForFunction((n) => {
      const tiles = document.querySelector('.tools [data-section="cover"]');
      return tiles.querySelectorAll(".preview .spread").length >= n && !tiles.querySelector(".preview [data-pending]");
    }, listed.designs.length);
    page.off("response", refused);
    page.off("requestfailed", lost);
    assert.ok((await section.locator(".preview img.piece").count()) > 0, "some tiles show the engine's pieces");
    assert.deepEqual(failed, []);
    const shownIds = await section.locator("button.design").evaluateAll((els) => els.map((e) => e.dataset.design));
    assert.deepEqual(shownIds, listed.designs);
    assert.equal(await section.locator('button.design[data-design="plain"] .name').textContent(), listed.names.plain);
    // Each design's tile shows the cover as that design would draw it.
    await section.locator('button.design[data-design="bignumber"] .preview .spread').waitFor();
  });

  await step("cover: names and date typed in the section become the cover's words", async () => {
    await section.locator('input[name="coverNames"]').fill("Clara & Dan");
    let { body, answer } = await sends("/album/cover-words", () => section.locator('input[name="coverNames"]').press("Tab"));
    assert.deepEqual(body, { names: "Clara & Dan", date: "" });
    assert.equal(answer.names, "Clara & Dan");
    await section.locator('input[name="coverDate"]').fill("2 May 2026");
    ({ body, answer } = await sends("/album/cover-words", () => section.locator('input[name="coverDate"]').press("Tab")));
    assert.deepEqual(body, { names: "Clara & Dan", date: "2 May 2026" });
    assert.equal(answer.dateByHand, true);
    assert.equal(await section.locator('input[name="coverNames"]').inputValue(), "Clara & Dan");
  });

  await step("cover: a design chosen is drawn with the cover's words, and again afresh", async () => {
    let { body, answer } = await sends("/spreads/0/design", () => section.locator('button.design[data-design="plain"]').click());
    assert.deepEqual(body, { design: "plain", fresh: false });
    const cover = answer.spreads[0];
    assert.equal(cover.layoutName, "cover: plain");
    assert.ok((cover.texts ?? []).some((t) => /CLARA|Clara/.test(t.text)), `the names are on the cover: ${JSON.stringify(cover.texts)}`);
    await section.locator('button.design[data-design="plain"][aria-pressed="true"]').waitFor();
    // What prints: the canvas draws the cover's words.
    await page.waitForFunction(() => [...document.querySelectorAll(".canvas .words")].some((e) => /CLARA|Clara/.test(e.textContent + (e.getAttribute("aria-label") ?? ""))));
    ({ body } = await sends("/spreads/0/design", () => section.locator('button[name="afresh"]').click()));
    assert.deepEqual(body, { design: "plain", fresh: true });
    assert.equal((await view()).spreads[0].layoutName, "cover: plain");
    await shot(page, "editor-cover");
  });

  await step("cover: a colour of its own repaints the cover, and the photo's colour comes back", async () => {
    let { body, answer } = await sends("/spreads/0/cover-colour", () => section.locator('input[name="coverColour"]').fill("#a1b2c3"));
    assert.deepEqual(body, { colour: "#A1B2C3" });
    assert.equal(answer.spreads[0].coverColour, "#A1B2C3");
    assert.equal(answer.spreads[0].madeColour, "#A1B2C3");
    assert.equal(answer.spreads[0].layoutName, "cover: plain");
    await section.locator('button[name="photo-colour"]:not([disabled])').waitFor();
    ({ body, answer } = await sends("/spreads/0/cover-colour", () => section.locator('button[name="photo-colour"]').click()));
    assert.deepEqual(body, { colour: "" });
    assert.equal(answer.spreads[0].coverColour ?? "", "");
    assert.notEqual(answer.spreads[0].madeColour, "#A1B2C3");
    await section.locator('button[name="photo-colour"][disabled]').waitFor();
  });

  await step("cover: a group of the catalogue's other designs opens, each tile drawn from its preview, and one is put on", async () => {
    const listed = await page.evaluate(async () => (await fetch("/api/cover-designs")).json());
    const travel = listed.groups.find((g) => g.id === "travel");
    const others = travel.designs.filter((id) => !listed.designs.includes(id));
    assert.ok(others.includes("windowseat"), others.join(", "));
    const group = section.locator('details.design-group[data-group="travel"]');
    assert.equal(await group.locator("button.design").count(), 0, "a closed group draws no tiles");
    // Nothing the open group asks for is refused or lost.
    const failed = [];
    const refused = (r) => r.status() >= 400 && failed.push(`${r.status()} ${r.url()}`);
    const lost = (r) => failed.push(`failed ${r.url()}`);
    page.on("response", refused);
    page.on("requestfailed", lost);
    const asked = page.waitForRequest((r) => new URL(r.url()).searchParams.get("designs") !== null);
    await group.locator("summary").click();
    const query = new URL((await asked).url()).searchParams.get("designs").split(",");
    assert.deepEqual(query, others, "the open group asks for its own designs' previews");
    const tiles = group.locator("button.design");
    await tiles.nth(others.length - 1).waitFor();
    assert.deepEqual(await tiles.evaluateAll((els) => els.map((e) => e.dataset.design)), others);
    await page.waitForFunction((n) => {
      const tiles = document.querySelector('.tools details.design-group[data-group="travel"]');
      return tiles.querySelectorAll(".preview .spread").length >= n && !tiles.querySelector(".preview [data-pending]");
    }, others.length);
    const pictures = await group.locator(".preview img").evaluateAll((imgs) => imgs.map((i) => ({ src: i.src, shown: i.complete && i.naturalWidth > 0 })));
    page.off("response", refused);
    page.off("requestfailed", lost);
    assert.ok(pictures.length >= others.length, `the tiles show pictures: ${pictures.length}`);
    assert.deepEqual(pictures.filter((p) => !p.shown), [], "a tile shows a broken picture");
    assert.deepEqual(failed, []);
    assert.equal(await group.locator('button.design[data-design="windowseat"] .name').textContent(), listed.names.windowseat);
    await group.locator("summary").evaluate((e) => e.scrollIntoView({ block: "start" }));
    await shot(page, "editor-cover-group");

    const { body, answer } = await sends("/spreads/0/design", () => group.locator('button.design[data-design="windowseat"]').click());
    assert.deepEqual(body, { design: "windowseat", fresh: false });
    assert.equal(answer.spreads[0].layoutName, "cover: windowseat");
    assert.equal((await view()).spreads[0].layoutName, "cover: windowseat");
    await group.locator('button.design[data-design="windowseat"][aria-pressed="true"]').waitFor();
    // Named in the history as a featured design is: its name, then the spread it went on.
    const history = await page.evaluate(async () => (await fetch("/api/history")).json());
    assert.match(history.steps[history.done - 1].label, new RegExp(`^${listed.names.windowseat} on `));
    // Closed again, the group still says which design the cover wears.
    await group.locator("summary").click();
    await group.locator("button.design").first().waitFor({ state: "detached" });
    assert.equal(await group.locator("summary .holds").textContent(), listed.names.windowseat);
    await shot(page, "editor-cover-group-on");
  });

  await step("cover: a classic look chosen among the classic tiles is drawn front and back", async () => {
    const listed = await page.evaluate(async () => (await fetch("/api/cover-designs")).json());
    const tiles = section.locator('[aria-label="Classic covers"] button.classic');
    await tiles.nth(listed.classic.length - 1).waitFor();
    assert.deepEqual(await tiles.evaluateAll((els) => els.map((e) => e.dataset.design)), listed.classic);
    // Each tile is named as the history names the look.
    const names = await tiles.evaluateAll((els) => els.map((e) => e.querySelector(".name").textContent));
    assert.deepEqual(names, listed.classic.map((id) => listed.classicNames[id]));
    for (const name of ["Wedding on top", "Four photos", "Stamp on dark photo", "Turned stamp"]) assert.ok(names.includes(name), names.join(", "));
    const { body, answer } = await sends("/spreads/0/design", () => section.locator('button.classic[data-design="magazine"]').click());
    assert.deepEqual(body, { design: "magazine", fresh: false });
    assert.equal(answer.spreads[0].layoutName, "cover: magazine");
    assert.equal((await view()).spreads[0].layoutName, "cover: magazine");
    await section.locator('button.classic[data-design="magazine"][aria-pressed="true"]').waitFor();
    await shot(page, "editor-cover-classic");
  });

  await step("cover: with the guides on, their legends and the page marks lie apart, clear of the cover's words", async () => {
    await page.evaluate(() => window.__cover.set({ guides: true }));
    const size = page.viewportSize();
    for (const at of [{ width: 1280, height: 800 }, size]) {
      await page.setViewportSize(at);
      await page.locator(".stage .legend", { hasText: "Keep faces and words inside" }).waitFor();
      const { labels, words, shown } = await page.evaluate(() => {
        const rect = (e) => {
          const r = e.getBoundingClientRect();
          return { what: e.textContent, x: r.left, y: r.top, width: r.width, height: r.height };
        };
        const stage = document.querySelector(".stage");
        const labels = [...stage.querySelectorAll(".legend, .page-mark")].filter((e) => e.textContent).map(rect);
        return { labels, words: [...stage.querySelectorAll(".spread .words")].map(rect), shown: rect(document.querySelector(".canvas")) };
      });
      const texts = labels.map((l) => l.what);
      for (const want of ["Page edge: cut off past it", "Keep faces and words inside", "Back cover", "Front cover"]) assert.ok(texts.includes(want), texts.join(" | "));
      assert.ok(words.length > 0, "the cover has words");
      const meet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      for (const [n, a] of labels.entries()) {
        assert.ok(a.x >= shown.x && a.y >= shown.y && a.x + a.width <= shown.x + shown.width && a.y + a.height <= shown.y + shown.height, `"${a.what}" is cut off`);
        for (const b of labels.slice(n + 1)) assert.ok(!meet(a, b), `at ${at.width}×${at.height} "${a.what}" covers "${b.what}"`);
        for (const w of words) assert.ok(!meet(a, w), `at ${at.width}×${at.height} "${a.what}" covers the words "${w.what}"`);
      }
      if (at.width === 1280) await shot(page, "editor-cover-guides");
    }
  });

  await step("cover: the lab's template is laid over the cover with its spine, and taken off again", async () => {
    const spine = section.locator('input[name="coverSpine"]');
    let { body, answer } = await sends("/album/cover-guide", () => spine.evaluate((e) => {
      e.value = "0.75";
      e.dispatchEvent(new Event("change"));
    }));
    assert.deepEqual(body, { spine: 0.75, choose: false, clear: false });
    assert.equal(answer.cover.spine, 0.75);
    await page.locator(".canvas .cover-spine").waitFor();
    ({ body, answer } = await sends("/album/cover-guide", () => section.locator('button[name="guide-choose"]').click()));
    assert.deepEqual(body, { spine: 0.75, choose: true, clear: false });
    assert.match(answer.cover.image ?? "", /guide\.png$/);
    // What the page lays over the cover is the picture the service serves.
    await page.waitForFunction(() => document.querySelector(".canvas img.cover-guide")?.naturalWidth > 0);
    await shot(page, "editor-cover-guide");
    ({ body, answer } = await sends("/album/cover-guide", () => section.locator('button[name="guide-clear"]').click()));
    assert.deepEqual(body, { spine: 0.75, choose: false, clear: true });
    assert.equal(answer.cover.image ?? "", "");
    await page.locator(".canvas img.cover-guide").waitFor({ state: "detached" });
  });

  await step("cover: the album goes back to how it was before the cover was designed", async () => {
    await page.evaluate(async (to) => {
      const { api } = await import("/js/api.js");
      const { store } = await import("/js/store.js");
      store.set({ album: await api.goToStep(to), current: 2, picked: [] });
    }, startedAt);
    await page.waitForFunction(() => document.querySelector(".strip-item.on")?.dataset.index === "2");
    assert.equal((await page.evaluate(async () => (await fetch("/api/history")).json())).done, startedAt);
  });
};
