// The chapter order the photographer taught by moving chapters, and moving a run of spreads.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomicfile/atomicfile.h"
#include "studio/studio.h"

namespace studio {

namespace {

std::string orderPath(const std::string& data) { return (std::filesystem::path(data) / "chapter-order.json").string(); }

}  // namespace

std::vector<std::string> Studio::learnedChapterOrder() const {
  if (data.empty()) return {};
  std::ifstream in(orderPath(data), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  auto v = core::json::parse(text.str());
  std::vector<std::string> kinds;
  if (!v || !core::json::read(*v, kinds)) return {};
  return kinds;
}

void Studio::keepChapterOrder(const std::vector<std::string>& kinds) const {
  if (data.empty()) return;
  core::json::Value list = core::json::Value::array();
  for (const std::string& k : kinds) list.push_back(k);
  // Through a temporary file: a write cut short must not leave half an order behind.
  (void)atomicfile::Write(orderPath(data), core::json::dump(list), 0644, 0700);
}

std::vector<std::string> Studio::albumChapterKinds() {
  const chaptersFound& found = chapters();
  std::vector<std::string> kinds;
  if (!sess.design) return kinds;
  for (const album::Spread& sp : sess.design->spreads) {
    int64_t c = spreadChapter(found, sess.design->photos, static_cast<int64_t>(sess.shoot.size()), sp);
    if (c < 0) continue;
    const std::string& kind = found.list[static_cast<size_t>(c)].Kind;
    if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return kinds;
}

core::Status session::canMoveSpreads(int64_t first, int64_t last, int64_t before) const {
  const auto& spreads = design->spreads;
  const int64_t n = static_cast<int64_t>(spreads.size());
  if (first < 0 || last < first || last >= n || before < 0 || before > n) {
    return core::fail(core::errorf("spreads go from 1 to {}", n));
  }
  const core::Error fixed("the cover, the opening page and the closing page keep their places");
  for (int64_t i = first; i <= last; ++i) {
    if (!spreads[static_cast<size_t>(i)].kind.empty()) return core::fail(fixed);
  }
  if (first <= before && before <= last + 1) return core::fail("those spreads are there already");
  int64_t s = 0;
  while (s < n && !spreads[static_cast<size_t>(s)].kind.empty() && spreads[static_cast<size_t>(s)].kind != "closing") ++s;
  int64_t e = n;
  while (e > 0 && spreads[static_cast<size_t>(e - 1)].kind == "closing") --e;
  if (s <= before && before <= e) return {};
  return core::fail(fixed);
}

void session::moveSpreads(int64_t first, int64_t last, int64_t before) {
  auto& spreads = design->spreads;
  auto from = spreads.begin() + first, to = spreads.begin() + last + 1;
  if (before < first) {
    std::rotate(spreads.begin() + before, from, to);
  } else {
    std::rotate(from, to, spreads.begin() + before);
  }
  afterSpreadsChanged();
}

}  // namespace studio
