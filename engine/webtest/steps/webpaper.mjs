// The Paper, Words and Page sections of the tools panel against the real service: every control
// sends its route with the body it should, and the album view it answers shows the change. The
// album is taken back through the history at the end, with spread 2 shown as before.
export default async ({ page, step, shot, saysAfter, assert }) => {
  const tools = (id) => page.locator(`.tools [data-section="${id}"]`);
  const view = () => page.evaluate(async () => (await fetch("/api/album")).json());
  let startedAt = 0;

  // One edit: the request it sends (its body), answered, and the album view it answered drawn.
  const edit = async (ending, act, { status = 200 } = {}) => {
    const drawn = await page.evaluate(() => window.__paperAlbums);
    const sent = page.waitForRequest((r) => r.method() === "POST" && new URL(r.url()).pathname.endsWith(ending));
    const answered = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname.endsWith(ending));
    await act();
    const [request, answer] = await Promise.all([sent, answered]);
    assert.equal(answer.status(), status, `${ending}: ${await answer.text()}`);
    if (status === 200) await page.waitForFunction((n) => window.__paperAlbums > n, drawn);
    return request.postDataJSON();
  };
  // A slider let go at a value.
  const slide = (sel, value) =>
    page.locator(sel).evaluate((el, v) => {
      el.value = String(v);
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.dispatchEvent(new Event("change", { bubbles: true }));
    }, value);

  await step("the Paper section paints the pages, lays patterns, grains, a band and a photo behind, and shares the paper", async () => {
    await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      window.__paperAlbums = 0;
      let seen = store.get().album;
      store.subscribe((s) => s.album !== seen && ((seen = s.album), window.__paperAlbums++));
    });
    startedAt = (await page.evaluate(async () => (await fetch("/api/history")).json())).done ?? 0;
    const paper = tools("paper");
    await paper.locator("button.swatch").nth(1).waitFor();
    // The suggestions for the spread's photos arrive from the service and show as swatches.
    const colours = await page.evaluate(async () => (await fetch("/api/spreads/2/colours")).json());
    await page.waitForFunction((c) => document.querySelector(`.tools .swatch[data-colour="${c}"]`), colours.soft[0].toUpperCase());

    let body = await edit("/spreads/2/background", () => paper.locator(`.swatch[data-colour="${colours.soft[0].toUpperCase()}"]`).click());
    assert.deepEqual(body, { colour: colours.soft[0].toUpperCase(), page: "", all: false });
    assert.equal((await view()).spreads[2].background.toUpperCase(), colours.soft[0].toUpperCase());
    await paper.locator('.swatch[aria-pressed="true"]').waitFor();

    // The right page alone, from the colour field.
    await paper.locator('[data-name="page"] [data-value="right"]').click();
    body = await edit("/spreads/2/background", () => paper.locator('input[name="colour"]').fill("#336699"));
    assert.deepEqual(body, { colour: "#336699", page: "right", all: false });
    assert.equal((await view()).spreads[2].rightPaper, "#336699");
    await paper.locator('[data-name="page"] [data-value=""]').click();

    // A pattern, then its strength; a grain takes the pattern's place.
    body = await edit("/spreads/2/pattern", () => paper.locator('.patterns [data-name="stripes"]').click());
    assert.equal(body.pattern.name, "stripes");
    assert.equal(body.all, false);
    await edit("/spreads/2/pattern", () => slide('.tools input[name="patternOpacity"]', 0.4));
    let spread = (await view()).spreads[2];
    assert.equal(spread.pattern.name, "stripes");
    assert.ok(Math.abs(spread.pattern.opacity - 0.4) < 1e-9, JSON.stringify(spread.pattern));
    await edit("/spreads/2/texture", () => paper.locator('.grains [data-name="linen"]').click());
    spread = (await view()).spreads[2];
    assert.equal(spread.texture.name, "linen");
    assert.equal(spread.pattern, undefined);
    await paper.locator('.grains img[src$="/api/textures/linen"]').evaluate((img) => img.complete || new Promise((r) => (img.onload = r)));
    assert.ok(await paper.locator('.grains img[src$="/api/textures/linen"]').evaluate((img) => img.naturalWidth > 0), "the grain tile shows");

    // A band under the left page, from the service's suggested deep colour.
    body = await edit("/spreads/2/band", () => paper.locator('[data-name="band"] [data-value="left"]').click());
    assert.deepEqual(body, { page: "left", colour: "" });
    const album = await view();
    const band = album.spreads[2].blocks[0];
    assert.ok(Math.abs(band.area.x + album.spec.bleed) < 1e-9, JSON.stringify(band.area));
    await paper.locator('[data-name="band"] [data-value="left"][aria-pressed="true"]').waitFor();

    // A photo of the spread behind both pages, blurred more, then taken away.
    const first = album.spreads[2].boxes[0].photoId;
    body = await edit("/spreads/2/backdrop", () => paper.locator(`.backdrop-photo[data-photo="${first}"]`).click());
    assert.equal(body.backdrop.photoId, first);
    assert.equal(body.backdrop.page, "spread");
    await edit("/spreads/2/backdrop", () => slide('.tools input[name="backdropBlur"]', 0.8));
    spread = (await view()).spreads[2];
    assert.equal(spread.backdrop.blur, 0.8);
    assert.equal(spread.texture, undefined, "a photo behind takes the grain's place");
    await shot(page, "editor-paper-1920-light");
    body = await edit("/spreads/2/backdrop", () => paper.locator('button[name="backdropOff"]').click());
    assert.deepEqual(body, { backdrop: null });

    // One paper on every spread, and each spread's own back.
    body = await edit("/spreads/2/background/shared", () => paper.locator('button[name="shared"]').click());
    assert.deepEqual(body, { on: true });
    let shared = await view();
    assert.equal(shared.sharedPaper, true);
    assert.equal(shared.spreads[3].background, shared.spreads[2].background);
    await paper.locator('button[name="shared"][aria-pressed="true"]').waitFor();
    await edit("/spreads/2/background/shared", () => paper.locator('button[name="shared"]').click());
    assert.equal((await view()).sharedPaper, false);

    // The paper the spread was made with comes back.
    await edit("/spreads/2/background/reset", () => paper.locator('button[name="reset"]').click());
    spread = (await view()).spreads[2];
    assert.equal(spread.rightPaper, undefined);
    assert.equal(spread.backdrop, undefined);
  });

  await step("the Paper section lists flowers and drawings and says when one is gone", async () => {
    // The walk's album has no decorations; one answer shows the section a spread that has.
    const decorated = /\/api\/spreads\/2\/(background|ornaments\/restore)$/;
    await page.route(decorated, async (route) => {
      const answer = await (await route.fetch()).json();
      answer.spreads[2].ornaments = [{ name: "fern", area: { x: 1, y: 1, width: 2, height: 2 } }];
      answer.spreads[2].made = { ornaments: answer.spreads[2].ornaments };
      route.fulfill({ json: answer });
    });
    await edit("/spreads/2/background", () => tools("paper").locator(".swatch").first().click());
    const row = tools("paper").locator('.part[data-kind="ornament"]');
    assert.equal(await row.locator(".part-name").textContent(), "Fern");
    // The service has no such drawing on the spread: its plain refusal is said in words.
    await saysAfter(page, () => edit("/spreads/2/parts/remove", () => row.locator("button.remove").click(), { status: 400 }), "That is no longer on the page.");
    assert.equal(await edit("/spreads/2/ornaments/restore", () => tools("paper").locator('button[name="restoreOrnaments"]').click()), null);
    await page.unroute(decorated);
    const cleared = await edit("/spreads/2/ornaments/clear", () => tools("paper").locator('button[name="clearOrnaments"]').click());
    assert.equal(cleared, null);
    assert.equal(await tools("paper").locator(".part").count(), 0);
  });

  await step("the Looks section lays a full spread's photos as taped prints", async () => {
    const looks = tools("looks");
    // Every piece a tile asks for is its preview's own, so none is refused.
    const failed = [];
    const refused = (r) => new URL(r.url()).pathname.includes("/pieces/") && r.status() >= 400 && failed.push(`${r.status()} ${r.url()}`);
    const lost = (r) => new URL(r.url()).pathname.includes("/pieces/") && failed.push(`failed ${r.url()}`);
    page.on("response", refused);
    page.on("requestfailed", lost);
    await looks.locator('button[data-design="taped"]').waitFor();
    // Each look's button shows the spread wearing it, drawn from the engine's previews.
    const titles = await looks.locator("button.look .name").allTextContents();
    assert.deepEqual(titles, ["Taped prints", "Washi tape", "Clipped prints", "Pinned prints", "Photo corners", "Polaroids", "Stamps", "Textured paper", "Two tones", "Colour block", "Ghost photo"]);
    await looks.locator('button[data-design="taped"] .preview .spread .box').first().waitFor();
    await looks.locator('button[data-design="ghost"] .preview .spread').waitFor();
    await page.waitForFunction(() => {
      const tiles = document.querySelector('.tools [data-section="looks"]');
      return tiles.querySelectorAll(".preview .spread").length === 11 && !tiles.querySelector(".preview [data-pending]");
    });
    page.off("response", refused);
    page.off("requestfailed", lost);
    assert.ok((await looks.locator(".preview img.piece").count()) > 0, "the taped tiles' tapes are the engine's pieces");
    assert.deepEqual(failed, []);
    const body = await edit("/spreads/2/design", () => looks.getByRole("button", { name: "Taped prints" }).click());
    assert.equal(body.design, "taped");
    const spread = (await view()).spreads[2];
    assert.equal(spread.design, "taped");
    assert.ok(spread.boxes.every((b) => b.frame?.border === 0.06 && Math.abs(b.rotate ?? 0) <= 1.4));
    assert.ok((spread.blocks ?? []).some((b) => b.held && b.over));
    await looks.locator('button[data-design="taped"][aria-pressed="true"]').waitFor();
    await shot(page, "editor-looks-taped");
  });

  await step("the Words section adds words with T, changes their words, font, size, colour and alignment, and deletes them", async () => {
    const words = tools("words");
    await page.evaluate(() => document.activeElement?.blur());
    const added = await edit("/spreads/2/texts", () => page.keyboard.press("t"));
    assert.equal(added.text, "Your words here");
    const card = words.locator(".text-card").last();
    await page.waitForFunction(() => document.activeElement?.matches?.('.tools textarea[name="words"]'));
    const id = Number(await card.getAttribute("data-text"));
    let body;
    const path = `/spreads/2/texts/${id}`;
    body = await edit(path, async () => {
      await page.keyboard.type("Anna & Tom");
      await page.keyboard.press("Tab");
    });
    assert.equal(body.text, "Anna & Tom");
    assert.equal(body.fit, undefined, "the fitted size is the service's own");
    const fonts = await page.evaluate(async () => (await fetch("/api/fonts")).json());
    const other = fonts.map((f) => f.name).find((n) => n !== "Georgia");
    body = await edit(path, () => card.locator('select[name="font"]').selectOption(other));
    assert.equal(body.font, other);
    body = await edit(path, () => card.locator('input[name="size"]').fill("36").then(() => card.locator('input[name="size"]').press("Tab")));
    assert.equal(body.size, 36);
    body = await edit(path, () => card.locator('input[name="textColour"]').fill("#884422"));
    assert.equal(body.colour, "#884422");
    body = await edit(path, () => card.locator('[data-name="align"] [data-value="left"]').click());
    assert.equal(body.align, "left");
    await edit(path, () => card.locator('button[name="bold"]').click());
    let text = (await view()).spreads[2].texts.find((t) => t.id === id);
    assert.deepEqual([text.text, text.font, text.size, text.colour, text.align, text.bold], ["Anna & Tom", other, 36, "#884422", "left", true]);
    // The font the words print in is known to the page.
    const face = fonts.find((f) => f.name === other);
    if (face.url) await page.waitForFunction((n) => [...document.fonts].some((f) => f.family.replace(/"/g, "") === n), other);

    // A second text takes the first one's look in one change of several.
    await edit("/spreads/2/texts", () => words.locator("button.add-words").click());
    await page.waitForFunction(() => document.querySelectorAll(".tools .text-card").length >= 2);
    body = await edit("/spreads/2/texts/several", () => words.locator(`.text-card[data-text="${id}"] button[name="sameLook"]`).click());
    assert.equal(body.texts.length, (await view()).spreads[2].texts.length - 1);
    const texts = (await view()).spreads[2].texts;
    assert.ok(texts.every((t) => t.font === other && t.size === 36 && t.align === "left"), JSON.stringify(texts));
    await page.evaluate(() => (document.documentElement.dataset.theme = ""));
    await shot(page, "editor-words-1920-dark");
    await page.evaluate(() => (document.documentElement.dataset.theme = "light"));

    for (const t of texts) await edit(`/spreads/2/texts/${t.id}/delete`, () => words.locator(`.text-card[data-text="${t.id}"] button[name="delete"]`).click());
    assert.deepEqual((await view()).spreads[2].texts ?? [], []);
    await words.locator(".tool-note").waitFor();
  });

  await step("the Page section sets the page kind, takes the cover off and back on, and adds a closing page", async () => {
    const pageTools = tools("page");
    let body = await edit("/spreads/2/kind", () => pageTools.locator('[data-name="kind"] [data-value="opening"]').click());
    assert.deepEqual(body, { kind: "opening" });
    assert.equal((await view()).spreads[2].kind, "opening");
    await edit("/spreads/2/kind", () => pageTools.locator('[data-name="kind"] [data-value=""]').click());
    assert.equal((await view()).spreads[2].kind ?? "", "");

    // The same spread stays shown as the cover goes and comes.
    const caption = () => page.locator(".canvas .caption").textContent();
    const named = await caption();
    body = await edit("/album/cover", () => pageTools.locator('button[name="cover"]').click());
    assert.deepEqual(body, { add: false });
    assert.notEqual((await view()).spreads[0].kind, "cover");
    await page.waitForFunction(() => document.querySelector(".strip-item.on")?.dataset.index === "1");
    assert.equal(await caption(), named);
    await edit("/album/cover", () => pageTools.locator('button[name="cover"]').click());
    assert.equal((await view()).spreads[0].kind, "cover");
    await page.waitForFunction(() => document.querySelector(".strip-item.on")?.dataset.index === "2");

    await edit("/album/closing", () => pageTools.locator('button[name="closing"]').click());
    const album = await view();
    assert.equal(album.spreads.at(-1).kind, "closing");
    assert.equal(album.spreads.at(-1).texts[0].text, "Thank you");
    await page.waitForFunction((n) => document.querySelector(".strip-item.on")?.dataset.index === String(n), album.spreads.length - 1);
    assert.equal(await pageTools.locator('button[name="closing"]').isDisabled(), true);
    // The closing page's words show in the Words section.
    assert.equal(await tools("words").locator("textarea").first().inputValue(), "Thank you");
    await page.setViewportSize({ width: 1280, height: 800 });
    await tools("page").scrollIntoViewIfNeeded();
    await shot(page, "editor-page");
    await page.setViewportSize({ width: 1920, height: 1080 });
  });

  await step("the album goes back to how it was before the tools were used", async () => {
    await page.evaluate(async (to) => {
      const { api } = await import("/js/api.js");
      const { store } = await import("/js/store.js");
      store.set({ album: await api.goToStep(to), current: 2, picked: [] });
    }, startedAt);
    await page.waitForFunction(() => document.querySelector(".strip-item.on")?.dataset.index === "2");
    const history = await page.evaluate(async () => (await fetch("/api/history")).json());
    assert.equal(history.done, startedAt);
    assert.equal((await view()).spreads.at(-1).kind ?? "", "");
  });
};
