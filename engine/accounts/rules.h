#pragma once
// What a person may type when signing up or choosing a password: names, the e-mail address,
// the password and the phone number. Every refusal is one sentence for the user.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace accounts {

// Tells whether a password is known from a data breach.
using BreachTest = std::function<bool(const std::string& password)>;

// Name, studio, address form and throwaway domains, in that order (the name and studio come
// trimmed, the e-mail cleaned). The account-exists and password rules are the service's.
core::Status nameAndAddressProblem(std::string_view name, std::string_view studio, std::string_view email);
// Length in bytes (8 to 72), common passwords, the person's own words, then the breach test.
core::Status checkPassword(const std::string& password, std::string_view name, std::string_view email,
                           const BreachTest& breached);

// Trimmed, lower-cased, and only a-z and 0-9 kept.
std::string plain(std::string_view text);
// A listed weak password, or one short piece written over and over.
bool isCommon(std::string_view plainText);
// Whether the plain password holds a word (of more than 3 letters) of the name or of the part of
// the e-mail before its "@".
bool containsPersonal(std::string_view plainPassword, std::string_view name, std::string_view email);
// A bare address (local@domain.tld): no display name, comments, quoting or domain literal.
bool plainAddress(std::string_view email);
// Whether the address is at a listed throwaway domain or below one (the address lower-cased).
bool isThrowaway(std::string_view email);
// The phone in international form, "+", calling code and national number.
core::Result<std::string> fullPhone(std::string_view country, std::string_view phone);
// The ASCII digits of the text, in order.
std::string onlyDigits(std::string_view text);
// The calling code of a two-letter country code (upper case), if known.
std::optional<int> callingCode(std::string_view country);

}  // namespace accounts
