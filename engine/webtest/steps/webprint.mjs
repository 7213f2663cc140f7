// The canvas against the print: the album's plain spreads are dressed, a state each at a time,
// with every photo look, pattern, grain, colour band, photo behind, drawing, kind of colour panel
// and kind of words, and with photos at the spread's edges; each state's canvas is photographed and compared with the service's picture
// of the spread (GET /api/spreads/{i}/picture) at the same size, in the dark and the light theme. The two may differ (the browser's resampling, blurs and letters are
// its own) but only by a small mean, over the spread and over every square of about an inch.
// Screenshots of the canvas and the service's pictures are kept in the screens folder.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

// The largest mean difference per colour channel (0 to 255) between the canvas and the print,
// over the spread and over any square of about an inch.
const bound = 5;
const squareBound = 12;

// Runs in the page: the canvas's screenshot (PNG, base64) against the service's picture kept in
// `window.__printBitmap`, both at 480 pixels across, where the print's finest grain and the
// browser's own edges average out while a colour, a layer or a look that is not the print's does
// not. Gives the mean difference per channel and the largest mean over squares of 40 pixels.
async function compare(canvasB64) {
  const a = await createImageBitmap(new Blob([Uint8Array.from(atob(canvasB64), (c) => c.charCodeAt(0))], { type: "image/png" }));
  const w = 480;
  const ht = Math.round((w * a.height) / a.width);
  const pixels = (img) => {
    const c = new OffscreenCanvas(w, ht);
    const g = c.getContext("2d");
    g.imageSmoothingQuality = "high";
    g.drawImage(img, 0, 0, w, ht);
    return g.getImageData(0, 0, w, ht).data;
  };
  const p = pixels(a);
  const q = pixels(window.__printBitmap);
  const cell = 40;
  const cells = new Map();
  let sum = 0;
  for (let i = 0; i < p.length; i += 4) {
    const d = Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]);
    sum += d;
    const key = `${Math.floor(((i / 4) % w) / cell)},${Math.floor(i / 4 / w / cell)}`;
    cells.set(key, (cells.get(key) ?? 0) + d);
  }
  return { mean: sum / ((p.length / 4) * 3), worst: Math.max(...[...cells.values()].map((v) => v / (cell * cell * 3))) };
}

export default async ({ page, step, assert, shotsFolder }) => {
  const call = (method, path, body) =>
    page.evaluate(
      async ([m, p, b]) => {
        const r = await fetch(p, { method: m, headers: { "Content-Type": "application/json" }, body: b === undefined ? undefined : JSON.stringify(b) });
        return { status: r.status, text: await r.text() };
      },
      [method, path, body],
    );

  await step("the canvas draws each look, paper and decoration as the print does, in both themes", async () => {
    const album = JSON.parse((await call("GET", "/api/album")).text);
    // The plain spreads take the states in turn, so that the service draws several at once.
    const targets = album.spreads.map((sp, i) => (sp.kind ? -1 : i)).filter((i) => i >= 0);
    assert.ok(targets.length >= 2, JSON.stringify(album.spreads.map((sp) => sp.kind)));
    const { pageWidth: W, pageHeight: H, bleed: B } = album.spec;
    const patterns = JSON.parse((await call("GET", "/api/patterns")).text).map((p) => p.name);
    assert.equal(patterns.length, 17);
    const grains = ["paper", "linen", "canvas", "kraft", "mottled", "watercolour"];
    const drawings = ["clip", "corner", "dove", "envelope", "eucalyptus", "fern", "flowerring", "globe", "grass", "halftone", "line", "mortarboard", "notebook", "pennant", "pin", "rays", "raysup", "ribbon", "rosette", "sprig", "stampring", "stars", "stitches", "string", "tag", "tail", "tassel", "ticket", "ticks", "triangle", "wave", "wildflower"];
    const looks = [
      { tone: "mono" },
      { tone: "soft", fade: 0.4 },
      { tone: "warm", brightness: 0.2 },
      { tone: "sepia", contrast: 0.3 },
      { tone: "mono-strong", flip: true },
      { rotate: 8, shadow: 0.8 },
      { tilt: 6 },
      { mask: "circle", frame: { border: 0.15, borderColour: "#FFFFFF", corner: 0 } },
      { mask: "arch" },
      { mask: "blob" },
      { mask: "bowl", shadow: 0.6 },
      { mask: "cloud" },
      { mask: "house" },
      { mask: "slant", frame: { border: 0.12, borderColour: "#8A2B2B", corner: 0 } },
      { mask: "scallop" },
      { mask: "stamp" },
      { melt: "up" },
      { melt: "out" },
      { frame: { border: 0.2, borderColour: "#222222", corner: 0.4 } },
      { card: true, rotate: -4 },
      { shadow: 1, fade: 0.2 },
      { zoom: 1.6, focusX: 0.2, focusY: 0.8 },
      { brightness: -0.3, contrast: -0.2, flip: true },
      { melt: "left", mono: true },
    ];
    const band = (page, colour) => ({ area: { x: page === "left" ? -B : 2 * W + B - (0.62 * W + B), y: -B, width: 0.62 * W + B, height: H + 2 * B }, colour });
    const panels = [
      { area: { x: 1, y: 1, width: 5, height: 1.2 }, colour: "#C9A86A", torn: true, over: true },
      { area: { x: 13, y: 9.5, width: 4, height: 0.8 }, colour: "#E8D6B0", ends: true, rotate: -6, over: true, shadow: 0.5 },
      { area: { x: 17.5, y: 1, width: 3, height: 3 }, colour: "#336699", round: true, shadow: 0.8 },
      { area: { x: 2, y: 8, width: 6, height: 2 }, colour: "#1F5F4A", to: "#E9E2C9", fade: "right" },
      { area: { x: 14, y: 2, width: 5, height: 2 }, colour: "#000000", foil: "gold", over: true },
      { area: { x: 3, y: 3, width: 4, height: 4 }, colour: "#6B8FB3", blend: "multiply", over: true },
      { area: { x: 15, y: 6, width: 3, height: 4 }, colour: "#F3E9D2", stamp: true, texture: "kraft", over: true },
      { area: { x: 1, y: 9, width: 8, height: 2 }, colour: "#C04040", fade: "left", opacity: 0.7 },
    ];
    const words = [
      { text: "Lake, June", font: "Gelasio", size: 30, colour: "#FFFFFF", align: "center", fill: "#2A3B4C", fillShape: "pill", fillFit: "words" },
      { text: "Anna & Tom\nforever", font: "Gelasio", size: 28, colour: "#2A2A2A", align: "left", outline: 0.06, outlineColour: "#FFFFFF", shadow: 0.6 },
      { text: "Together", font: "Gelasio", size: 40, colour: "#8A2B2B", align: "center", curve: "round" },
      { text: "Summer", font: "Gelasio", size: 44, colour: "#204060", align: "center", echoes: [{ x: 0.05, y: 0.05, blur: 0.1, colour: "#C0A060" }] },
      { text: "Hollow", font: "Gelasio", size: 44, colour: "#204060", align: "center", hollow: true, outline: 0.04 },
      { text: "Gold", font: "Gelasio", size: 48, colour: "#000000", align: "right", foil: "gold", stretch: 1.4 },
      { text: "Warm words", font: "Gelasio", size: 26, colour: "#1A1A1A", align: "right", fill: "#F4E3C1", fillClear: 0.3, rotate: -8, spacing: 0.1 },
      { text: "Under the photos", font: "Gelasio", size: 30, colour: "#445566", align: "left", under: true, bold: true, italic: true },
    ];

    // Every look goes on some box, in turn.
    let nextLook = 0;
    const states = patterns.map((name, k) => {
      const index = targets[k % targets.length];
      const original = album.spreads[index];
      const spread = JSON.parse(JSON.stringify(original));
      spread.boxes = spread.boxes.map((b) => {
        const look = looks[nextLook++ % looks.length];
        const { frame, ...rest } = look;
        return { ...b, ...rest, ...(frame ? { frame } : {}) };
      });
      spread.background = ["#FFFFFF", "#F2EDE4", "#E4ECF2", "#2B2B2B"][k % 4];
      if (k % 5 === 3) spread.rightPaper = "#F6E1D3";
      spread.pattern = { name, colour: ["#1A1A1A", "#8A2B2B", "#FFFFFF", "#336699"][k % 4], opacity: 0.2 + 0.05 * (k % 5), size: 0.4 + 0.2 * (k % 4), page: ["", "left", "right"][k % 3] };
      spread.texture = { name: grains[k % grains.length], strength: 0.35 + 0.1 * (k % 4), page: ["", "right", "left"][k % 3] };
      spread.blocks = [...(k % 4 === 1 ? [band("left", "#2E2C2A")] : k % 4 === 3 ? [band("right", "#5B6E58")] : []), panels[k % panels.length]];
      if (k % 3 === 2) spread.backdrop = { photoId: original.boxes[0].photoId, page: ["spread", "left", "right"][Math.floor(k / 3) % 3], blur: k % 2 ? 0.4 : 0, fade: 0.55, focusX: 0.5, focusY: 0.5 };
      else delete spread.backdrop;
      spread.ornaments = [0, 1].map((j) => {
        const name = drawings[(2 * k + j) % drawings.length];
        return { name, area: { x: j ? 19 : 6.5, y: j ? 8 : 0.6, width: 2.4, height: 2.4 }, colour: j ? "" : "#A03050", rotate: j ? 0 : 15, opacity: j ? 1 : 0.8, under: j === 1 };
      });
      const w = words[k % words.length];
      spread.texts = [{ id: 900 + k, area: { x: 13, y: 4.2, width: 9.5, height: w.curve ? 6 : 2.4 }, ...w }];
      return { name, spread, index };
    });
    // Photos at the spread's edges, cut for the bleed they grow into as the print cuts them: the
    // page, drawn or an engine's piece, shows the part inside the trim.
    {
      assert.ok(B > 0, "the album has a bleed");
      const index = targets[states.length % targets.length];
      const original = album.spreads[index];
      const ids = original.boxes.map((b) => b.photoId);
      const at = (n, area, look = {}) => ({ ...original.boxes[n % ids.length], area, rotate: 0, tilt: 0, zoom: 1.8, focusX: 0.3, focusY: 0.6, ...look });
      const spread = { ...JSON.parse(JSON.stringify(original)), background: "#FFFFFF", rightPaper: "", blocks: [], ornaments: [], texts: [] };
      for (const paper of ["backdrop", "pattern", "texture"]) delete spread[paper];
      spread.boxes = [at(0, { x: 0, y: 0, width: 4, height: H }), at(1, { x: 2 * W - 2.5, y: 0, width: 2.5, height: 5 }, { tilt: 4 }), at(2, { x: W + 2, y: H - 4, width: 5, height: 4 }, { mask: "circle" }), at(3, { x: 5, y: 2, width: 5, height: 4 })];
      states.push({ name: "edge-photos", spread, index });
    }
    await page.evaluate(async () => {
      const { store } = await import("/js/store.js");
      store.set({ guides: false, picked: [], pickedTexts: [], cropping: null });
    });
    const results = [];
    for (let first = 0; first < states.length; first += targets.length) {
      const batch = states.slice(first, first + targets.length);
      for (const { spread, index } of batch) {
        const put = await call("PUT", `/test/spreads/${index}`, spread);
        assert.equal(put.status, 204, put.text);
      }
      // The service's pictures are asked for at once, while the canvas draws; they stay in the
      // page. (The album view comes first: it is what puts the held cards and tapes on a spread.)
      await page.evaluate(async (indexes) => {
        const [{ api }, { showAlbumFrom }] = await Promise.all([import("/js/api.js"), import("/js/album_view.js")]);
        await showAlbumFrom(api.album);
        window.__prints = Object.fromEntries(indexes.map((n) => [n, fetch(`/api/spreads/${n}/picture`).then(async (r) => ({ status: r.status, blob: await r.blob() }))]));
      }, batch.map((st) => st.index));
      for (const [j, { name, index }] of batch.entries()) {
        const k = first + j;
        await page.evaluate(async (n) => (await import("/js/store.js")).store.set({ current: n }), index);
        // The whole canvas drawn: every picture in and nothing still on its way.
        await page.waitForFunction(
          (n) => {
            const el = document.querySelector(".stage .spread");
            return el && el.dataset.index === String(n) && !el.querySelector("[data-pending]") && [...el.querySelectorAll("img")].every((i) => i.complete) && document.fonts.status === "loaded";
          },
          index,
          { timeout: 30000 },
        );
        const picture = await page.evaluate(async (n) => {
          const { status, blob } = await window.__prints[n];
          window.__printBitmap = await createImageBitmap(blob);
          const bytes = new Uint8Array(await blob.arrayBuffer());
          let s = "";
          for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          return { status, b64: btoa(s) };
        }, index);
        assert.equal(picture.status, 200);
        if (name === "edge-photos") {
          // The photo filling the left page's edge is cut for the bleed past its left, top and
          // bottom, as the print cuts it; the page shows its part inside the trim.
          const reach = await page.evaluate(() => {
            const box = document.querySelector(".stage .spread .box");
            const [b, p] = [box, box.querySelector(".pic")].map((e) => e.getBoundingClientRect());
            return { left: b.left - p.left, top: b.top - p.top, right: p.right - b.right, bottom: p.bottom - b.bottom, perInch: b.width / 4 };
          });
          const bled = B * reach.perInch;
          for (const side of ["left", "top", "bottom"]) assert.ok(Math.abs(reach[side] - bled) < 1, `${side}: ${JSON.stringify(reach)}`);
          assert.ok(Math.abs(reach.right) < 1, JSON.stringify(reach));
        }
        const file = (what) => join(shotsFolder, `print-${String(k).padStart(2, "0")}-${name}-${what}`);
        writeFileSync(file("service.jpg"), Buffer.from(picture.b64, "base64"));
        // Both themes: the theme must never reach the spread. The picture keeps to the whole pixels
        // inside the spread, so that a row of the stage round it does not count as the spread's.
        const clip = await page.evaluate(() => {
          const r = document.querySelector(".stage .spread").getBoundingClientRect();
          const x = Math.ceil(r.left);
          const y = Math.ceil(r.top);
          return { x, y, width: Math.floor(r.right) - x, height: Math.floor(r.bottom) - y };
        });
        for (const theme of ["", "light"]) {
          await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
          const shot = await page.screenshot({ path: file(`canvas-${theme || "dark"}.png`), clip });
          results.push({ state: `${name}/${theme || "dark"}`, ...(await page.evaluate(compare, shot.toString("base64"))) });
        }
        await page.evaluate(() => (document.documentElement.dataset.theme = ""));
      }
    }
    console.log(`  mean difference (and worst square) per state: ${results.map((r) => `${r.state} ${r.mean.toFixed(2)} (${r.worst.toFixed(1)})`).join(", ")}`);
    const over = results.filter((r) => r.mean > bound || r.worst > squareBound).map((r) => r.state);
    assert.deepEqual(over, [], `the canvas differs from the print by more than ${bound} on average or ${squareBound} on a square`);

    // The spreads as they were, spread 2 shown.
    for (const index of targets) {
      const back = await call("PUT", `/test/spreads/${index}`, album.spreads[index]);
      assert.equal(back.status, 204, back.text);
    }
    await page.evaluate(async () => {
      const [{ api }, { showAlbumFrom }, { store }] = await Promise.all([import("/js/api.js"), import("/js/album_view.js"), import("/js/store.js")]);
      await showAlbumFrom(api.album);
      store.set({ guides: true, current: 2 });
    });
  });
};
