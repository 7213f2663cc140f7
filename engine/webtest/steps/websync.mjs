// Online copies in the settings window, against the service as it runs here: with no online
// service the chosen mode is kept and the window says where the app that keeps albums online
// comes from; nothing can be synced now and the shelf shows no online state.
export default async ({ page, step, shots, assert }) => {
  const notYet = "Keeping albums online needs the Tessavine app from tessavine.com.";
  const menu = async (label) => {
    await page.locator(".album-menu-button").click();
    await page.locator(`.album-menu .menu-item:has(> span:text-is("${label}"))`).click();
  };
  const chose = (mode) =>
    page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === "/api/sync" && r.request().postDataJSON()?.mode === mode, { timeout: 20000 });

  await step("the settings window keeps the sync mode and tells why nothing syncs here", async () => {
    await menu("Settings…");
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    const mode = dialog.locator('select[name="syncMode"]');
    assert.deepEqual(await mode.locator("option").allTextContents(), ["Off", "Automatic", "Manual"]);
    assert.equal(await mode.inputValue(), "");

    const auto = chose("auto");
    await mode.selectOption("auto");
    const answer = await (await auto).json();
    assert.equal(answer.state, "notYet");
    assert.equal(answer.mode, "auto");
    await dialog.locator('.sync-status[data-state="notYet"]').waitFor();
    assert.equal(await dialog.locator(".sync-status").textContent(), notYet);
    assert.equal(await dialog.getByRole("button", { name: "Sync now" }).isDisabled(), true);
    await shots(page, "settings-sync");

    // The mode is the service's: asked afresh, it stands.
    const status = await page.evaluate(async () => (await fetch("/api/sync")).json());
    assert.equal(status.mode, "auto");
    assert.equal(status.state, "notYet");

    const off = chose("");
    await mode.selectOption("");
    assert.equal((await (await off).json()).mode, "");
    assert.equal(await mode.inputValue(), "");
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
  });
};
