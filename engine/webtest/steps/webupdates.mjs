// The notices bell and the updates window, from the library, against the service as it runs here:
// a copy that was never given a version doesn't update itself, the bell has nothing new, and the
// chosen update mode is the service's.
export default async ({ page, step, shots, waitForScreen, assert }) => {
  await step("the bell opens on nothing new and leads to the updates window, which keeps the mode", async () => {
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    const bell = page.getByRole("button", { name: "Notices" });
    await bell.click();
    const panel = page.getByRole("dialog", { name: "Notices" });
    await panel.getByText("Nothing new.").waitFor();
    await shots(page, "bell");
    await panel.getByRole("button", { name: "Updates…" }).click();
    await panel.waitFor({ state: "detached" });

    const dialog = page.getByRole("dialog", { name: "Updates" });
    await dialog.waitFor();
    assert.equal(await dialog.locator(".update-state").getAttribute("data-state"), "off");
    assert.equal(await dialog.locator(".update-state").textContent(), "This copy of Tessavine doesn't update itself.");
    assert.equal(await dialog.getByRole("button", { name: "Restart now" }).count(), 0);
    const mode = dialog.locator('select[name="updateMode"]');
    assert.deepEqual(await mode.locator("option").allTextContents(), ["Ask me", "Automatic"]);
    const chosen = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === "/api/update/mode", { timeout: 20000 });
    await mode.selectOption("auto");
    assert.equal((await (await chosen).json()).mode, "auto");
    const status = await page.evaluate(async () => (await fetch("/api/update")).json());
    assert.equal(status.mode, "auto");
    assert.equal(status.state, "off");
    await shots(page, "updates-window");
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.locator(".library .book .stand").first().click();
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread");
  });
};
