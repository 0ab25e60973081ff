// TEXT_BLOCK and TEXT_ROW: the engine's page is a list of blocks, each a
// region (PAGE_BLOCK) with its attributes and rows of words.
#ifndef ENGINE_TEXT_BLOCK_H
#define ENGINE_TEXT_BLOCK_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/page_block.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/werd.h"
#include "ccutil/engine_string.h"

struct TO_ROW;

struct TEXT_ROW : SLINK {
  void* reserved[3] = {};
  int32_t vertical = 0;  // words run top to bottom
  int64_t value64 = 0;
  int32_t kerning = 0;
  int32_t spacing = 0;
  BOX16 box;
  float x_height = 0;
  float blob_height_estimate = 0;  // set by word noise clean-up
  float ascender_rise = 0;
  float descender_drop = 0;
  float x_height_fixed = 0;  // corrected x-height; 0 or below: none
  WERD_LIST words;
  QUAD_SPLINE baseline;

  TEXT_ROW() = default;  // the initial state
  TEXT_ROW(const TEXT_ROW&) = delete;

  // coefficients: segment_count triples (a, b, c).
  int init_from_spline(int32_t segment_count, const int32_t* x_starts, const double* coefficients, int16_t kern,
                       int16_t space, float xheight, float ascender, float descender);
  // The row constructor from a row in progress.
  int init_from_row(const TO_ROW* row, int16_t kern, int16_t space);
  int init_from_baseline(const QUAD_SPLINE& spline, int16_t kern, int16_t space, float xheight, float ascender,
                         float descender);

  int recalc_bounding_box();
  void move(ICOORD vector);
  int operator=(const TEXT_ROW& other);  // metrics, baseline, box; own words emptied
  int deep_copy(TEXT_ROW** out) const;

  static void destroyer(SLINK* row);
  static int copier(const SLINK* source, SLINK** out);
  static int compare_top(const void* a, const void* b);  // word elements, highest top first
  // The 112-byte record, the words, then the baseline's arrays.
  static int serialise(FILE* stream, const SLINK* row);
  static int de_serialise(FILE* stream, SLINK** out);
};

struct TEXT_ROW_LIST : SLINK_LIST {
  TEXT_ROW_LIST() = default;
  ~TEXT_ROW_LIST() { clear(); }
  void clear() { internal_clear(&TEXT_ROW::destroyer); }
  int deep_copy(const TEXT_ROW_LIST& source, STATUS_COPIER copier = &TEXT_ROW::copier) {
    return SLINK_LIST::deep_copy(source, copier);
  }
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);
  TEXT_ROW* first_row() const { return static_cast<TEXT_ROW*>(first()); }
};

struct TEXT_BLOCK : SLINK {
  void* reserved = nullptr;
  PAGE_BLOCK outline;
  int32_t values_a[2] = {};  // copied with the block
  uint8_t proportional = 0;
  int8_t kerning = 0;
  int16_t spacing = 0;
  int16_t pitch = 0;  // -1: none
  int16_t font_class = 0;
  int32_t values_b[2] = {};
  BOX16 zone_box;            // the zone the block was made for
  int32_t column_block = 0;  // 1: made from one column of a columnar block
  int32_t column_value = 0;
  // What the page output reads: the index its block marks print, the
  // source-image placement (image row of engine row 0 is image_top +
  // image_height - 1), a measure carried for the reader, and whether the
  // block holds one logical line spread over its rows.
  int16_t index_value = 0;
  int16_t image_top = 0;
  int16_t image_height = 0;
  int32_t measure = 0;
  int32_t joins_lines = 0;
  int32_t breaks_lines = 0;
  STRING name;
  TEXT_ROW_LIST rows;
  C_BLOB_LIST blobs;
  FLOAT_POINT rotation_a{1.0f, 0.0f};
  FLOAT_POINT rotation_b{1.0f, 0.0f};
  FLOAT_POINT skew{1.0f, 0.0f};
  void* reserved2 = nullptr;
  SLINK_ITERATOR second_blob_it;
  C_BLOB_LIST second_blobs;

  TEXT_BLOCK() { second_blob_it.attach(&second_blobs); }  // the initial state
  TEXT_BLOCK(const TEXT_BLOCK&) = delete;

  // The block constructor; 1, or 2.
  int init(const char* name_text, uint8_t prop, int16_t kern, int16_t space, int16_t xmin, int16_t ymin,
           int16_t xmax, int16_t ymax);
  void clear_pitch() { pitch = -1; }
  int sort_rows();
  void rotate(FLOAT_POINT rotation);
  void move_box(ICOORD vector);
  int operator=(const TEXT_BLOCK& other);
  int deep_copy(TEXT_BLOCK** out) const;

  static void destroyer(SLINK* block);
  static int copier(const SLINK* source, SLINK** out);
  // The 232-byte record, the name, rows, blobs and the two side lists.
  static int serialise(FILE* stream, const SLINK* block);
  static int de_serialise(FILE* stream, SLINK** out);
};

struct TEXT_BLOCK_LIST : SLINK_LIST {
  TEXT_BLOCK_LIST() = default;
  ~TEXT_BLOCK_LIST() { clear(); }
  void clear() { internal_clear(&TEXT_BLOCK::destroyer); }
  int deep_copy(const TEXT_BLOCK_LIST& source, STATUS_COPIER copier = &TEXT_BLOCK::copier) {
    return SLINK_LIST::deep_copy(source, copier);
  }
  int serialise(FILE* stream) const { return internal_dump(stream, &TEXT_BLOCK::serialise); }
  int de_serialise(FILE* stream) { return internal_de_dump(stream, &TEXT_BLOCK::de_serialise); }
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);
  TEXT_BLOCK* first_block() const { return static_cast<TEXT_BLOCK*>(first()); }
};

#endif
