// The export window: print files (and their other kinds) of all or some spreads, a copy of every
// placed photo numbered in album order, and the design file. The files are made by one job of the
// service at a time; its progress is followed here, also after the window is closed.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";
import { check, choice, field, openDialog, section } from "./dialog_frame.js";
import { defaultQuality, exportKinds, exportProblem, exportRequest, lastName, namesAllowed, progressWords, sharpenings } from "./album_forms.js";

// The folder chosen under "Save to"; empty: the album's photo folder.
export const exportFolder = () => String(preferences.read("exportInto", "") ?? "");

// "Save to": where the print files go, with a way to choose another folder and back.
export function saveToRow(onChanged = () => {}) {
  const row = h("div.save-to");
  const draw = () => {
    const into = exportFolder();
    row.replaceChildren(
      h("span.where", { title: into || "The album's photo folder" }, into ? into : "Beside the photos, in the album's folder"),
      h("button.quiet.small", { type: "button", onclick: change }, "Change…"),
      ...(into ? [h("button.quiet.small", { type: "button", title: "Save the files beside the photos again", onclick: () => set("") }, "Beside the photos")] : []),
    );
  };
  const set = (path) => {
    preferences.write("exportInto", path);
    draw();
    onChanged(path);
  };
  async function change() {
    try {
      const answer = await api.chooseFolder();
      if (answer?.folder) set(answer.folder);
    } catch (err) {
      say(err.message);
    }
  }
  draw();
  return row;
}

// The job the service runs now, followed once for the whole page.
const job = { what: "print", progress: null, timer: 0, listeners: new Set() };
function follow() {
  clearTimeout(job.timer);
  const ask = async () => {
    let p;
    try {
      p = await api.printProgress();
    } catch (err) {
      p = { running: false, error: err.message };
    }
    job.progress = p;
    for (const fn of job.listeners) fn(p);
    if (p.running) job.timer = setTimeout(ask, 400);
    else if (!job.listeners.size) {
      // The window was closed meanwhile: the end of the job is told in the status line.
      const w = progressWords(p, job.what);
      if (w.state === "done" || w.state === "failed") say(w.text);
    }
  };
  ask();
}

const form = { tab: "print", kind: "print", which: "all", pages: "", quality: null, sharpen: "medium", fileNames: false, keepColours: false };

// Opens the window on the tab "print", "photos" or "design".
export function openExportDialog(tab = "print") {
  form.tab = tab;
  let problem = "";
  let designPath = "";
  const d = openDialog({ cls: "export", title: "Export", onClose: () => job.listeners.delete(heard) });
  if (!d) return;
  // Drawn again only when the progress moved, so that a field being typed in keeps its place.
  let heardLast = "";
  const heard = (p) => {
    const now = JSON.stringify(p);
    if (now !== heardLast) (heardLast = now), draw();
  };
  job.listeners.add(heard);

  const busy = () => !!job.progress?.running;
  const album = () => store.get().album;
  const refused = (err) => {
    problem = err.message;
    say(err.message);
    draw();
  };
  // Starts the job `what` ("print" or "photos") through `call` and follows it.
  const startJob = async (what, call) => {
    try {
      job.what = what;
      await call();
      job.progress = { running: true, done: 0, total: 0 };
      draw();
      follow();
    } catch (err) {
      refused(err);
    }
  };
  const makePrintFiles = () => {
    problem = exportProblem(form);
    if (problem) return draw();
    startJob("print", () => api.makePrintFiles(exportRequest({ ...form, into: exportFolder() })));
  };
  const exportPhotos = () => {
    problem = "";
    startJob("photos", () => api.exportPhotos());
  };
  const saveDesign = async () => {
    problem = "";
    try {
      const answer = await api.saveDesignFile();
      designPath = answer?.path ?? "";
      say(`The design file is saved as ${lastName(designPath)}.`);
      draw();
    } catch (err) {
      refused(err);
    }
  };
  const show = () => api.showExport().catch((err) => say(err.message));

  const progressLine = (what) => {
    const w = progressWords(job.progress, what);
    if (w.state === "idle" || (job.what !== what && w.state !== "running")) return null;
    return h(
      "div.progress",
      { "data-state": w.state },
      h("div.bar", {}, h("span", { style: { width: `${w.state === "running" ? w.percent : 100}%` } })),
      h("div.words", {}, h("span.text", { title: w.text }, w.text), w.state === "done" ? h("button.quiet.small", { type: "button", onclick: show }, "Show") : null),
    );
  };
  const greyed = "Greyed out while an export runs.";

  const printTab = () => {
    const kind = form.kind;
    const quality = form.quality ?? defaultQuality(kind);
    return [
      h(
        "div.kinds",
        { role: "radiogroup", "aria-label": "What to make" },
        exportKinds.map((k) =>
          h(
            "label.kind",
            { className: k.value === kind ? "kind on" : "kind" },
            h("input", { type: "radio", name: "kind", value: k.value, checked: k.value === kind, onchange: () => ((form.kind = k.value), (form.quality = null), draw()) }),
            h("span.name", {}, k.name),
            h("span.about", {}, k.about),
          ),
        ),
      ),
      h(
        "div.export-fields",
        {},
        field(
          "Spreads",
          h(
            "div.which",
            {},
            h("label", {}, h("input", { type: "radio", name: "which", value: "all", checked: form.which === "all", onchange: () => ((form.which = "all"), draw()) }), " All"),
            h("label", {}, h("input", { type: "radio", name: "which", value: "some", checked: form.which === "some", onchange: () => ((form.which = "some"), draw()) }), " Only"),
            h("input", {
              name: "pages",
              placeholder: "1-5, 8 or cover",
              value: form.pages,
              disabled: form.which !== "some",
              oninput: (e) => (form.pages = e.target.value),
            }),
          ),
        ),
        field(
          "JPEG quality",
          h(
            "div.quality",
            {},
            h("input", { type: "range", name: "quality", min: 60, max: 100, step: 1, value: quality, disabled: kind === "proof", oninput: (e) => ((form.quality = Number(e.target.value)), (e.target.nextSibling.textContent = e.target.value)) }),
            h("span.value", {}, String(quality)),
          ),
          kind === "proof" ? "Proofs are always made at 82." : null,
        ),
        field("Sharpening", choice("sharpen", sharpenings, form.sharpen, (e) => (form.sharpen = e.target.value))),
        h(
          "div.checks",
          {},
          check("File names on the photos", {
            name: "fileNames",
            checked: namesAllowed(kind) && form.fileNames,
            disabled: !namesAllowed(kind),
            title: namesAllowed(kind) ? "" : "Greyed out: only web copies and proofs carry file names.",
            onchange: (e) => (form.fileNames = e.target.checked),
          }),
          check("Keep the photos' own colours", {
            name: "keepColours",
            checked: form.keepColours,
            title: "No colour conversion and no colour profile, for labs that ask for it.",
            onchange: (e) => (form.keepColours = e.target.checked),
          }),
        ),
      ),
      field("Save to", saveToRow()),
      progressLine("print"),
    ];
  };
  const photosTab = () => [
    h("p", {}, "Copies every photo placed in the album, once each and numbered in album order (001, 002, …), into the folder “Tessavine album photos” beside your photos."),
    h("p.quiet", {}, album() ? `${(album().usedIds ?? []).length} photos are placed in this album.` : ""),
    progressLine("photos"),
  ];
  const designTab = () => [
    h("p", {}, "Saves the whole design (every spread, its layout, papers and words) as a design file in the album's photo folder. Opened with the same photos, it gives this album again."),
    designPath ? h("p.note.saved", {}, "Saved as ", h("strong", {}, designPath)) : null,
  ];
  const tabs = [
    { id: "print", name: "Print files", body: printTab, start: "Make files", go: makePrintFiles, job: true },
    { id: "photos", name: "Photos", body: photosTab, start: "Export the photos", go: exportPhotos, job: true },
    { id: "design", name: "Design file", body: designTab, start: "Save design file", go: saveDesign, job: false },
  ];

  function draw() {
    if (!d.isOpen()) return;
    const tab = tabs.find((t) => t.id === form.tab) ?? tabs[0];
    const noAlbum = !album();
    const stopped = (tab.job && busy()) || noAlbum;
    d.box.replaceChildren(
      h("h2", {}, "Export"),
      h(
        "div.tabs",
        { role: "tablist" },
        tabs.map((t) => h("button.tab", { type: "button", role: "tab", "aria-selected": String(t.id === tab.id), className: t.id === tab.id ? "tab on" : "tab", onclick: () => ((form.tab = t.id), (problem = ""), draw()) }, t.name)),
      ),
      h("div.tab-body", { "data-tab": tab.id }, tab.body()),
      h("p.problem", { role: "alert" }, problem),
      h(
        "div.actions",
        {},
        h("button.quiet", { type: "button", onclick: d.close }, "Close"),
        h("button.primary.start", { type: "button", disabled: stopped, title: noAlbum ? "Greyed out until the album is made." : stopped ? greyed : "", onclick: tab.go }, tab.start),
      ),
    );
  }
  draw();
  // A job already running (or finished) shows its progress at once.
  follow();
}
