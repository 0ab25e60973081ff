/*
 * Finds the one place in an English word where a "." overlaps the left top of a following "s",
 * reads the word again with the two pieces as one blob, and keeps that reading if it beats the old
 * one. Cheap tests on language, counts and boxes come first, and failing one returns 1 with the
 * word unchanged. The reading runs on a copy of the word result, while OutlineJoin alters the
 * source word's blobs for just as long as the reading lasts.
 */
#include "ccmain/full_stop_join.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/list_positions.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/second_pass_step.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kEnglish = 2;
constexpr int32_t kMostWordBlobs = 49;
constexpr int32_t kMostOutlines = 9;
constexpr int32_t kBoxSlack = 2;

int32_t width(BOX16 b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t height(BOX16 b) { return b.null_box() ? 0 : b.top - b.bottom; }

int32_t top_choice(const BLOB_CHOICE_LIST* list) {
  const BLOB_CHOICE* c = list ? list->first_choice() : nullptr;
  return c ? c->unichar_id : -1;
}

bool within(BOX16 a, BOX16 b) {
  return abs(a.left - b.left) <= kBoxSlack && abs(a.bottom - b.bottom) <= kBoxSlack &&
         abs(a.right - b.right) <= kBoxSlack && abs(a.top - b.top) <= kBoxSlack;
}

// The one position whose "." and following "s" pass the box tests; -1 for
// none or more than one.
int32_t find_candidate(const sdk_instance* instance, const WERD_RES* word) {
  const int32_t dot = instance->char_ids.full_stop, s = instance->char_ids.s;
  if (dot < 0 || s < 0) return -1;
  const BLOB_CHOICE_LIST_CLIST* lists = word->best_choice->blob_choices;
  const int32_t n = word->outword->number_of_blobs();
  int32_t found = -1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    auto* here = static_cast<const BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, i));
    auto* next = static_cast<const BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, i + 1));
    if (!here || !next || here->is_empty() || next->is_empty()) continue;
    // Only the top choice of each list counts; a "." or "s" further down does not make a
    // candidate.
    if (top_choice(here) != dot || top_choice(next) != s) continue;
    auto* b1 = static_cast<const POLY_BLOB*>(list_element_at(&word->outword->blobs, i));
    auto* b2 = static_cast<const POLY_BLOB*>(list_element_at(&word->outword->blobs, i + 1));
    if (!b1 || !b2 || !is_split_full_stop(b1->bounding_box(), b2->bounding_box())) continue;
    if (found >= 0) return -1;  // two candidates: no retry
    found = i;
  }
  return found;
}

// Every word blob answers for its normalised blob (outline counts, boxes
// within 2); the largest outline count of the word's blobs.
bool blobs_correspond(const WERD_RES* word, const WERD* source, int32_t* most_outlines) {
  *most_outlines = 0;
  const int32_t n = source->number_of_blobs(), m = word->outword->number_of_blobs();
  for (int32_t i = 0; i < n; ++i) {
    auto* blob = static_cast<const C_BLOB*>(list_element_at(&source->blobs, i));
    if (blob->outlines.length() > *most_outlines) *most_outlines = blob->outlines.length();
    // Source blobs past the end of the output word have nothing to be compared with, but their
    // outlines still count towards the maximum.
    if (i >= m) continue;
    auto* normalised = static_cast<const POLY_BLOB*>(list_element_at(&word->outword->blobs, i));
    if (blob->outlines.length() != normalised->outlines.length()) return false;
    // The normalised box is brought back to the source word's coordinates first; the slack of 2
    // absorbs the rounding on the way.
    if (!within(denormalise_box(normalised->bounding_box(), &word->denorm), blob->bounding_box())) return false;
  }
  return true;
}

// The "s" blob's outlines moved into the "." blob and the emptied blob taken
// out of the word; undone in the original order whatever happens between.
class OutlineJoin {
 public:
  OutlineJoin(WERD* word, int32_t at) : word_(word), at_(at) {}
  ~OutlineJoin() { undo(); }
  OutlineJoin(const OutlineJoin&) = delete;
  OutlineJoin& operator=(const OutlineJoin&) = delete;
  void join() {
    receiver_ = static_cast<C_BLOB*>(list_element_at(&word_->blobs, at_));
    giver_ = static_cast<C_BLOB*>(list_unlink_at(&word_->blobs, at_ + 1));
    // The moved outlines go in behind the receiver's first outline, in their own order. The fixed
    // array holds 9, and the caller has turned away words with a larger blob, so the giver is
    // emptied.
    int32_t place = receiver_->outlines.is_empty() ? 0 : 1;
    while (count_ < kMostOutlines && !giver_->outlines.is_empty()) {
      SLINK* outline = list_unlink_at(&giver_->outlines, 0);
      moved_[count_++] = outline;
      list_insert_at(&receiver_->outlines, place++, outline);
    }
  }
  // Each moved outline is looked up by address, since its position in the receiver may have
  // changed, and goes back to its old index k. Clearing giver_ makes a second call do nothing.
  void undo() {
    if (!giver_) return;
    for (int32_t k = 0; k < count_; ++k) {
      int32_t n = receiver_->outlines.length();
      for (int32_t i = 0; i < n; ++i) {
        if (list_element_at(&receiver_->outlines, i) != moved_[k]) continue;
        list_unlink_at(&receiver_->outlines, i);
        break;
      }
      list_insert_at(&giver_->outlines, k, moved_[k]);
    }
    list_insert_at(&word_->blobs, at_ + 1, giver_);
    giver_ = nullptr;
    count_ = 0;
  }

 private:
  WERD* word_;
  int32_t at_;
  C_BLOB* receiver_ = nullptr;
  C_BLOB* giver_ = nullptr;
  SLINK* moved_[kMostOutlines] = {};
  int32_t count_ = 0;
};

}  // namespace

bool is_split_full_stop(BOX16 b1, BOX16 b2) {
  BOX16 x = b1.intersection(b2);
  if (x.null_box()) return false;
  // The dot may be at most half as wide as the "s", and the "s" must begin within the first 10/27
  // of the dot's width. For a dot from 100 to 127 and an "s" from 110 to 170, 27 <= 30 and 10 * 27
  // <= 27 * 10, so both tests pass; an "s" starting at 111 fails.
  if (width(b1) > width(b2) / 2) return false;
  if ((x.left - b1.left) * 27 > width(b1) * 10) return false;
  if (x.bottom - b1.bottom > height(b1) / 3) return false;
  // The dot must not reach above or to the right of the "s".
  return x.top == b1.top && x.right == b1.right;
}

void release_result_parts(WERD_RES* word) {
  if (word->outword) WERD::destroyer(word->outword);
  delete word->best_choice;
  delete word->second_choice;
  delete word->third_choice;
  // Set to null so that a failed assignment afterwards leaves no pointers to freed parts.
  word->outword = nullptr;
  word->best_choice = word->second_choice = word->third_choice = nullptr;
  // Only a combination owns its source word; for other results it belongs to someone else and
  // stays.
  if (word->is_combination && word->source_word) WERD::destroyer(word->source_word);
  if (word->is_combination) word->source_word = nullptr;
}

int join_split_full_stop(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                         const TEXT_BLOCK* block, bool* joined) {
  if (!r || !instance || !word || !row || !joined) return VK_ERR_INVALID_PARAMETER;
  *joined = false;
  if (!word->outword || !word->best_choice || !word->source_word || instance->language_code != kEnglish) return 1;
  const int32_t n = word->outword->number_of_blobs();
  // Blobs, characters and choice lists must match one to one, because a single index addresses all
  // three from here on.
  if (n <= 1 || n != word->best_choice->length() || word->source_word->number_of_blobs() > kMostWordBlobs) return 1;
  // The steps below cast the source blobs to C_BLOB, which does not hold for a polygonal word.
  if (word->source_word->flag(W_POLYGONAL)) return 1;
  const BLOB_CHOICE_LIST_CLIST* lists = word->best_choice->blob_choices;
  if (!lists || lists->length() != n) return 1;
  const int32_t at = find_candidate(instance, word);
  if (at < 0) return 1;

  WERD_RES copy;
  int status = (copy = *word);
  if (status != 1) return status;
  copy.caps_height = 0;
  if (copy.x_height == 0) copy.x_height = row->x_height;
  // These describe the pieces read apart, so the copy starts without them.
  if (copy.outword) WERD::destroyer(copy.outword);
  delete copy.best_choice;
  delete copy.second_choice;
  copy.outword = nullptr;
  copy.best_choice = copy.second_choice = nullptr;

  int32_t most_outlines = 0;
  WERD* source = copy.source_word;
  if (!blobs_correspond(word, source, &most_outlines) || at + 1 >= source->number_of_blobs()) return 1;
  if (most_outlines > kMostOutlines) return 1;
  {
    // The inner scope ends the join before the status is looked at, so a failed reading also
    // leaves the source word restored.
    OutlineJoin join(source, at);
    join.join();
    status = recognize_word_pass2(r, instance, &copy, row, block);
  }
  if (status != 1) return status;
  // Both measures must be strictly better: a higher certainty sum with an equal rating keeps the
  // old reading.
  if (!copy.best_choice || !(copy.best_choice->certainty_sum > word->best_choice->certainty_sum) ||
      !(word->best_choice->rating > copy.best_choice->rating))
    return 1;
  release_result_parts(word);
  status = (*word = copy);
  if (status != 1) return status;
  // The copy goes at return, so the baseline is taken from the source word that the result itself
  // now holds.
  if (word->source_word && word->source_word->current_line_fit)
    word->baseline_ref = &word->source_word->current_line_fit->spline;
  *joined = true;
  return 1;
}
