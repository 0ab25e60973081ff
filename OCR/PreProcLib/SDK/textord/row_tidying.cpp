/*
 * Removes noise from finished text rows and straightens their baselines in place. clean_row_words
 * is the main path: it scores the words, destroys thin strokes, cuts runs of specks out of noisy
 * words through split_speck_run, and last drops tiny blobs and passes the remaining ones to
 * clean_blob_outlines. is_junk_row only judges a row, and flatten_row_baseline only rebuilds its
 * baseline. Blobs and outlines sit on linked lists that own them, so an element leaves its list
 * before it is destroyed or moved. A status of 1 means success, even when there was nothing to do.
 */
#include "textord/row_tidying.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;

namespace {

int32_t size_of(const BOX16& b) {
  int32_t w = box_width(b), h = box_height(b);
  return w > h ? w : h;
}

// The element is off the list before kill gets it, so kill may free it while the walk goes on.
template <typename T, typename PRED, typename KILL>
void remove_where(SLINK_LIST* list, PRED pred, KILL kill) {
  SLINK_ITERATOR it(list);
  for (it.mark_pass_start(); !it.pass_done(); it.forward())
    if (pred(static_cast<T*>(it.data()))) kill(it.extract());
}

// A hole-bearing outline of about the x-height: a letter such as o.
bool is_ring(const sdk_engine* e, const CHAIN_OUTLINE* o, float x) {
  // Both sides must lie strictly inside the tolerance: with x 30 and a tolerance of 0.2, between
  // 24 and 36. An x of 0 lets nothing pass.
  if (o->children.is_empty()) return false;
  double h = box_height(o->box), w = box_width(o->box);
  return (1 - e->ring_height_tolerance) * x < h && h < (1 + e->ring_height_tolerance) * x &&
         (1 - e->ring_width_tolerance) * x < w && w < (1 + e->ring_width_tolerance) * x;
}

}  // namespace

// Weighs small outlines (1 each) and over-tall blobs (2 each) against simple blobs of letter size.
// Enough rings settle the matter at once, and missing arguments give false.
bool is_junk_row(const sdk_instance* instance, const TEXT_ROW* row) {
  if (!instance || !instance->engine || !row) return false;
  const sdk_engine* e = instance->engine;
  const float x = row->x_height;
  const float tall = instance->cjk_mode && row->vertical ? 4.0f : 2.0f;
  const double small = e->small_piece_fraction * x;
  int32_t rings = 0, score = 0, pieces = 0, simple = 0, gap = 0, run = 0, best = -1;
  bool first_blob = true;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
      if (word->flag(W_FIXED_PITCH)) {
        ++rings;
      } else {
        for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
          if (size_of(o->box) < small) {
            ++score;
            ++pieces;
            float base = static_cast<float>(row->baseline.y(static_cast<double>(o->box.left)));
            if (o->box.top < base + x / 3) {
              // One high small piece is bridged, while a larger outline adds 2 to gap and ends the
              // run. gap is cleared only when a run restarts, so a second high piece later on ends
              // it too.
              if (gap <= 1) {
                ++run;
              } else {
                if (run > best) best = run;
                run = 1;
                gap = 0;
              }
            } else {
              ++gap;
            }
          } else {
            gap += 2;
          }
          if (is_ring(e, o, x)) ++rings;
        });
      }
      BOX16 box = blob->bounding_box();
      int32_t w = box_width(box);
      if (size_of(box) >= small && w < 2 * x) {
        int32_t step = e->transition_step_divisor > 0 ? w / e->transition_step_divisor : w;
        if (blob->count_transitions(step) < instance->simple_transition_limit) ++simple;
      } else if (box_height(box) > tall * x && !first_blob) {
        score += 2;
      }
      first_blob = false;
    });
  });
  if (rings >= e->min_ring_count) return false;
  if (score > simple * e->junk_score_ratio && score > 2) {
    // Scores of 3 to 5 need no further test. Above that, a row mostly of small pieces is checked
    // for a dotted line: 10 pieces scoring 10 give f = 8, so a longest run of 9 keeps the row and
    // one of 8 condemns it.
    if (score <= 5) return true;
    float f = 0.8f * static_cast<float>(score);
    if (pieces > f) return (run > best ? run : best) <= f;  // a long run of low pieces is a dotted line
    return true;
  }
  return false;
}

// Walks the blobs, laying a constant piece under tall ones that sit close to the baseline and
// copying the old segments elsewhere. The old spline is read until build replaces it, hence the
// separate buffers.
int flatten_row_baseline(sdk_instance* instance, TEXT_ROW* row) {
  if (!instance || !instance->engine || !row) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  const QUAD_SPLINE& old = row->baseline;
  int32_t blobs = 0;
  for_each_element<WERD>(row->words, [&](WERD* word) { blobs += word->blobs.length(); });
  const int32_t old_count = old.segment_count();
  if (blobs == 0 || old_count < 1) return 1;
  const int32_t* old_x = old.x_starts();
  const QUAD_COEFFS* old_c = old.coefficients();
  // An upper bound: a blob adds at most one piece besides the old segments passed as index
  // advances, and index advances at most old_count times. The x bounds need one entry more than
  // the pieces.
  size_t room = static_cast<size_t>(blobs) + static_cast<size_t>(old_count);
  int32_t* xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * (room + 1)));
  double* coefficients = static_cast<double*>(malloc(sizeof(double) * 3 * room));
  if (!xs || !coefficients) {
    free(xs);
    free(coefficients);
    return ENGINE_NO_MEMORY;
  }
  int32_t count = 0, index = 0;
  xs[0] = old_x[0];
  auto append = [&](double a, double b, double c, int32_t end) {
    coefficients[3 * count] = a;
    coefficients[3 * count + 1] = b;
    coefficients[3 * count + 2] = c;
    xs[++count] = end;
  };
  auto append_old = [&](int32_t i) { append(old_c[i].a, old_c[i].b, old_c[i].c, old_x[i + 1]); };
  const float x = row->x_height;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
      BOX16 box = blob->bounding_box();
      float m = (box.left + box.right) * 0.5f;
      float y = static_cast<float>(old.y(static_cast<double>(m)));
      int32_t end = xs[count];
      // Without an x-height there is nothing to measure a flat piece by.
      if (x > 0 && fabsf(box.bottom - y) / x < e->flat_baseline_tolerance &&
          box_height(box) / x > e->flat_baseline_min_height) {
        // A last piece that reaches the blob's middle is cut back to its left edge; otherwise the
        // flat piece starts where the last one ended. For a box from 100 to 130, an end of 120
        // gives a flat piece from 100 to 131, an end of 90 one from 90 to 131.
        if (end >= m) xs[count] = box.left;
        append(0, 0, box.bottom, box.right + 1);
      } else if (m < end) {
        return;
      } else {
        // Copies old segments up to the one holding the blob's middle; index never goes back, so
        // each is passed once.
        while (index < old_count - 1 && m >= old_x[index + 1]) {
          if (old_x[index + 1] > xs[count]) append_old(index);
          ++index;
        }
        // A segment already reached adds nothing: no zero-length pieces.
        if (old_x[index + 1] > xs[count]) append_old(index);
      }
    });
  });
  for (; index < old_count; ++index)
    if (old_x[index + 1] > xs[count]) append_old(index);
  int status = count > 0 ? row->baseline.build(count, xs, coefficients) : 1;
  free(xs);
  free(coefficients);
  return status;
}

// An outline goes only if both sides are under tiny, so a long thin one stays. Only the children
// of kept outlines are visited. Empty boxes have their own test, which needs tiny above 0.
void remove_tiny_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny) {
  if (!outlines) return;
  SLINK_ITERATOR it(outlines);
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    CHAIN_OUTLINE* o = static_cast<CHAIN_OUTLINE*>(it.data());
    if ((o->box.null_box() && tiny > 0) || (box_height(o->box) < tiny && box_width(o->box) < tiny))
      CHAIN_OUTLINE::destroyer(it.extract());
    else
      remove_tiny_outlines(&o->children, tiny);
  }
}

// Takes the blob's body as a band of boxes and destroys small top-level outlines lying clear of it
// by more than a fifth of its height.
void remove_stray_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny) {
  if (!outlines) return;
  const int32_t big = 3 * tiny / 2;
  BOX16 band;
  // The first usable box opens the band whatever its size; later ones widen it only when taller
  // than big. With tiny 4, big is 6, and the band must be at least 20 high for anything to go.
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) {
    if (band.null_box())
      band = o->box;
    else if (box_height(o->box) > big)
      band += o->box;
  });
  const int32_t band_w = box_width(band), band_h = box_height(band);
  if (band_h < 5 * tiny) return;
  const int16_t q = static_cast<int16_t>(band_h / 5);
  const bool squat = 1.6 * band_w > band_h;
  remove_where<CHAIN_OUTLINE>(
      outlines,
      [&](CHAIN_OUTLINE* o) {
        if (box_height(o->box) > big) return false;
        bool below = band.bottom - o->box.top > q;
        bool above = o->box.bottom - band.top > q;
        return squat ? (below || above) : below;  // marks above a tall body stay
      },
      &CHAIN_OUTLINE::destroyer);
}

// Removes tiny outlines, then strays, then in tall blobs a small part below a clear gap. The list
// can end up empty with a result of 1, so the caller has to check for that. blob_height is the
// height before cleaning.
int clean_blob_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny, int32_t blob_height, bool use_occupancy,
                        float x_height) {
  if (!outlines) return VK_ERR_INVALID_PARAMETER;
  int32_t* counters = nullptr;
  // At least one slot, because calloc of zero bytes may return null, which would pass for a lack
  // of memory.
  const int32_t rows = blob_height > 0 ? blob_height : 1;
  if (use_occupancy) {
    // Wider than a byte: a blob with hundreds of overlapping pieces must not
    // wrap a count to zero and fake a gap.
    counters = static_cast<int32_t*>(calloc(static_cast<size_t>(rows), sizeof(int32_t)));
    if (!counters) return ENGINE_NO_MEMORY;
  }
  remove_tiny_outlines(outlines, tiny);
  if (blob_height > 1.5 * x_height) remove_stray_outlines(outlines, tiny);
  if (outlines->is_empty() || !use_occupancy || x_height < 20 || 1.9 * x_height > blob_height) {
    free(counters);
    return 1;
  }
  int32_t b0 = 32767, t1 = -32767;
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) {
    if (o->box.bottom < b0) b0 = o->box.bottom;
    if (o->box.top > t1) t1 = o->box.top;
  });
  const int32_t span = t1 - b0;
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) {
    // Slot 0 is the lowest pixel row. The top is exclusive, so an outline starting where another
    // ends leaves no gap between them.
    for (int32_t r = o->box.bottom - b0; r < o->box.top - b0; ++r)
      if (r >= 0 && r < rows) ++counters[r];
  });
  if (span <= 0) {
    free(counters);
    return 1;
  }
  int32_t gaps = 0, open = -1, gap_start = 0, gap_end = 0;
  for (int32_t r = 0; r < span; ++r) {
    int32_t c = r < rows ? counters[r] : 0;
    if (open < 0) {
      if (c == 0) open = r;
    } else if (c != 0) {
      ++gaps;
      gap_start = open;
      gap_end = r;
      open = -1;
    }
  }
  free(counters);
  if (gaps == 1) {
    // The gap must be at least a fifth of the part above it, and that part over two thirds of the
    // span. With a span of 60 and a gap from 10 to 18, upper is 43: 8 >= 8 and 43 > 40, so
    // outlines ending at or below b0 + 10 go.
    int32_t upper = span - gap_end + 1;
    if (upper >= gap_start && gap_end - gap_start >= upper / 5 && upper > 2 * span / 3) {
      int32_t cut = b0 + gap_start;
      remove_where<CHAIN_OUTLINE>(
          outlines, [&](CHAIN_OUTLINE* o) { return o->box.top <= cut; }, &CHAIN_OUTLINE::destroyer);
    }
  }
  return 1;
}

namespace {

// Destroys the blobs of a plain list.
void destroy_blobs(SLINK_LIST* list) {
  // The local list takes over the whole chain and frees it on leaving scope; clearing the caller's
  // pointer keeps the blobs from having two owners.
  C_BLOB_LIST doomed;
  doomed.last = list->last;
  list->last = nullptr;
}

// A new word for blobs cut out of the source: the source's text, flags and
// line fits. rejected: the blobs go to the rejected list. On failure the
// blobs are destroyed with the word.
int make_piece_word(WERD* source, SLINK_LIST* taken, bool rejected, WERD** out) {
  *out = nullptr;
  WERD* word = new (std::nothrow) WERD;
  if (!word) {
    destroy_blobs(taken);
    return ENGINE_NO_MEMORY;
  }
  int status = word->clone_with_blobs(taken, source);
  destroy_blobs(taken);  // empty unless the clone failed before taking them
  // The whole chain changes lists through its last pointer. The main list is then empty, which is
  // what makes the final pass of clean_row_words delete a word of specks.
  if (status == 1 && rejected) {
    word->rejected_blobs.last = word->blobs.last;
    word->blobs.last = nullptr;
  }
  word->rerow_mark = source->rerow_mark;
  word->recursion_mark = source->recursion_mark;
  for (int i = 0; i < kWordLineFits && status == 1; ++i)
    status = word->line_fits[i].assign(source->line_fits[i]);
  if (status != 1) {
    delete_werd(word);
    return status;
  }
  // The current fit points into the source's own array, so it is carried over as an index; a
  // copied pointer would depend on the source's lifetime.
  if (source->current_line_fit) {
    ptrdiff_t at = source->current_line_fit - source->line_fits;
    if (at >= 0 && at < kWordLineFits) word->current_line_fit = &word->line_fits[at];
  }
  *out = word;
  return 1;
}

}  // namespace

// Cuts the first run of at least least_run specks out of the word, leaving in row order the blobs
// before it, the run as rejected blobs, and what followed. rest is set only if blobs followed.
// Without such a run the word is unchanged.
int split_speck_run(WERD* word, SLINK_ITERATOR* row_words, int32_t split_y, int32_t least_run, WERD** rest,
                    bool* split, double speck_size) {
  if (!word || !row_words || !rest || !split) return VK_ERR_INVALID_PARAMETER;
  *rest = nullptr;
  *split = false;
  const int32_t n = word->blobs.length();
  if (n == 0) return 1;
  C_BLOB** blobs = static_cast<C_BLOB**>(malloc(sizeof(C_BLOB*) * static_cast<size_t>(n)));
  if (!blobs) return ENGINE_NO_MEMORY;
  int32_t k = 0;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) { blobs[k++] = b; });
  auto small = [&](int32_t i) { return size_of(blobs[i]->bounding_box()) < speck_size; };
  auto speck = [&](int32_t i) { return small(i) && blobs[i]->bounding_box().top < split_y; };
  int32_t start = -1, count = 0;
  for (int32_t i = 0; i < n;) {
    if (!speck(i)) {
      ++i;
      continue;
    }
    count = 1;
    // Small pieces that are not low wait here and join the run only when another speck follows, so
    // a run ends on a speck. Low, low, high, high, low counts 5; a fourth high piece in a row
    // stops the search.
    int32_t pending = 0;
    for (int32_t j = i + 1; j < n; ++j) {
      if (speck(j)) {
        count += pending + 1;
        pending = 0;
      } else if (small(j)) {
        if (++pending > 3) break;
      } else {
        break;
      }
    }
    if (count >= least_run) {
      start = i;
      break;
    }
    i += count;
  }
  if (start < 0) {
    free(blobs);
    return 1;
  }
  // The word keeps the blobs before the run; the run goes to a word of its own.
  SLINK_LIST run;
  word->blobs.last = nullptr;
  for (int32_t i = 0; i < start; ++i) word->blobs.append_element(blobs[i]);
  for (int32_t i = start; i < start + count; ++i) run.append_element(blobs[i]);
  SLINK_LIST after;
  for (int32_t i = start + count; i < n; ++i) after.append_element(blobs[i]);
  free(blobs);
  WERD* specks = nullptr;
  int status = make_piece_word(word, &run, true, &specks);
  if (status != 1) {
    // What follows the run was not taken yet: it stays with the word.
    SLINK_ITERATOR back(&word->blobs);
    back.move_to_last();
    back.add_list_after(&after);
    return status;
  }
  // The iterator has to step onto the new word, or the tail would be inserted in front of the
  // specks.
  row_words->add_after_then_move(specks);
  if (!after.is_empty()) {
    WERD* tail = nullptr;
    status = make_piece_word(word, &after, false, &tail);
    if (status != 1) return status;
    row_words->add_after_then_move(tail);
    *rest = tail;
  }
  *split = true;
  return 1;
}

namespace {

struct NARROW_BLOB {
  C_BLOB* blob;
  WERD* word;
};

// Destroys one blob of the word's main list.
void destroy_word_blob(WERD* word, C_BLOB* blob) {
  remove_where<C_BLOB>(&word->blobs, [&](C_BLOB* b) { return b == blob; }, &C_BLOB::destroyer);
}

void reject_all_blobs(WERD* word) {
  if (word->blobs.is_empty()) return;
  SLINK_ITERATOR to(&word->rejected_blobs);
  to.move_to_last();
  to.add_list_after(&word->blobs);
}

// Finds the word from the iterator's place on, wrapping once around to the
// phase's start point; after that every search of the phase fails.
bool find_word(SLINK_ITERATOR* it, const WERD* word, bool* exhausted) {
  if (*exhausted || it->empty()) return false;
  while (it->data() != word) {
    it->forward();
    if (it->pass_done()) {
      *exhausted = true;
      return false;
    }
  }
  return true;
}

// Bad and suspect words: their speck runs are cut out, or, when there is
// none, all their blobs are rejected.
int treat_noisy_words(SLINK_ITERATOR* it, WERD** table, int32_t count, double speck_size) {
  // The iterator is not reset between table entries, so one pass serves them all. A word it cannot
  // reach has its blobs rejected without an attempt to split it.
  bool exhausted = false;
  it->mark_pass_start();
  for (int32_t i = 0; i < count; ++i) {
    WERD* word = table[i];
    if (!find_word(it, word, &exhausted)) {
      reject_all_blobs(word);
      continue;
    }
    if (word->blobs.is_empty() && word->rejected_blobs.is_empty()) continue;
    BOX16 box = word->bounding_box();
    int32_t y = (box.bottom + box.top) / 2;
    bool any_split = false;
    for (;;) {
      WERD* rest = nullptr;
      bool split = false;
      int status = split_speck_run(word, it, y, 6, &rest, &split, speck_size);
      if (status != 1) return status;
      any_split = any_split || split;
      if (!rest) break;
    }
    if (!any_split) reject_all_blobs(word);
  }
  return 1;
}

}  // namespace

// The order matters: words are scored untouched, thin strokes go before speck runs are counted,
// and words are deleted only in the last pass, so the word tables stay valid until then. A late
// failure leaves the row partly cleaned.
int clean_row_words(sdk_instance* instance, TEXT_ROW* row) {
  if (!instance || !instance->engine || !row) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  if (instance->cjk_mode || row->words.is_empty() || e->skip_word_noise_cleanup) return 1;
  const float x = row->x_height;
  const double s = e->small_piece_fraction * x;
  int32_t limit = instance->simple_transition_limit;
  if (instance->image_scale_x > 1.0f) limit = 5 * limit / 4;
  float tall = instance->zone_request ? static_cast<float>((2 + e->small_piece_fraction) * x) : 2 * x;

  int32_t n = 0, words = row->words.length();
  for_each_element<WERD>(row->words, [&](WERD* w) { n += w->blobs.length(); });
  // In rows of 5 to 15 blobs the x-height limit is overruled when more than half the blobs exceed
  // it. With 9 blobs, 5 are enough; a mean height of 40 then sets tall to 60 and the row's
  // estimate to 32.
  if (n >= 5 && n <= 15) {
    int64_t sum = 0;
    int32_t over = 0;
    for_each_element<WERD>(row->words, [&](WERD* w) {
      for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
        int32_t h = box_height(b->bounding_box());
        sum += h;
        if (h > tall) ++over;
      });
    });
    if (over > n / 2) {
      int32_t mean = static_cast<int32_t>(sum / n);
      tall = 1.5f * static_cast<float>(mean);
      row->blob_height_estimate = 0.8f * static_cast<float>(mean);
    }
  }

  size_t word_slots = static_cast<size_t>(words), blob_slots = static_cast<size_t>(n > 0 ? n : 1);
  WERD** bad = static_cast<WERD**>(malloc(sizeof(WERD*) * word_slots));
  WERD** suspect = static_cast<WERD**>(malloc(sizeof(WERD*) * word_slots));
  C_BLOB** all = static_cast<C_BLOB**>(malloc(sizeof(C_BLOB*) * blob_slots));
  NARROW_BLOB* narrow = static_cast<NARROW_BLOB*>(malloc(sizeof(NARROW_BLOB) * blob_slots));
  auto finish = [&](int status) {
    free(bad);
    free(suspect);
    free(all);
    free(narrow);
    return status;
  };
  if (!bad || !suspect || !all || !narrow) return finish(ENGINE_NO_MEMORY);

  // Score pass.
  int32_t bad_count = 0, suspect_count = 0, others = 0, blob_count = 0, narrow_count = 0;
  const WERD* last_word = static_cast<WERD*>(row->words.last);
  for_each_element<WERD>(row->words, [&](WERD* word) {
    int32_t score = 0, letters = 0;
    const C_BLOB* last_blob = static_cast<const C_BLOB*>(word->blobs.last);
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
      BOX16 box = blob->bounding_box();
      all[blob_count++] = blob;
      int32_t w = box_width(box), h = box_height(box);
      // Testing for a width of 2 or less first keeps a zero width out of the division.
      if (box.null_box() || w <= 2 || (w <= static_cast<int32_t>(x / 3) && h / w > 5))
        narrow[narrow_count++] = NARROW_BLOB{blob, word};
      if (word->flag(W_FIXED_PITCH)) {
        ++letters;
      } else {
        for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
          if (size_of(o->box) < s) ++score;
          if (is_ring(e, o, x)) ++letters;
        });
      }
      int32_t m = size_of(box);
      if (s <= m && m < tall) {
        int32_t step = e->transition_step_divisor > 0 ? m / e->transition_step_divisor : m;
        if (blob->count_transitions(step) < limit) ++letters;
      } else if (h > tall && !(word == last_word && blob == last_blob)) {
        score += 2;
      }
    });
    bool is_bad = false;
    if (score > 2) {
      // With a ratio of 0.5, 8 letters give u = 4: a score of 9 makes the word bad, 5 to 8
      // suspect, and 4 leaves it alone.
      double u = letters * e->noise_score_ratio;
      if (score > 2 * u) {
        bad[bad_count++] = word;
        is_bad = true;
      } else if (score > u) {
        suspect[suspect_count++] = word;
      }
    }
    if (!is_bad) ++others;
  });

  // Thin strokes, against the row's mean stroke width.
  if (narrow_count > 0) {
    // Twice the area over the perimeter approximates the stroke width: a bar of 4 by 40 gives 320
    // / 88, cut to 3. At most 60 blobs are sampled, without the narrowest ones.
    int64_t sum = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < blob_count && k < 60; ++i) {
      BOX16 box = all[i]->bounding_box();
      int32_t perimeter = all[i]->perimeter();
      if (box_width(box) > x / 5 && perimeter > 0) {
        sum += 2 * static_cast<int64_t>(all[i]->area()) / perimeter;
        ++k;
      }
    }
    int64_t stroke = k > 0 ? (sum + k / 3) / k : 0;
    if (stroke > 3) {
      int64_t half = stroke / 2;
      for (int32_t i = 0; i < narrow_count; ++i) {
        C_BLOB* blob = narrow[i].blob;
        BOX16 box = blob->bounding_box();
        int32_t w = box_width(box), h = box_height(box);
        if (w <= 0) continue;  // no width to measure a stroke by
        bool thin;
        // Up to 2 wide, shape alone decides: a width of 2 needs a height of 8. Wider blobs are
        // thin when their stroke is at most half the row's mean.
        if (w <= 2) {
          thin = h / w > 3;
        } else {
          int32_t edge = blob->perimeter() - 4;
          thin = edge > 0 && static_cast<int64_t>(floorf(2.0f * static_cast<float>(blob->area()) / edge + 0.5f)) <= half;
        }
        // From here all and narrow may hold dangling pointers. A blob has at most one entry in
        // narrow, and neither array is read after this loop.
        if (thin) destroy_word_blob(narrow[i].word, blob);
      }
    }
  }

  SLINK_ITERATOR it(&row->words);
  int status = treat_noisy_words(&it, bad, bad_count, s);
  if (status != 1) return finish(status);
  if (suspect_count > 0 && bad_count > others) {
    status = treat_noisy_words(&it, suspect, suspect_count, s);
    if (status != 1) return finish(status);
  }

  // Final pass: tiny blobs and outlines; words left without blobs go.
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    WERD* word = static_cast<WERD*>(it.data());
    BOX16 word_box = word->bounding_box();
    int32_t tiny = box_height(word_box) / 15;
    int32_t count = word->blobs.length();
    SLINK_ITERATOR blobs(&word->blobs);
    for (blobs.mark_pass_start(); !blobs.pass_done(); blobs.forward()) {
      C_BLOB* blob = static_cast<C_BLOB*>(blobs.data());
      BOX16 box = blob->bounding_box();
      if ((box.null_box() && tiny > 0) || (box_width(box) < tiny && box_height(box) < tiny)) {
        C_BLOB::destroyer(blobs.extract());
        continue;
      }
      status = clean_blob_outlines(&blob->outlines, tiny, box_height(box), count > 3, x);
      if (status != 1) return finish(status);
      if (blob->outlines.is_empty()) C_BLOB::destroyer(blobs.extract());
    }
    // Only the main list counts, so a word holding nothing but rejected blobs is deleted as well.
    if (word->blobs.is_empty()) {
      delete_werd(it.extract());
      if (!row->words.is_empty()) {
        WERD* follower = static_cast<WERD*>(it.next_element());
        if (follower) follower->set_flag(W_COMBO_PIECE, false);
      }
    }
  }
  return finish(1);
}
