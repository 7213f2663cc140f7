#pragma once
// The HTML letters of the account service: one renderer for every e-mail it sends, fed by
// `letter` (paragraphs already HTML) or `Notice` (plain lines, escaped when rendered).
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

// The product's one-line slogan in every letter's footer.
inline constexpr std::string_view kSlogan = "Albums from your shoots, designed in seconds";

struct letter {
  std::string preview;                  // escaped
  std::string title;                    // escaped
  std::vector<std::string> paragraphs;  // HTML, unchanged
  std::string code;                     // unchanged
  std::string buttonText;               // escaped
  std::string buttonLink;               // unchanged
  std::string note;                     // HTML, unchanged
  std::string footerText;               // escaped; empty: the account footer

  std::string html(std::string_view name) const;
  std::string card(std::string_view name) const;
};

struct Notice {
  std::string to;
  std::string preview;
  std::string title;
  std::vector<std::string> lines;  // plain text
  std::string buttonText;
  std::string buttonLink;
  std::string note;  // plain text
  std::string footerText;

  std::string HTML() const;
};

// "&", "<", ">" and the double quote as entities, in one pass; nothing else changes.
std::string htmlSafe(std::string_view text);
std::string button(std::string_view label, std::string_view address);
std::string footer(std::string_view text);

// The letters of the account operations, each the subject and the HTML body.
struct outgoing {
  std::string subject;
  std::string body;
};
outgoing verifyCodeEmail(std::string_view name, std::string_view code);
outgoing resetEmail(std::string_view name, std::string_view address, std::string_view code);
outgoing passwordChangedEmail(std::string_view name);
std::string loginAlertEmail(std::string_view name, std::string_view device, std::string_view where,
                            std::string_view when);
std::string pausedEmail(std::string_view name, std::string_view pause);
std::string teamNote(std::string_view subject, const std::vector<std::string>& lines);

}  // namespace accounts
