/*
 * Measures how far a word's blobs rise above the baseline and turns that into an x-height and a
 * cap height. re_estimate_x_ht sorts the blobs by what their characters reveal, picks the pair of
 * heights and stores it on the word in image units. fix_case_by_height reads the stored pair back,
 * using normal heights where none is stored, and rebuilds the word's text. Both rely on
 * check_char_height to judge single characters, and both read the word's reject map and may add to
 * it.
 */
#include "ccmain/xheight_fix.h"

#include <ctype.h>
#include <math.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

constexpr float kBaseline = 64.0f;
constexpr float kNormXHeight = 128.0f;
constexpr int32_t kHeightRange = 300;
constexpr int32_t kMaxCharBytes = 24;

bool in(const char* set, char c) { return c && strchr(set, c) != nullptr; }

float word_scale(const WERD_RES* word) {
  float scale = word->denorm.scale_factor();
  return scale > 0.0f ? scale : 1.0f;
}

// The blobs of the recognised word with their characters.
struct WORD_CHARS {
  // blobs[i] and texts[i] belong together. There can be more texts than blobs but not fewer, so a
  // loop over texts must check its index before using blobs.
  std::vector<POLY_BLOB*> blobs;
  std::vector<std::string> texts;
};

WORD_CHARS word_chars(WERD_RES* word) {
  WORD_CHARS out;
  if (!word->outword || !word->best_choice) return out;
  for_each_element<POLY_BLOB>(word->outword->blobs, [&](POLY_BLOB* b) { out.blobs.push_back(b); });
  const char* text = word->best_choice->text.string();
  const char* lengths = word->best_choice->unichar_lengths.string();
  // Each byte of lengths is the byte count of one character, and a zero byte ends the list.
  // Lengths 1, 2, 1 cut the text at offsets 0, 1 and 3.
  for (int32_t i = 0, o = 0; lengths[i]; o += static_cast<uint8_t>(lengths[i]), ++i)
    out.texts.emplace_back(text + o, static_cast<size_t>(static_cast<uint8_t>(lengths[i])));
  if (out.texts.size() < out.blobs.size()) out.blobs.resize(out.texts.size());
  return out;
}

float blob_height(const POLY_BLOB* blob) { return blob->bounding_box().top - kBaseline; }

// Heights outside the histogram count in its end buckets instead of being lost: -5 goes to 0 and
// 310 to 299.
int32_t height_bucket(float h) {
  int32_t v = static_cast<int32_t>(h);
  return v < 0 ? 0 : (v >= kHeightRange ? kHeightRange - 1 : v);
}

bool rejected_at(WERD_RES* word, size_t i) {
  return static_cast<int16_t>(i) < word->reject_map.length() && word->reject_map[static_cast<int16_t>(i)].rejected();
}

// x and k are normalised but the smallest sane x-height is in image units, hence the division. For
// x = 120 the cap height must lie above 120 and below 300.
bool insane(const sdk_instance* instance, float x, float k, float scale) {
  return x > 256.0f || x / scale <= instance->engine->min_sane_xheight || k <= x || k >= 2.5f * x;
}

}  // namespace

float xht_margin(const sdk_instance* instance) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  return static_cast<float>((kNormXHeight / s.xht_fraction_of_caps - kNormXHeight) * s.xht_tolerance);
}

float histogram_centre(const HISTOGRAM& h) {
  if (!h.has_counts() || h.total() <= 0) return 0.0f;
  // The middle value itself: heights are whole units, and three blobs at 90
  // have their centre at 90, not inside the bucket.
  if (h.total() > 2) {
    const int32_t middle = (h.total() + 1) / 2;
    int32_t seen = 0;
    for (int32_t v = h.range_low(); v < h.range_high(); ++v) {
      seen += h.pile_count(v);
      if (seen >= middle) return static_cast<float>(v);
    }
  }
  return h.mean();
}

// Dodgy means that one outline lies wholly above another, like the dot of an i. With a stem from
// 64 to 180 and a dot from 200 to 220, the highest bottom, 200, is above the lowest top, 180. The
// box top then does not give the height of the letter's body.
bool is_dodgy_blob(const sdk_instance* instance, const POLY_BLOB* blob) {
  if (instance->engine->xht_include_dodgy_blobs) return false;
  int32_t highest_bottom = -32768, lowest_top = 32767;
  bool any = false;
  for_each_element<OUTLINE>(const_cast<POLY_BLOB*>(blob)->outlines, [&](OUTLINE* o) {
    any = true;
    if (o->box.bottom > highest_bottom) highest_bottom = o->box.bottom;
    if (o->box.top < lowest_top) lowest_top = o->box.top;
  });
  return any && highest_bottom >= lowest_top;
}

// Splits the heights of case-ambiguous letters into a low and a high group. Equal non-zero results
// mean that a single size was found, which re_estimate_x_ht tests for by comparing the two.
void estimate_ambiguous_heights(const sdk_instance* instance, const HISTOGRAM& a, float* x, float* cap) {
  *x = *cap = 0.0f;
  if (!a.has_counts() || a.total() <= 0) return;
  const float margin = xht_margin(instance);
  const int32_t lo = a.min_bucket(), hi = a.max_bucket();
  const float mean = a.mean();
  if (margin > hi - lo) {
    *x = *cap = mean;
    return;
  }
  // The groups are bands at both ends of the range. For heights from 100 to 150 and a tolerance of
  // 0.3, e is 15: 100 to 115 are low, 135 to 150 high, and those between are left out.
  const double e = (hi - lo) * instance->engine->xht_tolerance;
  double lower_sum = 0, upper_sum = 0;
  int32_t lower_n = 0, upper_n = 0;
  for (int32_t v = lo; v <= hi; ++v) {
    int32_t n = a.pile_count(v);
    if (n <= 0) continue;
    if (v <= lo + e) {
      lower_sum += static_cast<double>(v) * n;
      lower_n += n;
    }
    if (v >= hi - e) {
      upper_sum += static_cast<double>(v) * n;
      upper_n += n;
    }
  }
  *x = lower_n ? static_cast<float>(lower_sum / lower_n) : 0.0f;
  *cap = upper_n ? static_cast<float>(upper_sum / upper_n) : 0.0f;
  if (margin >= *cap - *x) *x = *cap = mean;
}

// Sets two thresholds between x and k. With x = 128, k = 180 and a tolerance of 0.25 the margin is
// 13, so heights up to 141 are low, from 167 high, and between them undecided. A height that does
// not suit the character leads to a case change or to a test of the whole word's certainty, which
// may empty confirmed.
int check_char_height(const sdk_instance* instance, char* text, float h, char* confirmed, const WERD_RES* word,
                      float x, float k) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const char c = text[0];
  const float m = static_cast<float>((k - x) * s.xht_tolerance);
  const float low = x + m, high = k - m;
  const float certainty = word->best_choice ? word->best_choice->certainty : 0.0f;
  auto keep = [&]() {
    strncpy(confirmed, text, kMaxCharBytes);
    confirmed[kMaxCharBytes] = 0;
  };
  auto certainty_test = [&]() {
    if (s.xht_reject_certainty > certainty)
      confirmed[0] = 0;
    else
      keep();
  };
  if (in(s.case_ambiguous_chars, c)) {
    if (h > low && h < high) {
      certainty_test();
    } else if (strcmp(text, "0") == 0) {
      // A zero should be tall and a small o low. A wrong height sends them to the certainty test;
      // their case is left alone even when case changes are allowed.
      if (h <= low) certainty_test(); else keep();
    } else if (strcmp(text, "o") == 0) {
      if (h >= high) certainty_test(); else keep();
    } else if (h >= high) {
      if (!in(s.xheight_chars, c)) {
        keep();
      } else if (s.xht_change_case) {
        text[0] = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        keep();
      } else {
        certainty_test();
      }
    } else {
      if (in(s.xheight_chars, c)) {
        keep();
      } else if (s.xht_change_case) {
        text[0] = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        keep();
      } else {
        certainty_test();
      }
    }
  } else if (in(s.pure_xheight_chars, c) && h > low) {
    certainty_test();
  } else if (in(s.tall_chars, c) && h < high) {
    certainty_test();
  } else {
    keep();
  }
  return 1;
}

// Sorts the ambiguous letters by the provisional x and k, then replaces each height that got any
// letters with their centre. x and k change after the loop, so blob order has no effect. Case
// changes are made in a local copy, not in the word.
void refine_heights_by_case(const sdk_instance* instance, WERD_RES* word, float* x, float* k) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  HISTOGRAM hx, hk;
  if (hx.init(0, kHeightRange) != 1 || hk.init(0, kHeightRange) != 1) return;
  WORD_CHARS chars = word_chars(word);
  for (size_t i = 0; i < chars.blobs.size(); ++i) {
    if (is_dodgy_blob(instance, chars.blobs[i]) || !in(s.case_ambiguous_chars, chars.texts[i][0])) continue;
    char text[kMaxCharBytes + 1] = {}, confirmed[kMaxCharBytes + 1] = {};
    strncpy(text, chars.texts[i].c_str(), kMaxCharBytes);
    float h = blob_height(chars.blobs[i]);
    check_char_height(instance, text, h, confirmed, word, *x, *k);
    // The confirmed character, after any case change, picks the histogram, so a letter read as a
    // capital but standing at x-height can count towards x.
    if (!confirmed[0]) continue;
    (in(s.xheight_chars, confirmed[0]) ? hx : hk).add(height_bucket(h), 1);
  }
  float cx = histogram_centre(hx), ck = histogram_centre(hk);
  if (cx > 0.0f) *x = cx;
  if (ck > 0.0f) *k = ck;
}

void reject_doubtful_case_chars(const sdk_instance* instance, WERD_RES* word) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  if (!word->best_choice || !(s.xht_reject_certainty > word->best_choice->certainty)) return;
  WORD_CHARS chars = word_chars(word);
  for (size_t i = 0; i < chars.texts.size() && static_cast<int16_t>(i) < word->reject_map.length(); ++i)
    if (in(s.case_ambiguous_chars, chars.texts[i][0])) word->reject_map[static_cast<int16_t>(i)].setrej_xht_fixup();
}

int re_estimate_x_ht(sdk_instance* instance, WERD_RES* word, float* trial) {
  if (!instance || !instance->engine || !word || !trial) return VK_ERR_INVALID_PARAMETER;
  *trial = 0.0f;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const float frac = static_cast<float>(s.xht_fraction_of_caps);
  const float margin = xht_margin(instance);
  const float scale = word_scale(word);
  // ha takes the blobs that are not dodgy, rejected ones included. The other three take accepted
  // characters by kind, and one blob may count in several.
  HISTOGRAM ha, hx, hk, amb;
  if (ha.init(0, kHeightRange) != 1 || hx.init(0, kHeightRange) != 1 || hk.init(0, kHeightRange) != 1 ||
      amb.init(0, kHeightRange) != 1)
    return 2;
  WORD_CHARS chars;
  try {
    chars = word_chars(word);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  int32_t rejects = 0, lower_ambig = 0, upper_ambig = 0;
  float max_rej_height = 0, max_rej_area = 0;
  for (size_t i = 0; i < chars.blobs.size(); ++i) {
    const POLY_BLOB* blob = chars.blobs[i];
    if (is_dodgy_blob(instance, blob)) continue;
    BOX16 box = blob->bounding_box();
    float h = box.top - kBaseline;
    ha.add(height_bucket(h), 1);
    const char c = chars.texts[i][0];
    // A rejected character's identity is not used, just its size, which matters below when no
    // accepted character yields a height.
    if (rejected_at(word, i)) {
      ++rejects;
      if (h > max_rej_height) max_rej_height = h;
      float area = static_cast<float>(box.right - box.left) * (box.top - box.bottom);
      if (area > max_rej_area) max_rej_area = area;
      continue;
    }
    if (in(s.pure_xheight_chars, c)) hx.add(height_bucket(h), 1);
    if (in(s.tall_chars, c)) hk.add(height_bucket(h), 1);
    if (in(s.case_ambiguous_chars, c)) {
      amb.add(height_bucket(h), 1);
      if (in(s.xheight_chars, c)) ++lower_ambig; else ++upper_ambig;
    }
    float full = static_cast<float>(box.top - box.bottom);
    // The share below the baseline tells p and y from their capitals. A box from 40 to 190 has 24
    // of its 150 units below, or 0.16, so a p there has a real descender and its top marks the
    // x-height.
    float share = full > 0 ? (kBaseline - box.bottom) / full : 0.0f;
    if ((c == 'p' || c == 'y') && share > 0.15f) hx.add(height_bucket(h), 1);
    if ((c == 'P' || c == 'Y') && share < 0.05f) hk.add(height_bucket(h), 1);
  }
  const float x = histogram_centre(hx), k = histogram_centre(hk);
  float ax = 0, ak = 0;
  estimate_ambiguous_heights(instance, amb, &ax, &ak);
  const float top = ha.total() > 0 ? ha.ile(0.9999f) : 0.0f;
  // One ambiguous size well below the tallest blob is taken as lower case. With ax = ak = 100, a
  // margin of 16 and a top of 150, ak becomes k. If no tall letter was measured that is 0, and the
  // branch for unequal estimates then uses 100 as the x-height.
  if (!s.xht_use_ambig_caps && ax > 0 && ax == ak && ax + margin < top) ak = k;

  // SANITY stores the heights found if they are plausible. STRICT rests on weaker evidence, so it
  // stores the normal heights and offers X just as a trial. GIVE_UP stores the normal heights and
  // offers nothing.
  enum { GIVE_UP, SANITY, STRICT } next = GIVE_UP;
  float X = 0, K = 0;
  bool x_known = false, k_known = false;
  const bool have_ambig = amb.total() > 0;
  if (x > 0) {
    X = x;
    // The cap height comes from tall letters first, then from the high ambiguous group if it
    // clears x by the margin, and last from x and the caps fraction.
    K = k > 0 ? k : (ak > ax && ak > margin + x ? ak : x / frac);
    if (have_ambig) refine_heights_by_case(instance, word, &X, &K);
    x_known = true;
    k_known = hk.total() > 0;
    next = SANITY;
  } else if (k > 0) {
    X = ax > 0 && ax < k - margin ? ax : k * frac;
    K = k;
    if (ax + ak > 0) refine_heights_by_case(instance, word, &X, &K);
    k_known = true;
    x_known = hx.total() > 0;
    next = SANITY;
  } else if (ax > 0 && ax != ak) {
    X = ax;
    if (ak > ax) {
      K = ak;
      k_known = true;
    } else {
      K = ax / frac;
    }
    x_known = true;
    next = SANITY;
  } else if (rejects > 0) {
    const float tall_limit = static_cast<float>(s.xht_min_top_factor * margin + kNormXHeight);
    // Small rejected blobs say too little to go on. With a top of 150, the tallest must reach 45
    // and the largest box an area of 6750.
    bool give_up = max_rej_height < 0.3f * top || max_rej_area < 0.3f * top * top ||
                   (s.xht_require_tall_blob && (top < tall_limit || (ax > 0 && ax == ak && ax < tall_limit)));
    if (!give_up) {
      if (s.xht_use_ambig_caps && ak > 0) {
        K = ax;
        X = ax * frac;
        next = STRICT;
      } else if (!(top >= (kNormXHeight / frac + kNormXHeight) * 0.5f)) {
        // The tallest blob is below the midpoint of the normal x-height and cap height, 144 for a
        // fraction of 0.8, so the word is tried as capitals of that height.
        X = top * frac;
        K = top;
        next = STRICT;
      }
    }
  }

  if (next == SANITY && s.xht_reconcile_caps) {
    // An x estimate that reaches the shortest tall letter is really a cap height. X = 120, a
    // margin of 16 and a tall letter at 130 give K = 120 and, at a fraction of 0.8, X = 96. K must
    // be set before X is overwritten.
    if (hk.total() > 0 && X + margin >= hk.min_bucket()) {
      K = X;
      X = X * frac;
      next = STRICT;
    } else if (hx.total() > 0 && K - margin <= hx.max_bucket()) {
      // The mirror case: a cap estimate down at the tallest x-height letter becomes the x-height.
      X = K;
      K = K / frac;
      next = STRICT;
    }
  }
  if (next == SANITY) {
    if (insane(instance, X, K, scale)) {
      if (s.xht_mark_insane_words) word->reject_map.rej_word_xht_fixup(instance->settings);
      next = GIVE_UP;
    } else {
      word->x_height = X / scale;
      word->caps_height = K / scale;
      word->guessed_x_height = x_known ? 0 : 1;
      word->guessed_caps_height = k_known ? 0 : 1;
      *trial = fabsf(X - kNormXHeight) > margin ? X / scale : 0.0f;
      return 1;
    }
  }
  if (next == STRICT && insane(instance, X, K, scale)) next = GIVE_UP;
  word->x_height = kNormXHeight / scale;
  word->caps_height = kNormXHeight / frac / scale;
  word->guessed_x_height = 1;
  word->guessed_caps_height = 1;
  if (s.xht_reject_doubtful_case && (rejects > 0 || (lower_ambig > 0 && upper_ambig > 0)))
    reject_doubtful_case_chars(instance, word);
  if (next == STRICT && fabsf(X - kNormXHeight) > margin) *trial = X / scale;
  return 1;
}

// Text and reject map are changed in copies and put on the word at the end, so a failure status on
// the way leaves its choice in place. A word with no change keeps its old choice object.
int fix_case_by_height(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !instance->engine || !word) return VK_ERR_INVALID_PARAMETER;
  if (!word->best_choice || !word->outword) return 1;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const float scale = word_scale(word);
  const float X = word->x_height > 0 ? word->x_height * scale : kNormXHeight;
  const float K = word->caps_height > 0 ? word->caps_height * scale : X / static_cast<float>(s.xht_fraction_of_caps);
  try {
    WORD_CHARS chars = word_chars(word);
    REJECT_MAP map;
    int status = (map = word->reject_map);
    if (status != 1) return status;
    std::string new_text, new_lengths;
    int32_t rejected = 0;
    for (size_t i = 0; i < chars.texts.size(); ++i) {
      std::string piece = chars.texts[i];
      if (i < chars.blobs.size() && !rejected_at(word, i)) {
        char text[kMaxCharBytes + 1] = {}, confirmed[kMaxCharBytes + 1] = {};
        strncpy(text, piece.c_str(), kMaxCharBytes);
        check_char_height(instance, text, blob_height(chars.blobs[i]), confirmed, word, X, K);
        if (confirmed[0]) {
          piece = confirmed;
        } else if (s.xht_reject_bad_height && static_cast<int16_t>(i) < map.length()) {
          map[static_cast<int16_t>(i)].setrej_xht_fixup();
          ++rejected;
        }
      }
      new_text += piece;
      new_lengths += static_cast<char>(piece.size());
    }
    if (rejected == 0 && new_text == word->best_choice->text.string()) return 1;
    WORD_CHOICE* old_choice = word->best_choice;
    WORD_CHOICE* made = new (std::nothrow) WORD_CHOICE;
    if (!made) return 2;
    status = made->init(new_text.c_str(), new_lengths.c_str(), old_choice->permuter, old_choice->value_a,
                        old_choice->value_b, old_choice->rating, old_choice->certainty, old_choice->value_c,
                        instance->current_char_set);
    if (status == 1) status = made->string_and_lengths(instance->current_char_set, &made->text, &made->unichar_lengths);
    if (status == 1) status = (word->reject_map = map);
    if (status != 1) {
      delete made;
      return status;
    }
    // The blob choices must pass to the new word choice before the old one is deleted below.
    if (s.keep_blob_choices && old_choice->blob_choices) {
      made->set_blob_choices(old_choice->blob_choices);
      old_choice->release_blob_choices(false);
    }
    delete old_choice;
    word->best_choice = made;
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}
