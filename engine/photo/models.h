#pragma once
// The files the photo analysis needs but the program does not contain: the ONNX Runtime library
// and the model files. Each is one row of a fixed table (name, exact size, SHA-256). A file is
// taken from the program's share folder when it is carried there, else from the models folder,
// where a missing file is downloaded, checked against its digest and kept.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "certpin/certpin.h"
#include "core/error.h"

namespace photo {

// Called with the number of bytes that arrived since the last call.
using progressFn = std::function<void(int64_t)>;

struct aiModel {
  std::string file;
  int64_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits

  // The file's full path; the first call in the process moves old cached copies first.
  core::Result<std::string> path() const;
  // Whether `folder` holds a usable copy.
  bool carriedIn(const std::string& folder) const;
  // Whether the file can be used now.
  bool present() const;
  // Makes the file present, downloading it when needed.
  core::Status fetch(std::stop_token stop, const progressFn& progress) const;
  core::Status download(std::stop_token stop, const std::string& dest, const progressFn& progress) const;
  // Reads `body` (a function that fills a buffer and gives the count, 0 at the end) into a
  // temporary file beside `dest`, and moves it into place only when its digest matches.
  using reader = std::function<core::Result<size_t>(char* buf, size_t cap)>;
  core::Status keep(const reader& body, const std::string& dest, const progressFn& progress) const;

  // Native code (the runtime library) is trusted only when its digest is the table's.
  bool native() const;
  // The file at `p` has the row's size and digest (digests are remembered per file version).
  core::Status verified(const std::string& p) const;
};

// The table. The Linux rows stand for the runtime library and the face finder on this system;
// the macOS rows are kept as the table lists them.
extern const aiModel ortLibraryModel;       // ONNX Runtime 1.22.0, Linux x86-64
extern const aiModel yunetModel;            // the YuNet face finder the repository carries
extern const aiModel ortLibraryMacX64Model;
extern const aiModel ortLibraryMacArm64Model;
extern const aiModel yunet2023Model;
extern const aiModel sfaceModel;
extern const aiModel landmarksModel;
extern const aiModel blendshapesModel;
extern const aiModel pictureModel;
extern const aiModel genderModel;
extern const aiModel genderPlainModel;
extern const aiModel subjectModel;
extern const aiModel glintModel;
extern const aiModel beautyModel;

// The models folder (made with its parents when missing).
core::Result<std::string> aiModelsFolder();
// The share folder that stands for the application bundle, or empty text.
std::string besideTheApp();
// Moves model files from the old cache place into the models folder (once per process via
// `path`; callable directly for tests).
void tidyCaches();
// Whether a file exists at `p` with exactly `size` bytes.
bool hasSize(const std::string& p, int64_t size);

// Counts bytes for the progress function as they are written.
struct countingWriter {
  progressFn fn;
  size_t Write(std::string_view bytes) const {
    if (fn) fn(static_cast<int64_t>(bytes.size()));
    return bytes.size();
  }
};

// Settings of the model client. The host is the online service's base address ("https://…");
// with none set, fetching fails with a clear error and the program goes on without the AI.
void setModelHost(std::string base);
std::string modelHost();
// The TLS settings of the model client (pinning it to the online service's host); by default
// the system's ordinary verification.
void setModelTransport(certpin::HTTPTransport transport);
// The stall time after which a download that receives nothing fails (60 s; settable for tests).
void setDownloadStall(std::chrono::milliseconds stall);
// Points the bundle folder somewhere else (tests and the source-tree share folder); nullopt
// goes back to the folder beside the executable.
void setBundleFolder(std::optional<std::string> folder);

}  // namespace photo
