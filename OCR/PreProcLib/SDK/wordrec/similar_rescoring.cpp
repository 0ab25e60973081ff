/*
 * Re-ranks the character choices of a blob by comparing its measured features with stored class
 * templates. similar_char_rescoring supplies the tables, similar_char_rescoring_with checks the
 * input and gathers the choices, and run_step scores them, picks a winner and applies the first
 * rule that fits. Promotion moves ids between the choice records, while certainty and rating stay
 * with their position. Many outcomes end in post_rules, which looks at whichever id is then at the
 * head; some rules return without it. The order of the rules matters, since an early return shuts
 * out the later ones.
 */
#include "wordrec/similar_rescoring.h"

#include <math.h>
#include <string.h>

#include <utility>
#include <vector>

#include "Engine/class_tables.h"
#include "Engine/sdk_instance.h"
#include "wordrec/agreed_raw_ids.h"
#include "wordrec/profile_features.h"
#include "wordrec/shape_rule_kit.h"

using namespace shape_rule_kit;
using namespace raw_ids;

// Compares sizes alone. run_step copies one type over the other byte by byte, so the order and
// types of the fields must also be kept equal by hand.
static_assert(sizeof(BLOB_PROFILE_FEATURES) == sizeof(CLASS_RECORD), "blob features and templates share a layout");

namespace {

// Working state for one call. The tables are held by reference and the choices by plain pointer,
// so both must outlive it. `features` has no content until run_step copies it in, and head() needs
// a non-empty list.
struct STEP {
  SHAPE_RULE_FRAME* f;
  RULES r;
  const SIMILAR_CHAR_TABLES& t;
  CLASS_RECORD features;
  std::vector<BLOB_CHOICE*> list;
  STEP(SHAPE_RULE_FRAME* frame, const SIMILAR_CHAR_TABLES& tables) : f(frame), r(frame), t(tables) {}

  bool has_row(int32_t id) const { return id >= 0 && id < t.count; }
  // The range check comes first because ids index the tables directly. Test an id with this before
  // scoring it.
  bool present(int32_t id) const { return has_row(id) && t.present[id] != 0; }
  static double dot(const float* a, const float* b) {
    double s = 0;
    for (int k = 0; k < 32; ++k) s += static_cast<double>(a[k]) * b[k];
    return s;
  }
  double score(int32_t id) const { return dot(t.templates[id].vector_c, features.vector_c); }
  double rescore(int32_t id) const { return 0.25 * dot(t.templates[id].vector_a_norm, features.vector_a_norm); }
  // True only when every id passes; an empty list also gives true.
  bool raw(std::initializer_list<int32_t> ids) const {
    for (int32_t id : ids)
      if (!r.raw(id)) return false;
    return true;
  }
  BLOB_CHOICE* head() const { return list[0]; }
  // Carries x down from the head, writing at most `limit` elements.
  void walk(int32_t x, size_t limit) const {
    // With ids A B C D, x = C and limit 3, the result is C A B D. When x comes from outside and
    // the limit covers the list, A B C becomes X A B and the last id drops out.
    int32_t carried = x;
    for (size_t i = 0; i < list.size() && i < limit; ++i) std::swap(carried, list[i]->unichar_id);
  }
};

bool in_group(int32_t id, std::initializer_list<int32_t> group) {
  for (int32_t g : group)
    if (g == id) return true;
  return false;
}

// Lower certainty and higher rating make a choice worse, so a negative dc with a positive dr
// penalises the whole list.
void adjust_all(const STEP& s, float dc, float dr) {
  for (BLOB_CHOICE* e : s.list) {
    e->certainty = clamp_cert(e->certainty + dc);
    e->rating = clamp_rat(e->rating + dr);
  }
}

void post_rules(const STEP& s) {
  const SHAPE_RULE_FRAME* f = s.f;
  // Read afresh, because a walk may have just changed the head id.
  const int32_t r = s.head()->unichar_id;
  if (r == kJaPostDot && s.raw({kJaPostDot, kJaPostDotInsert})) {
    if (f->bottom > 49) return;
    // The new id goes to the front, the dot moves to second place and the last id drops out.
    s.walk(kJaPostDotInsert, s.list.size());
    return;
  }
  if (f->large_count != 3 || f->outline_count > 3) return;
  if (r == kJaThreePart && s.raw({kJaThreePart})) {
    const CHOP_OUTLINE *Bt = nullptr, *Tp = nullptr, *Md = nullptr;
    for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
      // The bottom test comes first, so an outline touching both edges of the frame counts as the
      // bottom one. All three roles must be filled for the rule to continue.
      if (o->box_bottom == f->bottom) Bt = o;
      else if (o->box_top == f->top) Tp = o;
      else Md = o;
    }
    if (!Bt || !Tp || !Md) return;
    // The middle part must start above the bottom part's top and exceed a third of the top part's
    // box area. The bottom must be wider than half the top, and the gap between those two more
    // than a twentieth of the height: over 5 for a height of 100.
    if (Md->box_bottom > Bt->box_top &&
        box_width(Md) * box_height(Md) > (box_height(Tp) * box_width(Tp)) / 3 &&
        box_width(Bt) > box_width(Tp) / 2.0 && Tp->box_bottom - Bt->box_top > static_cast<int16_t>(f->height) / 20)
      adjust_all(s, -5, 25);
    return;
  }
  if (r == kJaThreeStroke && s.raw({kJaThreeStroke}) && s.r.test(124) != 0) adjust_all(s, -2, 10);
}

// Needs a non-empty list. Scoring comes first, then the refinement of the winner, then the
// position rules, and finally promotion by margin.
void run_step(STEP& s) {
  SHAPE_RULE_FRAME* f = s.f;
  BLOB_CHOICE* rec2 = s.r.rec(2);
  // Copied before any walk, so later comparisons see the ids as they were on entry.
  const int32_t id1 = s.r.id(1), id2 = s.r.id(2);
  auto c1 = [&s]() -> float& { return s.head()->certainty; };
  auto r1 = [&s]() -> float& { return s.head()->rating; };

  // 1-3: features and scores.
  BLOB_PROFILE_FEATURES raw_features;
  // Zeroed first, so anything test 223 does not fill reads as 0.
  memset(&raw_features, 0, sizeof raw_features);
  s.r.test(223, nullptr, 0, 0, &raw_features);
  memcpy(&s.features, &raw_features, sizeof s.features);
  std::vector<int32_t> candidates;
  double sc[3] = {0, 0, 0};
  double best = -100;
  int32_t best_id = s.head()->unichar_id;
  size_t best_pos = 0;
  // Scores from 0.8 up enter the candidate list, at most 20 of them. The comparison for best is
  // strict, so on equal scores the earlier choice stays.
  auto consider = [&](int32_t x, double v, size_t pos) {
    if (v >= 0.8 && candidates.size() < 20) candidates.push_back(x);
    if (v > best) best = v, best_id = x, best_pos = pos;
  };
  for (size_t pos = 0; pos < s.list.size(); ++pos) {
    const int32_t x = s.list[pos]->unichar_id;
    if (!s.present(x)) continue;
    const double v = s.score(x);
    if (pos < 3) sc[pos] = v;
    consider(x, v, pos);
  }
  const int32_t first_id = s.head()->unichar_id;
  if (s.has_row(first_id) && s.t.similar) {
    const SHORT_VALUE_LIST& row = s.t.similar[first_id];
    // At most eight similar ids are tried, and a negative count is treated as none.
    const int32_t n = row.count < 0 ? 0 : row.count > 8 ? 8 : row.count;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t y = row.values[i];
      bool listed = false;
      for (const BLOB_CHOICE* e : s.list) listed = listed || e->unichar_id == y;
      if (listed || !s.present(y)) continue;
      const double v = s.score(y);
      if (s.list.size() < 3) sc[s.list.size()] = v;
      // Unlisted characters get the position just past the end, so a later walk to best_pos + 1
      // shifts the whole list.
      consider(y, v, s.list.size());
    }
  }
  // The head's own score; it stays 0 when the head has no template.
  const double s0 = sc[0];
  // 4-5: the winner, refined against close rivals.
  int32_t w = best < 0.8 && c1() > -8 ? id1 : best_id;
  int32_t pick = 0;
  // With fewer than two candidates pick stays 0, which the later comparisons with best_id depend
  // on.
  if (candidates.size() >= 2) {
    pick = w;
    double least = 1e7;
    if (s.has_row(w)) {
      const float* tw = s.t.templates[w].vector_b;
      for (int32_t y : candidates) {
        if (y == w) continue;
        const float* ty = s.t.templates[y].vector_b;
        double g[32], T = 0;
        for (int k = 0; k < 32; ++k) g[k] = fabs(static_cast<double>(ty[k]) - tw[k]), T += g[k] * g[k];
        // Templates this close cannot separate the two characters; skipping them also avoids
        // dividing by zero.
        if (T < 1) continue;
        double dy = 0, dw = 0;
        for (int k = 0; k < 32; ++k) {
          // Features where the two templates differ most get the most weight. If they differ by 2
          // in one feature only, T is 4 and the weight 0.5; a blob 0.5 from y and 1.5 from w gives
          // 0.0625 against 0.5625, so y is preferred.
          g[k] /= T;
          const double a = fabs(static_cast<double>(ty[k]) - s.features.vector_b[k]) * g[k];
          const double b = fabs(static_cast<double>(tw[k]) - s.features.vector_b[k]) * g[k];
          dy += a * a;
          dw += b * b;
        }
        // Each rival is compared with the initial w, not with the current pick; among those that
        // beat it, the nearest is taken.
        if (dy < dw && dy < least) pick = y, least = dy;
      }
    }
    w = pick;
  }
  // 6-7: the re-scored character and the position rules.
  bool rescored = false, fixed = true;
  if (w == kJaRescored && s.raw({kJaRescored})) {
    // best restarts because the second score uses other vectors. From here on it holds that score,
    // while s0 keeps the head's first one.
    best = -100;
    for (int32_t y : candidates) {
      const double v = s.rescore(y);
      rescored = true;
      if (v > best) best = v, w = y;
    }
    best_pos = s.list.size();
    fixed = !rescored;
  } else {
    const int32_t y = f->bottom + static_cast<int16_t>(f->height) / 2;
    const int32_t H = f->height, W = f->width;
    if (s.raw({kJaGroupA[0], kJaGroupA[1], kJaGroupA[2]}) && in_group(id1, {kJaGroupA[0], kJaGroupA[1], kJaGroupA[2]}) &&
        in_group(w, {kJaGroupA[0], kJaGroupA[1], kJaGroupA[2]})) {
      // The members are told apart by vertical position alone. Bottom 80 and height 60 put the
      // middle at 110, which selects the first.
      s.walk(y <= 127 ? kJaGroupA[0] : y <= 191 ? kJaGroupA[1] : kJaGroupA[2], best_pos + 1);
      return;
    }
    const auto B = {kJaGroupB[0], kJaGroupB[1], kJaGroupB[2], kJaGroupB[3], kJaGroupB[4], kJaGroupB[5]};
    const bool group_b = s.raw(B) && in_group(id1, B) && in_group(w, B);
    // Short shapes with a middle from 103 to 191 stay undecided and go on to the rules below.
    if (group_b && H <= 77 && (y < 103 || y > 191)) {
      s.walk(y < 128 ? kJaGroupB[0] : kJaGroupB[5], best_pos + 1);
      return;
    }
    // H / W is integer division, so the height must be at least twice the width: 50 by 30 gives 1
    // and fails.
    if (!group_b && s.raw({kJaPairFirst, kJaPairSecond}) && f->large_count == 2 && f->outline_count == 2 && W != 0 &&
        H / W > 1 && id1 == kJaPairFirst && w == kJaPairFirst && id2 == kJaPairSecond && rec2->certainty > -5 &&
        c1() - rec2->certainty < 1) {
      const CHOP_OUTLINE *a = f->first, *b = f->first->next_outline;
      // The first outline lies wholly below the second and has more than ten times its box area:
      // 40 by 40 against 12 by 12 passes, 160 to 144.
      if (a->box_top < b->box_bottom && 0.1 * box_height(a) * box_width(a) > box_width(b) * box_height(b)) {
        promote(s.r.s->list, kJaPairSecond);
        boost(s.head(), 2, 10);
        return;
      }
    }
  }
  // 8: the fixed promotion.
  const int32_t* K = kJaFixedKin;  // 390, 654, 2512, 2613, 3700
  if (fixed && s.raw({kJaFixed, K[0], K[1], K[2], K[3], K[4]})) {
    const int32_t r = s.head()->unichar_id;
    // Three alternative gates. Each needs a weak best score, a low head certainty and both winner
    // and head in the family; the looser the certainty limit in c, the stricter its score limit.
    const bool a = best < 0.8 && c1() < -4 && in_group(w, {K[0], kJaFixed, K[3], K[4]}) &&
                   in_group(r, {K[3], K[1], K[0], K[2], kJaFixed});
    const bool b = best < 0.9 && c1() < -3.5f && in_group(w, {K[1], K[2], kJaFixed}) &&
                   in_group(r, {K[3], K[1], K[0], K[2], K[4], kJaFixed});
    const bool c = best < 0.75 && best_id != r && s0 < 0.75 && c1() < -2 &&
                   in_group(w, {K[0], K[1], kJaFixed, K[2], K[3], K[4]}) &&
                   in_group(r, {K[3], K[1], K[0], K[2], kJaFixed});
    if (a || b || c) {
      s.walk(kJaFixed, best_pos + 1);
      boost(s.head(), 2, 6);
      return post_rules(s);
    }
  }
  // 9: promotion by score margin.
  const double k = -2.0 - c1(), d = best - s0;
  auto margin_boost = [&](double factor) {
    // With best 0.95, s0 0.85, certainty -5 and factor 15, certainty rises by 1.5 and rating falls
    // by 5.
    if (best > 0.9 && d > 0) {
      c1() = clamp_cert(static_cast<float>(c1() + factor * d));
      r1() = clamp_rat(static_cast<float>(r1() - 50 * d));
    }
  };
  auto low_best = [&]() {
    if (best < 0.5) {
      const float drop = static_cast<float>(2 - 2 * best);
      c1() -= drop;
      // If the second record is the head itself, the drop is not applied twice.
      if (rec2 != s.head()) rec2->certainty -= drop;
    }
  };
  if (best > 0.95 && best_id == pick && d >= 0.05) {
    s.walk(w, best_pos + 1);
    margin_boost(5 * k);
    return post_rules(s);
  }
  // A head above -3 is challenged only when best reaches 0.9 and its own score is at most 0.5.
  if (c1() > -3 && (best < 0.9 || s0 > 0.5)) return;
  if (rescored && best > 0.85 && c1() < -3.5f) {
    s.walk(w, s.list.size());
    for (size_t i = 0; i < s.list.size(); ++i) {
      low_best();
      if (best > 0.9 && d > 0) {
        margin_boost(5);
      } else if (d >= 0.1 && s0 > 0.5 && best > 0.8) {
        c1() = clamp_cert(static_cast<float>(c1() + 2 * d));
        r1() = clamp_rat(static_cast<float>(r1() - 50 * d));
      }
    }
    return post_rules(s);
  }
  if (c1() > -4 && best < 0.9) return;
  // A lead of 0.02 is enough when the head already scores above 0.9; otherwise 0.05 is required.
  if ((d >= 0.05 && best > 0.85) || (d >= 0.02 && s0 > 0.9)) {
    s.walk(w, best_pos + 1);
    low_best();
    margin_boost(5 * k);
    if (best > 0.8 && d >= 0.1 && s0 > 0.5) {
      // Scales the bonus by the head's own score: the full k at 0.8, half at 0.65, and close to
      // nothing just above 0.5.
      const double q = k * (1 - (0.8 - s0) / 0.3);
      c1() = clamp_cert(static_cast<float>(c1() + 2 * q * d));
      r1() = clamp_rat(static_cast<float>(r1() - 50 * d));
    }
    return post_rules(s);
  }
  bool skip_next = false;
  if (d >= 0.02 && s0 <= 0.9 && best > 0.9) {
    if (best_id == pick && c1() < -4) {
      s.walk(w, best_pos + 1);
      margin_boost(5 * k);
      low_best();
      return post_rules(s);
    }
    // When refinement and plain score disagree, the capital pair rule below is not tried.
    skip_next = best_id != pick;
  }
  // Any positive lead suffices for this pair, provided score, refinement and winner all name the
  // same member.
  if (!skip_next && s.raw({kJaCapitalPair[0], kJaCapitalPair[1]}) && w == kJaCapitalPair[0] &&
      best_id == kJaCapitalPair[0] && pick == kJaCapitalPair[0] && s.head()->unichar_id == kJaCapitalPair[1] &&
      best > s0 && best > 0.85) {
    s.walk(kJaCapitalPair[0], best_pos + 1);
    return post_rules(s);
  }
  if (s0 > 0.9) {
    const double e = s0 - 0.9;
    // Below -2 the gain depends on k squared: s0 0.94 at certainty -4 adds 0.04 * 20 = 0.8.
    // Between -2 and -3 it is smaller than the flat factor 5.
    c1() = clamp_cert(static_cast<float>(c1() + e * (c1() < -2 ? 5 * k * k : 5)));
    r1() = clamp_rat(static_cast<float>(r1() - 50 * e));
  } else if (best < 0.8) {
    // Nothing matched well, so every choice loses the same amount: 1 for s0 0.6.
    for (BLOB_CHOICE* e : s.list) e->certainty -= static_cast<float>((0.8 - s0) * 5);
  }
  post_rules(s);
}

}  // namespace

void similar_char_rescoring_with(SHAPE_RULE_FRAME* f, const SIMILAR_CHAR_TABLES& tables) {
  // The walk below needs at least one element, and run_step reads the head at once.
  if (!f || !f->instance || !f->slots || !f->slots->list || f->slots->list->is_empty()) return;
  if (f->instance->script_class != 1 || !tables.templates || !tables.present || tables.count <= 0) return;
  STEP s(f, tables);
  SLINK* p = f->slots->list->first();
  for (;;) {
    s.list.push_back(static_cast<BLOB_CHOICE*>(p));
    // Stops at the last element rather than at null, after that element has been added.
    if (p == f->slots->list->last) break;
    p = p->next;
  }
  run_step(s);
}

// Borrows the class tables without copying them; the remaining checks, such as null templates or
// an empty list, are left to the function it calls.
void similar_char_rescoring(SHAPE_RULE_FRAME* f) {
  if (!f || !f->instance || !f->instance->engine) return;
  const SDK_CLASS_TABLE& ja = f->instance->engine->class_tables.ja;
  SIMILAR_CHAR_TABLES tables;
  tables.templates = ja.classes;
  tables.present = ja.loaded;
  tables.similar = ja.short_lists;
  tables.count = ja.class_count;
  similar_char_rescoring_with(f, tables);
}
