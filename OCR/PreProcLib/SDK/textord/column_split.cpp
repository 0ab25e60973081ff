/*
 * Gathers a block's character boxes into vertical columns in one sweep. sort_into_bands fixes the
 * order in which boxes are met, sweep_columns has choose_column decide whether a box that touches
 * a column joins it, starts another or stays out, and a COLUMN_TABLE holds the result.
 * split_columnar_block then turns each column into a block of its own, while make_vertical_columns
 * turns each into a row of the same block. Boxes are moved between lists, not copied, so the error
 * paths have to put them back.
 */
#include "textord/column_split.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/page_block.h"
#include "ccstruct/point_list.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "textord/row_fits.h"
#include "textord/size_classes.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kBands = 16;

int32_t width_or_zero(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t height_or_zero(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

// Puts the elements of from behind the last one of to, which keeps the order within both.
void append_all(SLINK_LIST* from, SLINK_LIST* to) {
  if (from->is_empty()) return;
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// The column table: capacity records; the first `live` are columns, in
// descending order of left.
struct COLUMN_TABLE {
  COLUMN_SPAN** spans = nullptr;
  int32_t capacity = 0;
  int32_t live = 0;
  ~COLUMN_TABLE() {
    for (int32_t i = 0; i < capacity; ++i) delete spans[i];
    free(spans);
  }
  int make(int32_t count) {
    // Zeroed pointers, and a capacity set before the records are made, let the destructor clean up
    // after a failure half way, since deleting null does nothing.
    spans = static_cast<COLUMN_SPAN**>(calloc(static_cast<size_t>(count), sizeof(COLUMN_SPAN*)));
    if (!spans) return ENGINE_NO_MEMORY;
    capacity = count;
    for (int32_t i = 0; i < count; ++i) {
      spans[i] = new (std::nothrow) COLUMN_SPAN;
      if (!spans[i]) return ENGINE_NO_MEMORY;
    }
    return 1;
  }
  // Every column's boxes back into the list.
  void give_back(BLOBNBOX_LIST* list) {
    // Goes through all records, not just the live ones, so every one must exist: call it only
    // after make has returned 1.
    for (int32_t i = 0; i < capacity; ++i) append_all(&spans[i]->blobs, list);
  }
};

// The block's source box width or 0 for an empty box.
int32_t source_width(const TO_TEXT_BLOCK* block) {
  return block->source_block ? width_or_zero(block->source_block->outline.box) : 0;
}

// Bands of 1/16 of the block's height from its bottom, each sorted.
int sort_into_bands(sdk_instance* instance, TO_TEXT_BLOCK* block, int (*order)(const void*, const void*)) {
  // The bands are listed from the bottom up whichever comparison is passed; that one rules only
  // within a band. With origin 100 and height 320, a box with bottom 150 falls into band 50 * 16 /
  // 320 = 2.
  const BOX16& box = block->source_block->outline.box;
  // An empty or flat block counts as 1 high, which keeps the division below from dividing by zero.
  int32_t h = box.null_box() || box.top == box.bottom ? 1 : box.top - box.bottom;
  int32_t origin = box.bottom;
  if (instance->engine->strip_origin_shift_on) origin += instance->engine->strip_origin_shift;
  BLOBNBOX_LIST bands[kBands];
  SLINK_ITERATOR it(&block->blob_list);
  while (!block->blob_list.is_empty()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    it.extract();
    it.forward();
    int64_t band = (static_cast<int64_t>(b->box.bottom) - origin) * kBands / h;
    // Boxes below or above the block go to the nearest band, so the index stays within 0 to 15.
    if (band < 0) band = 0;
    if (band >= kBands) band = kBands - 1;
    bands[band].append_element(b);
  }
  int status = 1;
  for (int32_t i = 0; i < kBands; ++i) {
    // After a failed sort the other bands are still put back, unsorted, so the block loses no box.
    if (status == 1) status = bands[i].sort(order);
    append_all(&bands[i], &block->blob_list);
  }
  return status;
}

// Overlap of the box with the column: the box width less what sticks out.
float column_overlap(const COLUMN_SPAN* c, float right, float left) {
  // For a column from 100 to 140, a box from 130 to 160 gives 30 - 20 = 10. A box clear of the
  // column gives a negative value: 150 to 160 gives 10 - 20 = -10.
  float o = right - left;
  if (right > c->right) o -= right - c->right;
  if (left < c->left) o -= c->left - left;
  return o;
}

// Rotates the pointers between the two places, so the others keep their order: in A B C D, moving
// 3 to 1 gives A D B C.
void move_span(COLUMN_SPAN** spans, int32_t from, int32_t to) {
  COLUMN_SPAN* moving = spans[from];
  if (from < to)
    for (int32_t i = from; i < to; ++i) spans[i] = spans[i + 1];
  else
    for (int32_t i = from; i > to; --i) spans[i] = spans[i - 1];
  spans[to] = moving;
}

// Keeps the live columns in descending order of left around column f.
void reorder(COLUMN_TABLE* t, int32_t f) {
  // Only column f may be out of place on entry; one of the two loops then carries it to its place.
  while (f > 0 && t->spans[f - 1]->left < t->spans[f]->left) {
    move_span(t->spans, f, f - 1);
    --f;
  }
  while (f < t->live - 1 && t->spans[f + 1]->left > t->spans[f]->left) {
    move_span(t->spans, f, f + 1);
    ++f;
  }
}

// The sweep shared by both column makers: boxes that take no column stay
// in the block's list.
int sweep_columns(sdk_instance* instance, TO_TEXT_BLOCK* block, COLUMN_TABLE* t) {
  // The boxes must be sorted beforehand, because each one is judged against the columns as the
  // earlier ones left them.
  SLINK_ITERATOR it(&block->blob_list);
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    float l = b->box.left, r = b->box.right, w = r - l;
    // Only a box narrower than the limit may start a column; a wider one can still join an
    // existing column.
    bool fits = block->blob_size_limit > w;
    if (t->live == 0) {
      if (fits) {
        it.extract();
        COLUMN_SPAN* c = t->spans[0];
        c->left = static_cast<int16_t>(l);
        c->right = static_cast<int16_t>(r);
        c->blobs.append_element(b);
        t->live = 1;
      }
      continue;
    }
    int32_t f = t->live - 1;
    // As the lefts descend, this finds the rightmost column that starts at or before the box's
    // right edge. If all start beyond it, f stays at the leftmost column.
    for (int32_t i = 0; i < t->live; ++i)
      if (t->spans[i]->left <= r) {
        f = i;
        break;
      }
    int32_t verdict = COLUMN_NEW;
    if (t->spans[f]->left <= r && t->spans[f]->right >= l) {
      int32_t chosen = f, live = t->live;
      int status = choose_column(instance, t->spans, f, t->live, r, l, block->row_size, &chosen, &live, &verdict);
      if (status != 1) return status;
      // Index and live count are taken over whatever the verdict, because choose_column may have
      // merged columns even when the box does not join.
      f = chosen;
      t->live = live;
      if (verdict == COLUMN_JOIN) {
        it.extract();
        add_blob_to_column(t->spans, f, b, r, l, block->row_size);
        reorder(t, f);
        continue;
      }
    }
    if (verdict != COLUMN_NEW || !fits || t->live >= t->capacity) continue;
    it.extract();
    // The first spare record lies right behind the live ones; it is filled there and rotated into
    // place. With lefts 300, 200 and 100 and a box from 210 to 240 that misses the column at 200,
    // f is 1, and since 210 > 200 the new column goes to index 1: 300, 210, 200, 100.
    COLUMN_SPAN* spare = t->spans[t->live];
    spare->left = static_cast<int16_t>(l);
    spare->right = static_cast<int16_t>(r);
    spare->blobs.append_element(b);
    int32_t at = l > t->spans[f]->left ? f : f + 1;
    move_span(t->spans, t->live, at);
    // The new column has to be counted before reorder runs, which looks no further than live.
    ++t->live;
    reorder(t, at);
  }
  return 1;
}

int add_corner(ICOORDELT_LIST* list, int16_t x, int16_t y) {
  ICOORDELT* v = new (std::nothrow) ICOORDELT;
  if (!v) return ENGINE_NO_MEMORY;
  v->pos = ICOORD(x, y);
  list->append_element(v);
  return 1;
}

}  // namespace

// Ascending by bottom. The sort passes pointers to element pointers, hence the double dereference.
int compare_bottoms(const void* a, const void* b) {
  const BLOBNBOX* x = *static_cast<const BLOBNBOX* const*>(a);
  const BLOBNBOX* y = *static_cast<const BLOBNBOX* const*>(b);
  return x->box.bottom < y->box.bottom ? -1 : x->box.bottom > y->box.bottom ? 1 : 0;
}

// Descending by top, so the highest box comes first.
int compare_tops(const void* a, const void* b) {
  const BLOBNBOX* x = *static_cast<const BLOBNBOX* const*>(a);
  const BLOBNBOX* y = *static_cast<const BLOBNBOX* const*>(b);
  return x->box.top > y->box.top ? -1 : x->box.top < y->box.top ? 1 : 0;
}

// Adds the box and widens the column towards it, but never beyond row_size. An overhang of up to
// half the free room is taken in full; a larger one widens the column by half the room in total.
// With row_size 40, a column from 100 to 130 has room 10: a box reaching 134 moves the right edge
// to 134, one reaching 138 only by 8 * 10 / 16 = 5, to 135.
void add_blob_to_column(COLUMN_SPAN** table, int32_t index, BLOBNBOX* blob, float right, float left, float row_size) {
  COLUMN_SPAN* c = table[index];
  c->blobs.append_element(blob);
  float cl = c->left, cr = c->right;
  float room = row_size - (cr - cl);
  if (room > 0) {
    float dl = left < cl ? cl - left : 0, dr = right > cr ? right - cr : 0, d = dl + dr;
    if (d > 0) {
      float whole = room > 2 * d ? room : 2 * d;
      cl -= dl * room / whole;
      cr += dr * room / whole;
    }
  }
  c->left = static_cast<int16_t>(cl);
  c->right = static_cast<int16_t>(cr);
}

// Looks at column f and the columns after it for as long as they touch the box, merges those that
// fit into one row_size, and picks the one with the largest overlap. The table must be in
// descending order of left, and f should be the first column that touches the box.
int choose_column(sdk_instance* instance, COLUMN_SPAN** table, int32_t f, int32_t n, float right, float left,
                  float row_size, int32_t* chosen, int32_t* new_live, int32_t* verdict) {
  if (!instance || !table || !chosen || !new_live || !verdict || f < 0 || f >= n) return VK_ERR_INVALID_PARAMETER;
  const float width = right - left;
  int32_t best = f, current = f;
  float best_overlap = column_overlap(table[f], right, left);
  bool leave = false;
  while (current < n - 1) {
    COLUMN_SPAN* c = table[current + 1];
    if (!(c->left <= right && c->right >= left)) break;
    COLUMN_SPAN* b = table[best];
    int32_t lo = b->left < c->left ? b->left : c->left, hi = b->right > c->right ? b->right : c->right;
    // c starts no further right than b, so the merge leaves its left edge, and with it the order
    // of the table, unchanged.
    if (row_size >= static_cast<float>(hi - lo)) {
      // Two columns the box bridges that fit one column: one column.
      c->left = static_cast<int16_t>(lo);
      c->right = static_cast<int16_t>(hi);
      append_all(&b->blobs, &c->blobs);
      int status = c->blobs.sort(compare_bottoms);
      // The boxes of both columns are in c by now, so a caller that empties the table after this
      // failure still finds them all.
      if (status != 1) return status;
      COLUMN_SPAN* emptied = table[best];
      for (int32_t i = best; i < n - 1; ++i) table[i] = table[i + 1];
      // The emptied record goes behind the live part, where spare records are.
      table[n - 1] = emptied;
      --n;
      // c moved up one place, to the index current holds.
      best = current;
      // The old overlap belonged to the column that is gone. c touches the box, so its overlap is
      // at least 0 and replaces -1 just below.
      best_overlap = -1;
    } else {
      ++current;
    }
    float e = column_overlap(table[current], right, left);
    // A box that covers nearly a full row_size in two columns belongs to neither and is left out;
    // once set, this holds for the rest of the search.
    if (best_overlap >= row_size - 1 && e >= row_size - 1) leave = true;
    if (e > best_overlap) {
      best = current;
      best_overlap = e;
    }
  }
  // t is the width that may stick out of the best column. If the fraction were 0.5 and row_size
  // 40, t would be 20: a box 50 wide that overlaps by 15 sticks out by 35 and starts a new column.
  double t = row_size * instance->engine->row_outside_fraction;
  if (width - best_overlap > t && (!instance->engine->poor_overlap_required || best_overlap < t) && !leave)
    *verdict = COLUMN_NEW;
  else
    *verdict = leave ? COLUMN_LEAVE : COLUMN_JOIN;
  *chosen = best;
  *new_live = n;
  return 1;
}

// Builds a block around the boxes and takes them out of the caller's list. An empty list gives
// status 1 and a null *out.
int make_column_block(BLOBNBOX_LIST* blobs, int32_t height_range, TO_TEXT_BLOCK** out) {
  if (!blobs || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (blobs->is_empty()) return 1;
  HISTOGRAM heights;
  int status = heights.init(0, height_range);
  if (status != 1) return status;
  BOX16 box;
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) {
    box += b->box;
    heights.add(height_or_zero(b->box), 1);
  });
  ICOORDELT_LIST corners;
  status = add_corner(&corners, box.left, box.bottom);
  if (status == 1) status = add_corner(&corners, box.right, box.bottom);
  if (status == 1) status = add_corner(&corners, box.right, box.top);
  if (status == 1) status = add_corner(&corners, box.left, box.top);
  if (status != 1) return status;
  TEXT_BLOCK* text = new (std::nothrow) TEXT_BLOCK;
  if (!text) return ENGINE_NO_MEMORY;
  status = text->init("", 1, 0, 0, box.left, box.bottom, box.right, box.top);
  // Each allocation is tried only if the step before it worked, so a null block covers every
  // failure; a status still at 1 then means memory ran out.
  POLYGON_BLOCK* polygon = status == 1 ? new (std::nothrow) POLYGON_BLOCK(&corners, 1) : nullptr;
  TO_TEXT_BLOCK* block = polygon ? new (std::nothrow) TO_TEXT_BLOCK(text) : nullptr;
  if (!block) {
    delete polygon;
    TEXT_BLOCK::destroyer(text);
    return status == 1 ? ENGINE_NO_MEMORY : status;
  }
  text->outline.polygon = polygon;
  // The boxes are moved only after the last step that can fail, so on an error the caller still
  // has them.
  append_all(blobs, &block->blob_list);
  float median = heights.median();
  float height = static_cast<float>(height_or_zero(box));
  block->row_size = median;
  // The smaller of the box height and half the median height: with a median of 30, a column 100
  // high gets 15 and one 12 high gets 12.
  block->row_spacing = height < 0.5f * median ? height : 0.5f * median;
  block->blob_size_limit = height + 1;
  block->columnar = 1;
  block->columnar_done = 0;
  text->column_block = 1;
  text->column_value = 0;
  *out = block;
  return 1;
}

// Boxes that take no column stay in the block's own list, and the new blocks reach out only when
// everything has worked.
int split_columnar_block(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_TEXT_BLOCK_LIST* out) {
  if (!instance || !instance->engine || !block || !out || !block->source_block) return VK_ERR_INVALID_PARAMETER;
  int32_t w = source_width(block), m = block->blob_list.length();
  // There are never more columns than boxes, and the source width in pixels is a second limit;
  // later boxes that find the table full stay in the list.
  int32_t capacity = m < w ? m : w;
  if (capacity <= 0) return 1;
  COLUMN_TABLE table;
  if (table.make(capacity) != 1) return ENGINE_NO_MEMORY;
  int status = sort_into_bands(instance, block, compare_bottoms);
  if (status != 1) return status;
  const BOX16& source = block->source_block->outline.box;
  const int32_t range = source.null_box() || source.top == source.bottom ? 1 : source.top - source.bottom;

  TO_TEXT_BLOCK_LIST made;  // left to right
  // Undoes the split. The boxes must leave the new blocks before made is cleared, since they would
  // otherwise go with them. Every use comes before the side lists are touched, so those need no
  // undoing.
  auto fail = [&](int failure) {
    for_each_element<TO_TEXT_BLOCK>(made, [&](TO_TEXT_BLOCK* b) { append_all(&b->blob_list, &block->blob_list); });
    table.give_back(&block->blob_list);
    made.clear();
    return failure;
  };
  status = sweep_columns(instance, block, &table);
  if (status != 1) return fail(status);
  // Columns are rightmost first: make them from the left.
  for (int32_t i = table.live - 1; i >= 0; --i) {
    if (table.spans[i]->blobs.is_empty()) continue;
    TO_TEXT_BLOCK* column = nullptr;
    status = make_column_block(&table.spans[i]->blobs, range, &column);
    if (status != 1) return fail(status);
    column->source_block->zone_box = block->source_block->zone_box;
    column->partition_value = block->partition_value;
    set_block_box_from_blobs(column);
    made.append_element(column);
  }
  int32_t count = made.length();
  BLOBNBOX_LIST* sides[4] = {&block->noise_list, &block->large_list, &block->small_list, &block->underline_list};
  // A single column takes over all four side lists; with no column at all they stay with the
  // block.
  if (count == 1) {
    TO_TEXT_BLOCK* only = made.first_block();
    BLOBNBOX_LIST* to[4] = {&only->noise_list, &only->large_list, &only->small_list, &only->underline_list};
    for (int i = 0; i < 4; ++i) append_all(sides[i], to[i]);
  } else if (count > 1) {
    // An array gives the loop below both neighbours of a gap by index.
    TO_TEXT_BLOCK** order = static_cast<TO_TEXT_BLOCK**>(malloc(sizeof(TO_TEXT_BLOCK*) * count));
    if (!order) return fail(ENGINE_NO_MEMORY);
    int32_t k = 0;
    for_each_element<TO_TEXT_BLOCK>(made, [&](TO_TEXT_BLOCK* b) { order[k++] = b; });
    for (int side = 0; side < 4; ++side) {
      SLINK_ITERATOR it(sides[side]);
      for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
        BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
        int32_t centre = (b->box.left + b->box.right) / 2;
        // Finds the first block from the second on that reaches the box's centre, then compares
        // the centre's distance to that block's left edge and to the right edge of the one before.
        // With blocks 0 to 40 and 60 to 100, centre 45 is 15 from 60 and 5 from 40, so the box
        // goes to the first. A centre right of the last block leaves the box where it is.
        for (int32_t j = 1; j < count; ++j) {
          const BOX16& here = order[j]->source_block->outline.box;
          if (here.right < centre) continue;
          const BOX16& before = order[j - 1]->source_block->outline.box;
          TO_TEXT_BLOCK* target = abs(centre - here.left) < abs(centre - before.right) ? order[j] : order[j - 1];
          // The lists must stand in the same order as in sides, because side indexes both.
          BLOBNBOX_LIST* lists[4] = {&target->noise_list, &target->large_list, &target->small_list,
                                     &target->underline_list};
          lists[side]->append_element(it.extract());
          break;
        }
      }
    }
    free(order);
  }
  append_all(&made, out);
  return 1;
}

// The union box of all the boxes is taken first, since it sets the row's top and bottom as well as
// its column edges.
int make_column_row(sdk_instance* instance, TO_TEXT_BLOCK* block, BLOBNBOX_LIST* blobs, TO_ROW** out) {
  if (!instance || !block || !blobs || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (blobs->is_empty()) return 1;
  BOX16 box;
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) { box += b->box; });
  SLINK_ITERATOR it(blobs);
  BLOBNBOX* first = static_cast<BLOBNBOX*>(it.extract());
  // The row is made and fitted with the first box alone; the rest follow only after both fits have
  // worked, so after a failure they are still in blobs.
  TO_ROW* row = new (std::nothrow) TO_ROW(&first, box.top, box.bottom, block->row_size);
  if (!row) {
    destroy_blob_box(first);
    return ENGINE_NO_MEMORY;
  }
  int status = fit_row_line(row);
  if (status == 1) status = fit_row_baseline(instance, row, block);
  if (status != 1) {
    for_each_element<BLOBNBOX>(row->blob_list, &release_box_blobs);
    TO_ROW::destroyer(row);  // the blob boxes go with it
    return status;
  }
  append_all(blobs, &row->blob_list);
  row->is_column = 1;
  row->column_left = box.left;
  row->column_right = box.right;
  // The first row is appended and each later one goes directly behind it, an order that
  // make_vertical_columns straightens out at the end.
  DLINK_ITERATOR rows(&block->row_list);
  if (block->row_list.is_empty())
    rows.append(row);
  else
    rows.add_after_then_move(row);
  *out = row;
  return 1;
}

// Shares the sweep with split_columnar_block, but meets the boxes of a band from the highest top
// down and keeps the result as rows of this block.
int make_vertical_columns(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !instance->engine || !block || !block->source_block) return VK_ERR_INVALID_PARAMETER;
  const BOX16& source = block->source_block->outline.box;
  int32_t w = source_width(block), m = block->blob_list.length();
  int32_t capacity;
  if (m > w) {
    if (source.null_box()) return 1;
    capacity = w;
  } else {
    capacity = m;
  }
  if (capacity <= 0) return 1;
  COLUMN_TABLE table;
  if (table.make(capacity) != 1) return ENGINE_NO_MEMORY;
  int status = sort_into_bands(instance, block, compare_tops);
  if (status != 1) return status;
  status = sweep_columns(instance, block, &table);
  int32_t made = 0;
  for (int32_t i = 0; status == 1 && i < table.live; ++i) {
    if (table.spans[i]->blobs.is_empty()) continue;
    TO_ROW* row = nullptr;
    status = make_column_row(instance, block, &table.spans[i]->blobs, &row);
    if (row) ++made;
  }
  // Columns that did not become rows give their boxes back; rows made before the failure stay in
  // the row list with theirs.
  if (status != 1) {
    table.give_back(&block->blob_list);
    return status;
  }
  // The rows were linked after the first, so they read first, then the
  // rest right to left: the first moves on past the rows left of it.
  if (made > 1) {
    // Columns with lefts 300, 200 and 100 are made in that order and linked as 300, 100, 200.
    // Moving the first past the rows with a smaller left gives 100, 200, 300.
    int32_t n = block->row_list.length();
    TO_ROW** rows = static_cast<TO_ROW**>(malloc(sizeof(TO_ROW*) * static_cast<size_t>(n)));
    if (!rows) return ENGINE_NO_MEMORY;
    int32_t k = 0;
    for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* r) { rows[k++] = r; });
    TO_ROW* first = rows[0];
    int32_t j = 1;
    while (j < n && rows[j]->column_left < first->column_left) {
      rows[j - 1] = rows[j];
      ++j;
    }
    rows[j - 1] = first;
    // Clearing last empties the list without releasing the rows, which the array still holds;
    // appending then links them afresh.
    block->row_list.last = nullptr;
    for (int32_t i = 0; i < n; ++i) block->row_list.append_element(rows[i]);
    free(rows);
  }
  return 1;
}
