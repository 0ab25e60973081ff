/*
 * Produces a pass-2 reading of one word and brings it into its finished state. Both public readers
 * go through read_pass2, which makes a normalised copy of the source word, runs the segmentation
 * search on it, may merge in a second reading made with chopping on, and then has
 * finish_pass2_reading join split marks and build the reject map. The best choice, the output word
 * and the per-character lists run in parallel, one entry a character, and have to be changed
 * together. The word's transform must match the output word it holds, so it is saved and put back
 * around the second reading.
 */
#include "ccmain/second_pass_step.h"

#include <new>
#include <vector>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/choice_fixups.h"
#include "ccmain/control_lists.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/second_opinion.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"
#include "wordrec/word_match.h"

namespace {

constexpr int32_t kMrzMode = 2;
constexpr float kSecondOpinionCertainty = -4.0f;
constexpr int32_t kSecondOpinionLength = 15;

// The per-character lists of one reading: on the heap when they are to be
// handed to the best choice, else local and freed here.
class ChoiceLists {
 public:
  explicit ChoiceLists(bool heap) : heap_(heap) {}
  ~ChoiceLists() { release(); }
  ChoiceLists(const ChoiceLists&) = delete;
  ChoiceLists& operator=(const ChoiceLists&) = delete;
  // Has to succeed before get() is used, which is null until then. Local lists cannot fail; 2
  // reports that memory ran out.
  int make() {
    if (!heap_) {
      list_ = &local_;
      return 1;
    }
    list_ = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
    return list_ ? 1 : 2;
  }
  BLOB_CHOICE_LIST_CLIST* get() const { return list_; }
  // Heap lists go to the choice; local ones are cleared.
  void hand_to(WORD_CHOICE* choice) {
    if (heap_ && choice && list_) {
      choice->set_blob_choices(list_);
      // The choice has the lists now; clearing the pointer keeps the destructor from freeing them.
      list_ = nullptr;
      return;
    }
    release();
  }
  void release() {
    if (!list_) return;
    // The elements are deleted in both cases, but the list object itself only when it came from
    // the heap. A second call finds null and does nothing.
    list_->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
    if (heap_) delete list_;
    list_ = nullptr;
  }

 private:
  bool heap_;
  BLOB_CHOICE_LIST_CLIST local_;
  BLOB_CHOICE_LIST_CLIST* list_ = nullptr;
};

// Compared with the choice's length to spot blank readings: three spaces with length 3 hold no
// text.
int32_t leading_spaces(const WORD_CHOICE* choice) {
  const char* text = const_cast<STRING&>(choice->text).string();
  int32_t n = 0;
  while (text && text[n] == ' ') ++n;
  return n;
}

// A normalised copy of the word under its row hint (the row's own line at
// the row's x-height when it has none).
int normalised_copy(sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row, const TEXT_BLOCK* block, WERD** copy) {
  const WERD* source = word->source_word;
  if (source->current_line_fit)
    return make_normalised_copy(instance, source, source->current_line_fit, row, block, &word->denorm, copy);
  return make_row_normalised_copy(instance, source, row, block, &word->denorm, copy, row->x_height);
}

}  // namespace

// Asks for a second reading when the best choice is weak or long: 16 characters at -1 qualify, 15
// characters at exactly -4.0 do not. Origins 6 to 9 are excluded whatever their certainty.
bool pass2_wants_second_opinion(const sdk_instance* instance, const WORD_CHOICE* best) {
  if (instance->special_pass || sdk_get_recognition_mode(instance) == kMrzMode) return false;
  // An empty choice compares 0 with 0 and is turned away along with one made of spaces.
  if (!best || best->length() == leading_spaces(best)) return false;
  if (!(best->certainty < kSecondOpinionCertainty || best->length() > kSecondOpinionLength)) return false;
  return best->permuter == 10 || best->permuter < 6;
}

namespace {

// Reads the word again with chopping forced on and merges that reading into
// the first. The instance's switches, the row hint and the first transform
// are back as found on every return.
int second_opinion(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row, const TEXT_BLOCK* block,
                   BLOB_CHOICE_LIST_CLIST* first_lists, bool heap) {
  WERD* source = word->source_word;
  const uint8_t chop_before = instance->chop_enabled;
  WORD_LINE_FIT* hint_before = source->current_line_fit;
  instance->special_pass = 1;
  instance->chop_enabled = 1;
  NORM_TRANSFORM first_transform, second_transform;
  WORD_CHOICE* raw = nullptr;
  WORD_CHOICE* best = nullptr;
  WERD* outword = nullptr;
  WERD* copy = nullptr;
  ChoiceLists lists(heap);
  // Saved because making the second copy replaces the word's transform. From here on each step
  // depends on status instead of returning, so that the restoring lines below are always reached.
  int status = (first_transform = word->denorm);
  if (status == 1) status = lists.make();
  if (status == 1) status = normalised_copy(instance, word, row, block, &copy);
  // Kept apart, since the merge needs both transforms at once to line the readings up on the page.
  if (status == 1) status = (second_transform = word->denorm);
  if (status == 1) {
    ROW_SCALE_NOTE note;
    note.size_class = count_row_blobs(row);
    float certainty = -1000.0f, rating = 1000.0f;
    uint8_t permuter = static_cast<uint8_t>(-1);
    SEGMENTATION_OUTS outs{&raw, lists.get(), &outword, &best, &certainty, &rating, &permuter};
    status = segmentation_pass2(r, instance, copy, &note, &second_transform, &blob_classify_callback, nullptr, outs);
  }
  if (copy) WERD::destroyer(copy);
  // Plain 0 is the value found on entry, because pass2_wants_second_opinion refuses while the flag
  // is set.
  instance->special_pass = 0;
  instance->chop_enabled = chop_before;
  source->current_line_fit = hint_before;
  int restored = (word->denorm = first_transform);
  // A failure to restore is reported only when nothing failed before it, so the first failure is
  // the one returned.
  if (status == 1) status = restored;
  // If the second reading came to nothing, the first one stands and the status is still 1.
  if (status == 1 && best && outword) {
    WORD_READING one{word->best_choice, word->outword, first_lists, &word->denorm};
    WORD_READING two{best, outword, lists.get(), &second_transform};
    status = merge_second_opinion(&r->char_set, instance, source->current_line_fit, &one, &two);
  }
  // Freed only after the merge, which works on them; the second reading's lists go with the local
  // ChoiceLists.
  delete best;
  delete raw;
  if (outword) WERD::destroyer(outword);
  return status;
}

}  // namespace

bool choice_has_text(const WORD_CHOICE* choice) {
  if (!choice || choice->length() == 0) return false;
  const char* text = const_cast<STRING&>(choice->text).string();
  // A choice can have a length and still no text, so both are tested.
  if (!text || !*text) return false;
  return choice->length() != leading_spaces(choice);
}

// Missing parts count as length 0, so null lists beside a five-character choice fail the second
// check.
void check_reading_lengths(const WERD_RES* word, const BLOB_CHOICE_LIST_CLIST* lists) {
  const int32_t length = word->best_choice ? word->best_choice->length() : 0;
  const int32_t blobs = word->outword ? word->outword->number_of_blobs() : 0;
  engine_check(length == blobs, "word->best_choice->length() == word->outword->blob_list()->length()", "ccmain/control",
               __LINE__);
  engine_check(length == (lists ? lists->length() : 0), "word->best_choice->length() == blob_choices->length()",
               "ccmain/control", __LINE__);
}

int finish_pass2_reading(Recognizer* r, sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST_CLIST* lists) {
  WORD_CHOICE* best = word->best_choice;
  if (!choice_has_text(best)) {
    // An unreadable word is a result and not an error: it is marked failed, all its characters are
    // rejected, and 1 is returned.
    word->failed = 1;
    const int32_t length = best ? best->length() : 0;
    // The reject map takes a 16-bit length; 40000 would turn into -25536 in the cast.
    if (length > 32767) return VK_ERR_INVALID_PARAMETER;
    int status = word->reject_map.initialise(static_cast<int16_t>(length));
    if (status != 1) return status;
    word->reject_map.rej_word_recog_failure();
    return 1;
  }
  check_reading_lengths(word, lists);
  word->failed = 0;
  // Words of repeated characters have their own reject rule and leave before the joins and the
  // acceptability test.
  if (word->source_word->flag(W_REPEATED_CHARS)) return reject_odd_repeated_chars(&r->char_set, word);
  int status = join_quote_pairs(&r->char_set, best, word->outword, lists);
  if (status == 1 && instance->engine->word_pass.fix_dashes)
    status = join_dash_pairs(&r->char_set, best, word->outword, lists);
  if (status != 1) return status;
  // Checked again because a join has to shorten the choice, the output word and the lists by the
  // same amount.
  check_reading_lengths(word, lists);
  bool acceptable = false;
  status = result_is_acceptable(r, instance, *best, 0, &acceptable);
  if (status != 1) return status;
  word->accepted = acceptable ? 1 : 0;
  try {
    std::vector<BLOB_CHOICE_LIST*> by_position;
    // The do loop runs its body before testing, so an empty list must be kept out.
    if (lists && !lists->is_empty()) {
      const SLINK* first = lists->cells.first();
      const SLINK* p = first;
      do {
        by_position.push_back(static_cast<BLOB_CHOICE_LIST*>(static_cast<const PTR_CELL*>(p)->data));
        p = p->next;
      } while (p != first);
    }
    return make_reject_map(instance, word, by_position.data(), static_cast<int32_t>(by_position.size()), 2);
  } catch (const std::bad_alloc&) {
    return 2;
  }
}

namespace {

// The reading of a normalised copy: under the row hint with a second
// opinion for weak readings, or (with `row_x_height`) under the row's own
// line at that x-height without one.
int read_pass2(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row, const TEXT_BLOCK* block,
               const float* row_x_height) {
  const bool heap = instance->engine->word_pass.keep_blob_choices != 0;
  ChoiceLists lists(heap);
  int status = lists.make();
  if (status != 1) return status;
  WERD* copy = nullptr;
  if (row_x_height)
    status = make_row_normalised_copy(instance, word->source_word, row, block, &word->denorm, &copy, *row_x_height);
  else
    status = normalised_copy(instance, word, row, block, &copy);
  // Nothing of the old reading has been freed yet, so a failed copy leaves its choices and output
  // word in place.
  if (status != 1) return status;

  ROW_SCALE_NOTE note;
  note.size_class = count_row_blobs(row);
  delete word->second_choice;
  delete word->best_choice;
  // Cleared because the search writes its results through the addresses of these same fields.
  word->second_choice = word->best_choice = nullptr;
  if (word->outword) WERD::destroyer(word->outword);
  word->outword = nullptr;
  if (instance->engine->second_pass.pass2_force_recognition) {
    SEGMENTATION_OUTS outs{&word->second_choice, lists.get(), &word->outword, &word->best_choice};
    // The forced search is also given the source word's own text.
    status = segmentation_pass2_forced(r, instance, copy, &note, &word->denorm, word->source_word->text.string(),
                                       &blob_classify_callback, nullptr, outs);
  } else {
    float certainty = -1000.0f, rating = 1000.0f;
    uint8_t permuter = static_cast<uint8_t>(-1);
    SEGMENTATION_OUTS outs{&word->second_choice, lists.get(), &word->outword, &word->best_choice,
                           &certainty,           &rating,     &permuter};
    status = segmentation_pass2(r, instance, copy, &note, &word->denorm, &blob_classify_callback, nullptr, outs);
  }
  // The merge lines the readings up under the row hint: none, no second opinion.
  if (status == 1 && !row_x_height && word->source_word->current_line_fit &&
      pass2_wants_second_opinion(instance, word->best_choice))
    status = second_opinion(r, instance, word, row, block, lists.get(), heap);
  // Runs after the merge, so the joins and the reject map work on the merged reading.
  if (status == 1) status = finish_pass2_reading(r, instance, word, lists.get());
  // Ahead of the status test, so the copy is freed on failure too.
  WERD::destroyer(copy);
  if (status != 1) return status;
  // Last step, and only on success: after a failure the destructor frees the lists, and the choice
  // never receives them.
  lists.hand_to(word->best_choice);
  return 1;
}

}  // namespace

int recognize_word_pass2(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                         const TEXT_BLOCK* block) {
  if (!r || !instance || !instance->engine || !word || !word->source_word || !row) return VK_ERR_INVALID_PARAMETER;
  return read_pass2(r, instance, word, row, block, nullptr);
}

int recognize_word_pass2_cjk(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                             const TEXT_BLOCK* block, float x_height) {
  if (!r || !instance || !instance->engine || !word || !word->source_word || !row) return VK_ERR_INVALID_PARAMETER;
  // A word without blobs succeeds untouched, with no reading made.
  if (word->source_word->blobs.is_empty()) return 1;
  // Passing a height selects the row's own line and rules out a second opinion.
  return read_pass2(r, instance, word, row, block, &x_height);
}
