// A small coverage-guided fuzzing driver for the `*_fuzz.cpp` targets when the compiler has no
// libFuzzer. Debian's clang 14 cannot build the C++23 code (its concepts level hides
// std::expected in libstdc++ 12), so with g++ the targets link against this driver instead:
// the package library is built with -fsanitize-coverage=trace-pc, which calls
// __sanitizer_cov_trace_pc on every edge; the driver turns those calls into an edge map, keeps
// the inputs that reach new edges and mutates them, all under AddressSanitizer and
// UndefinedBehaviorSanitizer.
//
// Usage, like a libFuzzer binary:
//   <target> [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=N] [-timeout=S] [CORPUS_DIR|FILE]...
// Files given are run once each (a crash reproducer is just a file argument). With
// -max_total_time or -runs the driver fuzzes from them; new inputs go to the first directory
// argument, crashing inputs to ./crash-<hash>.
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMapSize = 1 << 16;
uint8_t g_map[kMapSize];
uintptr_t g_prev = 0;
const std::string* g_current = nullptr;

uint64_t fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

void saveCrash() {
  if (g_current == nullptr) return;
  char name[64];
  std::snprintf(name, sizeof name, "crash-%016llx", static_cast<unsigned long long>(fnv(*g_current)));
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(g_current->data(), 1, g_current->size(), f);
    std::fclose(f);
    std::fprintf(stderr, "fuzz: input written to %s\n", name);
  }
}

void onAlarm(int) {
  static const char msg[] = "fuzz: timeout\n";
  (void)!write(2, msg, sizeof msg - 1);
  saveCrash();
  _exit(70);
}

void onAbort(int sig) {
  static const char msg[] = "fuzz: the target aborted\n";
  (void)!write(2, msg, sizeof msg - 1);
  saveCrash();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Counts are bucketed as AFL does, so loops that run a different number of times count as
// new behaviour only when the order of magnitude changes.
uint8_t bucket(uint8_t n) {
  if (n <= 3) return n;
  if (n <= 7) return 4;
  if (n <= 15) return 8;
  if (n <= 31) return 16;
  if (n <= 127) return 32;
  return 128;
}

struct Fuzzer {
  std::vector<std::string> corpus;
  std::vector<uint8_t> seen = std::vector<uint8_t>(kMapSize);
  std::mt19937_64 rng;
  size_t maxLen = 4096;
  unsigned timeout = 10;
  std::string outDir;
  size_t execs = 0;

  // Runs one input; true when it reached an edge bucket not seen before.
  bool run(const std::string& in) {
    std::memset(g_map, 0, sizeof g_map);
    g_prev = 0;
    g_current = &in;
    alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    alarm(0);
    g_current = nullptr;
    ++execs;
    bool fresh = false;
    for (size_t i = 0; i < kMapSize; ++i) {
      if (g_map[i] == 0) continue;
      uint8_t b = bucket(g_map[i]);
      if ((seen[i] & b) == 0) {
        seen[i] |= b;
        fresh = true;
      }
    }
    return fresh;
  }

  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

  std::string mutate(std::string s) {
    static const int64_t interesting[] = {0, 1, -1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 8, 12, 16, 64};
    int rounds = 1 + static_cast<int>(below(6));
    for (int r = 0; r < rounds; ++r) {
      switch (below(9)) {
        case 0:  // flip a bit
          if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
          break;
        case 1:  // a random byte
          if (!s.empty()) s[below(s.size())] = static_cast<char>(rng());
          break;
        case 2: {  // an interesting 8-, 16- or 32-bit value, either byte order
          if (s.size() < 4) break;
          int64_t v = interesting[below(std::size(interesting))];
          size_t width = size_t{1} << below(3), at = below(s.size() - width + 1);
          bool big = below(2) == 0;
          for (size_t i = 0; i < width; ++i) {
            size_t shift = 8 * (big ? width - 1 - i : i);
            s[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> shift) & 0xFF);
          }
          break;
        }
        case 3:  // delete a run
          if (s.size() > 1) {
            size_t at = below(s.size()), n = 1 + below(std::min<size_t>(s.size() - at, 64));
            s.erase(at, n);
          }
          break;
        case 4:  // insert random bytes
          if (s.size() < maxLen) {
            size_t n = 1 + below(16);
            std::string add(n, '\0');
            for (char& c : add) c = static_cast<char>(rng());
            s.insert(below(s.size() + 1), add);
          }
          break;
        case 5:  // duplicate a run elsewhere
          if (!s.empty() && s.size() < maxLen) {
            size_t at = below(s.size()), n = 1 + below(std::min<size_t>(s.size() - at, 64));
            s.insert(below(s.size() + 1), s.substr(at, n));
          }
          break;
        case 6:  // overwrite with a run of the input itself
          if (s.size() > 2) {
            size_t from = below(s.size()), to = below(s.size());
            size_t n = 1 + below(std::min(s.size() - from, s.size() - to));
            std::string run = s.substr(from, n);
            s.replace(to, n, run);
          }
          break;
        case 7:  // splice with another corpus input
          if (!corpus.empty()) {
            const std::string& o = corpus[below(corpus.size())];
            if (!o.empty()) s = s.substr(0, below(s.size() + 1)) + o.substr(below(o.size()));
          }
          break;
        case 8:  // cut the end off
          if (!s.empty()) s.resize(below(s.size()));
          break;
      }
    }
    if (s.size() > maxLen) s.resize(maxLen);
    return s;
  }

  void keep(const std::string& in) {
    corpus.push_back(in);
    if (outDir.empty()) return;
    std::ofstream(std::filesystem::path(outDir) / ("in-" + std::to_string(fnv(in))), std::ios::binary) << in;
  }
};

std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uintptr_t edge = (pc ^ g_prev) & (kMapSize - 1);
  g_prev = pc >> 1;
  if (g_map[edge] != 255) ++g_map[edge];
}

int main(int argc, char** argv) {
  Fuzzer fz;
  double maxTime = 0;
  long long runs = -1;
  uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto val = [&](const char* key) -> const char* {
      size_t n = std::strlen(key);
      return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
    };
    if (const char* v = val("-max_total_time=")) {
      maxTime = std::atof(v);
    } else if (const char* v = val("-runs=")) {
      runs = std::atoll(v);
    } else if (const char* v = val("-seed=")) {
      seed = std::strtoull(v, nullptr, 10);
    } else if (const char* v = val("-max_len=")) {
      fz.maxLen = std::strtoull(v, nullptr, 10);
    } else if (const char* v = val("-timeout=")) {
      fz.timeout = static_cast<unsigned>(std::atoi(v));
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "fuzz: ignoring %s\n", a.c_str());
    } else {
      inputs.emplace_back(a);
    }
  }
  fz.rng.seed(seed);
  signal(SIGALRM, onAlarm);
  signal(SIGABRT, onAbort);
  __sanitizer_set_death_callback(saveCrash);

  for (const auto& p : inputs) {
    if (std::filesystem::is_directory(p)) {
      if (fz.outDir.empty()) fz.outDir = p.string();
      for (const auto& e : std::filesystem::directory_iterator(p)) {
        if (e.is_regular_file()) {
          std::string in = readFile(e.path());
          if (in.size() > fz.maxLen) in.resize(fz.maxLen);
          if (fz.run(in)) fz.corpus.push_back(in);
        }
      }
    } else {
      std::string in = readFile(p);
      if (fz.run(in)) fz.corpus.push_back(in);
    }
  }
  std::fprintf(stderr, "fuzz: %zu inputs run, %zu kept\n", fz.execs, fz.corpus.size());
  if (maxTime <= 0 && runs < 0) return 0;
  if (fz.corpus.empty()) fz.corpus.push_back("");

  auto start = std::chrono::steady_clock::now();
  auto lastReport = start;
  for (long long n = 0; runs < 0 || n < runs; ++n) {
    auto now = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(now - start).count();
    if (maxTime > 0 && elapsed >= maxTime) break;
    if (now - lastReport > std::chrono::seconds(10)) {
      lastReport = now;
      size_t edges = 0;
      for (uint8_t b : fz.seen) edges += b != 0;
      std::fprintf(stderr, "fuzz: %zu execs (%.0f/s), corpus %zu, edges %zu\n", fz.execs, fz.execs / elapsed,
                   fz.corpus.size(), edges);
    }
    std::string in = fz.mutate(fz.corpus[fz.below(fz.corpus.size())]);
    if (fz.run(in)) fz.keep(in);
  }
  size_t edges = 0;
  for (uint8_t b : fz.seen) edges += b != 0;
  std::fprintf(stderr, "fuzz: done, %zu execs, corpus %zu, edges %zu, no crash\n", fz.execs, fz.corpus.size(), edges);
  return 0;
}
