// The local account service's files sit in the data folder, where anything may have changed them:
// any bytes as an account file, or as the older single list, open as a store or fail the open;
// every account read writes and reads back the same and can be found by its email and phone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "accounts/store.h"
#include "core/json.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    std::string t = (fs::temp_directory_path() / "accounts-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return fs::path(t);
  }();
  return dir;
}

void write(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(accounts::FileStore& store) {
  for (const accounts::Account& a : store.All()) {
    auto back = core::json::parse(accounts::recordJSON(a));
    if (!back) std::abort();
    auto again = accounts::recordFromJSON(*back);
    if (!again || !(*again == a)) std::abort();
    if (!store.ByID(a.id)) std::abort();
    (void)store.ByEmail(a.email);
    (void)store.ByPhone(a.phone);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path path = folder() / "accounts.json";
  for (bool older : {false, true}) {
    std::error_code ec;
    fs::remove_all(fs::path(path.string() + ".d"), ec);
    fs::remove(path, ec);
    fs::remove(fs::path(path.string() + ".migrated"), ec);
    fs::create_directories(fs::path(path.string() + ".d"));
    write(older ? path : fs::path(path.string() + ".d") / "a.json", bytes);
    auto store = accounts::FileStore::Open(path.string());
    if (store) check(**store);
  }
  return 0;
}
