// The notices bell and the updates window, from the library, against the service as it runs here:
// a copy without an online service (as the default build is) doesn't update itself and offers
// neither a mode nor a check, the bell has nothing new, and the update mode is the service's.
export default async ({ page, step, shots, waitForScreen, assert }) => {
  await step("the bell opens on nothing new and leads to the updates window, which offers no check", async () => {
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
    assert.equal(await dialog.getByRole("button", { name: "Check now" }).count(), 0);
    assert.equal(await dialog.locator('select[name="updateMode"]').count(), 0);
    assert.equal(await dialog.getByText("Log in", { exact: false }).count(), 0);
    assert.equal(await dialog.getByText("Either way", { exact: false }).count(), 0);
    // The mode is still the service's to keep.
    const status = await page.evaluate(async () => {
      const set = await fetch("/api/update/mode", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ mode: "auto" }) });
      return set.json();
    });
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
