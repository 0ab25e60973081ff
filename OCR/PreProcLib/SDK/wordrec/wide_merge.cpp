/*
 * Joins neighbouring blobs of a Chinese or Japanese word when they read better as one character.
 * The merge routine walks the word from its first blob, links the outlines of following blobs onto
 * the current one step by step and has each joined shape classified. The readings go into a
 * candidate record, from which the script's rule function returns how many following blobs to
 * absorb. The routine then undoes the unused links, frees the absorbed blobs and shortens the
 * choice vector to match. The rule functions only read the record.
 */
#include "wordrec/wide_merge.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"
#include "wordrec/matchtab.h"

namespace {

// Stands for a missing reading; it is low enough to lose the comparisons with usual certainties.
constexpr float kNoCertainty = -10000.0f;

void first_of(const BLOB_CHOICE_LIST* list, int32_t* id, float* certainty) {
  const BLOB_CHOICE* c = list ? list->first_choice() : nullptr;
  *id = c ? c->unichar_id : -1;
  *certainty = c ? c->certainty : kNoCertainty;
}

CHOP_OUTLINE* last_outline(CHOP_OUTLINE* o) {
  while (o && o->next_outline) o = o->next_outline;
  return o;
}

// True when the start blob is better left alone because the next two join well with each other.
// With J[1] = -5, a pair at -3 and M[0] = -2, the leads are 2 and 3, both over 1.5, and both
// readings are above -3.5.
bool pair_preferred(const WIDE_MERGE_CANDIDATES& c) {
  return c.best < 2 && c.pair_certainty - c.J[1] > 1.5f && c.pair_certainty > -3.5f && c.M[0] - c.J[1] > 1.5f &&
         c.M[0] > -3.5f;
}

// J[k] is the certainty of the start blob joined with k followers, M[k] the weakest certainty
// among the same pieces read separately. The join may therefore be up to half a unit worse than
// the weakest piece and still win.
bool joined_reads_well(const WIDE_MERGE_CANDIDATES& c) {
  return c.M[1] - c.J[1] < 0.5f && c.J[1] > -5 && c.pair_certainty < c.J[1] &&
         ((c.pair_id != 18 && c.pair_id != 263) || c.pair_certainty <= -7 || c.M[0] <= -4);
}

int32_t keep_if(bool join) { return join ? 1 : 0; }

// Lenient acceptance for known combinations of ids: M[1] = -4 and J[1] = -5.5 differ by 1.5, under
// 1.75, and -5.5 > -6, so the join is kept.
int32_t rule_a(const WIDE_MERGE_CANDIDATES& c) { return c.M[1] - c.J[1] < 1.75f ? keep_if(c.J[1] > -6) : 0; }

int32_t rule_d(const WIDE_MERGE_CANDIDATES& c) {
  const int32_t id1 = c.ID[1];
  if (((c.id0 == 21 && (id1 == 42 || id1 == 2513)) || (c.id0 == 2988 && id1 == 626)) && c.J[1] > -5 &&
      c.M[1] - c.J[1] < 1.0f)
    return 1;
  return c.best;
}

// Tries the three-piece join first and falls back to the two-piece rule.
int32_t rule_e(const WIDE_MERGE_CANDIDATES& c) {
  if (c.n >= 2 && c.J[2] > -5 && c.M[2] - c.J[2] < 1.5f) return 2;
  return rule_d(c);
}

int32_t rule_b(const WIDE_MERGE_CANDIDATES& c) {
  if (c.n < 2 || c.ID[2] != 1559) return c.best;
  return rule_e(c);
}

// Differs from rule_b only when the three-piece join is absent or has another id: this one still
// applies rule_d, where rule_b settles for the best count.
int32_t rule_c(const WIDE_MERGE_CANDIDATES& c) { return c.n >= 2 && c.ID[2] == 1559 ? rule_e(c) : rule_d(c); }

// The first matching branch decides, so the order matters: the joined id 18 is handled before
// anything that depends on the first piece.
int32_t character_rules(const WIDE_MERGE_CANDIDATES& c) {
  const int32_t ID1 = c.ID[1], id0 = c.id0, id1 = c.id1;
  const float J1 = c.J[1], M1 = c.M[1];
  if (ID1 == 18) {
    const bool s = id0 == 30 || id0 == 2467 || id0 == 2423 || id0 == 727 || id0 == 2893 || id0 == 348;
    if (s && id1 == 79) return M1 - J1 < 1.75f ? keep_if(J1 > -6) : 0;
    if (M1 - J1 < 1.0f && J1 > -5.0f) return 1;
    if (J1 <= M1 || c.limit1 != 0) return s && J1 - c.c1 > 1.5f ? keep_if(c.c0 < -4) : 0;
    return s ? 1 : 0;
  }
  if (id0 == 2512) {
    if (ID1 == 112 || ID1 == 174) return M1 - J1 < 1.75f ? keep_if(J1 > -7) : 0;
    if (ID1 == 263) return rule_a(c);
    return rule_b(c);
  }
  if (((id0 == 1676 || id0 == 56) && (id1 == 3162 || id1 == 1788) && ID1 == 1278) ||
      ((id0 == 33 || id0 == 57) && id1 == 144 && ID1 == 1095))
    return rule_a(c);
  if (id0 == 266) {
    if ((id1 == 2831 || id1 == 1341) && (ID1 == 3255 || ID1 == 557)) return rule_a(c);
    return c.n < 2 ? c.best : rule_c(c);
  }
  if (id0 == 2988) return ID1 == 626 ? rule_a(c) : rule_b(c);
  return c.n > 1 ? rule_c(c) : rule_d(c);
}

// Expects best to be at least 1, which both callers ensure. A poor join gives way to a good
// following pair. If that pair beats the two-piece join, the join survives only when the start
// piece reads no better than the third one, which would then stand alone.
int32_t rule_4(const WIDE_MERGE_CANDIDATES& c) {
  if (c.J[c.best] < -7 && c.pair_certainty > -5) return 0;
  if (c.best == 1) return c.pair_certainty <= c.J[1] ? 1 : keep_if(c.M[0] <= c.c2);
  return c.best;
}

int32_t rule_5(const WIDE_MERGE_CANDIDATES& c) {
  if (c.M[1] - c.J[1] < 0.8f && c.J[1] > -5.5f) return 1;
  return character_rules(c);
}

}  // namespace

// Returns the number of following blobs to absorb, 0 for none. A good following pair overrules
// everything else; with two or more candidates the best certainty then decides alone.
int32_t wide_merge_count_chinese(const WIDE_MERGE_CANDIDATES& c) {
  if (c.n <= 0) return 0;
  if (pair_preferred(c)) return 0;
  if (c.n >= 2) return c.best;
  if (c.best == 1) return 1;
  if (joined_reads_well(c)) return 1;
  if (c.limit1 == 0) return keep_if(c.M[1] - c.J[1] < 0.8f && c.J[1] > -5.5f);
  return 0;
}

int32_t wide_merge_count_japanese(const WIDE_MERGE_CANDIDATES& c) {
  if (c.n <= 0) return 0;
  if (pair_preferred(c)) return 0;
  if (c.n == 1 && c.best == 0 && joined_reads_well(c)) return 1;
  if (c.kind3) {
    if (c.best == 0) {
      // When both of the first two ids are of kind 3, a join may be up to 1.5 worse than its
      // weakest piece, against 0.5 in the general check above.
      if (c.M[1] - c.J[1] < 1.5f && c.J[1] > -6.5f) return 1;
      return c.n == 1 && c.limit1 == 0 ? rule_5(c) : character_rules(c);
    }
    return rule_4(c);
  }
  if (c.n == 1 && c.best == 0 && c.limit1 == 0) return rule_5(c);
  if (c.best >= 1) return rule_4(c);
  return character_rules(c);
}

// On a classifier error the temporary links and candidate lists of the current start blob are
// released, but merges completed earlier in the walk remain in place.
int merge_wide_script_pieces(void* recognizer, sdk_instance* instance, CHOP_WORD* word,
                             GenericVector<BLOB_CHOICE_LIST*>* choices, int32_t blob_count, const uint8_t* kinds,
                             int32_t kind_count) {
  if (!instance || !word || !choices || blob_count < 0 || choices->size() < blob_count)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t count = blob_count;
  std::vector<int32_t> limit, id;
  std::vector<float> cert;
  std::vector<CHOP_OUTLINE*> tail;
  std::vector<CHOP_BLOB*> blobs;
  // All working memory is obtained before the word is touched, so running out of it here leaves
  // the word and its choices unchanged.
  try {
    limit.resize(count);
    id.resize(count);
    cert.resize(count);
    tail.resize(count);
    blobs.resize(count);
  } catch (...) {
    return ENGINE_NO_MEMORY;
  }
  CHOP_BLOB* b = word->first_blob;
  // Takes a snapshot by original position, because blobs are freed and the choice vector shrinks
  // during the walk below.
  for (int32_t i = 0; i < count; ++i, b = b ? b->next_blob : nullptr) {
    blobs[i] = b;
    limit[i] = b ? b->join_limit : 0;
    first_of((*choices)[i], &id[i], &cert[i]);
    tail[i] = b ? last_outline(b->first_outline) : nullptr;
  }
  // Keeps the limits at the end of the word from reaching past its last blob: with five blobs, the
  // last may take 0, the one before it 1.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (limit[i] <= 0) break;
    limit[i] = std::min(limit[i], count - 1 - i);
  }
  const bool japanese = instance->script_class == 1;
  int32_t slot = 0;  // the start blob's entry in the (shrinking) vector
  CHOP_BLOB* previous = nullptr;
  for (int32_t t = 0; t < count; ++t, ++slot) {
    CHOP_BLOB* start = blobs[t];
    if (!start) break;
    CHOP_BLOB* before = previous;
    previous = start;
    int32_t n = std::min(limit[t], kWideMergeMaxCandidates);
    if (n <= 0 || !start->first_outline) {
      // On input join_limit is the number of followers that may be joined; after the walk it holds
      // the number actually absorbed.
      start->join_limit = 0;
      continue;
    }
    WIDE_MERGE_CANDIDATES c;
    BLOB_CHOICE_LIST* lists[kWideMergeMaxCandidates + 1] = {};
    // Still owned by the choice vector, which is why free_candidates starts at 1.
    lists[0] = (*choices)[slot];
    c.J[0] = c.M[0] = cert[t];
    c.ID[0] = id[t];
    int32_t linked = 0;
    // Cuts the chain again from link k0 on; passing 0 restores all blobs, passing r keeps the
    // first r joins.
    auto unlink_from = [&](int32_t k0) {
      for (int32_t j = k0; j < linked; ++j) tail[t + j]->next_outline = nullptr;
    };
    auto free_candidates = [&](int32_t keep) {
      for (int32_t k = 1; k <= kWideMergeMaxCandidates; ++k)
        if (k != keep) {
          free_choice_list(lists[k]);
          lists[k] = nullptr;
        }
    };
    for (int32_t k = 1; k <= n; ++k) {
      CHOP_BLOB* next = t + k < count ? blobs[t + k] : nullptr;
      if (!next || !next->first_outline || !tail[t + k - 1]) {
        n = k - 1;
        break;
      }
      // The links accumulate, so candidate k holds the outlines of the start blob and of all k
      // followers.
      tail[t + k - 1]->next_outline = next->first_outline;
      linked = k;
      c.M[k] = std::min(c.M[k - 1], cert[t + k]);
      int status = classify_segment_blob(recognizer, instance, before, start, next->next_blob, &lists[k]);
      if (status != ENGINE_OK) {
        unlink_from(0);
        free_candidates(-1);
        return status;
      }
      first_of(lists[k], &c.ID[k], &c.J[k]);
    }
    c.n = n;
    // Only asked when a single join is possible and the next blob may itself be joined; the result
    // shows whether that blob belongs to its right neighbour instead.
    if (n == 1 && t + 2 < count && limit[t + 1] > 0 && blobs[t + 2] && blobs[t + 2]->first_outline) {
      // The following pair on its own: t+1 joined with t+2.
      CHOP_OUTLINE* saved = tail[t + 1]->next_outline;
      tail[t + 1]->next_outline = blobs[t + 2]->first_outline;
      BLOB_CHOICE_LIST* pair = nullptr;
      int status = classify_segment_blob(recognizer, instance, start, blobs[t + 1], blobs[t + 2]->next_blob, &pair);
      tail[t + 1]->next_outline = saved;
      if (status != ENGINE_OK) {
        unlink_from(0);
        free_candidates(-1);
        return status;
      }
      first_of(pair, &c.pair_id, &c.pair_certainty);
      free_choice_list(pair);
    }
    c.best = 0;
    // The strict comparison gives a tie to the smaller number of pieces.
    for (int32_t k = 1; k <= n; ++k)
      if (c.J[k] > c.J[c.best]) c.best = k;
    c.id0 = id[t];
    c.id1 = t + 1 < count ? id[t + 1] : -1;
    c.c0 = cert[t];
    c.c1 = t + 1 < count ? cert[t + 1] : kNoCertainty;
    c.c2 = t + 2 < count ? cert[t + 2] : kNoCertainty;
    c.limit1 = t + 1 < count ? limit[t + 1] : 0;
    auto kind3 = [&](int32_t i) { return kinds && i >= 0 && i < kind_count && kinds[i] == 3; };
    c.kind3 = kind3(c.id0) && kind3(c.id1);
    int32_t r = n == 0 ? 0 : (japanese ? wide_merge_count_japanese(c) : wide_merge_count_chinese(c));
    r = std::max(0, std::min(r, n));
    unlink_from(r);
    free_candidates(r);
    if (r > 0) {
      // The successor has to be read before the loop below frees the record that holds it. The
      // outlines of the absorbed blobs stay reachable through the links kept on the start blob.
      start->next_blob = blobs[t + r]->next_blob;
      for (int32_t j = 1; j <= r; ++j) {
        free_blob_record(blobs[t + j]);
        blobs[t + j] = nullptr;
        limit[t + j] = -1;
      }
      // The separate readings of all r + 1 pieces are freed, and the joined list takes the first
      // place. Clearing lists[r] marks the handover of ownership to the vector.
      for (int32_t j = 0; j <= r; ++j) free_choice_list((*choices)[slot + j]);
      (*choices)[slot] = lists[r];
      lists[r] = nullptr;
      const int32_t size = choices->size();
      // Closes the gap: with size 6, slot 1 and r = 2, entries 4 and 5 move to 2 and 3, and the
      // vector is cut to 4.
      for (int32_t j = slot + 1; j + r < size; ++j) (*choices)[j] = (*choices)[j + r];
      choices->truncate(size - r);
      start->join_limit = r;
      // Skips the absorbed blobs, while slot moves on by just one because their entries are gone.
      t += r;
    } else {
      start->join_limit = 0;
    }
  }
  return ENGINE_OK;
}
