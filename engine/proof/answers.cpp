// The client's answers: the link's proof online brought back into the album's proof here.
#include "core/cleanup.h"
#include "online/online.h"
#include "proof/proofs.h"

namespace proof {

namespace {

// Looks at the online proof begin at most this often, however often the page asks.
constexpr auto kLookEvery = std::chrono::seconds(5);

}  // namespace

void Proofs::refreshFromOnline() {
  std::string id, link;
  int64_t version = 0;
  {
    std::lock_guard lock(mu_);
    id = openID();
    link = openProof().Link;
    version = proofVersion_;
    const auto now = std::chrono::steady_clock::now();
    const bool due = !link.empty() && !checkingProof_ && (!lastProofCheck_ || now - *lastProofCheck_ >= kLookEvery);
    if (!due) return;
    lastProofCheck_ = now;
    checkingProof_ = true;
  }
  // However the look ends, the next one may begin.
  core::Cleanup end{[this] {
    std::lock_guard lock(mu_);
    checkingProof_ = false;
  }};

  const std::string token = ties_.token ? ties_.token() : std::string();
  const online::Caller caller = ties_.online ? ties_.online() : online::Caller{};
  if (caller.base.empty() || token.empty()) return;
  core::json::Value reply;
  if (!caller.callOnlineJSON("GET", "/v1/links/" + online::escapeSegment(link), token, nullptr, &reply)) return;
  onlineLink answered;
  if (!core::json::read_record(reply, answered)) return;

  std::lock_guard lock(mu_);
  if (proofVersion_ != version || openID() != id || openProof().Link != link) return;
  if (sameProof(answered.Proof, openProof())) return;
  (void)changeProof([&](Proof& p) -> core::Status {
    p = answered.Proof;
    p.Link = link;
    return {};
  });
}

}  // namespace proof
