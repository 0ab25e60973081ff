/*
 * Turns a polygonal word into row-by-row column spans, one set per blob, and copies such spans
 * into character bitmaps. clip_word_rows drives the work: it widens and clips the word's box, lets
 * init find where the outlines cross each row, loads the page rows with read_box_rows, trims the
 * spans to ink and then grows them until nothing moves. Span row i and lines[i] belong together
 * throughout, so spans and rows must come from the same box. copy_to_image works on the finished
 * spans with those same rows.
 */
#include "ccmain/char_clip.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kEmptyLineBytes = 12600;  // what a row of a box without width holds

// Page column x of a box row; columns outside the row read as ground.
bool ink_at(const PIXEL_LINE& line, int32_t width, int32_t box_left, int32_t x, uint8_t ink) {
  const int32_t i = x - box_left;
  return i >= 0 && i < width && line.pixels[i] == ink;
}

// Rounds towards minus infinity, where plain division would round towards zero: -3 gives -2, not
// -1. The difference matters in copy_to_image when a character is larger than its target and the
// margin turns negative.
int32_t floor_half(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

BLOB_ROW_SPANS::~BLOB_ROW_SPANS() {
  delete[] left;
  delete[] right;
}

void BLOB_ROW_SPANS::destroyer(SLINK* spans) { delete static_cast<BLOB_ROW_SPANS*>(spans); }

int BLOB_ROW_SPANS::init(int16_t first, int16_t count, const POLY_BLOB* blob) {
  first_row = first;
  row_count = count > 0 ? count : 0;
  if (row_count > 0) {
    left = new (std::nothrow) int16_t[static_cast<size_t>(row_count)];
    right = new (std::nothrow) int16_t[static_cast<size_t>(row_count)];
    // Whichever array was obtained stays with the object and is freed by the destructor.
    if (!left || !right) return 2;
  }
  for (int32_t i = 0; i < row_count; ++i) {
    const float y = static_cast<float>(first_row + i) + 0.5f;
    int32_t low = INT32_MAX, high = INT32_MIN;
    if (blob)
      for_each_element<OUTLINE>(blob->outlines, [&](OUTLINE* outline) {
        for_each_element<POLY_POINT>(outline->points, [&](POLY_POINT* p) {
          const float y0 = p->pos.y, dy = p->vec.y;
          // A level edge has no single crossing and would divide by zero below.
          if (dy == 0) return;
          // An edge may run up or down, hence min and max. Both ends are inclusive, so a vertex
          // lying exactly on the row's middle is not missed.
          if (y < std::min(y0, y0 + dy) || y > std::max(y0, y0 + dy)) return;
          const int32_t x = static_cast<int32_t>(floorf(p->vec.x * (y - y0) / dy + p->pos.x + 0.5f));
          low = std::min(low, x);
          high = std::max(high, x);
        });
      });
    // high marks the edge after the last covered column: crossings at 10.2 and 14.7 round to 10
    // and 15 and give columns 10 to 14. Equal crossings leave right one below left, which
    // empty_row takes as empty.
    if (low <= high) {
      left[i] = static_cast<int16_t>(std::clamp(low, -32767, 32767));
      right[i] = static_cast<int16_t>(std::clamp(high - 1, -32767, 32767));
    } else {
      // With these values both comparisons in extend_into_neighbours hold for ordinary columns, so
      // an empty row can still be entered from the row next to it.
      left[i] = kEmptyLeft;
      right[i] = kEmptyRight;
    }
  }
  return 1;
}

BOX16 BLOB_ROW_SPANS::bounding_box() const {
  BOX16 box;
  for (int32_t i = 0; i < row_count; ++i) {
    if (empty_row(i)) continue;
    const int16_t row = static_cast<int16_t>(first_row + i);
    box.left = std::min(box.left, left[i]);
    // Spans are inclusive but the box's right and top are exclusive, hence the + 1 here and for
    // the row.
    box.right = std::max<int16_t>(box.right, static_cast<int16_t>(right[i] + 1));
    box.bottom = std::min(box.bottom, row);
    box.top = std::max<int16_t>(box.top, static_cast<int16_t>(row + 1));
  }
  return box;
}

bool BLOB_ROW_SPANS::bad_box(int32_t width, int32_t height) const {
  const BOX16 box = bounding_box();
  return box.left < 0 || box.bottom < 0 || box.right > width || box.top > height;
}

void BLOB_ROW_SPANS::trim_to_ink(const PIXEL_LINE* lines, const BOX16& box, uint8_t ink) {
  const int32_t width = box.right - box.left, box_left = box.left;
  for (int32_t i = 0; i < row_count; ++i) {
    if (empty_row(i)) continue;
    if (!ink_at(lines[i], width, box_left, left[i], ink)) {
      while (left[i] <= right[i] && !ink_at(lines[i], width, box_left, left[i], ink)) ++left[i];
      // No ink was met, so the row becomes empty. Otherwise left now stands on ink, and the scan
      // from the right needs no second test for a span without ink.
      if (left[i] > right[i]) {
        left[i] = kEmptyLeft;
        right[i] = kEmptyRight;
        continue;
      }
    }
    while (right[i] > left[i] && !ink_at(lines[i], width, box_left, right[i], ink)) --right[i];
  }
}

// Makes one growth pass over the rows in ascending order. Sideways a row gains at most one column
// at each end; vertically a neighbouring row may gain a whole run at once. Spans only widen here,
// and ink_at refuses columns outside the box, which is what lets the caller repeat the pass until
// it returns false.
bool BLOB_ROW_SPANS::extend_into_neighbours(const PIXEL_LINE* lines, const BOX16& box, const BLOB_ROW_SPANS* previous,
                                            const BLOB_ROW_SPANS* next, uint8_t ink) {
  const int32_t width = box.right - box.left;
  auto has = [](const BLOB_ROW_SPANS* s, int32_t i) { return s && i < s->row_count && !s->empty_row(i); };
  bool changed = false;
  for (int32_t i = 0; i < row_count; ++i) {
    if (empty_row(i)) continue;
    // Sideways, up to the column next to the neighbour's span.
    const int32_t left_limit = has(previous, i) ? previous->right[i] + 1 : box.left;
    if (left[i] > left_limit && ink_at(lines[i], width, box.left, left[i] - 1, ink)) --left[i], changed = true;
    const int32_t right_limit = has(next, i) ? next->left[i] - 1 : box.right - 1;
    if (right[i] < right_limit && ink_at(lines[i], width, box.left, right[i] + 1, ink)) ++right[i], changed = true;
    // Into the rows below and above, within this row's columns.
    for (int32_t j : {i - 1, i + 1}) {
      if (j < 0 || j >= row_count) continue;
      // Columns of row j to search for ink: its own span, stretched to the ends of row i where
      // that reaches further, but stopping short of the neighbouring blobs. With row i at 10 to
      // 14, row j empty and ink at 11 and 13, row j becomes 11 to 13.
      int32_t start = left[j];
      if (left[j] > left[i]) {
        start = left[i];
        if (has(previous, j) && previous->right[j] + 1 >= left[i]) start = previous->right[j] + 1;
      }
      int32_t end = right[j];
      if (right[j] < right[i]) {
        end = right[i];
        if (has(next, j) && right[i] >= next->left[j]) end = next->left[j] - 1;
      }
      int32_t first_ink = start;
      while (first_ink <= end && !ink_at(lines[j], width, box.left, first_ink, ink)) ++first_ink;
      if (first_ink > end) continue;
      if (first_ink < left[j]) left[j] = static_cast<int16_t>(first_ink), changed = true;
      int32_t last_ink = end;
      while (last_ink > first_ink && !ink_at(lines[j], width, box.left, last_ink, ink)) --last_ink;
      if (last_ink > right[j]) right[j] = static_cast<int16_t>(last_ink), changed = true;
    }
  }
  return changed;
}

int BLOB_ROW_SPANS::copy_to_image(PIXEL_LINE* lines, const BOX16& box, const TEXT_ROW* row, BITMAP_IMAGE* target,
                                  float* baseline_offset) const {
  // Missing lines are accepted only when there are no rows to copy.
  if (!target || (!lines && row_count > 0)) return VK_ERR_INVALID_PARAMETER;
  const BOX16 own = bounding_box();
  const bool none = own.null_box();
  const int32_t w = none ? 0 : own.right - own.left, h = none ? 0 : own.top - own.bottom;
  const int32_t width = target->xsize, height = target->ysize;
  // A negative margin crops instead of padding. A span box 13 wide in a target 10 wide gives
  // h_margin -2, so the two leftmost columns and the last one are dropped.
  const int32_t v_margin = floor_half(height - h), h_margin = floor_half(width - w);
  const int32_t line_width = box.right - box.left;
  for (int32_t i = 0; i < row_count; ++i) {
    if (empty_row(i)) continue;
    const int32_t y = i - (own.bottom - first_row) + v_margin;
    if (y < 0 || y >= height) continue;
    // The run, clipped to the target and to the columns that were read.
    int32_t from = std::max<int32_t>(left[i], box.left), to = std::min<int32_t>(right[i], box.right - 1);
    from = std::max(from, own.left - h_margin);
    to = std::min(to, own.left - h_margin + width - 1);
    if (from > to || line_width <= 0) continue;
    // The same column is counted from two origins: from the centred span box in the target, and
    // from box.left in the line that was read.
    const int status = target->put_line(from - own.left + h_margin, y, to - from + 1, &lines[i], from - box.left);
    if (status != 1) return status;
  }
  if (baseline_offset)
    *baseline_offset = row ? static_cast<float>(row->baseline.y((own.left + own.right) * 0.5)) - own.bottom +
                                 static_cast<float>((height - h) / 2)
                           : 0.0f;
  return 1;
}

int read_box_rows(BITMAP_IMAGE* image, const BOX16& box, BOX_ROWS* rows) {
  if (!image || !rows) return VK_ERR_INVALID_PARAMETER;
  // Dropping earlier rows first means that a null box leaves an empty result, not the rows of a
  // previous call.
  rows->release();
  if (box.null_box()) return 1;
  const int32_t height = box.top - box.bottom, width = box.right - box.left;
  if (height <= 0) return 1;
  rows->lines = new (std::nothrow) PIXEL_LINE[static_cast<size_t>(height)];
  if (!rows->lines) return 2;
  rows->count = height;
  for (int32_t i = 0; i < height; ++i) {
    PIXEL_LINE& line = rows->lines[i];
    int status = line.reserve(width < 1 ? kEmptyLineBytes : width);
    if (status == 1 && width > 0) status = image->get_line(box.left, box.bottom + i + 1, width, &line, 0);
    // Readers index pixels from 0 as column box.left, so it must point at the start of the line's
    // own buffer.
    line.pixels = line.buffer;
    if (status != 1) {
      rows->release();
      return status;
    }
  }
  return 1;
}

int clip_word_rows(const sdk_instance* instance, const WERD* word, BITMAP_IMAGE* image, BLOB_ROW_SPANS_LIST* spans,
                   BOX_ROWS* rows, BOX16* out_box) {
  if (!word || !image || !spans || !rows || !out_box) return VK_ERR_INVALID_PARAMETER;
  if (!word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  const int32_t margin = instance && instance->engine ? instance->engine->clip_margin : 3;
  BOX16 box = word->bounding_box();
  if (!box.null_box()) {
    // The sums are made in 32 bits and clamped before narrowing, so a right edge of 32766 with a
    // margin of 3 becomes 32767 and does not wrap.
    auto widen = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
    box = BOX16(widen(box.left - margin), widen(box.bottom - margin), widen(box.right + margin),
                widen(box.top + margin));
  }
  // Line i is read from page row box.bottom + i + 1, so the last row read is box.top; limiting it
  // to ysize - 1 keeps that read inside the image.
  box &= BOX16(0, 1, static_cast<int16_t>(std::min(image->xsize, 32767)),
               static_cast<int16_t>(std::min(image->ysize - 1, 32767)));
  *out_box = box;
  const int16_t height = box.null_box() ? 0 : static_cast<int16_t>(box.top - box.bottom);
  const int32_t image_width = image->xsize, image_height = image->ysize;
  std::vector<BLOB_ROW_SPANS*> order;
  int status = for_each_element_status<POLY_BLOB>(word->blobs, [&](POLY_BLOB* blob) {
    auto* s = new (std::nothrow) BLOB_ROW_SPANS;
    if (!s) return 2;
    // The list takes the spans before init runs, so a failure there leaks nothing.
    spans->append_element(s);
    int made = s->init(box.bottom, height, blob);
    if (made != 1) return made;
    if (s->bad_box(image_width, image_height))
      ASSERT_FAILED.error("clip_word_rows", ERR_CONTINUE, "!row-> bad_box (bin_image.get_xsize (), bin_image.get_ysize ())");
    try {
      order.push_back(s);
    } catch (const std::bad_alloc&) {
      return 2;
    }
    return 1;
  });
  if (status != 1) return status;
  if ((status = read_box_rows(image, box, rows)) != 1) return status;
  if (order.empty() || height == 0) return 1;
  const uint8_t ink = word->flag(W_INVERSE) ? 1 : 0;
  auto check = [&](const BLOB_ROW_SPANS* s, const char* what) {
    if (s->bad_box(image_width, image_height)) ASSERT_FAILED.error("clip_word_rows", ERR_CONTINUE, "%s", what);
  };
  // Every blob is trimmed before any blob grows, because the growth limits are taken from the
  // neighbours' current spans.
  for (BLOB_ROW_SPANS* s : order) {
    check(s, "!pixrow_it.data ()-> bad_box (bin_image.get_xsize (), bin_image.get_ysize ())");
    s->trim_to_ink(rows->lines, box, ink);
    check(s, "!pixrow_it.data ()-> bad_box (bin_image.get_xsize (), bin_image.get_ysize ())");
  }
  // Repeated passes let two blobs approach each other in turn. With a solid run of ink between a
  // right end at 9 and a left end at 16, sideways steps alone give 10 and 15, 11 and 14, then 12
  // and 13, where the limits stop both.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = 0; k < order.size(); ++k) {
      const BLOB_ROW_SPANS* previous = k > 0 ? order[k - 1] : nullptr;
      const BLOB_ROW_SPANS* next = k + 1 < order.size() ? order[k + 1] : nullptr;
      if (order[k]->extend_into_neighbours(rows->lines, box, previous, next, ink)) changed = true;
      check(order[k], "!current-> bad_box (bin_image.get_xsize (), bin_image.get_ysize ())");
    }
  }
  return 1;
}
