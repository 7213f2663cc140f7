/*
 * Builds sample albums by value, a fresh one on each call, so a test can change its own. fullAlbum
 * fills a Spec, two photos and three spreads: a cover, a crowded one and a closing page. bigAlbum
 * starts from that album and multiplies its second photo and second spread. Many records are
 * filled by position, so a member added in the middle of one shifts the values after it.
 */
#pragma once
// An album with every record kind and every member set, for the file tests.
#include "album/album.h"

namespace album::testdata {

inline Area area(double x, double y, double w, double h) { return Area{x, y, w, h}; }

// Aspect is worked out from the size (6000 by 4000 gives 1.5) and Shape from Aspect, so they
// agree; h must not be 0.
inline photo::Photo photoRecord(int64_t id, std::string path, int64_t w, int64_t h) {
  photo::Photo p;
  p.ID = id;
  p.Path = std::move(path);
  p.Width = w;
  p.Height = h;
  p.Aspect = static_cast<double>(w) / static_cast<double>(h);
  p.Shape = photo::ShapeOf(p.Aspect);
  p.TakenAt = core::Time::from_civil(2024, 6, 1, 15, 4, 5, 0, 2 * 3600);
  p.HasTime = true;
  p.Sharpness = 0.5;
  // The top bit is set, so the value does not fit a signed 64-bit integer, and a double would lose
  // its low bits: a trip through either would show.
  p.Fingerprint = 0xF00DFACE12345678ull;
  p.Judged = true;
  return p;
}

inline Album fullAlbum() {
  Album a;
  a.spec = NewSpec(12, 12, 3);
  a.spec.maxCrop = 0.2;
  a.spec.fill = true;
  a.spec.frames = "even";
  a.spec.right = PageSpacing{0.9, 0.3, true};  // never written
  a.photos = {photoRecord(0, "/shoot/a.jpg", 6000, 4000), photoRecord(1, "/shoot/b.jpg", 4000, 6000)};
  a.photos[1].Faces = {photo::Face{0.4, 0.2, 0.1, 0.15}};

  Spread cover;
  cover.index = 0;
  cover.layoutName = "cover: wedding-classic";
  cover.kind = "cover";
  cover.key = "0123456789ab";
  cover.boxes = {};  // no photos, written as an empty list
  // The closing spread's boxes are empty too, yet are written as null; the mark is what tells the
  // two apart.
  cover.boxes.MarkArray();
  cover.texts = {[] {
    TextBox t;
    t.id = 1;
    t.area = area(13, 4, 10, 2);
    // Holds a line break, which JSON must escape, and &, < and >, which some writers escape as
    // well.
    t.text = "Anna & Ben\n<2024>";
    t.font = "Great Vibes";
    t.size = 48;
    t.colour = "#1A1A1A";
    t.align = "center";
    t.bold = true;
    t.italic = true;
    t.fill = "#FFFFFF";
    t.fillShape = "rounded";
    t.fillFit = "words";
    t.fillClear = 0.25;
    t.shadow = 0.3;
    t.outline = 0.5;
    t.outlineColour = "#000000";
    t.spacing = 0.05;
    t.role = "design";
    t.rotate = -2.5;
    t.was = TextLook{"Outfit", 40, "#333333", "left", true, true, "#EEEEEE", 1, "pill", "words", 0.1, 0.2, 0.3,
                     "#444444", 0.01};
    t.fit = 44.5;
    t.wrote = "Anna & Ben";
    t.photo = WordsPhoto{1, 0.5, 0.25};
    t.foil = "gold";
    t.curve = "circle";
    t.hollow = true;
    t.echoes = {Echo{0.05, 0.05, 0.1, "#FF0000"}, Echo{0, 0, 0, "#00FF00"}};
    t.blend = "multiply";
    t.stretch = 1.2;
    t.under = true;
    return t;
  }()};
  cover.design = "wedding-classic";
  cover.madeDesign = "wedding-classic";
  cover.coverColour = "#A1B2C3";
  cover.madeColour = "#102030";

  Spread full;
  full.index = 1;
  full.layoutName = "Custom";
  full.moment = 3;
  PhotoBox box;
  box.photoId = 0;
  // The area follows from the 12-inch page: 0.54 is its default margin (0.045 × 12), 10.92 is 12 −
  // 2 × 0.54, and 7.28 is 10.92 / 1.5, the shape of photo 0. The second box starts at 12.54, the
  // same margin into the right page.
  box.area = area(0.54, 0.54, 10.92, 7.28);
  box.crop = 0.1;
  box.focusX = 0.5;
  box.focusY = 0.3;
  box.zoom = 1.5;
  box.mono = true;
  box.flip = true;
  box.tone = "sepia";
  box.fade = 0.2;
  box.rotate = 3;
  box.shadow = 0.4;
  box.shape = 1.5;
  box.kept = true;
  box.tilt = -1.25;
  box.brightness = 0.1;
  box.contrast = -0.2;
  box.frame = BoxFrame{0.1, "#FFFFFF", 0.05};
  box.link = 2;
  box.mask = "arch";
  box.melt = "out";
  box.card = true;
  box.holders = {Holder{"tape", 0.5, true, 12, "#F0E0D0"}, Holder{"pin", 0, false, 0, ""}};
  box.made = BoxLook{"circle", BoxFrame{0, "", 0}, 0.5, -4};
  // Sets little beyond photo, place and focus, so a box with its other members at their defaults
  // stands beside the full one.
  PhotoBox plain;
  plain.photoId = 1;
  plain.area = area(12.54, 0.54, 6, 9);
  plain.focusX = 0.5;
  plain.focusY = 0.5;
  full.boxes = {box, plain};
  full.slots = {area(0.54, 0.54, 10.92, 7.28), area(12.54, 0.54, 6, 9)};
  full.key = "abcdef012345";
  full.drawn = true;
  full.background = "#fafafa";
  full.rightPaper = "#000000";
  full.pattern = Pattern{"dots", "#333333", 0.3, 0.75, "left"};
  full.backdrop = Backdrop{1, "right", 0.6, 0.8, 0.5, 0.4};
  Block panel;
  panel.area = area(2, 2, 5, 3);
  panel.colour = "#ABCDEF";
  panel.opacity = 0.7;
  panel.over = true;
  panel.fade = "down";
  panel.torn = true;
  panel.texture = "kraft";
  panel.rotate = 7;
  panel.stamp = true;
  panel.held = true;
  panel.shadow = 0.2;
  panel.ends = true;
  panel.layout = true;
  panel.round = true;
  panel.to = "#FEDCBA";
  panel.foil = "gold";
  panel.blend = "soft-light";
  panel.part = 4;
  Block bare;
  bare.area = area(0, 0, 1, 1);
  bare.colour = "#000000";
  full.blocks = {panel, bare};
  full.texture = Texture{"linen", 0.35, "right"};
  full.kind = "";
  full.ornaments = {Ornament{"fern", area(20, 10, 2, 1.5), 15, "#00AA00", 0.9, true, true, 4},
                    Ornament{"stars", area(1, 1, 1, 1), 0, "", 0, false, false, 0}};
  full.spacing = Spacing{PageSpacing{0.5, 0.2, false}, PageSpacing{0, 0.1, true}};
  // Differs from the spread's own paper, pattern, blocks and the rest, so mixing up the two looks
  // would show in a comparison.
  Look made;
  made.background = "#FFFFFF";
  made.rightPaper = "#EEEEEE";
  made.pattern = Pattern{"grid", "#111111", 0.05, 0.1, ""};
  made.backdrop = Backdrop{0, "spread", 0, 0, 0, 0};
  made.texture = Texture{"paper", 1, ""};
  made.blocks = {bare};
  made.ornaments = {Ornament{"ribbon", area(3, 3, 1, 1), 0, "", 0, false, false, 0}};
  full.made = made;
  full.design = "taped";
  full.madeDesign = "polaroids";
  full.layoutPicked = true;
  full.paperBefore = Paper{"#123456", "#654321", Pattern{"stripes", "#000000", 1, 4, "right"},
                           Texture{"canvas", 0.05, "left"}, Backdrop{1, "left", 1, 0.95, 1, 0}};

  Spread closing;  // boxes never set: written as null
  closing.index = 2;
  closing.layoutName = "Closing page";
  closing.moment = 9;
  closing.kind = "closing";

  // Each index equals the place in this list, and bigAlbum takes the spread at place 1, so the
  // order matters.
  a.spreads = {cover, full, closing};
  a.style = Style{0, "", 0.125, 0.3};
  a.rules = PageRules{10, 50, 2};
  a.allowRepeats = true;
  a.cover = CoverGuide{0.5, "/labs/guide.png"};
  a.coverDate = "June 2024";
  a.coverTitle = "Anna & Ben";
  // Each record fills a different one of the optional members: moment, then of, then use.
  a.why = {album::Why{0, "moment", 0, "First dance", 0}, album::Why{1, "better-shot-used", 3, "", 0},
           album::Why{2, "album-full", 0, "", 40}};
  a.sharedPaper = Paper{"#F5F5F0", "", std::nullopt, Texture{"watercolour", 0.5, ""}, std::nullopt};
  return a;
}

// A large album for the benchmarks: 3000 photo records with their picture codes, and 60
// spreads of 8 boxes, each spread a copy of the full album's second one without its key.
inline album::Album bigAlbum() {
  album::Album a = fullAlbum();
  // Copied out before the list is cleared. This is the photo with a face, so all 3000 records
  // carry one.
  photo::Photo p = a.photos[1];
  p.Picture.assign(768, 130);
  a.photos.clear();
  for (int64_t i = 0; i < 3000; ++i) {
    p.ID = i;
    p.Path = "/shoot/IMG_" + std::to_string(1000 + i) + ".jpg";
    a.photos.push_back(p);
  }
  album::Spread s = a.spreads[1];
  a.spreads.clear();
  for (int64_t i = 0; i < 60; ++i) {
    s.index = i;
    s.key.clear();
    // Two boxes plus six copies, taken in turn from the first and second, make eight.
    for (int k = 0; k < 6; ++k) s.boxes.push_back(s.boxes[static_cast<size_t>(k % 2)]);
    // The pointer difference is the box's place, so spread 0 shows photos 0 to 7 and spread 59
    // shows 472 to 479, with no photo used twice.
    for (auto& b : s.boxes) b.photoId = (i * 8 + (&b - &s.boxes[0])) % 3000;
    a.spreads.push_back(s);
    // Back to the two original boxes; otherwise the next spread would grow to 14.
    s.boxes.resize(2);
  }
  a.spec.spreads = 60;
  return a;
}

}  // namespace album::testdata
