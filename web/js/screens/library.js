// The library: the albums as books on a shelf, found by search, status and page, each with its
// actions; Recently deleted; and a new album from a photo folder.
import { ask, h, say } from "../dom.js";
import { api } from "../api.js";
import { openNewAlbumDialog } from "../parts/new_album_dialog.js";
import { albumsPerPage, designNote, designReady, filterAlbums, pageOfAlbums, statusCounts, statusFilters, statusOf } from "../parts/shelf.js";
import { cloudAlbumsLine, onlineLabel } from "../parts/sync_view.js";
import { clientLinkDialog, orderDialog, renameDialog, resizeDialog } from "../parts/library_dialogs.js";
import { ordersDialog } from "../parts/orders_dialog.js";
import { bellButton } from "../parts/bell.js";
import * as library from "../library.js";
import { store } from "../store.js";

const statusLabel = Object.fromEntries(statusFilters.filter((f) => f.key).map((f) => [f.key, f.label]));
const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

export function libraryScreen() {
  const root = h("div.screen.library");
  // What the photographer looks at survives a trip to an album and back.
  const view = libraryScreen.view;
  let problem = "";
  let loaded = false;
  let menu = null;

  const tell = (err) => say(err.message);
  const newAlbum = () => openNewAlbumDialog();

  const load = async () => {
    try {
      await library.loadAlbums();
      problem = "";
    } catch (err) {
      problem = err.message;
    }
    loaded = true;
    drawShelf();
  };
  const loadDeleted = () => library.loadDeleted().catch((err) => ((problem = err.message), drawShelf()));

  const setView = (members) => {
    Object.assign(view, members);
    closeMenu();
    drawShelf();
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
          if (v.aspect > 0) {
            cover.style.aspectRatio = String(v.aspect);
            // Upright pages stand narrower on the shelf; wide ones lower.
            cover.style.width = `${Math.min(100, 100 * v.aspect).toFixed(2)}%`;
          }
          v.boxes.forEach((b, n) => {
            const pc = (f) => `${(100 * f).toFixed(2)}%`;
            page.append(h("img", { src: api.firstPagePhoto(a.id, n), alt: "", loading: "lazy", onerror: (e) => e.target.remove(), style: { left: pc(b.x), top: pc(b.y), width: pc(b.w), height: pc(b.h) } }));
          });
          cover.prepend(page);
          pictured();
        })
        .catch(() => {});
    if (a.hasCover || a.coverLook) {
      cover.prepend(h("img", { src: api.projectCover(a.id, a.coverLook || `${a.openedAt ?? ""}-${a.photos ?? 0}`), alt: "", loading: "lazy", onload: pictured, onerror: (e) => (e.target.remove(), firstPage()) }));
    } else firstPage();
    return cover;
  }

  function closeMenu() {
    menu?.remove();
    menu = null;
    document.removeEventListener("pointerdown", outside, true);
    document.removeEventListener("keydown", onMenuKey, true);
  }
  function outside(e) {
    if (menu && !menu.contains(e.target) && !e.target.closest?.(".book-menu")) closeMenu();
  }
  function onMenuKey(e) {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      const items = [...(menu?.querySelectorAll(".menu-item:not(:disabled)") ?? [])];
      if (!items.length) return;
      e.preventDefault();
      const at = items.indexOf(document.activeElement);
      items[(at + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length].focus();
      return;
    }
    if (e.key !== "Escape") return;
    e.stopPropagation();
    const button = menu?.parentElement?.querySelector(".book-menu");
    closeMenu();
    button?.focus();
  }

  // Each action runs once; a click on the menu never reaches the book under it.
  const item = (label, act, extra = {}) =>
    h(
      "button.menu-item",
      {
        type: "button",
        role: "menuitem",
        ...extra,
        onclick: (e) => {
          e.stopPropagation();
          closeMenu();
          Promise.resolve(act()).catch(tell);
        },
      },
      label,
    );

  function actionsOf(a) {
    // An album without its own switch follows the general sync setting.
    const syncing = a.sync === "on" || (a.sync !== "off" && !!store.get().app?.sync);
    const pending = !!a.design && a.design !== "opened" && !designReady(a);
    return [
      item("Open", () => library.openAlbum(a)),
      // An album whose photo folder is gone carries on from the copies it keeps online.
      ...(a.photosThere === false ? [item("Open from its online copies", () => library.openFromCloud(a))] : []),
      item("Rename…", () => renameDialog(a, (name, client) => library.renameAlbum(a.id, name, client))),
      item("Duplicate", async () => {
        await library.duplicateAlbum(a.id);
        setView({ page: 1 });
        say(`“${a.name} (copy)” is on your shelf.`);
      }),
      // The dialog closes at once: the album opens and the reading screen shows the work.
      item("Copy at another size…", () =>
        resizeDialog(a, (sizeName) => {
          library
            .resizedCopy(a, sizeName)
            .then((made) => say(`The ${sizeName} copy is open: ${plural(made.relaid, "spread")} laid out again for the new shape. “${a.name}” is unchanged.`))
            .catch(tell);
        }),
      ),
      item(
        "Keep synced online",
        async () => {
          await library.setAlbumSync(a.id, !syncing);
          say(syncing ? `“${a.name}” no longer syncs online.` : `“${a.name}” syncs online.`);
        },
        { role: "menuitemcheckbox", "aria-checked": String(syncing) },
      ),
      item("Client link…", () => clientLinkDialog(a, () => library.albumLink(a.id))),
      designReady(a)
        ? item("Open our designers' design", () => library.useDesign(a))
        : item("Have our designers design it…", () => orderDialog(a, (order) => placeOrder(a, order), () => api.orderPrices()), { disabled: pending }),
      h("hr"),
      item("Move to Recently deleted", async () => {
        await library.deleteAlbum(a.id);
        say(`“${a.name}” is in Recently deleted for 30 days.`);
      }, { className: "menu-item danger" }),
    ];
  }

  const showSending = (name, code) => (p) => {
    store.set({ sending: { name, code: code(), running: !!p.running, done: Number(p.done) || 0, total: Number(p.total) || 0, error: p.error ?? "" } });
    drawSending();
  };
  async function placeOrder(a, order) {
    let code = "";
    const show = showSending(a.name, () => code);
    const placed = await library.orderDesign(a, order, show);
    code = placed.code ?? "";
    show({ running: true });
  }
  // After the page was opened again, an upload still running is shown with the album it is for.
  async function resumeSending() {
    if (store.get().sending) return;
    const name = () => (store.get().projects ?? []).find((a) => a.design === "uploading")?.name ?? "your album";
    await library.followUpload((p) => showSending(name(), () => store.get().sending?.code ?? "")(p));
  }

  function openMenu(a, book) {
    const again = menu?.dataset.id === a.id;
    closeMenu();
    if (again) return;
    menu = h("div.menu", { role: "menu", "aria-label": `Actions for ${a.name}`, "data-id": a.id }, actionsOf(a));
    book.append(menu);
    // Under the album's name, and kept inside the room at the shelf's left end.
    const line = book.querySelector(".book-line");
    menu.style.top = `${line.offsetTop + line.offsetHeight + 4}px`;
    const room = root.querySelector(".shelf-room").getBoundingClientRect();
    if (menu.getBoundingClientRect().left < room.left + 8) menu.classList.add("from-left");
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("keydown", onMenuKey, true);
    menu.querySelector(".menu-item")?.focus();
  }

  function book(a) {
    const status = statusOf(a);
    const design = designNote(a.design);
    const online = onlineLabel(a.online);
    const el = h(
      "div.book",
      { "data-id": a.id },
      h("button.stand", { type: "button", onclick: () => library.openAlbum(a).catch(tell), title: `Open “${a.name}”`, "aria-label": `Open ${a.name}` }, coverOf(a), design ? h("span.badge", { className: `badge${designReady(a) ? " ready" : ""}` }, design) : null),
      h("div.board", { "aria-hidden": "true" }),
      h(
        "div.book-line",
        {},
        h("div.book-name", { title: a.name }, a.name),
        h("button.book-menu", { type: "button", title: "Album actions", "aria-label": `Actions for ${a.name}`, "aria-haspopup": "menu", onclick: (e) => (e.stopPropagation(), openMenu(a, el)) }, h("span", { "aria-hidden": "true" }, "•••")),
      ),
      h("div.book-meta", {}, [a.client, a.spreads ? plural(a.spreads, "spread") : "", a.sizeName].filter(Boolean).join(" · ")),
      h("div.book-status", { className: `book-status ${status.replace(/\s+/g, "-")}` }, h("span.dot", { "aria-hidden": "true" }), statusLabel[status] ?? status, a.sync === "on" ? h("span.synced", { title: "Syncs online" }, " · Synced") : null),
      online ? h("div.book-online", { className: `book-online ${online.state}`, title: online.title }, online.text) : null,
    );
    return el;
  }

  function deletedRow(a) {
    const left = Math.max(1, Number(a.daysLeft) || 1);
    const when = a.deletedAt ? new Date(a.deletedAt) : null;
    return h(
      "div.deleted-row",
      { "data-id": a.id },
      h("div.deleted-cover", {}, a.hasCover ? h("img", { src: api.projectCover(a.id, a.coverLook || a.openedAt), alt: "", loading: "lazy", onerror: (e) => e.target.remove() }) : null),
      h(
        "div.deleted-what",
        {},
        h("div.book-name", { title: a.name }, a.name),
        h("div.book-meta", {}, [a.client, a.sizeName, when && !isNaN(when) ? `deleted ${when.toLocaleDateString(undefined, { day: "numeric", month: "short" })}` : ""].filter(Boolean).join(" · ")),
      ),
      h("div.days-left", { className: `days-left${left <= 3 ? " soon" : ""}` }, `${plural(left, "day")} left`),
      h("button.quiet.small", { type: "button", onclick: () => restore(a) }, "Restore"),
      h("button.danger.small", { type: "button", onclick: () => deleteNow(a) }, "Delete now"),
    );
  }

  async function restore(a) {
    try {
      await library.restoreAlbum(a.id);
      say(`“${a.name}” is back on your shelf.`);
    } catch (err) {
      tell(err);
    }
  }
  async function deleteNow(a) {
    const yes = await ask({
      title: `Delete “${a.name}” for good?`,
      message: "Its design, proofs and previews are removed from this computer and cannot be brought back. The photos in its folder stay where they are.",
      actions: [{ label: "Delete now", value: true }],
    });
    if (!yes) return;
    try {
      await library.deleteAlbumNow(a.id);
      say(`“${a.name}” is deleted.`);
    } catch (err) {
      tell(err);
    }
  }

  function drawSending() {
    const line = root.querySelector("#sending");
    if (!line) return;
    const s = store.get().sending;
    if (!s) return line.replaceChildren();
    const text = s.error
      ? `The photos of “${s.name}” could not all be sent: ${s.error} Place the order again to send them.`
      : s.running
        ? `Sending the photos of “${s.name}” to our designers${s.total ? `: ${s.done} of ${s.total}` : "…"}`
        : `Everything for “${s.name}” reached our designers${s.code ? ` (order ${s.code})` : ""}. Their design comes back to this shelf.`;
    line.replaceChildren(
      h(
        "div.sending-line",
        { className: `sending-line${s.error ? " failed" : ""}`, role: "status" },
        s.running && s.total ? h("progress", { max: s.total, value: s.done }) : null,
        h("span", {}, text),
        s.running ? null : h("button.link", { type: "button", onclick: () => (store.set({ sending: null }), drawSending()) }, "Dismiss"),
      ),
    );
  }

  // Albums kept online and missing here: offered for restoring, then followed while they come
  // back; the shelf is asked again once they are all here.
  let cloudTimer = 0;
  let cloudComing = false;
  let gone = false;
  async function watchCloudAlbums() {
    clearTimeout(cloudTimer);
    let answer = null;
    try {
      answer = await api.cloudAlbums();
    } catch {
      answer = null;
    }
    if (gone) return;
    const line = cloudAlbumsLine(answer);
    const wasComing = cloudComing;
    cloudComing = line.again > 0;
    if (wasComing && !cloudComing) load();
    const place = root.querySelector("#cloud-albums");
    place?.replaceChildren(
      line.text
        ? h(
            "div.sending-line.cloud-line",
            { role: "status" },
            h("span", {}, line.text),
            line.offer ? h("button.quiet.small", { type: "button", onclick: restoreCloudAlbums }, "Bring them back") : null,
          )
        : "",
    );
    if (line.again > 0) cloudTimer = setTimeout(watchCloudAlbums, line.again);
  }
  async function restoreCloudAlbums() {
    try {
      const { total } = await api.restoreCloudAlbums();
      say(`Bringing back ${plural(Number(total) || 0, "album")} from your online space.`);
    } catch (err) {
      tell(err);
    }
    watchCloudAlbums();
  }

  function draw() {
    const account = store.get().app?.account;
    root.replaceChildren(
      h(
        "header.top",
        {},
        h("div.brand", {}, "Tessavine"),
        h("input.search", {
          type: "search",
          placeholder: "Search albums and clients",
          "aria-label": "Search albums and clients",
          value: view.search,
          oninput: (e) => setView({ search: e.target.value, page: 1 }),
        }),
        h("div.grow"),
        h(
          "button.quiet.deleted-button",
          { type: "button", "aria-pressed": String(view.deleted), onclick: () => (setView({ deleted: !view.deleted }), view.deleted && loadDeleted()) },
          "Recently deleted",
        ),
        h("button.quiet.orders-button", { type: "button", onclick: () => ordersDialog() }, "Orders"),
        h("button.primary", { type: "button", onclick: newAlbum }, "New album"),
        bellButton(),
        account ? h("div.who", { title: account.email ?? "" }, account.studio || account.name || "") : null,
      ),
      h("main.shelf-room", {}, h("div.shelf-head", { id: "shelf-head" }), h("div", { id: "sending" }), h("div", { id: "cloud-albums" }), h("div.shelf", { id: "shelf" }), h("nav.pager", { id: "pager", "aria-label": "Pages of albums" })),
    );
    drawShelf();
    drawSending();
  }

  function drawHead(albums) {
    const head = root.querySelector("#shelf-head");
    root.querySelector(".deleted-button")?.setAttribute("aria-pressed", String(view.deleted));
    root.querySelector(".shelf-room")?.classList.toggle("deleted-view", view.deleted);
    if (view.deleted) {
      head.replaceChildren(
        h("div.titles", {}, h("h1", {}, "Recently deleted"), h("p.quiet", {}, "Deleted albums stay here for 30 days; then they are removed for good.")),
        h("div.grow"),
        h("button.quiet.small", { type: "button", onclick: () => setView({ deleted: false }) }, "Back to your albums"),
      );
      return;
    }
    head.replaceChildren(h("div.titles", {}, h("h1", {}, "Your albums")), h("div.grow"));
    if (!albums.length) return;
    const counts = statusCounts(albums, view.search);
    const chip = (f) =>
      h(
        "button.chip",
        {
          type: "button",
          className: `chip${view.status === f.key ? " on" : ""}${counts[f.key] ? "" : " none"}`,
          "aria-pressed": String(view.status === f.key),
          "data-status": f.key,
          onclick: () => setView({ status: f.key, page: 1 }),
        },
        f.label,
        h("span.count", {}, String(counts[f.key])),
      );
    head.append(h("div.chips.status-filters", { role: "group", "aria-label": "Show albums" }, statusFilters.map(chip)));
  }

  // Every book's share of the board shows the grain from where it stands on the row.
  function alignBoards() {
    const shelf = root.querySelector("#shelf");
    if (!shelf?.isConnected) return;
    const left = shelf.getBoundingClientRect().left;
    for (const b of shelf.querySelectorAll(".board")) b.style.backgroundPositionX = `${Math.round(left - b.getBoundingClientRect().left)}px`;
  }
  const resized = new ResizeObserver(() => alignBoards());
  resized.observe(root);

  function drawShelf() {
    const shelf = root.querySelector("#shelf");
    if (!shelf) return;
    const pager = root.querySelector("#pager");
    const s = store.get();
    const albums = s.projects ?? [];
    drawHead(albums);
    pager.replaceChildren();
    shelf.classList.toggle("deleted-list", view.deleted);
    if (view.deleted) {
      shelf.classList.add("bare");
      const gone = s.deletedAlbums;
      if (problem) shelf.replaceChildren(h("p.problem", {}, problem));
      else if (!gone) shelf.replaceChildren(h("p.quiet", {}, "Looking for deleted albums…"));
      else if (!gone.length) shelf.replaceChildren(h("div.empty", {}, h("h2", {}, "Nothing in Recently deleted"), h("p", {}, "Albums you delete wait here for 30 days, so you can bring them back.")));
      else shelf.replaceChildren(...gone.map(deletedRow));
      return;
    }
    // An empty library has no shelf board yet.
    shelf.classList.toggle("bare", !loaded || !!problem || albums.length === 0);
    if (!loaded) return shelf.replaceChildren(h("p.quiet", {}, "Loading your albums…"));
    if (problem) return shelf.replaceChildren(h("p.problem", {}, problem));
    if (albums.length === 0)
      return shelf.replaceChildren(
        h("div.empty", {}, h("h2", {}, "No albums yet"), h("p", {}, "Start with a folder of photos from a shoot; Tessavine designs the first album for you."), h("button.primary", { type: "button", onclick: newAlbum }, "Make your first album")),
      );
    const list = filterAlbums(albums, view);
    if (list.length === 0) {
      shelf.classList.add("bare");
      const marked = view.status ? `“${statusLabel[view.status]}”` : "";
      const text = view.search.trim() ? `No album or client matches your search${marked ? ` among the albums marked ${marked}` : ""}.` : `No album is marked ${marked} right now.`;
      return shelf.replaceChildren(h("p.quiet.nothing", {}, text));
    }
    const shown = pageOfAlbums(list, view.page, albumsPerPage);
    view.page = shown.page;
    shelf.replaceChildren(...shown.items.map(book));
    alignBoards();
    if (shown.pages > 1) {
      const go = (n) => () => {
        setView({ page: n });
        root.querySelector(".shelf-room")?.scrollTo({ top: 0 });
      };
      pager.replaceChildren(
        h("button.quiet.small", { type: "button", disabled: shown.page <= 1, onclick: go(shown.page - 1) }, "Previous"),
        h("span.page-of", {}, `Page ${shown.page} of ${shown.pages}`),
        h("button.quiet.small", { type: "button", disabled: shown.page >= shown.pages, onclick: go(shown.page + 1) }, "Next"),
      );
    }
  }

  draw();
  let seen = [store.get().projects, store.get().deletedAlbums];
  const stop = store.subscribe((st) => {
    if (st.projects === seen[0] && st.deletedAlbums === seen[1]) return;
    seen = [st.projects, st.deletedAlbums];
    if (view.deleted && st.deletedAlbums === null) loadDeleted();
    // A menu open on an album that changed would act on what it was.
    closeMenu();
    drawShelf();
  });
  load().then(resumeSending);
  watchCloudAlbums();
  if (view.deleted) loadDeleted();
  return {
    el: root,
    leave: () => {
      gone = true;
      clearTimeout(cloudTimer);
      stop();
      resized.disconnect();
      closeMenu();
    },
  };
}
libraryScreen.view = { search: "", status: "", page: 1, deleted: false };
