// Character-specific split finders: hand-made shape tests that tell whether
// a blob read as a character that often hides two touching characters is
// really two, and at which x (or along which seam) to cut it. The shared
// measurement is the band column profile with its gap runs.
#ifndef ENGINE_SPLIT_FINDERS_H
#define ENGINE_SPLIT_FINDERS_H

#include <stdint.h>

#include "ccstruct/seg_records.h"
#include "wordrec/column_profile.h"

struct sdk_instance;

// A run of empty columns: centre, start and length, relative to the blob's
// left.
struct GAP_RUN {
  int32_t centre, start, length;
};

// Gaps of the counts over columns first .. end - 1; the first `keep` are
// recorded. A run still open at `end` counts only when `closing`, and then
// only while fewer than `keep` were found.
int32_t scan_gap_runs(const int32_t* count, int32_t first, int32_t end, bool closing, int32_t keep, GAP_RUN* runs);

// Arc sampling of one edge into a profile: each sample along the edge counts
// at its column when `band` takes its y.
typedef bool (*SAMPLE_BAND)(int32_t y, int32_t low, int32_t high);
void arc_sample_edge(COLUMN_PROFILE* profile, const EDGE_POINT* p, SAMPLE_BAND band, int32_t low, int32_t high);
bool sample_at_or_above(int32_t y, int32_t low, int32_t high);  // y >= low
bool sample_at_or_below(int32_t y, int32_t low, int32_t high);  // y <= high

// Column-profile finders on a blob of one outline: 1 with the split x, or 0.
uint8_t char_shape_test_13(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_18(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_19(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_22(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_24(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_26(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);

// Column-profile finders on a body with a separate piece (two outlines).
uint8_t char_shape_test_23(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_25(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_28(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_29(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);

// Line-crossing finders: test lines at fixed fractions of the box and long
// edges, no profile.
uint8_t char_shape_test_11(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_12(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_14(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_15(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_20(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_21(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);
uint8_t char_shape_test_30(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* split_x);

struct CHOP_SEAM;

// Crossing and stroke finders and whole-letter tests of 'M', 'm', 'N', 'w',
// 'W' and 'd'.
uint8_t char_shape_test_1(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height, uint8_t mode, int16_t* crossings);
uint8_t char_shape_test_2(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height);
uint8_t char_shape_test_3(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height);
uint8_t char_shape_test_4(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height);
uint8_t char_shape_test_5(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height);
uint8_t char_shape_test_6(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height, int32_t* count, int32_t* leftmost, int32_t* rightmost);
uint8_t char_shape_test_7(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height, int16_t* column);
uint8_t char_shape_test_8(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height, int16_t* column);
uint8_t char_shape_test_9(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                          int16_t height, int16_t* column);
uint8_t find_n_stroke_column(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height,
                             int16_t* column);
uint8_t find_m_stroke_column(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height,
                             int16_t* column);

// Gap-pattern finders of wide 'M'/'m' blobs with one half taller or a piece
// above, and the descender and wide-'w' finders.
uint8_t char_shape_test_35(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_37(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_38(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_39(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_44(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int32_t* column);
uint8_t char_shape_test_46(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
// Columns a .. b (relative, inclusive) whose count is 0; -1 for an empty
// range. Columns outside the profile count as empty.
int32_t zeros_between(const COLUMN_PROFILE& profile, int32_t a, int32_t b);

// Stroke-count finders of 'M' and 'm'.
uint8_t char_shape_test_41(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_42(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height);
uint8_t char_shape_test_43(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);

// Right-part finders of 'n', 'd' and 'W'.
uint8_t char_shape_test_50(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_51(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
uint8_t char_shape_test_52(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                           int16_t height, int16_t* column);
// Status 1 (found set with a column, maybe a seam) or the column seam
// builder's failure.
int char_shape_test_53(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, int16_t* column, CHOP_SEAM** seam, uint8_t* found);

// Seam-building finders: they insert cut points and hand back a finished
// seam of one or two splits. Status 1 (found set when a seam was made), or
// the failing insertion's or record's status.
struct CHOP_SEAM;
int char_shape_test_10(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
int char_shape_test_17(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
int char_shape_test_27(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
// Seam builders of tall blobs (and square '8' and '&').
int char_shape_test_31(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
int char_shape_test_32(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
int char_shape_test_33(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
int char_shape_test_34(sdk_instance* instance, CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, uint8_t* found, CHOP_SEAM** seam);
// The seam through the outline points nearest the targets (two or four x, y
// pairs): 1 with or without a seam, 2 when a record cannot be made.
int assemble_target_seam(sdk_instance* instance, CHOP_OUTLINE* first, const int32_t* targets, int32_t target_count,
                         uint8_t* found, CHOP_SEAM** seam);

#endif
