// Albums opening in the editor against the real service: a new album named in the header from
// its first moment, the note of the files a folder's reading left out whenever an album over that
// shoot opens, and the spread kept clear of every row of the editor, whatever rows show.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export default async ({ page, step, shot, waitForScreen, passesEnded, work, makeShoot, assert }) => {
  const folder = join(work, "Harbour walk");
  const note = page.locator(".editor .left-out-note");
  const leftOut = "1 file could not be read as a photo and was left out: IMG_5006.jpg.";
  const toLibrary = async () => {
    await page.getByRole("button", { name: "Back to your albums" }).click();
    await waitForScreen(page, "library", 30000);
  };
  // Until the passes after a reading are done with the shoot (its memory is written by then).
  const passesDone = () => passesEnded(page);
  // Every name the editor's header shows from the moment it is drawn, in order.
  const watchNames = () =>
    page.evaluate(() => {
      window.__names = [];
      const seen = () => {
        const name = document.querySelector(".editor .top .album-name");
        if (name && window.__names.at(-1) !== name.textContent) window.__names.push(name.textContent);
      };
      const watch = new MutationObserver(seen);
      watch.observe(document.getElementById("root"), { childList: true, subtree: true, characterData: true });
      window.__stopNames = () => watch.disconnect();
    });
  const namesSeen = () => page.evaluate(() => (window.__stopNames(), window.__names));
  // A new album through the library's dialog, from the folder the shell's picker answers with.
  const createAlbum = async (name) => {
    await page.route("**/api/folder/choose", (route) => route.fulfill({ json: { folder } }));
    await page.getByRole("button", { name: "New album" }).click();
    const dialog = page.getByRole("dialog", { name: "New album" });
    await dialog.getByRole("button", { name: "Choose the folder with your photos" }).click();
    await dialog.locator(".peek img").first().waitFor();
    await page.unroute("**/api/folder/choose");
    await dialog.locator('input[name="name"]').fill(name);
    await page.waitForFunction(() => {
      const create = document.querySelector(".new-album button.create");
      return create && !create.disabled && !document.querySelector(".dialog-back[data-asking]");
    }, null, { timeout: 20000 });
    await watchNames();
    await dialog.locator("button.create").click();
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread", { timeout: 20000 });
  };

  await step("a new album read from a folder names itself in the editor's header from its first moment", async () => {
    // Six photos and one cut short on its way.
    await makeShoot(page, folder, 7, 5000);
    writeFileSync(join(folder, "IMG_5006.jpg"), readFileSync(join(folder, "IMG_5006.jpg")).subarray(0, 3000));
    await toLibrary();
    await createAlbum("Harbour walk");
    // The album is in the library's list the page keeps by the time the editor shows.
    assert.deepEqual(await namesSeen(), ["Harbour walk"]);
    assert.equal(await note.locator("span").textContent(), leftOut);
  });

  await step("a second album from the same folder, and the first one opened again, name the files left out", async () => {
    await passesDone();
    await toLibrary();
    // Made from the folder's memory: no reading, and still the same file left out.
    await createAlbum("Harbour walk for the family");
    assert.deepEqual(await namesSeen(), ["Harbour walk for the family"]);
    await note.waitFor({ timeout: 20000 });
    assert.equal(await note.locator("span").textContent(), leftOut);
    const state = await page.evaluate(async () => (await fetch("/api/state")).json());
    assert.deepEqual(state.leftOut, ["IMG_5006.jpg"]);
    assert.equal(state.photoCount, 6);
    await shot(page, "editor-left-out-second-album");

    await toLibrary();
    await watchNames();
    await page.getByRole("button", { name: "Open Harbour walk", exact: true }).click();
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread", { timeout: 20000 });
    assert.deepEqual(await namesSeen(), ["Harbour walk"]);
    await note.waitFor({ timeout: 20000 });
    assert.equal(await note.locator("span").textContent(), leftOut);
  });

  await step("the spread keeps clear of the header, the note and the strip, whatever rows show", async () => {
    // Where the spread and its caption lie against the rows above and below them and the canvas
    // that holds them; what overlaps is named.
    const overlaps = () =>
      page.evaluate(() => {
        const shown = (sel) => {
          const el = document.querySelector(sel);
          return el && el.getClientRects().length > 0 ? el.getBoundingClientRect() : null;
        };
        const spread = shown(".stage .spread");
        const caption = shown(".canvas .caption");
        const canvas = shown(".editor .canvas");
        const out = [];
        for (const [row, sel] of [["header", ".editor > .top"], ["note", ".editor > .left-out-note"], ["strip", ".editor > .strip"]]) {
          const r = shown(sel);
          if (!r || r.height === 0) continue;
          for (const [what, b] of [["spread", spread], ["caption", caption]]) {
            if (b.top < r.bottom - 0.5 && r.top < b.bottom - 0.5) out.push(`the ${what} (${Math.round(b.top)}–${Math.round(b.bottom)}) overlaps the ${row} (${Math.round(r.top)}–${Math.round(r.bottom)})`);
          }
        }
        if (spread.top < canvas.top - 0.5 || caption.bottom > canvas.bottom + 0.5) out.push(`the spread and caption (${Math.round(spread.top)}–${Math.round(caption.bottom)}) leave the canvas (${Math.round(canvas.top)}–${Math.round(canvas.bottom)})`);
        return { out, size: [Math.round(spread.width), Math.round(spread.height)] };
      });
    const press = async (key) => {
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    };
    const hidden = (sel) => page.evaluate((s) => !document.querySelector(s) || document.querySelector(s).getClientRects().length === 0, sel);
    const size = page.viewportSize();
    const cases = [];
    for (const noteShown of [true, false]) {
      if (!noteShown) {
        await note.getByRole("button", { name: "Close this note" }).click();
        await note.waitFor({ state: "hidden" });
      }
      for (const [width, height] of [[1280, 800], [1100, 700]]) {
        await page.setViewportSize({ width, height });
        for (const panels of ["shown", "hidden"]) {
          if (panels === "hidden") {
            await press("BracketLeft");
            await press("BracketRight");
            assert.ok((await hidden(".work > .photos")) && (await hidden(".work > .tools")), "both panels hidden");
          }
          for (const strip of ["shown", "hidden"]) {
            if (strip === "hidden") await press("Backslash");
            const name = `${width}×${height}, note ${noteShown ? "shown" : "closed"}, panels ${panels}, strip ${strip}`;
            const { out, size: spread } = await overlaps();
            cases.push(`${name}: ${out.length ? out.join("; ") : "clear"} (${spread.join("×")})`);
            if (strip === "hidden") await press("Backslash");
            if (noteShown && strip === "shown") await shot(page, `editor-left-out-panels-${panels}-${width}`);
          }
          if (panels === "hidden") {
            await press("BracketLeft");
            await press("BracketRight");
          }
        }
      }
    }
    await page.setViewportSize(size);
    const faults = cases.filter((c) => !/: clear \(/.test(c));
    assert.deepEqual(faults, [], cases.join("\n"));
  });

  // Back to the album the part began with, on its spread 2.
  await step("the album the part began with opens again", async () => {
    await toLibrary();
    await page.getByRole("button", { name: "Open Lake wedding", exact: true }).click();
    await waitForScreen(page, "editor", 60000);
    await page.locator('.strip-item[data-index="2"]').click();
    await page.waitForSelector('.strip-item.on[data-index="2"]');
  });
};
