#pragma once

// Slicing (guillotine) layouts: a rectangle is cut straight across into two parts laid side by
// side or stacked, and each part again until every part holds one photo. Such an arrangement is
// a binary tree; this package enumerates or samples tree shapes, sizes them so that every photo
// keeps its aspect ratio, fits them into a target rectangle and ranks them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/random.h"

namespace layout {

// A node's kind, stored as a letter.
using Split = char;
inline constexpr Split Leaf = 'P';        // one photo
inline constexpr Split SideBySide = 'H';  // First on the left, Second on the right, one height
inline constexpr Split Stacked = 'V';     // First on top, Second below, one width

// A rectangle with its origin at the top-left; y grows downwards.
struct Rect {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;

  bool operator==(const Rect&) const = default;
};

struct Tree;
// Trees of one enumeration share subtrees, so nodes are held by shared pointers.
using TreePtr = std::shared_ptr<Tree>;

struct Tree {
  layout::Split Split = Leaf;
  int64_t Photo = 0;  // a leaf's index in the caller's aspect list; 0 on other nodes
  TreePtr First;
  TreePtr Second;
  // The node's width as a linear function of its height, written by measure:
  // width = widthPerHeight × height + fixedWidth.
  double widthPerHeight = 0;
  double fixedWidth = 0;

  // The shape as text: "p" for a leaf, else the letter with both children, e.g. H(p,V(p,p)).
  std::string Signature() const;
  // Works out widthPerHeight and fixedWidth bottom-up.
  void measure(const std::vector<double>& aspects, double gap);
  // Hands out the node's rectangle (x, y, w, h) to the leaves below it, top-down.
  void place(std::vector<Rect>& rects, double x, double y, double w, double h, double gap) const;

  double widthAt(double height) const { return widthPerHeight * height + fixedWidth; }
  double heightAt(double width) const { return (width - fixedWidth) / widthPerHeight; }
  void measureSideBySide(double gap);
  void measureStacked(double gap);
};

// A leaf for one photo, and an inner node over two children.
TreePtr LeafOf(int64_t photo);
TreePtr NodeOf(Split split, TreePtr first, TreePtr second);
// A deep copy that shares nothing with the original; an absent tree copies to an absent tree.
TreePtr Copy(const TreePtr& tree);

// One fitted tree.
struct Arrangement {
  TreePtr Tree;
  std::vector<Rect> Rects;    // one per photo, indexed like the aspect list
  std::vector<double> Crops;  // the share of each photo cut away
  double Coverage = 0;        // share of the target rectangle covered by the outer box
  double Score = 0;           // set by Best
};

// The score weights, shared with even frames.
struct ScoreWeights {
  double coverage;
  double balance;
  double crop;
  double hero;
};
inline constexpr ScoreWeights scoreWeights{1.0, 0.3, 0.8, 0.08};

// The share of a photo of aspect a cut away in a box of aspect b.
double cropShare(double a, double b);
// How far a w × h box may stretch towards W × H without cutting more than maxCrop.
std::pair<double, double> stretchFactors(double w, double h, double W, double H, double maxCrop);

// Fits one tree into a width × height rectangle; none when it cannot be fitted. The tree is
// measured in place (so Best hands it a copy).
std::optional<Arrangement> Fit(const TreePtr& tree, const std::vector<double>& aspects, bool fill,
                               double width, double height, double gap, double maxCrop);

double sizeBalance(const std::vector<Rect>& rects);
double averageCrop(const std::vector<double>& crops);
double heroBonus(const std::vector<Rect>& rects, const std::vector<double>& strengths);
double Score(const Arrangement& a, double coverageWeight, double balanceWeight, double cropWeight,
             double heroWeight, const std::vector<double>& strengths);

// Every tree over photos a..n-1 in enumeration order; children are shared between trees.
std::vector<TreePtr> everyTree(int64_t a, int64_t n);
// One random tree over photos a..b-1.
TreePtr randomTree(int64_t a, int64_t b, Random& random);
// Up to 1500 distinct random trees over photos 0..n-1 from at most 6000 draws.
std::vector<TreePtr> sampleTrees(int64_t n, Random& random);
// Every tree for up to six photos, a sample beyond.
std::vector<TreePtr> TreesFor(int64_t n, Random& random);

// The best arrangements of the photos in the rectangle, best first, at most want of them.
std::vector<Arrangement> Best(const std::vector<double>& aspects, const std::vector<double>& strengths,
                              bool fill, int64_t want, Random& random, double width, double height,
                              double gap, double maxCrop);

}  // namespace layout
