// The photos panel's filters: sections of options worked out from what the service knows of each
// photo. Within a section a photo passes any chosen option; it must pass every section that has one.
import { sortPhotos } from "./sorts.js";

const num = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const list = (v) => (Array.isArray(v) ? v : []);
const hourOf = (p) => (p.hasTime ? Number(String(p.takenAt ?? "").slice(11, 13)) : NaN);
const dayOf = (p) => (p.hasTime ? String(p.takenAt ?? "").slice(0, 10) : "");
const timeOf = (p) => (p.hasTime ? Date.parse(p.takenAt) : NaN);

// The quarter of `photos` first in an order (rounded up, ties by id).
function quarter(photos, key, down) {
  const n = Math.ceil(photos.length / 4);
  return new Set(sortPhotos(photos, key, down).slice(0, n).map((p) => p.id));
}

function shapeOf(p) {
  if (p.shape) return p.shape;
  const a = num(p.aspect) || num(p.width) / Math.max(1, num(p.height));
  if (a >= 2) return "panorama";
  if (a > 1.05) return "landscape";
  if (a < 0.95) return "portrait";
  return "square";
}

const distinct = (photos, pick) => [...new Set(photos.map(pick).filter((v) => v !== "" && v !== undefined && v !== null))];

// Everything an option needs beyond the photo itself.
//   moments: [{key, name}] of the shoot's kind; people: [{number}]; albumOpen; usedCount: Map id → times
//   placed; missingPeople: Set of person numbers on no placed photo; box: {width, height} of the selected
//   box; spreadTimes: capture times (ms) of the photos on the spread shown; hidden: Set of file names.
export function filterSections(photos, ctx = {}) {
  const bright = quarter(photos, "brightest", false);
  const dark = quarter(photos, "brightest", true);
  const colour = photos.filter((p) => !p.mono);
  const warm = quarter(colour, "warmest", false);
  const cool = quarter(colour, "warmest", true);
  const timed = photos.filter((p) => p.hasTime);
  const facesOf = (p) => num(p.faces);
  const fs = (p) => num(p.faceSize);
  const used = ctx.usedCount ?? new Map();
  const hidden = ctx.hidden ?? new Set();

  const sections = [];
  const section = (key, label, options) => sections.push({ key, label, options });
  const opt = (key, label, keeps) => ({ key, label, keeps });

  section("moments", "Moments", list(ctx.moments).map((m) => opt(`shows:${m.key}`, m.name ?? m.key, (p) => p.shows === m.key)));
  section("things", "Things", distinct(photos.flatMap((p) => list(p.things)), (t) => t).sort().map((t) => opt(`thing:${t}`, t, (p) => list(p.things).includes(t))));
  const who = list(ctx.people).map((person) => opt(`who:${person.number}`, `Person ${person.number}`, (p) => list(p.people).includes(person.number)));
  if (ctx.albumOpen && ctx.missingPeople?.size) who.push(opt("who:missing", "People not in the album yet", (p) => list(p.people).some((n) => ctx.missingPeople.has(n))));
  if (who.length) who.push(opt("who:together", "Only photos with all of them", () => true));
  section("who", "Who", who);
  section("people", "People", [
    opt("people:none", "No people", (p) => facesOf(p) === 0),
    opt("people:one", "One person", (p) => facesOf(p) === 1),
    opt("people:two", "Two people", (p) => facesOf(p) === 2),
    opt("people:small", "3 to 5 people", (p) => facesOf(p) >= 3 && facesOf(p) <= 5),
    opt("people:big", "6 or more", (p) => facesOf(p) >= 6),
  ]);
  section("mw", "Men, women & kids", [
    opt("mw:men", "Men", (p) => num(p.men) > 0 && num(p.women) === 0),
    opt("mw:women", "Women", (p) => num(p.women) > 0 && num(p.men) === 0),
    opt("mw:both", "Men and women", (p) => num(p.men) > 0 && num(p.women) > 0),
    opt("mw:kids", "Kids", (p) => num(p.kids) > 0),
  ]);
  section("faces", "Faces", [
    opt("face:smiling", "Smiling", (p) => !!p.smiling),
    opt("face:closed", "Eyes closed", (p) => !!p.eyesClosed),
    opt("face:open", "All eyes open", (p) => !!p.eyesOpen),
    opt("face:camera", "Looking at the camera", (p) => !!p.facing),
  ]);
  section("framing", "Framing", [
    opt("frame:close", "Close-ups", (p) => fs(p) >= 0.28),
    opt("frame:half", "Half body", (p) => fs(p) >= 0.11 && fs(p) < 0.28),
    opt("frame:wide", "Wide", (p) => fs(p) > 0 && fs(p) < 0.11),
    opt("frame:edge", "A face at the edge", (p) => !!p.faceAtEdge),
  ]);
  const shapes = [
    opt("shape:portrait", "Portrait", (p) => shapeOf(p) === "portrait"),
    opt("shape:landscape", "Landscape", (p) => shapeOf(p) === "landscape"),
    opt("shape:square", "Square", (p) => shapeOf(p) === "square"),
    opt("shape:panorama", "Panorama", (p) => shapeOf(p) === "panorama"),
  ];
  if (ctx.box && ctx.box.width > 0 && ctx.box.height > 0) {
    const boxAspect = ctx.box.width / ctx.box.height;
    shapes.push(opt("shape:fits", "Fits the selected box", (p) => num(p.width) > 0 && num(p.height) > 0 && Math.abs(Math.log(p.width / p.height / boxAspect)) < 0.15));
  }
  section("shape", "Shape", shapes);
  section("quality", "Quality", [
    opt("quality:sharp", "Sharp", (p) => num(p.sharpness) >= 0.45),
    opt("quality:soft", "Soft", (p) => num(p.sharpness) < 0.2),
    opt("quality:best", "Best of each burst", (p) => !!p.burstBest),
    opt("quality:bursts", "In bursts", (p) => num(p.burstSize) > 1),
  ]);
  section("light", "Light & colour", [
    opt("light:bright", "Bright", (p) => bright.has(p.id) && num(p.brightness) >= 0.4),
    opt("light:dark", "Dark", (p) => dark.has(p.id) && num(p.brightness) <= 0.25),
    opt("light:warm", "Warm", (p) => warm.has(p.id) && num(p.warmth) > 0.05),
    opt("light:cool", "Cool", (p) => cool.has(p.id) && num(p.warmth) < 0.02),
    opt("light:mono", "Black and white", (p) => !!p.mono),
    opt("light:colour", "Colour", (p) => !p.mono),
  ]);
  const time = [];
  const moments = distinct(timed, (p) => p.moment).sort((a, b) => a - b);
  if (moments.length >= 2) {
    for (const m of moments) {
      const times = timed.filter((p) => p.moment === m).map((p) => String(p.takenAt).slice(11, 16)).sort();
      time.push(opt(`moment:${m}`, `Part ${m + 1} · ${times[0]}–${times[times.length - 1]}`, (p) => p.hasTime && p.moment === m));
    }
  }
  const days = distinct(timed, dayOf).sort();
  if (days.length >= 2) for (const d of days) time.push(opt(`day:${d}`, d, (p) => dayOf(p) === d));
  time.push(
    opt("time:morning", "Morning", (p) => hourOf(p) < 12),
    opt("time:afternoon", "Afternoon", (p) => hourOf(p) >= 12 && hourOf(p) < 17),
    opt("time:evening", "Evening", (p) => hourOf(p) >= 17),
  );
  if (list(ctx.spreadTimes).length) time.push(opt("time:near", "Near this spread", (p) => p.hasTime && ctx.spreadTimes.some((t) => Math.abs(timeOf(p) - t) <= 10 * 60 * 1000)));
  time.push(opt("time:none", "No time in the file", (p) => !p.hasTime));
  section("time", "Time", time);
  const camera = [];
  const cameras = distinct(photos, (p) => p.camera).sort();
  if (cameras.length >= 2) for (const c of cameras) camera.push(opt(`camera:${c}`, c, (p) => p.camera === c));
  camera.push(opt("device:drone", "Drone", (p) => p.device === "drone"), opt("device:phone", "Phone", (p) => p.device === "phone"));
  const lenses = distinct(photos, (p) => p.lens).sort();
  if (lenses.length >= 2) for (const l of lenses) camera.push(opt(`lens:${l}`, l, (p) => p.lens === l));
  camera.push(
    opt("focal:wide", "Wide angle", (p) => num(p.focal) > 0 && num(p.focal) < 35),
    opt("focal:normal", "Normal", (p) => num(p.focal) >= 35 && num(p.focal) <= 70),
    opt("focal:zoom", "Zoom", (p) => num(p.focal) > 70),
    opt("aperture:soft", "Soft background (f/2.8 or wider)", (p) => num(p.aperture) > 0 && num(p.aperture) <= 2.8),
    opt("flash:on", "Flash", (p) => !!p.flash),
  );
  section("camera", "Camera", camera);
  section("lightroom", "Lightroom", [
    opt("lr:rejected", "Rejected", (p) => !!p.rejected),
    opt("lr:kept", "Not rejected", (p) => !p.rejected),
    ...distinct(photos.flatMap((p) => list(p.keywords)), (k) => k).sort().map((k) => opt(`keyword:${k}`, k, (p) => list(p.keywords).includes(k))),
  ]);
  const albumOptions = [];
  if (ctx.albumOpen) albumOptions.push(opt("album:twice", "Used more than once", (p) => (used.get(p.id) ?? 0) > 1));
  albumOptions.push(opt("album:hidden", "Hidden photos", (p) => hidden.has(p.name)));
  section("album", "Album", albumOptions);

  // An option no photo passes is not offered (the people and together options stand apart).
  for (const s of sections) {
    s.options = s.options.filter((o) => o.key === "who:together" || o.key === "album:hidden" || photos.some(o.keeps));
    for (const o of s.options) o.count = o.key === "who:together" ? 0 : photos.filter(o.keeps).length;
  }
  const whoSection = sections.find((s) => s.key === "who");
  if (whoSection && !whoSection.options.some((o) => o.key !== "who:together")) whoSection.options = [];
  return sections.filter((s) => s.options.length > 0);
}

// The chosen filters that are still offered.
export function stillOffered(chosen, sections) {
  const offered = new Set(sections.flatMap((s) => s.options.map((o) => o.key)));
  return chosen.filter((k) => offered.has(k));
}

// Whether "Only photos with all of them" can be chosen: two or more people chosen.
export function togetherAllowed(chosen) {
  return chosen.filter((k) => /^who:\d+$/.test(k)).length >= 2;
}

// The photos the chosen filters keep. Hidden photos show only through "album:hidden".
export function applyFilters(photos, chosen, sections, hidden = new Set()) {
  const picked = new Set(chosen);
  const showHidden = picked.has("album:hidden");
  const active = sections
    .map((s) => ({ key: s.key, options: s.options.filter((o) => picked.has(o.key)) }))
    .filter((s) => s.options.length > 0);
  const together = picked.has("who:together") && togetherAllowed(chosen);
  return photos.filter((p) => {
    if (!showHidden && hidden.has(p.name)) return false;
    return active.every((s) => {
      const opts = s.options.filter((o) => o.key !== "who:together");
      if (opts.length === 0) return true;
      if (s.key === "who" && together) {
        const persons = opts.filter((o) => /^who:\d+$/.test(o.key));
        const others = opts.filter((o) => !/^who:\d+$/.test(o.key));
        return persons.every((o) => o.keeps(p)) && (others.length === 0 || others.some((o) => o.keeps(p)));
      }
      return opts.some((o) => o.keeps(p));
    });
  });
}

// File names compared the way a pasted list is read: lower case, trimmed, without an extension
// of two to four letters or digits.
export function nameKey(name) {
  return String(name ?? "").trim().toLowerCase().replace(/\.[a-z0-9]{2,4}$/, "");
}

// A pasted list of file names, split at new lines, commas and semicolons.
export function pastedNames(text) {
  return String(text ?? "")
    .split(/[\n\r,;]+/)
    .map((s) => s.trim())
    .filter(Boolean);
}

// The shoot's photos a pasted list names, and how many of the names were found.
export function matchNames(photos, names) {
  const byKey = new Map(photos.map((p) => [nameKey(p.name), p.name]));
  const found = [];
  let hits = 0;
  for (const n of names) {
    const name = byKey.get(nameKey(n));
    if (name) {
      hits++;
      if (!found.includes(name)) found.push(name);
    }
  }
  return { found, hits, listed: names.length };
}

// The star and label filter: "" keeps every photo.
export const starChoices = [
  { key: "", label: "Any stars" },
  { key: "1", label: "One star or more" },
  { key: "2", label: "Two stars or more" },
  { key: "3", label: "Three stars or more" },
  { key: "4", label: "Four stars or more" },
  { key: "5", label: "Five stars" },
  { key: "red", label: "Red" },
  { key: "yellow", label: "Yellow" },
  { key: "green", label: "Green" },
  { key: "blue", label: "Blue" },
  { key: "purple", label: "Purple" },
];

export function passesStars(p, choice) {
  if (!choice) return true;
  if (/^\d$/.test(choice)) return num(p.rating) >= Number(choice);
  return String(p.label ?? "").toLowerCase() === choice;
}
