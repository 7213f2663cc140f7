#pragma once
// The client link of an album on the online service, the client page's address, the album's name
// on it, and the addresses through which the photographer shares the page.
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json_fields.h"
#include "online/caller.h"
#include "proof/proof.h"

namespace proof {

// The online service's record of a client link, as its link replies give it.
#define PROOF_LINK_FIELDS(F)                \
  F(std::string, ID, kept, "id")            \
  F(std::string, Album, kept, "album")      \
  F(proof::Proof, Proof, kept, "proof")     \
  F(bool, Archived, kept, "archived")
struct onlineLink {
  TV_DECLARE_FIELDS(PROOF_LINK_FIELDS)
};
TV_WALK_FIELDS(onlineLink, PROOF_LINK_FIELDS)

using LinkResult = std::expected<onlineLink, online::onlineError>;

// Whether the failure is the service's answer with one of these statuses.
bool answeredWith(const online::onlineError& e, std::initializer_list<int> statuses);

// The link's part of the client page's address: ids of at most 10 characters, or of 32 lower-case
// hexadecimal digits, as they are; any other with "/" before its last 10 characters.
std::string linkPath(std::string_view id);

// The client page of a link: the service's base address, "/p/" and the link path; empty without
// a link or without a service.
std::string clientPage(std::string_view base, std::string_view link);

// The album's name for its client: the library record's name when it is not blank, else the
// photo folder's last element; trimmed, cut to 120 characters, "Your album" when nothing is left.
std::string albumName(std::string_view recordName, std::string_view folder);

// The link as the service has it now when it is still open, else a new one made with the album
// name (the second value tells which). A link the service no longer knows (404, 410) is replaced;
// any other failure is given back.
std::expected<std::pair<onlineLink, bool>, online::onlineError> findOrMakeLink(const online::Caller& caller,
                                                                             std::string_view token,
                                                                             std::string_view link,
                                                                             std::string_view name);

// The page of a sharing channel ("email", "facebook", "telegram", "whatsapp", "x") that offers the
// client page with the invitation; none for any other channel.
std::optional<std::string> shareAddress(std::string_view channel, std::string_view page, std::string_view name);

}  // namespace proof
