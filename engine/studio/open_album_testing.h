#pragma once
// Helpers for the open-album tests: a service over a temporary folder, signed in, with a small
// album open, and a way to drive its routes.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "album/json.h"
#include "album/testdata/full_album.h"
#include "core/json.h"
#include "photo/record.h"
#include "studio/http.h"
#include "studio/studio.h"

namespace studio::albumtest {

class Folder {
 public:
  Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "open-album-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline photo::Photo photoAt(int64_t id, std::string path) {
  photo::Photo p;
  p.ID = id;
  p.Path = std::move(path);
  p.Width = 3000;
  p.Height = 2000;
  p.Aspect = 1.5;
  return p;
}

inline album::PhotoBox boxOf(int64_t photoId, double x) {
  album::PhotoBox b;
  b.photoId = photoId;
  b.area = {x, 1, 4, 4};
  b.focusX = 0.5;
  b.focusY = 0.5;
  return b;
}

// A 12x12 album with spreads of the given kinds ("" for a plain spread), photo i on spread i,
// over photos /shoot/IMG_<i>.jpg.
inline album::Album albumOf(const std::vector<std::string>& kinds) {
  album::Album a;
  a.spec = *album::SpecFromSizeName("12x12", 1);
  a.spec.spreads = static_cast<int64_t>(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    a.photos.push_back(photoAt(static_cast<int64_t>(i), "/shoot/IMG_" + std::to_string(i) + ".jpg"));
    album::Spread s;
    s.index = static_cast<int64_t>(i);
    s.kind = kinds[i];
    s.layoutName = "One";
    s.boxes.push_back(boxOf(static_cast<int64_t>(i), 1));
    a.spreads.push_back(std::move(s));
  }
  a.photos.MarkArray();
  a.spreads.MarkArray();
  return a;
}

// One way a spread can name a photo, for tables that try every way: `put` makes the spread name
// the photo that way, `read` gives the id it names that way, none when it names none.
struct photoReference {
  std::string_view kind;
  void (*put)(album::Spread& s, int64_t photoId);
  std::optional<int64_t> (*read)(const album::Spread& s);
};

inline const std::vector<photoReference>& photoReferences() {
  static const std::vector<photoReference> refs = {
      {"box", [](album::Spread& s, int64_t id) { s.boxes.push_back(boxOf(id, 1)); },
       [](const album::Spread& s) -> std::optional<int64_t> {
         if (s.boxes.empty()) return std::nullopt;
         return s.boxes.back().photoId;
       }},
      {"backdrop", [](album::Spread& s, int64_t id) { s.backdrop = album::Backdrop{.photoId = id, .page = "left"}; },
       [](const album::Spread& s) -> std::optional<int64_t> {
         if (!s.backdrop) return std::nullopt;
         return s.backdrop->photoId;
       }},
      {"photo-filled words",
       [](album::Spread& s, int64_t id) {
         album::TextBox t;
         t.id = 1;
         t.text = "Anna & Tom";
         t.photo = album::WordsPhoto{.photoId = id, .focusX = 0.5, .focusY = 0.5};
         s.texts.push_back(t);
       },
       [](const album::Spread& s) -> std::optional<int64_t> {
         if (s.texts.empty() || !s.texts[0].photo) return std::nullopt;
         return s.texts[0].photo->photoId;
       }},
      {"designed look's backdrop",
       [](album::Spread& s, int64_t id) {
         s.made = album::Look{.backdrop = album::Backdrop{.photoId = id, .page = "spread"}};
       },
       [](const album::Spread& s) -> std::optional<int64_t> {
         if (!s.made || !s.made->backdrop) return std::nullopt;
         return s.made->backdrop->photoId;
       }},
      {"backdrop kept before a shared paper",
       [](album::Spread& s, int64_t id) {
         s.paperBefore = album::Paper{.backdrop = album::Backdrop{.photoId = id, .page = "right"}};
       },
       [](const album::Spread& s) -> std::optional<int64_t> {
         if (!s.paperBefore || !s.paperBefore->backdrop) return std::nullopt;
         return s.paperBefore->backdrop->photoId;
       }},
  };
  return refs;
}

// The benchmarks' large album: 3000 photo records, 60 spreads of 8 boxes, half of them card
// prints held by a tape and a pin.
using album::testdata::bigAlbum;

inline std::string spreadsJSON(const album::Album& a) {
  return core::json::to_text(std::vector<album::Spread>(a.spreads.begin(), a.spreads.end()));
}

// A signed-in service over a temporary folder.
struct Service {
  Folder dir;
  std::unique_ptr<Studio> s = New(dir.path() + "/cache", dir.path() + "/data");
  HTTPHandler handler;

  Service() {
    s->hasAccount = true;
    handler = s->Handler();
  }

  // Opens the album with an empty history, counted as saved.
  void open(const album::Album& a, std::string projectID = "0123456789abcdef") {
    std::lock_guard lock(s->mu);
    s->sess.projectID = std::move(projectID);
    s->sess.startAlbum(a);
    s->sess.history.clear();
    s->sess.savedEdits = s->sess.edits;
  }

  Response call(std::string method, std::string_view target, std::string body = {}) {
    return handler(NewRequest(std::move(method), target, std::move(body)));
  }
  Response post(std::string_view target, std::string body = {}) { return call("POST", target, std::move(body)); }
  Response get(std::string_view target) { return call("GET", target); }

  core::json::Value history() { return *core::json::parse(get("/api/history").body); }
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    core::json::Value h = history();
    for (const auto& st : h["steps"]) out.push_back(st["label"].get<std::string>());
    return out;
  }
  album::Album albumNow() {
    std::lock_guard lock(s->mu);
    return *s->sess.design;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const auto& sp : albumNow().spreads) out.push_back(sp.kind);
    return out;
  }
};

inline core::json::Value bodyOf(const Response& r) {
  auto v = core::json::parse(r.body);
  return v ? *v : core::json::Value();
}

inline std::string errorOf(const Response& r) {
  auto v = bodyOf(r);
  return v.is_object() && v.contains("error") ? v["error"].get<std::string>() : std::string();
}

}  // namespace studio::albumtest
