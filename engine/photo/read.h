#pragma once
// Reading one photo: its header, metadata, one small decoded picture, the cheap measures
// and its faces.
#include <cstdio>
#include <optional>
#include <string>

#include "core/error.h"
#include "photo/camera_facts.h"
#include "photo/decode.h"
#include "photo/record.h"
#include "photo/scan.h"

namespace photo {

// Reads one photo alone: the shrunk or whole decode when there is no preview, faces now.
core::Result<Photo> Read(const std::string& path);
core::Result<Photo> readPhoto(const std::string& path, const ScanOptions& options);
// Opens a photo's path for reading, but only when it names a regular file: a pipe or a device
// named like a photo must never block the worker that opens it.
core::Result<std::FILE*> openPhotoFile(const std::string& path);

Photo describe(const std::string& path, int64_t w, int64_t h, const cameraFacts& facts);
std::optional<Image> decodeEmbeddedPreview(const cameraFacts& facts);
// The shrink factor 2, 4 or 8 of a photo whose long side is L for a picture of at least
// `target` pixels; 1 when the photo is less than twice the target.
int shrinkFactor(int64_t L, int64_t target);
std::optional<Image> decodeShrunk(std::FILE* f, const Header& h, int target);
core::Result<Image> decodeWhole(std::FILE* f);
// uprightGrayEdge(decodeShrunk(…, 1600), 640) without holding the shrunk picture; none when the
// file takes no shrunk gray decode, an error when its picture cannot be decoded whole.
core::Result<std::optional<GrayImage>> grayShrunk(std::FILE* f, const Header& h);
// What opening this photo is charged against a scan's memory budget.
int64_t chargeFor(const Header& h);

}  // namespace photo
