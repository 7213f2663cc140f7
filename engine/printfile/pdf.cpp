/*
 * Writes a PDF with one JPEG to a page, placing each file's bytes in the document without
 * recompressing them. The writer notes the byte offset of each numbered object as it goes, and
 * finish turns those offsets into the closing table, so it must come last. Output is gathered in
 * memory and passed on in large pieces, and the first failed write is remembered until a flush
 * reports it.
 */
#include "printfile/pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <memory>

#include "photo/decode.h"

namespace printfile {

namespace {

constexpr size_t kFlushAt = 1 << 20;

core::Result<std::string> readWhole(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return core::fail(core::os_error("open", path, errno));
  std::string bytes;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  // A read of 0 bytes means either the end or an error, and only ferror tells them apart.
  if (std::ferror(f.get())) return core::fail(core::os_error("read", path, errno));
  return bytes;
}

mode_t fileMode() {
  // The mask can be read only by setting it, so it is put back at once. A mask of 027 gives 0640.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

std::string references(const std::vector<int>& numbers) {
  std::string s;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i) s += ' ';
    s += fmt::format("{} 0 R", numbers[i]);
  }
  return s;
}

void pdfWriter::write(std::string_view bytes) {
  // A large piece goes straight to the file without being copied into the buffer. What is buffered
  // must go first to keep the bytes in order.
  if (file_ && bytes.size() >= kFlushAt) {
    flush();
    if (!failed_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    flushed_ += static_cast<int64_t>(bytes.size());
    return;
  }
  out.append(bytes);
  if (file_ && out.size() >= kFlushAt) flush();
}

bool pdfWriter::flush() {
  if (file_ && !out.empty()) {
    // After one failure nothing more is written, but the count still advances and the buffer is
    // still emptied.
    if (!failed_ && std::fwrite(out.data(), 1, out.size(), file_) != out.size()) failed_ = true;
    flushed_ += static_cast<int64_t>(out.size());
    out.clear();
  }
  return !failed_;
}

void pdfWriter::object(int number, std::string_view text) {
  // Taken before the write, so the offset points at the object's number.
  offsets_[number] = size();
  write(fmt::format("{} 0 obj\n{}\nendobj\n", number, text));
}

void pdfWriter::stream(int number, std::string_view entries, std::string_view data) {
  offsets_[number] = size();
  // The length covers the data alone, not the newline put before endstream.
  write(fmt::format("{} 0 obj\n<< {} /Length {} >>\nstream\n", number, entries, data.size()));
  write(data);
  write("\nendstream\nendobj\n");
}

core::Status pdfWriter::page(int k, const std::string& path, double width, double height) {
  auto bytes = readWhole(path);
  if (!bytes) return core::fail(bytes.error());
  auto header = photo::ReadHeader(std::string_view(*bytes));
  // Another format becomes an error here so that both failures are reported with the path below.
  if (header && header->format != photo::Format::jpeg) header = core::fail("not a JPEG file");
  if (!header) return core::fail(core::wrapf(header.error(), "reading {}", path));
  // Takes three numbers: k for the page, k + 1 for its image and k + 2 for its drawing commands.
  // The parent is object 2, which WritePDF writes.
  object(k, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.2f} {:.2f}] /Resources << /XObject << /Im0 {} "
                        "0 R >> >> /Contents {} 0 R >>",
                        width, height, k + 1, k + 2));
  stream(k + 1,
         fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                     "/Filter /DCTDecode",
                     header->width, header->height),
         *bytes);
  stream(k + 2, "", fmt::format("q {:.2f} 0 0 {:.2f} 0 0 cm /Im0 Do Q", width, height));
  return {};
}

void pdfWriter::finish(int root) {
  int n = offsets_.empty() ? 0 : offsets_.rbegin()->first;
  int64_t table = size();
  std::string t = fmt::format("xref\n0 {}\n0000000000 65535 f \n", n + 1);
  for (int i = 1; i <= n; ++i) {
    auto it = offsets_.find(i);
    // Each entry must be exactly 20 bytes, which is why a space stands before the newline.
    t += fmt::format("{:010d} 00000 n \n", it == offsets_.end() ? 0 : it->second);
  }
  t += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", n + 1, root, table);
  write(t);
}

core::Status WritePDF(const std::vector<std::string>& jpegs, const std::string& outPath, double widthInches,
                      double heightInches) {
  // Written beside the target under a private name and renamed over it only when whole, so a
  // full disk or a killed export never leaves a cut PDF under the lab's name.
  std::string temp = outPath + ".XXXXXX.new";
  // The 4 is the length of ".new". The X's are replaced in temp itself, which then holds the real
  // name.
  int fd = ::mkstemps(temp.data(), 4);
  if (fd < 0) return core::fail(core::os_error("open", outPath, errno));
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Saved first, since close and unlink may change errno.
    int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return core::fail(core::os_error("open", outPath, e));
  }
  auto abandon = [&](core::Error e) -> core::Status {
    std::fclose(f);
    ::unlink(temp.c_str());
    return core::fail(std::move(e));
  };
  pdfWriter w(f);
  double wp = widthInches * 72, hp = heightInches * 72;
  w.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  std::vector<int> kids;
  // Picture i owns objects 3i + 3 to 3i + 5, so the page list can be written before the pages.
  for (size_t i = 0; i < jpegs.size(); ++i) kids.push_back(3 * static_cast<int>(i) + 3);
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", references(kids), jpegs.size()));
  for (size_t i = 0; i < jpegs.size(); ++i) {
    if (auto st = w.page(kids[i], jpegs[i], wp, hp); !st) return abandon(st.error());
    // Flushing after each page ends the export soon after a write fails, before further pictures
    // are read.
    if (!w.flush()) return abandon(core::os_error("write", outPath, errno));
  }
  w.finish(1);
  // The order matters: the writer's buffer, then stdio's, then the disk, all before the rename.
  if (!w.flush() || std::fflush(f) != 0 || ::fsync(fd) != 0) return abandon(core::os_error("write", outPath, errno));
  // fclose gives up the stream even when it fails, so abandon, which closes it again, can't be
  // used from here on.
  if (std::fclose(f) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return core::fail(core::os_error("write", outPath, e));
  }
  // mkstemps makes the file private to its owner, so the mode is widened before the file appears
  // under its final name.
  if (::chmod(temp.c_str(), fileMode()) != 0 || ::rename(temp.c_str(), outPath.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return core::fail(core::os_error("rename", outPath, e));
  }
  return {};
}

}  // namespace printfile
