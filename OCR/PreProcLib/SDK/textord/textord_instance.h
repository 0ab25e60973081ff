// The engine instance's and the engine's share for text ordering: page
// image, side lists of components, size verdicts, the rectangles and zone
// that the engine wrapper sets, and the settings of component finding. Both
// records take these fields as their base, so they read as the instance's
// own.
#ifndef ENGINE_TEXTORD_INSTANCE_H
#define ENGINE_TEXTORD_INSTANCE_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"
#include "ccstruct/crack_edge.h"
#include "ccstruct/geometry.h"

class BITMAP_IMAGE;
struct BLOBNBOX;
struct OUTLINE_LIST;
struct POLY_BLOB;
struct TEXT_ROW;
struct sdk_instance;
struct CRACK_EDGE_ARENA;

// Rows counted from the top of the page (top < bottom).
struct ENGINE_RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct ZONE_VERTEX {
  int16_t x = 0;
  int16_t y = 0;
  int16_t step_x = 0;
  int16_t step_y = 0;
};

// Extent in y-up coordinates, top above bottom.
struct ZONE_POLYGON {
  int32_t vertex_count = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  ZONE_VERTEX* vertices = nullptr;
};

struct PROGRESS_RECORD {
  int16_t progress = 0;
  uint8_t alive = 0;
};

// A loop too long for a 16-bit step count.
typedef WIDE_CHAIN_OUTLINE LONG_CHAIN_OUTLINE;
typedef WIDE_CHAIN_OUTLINE_LIST LONG_CHAIN_OUTLINE_LIST;

// Horizontal zones around a row's baseline for the underline test: below it,
// the lower and upper halves of the x-height band, above it (zone 0 unused).
// Each bound is kept three times, as the stored record has it.
struct ZONE_BOUNDS {
  int16_t upper[3] = {0, 0, 0};
  int16_t lower[3] = {0, 0, 0};
};
struct ZONE_TABLE {
  ZONE_BOUNDS zones[5];
};

// A rule erased from the page: rows counted from the top (top < bottom).
struct RULE_BOX {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
// Grows by doubling; append answers 2 and keeps what it had when memory runs
// out.
struct RULE_BOX_ARRAY {
  RULE_BOX* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  RULE_BOX_ARRAY() = default;
  RULE_BOX_ARRAY(const RULE_BOX_ARRAY&) = delete;
  RULE_BOX_ARRAY& operator=(const RULE_BOX_ARRAY&) = delete;
  ~RULE_BOX_ARRAY() { clear(); }
  int append(const RULE_BOX& box);
  void clear();
};

// Cuts a blob box's outlines at a column: those left of it go to the left
// lists, the rest to the right ones; box null cuts what the right lists
// hold. The box given is deleted with its blobs. 1, or a failure status.
typedef int (*SPLIT_BLOB_AT_COLUMN)(sdk_instance* instance, BLOBNBOX* box, int32_t column, OUTLINE_LIST* left_polygons,
                                    OUTLINE_LIST* right_polygons, CHAIN_OUTLINE_LIST* left_outlines,
                                    CHAIN_OUTLINE_LIST* right_outlines, float tolerance);
// Word segmentation's cell-edge cut (textord/cell_edge_chop.h), the default.
int chop_blob_at_cell_edge(sdk_instance* instance, BLOBNBOX* box, int32_t chop_x, OUTLINE_LIST* left_polygons,
                           OUTLINE_LIST* right_polygons, CHAIN_OUTLINE_LIST* left_outlines,
                           CHAIN_OUTLINE_LIST* right_outlines, float tolerance);

// Word making of a page; the instance starts with word segmentation's
// make_words; null makes whole-page text ordering not available.
struct TEXT_BLOCK_LIST;
struct TO_TEXT_BLOCK_LIST;
typedef int (*MAKE_WORDS_HOOK)(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                               TO_TEXT_BLOCK_LIST* working, void* recogniser, float gradient);
// Word segmentation's word making of a page (textord/word_making.h), the
// default.
int make_words_of_page(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                       TO_TEXT_BLOCK_LIST* working, void* recogniser, float gradient);
// Word making of one fixed-pitch row; the instance starts with
// fixed_pitch_words (textord/fixed_pitch_words.h); null makes word making
// answer "not available" for a page with a fixed-pitch row.
typedef int (*FIXED_PITCH_WORDS_HOOK)(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);
int fixed_pitch_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);

// Sets the progress record's alive byte and, when given, its progress.
void report_alive(sdk_instance* instance, int16_t progress = -1);

struct TEXTORD_INSTANCE_FIELDS {
  TEXTORD_INSTANCE_FIELDS() = default;
  TEXTORD_INSTANCE_FIELDS(const TEXTORD_INSTANCE_FIELDS&) = delete;
  TEXTORD_INSTANCE_FIELDS& operator=(const TEXTORD_INSTANCE_FIELDS&) = delete;
  ~TEXTORD_INSTANCE_FIELDS();

  int32_t language_code = 2;  // 2 English
  int32_t cjk_mode = 0;
  int32_t recognition_mode = 0;  // 0 text, 1 MICR, 2 MRZ, 3 field data, 4 CMC7
  int32_t recognition_module_type = 0;
  BITMAP_IMAGE* page_image = nullptr;
  PROGRESS_RECORD* progress_record = nullptr;
  int32_t page_rejected = 0;

  // Outline extraction.
  CRACK_EDGE* crack_free_list = nullptr;
  CRACK_EDGE_ARENA* crack_arena = nullptr;  // the running scan's steps
  SLINK_ITERATOR* outline_sink = nullptr;
  int32_t loop_count = 0;
  bool analysis_mode = false;
  bool crack_scan_threads = false;  // the page's block scans may use the thread pool
  CHAIN_OUTLINE_LIST* outline_cache = nullptr;  // owned
  int32_t outline_cache_mode = 2;  // 0 scan and keep a copy, 1 reuse it, 2 scan only
  C_BLOB_LIST small_blobs;
  C_BLOB_LIST rejected_blobs;
  C_BLOB_LIST line_blobs;
  LONG_CHAIN_OUTLINE_LIST long_outlines;

  // Pre-filters, nesting and post-filters.
  ENGINE_RECT* ignore_rects = nullptr;  // present: the rectangle filter runs
  int32_t ignore_rect_count = 0;
  ENGINE_RECT* clear_rects = nullptr;
  int32_t clear_rect_count = 0;
  int32_t outline_total = 0;
  int32_t outline_cleared_count = 0;
  bool keep_frame_outlines = true;
  int32_t noise_filter_mode = 0;
  int32_t border_reject_mode = 0;
  ZONE_POLYGON* zone_polygon = nullptr;
  ENGINE_RECT* erased_rects = nullptr;  // (a, b, c, d) as the cache check reads them
  int32_t erased_rect_count = 0;

  // Size verdicts.
  float image_scale_x = 1.0f;
  float image_scale_y = 1.0f;
  float size_scale = 1.0f;
  bool size_statistics = true;
  int32_t small_text_height = 13;
  int32_t min_text_height = 6;
  int32_t speck_check_mode = 0;
  int32_t speck_page_verdict = 0;
  double text_size_hint = 1.0;
  float resolution_scale_x = 1.0f;
  float resolution_scale_y = 1.0f;
  int32_t blobs_per_size_cell = 8;
  float size_quantile = 0.7f;
  int32_t large_size_median = 40;
  int32_t large_size_quantile = 50;

  // Size classes.
  ENGINE_RECT* exclusion_rects = nullptr;
  int32_t exclusion_rect_count = 0;
  int32_t blob_count_total = 0;
  int32_t blob_count_excluded = 0;

  // Page analysis.
  BOX16 analysis_box;

  // Rows, gradient, baselines and x-heights.
  float partition_drift = 0;       // running state of the older baseline fitter
  float partition_last_delta = 0;
  // Shape comparison of two small blobs (rating: lower is more alike) until
  // the classifier provides one; absent, repeated runs go by spacing alone.
  int (*compare_blobs)(void* recogniser, sdk_instance* instance, POLY_BLOB* a, TEXT_ROW* row_a, POLY_BLOB* b,
                       TEXT_ROW* row_b, float* rating) = nullptr;

  // Underlines, rules and page rows.
  ZONE_TABLE zone_table;
  RULE_BOX_ARRAY erased_rule_boxes;
  // The blob chopper of word segmentation; null makes underline
  // restoration not available.
  SPLIT_BLOB_AT_COLUMN split_blob_at_column = &chop_blob_at_cell_edge;
  uint8_t check_page_kind = 1;
  int32_t stroke_check = 0;
  int32_t page_reject_mode = 0;
  uint8_t many_loops_per_row = 0;  // page properties of an analysis run
  uint8_t many_joins_per_row = 0;

  // Tidying finished rows.
  int32_t simple_transition_limit = 16;  // 32 for East Asian data
  uint8_t zone_request = 0;               // working on a caller's zone list
  MAKE_WORDS_HOOK make_words_hook = &make_words_of_page;
  FIXED_PITCH_WORDS_HOOK fixed_pitch_words_hook = &fixed_pitch_words;

  // Word spacing: the last word-break decision was a sure space.
  uint8_t prev_gap_was_space = 0;
  // Word making: the instance reads a text zone with a character filter
  // (bit 0 or 5 of the filter set, and not every class).
  uint8_t character_filter_flag = 0;

  // Set-aside blob boxes of outline extraction (owning: their outline and
  // polygonal blobs go with them); shared out to the blocks in progress of
  // a zone and gathered back.
  BLOBNBOX_LIST set_aside_blob_boxes;
};

struct TEXTORD_ENGINE_SETTINGS {
  int32_t max_crack_loop_length = 16000;
  int32_t max_child_count = 45;
  int32_t grandchild_weight = 10;
  double parent_fill_fraction = 0.875;
  double child_fill_fraction = 0.5;
  bool strict_child_test = false;
  int32_t min_tested_child_height = 12;
  int32_t child_perimeter_ratio = 40;
  bool two_stage_size_filter = true;
  int32_t min_blob_height = 7;
  double solid_area_fraction = 0.7;
  double row_size_quantile = 0.75;
  double tall_height_quantile = 0.9;
  double max_width_factor = 8.0;
  double small_height_percentile = 20.0;
  double large_height_percentile = 95.0;
  double descender_fraction = 0.25;
  double xheight_fraction = 0.5;
  double ascender_fraction = 0.25;
  double row_size_factor = 1.25;
  double blob_size_factor = 1.3;
  bool rightward_steps_subtract = true;

  // Rows, gradient, baselines and x-heights.
  int32_t gradient_min_row_blobs = 4;
  bool gradient_weighted_rows = true;
  double gradient_quantile = 0.5;
  double spacing_spread_fraction = 0.2;
  int32_t min_xheight = 10;
  bool heights_from_baseline_spline = true;
  double floating_height_ratio = 0.75;
  double uniform_height_ratio = 1.2;
  double max_ascender_ratio = 1.7;
  double xheight_peak_fraction = 0.4;
  double ascender_peak_fraction = 0.15;
  double descender_evidence_fraction = 0.08;
  double min_descender_fraction = 0.15;
  double max_descender_fraction = 0.6;
  double row_xheight_tolerance = 0.1;
  double chop_pitch_factor = 1.5;
  double fit_error_weight = 3.0;
  bool refit_free_line = false;
  bool single_segment_baseline = true;
  bool quadratic_baseline_segments = false;
  bool use_old_baseline_fitter = true;
  int32_t baseline_min_segment_blobs = 8;
  int32_t baseline_window = 6;
  double baseline_bump_fraction = 0.02;
  double quadratic_x_limit_fraction = 0.1;
  double projection_threshold_fraction = 0.4;
  bool row_offset_extrapolation = true;
  int32_t first_row_smoothing_base = 1;
  int32_t row_smoothing_base = 2;
  double row_smoothing_per_row = 0.01;
  double row_outside_fraction = 0.5;
  bool poor_overlap_required = true;
  int16_t strip_origin_shift = 32;
  bool strip_origin_shift_on = false;
  double row_band_scale = 1.0;
  bool line_spacing_first = true;
  double xheight_floor_fraction = 0.25;
  int32_t min_repeat_run = 4;
  double repeat_match_limit = 6.0;
  double repeat_spacing_tolerance = 0.2;
  double repeat_kern_fraction = 0.2;
  double repeat_space_fraction = 0.6;
  double partition_jump_fraction = 0.15;
  int32_t max_skipped_run = 10;
  double square_tolerance = 1.26;
  bool keep_row_baseline = true;
  bool split_stepped_splines = true;
  bool refine_partitions = true;
  int32_t min_segment_points = 6;
  bool xheight_from_partitions = false;
  bool xheight_in_baseline_fitter = false;
  bool modal_xheight_weighting = false;
  bool block_xheight_majority = true;
  double xheight_min_fraction = 0.4;

  // Underlines, rules and page rows.
  double underline_width_fraction = 0.5;
  int32_t zone_count = 4;  // zones 1 .. zone_count take part; at most 4
  double rule_blob_min_width = 1.75;  // times the row size
  bool underline_test_on_outlines = true;
  int32_t crowded_neighbour_limit = 4;
  bool small_row_blob_cleanup = false;
  bool restore_underlines = false;
  bool row_refinement_off = false;
  double underline_band_offset = 0.1;  // x-heights above the baseline
  int32_t chop_error_margin = 2;
  // Cell-edge chopping of fixed-pitch rows: the cut tolerance (pixels, plus
  // half a pixel) and how near a corner must be to the edge to be the cut.
  int32_t chop_tolerance = 2;
  double chop_snap_distance = 0.5;

  // Tidying finished rows: junk rows, flat baselines, word noise.
  double small_piece_fraction = 0.5;
  int32_t transition_step_divisor = 10;
  double ring_height_tolerance = 0.2;
  double ring_width_tolerance = 0.4;
  int32_t min_ring_count = 1;
  double junk_score_ratio = 6.0;
  double flat_baseline_tolerance = 0.0;  // negative: no flat baselines at all
  double flat_baseline_min_height = 9.99;
  bool skip_word_noise_cleanup = false;
  double noise_score_ratio = 2.0;
  bool junk_row_removal = true;
  bool word_noise_cleanup = true;

  // Word spacing: blob and gap measures (in row x-heights).
  double gap_map_big_gap_xheights = 1.75;
  double narrow_blob_xheights = 0.3;
  double narrow_aspect_ratio = 0.48;
  double wide_blob_xheights = 0.52;
  double very_big_gap_xheights = 3.5;
  double large_kerning_xheights = 0.19;
  double fuzzy_space_fraction = 0.83;
  double fuzzy_space_context_factor = 0.75;
  double kern_gap_factor_1 = 2.0;
  double kern_gap_factor_2 = 1.3;
  double kern_gap_factor_3 = 2.5;
  // Word spacing: block and row statistics.
  int32_t space_median_samples = 3;
  int32_t kern_median_samples = 10;
  int32_t few_gap_samples = 40;
  int32_t short_row_gaps = 20;
  double init_guess_kern_mult = 2.2;
  double init_guess_xheight_mult = 0.28;
  double certain_space_xheights = 0.72;
  double likely_space_xheights = 0.5;
  double enough_small_gaps = 0.65;
  double min_space_xheights = 0.6;
  double min_sane_kern_space = 1.5;
  double min_space_kern_gap_xheights = 0.2;
  double max_sane_kern_threshold = 5.0;
  double table_kern_space_ratio = 2.25;
  double table_xheight_space_ratio = 0.33;
  double min_space_fraction = 0.5;
  double min_space_kern_ratio = 3.0;
  double max_nonspace_fraction = 0.5;
  double repeat_space_factor = 1.6;
  // Pitch: row gap clusters and the first pitch estimate.
  double gap_smooth_xheights = 0.05;
  double gap_cluster_lower_xheights = 0.5;
  double gap_cluster_upper_xheights = 0.15;
  double space_kern_ratio = 2.0;
  double kern_gap_xheights = 0.25;
  double prop_space_min_xheights = 0.3;
  double fp_space_min_xheights = 0.75;
  double fp_space_max_excess = 0.6;
  double gap_pitch_spread_ratio = 1.5;
  double pitch_spread_max_xheights = 0.2;
  double pitch_max_xheights = 3.5;
  // Pitch: cut search of pitch synchronisation.
  double sync_blank_reach = 0.75;
  double sync_symmetry_weight = 1.0;
  // Pitch: pitch search and character cells.
  double sync_ink_scale_xheights = 0.2;
  int32_t pitch_search_steps = 2;
  // Pitch: settlement of each row against the page's votes.
  double pitch_max_gap_xheights = 4.0;
  int32_t pitch_vote_weight = 5;
  double row_height_tolerance = 0.08;
  int32_t min_corrected_pitch = 10;
  // Pitch: the decision for blocks and rows.
  double block_min_space_xheights = 0.6;
  double block_max_nonspace_xheights = 0.2;
  int32_t close_blob_gap = 3;
  double fixed_sync_spread = 0.016;
  double fixed_side_sync_spread = 0.04;
  double weak_prop_sync_spread = 0.09;
};

#endif
