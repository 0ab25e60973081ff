// Word slant from outline turns: a staircase along a rising diagonal (right
// then up, up then right, left then down, down then left) is a forward
// turn, one along a falling diagonal a backward turn. Italic text has many
// forward turns and few backward ones; letters whose own strokes are
// diagonal (straight strokes, forks such as 'y', rising stems) are left out.
#include "textord/word_slant.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "vkstatus.h"
#include "ccstruct/list_elements.h"

namespace {

// Bounds the array blob_turns; both its writing and its reading test the blob index against it.
constexpr int kCountedBlobs = 24;  // per-blob turn counts kept for the first blobs only

struct TURNS {
  int64_t forward = 0;
  int64_t backward = 0;
};

// Compares each step with the one before, stepcount - 1 pairs in all. Right (1, 0) then up (0, 1)
// has swapped components and is forward; right then down (0, -1) is backward. Straight runs and
// reversals share a component and count as neither. The outline needs at least one step.
TURNS count_turns(const CHAIN_OUTLINE* o) {
  TURNS t;
  ICOORD p = CHAIN_OUTLINE::step_vector(o->step_code(0));
  for (int32_t i = 1; i < o->stepcount; ++i) {
    ICOORD c = CHAIN_OUTLINE::step_vector(o->step_code(static_cast<int16_t>(i)));
    if (p.x != c.x && p.y != c.y) {
      if (p.x == c.y && p.y == c.x)
        ++t.forward;
      else
        ++t.backward;
    }
    p = c;
  }
  return t;
}

int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }
int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
// Wider than 85% of its height: at height 20 that is a width of 18 or more.
bool is_wide(const BOX16& b) { return box_height(b) * 85 < box_width(b) * 100; }

// The outline's corners within the band lie along its box diagonal.
bool is_straight_stroke(const CHAIN_OUTLINE* o) {
  const BOX16& b = o->box;
  const double h = box_height(b), w = box_width(b);
  // Leaves out 5% of the height at each end, at least 3, so that the shape of the stroke's ends
  // does not spoil the test.
  double margin = 0.05 * h;
  if (margin < 3) margin = 3;
  const double lo = b.bottom + margin, hi = b.top - margin;
  const double tolerance = std::max(2.0, w / 5.546);
  const double length = std::sqrt(w * w + h * h);
  int64_t inside = 0, near = 0;
  ICOORD q = o->start;
  for (int32_t i = 0; i < o->stepcount; ++i) {
    if (q.y >= lo && q.y <= hi) {
      ++inside;
      // Distance from the line through (left, bottom) and (right, top).
      double d = length > 0 ? std::fabs((q.x - b.left) * h - (q.y - b.bottom) * w) / length : 0;
      // For a box 20 wide and 40 high the tolerance is about 3.6. A point 4 to the side of the
      // diagonal lies 3.58 from it and still counts as near.
      if (d < tolerance) ++near;
    }
    ICOORD s = CHAIN_OUTLINE::step_vector(o->step_code(static_cast<int16_t>(i)));
    q = ICOORD(static_cast<int16_t>(q.x + s.x), static_cast<int16_t>(q.y + s.y));
  }
  // More than 95% of the band's points must be near. An empty band compares 0 with 0 and gives
  // false.
  return near * 100 > inside * 95;
}

// Crossings are stored in the order the outline is traced, not by x. This holds when that order
// also runs left to right; at most the four stored ones are compared.
bool line_sorted(const SCAN_RUN& r) {
  int n = std::min<int>(r.crossings, 4);
  for (int i = 1; i < n; ++i)
    if (r.x[i] < r.x[i - 1]) return false;
  return true;
}

// Horizontal extent of the ink on a line.
int32_t line_width(const SCAN_RUN& r) {
  const int32_t steps = r.steps;
  switch (r.crossings) {
    case 0:
      return 0;
    case 1:
      return steps;
    case 2:
      return std::max(steps, r.x[1] - r.x[0]);
    case 3:
      return std::max(steps, r.x[2] - r.x[0]);
    default:
      // Two separate strokes: crossings at 10, 14, 20 and 25 give 4 + 5 = 9, without the space
      // between them.
      return std::max(steps, r.x[1] + r.x[3] - r.x[0] - r.x[2]);
  }
}

// Width 20 allows 12; widths up to 8 allow 6.
int32_t thin_tolerance(int32_t width) { return width > 7 ? width / 2 + 2 : 6; }

void mark_thin(SCAN_RUN* r, int32_t e) {
  // The absolute value is needed because the right-hand edge may have been traced first.
  r->thin = r->crossings == 2 && r->steps < e && std::abs(r->x[1] - r->x[0]) < e;
}

// The longest run of lines first .. last that are thin or lie between two
// thin lines (the first longest wins); false when there is none.
bool longest_thin_run(const SCAN_RUN* runs, int32_t n, int32_t first, int32_t last, int32_t* s, int32_t* t) {
  int32_t best = 0, start = -1;
  *s = *t = -1;
  for (int32_t i = first; i <= last; ++i) {
    // A single line between two thin ones is bridged, so one ragged line does not break a stem.
    // The neighbours may lie outside first .. last, hence the bounds against the whole table.
    bool in = runs[i].thin || (i > 0 && i + 1 < n && runs[i - 1].thin && runs[i + 1].thin);
    if (!in) {
      start = -1;
      continue;
    }
    if (start < 0) start = i;
    if (i - start + 1 > best) {
      best = i - start + 1;
      *s = start;
      *t = i;
    }
  }
  return best > 0;
}

// Mid-point checks both shape tests share: the stem stands in the left
// half and the run does not reach past the right.
bool stem_in_place(const CHAIN_OUTLINE* o, const SCAN_RUN* runs, int32_t s, int32_t t) {
  const int32_t w = box_width(o->box);
  if ((runs[s].x[0] + runs[s].x[1]) / 2.0 > o->box.left + w / 2.0) return false;
  if ((runs[s].x[1] + runs[t].x[0]) / 2.0 > o->box.right + w / 2.0) return false;
  return true;
}

SCAN_RUN* scan_table(SLANT_SCRATCH** scratch, int32_t lines) {
  // The caller's table is reused and only grows. Growing may move it, so runs pointers from an
  // earlier call must not be kept; if realloc fails, *scratch still holds the old table. Old
  // contents remain until fill_scan_runs resets the lines it uses.
  if (*scratch && (*scratch)->capacity >= lines) return (*scratch)->runs;
  size_t bytes = sizeof(SLANT_SCRATCH) + sizeof(SCAN_RUN) * static_cast<size_t>(lines > 1 ? lines - 1 : 0);
  SLANT_SCRATCH* grown = static_cast<SLANT_SCRATCH*>(realloc(*scratch, bytes));
  if (!grown) return nullptr;
  grown->capacity = lines;
  *scratch = grown;
  return grown->runs;
}

// A face that leans 10 to 14 degrees: its stems give a forward-turn density
// of about a third, under the measure's turn thresholds (which only faces of
// about 16 degrees pass), but its backward turns stay well below its forward
// ones, where upright faces have about as many of each.
bool leans_lightly(int64_t F, int64_t B) { return F > 0 && 100 * B <= 65 * F; }

}  // namespace

void fill_scan_runs(const CHAIN_OUTLINE* o, SCAN_RUN* runs) {
  const int32_t n = box_height(o->box);
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) runs[i] = SCAN_RUN();
  const int32_t bottom = o->box.bottom;
  int32_t x = o->start.x, y = o->start.y;
  for (int32_t i = 0; i < o->stepcount; ++i) {
    uint8_t code = o->step_code(static_cast<int16_t>(i));
    ICOORD s = CHAIN_OUTLINE::step_vector(code);
    if (s.y == 0) {
      // The bottom edge's steps go to the first line, the top edge's to the last.
      int32_t line = std::min(std::max(y - bottom, 0), n - 1);
      if (runs[line].steps < UINT16_MAX) ++runs[line].steps;
    } else {
      // A step between y and y + 1 crosses the same line whether it goes up or down, hence the
      // lower of its two ends.
      int32_t line = std::min(y, y + s.y) - bottom;
      if (line >= 0 && line < n) {
        SCAN_RUN& r = runs[line];
        // Further crossings are counted but their x is not kept, so readers of x must stop at
        // four.
        if (r.crossings < 4) r.x[r.crossings] = static_cast<int16_t>(x);
        if (r.crossings < UINT16_MAX) ++r.crossings;
      }
    }
    x += s.x;
    y += s.y;
  }
}

namespace {

bool counts_in_row(const WERD* w) { return w && w->blobs.length() >= 3; }
// A light word also votes as leaning when its backward turns are at most 60% of its forward ones.
bool leans_clearly(const WERD* w) { return (w->slant_state != 0 && !w->slant_light) || w->slant_score <= 60; }

}  // namespace

// Keeps a light slant only if most of the other words agree. It runs after detect_word_slant has
// measured the words. The votes are counted before a word is changed, so the order of the words
// does not matter.
void settle_light_slants(WERD* const* words, int32_t count) {
  if (!words || count <= 0) return;
  int32_t measured = 0, leaning = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!counts_in_row(words[i])) continue;
    ++measured;
    leaning += leans_clearly(words[i]);
  }
  for (int32_t i = 0; i < count; ++i) {
    WERD* w = words[i];
    if (!w || !w->slant_light) continue;
    // The other words decide: a word alone on its row (a table cell, say)
    // has no one to lean with.
    const bool self = counts_in_row(w);
    // A word must not vote for itself. With five voting words, three leaning and this one among
    // them, 2 of 4 others lean; that is no majority, and the slant is dropped.
    const int32_t others = measured - self, others_leaning = leaning - (self && leans_clearly(w));
    if (others > 0 && 2 * others_leaning > others) continue;
    w->slant_state = 0;
    w->slant_light = 0;
  }
}

// Depends on slant_light, which settle_light_slants may still clear, so the factor is final only
// after that.
float slant_shear_factor(const WERD* word) { return word && word->slant_light ? -0.17f : -0.24f; }

// Looks for a thin stem with a broad foot below and a fork above. The table must come from
// fill_scan_runs for this same outline; the test sets thin marks in it.
bool test_stem_fork_shape(const CHAIN_OUTLINE* o, SCAN_RUN* runs) {
  if (!o || !runs || o->box.null_box()) return false;
  const int32_t n = box_height(o->box), w = box_width(o->box);
  if (n <= 0) return false;
  const int32_t e = thin_tolerance(w);
  int32_t l = -1, m = -1;
  for (int32_t i = 0; i < n; ++i) {
    // Lines traced right to left are allowed only in the lower half; l and m keep the first and
    // last of them.
    if (!line_sorted(runs[i])) {
      if (2 * i >= n) return false;
      if (l < 0) l = i;
      m = i;
    }
    mark_thin(&runs[i], e);
  }
  int32_t s, t;
  if (n < 3 || !longest_thin_run(runs, n, 1, n - 2, &s, &t)) return false;
  // The stem has to begin directly above the last such line.
  if (m != -1 && m + 1 != s) return false;
  if (l != -1 && l < 2) return false;
  if (t - s + 1 < static_cast<int32_t>(0.4 * n)) return false;
  if (s < std::max(3.0, 0.074 * n) || s > 0.333 * n) return false;
  if (t < std::max(3.0, 0.555 * n) || t > 0.814 * n) return false;
  if (!stem_in_place(o, runs, s, t)) return false;
  int64_t filled = 0;
  for (int32_t i = 0; i < s; ++i) filled += line_width(runs[i]);
  // The foot's lines must be filled to 60% of the width on average.
  if (filled < static_cast<int64_t>(s * (w - 1) * 0.6)) return false;
  if (t + 1 >= n) return false;
  int32_t r = 0;
  // Lines with a third or fourth crossing show the fork's arms; at height 40 there must be 4 to 12
  // of them.
  for (int32_t i = t + 1; i < n; ++i) r += runs[i].crossings == 3 || runs[i].crossings == 4;
  return r >= std::max(2.0, 0.09 * n) && r <= std::max(2.0, 0.3 * n);
}

// Looks for a thin stem that does not lean back on its way up and ends under a broad top, the foot
// being free to vary.
bool test_rising_stem_shape(const CHAIN_OUTLINE* o, SCAN_RUN* runs) {
  if (!o || !runs || o->box.null_box()) return false;
  const int32_t n = box_height(o->box), w = box_width(o->box);
  if (n <= 9) return false;
  const int32_t e = thin_tolerance(w);
  int32_t g = std::max(1, static_cast<int32_t>(0.3 * n));
  bool low_simple = true;
  for (int32_t i = 0; i < g; ++i) low_simple = low_simple && runs[i].crossings <= 2;
  if (low_simple) g = 1;
  const int32_t end = static_cast<int32_t>(0.75 * n);
  int32_t backs = 0;
  for (int32_t i = g; i < end; ++i) {
    const SCAN_RUN& r = runs[i];
    if (r.crossings > 2) {
      if (r.crossings == 3 && i == end - 1) break;
      return false;
    }
    if (!line_sorted(r)) return false;
    mark_thin(&runs[i], e);
    // Counts the places where an edge moves left on the next line up. One is tolerated as
    // roughness.
    if (i + 1 < end && (runs[i + 1].x[0] < r.x[0] || runs[i + 1].x[1] < r.x[1])) ++backs;
  }
  if (backs > 1) return false;
  int32_t s, t;
  // The loop marks lines g to end - 1 only, but the run is sought over the whole table, so marks
  // the fork test left in it take part.
  if (!longest_thin_run(runs, n, 0, n - 1, &s, &t)) return false;
  if (g != 1 && s != g + 1) return false;
  if (t - s + 1 < static_cast<int32_t>(0.4 * n)) return false;
  if (s > 0.35 * n) return false;
  if (t < std::max(3.0, 0.555 * n) || t > 0.9 * n) return false;
  if (!stem_in_place(o, runs, s, t)) return false;
  int64_t filled = 0;
  for (int32_t i = t + 1; i < n; ++i) filled += line_width(runs[i]);
  return filled >= static_cast<int64_t>((w - 1) * (n - t - 1) * 0.68);
}

int detect_word_slant(sdk_instance* instance, WERD* word, int32_t* work, int32_t table_lines,
                      SLANT_SCRATCH** scratch) {
  if (!instance || !word || !scratch) return VK_ERR_INVALID_PARAMETER;
  // Results are reset first, so each later return leaves them defined. A word that is not measured
  // keeps score 100 and state 0.
  word->slant_score = 100;
  word->slant_aux = 0;
  word->slant_state = 0;
  word->slant_left = -1;
  word->slant_right = -1;
  word->slant_light = 0;
  if (!work || word->polygonal()) {
    word->slant_left = 32767;
    return 1;
  }

  // Heights that a letter without ascender stays within.
  float limits[4];
  // With a line fit in use its x-height and that of line_fits[4] are the limits, otherwise those
  // of the first four fits.
  int limit_count = 0;
  if (word->current_line_fit) {
    limits[limit_count++] = word->current_line_fit->x_height;
    limits[limit_count++] = word->line_fits[4].x_height;
  } else {
    for (int i = 0; i < 4; ++i) limits[limit_count++] = word->line_fits[i].x_height;
  }
  auto above_every_limit = [&](int32_t h) {
    for (int i = 0; i < limit_count; ++i)
      if (h <= limits[i]) return false;
    return true;
  };

  const int32_t blob_count = word->blobs.length();
  TURNS blob_turns[kCountedBlobs];
  int64_t F = 0, B = 0, S = 0;
  int32_t left = 32767, right = 0;
  int32_t index = 0;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
    blob->blob_slant_mark = kSlantCounted;
    const int32_t outline_count = blob->outlines.length();
    TURNS total;
    for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
      if (!o->box.null_box()) {
        left = std::min<int32_t>(left, o->box.left);
        right = std::max<int32_t>(right, o->box.right);
      }
      if (!o->steps || o->stepcount <= 4) return;
      const TURNS t = count_turns(o);
      total.forward += t.forward;
      total.backward += t.backward;
      const int64_t moves = o->stepcount - 1;
      bool counts;
      const bool plain = blob->blob_slant_mark == kSlantPlainStroke;
      // An outline with only backward turns still counts, as it speaks against a slant.
      if (t.forward == 0) {
        counts = !plain;
      } else if (outline_count > 1 || !above_every_limit(box_height(o->box)) || is_wide(o->box)) {
        counts = true;
      } else if (t.forward * 100 / moves < 46) {
        counts = !plain;
      } else {
        // Reached by a tall, narrow, single outline dense in forward turns. With 100 moves, 50
        // forward and 2 backward turns, back is 4 and the blob is left out as a plain stroke; with
        // 3 backward turns it is 6, and the diagonal test decides.
        const int64_t back = std::min<int64_t>(100, t.backward * 100 / t.forward);
        if (back > 9) {
          counts = !plain;
        } else if (back <= 5 || is_straight_stroke(o)) {
          blob->blob_slant_mark = kSlantPlainStroke;
          counts = false;
        } else {
          counts = !plain;
        }
      }
      if (counts) {
        F += t.forward;
        B += t.backward;
        S += moves;
      }
    });
    if (index < kCountedBlobs) blob_turns[index] = total;
    ++index;
  });
  word->slant_left = static_cast<int16_t>(left);
  word->slant_right = static_cast<int16_t>(std::min<int32_t>(right, 32767));
  if (F <= 0 || S <= 0) return 1;

  // F 45, B 10 and S 100 give back 22, density 45 and share 81. Density above 40 makes the word a
  // candidate, and back within 31 gives state 1.
  const int64_t back = std::min<int64_t>(100, 100 * B / F);
  const int64_t density = std::min<int64_t>(100, 100 * F / S);
  const int64_t share = std::min<int64_t>(100, 100 * F / (F + B));
  word->slant_score = static_cast<uint8_t>(back);
  word->slant_aux = static_cast<uint8_t>(density);
  const bool many_turns = F + B > static_cast<int64_t>(0.44 * static_cast<double>(S));
  // F 33, B 20 and S 100 fail here, with density 33 and share 62, but 2000 is within 65 * 33 =
  // 2145, so the word gets state 2 as a light slant.
  const bool candidate = density > 40 || (share >= 75 && many_turns) ||
                         ((share == 73 || share == 74) && blob_count > 3 && many_turns);
  if (candidate && (back <= 31 || (back <= 35 && share > 70)))
    word->slant_state = 1;
  else if (candidate && back <= 46)
    word->slant_state = 2;
  else if (leans_lightly(F, B))
    word->slant_state = 2, word->slant_light = 1;
  else
    return 1;

  // Letters whose own diagonals would pass for slant: forks and rising stems.
  if (table_lines > 0) {
    int32_t own = 0;
    index = 0;
    int status = 1;
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
      // Advanced before the early returns, so the index stays in step with blob_turns.
      const int32_t at = index++;
      if (status != 1 || blob->blob_slant_mark != kSlantCounted) return;
      CHAIN_OUTLINE* largest = nullptr;
      int64_t largest_area = -1;
      for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
        int64_t a = static_cast<int64_t>(box_width(o->box)) * box_height(o->box);
        if (a > largest_area) {
          largest_area = a;
          largest = o;
        }
      });
      // Outlines with holes are left out: neither shape has one.
      if (!largest || !largest->steps || largest->stepcount <= 4 || !largest->children.is_empty()) return;
      const int32_t h = box_height(largest->box);
      bool below = false;
      for (int i = 0; i < limit_count && !below; ++i) below = limits[i] < h;
      if (!below || is_wide(largest->box)) return;
      SCAN_RUN* runs = scan_table(scratch, std::max(table_lines, h));
      if (!runs) {
        status = VK_ERR_NO_MEMORY;
        return;
      }
      fill_scan_runs(largest, runs);
      if (!test_stem_fork_shape(largest, runs) && !test_rising_stem_shape(largest, runs)) return;
      blob->blob_slant_mark = kSlantOwnDiagonal;
      ++own;
      if (at < kCountedBlobs) {
        // blob_turns holds the sums over the blob's outlines, so one subtraction withdraws them.
        F -= blob_turns[at].forward;
        B -= blob_turns[at].backward;
      }
      if (blob->outlines.length() == 1) S -= largest->stepcount - 1;
    });
    if (status != 1) return status;
    if (own > 0) {
      // The slant must hold without these letters. Testing F and S first also keeps the divisions
      // below from meeting zero.
      bool upright = F < 1 || S < 1;
      if (!upright && word->slant_light) {
        upright = !leans_lightly(F, B);
      } else if (!upright) {
        // Take F 45, B 10, S 100 and a letter with 20 forward and 1 backward turns in 35 moves.
        // That leaves 25, 9 and 65: density 38 and share 73, so the word counts as upright.
        const int64_t back2 = F + B > 0 ? std::min<int64_t>(100, 100 * B / F) : 0;
        const int64_t density2 = std::min<int64_t>(100, 100 * F / S);
        const int64_t share2 = std::min<int64_t>(100, 100 * F / (F + B));
        upright = back2 > 46 || (density2 <= 40 && (share2 < 76 || F + B <= static_cast<int64_t>(
                                                                       0.45 * static_cast<double>(S))));
      }
      if (upright) {
        word->slant_state = 0;
      } else if (own < blob_count / 2) {
        // The slant stands and such letters are a minority, so they are treated as ordinary again.
        // Of 7 blobs, 2 marks are cleared but 3 are kept.
        for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
          if (blob->blob_slant_mark == kSlantOwnDiagonal) blob->blob_slant_mark = kSlantCounted;
        });
      }
    }
  }
  // One or two blobs are too little evidence for the stronger state.
  if (blob_count <= 2 && word->slant_state == 1) word->slant_state = 2;
  // Keeps the rule that a light word has a nonzero state, also after the letters above have taken
  // the slant away.
  if (word->slant_state == 0) word->slant_light = 0;
  return 1;
}
