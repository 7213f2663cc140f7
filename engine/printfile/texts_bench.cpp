// Fitting the words of 60 text boxes (a 40-spread album) to their boxes, first without kept
// sizes and then with them, beside the bare cost of shaping the same words at the same trial
// sizes with HarfBuzz alone.
#include <cmath>

#include <benchmark/benchmark.h>
#include <hb.h>

#include "fonts/fontfiles.h"
#include "fonts/fonts.h"
#include "printfile/testing.h"
#include "printfile/texts.h"

namespace printfile {
namespace {

const std::vector<album::TextBox>& boxes() {
  static const std::vector<album::TextBox> b = testing::sixtyTexts();
  return b;
}

void BM_FitSizeCold(benchmark::State& state) {
  for (const auto& t : boxes()) benchmark::DoNotOptimize(FitSize(t));  // fonts parsed once per run
  for (auto _ : state) {
    forgetFittedSizes();
    for (const auto& t : boxes()) benchmark::DoNotOptimize(FitSize(t));
  }
}
BENCHMARK(BM_FitSizeCold)->Unit(benchmark::kMicrosecond);

void BM_FitSizeWarm(benchmark::State& state) {
  for (const auto& t : boxes()) benchmark::DoNotOptimize(FitSize(t));
  for (auto _ : state)
    for (const auto& t : boxes()) benchmark::DoNotOptimize(FitSize(t));
}
BENCHMARK(BM_FitSizeWarm)->Unit(benchmark::kMicrosecond);

// Each word of each box shaped alone at every size FitSize tries for that box, in the font the
// box ends up drawn with.
void BM_BareShaping(benchmark::State& state) {
  struct trial {
    hb_face_t* face;
    std::vector<std::string> words;
    std::vector<double> sizes;
  };
  std::vector<trial> trials;
  std::map<std::string, hb_face_t*> faces;
  for (const auto& t : boxes()) {
    // The carried file the box is drawn with: its own, or the stand-in for a missing family.
    std::string file = "Gelasio-Regular.ttf";
    for (const auto& f : fonts::catalogue())
      if (f.name == t.font && f.file.starts_with("bundled/")) file = std::string(f.file.substr(8));
    if (!faces.contains(file)) {
      auto bytes = *fonts::BundledFile(file);
      hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                       nullptr, nullptr);
      faces[file] = hb_face_create(blob, 0);
      hb_blob_destroy(blob);
    }
    trial tr{faces[file], {}, {}};
    std::string word;
    for (char c : t.text + " ") {
      if (c == ' ' || c == '\n') {
        if (!word.empty()) tr.words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    double fitted = FitSize(t);
    for (double s = t.size; s > t.size / 3 && s >= fitted - 1e-9; s *= 0.95) tr.sizes.push_back(s / 72 * 300);
    trials.push_back(std::move(tr));
  }
  hb_buffer_t* buf = hb_buffer_create();
  for (auto _ : state) {
    int64_t total = 0;
    for (const auto& tr : trials) {
      for (double px : tr.sizes) {
        hb_font_t* font = hb_font_create(tr.face);
        int scale = static_cast<int>(std::lround(px * 64));
        hb_font_set_scale(font, scale, scale);
        for (const auto& w : tr.words) {
          hb_buffer_clear_contents(buf);
          hb_buffer_add_utf8(buf, w.data(), static_cast<int>(w.size()), 0, static_cast<int>(w.size()));
          hb_buffer_guess_segment_properties(buf);
          hb_shape(font, buf, nullptr, 0);
          unsigned n = 0;
          const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
          for (unsigned i = 0; i < n; ++i) total += pos[i].x_advance;
        }
        hb_font_destroy(font);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  hb_buffer_destroy(buf);
  for (auto& [file, face] : faces) hb_face_destroy(face);
}
BENCHMARK(BM_BareShaping)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace printfile
