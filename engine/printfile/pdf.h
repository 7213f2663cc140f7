#pragma once
// The album PDF: finished spread JPEGs joined into one PDF 1.4 file, one page a file, each
// JPEG embedded unchanged over the whole page.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace printfile {

// Writes the PDF of the JPEG files (in page order) to the output path; every page is width ×
// height inches. The file appears whole or not at all: an older one stays when any JPEG cannot
// be read or the disk refuses.
core::Status WritePDF(const std::vector<std::string>& jpegs, const std::string& out, double widthInches,
                      double heightInches);

// "n 0 R" for each number, separated by single spaces.
std::string references(const std::vector<int>& numbers);

// Builds the file into a sink, keeping each object's offset for the cross-reference table.
class pdfWriter {
 public:
  // Everything written goes to the file (which the writer does not own); with none it stays in
  // `out`.
  explicit pdfWriter(std::FILE* file = nullptr) : file_(file) {}
  void object(int number, std::string_view text);
  void stream(int number, std::string_view entries, std::string_view data);
  core::Status page(int first, const std::string& path, double width, double height);
  void finish(int root);
  // Writes what is buffered to the file; false when the file refused.
  bool flush();
  void write(std::string_view bytes);

  std::string out;

 private:
  std::FILE* file_;
  bool failed_ = false;
  int64_t flushed_ = 0;
  std::map<int, int64_t> offsets_;
  int64_t size() const { return flushed_ + static_cast<int64_t>(out.size()); }
};

}  // namespace printfile
