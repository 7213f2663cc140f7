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

  function book(a) {
    const cover = a.coverLook || a.coverId >= 0 ? h("img", { src: api.projectCover(a.id, a.coverLook), alt: "", loading: "lazy", onerror: (e) => e.target.remove() }) : null;
    return h(
      "button.book",
      { onclick: () => open(a), title: a.name },
      h("div.cover", {}, cover, h("div.cover-name", {}, a.name)),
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
