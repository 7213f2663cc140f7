/*
 * Builds the HTML e-mails. Each letter function fills a letter or a Notice; letter::html then
 * writes the page head, the hidden preview and the logo, and adds the card and the footer as rows
 * of one table. Escaping is split between the two types: a letter's paragraphs, note and code go
 * in as they are, so their author must escape any outside text, while Notice escapes its lines and
 * note before handing them to a letter. Nothing is sent from here; callers get back strings.
 */
#include "accounts/letters.h"

#include <fmt/format.h>

#include "accounts/service.h"

namespace accounts {
namespace {

// The font name is in single quotes because this text sits inside double-quoted style attributes,
// which a double quote would end.
constexpr std::string_view kFont = "-apple-system,'Segoe UI',Helvetica,Arial,sans-serif";
// These tables are for layout only, and the presentation role keeps screen readers from announcing
// them as data.
constexpr std::string_view kTable = R"(role="presentation" cellpadding="0" cellspacing="0")";
constexpr std::string_view kAccountFooter =
    "You're getting this because of your Tessavine account. Security emails can't be turned off.";

// The first word of the name, or "there".
std::string greeted(std::string_view name) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  // For "  Ann\tLee " the word starts at 2 and the tab is at 5, which gives "Ann". Without a later
  // space the rest of the name is taken.
  size_t from = name.find_first_not_of(kSpace);
  if (from == std::string_view::npos) return "there";
  size_t to = name.find_first_of(kSpace, from);
  return htmlSafe(name.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

}  // namespace

// Not to be applied twice: "&" becomes "&amp;", and a second call would make that "&amp;amp;". The
// apostrophe stays, so the result suits element text and double-quoted attributes but not
// single-quoted ones.
std::string htmlSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The bytes of multi-byte UTF-8 characters never equal one of the four marks, so going byte
      // by byte keeps "é" whole.
      default: out += c;
    }
  }
  return out;
}

// The label is escaped, but the address goes into the href as it is and must already be fit for a
// double-quoted attribute.
std::string button(std::string_view label, std::string_view address) {
  return fmt::format(
      R"(<table {} style="margin:8px 0 6px"><tr><td style="background:#D99A1E;border-radius:8px">)"
      R"(<a href="{}" style="display:inline-block;padding:14px 26px;font-family:{};font-size:15px;font-weight:700;)"
      R"(color:#0D0E12;text-decoration:none">{}</a></td></tr></table>)",
      kTable, address, kFont, htmlSafe(label));
}

// Both texts are escaped here, so callers pass plain text. The result is a table row and needs the
// table that html() opens.
std::string footer(std::string_view text) {
  return fmt::format(
      R"(<tr><td style="padding:22px 32px 0;font-family:{};font-size:12px;line-height:1.6;color:#6A6B70;)"
      R"(text-align:center">Tessavine · {}.<br>{}</td></tr>)",
      kFont, htmlSafe(kSlogan), htmlSafe(text));
}

// Writes one table row. The order of the blocks is fixed, and apart from the greeting a block
// whose field is empty leaves no trace.
std::string letter::card(std::string_view name) const {
  std::string out = fmt::format(
      R"(<tr><td style="background:#FFFFFF;border-radius:0 0 14px 14px;padding:36px 32px 32px;font-family:{};)"
      R"(color:#0D0E12">)",
      kFont);
  out += fmt::format(R"(<p style="font-size:15px;color:#6A6B70;margin:0 0 6px">Hi {},</p>)", greeted(name));
  if (!title.empty()) {
    out += fmt::format(
        R"(<h1 style="font-size:26px;line-height:1.2;font-weight:700;letter-spacing:-0.02em;margin:0 0 18px">{}</h1>)",
        htmlSafe(title));
  }
  for (const std::string& p : paragraphs) {
    // The paragraph is an argument and not part of the format string, so braces in it are
    // harmless.
    out += fmt::format(R"(<p style="font-size:16px;line-height:1.6;margin:0 0 16px">{}</p>)", p);
  }
  if (!code.empty()) {
    // The gaps between the characters come from letter-spacing; the code in the HTML has no
    // spaces.
    out += fmt::format(
        R"(<table {} style="margin:8px 0 22px"><tr><td style="background:#FBF3E2;border:1px solid #F1DDB0;)"
        R"(border-radius:12px;padding:16px 26px;font-family:'SF Mono',Menlo,Consolas,monospace;font-size:34px;)"
        R"(font-weight:700;letter-spacing:10px;color:#0D0E12">{}</td></tr></table>)",
        kTable, code);
  }
  // The label alone decides whether there is a button: a link without a label shows nothing.
  if (!buttonText.empty()) out += button(buttonText, buttonLink);
  if (!note.empty()) {
    out += fmt::format(
        R"(<p style="margin:24px 0 0;padding-top:20px;border-top:1px solid #ECECE8;font-size:13px;line-height:1.6;)"
        R"(color:#6A6B70">{}</p>)",
        note);
  }
  // Closes the cell and row opened at the top; without this the footer row would land inside the
  // card.
  out += "</td></tr>";
  return out;
}

std::string letter::html(std::string_view name) const {
  std::string site(kSiteAddress);
  // The arguments fill the braces strictly in order: title, preview, kTable twice, site twice. The
  // preview is hidden in the page but comes first in the body, where mail programs look for the
  // line they show beside the subject.
  std::string out = fmt::format(
      R"(<!DOCTYPE html><html><head><meta charset="utf-8">)"
      R"(<meta name="viewport" content="width=device-width,initial-scale=1">)"
      R"(<meta name="color-scheme" content="light only"><title>{}</title></head>)"
      R"(<body style="margin:0;padding:0;background:#F4F4F1">)"
      R"(<div style="display:none;max-height:0;overflow:hidden;opacity:0">{}</div>)"
      R"(<table {} width="100%" style="background:#F4F4F1"><tr><td align="center" style="padding:32px 16px">)"
      R"(<table {} width="100%" style="max-width:560px">)"
      R"(<tr><td style="background:#0D0E12;border-radius:14px 14px 0 0;padding:26px 32px">)"
      R"(<a href="{}" style="text-decoration:none"><img src="{}/assets/brand/email-logo.png" width="150" height="28" )"
      R"(alt="tessavine" style="display:block;border:0;width:150px;height:auto"></a></td></tr>)",
      htmlSafe(title), htmlSafe(preview), kTable, kTable, site, site);
  out += card(name);
  // The cast gives both branches the same type. Either text is escaped by footer().
  out += footer(footerText.empty() ? kAccountFooter : std::string_view(footerText));
  out += "</table></td></tr></table></body></html>";
  return out;
}

// Lines and note are escaped here because a letter inserts them unchanged. Title, preview, button
// label and footer are passed on plain, since the letter escapes those itself; doing it here too
// would show readers "Tom &amp; Jerry".
std::string Notice::HTML() const {
  letter l;
  l.preview = preview;
  l.title = title;
  for (const std::string& line : lines) l.paragraphs.push_back(htmlSafe(line));
  l.buttonText = buttonText;
  l.buttonLink = buttonLink;
  l.note = htmlSafe(note);
  l.footerText = footerText;
  return l.html(to);
}

outgoing verifyCodeEmail(std::string_view name, std::string_view code) {
  letter l;
  // The code appears in the preview, the box and the subject. The box inserts it unescaped, so it
  // has to be free of HTML marks.
  l.preview = fmt::format("Your code is {}. It works for 30 minutes.", code);
  l.title = "Confirm your email";
  l.paragraphs = {"Enter this code to finish setting up your Tessavine account:"};
  l.code = code;
  l.note = "The code works for 30 minutes. If you didn't sign up for Tessavine, ignore this email and nothing will happen.";
  return {fmt::format("Your Tessavine code: {}", code), l.html(name)};
}

outgoing resetEmail(std::string_view name, std::string_view address, std::string_view code) {
  letter l;
  l.preview = "Choose a new password. The link works for an hour.";
  l.title = "Reset your password";
  l.paragraphs = {"Use the button below to choose a new password. The link works once, for an hour.",
                  "Using an older version of the app that asks for a code? Enter this one instead:"};
  l.code = code;
  l.buttonText = "Choose a new password";
  // Goes into the href unchanged, so the caller passes a complete link. The letter offers the link
  // and the code together, for apps that ask for a code.
  l.buttonLink = address;
  l.note = "If you didn't ask for this, ignore this email: your password won't change.";
  return {"Reset your Tessavine password", l.html(name)};
}

outgoing passwordChangedEmail(std::string_view name) {
  letter l;
  l.preview = "Every other device has been signed out.";
  l.title = "Your password was changed";
  l.paragraphs = {
      "Your Tessavine password was just changed, and every other device was signed out to keep your account safe."};
  l.buttonText = "Reset my password";
  l.buttonLink = fmt::format("{}/account#forgot", kSiteAddress);
  l.note = "If this wasn't you, reset your password straight away and reply to this email so we can help.";
  return {"Your Tessavine password was changed", l.html(name)};
}

// Returns the body alone; the caller supplies the subject.
std::string loginAlertEmail(std::string_view name, std::string_view device, std::string_view where,
                            std::string_view when) {
  letter l;
  // The device is left plain here because html() escapes the preview, whereas the paragraph below
  // is HTML and needs each value escaped first.
  l.preview = fmt::format("New log-in from {}.", device);
  l.title = "New log-in to your account";
  l.paragraphs = {"Someone just logged in to your Tessavine account.",
                  fmt::format("<b>Device:</b> {}<br><b>Where:</b> {} <span style=\"color:#6A6B70\">(approximate)</span>"
                              "<br><b>When:</b> {}",
                              htmlSafe(device), htmlSafe(where), htmlSafe(when))};
  l.buttonText = "It wasn't me";
  l.buttonLink = fmt::format("{}/account#forgot", kSiteAddress);
  l.note = "If this was you, there's nothing to do. If it wasn't, reset your password now: that signs out every device.";
  return l.html(name);
}

std::string pausedEmail(std::string_view name, std::string_view pause) {
  Notice n;
  n.to = name;
  n.preview = "Someone typed the wrong password several times.";
  n.title = "Sign-in is paused";
  // The pause is a ready phrase that completes the sentence, such as "15 minutes". It is escaped
  // together with the line.
  n.lines = {fmt::format("Someone typed the wrong password for your Tessavine account several times, so password "
                         "sign-in is paused for {}.",
                         pause),
             "If that was you, wait, or choose a new password with Forgot it? on the log-in screen to get in now. If "
             "it wasn't you, your account is safe: nobody got in, and your password still works for you after the "
             "pause.",
             "Choosing a new password also signs out every other device."};
  // Replaces the default footer, leaving out its sentence about security emails.
  n.footerText = "You're getting this because of your Tessavine account.";
  return n.HTML();
}

std::string teamNote(std::string_view subject, const std::vector<std::string>& lines) {
  Notice n;
  n.to = "team";
  // The first line serves as both preview and first paragraph. The check is needed because front()
  // on an empty vector is undefined.
  n.preview = lines.empty() ? std::string() : lines.front();
  n.title = subject;
  n.lines = lines;
  n.footerText = "You're getting this because you run Tessavine.";
  return n.HTML();
}

}  // namespace accounts
