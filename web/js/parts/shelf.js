// What the library shelf shows of the album list: the search over albums and clients, the
// status filter, and the albums on one page of the shelf. Plain functions of the list.

// The filters in the order they are offered; "" keeps every album.
export const statusFilters = [
  { key: "", label: "All" },
  { key: "designing", label: "Designing" },
  { key: "with client", label: "With client" },
  { key: "changes asked", label: "Changes asked" },
  { key: "approved", label: "Approved" },
  { key: "print files made", label: "Print files made" },
];

export const albumsPerPage = 24;

// A record written before statuses existed counts as still being designed.
export const statusOf = (album) => String(album?.status ?? "").trim() || "designing";

// The search matches anywhere in the album's name or its client's name, without regard to case;
// white space around the search is not part of it.
export function matchesSearch(album, search) {
  const q = String(search ?? "").trim().toLowerCase();
  if (!q) return true;
  return String(album?.name ?? "").toLowerCase().includes(q) || String(album?.client ?? "").toLowerCase().includes(q);
}

export function filterAlbums(albums, { search = "", status = "" } = {}) {
  return (albums ?? []).filter((a) => a && (!status || statusOf(a) === status) && matchesSearch(a, search));
}

// How many albums each filter would show under the search, keyed as `statusFilters`.
export function statusCounts(albums, search = "") {
  const counts = Object.fromEntries(statusFilters.map((f) => [f.key, 0]));
  for (const a of filterAlbums(albums, { search })) {
    counts[""]++;
    const s = statusOf(a);
    if (s in counts) counts[s]++;
  }
  return counts;
}

// The albums of one page (pages count from 1). A page past the end shows the last page, so that
// deleting the last album of a page never leaves an empty shelf behind.
export function pageOfAlbums(list, page, perPage = albumsPerPage) {
  const size = Math.max(1, Math.floor(perPage) || albumsPerPage);
  const pages = Math.max(1, Math.ceil((list?.length ?? 0) / size));
  const n = Number.isFinite(page) ? Math.min(Math.max(1, Math.floor(page)), pages) : 1;
  return { items: (list ?? []).slice((n - 1) * size, n * size), page: n, pages };
}

// The design service's job as a photographer reads it; empty when there is nothing to tell.
export function designNote(design) {
  switch (String(design ?? "")) {
    case "uploading":
      return "Sending to our designers";
    case "received":
    case "designing":
      return "With our designers";
    case "changes":
      return "Our designers are making changes";
    case "review":
      return "Design ready";
    default:
      return "";
  }
}

// Whether the designers' design has come back and waits to be opened.
export const designReady = (album) => album?.design === "review";
