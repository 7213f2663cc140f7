// A reference or a view into a temporary that is gone before it is used. A range-for, a reference
// or a view bound to a call that returns by value lives on only while the binding goes straight to
// the returned object or one of its members (`f()`, `f().texts`); once the way to it passes through
// a subscript, an arrow or a call that hands back a reference (`f().spreads[0].texts`,
// `f().value().x`, `f()->x`), the returned object dies at the end of the statement and the binding
// is left dangling. g++ 12 neither warns of it nor extends the temporary's life in a range-for, and
// a release build usually reads the freed memory unharmed, so the sources are read for it here.
//
// What each name returns is read from the declarations the file can see (its own and those of the
// engine's headers it includes, one include after another); a name declared to return a reference
// anywhere among them is taken to return one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source with comments, string and character literals and preprocessor lines blanked out (the
// line breaks kept, so that offsets still give lines). Include lines are returned apart.
std::string blanked(const std::string& src, std::vector<std::string>* includes = nullptr) {
  std::string out = src;
  size_t i = 0;
  const size_t n = src.size();
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  bool lineStart = true;
  while (i < n) {
    char c = src[i];
    if (lineStart && c == '#') {
      size_t end = i;
      while (end < n && (src[end] != '\n' || (end > 0 && src[end - 1] == '\\'))) ++end;
      std::string line = src.substr(i, end - i);
      if (includes && line.starts_with("#include \"")) {
        includes->push_back(line.substr(10, line.find('"', 10) - 10));
      }
      blank(i, end);
      i = end;
      continue;
    }
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (c != ' ' && c != '\t') lineStart = false;
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      size_t end = src.find('\n', i);
      if (end == std::string::npos) end = n;
      blank(i, end);
      i = end;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      size_t end = src.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      blank(i, end);
      i = end;
    } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_') ||
                src[i - 1] == 'u' || src[i - 1] == 'L' || src[i - 1] == '8')) {
      size_t open = src.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      size_t end = src.find(close, open);
      end = end == std::string::npos ? n : end + close.size();
      blank(i + 1, end);
      out[i] = '"';
      i = end;
    } else if (c == '"' || c == '\'') {
      // A digit separator (1'000) is no character literal.
      if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1]))) {
        ++i;
        continue;
      }
      size_t k = i + 1;
      while (k < n && src[k] != c && src[k] != '\n') k += src[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

struct token {
  std::string text;
  size_t at = 0;
  bool word() const { return !text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'); }
};

std::vector<token> tokens(const std::string& s) {
  std::vector<token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t k = i;
      while (k < n && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
      out.push_back({s.substr(i, k - i), i});
      i = k;
    } else {
      std::string_view rest(s.data() + i, n - i);
      size_t len = 1;
      for (std::string_view two : {"::", "->", "&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "<<"}) {
        if (rest.starts_with(two)) len = 2;
      }
      out.push_back({s.substr(i, len), i});
      i += len;
    }
  }
  return out;
}

// Where the bracket opened at `open` closes, or the end.
size_t closing(const std::vector<token>& t, size_t open) {
  const std::string& o = t[open].text;
  const std::string c = o == "(" ? ")" : o == "[" ? "]" : o == "{" ? "}" : ">";
  int depth = 0;
  for (size_t k = open; k < t.size(); ++k) {
    if (t[k].text == o) ++depth;
    if (t[k].text == c && --depth == 0) return k;
  }
  return t.size();
}

const std::set<std::string, std::less<>>& keywords() {
  static const std::set<std::string, std::less<>> k = {
      "return", "else",   "new",     "delete",   "case",     "throw",   "co_return", "co_await", "if",
      "for",    "while",  "switch",  "catch",    "sizeof",   "alignof", "decltype",  "typeid",   "static_assert",
      "do",     "not",    "and",     "or",       "operator", "template", "typename", "using",    "namespace",
      "const",  "struct", "class",   "noexcept", "requires", "explicit", "alignas",  "goto",     "co_yield"};
  return k;
}

// What a declared name hands back.
enum class gives { value, reference, other };

struct declaration {
  std::string name;
  gives what = gives::other;
  bool owner = false;  // a value that owns its characters or elements (string, vector, path, …)
};

bool ownerType(const std::vector<std::string>& type) {
  for (const std::string& w : type) {
    if (w == "string" || w == "vector" || w == "path" || w == "Value" || w == "array" || w == "map" || w == "u8string") {
      return true;
    }
  }
  return false;
}

// What the type's words name: a reference, a value, or nothing that counts (void, a pointer).
gives kindOf(const std::vector<std::string>& type) {
  if (type.empty()) return gives::other;
  const std::string& last = type.back();
  if (last == "&" || last == "&&") return gives::reference;
  if (last == "*" || last == "void") return gives::other;
  if (type.size() >= 2 && type[type.size() - 2] == "decltype") return gives::other;  // decltype(auto)
  return gives::value;
}

// The functions and lambdas the file declares, with what each returns.
std::vector<declaration> declarations(const std::vector<token>& t) {
  std::vector<declaration> out;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (!t[i].word() || t[i + 1].text != "(" || keywords().contains(t[i].text)) continue;
    // Skip back over a qualification (Type::name, A::B::name).
    size_t k = i;
    while (k >= 2 && t[k - 1].text == "::" && t[k - 2].word()) k -= 2;
    if (k == 0) continue;
    // The words of the return type, back to where the declaration starts.
    std::vector<std::string> type;
    size_t j = k;
    int angle = 0;
    while (j > 0) {
      const std::string& w = t[j - 1].text;
      if (angle == 0 && (w == ";" || w == "{" || w == "}" || w == "(" || w == ")" || w == "," || w == "=" ||
                         w == ":" || w == "<" || w == "?" || w == "return")) {
        break;
      }
      if (w == ">") ++angle;
      if (w == "<") --angle;
      type.insert(type.begin(), w);
      --j;
      if (type.size() > 24) break;
    }
    // Only what looks like a type: ends in a word, '>' or a reference or pointer mark.
    if (type.empty()) continue;
    const std::string& last = type.back();
    if (!(t[k - 1].word() || last == ">" || last == "&" || last == "&&" || last == "*")) continue;
    if (keywords().contains(last) && last != "const") continue;
    bool isType = true;
    for (const std::string& w : type) {
      if (w == "return" || w == "." || w == "->" || w == "!" || w == "+" || w == "-" || w == "=" || w == "|" ||
          w == "||" || w == "==" || w == "[" || w == "]" || w == "<<") {
        isType = false;
      }
    }
    if (!isType) continue;
    // After the parameters: a body, a declaration's end, qualifiers or a trailing return type.
    size_t close = closing(t, i + 1);
    if (close + 1 >= t.size()) continue;
    const std::string& after = t[close + 1].text;
    static const std::set<std::string, std::less<>> follows = {"{", ";", "const", "override", "noexcept", "->",
                                                                "&", "&&", "final", "=", "requires", "["};
    if (!follows.contains(after)) continue;
    declaration d{t[i].text, kindOf(type), ownerType(type)};
    if (last == "auto") {
      // A trailing return type decides; without one, auto deduces a value.
      size_t m = close + 1;
      while (m < t.size() && (t[m].text == "const" || t[m].text == "noexcept" || t[m].text == "override")) ++m;
      if (m < t.size() && t[m].text == "->") {
        std::vector<std::string> trailing;
        for (++m; m < t.size() && t[m].text != "{" && t[m].text != ";" && t[m].text != "="; ++m) {
          trailing.push_back(t[m].text);
        }
        d.what = kindOf(trailing);
        d.owner = ownerType(trailing);
      }
    }
    out.push_back(d);
  }
  // Lambdas kept in a name.
  for (size_t i = 0; i + 3 < t.size(); ++i) {
    if (t[i].text != "auto" || !t[i + 1].word() || t[i + 2].text != "=" || t[i + 3].text != "[") continue;
    size_t m = closing(t, i + 3) + 1;
    if (m < t.size() && t[m].text == "(") m = closing(t, m) + 1;
    while (m < t.size() && (t[m].text == "mutable" || t[m].text == "noexcept" || t[m].text == "constexpr")) ++m;
    declaration d{t[i + 1].text, gives::value, false};
    if (m < t.size() && t[m].text == "->") {
      std::vector<std::string> trailing;
      for (++m; m < t.size() && t[m].text != "{"; ++m) trailing.push_back(t[m].text);
      d.what = kindOf(trailing);
      d.owner = ownerType(trailing);
    } else if (m >= t.size() || t[m].text != "{") {
      continue;
    }
    out.push_back(d);
  }
  return out;
}

// What a file can see: by name, what it returns (a reference wins) and whether the value owns.
struct names {
  std::map<std::string, gives, std::less<>> what;
  std::set<std::string, std::less<>> owners;
  void add(const declaration& d) {
    if (d.what == gives::other) return;
    auto [it, fresh] = what.emplace(d.name, d.what);
    if (!fresh && d.what == gives::reference) it->second = gives::reference;
    if (d.owner) owners.insert(d.name);
  }
};

// Members of the standard library's holders that hand back a reference into the holder.
bool standardReference(std::string_view name) {
  for (std::string_view r : {"at", "front", "back", "value", "top"}) {
    if (name == r) return true;
  }
  return false;
}

// Standard calls that hand back a new string.
bool standardOwner(std::string_view name) {
  for (std::string_view r : {"to_string", "format", "string", "generic_string", "u8string"}) {
    if (name == r) return true;
  }
  return false;
}

// Where a postfix chain (`a.b(c)[d]->e`) that starts at token `from` leaves its result: in an
// object that outlives the statement, in the temporary a by-value call returned (fine to bind
// to), or behind a reference into such a temporary (dangling once bound). `to` is one past the
// chain's end when the chain is the whole expression; otherwise the chain is not understood.
enum class lands { lasting, temporary, intoTemporary, unknown };

struct chainEnd {
  lands where = lands::unknown;
  bool owner = false;  // the temporary is a string, vector, … (a view of it dangles)
};

chainEnd follow(const std::vector<token>& t, size_t from, size_t to, const names& seen) {
  chainEnd e;
  size_t k = from;
  // `*f()`: what an optional, a result or a smart pointer handed back by value holds.
  if (k < to && t[k].text == "*") {
    e = follow(t, k + 1, to, seen);
    if (e.where == lands::temporary) e.where = lands::intoTemporary;
    return e;
  }
  if (k < to && t[k].text == "::") ++k;
  if (k >= to || !t[k].word()) return e;
  e.where = lands::lasting;
  std::string name = t[k].text;
  ++k;
  while (k < to) {
    const std::string& w = t[k].text;
    if (w == "::" && k + 1 < to && t[k + 1].word()) {
      name = t[k + 1].text;
      k += 2;
    } else if (w == "<" && !name.empty()) {
      // Template arguments of the name (get<std::string>(…)).
      size_t c = closing(t, k);
      if (c >= to) return {};
      k = c + 1;
    } else if (w == "(") {
      size_t c = closing(t, k);
      if (c >= to) return {};
      auto it = seen.what.find(name);
      const bool member = k >= 2 && (t[k - 2].text == "." || t[k - 2].text == "->");
      if (member && standardReference(name)) {
        if (e.where == lands::temporary) e.where = lands::intoTemporary;
      } else if (standardOwner(name)) {
        e.where = lands::temporary;
        e.owner = true;
      } else if (it != seen.what.end() && it->second == gives::value) {
        e.where = lands::temporary;
        e.owner = seen.owners.contains(name);
      } else if (it != seen.what.end() || standardReference(name)) {
        if (e.where == lands::temporary) e.where = lands::intoTemporary;
      } else if (e.where != lands::lasting) {
        // A call the tree does not declare (a standard member such as size() or string()) is taken
        // to make a value of its own.
        e.where = lands::temporary;
        e.owner = false;
      }
      name.clear();
      k = c + 1;
    } else if (w == "[") {
      size_t c = closing(t, k);
      if (c >= to) return {};
      if (e.where == lands::temporary) e.where = lands::intoTemporary;
      name.clear();
      k = c + 1;
    } else if ((w == "." || w == "->") && k + 1 < to && (t[k + 1].word() || t[k + 1].text == "~")) {
      if (w == "->" && e.where == lands::temporary) e.where = lands::intoTemporary;
      name = t[k + 1].text;
      k += 2;
    } else {
      return {};
    }
  }
  return e;
}

struct finding {
  size_t at;
  std::string what;
};

// The places in one file where a range-for, a reference or a view is bound into a temporary.
std::vector<finding> danglingIn(const std::string& text, const names& seen) {
  std::vector<finding> out;
  const std::vector<token> t = tokens(text);
  std::function<void(size_t, size_t, bool, const char*)> check = [&](size_t from, size_t to, bool view,
                                                                      const char* what) {
    // Either side of a choice (`c ? a : b`) is what may be bound.
    int depth = 0;
    for (size_t k = from; k < to; ++k) {
      const std::string& w = t[k].text;
      if (w == "(" || w == "[" || w == "{") ++depth;
      if (w == ")" || w == "]" || w == "}") --depth;
      if (depth != 0 || w != "?") continue;
      int inner = 0;
      for (size_t m = k + 1; m < to; ++m) {
        const std::string& v = t[m].text;
        if (v == "(" || v == "[" || v == "{" || v == "?") ++inner;
        if (v == ")" || v == "]" || v == "}") --inner;
        if (v == ":" && inner-- == 0) {
          check(k + 1, m, view, what);
          check(m + 1, to, view, what);
          return;
        }
      }
      return;
    }
    chainEnd e = follow(t, from, to, seen);
    if (e.where == lands::intoTemporary || (view && e.where == lands::temporary && e.owner)) {
      std::string expr;
      for (size_t k = from; k < to; ++k) expr += t[k].text;
      out.push_back({t[from].at, std::string(what) + " " + expr});
    }
  };
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // for (declaration : range)
    if (t[i].text == "for" && t[i + 1].text == "(") {
      size_t close = closing(t, i + 1);
      int depth = 0;
      for (size_t k = i + 2; k < close; ++k) {
        const std::string& w = t[k].text;
        if (w == "(" || w == "[" || w == "{") ++depth;
        if (w == ")" || w == "]" || w == "}") --depth;
        if (w == ";") break;
        if (depth == 0 && w == ":") {
          check(k + 1, close, false, "range-for over");
          break;
        }
      }
      continue;
    }
    // A declaration that starts a statement (or an if's or switch's condition) and binds a
    // reference or a view: `const T& x = …;`, `auto&& [a, b] = …;`, `std::string_view x = …;`.
    const std::string& prev = t[i].text;
    if (!(prev == ";" || prev == "{" || prev == "}" || (prev == "(" && i > 0 && (t[i - 1].text == "if" || t[i - 1].text == "switch")))) {
      continue;
    }
    size_t k = i + 1;
    bool reference = false, view = false;
    int angle = 0;
    for (; k < t.size(); ++k) {
      const std::string& w = t[k].text;
      if (w == "<") ++angle;
      else if (w == ">") --angle;
      else if (angle == 0 && (w == "&" || w == "&&")) reference = true;
      else if (angle == 0 && (w == "string_view" || w == "span")) view = true;
      else if (angle == 0 && !(t[k].word() || w == "::")) break;
      if (angle < 0) break;
    }
    if (!(reference || view) || k >= t.size()) continue;
    // The declared name (or a structured binding), then '=' or braces.
    if (t[k].text == "[") {
      k = closing(t, k) + 1;
    } else if (k == i + 1 || !t[k - 1].word()) {
      continue;
    }
    // The declared name must follow a type: at least two words or marks before it.
    if (k >= t.size() || k < i + 3) continue;
    if (t[k].text == "{") {
      const size_t close = closing(t, k);
      if (close < t.size()) check(k + 1, close, view && !reference, reference ? "a reference bound to" : "a view bound to");
      continue;
    }
    if (t[k].text != "=") continue;
    size_t end = k + 1;
    int depth = 0;
    for (; end < t.size(); ++end) {
      const std::string& w = t[end].text;
      if (w == "(" || w == "[" || w == "{") ++depth;
      if (w == ")" || w == "]" || w == "}") --depth;
      if (depth < 0 || (depth == 0 && (w == ";" || w == ","))) break;
    }
    check(k + 1, end, view && !reference, reference ? "a reference bound to" : "a view bound to");
  }
  return out;
}

size_t lineOf(const std::string& text, size_t at) { return 1 + std::count(text.begin(), text.begin() + at, '\n'); }

bool source(const fs::path& f) { return f.extension() == ".h" || f.extension() == ".cpp"; }

// Every dangling binding in the engine's sources, tests and benchmarks included: "file:line: what".
std::vector<std::string> danglingInTheEngine(size_t* files) {
  const fs::path root = fs::path(TV_SOURCE_DIR) / "engine";
  struct file {
    std::string text;
    std::vector<std::string> includes;
    std::vector<declaration> declared;
  };
  std::map<std::string, file> all;  // by path under engine/
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || !source(p) || p.string().find("node_modules") != std::string::npos) continue;
    file f;
    f.text = blanked(readWhole(p), &f.includes);
    f.declared = declarations(tokens(f.text));
    all.emplace(fs::relative(p, root).string(), std::move(f));
  }
  std::vector<std::string> out;
  for (const auto& [path, f] : all) {
    names seen;
    std::set<std::string> visited;
    std::vector<std::string> todo = {path};
    while (!todo.empty()) {
      std::string at = todo.back();
      todo.pop_back();
      auto it = all.find(at);
      if (it == all.end() || !visited.insert(at).second) continue;
      for (const declaration& d : it->second.declared) seen.add(d);
      for (const std::string& inc : it->second.includes) {
        todo.push_back(inc);
        // A header beside the file, named without its folder.
        todo.push_back((fs::path(at).parent_path() / inc).lexically_normal().string());
      }
    }
    for (const finding& d : danglingIn(f.text, seen)) {
      out.push_back(path + ":" + std::to_string(lineOf(f.text, d.at)) + ": " + d.what);
    }
  }
  if (files) *files = all.size();
  return out;
}

TEST(Lifetimes, NothingIsBoundIntoATemporaryThatIsGone) {
  size_t files = 0;
  for (const std::string& found : danglingInTheEngine(&files)) ADD_FAILURE() << found;
  EXPECT_GT(files, 500u);
}

// The reading on small sources: what dangles and what lives on.
TEST(Lifetimes, TellsADanglingBindingFromALastingOne) {
  const std::string declared = R"(
    struct TextBox { std::string text; };
    struct Spread { std::vector<TextBox> texts; };
    struct Album { std::vector<Spread> spreads; std::vector<int> photos; };
    struct Fixture {
      Album albumNow() { return album; }
      Album& albumHeld() { return album; }
      const Spread& spreadAt(int i) const;
      std::optional<Album> maybe();
      std::unique_ptr<Album> owned();
      std::string name() const;
      std::string_view label() const;
      Album album;
    };
    core::Result<Album> load(std::string_view path);
  )";
  struct {
    const char* code;
    bool dangles;
  } cases[] = {
      {"for (const TextBox& t : shoot.albumNow().spreads[0].texts) n++;", true},
      {"for (const TextBox& t : albumNow().spreads.front().texts) n++;", true},
      {"for (const TextBox& t : albumNow().spreads.at(0).texts) n++;", true},
      {"for (const TextBox& t : shoot.albumNow()\n    .spreads[0]\n    .texts) n++;", true},
      {"for (int p : load(path).value().photos) n++;", true},
      {"for (int p : owned()->photos) n++;", true},
      {"for (const Spread& s : albumNow().spreads) n++;", false},
      {"for (const TextBox& t : albumHeld().spreads[0].texts) n++;", false},
      {"for (const TextBox& t : album.spreads[0].texts) n++;", false},
      {"for (const TextBox& t : spreadAt(0).texts) n++;", false},
      {"for (int i = 0; i < albumNow().spreads[0].texts.size(); ++i) n++;", false},
      {"const auto& texts = albumNow().spreads[0].texts;", true},
      {"const Spread& s = shoot.albumNow().spreads.back();", true},
      {"const auto& [a, b] = albumNow().spreads[0];", true},
      {"const auto& spreads = albumNow().spreads;", false},
      {"auto texts = albumNow().spreads[0].texts;", false},
      {"const std::string& n = albumNow().spreads[0].texts[0].text;", true},
      {"std::string_view n = name();", true},
      {"std::string_view n = label();", false},
      {"std::string n = name();", false},
      {"if (const auto& s = albumNow().spreads[0]; s.texts.empty()) n++;", true},
      {"size_t size = albumNow().spreads[0].texts.size();", false},
      {"const Album& a = *maybe();", true},
      {"const Album& a = *owned();", true},
      {"const auto& s = ready ? albumHeld().spreads[0] : albumNow().spreads[1];", true},
      {"const std::string& n = ready ? name() : album.spreads[0].texts[0].text;", false},
      {"std::string_view n = std::to_string(7);", true},
      {"std::string_view n{name()};", true},
      {"const Spread& s{albumNow().spreads[0]};", true},
      {"const Spread& s{albumHeld().spreads[0]};", false},
  };
  for (const auto& c : cases) {
    const std::string source = declared + "void f() {\n" + c.code + "\n}\n";
    const std::string text = blanked(source);
    names seen;
    for (const declaration& d : declarations(tokens(text))) seen.add(d);
    EXPECT_EQ(danglingIn(text, seen).size(), c.dangles ? 1u : 0u) << c.code;
  }
}

// Comments and quoted words that look like code do not count.
TEST(Lifetimes, ReadsNeitherCommentsNorQuotedWords) {
  const std::string source = R"x(
    Album albumNow();
    // for (const TextBox& t : albumNow().spreads[0].texts)
    /* const auto& s = albumNow().spreads[0]; */
    const char* code = "for (auto& t : albumNow().spreads[0].texts)";
    const char* raw = R"(const auto& s = albumNow().spreads[0];)";
  )x";
  const std::string text = blanked(source);
  names seen;
  for (const declaration& d : declarations(tokens(text))) seen.add(d);
  EXPECT_EQ(seen.what.count("albumNow"), 1u);
  EXPECT_TRUE(danglingIn(text, seen).empty());
}

}  // namespace
