#pragma once
// A hold on something shared (a memory setting, a slot, a mark that work is in progress) that
// gives it back exactly once: when `release` is called or when the hold goes out of scope,
// whichever comes first, so that an early return or an exception cannot leak it.
#include <optional>
#include <utility>

namespace core {

// `Giver` is a small value whose call gives the held thing back. A moved-from hold holds nothing.
template <class Giver>
class [[nodiscard]] Hold {
 public:
  Hold() = default;
  explicit Hold(Giver giver) : giver_(std::move(giver)) {}
  Hold(Hold&& o) noexcept : giver_(std::exchange(o.giver_, std::nullopt)) {}
  Hold& operator=(Hold&& o) noexcept {
    if (this != &o) {
      release();
      giver_ = std::exchange(o.giver_, std::nullopt);
    }
    return *this;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { release(); }

  // Gives the held thing back now; later calls (and the destructor) do nothing.
  void release() noexcept {
    if (auto g = std::exchange(giver_, std::nullopt)) (*g)();
  }
  bool held() const { return giver_.has_value(); }

 private:
  std::optional<Giver> giver_;
};

}  // namespace core
