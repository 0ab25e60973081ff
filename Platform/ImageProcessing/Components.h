// Connected ink: rectangles, horizontal runs and 8-connected components of
// an ink mask, the units every zoning step reasons about.
#ifndef VKIMGCOR_COMPONENTS_H
#define VKIMGCOR_COMPONENTS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "PageInk.h"

namespace vkimgcor {

// Right and bottom exclusive.
struct Rect {
  int32_t l = 0, t = 0, r = 0, b = 0;
  int32_t W() const { return r - l; }
  int32_t H() const { return b - t; }
  int64_t Area() const { return Empty() ? 0 : int64_t(W()) * H(); }
  bool Empty() const { return l >= r || t >= b; }
  void Add(const Rect& o) {
    if (o.Empty()) return;
    if (Empty()) { *this = o; return; }
    l = std::min(l, o.l); t = std::min(t, o.t); r = std::max(r, o.r); b = std::max(b, o.b);
  }
  bool Intersects(const Rect& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
  Rect Intersect(const Rect& o) const {
    return Rect{std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
  }
  bool ContainsCentre(const Rect& o) const {
    const int64_t cx = int64_t(o.l) + o.r, cy = int64_t(o.t) + o.b;
    return cx >= 2 * int64_t(l) && cx < 2 * int64_t(r) && cy >= 2 * int64_t(t) && cy < 2 * int64_t(b);
  }
};

struct Run {
  // Left unset: a page's runs are sized at once and then written by bands,
  // which must not wait on one thread clearing them first.
  Run() {}
  Run(int32_t y_, int32_t x0_, int32_t x1_, int32_t label_) : y(y_), x0(x0_), x1(x1_), label(label_) {}
  int32_t y, x0, x1;  // pixels x0 .. x1 - 1 of row y
  int32_t label;
};

struct Component {
  Rect box;
  int64_t pixels = 0;
  double Fill() const { return box.Area() ? double(pixels) / double(box.Area()) : 0.0; }
};

// The number of ink runs FindComponents finds. `bands` as PassBands takes it
// (the results are the same for any).
int64_t CountInkRuns(const InkMask& mask, size_t bands = 0);

// Runs in row order, each labelled with its component (0 .. n - 1):
// components are numbered in the order of their first run.
void FindComponents(const InkMask& mask, std::vector<Run>& runs, std::vector<Component>& components,
                    size_t bands = 0);

// The same for runs already found: rows in increasing order, each row's
// runs left to right and apart (as a mask row's runs are); labels them.
void LabelRuns(std::vector<Run>& runs, std::vector<Component>& components, size_t bands = 0);

// White on dark (headings, title bands): a dense dark component at least a
// quarter inch tall and half an inch wide whose light holes include three
// or more of character size. The holes of character size, in the mask's
// coordinates, when it is one; none when not.
std::vector<Rect> InverseTextHoles(const InkMask& mask, const Component& c, int32_t dpi);

// The dense core of a dark block: its box less the rows and columns at its
// edges that are less than half inked (rules and strokes joined to it).
Rect DenseCore(const InkMask& mask, const Rect& box);

// Ink count inside a rectangle (clipped to the mask).
int64_t CountInk(const InkMask& mask, const Rect& r);

}  // namespace vkimgcor

#endif
