// A forgotten password on this computer, against the real service: sign up, sign out, five wrong
// passwords pause signing in, the pause names the way out, the reset code is shown on screen
// (this computer sends no e-mail), and the new password signs in.
export default async ({ page, step, shots, waitForScreen, address, assert }) => {
  const email = "ivo@sand.example";
  const first = "a quiet harbour 3";
  const fresh = "a new lantern 9";
  const problem = () => page.locator(".problem").textContent();
  // Sends the form shown and waits for the service's answer to the route.
  const sendFor = async (route, click) => {
    const answered = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === route);
    await click();
    return answered;
  };

  await step("an account made on this computer, then signed out", async () => {
    await page.goto(address);
    // A walk before this one may have left its account signed in.
    await page.evaluate(async () => {
      await fetch("/api/account/logout", { method: "POST" });
      await fetch("/api/app/onboarded", { method: "POST" });
    });
    await page.reload();
    await waitForScreen(page, "signin");
    if (await page.locator('form[data-form="login"]').count()) await page.getByRole("button", { name: "Create an account" }).click();
    await page.waitForSelector('form[data-form="signup"]');
    await page.fill('input[name="name"]', "Ivo Sand");
    await page.fill('input[name="studio"]', "Sand Studio");
    await page.fill('input[name="email"]', email);
    await page.selectOption('select[name="country"]', "NL");
    await page.fill('input[name="phone"]', "06 12345678");
    await page.fill('input[name="password"]', first);
    await page.fill('input[name="again"]', first);
    await page.getByRole("button", { name: "Create account" }).click();
    await waitForScreen(page, "library");
    await page.evaluate(() => import("/js/parts/account_dialog.js").then((m) => m.openAccount()));
    const account = page.getByRole("dialog", { name: "Account" });
    await account.getByRole("button", { name: "Sign out", exact: true }).click();
    await waitForScreen(page, "signin");
    await page.waitForSelector('form[data-form="login"]');
  });

  await step("five wrong passwords pause signing in, and the pause names the link to a new password", async () => {
    await page.fill('input[name="email"]', email);
    for (let i = 1; i <= 5; i++) {
      await page.fill('input[name="password"]', `not it ${i}`);
      const answer = await sendFor("/api/account/login", () => page.getByRole("button", { name: "Sign in" }).click());
      assert.equal(answer.status(), 400);
      const said = (await answer.json()).error;
      await page.waitForFunction((t) => document.querySelector(".problem")?.textContent === t, said);
      if (i < 5) assert.equal(said, "Incorrect email or password.");
    }
    const pause = await problem();
    assert.equal(
      pause,
      "Too many wrong passwords, so signing in is paused for your safety. Try again in 15 minutes, or choose a new password with Forgot it? to get in now.",
    );
    // The link reads as the sentence names it.
    const link = page.getByRole("button", { name: "Forgot it?", exact: true });
    assert.equal(await link.count(), 1);
    await shots(page, "signin-paused");
    // Even the right password waits out the pause.
    await page.fill('input[name="password"]', first);
    const refused = await sendFor("/api/account/login", () => page.getByRole("button", { name: "Sign in" }).click());
    assert.equal(refused.status(), 400);
    await page.waitForFunction(() => document.querySelector(".problem")?.textContent.startsWith("Too many wrong passwords"));
    assert.equal(await shownScreenOf(page), "signin");
    await link.click();
    await page.waitForSelector('form[data-form="reset"]');
  });

  await step("the reset code is shown on screen with why, and sets the new password", async () => {
    // Nothing typed on the sign-in form is carried into the new password's fields.
    for (const name of ["code", "password", "again"]) assert.equal(await page.locator(`input[name="${name}"]`).inputValue(), "", name);
    assert.equal(await page.locator('input[name="email"]').inputValue(), email);
    const asked = await sendFor("/api/account/reset/request", () => page.getByRole("button", { name: "Send me a code" }).click());
    assert.equal(asked.status(), 200);
    const { code } = await asked.json();
    assert.match(code, /^\d{6}$/);
    const shown = page.locator(".shown-code");
    await shown.waitFor();
    assert.equal(await shown.textContent(), `Your code is ${code}. It is shown here because this computer sends no e-mail.`);
    assert.equal(await shown.locator("strong").textContent(), code);
    assert.notEqual(await page.locator("#status").textContent(), "A code is on its way.");
    await shots(page, "signin-reset-code");
    await page.fill('input[name="code"]', await shown.locator("strong").textContent());
    await page.fill('input[name="password"]', fresh);
    await page.fill('input[name="again"]', fresh);
    const set = await sendFor("/api/account/reset/confirm", () => page.getByRole("button", { name: "Set password" }).click());
    assert.equal(set.status(), 200, await set.text());
    await waitForScreen(page, "library");
  });

  await step("the new password signs in and the old one no longer does", async () => {
    await page.evaluate(() => import("/js/parts/account_dialog.js").then((m) => m.openAccount()));
    await page.getByRole("dialog", { name: "Account" }).getByRole("button", { name: "Sign out", exact: true }).click();
    await waitForScreen(page, "signin");
    await page.waitForSelector('form[data-form="login"]');
    await page.fill('input[name="email"]', email);
    await page.fill('input[name="password"]', first);
    const old = await sendFor("/api/account/login", () => page.getByRole("button", { name: "Sign in" }).click());
    assert.equal(old.status(), 400);
    await page.waitForFunction(() => document.querySelector(".problem")?.textContent === "Incorrect email or password.");
    await page.fill('input[name="password"]', fresh);
    const signedIn = await sendFor("/api/account/login", () => page.getByRole("button", { name: "Sign in" }).click());
    assert.equal(signedIn.status(), 200, await signedIn.text());
    await waitForScreen(page, "library");
  });
};

const shownScreenOf = (page) => page.evaluate(() => document.body.dataset.screen);
