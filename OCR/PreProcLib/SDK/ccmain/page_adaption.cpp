/*
 * Learns the character shapes of a page from words recognised with confidence and uses them to
 * judge doubtful positions in other words. The gather functions cut samples out of adaptable words
 * and place them in clusters; the recheck functions finish those clusters if needed, score a
 * word's characters against them and record the verdict in its reject map. Gathering therefore has
 * to come before rechecking, with the same cluster and waiting lists passed to both. The m and
 * full-stop rejection functions work without clusters, from the text and the blobs of the output
 * word.
 */
#include "ccmain/page_adaption.h"

#include <string.h>

#include <new>
#include <vector>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/char_clip.h"
#include "ccmain/char_samples.h"
#include "ccmain/confusion_fixups.h"
#include "ccmain/sample_clustering.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

const char* text_of(const WERD_RES* word) {
  const char* text = word->best_choice ? word->best_choice->text.string() : nullptr;
  return text ? text : "";
}

// The reject map's entry at a text position; positions past the map are
// reported and have none.
REJECT_FLAGS* map_entry(WERD_RES* word, int32_t position) {
  // The text can be longer than the map, so positions taken from the text go through this check
  // before the array is indexed.
  if (position >= word->reject_map.length()) {
    ASSERT_FAILED.error("REJECT_MAP", ERR_CONTINUE, "index < len");
    return nullptr;
  }
  return &word->reject_map.array[position];
}

void set_mm_reject(WERD_RES* word, int32_t position) {
  if (REJECT_FLAGS* flags = map_entry(word, position)) flags->setrej_mm_reject();
}

// An empty reject map also counts as fully accepted, since 0 equals 0.
bool all_accepted(const WERD_RES* word) { return word->reject_map.accept_count() == word->reject_map.length(); }

bool has_rejected_position(const WERD_RES* word) {
  for (int16_t i = 0; i < word->reject_map.length(); ++i)
    if (word->reject_map.array[i].rejected()) return true;
  return false;
}

// Words taller than a third of an inch are headings or pictures, not text
// whose characters repeat.
bool too_tall(const sdk_instance* instance, const WERD_RES* word) {
  // Without a source word there is no height to measure, and the word passes as not too tall.
  if (!word->source_word) return false;
  const BOX16 box = word->source_word->bounding_box();
  const int32_t height = box.null_box() ? 0 : box.top - box.bottom;
  // At 300 dots per inch the limit is 100 pixels: a height of 100 still passes and 101 is too
  // tall. The page image must exist here, which valid() establishes for the callers.
  return height > instance->page_image->resolution / 3;
}

bool has_rn(const char* text) { return strstr(text, "rn") != nullptr; }

bool pair_at(const PAGE_ADAPTION_SETTINGS& settings, const char* text, int32_t i) {
  // Reading text[i + 1] stays inside the string, because it happens only after text[i] proved to
  // be 'r'; at the end of the text it finds the terminator.
  return settings.adapt_rn_as_m && text[i] == 'r' && text[i + 1] == 'n';
}

const POLY_BLOB* blob_at(const WERD* word, int32_t position) {
  // A position outside the word gives null, which the callers take as nothing to cut or nothing to
  // suspect.
  if (!word || position < 0) return nullptr;
  const POLY_BLOB* found = nullptr;
  int32_t i = 0;
  for_each_element<POLY_BLOB>(word->blobs, [&](POLY_BLOB* blob) {
    if (i++ == position) found = blob;
  });
  return found;
}

// The word's output copy in page coordinates, clipped from the page image:
// one spans record per blob of the copy.
struct CLIPPED_WORD {
  WERD* copy = nullptr;
  BLOB_ROW_SPANS_LIST spans;
  BOX_ROWS rows;
  BOX16 box;
  // Pointers into spans, in list order, giving access by index; they are valid only while spans is
  // unchanged.
  std::vector<const BLOB_ROW_SPANS*> order;
  bool light_on_dark = false;
  // Frees the copy and the records on each early return of the functions that hold a CLIPPED_WORD
  // on the stack.
  ~CLIPPED_WORD() {
    spans.clear();
    delete copy;
  }
  const BLOB_ROW_SPANS* spans_at(size_t k) const { return k < order.size() ? order[k] : nullptr; }
};

// "rn" pairs become one blob: the n's outlines move into the r.
void merge_rn_blobs(WERD* copy, const char* text) {
  // Text and blobs advance together, one blob a character. After a merge the blob list is shorter
  // than the text: "corner" becomes c, o, rn, e, r, so the e at text position 4 is blob 3. That is
  // why the m functions keep a separate blob index k.
  LINK_ITERATOR<SLINK> it(&copy->blobs);
  for (int32_t i = 0; text[i] && it.data(); ++i) {
    if (text[i] == 'r' && text[i + 1] == 'n' && !it.at_last()) {
      auto* r = static_cast<POLY_BLOB*>(it.data());
      it.forward();
      auto* n = static_cast<POLY_BLOB*>(it.extract());
      // The outlines are moved, not copied, so the n is empty by the time it is deleted and the r
      // owns them all.
      while (!n->outlines.is_empty()) {
        LINK_ITERATOR<SLINK> outline(&n->outlines);
        r->outlines.append_element(outline.extract());
      }
      delete n;
      // Skips the n as well, since its blob has just left the list.
      ++i;
    }
    it.forward();
  }
}

// Fills an empty CLIPPED_WORD. Merging and denormalising act on a clone, so the word's own output
// blobs keep their number and coordinates.
int clip_word(sdk_instance* instance, const WERD_RES* word, bool merge_rn, CLIPPED_WORD* out) {
  if (!word->outword) return VK_ERR_INVALID_PARAMETER;
  int status = word->outword->clone(&out->copy);
  if (status != 1) return status;
  // Pairs have to be merged before clipping, because clipping yields one spans record per blob and
  // a pair must end up with a single one.
  if (merge_rn) merge_rn_blobs(out->copy, text_of(word));
  // A copy still in normalised space goes back to the page.
  if (out->copy->flag(W_NORMALISED)) out->copy->baseline_denormalise(instance, &word->denorm);
  status = clip_word_rows(instance, out->copy, instance->page_image, &out->spans, &out->rows, &out->box);
  if (status != 1) return status;
  out->light_on_dark = out->copy->flag(W_INVERSE);
  try {
    for_each_element<BLOB_ROW_SPANS>(out->spans, [&](BLOB_ROW_SPANS* s) { out->order.push_back(s); });
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

int cut_at(const sdk_instance* instance, CLIPPED_WORD& clipped, size_t k, char character, CHAR_SAMPLE** sample) {
  *sample = nullptr;
  const BLOB_ROW_SPANS* spans = clipped.spans_at(k);
  // No record at this index is not a failure: the status is 1 and the sample stays null, so
  // callers must test both.
  if (!spans) return 1;
  return cut_sample_from_rows(instance, spans, clipped.rows.lines, clipped.box, clipped.light_on_dark, character,
                              sample);
}

// An m (or the r of an "rn" pair) at text position i, spans k: clipped from
// the page, or its blob of the output word (a pair's r blob stands for it).
int make_m_sample(const sdk_instance* instance, CLIPPED_WORD& clipped, size_t k, const WERD_RES* word, int32_t i,
                  CHAR_SAMPLE** sample) {
  const char character = text_of(word)[i];
  // The two branches index differently: k counts blobs of the merged copy, while i counts those of
  // word->outword, in which r and n are still apart.
  if (adaption_settings(instance).adapt_by_image) return cut_at(instance, clipped, k, character, sample);
  *sample = nullptr;
  const POLY_BLOB* blob = blob_at(word->outword, i);
  if (!blob) return 1;
  *sample = new (std::nothrow) CHAR_SAMPLE(blob, &word->denorm, character);
  return *sample ? 1 : 2;
}

// Lowest score over the clusters that carry a character, and that character.
int best_cluster_match(Recognizer* recogniser, sdk_instance* instance, SAMPLE_CLUSTER_LIST* clusters,
                       const CHAR_SAMPLE* sample, float* best, char* best_char) {
  *best = kNoMatchScore;
  *best_char = 0;
  return for_each_element_status<SAMPLE_CLUSTER>(*clusters, [&](SAMPLE_CLUSTER* cluster) {
    // A cluster without a character cannot confirm any text, so it is left out of the comparison.
    if (cluster->character == 0) return 1;
    float score = kNoMatchScore;
    const int status = cluster->score(instance, sample, recogniser, &score);
    // Lower is better, and the strict comparison lets the earlier cluster win a tie. If no score
    // beats kNoMatchScore, best_char stays 0.
    if (status == 1 && score < *best) {
      *best = score;
      *best_char = cluster->character;
    }
    return status;
  });
}

bool matches(const PAGE_ADAPTION_SETTINGS& settings, float best, char best_char, char character) {
  // Both conditions are needed: a close match to a different letter counts against the text. A
  // best_char of 0 cannot pass, since the callers' loops stop at the text's terminator.
  return static_cast<double>(best) <= settings.cluster_join_limit && best_char == character;
}

// Common precondition of the gather and recheck functions; they go on to use the page image and
// the best choice without further tests.
bool valid(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word) {
  return recogniser && instance && word && instance->page_image && word->best_choice;
}

}  // namespace

// Decides whether a word is reliable enough to learn from. Bits 0x01 and 0x02 of the mode each
// name a way to qualify, and one is enough; the other bits add conditions that can only rule the
// word out. Mode 0x06, for example, asks for an acceptable word with one of four permuter codes.
// The answer stays false on each early return, including those with status 1.
int check_word_for_adaption(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, uint16_t mode,
                            bool* adaptable) {
  if (!adaptable) return VK_ERR_INVALID_PARAMETER;
  *adaptable = false;
  if (!instance || !word) return VK_ERR_INVALID_PARAMETER;
  if (mode == 0 || !word->best_choice) return 1;
  const WORD_CHOICE& best = *word->best_choice;
  bool flag = false;
  if (mode & 0x01) flag = word->classifier_adaptable != 0;
  if (mode & 0x02) flag = flag || word->acceptable != 0;
  // A mode with neither 0x01 nor 0x02 ends here for each word, whatever other bits are set.
  if (!flag) return 1;
  if ((mode & 0x04) && best.permuter != 5 && best.permuter != 6 && best.permuter != 8 && best.permuter != 9)
    return 1;
  if (mode & 0x10) {
    uint8_t conflict = 0;
    const int status = one_ell_conflict(instance, word, false, &conflict);
    if (status != 1) return status;
    if (conflict) return 1;
  }
  if ((mode & 0x08) && strchr(text_of(word), ' ')) return 1;
  if (mode & 0x20) {
    if (!recogniser) return VK_ERR_INVALID_PARAMETER;
    // Checked on a copy: the test must not replace anything in the word.
    WORD_CHOICE copy;
    // The assignment of a WORD_CHOICE yields a status, so this line both copies and records
    // whether copying worked.
    int status = copy = best;
    if (status != 1) return status;
    bool modified = false, no_ambiguity = true;
    status = recogniser->dict.NoDangerousAmbig(instance, &copy, nullptr, &modified, &no_ambiguity);
    if (status != 1) return status;
    if (!no_ambiguity) return 1;
  }
  // Unless the settings allow them, characters assembled from more than one blob disqualify the
  // word. The counts are read only if they exist and the first is not 0.
  if (!adaption_settings(instance).adapt_multi_piece_chars && best.blob_counts && best.blob_counts[0] != 0)
    for (int32_t i = 0; i < best.length(); ++i)
      if (best.blob_counts[i] > 1) return 1;
  *adaptable = true;
  return 1;
}

int gather_m_samples(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, SAMPLE_CLUSTER_LIST* m_clusters,
                     CHAR_SAMPLE_LIST* m_waiting) {
  if (!valid(recogniser, instance, word) || !m_clusters || !m_waiting) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  // Under these two settings recheck_m_by_clusters returns before it looks at the clusters, so
  // samples would serve no purpose.
  if (settings.em_reject_all || settings.em_reject_suspect) return 1;
  if (too_tall(instance, word)) return 1;
  const char* text = text_of(word);
  bool adaptable = false;
  int status = check_word_for_adaption(recogniser, instance, word, static_cast<uint16_t>(settings.em_adaption_mode),
                                       &adaptable);
  if (status != 1) return status;
  const bool rn = settings.adapt_rn_as_m && has_rn(text);
  // Only words with an accepted reject map throughout may teach an m, and clipping is avoided when
  // the text has neither an m nor a usable pair.
  if (!adaptable || !all_accepted(word) || (!strchr(text, 'm') && !rn)) return 1;
  CLIPPED_WORD clipped;
  if ((status = clip_word(instance, word, rn, &clipped)) != 1) return status;
  size_t k = 0;
  // k moves by one blob each round, while i moves by two characters over a pair; the two indexes
  // separate after the first pair.
  for (int32_t i = 0; text[i]; ++k) {
    const bool pair = pair_at(settings, text, i);
    if (text[i] == 'm' || pair) {
      CHAR_SAMPLE* sample = nullptr;
      if ((status = make_m_sample(instance, clipped, k, word, i, &sample)) != 1) return status;
      // The sample is handed on to the clustering code and not freed here, unlike in the recheck
      // functions, which delete theirs after scoring.
      if (sample && (status = place_sample_in_clusters(recogniser, instance, sample, m_clusters, m_waiting)) != 1)
        return status;
    }
    i += pair ? 2 : 1;
  }
  return 1;
}

int gather_char_samples(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                        SAMPLE_CLUSTER_LIST* char_clusters, CHAR_SAMPLE_LIST* char_waiting) {
  if (!valid(recogniser, instance, word) || !char_clusters || !char_waiting) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (too_tall(instance, word)) return 1;
  bool adaptable = false;
  int status = check_word_for_adaption(recogniser, instance, word,
                                       static_cast<uint16_t>(settings.char_adaption_mode), &adaptable);
  if (status != 1) return status;
  // With adapt_by_reject_map set, both kinds of word go on to sampling. Without it only accepted,
  // adaptable words do, and cluster_input_test stops even those; that test instead rejects the
  // remaining words as a whole.
  if (adaptable && all_accepted(word)) {
    if (settings.cluster_input_test && !settings.adapt_by_reject_map) return 1;
  } else if (!settings.adapt_by_reject_map) {
    if (settings.cluster_input_test) word->reject_map.rej_word_recog_failure();
    return 1;
  }
  CLIPPED_WORD clipped;
  if ((status = clip_word(instance, word, false, &clipped)) != 1) return status;
  const char* text = text_of(word);
  for (int32_t i = 0; text[i]; ++i) {
    // The loop condition keeps the terminator away from strchr, which would otherwise find it in
    // the list. A listed character is still sampled if the reject map is in use and accepts its
    // position.
    if (settings.skip_non_adaption_chars && strchr(settings.non_adaption_chars, text[i])) {
      const REJECT_FLAGS* flags = settings.adapt_by_reject_map ? map_entry(word, i) : nullptr;
      if (!flags || flags->rejected()) continue;
    }
    CHAR_SAMPLE* sample = nullptr;
    // No pairs were merged for this copy, so the text position serves directly as the blob index.
    if ((status = cut_at(instance, clipped, static_cast<size_t>(i), text[i], &sample)) != 1) return status;
    if (sample && (status = place_sample_in_clusters(recogniser, instance, sample, char_clusters, char_waiting)) != 1)
      return status;
  }
  return 1;
}

int recheck_rejects_by_clusters(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                                SAMPLE_CLUSTER_LIST* char_clusters, CHAR_SAMPLE_LIST* char_waiting) {
  if (!valid(recogniser, instance, word) || !char_clusters || !char_waiting) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (settings.cluster_input_test) return 1;
  if (too_tall(instance, word) || char_clusters->is_empty()) return 1;
  int status = 1;
  // Samples may still be waiting outside the clusters, so clustering is completed before the first
  // score is taken.
  if (clusters_need_finishing(*char_clusters, *char_waiting) &&
      (status = finish_clusters(recogniser, instance, char_clusters, char_waiting)) != 1)
    return status;
  bool adaptable = false;
  status = check_word_for_adaption(recogniser, instance, word, static_cast<uint16_t>(settings.char_adaption_mode),
                                   &adaptable);
  if (status != 1) return status;
  // Without adapt_by_reject_map, an adaptable word is trusted as it stands, and one without
  // rejected positions has nothing to win back.
  if (!settings.adapt_by_reject_map && (adaptable || !has_rejected_position(word))) return 1;
  CLIPPED_WORD clipped;
  if ((status = clip_word(instance, word, false, &clipped)) != 1) return status;
  const char* text = text_of(word);
  for (int32_t i = 0; text[i]; ++i) {
    REJECT_FLAGS* flags = map_entry(word, i);
    // Only rejected positions are looked at again. Permanent rejections are left alone unless
    // adapt_all_rejects is set.
    if (!flags || !flags->rejected() || (flags->perm_rejected() && !settings.adapt_all_rejects)) continue;
    CHAR_SAMPLE* sample = nullptr;
    if ((status = cut_at(instance, clipped, static_cast<size_t>(i), text[i], &sample)) != 1) return status;
    if (!sample) {
      // With no sample there is no evidence for the character, so the position is marked as a
      // failed match.
      flags->setrej_mm_reject();
      continue;
    }
    float best = kNoMatchScore;
    char best_char = 0;
    status = best_cluster_match(recogniser, instance, char_clusters, sample, &best, &best_char);
    // Deleted before the status is tested, so that a failed scoring does not leak the sample.
    delete sample;
    if (status != 1) return status;
    if (!matches(settings, best, best_char, text[i]))
      flags->setrej_mm_reject();
    else if (instance->minimal_accept_adaption)
      flags->setrej_minimal_rej_accept();
    else
      flags->setrej_mm_accept();
  }
  return 1;
}

int recheck_m_by_clusters(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                          SAMPLE_CLUSTER_LIST* m_clusters, CHAR_SAMPLE_LIST* m_waiting) {
  if (!valid(recogniser, instance, word) || !m_clusters || !m_waiting) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (too_tall(instance, word)) return 1;
  const char* text = text_of(word);
  const bool has_m = strchr(text, 'm') != nullptr;
  if (!has_m && settings.adapt_rn_as_m && !has_rn(text)) return 1;
  // Outright rejection comes first, then rejection by blob shape; each returns, so the clusters
  // are consulted only when both settings are off.
  if (settings.em_reject_all) {
    reject_every_m(word);
    return 1;
  }
  if (settings.em_reject_suspect) return reject_doubtful_m(recogniser, instance, word);
  if (m_clusters->is_empty()) return 1;
  int status = 1;
  if (clusters_need_finishing(*m_clusters, *m_waiting) &&
      (status = finish_clusters(recogniser, instance, m_clusters, m_waiting)) != 1)
    return status;
  bool adaptable = false;
  status = check_word_for_adaption(recogniser, instance, word, static_cast<uint16_t>(settings.em_adaption_mode),
                                   &adaptable);
  if (status != 1) return status;
  const bool rn = settings.adapt_rn_as_m && has_rn(text);
  // Words that gather_m_samples could have learned from are not judged by the clusters they helped
  // to build.
  if ((adaptable && all_accepted(word)) || (!has_m && !rn)) return 1;
  CLIPPED_WORD clipped;
  if ((status = clip_word(instance, word, rn, &clipped)) != 1) return status;
  size_t k = 0;
  for (int32_t i = 0; text[i]; ++k) {
    const bool pair = pair_at(settings, text, i);
    const int32_t step = pair ? 2 : 1;
    // Unlike the recheck of rejects, this one also tests accepted positions, so an m accepted
    // earlier can be rejected here. Only permanent rejections are passed over.
    const REJECT_FLAGS* flags = text[i] == 'm' || pair ? map_entry(word, i) : nullptr;
    if (!flags || flags->perm_rejected()) {
      i += step;
      continue;
    }
    // One verdict covers the whole step: for a pair both the r and the n position are marked, for
    // an m just its own.
    auto mark = [&](bool accept) {
      for (int32_t p = i; p < i + step; ++p)
        if (REJECT_FLAGS* f = map_entry(word, p)) accept ? f->setrej_mm_accept() : f->setrej_mm_reject();
    };
    CHAR_SAMPLE* sample = nullptr;
    if ((status = make_m_sample(instance, clipped, k, word, i, &sample)) != 1) return status;
    if (!sample) {
      mark(false);
      i += step;
      continue;
    }
    float best = kNoMatchScore;
    char best_char = 0;
    status = best_cluster_match(recogniser, instance, m_clusters, sample, &best, &best_char);
    delete sample;
    if (status != 1) return status;
    // A pair is compared under its first letter, so it is accepted only if the best cluster
    // carries 'r'; a pair that looks most like an m cluster is rejected.
    mark(matches(settings, best, best_char, text[i]));
    i += step;
  }
  return 1;
}

void reject_every_m(WERD_RES* word) {
  if (!word) return;
  const char* text = text_of(word);
  for (int32_t i = 0; text[i]; ++i)
    if (text[i] == 'm') set_mm_reject(word, i);
}

bool m_is_suspect(const WERD_RES* word, int16_t position) {
  const POLY_BLOB* blob = word ? blob_at(word->outword, position) : nullptr;
  // An m is expected to be one connected outline, so none or several make it suspect. A missing
  // blob does not.
  return blob && blob->outlines.length() != 1;
}

int reject_doubtful_m(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word) {
  if (!instance || !word) return VK_ERR_INVALID_PARAMETER;
  bool adaptable = false;
  const int status = check_word_for_adaption(
      recogniser, instance, word, static_cast<uint16_t>(adaption_settings(instance).char_adaption_mode), &adaptable);
  if (status != 1) return status;
  // A word good enough to learn from keeps its m characters, whatever their outline counts.
  if (adaptable) return 1;
  const char* text = text_of(word);
  // The bound keeps the position within int16_t for the cast below.
  for (int32_t i = 0; text[i] && i < 32767; ++i)
    if (text[i] == 'm' && m_is_suspect(word, static_cast<int16_t>(i))) set_mm_reject(word, i);
  return 1;
}

void reject_every_full_stop(WERD_RES* word) {
  if (!word) return;
  const char* text = text_of(word);
  for (int32_t i = 0; text[i]; ++i)
    if (text[i] == '.') set_mm_reject(word, i);
}

bool full_stop_is_suspect(const sdk_instance* instance, const WERD_RES* word, int16_t position) {
  const POLY_BLOB* blob = word ? blob_at(word->outword, position) : nullptr;
  if (!blob) return false;
  const BOX16 box = blob->bounding_box();
  if (box.null_box()) return false;
  const float width = static_cast<float>(box.right - box.left), height = static_cast<float>(box.top - box.bottom);
  // A line has no aspect to speak of but is no full stop either; a point has none.
  if (width == 0 || height == 0) return width != height;
  // The longer side goes on top, so flat and upright shapes are treated alike: 12 by 4 and 4 by 12
  // both give 3, which is suspect when the limit is below 3.
  const float ratio = height >= width ? height / width : width / height;
  return static_cast<double>(ratio) > adaption_settings(instance).fullstop_aspect_limit;
}

void reject_doubtful_full_stops(sdk_instance* instance, WERD_RES* word) {
  if (!word) return;
  const char* text = text_of(word);
  for (int32_t i = 0; text[i] && i < 32767; ++i)
    if (text[i] == '.' && full_stop_is_suspect(instance, word, static_cast<int16_t>(i))) set_mm_reject(word, i);
}
