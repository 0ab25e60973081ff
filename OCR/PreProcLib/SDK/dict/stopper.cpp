// The stopper: logs the best word choices, tells the segmentation search when
// a choice is good enough, and checks words against the ambiguity table.
#include <float.h>
#include <math.h>
#include <new>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"
#include "ccutil/recogniser_base.h"
#include "dict/dictionary.h"

namespace {

float ambiguity_threshold(const DICT_INSTANCE_SETTINGS& s, float f1, float f2) {
  return static_cast<float>((f2 - f1) * s.ambiguity_threshold_gain - s.ambiguity_threshold_offset);
}

STOPPER_CHOICE* new_stopper_choice(int32_t length) {
  size_t size = offsetof(STOPPER_CHOICE, entries) + sizeof(STOPPER_ENTRY) * static_cast<size_t>(length > 0 ? length : 1);
  return static_cast<STOPPER_CHOICE*>(malloc(size));
}

bool same_classes(const STOPPER_CHOICE* choice, const WORD_CHOICE& word) {
  if (choice->length != word.length()) return false;
  for (int i = 0; i < word.length(); ++i)
    if (choice->entries[i].class_id != word.unichar_ids[i]) return false;
  return true;
}

void free_choices(GenericVector<STOPPER_CHOICE*>* list) {
  for (int i = 0; i < list->size(); ++i) free((*list)[i]);
  list->truncate(0);
}

void remove_at(GenericVector<STOPPER_CHOICE*>* list, int index) {
  for (int i = index; i + 1 < list->size(); ++i) (*list)[i] = (*list)[i + 1];
  list->truncate(list->size() - 1);
}

}  // namespace

void Dictionary::clear_stopper_lists() {
  free(best_raw_choice_);
  best_raw_choice_ = nullptr;
  free_choices(&raw_choices_);
  free_choices(&best_choices_);
}

void Dictionary::InitChoiceAccum() {
  clear_stopper_lists();
  keep_word_choices_ = true;
  memset(current_segmentation_, 1, kChunkTextSize - 1);
  current_segmentation_[kChunkTextSize - 1] = 0;
}

void Dictionary::set_current_segmentation(const uint8_t* chunks) {
  int n = 0;
  while (n < kChunkTextSize - 1 && chunks[n]) {
    current_segmentation_[n] = chunks[n];
    ++n;
  }
  current_segmentation_[n] = 0;
}

int Dictionary::fill_stopper_choice(const WORD_CHOICE& word, const float* certainties, float factor,
                                    STOPPER_CHOICE** made, STOPPER_CHOICE* existing) const {
  STOPPER_CHOICE* choice = existing ? existing : new_stopper_choice(word.length());
  if (!choice) return ENGINE_NO_MEMORY;
  choice->rating = word.rating;
  choice->certainty = word.certainty;
  choice->adjust_factor = factor;
  choice->composed_of_fragments = false;
  if (!existing) choice->length = word.length();
  int chunk = 0;
  for (int i = 0; i < choice->length; ++i) {
    if (!existing) choice->entries[i].class_id = word.unichar_ids[i];
    choice->entries[i].certainty = certainties ? certainties[i] : word.certainty;
    int pieces = word.blob_counts[i];
    int chunks = 0;
    for (int k = 0; k < (pieces > 0 ? pieces : 1); ++k)
      chunks += chunk + k < kChunkTextSize - 1 && current_segmentation_[chunk + k] ? current_segmentation_[chunk + k] : 1;
    if (pieces > 1) choice->composed_of_fragments = true;
    chunk += pieces > 0 ? pieces : 1;
    choice->entries[i].chunks = static_cast<uint16_t>(chunks);
  }
  *made = choice;
  return ENGINE_OK;
}

int Dictionary::insert_sorted(GenericVector<STOPPER_CHOICE*>* list, STOPPER_CHOICE* choice) {
  int at = 0;
  while (at < list->size() && (*list)[at]->rating <= choice->rating) ++at;
  int status = list->push_back(choice);
  if (status != ENGINE_OK) return status;
  for (int i = list->size() - 1; i > at; --i) (*list)[i] = (*list)[i - 1];
  (*list)[at] = choice;
  return ENGINE_OK;
}

int Dictionary::LogNewChoice(sdk_instance* instance, const WORD_CHOICE& word, const float* certainties, bool raw,
                             float adjust_factor) {
  if (!keep_word_choices_ || !instance) return ENGINE_OK;
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  GenericVector<STOPPER_CHOICE*>* list = &best_choices_;
  int status;
  if (raw) {
    if (!best_raw_choice_) {
      if ((status = fill_stopper_choice(word, certainties, adjust_factor, &best_raw_choice_, nullptr)) != ENGINE_OK)
        return status;
    } else if (best_raw_choice_->rating > word.rating) {
      if (same_classes(best_raw_choice_, word)) {
        fill_stopper_choice(word, certainties, adjust_factor, &best_raw_choice_, best_raw_choice_);
      } else {
        free(best_raw_choice_);
        best_raw_choice_ = nullptr;
        if ((status = fill_stopper_choice(word, certainties, adjust_factor, &best_raw_choice_, nullptr)) != ENGINE_OK)
          return status;
      }
    }
    if (!s.keep_raw_choices) return ENGINE_OK;
    list = &raw_choices_;
  }
  if (!list->empty()) {
    const STOPPER_CHOICE* first = (*list)[0];
    float t = ambiguity_threshold(s, first->adjust_factor, adjust_factor);
    if (t > -s.ambiguity_threshold_offset) t = static_cast<float>(-s.ambiguity_threshold_offset);
    if (t > word.certainty - first->certainty) return ENGINE_OK;
  }
  for (int i = 0; i < list->size(); ++i) {
    STOPPER_CHOICE* existing = (*list)[i];
    if (!same_classes(existing, word)) continue;
    if (existing->rating <= word.rating) return ENGINE_OK;
    fill_stopper_choice(word, certainties, adjust_factor, &existing, existing);
    remove_at(list, i);
    return insert_sorted(list, existing) == ENGINE_OK ? ENGINE_OK : (free(existing), ENGINE_NO_MEMORY);
  }
  STOPPER_CHOICE* made = nullptr;
  if ((status = fill_stopper_choice(word, certainties, adjust_factor, &made, nullptr)) != ENGINE_OK) return status;
  if ((status = insert_sorted(list, made)) != ENGINE_OK) {
    free(made);
    return status;
  }
  const int keep = s.max_viable_choices + 1;
  if (list->size() > keep) {
    for (int i = keep; i < list->size(); ++i) free((*list)[i]);
    list->truncate(keep);
  }
  return ENGINE_OK;
}

int Dictionary::shortest_alpha_run(const WORD_CHOICE& word) const {
  const CHAR_CODE_SET& set = char_set();
  auto alpha = [&](int i) {
    int32_t id = word.unichar_ids[i];
    return id >= 0 && id < set.slot_count && set.slots[id].is_alpha;
  };
  int shortest = 0;
  for (int p = 0; p < word.length(); ++p) {
    if (!alpha(p)) continue;
    int end = p;
    while (end < word.length() && alpha(end)) ++end;
    int run = end - p;
    if (shortest == 0 || run < shortest) shortest = run;
    if (end == word.length()) break;
  }
  return shortest;
}

bool Dictionary::uniform_certainties(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices,
                                     const WORD_CHOICE& word) const {
  const int n = choices.size();
  if (n < 3) return true;
  double sum = 0, squares = 0, worst = FLT_MAX;
  for (int i = 0; i < n; ++i) {
    const BLOB_CHOICE* first = first_choice(choices[i]);
    double c = first ? first->certainty : 0.0;
    sum += c;
    squares += c * c;
    if (c < worst) worst = c;
  }
  const double m = n - 1;
  double mean = (sum - worst) / m;
  double variance = ((squares - worst * worst) * m - (sum - worst) * (sum - worst)) / ((n - 2) * m);
  double deviation = variance < 0 ? 0 : sqrt(variance);
  double limit = mean - instance->dict.allowable_badness * deviation;
  if (instance->dict.certainty_threshold_base < limit) limit = instance->dict.certainty_threshold_base;
  return word.certainty >= limit;
}

int Dictionary::AcceptableChoice(sdk_instance* instance, BLOB_CHOICE_LIST_VECTOR* choices, WORD_CHOICE* word,
                                 int16_t* fix_point, bool accept_fragments, bool* modified_blobs, bool* acceptable) {
  *acceptable = false;
  if (!instance || !word) return ENGINE_OK;
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  if (s.no_acceptable_choices) return ENGINE_OK;
  float threshold = s.certainty_threshold_base;
  if (fix_point) *fix_point = -1;
  if (word->length() == 0) return ENGINE_OK;
  bool fragments = false;
  for (int i = 0; i < word->length(); ++i)
    if (word->blob_counts[i] > 1) fragments = true;
  if (fragments && !accept_fragments) return ENGINE_OK;
  bool no_ambiguity = true;
  int status = NoDangerousAmbig(instance, word, choices, modified_blobs, &no_ambiguity);
  if (status != ENGINE_OK) return status;
  int32_t code = 0;
  if ((status = valid_word(*word, false, &code)) != ENGINE_OK) return status;
  if (code != 0 && case_ok(*word, char_set())) {
    int extra = shortest_alpha_run(*word) - s.small_word_size;
    if (extra > 0) threshold += extra * s.certainty_per_char;
  }
  *acceptable = no_ambiguity && threshold < word->certainty && (!choices || uniform_certainties(instance, *choices, *word));
  return ENGINE_OK;
}

int Dictionary::AcceptableResult(sdk_instance* instance, const WORD_CHOICE& word, bool* acceptable) {
  *acceptable = false;
  if (!instance || word.length() == 0 || has_alternative_choices()) return ENGINE_OK;
  for (int i = 0; i < word.length(); ++i)
    if (word.blob_counts[i] > 1) return ENGINE_OK;
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  float threshold = s.certainty_threshold_base - reject_offset_;
  int32_t code = 0;
  int status = valid_word(word, false, &code);
  if (status != ENGINE_OK) return status;
  if (code != 0 && case_ok(word, char_set())) {
    int extra = shortest_alpha_run(word) - s.small_word_size;
    if (extra > 0) threshold += extra * s.certainty_per_char;
  }
  *acceptable = threshold < word.certainty && !s.no_acceptable_choices;
  return ENGINE_OK;
}

int Dictionary::replace_ambiguity(int position, int wrong_length, int correct_id, WORD_CHOICE* word,
                                  BLOB_CHOICE_LIST_VECTOR* choices, bool* modified_blobs) {
  CHAR_CODE_SET* set = owner_->current_char_set ? owner_->current_char_set : &owner_->char_set;
  int blobs_before = 0;
  for (int i = 0; i < position; ++i) blobs_before += word->blob_counts[i];
  int total_blobs = 0;
  for (int i = position; i < position + wrong_length; ++i) total_blobs += word->blob_counts[i];
  int passed = 0;
  const char* correct_text = set->id_to_unichar(correct_id);
  for (int k = 0; k < wrong_length; ++k) {
    const int32_t cls = word->unichar_ids[position];
    const int pieces = word->blob_counts[position];
    if (choices && pieces > 0) {
      for (int d = 0; d < pieces; ++d) {
        int list_index = blobs_before + passed + d;
        if (list_index >= choices->size()) break;
        char looked[96];
        int32_t look_id = cls;
        if (pieces > 1) {
          snprintf(looked, sizeof looked, "|%s|%d|%d", set->id_to_unichar(cls) ? set->id_to_unichar(cls) : "", d, pieces);
          int status = set->unichar_insert(looked);
          if (status != ENGINE_OK) return status;
          look_id = set->unichar_to_id(looked);
        }
        char replacement[96];
        snprintf(replacement, sizeof replacement, "|%s|%d|%d", correct_text ? correct_text : "", passed + d,
                 total_blobs);
        int status = set->unichar_insert(replacement);
        if (status != ENGINE_OK) return status;
        int32_t replacement_id = set->unichar_to_id(replacement);
        BLOB_CHOICE_LIST* list = (*choices)[list_index];
        bool present = false;
        BLOB_CHOICE* looked_choice = nullptr;
        for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) {
          if (c->unichar_id == replacement_id) present = true;
          if (!looked_choice && c->unichar_id == look_id) looked_choice = c;
        }
        if (present || !looked_choice) continue;
        BLOB_CHOICE* copy = new (std::nothrow) BLOB_CHOICE;
        if (!copy) return ENGINE_NO_MEMORY;
        copy->copy_from(*looked_choice);
        copy->unichar_id = replacement_id;
        copy->next = looked_choice->next;
        looked_choice->next = copy;
        if (list->last == looked_choice) list->last = copy;
        if (modified_blobs) *modified_blobs = true;
      }
    }
    passed += pieces;
    if (k + 1 < wrong_length) word->remove_unichar_ids(position, 1);
  }
  word->unichar_ids[position] = correct_id;
  word->blob_counts[position] = static_cast<uint8_t>(total_blobs);
  word->value_a[position] = word->value_b[position] = word->value_c[position] = 0;
  if (word->certainty > 0) word->certainty = 0;
  return ENGINE_OK;
}

int Dictionary::NoDangerousAmbig(sdk_instance* instance, WORD_CHOICE* word, BLOB_CHOICE_LIST_VECTOR* choices,
                                 bool* modified_blobs, bool* no_ambiguity) {
  *no_ambiguity = true;
  UnicharAmbigs* ambigs = owner_->current_ambigs ? owner_->current_ambigs : &owner_->ambigs;
  bool changed = false;
  bool found = false;
  BLOB_CHOICE_LIST_VECTOR lattice;
  int status = ENGINE_OK;
  // The second pass's lattice, one list a character holding its own
  // choice, made at its first match: most words have none.
  bool lattice_made = false;
  auto make_lattice = [&]() {
    lattice_made = true;
    int made = ENGINE_OK;
    for (int i = 0; i < word->length() && made == ENGINE_OK; ++i) {
      BLOB_CHOICE_LIST* list = new (std::nothrow) BLOB_CHOICE_LIST;
      if (!list) return ENGINE_NO_MEMORY;
      if ((made = lattice.push_back(list)) != ENGINE_OK) {
        delete list;
        break;
      }
      BLOB_CHOICE only(word->unichar_ids[i], 0, -1, word->value_a[i], word->value_b[i], 0.0f, 0.0f,
                       word->value_c[i]);
      made = append_blob_choice(list, only);
    }
    return made;
  };
  for (int pass = 0; pass < 2 && status == ENGINE_OK; ++pass) {
    AmbigSpec_LIST_VECTOR& table = pass == 0 ? ambigs->replace_lists : ambigs->ambiguity_lists;
    for (int i = 0; i < word->length() && status == ENGINE_OK; ++i) {
      const int32_t cls = word->unichar_ids[i];
      if (cls < 0 || cls >= table.size() || !table[cls]) continue;
      int current[kMaxAmbigSize + 1];
      int current_length = 1;
      current[0] = cls;
      AmbigSpec_LIST* specs = table[cls];
      for (SLINK* link = specs->first(); link; link = link == specs->last ? nullptr : link->next) {
        AmbigSpec* ambig = static_cast<AmbigSpec*>(link);
        for (;;) {
          int cmp = 0;
          int k = 0;
          while (k < current_length && k < ambig->wrong_count && current[k] == ambig->wrong_ids[k]) ++k;
          if (k == current_length && k == ambig->wrong_count) {
            cmp = 0;
          } else if (k == ambig->wrong_count) {
            cmp = 1;  // the entry's sequence is a proper prefix: pass it over
          } else if (k == current_length) {
            cmp = -1;  // the current sequence is a proper prefix of the entry's
          } else {
            cmp = current[k] < ambig->wrong_ids[k] ? -1 : 1;
          }
          if (cmp == 1) break;
          if (cmp == -1) {
            if (current_length < ambig->wrong_count && i + current_length < word->length()) {
              current[current_length] = word->unichar_ids[i + current_length];
              ++current_length;
              continue;
            }
            goto position_done;
          }
          // A match.
          if (pass == 0) {
            status = replace_ambiguity(i, ambig->wrong_count, ambig->correct_id, word, choices, modified_blobs);
            changed = true;
          } else if (!(ambig->type == CASE_AMBIG && i == 0)) {
            if (!lattice_made && (status = make_lattice()) != ENGINE_OK) break;
            for (int m = 0; m < ambig->wrong_count && i + m < lattice.size() && status == ENGINE_OK; ++m) {
              BLOB_CHOICE alt(ambig->correct_fragment_ids[m], 0, -1, 0, 0, -1.0f, 0.0f, 0);
              status = append_blob_choice(lattice[i + m], alt);
            }
            found = true;
          }
          break;
        }
        if (status != ENGINE_OK) break;
      }
    position_done:;
    }
  }
  if (status == ENGINE_OK && changed) status = word->string_and_lengths(&char_set(), &word->text, &word->unichar_lengths);
  if (status == ENGINE_OK && found) {
    WORD_CHOICE* alternative = nullptr;
    bool logging = keep_word_choices_;
    status = dawg_permute_and_select(instance, lattice, &alternative, 0.0f);
    keep_word_choices_ = logging;
    if (status == ENGINE_OK && alternative && alternative->length() > 0 && alternative->rating < 0.0f)
      *no_ambiguity = false;
    delete alternative;
  }
  for (int i = 0; i < lattice.size(); ++i) delete_blob_choice_list(lattice[i]);
  return status;
}

int Dictionary::expand_to_chunks(const STOPPER_CHOICE* choice, float* certainties, int32_t* classes) const {
  int chunk = 0;
  for (int i = 0; i < choice->length; ++i)
    for (int k = 0; k < choice->entries[i].chunks && chunk < MAX_NUM_CHUNKS; ++k, ++chunk) {
      certainties[chunk] = choice->entries[i].certainty;
      classes[chunk] = choice->entries[i].class_id;
    }
  return chunk;
}

void Dictionary::FilterWordChoices(sdk_instance* instance) {
  if (!instance || best_choices_.size() < 2) return;
  const STOPPER_CHOICE* best = best_choices_[0];
  float certainties[MAX_NUM_CHUNKS];
  int32_t classes[MAX_NUM_CHUNKS];
  const int chunks = expand_to_chunks(best, certainties, classes);
  for (int a = best_choices_.size() - 1; a >= 1; --a) {
    STOPPER_CHOICE* alt = best_choices_[a];
    const float t = ambiguity_threshold(instance->dict, best->adjust_factor, alt->adjust_factor);
    bool remove = false;
    int chunk = 0;
    for (int i = 0; i < alt->length && !remove; ++i)
      for (int k = 0; k < alt->entries[i].chunks && chunk < chunks; ++k, ++chunk)
        if (alt->entries[i].class_id != classes[chunk] && t > alt->entries[i].certainty - certainties[chunk]) {
          remove = true;
          break;
        }
    if (remove) {
      free(alt);
      remove_at(&best_choices_, a);
    }
  }
}

void Dictionary::note_chunk_split(int chunk_index) {
  auto split = [chunk_index](STOPPER_CHOICE* choice) {
    if (!choice) return;
    int covered = 0;
    for (int i = 0; i < choice->length; ++i) {
      covered += choice->entries[i].chunks;
      if (chunk_index < covered) {
        ++choice->entries[i].chunks;
        return;
      }
    }
  };
  split(best_raw_choice_);
  for (int i = 0; i < best_choices_.size(); ++i) split(best_choices_[i]);
  for (int i = 0; i < raw_choices_.size(); ++i) split(raw_choices_[i]);
}

bool Dictionary::CurrentBestChoiceIs(const WORD_CHOICE& word) const {
  return !best_choices_.empty() && same_classes(best_choices_[0], word);
}

float Dictionary::best_choice_value() const { return best_choices_.empty() ? FLT_MAX : best_choices_[0]->adjust_factor; }

bool Dictionary::alternatives_worse_than(float limit) const {
  for (int i = 1; i < best_choices_.size(); ++i)
    if (best_choices_[i]->adjust_factor <= limit) return false;
  return true;
}

int Dictionary::classifier_error_thresholds(sdk_instance* instance, float* thresholds, int count, float floor,
                                            float ceiling, float margin) const {
  if (!instance || best_choices_.empty() || !best_raw_choice_) return ENGINE_NO;
  float raw_certainties[MAX_NUM_CHUNKS];
  int32_t raw_classes[MAX_NUM_CHUNKS];
  const int chunks = expand_to_chunks(best_raw_choice_, raw_certainties, raw_classes);
  const STOPPER_CHOICE* best = best_choices_[0];
  int chunk = 0;
  for (int i = 0; i < best->length && i < count; ++i) {
    double sum = 0;
    int differing = 0;
    for (int k = 0; k < best->entries[i].chunks && chunk < chunks; ++k, ++chunk)
      if (raw_classes[chunk] != best->entries[i].class_id) {
        sum += raw_certainties[chunk];
        ++differing;
      }
    float threshold = ceiling;
    if (differing > 0) {
      float h = static_cast<float>(sum / differing / -instance->dict.certainty_scale * (1.0 - margin));
      threshold = h < ceiling ? h : ceiling;
    }
    thresholds[i] = threshold < floor ? floor : threshold;
  }
  return ENGINE_OK;
}
