/*
 * Looks for columns at which a wide blob can be cut and replaces it in its word by the pieces,
 * left to right. split_wide_blob measures the widest outline column by column, gathers candidates
 * from thin places and from valleys beside overlapping outlines, and thins them out by margins and
 * distances. measure_blob_profile can override those cuts when the outline shows four even legs.
 * cut_blob then walks the outline once, shares its steps among the pieces and closes them into new
 * outlines. The stages share the arrays in Columns, indexed from the left edge of the widest
 * outline, so the order in which they are filled and cleared decides the result.
 */
#include "ccmain/wide_blob_split.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "cutil/engine_qsort.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kFieldDataKind = 3;
constexpr int32_t kLegColumns = 750;
constexpr int32_t kStoredArrivals = 8;
constexpr int32_t kStoredGaps = 6;

struct STROKE_GAP {
  int32_t first;
  int32_t end;
  int32_t middle;
  uint8_t top;  // 0 a gap below the middle row, 1 above it
};

// The right edge lies outside the box: one from 3 to 7 is 4 columns wide, 3 to 6.
int32_t box_w(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t box_h(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

// The ink column of a step of an anticlockwise outline (ink on the left of
// the walk): steps right and down have it at x, steps left and up at x - 1.
int32_t ink_column(ICOORD at, int code) { return (code == 2 || code == 1) ? at.x : at.x - 1; }

// Working columns of the widest outline.
struct Columns {
  int32_t width = 0;
  int32_t* low = nullptr;
  int32_t* high = nullptr;
  int32_t* extent = nullptr;
  int32_t* smoothed = nullptr;
  int32_t* coverage = nullptr;
  uint8_t* inked = nullptr;
  uint8_t* thin = nullptr;
  uint8_t* valley = nullptr;
  uint8_t* smooth_valley = nullptr;
  uint8_t* thin_min = nullptr;
  uint8_t* overlap = nullptr;
  uint8_t* cut = nullptr;
  uint8_t* run_cut = nullptr;
  // Also right after allocate has failed halfway, since a pointer that got no memory is null and
  // free ignores it.
  ~Columns() {
    free(low);
    free(high);
    free(extent);
    free(smoothed);
    free(coverage);
    free(inked);
    free(thin);
    free(valley);
    free(smooth_valley);
    free(thin_min);
    free(overlap);
    free(cut);
    free(run_cut);
  }
  // The zeros from calloc matter, because coverage and the flags are added to or read without
  // being set first. Call it once per object, as it overwrites the pointers.
  bool allocate(int32_t w) {
    width = w;
    size_t n = static_cast<size_t>(w > 0 ? w : 1);
    low = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    high = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    extent = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    smoothed = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    coverage = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    uint8_t** flags[] = {&inked, &thin, &valley, &smooth_valley, &thin_min, &overlap, &cut, &run_cut};
    bool ok = low && high && extent && smoothed && coverage;
    for (uint8_t** f : flags) {
      *f = static_cast<uint8_t*>(calloc(n, 1));
      ok = ok && *f;
    }
    return ok;
  }
};

void add_overlap(const BOX16& box, int32_t* coverage, int32_t origin, int32_t width) {
  int32_t from = box.left - origin, to = box.right - origin;
  if (from < 0) from = 0;
  if (to > width) to = width;
  for (int32_t c = from; c < to; ++c) ++coverage[c];
}

// Marks valleys of the values: a stretch of inked columns of one value with
// a greater value on both sides.
void mark_valleys(const int32_t* values, const uint8_t* inked, int32_t width, uint8_t* flags) {
  int32_t c = 0;
  while (c < width) {
    if (!inked[c]) {
      ++c;
      continue;
    }
    int32_t end = c;
    while (end + 1 < width && inked[end + 1] && values[end + 1] == values[c]) ++end;
    // Values 5 3 3 4 flag the two middle columns. An edge or a column without ink does not count
    // as a greater value, so 5 3 3 at the right end flags none.
    bool before = c > 0 && inked[c - 1] && values[c - 1] > values[c];
    bool after = end + 1 < width && inked[end + 1] && values[end + 1] > values[c];
    if (before && after)
      for (int32_t k = c; k <= end; ++k) flags[k] = 1;
    c = end + 1;
  }
}

int32_t count_flags(const uint8_t* flags, int32_t from, int32_t to) {
  int32_t n = 0;
  for (int32_t c = from < 0 ? 0 : from; c < to; ++c) n += flags[c] ? 1 : 0;
  return n;
}

void clear_range(uint8_t* flags, int32_t from, int32_t to, int32_t width) {
  if (from < 0) from = 0;
  if (to > width) to = width;
  for (int32_t c = from; c < to; ++c) flags[c] = 0;
}

// Twice the distance, which keeps half columns exact: in a width of 9, column 4 gives 1 and column
// 6 gives 3.
int32_t distance_to_middle(int32_t c, int32_t width) { return abs(2 * c - width); }

// One piece of the cut outline: its path so far.
struct Piece {
  uint8_t* dirs = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool started = false;
  ICOORD start, end;
  ~Piece() { free(dirs); }
  bool push(int code) {
    if (count == capacity) {
      int32_t grown = capacity ? capacity * 2 : 64;
      uint8_t* bigger = static_cast<uint8_t*>(realloc(dirs, static_cast<size_t>(grown)));
      // When realloc fails the old path still belongs to the piece and is freed by its destructor.
      if (!bigger) return false;
      dirs = bigger;
      capacity = grown;
    }
    dirs[count++] = static_cast<uint8_t>(code * 32);
    ICOORD v = kChainSteps[code];
    end = ICOORD(static_cast<int16_t>(end.x + v.x), static_cast<int16_t>(end.y + v.y));
    return true;
  }
  // Unit steps from the path's end to the point: along the cut line first.
  bool join_to(ICOORD to) {
    while (end.y != to.y)
      if (!push(end.y < to.y ? 3 : 1)) return false;
    while (end.x != to.x)
      if (!push(end.x < to.x ? 2 : 0)) return false;
    return true;
  }
};

// The cuts must be in ascending order. A column equal to a cut belongs to the piece on its right:
// with cuts at 10 and 25, column 9 is in piece 0, 10 in piece 1 and 25 in piece 2.
int32_t piece_of(int32_t column, const int32_t* cuts, int32_t cut_count) {
  int32_t k = 0;
  while (k < cut_count && column >= cuts[k]) ++k;
  return k;
}

// Cuts the widest outline at the columns and replaces the blob in the word
// by the pieces. 1, 2 (word unchanged) or 18.
int cut_blob(WERD* source, int32_t index, C_BLOB* blob, CHAIN_OUTLINE* widest, const uint8_t* cut_flags,
             int32_t width) {
  int32_t cut_count = count_flags(cut_flags, 0, width);
  if (cut_count == 0) return 1;
  int32_t* cuts = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(cut_count)));
  Piece* pieces = new (std::nothrow) Piece[static_cast<size_t>(cut_count) + 1];
  if (!cuts || !pieces) {
    free(cuts);
    delete[] pieces;
    return ENGINE_NO_MEMORY;
  }
  for (int32_t c = 0, k = 0; c < width; ++c)
    if (cut_flags[c]) cuts[k++] = c;
  int32_t origin = widest->box.left;
  int32_t pieces_n = cut_count + 1;
  bool ok = true;
  ICOORD at = widest->start;
  for (int32_t i = 0; ok && i < widest->stepcount; ++i) {
    int code = widest->step_code(static_cast<int16_t>(i));
    // A step goes to the piece that holds its ink column. When the walk returns to a piece after
    // visiting others, join_to first draws the cut edge from the point where it left.
    Piece& p = pieces[piece_of(ink_column(at, code) - origin, cuts, cut_count)];
    if (!p.started) {
      p.started = true;
      p.start = p.end = at;
    } else if (!(p.end == at)) {
      ok = p.join_to(at);
    }
    ok = ok && p.push(code);
    ICOORD v = kChainSteps[code];
    at = ICOORD(static_cast<int16_t>(at.x + v.x), static_cast<int16_t>(at.y + v.y));
  }
  CHAIN_OUTLINE_LIST* lists = ok ? new (std::nothrow) CHAIN_OUTLINE_LIST[static_cast<size_t>(pieces_n)] : nullptr;
  int status = ok && lists ? 1 : ENGINE_NO_MEMORY;
  // The new outlines are built before the word or the old outlines are touched, so a failure in
  // this loop can still be abandoned.
  for (int32_t k = 0; status == 1 && k < pieces_n; ++k) {
    Piece& p = pieces[k];
    if (!p.started) continue;
    if (!p.join_to(p.start)) {
      status = ENGINE_NO_MEMORY;
      break;
    }
    // from_directions takes the step count as a 16 bit number, and the joins add steps to those of
    // the outline itself.
    if (p.count > 32767) {
      status = VK_ERR_INVALID_PARAMETER;
      break;
    }
    CHAIN_OUTLINE* outline = new (std::nothrow) CHAIN_OUTLINE;
    if (!outline) {
      status = ENGINE_NO_MEMORY;
      break;
    }
    int made = outline->from_directions(p.start, p.dirs, static_cast<int16_t>(p.count));
    if (made == 1) {
      lists[k].append_element(outline);
    } else {
      // A piece that does not close into an outline: the blob stays whole.
      CHAIN_OUTLINE::destroyer(outline);
      status = made == ENGINE_NO_MEMORY ? made : VK_ERR_INVALID_PARAMETER;
    }
  }
  delete[] pieces;
  if (status != 1) {
    delete[] lists;
    free(cuts);
    return status == ENGINE_NO_MEMORY ? status : 1;
  }
  // Every piece has its outline: the other outlines follow their middles.
  SLINK_LIST others;
  while (!widest->children.is_empty()) others.append_element(list_unlink_at(&widest->children, 0));
  // widest is in this list too. It is unlinked here but kept out of others, and destroyed once its
  // children have been moved away.
  while (!blob->outlines.is_empty()) {
    SLINK* o = list_unlink_at(&blob->outlines, 0);
    if (o != widest) others.append_element(o);
  }
  while (!others.is_empty()) {
    CHAIN_OUTLINE* o = static_cast<CHAIN_OUTLINE*>(list_unlink_at(&others, 0));
    int32_t middle = (o->box.left + o->box.right) / 2;
    if (middle < origin) {
      CHAIN_OUTLINE::destroyer(o);
      continue;
    }
    // An outline goes whole to one piece even if a cut column crosses its box. With an origin of
    // 100 and one cut at 10, a middle of 112 is column 12 and goes to piece 1.
    lists[piece_of(middle - origin, cuts, cut_count)].append_element(o);
  }
  CHAIN_OUTLINE::destroyer(widest);
  free(cuts);
  // The pieces replace the blob at its place, left to right.
  int32_t at_index = index;
  // The blob is out of the list but must live on until the loop below has read its scales.
  list_unlink_at(&source->blobs, index);
  for (int32_t k = 0; k < pieces_n; ++k) {
    if (lists[k].is_empty()) continue;
    C_BLOB* piece = new (std::nothrow) C_BLOB(&lists[k], blob->x_scale, blob->y_scale);
    if (!piece) {
      status = ENGINE_NO_MEMORY;
      continue;  // its outlines go with the lists
    }
    // Outlines still in the list were not taken over by the new blob, which is reported as 18.
    if (!lists[k].is_empty()) status = 18;
    list_insert_at(&source->blobs, at_index++, piece);
  }
  delete[] lists;
  C_BLOB::destroyer(blob);
  return status;
}

}  // namespace

// Ascending order by comparison; a subtraction could overflow for values far apart.
int compare_ints(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_stroke_candidates(const void* a, const void* b) {
  int32_t x = static_cast<const STROKE_GAP*>(a)->middle, y = static_cast<const STROKE_GAP*>(b)->middle;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Adds to the counts already in coverage and descends through the children, so a column under two
// nested boxes gains 2. The test for an empty list ends the descent and is needed before the
// circular loop, which uses the first element before it tests anything.
int mark_outline_columns(const CHAIN_OUTLINE_LIST* outlines, int32_t* coverage, const CHAIN_OUTLINE* widest,
                         int32_t origin) {
  if (!outlines || !coverage || !widest || outlines->is_empty()) return 1;
  int32_t width = box_w(widest->box);
  const SLINK* first = outlines->first();
  const SLINK* p = first;
  do {
    const CHAIN_OUTLINE* o = static_cast<const CHAIN_OUTLINE*>(p);
    add_overlap(o->box, coverage, origin, width);
    mark_outline_columns(&o->children, coverage, widest, origin);
    p = p->next;
  } while (p != first);
  return 1;
}

// Looks for four upright legs: the first outline must arrive at the middle row eight times and
// have level ends and legs of like width. cuts is indexed from that outline's left edge, so the
// caller uses this for a blob of one outline. If no pattern fits, cuts stays unchanged and found
// is false.
int measure_blob_profile(const C_BLOB* blob, BOX16 box, uint8_t* cuts, int32_t length, bool* found) {
  if (found) *found = false;
  if (!blob || blob->outlines.is_empty() || !cuts || !found) return 1;
  const CHAIN_OUTLINE* o = blob->outlines.first_outline();
  if (o->stepcount <= 0) return 1;
  int32_t wb = box_w(box), hb = box_h(box);
  int32_t mid = (o->box.bottom + o->box.top) / 2;
  int32_t arrivals[kStoredArrivals];
  int32_t arrival_count = 0;
  static_assert(kLegColumns > 0, "");
  int32_t* below = static_cast<int32_t*>(calloc(kLegColumns, sizeof(int32_t)));
  int32_t* above = static_cast<int32_t*>(calloc(kLegColumns, sizeof(int32_t)));
  if (!below || !above) {
    free(below);
    free(above);
    return 1;
  }
  int32_t lows[3] = {32767, 32767, 32767}, highs[3] = {-32768, -32768, -32768};
  // The point before the start closes the loop: it decides whether the
  // start is an arrival.
  ICOORD at = o->start;
  ICOORD before_start = o->start;
  {
    ICOORD v = kChainSteps[o->step_code(static_cast<int16_t>(o->stepcount - 1))];
    before_start = ICOORD(static_cast<int16_t>(o->start.x - v.x), static_cast<int16_t>(o->start.y - v.y));
  }
  bool was_on = before_start.y == mid;
  for (int16_t i = 0; i < o->stepcount; ++i) {
    int32_t column = at.x - o->box.left;
    bool on = at.y == mid;
    // A stretch of points along the middle row counts as one arrival. Arrivals after the eighth
    // are counted but not stored, so nine or more fail the test for legs.
    if (on && !was_on) {
      if (arrival_count < kStoredArrivals) arrivals[arrival_count] = column;
      ++arrival_count;
    }
    was_on = on;
    if (column >= 0 && column < kLegColumns) ++(at.y < mid ? below : above)[column];
    int third = column < wb / 3 ? 0 : (column < 2 * wb / 3 ? 1 : 2);
    if (at.y < lows[third]) lows[third] = at.y;
    if (at.y > highs[third]) highs[third] = at.y;
    ICOORD v = kChainSteps[o->step_code(i)];
    at = ICOORD(static_cast<int16_t>(at.x + v.x), static_cast<int16_t>(at.y + v.y));
  }
  // For a height of 40 the lowest and highest points of the three thirds may differ by 4; below a
  // height of 10 they must agree exactly.
  int32_t tolerance = hb / 10;
  bool legs = arrival_count == kStoredArrivals;
  for (int a = 0; legs && a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (abs(lows[a] - lows[b]) > tolerance || abs(highs[a] - highs[b]) > tolerance) legs = false;
  if (legs) {
    engine_qsort(arrivals, kStoredArrivals, sizeof(int32_t), compare_ints);
    int32_t widths[4];
    // After sorting, neighbours pair up as the two edges of a leg: 5 12 20 27 gives two widths of
    // 7.
    for (int k = 0; k < 4; ++k) widths[k] = arrivals[2 * k + 1] - arrivals[2 * k];
    int32_t limit = tolerance == 0 ? 0 : 2;
    for (int a = 0; legs && a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        if (abs(widths[a] - widths[b]) > limit) legs = false;
  }
  STROKE_GAP gaps[kStoredGaps];
  int32_t gap_count = 0;
  if (legs) {
    // The outer tenths are left out: for a width of 100 the columns 11 to 89 are examined, and
    // column 90 just closes a run that is still open.
    int32_t from = wb / 10 + 1, to = 9 * wb / 10;
    if (to > kLegColumns) to = kLegColumns;
    for (int kind = 0; kind < 2; ++kind) {
      const int32_t* counts = kind == 0 ? below : above;
      int32_t open = -1;
      for (int32_t c = from; c <= to; ++c) {
        bool empty = c < to && counts[c] == 0;
        if (empty && open < 0) open = c;
        if (!empty && open >= 0) {
          if (gap_count < kStoredGaps)
            gaps[gap_count] = STROKE_GAP{open, c - 1, (open + c - 1) / 2, static_cast<uint8_t>(kind)};
          ++gap_count;
          open = -1;
        }
      }
    }
  }
  if (legs && gap_count == 3) {
    engine_qsort(gaps, 3, sizeof(STROKE_GAP), compare_stroke_candidates);
    int pattern = gaps[0].top * 4 + gaps[1].top * 2 + gaps[2].top;  // B = 0, T = 1, left first
    if (pattern == 0) {  // B B B
      // A cut already lying between the middle of the first gap and the left edge of the second
      // leg is accepted and the cuts are kept. Otherwise a single cut is set halfway, so 30 and 40
      // give 35.
      int32_t from = gaps[0].middle, to = arrivals[2];
      bool any = false;
      for (int32_t c = from < 0 ? 0 : from; c < to && c < length; ++c) any = any || cuts[c];
      if (!any) {
        memset(cuts, 0, static_cast<size_t>(length));
        int32_t at_col = (from + to) / 2;
        if (at_col >= 0 && at_col < length) cuts[at_col] = 1;
      }
      *found = true;
    } else if (pattern == 2 || pattern == 3 || pattern == 4 || pattern == 5) {  // BTB BTT TBB TBT
      // In these four patterns the first two gaps open to opposite sides, and the single cut goes
      // to the middle of the second gap. The remaining patterns leave the cuts alone.
      memset(cuts, 0, static_cast<size_t>(length));
      if (gaps[1].middle >= 0 && gaps[1].middle < length) cuts[gaps[1].middle] = 1;
      *found = true;
    }
  }
  free(below);
  free(above);
  return 1;
}

// Returns 1 both when the blob stays whole and when it was cut, so the result alone does not tell
// them apart. After a cut the blob has been destroyed and the caller's pointer must not be used
// again.
int split_wide_blob(Classifier* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                    const TEXT_BLOCK* block, C_BLOB* blob) {
  (void)recogniser;
  (void)row;
  (void)block;
  if (!instance || !word || !word->source_word || !blob) return 1;
  WERD* source = word->source_word;
  if (source->polygonal()) return 1;
  int32_t index = -1;
  // cut_blob replaces the blob by its position, so one that is not in this word is left alone.
  for (int32_t i = 0, n = source->blobs.length(); i < n; ++i)
    if (list_element_at(&source->blobs, i) == blob) {
      index = i;
      break;
    }
  if (index < 0 || blob->outlines.is_empty()) return 1;
  const bool field = sdk_get_recognition_mode(instance) == kFieldDataKind;
  const bool smoothed_profile = instance->recognition_image_type == 1;

  // The widest outline: the first of the largest box width.
  CHAIN_OUTLINE* widest = nullptr;
  int32_t outline_count = 0;
  {
    SLINK* first = blob->outlines.first();
    SLINK* p = first;
    do {
      CHAIN_OUTLINE* o = static_cast<CHAIN_OUTLINE*>(p);
      if (!widest || box_w(o->box) > box_w(widest->box)) widest = o;
      ++outline_count;
      p = p->next;
    } while (p != first);
  }
  const int32_t W = box_w(widest->box), H = box_h(widest->box);
  if (W <= 0 || H <= 0) return 1;
  const BOX16 B = blob->bounding_box();
  const int32_t Bw = box_w(B), Bh = box_h(B);
  const int32_t origin = widest->box.left, bottom = widest->box.bottom, top = widest->box.top;
  const int32_t middle_row = (bottom + top) / 2;
  const bool nested = !widest->children.is_empty();
  // For a height of 40 this means widths from 51 to 99. The limit of 699 keeps the columns within
  // the kLegColumns counters of measure_blob_profile.
  const bool leg_window = outline_count == 1 && !nested && Bw <= 699 && 1.25 * Bh < Bw && Bw < 2.5 * Bh;

  Columns col;
  if (!col.allocate(W)) return ENGINE_NO_MEMORY;
  for (int32_t c = 0; c < W; ++c) {
    col.low[c] = 32767;
    col.high[c] = -32768;
  }
  {
    ICOORD at = widest->start;
    for (int16_t i = 0; i < widest->stepcount; ++i) {
      int code = widest->step_code(i);
      // Horizontal steps are the upper and lower edges of the ink in a column, so they alone give
      // its extent. Children are not walked, so a hole does not make a column thinner.
      if (code == 0 || code == 2) {
        int32_t c = (code == 2 ? at.x : at.x - 1) - origin;
        if (c >= 0 && c < W) {
          if (at.y < col.low[c]) col.low[c] = at.y;
          if (at.y > col.high[c]) col.high[c] = at.y;
          col.inked[c] = 1;
        }
      }
      ICOORD v = kChainSteps[code];
      at = ICOORD(static_cast<int16_t>(at.x + v.x), static_cast<int16_t>(at.y + v.y));
    }
    for (int32_t c = 0; c < W; ++c) col.extent[c] = col.inked[c] ? col.high[c] - col.low[c] : 0;
  }

  // Four full-height strokes joined only by thin parts.
  if (outline_count == 1) {
    // For a height of 40 a stroke column needs an extent of 34. A fifth run is counted but not
    // stored, so it rules this case out.
    int32_t tall = (85 * H) / 100;
    int32_t runs[4][2];
    int32_t run_count = 0;
    for (int32_t c = 0; c < W;) {
      if (col.extent[c] < tall || !col.inked[c]) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end + 1 < W && col.inked[end + 1] && col.extent[end + 1] >= tall) ++end;
      if (run_count < 4) {
        runs[run_count][0] = c;
        runs[run_count][1] = end;
      }
      ++run_count;
      c = end + 1;
    }
    // The first run's centre left of W/4, the last one's right of 3W/4.
    if (run_count == 4 && 2 * (runs[0][0] + runs[0][1]) < W && 2 * (runs[3][0] + runs[3][1]) > 3 * W) {
      int32_t bridges = 0;
      for (int k = 0; k < 3; ++k)
        for (int32_t c = runs[k][1] + 1; c < runs[k + 1][0]; ++c)
          if (col.extent[c] > H / 4) ++bridges;
      if (bridges == 0) {
        if (leg_window) {
          // cut is still all zero here, so a pattern that would keep existing cuts finds none and
          // sets its own. Without a pattern the four strokes stay whole.
          bool found = false;
          measure_blob_profile(blob, B, col.cut, W, &found);
          if (found) return cut_blob(source, index, blob, widest, col.cut, W);
        }
        return 1;
      }
    }
  }

  // Coverage by the blob's outlines and by what lies inside the widest one.
  {
    SLINK* first = blob->outlines.first();
    SLINK* p = first;
    do {
      add_overlap(static_cast<CHAIN_OUTLINE*>(p)->box, col.coverage, origin, W);
      p = p->next;
    } while (p != first);
    // The widest outline itself has given every column 1, so a count above 1 means that another
    // outline's box lies over the column.
    mark_outline_columns(&widest->children, col.coverage, widest, origin);
  }

  // Thin columns.
  const int32_t band_from = H / 6, band_to = W - H / 6;
  for (int32_t c = 0; c < W; ++c) col.thin[c] = col.inked[c] && col.extent[c] <= H / 10;
  const int32_t band_thin = count_flags(col.thin, band_from, band_to);
  // With a height of 40 the limit can rise from 4 to 8, for instance when no column is thin and
  // the width reaches 110. band_thin keeps the count taken under the strict limit, and the final
  // choice relies on that.
  bool widen = (count_flags(col.thin, 0, W) == 0 && W >= 2.75 * H) || (field && band_thin == 0 && W > 1.15 * H);
  if (widen)
    for (int32_t c = 0; c < W; ++c)
      if (col.inked[c] && col.extent[c] <= H / 5) col.thin[c] = 1;

  // Valleys, plain and smoothed.
  mark_valleys(col.extent, col.inked, W, col.valley);
  if (smoothed_profile) {
    for (int32_t c = 0; c < W; ++c) {
      // The weights fall from 10 at the column itself to 1 at nine columns away. The sum is not
      // divided, since mark_valleys just compares the values with one another.
      int32_t sum = col.extent[c] * 10;
      for (int32_t d = 1; d <= 9; ++d) {
        if (c - d >= 0) sum += (10 - d) * col.extent[c - d];
        if (c + d < W) sum += (10 - d) * col.extent[c + d];
      }
      col.smoothed[c] = sum;
    }
    mark_valleys(col.smoothed, col.inked, W, col.smooth_valley);
  }
  const uint8_t* valleys = smoothed_profile ? col.smooth_valley : col.valley;

  // Thin minima: the middle of the run's lowest columns.
  for (int32_t c = 0; c < W;) {
    if (!col.thin[c]) {
      ++c;
      continue;
    }
    int32_t end = c, least = col.extent[c];
    while (end + 1 < W && col.thin[end + 1]) {
      ++end;
      if (col.extent[end] < least) least = col.extent[end];
    }
    int32_t first_least = -1, last_least = -1;
    for (int32_t k = c; k <= end; ++k)
      if (col.extent[k] == least) {
        if (first_least < 0) first_least = k;
        last_least = k;
      }
    // The mark need not be on a lowest column: extents 3 2 3 2 4 have their least at the second
    // and fourth, so the third is marked.
    col.thin_min[(first_least + last_least) / 2] = 1;
    c = end + 1;
  }

  // Overlap marks beside runs of coverage above 1.
  for (int32_t a = 0; a < W;) {
    if (col.coverage[a] <= 1) {
      ++a;
      continue;
    }
    int32_t e = a;
    while (e < W && col.coverage[e] > 1) ++e;
    int32_t L = -1, R = W;
    if (a - 2 >= 0) {
      // Going outwards over columns covered once, the scan marks the whole of the first valley it
      // meets. Coverage above 1 stops it earlier, and reaching the edge rules out the extra mark
      // below.
      int32_t c = a - 2;
      while (c >= 0 && col.coverage[c] == 1 && !valleys[c]) --c;
      while (c >= 0 && col.coverage[c] == 1 && valleys[c]) col.overlap[c--] = 1;
      L = c;
    }
    if (e + 2 < W) {
      int32_t c = e + 2;
      while (c < W && col.coverage[c] == 1 && !valleys[c]) ++c;
      while (c < W && col.coverage[c] == 1 && valleys[c]) col.overlap[c++] = 1;
      R = c;
    }
    if (L >= 0 && R < W && R - L > 1.1 * H) {
      bool left_valley = a - 1 >= 0 && valleys[a - 1];
      bool right_valley = e + 1 < W && valleys[e + 1];
      // With a valley on both sides, the mark goes where the span that holds the run, measured to
      // the opposite stop, is shorter.
      if (left_valley && right_valley)
        col.overlap[(e + 1) - L < R - (a - 1) ? e + 1 : a - 1] = 1;
      else if (left_valley)
        col.overlap[a - 1] = 1;
      else if (right_valley)
        col.overlap[e + 1] = 1;
    }
    a = e;
  }

  // Margins and spacing.
  const int32_t P = field ? (W <= 1.5 * H ? H / 3 : H / 2) : H / 2;
  // Outside field mode a height of 40 gives S 20, reach 8 and stroke 26. The fixed values 6, 2 and
  // 8 take over when P is 5 or less.
  const int32_t S = P > 5 ? P : 6;
  const int32_t reach = P > 5 ? H / 5 : 2;
  const int32_t stroke = P > 5 ? (2 * H) / 3 : 8;
  if (W < S / 2) {
    clear_range(col.thin_min, 0, W, W);
  } else {
    clear_range(col.thin_min, 0, S / 2, W);
    clear_range(col.thin_min, W - S / 2, W, W);
  }
  // At about twice the height, minima lying wholly in the top or bottom quarter displace the
  // others. With bottom 0 and top 40 that means low at 30 or more, or high at 10 or less. Nothing
  // changes when none or all of them qualify.
  if (1.9 * H <= W && W < 2.3 * H && count_flags(col.overlap, 0, W) == 0) {
    int32_t minima = 0, quartered = 0;
    for (int32_t c = 0; c < W; ++c) {
      if (!col.thin_min[c]) continue;
      ++minima;
      if (col.low[c] >= top - H / 4 || col.high[c] <= bottom + H / 4) ++quartered;
    }
    if (quartered > 0 && quartered < minima)
      for (int32_t c = 0; c < W; ++c)
        if (col.thin_min[c] && !(col.low[c] >= top - H / 4 || col.high[c] <= bottom + H / 4)) col.thin_min[c] = 0;
  }

  // Cut candidates among the thin minima.
  {
    int32_t previous = -1000000;
    for (int32_t c = 0; c < W; ++c) {
      if (!col.thin_min[c]) continue;
      int32_t next = c + 1;
      while (next < W && !col.thin_min[next]) ++next;
      // A minimum needs more than S columns to its neighbours. A rejected one still becomes
      // previous, so two close minima rule each other out.
      bool alone = c - previous > S && !col.overlap[c] && (next >= W || next - c > S);
      previous = c;
      if (!alone) continue;
      if (col.low[c] <= middle_row) {
        col.cut[c] = 1;
        continue;
      }
      int32_t dl = 0;
      for (int32_t d = 1; d <= reach && c - d >= 0; ++d)
        if (col.extent[c - d] >= stroke) {
          dl = d;
          break;
        }
      if (dl == 0) {
        col.cut[c] = 1;
        continue;
      }
      // With reach 8 and a stroke 8 columns to the left, the right side is searched up to 23
      // columns away. A stroke within 16 columns, or none at all, lets the cut stand; one at 17 to
      // 23 prevents it.
      int32_t far = c + 3 * dl > c + (3 * reach) / 2 ? c + 3 * dl : c + (3 * reach) / 2;
      if (far > W) far = W;
      int32_t dr = 0;
      for (int32_t k = c + 1; k < far; ++k)
        if (col.extent[k] >= stroke) {
          dr = k - c;
          break;
        }
      int32_t bound = (reach + 3 * dl) / 2 > reach ? (reach + 3 * dl) / 2 : reach;
      if (dr == 0 || dr <= bound) col.cut[c] = 1;
    }
  }
  int32_t largest = 0;
  for (int32_t c = 0; c < W; ++c)
    if (col.extent[c] > largest) largest = col.extent[c];
  const int32_t reference = (2 * largest) / 3;
  // For a height of 40 the margin becomes 12 in field mode and 8 otherwise; it does not fall below
  // 3.
  int32_t margin = 3;
  if (field) {
    if ((3 * H) / 10 >= 3) margin = (3 * H) / 10;
  } else if (H > 14) {
    margin = H / 5;
  }
  for (int32_t c = 0; c < W;) {
    if (!col.overlap[c]) {
      ++c;
      continue;
    }
    int32_t end = c;
    while (end + 1 < W && col.overlap[end + 1]) ++end;
    int32_t run_middle = (c + end) / 2;
    if (col.extent[run_middle] <= reference) {
      // Cuts from overlaps win over those from thin places, so the surroundings of the run are
      // cleared before its own cut is set.
      clear_range(col.cut, c - margin, end + margin + 1, W);
      int32_t at = run_middle;
      if (smoothed_profile) {
        int32_t from = c - margin < 0 ? 0 : c - margin, to = end + margin + 1 > W ? W : end + margin + 1;
        int32_t minima = 0, only = -1;
        bool other_valley = false;
        for (int32_t k = from; k < to; ++k) {
          if (col.thin_min[k]) {
            ++minima;
            only = k;
          }
          if (col.smooth_valley[k] && k != c) other_valley = true;
        }
        if (minima == 1 && !other_valley) at = only;
      }
      col.cut[at] = 1;
      col.run_cut[at] = 1;
    }
    c = end + 1;
  }
  // Clearing around a later run may have removed the cut of an earlier one; run_cut brings it
  // back.
  for (int32_t c = 0; c < W; ++c)
    if (col.run_cut[c]) col.cut[c] = 1;
  // With a margin of at least 3, column 0 is not cut and the outer pieces keep some width.
  if (W < margin) {
    clear_range(col.cut, 0, W, W);
  } else {
    clear_range(col.cut, 0, margin, W);
    clear_range(col.cut, W - margin, W, W);
  }
  // Of three cuts in a row the outer two stay, since the middle one is already cleared when the
  // third is tested.
  for (int32_t c = 1; c < W; ++c)
    if (col.cut[c] && col.cut[c - 1]) col.cut[c] = 0;
  for (int32_t c = 0; c < W; ++c) {
    if (!col.cut[c]) continue;
    int32_t d = c + 1;
    while (d < W && !col.cut[d]) ++d;
    // For a height of 40, two cuts fewer than 5 columns apart become one. It goes halfway if the
    // extent there differs by less than 5 from the mean of both, else to the thinner of the two,
    // or the left one on a tie.
    if (d >= W || 8 * (d - c) >= H) continue;
    int32_t mid = (c + d) / 2;
    float mean = (col.extent[c] + col.extent[d]) / 2.0f;
    col.cut[c] = col.cut[d] = 0;
    if (8.0f * (col.extent[mid] > mean ? col.extent[mid] - mean : mean - col.extent[mid]) < H)
      col.cut[mid] = 1;
    else
      col.cut[col.extent[d] < col.extent[c] ? d : c] = 1;
  }

  // Final choice.
  int32_t cut_count = count_flags(col.cut, 0, W);
  int32_t minima_count = count_flags(col.thin_min, 0, W);
  if (field && W < 2.0 * H) {
    // Without strictly thin columns in the band a single cut remains: the one of least extent, or
    // the sole thin minimum when that lies nearer the middle.
    if (band_thin == 0 && cut_count >= 2) {
      int32_t chosen = -1;
      for (int32_t c = 0; c < W; ++c)
        if (col.cut[c] && (chosen < 0 || col.extent[c] < col.extent[chosen])) chosen = c;
      if (minima_count == 1) {
        int32_t t = 0;
        while (!col.thin_min[t]) ++t;
        if (distance_to_middle(t, W) < distance_to_middle(chosen, W)) chosen = t;
      }
      memset(col.cut, 0, static_cast<size_t>(W));
      col.cut[chosen] = 1;
    } else if (cut_count == 1 && minima_count == 1) {
      int32_t cut = 0, t = 0;
      while (!col.cut[cut]) ++cut;
      while (!col.thin_min[t]) ++t;
      int32_t line = bottom + H / 4;
      if (col.high[t] < line && col.high[cut] > line && abs(t - cut) <= margin &&
          distance_to_middle(t, W) < distance_to_middle(cut, W) && t != cut)
        col.cut[cut] = 0;
    }
  }
  if (leg_window) {
    bool found = false;
    // The result in found is not needed, because the cuts have been rewritten in place or left as
    // they were.
    measure_blob_profile(blob, B, col.cut, W, &found);
  } else if (!(2 * Bh < Bw) && count_flags(col.cut, 0, W) >= 2 && count_flags(col.run_cut, 0, W) >= 1) {
    int32_t runs = 0, run_at = -1;
    bool others_high = true;
    int32_t b_middle = (B.bottom + B.top) / 2;
    for (int32_t c = 0; c < W; ++c) {
      if (!col.cut[c]) continue;
      if (col.run_cut[c]) {
        ++runs;
        run_at = c;
      } else if (col.low[c] <= b_middle) {
        others_high = false;
      }
    }
    // The one overlap cut displaces the others if their ink lies above the blob's middle row and
    // its nearer end is at least four tenths of the width away, which is 20 columns for a width of
    // 50.
    if (runs == 1 && others_high) {
      int32_t near_end = run_at + 1 < W - run_at ? run_at + 1 : W - run_at;
      if (near_end >= (4 * W) / 10) {
        memset(col.cut, 0, static_cast<size_t>(W));
        col.cut[run_at] = 1;
      }
    }
  }
  return cut_blob(source, index, blob, widest, col.cut, W);
}
