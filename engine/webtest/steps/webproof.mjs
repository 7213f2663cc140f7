// The client's side of a proof against the real service: the client page at /proof.html before
// and after a round kept on this computer, its notes and verdict, review mode, the page through
// the browser door, and the review screen that sends the round and ticks the client's notes.
// Only the online service's client calls (/v1/p/…), which live outside the program, are answered
// here. The editor is shown again at the end.
import { counterText, sizeText } from "../../../web/js/proof/facts.js";

export default async ({ page, step, shot, waitForScreen, assert }) => {
  const address = new URL(page.url()).origin;
  const proofNow = () => page.evaluate(async () => (await fetch("/api/proof")).json());
  const faults = [];
  const clientPage = async () => {
    const p = await page.context().newPage();
    p.on("pageerror", (err) => faults.push(`client page: ${err.message}`));
    return p;
  };
  const screenIs = (p, name) => p.waitForFunction((n) => document.body.dataset.screen === n, name);
  const client = await clientPage();
  // Where the book is tapped: fractions of its width and height.
  const tap = async (p, x, y) => {
    const box = await p.locator(".pages").boundingBox();
    await p.mouse.click(box.x + box.width * x, box.y + box.height * y);
  };

  await step("the client page waits for the album, and the review sends a round kept here, saying only that it is prepared meanwhile", async () => {
    const asked = client.waitForRequest((r) => new URL(r.url()).pathname === "/api/proof");
    await client.goto(`${address}/proof.html`);
    await asked;
    await screenIs(client, "nothing");
    assert.equal(await client.locator("h1").textContent(), "Nothing to see yet");
    await client.getByText("Your photographer hasn't sent the album yet. Check back soon.", { exact: true }).waitFor();

    // The sending is held until the review's frame has read the proof without a round: there the
    // photographer sees the book alone, never the words meant for the client.
    let release;
    const held = new Promise((r) => (release = r));
    await page.route("**/api/proof/send", async (route) => {
      await held;
      await route.continue();
    });
    await page.getByRole("button", { name: "Send to client" }).click();
    await waitForScreen(page, "review");
    await page.locator(".review-message", { hasText: "Preparing the album for your client…" }).waitFor();
    const board = await (await page.locator("iframe.review-page").elementHandle()).contentFrame();
    await board.waitForFunction(() => !["", "loading"].includes(document.body.dataset.screen ?? ""));
    assert.equal(await board.evaluate(() => document.body.dataset.screen), "empty");
    assert.doesNotMatch(await board.evaluate(() => document.body.innerText), /hasn't sent|Nothing to see/);
    // Beside the frame the screen says only that the album is being prepared: no word asking to
    // send what was just sent, no notes, no status of a proof not sent, and no second send.
    const said = () => page.locator(".screen.review").evaluate((el) => el.querySelector(".review-message").innerText + "|" + el.querySelector(".review-notes").innerText + "|" + el.querySelector(".review-prompt").innerText);
    assert.equal(await said(), "Preparing the album for your client…||");
    assert.equal(await page.locator(".review .counts").textContent(), "");
    assert.ok(await page.getByRole("button", { name: "Send to your client" }).isDisabled());
    await shot(page, "review-preparing");
    release();
    await page.unroute("**/api/proof/send");
    await page.locator(".review-message", { hasText: "Ready to share with your client." }).waitFor({ timeout: 120000 });
    const proof = await proofNow();
    assert.equal(proof.status, "waiting for the client");
    assert.equal(proof.round.number, 1);
    await shot(page, "review-sent");
  });

  await step("the client opens the album, pins a note and asks for changes", async () => {
    const { round } = await proofNow();
    await client.reload();
    await screenIs(client, "cover");
    await client.getByText("Your album is ready", { exact: true }).waitFor();
    assert.equal(await client.locator(".proof-cover .size").textContent(), sizeText(round));
    await client.getByRole("button", { name: "Open album", exact: true }).last().click();
    await screenIs(client, "album");
    assert.equal(await client.locator(".counter").textContent(), counterText(round, 0));
    const ask = client.getByRole("button", { name: "Ask for changes" });
    assert.ok(await ask.isDisabled(), "nothing to ask before a note");
    await client.getByText("Tap the album to leave a note first.", { exact: true }).waitFor();

    await tap(client, 0.3, 0.4);
    const box = client.getByPlaceholder("What would you like changed here?");
    await box.waitFor();
    await box.fill("<b>x</b>");
    await client.locator(".composer").getByRole("button", { name: "Add note" }).click();
    await client.locator(".pages .pin", { hasText: "1" }).waitFor();
    assert.equal(await client.locator(".composer").count(), 0, "the composer closes once the note is in");
    // The note is text, tags and all.
    assert.equal(await client.locator(".notes-panel .proof-note .text").textContent(), "<b>x</b>");
    assert.equal(await client.locator(".notes-panel b, .pages b").count(), 0);
    await shot(client, "proof-client-note");

    // A note on the album as a whole goes with spread -1.
    const whole = client.waitForRequest((r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/proof/notes");
    await client.getByPlaceholder("Anything about the album as a whole: the cover, the order, a photo to add…").fill("The blue cover, please");
    await client.locator(".album-note").getByRole("button", { name: "Add note" }).click();
    const sent = (await whole).postDataJSON();
    assert.deepEqual([sent.spread, sent.x, sent.y, sent.from], [-1, 0, 0, "client"]);
    await client.locator(".notes-panel .proof-note", { hasText: "The blue cover, please" }).waitFor();
    assert.equal(await client.locator(".pages .pin").count(), 1, "no pin for the album as a whole");

    assert.ok(!(await ask.isDisabled()));
    await ask.click();
    const dialog = client.getByRole("dialog", { name: "Done with your notes?" });
    await dialog.getByText("Your photographer gets your 2 notes and makes the changes. Refresh this page later to see them.").waitFor();
    // Escape closes it as "Not yet" does, wherever the focus went.
    await dialog.locator("h2").click();
    await client.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal((await proofNow()).status, "waiting for the client");
    await ask.click();
    await dialog.getByRole("button", { name: "I'm done" }).click();
    await dialog.waitFor({ state: "detached" });
    await client.getByText("Your notes have been sent. Refresh this page later to see the changes.", { exact: true }).waitFor();
    assert.equal((await proofNow()).status, "changes asked");
  });

  await step("the review board shows the client's note beside their page and ticks it done", async () => {
    // The photographer comes back to the window, which reads the proof again.
    await page.bringToFront();
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    const board = page.locator(".review-notes");
    await board.locator(".review-note", { hasText: "<b>x</b>" }).waitFor({ timeout: 30000 });
    const frame = page.frameLocator("iframe.review-page");
    await frame.locator(".pages").waitFor();
    assert.equal(await frame.locator(".notes-panel").count(), 0, "review mode shows only the book");
    const marked = page.waitForResponse((r) => /\/api\/proof\/notes\/\d+\/done$/.test(new URL(r.url()).pathname));
    await board.locator(".review-note", { hasText: "<b>x</b>" }).getByRole("checkbox").check();
    assert.equal((await marked).status(), 200);
    assert.equal((await proofNow()).notes[0].done, true);
    await frame.locator(".pages .pin.done").waitFor();

    // An edit made since the round asks for an update of the client's page; going back through
    // the history takes the question away again.
    const prompt = page.locator(".review-prompt", { hasText: "You changed the album since your client last saw it." });
    const reread = () => page.evaluate(() => window.dispatchEvent(new Event("focus")));
    const done = await page.evaluate(async () => (await (await fetch("/api/history")).json()).done);
    const edited = await page.evaluate(async () => {
      const [{ api }, { store }] = await Promise.all([import("/js/api.js"), import("/js/store.js")]);
      store.set({ album: await api.background(1, "#336699", "", false) });
      return true;
    });
    assert.ok(edited);
    await reread();
    await prompt.getByRole("button", { name: "Update your client's page" }).waitFor();
    await page.evaluate(async (to) => {
      const [{ api }, { store }] = await Promise.all([import("/js/api.js"), import("/js/store.js")]);
      store.set({ album: await api.goToStep(to) });
    }, done);
    await reread();
    await prompt.waitFor({ state: "detached" });
  });

  await step("approving needs a name and the box; an approved album takes no more notes", async () => {
    await client.getByRole("button", { name: "Approve album" }).click();
    const dialog = client.getByRole("dialog", { name: "Approve your album" });
    const approve = dialog.getByRole("button", { name: "Approve album" });
    assert.ok(await approve.isDisabled());
    await dialog.getByPlaceholder("Your name").fill("  ");
    await dialog.getByRole("checkbox").check();
    assert.ok(await approve.isDisabled(), "a name of spaces is no name");
    await dialog.getByPlaceholder("Your name").fill("Ann Lee");
    assert.ok(!(await approve.isDisabled()));
    await approve.click();
    await dialog.waitFor({ state: "detached" });
    await client.getByText("Approved ✓", { exact: true }).waitFor();
    await client.locator(".status-line", { hasText: /^Approved by Ann Lee on .+\. Thank you!$/ }).waitFor();
    assert.equal(await client.locator(".verdict").count(), 0, "no verdict buttons");
    assert.equal(await client.locator(".album-note").count(), 0, "no box for the whole album");
    await tap(client, 0.6, 0.5);
    await client.waitForTimeout(300);
    assert.equal(await client.locator(".composer").count(), 0, "a tap places no note");
    assert.equal((await proofNow()).status, "approved");
  });

  await step("review mode opens on the fragment's spread and a tap on the left half turns back", async () => {
    const { round } = await proofNow();
    assert.ok(round.spreads >= 4, `the album has ${round.spreads} spreads`);
    await client.goto(`${address}/proof.html?review#spread=3`);
    await screenIs(client, "album");
    assert.equal(await client.locator(".counter").textContent(), counterText(round, 3));
    assert.equal(await client.locator(".notes-panel, .strip, .proof-head").count(), 0);
    await tap(client, 0.2, 0.5);
    await client.locator(".counter", { hasText: counterText(round, 2) }).waitFor();
    await client.evaluate(() => (location.hash = "#spread=-4"));
    await client.locator(".counter", { hasText: counterText(round, 0) }).waitFor();
  });

  await step("through the browser door every file of the client page passes", async () => {
    const door = await (await fetch(`${address}/test/door`)).text();
    const seen = [];
    const through = await clientPage();
    through.on("response", (r) => seen.push(`${r.status()} ${new URL(r.url()).pathname}`));
    await through.goto(`${door}/proof.html`);
    await screenIs(through, "cover");
    await through.waitForFunction(() => {
      const img = document.querySelector(".closed-book img");
      return img && img.complete && img.naturalWidth > 0;
    });
    await through.getByRole("button", { name: "Open album", exact: true }).last().click();
    await screenIs(through, "album");
    await through.waitForFunction(() => [...document.querySelectorAll(".strip img")].slice(0, 2).every((i) => i.complete && i.naturalWidth > 0));
    await shot(through, "proof-through-door");
    const refused = seen.filter((s) => !/^(200|204|304) /.test(s));
    assert.deepEqual(refused, [], seen.join("\n"));
    for (const file of ["/proof.html", "/css/proof.css", "/css/proof-book.css", "/css/base.css", "/js/proof/page.js", "/js/dom.js", "/js/parts/toast.js", "/api/proof"]) {
      assert.ok(seen.includes(`200 ${file}`), `${file} passed the door:\n${seen.join("\n")}`);
    }
    await through.close();
  });

  await step("online the page calls the link's address, tries again after a fault, and an album updated meanwhile shows its cover again", async () => {
    const html = await (await fetch(`${address}/proof.html`)).text();
    const picture = Buffer.from(await (await fetch(`${address}/api/proof/rounds/1/spreads/0`)).arrayBuffer());
    const round = { number: 1, sentAt: "2026-12-01T10:00:00Z", spreads: 3, labels: ["Cover", "Spread 1", "Spread 2"], aspect: 2, status: "waiting for the client", answeredAt: "0001-01-01T00:00:00Z" };
    const online = { albumName: "Summer & Co", shootKey: "k", status: round.status, round, rounds: [round], notes: [], fromTessavine: false };
    const calls = [];
    let resting = true;
    const p = await clientPage();
    await p.route("**/p/summer2025/abcdefgh23", (route) => route.fulfill({ body: html, contentType: "text/html" }));
    await p.route("**/v1/p/**", (route) => {
      const r = route.request();
      const path = new URL(r.url()).pathname;
      calls.push(`${r.method()} ${path}`);
      if (path.includes("/rounds/")) return route.fulfill({ body: picture, contentType: "image/jpeg" });
      if (r.method() === "GET" && resting) return (resting = false), route.fulfill({ status: 503, json: { error: "The service is resting." } });
      if (r.method() === "GET") return route.fulfill({ json: online });
      return route.fulfill({ status: 409, json: { error: "This album has just been updated. Have a look at the new version." } });
    });
    await p.goto(`${address}/p/summer2025/abcdefgh23`);
    // A server's fault can go better on a second try.
    await screenIs(p, "problem");
    assert.equal(await p.locator("h1").textContent(), "This album can't be shown");
    await p.getByText("The service is resting.", { exact: true }).waitFor();
    await p.getByRole("button", { name: "Try again" }).click();
    await screenIs(p, "cover");
    assert.equal(calls[0], "GET /v1/p/summer2025abcdefgh23");
    assert.equal(await p.locator(".proof-cover .size").textContent(), "2 spreads and a cover");
    await p.getByRole("button", { name: "Open album", exact: true }).last().click();
    await screenIs(p, "album");
    await p.keyboard.press("ArrowRight");
    await p.keyboard.press("ArrowRight");
    await p.locator(".counter", { hasText: "Spread 2 of 2" }).waitFor();
    assert.ok(await p.getByRole("button", { name: "Next spread" }).isDisabled());
    await tap(p, 0.7, 0.7);
    await p.getByPlaceholder("What would you like changed here?").fill("Brighter, please");
    const told = p.getByText("This album has just been updated. Have a look at the new version.").waitFor();
    await p.locator(".composer").getByRole("button", { name: "Add note" }).click();
    await told;
    await screenIs(p, "cover");
    assert.deepEqual(
      calls.filter((c) => !c.includes("/rounds/")),
      ["GET /v1/p/summer2025abcdefgh23", "GET /v1/p/summer2025abcdefgh23", "POST /v1/p/summer2025abcdefgh23/notes", "GET /v1/p/summer2025abcdefgh23"],
    );
    await p.close();
  });

  await client.close();
  await step("back from the review to the editor", async () => {
    await page.getByRole("button", { name: "Back to the album" }).click();
    await waitForScreen(page, "editor");
    assert.deepEqual(faults, []);
  });
};
