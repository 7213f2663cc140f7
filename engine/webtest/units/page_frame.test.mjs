import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { answerOrder } from "../../../web/js/album_view.js";
import { stateShape, createStore } from "../../../web/js/store.js";
import { readingOf } from "../../../web/js/screens/reading.js";
import { firstSpreadShown } from "../../../web/js/parts/canvas_aids.js";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../../../web/js");
const modules = (dir = web) => readdirSync(dir).flatMap((n) => (statSync(join(dir, n)).isDirectory() ? modules(join(dir, n)) : n.endsWith(".js") ? [join(dir, n)] : []));
const sources = new Map(modules().map((f) => [relative(web, f), readFileSync(f, "utf8")]));

// Every module a module imports, statically or on demand, by its path under web/js.
function importsOf(name) {
  const text = sources.get(name);
  const found = [...text.matchAll(/(?:import|export)\s[^;]*?from\s*"([^"]+)"|import\(\s*"([^"]+)"\s*\)/g)].map((m) => m[1] ?? m[2]);
  return found.filter((p) => p.startsWith(".")).map((p) => relative(web, resolve(dirname(join(web, name)), p)));
}

test("answers are shown in the order they were asked, whatever order they come in", () => {
  const cases = [
    // [asks made, the order their answers come back in, the answers shown]
    [2, [1, 2], [1, 2]],
    [2, [2, 1], [2]], // the older answer comes last: dropped
    [3, [3, 1, 2], [3]],
    [3, [2, 1, 3], [2, 3]],
    [1, [1], [1]],
  ];
  for (const [asks, comes, want] of cases) {
    const order = answerOrder();
    const tickets = Array.from({ length: asks }, () => order.ask());
    const shown = comes.filter((n) => order.take(tickets[n - 1]));
    assert.deepEqual(shown, want, JSON.stringify([asks, comes]));
  }
});

test("the page's state takes only the members it declares", () => {
  const store = createStore(stateShape, { strict: true });
  store.set({ album: { spreads: [] }, current: 2 });
  assert.equal(store.get().current, 2);
  assert.throws(() => store.set({ curent: 3 }), /no member "curent"/);
  assert.equal(store.get().current, 2);
});

test("every member the page's modules put into the state by name is declared", () => {
  const declared = new Set(Object.keys(stateShape));
  const unknown = [];
  for (const [name, text] of sources) {
    for (const m of text.matchAll(/store\.set\(\s*\{/g)) {
      // The object's members at its own depth: "key: value", "key" or "...spread".
      let depth = 0;
      let item = "";
      const items = [];
      for (let i = m.index + m[0].length - 1; i < text.length; i++) {
        const c = text[i];
        if ("{[(".includes(c)) depth++;
        if ("}])".includes(c)) depth--;
        if (depth === 0) break;
        if (depth === 1 && c === ",") (items.push(item), (item = ""));
        else if (depth > 1 || c !== "{") item += c;
      }
      items.push(item);
      for (const it of items) {
        const key = /^\s*([A-Za-z_$][\w$]*)\s*(?::|$)/.exec(it)?.[1];
        if (key && !declared.has(key)) unknown.push(`${name}: ${key}`);
      }
    }
  }
  assert.deepEqual(unknown, []);
});

test("the page's modules import no circle, and none imports the page's entry", () => {
  const names = [...sources.keys()];
  assert.ok(names.includes("app.js") && names.length > 40, names.join(" "));
  const importers = names.filter((n) => importsOf(n).includes("app.js"));
  assert.deepEqual(importers, []);
  // Depth-first walk; a module met again while it is still being walked closes a circle.
  const state = new Map();
  const circles = [];
  const walk = (n, path) => {
    if (state.get(n) === "done") return;
    if (state.get(n) === "walking") return circles.push([...path.slice(path.indexOf(n)), n].join(" → "));
    state.set(n, "walking");
    for (const next of importsOf(n)) if (sources.has(next)) walk(next, [...path, n]);
    state.set(n, "done");
  };
  for (const n of names) walk(n, []);
  assert.deepEqual(circles, []);
});

test("the reading screen names the album being opened and where its photos come from", () => {
  const projects = [{ id: "a1", name: "Lake wedding", folder: "/photos/Lake 2026" }];
  const cases = [
    [{ launching: { name: "Anna & Tom", folder: "/photos/anna" } }, { name: "Anna & Tom", folder: "/photos/anna" }],
    [{ projects, projectId: "a1", folder: "" }, { name: "Lake wedding", folder: "/photos/Lake 2026" }],
    [{ folder: "/photos/Birthday/" }, { name: "Birthday", folder: "/photos/Birthday/" }],
    [{}, { name: "Your album", folder: "" }],
  ];
  for (const [s, want] of cases) assert.deepEqual(readingOf(s), want, JSON.stringify(s));
});

test("the editor opens on the spread shown last, else past a cover that has nothing on it yet", () => {
  const blank = { kind: "cover", boxes: [] };
  const plain = { boxes: [{ photoId: 1 }] };
  const cases = [
    [[blank, plain, plain], null, 1],
    [[blank, plain, plain], 2, 2],
    [[blank, plain, plain], 7, 1], // no longer in the album
    [[{ kind: "cover", boxes: [], design: "band" }, plain], null, 0],
    [[{ kind: "cover", boxes: [{ photoId: 2 }] }, plain], null, 0],
    [[{ kind: "cover", texts: [{ id: 1 }] }, plain], null, 0],
    [[blank], null, 0],
    [[plain, plain], null, 0],
    [[], null, 0],
  ];
  for (const [spreads, left, want] of cases) assert.equal(firstSpreadShown(spreads, left), want, JSON.stringify([spreads, left]));
});
