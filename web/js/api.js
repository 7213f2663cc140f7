// The one request function behind every call of the page, and the named calls built on it.

// What an answer gives: a 204 nothing, a 202 its JSON or nothing, any other its JSON (an empty
// object when the body is not JSON). `error` is set for any status outside 200 to 299.
export function readAnswer(status, text) {
  let body;
  if (status === 204) {
    body = undefined;
  } else {
    try {
      body = JSON.parse(text);
    } catch {
      body = status === 202 ? undefined : {};
    }
  }
  if (status >= 200 && status <= 299) return { body };
  const b = body && typeof body === "object" ? body : {};
  const message = typeof b.error === "string" && b.error !== "" ? b.error : `Something went wrong (${status}).`;
  return { body, error: { message, status, verify: b.verify === true, oldApp: b.oldApp === true } };
}

// A 401 while an account is shown means the account is no longer signed in here.
export function signsOut(status, state) {
  return status === 401 && !!(state && state.app && state.app.account);
}

export class RequestError extends Error {
  constructor({ message, status, verify, oldApp }) {
    super(message);
    this.status = status;
    this.verify = verify;
    this.oldApp = oldApp;
  }
}

// Set by the frame: what a 401 with an account does, and what an "oldApp" refusal does.
const hooks = { signedOut: async () => {}, oldApp: () => {}, state: () => ({}) };
export function setRequestHooks(h) {
  Object.assign(hooks, h);
}

export async function request(method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const answer = await fetch(path, init);
  const text = await answer.text();
  const read = readAnswer(answer.status, text);
  if (signsOut(answer.status, hooks.state())) await hooks.signedOut();
  if (read.error) {
    if (read.error.oldApp) hooks.oldApp();
    throw new RequestError(read.error);
  }
  return read.body;
}

const enc = encodeURIComponent;

export const api = {
  app: () => request("GET", "/api/app"),
  onboarded: () => request("POST", "/api/app/onboarded"),
  setTheme: (theme) => request("POST", "/api/app/theme", { theme }),
  signUp: (form) => request("POST", "/api/account/signup", form),
  logIn: (email, password) => request("POST", "/api/account/login", { email, password }),
  logOut: () => request("POST", "/api/account/logout"),
  verify: (email, code) => request("POST", "/api/account/verify", { email, code }),
  resendCode: (email) => request("POST", "/api/account/verify/resend", { email }),
  askReset: (email) => request("POST", "/api/account/reset/request", { email }),
  reset: (email, code, password) => request("POST", "/api/account/reset/confirm", { email, code, password }),
  state: () => request("GET", "/api/state"),
  projects: () => request("GET", "/api/projects"),
  openProject: (id) => request("POST", `/api/projects/${enc(id)}/open`),
  projectCover: (id, version) => `/api/projects/${enc(id)}/cover?v=${enc(version ?? "")}`,
  firstPage: (id) => request("GET", `/api/projects/${enc(id)}/first-page`),
  firstPagePhoto: (id, n) => `/api/projects/${enc(id)}/first-page/${n}`,
  closeAlbum: () => request("POST", "/api/close"),
  photos: () => request("GET", "/api/photos"),
  album: () => request("GET", "/api/album"),
  // One piece of a spread drawn alone by the engine, over `place` (inches) at dpi; `version` names
  // what it is drawn from, so that a changed piece is a new address.
  spreadPiece: (i, kind, n, place, dpi, version) =>
    `/api/spreads/${i}/pieces/${kind}/${n}?x=${place.x.toFixed(4)}&y=${place.y.toFixed(4)}&width=${place.width.toFixed(4)}&height=${place.height.toFixed(4)}&dpi=${dpi}&v=${enc(version)}`,
  // The same piece of a spread the album does not hold (a design's preview of spread i), drawn
  // from that spread, sent along: the picture's bytes.
  previewPiece: async (i, kind, n, place, dpi, spread) => {
    const answer = await fetch(api.spreadPiece(i, kind, n, place, dpi, ""), { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(spread) });
    if (!answer.ok) throw new RequestError(readAnswer(answer.status, await answer.text()).error);
    return answer.blob();
  },
  thumb: (id, size) => `/api/photos/${enc(id)}/thumb${size ? `?size=${enc(size)}` : ""}`,
  stopScan: () => request("POST", "/api/scan/stop"),
  chooseFolder: () => request("POST", "/api/folder/choose"),
  peek: (ask) => request("POST", "/api/folder/peek", ask),
  folderPreview: (folder, at) => `/api/folder/preview?folder=${enc(folder)}&at=${at}`,
  shootKinds: () => request("GET", "/api/shoot-kinds"),
  newProject: (body) => request("POST", "/api/projects", body),
  history: () => request("GET", "/api/history"),
  goToStep: (to) => request("POST", "/api/history/go", { to }),
  undo: () => request("POST", "/api/undo"),
  redo: () => request("POST", "/api/redo"),
  save: () => request("POST", "/api/save"),
  saved: () => request("GET", "/api/album/saved"),
  people: () => request("GET", "/api/people"),
  moments: () => request("GET", "/api/moments"),
  house: () => request("GET", "/api/house"),
  putHouse: (house) => request("PUT", "/api/house", house),
  addPhotos: (paths) => request("POST", "/api/album/add-photos", { paths }),
  newSpread: (after) => request("POST", "/api/spreads/new", { after }),
  deleteSpread: (i) => request("POST", `/api/spreads/${i}/delete`),
  // The spread tools; some routes arrive with later work and answer 404 until then.
  shuffle: (i, step) => request("POST", `/api/spreads/${i}/shuffle`, { step }),
  fit: (i) => request("POST", `/api/spreads/${i}/fit`),
  area: (i, photoId, area, front) => request("POST", `/api/spreads/${i}/area`, { photoId, area, front }),
  areas: (i, areas) => request("POST", `/api/spreads/${i}/areas`, { areas }),
  swap: (i, first, second, keepFrame, to) => request("POST", `/api/spreads/${i}/swap`, { first, second, keepFrame, ...(to === undefined ? {} : { to }) }),
  dock: (i, photoId, withPhotoId, side) => request("POST", `/api/spreads/${i}/dock`, { photoId, withPhotoId, side }),
  // A photo of spread `from` docked beside a photo of spread `i`.
  dockFrom: (i, photoId, withPhotoId, side, from) => request("POST", `/api/spreads/${i}/dock`, { photoId, withPhotoId, side, from }),
  send: (i, photoIds, to, page) => request("POST", `/api/spreads/${i}/send`, { photoIds, to, page }),
  toPage: (i, photoId, page) => request("POST", `/api/spreads/${i}/to-page`, { photoId, page }),
  arrange: (i, order, moved, page, together, preview) => request("POST", `/api/spreads/${i}/arrange`, { order, moved, page, together, preview }),
  moveRow: (i, photoId, ontoId) => request("POST", `/api/spreads/${i}/move-row`, { photoId, ontoId }),
  photoLook: (i, photoId, look) => request("POST", `/api/spreads/${i}/photo-look`, { photoId, ...look }),
  sync: () => request("GET", "/api/sync"),
  syncKeptSeen: () => request("POST", "/api/sync/kept-seen"),
  setSyncMode: (mode) => request("POST", "/api/sync", { mode }),
  syncNow: () => request("POST", "/api/sync/now"),
  update: () => request("GET", "/api/update"),
  updateCheck: () => request("POST", "/api/update/check"),
  updateMode: (mode) => request("POST", "/api/update/mode", { mode }),
  installUpdate: () => request("POST", "/api/update/install"),
  notices: () => request("GET", "/api/notices"),
  noticesSeen: (ids) => request("POST", "/api/notices/seen", { ids }),
  proof: () => request("GET", "/api/proof"),
  // Albums kept online and missing here: the list, restoring them (all without ids), moving an
  // album whose folder is gone onto its online copies, and the open album's missing photos.
  cloudAlbums: () => request("GET", "/api/cloud-albums"),
  restoreCloudAlbums: (ids) => request("POST", "/api/cloud-albums/restore", ids ? { ids } : undefined),
  albumFromCloud: (id) => request("POST", `/api/projects/${enc(id)}/from-cloud`),
  missingOnline: () => request("GET", "/api/album/missing-online"),
  restoreMissing: () => request("POST", "/api/album/restore-missing"),
  openFolder: (path) => request("POST", "/api/folder/open", { path }),
  // A client's selection from the outside selection service.
  selectionPending: () => request("GET", "/api/selection/pending"),
  selectionUse: (folder, allowCopy) => request("POST", "/api/selection/use", { folder, allowCopy }),
  selectionDownload: (folder) => request("POST", "/api/selection/download", { folder }),
  selectionDismiss: () => request("POST", "/api/selection/dismiss"),
  closeWindow: () => request("POST", "/api/window/close"),
  fullscreen: () => request("POST", "/api/window/fullscreen"),
  openSitePage: (page) => request("POST", "/api/open-site-page", { page }),
  // The library: album actions, Recently deleted, the client link, sync and the design service.
  renameProject: (id, name, client) => request("POST", `/api/projects/${enc(id)}/rename`, { name, client }),
  duplicateProject: (id) => request("POST", `/api/projects/${enc(id)}/duplicate`),
  deleteProject: (id) => request("POST", `/api/projects/${enc(id)}/delete`),
  deletedProjects: () => request("GET", "/api/projects/deleted"),
  restoreProject: (id) => request("POST", `/api/projects/${enc(id)}/restore`),
  deleteProjectNow: (id) => request("POST", `/api/projects/${enc(id)}/delete-now`),
  resizeCopy: (sizeName) => request("POST", "/api/album/resize-copy", { sizeName }),
  clientLink: (id) => request("GET", `/api/projects/${enc(id)}/client-link`),
  albumSync: (id, on) => request("POST", `/api/projects/${enc(id)}/sync`, { on }),
  // Placing an order arrives with the orders' work; its upload is followed through send-for-design.
  placeOrder: (order) => request("POST", "/api/orders", order),
  sendingProgress: () => request("GET", "/api/send-for-design"),
  // The orders with the online studio: prices, the list and the actions on one order.
  orderPrices: () => request("GET", "/api/orders/prices"),
  myOrders: () => request("GET", "/api/orders"),
  payOrder: (id) => request("POST", `/api/orders/${enc(id)}/pay`, { what: "order" }),
  reviewOrder: (id) => request("POST", `/api/orders/${enc(id)}/proof`),
  orderFiles: (id) => request("POST", `/api/orders/${enc(id)}/files`),
  approveOrder: (id) => request("POST", `/api/orders/${enc(id)}/approve`),
  askOrderChanges: (id, note) => request("POST", `/api/orders/${enc(id)}/changes`, { note }),
  refreshDesigns: () => request("POST", "/api/designs/refresh"),
  useDesign: (id) => request("POST", `/api/projects/${enc(id)}/use-design`),
  // The Layout section: layout choices, page shuffles, swaps and mirrors, the spread's spacing,
  // its earlier looks and the photographer's saved layouts. `query` keeps a list in the order
  // offered for a box count.
  layouts: (i) => request("GET", `/api/spreads/${i}/layouts`),
  chooseLayout: (i, choice) => request("POST", `/api/spreads/${i}/layout`, { choice }),
  pageShuffle: (i, page, step) => request("POST", `/api/spreads/${i}/page-shuffle`, { page, step }),
  fitPicked: (i, photoIds) => request("POST", `/api/spreads/${i}/fit`, { photoIds }),
  resetLayout: (i) => request("POST", `/api/spreads/${i}/reset-layout`),
  flipSpread: (i) => request("POST", `/api/spreads/${i}/flip`),
  flipPage: (i, page) => request("POST", `/api/spreads/${i}/flip-page`, { page }),
  mixUp: (i) => request("POST", `/api/spreads/${i}/shuffle-photos`),
  spreadSpacing: (i, body) => request("POST", `/api/spreads/${i}/spacing`, body),
  pastLooks: (i) => request("GET", `/api/spreads/${i}/past`),
  restoreLook: (i, step) => request("POST", `/api/spreads/${i}/restore`, { step }),
  designs: (count) => request("GET", `/api/designs?count=${enc(count)}`),
  saveDesign: (i, name) => request("POST", `/api/spreads/${i}/save-design`, { name }),
  applyDesign: (i, id) => request("POST", `/api/spreads/${i}/apply-design`, { id }),
  updateDesign: (i, id) => request("POST", `/api/spreads/${i}/update-design`, { id }),
  renameDesign: (id, name, query = "") => request("POST", `/api/designs/${enc(id)}/rename${query}`, { name }),
  deleteDesign: (id, query = "") => request("POST", `/api/designs/${enc(id)}/delete${query}`),
  // The album menu: exports, the album's settings, the application's settings and the account.
  makePrintFiles: (body) => request("POST", "/api/print-files", body),
  printProgress: () => request("GET", "/api/print-files"),
  showExport: () => request("POST", "/api/print-files/open"),
  exportPhotos: () => request("POST", "/api/album/export-photos"),
  saveDesignFile: () => request("POST", "/api/album/design-file"),
  choosePhotos: () => request("POST", "/api/album/choose-photos"),
  saveNow: () => request("POST", "/api/album/save-now"),
  setSpacing: (margin, gap) => request("POST", "/api/album/spacing", { margin, gap }),
  setFrames: (frames) => request("POST", "/api/album/frames", { frames }),
  setStyle: (style) => request("POST", "/api/album/style", style),
  setBleed: (bleed) => request("POST", "/api/album/bleed", { bleed }),
  setRules: (rules) => request("POST", "/api/album/rules", rules),
  setStory: (story) => request("POST", "/api/album/story", { story }),
  setAutosave: (seconds) => request("POST", "/api/app/autosave", { seconds }),
  choosePhotoApp: () => request("POST", "/api/app/choose-photo-app"),
  setProfile: (profile) => request("POST", "/api/account/profile", profile),
  setPassword: (password, newPassword) => request("POST", "/api/account/password", { password, newPassword }),
  logOutEverywhere: () => request("POST", "/api/account/logout-everywhere"),
  picture: (version) => `/api/account/picture?v=${enc(version ?? "")}`,
  // The picture goes as its own bytes, not as JSON.
  setPicture: async (blob) => {
    const answer = await fetch("/api/account/picture", { method: "POST", headers: { "Content-Type": blob.type || "image/jpeg" }, body: blob });
    const read = readAnswer(answer.status, await answer.text());
    if (read.error) throw new RequestError(read.error);
    return read.body;
  },
  removePicture: () => request("DELETE", "/api/account/picture"),
  // The spread list: the strip's menu, the overview of all spreads and the preview as a book.
  duplicateSpread: (i) => request("POST", `/api/spreads/${i}/duplicate`),
  moveSpread: (i, to) => request("POST", `/api/spreads/${i}/move`, { to }),
  splitSpread: (i, after) => request("POST", `/api/spreads/${i}/split`, { after }),
  joinNext: (i) => request("POST", `/api/spreads/${i}/join-next`),
  severalDelete: (named) => request("POST", "/api/spreads/several/delete", named),
  severalDuplicate: (named) => request("POST", "/api/spreads/several/duplicate", named),
  severalMove: (named) => request("POST", "/api/spreads/several/move", named),
  severalShuffle: (named) => request("POST", "/api/spreads/several/shuffle", named),
  severalBackground: (named) => request("POST", "/api/spreads/several/background", named),
  spreadPicture: (i) => `/api/spreads/${i}/picture`,
  // The Photo section: one picked photo, or several.
  removePhotos: (i, photoIds) => request("POST", `/api/spreads/${i}/remove`, { photoIds }),
  replacePhoto: (i, photoId, withPhotoId, keepFrame) => request("POST", `/api/spreads/${i}/replace`, { photoId, withPhotoId, keepFrame }),
  zoom: (i, photoId, zoom) => request("POST", `/api/spreads/${i}/zoom`, { photoId, zoom }),
  focus: (i, photoId, focusX, focusY) => request("POST", `/api/spreads/${i}/focus`, { photoId, focusX, focusY }),
  recentre: (i, photoId) => request("POST", `/api/spreads/${i}/recentre`, { photoId }),
  layer: (i, photoId, step) => request("POST", `/api/spreads/${i}/layer`, { photoId, step }),
  order: (i, photoId, to) => request("POST", `/api/spreads/${i}/order`, { photoId, to }),
  shape: (i, photoId, shape) => request("POST", `/api/spreads/${i}/shape`, { photoId, shape }),
  fill: (i, photoId, where, edgeToEdge) => request("POST", `/api/spreads/${i}/fill`, { photoId, where, edgeToEdge }),
  link: (i, photoIds, unlink) => request("POST", `/api/spreads/${i}/link`, { photoIds, unlink }),
  photoLooks: (i, photoIds, look) => request("POST", `/api/spreads/${i}/photo-look`, { photoIds, ...look }),
  // The new-album dialog's way to a client's selection: the selection service's connection, the
  // connection asked for in the browser, and its page for choosing a selection.
  galvoren: () => request("GET", "/api/galvoren"),
  galvorenConnect: () => request("POST", "/api/galvoren/connect"),
  galvorenChoose: () => request("POST", "/api/galvoren/choose"),
  galvorenDisconnect: () => request("POST", "/api/galvoren/disconnect"),
  // The paper, the words and the page kind of a spread; the cover and the closing page.
  spreadColours: (i) => request("GET", `/api/spreads/${i}/colours`),
  background: (i, colour, page, all) => request("POST", `/api/spreads/${i}/background`, { colour, page, all }),
  backgroundReset: (i) => request("POST", `/api/spreads/${i}/background/reset`),
  sharePaper: (i, on) => request("POST", `/api/spreads/${i}/background/shared`, { on }),
  // The cover: its design among the catalogue's, the names and date its words are made of, and
  // its colour.
  coverDesigns: () => request("GET", "/api/cover-designs"),
  // Every design or look the spread could take, drawn on it (nothing is changed); with ids, those
  // designs alone.
  designPreviews: (i, ids) => request("GET", `/api/spreads/${i}/design-previews${ids ? `?designs=${ids.map(enc).join(",")}` : ""}`),
  design: (i, design, fresh) => request("POST", `/api/spreads/${i}/design`, { design, fresh }),
  coverWords: (names, date) => request("POST", "/api/album/cover-words", { names, date }),
  // The cover's own colour; "" gives it back the colour of its photo.
  coverColour: (i, colour) => request("POST", `/api/spreads/${i}/cover-colour`, { colour }),
  // The lab's cover template: the spine's width in inches, a picture chosen in the app's picker,
  // or the picture taken away.
  coverGuide: (spine, choose, clear) => request("POST", "/api/album/cover-guide", { spine, choose, clear }),
  patterns: () => request("GET", "/api/patterns"),
  pattern: (i, pattern, all) => request("POST", `/api/spreads/${i}/pattern`, { pattern, all }),
  grains: () => request("GET", "/api/textures"),
  textureTile: (name) => `/api/textures/${enc(name)}`,
  texture: (i, texture, all) => request("POST", `/api/spreads/${i}/texture`, { texture, all }),
  band: (i, page, colour) => request("POST", `/api/spreads/${i}/band`, { page, colour }),
  backdrop: (i, backdrop) => request("POST", `/api/spreads/${i}/backdrop`, { backdrop }),
  ornamentPicture: (name) => `/api/ornaments/${enc(name)}`,
  clearOrnaments: (i) => request("POST", `/api/spreads/${i}/ornaments/clear`),
  restoreOrnaments: (i) => request("POST", `/api/spreads/${i}/ornaments/restore`),
  removePart: (i, kind, index) => request("POST", `/api/spreads/${i}/parts/remove`, { kind, index }),
  fonts: () => request("GET", "/api/fonts"),
  addText: (i, box) => request("POST", `/api/spreads/${i}/texts`, box),
  changeText: (i, box) => request("POST", `/api/spreads/${i}/texts/${box.id}`, box),
  changeTexts: (i, texts) => request("POST", `/api/spreads/${i}/texts/several`, { texts }),
  deleteText: (i, id) => request("POST", `/api/spreads/${i}/texts/${id}/delete`),
  pageKind: (i, kind) => request("POST", `/api/spreads/${i}/kind`, { kind }),
  cover: (add) => request("POST", "/api/album/cover", { add }),
  closingPage: () => request("POST", "/api/album/closing"),
  // Photos dragged from the tray: "place", "add" or "place-in-frame" on a spread; a photo opened in
  // the photographer's photo editor.
  dropOnSpread: (i, route, body) => request("POST", `/api/spreads/${i}/${route}`, body),
  editPhoto: (id) => request("POST", `/api/photos/${enc(id)}/edit`, {}),
  // Help's problem report and the crash-report setting.
  reportProblem: (report) => request("POST", "/api/problem", report),
  crashReports: () => request("GET", "/api/crash-reports"),
  setCrashReports: (automatic) => request("PUT", "/api/crash-reports", { automatic }),
};
