/*
 * Takes low noise boxes out of the rows of a block and leaves detached glyph parts in place. Each
 * row's limit is half its median box height; a box below it stays only if is_split_glyph_part ties
 * it to the last box that reached the limit or to the box that follows. Removed boxes are
 * destroyed, but their outline blobs pass through one sink, shared by all rows, to the instance.
 */
#include "textord/small_row_blobs.h"

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

// Lower boxes don't enter the median, so a row full of specks can't pull its own limit down.
constexpr int32_t kMinCountedHeight = 8;

// A vertical run of outline points inside one column window.
struct STROKE_WINDOW {
  int32_t from, to;  // inclusive
  bool in_run = false;
  bool stroke = false;
  int32_t low = 0, high = 0;

  // A run is judged when the path leaves the window, by the height it covered inside. Once a
  // stroke is found, no new run is opened.
  void look(int32_t x, int32_t y, double min_rise) {
    if (x >= from && x <= to) {
      if (in_run) {
        if (y < low) low = y;
        if (y > high) high = y;
      } else if (!stroke) {
        in_run = true;
        low = high = y;
      }
    } else if (in_run) {
      in_run = false;
      if (high - low > min_rise) stroke = true;
    }
  }
};

}  // namespace

bool is_split_glyph_part(const BLOBNBOX* a, const BLOBNBOX* b, const TO_ROW* row) {
  if (!a || !b || !row) return false;
  const BOX16& ab = a->box;
  const BOX16& bb = b->box;
  const int32_t ha = box_height(ab), wa = box_width(ab);
  const int32_t hb = box_height(bb), wb = box_width(bb);
  if (hb <= 2 * ha) return false;
  const int32_t ov = (ab.right < bb.right ? ab.right : bb.right) - (ab.left > bb.left ? ab.left : bb.left);
  // ov is negative when the boxes lie apart. A small box that sticks out sideways is refused
  // unless the overlap covers half the neighbour's width.
  if (2 * ov < wb && wa > ov) return false;
  // A narrow, tall neighbour, like the stem of an i, needs no look at its outline.
  if (hb > 2 * wb) return true;
  if (!b->outline_blob) return false;

  // Strokes of the neighbour rising left and right of the small box's middle.
  const float base = row->line_gradient * ab.left + row->line_intercept;
  // With the baseline at 100, the neighbour's top at 140 and the small box's bottom at 130, a
  // stroke must rise more than 0.6 * 30 = 18.
  const double min_rise = 0.6 * ((bb.top < ab.bottom ? bb.top : ab.bottom) - double(base));
  const int32_t mid = (int32_t(ab.left) + ab.right) / 2;
  // For a small box from 20 to 24 the windows are 16 to 21 and 23 to 28; the middle column belongs
  // to neither.
  STROKE_WINDOW left{ab.left - wa, mid - 1};
  STROKE_WINDOW right{mid + 1, ab.right + wa};
  bool both = false;
  for_each_element<CHAIN_OUTLINE>(b->outline_blob->outlines, [&](CHAIN_OUTLINE* o) {
    int32_t x = o->start.x, y = o->start.y;
    for (int32_t i = 0; i < int32_t(o->stepcount) && !both; ++i) {
      left.look(x, y, min_rise);
      right.look(x, y, min_rise);
      both = left.stroke && right.stroke;
      ICOORD v = CHAIN_OUTLINE::step_vector(o->step_code(static_cast<int16_t>(i)));
      x += v.x;
      y += v.y;
    }
  });
  return both;
}

int remove_small_row_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  // Made once, before the rows, so that blobs of later rows follow those of earlier ones.
  SMALL_BLOB_SINK sink(&instance->small_blobs);
  int status = ENGINE_OK;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status != ENGINE_OK || row->blob_list.is_empty()) return;
    int32_t tallest = 0;
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
      if (box_height(b->box) > tallest) tallest = box_height(b->box);
    });
    HISTOGRAM heights;
    // The added 1 keeps the range from being empty when all heights are 0.
    status = heights.init(0, tallest + 1);
    if (status != ENGINE_OK) return;
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
      if (box_height(b->box) >= kMinCountedHeight) heights.add(box_height(b->box), 1);
    });
    const double threshold = heights.median() * 0.5;

    BLOBNBOX_IT it(&row->blob_list);
    it.mark_pass_start();
    const BLOBNBOX* previous = nullptr;  // the last box that is not small
    do {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      if (box_height(b->box) >= threshold) {
        previous = b;
        it.forward();
        continue;
      }
      const BLOBNBOX* next = it.at_last() ? nullptr : static_cast<const BLOBNBOX*>(it.next_element());
      if ((previous && is_split_glyph_part(b, previous, row)) || (next && is_split_glyph_part(b, next, row))) {
        it.forward();
        continue;
      }
      it.extract();
      POLY_BLOB::destroyer(b->polygon_blob);
      b->polygon_blob = nullptr;
      if (b->outline_blob) sink.put(b->outline_blob);
      // The blob now belongs to small_blobs, so the box must let go of it before it is destroyed.
      b->outline_blob = nullptr;
      BLOBNBOX::destroyer(b);
      it.forward();
    } while (!it.pass_done());
  });
  return status;
}
