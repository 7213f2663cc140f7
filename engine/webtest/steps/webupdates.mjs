// The notices bell and the updates window, from the library, against the service as it runs here:
// a copy without an online service (as the default build is) doesn't update itself and offers
// neither a mode nor a check, the bell has nothing new, and the update mode is the service's; with
// a service but no sign-in token, an asked check ends at once and the window says why.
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

  await step("with a service but no sign-in token, Check now ends at once and says why", async () => {
    const status = () => page.evaluate(() => fetch("/api/update").then((r) => r.json()));
    await page.evaluate(async () => {
      await fetch("/test/online", { method: "POST", body: JSON.stringify({ on: true }) });
      await fetch("/test/updates", { method: "POST", body: JSON.stringify({ version: "0.5.21" }) });
    });
    // The loop's first check, made at once here, finds no token.
    await page.waitForFunction(() => fetch("/api/update").then((r) => r.json()).then((st) => st.state === "signedOut" && !!st.checkedAt), undefined, { polling: 200 });
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    await page.getByRole("button", { name: "Notices" }).click();
    await page.getByRole("dialog", { name: "Notices" }).getByRole("button", { name: "Updates…" }).click();
    const dialog = page.getByRole("dialog", { name: "Updates" });
    await dialog.waitFor();
    // Coming back to the window reads the status again.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    const line = dialog.locator('.update-state[data-state="signedOut"]');
    await line.waitFor();
    const said = "Not signed in: Tessavine looks for a new version once you sign in.";
    assert.equal(await line.textContent(), said);

    const before = (await status()).checkedAt;
    await dialog.getByRole("button", { name: "Check now" }).click();
    await page.waitForFunction((b) => fetch("/api/update").then((r) => r.json()).then((st) => st.checkedAt !== b), before, { polling: 200 });
    assert.equal((await status()).state, "signedOut");
    assert.equal(await line.textContent(), said);
    assert.equal(await dialog.getByRole("button", { name: "Check now" }).isEnabled(), true);
    await shots(page, "updates-signed-out");
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "detached" });
  });
};
