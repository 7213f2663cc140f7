#pragma once
// Keeping a cover's words right without designing it again: the occasion of each shoot kind, the
// 54 forms in which designs write the names and the date, and rewriting every form of old words
// into the same form of new ones (new cover words, another shoot kind, a continued album, a
// renamed library album). Only text boxes of the role "design" are ever touched. The caller holds
// the album lock.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "covers/cover_title.h"
#include "projects/projects.h"
#include "studio/edit/analysis.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

// Up to 12 photos proposed for the cover: from those placed in the album, else its strongest.
std::vector<int64_t> albumCoverPicks(const album::Album& a, const peopleFound& people);

// ---- occasions ----

// The occasion of the open shoot's kind.
occasion occasionNow(const session& sess, const editContext& ctx);

// ---- the forms of the names and the date ----

inline constexpr size_t kWordForms = 54;
// The 18 forms as made (names, both names, first, second, initials, date, numeric date, the
// century year, the stacked parts, the year, 'YY, a number or initial, the two first letters,
// names and both names in small letters), then the same 18 in capitals, then in script case.
std::array<std::string, kWordForms> coverWordForms(std::string_view names, std::string_view date);

// Rewrites the spread's design words from every form of the old names and date into the same
// form of the new. With `alsoWrote` what the design wrote is rewritten too, so a reworded line
// does not count as typed over.
void reword(album::Spread& spread, std::string_view oldNames, std::string_view oldDate, std::string_view newNames,
            std::string_view newDate, bool alsoWrote, const covers::measurer& m = covers::fontMeasurer());
// `reword` on every cover spread of the album.
void rewordCover(album::Album& a, std::string_view oldNames, std::string_view oldDate, std::string_view newNames,
                 std::string_view newDate, bool alsoWrote, const covers::measurer& m = covers::fontMeasurer());

// Sets the open album's cover words: blank names keep the current ones, a blank date is the shoot
// date. Every cover is reworded, the album's `coverDate` kept only when it differs from the shoot
// date. Answers whether the names changed, so that the library record can follow.
bool setCoverWords(session& sess, std::string_view names, std::string_view date,
                   const covers::measurer& m = covers::fontMeasurer());

// Swaps the words of one occasion on the spread's design boxes for those of another: whole lines,
// and lines that go on with " · " and a date.
void rewordOccasion(album::Spread& spread, const occasion& from, const occasion& to);
// A saved album about to be continued: occasion words of any other kind of the table become the
// occasion's now, and with one name on the cover a design box holding only its initial goes.
void mendCoverWords(album::Album& a, const occasion& now, std::string_view names);

// The record's client, else its album name, trimmed.
std::string namesOf(const projects::Project& record);
// A library album was renamed: its first spread, when a cover, has its names reworded (the dates
// left alone). Whether it had a cover to reword.
bool rewordRenamed(album::Album& a, std::string_view oldNames, std::string_view newNames,
                   const covers::measurer& m = covers::fontMeasurer());

}  // namespace studio
