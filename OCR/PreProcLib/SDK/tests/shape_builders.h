// Blobs for the shape tests: outlines from point rings (classify test
// support), the box quadruple as the decision functions hand it over, and
// glyphs of Debian fonts rendered once per test program.
#ifndef ENGINE_TEST_SHAPE_BUILDERS_H
#define ENGINE_TEST_SHAPE_BUILDERS_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "classify_test_support.h"
#include "wordrec/shape_frame.h"

namespace shape_test {

using classify_test::FreeBlob;
using classify_test::Glyph;
using classify_test::MakeBlob;
using classify_test::Ring;

using Points = std::vector<std::pair<int, int>>;

struct Box {
  int left, bottom, width, height;
};

// Left, bottom, width and height over every outline of the blob.
inline Box BlobBox(const CHOP_BLOB* blob) {
  int l = 32767, b = 32767, r = -32768, t = -32768;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    for (const EDGE_POINT* p : ring(o)) {
      l = std::min(l, static_cast<int>(p->x));
      r = std::max(r, static_cast<int>(p->x));
      b = std::min(b, static_cast<int>(p->y));
      t = std::max(t, static_cast<int>(p->y));
    }
  }
  return {l, b, r - l + 1, t - b + 1};
}

// Outline boxes from their rings, as the word conversion leaves them.
inline void SetOutlineBoxes(CHOP_BLOB* blob) {
  for (CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    int l = 32767, b = 32767, r = -32768, t = -32768;
    for (const EDGE_POINT* p : ring(o)) {
      l = std::min(l, static_cast<int>(p->x));
      r = std::max(r, static_cast<int>(p->x));
      b = std::min(b, static_cast<int>(p->y));
      t = std::max(t, static_cast<int>(p->y));
    }
    o->box_left = static_cast<int16_t>(l);
    o->box_right = static_cast<int16_t>(r);
    o->box_bottom = static_cast<int16_t>(b);
    o->box_top = static_cast<int16_t>(t);
  }
}

// A blob of polygon rings with its outline boxes set.
struct Shape {
  CHOP_BLOB* blob = nullptr;
  Box box{};
  explicit Shape(const std::vector<Points>& rings) {
    std::vector<Ring> r;
    for (const Points& p : rings) r.push_back(Ring{p, {}});
    blob = MakeBlob(r);
    SetOutlineBoxes(blob);
    box = BlobBox(blob);
  }
  explicit Shape(const Glyph& g) {
    blob = classify_test::GlyphBlob(g);
    SetOutlineBoxes(blob);
    box = blob->first_outline ? BlobBox(blob) : Box{0, 0, 0, 0};
  }
  ~Shape() { FreeBlob(blob); }
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
  CHOP_OUTLINE* first() const { return blob->first_outline; }
  CHOP_OUTLINE* nth(int n) const {
    CHOP_OUTLINE* o = blob->first_outline;
    while (o && n-- > 0) o = o->next_outline;
    return o;
  }
  int16_t l() const { return static_cast<int16_t>(box.left); }
  int16_t b() const { return static_cast<int16_t>(box.bottom); }
  int16_t w() const { return static_cast<int16_t>(box.width); }
  int16_t h() const { return static_cast<int16_t>(box.height); }
};

// An axis-parallel rectangle ring, counter-clockwise from its bottom left.
inline Points Rect(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }
// The same clockwise (a hole).
inline Points Hole(int l, int b, int r, int t) { return {{l, b}, {l, t}, {r, t}, {r, b}}; }

// Glyphs of the given fonts, sizes (points at 300 dpi) and characters,
// rendered by glyph_samples.py into a temporary file.
inline std::vector<Glyph> RenderGlyphs(const std::string& fonts, const std::string& sizes, const std::string& chars) {
  char pattern[] = "/tmp/shape_glyphs_XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return {};
  close(fd);
  const char* python = getenv("ENGINE_PYTHON");
  std::string quoted = "'";
  for (char c : chars) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string command = std::string(python ? python : "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " +
                        pattern + " " + fonts + " " + sizes + " " + quoted;
  std::vector<Glyph> glyphs;
  if (system(command.c_str()) == 0) glyphs = classify_test::LoadGlyphs(pattern);
  unlink(pattern);
  return glyphs;
}

// One to four random rings within span of centre, with zero steps and
// crossings: input no glyph gives, for the robustness tests.
inline std::vector<Points> RandomRings(std::mt19937* rng, int span, int centre) {
  std::uniform_int_distribution<int> rings(1, 4), points(1, 24), coord(-span, span), repeat(0, 5);
  std::vector<Points> out;
  int n = rings(*rng);
  for (int r = 0; r < n; ++r) {
    Points p;
    int k = points(*rng);
    for (int i = 0; i < k; ++i) {
      if (!p.empty() && repeat(*rng) == 0) {
        p.push_back(p.back());  // a zero step
        continue;
      }
      p.push_back({centre + coord(*rng), centre + coord(*rng)});
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace shape_test

#endif
