// The Album menu of the editor against the real service: saving and adding photos, the album's
// settings (undone afterwards), the exports with their progress and refusals, the settings window
// with the house settings sent to the account, the account window, and a new album from the keys.
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export default async ({ page, step, shots, waitForScreen, waitForAnswer, saysAfter, work, shootFolder, assert }) => {
  const view = () => page.evaluate(async () => (await import("/js/store.js")).store.get().album);
  const state = (key) => page.evaluate(async (k) => (await import("/js/store.js")).store.get()[k], key);
  const until = (fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });
  const albumIs = (fn) =>
    waitForAnswer(page, async (src) => new Function("a", `return ${src}`)((await import("/js/store.js")).store.get().album), fn);
  const menu = async (label) => {
    await page.locator(".album-menu-button").click();
    await page.locator(`.album-menu .menu-item:has(> span:text-is("${label}"))`).click();
  };
  const posted = (path, method = "POST") => page.waitForRequest((r) => r.method() === method && new URL(r.url()).pathname === path, { timeout: 20000 });
  // A range input takes its value the way a released slider gives it.
  const slide = (locator, value) => locator.evaluate((el, v) => ((el.value = String(v)), el.dispatchEvent(new Event("change", { bubbles: true }))), value);

  await step("the album menu saves and adds photos through the shell's picker", async () => {
    await page.locator(".album-menu-button").click();
    const items = await page.locator(".album-menu .menu-item > span:first-child").allTextContents();
    assert.deepEqual(items, ["Save", "Add photos…", "Restore missing photos", "Export print files…", "Export the photos…", "Save design file…", "Album settings…", "New album…", "Settings…", "Account…"]);
    assert.equal(await page.locator('.album-menu .menu-item:has(> span:text-is("Export print files…")) .menu-keys').textContent(), "Ctrl+E");
    assert.equal(await page.locator(".album-menu .menu-account .name").textContent(), "Mara Lind");
    await page.keyboard.press("Escape");
    await page.locator(".album-menu").waitFor({ state: "detached" });
    await saysAfter(page, () => menu("Save"), "Saved.");
    await saysAfter(page, () => page.keyboard.press("Control+s"), "Saved.");
    // The picker is the desktop shell's; here it answers with a photo the album holds already,
    // which the real adding route (answered by an earlier step's stand-in until now) counts.
    await page.unroute("**/api/album/add-photos");
    await page.route("**/api/album/choose-photos", (route) => route.fulfill({ json: { paths: [join(shootFolder, "IMG_1001.jpg")] } }));
    await saysAfter(page, () => menu("Add photos…"), "1 photo was in the album already.");
    await page.unroute("**/api/album/choose-photos");
    // This service keeps nothing online: the count says so before anything is fetched.
    const counted = posted("/api/album/missing-online", "GET");
    await saysAfter(page, () => menu("Restore missing photos"), "None of this album's missing photos is kept online.");
    await counted;
  });

  await step("album settings change spacing, frames, corners, bleed, lab rules and building, then undo back", async () => {
    const before = await view();
    const spreads = before.spreads.filter((s) => s.kind !== "cover").length;
    await menu("Album settings…");
    const dialog = page.getByRole("dialog", { name: "Album settings" });
    await dialog.waitFor();
    // The stored settings show lengths in inches.
    assert.equal(await dialog.locator('input[name="margin"]').inputValue(), before.spec.margin.toFixed(2));
    const spacing = posted("/api/album/spacing");
    await dialog.locator('input[name="margin"]').fill("0.6");
    await dialog.locator('input[name="margin"]').press("Tab");
    assert.deepEqual((await spacing).postDataJSON(), { margin: 0.6, gap: before.spec.gap });
    await albumIs("a.spec.margin === 0.6");
    await dialog.locator('select[name="frames"]').selectOption("even");
    await albumIs('a.spec.frames === "even"');
    const style = posted("/api/album/style");
    await slide(dialog.locator('input[name="corner"]'), 40);
    assert.equal((await style).postDataJSON().corner, 0.4);
    await albumIs("a.style.corner === 0.4");
    await dialog.locator('input[name="bleed"]').fill("0.25");
    await dialog.locator('input[name="bleed"]').press("Tab");
    await albumIs("a.spec.bleed === 0.25");
    await dialog.locator('input[name="minSpreads"]').fill(String(spreads + 10));
    await dialog.locator('input[name="minSpreads"]').press("Tab");
    const warning = `Your lab needs at least ${spreads + 10} spreads; this album has ${spreads}.`;
    await albumIs(`a.warning === ${JSON.stringify(warning)}`);
    assert.equal(await dialog.locator(".warning.bad").textContent(), warning);
    await dialog.locator('select[name="story"]').selectOption("time");
    await albumIs('a.story === "time"');
    await dialog.locator('select[name="story"]').selectOption("");
    await albumIs('a.story === ""');
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    // Five edits; the building choice keeps no undo step.
    // Each press is answered before the next; the last answer is the album as the service has it.
    let after;
    for (let i = 0; i < 5; i++) {
      const answered = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/undo");
      await page.keyboard.press("Control+z");
      after = await (await answered).json();
    }
    await albumIs(`a.spec.margin === ${after.spec.margin} && !a.rules.minSpreads`);
    const labels = JSON.stringify(await page.evaluate(async () => (await fetch("/api/history")).json()));
    for (const k of ["margin", "gap", "bleed", "frames", "maxCrop"]) assert.equal(after.spec[k], before.spec[k], `${k} ${labels}`);
    assert.deepEqual([after.style, after.rules, after.warning], [before.style, before.rules, before.warning]);
  });

  await step("export: a refused page list, web copies of one spread into a chosen folder, then Show", async () => {
    const exports = join(work, "Exports");
    mkdirSync(exports, { recursive: true });
    let shown = 0;
    await page.route("**/api/folder/choose", (route) => route.fulfill({ json: { folder: exports } }));
    await page.route("**/api/print-files/open", (route) => (shown++, route.fulfill({ status: 204 })));
    await page.keyboard.press("Control+e");
    const dialog = page.getByRole("dialog", { name: "Export" });
    await dialog.waitFor();
    await dialog.locator('input[name="kind"][value="web"]').check();
    assert.equal(await dialog.locator('input[name="quality"]').inputValue(), "85");
    assert.equal(await dialog.locator('input[name="fileNames"]').isDisabled(), false);
    await dialog.locator('input[name="which"][value="some"]').check();
    await dialog.locator('input[name="pages"]').fill("99");
    await dialog.getByRole("button", { name: "Make files" }).click();
    await until(() => document.querySelector(".export .problem")?.textContent === "there's no spread 99 in this album");
    await dialog.locator('input[name="pages"]').fill("1");
    await dialog.getByRole("button", { name: "Change…" }).click();
    await until((f) => document.querySelector(".export .save-to .where")?.textContent === f, exports);
    const made = posted("/api/print-files");
    await dialog.getByRole("button", { name: "Make files" }).click();
    assert.deepEqual((await made).postDataJSON(), { kind: "web", pages: "1", sharpen: "medium", keepColours: false, into: exports, fileNames: false });
    await dialog.locator('.progress[data-state="done"]').waitFor({ timeout: 30000 });
    const folder = join(exports, "Lake wedding", "Tessavine web copies", "12x12");
    assert.match((await dialog.locator(".progress .text").textContent()) ?? "", /^The files are ready: /);
    assert.ok(readdirSync(folder).some((n) => n.endsWith(".jpg")), readdirSync(folder).join());
    await dialog.getByRole("button", { name: "Show" }).click();
    for (let i = 0; i < 50 && shown === 0; i++) await page.waitForTimeout(20);
    assert.equal(shown, 1);
    await dialog.getByRole("button", { name: "Beside the photos" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("tessavine.exportInto")), '""');
    await page.unroute("**/api/folder/choose");

    // The placed photos, numbered in album order, beside the shoot.
    await dialog.getByRole("tab", { name: "Photos" }).click();
    await dialog.getByRole("button", { name: "Export the photos" }).click();
    await dialog.locator('.progress[data-state="done"]').waitFor({ timeout: 30000 });
    const placed = (await view()).usedIds.length;
    const copies = readdirSync(join(shootFolder, "Tessavine album photos")).sort();
    assert.equal(copies.length, placed);
    assert.match(copies[0], /^001 IMG_\d+\.jpg$/);

    await dialog.getByRole("tab", { name: "Design file" }).click();
    await dialog.getByRole("button", { name: "Save design file" }).click();
    await dialog.locator(".saved strong").waitFor();
    const path = await dialog.locator(".saved strong").textContent();
    assert.equal(path, join(shootFolder, "Lake wedding.tessavine"));
    assert.ok(existsSync(path));
    await page.unroute("**/api/print-files/open");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  await step("the settings window keeps the editor's settings, the theme, auto-save, the photo app and the house settings", async () => {
    const kept = await state("settings");
    await menu("Settings…");
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    await shots(page, "settings");
    // A usual value goes to the account 1.2 s after the last change; the other settings are
    // changed meanwhile.
    const house = posted("/api/house", "PUT");
    await dialog.locator('select[name="usualSpacingMode"]').selectOption("own");
    await slide(dialog.locator('input[name="usualCorner"]'), 30);
    await dialog.locator('select[name="units"]').selectOption("cm");
    assert.equal((await state("settings")).units, "cm");
    await dialog.locator('input[name="snapping"]').uncheck();
    assert.equal((await state("settings")).snapping, false);
    const theme = posted("/api/app/theme");
    await dialog.locator('[data-theme-choice="light"]').click();
    assert.deepEqual((await theme).postDataJSON(), { theme: "light" });
    await until(() => document.documentElement.dataset.theme === "light");
    await dialog.locator('[data-theme-choice="dark"]').click();
    await until(() => document.documentElement.dataset.theme === undefined);
    const autosave = posted("/api/app/autosave");
    // The setting is read back only once the service has answered the change.
    const autosaveAnswered = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === "/api/app/autosave", { timeout: 20000 });
    await dialog.locator('select[name="autosave"]').selectOption("10");
    assert.deepEqual((await autosave).postDataJSON(), { seconds: 10 });
    await autosaveAnswered;
    assert.equal((await page.evaluate(async () => (await fetch("/api/app")).json())).autosave, 10);
    await dialog.locator('select[name="autosave"]').selectOption("3");
    // The application picker is the desktop shell's.
    await page.route("**/api/app/choose-photo-app", (route) => route.fulfill({ json: { path: "/usr/bin/darktable" } }));
    await dialog.getByRole("button", { name: "Choose…" }).click();
    await until(() => document.querySelector(".settings .save-to .where")?.textContent === "darktable");
    await page.unroute("**/api/app/choose-photo-app");
    const sent = (await house).postDataJSON();
    assert.equal(sent.settings.usualCorner, 0.3);
    assert.equal(typeof sent.settings.usualSpacing.margin, "number");
    assert.ok(sent.at > 0);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.evaluate(async (s) => {
      (await import("/js/settings.js")).saveSettings(s);
      (await import("/js/store.js")).store.set({ settings: s });
    }, kept);
  });

  await step("the account window changes the profile, picture and password, and signs out", async () => {
    await menu("Account…");
    const dialog = page.getByRole("dialog", { name: "Account" });
    await dialog.waitFor();
    const profile = dialog.locator('form[data-form="profile"]');
    const account = (await state("app")).account;
    const sentProfile = posted("/api/account/profile");
    await profile.locator('input[name="name"]').fill("  Mara Lind-Berg ");
    await profile.getByRole("button", { name: "Save profile" }).click();
    assert.deepEqual((await sentProfile).postDataJSON(), { name: "  Mara Lind-Berg ", studio: account.studio, phone: account.phone });
    await until(() => document.querySelector(".account .who-line .name")?.textContent === "Mara Lind-Berg");
    await profile.locator('input[name="name"]').fill("Mara Lind");
    await profile.getByRole("button", { name: "Save profile" }).click();
    await until(() => document.querySelector(".account .who-line .name")?.textContent === "Mara Lind");

    // A wide picture: the service gets its middle square.
    const png = await page.evaluate(() => {
      const c = document.createElement("canvas");
      c.width = 900;
      c.height = 600;
      const g = c.getContext("2d");
      g.fillStyle = "#c44";
      g.fillRect(0, 0, 900, 600);
      g.fillStyle = "#4c4";
      g.fillRect(150, 0, 600, 600);
      return c.toDataURL("image/png").split(",")[1];
    });
    writeFileSync(join(work, "me.png"), Buffer.from(png, "base64"));
    await dialog.locator('input[name="picture"]').setInputFiles(join(work, "me.png"));
    await dialog.locator(".who-line .avatar img").waitFor();
    const picture = await page.evaluate(async () => {
      const img = new Image();
      img.src = `/api/account/picture?check=${Date.now()}`;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      c.getContext("2d").drawImage(img, 0, 0);
      return { w: img.naturalWidth, h: img.naturalHeight, corner: [...c.getContext("2d").getImageData(2, 2, 1, 1).data].slice(0, 3) };
    });
    assert.deepEqual([picture.w, picture.h], [512, 512]);
    assert.ok(picture.corner[1] > 150 && picture.corner[0] < 120, `the middle square, green at its corner: ${picture.corner}`);
    await dialog.getByRole("button", { name: "Remove" }).click();
    await dialog.locator(".who-line .avatar.letters").waitFor();

    const password = dialog.locator('form[data-form="password"]');
    const change = async (current, next, again) => {
      await password.locator('input[name="password"]').fill(current);
      await password.locator('input[name="newPassword"]').fill(next);
      await password.locator('input[name="again"]').fill(again);
      await password.getByRole("button", { name: "Change password" }).click();
    };
    await change("a long secret 7", "a long secret 9", "a long secret 8");
    await until(() => document.querySelector('.account form[data-form="password"] .problem')?.textContent === "The two passwords are not the same.");
    await saysAfter(page, () => change("a long secret 7", "a long secret 9", "a long secret 9"), "Your password is changed. Other computers need the new one to sign in.");
    const back = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/account/password");
    await change("a long secret 9", "a long secret 7", "a long secret 7");
    assert.equal((await back).status(), 200);

    await dialog.getByRole("button", { name: "Sign out on other computers" }).click();
    await saysAfter(page, () => page.getByRole("button", { name: "Sign them out" }).click(), "Your account is signed out on every other computer.");
    const saved = posted("/api/album/save-now");
    await dialog.getByRole("button", { name: "Sign out", exact: true }).click();
    await saved;
    await waitForScreen(page, "signin");
    await page.fill('input[name="email"]', "mara@lind.example");
    await page.fill('input[name="password"]', "a long secret 7");
    await page.getByRole("button", { name: "Sign in" }).click();
    await waitForScreen(page, "editor");
    await page.waitForSelector('.strip-item.on[data-index="2"]');
  });

  await step("a photo list still on its way when the album is closed does not bring the shoot back", async () => {
    await page.route("**/api/close", (route) => route.fulfill({ status: 204 }));
    let release;
    const held = new Promise((r) => (release = r));
    await page.route("**/api/photos", async (route) => {
      await held;
      await route.continue();
    });
    const asked = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/photos");
    await page.evaluate(() => {
      window.reloading = import("/js/opening.js").then((m) => m.reloadShoot());
    });
    await asked;
    await page.getByRole("button", { name: "Back to your albums" }).click();
    await waitForScreen(page, "library", 30000);
    release();
    await page.evaluate(() => window.reloading);
    assert.equal(await page.evaluate(() => document.body.dataset.screen), "library");
    assert.equal((await state("photos")).length, 0);
    await page.unroute("**/api/photos");
    await page.unroute("**/api/close");
    await page.evaluate(async () => (await import("/js/opening.js")).loadEverything());
    await waitForScreen(page, "editor");
    await page.waitForSelector('.strip-item.on[data-index="2"]');
  });

  await step("a new album from the keys goes back to the library's new-album dialog", async () => {
    // The album stays open in the service, so that the editor comes back as it was.
    await page.route("**/api/close", (route) => route.fulfill({ status: 204 }));
    // Keys go to the shortcuts only once the sign-in's fields and dialogs are gone, as a person waits
    // for the editor before pressing; a busy machine can take a while to get there.
    await page.waitForFunction(() => {
      const a = document.activeElement;
      return !document.querySelector(".dialog-back") && !(a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement);
    }, null, { timeout: 30000 });
    await page.keyboard.press("Control+n");
    await waitForScreen(page, "library", 30000);
    const dialog = page.getByRole("dialog", { name: "New album" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.unroute("**/api/close");
    await page.evaluate(async () => (await import("/js/opening.js")).loadEverything());
    await waitForScreen(page, "editor");
    await page.waitForSelector('.strip-item.on[data-index="2"]');
  });
};
