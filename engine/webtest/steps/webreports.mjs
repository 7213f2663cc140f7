// Help's problem report, the crash-report switch and Settings › Integrations, against the real
// service on this computer: with no online service a report can't go, and the dialog keeps the
// photographer's words; the selection service is web_serve's stand-in.
export default async ({ page, step, shots, waitForScreen, waitForAnswer, address, assert }) => {
  await step("a signed-in photographer on this computer", async () => {
    await page.goto(address);
    await page.evaluate(async () => {
      await fetch("/api/account/logout", { method: "POST" });
      await fetch("/api/app/onboarded", { method: "POST" });
      const made = await fetch("/api/account/signup", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ name: "Rae Moss", studio: "Moss Studio", email: "rae@moss.example", country: "GB", phone: "07700 900456", password: "a quiet lantern 8" }),
      });
      if (made.status !== 200) throw new Error(`sign-up answered ${made.status}: ${await made.text()}`);
    });
    await page.reload();
    await waitForScreen(page, "library");
  });

  await step("a report from Help can't go without the online service and keeps its words", async () => {
    await page.evaluate(async () => {
      // A script error as the page hears of one (a thrown one would fail the walk itself).
      window.dispatchEvent(new ErrorEvent("error", { message: "a page error for the report" }));
      (await import("/js/parts/shortcuts_dialog.js")).openShortcuts();
    });
    await page.getByRole("button", { name: "Report a problem…" }).click();
    const dialog = page.getByRole("dialog", { name: "Report a problem" });
    await dialog.waitFor();
    // Blank words are refused by the service before anything else.
    const blank = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/problem");
    await dialog.getByRole("button", { name: "Send report" }).click();
    assert.equal((await blank).status(), 400);
    // The page draws the answer after it arrives.
    await page.waitForFunction(() => document.querySelector(".problem-report .problem")?.textContent === "Describe what happened first.");

    const words = "The cover went blank after I changed the title.";
    await dialog.locator('textarea[name="text"]').fill(words);
    const answered = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/problem");
    await dialog.getByRole("button", { name: "Send report" }).click();
    const answer = await answered;
    assert.equal(answer.status(), 409);
    const sent = JSON.parse(answer.request().postData());
    assert.equal(sent.text, words);
    assert.equal(sent.withSteps, true);
    assert.match(sent.screens, /^\d{4}-\d\d-\d\dT[\d:.]+Z .*a page error for the report/);
    await page.waitForFunction(() => document.querySelector(".problem-report .problem")?.textContent === "Log in to send a report.");
    assert.equal(await dialog.locator('textarea[name="text"]').inputValue(), words);
    await shots(page, "problem-report");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  await step("the settings switch sends crash reports automatically, and back", async () => {
    await page.evaluate(async () => (await import("/js/parts/settings_dialog.js")).openSettings());
    const dialog = page.getByRole("dialog", { name: "Settings" });
    const box = dialog.locator('input[name="crashReports"]');
    await page.waitForFunction(() => document.querySelector('.settings input[name="crashReports"]')?.disabled === false);
    assert.equal(await box.isChecked(), false);
    for (const want of [true, false]) {
      const answered = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/crash-reports" && r.request().method() === "PUT");
      await box.click();
      assert.equal((await answered).status(), 200);
      await page.waitForFunction((w) => document.querySelector('.settings input[name="crashReports"]')?.checked === w, want);
      const setting = await page.evaluate(async () => (await fetch("/api/crash-reports")).json());
      assert.equal(setting.automatic, want);
    }
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
  });
  await step("settings connect the selection service through the browser, and disconnect it", async () => {
    await page.evaluate(async () => (await import("/js/parts/settings_dialog.js")).openSettings());
    const dialog = page.getByRole("dialog", { name: "Settings" });
    const line = dialog.locator(".galvoren-status");
    await line.filter({ hasText: "Galvoren: Not connected." }).waitFor();
    await dialog.getByRole("button", { name: "Connect Galvoren" }).click();
    await line.filter({ hasText: "Approve the connection in your browser." }).waitFor();
    const opened = await page.evaluate(async () => (await fetch("/test/opened")).json());
    const state = new URL(opened.at(-1)).searchParams.get("state");
    const hand = (link) => page.evaluate((l) => fetch("/test/link", { method: "POST", body: JSON.stringify({ link: l }) }), link);
    // "Not now" in the browser: nothing connects and the window says so.
    await hand(`tessavine://connected?error=denied&state=${state}`);
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    await dialog.locator(".problem", { hasText: "You chose Not now on Galvoren, so nothing was connected." }).waitFor();
    // The second asking opens the browser anew; its state is the one the link must carry, so the
    // walk waits for that opening rather than reading the first one on a slow machine.
    const openedBefore = (await page.evaluate(async () => (await fetch("/test/opened")).json())).length;
    await dialog.getByRole("button", { name: "Connect Galvoren" }).click();
    await waitForAnswer(page, async (n) => (await (await fetch("/test/opened")).json()).length > n, openedBefore, { timeout: 20000 });
    const again = new URL((await page.evaluate(async () => (await fetch("/test/opened")).json())).at(-1)).searchParams.get("state");
    await hand(`tessavine://connected?code=c&state=${again}`);
    await waitForAnswer(page, async () => (await (await fetch("/api/galvoren")).json()).connected, null, { timeout: 20000 });
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    await line.filter({ hasText: "Galvoren: Connected as Lind Photography." }).waitFor();
    assert.equal(await dialog.locator(".galvoren + .problem").count(), 0);
    await shots(page, "settings-integrations");
    await dialog.getByRole("button", { name: "Disconnect" }).click();
    await line.filter({ hasText: "Galvoren: Not connected." }).waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
  });
};
