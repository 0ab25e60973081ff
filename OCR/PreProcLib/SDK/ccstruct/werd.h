// WERD: one word of a text row: its blobs (outline-coded or polygonal, by
// the polygonal flag, never both), the blanks before it, its text, its flags
// and the per-word line fits.
#ifndef ENGINE_WERD_H
#define ENGINE_WERD_H

#include <stdint.h>
#include <stdio.h>

#include <new>

#include "ccstruct/c_blob.h"
#include "ccstruct/quad_spline.h"
#include "ccutil/engine_string.h"

struct sdk_instance;
struct TEXT_ROW;
class NORM_TRANSFORM;

// Word flag bits.
constexpr uint16_t W_FIRST_IN_ROW = 0x8;
constexpr uint16_t W_LAST_IN_ROW = 0x10;
constexpr uint16_t W_NORMALISED = 0x20;
constexpr uint16_t W_POLYGONAL = 0x40;
constexpr uint16_t W_COMBO_PIECE = 0x800;  // second space flag: a piece of a combined word
constexpr uint16_t W_SPACE_FLAGS_CLEAR = 0xF3FF;
constexpr uint16_t W_INVERSE = 0x1000;
constexpr int kWordLineFits = 5;

struct WORD_LINE_FIT {
  float line_size = 0;
  QUAD_SPLINE spline;  // in use when it has a segment
  float x_height = 0;
  float descender_drop = 0;
  float ascender_rise = 0;
  int32_t x_height_evidence = 0;
  uint8_t x_height_confident = 0;
  int32_t reserved = 0;
  float line_intercept = 0;
  float line_error = 0;
  float fit_weight = 0;
  float line_offset = 0;
  float extent[3] = {};
  int32_t fit_index = -1;

  void set_line(const sdk_instance* instance, int32_t blob_count, float gradient, float intercept, float error);
  void set_extent(float a, float b, float c);
  int assign(const WORD_LINE_FIT& other);  // 1, or the spline copy's status
};

struct WERD : SLINK {
  WORD_LINE_FIT* current_line_fit = nullptr;
  WORD_LINE_FIT line_fits[kWordLineFits];
  int32_t rerow_mark = 0;
  uint8_t rerow_flag = 0;
  int32_t rerow_value = 0;
  uint8_t control_mark = 0;
  uint8_t recursion_mark = 0;
  uint8_t output_mark = 0;
  uint8_t blank_count = 0;
  uint8_t extra_mark = 0;
  uint16_t flags = 0;
  STRING text;
  SLINK_LIST blobs;           // C_BLOB or POLY_BLOB by the polygonal flag
  SLINK_LIST rejected_blobs;  // same kind: the other polarity
  uint8_t creator_tag = 0;
  uint8_t word_score = 100;
  uint8_t word_score_extra = 0;
  uint8_t recognition_stage = 0;
  // Output marks: written along a vertical line, italic as a whole, part of
  // a logical line joined over rows; with has_own_baseline the word's own
  // baseline is its current line fit's spline. The tag byte is creator_tag.
  uint8_t vertical = 0;
  uint8_t italic_word = 0;
  uint8_t joined_line = 0;
  int32_t has_own_baseline = 0;
  // Stroke slant, set by detect_word_slant: 0 upright (or not measured),
  // 1 slanted, 2 undecided; the x limits of its outlines; the backward-turn
  // ratio and the forward-turn density in percent. Copied with the word,
  // not in the stored record.
  uint8_t slant_state = 0;
  int16_t slant_left = -1;
  int16_t slant_right = -1;
  uint8_t slant_score = 100;
  uint8_t slant_aux = 0;
  // 1 when slant_state 2 comes only from a lean too light for the turn
  // thresholds: the page loop keeps it only where the word's row leans too.
  uint8_t slant_light = 0;

  WERD() = default;  // the default word
  // Raw memory into the state of a new word.
  ~WERD();
  WERD(const WERD&) = delete;

  bool polygonal() const { return (flags & W_POLYGONAL) != 0; }
  int32_t number_of_blobs() const { return blobs.length(); }
  bool flag(uint16_t bit) const { return (flags & bit) != 0; }
  void set_flag(uint16_t bit, bool on) { flags = on ? (flags | bit) : static_cast<uint16_t>(flags & ~bit); }

  // The word constructor: takes every blob of the list (left empty) and
  // splits them by polarity. 1, or 2.
  int init(C_BLOB_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag);
  int init_from_sublist(C_BLOB_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag) {
    return init(blob_list, blanks, text_in, tag);
  }
  // Polygonal blobs (a POLY_BLOB list), no polarity split.
  int init_polygonal(SLINK_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag);
  int clone_with_blobs(SLINK_LIST* blob_list, const WERD* source);

  int operator=(const WERD& source);  // deep copy; the copy belongs to no list
  int assign(const WERD& source);     // deep copy keeping the link
  int clone(WERD** out) const;
  int copy_without_blobs(WERD** out) const;
  int poly_copy(WERD** out, float x_height) const;

  void join_on(WERD* other);
  int copy_on(const WERD* other);  // -13 for a word of the other blob kind
  BOX16 bounding_box() const;
  void move(ICOORD vector);
  void scale(sdk_instance* instance, float factor);

  // Baseline normalisation of a polygonal word: baseline to y = 64, the
  // x-height to 128 units, centred on x = 0. A word in the wrong state
  // records -1506 and stays as it is (status 1).
  int baseline_normalise(sdk_instance* instance, const QUAD_SPLINE* baseline, const TEXT_ROW* row,
                         NORM_TRANSFORM* out_transform, float x_height);
  int baseline_normalise_x(sdk_instance* instance, const TEXT_ROW* row, NORM_TRANSFORM* out_transform,
                           float x_height);
  int baseline_normalise_row(sdk_instance* instance, const TEXT_ROW* row, NORM_TRANSFORM* out_transform);
  void baseline_denormalise(sdk_instance* instance, const NORM_TRANSFORM* transform);

  static void destroyer(SLINK* element);
  static int copier(const SLINK* source, SLINK** out);
  static int compare_left(const void* a, const void* b);  // pointers to element pointers
  // The 544-byte record, the text, then the blob lists.
  static int serialise(FILE* stream, const SLINK* word);
  static int de_serialise(FILE* stream, SLINK** out);

 private:
  int deep_copy_from(const WERD& source);
  void clear_blobs();
};

void delete_werd(SLINK* word);
int word_left_order(const WERD* a, const WERD* b);

struct WERD_LIST : SLINK_LIST {
  WERD_LIST() = default;
  ~WERD_LIST() { clear(); }
  void clear() { internal_clear(&delete_werd); }
  int deep_copy(const WERD_LIST& source, STATUS_COPIER copier = &WERD::copier) {
    return SLINK_LIST::deep_copy(source, copier);
  }
  int serialise(FILE* stream) const { return internal_dump(stream, &WERD::serialise); }
  int de_serialise(FILE* stream) { return internal_de_dump(stream, &WERD::de_serialise); }
  int text_dump(FILE* stream) const;
  int text_de_dump(FILE* stream);
  WERD* first_word() const { return static_cast<WERD*>(first()); }
};

#endif
