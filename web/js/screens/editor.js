// The editor: the spread in the middle, the shoot's photos on the left, the spreads along the bottom.
import { h } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { spreadView, spreadName } from "../parts/spread.js";
import { preferences } from "../preferences.js";

export function editorScreen() {
  const root = h("div.screen.editor");
  const draw = (s) => {
    const album = s.album;
    const spreads = album?.spreads ?? [];
    const current = Math.min(s.current ?? 0, Math.max(0, spreads.length - 1));
    const photos = s.photos ?? [];
    const used = new Set((album?.usedIds ?? []).map(Number));
    const go = (i) => {
      store.set({ current: i });
      if (s.projectId) preferences.write(`leftAt.${s.projectId}`, i);
    };
    root.replaceChildren(
      h(
        "header.top",
        {},
        h("div.brand", {}, "Tessavine"),
        h("div.album-name", {}, s.launching?.name || s.albumName || ""),
        h("div.grow"),
        h("div.quiet", {}, album ? `${spreads.length} spreads · ${photos.length} photos` : ""),
      ),
      h(
        "div.work",
        {},
        h(
          "aside.photos",
          {},
          h("h2", {}, "Photos"),
          h(
            "div.tray",
            {},
            photos.map((p) => h("div.thumb", { className: used.has(Number(p.id)) ? "thumb used" : "thumb", title: p.name ?? "" }, h("img", { src: api.thumb(p.id), alt: "", loading: "lazy" }))),
          ),
        ),
        h(
          "main.canvas",
          {},
          album && spreads.length
            ? [h("div.stage", {}, spreadView(spreads[current], album.spec, { size: "spread" })), h("div.caption", {}, spreadName(spreads[current], current))]
            : h("p.quiet", {}, "The album is being designed…"),
        ),
      ),
      h(
        "footer.strip",
        {},
        spreads.map((sp, i) =>
          h("button.strip-item", { className: i === current ? "strip-item on" : "strip-item", onclick: () => go(i), title: spreadName(sp, i) }, spreadView(sp, album.spec), h("span", {}, spreadName(sp, i))),
        ),
      ),
    );
  };
  draw(store.get());
  const stop = store.subscribe(draw);
  const onKey = (e) => {
    if (e.target instanceof HTMLInputElement) return;
    const n = store.get().album?.spreads?.length ?? 0;
    const at = store.get().current ?? 0;
    if (e.key === "ArrowRight" && at < n - 1) store.set({ current: at + 1 });
    if (e.key === "ArrowLeft" && at > 0) store.set({ current: at - 1 });
  };
  document.addEventListener("keydown", onKey);
  return {
    el: root,
    leave: () => {
      stop();
      document.removeEventListener("keydown", onKey);
    },
  };
}
