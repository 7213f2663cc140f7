// The pieces of a spread for the editor's canvas. The album lock is held only while the album is
// copied; the drawing works on the copy with the same painting steps as the print files.
#include "studio/spread_cutouts.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "picture/encode.h"
#include "printfile/blocks.h"
#include "printfile/canvas.h"
#include "printfile/frames.h"
#include "printfile/looks.h"
#include "printfile/paper_art.h"
#include "printfile/render.h"
#include "printfile/texts.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/spread_pictures.h"
#include "studio/studio.h"

namespace studio {

namespace {

constexpr std::string_view kNoSpread = "This spread doesn't exist.";
constexpr std::string_view kNoPiece = "That is no longer on the page.";
constexpr std::string_view kBadPlace = "The piece's place must be given in inches, with a whole number of dots per inch.";
// The canvas draws pieces at screen sizes; anything larger is no screen's.
constexpr int kLeastDpi = 8, kMostDpi = 300, kMostPixels = 4096;

std::optional<double> numberIn(const Request& r, std::string_view name) {
  auto text = r.queryValue(name);
  if (!text || text->empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void handlePiece(Studio& s, Response& w, const Request& r) {
  auto index = pathNumber(w, r, "index");
  if (!index) return;
  auto n = pathNumber(w, r, "n");
  if (!n) return;
  auto kind = pieceKindNamed(r.params.at("kind"));
  if (!kind) return sendError(w, 404, kNoPiece);
  auto x = numberIn(r, "x"), y = numberIn(r, "y"), width = numberIn(r, "width"), height = numberIn(r, "height");
  auto dpi = numberIn(r, "dpi");
  if (!x || !y || !width || !height || !dpi || *width <= 0 || *height <= 0 || *dpi != std::floor(*dpi))
    return sendError(w, 400, kBadPlace);
  const int dots = static_cast<int>(std::clamp(*dpi, double(kLeastDpi), double(kMostDpi)));
  if (*width * dots > kMostPixels || *height * dots > kMostPixels) return sendError(w, 400, kBadPlace);
  // A spread sent in the body (a design's preview of this spread) is drawn instead of the album's.
  std::optional<album::Spread> sent;
  if (r.method == "POST" && !readJSON(w, r, sent.emplace())) return;

  // Only what the piece is drawn from is copied: the album's size, the style, the spread, and the one photo
  // it shows (as photo 0 of the copy), however many photos the album holds.
  album::Album copy;
  std::string folder;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design || !s.sess.validSpread(*index)) return sendError(w, 404, kNoSpread);
    const album::Album& a = *s.sess.design;
    copy.spec = a.spec;
    copy.style = a.style;
    copy.spreads.push_back(sent ? std::move(*sent) : a.spreads[static_cast<size_t>(*index)]);
    auto photoOf = [&](int64_t& id) {
      if (id < 0 || id >= static_cast<int64_t>(a.photos.size())) return;
      copy.photos.push_back(a.photos[static_cast<size_t>(id)]);
      id = 0;
    };
    album::Spread& spread = copy.spreads.front();
    if (*kind == PieceKind::box && *n >= 0 && *n < static_cast<int64_t>(spread.boxes.size()))
      photoOf(spread.boxes[static_cast<size_t>(*n)].photoId);
    if (*kind == PieceKind::text && *n >= 0 && *n < static_cast<int64_t>(spread.texts.size()) && spread.texts[static_cast<size_t>(*n)].photo)
      photoOf(spread.texts[static_cast<size_t>(*n)].photo->photoId);
    folder = s.sess.folder;
  }
  auto drawn = drawPiece(copy, copy.spreads.front(), *kind, *n, album::Area{*x, *y, *width, *height}, dots, fromSpreadCopies(s.cacheRoot, folder));
  if (!drawn) return sendError(w, 500, drawn.error().message());
  if (drawn->empty()) return sendError(w, 404, kNoPiece);
  auto png = picture::encodePNG(*drawn);
  if (!png) throw std::runtime_error("encoding a spread piece: " + png.error().message());
  w.status = 200;
  w.headers.set("Content-Type", "image/png");
  // The page names each piece with a key of everything it is drawn from.
  w.headers.set("Cache-Control", "private, max-age=86400");
  w.body = std::move(*png);
}

template <class T>
const T* nth(const std::vector<T>& list, int64_t n) {
  return n >= 0 && n < static_cast<int64_t>(list.size()) ? &list[static_cast<size_t>(n)] : nullptr;
}

}  // namespace

std::optional<PieceKind> pieceKindNamed(std::string_view name) {
  if (name == "box") return PieceKind::box;
  if (name == "text") return PieceKind::text;
  if (name == "block") return PieceKind::block;
  if (name == "ornament") return PieceKind::ornament;
  return std::nullopt;
}

core::Result<picture::RGBA> drawPiece(const album::Album& a, const album::Spread& s, PieceKind kind, int64_t n,
                                      const album::Area& place, int dpi, const printfile::Loader& load) {
  picture::RGBA canvas(printfile::boxInPixels(dpi, place, 0));
  switch (kind) {
    case PieceKind::box: {
      const album::PhotoBox* box = nth(s.boxes, n);
      if (!box || box->photoId < 0 || box->photoId >= static_cast<int64_t>(a.photos.size())) return picture::RGBA();
      picture::Rect rect = printfile::photoRect(a, *box, 0, dpi);
      // The framing of the box as it lies (a turned box has no square corners at the spread's
      // edges), drawn unturned; the page keeps what lies inside its trim.
      printfile::framing f = printfile::frameFor(a, s, *box, dpi);
      auto piece = printfile::photoPiece(rect, load, false, a.photos[static_cast<size_t>(box->photoId)], *box);
      if (!piece) return core::fail(piece.error());
      picture::RGBA trim = canvas.sub(printfile::boxInPixels(dpi, {0, 0, 2 * a.spec.pageWidth, a.spec.pageHeight}, 0));
      printfile::placeFramed(trim, printfile::applyLook(*piece, *box), rect, box->fade, f);
      break;
    }
    case PieceKind::text: {
      const album::TextBox* text = nth(s.texts, n);
      if (!text) return picture::RGBA();
      picture::Rect rect = printfile::boxInPixels(dpi, text->area, 0);
      printfile::Options o;
      o.Load = load;
      if (auto st = printfile::drawText(canvas, rect.x0, rect.y0, rect.x1, rect.y1, dpi, printfile::wordsPhotos(a, o), *text); !st)
        return core::fail(st.error());
      break;
    }
    case PieceKind::block: {
      const album::Block* block = nth(s.blocks, n);
      if (!block) return picture::RGBA();
      printfile::drawBlocks(canvas, {*block}, dpi, block->over, 0);
      break;
    }
    case PieceKind::ornament: {
      const album::Ornament* ornament = nth(s.ornaments, n);
      if (!ornament) return picture::RGBA();
      printfile::drawOrnaments(canvas, {*ornament}, dpi, ornament->under, 0);
      break;
    }
  }
  return canvas;
}

void addPieceRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/spreads/{index}/pieces/{kind}/{n}", withStudio(s, handlePiece));
  routes.add("POST /api/spreads/{index}/pieces/{kind}/{n}", withStudio(s, handlePiece));
}

}  // namespace studio
