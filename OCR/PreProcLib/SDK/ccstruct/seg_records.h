// The segmentation records (CHOP_WORD, CHOP_BLOB, CHOP_OUTLINE, EDGE_POINT)
// and their allocators. Their layouts are fixed: the word matcher, the
// chopper and the classifier share them, so every size and offset is pinned.
// Records are zeroed kernel blocks: they count in the kernel's accounting and
// fail under its memory limit like any other engine allocation.
#ifndef ENGINE_SEG_RECORDS_H
#define ENGINE_SEG_RECORDS_H

#include <stddef.h>
#include <stdint.h>

struct DLINK;
struct NORM_LINE_RECORD;

struct TPOINT {
  int16_t x;
  int16_t y;
};

// One point of a closed outline ring.
struct EDGE_POINT {
  int16_t x, y;
  int16_t step_x, step_y;  // next_point's position minus this one's
  uint8_t hidden;          // the edge starting here is hidden
  uint8_t chop_mark;       // chopper: 1 on a marked ring, 2 on its start
  uint8_t mark_spare[2];   // rest of the 32-bit mark word
  EDGE_POINT* next_point;
  EDGE_POINT* prev_point;
};

struct CHOP_OUTLINE {
  int16_t box_left, box_top, box_right, box_bottom;  // y upwards: top >= bottom
  TPOINT start_point;
  uint64_t reserved1;
  EDGE_POINT* first_point;
  uint64_t reserved2;
  CHOP_OUTLINE* next_outline;
  CHOP_OUTLINE* child_outlines;
};

struct CHOP_BLOB {
  CHOP_OUTLINE* first_outline;
  int32_t reserved1;
  int16_t reserved2;
  int32_t reserved3;
  int16_t reserved4;
  CHOP_BLOB* next_blob;
  int32_t poly_value;  // the polygonal blob's first attribute byte
  int32_t join_limit;  // its join count; the matcher changes it
  int8_t split_hint;
  int8_t poly_flag;    // the polygonal blob's second attribute byte
  int8_t word_flag;
  int8_t chopped;      // 1 on blobs the chopper made by chopping
};

struct CHOP_WORD {
  NORM_LINE_RECORD* line_record;
  char* target_text;  // C heap, or null
  char* second_text;
  CHOP_BLOB* first_blob;
  int32_t match_value;
  int32_t blob_count;
  uint64_t reserved;
  uint8_t word_flag;  // the page word's segmentation mark was 1
};

static_assert(sizeof(TPOINT) == 4, "TPOINT");
static_assert(sizeof(EDGE_POINT) == 32, "EDGE_POINT size");
static_assert(offsetof(EDGE_POINT, step_x) == 4, "EDGE_POINT step");
static_assert(offsetof(EDGE_POINT, hidden) == 8, "EDGE_POINT marks");
static_assert(offsetof(EDGE_POINT, next_point) == 16, "EDGE_POINT next");
static_assert(offsetof(EDGE_POINT, prev_point) == 24, "EDGE_POINT prev");
static_assert(sizeof(CHOP_OUTLINE) == 56, "CHOP_OUTLINE size");
static_assert(offsetof(CHOP_OUTLINE, box_right) == 4, "CHOP_OUTLINE corner");
static_assert(offsetof(CHOP_OUTLINE, start_point) == 8, "CHOP_OUTLINE start");
static_assert(offsetof(CHOP_OUTLINE, first_point) == 24, "CHOP_OUTLINE loop");
static_assert(offsetof(CHOP_OUTLINE, next_outline) == 40, "CHOP_OUTLINE next");
static_assert(offsetof(CHOP_OUTLINE, child_outlines) == 48, "CHOP_OUTLINE child");
static_assert(sizeof(CHOP_BLOB) == 48, "CHOP_BLOB size");
static_assert(offsetof(CHOP_BLOB, reserved2) == 12 && offsetof(CHOP_BLOB, reserved4) == 20,
              "CHOP_BLOB zeroed fields");
static_assert(offsetof(CHOP_BLOB, next_blob) == 24, "CHOP_BLOB next");
static_assert(offsetof(CHOP_BLOB, poly_value) == 32, "CHOP_BLOB attribute");
static_assert(offsetof(CHOP_BLOB, join_limit) == 36, "CHOP_BLOB join count");
static_assert(offsetof(CHOP_BLOB, split_hint) == 40 && offsetof(CHOP_BLOB, poly_flag) == 41,
              "CHOP_BLOB bytes");
static_assert(offsetof(CHOP_BLOB, chopped) == 43, "CHOP_BLOB chopped byte");
static_assert(sizeof(CHOP_WORD) == 56, "CHOP_WORD size");
static_assert(offsetof(CHOP_WORD, target_text) == 8, "CHOP_WORD text");
static_assert(offsetof(CHOP_WORD, first_blob) == 24, "CHOP_WORD blobs");
static_assert(offsetof(CHOP_WORD, match_value) == 32, "CHOP_WORD value");
static_assert(offsetof(CHOP_WORD, blob_count) == 36, "CHOP_WORD count");
static_assert(offsetof(CHOP_WORD, word_flag) == 48, "CHOP_WORD flag");

// Zeroed records, or null when memory runs out.
CHOP_WORD* new_word_record();
CHOP_BLOB* new_blob_record();
CHOP_OUTLINE* new_outline_record();
EDGE_POINT* new_edge_point();

// Each frees the record alone (not its text, chains or ring); null is
// ignored. The chain forms hand back the record it linked to.
void free_word_record(CHOP_WORD* word);
CHOP_BLOB* free_blob_record(CHOP_BLOB* blob);
void free_outline_record(CHOP_OUTLINE* outline);
EDGE_POINT* free_edge_point(EDGE_POINT* point);

// Element destroyer of the polygon point lists (the 40-byte corner record).
void delete_record40(DLINK* element);

#endif
