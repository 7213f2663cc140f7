// The chapter order the photographer taught by moving chapters.
#include "studio/chapter_order.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomicfile/atomicfile.h"
#include "core/json.h"

namespace studio {

namespace {

std::string orderPath(const std::string& data) { return (std::filesystem::path(data) / "chapter-order.json").string(); }

}  // namespace

std::vector<std::string> chapterOrderFile::learnedChapterOrder() const {
  if (data_.empty()) return {};
  std::ifstream in(orderPath(data_), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  auto v = core::json::parse(text.str());
  std::vector<std::string> kinds;
  if (!v || !core::json::read(*v, kinds)) return {};
  return kinds;
}

void chapterOrderFile::keepChapterOrder(const std::vector<std::string>& kinds) const {
  if (data_.empty()) return;
  core::json::Value list = core::json::Value::array();
  for (const std::string& k : kinds) list.push_back(k);
  // Through a temporary file: a write cut short must not leave half an order behind.
  (void)atomicfile::Write(orderPath(data_), core::json::dump(list), 0644, 0755);
}

}  // namespace studio
