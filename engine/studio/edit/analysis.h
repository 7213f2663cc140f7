#pragma once
// What the shoot's analysis says: the moment and things of each photo, its chapters, the people
// seen in it, and the facts the photo tray sorts by. Everything here except the cache's readers
// (studio/ai_cache.cpp) is pure computation over the caller's copies of the photos.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"
#include "covers/occasion.h"
#include "covers/people.h"
#include "photo/record.h"
#include "picture/picture.h"

namespace studio {

// The cover package's records that the analysis fills and reads.
using covers::occasion;
using covers::peopleFound;
using covers::personView;

// ---- moments and things ----

#define STUDIO_WORD_LABEL_FIELDS(F) \
  F(std::string, Key, kept, "key")  \
  F(std::string, Label, kept, "label")
struct wordLabel {
  TV_DECLARE_FIELDS(STUDIO_WORD_LABEL_FIELDS)
  bool operator==(const wordLabel&) const = default;
};
TV_WALK_FIELDS(wordLabel, STUDIO_WORD_LABEL_FIELDS)

// One label of the fixed tables: its key, its words and its reference vectors in packed base64.
struct labelRow {
  std::string_view key;
  std::string_view label;
  std::vector<std::string_view> vectors;
};
struct shootKindRow {
  std::string_view key;
  std::string_view label;
  std::vector<labelRow> moments;
};

// The eight shoot kinds and the eleven things, in their fixed order.
const std::vector<shootKindRow>& shootKinds();
const std::vector<labelRow>& things();
// The row of a kind key; none for an empty or unknown key.
const shootKindRow* findShootKind(std::string_view key);
std::vector<wordLabel> kindWords();

// Unpacked reference vectors by label: "<kind>:<moment>" and "thing:<thing>".
using labelTable = std::map<std::string, std::vector<std::vector<float>>, std::less<>>;
// The process's table, built on first use and read-only after.
const labelTable& labelVectors();

// The unit picture embedding of each photo; empty for a photo that has none.
using embeddings = std::vector<std::vector<float>>;
embeddings unpackEmbeddings(const std::vector<photo::Photo>& photos);

struct chapterView;

struct momentsView {
  std::string Kind;
  std::string Name;
  std::vector<wordLabel> Moments;
  std::vector<wordLabel> Things;
  std::vector<wordLabel> Kinds;
  std::vector<chapterView> Chapters;
  core::json::Value json() const;
};

// One entry per photo of the shoot.
struct photoMoments {
  std::vector<std::string> moment;              // decided moment key, "" when not confident
  std::vector<std::string> guess;               // best moment key whatever the confidence
  std::vector<std::vector<std::string>> things;  // keys of what it shows, in table order
};

// The largest dot product of the vector with any of the label's vectors, at least −1.
double labelScore(const std::vector<float>& v, const std::vector<std::vector<float>>& refs);
// 1 / (1 + e^−(111.83 × score − 16.767)).
double labelChance(double score);

std::pair<momentsView, photoMoments> readMoments(const std::vector<photo::Photo>& photos, std::string_view kind,
                                                 const labelTable& labels = labelVectors());
// `moment` and `guess` of each photo for one kind.
std::pair<std::vector<std::string>, std::vector<std::string>> bestMoments(const embeddings& pictures,
                                                                          const shootKindRow& kind,
                                                                          const labelTable& labels);
std::vector<std::vector<std::string>> thingsIn(const embeddings& pictures, const labelTable& labels);
momentsView describeMoments(const shootKindRow* kind);

// ---- the couple and the cover engine's answers ----

// Which side of a couple a photo or chapter belongs to.
enum side : int { noSide = 0, brideSide = 1, groomSide = 2, bothSides = 3 };

struct couple {
  int64_t bride = 0;  // person numbers, 0 when not found
  int64_t groom = 0;
  bool known() const { return bride > 0 && groom > 0; }
  // Whether the bride, and whether the groom, are among these people.
  struct presence {
    bool bride = false;
    bool groom = false;
  };
  presence in(const std::vector<int64_t>& people) const;
  // Whether both are.
  bool together(const std::vector<int64_t>& people) const;
  // The side of a photo with these people and these counts of men and women among its read faces.
  side sideOf(const std::vector<int64_t>& people, int64_t men, int64_t women) const;
  // The couple's word for a photo with these people and real faces; "" when none.
  std::string faceMoment(const std::vector<int64_t>& people, int64_t realFaces) const;
};

// The bride and groom of a wedding shoot: among its three most photographed people, the first
// grown man and the first grown woman seen often enough, when they stand together in at least
// three photos; the empty couple for any other kind.
couple findCouple(const peopleFound& people, std::string_view kind, int64_t photos);

// What the cover engine tells the shoot's analysis: the couple, each kind's occasion and the
// swapping of occasion words; tests put in answers of their own.
struct coverAnswers {
  virtual ~coverAnswers() = default;
  virtual couple findCouple(const peopleFound& people, std::string_view kind, int64_t photos) const;
  // The album's couple as person numbers; none when unknown.
  virtual std::vector<int64_t> theCouple(const peopleFound& people) const;
  virtual occasion occasionOf(std::string_view kind) const;
  // Swaps the old occasion's words on a cover spread for the new one's.
  virtual void rewordOccasion(album::Spread& cover, const occasion& old, const occasion& now) const;
};

// ---- people ----

struct faceSpot {
  int64_t photo = 0;
  photo::Face face;
  double score = 0;
};

struct personGroup {
  std::vector<double> sum;
  std::vector<int64_t> photos;  // ascending, no repeats
  double man = 0;
  double child = 0;
  double weight = 0;
  faceSpot best;
  personGroup* merged = nullptr;

  void add(int64_t photo, const std::vector<float>& code, const photo::Face& face);
  bool hasPhoto(int64_t photo) const;
  void addPhoto(int64_t photo);
};

// A face takes part when it was read and carries a person code.
bool takesPart(const photo::Face& f);
// The cosine of a code with a group's sum; −1 when their lengths differ or the sum is zero.
double likenessToGroup(const std::vector<float>& code, const personGroup& g);
// The most alike group at or above the threshold (the later on ties); null when none.
personGroup* closestPerson(const std::vector<personGroup*>& groups, const std::vector<float>& code, double threshold);
void mergeSamePeople(const std::vector<personGroup*>& groups);
// faceGroups: per photo and face, the group the face was put in (null for none).
void addSideOnFaces(const std::vector<photo::Photo>& photos, const std::vector<personGroup*>& groups,
                    std::vector<std::vector<personGroup*>>& faceGroups);
peopleFound peopleInOrder(const std::vector<personGroup*>& groups, size_t photoCount,
                          const std::vector<std::vector<personGroup*>>& faceGroups);
peopleFound groupPeople(const std::vector<photo::Photo>& photos);

// ---- chapters ----

struct chapterView {
  int64_t Number = 0;
  std::string Kind;
  std::string Label;
  core::Time From;
  core::Time To;
  bool Timed = false;
  int64_t Photos = 0;
  int64_t part = 0;
  side onSide = noSide;
  bool separated = false;
  std::vector<int64_t> members;

  core::json::Value json() const;
};

struct chaptersFound {
  std::vector<chapterView> list;
  std::vector<int64_t> of;  // per photo, its chapter's index in `list`
  // How far apart the album keeps two chapters.
  double apart(int64_t a, int64_t b) const;
};

// The likeness of every pair of one part's photos, read by position in the part.
struct lookTable {
  std::vector<int64_t> members;  // shoot positions, ascending
  std::vector<int64_t> place;    // by shoot position: its place in the part, −1 outside it
  std::vector<float> like;        // n × n
  int64_t withEmbedding = 0;

  float likeness(int64_t a, int64_t b) const;
  // Mean likeness of every pair of different photos, one from each list; 0.75 without any pair.
  double average(const std::vector<int64_t>& a, const std::vector<int64_t>& b) const;
};
lookTable newLookTable(const std::vector<int64_t>& members, const embeddings& pictures);

// What the chapter finder knows of each photo.
struct photoSigns {
  std::vector<side> sides;
  std::vector<bool> morning;
  std::vector<std::string> moment;
};

// The men and women among a photo's read faces, a face's person's readings taking the place of its own.
struct menAndWomen {
  int64_t men = 0;
  int64_t women = 0;
};

photoSigns signsOf(const std::vector<photo::Photo>& photos, const embeddings& pictures, std::string_view kind,
                   const couple& c, const peopleFound& people, const photoMoments& moments,
                   const labelTable& labels);
struct timeSpanOf {
  core::Time from;
  core::Time to;
  bool timed = false;
};
timeSpanOf timeSpan(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members);
bool aMorning(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members);
bool sidesShotAtOnce(const std::vector<int64_t>& members, const photoSigns& signs);
side majoritySide(const std::vector<int64_t>& members, const photoSigns& signs);
using segments = std::vector<std::vector<int64_t>>;
segments segmentByLook(const std::vector<int64_t>& photos, const lookTable& look, double threshold);
segments mergeSmall(segments segs, const lookTable& look);
size_t closestChapter(const std::vector<int64_t>& photos, const std::vector<chapterView>& chapters,
                      const lookTable& look);
side likeliestSide(int64_t photo, const std::vector<int64_t>& members, const photoSigns& signs, const lookTable& look);
std::vector<chapterView> sideChapters(const std::vector<int64_t>& members, int64_t part, const photoSigns& signs,
                                      const lookTable& look, const std::vector<std::string>& learnedOrder);
std::vector<chapterView> partChapters(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members,
                                      int64_t part, const photoSigns& signs, const embeddings& pictures,
                                      const std::vector<std::string>& learnedOrder);
chaptersFound findChapters(const std::vector<photo::Photo>& photos, std::string_view kind, const couple& c,
                           const peopleFound& people, const photoMoments& moments,
                           const std::vector<std::string>& learnedOrder, const labelTable& labels = labelVectors());

// The index of the spread's chapter (the one most of its photos belong to, the lower on ties), or
// −1. A copy of a photo stands for its original.
int64_t spreadChapter(const chaptersFound& chapters, const std::vector<photo::Photo>& albumPhotos,
                      int64_t shootSize, const album::Spread& spread);

// ---- tray facts ----

#define STUDIO_FACE_FACTS_FIELDS(F)                 \
  F(bool, Looked, omit, "looked")                   \
  F(int64_t, Men, omit, "men")                      \
  F(int64_t, Women, omit, "women")                  \
  F(int64_t, Kids, omit, "kids")                    \
  F(bool, Smiling, omit, "smiling")                 \
  F(bool, EyesClosed, omit, "eyesClosed")           \
  F(bool, EyesOpen, omit, "eyesOpen")               \
  F(bool, Facing, omit, "facing")                   \
  F(double, FaceScore, omit, "faceScore")           \
  F(std::vector<int64_t>, People, omit, "people")   \
  F(std::string, Shows, omit, "shows")              \
  F(std::vector<std::string>, Things, omit, "things")
struct faceFacts {
  TV_DECLARE_FIELDS(STUDIO_FACE_FACTS_FIELDS)
};
TV_WALK_FIELDS(faceFacts, STUDIO_FACE_FACTS_FIELDS)

#define STUDIO_TRAY_FACTS_FIELDS(F)                    \
  F(double, FaceSize, omit, "faceSize")                \
  F(bool, FaceAtEdge, omit, "faceAtEdge")              \
  F(int64_t, Moment, kept, "moment")                   \
  F(int64_t, Burst, kept, "burst")                     \
  F(int64_t, BurstSize, kept, "burstSize")             \
  F(bool, BurstBest, omit, "burstBest")                \
  F(std::string, Camera, omit, "camera")               \
  F(std::string, Device, omit, "device")               \
  F(std::string, Lens, omit, "lens")                   \
  F(double, Focal, omit, "focal")                      \
  F(double, Aperture, omit, "aperture")                \
  F(int64_t, ISO, omit, "iso")                         \
  F(bool, Flash, omit, "flash")                        \
  F(double, Brightness, kept, "brightness")            \
  F(double, Warmth, kept, "warmth")                    \
  F(std::vector<std::string>, Keywords, omit, "keywords") \
  F(bool, Rejected, omit, "rejected")                  \
  F(int64_t, Chapter, omit, "chapter")
struct trayFacts {
  TV_DECLARE_FIELDS(STUDIO_TRAY_FACTS_FIELDS)
  faceFacts faces;
  // Its keys, and those of its face facts, set on a photo view.
  void addTo(core::json::Value& view) const;
};
TV_WALK_FIELDS(trayFacts, STUDIO_TRAY_FACTS_FIELDS)

// Multiplied by 1000, rounded half away from zero, divided by 1000.
double round3(double x);
menAndWomen countMenAndWomen(const std::vector<int64_t>& personOfFace, const std::vector<personView>& people,
                             const photo::Photo& p);
faceFacts faceFactsOf(const std::vector<int64_t>& personOfFace, const std::vector<personView>& people,
                      const photo::Photo& p);
void markBursts(const std::vector<photo::Photo>& photos, std::vector<trayFacts>& facts);
std::vector<trayFacts> trayFactsFor(const std::vector<photo::Photo>& photos, const couple& c,
                                    const peopleFound& people, const photoMoments& moments,
                                    const chaptersFound& chapters);

// ---- likeness ----

// The ids of the photos most like photo i, best first, at most 60.
std::vector<int64_t> alikeTo(const std::vector<photo::Photo>& photos, int64_t i);
// Whether the photos of two pages show one scene; `albumPhotos` is the open album's list.
bool oneScene(const std::vector<photo::Photo>& albumPhotos, const std::vector<int64_t>& firstPage,
              const std::vector<album::PhotoBox>& secondPage);

// ---- face pictures ----

// The person's face cut square from the picture file (1.4 times the face's longer side), at most
// 96 pixels a side.
core::Result<picture::RGBA> cutFace(const std::string& path, const personView& person);

// ---- the shoot's AI cache ----

struct peopleCache {
  bool filled = false;
  std::string shootKey;  // the shoot it was made for
  int64_t looked = 0;
  std::string kind;
  peopleFound people;
  momentsView moments;
  photoMoments inMoments;
  couple partners;
  chaptersFound chapters;
};

// The kind's moments with the couple's two side moments put where they belong.
std::vector<wordLabel> withFaceMoments(const std::vector<wordLabel>& moments);

}  // namespace studio
