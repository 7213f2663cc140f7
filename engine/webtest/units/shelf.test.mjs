import { test } from "node:test";
import assert from "node:assert/strict";
import { albumsPerPage, designNote, filterAlbums, pageOfAlbums, statusCounts, statusFilters } from "../../../web/js/parts/shelf.js";

const albums = [
  { id: "a", name: "Anna & Tom", client: "Anna Berg", status: "designing" },
  { id: "b", name: "Miller family", client: "Jo Miller", status: "with client" },
  { id: "c", name: "Lake wedding", client: "", status: "approved" },
  { id: "d", name: "Berg reunion", client: "Karl", status: "print files made" },
  { id: "e", name: "Old record", client: "Ann" }, // no status yet: still designing
];
const ids = (list) => list.map((a) => a.id);

test("search and status filter together", () => {
  const cases = [
    [{}, ["a", "b", "c", "d", "e"]],
    [{ search: "  BERG " }, ["a", "d"]], // album name or client, any case, trimmed
    [{ search: "ann" }, ["a", "e"]],
    [{ status: "designing" }, ["a", "e"]],
    [{ status: "with client" }, ["b"]],
    [{ status: "changes asked" }, []],
    [{ search: "berg", status: "print files made" }, ["d"]],
    [{ search: "nobody" }, []],
  ];
  for (const [ask, want] of cases) assert.deepEqual(ids(filterAlbums(albums, ask)), want, JSON.stringify(ask));
  assert.deepEqual(filterAlbums(null), []);
});

test("each filter's count follows the search", () => {
  assert.deepEqual(statusCounts(albums), { "": 5, designing: 2, "with client": 1, "changes asked": 0, approved: 1, "print files made": 1 });
  assert.deepEqual(statusCounts(albums, "berg"), { "": 2, designing: 1, "with client": 0, "changes asked": 0, approved: 0, "print files made": 1 });
  assert.deepEqual(
    statusFilters.map((f) => f.key),
    ["", "designing", "with client", "changes asked", "approved", "print files made"],
  );
});

test("pages of albums", () => {
  const many = Array.from({ length: 50 }, (_, i) => i);
  const cases = [
    // list length, page asked, page shown, pages, first and last item
    [50, 1, 1, 3, 0, 23],
    [50, 3, 3, 3, 48, 49],
    [50, 4, 3, 3, 48, 49], // past the end: the last page
    [50, 0, 1, 3, 0, 23],
    [48, 2, 2, 2, 24, 47], // exactly two full pages
    [24, 2, 1, 1, 0, 23],
    [25, 2, 2, 2, 24, 24],
  ];
  for (const [n, asked, shown, pages, first, last] of cases) {
    const p = pageOfAlbums(many.slice(0, n), asked);
    assert.equal(albumsPerPage, 24);
    assert.deepEqual([p.page, p.pages, p.items[0], p.items.at(-1)], [shown, pages, first, last], `${n} albums, page ${asked}`);
  }
  assert.deepEqual(pageOfAlbums([], 3), { items: [], page: 1, pages: 1 });
  assert.deepEqual(pageOfAlbums(many, NaN, 10).items, many.slice(0, 10));
});

test("design service states as the shelf tells them", () => {
  const cases = [
    ["uploading", "Sending to our designers"],
    ["received", "With our designers"],
    ["designing", "With our designers"],
    ["changes", "Our designers are making changes"],
    ["review", "Design ready"],
    ["opened", ""],
    [undefined, ""],
  ];
  for (const [design, want] of cases) assert.equal(designNote(design), want, String(design));
});
