// The web interface in Chromium against the real service: onboarding, sign-up, the library, a
// shoot read from a generated folder, the editor with its built spreads, the 401 rule, the moved
// "corvelland." settings and the close dialog. Saves a picture of each screen it reaches.
// Usage: node browser_test.mjs <web_serve program> <folder for the screenshots> [walk|drags|frame|library|albums|dialogs|tools|album|strip|edit|canvas|print|account|reports|sync|proof|orders|updates|opening|all]
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";

// The part to run: "walk" (the screens from onboarding to the editor), "drags" (the photos panel,
// the history and the drags on the canvas), "frame" (the page's frame
// round the open album: shortcuts, dropped photos, closing, signing in again, themes), "library"
// (the library's albums), "albums" (an album's own actions on the shelf), "dialogs" (the new-album
// dialog's sources and fields, Escape on the page's dialogs, the reading screen), "tools", "album", "strip", "edit" and "canvas"
// (the editor's step modules), "print" (the canvas
// against the service's pictures), "account" (a forgotten password reset on this computer), "proof" (the client's
// side of a proof and the review), "opening" (albums opening in the editor: the header's name, the
// note of left-out files, the spread's room), or all of them. Every part but the walk starts from an album
// made through the service, so that each runs well inside its time on a busy machine.
const [serverProgram, shotsFolder, part = "all"] = process.argv.slice(2);
if (!serverProgram || !shotsFolder) {
  console.error("usage: node browser_test.mjs <web_serve> <screens folder> [walk|drags|frame|library|albums|dialogs|tools|album|strip|edit|canvas|print|account|reports|sync|proof|orders|updates|opening|all]");
  process.exit(2);
}
mkdirSync(shotsFolder, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "web-browser-"));
const failures = [];
// The step modules (engine/webtest/steps/<name>.mjs) of the parts on an album made through the
// service, in the order they run; WEB_STEPS (names joined by commas) runs only those, for working
// on one topic.
const stepModules = {
  tools: ["weblayout"],
  album: ["webalbum"],
  strip: ["webstrip"],
  edit: ["webphoto", "webpaper", "webcover"],
  canvas: ["webtray", "webcanvas"],
  print: ["webprint"],
  sync: ["websync"],
  proof: ["webproof"],
  orders: ["weborders"],
  updates: ["webupdates"],
  opening: ["webopening"],
};
let server, context, shownPage;

// Which part the steps below belong to; a step of the other part is left out.
let group = "walk";
async function step(name, fn) {
  if (part !== "all" && part !== group) return;
  const began = Date.now();
  try {
    await fn();
    console.log(`ok   ${name} (${Date.now() - began} ms)`);
  } catch (err) {
    failures.push(name);
    console.log(`FAIL ${name}\n${err.stack ?? err}`);
    // What the page showed when the step failed, for the person reading the log.
    await shownPage?.screenshot({ path: join(shotsFolder, `failed-${name.replace(/[^a-z0-9]+/gi, "-")}.png`) }).catch(() => {});
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn(serverProgram, [], { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, HOME: join(work, "home") } });
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`the service ended early (${code})`)));
    createInterface({ input: server.stdout }).once("line", (line) => resolve(line.trim()));
  });
}

// Pictures of a shoot, painted by the browser so that no image library is needed here.
async function makeShoot(page, folder, count, first = 1000) {
  mkdirSync(folder, { recursive: true });
  const pictures = await page.evaluate((n) => {
    const out = [];
    for (let i = 0; i < n; i++) {
      const c = document.createElement("canvas");
      const wide = i % 3 !== 2;
      c.width = wide ? 1200 : 800;
      c.height = wide ? 800 : 1200;
      const g = c.getContext("2d");
      const hue = (i * 47) % 360;
      const grad = g.createLinearGradient(0, 0, c.width, c.height);
      grad.addColorStop(0, `hsl(${hue} 45% ${30 + (i % 4) * 12}%)`);
      grad.addColorStop(1, `hsl(${(hue + 60) % 360} 50% ${20 + (i % 5) * 10}%)`);
      g.fillStyle = grad;
      g.fillRect(0, 0, c.width, c.height);
      g.fillStyle = `hsl(${(hue + 180) % 360} 40% 70% / 0.6)`;
      g.beginPath();
      g.arc(c.width * (0.3 + (i % 3) * 0.2), c.height * 0.45, c.height * 0.22, 0, Math.PI * 2);
      g.fill();
      out.push(c.toDataURL("image/jpeg", 0.85).split(",")[1]);
    }
    return out;
  }, count);
  pictures.forEach((b64, i) => writeFileSync(join(folder, `IMG_${String(first + i)}.jpg`), Buffer.from(b64, "base64")));
}

async function shot(page, name) {
  // What the page does after a resize (the header's fitting among it) is done by the second frame.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const { overflow, wrapped } = await page.evaluate(() => {
    const d = document.documentElement;
    const outside = (r) => r.right > d.clientWidth + 1 || r.bottom > d.clientHeight + 1;
    // What lies in a box that scrolls, itself inside the window, can be scrolled to.
    const scrolledTo = (el) => {
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        const o = getComputedStyle(a);
        if (/auto|scroll/.test(o.overflowX + o.overflowY) && !outside(a.getBoundingClientRect())) return true;
      }
      return false;
    };
    const wide = [...document.querySelectorAll("body *")].filter((el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && outside(r) && getComputedStyle(el).position !== "fixed" && !el.closest(".strip,.tray,.shelf-room,.photos,.tools") && !scrolledTo(el);
    });
    // A header item whose words take two lines: one of its pieces of text lies wholly below another.
    const twoLines = [...document.querySelectorAll(".top > *")].filter((el) => {
      const boxes = [];
      const texts = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let t = texts.nextNode(); t; t = texts.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(t);
        boxes.push(...[...range.getClientRects()].filter((q) => q.width > 0));
      }
      return boxes.some((a) => boxes.some((b) => b.top >= a.bottom - 1));
    });
    const named = (el) => `${el.tagName}.${el.className} "${el.textContent.trim().slice(0, 30)}"`;
    return { overflow: wide.slice(0, 3).map(named), wrapped: twoLines.map(named) };
  });
  await page.screenshot({ path: join(shotsFolder, `${name}.png`) });
  assert.deepEqual(overflow, [], `${name} overflows the window`);
  assert.deepEqual(wrapped, [], `${name}: a header item takes two lines`);
  assert.deepEqual(await strayWords(page), [], `${name}: a missing value reached the page as words`);
}

// The words "null" or "undefined" where a value was missing: in the page's text, hidden or not
// (a screen reader reads it all), and in the names and tips read aloud; in frames of the page's
// own origin too.
async function strayWords(page) {
  const found = [];
  for (const frame of page.frames()) {
    const words = await frame
      .evaluate(() => {
        const stray = /\b(null|undefined)\b/;
        const out = [];
        const texts = document.createTreeWalker(document.body ?? document.documentElement, NodeFilter.SHOW_TEXT);
        for (let t = texts.nextNode(); t; t = texts.nextNode()) {
          if (stray.test(t.data) && !t.parentElement?.closest("script, style")) out.push(`${t.parentElement?.tagName}.${t.parentElement?.className}: "${t.data.trim().slice(0, 40)}"`);
        }
        for (const el of document.querySelectorAll("[alt], [title], [aria-label], [placeholder]")) {
          for (const a of ["alt", "title", "aria-label", "placeholder"]) {
            const v = el.getAttribute(a);
            if (v && stray.test(v)) out.push(`${el.tagName}.${el.className} ${a}="${v.slice(0, 40)}"`);
          }
        }
        return out;
      })
      .catch(() => []); // a frame of another origin, or one going away, is not ours to read
    found.push(...words.map((w) => (frame === page.mainFrame() ? w : `${new URL(frame.url()).pathname}: ${w}`)));
  }
  return found;
}

// The screen at 1280×800 as it is, at the window's least size (1100×700), then at 1920×1080 in
// the dark and the light theme.
async function shots(page, name) {
  await shot(page, name);
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1100, height: 700 });
  await shot(page, `${name}-1100`);
  await page.setViewportSize({ width: 1920, height: 1080 });
  for (const theme of ["", "light"]) {
    await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
    await shot(page, `${name}-1920-${theme || "dark"}`);
  }
  await page.evaluate(() => (document.documentElement.dataset.theme = ""));
  await page.setViewportSize(size);
}

// What a route handler meets when its route was handled elsewhere, let go, or the browser closes
// under it: none of these is a failure of the walk.
const closingRace = /already handled|Target page, context or browser has been closed|Fetch response has been disposed|Request context disposed/;

// Runs a route handler's work; a route already handled elsewhere (or let go) is no failure of it.
async function settled(work) {
  try {
    await work();
  } catch (err) {
    if (!closingRace.test(String(err?.message))) throw err;
  }
}
// A handler left without `settled` that meets the browser closing is let go the same way; any
// other failure still ends the walk as before.
process.on("unhandledRejection", (err) => {
  if (closingRace.test(String(err?.message))) return;
  throw err;
});

// Waits until a function run in the page answers something truthy, and gives that answer. The
// function may be async (a fetch, an import): page.waitForFunction can't take one, since it counts
// the promise itself as truthy and returns after the first try, whatever that try answers.
async function waitForAnswer(page, fn, arg, { timeout = 20000, every = 50 } = {}) {
  const ends = Date.now() + timeout;
  for (;;) {
    const answer = await page.evaluate(fn, arg);
    if (answer) return answer;
    if (Date.now() >= ends) throw new Error(`no answer in ${timeout} ms from ${String(fn).slice(0, 120)}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

const shownScreen = (page) => page.evaluate(() => document.body.dataset.screen);
async function waitForScreen(page, name, timeout = 15000) {
  await page.waitForFunction((n) => document.body.dataset.screen === n, name, { timeout });
}

// The status line's messages are counted as they are said (see the page's init script), so that a
// step waits for words said after its action began: an earlier message still showing, the same
// words among them, never stands in for the one the action brings.
const statusMark = (page) => page.evaluate(() => window.__statusSaid.length);
async function saidSince(page, mark, words, { timeout = 30000 } = {}) {
  const want = words instanceof RegExp ? { like: words.source } : { is: words };
  try {
    await page.waitForFunction(
      ({ mark, want }) => window.__statusSaid.slice(mark).some((m) => (want.like ? new RegExp(want.like).test(m) : m === want.is)),
      { mark, want },
      { timeout },
    );
  } catch (err) {
    const since = await page.evaluate((n) => window.__statusSaid.slice(n), mark).catch(() => []);
    throw new Error(`the status line said ${JSON.stringify(since)} after the action, not ${words}: ${err.message}`);
  }
}
// Does the action, then waits for the status line to say the words (a string or a RegExp).
// Does the action, then waits for the status line to say the words (a string or a RegExp); gives
// what the action gave.
async function saysAfter(page, action, words, options) {
  const mark = await statusMark(page);
  const done = await action();
  await saidSince(page, mark, words, options);
  return done;
}

// The passes that follow a reading or an adding of photos (the closer look, faces) have ended:
// the service takes photos again and no longer changes the album by itself.
async function passesEnded(page) {
  await waitForAnswer(
    page,
    async () => {
      const st = await (await fetch("/api/state")).json();
      return !st.scan?.running && !st.facesPending && !["fetching", "looking"].includes(st.photoAI?.stage ?? "");
    },
    undefined,
    { timeout: 60000, every: 100 },
  );
}

try {
  const address = await startServer();
  context = await chromium.launchPersistentContext(join(work, "browser"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  shownPage = page;
  // An async wait would return at once and let the step read a state that hasn't come yet.
  const plainWait = page.waitForFunction.bind(page);
  page.waitForFunction = (fn, ...rest) =>
    fn?.constructor?.name === "AsyncFunction" ? Promise.reject(new Error("an async function never waits here: use waitForAnswer")) : plainWait(fn, ...rest);
  page.on("pageerror", (err) => failures.push(`page error: ${err.message}`));
  if (process.env.WEB_DEBUG) page.on("request", (r) => r.method() === "POST" && console.log(`  ${r.url()} ${r.postData()}`));
  // A piece of the page that fails is logged by the store; that is a fault too.
  page.on("console", (m) => m.type() === "error" && !m.text().startsWith("Failed to load resource") && failures.push(`console error: ${m.text()}`));

  // Every message the status line is given, in order (the same words twice are two messages).
  await page.addInitScript(() => {
    window.__statusSaid = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === "childList" && r.target.id === "status") window.__statusSaid.push([...r.addedNodes].map((n) => n.textContent).join(""));
      }
    }).observe(document, { childList: true, subtree: true });
  });
  // Settings an older version kept; they must reach the new key on the first start.
  await page.addInitScript(() => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("corvelland.settings", JSON.stringify({ units: "in", sizeName: "10x10" }));
    }
  });
  // The library's list is another issue's route; until it answers, it is answered here with
  // records of its shape.
  // A handler whose route was let go meanwhile (a step's unroute while it waited) leaves it alone.
  await page.route("**/api/projects", (route) =>
    settled(async () => {
      const real = await route.fetch();
      if (real.status() !== 404) return route.fulfill({ response: real });
      await route.fulfill({
        json: [
          { id: "a1b2c3d4e5f60718", name: "Anna & Tom", client: "Anna Berg", sizeName: "12x12", spreads: 24, coverId: -1 },
          { id: "0f1e2d3c4b5a6978", name: "Miller family", client: "Jo Miller", sizeName: "10x10", spreads: 15, coverId: -1 },
          { id: "1122334455667788", name: "Lake wedding", client: "", sizeName: "12x12", spreads: 30, coverId: -1 },
        ],
      });
    }),
  );

  // A part other than the walk starts from an album made through the service, in the editor on
  // spread 2 (at 1920×1080 when the walk's steps before it leave it so).
  const albumMade = async () => {
    await page.goto(address);
    const call = (method, path, body) =>
      page.evaluate(
        async ([m, p, b]) => {
          const r = await fetch(p, { method: m, headers: { "Content-Type": "application/json" }, body: b === undefined ? undefined : JSON.stringify(b) });
          return { status: r.status, body: await r.text() };
        },
        [method, path, body],
      );
    assert.equal((await call("POST", "/api/app/onboarded")).status, 204);
    const account = { name: "Mara Lind", studio: "Lind Photography", email: "mara@lind.example", country: "SE", phone: "070 123 45 67", password: "a long secret 7" };
    const signedUp = await call("POST", "/api/account/signup", account);
    assert.equal(signedUp.status, 200, signedUp.body);
    await makeShoot(page, shootFolder, 12);
    const album = { name: "Lake wedding", client: "", folder: shootFolder, sizeName: "12x12", spreads: 4, kind: "", story: "", perSpread: { min: 0, max: 0 }, use: 0, choosing: "" };
    const created = await call("POST", "/api/projects", album);
    assert.equal(created.status, 200, created.body);
    // The passes after the reading (the closer look, faces) may still change the album: the
    // tools start from an album they no longer touch, as the walk's steps do.
    await passesEnded(page);
    await page.reload();
    await page.waitForFunction(() => ["editor", "review"].includes(document.body.dataset.screen), null, { timeout: 60000 });
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForFunction(() => [...document.querySelectorAll(".stage .box img")].length > 0 && [...document.querySelectorAll(".stage .box img")].every((i) => i.complete && i.naturalWidth > 0), null, { timeout: 20000 });
    assert.equal(await page.locator(".canvas .caption").textContent(), "Spread 2");
  };
  const partStart = async (g, { wide = false } = {}) => {
    group = g;
    if (part !== g) return;
    await step("an album made through the service opens in the editor on spread 2", async () => {
      await albumMade();
      if (wide) await page.setViewportSize({ width: 1920, height: 1080 });
    });
  };

  await step("onboarding shows first and leads to sign-up", async () => {
    await page.goto(address);
    await waitForScreen(page, "onboarding");
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, "rgb(13, 14, 18)");
    await shots(page, "onboarding");
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
    await page.getByRole("button", { name: "Get started" }).click();
    await waitForScreen(page, "signin");
  });

  await step("older settings are moved to the new key", async () => {
    const kept = await page.evaluate(() => [localStorage.getItem("tessavine.settings"), localStorage.getItem("corvelland.settings")]);
    assert.deepEqual(JSON.parse(kept[0]), { units: "in", sizeName: "10x10" });
    assert.equal(kept[1], null);
  });

  await step("the sign-up form checks its fields, then signs up", async () => {
    await page.waitForSelector('form[data-form="signup"]');
    await page.getByRole("button", { name: "Create account" }).click();
    assert.equal(await page.locator(".problem").textContent(), "Please fill in your name.");
    await page.fill('input[name="name"]', "Mara Lind");
    await page.fill('input[name="studio"]', "Lind Photography");
    await page.fill('input[name="email"]', "mara@lind.example");
    await page.selectOption('select[name="country"]', "SE");
    await page.fill('input[name="phone"]', "070 123 45 67");
    await page.fill('input[name="password"]', "a long secret 7");
    await page.fill('input[name="again"]', "a long secret 8");
    await page.getByRole("button", { name: "Create account" }).click();
    assert.equal(await page.locator(".problem").textContent(), "The two passwords are not the same.");
    await page.fill('input[name="again"]', "a long secret 7");
    await shots(page, "signup");
    await page.getByRole("button", { name: "Create account" }).click();
    await waitForScreen(page, "library");
  });

  const shootFolder = join(work, "Lake wedding 2026");
  await step("the library shows the albums as books", async () => {
    await page.waitForSelector(".book, .empty");
    await shots(page, "library");
  });

  await step("the notices panel closes on Escape with the bell focused, and a click outside closes it and acts", async () => {
    const bell = page.getByRole("button", { name: "Notices" });
    const panel = page.getByRole("dialog", { name: "Notices" });
    await bell.click();
    await panel.waitFor();
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    assert.equal(await bell.evaluate((b) => document.activeElement === b), true, "the bell has the focus again");
    // A click on the library's own button while the panel is open closes the panel and does what
    // the button does.
    await bell.click();
    await panel.waitFor();
    await page.getByRole("button", { name: "New album" }).click();
    await panel.waitFor({ state: "detached" });
    const dialog = page.getByRole("dialog", { name: "New album" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  const timed = async (what, p) => {
    const t = Date.now();
    await p;
    if (Date.now() - t > 3000) console.log(`  (${what}: ${Date.now() - t} ms)`);
  };
  // Faces found after the reading. Here the faces are found while the folder is read, so the walk
  // keeps the service's word that faces are pending (GET /api/state) from the page, changes the
  // album behind the page's back as the faces' pass does when it lays out an untouched album
  // again, then lets the word go: within a second the page shows the album the service holds.
  let facesHeld = false;
  const holdFaces = async () => {
    facesHeld = true;
    await page.route("**/api/state", (route) =>
      settled(async () => {
        const real = await route.fetch();
        const st = await real.json();
        if (facesHeld) st.facesPending = true;
        await route.fulfill({ response: real, json: st });
      }),
    );
  };
  const followedFaces = async () => {
    const moved = await page.evaluate(async () => {
      const r = await fetch("/api/spreads/1/shuffle", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ step: 1 }) });
      return r.status;
    });
    assert.equal(moved, 200);
    // How long the service takes to answer the two asks of the follow-up on this machine now, and
    // the album it holds, which the page is to show: the moment it does is noted in the page.
    const { stale, asking } = await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      const t = performance.now();
      await (await fetch("/api/state")).json();
      const want = JSON.stringify((await (await fetch("/api/album")).json()).spreads);
      const asking = performance.now() - t;
      window.__shownAt = 0;
      const shown = (s) => JSON.stringify(s.album?.spreads) === want && !(s.photos ?? []).some((p) => p.facesPending);
      const stop = store.subscribe((s) => shown(s) && !window.__shownAt && ((window.__shownAt = performance.now()), stop()));
      return { stale: !shown(store.get()), asking };
    });
    assert.ok(stale, "the album changed behind the page");
    facesHeld = false;
    await page.evaluate(() => (window.__released = performance.now()));
    // On a quiet machine the page follows within a second: one wait of 700 ms before it asks again,
    // then its two asks. The time is reported, not held to: on a busy machine the asks and the
    // drawing after them stretch, and what the walk must catch is a page that never follows by itself.
    const bound = Math.round(700 + 2 * asking + 300);
    await page.waitForFunction(() => window.__shownAt > 0, null, { timeout: 15000 }).catch(() => {});
    const after = await page.evaluate(() => (window.__shownAt ? Math.round(window.__shownAt - window.__released) : null));
    await page.unroute("**/api/state");
    console.log(`  (the album the faces' pass changed is on screen ${after ?? "never"} ms after the pass; about ${bound} ms expected; the service answers in ${Math.round(asking)} ms)`);
    assert.ok(after !== null, "the page shows the album and photos the service holds after the faces' pass, without being asked");
    // The best-faces sort is offered once the faces are read.
    const why = await page.locator('.photos select[name="sort"] option[value="best-faces"]').getAttribute("title");
    assert.notEqual(why, "Greyed out until faces have been analysed.");
  };

  await step("the new-album dialog proposes, checks and creates an album", async () => {
    await makeShoot(page, shootFolder, 12);
    const empty = join(work, "empty");
    mkdirSync(empty, { recursive: true });
    // The shell's folder picker answers with the folders the test names, one per ask.
    const picks = [empty, shootFolder];
    await page.route("**/api/folder/choose", (route) => route.fulfill({ json: { folder: picks.shift() ?? "" } }));
    await page.getByRole("button", { name: "New album" }).click();
    const dialog = page.getByRole("dialog", { name: "New album" });
    const create = dialog.locator("button.create");
    const reasons = [];
    const reason = async () => {
      const r = await create.getAttribute("title");
      if (reasons.at(-1) !== r) reasons.push(r);
      return r;
    };
    assert.equal(await create.isDisabled(), true);
    await reason();
    // The stored setting names 10x10 in inches; a 12x12 proposes 0.54 in and 0.17 in.
    assert.equal(await dialog.locator('input[name="margin"]').inputValue(), "0.45");
    await dialog.locator('select[name="sizeName"]').selectOption("12x12");
    assert.equal(await dialog.locator('input[name="margin"]').inputValue(), "0.54");
    assert.equal(await dialog.locator('input[name="gap"]').inputValue(), "0.17");
    await dialog.getByRole("button", { name: "Choose the folder with your photos" }).click();
    await dialog.getByText("No photos in that folder").waitFor();
    await reason();
    await shots(page, "new-album-empty");
    await dialog.getByRole("button", { name: "Choose another folder" }).click();
    await dialog.locator(".peek img").first().waitFor();
    assert.equal(await dialog.locator('input[name="name"]').inputValue(), "Lake wedding 2026");
    assert.equal(await dialog.locator(".peek").count(), 9);
    assert.equal(await dialog.locator(".peek .more").textContent(), "+4");
    await page.waitForFunction(() => Number(document.querySelector('.new-album input[name="spreads"]')?.value) > 0);
    // Typing waits until the fit check has answered: its answer draws the fields again.
    const idle = () => page.waitForFunction(() => !document.querySelector(".dialog-back[data-asking]"));
    // Two spreads of at most one photo cannot hold twelve.
    await dialog.locator('select[name="per"]').selectOption("custom");
    await idle();
    // At 1280×800 the custom range stays inside the dialog.
    const spill = await page.evaluate(() => {
      const d = document.querySelector(".new-album").getBoundingClientRect();
      const parts = [...document.querySelectorAll(".new-album .per > *")].map((el) => el.getBoundingClientRect());
      return parts.filter((r) => r.right > d.right - 1 || r.left < d.left).length + (document.querySelector(".new-album").scrollWidth > document.querySelector(".new-album").clientWidth ? 1 : 0);
    });
    assert.equal(spill, 0, "Photos per spread → Custom stays inside the dialog");
    await dialog.locator('input[name="most"]').fill("1");
    await dialog.locator('input[name="most"]').press("Tab");
    await idle();
    await dialog.locator('input[name="spreads"]').fill("2");
    await dialog.locator('input[name="spreads"]').press("Tab");
    await dialog.getByText("Not all your photos fit:", { exact: false }).waitFor();
    await reason();
    await idle();
    await dialog.locator('input[name="spreads"]').fill("250");
    await dialog.locator('input[name="spreads"]').press("Tab");
    assert.equal(await dialog.locator('input[name="spreads"]').inputValue(), "200");
    await dialog.locator('select[name="per"]').selectOption("auto");
    await page.waitForFunction(() => !document.querySelector(".new-album .note.fit") && !document.querySelector(".dialog-back[data-asking]"));
    // On a busy machine the steps of one fill can be split by a redraw; the number is typed again
    // until the field holds it.
    for (let i = 0; i < 5 && (await dialog.locator('input[name="spreads"]').inputValue()) !== "4"; i++) {
      await idle();
      await dialog.locator('input[name="spreads"]').fill("4");
      await dialog.locator('input[name="spreads"]').press("Tab");
      await idle();
    }
    assert.equal(await dialog.locator('input[name="spreads"]').inputValue(), "4");
    await dialog.locator('input[name="name"]').fill("");
    await reason();
    assert.deepEqual(reasons, [
      "Greyed out until you choose the folder with your photos.",
      "Greyed out because that folder has no photos. Choose another.",
      "Greyed out until every photo fits. Use a suggestion under Spreads, or change Spreads or Photos per spread.",
      "Greyed out until the album has a name. Type one in Album name.",
    ]);
    await dialog.locator('input[name="name"]').fill("Lake wedding");
    await timed("fit", page.waitForFunction(() => document.querySelector(".new-album .fit")?.textContent.includes("on 4 spreads")));
    assert.equal(await create.isDisabled(), false);
    await shots(page, "new-album");
    // The screens shown from here to the editor, and what the reading screen says.
    await page.evaluate(() => {
      window.__screens = [];
      const note = () => {
        const name = document.body.dataset.screen;
        const reading = name === "reading" ? [document.querySelector(".reading h1")?.textContent ?? "", document.querySelector(".reading .path")?.textContent ?? ""] : null;
        if (window.__screens.at(-1)?.name !== name) window.__screens.push({ name, reading });
      };
      new MutationObserver(note).observe(document.body, { attributes: true, attributeFilter: ["data-screen"], subtree: false });
      new MutationObserver(note).observe(document.getElementById("root"), { childList: true, subtree: true });
    });
    await holdFaces();
    await create.click();
    await timed("create", page.waitForFunction(() => !document.querySelector(".new-album") || document.querySelector(".new-album .problem")?.textContent));
    // The dialog's problem is read only when it stayed: on a dialog that is gone the read would
    // wait out the locator's whole timeout.
    if ((await dialog.count()) !== 0) assert.fail(`the dialog stayed: ${await dialog.locator(".problem").textContent({ timeout: 1000 }).catch(() => "")}`);
  });

  await step("the new album is read and opens in the editor", async () => {
    // A small shoot may be read before the screen shows (the machine may be busy): the reading
    // screen is checked whenever it shows.
    await page.waitForFunction(() => ["reading", "editor", "review"].includes(document.body.dataset.screen), null, { timeout: 60000 });
    if ((await shownScreen(page)) === "reading") {
      assert.equal(await page.locator(".grid48 span").count(), 48);
      await shot(page, "reading");
    }
    await page.waitForFunction(() => document.body.dataset.screen !== "reading", null, { timeout: 60000 });
    const state = await page.evaluate(async () => (await fetch("/api/state")).json());
    if (!state.hasAlbum) {
      const built = await page.evaluate(async (g) => (await fetch("/api/build", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ guidelines: g }) })).status, state.guidelines);
      assert.equal(built, 200);
      await page.reload();
    }
    await waitForScreen(page, "editor");
    // The reading screen named the album and its folder, and the library never showed between it
    // and the editor.
    if (state.hasAlbum) {
      const screens = await page.evaluate(() => window.__screens);
      const reading = screens.find((x) => x.name === "reading");
      assert.ok(reading, JSON.stringify(screens));
      assert.deepEqual(reading.reading, ["Lake wedding", shootFolder]);
      assert.deepEqual(screens.slice(screens.indexOf(reading)).map((x) => x.name).filter((n) => n !== "reading" && n !== ""), ["editor"], JSON.stringify(screens));
    }
    // The first album on an empty shelf is named in the header as any other.
    assert.equal(await page.locator(".editor .top .album-name").textContent(), "Lake wedding");
    // A new album opens on its first spread while its cover has nothing on it yet.
    const opened = await page.evaluate(async () => {
      const album = await (await fetch("/api/album")).json();
      const cover = album.spreads[0];
      return { blank: cover.kind === "cover" && !cover.design && !(cover.boxes ?? []).length && !(cover.texts ?? []).length, caption: document.querySelector(".canvas .caption")?.textContent };
    });
    assert.equal(opened.caption, opened.blank ? "Spread 1" : "Cover");
    await followedFaces();
    // The album opens on its cover; the first spread holds photos.
    await page.locator(".strip-item").nth(1).click();
    await page.waitForSelector(".stage .spread .box img");
    await page.waitForFunction(() => [...document.querySelectorAll(".stage .box img")].every((i) => i.complete && i.naturalWidth > 0), null, { timeout: 20000 });
    assert.ok((await page.locator(".strip-item").count()) > 1, "more than one spread");
    await shot(page, "editor");
    await page.keyboard.press("ArrowRight");
    await page.waitForSelector(".strip-item.on >> nth=0");
    assert.equal(await page.locator(".strip-item").nth(2).getAttribute("class"), "strip-item on");
    assert.equal(await page.locator(".canvas .caption").textContent(), "Spread 2");
  });

  // The editor's photos panel, history and the drags on the canvas, on an album of their own.
  await partStart("drags");

  await step("the photos panel sorts, filters, hides, stars and groups", async () => {
    const thumbs = page.locator(".photos .tray .thumb");
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 12);
    await page.locator('.photos select[name="sort"]').selectOption("name");
    await page.locator(".photos .direction").click();
    assert.equal(await page.locator(".photos .direction").textContent(), "Z to A");
    assert.equal(await thumbs.first().getAttribute("title"), "IMG_1011.jpg");
    const tall = await page.evaluate(async () => (await (await fetch("/api/photos")).json()).filter((p) => p.height > p.width).map((p) => p.name).sort());
    await page.getByRole("button", { name: "Filters" }).click();
    await page.locator('.filters [data-key="shape:portrait"]').click();
    await page.waitForFunction((n) => document.querySelectorAll(".photos .tray .thumb").length === n, tall.length);
    assert.deepEqual((await thumbs.evaluateAll((els) => els.map((e) => e.title))).sort(), tall);
    await page.locator('.filters [data-key="shape:portrait"]').click();
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 12);
    // Hidden photos leave the panel and come back only through their own filter.
    await thumbs.first().hover();
    await thumbs.first().locator(".mark.hide").click();
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 11);
    await page.locator('.filters [data-key="album:hidden"]').click();
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 1);
    await thumbs.first().hover();
    await thumbs.first().locator(".mark.hide").click();
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 0);
    await page.locator('.filters [data-key="album:hidden"]').click();
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 12);
    await thumbs.nth(1).hover();
    await thumbs.nth(1).locator(".mark.star").click();
    await page.waitForSelector(".photos .thumb.starred");
    // Kept per photo folder.
    const stars = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("tessavine.stars:")).map((k) => [k, JSON.parse(localStorage.getItem(k))]));
    assert.equal(stars.length, 1);
    assert.ok(stars[0][0].includes("Lake wedding 2026"), stars[0][0]);
    assert.deepEqual(stars[0][1], ["IMG_1010.jpg"]);
    await page.locator('.photos select[name="group"]').selectOption({ label: "New group…" });
    await page.fill('input[name="groupName"]', "Firsts");
    await page.fill('textarea[name="groupList"]', "img_1000, IMG_1001.CR2; nope");
    await saysAfter(page, () => page.getByRole("button", { name: "Make group" }).click(), "Found 2 of 3 names for the group “Firsts”.");
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 2);
    await shot(page, "editor-filters");
    await page.locator('.photos select[name="group"]').selectOption("");
    await page.getByRole("button", { name: "Hide filters" }).click();
  });

  await step("the history lists changes and takes the album back", async () => {
    await page.getByRole("tab", { name: "History" }).click();
    await page.waitForSelector(".history .hint, .history-empty");
    const spreads = await page.locator(".strip-item").count();
    await page.keyboard.press("b");
    await page.waitForFunction((n) => document.querySelectorAll(".strip-item").length === n + 1, spreads);
    await page.waitForFunction(() => document.querySelector(".history .step.now .label")?.textContent === "Added a spread");
    assert.equal(await page.locator(".history .step.now .time").textContent(), "Now");
    await page.keyboard.press("Control+z");
    await page.waitForFunction((n) => document.querySelectorAll(".strip-item").length === n, spreads);
    await page.waitForFunction(() => document.querySelector(".history .step.undone .label")?.textContent === "Added a spread");
    assert.doesNotMatch(await page.locator(".history").textContent(), /null|undefined/);
    await shot(page, "editor-history");
    await page.locator(".history .step.undone").first().click();
    await page.waitForFunction((n) => document.querySelectorAll(".strip-item").length === n + 1, spreads);
    await page.keyboard.press("Control+z");
    await page.waitForFunction((n) => document.querySelectorAll(".strip-item").length === n, spreads);
    await page.getByRole("tab", { name: "Photos" }).click();
  });

  await step("a short press picks a photo, a second crops it, a drag snaps and sends its area", async () => {
    const box = page.locator(".stage .spread .box").first();
    const r = await box.boundingBox();
    const cx = r.x + r.width / 2;
    const cy = r.y + r.height / 2;
    // The second press follows at once: waiting for the first one's handles on a busy machine
    // could let the 400 ms of a double press run out.
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 4, cy, { steps: 2 });
    await page.mouse.up();
    await page.mouse.click(cx, cy);
    await page.waitForSelector(".stage .box.cropping");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector(".stage .box.cropping"));
    // Picked by the first press, it keeps its handles.
    await page.waitForSelector(".stage .box.picked");
    await page.waitForSelector(".stage .handles .handle");
    // The area route belongs to the spread tools; here it answers with the album as it is.
    const sent = [];
    await page.route("**/api/spreads/*/area", async (route) => {
      sent.push(route.request().postDataJSON());
      route.fulfill({ json: await (await route.fetch({ url: new URL("/api/album", route.request().url()).href, method: "GET" })).json() });
    });
    // Towards the safe lines: within 3 pixels of them something must snap.
    const to = await page.evaluate(async () => {
      const album = await (await fetch("/api/album")).json();
      const el = document.querySelector(".stage .spread");
      const spread = album.spreads[Number(el.dataset.index)];
      const id = Number(document.querySelector(".stage .box.picked").dataset.photo);
      const a = spread.boxes.find((b) => b.photoId === id).area;
      const perInch = el.getBoundingClientRect().width / (2 * album.spec.pageWidth);
      const S = album.spec.safeZone;
      return { dx: (S - a.x) * perInch + 3, dy: (S - a.y) * perInch + 3 };
    });
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + to.dx, cy + to.dy, { steps: 8 });
    await page.waitForSelector(".stage .hints span.on");
    await shot(page, "editor-drag");
    await page.mouse.up();
    await page.waitForFunction(() => !document.querySelector(".stage.dragging"));
    for (let i = 0; i < 100 && sent.length === 0; i++) await page.waitForTimeout(50);
    assert.equal(sent.length, 1, "one area edit");
    const onLine = await page.evaluate(async (area) => {
      const { snapLines } = await import("/js/parts/canvas_aids.js");
      const album = await (await fetch("/api/album")).json();
      const spread = album.spreads[Number(document.querySelector(".stage .spread").dataset.index)];
      const others = spread.boxes.filter((b) => b.photoId !== area.photoId).map((b) => b.area);
      const lines = snapLines(album.spec, others);
      const a = area.area;
      const hit = (values, list) => values.some((v) => list.some((l) => Math.abs(v - l) < 1e-6));
      return [hit([a.x, a.x + a.width / 2, a.x + a.width], [...lines.x, ...lines.fold]), hit([a.y, a.y + a.height / 2, a.y + a.height], lines.y)];
    }, sent[0]);
    assert.deepEqual(onLine, [true, true]);
    await page.unroute("**/api/spreads/*/area");
  });

  await step("drags resize with the neighbours, move rows, send to the other page or spread, rearrange and move several", async () => {
    // The spread shown: two photos stacked on the left page and one on the right.
    const ids = await page.evaluate(async () => {
      const album = await (await fetch("/api/album")).json();
      const spread = album.spreads[Number(document.querySelector(".stage .spread").dataset.index)];
      const W = album.spec.pageWidth;
      const left = spread.boxes.filter((b) => b.area.x + b.area.width <= W).sort((a, b) => a.area.y - b.area.y);
      const right = spread.boxes.filter((b) => b.area.x >= W);
      return { top: left[0]?.photoId, bottom: left[1]?.photoId, right: right[0]?.photoId, count: spread.boxes.length, W, perInch: document.querySelector(".stage .spread").getBoundingClientRect().width / (2 * W) };
    });
    assert.ok(ids.top && ids.bottom && ids.right && ids.count === 3, JSON.stringify(ids));
    const centre = async (sel, fx = 0.5, fy = 0.5) => {
      // The canvas is drawn again after each answer: a box found just before may be gone.
      let r = null;
      for (let i = 0; i < 20 && !r; i++) r = await page.locator(sel).boundingBox().catch(() => null);
      return { x: r.x + r.width * fx, y: r.y + r.height * fy };
    };
    const photo = (id) => `.stage .box[data-photo="${id}"]`;
    const looks = () => page.evaluate(() => [...document.querySelectorAll(".stage .box")].map((b) => b.getAttribute("style")).join("|"));
    // The spread as the service holds it is what undo comes back to. The step before let go of a
    // photo whose answer may not be drawn yet (on a busy machine), and until then the canvas shows
    // it where it was let go: the picture taken now must be the service's.
    const held = await page.evaluate(async () => {
      const { boxPlace } = await import("/js/parts/spread.js");
      const album = await (await fetch("/api/album")).json();
      const spread = album.spreads[Number(document.querySelector(".stage .spread").dataset.index)];
      return spread.boxes.map((b) => [b.photoId, boxPlace(b.area, album.spec)]);
    });
    await page.waitForFunction(
      (places) =>
        places.every(([id, place]) => {
          const style = document.querySelector(`.stage .box[data-photo="${id}"]`)?.style;
          return !!style && Object.entries(place).every(([k, v]) => Math.abs(parseFloat(style[k]) - parseFloat(v)) < 0.002);
        }),
      held,
    );
    const before = await looks();
    // One edit by dragging: the request it sends, then back by undo to the spread as it was.
    const edit = async (route, drag, final = () => true) => {
      const ours = (r) => r.method() === "POST" && r.url().endsWith(route) && final(r.postDataJSON());
      const sent = page.waitForRequest(ours);
      const done = page.waitForResponse((r) => ours(r.request()));
      await drag();
      const [request, answer] = await Promise.all([sent, done]);
      const body = request.postDataJSON();
      assert.equal(answer.status(), 200, `${route} answered: ${await answer.text()}`);
      await page.waitForFunction(() => !document.querySelector(".stage.dragging"));
      await page.keyboard.press("Control+z");
      await page.waitForFunction((b) => [...document.querySelectorAll(".stage .box")].map((x) => x.getAttribute("style")).join("|") === b, before);
      return body;
    };
    const drag = async (from, to, { keys = [], after } = {}) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 6, from.y + 6, { steps: 2 });
      for (const k of keys) await page.keyboard.down(k);
      await page.mouse.move(to.x, to.y, { steps: 10 });
      await after?.();
      await page.mouse.up();
      for (const k of keys) await page.keyboard.up(k);
    };
    const pick = async (id) => {
      await page.mouse.click(...Object.values(await centre(photo(id))));
      await page.waitForSelector(`${photo(id)}.picked`);
      await page.waitForTimeout(450); // the next click on it is not a second click
    };

    // Resizing the top photo's bottom edge down: the photo under it gives way by as much.
    await pick(ids.top);
    // Far enough past the neighbour's gap line that 7 px of snapping cannot catch it, even on the
    // narrower canvas beside the tools panel.
    const grow = 0.6 * ids.perInch;
    const handle = await centre(".stage .handle.s");
    const resizedAreas = await edit("/areas", () => drag(handle, { x: handle.x, y: handle.y + grow }));
    const byId = Object.fromEntries(resizedAreas.areas.map((a) => [a.photoId, a.area]));
    assert.deepEqual(Object.keys(byId).map(Number).sort(), [ids.top, ids.bottom].sort());
    const album0 = await page.evaluate(async () => (await (await fetch("/api/album")).json()).spreads[Number(document.querySelector(".stage .spread").dataset.index)].boxes);
    const was = (id) => album0.find((b) => b.photoId === id).area;
    const grew = byId[ids.top].y + byId[ids.top].height - (was(ids.top).y + was(ids.top).height);
    assert.ok(grew > 0.2, `grew ${grew}`);
    assert.ok(Math.abs(byId[ids.bottom].y - was(ids.bottom).y - grew) < 1e-6, "the photo under it shrinks by as much");

    // Shift while moving the picked photo onto the one under it moves its row (an issue of its own
    // answers that route; here it answers with the album as it is).
    const rows = [];
    await page.route("**/api/spreads/*/move-row", async (route) => {
      rows.push(route.request().postDataJSON());
      route.fulfill({ json: await (await route.fetch({ url: new URL("/api/album", route.request().url()).href, method: "GET" })).json() });
    });
    await drag(await centre(photo(ids.top)), await centre(photo(ids.bottom)), {
      keys: ["Shift"],
      after: () => page.waitForFunction(() => document.querySelector(".stage .drag-tag")?.textContent === "↕ Row goes here"),
    });
    for (let i = 0; i < 100 && rows.length === 0; i++) await page.waitForTimeout(30);
    assert.deepEqual(rows, [{ photoId: ids.top, ontoId: ids.bottom }]);
    await page.unroute("**/api/spreads/*/move-row");
    await page.waitForFunction(() => !document.querySelector(".stage.dragging"));

    // Lifting the right photo onto the left page's paper moves it to that page.
    const paper = await centre(".stage .spread", 0.01, 0.5);
    const toPage = await edit("/to-page", async () =>
      drag(await centre(photo(ids.right)), paper, { after: () => page.waitForFunction(() => document.querySelector(".stage .drag-tag")?.textContent === "It goes on this page") }),
    );
    assert.deepEqual(toPage, { photoId: ids.right, page: "left" });

    // Onto a spread of the strip: it goes to that spread, on the page half under the pointer.
    const sent = await edit("/send", async () => drag(await centre(photo(ids.right)), await centre('.strip-item[data-index="3"] .spread', 0.75, 0.5)));
    assert.deepEqual(sent, { photoIds: [ids.right], to: 3, page: "right" });

    // Alt rearranges: the page makes room as the photo passes, and the order is kept on release.
    const previews = [];
    page.on("request", (r) => r.url().endsWith("/arrange") && r.postDataJSON()?.preview && previews.push(r.postDataJSON()));
    const arranged = await edit("/arrange", async () => {
      await drag(await centre(photo(ids.bottom)), await centre(photo(ids.top)), { keys: ["Alt"], after: () => page.waitForFunction(() => document.querySelector('.hints [data-hint="alt"].on')) });
    }, (body) => body.preview === false);
    assert.ok(previews.length >= 1, "a preview while dragging");
    assert.equal(arranged.preview, false);
    assert.equal(arranged.moved, ids.bottom);
    assert.deepEqual(arranged.order.indexOf(ids.bottom) < arranged.order.indexOf(ids.top), true);

    // Two picked photos move together by one offset.
    await page.keyboard.down("Shift");
    await page.mouse.click(...Object.values(await centre(photo(ids.right))));
    await page.keyboard.up("Shift");
    await page.waitForSelector(`${photo(ids.right)}.picked`);
    const start = await centre(photo(ids.top));
    const together = await edit("/areas", () => drag(start, { x: start.x - 0.3 * ids.perInch, y: start.y + 0.2 * ids.perInch }, { keys: ["Control"] }));
    const moved = together.areas.map((a) => [a.photoId, a.area.x - was(a.photoId).x, a.area.y - was(a.photoId).y]);
    assert.equal(moved.length, 2);
    assert.ok(Math.abs(moved[0][1] - moved[1][1]) < 1e-9 && Math.abs(moved[0][2] - moved[1][2]) < 1e-9, JSON.stringify(moved));
    await pick(ids.top);

    // Held at the spread's right side, a lifted photo turns the page; let go on a photo of the next
    // spread, the two swap across spreads.
    const swapped = page.waitForRequest((r) => r.method() === "POST" && r.url().endsWith("/swap"));
    const answered = page.waitForResponse((r) => r.request().method() === "POST" && r.url().endsWith("/swap"));
    const from = await centre(photo(ids.right));
    const sp = await page.locator(".stage .spread").boundingBox();
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 8, from.y + 8, { steps: 2 });
    await page.mouse.move(sp.x + sp.width + 10, sp.y + sp.height / 2, { steps: 6 });
    await page.waitForFunction(() => document.querySelector(".strip-item.on")?.dataset.index !== "2");
    // Away from the arrow the pages stop turning; on a busy machine they may have turned once more
    // before the pointer left it, so the photo goes to whichever spread shows.
    await page.mouse.move(sp.x + sp.width / 2, sp.y + sp.height / 2, { steps: 2 });
    const onto = await page.evaluate(async () => {
      const album = await (await fetch("/api/album")).json();
      const to = Number(document.querySelector(".strip-item.on").dataset.index);
      const b = album.spreads[to].boxes[0];
      const r = document.querySelector(".stage .spread").getBoundingClientRect();
      const W = album.spec.pageWidth;
      return { to, photoId: b.photoId, x: r.left + ((b.area.x + b.area.width / 2) / (2 * W)) * r.width, y: r.top + ((b.area.y + b.area.height / 2) / album.spec.pageHeight) * r.height };
    });
    assert.ok(onto.to > 2, "the page turned onwards");
    await page.mouse.move(onto.x, onto.y, { steps: 6 });
    await page.mouse.up();
    const [swapRequest, swapAnswer] = await Promise.all([swapped, answered]);
    assert.equal(swapAnswer.status(), 200, await swapAnswer.text());
    assert.deepEqual(swapRequest.postDataJSON(), { first: ids.right, second: onto.photoId, keepFrame: true, to: onto.to });
    await page.keyboard.press("Control+z");
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForFunction((b) => [...document.querySelectorAll(".stage .box")].map((x) => x.getAttribute("style")).join("|") === b, before);
    await pick(ids.top);
    // Album answers that came back after a newer one (they would have put an older album on screen).
    const dropped = await page.evaluate(async () => (await import("/js/album_view.js")).droppedAlbums());
    if (dropped) console.log(`  (${dropped} album answers came after newer ones and were not shown)`);
  });

  await step("texts picked with photos move along in the one multiple edit", async () => {
    const spreadNow = () =>
      page.evaluate(async () => {
        const album = await (await fetch("/api/album")).json();
        const el = document.querySelector(".stage .spread");
        const index = Number(el.dataset.index);
        const W = album.spec.pageWidth;
        return { index, W, H: album.spec.pageHeight, perInch: el.getBoundingClientRect().width / (2 * W), boxes: album.spreads[index].boxes, texts: album.spreads[index].texts ?? [] };
      });
    const was = await spreadNow();
    const left = was.boxes.filter((b) => b.area.x + b.area.width <= was.W).sort((a, b) => a.area.y - b.area.y);
    const right = was.boxes.find((b) => b.area.x >= was.W);
    assert.ok(left.length === 2 && right, JSON.stringify(was.boxes));
    // Words at the foot of the left page, clear of the photos' middles.
    const area = { x: 0.6, y: was.H - 1.1, width: 2.6, height: 0.7 };
    const textId = await page.evaluate(
      async ({ index, area }) => {
        const r = await fetch(`/api/spreads/${index}/texts`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ text: "Lake, June", area, font: "Gelasio", size: 18, colour: "#ffffff", align: "center" }) });
        const answer = await r.json();
        const { store } = await import("/js/store.js");
        store.set({ album: answer.album });
        return answer.textId;
      },
      { index: was.index, area },
    );
    const words = `.stage .words[data-text="${textId}"]`;
    await page.locator(words).waitFor();
    const middle = async (sel) => {
      const r = await page.locator(sel).boundingBox();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    };
    const photo = (id) => `.stage .box[data-photo="${id}"]`;
    // The top photo picked, then the right photo and the words added with Shift.
    await page.mouse.click(...Object.values(await middle(photo(left[0].photoId))));
    await page.waitForSelector(`${photo(left[0].photoId)}.picked`);
    await page.keyboard.down("Shift");
    await page.mouse.click(...Object.values(await middle(photo(right.photoId))));
    await page.waitForSelector(`${photo(right.photoId)}.picked`);
    await page.mouse.click(...Object.values(await middle(words)));
    await page.keyboard.up("Shift");
    await page.waitForSelector(`${words}.picked`);
    await shot(page, "editor-words");

    const sent = page.waitForRequest((r) => r.method() === "POST" && r.url().endsWith("/areas"));
    const answered = page.waitForResponse((r) => r.request().method() === "POST" && r.url().endsWith("/areas"));
    const from = await middle(photo(left[0].photoId));
    const to = { x: from.x - 0.3 * was.perInch, y: from.y + 0.2 * was.perInch };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 6, from.y + 6, { steps: 2 });
    await page.keyboard.down("Control"); // no snapping: the offset is the pointer's
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await page.keyboard.up("Control");
    const [request, answer] = await Promise.all([sent, answered]);
    assert.equal(answer.status(), 200, await answer.text());
    const body = request.postDataJSON();
    const areaOf = (list, key, id) => list.find((a) => a[key] === id).area;
    assert.deepEqual(
      body.areas.map((a) => (a.textId ? `text ${a.textId}` : `photo ${a.photoId}`)).sort(),
      [`photo ${left[0].photoId}`, `photo ${right.photoId}`, `text ${textId}`].sort(),
    );
    const offsets = body.areas.map((a) => {
      const before = a.textId ? area : areaOf(was.boxes, "photoId", a.photoId);
      return [a.area.x - before.x, a.area.y - before.y, a.area.width - before.width];
    });
    for (const o of offsets) assert.ok(Math.abs(o[0] - offsets[0][0]) < 1e-9 && Math.abs(o[1] - offsets[0][1]) < 1e-9 && o[2] === 0, JSON.stringify(offsets));
    assert.ok(offsets[0][0] < -0.2 && offsets[0][1] > 0.1, JSON.stringify(offsets));
    // The album the service keeps, and the canvas that draws it, have the words where they went.
    const after = await spreadNow();
    const moved = after.texts.find((t) => t.id === textId).area;
    assert.ok(Math.abs(moved.x - (area.x + offsets[0][0])) < 1e-9 && Math.abs(moved.y - (area.y + offsets[0][1])) < 1e-9, JSON.stringify(moved));
    await page.waitForFunction(
      ({ sel, left }) => Math.abs(parseFloat(document.querySelector(sel)?.style.left) - left) < 0.001 && !document.querySelector(".stage.dragging"),
      { sel: words, left: (100 * moved.x) / (2 * was.W) },
    );
    // Back as it was: the move and the words undone.
    await page.keyboard.press("Control+z");
    await page.waitForFunction((sel) => document.querySelector(sel)?.classList.contains("words"), words);
    await page.keyboard.press("Control+z");
    await page.waitForFunction((sel) => !document.querySelector(sel), words);
    assert.deepEqual((await spreadNow()).boxes.map((b) => b.area), was.boxes.map((b) => b.area));
  });

  // The frame of the page around the open album.
  await partStart("frame");

  await step("the shortcuts window lists every action by group", async () => {
    await page.keyboard.press("Control+Slash");
    const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await dialog.waitFor();
    assert.equal(await dialog.locator("h3").count(), 7);
    assert.equal(await dialog.locator(".shortcut").count(), 56);
    await shot(page, "shortcuts");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  await step("photo files dropped on the window join the album", async () => {
    const more = join(work, "More photos");
    await makeShoot(page, more, 1, 2000);
    const drop = (paths) => page.evaluate((p) => window.dispatchEvent(new CustomEvent("tessavine:photos-dropped", { detail: p })), paths);
    await saysAfter(page, () => drop([join(shootFolder, "IMG_1000.jpg")]), "1 photo was in the album already.");
    await saysAfter(page, () => drop([join(more, "IMG_2000.jpg")]), "1 photo added.");
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 13);
    // Until the added photo's faces are found the service takes no more photos.
    await passesEnded(page);
    // A photo cut short on its way is named in the editor's note, apart from the short message.
    await makeShoot(page, more, 1, 2002);
    writeFileSync(join(more, "IMG_2001.jpg"), readFileSync(join(more, "IMG_2000.jpg")).subarray(0, 3000));
    await saysAfter(page, () => drop([join(more, "IMG_2001.jpg"), join(more, "IMG_2002.jpg")]), "1 photo added.");
    await page.waitForFunction(() => document.querySelectorAll(".photos .tray .thumb").length === 14);
    const note = page.locator(".editor .left-out-note");
    assert.equal(await note.locator("span").textContent(), "1 file could not be read as a photo and was left out: IMG_2001.jpg.");
    await note.getByRole("button", { name: "Close this note" }).click();
    await note.waitFor({ state: "hidden" });
  });

  await step("dropped files that add nothing say so", async () => {
    await page.route("**/api/album/add-photos", (route) => route.fulfill({ json: { shootKey: "", added: 0, already: 0, notPhoto: 0 } }));
    await saysAfter(
      page,
      () => page.evaluate(() => window.dispatchEvent(new CustomEvent("tessavine:photos-dropped", { detail: ["/nowhere/IMG_1000.jpg"] }))),
      "No new photos to add.",
    );
  });

  await step("the editor's header keeps one line with a long album name, at the window's least width and at 1280", async () => {
    const long = "Anna & Tom: the wedding at the lake house, with the whole family and every friend";
    await page.evaluate(async (name) => {
      const { store } = await import("/js/store.js");
      const s = store.get();
      window.__kept = { projects: s.projects, projectId: s.projectId };
      const id = s.projectId || "album-under-test";
      store.set({ projectId: id, projects: [{ ...(s.projects?.find((p) => p.id === id) ?? { id }), name }] });
    }, long);
    const size = page.viewportSize();
    for (const [width, height] of [[1100, 700], [1280, 800]]) {
      await page.setViewportSize({ width, height });
      await shot(page, `editor-long-name-${width}`);
      const header = await page.evaluate(() => {
        const name = document.querySelector(".top .album-name");
        const shown = (text) => [...document.querySelectorAll(".top > button")].some((b) => b.textContent.trim() === text && b.getClientRects().length > 0);
        return { shortened: name.scrollWidth > name.clientWidth && name.clientWidth > 0, send: shown("Send to client"), back: shown("‹ All albums"), pageWidth: document.documentElement.scrollWidth };
      });
      assert.deepEqual(header, { shortened: true, send: true, back: true, pageWidth: width }, `at ${width}`);
    }
    await page.setViewportSize(size);
    await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      store.set(window.__kept);
    });
  });

  await step("the close dialog asks and then closes through the service", async () => {
    let closed = 0;
    await page.route("**/api/window/close", (route) => {
      closed++;
      route.fulfill({ status: 204 });
    });
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:close-asked")));
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:close-asked")));
    assert.equal(await page.getByRole("dialog").count(), 1);
    assert.equal(await page.getByRole("dialog").locator("h2").textContent(), "Close Tessavine?");
    assert.equal(await page.getByRole("dialog").locator("p").textContent(), "Your work has been saved.");
    await shot(page, "close-dialog");
    await page.getByRole("button", { name: "Close" }).click();
    await page.waitForFunction(() => !document.querySelector(".dialog-back"));
    assert.equal(closed, 1);
  });

  await step("a 401 while signed in returns to sign-in", async () => {
    await page.evaluate(() => fetch("/api/account/logout", { method: "POST" }));
    await page.evaluate(() => import("/js/api.js").then((m) => m.api.state().catch(() => {})));
    await waitForScreen(page, "signin");
    await page.waitForSelector('form[data-form="login"]');
    await shots(page, "signin");
  });

  await step("signing in again goes straight back to the open album", async () => {
    await page.fill('input[name="email"]', "mara@lind.example");
    await page.fill('input[name="password"]', "wrong password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.waitForFunction(() => document.querySelector(".problem")?.textContent !== "");
    assert.notEqual(await shownScreen(page), "library");
    await page.fill('input[name="password"]', "a long secret 7");
    await page.getByRole("button", { name: "Sign in" }).click();
    await waitForScreen(page, "editor");
  });

  await step("the light theme", async () => {
    await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
    await shot(page, "editor-light");
  });
  await step("the editor at 1920×1080 in the dark and light themes", async () => {
    await page.setViewportSize({ width: 1920, height: 1080 });
    for (const theme of ["", "light"]) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      const name = theme || "dark";
      await shot(page, `editor-1920-${name}`);
      await page.getByRole("tab", { name: "History" }).click();
      await shot(page, `editor-history-1920-${name}`);
      await page.getByRole("tab", { name: "Photos" }).click();
      await page.keyboard.press("Control+Slash");
      await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
      await shot(page, `shortcuts-1920-${name}`);
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor({ state: "detached" });
    }
  });
  // The editor's tools, one module of steps for each topic under steps/, then the canvas against
  // the print; each leaves the editor as it found it (spread 2 shown, nothing picked, no dialog
  // open, the album as before).
  for (const g of Object.keys(stepModules)) {
    await partStart(g);
    if (part !== "all" && part !== g) continue;
    for (const name of process.env.WEB_STEPS?.split(",") ?? stepModules[g]) {
      const { default: run } = await import(`./steps/${name}.mjs`);
      await run({ page, step, shot, shots, waitForScreen, waitForAnswer, passesEnded, saysAfter, statusMark, saidSince, work, shootFolder, assert, shotsFolder, makeShoot });
    }
  }
  // The library, from the editor at 1920×1080 as the walk leaves it.
  await partStart("library", { wide: true });

  await step("back to the library, the album on its shelf, and open again", async () => {
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    await page.waitForSelector(".book .cover.pictured");
    await page.waitForFunction(() => [...document.querySelectorAll(".book img")].every((i) => i.complete && i.naturalWidth > 0));
    for (const theme of ["", "light"]) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      await shot(page, `library-albums-1920-${theme || "dark"}`);
    }
    await page.evaluate(() => (document.documentElement.dataset.theme = ""));
    await page.locator(".book").first().click();
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread");
  });

  // The library's own controls, against the real service; only what it cannot do without the
  // online service (placing an order) is answered here.
  const books = page.locator(".library .shelf .book");
  const albumActions = async (album, action) => {
    await page.locator(`.library .book[data-id="${album.id}"]`).getByRole("button", { name: `Actions for ${album.name}`, exact: true }).click();
    const { role = "menuitem", name: label = action } = typeof action === "string" ? {} : action;
    await page.getByRole("menu").getByRole(role, { name: label, exact: true }).click();
  };
  const listed = () => page.evaluate(async () => (await fetch("/api/projects")).json());
  // The library's views at both sizes in both themes.
  const shotsLight = async (name) => {
    await shots(page, name);
    await page.evaluate(() => (document.documentElement.dataset.theme = "light"));
    await shot(page, `${name}-light`);
    await page.evaluate(() => (document.documentElement.dataset.theme = ""));
  };
  const coversLoaded = () => page.waitForFunction(() => [...document.querySelectorAll(".book img")].every((i) => i.complete), null, { timeout: 20000 });

  await step("the library renames and duplicates albums, filters them by status and shows them in pages", async () => {
    // Albums kept online are offered: this service has no online space, so its list is answered
    // here; the restore is the service's own, which tells that the space cannot be reached.
    await page.route("**/api/cloud-albums", (route) =>
      route.fulfill({ json: { reached: true, coming: 0, waiting: 2, total: 0, albums: [{ id: "a", name: "Mia" }, { id: "b", name: "Noor" }] } }),
    );
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    await books.first().waitFor();
    const offer = page.locator("#cloud-albums .cloud-line");
    await offer.getByText("2 albums are kept online but not on this computer (Mia, Noor).").waitFor();
    await page.unroute("**/api/cloud-albums");
    await saysAfter(page, () => offer.getByRole("button", { name: "Bring them back" }).click(), "Your online albums could not be reached.");
    await offer.waitFor({ state: "detached" });  // asked again: the real list reaches nothing
    const [first] = await listed();
    await saysAfter(page, () => albumActions(first, "Duplicate"), `“${first.name} (copy)” is on your shelf.`);
    assert.equal(await books.count(), 2);

    // Renaming: a blank name is refused in the dialog; the new names are searchable at once.
    await albumActions(first, "Rename…");
    const rename = page.getByRole("dialog", { name: "Rename album" });
    await rename.locator('input[name="name"]').fill("   ");
    await rename.getByRole("button", { name: "Rename" }).click();
    assert.equal(await rename.locator(".problem").textContent(), "Give the album a name.");
    await rename.locator('input[name="name"]').fill("Lake wedding · Anna & Tom");
    await rename.locator('input[name="client"]').fill("Anna Berg");
    await rename.getByRole("button", { name: "Rename" }).click();
    await rename.waitFor({ state: "detached" });
    const renamed = (await listed()).find((a) => a.id === first.id);
    assert.deepEqual([renamed.name, renamed.client], ["Lake wedding · Anna & Tom", "Anna Berg"]);
    await page.locator(".library .search").fill("anna BERG");
    await page.waitForFunction(() => document.querySelectorAll(".library .shelf .book").length === 1);
    assert.equal(await books.first().locator(".book-name").textContent(), "Lake wedding · Anna & Tom");
    await page.locator(".library .search").fill("");

    // Enough albums for two pages, made by the real route from the copy.
    const copy = (await listed()).find((a) => a.id !== first.id);
    await timed("24 duplicates", page.evaluate(async (id) => {
      for (let i = 0; i < 24; i++) await fetch(`/api/projects/${id}/duplicate`, { method: "POST" });
      await (await import("/js/library.js")).loadAlbums();
    }, copy.id));
    await page.waitForFunction(() => document.querySelector(".library .page-of")?.textContent === "Page 1 of 2");
    assert.equal(await books.count(), 24);
    await page.getByRole("button", { name: "Next", exact: true }).click();
    await page.waitForFunction(() => document.querySelector(".library .page-of")?.textContent === "Page 2 of 2");
    assert.equal(await books.count(), 2);
    await page.getByRole("button", { name: "Previous", exact: true }).click();
    await page.waitForFunction(() => document.querySelector(".library .page-of")?.textContent === "Page 1 of 2");

    // Every album is still being designed: that filter keeps all, another keeps none.
    await page.locator('.status-filters [data-status="approved"]').click();
    await page.getByText("No album is marked “Approved” right now.").waitFor();
    await page.locator('.status-filters [data-status="designing"]').click();
    await page.waitForFunction(() => document.querySelector(".library .page-of")?.textContent === "Page 1 of 2");
    assert.equal(await page.locator('.status-filters [data-status="designing"] .count').textContent(), "26");
    await page.locator('.status-filters [data-status=""]').click();
    await timed("covers", coversLoaded());
    assert.doesNotMatch(await page.locator(".screen.library").textContent(), /null|undefined|NaN/);
    await timed("shelf shots", shotsLight("library-shelf"));
    // The menu opens over the book without opening the album.
    await books.first().locator(".book-menu").click();
    await page.getByRole("menu").waitFor();
    await shot(page, "library-menu");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Move to Recently deleted");
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached" });
    assert.equal(await shownScreen(page), "library");
  });

  await step("albums go to Recently deleted, come back, and are deleted for good after asking", async () => {
    const copies = (await listed()).filter((a) => a.name.endsWith("(copy)"));
    const [kept, gone] = [copies[0], copies[1]];
    for (const a of [kept, gone]) {
      const before = (await listed()).length;
      await saysAfter(page, () => albumActions(a, "Move to Recently deleted"), `“${a.name}” is in Recently deleted for 30 days.`);
      await waitForAnswer(page, async (n) => (await (await fetch("/api/projects")).json()).length === n, before - 1);
    }
    assert.equal((await listed()).length, 24);
    await page.getByRole("button", { name: "Recently deleted" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".library .deleted-row").length === 2);
    assert.deepEqual(await page.locator(".deleted-row .days-left").allTextContents(), ["30 days left", "30 days left"]);
    assert.doesNotMatch(await page.locator(".screen.library").textContent(), /null|undefined|NaN/);
    await shotsLight("library-deleted");
    await saysAfter(page, () => page.locator(`.deleted-row[data-id="${kept.id}"]`).getByRole("button", { name: "Restore" }).click(), `“${kept.name}” is back on your shelf.`);
    await page.waitForFunction(() => document.querySelectorAll(".library .deleted-row").length === 1);
    await page.locator(`.deleted-row[data-id="${gone.id}"]`).getByRole("button", { name: "Delete now" }).click();
    const confirm = page.getByRole("dialog", { name: `Delete “${gone.name}” for good?` });
    await confirm.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await page.locator(".library .deleted-row").count(), 1);
    await page.locator(`.deleted-row[data-id="${gone.id}"]`).getByRole("button", { name: "Delete now" }).click();
    await confirm.getByRole("button", { name: "Delete now" }).click();
    await page.getByText("Nothing in Recently deleted").waitFor();
    const ids = (await listed()).map((a) => a.id);
    assert.ok(ids.includes(kept.id) && !ids.includes(gone.id));
    assert.deepEqual(await page.evaluate(async () => (await fetch("/api/projects/deleted")).json()), []);
    await page.getByRole("button", { name: "Back to your albums" }).click();
    await page.waitForFunction(() => document.querySelector(".library .page-of")?.textContent === "Page 1 of 2");
  });

  // An album's own actions on the shelf. On an album of its own, the part starts on the library
  // with the album renamed as the library's steps leave it.
  group = "albums";
  if (part === "albums") {
    await step("an album made through the service, renamed, on the shelf", async () => {
      await albumMade();
      const [album] = await listed();
      const renamed = await page.evaluate(async (id) => (await fetch(`/api/projects/${id}/rename`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ name: "Lake wedding · Anna & Tom", client: "Anna Berg" }) })).status, album.id);
      assert.equal(renamed, 200);
      await page.getByRole("button", { name: "Albums" }).click();
      await waitForScreen(page, "library");
      await books.first().waitFor();
    });
  }

  await step("an album's client link, its sync switch and the design service from its menu", async () => {
    const [album] = await listed();
    await albumActions(album, "Client link…");
    const link = page.getByRole("dialog", { name: "Client link" });
    await link.getByText(`“${album.name}” has no client link yet.`, { exact: false }).waitFor();
    await link.getByRole("button", { name: "Done" }).click();
    await link.waitFor({ state: "detached" });

    // The sync switch goes through the service's own route, on and then off again, and the
    // library keeps what it was set to.
    const storedSync = () =>
      page.evaluate(async (id) => (await (await fetch("/api/projects")).json()).find((a) => a.id === id)?.sync ?? "", album.id);
    await saysAfter(page, () => albumActions(album, { role: "menuitemcheckbox", name: "Keep synced online" }), `“${album.name}” syncs online.`);
    await books.first().locator(".synced").waitFor();
    assert.equal(await storedSync(), "on");
    await saysAfter(page, () => albumActions(album, { role: "menuitemcheckbox", name: "Keep synced online" }), `“${album.name}” no longer syncs online.`);
    await books.first().locator(".synced").waitFor({ state: "detached" });
    assert.equal(await storedSync(), "off");

    // An order for the design service, placed through the real route with web_serve's stand-in of
    // the online studio switched on for it.
    await page.evaluate(() => fetch("/test/online", { method: "POST", body: JSON.stringify({ on: true }) }));
    const orders = [];
    const placing = (request) => request.url().endsWith("/api/orders") && request.method() === "POST" && orders.push(request.postDataJSON());
    page.on("request", placing);
    await albumActions(album, "Have our designers design it…");
    const order = page.getByRole("dialog", { name: "Have our designers design it" });
    await order.locator('textarea[name="notes"]').fill("The first dance on the opening spread.");
    await order.locator('input[name="spreads"]').fill("12");
    await shot(page, "library-order");
    await order.getByRole("button", { name: "Send the order" }).click();
    await order.waitFor({ state: "detached" });
    assert.deepEqual(orders, [{ kind: "design", source: "album", projectId: album.id, notes: "The first dance on the opening spread.", spreads: 12 }]);
    // The upload is followed through the real progress route until it ends.
    await page.getByText("(order TV-48", { exact: false }).waitFor({ timeout: 60000 });
    page.off("request", placing);
    await page.evaluate(() => fetch("/test/online", { method: "POST", body: JSON.stringify({ on: false }) }));

    // A design that came back is opened from the menu; the service has none for this album.
    // The design refresh answers the list too, and a load begun while the order was followed may ask
    // it after this one: both answers carry the returned design.
    const designBack = (route) =>
      settled(async () => {
        const response = await route.fetch();
        if (!response.ok()) return route.fulfill({ response });
        const answer = await response.json();
        const back = (list) => list.map((a) => (a.id === album.id ? { ...a, design: "review" } : a));
        await route.fulfill({ json: Array.isArray(answer) ? back(answer) : { ...answer, projects: back(answer?.projects ?? []) } });
      });
    await page.route("**/api/projects", designBack);
    await page.route("**/api/designs/refresh", designBack);
    await page.evaluate(async () => (await import("/js/library.js")).loadAlbums());
    await books.first().locator(".badge.ready").waitFor();
    await saysAfter(page, () => albumActions(album, "Open our designers' design"), "There's no design for this album.");
    await page.unroute("**/api/projects");
    await page.unroute("**/api/designs/refresh");
    await page.evaluate(async () => (await import("/js/library.js")).loadAlbums());
    assert.equal(await shownScreen(page), "library");
  });

  await step("a copy at another size opens in place of the album, which stays as it was", async () => {
    const before = await listed();
    const album = before.find((a) => a.name === "Lake wedding · Anna & Tom");
    // The oldest album stands on the last page; the search finds it.
    await page.locator(".library .search").fill("Anna Berg");
    await albumActions(album, "Copy at another size…");
    await page.locator(".library .search").fill("");
    const dialog = page.getByRole("dialog", { name: "Copy at another size" });
    await dialog.locator('select[name="sizeName"]').selectOption("10x8");
    await saysAfter(
      page,
      () => dialog.getByRole("button", { name: "Make the copy" }).click(),
      /^The 10x8 copy is open: \d+ spreads? laid out again for the new shape\. “Lake wedding · Anna & Tom” is unchanged\.$/,
      { timeout: 60000 },
    );
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread");
    const after = await listed();
    const copy = after.find((a) => !before.some((b) => b.id === a.id));
    assert.equal(copy.name, "Lake wedding · Anna & Tom (copy)");
    assert.match(copy.sizeName, /^10[x×]8$/);
    const now = await page.evaluate(async () => [(await (await fetch("/api/state")).json()).projectId, (await (await fetch("/api/album")).json()).spec]);
    assert.equal(now[0], copy.id);
    assert.deepEqual([now[1].pageWidth, now[1].pageHeight], [10, 8]);
    assert.equal(after.find((a) => a.id === album.id).sizeName, album.sizeName);
    await page.setViewportSize({ width: 1920, height: 1080 });
  });

  // The new-album dialog's sources and fields, and the reading screen, over the open album.
  await partStart("dialogs", { wide: true });
  if (part === "all" || part === "dialogs") {
    const { default: run } = await import("./steps/webdialogs.mjs");
    await run({ page, step, shot, waitForScreen, assert });
  }

  // The stand-in selection service of web_serve: what it lists, links handed as a second launch
  // hands them, and the connection made as the browser would make it.
  const testCall = (path, method, body) => page.evaluate(([p, m, b]) => fetch(p, { method: m, body: JSON.stringify(b) }).then((r) => r.status), [path, method, body]);
  const pendingNow = () => page.evaluate(async () => (await fetch("/api/selection/pending")).json());
  const connectGalvoren = async () => {
    assert.equal(await page.evaluate(() => fetch("/api/galvoren/connect", { method: "POST" }).then((r) => r.status)), 200);
    const opened = await page.evaluate(async () => (await fetch("/test/opened")).json());
    const state = new URL(opened.at(-1)).searchParams.get("state");
    assert.equal(await testCall("/test/link", "POST", { link: `tessavine://connected?code=c&state=${state}` }), 204);
    await waitForAnswer(page, async () => (await (await fetch("/api/galvoren")).json()).connected, null, { timeout: 20000 });
  };

  await step("a client's selection opens the new-album dialog and finds its folder", async () => {
    // The shoot's photos, listed by the stand-in service with their sizes; this folder's volume
    // is made to refuse hard links, so the photos are copied once the photographer agrees.
    const { readdirSync, statSync } = await import("node:fs");
    const names = readdirSync(shootFolder).filter((n) => /\.jpe?g$/i.test(n)).sort();
    const photos = names.map((name) => ({ name, size: statSync(join(shootFolder, name)).size }));
    assert.equal(await testCall("/test/galvoren", "PUT", { name: "Anna's picks", gallery: "Anna & Tom · Wedding", photos }), 204);
    assert.equal(await testCall("/test/links", "POST", { refuse: true }), 204);
    await connectGalvoren();
    assert.equal(await testCall("/test/link", "POST", { link: "tessavine://selection/0123456789abcdef01234567" }), 204);
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "ready", null, { timeout: 20000 });
    const uses = [];
    const using = (request) => request.url().endsWith("/api/selection/use") && uses.push(request.postDataJSON());
    page.on("request", using);
    await page.route("**/api/folder/choose", (route) => route.fulfill({ json: { folder: shootFolder } }));
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    const dialog = page.getByRole("dialog", { name: "Selection from Galvoren" });
    await dialog.waitFor();
    assert.equal(await dialog.locator(".selection .lead").textContent(), `Anna's picks · Anna & Tom · Wedding · ${names.length} photos`);
    await dialog.getByRole("button", { name: "Choose folder" }).click();
    await page.getByRole("dialog", { name: "Copy the photos?" }).waitFor();
    await page.getByRole("button", { name: "Copy", exact: true }).click();
    await dialog.locator(".peek img").first().waitFor();
    assert.deepEqual(uses, [{ folder: shootFolder, allowCopy: false }, { folder: shootFolder, allowCopy: true }]);
    assert.equal(await dialog.locator('input[name="name"]').inputValue(), "Anna's picks");
    await page.waitForFunction(() => [...document.querySelectorAll(".new-album .peek img")].every((i) => i.complete && i.naturalWidth > 0), null, { timeout: 20000 });
    await shot(page, "new-album-selection");
    // Every photo found: the service let the selection go once its folder was made.
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "", null, { timeout: 20000 });
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    page.off("request", using);
    await page.unroute("**/api/folder/choose");
    assert.equal(await testCall("/test/links", "POST", { refuse: false }), 204);
    await page.evaluate(() => fetch("/api/galvoren/disconnect", { method: "POST" }));
  });

  // The new-album dialog opened the way the library's button opens it.
  const openNewAlbum = (folder) => page.evaluate((f) => import("/js/parts/new_album_dialog.js").then((m) => m.openNewAlbumDialog({ folder: f })), folder);

  await step("the new-album dialog offers a folder, or a client's selection when the selection service is connected", async () => {
    // The real routes: not connected, then connected through the stand-in selection service.
    let chosen = 0;
    const choosing = (request) => request.url().endsWith("/api/galvoren/choose") && chosen++;
    page.on("request", choosing);
    const dialog = page.getByRole("dialog", { name: "New album" });
    const sources = () => dialog.locator(".source button").evaluateAll((els) => els.map((e) => (e.querySelector(".way") ?? e).textContent));
    const openKnowing = async () => {
      const known = page.waitForResponse((r) => r.url().endsWith("/api/galvoren"));
      await openNewAlbum("");
      await known;
      await dialog.locator(".source button").first().waitFor();
    };
    await openKnowing();
    assert.deepEqual(await sources(), ["Choose the folder with your photos"]);
    // With albums on the shelf (the library spells their sizes its own way) each size is offered
    // once, in the list's own spelling.
    const { pageOf } = await import("../../web/js/parts/new_album.js");
    const sizes = await page.evaluate(() => import("/js/parts/new_album_dialog.js").then((d) => d.sizes));
    const offered = await dialog.locator('select[name="sizeName"] option').evaluateAll((els) => els.map((e) => e.value));
    const pages = offered.map((n) => JSON.stringify(pageOf(n)));
    assert.equal(new Set(pages).size, pages.length, `one entry a size: ${offered.join(", ")}`);
    assert.ok(sizes.includes(await dialog.locator('select[name="sizeName"]').inputValue()), await dialog.locator('select[name="sizeName"]').inputValue());
    await dialog.getByRole("button", { name: "Cancel" }).click();

    await connectGalvoren();
    await openKnowing();
    await dialog.getByRole("button", { name: "From Galvoren" }).waitFor();
    assert.deepEqual(await sources(), ["From a folder", "From Galvoren"]);
    await shots(page, "new-album-sources");
    // Choosing on the service's page closes the dialog; the selection comes back as a dialog of its own.
    await dialog.getByRole("button", { name: "From Galvoren" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(chosen, 1);

    // A refusal is said in the dialog, which stays: disconnected behind the dialog's back.
    await openKnowing();
    await page.evaluate(() => fetch("/api/galvoren/disconnect", { method: "POST" }));
    await dialog.getByRole("button", { name: "From Galvoren" }).click();
    await dialog.locator(".problem", { hasText: "Connect Galvoren in Settings › Integrations first." }).waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(chosen, 2);
    page.off("request", choosing);
  });

  await step("a client's selection downloads into its own folder under the albums folder", async () => {
    const { existsSync, readFileSync } = await import("node:fs");
    const photos = ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"].map((name) => ({ name, bytes: `bytes of ${name}` }));
    assert.equal(await testCall("/test/galvoren", "PUT", { name: "Smiths", gallery: "Weddings", photos }), 204);
    await connectGalvoren();
    assert.equal(await testCall("/test/link", "POST", { link: "tessavine://selection/0123456789abcdef01234567" }), 204);
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "ready", null, { timeout: 20000 });
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    const dialog = page.getByRole("dialog", { name: "Selection from Galvoren" });
    await dialog.getByRole("button", { name: /^Download from Galvoren \(3 photos/ }).click();
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).download.state === "done", null, { timeout: 20000 });
    const done = (await pendingNow()).download;
    assert.deepEqual([done.state, done.done, done.total], ["done", 3, 3]);
    assert.ok(done.folder.endsWith(join("Tessavine", "Galvoren", "Weddings - Smiths")), done.folder);
    for (const p of photos) assert.equal(readFileSync(join(done.folder, p.name), "utf8"), p.bytes);
    assert.ok(!existsSync(join(done.folder, ".tessavine-selection")));
    // The desktop's word that it ended: the dialog takes the download's folder.
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    // The dialog lets the selection go as it closes, without waiting for the answer.
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "", null, { timeout: 20000 });
    await page.evaluate(() => fetch("/api/galvoren/disconnect", { method: "POST" }));
  });

  await step("a selection waiting for the connection asks to connect, then opens", async () => {
    // The real routes against web_serve's stand-in selection service: a selection link arrives
    // as a second launch hands it, the connection page's address is read back from the opener,
    // and the approval comes back as the browser would send it.
    const test = (path, method, body) => page.evaluate(([p, m, b]) => fetch(p, { method: m, body: JSON.stringify(b) }).then((r) => r.status), [path, method, body]);
    const photos = Array.from({ length: 12 }, (_, i) => ({ name: `IMG_${100 + i}.jpg`, bytes: "x".repeat(1000) }));
    assert.equal(await test("/test/galvoren", "PUT", { name: "Anna's picks", gallery: "Anna & Tom · Wedding", photos }), 204);
    assert.equal(await test("/test/link", "POST", { link: "tessavine://selection/0123456789abcdef01234567" }), 204);
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    const dialog = page.getByRole("dialog", { name: "Selection from Galvoren" });
    const openedBefore = (await page.evaluate(async () => (await fetch("/test/opened")).json())).length;
    await dialog.getByRole("button", { name: "Connect Galvoren" }).click();
    await dialog.getByText("Approve the connection in your browser.", { exact: false }).waitFor();
    const opened = await page.evaluate(async () => (await fetch("/test/opened")).json());
    assert.equal(opened.length, openedBefore + 1);
    const page_ = new URL(opened.at(-1));
    assert.equal(page_.pathname, "/optimizations/integrations");
    assert.deepEqual([...page_.searchParams.keys()], ["challenge", "device", "state"]);
    // Approved in the browser: the service swaps the code, fetches the selection and the page is told.
    assert.equal(await test("/test/link", "POST", { link: `tessavine://connected?code=c&state=${page_.searchParams.get("state")}` }), 204);
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "ready", null, { timeout: 20000 });
    await page.evaluate(() => window.dispatchEvent(new Event("tessavine:selection")));
    await dialog.locator(".selection .lead", { hasText: "Anna's picks" }).waitFor();
    assert.equal(await dialog.locator(".selection .lead").textContent(), "Anna's picks · Anna & Tom · Wedding · 12 photos");
    assert.equal(await page.getByRole("dialog").count(), 1, "one dialog for the one selection");
    const connection = await page.evaluate(async () => (await fetch("/api/galvoren")).json());
    assert.equal(connection.connected, true);
    assert.equal(connection.account, "Lind Photography");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    // The dialog lets the selection go as it closes, without waiting for the answer.
    await waitForAnswer(page, async () => (await (await fetch("/api/selection/pending")).json()).state === "", null, { timeout: 20000 });
    // Later steps start from no connection.
    await page.evaluate(() => fetch("/api/galvoren/disconnect", { method: "POST" }));
  });

  await step("the new-album dialog keeps the caret where the photographer types", async () => {
    // The fit check is held back until the test lets it go, so that its answer lands mid-typing.
    let hold = null;
    const held = () => {
      let release;
      const p = new Promise((r) => (release = r));
      return { p, release };
    };
    await page.route("**/api/folder/peek", async (route) => {
      if (hold) await hold.p;
      route.continue();
    });
    const dialog = page.getByRole("dialog", { name: "New album" });
    const idle = () => page.waitForFunction(() => document.querySelector(".new-album") && !document.querySelector(".dialog-back[data-asking]"));
    const peekAnswer = () => page.waitForResponse((r) => r.url().endsWith("/api/folder/peek"));
    const firstPeek = page.waitForRequest((r) => r.url().endsWith("/api/folder/peek"));
    await openNewAlbum(shootFolder);
    // The fit check asks with the size as the list spells it.
    const sizes = await page.evaluate(() => import("/js/parts/new_album_dialog.js").then((d) => d.sizes));
    assert.ok(sizes.includes((await firstPeek).postDataJSON().sizeName), (await firstPeek).postDataJSON().sizeName);
    await page.waitForFunction(() => Number(document.querySelector('.new-album input[name="spreads"]')?.value) > 0);
    await idle();

    const name = dialog.locator('input[name="name"]');
    assert.equal(await name.inputValue(), "Lake wedding 2026");
    hold = held();
    await dialog.locator('select[name="sizeName"]').selectOption("10x10");
    await name.click();
    await name.evaluate((el) => el.setSelectionRange(4, 4));
    await page.keyboard.type("X");
    const answered = peekAnswer();
    hold.release();
    hold = null;
    await answered;
    await idle();
    await page.keyboard.type("Y");
    assert.equal(await name.inputValue(), "LakeXY wedding 2026");
    assert.deepEqual(await name.evaluate((el) => [document.activeElement === el, el.selectionStart]), [true, 6]);

    // A number typed into, before its last digit, while its own fit check answers.
    const spreads = dialog.locator('input[name="spreads"]');
    await spreads.fill("2");
    await spreads.press("Tab");
    await idle();
    await spreads.click();
    await page.keyboard.press("Home");
    const typed = peekAnswer();
    await page.keyboard.type("1");
    await typed;
    await idle();
    await page.keyboard.type("0");
    assert.equal(await spreads.inputValue(), "102");
    assert.equal(await spreads.evaluate((el) => document.activeElement === el), true);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.unroute("**/api/folder/peek");
  });

  await step("the reading screen at 1920×1080", async () => {
    // The screen follows the state alone: with a scan running it is the reading screen.
    await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      window.__kept = { scan: store.get().scan, launching: store.get().launching };
      store.set({ scan: { running: true, done: 7, total: 12, stage: "" }, launching: { name: "Lake wedding" } });
    });
    await waitForScreen(page, "reading");
    for (const theme of ["", "light"]) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      await shot(page, `reading-1920-${theme || "dark"}`);
    }
    await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      document.documentElement.dataset.theme = "";
      store.set({ scan: window.__kept.scan ?? {}, launching: window.__kept.launching ?? null });
    });
    await waitForScreen(page, "editor");
  });

  await step("a cut photo and a file of EXIF alone are named, left out and never shown broken", async () => {
    const damaged = join(work, "damaged");
    await makeShoot(page, damaged, 3, 3000);
    writeFileSync(join(damaged, "IMG_3003.jpg"), readFileSync(join(damaged, "IMG_3000.jpg")).subarray(0, 5000));
    // The start marker and the EXIF block of a camera's photo, nothing after.
    const camera = readFileSync(new URL("../photo/testdata/camera_offsets.jpg", import.meta.url));
    writeFileSync(join(damaged, "IMG_3004.jpg"), camera.subarray(0, 4 + camera.readUInt16BE(4)));

    // The new-album dialog counts five files and shows the three pictures it has.
    await openNewAlbum(damaged);
    const dialog = page.getByRole("dialog", { name: "New album" });
    await page.waitForFunction(() => document.querySelectorAll(".new-album .peek").length === 5, null, { timeout: 20000 });
    await page.waitForFunction(
      () => {
        const pictures = [...document.querySelectorAll(".new-album .peek img")];
        return pictures.length === 3 && pictures.every((i) => i.complete && i.naturalWidth > 0);
      },
      null,
      { timeout: 20000 },
    );
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    // Read as a shoot: the status line names both, and neither is among the photos.
    await page.evaluate(async (folder) => {
      const opened = await fetch("/api/folder/open", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ folder }) });
      if (opened.status !== 202) throw new Error(`open answered ${opened.status}`);
      const { loadEverything } = await import("/js/opening.js");
      await loadEverything();
    }, damaged);
    // The editor names them in a note of its own that covers nothing and stays, past the status
    // line's messages, until the photographer closes it.
    const note = page.locator(".editor .left-out-note");
    await note.waitFor({ timeout: 60000 });
    assert.equal(await note.locator("span").textContent(), "2 files could not be read as photos and were left out: IMG_3003.jpg, IMG_3004.jpg.");
    const covers = await page.evaluate(() => {
      const n = document.querySelector(".left-out-note").getBoundingClientRect();
      return [".top", ".work", ".strip"].filter((sel) => {
        const r = document.querySelector(`.editor > ${sel}`).getBoundingClientRect();
        return r.height > 0 && r.top < n.bottom - 0.5 && n.top < r.bottom - 0.5;
      });
    });
    assert.deepEqual(covers, [], "the note lies over nothing");
    await page.evaluate(async () => (await import("/js/dom.js")).say("Saved."));
    await page.waitForFunction(() => document.getElementById("status").classList.contains("shown"));
    await page.waitForFunction(() => !document.getElementById("status").classList.contains("shown"), null, { timeout: 20000 });
    assert.equal(await note.isVisible(), true, "the note outlasts the status line");
    await shot(page, "editor-left-out");
    await note.getByRole("button", { name: "Close this note" }).click();
    await note.waitFor({ state: "hidden" });
    const state = await page.evaluate(async () => (await fetch("/api/state")).json());
    assert.equal(state.photoCount, 3);
    assert.deepEqual(state.leftOut, ["IMG_3003.jpg", "IMG_3004.jpg"]);
    const names = await page.evaluate(async () => (await (await fetch("/api/photos")).json()).map((p) => p.name).sort());
    assert.deepEqual(names, ["IMG_3000.jpg", "IMG_3001.jpg", "IMG_3002.jpg"]);
  });

  // The account's own walk, on a fresh account of its own.
  group = "account";
  if (part === "all" || part === "account") {
    const { default: run } = await import("./steps/webreset.mjs");
    await run({ page, step, shots, waitForScreen, waitForAnswer, address, assert });
  }
  // Help's problem report and the crash-report switch, signed in on this computer.
  group = "reports";
  if (part === "all" || part === "reports") {
    const { default: run } = await import("./steps/webreports.mjs");
    await run({ page, step, shots, waitForScreen, waitForAnswer, address, assert });
  }
} catch (err) {
  failures.push(String(err.stack ?? err));
} finally {
  await context?.close().catch(() => {});
  if (server && server.exitCode === null) {
    server.removeAllListeners("exit");
    server.kill("SIGTERM");
  }
  rmSync(work, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`${failures.length} failed:\n${failures.join("\n")}`);
  process.exit(1);
}
console.log("all browser checks passed");
