// The library: the albums as books on a shelf, and a new album from a photo folder.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { openNewAlbumDialog } from "../parts/new_album_dialog.js";
import { store } from "../store.js";

export function libraryScreen() {
  const root = h("div.screen.library");
  let search = "";
  let albums = null;
  let problem = "";

  const load = async () => {
    try {
      const list = await api.projects();
      albums = Array.isArray(list) ? list : list?.projects ?? [];
      store.set({ projects: albums });
    } catch (err) {
      albums = [];
      problem = err.message;
    }
    draw();
  };

  const open = async (album) => {
    try {
      store.set({ launching: { name: album.name } });
      await api.openProject(album.id);
      const { loadEverything } = await import("../app.js");
      await loadEverything();
    } catch (err) {
      store.set({ launching: null });
      say(err.message);
    }
  };

  const newAlbum = () => openNewAlbumDialog();

  const matches = (a) => {
    const q = search.trim().toLowerCase();
    return !q || String(a.name ?? "").toLowerCase().includes(q) || String(a.client ?? "").toLowerCase().includes(q);
  };

  // The album's own shelf picture when it has one, else its first page drawn from the photos on it;
  // the name stands on a plain cover until either arrives.
  function coverOf(a) {
    const cover = h("div.cover", {}, h("div.cover-name", {}, a.name));
    const pictured = () => cover.classList.add("pictured");
    const firstPage = () =>
      api
        .firstPage(a.id)
        .then((v) => {
          if (!v?.boxes?.length) return;
          const page = h("div.first-page", { style: { background: v.paper || "#fff" } });
          if (v.aspect > 0) cover.style.aspectRatio = String(v.aspect);
          v.boxes.forEach((b, n) => {
            const pc = (f) => `${(100 * f).toFixed(2)}%`;
            page.append(h("img", { src: api.firstPagePhoto(a.id, n), alt: "", loading: "lazy", style: { left: pc(b.x), top: pc(b.y), width: pc(b.w), height: pc(b.h) } }));
          });
          cover.prepend(page);
          pictured();
        })
        .catch(() => {});
    if (a.hasCover || a.coverLook) {
      cover.prepend(h("img", { src: api.projectCover(a.id, a.coverLook), alt: "", loading: "lazy", onload: pictured, onerror: (e) => (e.target.remove(), firstPage()) }));
    } else firstPage();
    return cover;
  }

  function book(a) {
    return h(
      "button.book",
      { onclick: () => open(a), title: a.name },
      coverOf(a),
      h("div.book-name", {}, a.name),
      h("div.book-meta", {}, [a.client, a.spreads ? `${a.spreads} spreads` : "", a.sizeName].filter(Boolean).join(" · ")),
    );
  }

  function draw() {
    const account = store.get().app?.account;
    root.replaceChildren(
      h(
        "header.top",
        {},
        h("div.brand", {}, "Tessavine"),
        h("input.search", { type: "search", placeholder: "Search albums and clients", value: search, oninput: (e) => ((search = e.target.value), drawShelf()) }),
        h("div.grow"),
        h("button.primary", { onclick: newAlbum }, "New album"),
        account ? h("div.who", { title: account.email ?? "" }, account.studio || account.name || "") : null,
      ),
      h("main.shelf-room", {}, h("h1", {}, "Your albums"), h("div.shelf", { id: "shelf" })),
    );
    drawShelf();
    function drawShelf() {
      const shelf = root.querySelector("#shelf");
      if (!shelf) return;
      const list = (albums ?? []).filter(matches);
      // An empty library has no shelf board yet.
      shelf.classList.toggle("bare", albums !== null && !problem && albums.length === 0);
      if (albums === null) shelf.replaceChildren(h("p.quiet", {}, "Loading your albums…"));
      else if (problem) shelf.replaceChildren(h("p.problem", {}, problem));
      else if (albums.length === 0)
        shelf.replaceChildren(
          h("div.empty", {}, h("h2", {}, "No albums yet"), h("p", {}, "Start with a folder of photos from a shoot; Tessavine designs the first album for you."), h("button.primary", { onclick: newAlbum }, "Make your first album")),
        );
      else if (list.length === 0) shelf.replaceChildren(h("p.quiet", {}, "No album or client matches your search."));
      else shelf.replaceChildren(...list.map(book));
    }
  }
  draw();
  load();
  return { el: root };
}
