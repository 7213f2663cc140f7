#pragma once
// The chapter order the photographer taught by moving chapters: chapter-order.json in the data
// folder, read whenever the shoot's chapters are worked out.
#include <string>
#include <vector>

namespace studio {

class chapterOrderFile {
 public:
  // `data` is the service's data folder, read at each use.
  explicit chapterOrderFile(const std::string& data) : data_(data) {}

  // chapter-order.json's kinds; empty when there is none or it cannot be read.
  std::vector<std::string> learnedChapterOrder() const;
  // Writes the kinds to chapter-order.json; a failure is ignored.
  void keepChapterOrder(const std::vector<std::string>& kinds) const;

 private:
  const std::string& data_;
};

}  // namespace studio
