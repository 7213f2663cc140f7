// The new-album dialog: the photos, the album's name, size, spacing, photos and spreads, with the
// service's word on how the photos would fit.
import { ask, h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { debounced as debounce } from "../watchers.js";
import { folderName, pageOf, sizeGroup, greyedReason, lengthIn, lengthText, maxSpreads, newAlbumRequest, offeredSize, proposedSpacing, within } from "./new_album.js";


export function openNewAlbumDialog({ folder = "", selection = null } = {}) {
  if (document.querySelector(".dialog.new-album")) return;
  const s = store.get();
  const settings = s.settings ?? {};
  const units = settings.units === "in" ? "in" : "cm";
  const house = settings.usualSpacing && typeof settings.usualSpacing === "object" ? settings.usualSpacing : null;
  const sizeName = offeredSize(settings.sizeName, s.projects ?? []);
  const spacing = house ?? proposedSpacing(sizeName);
  const form = {
    folder: "",
    name: "",
    sizeName,
    spreads: 0,
    photos: null, // unknown until the service has counted them
    use: 0,
    custom: false,
    least: 2,
    most: 8,
    margin: spacing.margin,
    gap: spacing.gap,
    spacingSetByHand: false,
    spacingFromHouse: !!house,
    kind: "",
    advice: null,
    creating: false,
    problem: "",
    selection, // a client's selection (the pending answer) the album is made from
    selectionNote: null, // what "use" found when it could not make the selection's folder
    downloading: null, // the download's progress while it runs
  };
  let kinds = [];
  let asked = 0;

  const back = h("div.dialog-back");
  const close = () => {
    back.remove();
    window.removeEventListener("tessavine:selection", selectionChanged);
    // A selection not made into an album is let go.
    if (form.selection && !form.created) api.selectionDismiss().catch(() => {});
  };

  // The dialog is marked while its fit check is asked or about to be, so that what it shows is
  // known to be final once the mark is gone.
  const asking = (on) => (on ? (back.dataset.asking = "") : delete back.dataset.asking);
  const peek = async () => {
    if (!form.folder) return asking(false);
    const mine = ++asked;
    asking(true);
    try {
      const answer = await api.peek({
        folder: form.folder,
        spreads: form.spreads,
        sizeName: form.sizeName,
        perSpread: form.custom ? { min: form.least, max: form.most } : { min: 0, max: 0 },
        use: form.use,
      });
      if (mine !== asked) return; // a newer ask is on its way
      form.photos = answer.photos ?? 0;
      if (!form.spreads && form.photos > 0) form.spreads = within(answer.suggestedSpreads, 1, maxSpreads);
      form.advice = answer.advice ?? null;
    } catch (err) {
      if (mine === asked) form.problem = err.message;
    }
    if (mine === asked) asking(false);
    draw();
  };
  const soon = debounce(peek, 150);
  const later = debounce(peek, 250);
  const peekSoon = () => (asking(true), soon());
  const peekLater = () => (asking(true), later());

  const useFolder = (path) => {
    if (!path) return;
    if (!form.name || form.name === folderName(form.folder)) form.name = folderName(path);
    form.folder = path;
    form.photos = null;
    form.spreads = 0;
    form.use = 0;
    form.advice = null;
    draw();
    peek();
  };
  // The selection's photos: the folder they were uploaded from, offered to the service, which
  // makes a folder of just the chosen photos.
  const useSelection = (answer) => {
    form.selectionNote = null;
    if (answer.folder && !(answer.missing ?? []).length) {
      useFolder(answer.folder);
      form.name = form.selection.name || form.name;
      return draw();
    }
    form.selectionNote = answer;
    draw();
  };
  const offerFolder = async (path, allowCopy = false) => {
    try {
      const answer = await api.selectionUse(path, allowCopy);
      if (!allowCopy && answer.needCopyCount > 0) {
        const yes = await ask({
          title: "Copy the photos?",
          message: `The drive can't link to ${answer.needCopyCount} of the photos. Tessavine can copy them into the selection's folder; the copy takes ${megabytes(answer.needCopyBytes)} MB.`,
          actions: [{ label: "Copy", value: true }],
        });
        if (yes) return offerFolder(path, true);
        return;
      }
      form.picked = path;
      useSelection(answer);
    } catch (err) {
      form.problem = err.message;
      draw();
    }
  };
  const chooseSelectionFolder = async () => {
    try {
      const answer = await api.chooseFolder();
      if (answer?.folder) await offerFolder(answer.folder);
    } catch (err) {
      say(err.message);
    }
  };
  const download = async (into = "") => {
    try {
      await api.selectionDownload(into);
      form.downloading = { done: 0, total: 0, doneBytes: 0 };
      form.selectionNote = null;
      draw();
    } catch (err) {
      form.problem = err.message;
      draw();
    }
  };
  // The service tells the page whenever the selection or its download changed.
  async function selectionChanged() {
    if (!form.downloading) return;
    try {
      const p = await api.selectionPending();
      const d = p.download ?? {};
      if (d.state === "done") {
        form.downloading = null;
        useFolder(d.folder);
        form.name = form.selection.name || form.name;
      } else if (d.state === "error") {
        form.downloading = null;
        form.problem = d.problem || "The download stopped.";
      } else form.downloading = d;
      draw();
    } catch {
      // The next change asks again.
    }
  }
  window.addEventListener("tessavine:selection", selectionChanged);

  const chooseFolder = async () => {
    try {
      const answer = await api.chooseFolder();
      useFolder(answer?.folder ?? "");
    } catch (err) {
      say(err.message);
    }
  };
  const setSize = (name) => {
    form.sizeName = name;
    if (!form.spacingSetByHand && !form.spacingFromHouse) Object.assign(form, proposedSpacing(name));
    draw();
    peek();
  };

  const fits = () => !form.advice || form.advice.level !== "wontfit";

  function field(label, control, hint) {
    return h("label.field", {}, h("span", {}, label), control, hint ? h("small.quiet", {}, hint) : null);
  }
  function number(name, value, { min, max, step = 1, onchange, oninput }) {
    return h("input", { type: "number", name, value: String(value), min: String(min), max: String(max), step: String(step), onchange: (e) => onchange(e.target.value, e.target), oninput: oninput ? (e) => oninput(e.target.value) : undefined });
  }
  function lengthField(name, label, most) {
    const step = units === "in" ? 0.05 : 0.1;
    return field(
      `${label} (${units})`,
      number(name, lengthText(form[name], units), {
        min: 0,
        max: units === "in" ? most : Math.round(most * 254) / 100,
        step,
        onchange: (v) => {
          const inches = lengthIn(v, units, most);
          if (inches !== null) {
            form[name] = inches;
            form.spacingSetByHand = true;
          }
          draw();
        },
      }),
    );
  }

  function selectionPart() {
    const sel = form.selection;
    const listed = (label, names = []) =>
      names.length ? h("p", {}, `${label}: ${names.slice(0, 8).join(", ")}${names.length > 8 ? ` and ${names.length - 8} more` : ""}`) : null;
    const n = form.selectionNote;
    let note = null;
    if (form.downloading) {
      const d = form.downloading;
      note = h("p.quiet", {}, d.total > 0 ? `Downloading… ${d.done} of ${d.total} photos · ${megabytes(d.doneBytes)} MB` : "Downloading…");
    } else if (n && n.folder && n.missing?.length) {
      note = h(
        "div.note",
        {},
        h("p", {}, `Found ${n.found} of ${n.total} photos in that folder. The other ${n.total - n.found} take ${megabytes(n.missingBytes)} MB to download.`),
        h("button.quiet", { type: "button", onclick: () => ((form.selectionNote = null), useFolder(n.folder), (form.name = sel.name || form.name), draw()) }, `Continue with ${n.found} photos`),
        h("button.quiet", { type: "button", onclick: () => download(form.picked) }, `Download the other ${n.total - n.found}`),
      );
    } else if (n) {
      note = h(
        "div.note",
        {},
        h("p", {}, `That folder doesn't hold the selection: ${n.found} of ${n.total} photos found.`),
        listed("Missing", n.missing),
        listed("Only RAW files", n.unreadable),
        listed("A different photo under the same name", n.different),
      );
    }
    return h(
      "div.source.selection",
      {},
      h("p.lead", {}, [sel.name, sel.gallery, `${sel.count} photos`].filter(Boolean).join(" · ")),
      h(
        "div.source-line",
        {},
        h("button.quiet", { type: "button", onclick: chooseSelectionFolder, disabled: !!form.downloading }, "Choose folder"),
        h("button.quiet", { type: "button", onclick: () => download(""), disabled: !!form.downloading }, `Download from Galvoren (${sel.count} photos, ${megabytes(sel.bytes)} MB)`),
      ),
      note,
    );
  }

  function photosPart() {
    if (form.selection && !form.folder) return selectionPart();
    if (!form.folder)
      return h("div.source", {}, h("button.quiet.choose", { type: "button", onclick: chooseFolder }, "Choose the folder with your photos"));
    const count = form.photos ?? 0;
    const previews = [];
    for (let i = 0; i < Math.min(9, count); i++) {
      const more = i === 8 && count > 9 ? h("span.more", {}, `+${count - 8}`) : null;
      previews.push(h("div.peek", {}, h("img", { src: api.folderPreview(form.folder, i), alt: "", loading: "lazy" }), more));
    }
    return h(
      "div.source",
      {},
      form.photos === 0
        ? h("p.problem", {}, "No photos in that folder")
        : h("div.peeks", {}, previews),
      h(
        "div.source-line",
        {},
        h("span", {}, form.photos === null ? "Counting photos…" : `${count} photos · ${folderName(form.folder)}`),
        h("button.link", { type: "button", onclick: chooseFolder }, form.photos === 0 ? "Choose another folder" : "Change folder"),
      ),
    );
  }

  function fitPart() {
    const a = form.advice;
    if (!a || !form.photos) return null;
    if (a.level !== "wontfit") return a.message ? h("p.quiet.fit", {}, a.message) : null;
    return h(
      "div.note.fit",
      {},
      h("p", {}, `Not all your photos fit: ${form.spreads} spreads hold ${form.custom ? form.most * form.spreads : a.photos ?? 0} of ${a.photos ?? 0} photos.`),
      a.suggestSpreads
        ? h("button.quiet", { type: "button", onclick: () => ((form.spreads = within(a.suggestSpreads, 1, maxSpreads)), draw(), peek()) }, `Use ${a.suggestSpreads} spreads`)
        : null,
      a.suggestMost
        ? h("button.quiet", { type: "button", onclick: () => ((form.custom = true), (form.most = within(a.suggestMost, 1, 99)), (form.least = Math.min(form.least, form.most)), draw(), peek()) }, `Allow ${a.suggestMost} photos on a spread`)
        : null,
    );
  }

  function draw() {
    const reason = greyedReason({ folder: form.folder, photos: form.photos, fits: fits(), name: form.name });
    const count = form.photos ?? 0;
    const using = form.use > 0 && form.use < count ? form.use : count;
    const page = form.spreads > 0 && using > 0 ? `${form.spreads * 2} pages · about ${Math.max(1, Math.round(using / form.spreads))} photos a spread` : "";
    // An answer may arrive while a field is being typed in: the field keeps what was typed.
    const active = back.contains(document.activeElement) ? document.activeElement : null;
    const typing = active && active.name ? { name: active.name, value: active.value, tag: active.tagName } : null;
    back.replaceChildren(
      h(
        "form.dialog.new-album",
        {
          role: "dialog",
          "aria-label": form.selection ? "Selection from Galvoren" : "New album",
          // The fields keep to their limits themselves; the browser's own checks would silently
          // refuse a spacing between its steps.
          noValidate: true,
          onsubmit: async (e) => {
            e.preventDefault();
            if (form.creating || greyedReason({ folder: form.folder, photos: form.photos, fits: fits(), name: form.name })) return;
            form.creating = true;
            form.problem = "";
            draw();
            try {
              await api.newProject(newAlbumRequest(form, settings));
              form.created = true;
              close();
              const { loadEverything } = await import("../app.js");
              return loadEverything();
            } catch (err) {
              form.problem = err.message;
            }
            form.creating = false;
            draw();
          },
        },
        h("h2", {}, form.selection ? "Selection from Galvoren" : "New album"),
        photosPart(),
        h(
          "div.fields",
          {},
          field("Album name", h("input", { name: "name", value: form.name, placeholder: "Anna & Tom", oninput: (e) => ((form.name = e.target.value), drawButton()) })),
          field(
            "Size",
            h(
              "div.size-line",
              {},
              // The open book at the size's shape: two pages and the fold.
              h("span.size-shape", { style: sizeShape(form.sizeName), "aria-hidden": "true", title: `${sizeGroup(form.sizeName)} pages` }, h("span"), h("span")),
              h("select", { name: "sizeName", "aria-label": "Size", onchange: (e) => setSize(e.target.value) }, sizeChoices(form.sizeName)),
              h("span.size-group", {}, sizeGroup(form.sizeName)),
            ),
          ),
          lengthField("gap", "Space between photos", 1),
          lengthField("margin", "Page edge", 2),
          field(
            "Photos",
            number("use", form.use > 0 ? form.use : count || "", {
              min: 1,
              max: Math.max(1, count),
              oninput: (v) => {
                if (v === "" || !(Number(v) >= 1)) return;
                const n = within(v, 1, Math.max(1, count), count);
                form.use = n >= count ? 0 : n;
                peekLater();
              },
              onchange: (v) => {
                const n = within(v, 1, Math.max(1, count), count);
                form.use = n >= count ? 0 : n;
                draw();
                peekLater();
              },
            }),
            form.use === 0 || form.use >= count ? "Every photo is used." : `The best ${form.use} are used.`,
          ),
          field(
            "Spreads",
            number("spreads", form.spreads || "", {
              min: 1,
              max: maxSpreads,
              // Typing asks the service as it goes (150 ms after the last key); leaving the field keeps
              // the number within its limits.
              oninput: (v) => {
                if (v === "" || !(Number(v) >= 1)) return;
                form.spreads = within(v, 1, maxSpreads);
                peekSoon();
              },
              onchange: (v, input) => {
                form.spreads = within(v, 1, maxSpreads, form.spreads || 1);
                input.value = String(form.spreads);
                draw();
                peekSoon();
              },
            }),
            page,
          ),
          field(
            "Photos per spread",
            h(
              "div.per",
              {},
              h("select", { name: "per", onchange: (e) => ((form.custom = e.target.value === "custom"), draw(), peek()) }, h("option", { value: "auto", selected: !form.custom }, "Automatic"), h("option", { value: "custom", selected: form.custom }, "Custom")),
              form.custom
                ? [
                    h("span.quiet", {}, "At least"),
                    number("least", form.least, { min: 1, max: 99, onchange: (v) => ((form.least = within(v, 1, 99)), (form.most = Math.max(form.most, form.least)), draw(), peek()) }),
                    h("span.quiet", {}, "At most"),
                    number("most", form.most, { min: 1, max: 99, onchange: (v) => ((form.most = within(v, 1, 99)), (form.least = Math.min(form.least, form.most)), draw(), peek()) }),
                  ]
                : null,
            ),
          ),
          kinds.length
            ? field(
                "Type of shoot",
                h(
                  "div.chips",
                  {},
                  [...kinds, { key: "other", label: "Other" }].map((k) =>
                    h("button.chip", { type: "button", className: form.kind === k.key ? "chip on" : "chip", onclick: () => ((form.kind = form.kind === k.key ? "" : k.key), draw()) }, k.label),
                  ),
                ),
              )
            : null,
        ),
        fitPart(),
        h("p.problem", { role: "alert" }, form.problem),
        h(
          "div.actions",
          {},
          h("button.quiet", { type: "button", onclick: close }, "Cancel"),
          h("span.create-wrap", { title: reason }, h("button.primary.create", { type: "submit", disabled: !!reason || form.creating, title: reason }, form.creating ? "Creating…" : "Create album")),
        ),
      ),
    );
    if (typing) {
      const again = back.querySelector(`[name="${typing.name}"]`);
      if (again) {
        if (typing.tag === "INPUT") again.value = typing.value;
        again.focus();
      }
    }
  }
  // Typing a name changes only the button, so the field keeps its caret.
  function drawButton() {
    const reason = greyedReason({ folder: form.folder, photos: form.photos, fits: fits(), name: form.name });
    const b = back.querySelector("button.create");
    if (!b) return;
    b.disabled = !!reason || form.creating;
    b.title = reason;
    b.parentElement.title = reason;
  }

  draw();
  document.body.append(back);
  back.querySelector("button.choose, input")?.focus();
  api
    .shootKinds()
    .then((list) => {
      kinds = Array.isArray(list) ? list : [];
      draw();
    })
    .catch(() => {});
  if (folder) useFolder(folder);
}

const megabytes = (bytes) => (Number(bytes) / 1e6).toFixed(1);

export const sizes = ["8x8", "10x10", "12x12", "10x8", "11x8.5", "14x11", "8x10", "8.5x11", "11x14", "6x12"];
function sizeChoices(current) {
  const list = sizes.includes(current) ? sizes : [current, ...sizes];
  return list.map((n) => h("option", { value: n, selected: n === current }, n));
}
function sizeShape(name) {
  const p = pageOf(name) ?? { width: 1, height: 1 };
  const w = p.width;
  const ht = p.height;
  const k = 22 / Math.max(2 * w, ht);
  return { width: `${Math.round(2 * w * k)}px`, height: `${Math.round(ht * k)}px` };
}
