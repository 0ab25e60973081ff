// Pitch synchronisation: a chain of cuts about one pitch apart through a
// row's projection, on blank columns where possible, found by a dynamic
// programme over the candidate cut positions.
#ifndef ENGINE_PITCH_SYNC_H
#define ENGINE_PITCH_SYNC_H

#include <stdint.h>

#include <memory>

#include "ccutil/link_lists.h"

struct sdk_instance;
class HISTOGRAM;

struct CUT_CANDIDATE {
  uint8_t faked = 0;     // through ink with no blank near
  uint8_t terminal = 0;  // a scored end; never a predecessor
  int16_t fake_count = 32767;  // 32767: no chain reaches here
  int16_t cut_count = 0;
  int16_t mid_cuts = 0;
  int32_t x = 0;
  CUT_CANDIDATE* pred = nullptr;
  double pitch_sum = 0;
  double sq_sum = 0;
  double cost = 3.4028234663852886e38;

  void init_start(int32_t position, int16_t offset);
};

struct FPSEGPT : SLINK {
  int32_t x = 0;
  uint8_t faked = 0;
  uint8_t terminal = 0;
  int16_t fake_count = 0;
  int16_t mid_cuts = 0;
  double pitch_sum = 0;
  double sq_sum = 0;
  double cost = 0;

  void from_candidate(const CUT_CANDIDATE& c);
  static void destroyer(SLINK* segment);
};

struct FPSEGPT_LIST : SLINK_LIST {
  FPSEGPT_LIST() = default;
  ~FPSEGPT_LIST() { clear(); }
  void clear() { internal_clear(&FPSEGPT::destroyer); }
};

class SEARCH_COLUMNS;

// A row's projection columns looked up once for the searches at several
// pitches of one row: values and blankness around the row's inked stretch.
// Filled by prepare_sync_columns; the projection must not change while the
// columns are in use.
struct SYNC_COLUMNS {
  SYNC_COLUMNS();
  ~SYNC_COLUMNS();
  SYNC_COLUMNS(const SYNC_COLUMNS&) = delete;
  SYNC_COLUMNS& operator=(const SYNC_COLUMNS&) = delete;
  const HISTOGRAM* projection = nullptr;
  std::unique_ptr<SEARCH_COLUMNS> columns;
};

// Cut positions of a search, ascending: what the character cells need,
// without a segment record per cut. The buffer is kept for the next search.
struct SYNC_CUTS {
  std::unique_ptr<int32_t[]> x;
  int32_t count = 0;
  int32_t capacity = 0;
};

// The chosen cuts, ascending, in segments (empty on entry); occupied: the
// cells holding ink. 1, 2, -13. No chain (an empty row) leaves the list
// empty with occupied 0 and deviation 0.
int pitch_sync_row(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                   float ink_scale, int32_t left, int32_t right, int16_t* occupied, FPSEGPT_LIST* segments,
                   double* deviation);
// The same cuts as positions only (cuts emptied first). shared: columns
// prepared for the same projection and ends, or null.
int pitch_sync_row_cuts(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                        float ink_scale, int32_t left, int32_t right, int16_t* occupied, SYNC_CUTS* cuts,
                        double* deviation, const SYNC_COLUMNS* shared);
// Columns for the row searches of pitch_sync_row_cuts between left and right
// at pitches up to most_pitch. 1, 2 (out of memory), -13.
int prepare_sync_columns(const HISTOGRAM* projection, int32_t left, int32_t right, int32_t most_pitch,
                         SYNC_COLUMNS* columns);
int pitch_sync_search(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                      int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                      FPSEGPT_LIST* segments, double* deviation);
// The same search built for every x86-64 processor; pitch_sync_search uses
// a build with the popcnt and BMI2 instructions where the processor has
// them. Both give the same cuts.
int pitch_sync_search_portable(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level,
                               int32_t pitch, int32_t pitch_error, float ink_scale, const HISTOGRAM* projection,
                               int16_t* occupied, FPSEGPT_LIST* segments, double* deviation);

#endif
