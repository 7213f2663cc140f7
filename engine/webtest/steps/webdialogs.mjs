// Escape on the page's dialogs: each closes as its Cancel does, wherever the focus is, and a
// question over a dialog closes alone. Starts in the editor on spread 2 and leaves it so.
export default async ({ page, step, shot, waitForScreen, assert }) => {
  // Escape once the focus has left the dialog's fields: a click on its heading puts it on the page.
  const escapeFrom = async (dialog) => {
    await dialog.locator("h2").first().click();
    await page.keyboard.press("Escape");
  };

  await step("Escape cancels the New album dialog, from a field or from the page, and a question over it closes alone", async () => {
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    const newAlbum = page.getByRole("button", { name: "New album", exact: true });
    const dialog = page.getByRole("dialog", { name: "New album" });
    let peeks = 0;
    const peeking = (r) => r.url().endsWith("/api/folder/peek") && peeks++;
    page.on("request", peeking);

    await newAlbum.click();
    await dialog.locator('input[name="name"]').fill("Half typed");
    await shot(page, "new-album-before-escape");
    await dialog.locator('input[name="name"]').focus();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    // The library heard nothing of it: still the library, nothing asked of the service.
    assert.equal(await page.evaluate(() => document.body.dataset.screen), "library");

    await newAlbum.click();
    await escapeFrom(dialog);
    await dialog.waitFor({ state: "detached" });

    // A question asked over the dialog takes the first Escape; the dialog the second.
    await newAlbum.click();
    const answered = page.evaluate(async () => (await import("/js/dom.js")).ask({ title: "Copy the photos?", message: "A question.", actions: [{ label: "Copy", value: true }] }));
    const question = page.getByRole("dialog", { name: "Copy the photos?" });
    await question.waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await answered, null, "Escape answers the question as its Cancel does");
    await question.waitFor({ state: "detached" });
    assert.ok(await dialog.isVisible(), "the dialog under the question stays");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    page.off("request", peeking);
    assert.equal(peeks, 0);

    await page.locator(".book").first().click();
    await waitForScreen(page, "editor", 60000);
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForFunction(() => document.querySelector(".canvas .caption")?.textContent === "Spread 2");
  });

  await step("Escape cancels the photos panel's New group dialog and makes no group", async () => {
    const group = page.locator('select[name="group"]');
    const before = await group.locator("option").allTextContents();
    await group.selectOption({ label: "New group…" });
    const dialog = page.getByRole("dialog", { name: "New group" });
    await dialog.locator('input[name="groupName"]').fill("Kept?");
    await escapeFrom(dialog);
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual(await group.locator("option").allTextContents(), before);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), "editor");
  });
};
