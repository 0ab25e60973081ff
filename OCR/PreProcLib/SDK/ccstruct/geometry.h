// Page coordinates (16-bit, y upwards), boxes, the 128 chain directions and
// the map from baseline-normalised space back to the page.
#ifndef ENGINE_GEOMETRY_H
#define ENGINE_GEOMETRY_H

#include <stdint.h>
#include <stdio.h>

class QUAD_SPLINE;

struct ICOORD {
  int16_t x = 0;
  int16_t y = 0;
  ICOORD() = default;
  ICOORD(int16_t xin, int16_t yin) : x(xin), y(yin) {}
  void set_with_shrink(int32_t xin, int32_t yin);
  void render_steps(ICOORD* major_step, ICOORD* minor_step, int32_t* major, int32_t* minor) const;
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);  // 1, or -7 when two integers cannot be read
  bool operator==(const ICOORD& o) const { return x == o.x && y == o.y; }
};

struct FLOAT_POINT {
  float x = 0;
  float y = 0;
  bool normalise();
};

struct BOX16 {
  int16_t left = 32767;
  int16_t bottom = 32767;
  int16_t right = -32767;
  int16_t top = -32767;

  BOX16() = default;  // the empty box
  BOX16(int16_t l, int16_t b, int16_t r, int16_t t) : left(l), bottom(b), right(r), top(t) {}
  static BOX16 from_corners(ICOORD a, ICOORD b);
  bool null_box() const { return left > right || bottom > top; }
  BOX16 intersection(const BOX16& other) const;
  // Inline: box unions run in every per-blob loop of word making.
  BOX16 bounding_union(const BOX16& o) const {
    return BOX16(left < o.left ? left : o.left, bottom < o.bottom ? bottom : o.bottom, right > o.right ? right : o.right,
                 top > o.top ? top : o.top);
  }
  BOX16& operator+=(const BOX16& other) { return *this = bounding_union(other); }
  BOX16& operator&=(const BOX16& other);
  void rotate(FLOAT_POINT vector);
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);
  bool operator==(const BOX16& o) const {
    return left == o.left && bottom == o.bottom && right == o.right && top == o.top;
  }
};
static_assert(sizeof(BOX16) == 8, "BOX16 is four 16-bit values");

struct DIR_STEP128 {
  int8_t dir = 0;
  DIR_STEP128() = default;
  explicit DIR_STEP128(int8_t d) : dir(static_cast<int8_t>(d & 127)) {}
  explicit DIR_STEP128(FLOAT_POINT vector);
  ICOORD vector() const;
};

struct DENORM_SEG {
  int32_t xstart;
  int32_t ycoord;  // -2147483647: none
  float scale_factor;  // <= 0: the default scale
};
constexpr int32_t kNoSegmentY = -2147483647;

class NORM_TRANSFORM {
 public:
  NORM_TRANSFORM() = default;
  NORM_TRANSFORM(const void* row, const QUAD_SPLINE* row_baseline, float x_centre, float scale);
  ~NORM_TRANSFORM();
  NORM_TRANSFORM(const NORM_TRANSFORM&) = delete;  // copy with operator=, which reports 2

  int init_with_segments(int16_t segment_count, const DENORM_SEG* segments, bool uses_row_baseline, const void* row,
                         const QUAD_SPLINE* row_baseline, float x_centre, float scale, double gradient,
                         double intercept);
  int operator=(const NORM_TRANSFORM& other);

  const DENORM_SEG* segment_at_x(float x) const;
  float scale_at_x(float x) const;
  float yshift_at_x(float x) const;
  float x(float x) const;
  float y(float y, float x) const;

  int16_t segment_count() const { return segment_count_; }
  float x_centre() const { return x_centre_; }
  float scale_factor() const { return scale_factor_; }
  const void* row() const { return row_; }  // the word's row (a TEXT_ROW)
  // The word's block (opaque, may be null); carried by copies.
  const void* block() const { return block_; }
  void set_block(const void* block) { block_ = block; }
  // The row's baseline it follows; a word copied with its own source word
  // follows the copy's.
  const QUAD_SPLINE* row_baseline() const { return row_baseline_; }
  void set_row_baseline(const QUAD_SPLINE* baseline) { row_baseline_ = baseline; }

 private:
  bool uses_row_baseline_ = true;
  int16_t segment_count_ = 0;
  double intercept_ = 0;
  double gradient_ = 0;
  float x_centre_ = 0;
  float scale_factor_ = 1;
  const void* row_ = nullptr;
  const QUAD_SPLINE* row_baseline_ = nullptr;
  DENORM_SEG* segments_ = nullptr;
  const void* block_ = nullptr;
};

#endif
