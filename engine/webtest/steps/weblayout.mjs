// The Layout section of the editor's tools panel against the real service: every control and key
// sends its route with the body it should, the album view it answers is drawn, and the album is
// taken back through the history at the end.
export default async ({ page, step, shots, statusMark, saidSince, assert }) => {
  const section = page.locator('.tools [data-section="layout"]');
  const shown = () => page.evaluate(() => window.__lay.get().album.spreads[window.__lay.get().current]);
  // One control used: the request it sent, its answer, and the view drawn from that answer.
  const sends = async (end, act, { status = 200 } = {}) => {
    const ours = (r) => r.method() === "POST" && new URL(r.url()).pathname.endsWith(end);
    const sent = page.waitForRequest(ours);
    const done = page.waitForResponse((r) => ours(r.request()));
    await act();
    const [request, response] = await Promise.all([sent, done]);
    const text = await response.text();
    assert.equal(response.status(), status, `${end} answered ${response.status()}: ${text}`);
    const answer = text ? JSON.parse(text) : null;
    if (answer?.spreads) {
      await page.waitForFunction((want) => JSON.stringify(window.__lay.get().album.spreads[2]) === want, JSON.stringify(answer.spreads[2]));
    }
    return { body: request.postDataJSON(), answer };
  };
  let startedAt = 0;
  let before = null;

  await step("layout: the section shows the spread's layout, and shuffles go both ways", async () => {
    await page.evaluate(async () => (window.__lay = (await import("/js/store.js")).store));
    startedAt = (await page.evaluate(() => fetch("/api/history").then((r) => r.json()))).done;
    before = JSON.stringify(await shown());
    await section.waitFor();
    assert.equal(await section.locator(".lay-now-name").textContent(), (await shown()).layoutName);
    // The cover has no layouts to offer: the section leaves the panel while it shows.
    await page.keyboard.press("Home");
    await section.waitFor({ state: "detached" });
    await page.locator('.strip-item[data-index="2"]').click();
    await section.waitFor();
    const next = await sends("/spreads/2/shuffle", () => section.getByRole("button", { name: "Shuffle ›" }).click());
    assert.deepEqual(next.body, { step: 1 });
    await page.waitForFunction((n) => document.querySelector('.tools [data-section="layout"] .lay-now-name')?.textContent === n, next.answer.spreads[2].layoutName);
    assert.deepEqual((await sends("/spreads/2/shuffle", () => section.getByRole("button", { name: "‹ Previous" }).click())).body, { step: -1 });
    assert.deepEqual((await sends("/spreads/2/shuffle", () => page.keyboard.press("ArrowDown"))).body, { step: 1 });
  });

  await step("layout: each page shuffles and mirrors by button and key", async () => {
    // A page whose photos have one layout only is refused; the refusal shows in the status line.
    const pageCall = async (act, want) => {
      const ours = (r) => r.method() === "POST" && new URL(r.url()).pathname.endsWith(want.route);
      const done = page.waitForResponse((r) => ours(r.request()));
      const mark = await statusMark(page);
      await act();
      const response = await done;
      assert.deepEqual(response.request().postDataJSON(), want.body);
      if (response.status() !== 200) {
        const { error } = await response.json();
        await saidSince(page, mark, error);
      }
      return response.status();
    };
    const page2 = (page, step) => ({ route: "/spreads/2/page-shuffle", body: { page, step } });
    await pageCall(() => section.getByRole("button", { name: "Left page: next layout" }).click(), page2("left", 1));
    await pageCall(() => section.getByRole("button", { name: "Right page: previous layout" }).click(), page2("right", -1));
    for (const [key, body] of [["KeyA", page2("left", 1)], ["KeyQ", page2("left", -1)], ["KeyS", page2("right", 1)], ["KeyW", page2("right", -1)]]) {
      await pageCall(() => page.keyboard.press(key), body);
    }
    await pageCall(() => section.getByRole("button", { name: "Mirror the left page" }).click(), { route: "/spreads/2/flip-page", body: { page: "left" } });
    await pageCall(() => section.getByRole("button", { name: "Mirror the right page" }).click(), { route: "/spreads/2/flip-page", body: { page: "right" } });
  });

  await step("layout: swap pages, mix up, fit the picked photos and reset", async () => {
    const was = await shown();
    const swapped = await sends("/spreads/2/flip", () => section.getByRole("button", { name: "Swap pages" }).click());
    const W = (await page.evaluate(() => window.__lay.get().album.spec.pageWidth));
    // Swapped, a photo that began on the left page is now on the right.
    const first = was.boxes[0];
    const now = swapped.answer.spreads[2].boxes.find((b) => b.photoId === first.photoId);
    assert.equal(first.area.x < W, now.area.x >= W - 0.01, JSON.stringify({ first, now }));
    await sends("/spreads/2/flip", () => page.keyboard.press("KeyX"));
    await sends("/spreads/2/shuffle-photos", () => section.getByRole("button", { name: "Mix up photos" }).click());
    const fitButton = section.getByRole("button", { name: "Fit picked" });
    assert.equal(await fitButton.isDisabled(), true);
    const ids = (await shown()).boxes.slice(0, 2).map((b) => b.photoId);
    await page.evaluate((p) => window.__lay.set({ picked: p }), ids);
    await page.waitForFunction(() => !document.querySelector('.tools [data-section="layout"] button[title^="Fit the picked"]')?.disabled);
    const fit = await sends("/spreads/2/fit", () => section.getByRole("button", { name: "Fit picked" }).click());
    assert.deepEqual(fit.body, { photoIds: ids });
    assert.equal(fit.answer.spreads[2].layoutName, "Custom");
    await page.evaluate(() => window.__lay.set({ picked: [] }));
    const reset = await sends("/spreads/2/reset-layout", () => section.getByRole("button", { name: "Reset layout" }).click());
    assert.notEqual(reset.answer.spreads[2].layoutName, "Custom");
  });

  await step("layout: the layouts that fit, drawn, the one shown marked, and one picked", async () => {
    await page.keyboard.press("KeyL");
    const choices = section.locator(".lay-choice");
    await choices.first().waitFor();
    const list = await page.evaluate(() => fetch("/api/spreads/2/layouts").then((r) => r.json()));
    assert.equal(await choices.count(), list.layouts.length);
    assert.equal(await section.locator(".lay-choice.on").getAttribute("data-choice"), String(list.shown));
    // Each drawing has a frame for each box of its choice.
    assert.equal(await choices.nth(1).locator(".lay-frame:not(.empty)").count(), list.layouts[1].spread.boxes.length);
    const pick = list.shown === 1 ? 2 : 1;
    const chosen = await sends("/spreads/2/layout", () => choices.nth(pick).click());
    assert.deepEqual(chosen.body, { choice: pick });
    assert.equal(chosen.answer.spreads[2].layoutName, list.layouts[pick].name);
    await page.waitForFunction((n) => document.querySelector(".tools .lay-choice.on")?.dataset.choice === n, String(pick));
  });

  await step("layout: the spread's own spacing, then the album's again", async () => {
    const units = await page.evaluate(() => window.__lay.get().settings?.units ?? "cm");
    const slider = section.locator('[data-spacing="left.margin"]');
    const set = await sends("/spreads/2/spacing", () => slider.evaluate((el) => {
      el.value = "1";
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.dispatchEvent(new Event("change", { bubbles: true }));
    }));
    // The slider reads in the photographer's units: 1 cm or 1 in.
    const want = units === "in" ? 1 : Math.round((1 / 2.54) * 1000) / 1000;
    assert.equal(set.body.left.margin, want);
    assert.equal(set.body.reset, false);
    assert.equal(set.answer.spreads[2].spacing.left.margin, want);
    assert.equal(set.answer.spreads[2].spacing.right.margin, set.body.right.margin);
    const fill = await sends("/spreads/2/spacing", () => section.locator('[data-spacing="right.fill"]').click());
    assert.equal(fill.body.right.fill, true);
    assert.equal(fill.answer.spreads[2].spacing.right.margin, 0);
    await page.waitForFunction(() => document.querySelector('.tools [data-spacing="right.margin"]')?.disabled);
    const back = await sends("/spreads/2/spacing", () => section.getByRole("button", { name: "Use the album's spacing" }).click());
    assert.deepEqual(back.body, { reset: true });
    assert.equal(back.answer.spreads[2].spacing, undefined);
  });

  await step("layout: earlier looks of the spread, and one put back", async () => {
    await section.getByRole("button", { name: "Earlier looks" }).click();
    const looks = section.locator(".lay-look");
    await looks.first().waitFor();
    const past = await page.evaluate(() => fetch("/api/spreads/2/past").then((r) => r.json()));
    assert.equal(await looks.count(), past.length);
    assert.equal(await looks.first().locator(".lay-look-label").textContent(), `Before “${past[0].label}”`);
    const put = await sends("/spreads/2/restore", () => looks.nth(1).click());
    assert.deepEqual(put.body, { step: past[1].step });
  });

  await step("layout: a saved layout is kept, renamed, updated, used and deleted", async () => {
    await section.getByRole("button", { name: "Your layouts" }).click();
    await section.getByText("Layouts you save show here, ready for any spread.").waitFor();
    const count = (await shown()).boxes.length;
    await section.getByLabel("Name of the saved layout").fill("  Two and a wide one ");
    const saved = await sends("/spreads/2/save-design", () => section.getByRole("button", { name: "Save", exact: true }).click());
    assert.deepEqual(saved.body, { name: "  Two and a wide one " });
    assert.equal(saved.answer.name, "Two and a wide one");
    assert.equal(saved.answer.frames.length, count);
    const row = section.locator(`[data-design="${saved.answer.id}"]`);
    await row.waitFor();
    assert.equal(await row.locator(".lay-frame").count(), count);
    // The pictures: the layouts on offer and the saved one, from the top of the panel.
    await section.getByRole("button", { name: "Earlier looks" }).click();
    const size = page.viewportSize();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator(".tools").evaluate((el) => el.scrollTo(0, 0));
    await shots(page, "editor-layout");
    await page.setViewportSize(size);

    await row.getByRole("button", { name: "Rename" }).click();
    await section.getByLabel("New name").fill("Our favourite");
    const renamed = await sends(`/designs/${saved.answer.id}/rename`, () => section.getByLabel("New name").press("Enter"));
    assert.deepEqual(renamed.body, { name: "Our favourite" });
    await page.waitForFunction(() => document.querySelector(".tools .lay-design-name")?.textContent === "Our favourite");

    const updated = await sends(`/spreads/2/update-design`, () => row.getByRole("button", { name: "Update" }).click());
    assert.deepEqual(updated.body, { id: saved.answer.id });
    const used = await sends("/spreads/2/apply-design", () => row.getByRole("button", { name: "Use “Our favourite” on this spread" }).click());
    assert.deepEqual(used.body, { id: saved.answer.id });
    assert.equal(used.answer.spreads[2].layoutName, "Our favourite");

    await row.getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete this layout?" });
    await dialog.waitFor();
    const gone = await sends(`/designs/${saved.answer.id}/delete`, () => dialog.getByRole("button", { name: "Delete" }).click());
    assert.deepEqual(gone.answer, []);
    await row.waitFor({ state: "detached" });
  });

  await step("layout: the album goes back through the history to how it was", async () => {
    const album = await page.evaluate((to) => import("/js/api.js").then((m) => m.api.goToStep(to)), startedAt);
    await page.evaluate((a) => window.__lay.set({ album: a, picked: [] }), album);
    assert.equal(JSON.stringify(await shown()), before);
    // The section's parts fold up again, as the next steps expect to find the panel.
    for (const name of ["Choose a layout", "Your layouts"]) await section.getByRole("button", { name }).click();
    await page.evaluate(() => delete window.__lay);
    assert.equal(await page.evaluate(() => document.querySelector(".strip-item.on")?.dataset.index), "2");
  });
};
