// The engine's packages as their CMakeLists.txt declare them and as their sources include one
// another. A package may include only what it declares (DEPS), declares only what it includes,
// and the declarations form no cycle; the edit layer (engine/studio/edit) never reaches a header
// of the service above it, and the cover package (engine/covers) none of the edit layer's or the
// service's. And every thread the engine or the program makes is made through core's starter,
// which gives it a signal stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct package {
  std::string name;
  fs::path folder;
  std::set<std::string> declared;  // package names after DEPS
  std::set<std::string> included;  // packages its library sources include
  std::map<std::string, std::string> firstInclude;  // package → file that includes it first
};

std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The tv_package(...) call of a CMakeLists.txt: its NAME and the words after DEPS up to the next
// keyword.
bool readDeclaration(const fs::path& lists, package& p) {
  std::string text = readWhole(lists);
  // Comments go first: they may name packages too.
  std::string plain;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) plain += line.substr(0, line.find('#')) + "\n";
  auto at = plain.find("tv_package(");
  if (at == std::string::npos) return false;
  auto end = plain.find(')', at);
  std::vector<std::string> args = words(plain.substr(at + 11, end - at - 11));
  std::string section;
  for (const std::string& w : args) {
    if (w == "NAME" || w == "DEPS" || w == "SOURCES" || w == "TEST_DEPS") {
      section = w;
    } else if (section == "NAME") {
      p.name = w;
    } else if (section == "DEPS") {
      p.declared.insert(w);
    }
  }
  return !p.name.empty();
}

bool librarySource(const fs::path& f) {
  const std::string name = f.filename().string();
  if (f.extension() != ".h" && f.extension() != ".cpp") return false;
  for (const char* test : {"_test.cpp", "_bench.cpp", "_fuzz.cpp", "_testing.h"}) {
    if (name.ends_with(test)) return false;
  }
  return true;
}

// The folder part of each #include "folder/..." of the file.
std::vector<std::string> includedFolders(const fs::path& f) {
  std::vector<std::string> out;
  std::istringstream lines(readWhole(f));
  for (std::string line; std::getline(lines, line);) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 10, "#include \"") != 0) continue;
    std::string path = line.substr(start + 10, line.find('"', start + 10) - start - 10);
    // The edit layer is a package of its own inside the service's folder.
    if (path.starts_with("studio/edit/")) {
      out.push_back("studio/edit");
    } else if (auto slash = path.find('/'); slash != std::string::npos) {
      out.push_back(path.substr(0, slash));
    }
  }
  return out;
}

struct engine {
  std::map<std::string, package> packages;    // by name
  std::map<std::string, std::string> byFolder;  // "album" → "album", "studio/edit" → "studio_edit"
};

engine readEngine() {
  engine e;
  const fs::path root = fs::path(TV_SOURCE_DIR) / "engine";
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  folders.push_back(root / "studio" / "edit");
  for (const fs::path& folder : folders) {
    package p;
    p.folder = folder;
    if (!fs::exists(folder / "CMakeLists.txt") || !readDeclaration(folder / "CMakeLists.txt", p)) continue;
    e.byFolder[fs::relative(folder, root).string()] = p.name;
    e.packages[p.name] = std::move(p);
  }
  for (auto& [name, p] : e.packages) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(p.folder)) {
      if (entry.is_regular_file() && librarySource(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      for (const std::string& folder : includedFolders(f)) {
        auto it = e.byFolder.find(folder);
        if (it == e.byFolder.end() || it->second == name) continue;
        p.included.insert(it->second);
        p.firstInclude.emplace(it->second, fs::relative(f, root).string());
      }
    }
  }
  // Only packages count among the declarations (not system libraries).
  for (auto& [name, p] : e.packages) {
    std::erase_if(p.declared, [&](const std::string& d) { return !e.packages.contains(d); });
  }
  return e;
}

TEST(Layering, TheEngineHasItsPackages) {
  engine e = readEngine();
  for (const char* name : {"core", "album", "covers", "studio", "studio_edit"}) EXPECT_TRUE(e.packages.contains(name)) << name;
}

TEST(Layering, EachPackageIncludesExactlyWhatItDeclares) {
  engine e = readEngine();
  for (const auto& [name, p] : e.packages) {
    for (const std::string& d : p.included) {
      EXPECT_TRUE(p.declared.contains(d)) << p.firstInclude.at(d) << " includes " << d << ", which " << name
                                          << " does not declare";
    }
    for (const std::string& d : p.declared) {
      EXPECT_TRUE(p.included.contains(d)) << name << " declares " << d << " but includes nothing of it";
    }
  }
}

TEST(Layering, TheDeclaredPackagesFormNoCycle) {
  engine e = readEngine();
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    state[name] = 1;
    path.push_back(name);
    for (const std::string& d : e.packages.at(name).declared) {
      if (state[d] == 1) {
        std::string loop;
        for (auto it = std::find(path.begin(), path.end(), d); it != path.end(); ++it) loop += *it + " → ";
        ADD_FAILURE() << "the packages go round: " << loop << d;
      } else if (state[d] == 0) {
        visit(d);
      }
    }
    path.pop_back();
    state[name] = 2;
  };
  for (const auto& [name, p] : e.packages) {
    if (state[name] == 0) visit(name);
  }
}

// Every package the named one reaches through its declarations.
std::set<std::string> reachedFrom(const engine& e, const std::string& from) {
  std::set<std::string> reached;
  std::function<void(const std::string&)> reach = [&](const std::string& name) {
    for (const std::string& d : e.packages.at(name).declared) {
      if (reached.insert(d).second) reach(d);
    }
  };
  reach(from);
  return reached;
}

// Each include line of the folder's files (tests and their helpers too) that names a header under
// engine/studio, except those that start with `allowed`: "file: line".
std::vector<std::string> studioIncludes(const fs::path& folder, std::string_view allowed) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::istringstream lines(readWhole(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("#include \"studio/") && (allowed.empty() || !line.starts_with(allowed))) {
        out.push_back(entry.path().filename().string() + ": " + line);
      }
    }
  }
  return out;
}

TEST(Layering, NoServiceHeaderIsReachableFromTheEditLayer) {
  engine e = readEngine();
  EXPECT_FALSE(reachedFrom(e, "studio_edit").contains("studio"));
  // And no file of it names a header of the service's own folder.
  const fs::path root = fs::path(TV_SOURCE_DIR) / "engine";
  for (const std::string& found : studioIncludes(root / "studio" / "edit", "#include \"studio/edit/")) {
    ADD_FAILURE() << found;
  }
}

TEST(Layering, TheCoversReachNothingOfTheStudio) {
  engine e = readEngine();
  ASSERT_TRUE(e.packages.contains("covers"));
  const std::set<std::string> reached = reachedFrom(e, "covers");
  EXPECT_FALSE(reached.contains("studio_edit"));
  EXPECT_FALSE(reached.contains("studio"));
  // No file of it names a header of the edit layer or the service.
  const fs::path root = fs::path(TV_SOURCE_DIR) / "engine";
  for (const std::string& found : studioIncludes(root / "covers", "")) ADD_FAILURE() << found;
}

// A crash in a thread without a signal stack of its own leaves no report when that thread's stack
// is what ran out, so no source makes a thread but through core::Thread or core::JThread (tests,
// benchmarks and their helpers aside).
TEST(Layering, EveryThreadIsMadeWithASignalStack) {
  const fs::path root = fs::path(TV_SOURCE_DIR) / "engine";
  const fs::path starter = root / "core" / "thread.h";
  const std::regex made(R"(\bstd::j?thread\b(?!::)|\bpthread_create\b)");
  size_t sources = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& f = entry.path();
    if (!entry.is_regular_file() || !librarySource(f) || f.filename() == "testing.h" || f == starter) continue;
    ++sources;
    std::istringstream lines(readWhole(f));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (std::regex_search(line, made)) {
        ADD_FAILURE() << fs::relative(f, root).string() << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(sources, 100u);
}

}  // namespace
