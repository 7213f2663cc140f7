// The new-album dialog: the photos, the album's name, size, spacing, photos and spreads, with the
// service's word on how the photos would fit.
import { ask, escapeCloses, h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { debounced as debounce } from "../watchers.js";
import { loadEverything } from "../opening.js";
import { folderName, pageOf, photoSources, sizeGroup, greyedReason, lengthIn, lengthText, listedSize, maxSpreads, newAlbumRequest, offeredSize, proposedSpacing, sizeChoices, within } from "./new_album.js";

// How many times a dialog has let a client's selection go: a word of the service asked for
// before that may still name the selection as waiting.
let selectionsLetGo = 0;
export const lettingGoCount = () => selectionsLetGo;

export function openNewAlbumDialog({ folder = "", selection = null } = {}) {
  if (document.querySelector(".dialog.new-album")) return;
  const s = store.get();
  const settings = s.settings ?? {};
  const units = settings.units === "in" ? "in" : "cm";
  const house = settings.usualSpacing && typeof settings.usualSpacing === "object" ? settings.usualSpacing : null;
  const sizeName = listedSize(offeredSize(settings.sizeName, s.projects ?? []), sizes);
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
    connection: null, // the selection service's connection (GET /api/galvoren), once known
    connectAsked: false,
  };
  let kinds = [];
  let asked = 0;

  const back = h("div.dialog-back");
  // Escape cancels as the Cancel button does.
  const stopEscape = escapeCloses(back, () => close());
  const close = () => {
    stopEscape();
    back.remove();
    window.removeEventListener("tessavine:selection", selectionChanged);
    // A selection not made into an album is let go.
    if (form.selection && !form.created) {
      selectionsLetGo++;
      api.selectionDismiss().catch(() => {});
    }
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
  // The selection service's connection decides whether a client's selection can be chosen here.
  // A service that does not answer counts as not connected.
  const readConnection = async () => {
    form.connection = await api.galvoren().catch(() => null);
    draw();
  };
  // The service tells the page whenever the selection, its download or the connection changed.
  async function selectionChanged() {
    if (!form.selection) return readConnection();
    try {
      const p = await api.selectionPending();
      if (form.downloading) {
        const d = p.download ?? {};
        if (d.state === "done") {
          form.downloading = null;
          useFolder(d.folder);
          form.name = form.selection.name || form.name;
        } else if (d.state === "error") {
          form.downloading = null;
          form.problem = d.problem || "The download stopped.";
        } else form.downloading = d;
      } else if (form.selection.state !== "ready") {
        // Waiting for the connection or the list: the selection as it is now.
        form.selection = p;
        if (p.state === "needsConnection") form.connection = await api.galvoren().catch(() => null);
      }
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
  // The selection service's own page opens in the browser; the client's selection comes back
  // later as a dialog of its own.
  const chooseFromGalvoren = async () => {
    try {
      await api.galvorenChoose();
      close();
    } catch (err) {
      form.problem = err.message;
      draw();
    }
  };
  const connect = async () => {
    try {
      await api.galvorenConnect();
      form.connectAsked = true;
      form.problem = "";
    } catch (err) {
      form.problem = err.message;
    }
    draw();
  };
  const setSize = (name) => {
    form.sizeName = name;
    if (!form.spacingSetByHand && !form.spacingFromHouse) Object.assign(form, proposedSpacing(name));
    draw();
    peek();
  };

  const fits = () => !form.advice || form.advice.level !== "wontfit";
  const count = () => form.photos ?? 0;

  // ---- The fields, made once ----
  // The fields stay on the page from one drawing to the next, so that an answer arriving while
  // the photographer types never takes the caret, the focus or half-typed text away. Their
  // handlers read the form when they run.
  function field(label, control, hint) {
    return h("label.field", {}, h("span", {}, label), control, hint ?? null);
  }
  function number(name, { min, max, step = 1, onchange, oninput }) {
    return h("input", { type: "number", name, min: String(min), max: String(max), step: String(step), onchange: (e) => onchange(e.target.value, e.target), oninput: oninput ? (e) => oninput(e.target.value) : undefined });
  }
  function lengthInput(name, most) {
    return number(name, {
      min: 0,
      max: units === "in" ? most : Math.round(most * 254) / 100,
      step: units === "in" ? 0.05 : 0.1,
      onchange: (v, input) => {
        const inches = lengthIn(v, units, most);
        if (inches !== null) {
          form[name] = inches;
          form.spacingSetByHand = true;
        }
        input.value = lengthText(form[name], units);
        draw();
      },
    });
  }
  const nameInput = h("input", { name: "name", placeholder: "Anna & Tom", oninput: (e) => ((form.name = e.target.value), drawButton()) });
  const sizeShapeEl = h("span.size-shape", { "aria-hidden": "true" }, h("span"), h("span"));
  const sizeSelect = h("select", { name: "sizeName", "aria-label": "Size", onchange: (e) => setSize(e.target.value) });
  const sizeGroupEl = h("span.size-group");
  const gapInput = lengthInput("gap", 1);
  const marginInput = lengthInput("margin", 2);
  const keepUse = (v) => {
    const n = within(v, 1, Math.max(1, count()), count());
    form.use = n >= count() ? 0 : n;
  };
  const useInput = number("use", {
    min: 1,
    max: 1,
    oninput: (v) => {
      if (v === "" || !(Number(v) >= 1)) return;
      keepUse(v);
      peekLater();
    },
    onchange: (v, input) => {
      keepUse(v);
      input.value = String(form.use || count() || "");
      draw();
      peekLater();
    },
  });
  const useHint = h("small.quiet");
  // Typing asks the service as it goes (150 ms after the last key); leaving the field keeps the
  // number within its limits.
  const spreadsInput = number("spreads", {
    min: 1,
    max: maxSpreads,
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
  });
  const spreadsHint = h("small.quiet");
  const perSelect = h("select", { name: "per", onchange: (e) => ((form.custom = e.target.value === "custom"), draw(), peek()) }, h("option", { value: "auto" }, "Automatic"), h("option", { value: "custom" }, "Custom"));
  const leastInput = number("least", { min: 1, max: 99, onchange: (v, input) => ((form.least = within(v, 1, 99)), (form.most = Math.max(form.most, form.least)), (input.value = String(form.least)), draw(), peek()) });
  const mostInput = number("most", { min: 1, max: 99, onchange: (v, input) => ((form.most = within(v, 1, 99)), (form.least = Math.min(form.least, form.most)), (input.value = String(form.most)), draw(), peek()) });
  const customParts = [h("span.quiet", {}, "At least"), leastInput, h("span.quiet", {}, "At most"), mostInput];
  const chips = h("div.chips");
  const kindsField = h("div.field", {}, h("span", {}, "Type of shoot"), chips);

  const title = h("h2");
  const photosSlot = h("div.photos-slot");
  const fitSlot = h("div.fit-slot");
  const problemLine = h("p.problem", { role: "alert" });
  const createButton = h("button.primary.create", { type: "submit" });
  const createWrap = h("span.create-wrap", {}, createButton);
  const dialog = h(
    "form.dialog.new-album",
    {
      role: "dialog",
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
          // The reading screen names the album and its folder until the editor shows it.
          store.set({ launching: { name: form.name.trim(), folder: form.folder } });
          close();
          return loadEverything();
        } catch (err) {
          form.problem = err.message;
        }
        form.creating = false;
        draw();
      },
    },
    title,
    photosSlot,
    h(
      "div.fields",
      {},
      field("Album name", nameInput),
      field("Size", h("div.size-line", {}, sizeShapeEl, sizeSelect, sizeGroupEl)),
      field(`Space between photos (${units})`, gapInput),
      field(`Page edge (${units})`, marginInput),
      field("Photos", useInput, useHint),
      field("Spreads", spreadsInput, spreadsHint),
      field("Photos per spread", h("div.per", {}, perSelect, customParts)),
      kindsField,
    ),
    fitSlot,
    problemLine,
    h("div.actions", {}, h("button.quiet", { type: "button", onclick: close }, "Cancel"), createWrap),
  );
  back.append(dialog);

  // ---- The parts drawn anew ----
  function selectionPart() {
    const sel = form.selection;
    const state = photoSources(sel, form.connection);
    if (state === "needsConnection") {
      const c = form.connection;
      const waiting = form.connectAsked || c?.connecting;
      return h(
        "div.source.selection",
        {},
        h("p.lead", {}, "A client's selection is waiting for you."),
        h("p", {}, waiting ? "Approve the connection in your browser. The selection opens here as soon as Galvoren is connected." : "Connect Tessavine to your Galvoren account to open it."),
        c?.problem ? h("p.problem", {}, c.problem) : null,
        h("div.source-line", {}, h("button.primary.connect", { type: "button", onclick: connect }, waiting ? "Connect again" : "Connect Galvoren")),
      );
    }
    if (state === "loading") return h("div.source.selection", {}, h("p.lead", {}, "Opening the client's selection…"));
    if (state === "gone") return h("div.source.selection", {}, h("p.problem", {}, sel.problem || "The client's selection is no longer waiting."));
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
    if (!form.folder) {
      if (photoSources(null, form.connection) === "two")
        return h(
          "div.source.two",
          {},
          h("button.quiet.choose", { type: "button", onclick: chooseFolder }, h("span.way", {}, "From a folder"), h("small.quiet", {}, "Photos on this computer")),
          h("button.quiet.choose.galvoren", { type: "button", onclick: chooseFromGalvoren }, h("span.way", {}, "From Galvoren"), h("small.quiet", {}, "A client's selection, chosen in your browser")),
        );
      return h("div.source", {}, h("button.quiet.choose", { type: "button", onclick: chooseFolder }, "Choose the folder with your photos"));
    }
    const previews = [];
    for (let i = 0; i < Math.min(9, count()); i++) {
      const more = i === 8 && count() > 9 ? h("span.more", {}, `+${count() - 8}`) : null;
      // A file the service cannot show (404) leaves its tile empty rather than a broken picture.
      const picture = h("img", { src: api.folderPreview(form.folder, i), alt: "", loading: "lazy", onerror: (e) => e.target.remove() });
      previews.push(h("div.peek", {}, picture, more));
    }
    return h(
      "div.source",
      {},
      form.photos === 0 ? h("p.problem", {}, "No photos in that folder") : h("div.peeks", {}, previews),
      h(
        "div.source-line",
        {},
        h("span", {}, form.photos === null ? "Counting photos…" : `${count()} photos · ${folderName(form.folder)}`),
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

  // A field shows the form's value unless it is being typed in: then what is typed stays.
  const show = (input, text) => {
    if (input !== document.activeElement) input.value = text;
  };

  function draw() {
    if (nameInput === document.activeElement) form.name = nameInput.value;
    const heading = form.selection ? "Selection from Galvoren" : "New album";
    title.textContent = heading;
    dialog.setAttribute("aria-label", heading);
    photosSlot.replaceChildren(photosPart());

    show(nameInput, form.name);
    const offered = sizeChoices(form.sizeName, sizes);
    if ([...sizeSelect.options].map((o) => o.value).join() !== offered.join()) sizeSelect.replaceChildren(...offered.map((n) => h("option", { value: n }, n)));
    sizeSelect.value = form.sizeName;
    Object.assign(sizeShapeEl.style, sizeShape(form.sizeName));
    sizeShapeEl.title = `${sizeGroup(form.sizeName)} pages`;
    sizeGroupEl.textContent = sizeGroup(form.sizeName);
    show(gapInput, lengthText(form.gap, units));
    show(marginInput, lengthText(form.margin, units));

    const n = count();
    useInput.max = String(Math.max(1, n));
    show(useInput, String(form.use > 0 ? form.use : n || ""));
    useHint.textContent = form.use === 0 || form.use >= n ? "Every photo is used." : `The best ${form.use} are used.`;
    show(spreadsInput, String(form.spreads || ""));
    const using = form.use > 0 && form.use < n ? form.use : n;
    spreadsHint.textContent = form.spreads > 0 && using > 0 ? `${form.spreads * 2} pages · about ${Math.max(1, Math.round(using / form.spreads))} photos a spread` : "";
    perSelect.value = form.custom ? "custom" : "auto";
    for (const part of customParts) part.hidden = !form.custom;
    show(leastInput, String(form.least));
    show(mostInput, String(form.most));
    kindsField.hidden = kinds.length === 0;
    chips.replaceChildren(
      ...[...kinds, { key: "other", label: "Other" }].map((k) =>
        h("button.chip", { type: "button", className: form.kind === k.key ? "chip on" : "chip", onclick: () => ((form.kind = form.kind === k.key ? "" : k.key), draw()) }, k.label),
      ),
    );

    fitSlot.replaceChildren(...[fitPart()].filter(Boolean));
    problemLine.textContent = form.problem;
    createButton.textContent = form.creating ? "Creating…" : "Create album";
    drawButton();
  }
  // Typing a name changes only the button.
  function drawButton() {
    const reason = greyedReason({ folder: form.folder, photos: form.photos, fits: fits(), name: form.name });
    createButton.disabled = !!reason || form.creating;
    createButton.title = reason;
    createWrap.title = reason;
  }

  draw();
  document.body.append(back);
  back.querySelector("button.choose, button.connect, input")?.focus();
  api
    .shootKinds()
    .then((list) => {
      kinds = Array.isArray(list) ? list : [];
      draw();
    })
    .catch(() => {});
  if (!form.selection || form.selection.state === "needsConnection") readConnection();
  if (folder) useFolder(folder);
}

const megabytes = (bytes) => (Number(bytes) / 1e6).toFixed(1);

export const sizes = ["8x8", "10x10", "12x12", "10x8", "11x8.5", "14x11", "8x10", "8.5x11", "11x14", "6x12"];
function sizeShape(name) {
  const p = pageOf(name) ?? { width: 1, height: 1 };
  const w = p.width;
  const ht = p.height;
  const k = 22 / Math.max(2 * w, ht);
  return { width: `${Math.round(2 * w * k)}px`, height: `${Math.round(ht * k)}px` };
}
