// Chain-coded outlines: the exact boundary of one connected shape as a closed
// path of unit steps (2-bit codes), with its box, start and inner outlines.
// CHAIN_OUTLINE counts steps in 16 bits, WIDE_CHAIN_OUTLINE in 32; one
// implementation serves both.
#ifndef ENGINE_CHAIN_OUTLINE_H
#define ENGINE_CHAIN_OUTLINE_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/geometry.h"
#include "ccutil/link_lists.h"

struct CRACK_EDGE;
struct PIXEL_LINE;

// Step (dx, dy) of chain codes 0 left, 1 down, 2 right, 3 up.
extern const ICOORD kChainSteps[4];
inline uint8_t chain_code_of_dir128(int v) { return static_cast<uint8_t>(((v + 64) & 127) / 32); }
inline int dir128_of_chain_code(int code) { return (32 * code + 64) & 127; }
// Difference of two direction bytes in -64..64.
inline int normalised_dir_diff(int a, int b) {
  int d = a - b;
  if (d > 64) d -= 128;
  if (d < -64) d += 128;
  return d;
}

template <typename COUNT>
struct CHAIN_OUTLINE_T;

// A list of outlines; owns its elements.
template <typename COUNT>
struct CHAIN_OUTLINE_LIST_T : SLINK_LIST {
  CHAIN_OUTLINE_LIST_T() = default;
  ~CHAIN_OUTLINE_LIST_T() { clear(); }
  void clear();
  // Appends copies in order; the first failing status, copies so far kept.
  int deep_copy(const CHAIN_OUTLINE_LIST_T& source);
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  CHAIN_OUTLINE_T<COUNT>* first_outline() const { return static_cast<CHAIN_OUTLINE_T<COUNT>*>(first()); }
};

template <typename COUNT>
struct CHAIN_OUTLINE_T : SLINK {
  typedef CHAIN_OUTLINE_LIST_T<COUNT> LIST;

  uint64_t reserved = 0;
  BOX16 box;
  ICOORD start;
  uint8_t* steps = nullptr;  // four codes a byte, first in the low bits
  COUNT stepcount = 0;
  uint16_t flags = 0;  // bit 0: reversed by the blob's constructor
  LIST children;

  CHAIN_OUTLINE_T() = default;
  ~CHAIN_OUTLINE_T();
  CHAIN_OUTLINE_T(const CHAIN_OUTLINE_T&) = delete;
  CHAIN_OUTLINE_T& operator=(const CHAIN_OUTLINE_T&) = delete;

  // Construction. The edge chain must close and fit the corners (the
  // extractor guarantees it); 1, 2, or -13 for a bad length or no edge.
  int from_edge_chain(const CRACK_EDGE* first, ICOORD bottom_left, ICOORD top_right, COUNT length);
  // The same outline from the chain's step codes (0-3) already read into
  // codes[0 .. length-1], the outline starting at codes[first] and wrapping.
  int from_step_codes(ICOORD startpt, ICOORD bottom_left, ICOORD top_right, const uint8_t* codes, COUNT length,
                      COUNT first);
  // Drops back-and-forth pairs. A path that does not close, or that leaves
  // fewer than four steps, is refused with -13 and the outline left empty.
  int from_directions(ICOORD startpt, const uint8_t* directions, COUNT length);
  int assign(const CHAIN_OUTLINE_T& source);  // operator= of the record: no flags
  // Rotated copy of a source about the origin or a centre; rotation is
  // (cos, sin), anticlockwise. A rotated path too long for the count is
  // refused with -13 and the outline left empty.
  int from_rotation(const CHAIN_OUTLINE_T& source, FLOAT_POINT rotation);
  int from_rotation(const CHAIN_OUTLINE_T& source, ICOORD centre, FLOAT_POINT rotation);

  // Steps.
  ICOORD start_pos() const { return start; }
  uint8_t step_code(COUNT i) const { return (steps[i >> 2] >> ((i & 3) * 2)) & 3; }
  void set_step(COUNT i, uint8_t code) {
    uint8_t shift = static_cast<uint8_t>((i & 3) * 2);
    steps[i >> 2] = static_cast<uint8_t>((steps[i >> 2] & ~(3 << shift)) | ((code & 3) << shift));
  }
  static ICOORD step_vector(int code) { return kChainSteps[code & 3]; }

  // Measures.
  int32_t area() const;
  int32_t outer_area() const;
  int32_t perimeter() const;
  float stroke_width() const;  // CHAIN_OUTLINE only
  int32_t turn_direction() const;
  int32_t count_transitions(int32_t threshold) const;
  // The same count taken one step at a time: what the byte-wise count must
  // equal.
  int32_t count_transitions_stepwise(int32_t threshold) const;
  int16_t winding_number(ICOORD point) const;
  bool operator<(const CHAIN_OUTLINE_T& other) const;  // this lies inside other

  // Changes.
  void reverse();
  void move(ICOORD vector);
  void remove_small(int16_t size, SLINK_ITERATOR* it);
  // Scales this outline and its descendants in place. A result longer than
  // the count allows sets *failed to -1 and leaves the outline unchanged.
  int scale(int32_t* failed, float fx, float fy);
  // Shears this outline and its descendants horizontally in place: each row
  // moves by slope x its height above the reference row (-1000: the box's
  // bottom), then the whole is placed inside x_min .. x_max (shifted by
  // fixed_shift when it is not 0). An outline that cannot fit stays as it
  // was. The walk over the children ends when *stop becomes non-zero.
  int shear(int16_t x_min, int16_t x_max, ICOORD* work, int32_t reference_row, BOX16* box_out, float slope,
            int16_t fixed_shift, const int32_t* stop);

  // Rasters: rows[i] is row window.bottom + i, one byte a pixel.
  int render(BOX16 window, PIXEL_LINE* rows) const;
  int render_clipped(BOX16 clip, PIXEL_LINE* rows, BOX16 bitmap_box) const;
  int find_blank_regions(BOX16 window, PIXEL_LINE* rows, bool* flag, BOX16** regions, int32_t* count) const;

  // List element operations and the stored form.
  static void destroyer(SLINK* element);
  static int copier(const SLINK* source, SLINK** out);
  static int serialise(FILE* stream, const SLINK* outline);
  static int de_serialise(FILE* stream, SLINK** out);

  int32_t step_bytes() const { return stepcount > 0 ? (static_cast<int32_t>(stepcount) + 3) / 4 : 0; }
  void release_steps();
  // The box, start and zeroed room for `length` steps (1, or 2 without memory).
  int begin_steps(ICOORD startpt, ICOORD bottom_left, ICOORD top_right, COUNT length);
};

typedef CHAIN_OUTLINE_T<int16_t> CHAIN_OUTLINE;
typedef CHAIN_OUTLINE_T<int32_t> WIDE_CHAIN_OUTLINE;
typedef CHAIN_OUTLINE_LIST_T<int16_t> CHAIN_OUTLINE_LIST;
typedef CHAIN_OUTLINE_LIST_T<int32_t> WIDE_CHAIN_OUTLINE_LIST;

static_assert(sizeof(CHAIN_OUTLINE) == 56, "stored outline record");
static_assert(sizeof(WIDE_CHAIN_OUTLINE) == 56, "stored wide outline record");

// Appends a stepless outline with the box, started at its (left, top).
template <typename COUNT>
int add_box_outline(BOX16 box, CHAIN_OUTLINE_LIST_T<COUNT>* list);

// Replaces every outline of the list, children included, by its rotated copy.
template <typename COUNT>
int rotate_outline_list(FLOAT_POINT rotation, CHAIN_OUTLINE_LIST_T<COUNT>* list);
template <typename COUNT>
int rotate_outline_list(FLOAT_POINT rotation, CHAIN_OUTLINE_LIST_T<COUNT>* list, ICOORD centre);

#endif
