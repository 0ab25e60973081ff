#include "textord/group_pruning.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/blob_merging.h"
#include "textord/row_lists.h"
#include "textord/small_row_blobs.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxPieces = 128;
constexpr int32_t kNoBottom = 999999;
constexpr int32_t kNoTop = -999999;

enum PIECE_KIND { kOther, kUpper, kLower };

struct BAND {
  int32_t bottom = kNoBottom;
  int32_t top = kNoTop;
  void grow(const BOX16& b) {
    if (b.bottom < bottom) bottom = b.bottom;
    if (b.top > top) top = b.top;
  }
};

int32_t middle(const BOX16& b) { return (int32_t(b.top) + b.bottom) / 2; }

BOX16 outline_box(const BLOBNBOX* b) { return b->outline_blob ? b->outline_blob->bounding_box() : b->box; }

// The last box is followed by the first: the list is circular.
bool follows_joined(const BLOBNBOX* b) {
  const BLOBNBOX* next = static_cast<const BLOBNBOX*>(b->next);
  return next && next != b && next->joined;
}

// The row's fitted line under the middle of a box.
float baseline_at(const TO_ROW* row, const BOX16& b) {
  return row->line_gradient * 0.5f * (float(b.left) + b.right) + row->line_intercept;
}

bool aspect_ok(float a) { return (double(a) > 0.66 && double(a) < 1.6) || a > 2.5f; }

struct MODE {
  bool magnetic;  // MICR or CMC7
  bool cmc7;
  float d, f;
};

// Two similar pieces one above the other (a colon, two stacked marks) stay
// together.
bool similar_pair(const MODE& mode, int32_t min_height, int32_t group_height, const BOX16& p0, const BOX16& p1) {
  const int32_t w0 = box_width(p0), h0 = box_height(p0), w1 = box_width(p1), h1 = box_height(p1);
  if (w0 == 0 || h0 == 0 || w1 == 0 || h1 == 0) return false;
  const float rw = float(w0) / float(w1), rh = float(h0) / float(h1);
  const float a0 = float(w0) / float(h0), a1 = float(w1) / float(h1);
  const int32_t gap = p1.top > p0.top ? p1.bottom - p0.top : p0.bottom - p1.top;
  if (!(double(rw) > 0.8 && double(rw) < 1.2)) return false;
  if (!aspect_ok(a0) || !aspect_ok(a1)) return false;
  if (!(gap > 0 && gap < group_height / 2)) return false;
  if (mode.cmc7)
    return double(rh) > 0.3 && double(rh) < 2.3 && h0 > min_height && h1 > min_height && h0 > group_height / 5 &&
           h1 > group_height / 5;
  return double(rh) > 0.8 && double(rh) < 1.2 && h0 > min_height / 2 && h1 > min_height / 2;
}

// The dot of a ";", "!" or "?": a squarish mark of a letter dot's size
// close to a narrow body and within its width, placed as the marks place
// it against the row's baseline: on it under a body that floats above it
// ("!", "?"), or well above it over a comma-like body that reaches below
// it (";"). Specks are smaller, farther off, beside wide letters or
// elsewhere on the row; streaks in rows of dirt are taller than letters.
// The row's mean height takes in its ascenders, so a light face's dot is
// about a sixth of it, not a fifth.
bool is_punctuation_dot(const BOX16& dot, const BOX16& body, bool above, int32_t mean_height, float baseline) {
  const int32_t hd = box_height(dot), wd = box_width(dot), hb = box_height(body), wb = box_width(body);
  if (hd <= 0 || wd <= 0 || hb <= hd || wb <= 0) return false;
  const int32_t side = hd > wd ? hd : wd;
  if (side < 3 || 3 * abs(hd - wd) > side || 6 * side < mean_height || 2 * side > mean_height) return false;
  if (wb > 4 * wd) return false;
  const int32_t centre = (int32_t(dot.left) + dot.right) / 2;
  if (centre < body.left || centre > body.right) return false;
  const int32_t gap = above ? dot.bottom - body.top : body.bottom - dot.top;
  if (gap < 1 || gap > 3 * side) return false;
  if (above)
    return float(dot.bottom) >= baseline + 2 * side && float(body.bottom) < baseline &&
           float(body.top) <= baseline + 1.5f * side && hb <= 3 * side;
  // The body of a "!" or "?" stands about as tall as the row's letters:
  // streaks in rows of dirt and apostrophes do not.
  return fabsf(float(dot.bottom) - baseline) <= 0.5f * side + 1 && float(body.bottom) >= baseline + side &&
         hb >= 3 * side && 10 * hb >= 7 * mean_height && 5 * hb <= 8 * mean_height;
}

struct GROUP {
  BLOBNBOX* pieces[kMaxPieces];
  BOX16 boxes[kMaxPieces];
  PIECE_KIND kinds[kMaxPieces];
  int32_t count = 0;
};

// Marks what survives (kind back to kOther); false when the group stays
// unchanged.
bool choose_survivors(const MODE& mode, int32_t min_height, int32_t mean_height, const TO_ROW* row,
                      int32_t group_height, GROUP* g, bool* case_a) {
  int32_t uppers = 0, lowers = 0, others = 0, upper_at = -1, lower_at = -1;
  for (int32_t i = 0; i < g->count; ++i) {
    if (g->kinds[i] == kUpper) ++uppers, upper_at = i;
    else if (g->kinds[i] == kLower) ++lowers, lower_at = i;
    else ++others;
  }
  if (uppers == 0 && lowers == 0) return false;
  *case_a = others > 0;
  if (others > 0) {
    BOX16 o;
    for (int32_t i = 0; i < g->count; ++i)
      if (g->kinds[i] == kOther) o += g->boxes[i];
    const int32_t ho = box_height(o), wo = box_width(o);
    float lower_reach = float(mean_height) / mode.d;
    if (float(ho) / mode.d > lower_reach) lower_reach = float(ho) / mode.d;
    const float upper_reach = mode.f * lower_reach;
    if (g->count == 2 && similar_pair(mode, min_height, group_height, g->boxes[0], g->boxes[1])) return false;
    for (int32_t i = 0; i < g->count; ++i) {
      const BOX16& p = g->boxes[i];
      if (g->kinds[i] == kUpper) {
        bool stays = float(middle(p) - o.top) < upper_reach;
        if (!stays && g->count == 2) {
          // A tall narrow body with a squarish mark over it (an i or a j).
          // A body of no width has no aspect, so the mark does not stay.
          const int32_t hu = box_height(p), wu = box_width(p);
          stays = ho < mean_height && wo > 0 && ho / wo >= 2 && abs(hu - wu) < wo / 3 && hu > 0 &&
                  float(ho) / float(hu) >= 2.5f && float(p.bottom - o.top) < upper_reach;
        }
        if (!stays && g->count == 2) stays = is_punctuation_dot(p, o, true, mean_height, baseline_at(row, p));
        if (stays) g->kinds[i] = kOther;
      } else if (g->kinds[i] == kLower) {
        if (float(o.bottom - middle(p)) < lower_reach ||
            (g->count == 2 && is_punctuation_dot(p, o, false, mean_height, baseline_at(row, p))))
          g->kinds[i] = kOther;
      }
    }
  } else if (uppers == 1 || lowers == 1) {
    const bool upper_case = uppers == 1;
    const int32_t at = upper_case ? upper_at : lower_at;
    const BOX16& k = g->boxes[at];
    const int32_t hk = box_height(k), wk = box_width(k);
    if (!(hk > min_height && wk > min_height && hk > 0 && wk / hk > 2)) return false;
    const float q = (row->top_limit - row->bottom_limit) * 0.25f;
    if (!(float(k.bottom) > row->bottom_limit + q && float(k.top) < row->top_limit - q)) return false;
    g->kinds[at] = kOther;
    for (int32_t i = 0; i < g->count; ++i) {
      const BOX16& p = g->boxes[i];
      if (upper_case && g->kinds[i] == kLower) {
        if (float(p.top) < row->top_limit - q && float(k.bottom - middle(p)) < 3.0f * hk) g->kinds[i] = kOther;
      } else if (!upper_case && g->kinds[i] == kUpper) {
        if (float(p.bottom) > row->bottom_limit + q && float(middle(p) - k.top) < 3.0f * hk) g->kinds[i] = kOther;
      }
    }
  } else {
    return false;
  }
  for (int32_t i = 0; i < g->count; ++i)
    if (g->kinds[i] != kOther) return true;
  return false;
}

void discard(BLOBNBOX* b, SMALL_BLOB_SINK* sink) {
  POLY_BLOB::destroyer(b->polygon_blob);
  b->polygon_blob = nullptr;
  if (b->outline_blob) {
    b->outline_blob->discard_mark = 1;
    sink->put(b->outline_blob);
    b->outline_blob = nullptr;
  }
  BLOBNBOX::destroyer(b);
}

// Walks the row destroying boxes the test picks, and the pieces and
// blobless boxes right after a destroyed one.
template <typename TEST>
void destroy_outliers(TO_ROW* row, TEST test) {
  if (row->blob_list.is_empty()) return;
  BLOBNBOX_IT it(&row->blob_list);
  it.mark_pass_start();
  bool after_destroyed = false;
  do {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    bool destroy = false;
    if (after_destroyed && (b->joined || !b->has_blob())) {
      destroy = true;
    } else {
      after_destroyed = false;
      destroy = test(b);
      after_destroyed = destroy;
    }
    if (destroy) {
      it.extract();
      destroy_blob_box(b);
    }
    it.forward();
  } while (!it.pass_done());
}

int prune_row(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, bool refine, FLOAT_POINT rotation,
              const MODE& mode, SMALL_BLOB_SINK* sink) {
  const int32_t min_height = instance->min_text_height;
  int32_t count = 0;
  BLOBNBOX** boxes = list_array<BLOBNBOX>(row->blob_list, &count);
  if (count > 0 && !boxes) return ENGINE_NO_MEMORY;

  int64_t height_sum = 0;
  int32_t heads = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (boxes[i]->outline_blob && !boxes[i]->joined) {
      height_sum += box_height(boxes[i]->box);
      ++heads;
    }
  }
  const int32_t mean_height = heads > 0 ? static_cast<int32_t>(height_sum / heads)
                                        : static_cast<int32_t>(float(2 * min_height) * instance->image_scale_y);

  BAND overall, tall, rebuilt;
  int32_t n = 0;
  int64_t s = 0;
  bool any_rebuilt = false;
  GROUP group;
  for (int32_t i = 0; i < count;) {
    BLOBNBOX* b = boxes[i];
    if (!b || !b->outline_blob || b->joined) {
      ++i;
      continue;
    }
    overall.grow(b->box);
    int32_t end = i + 1;
    while (end < count && boxes[end]->joined) ++end;
    // Pieces discarded so far are still linked, so the next box is looked
    // up among the survivors; the last box is followed by the first.
    const BLOBNBOX* next = nullptr;
    if (end < count) {
      next = boxes[end];
    } else {
      for (int32_t k = 0; k < count && !next; ++k) next = boxes[k];
    }
    const bool single = end == i + 1 && !(next && next != b && next->joined);
    if (single) {
      ++n;
      s += box_height(b->box);
      if (box_height(b->box) > mean_height / 2) tall.grow(b->box);
    }
    if (end == i + 1 || end - i >= kMaxPieces) {
      i = end;
      continue;
    }
    const int32_t h = box_height(b->box);
    const int32_t upper_line = b->box.top - h / 4, lower_line = b->box.bottom + h / 4;
    group.count = end - i;
    for (int32_t k = 0; k < group.count; ++k) {
      BLOBNBOX* p = boxes[i + k];
      group.pieces[k] = p;
      group.boxes[k] = k == 0 ? outline_box(p) : p->box;
      const BOX16& pb = group.boxes[k];
      group.kinds[k] = kOther;
      if (box_height(pb) <= h / 3) {
        if (pb.top > upper_line) group.kinds[k] = kUpper;
        else if (pb.bottom < lower_line) group.kinds[k] = kLower;
      }
    }
    bool case_a = false;
    if (choose_survivors(mode, min_height, mean_height, row, h, &group, &case_a)) {
      BLOBNBOX* head = nullptr;
      BOX16 united;
      for (int32_t k = 0; k < group.count; ++k) {
        if (group.kinds[k] != kOther) {
          discard(group.pieces[k], sink);
          boxes[i + k] = nullptr;
          continue;
        }
        if (!head) {
          head = group.pieces[k];
          head->joined = 0;
        }
        united += group.boxes[k];
      }
      if (head) {
        head->box = united;
        rebuilt.grow(united);
        if (case_a) {
          ++n;
          s += box_height(united);
        }
      }
      any_rebuilt = true;
    }
    i = end;
  }

  // The discarded pieces are gone from the array; the row keeps the rest.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (boxes[i]) boxes[kept++] = boxes[i];
  relink_list(&row->blob_list, boxes, kept);
  free(boxes);

  if (any_rebuilt) {
    const int32_t speck = n > 0 ? static_cast<int32_t>(s / (2 * n)) : min_height;
    BLOBNBOX_IT it(&row->blob_list);
    if (!row->blob_list.is_empty()) {
      it.mark_pass_start();
      do {
        BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
        if (!b->outline_blob) {
          it.extract();
          destroy_blob_box(b);
        } else {
          const BOX16 c = b->outline_blob->bounding_box();
          const bool outside = c.top < rebuilt.bottom || c.bottom > rebuilt.top;
          if (outside && box_height(c) <= speck && (middle(c) <= tall.bottom || middle(c) >= tall.top)) {
            it.extract();
            discard(b, sink);
          } else {
            b->joined = 0;
            b->box = c;
          }
        }
        it.forward();
      } while (!it.pass_done());
    }
    int status = sort_blobs_by_left(&row->blob_list);
    if (status != ENGINE_OK) return status;
    status = merge_overlapping_blobs_in_row(instance, nullptr, block, refine ? 1 : 0, row, rotation);
    if (status != ENGINE_OK) return status;
  }

  if (!mode.magnetic) return ENGINE_OK;
  const float tall_low = float(tall.top - tall.bottom) / mode.d;
  const float tall_high = mode.f * tall_low;
  if ((tall.top != kNoTop && float(overall.top - tall.top) > tall_high) ||
      (tall.bottom != kNoBottom && float(tall.bottom - overall.bottom) > tall_low)) {
    destroy_outliers(row, [&](BLOBNBOX* b) {
      return b->outline_blob && !b->joined && !follows_joined(b) &&
             (float(b->box.bottom - tall.top) > tall_high || float(tall.bottom - b->box.top) > tall_low);
    });
  }
  if (tall.top != kNoTop && tall.bottom != kNoBottom) {
    const float narrow = float(tall.top - tall.bottom) * 0.25f;
    destroy_outliers(row, [&](BLOBNBOX* b) {
      return b->outline_blob && !b->joined && float(int32_t(b->box.right) - b->box.left) < narrow;
    });
  }
  return ENGINE_OK;
}

}  // namespace

int prune_joined_groups(sdk_instance* instance, TO_TEXT_BLOCK* block, bool refine, FLOAT_POINT rotation) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  const int32_t recognition = instance->recognition_mode;
  MODE mode;
  mode.magnetic = recognition == 1 || recognition == 4;
  mode.cmc7 = recognition == 4;
  mode.d = mode.magnetic ? 7.0f : 3.0f;
  mode.f = mode.magnetic ? 1.0f : 1.5f;
  SMALL_BLOB_SINK sink(&instance->small_blobs);
  int status = ENGINE_OK;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status == ENGINE_OK) status = prune_row(instance, block, row, refine, rotation, mode, &sink);
  });
  return status;
}
