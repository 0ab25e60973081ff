// Moving the outlines one box covers out of a row's words into new words.
#include <stdio.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccmain/box_application.h"
#include "ccstruct/blob_kind.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

namespace {

// Outlines below this area count as a problem when fragments are learned.
constexpr int32_t kSmallestFragmentArea = 10;
constexpr int32_t kMostFragments = 3;

// A piece lies beside the pieces before it unless its horizontal overlap
// with them reaches half the width of either.
bool major_x_overlap(const BOX16& piece, const BOX16& before) {
  // v is the width of before less what piece leaves uncovered on either side. With before 0 to 20
  // and piece 15 to 45, v is 20 - 15 = 5, below both 10 and 15, so piece lies beside; piece 8 to
  // 18 gives 20 - 8 - 2 = 10 and overlaps. Pieces that are apart give a negative v.
  int32_t pw = box_width(before), cw = box_width(piece);
  int32_t left_gap = piece.left - before.left, right_gap = before.right - piece.right;
  int32_t v = pw - (left_gap > 0 ? left_gap : 0) - (right_gap > 0 ? right_gap : 0);
  return v >= pw / 2 || v >= cw / 2;
}

float outline_area(const SLINK* outline, bool polygonal) {
  return polygonal ? static_cast<const OUTLINE*>(outline)->area()
                   : static_cast<float>(static_cast<const CHAIN_OUTLINE*>(outline)->area());
}

// The new word for the next pieces: the source word without its blobs, its
// uncertain-space marks cleared, holding one empty blob of its kind.
int start_word(const WERD* source, WERD** out) {
  WERD* word = nullptr;
  int status = source->copy_without_blobs(&word);
  if (status != 1) return status;
  word->flags &= W_SPACE_FLAGS_CLEAR;
  SLINK* blob = source->polygonal() ? static_cast<SLINK*>(new (std::nothrow) POLY_BLOB)
                                    : static_cast<SLINK*>(new (std::nothrow) C_BLOB);
  if (!blob) {
    delete_werd(word);
    return 2;
  }
  word->blobs.append_element(blob);
  *out = word;
  return 1;
}

int label_text(sdk_instance* instance, int32_t class_id, int16_t* box_counts, bool learn_fragments, bool labelling,
               int32_t k, int32_t n, WERD* word) {
  if (!labelling) return word->text.assign_text("*");
  CHAR_CODE_SET& set = instance->box_charset;
  const char* character = set.id_to_unichar(class_id);
  if (!character) character = "";
  // When only fragments are learned, a character in one piece is given no label, and
  // finish_box_labels later removes the word.
  if (n == 1) {
    bool whole = !learn_fragments || instance->engine->learn_chars_and_fragments;
    return word->text.assign_text(whole ? character : "");
  }
  char label[2 * kCharCodeTextMax + 32];
  // Piece numbers start at 0: the first of two pieces of "m" is labelled "|m|0|2" and becomes a
  // class of its own.
  snprintf(label, sizeof label, "|%s%c%d%c%d", character, '|', static_cast<int>(k), '|', static_cast<int>(n));
  int32_t id = -1;
  int status = box_char_id(&set, label, &id);
  if (status != 1) return status;
  status = word->text.assign_text(label);
  if (status != 1) return status;
  // apply_box_file counts whole characters only, so the expected number of a fragment class is
  // raised here, piece by piece.
  if (box_counts && id >= 0 && id < kBoxClassCount && box_counts[id] < INT16_MAX) ++box_counts[id];
  return 1;
}

// All marks are cleared first because carving may have removed an end word and appended a new last
// one.
void mark_line_ends(TEXT_ROW* row) {
  for_each_element<WERD>(row->words, [](WERD* word) {
    word->set_flag(W_FIRST_IN_ROW, false);
    word->set_flag(W_LAST_IN_ROW, false);
  });
  if (row->words.is_empty()) return;
  static_cast<WERD*>(row->words.last)->set_flag(W_LAST_IN_ROW, true);
  row->words.first_word()->set_flag(W_FIRST_IN_ROW, true);
}

}  // namespace

int make_box_words(sdk_instance* instance, TEXT_ROW* row, const BOX16& box, int32_t class_id, int16_t* box_counts,
                   bool learn_fragments, bool labelling, int32_t* failures) {
  if (!instance || !instance->engine || !row || !failures) return VK_ERR_INVALID_PARAMETER;
  const bool fragments = learn_fragments || instance->engine->learn_chars_and_fragments;
  WERD_LIST new_words;  // frees, on every return, what was not handed to the row
  WERD* current = nullptr;
  int32_t problems = 0;
  auto finish_current = [&]() {
    if (current) new_words.append_element(current);
    current = nullptr;
  };

  SLINK_ITERATOR words(&row->words);
  for (int32_t word_count = row->words.length(), w = 0; w < word_count; ++w, words.forward()) {
    WERD* word = static_cast<WERD*>(words.data());
    if (!box_overlap(word->bounding_box(), box)) continue;
    const bool polygonal = word->polygonal();
    BOX16 before, piece;  // P and C: the pieces visited in this word, the current one
    SLINK_ITERATOR blobs(&word->blobs);
    for (int32_t blob_count = word->blobs.length(), b = 0; b < blob_count; ++b, blobs.forward()) {
      SLINK* blob = blobs.data();
      if (!box_overlap(any_blob_box(blob, polygonal), box)) continue;
      SLINK_LIST* outlines = any_blob_outlines(blob, polygonal);
      SLINK_ITERATOR it(outlines);
      for (int32_t outline_count = outlines->length(), o = 0; o < outline_count; ++o, it.forward()) {
        SLINK* outline = it.data();
        // before grows by the piece just left, whether the box covered it or not, so it spans
        // everything visited earlier in this word.
        before += piece;
        piece = any_outline_box(outline, polygonal);
        if (!box_major_overlap(piece, box)) continue;
        if (word->text.length() != 0) {  // labelled by an earlier box
          if (problems == 0) problems = 1;
          // An empty text withdraws the earlier label as well, so finish_box_labels will drop that
          // word.
          int status = word->text.assign_text("");
          if (status != 1) {
            delete_werd(current);
            return status;
          }
          ++problems;
        }
        if (fragments && outline_area(outline, polygonal) < kSmallestFragmentArea) ++problems;
        // After a problem the walk goes on only to count further problems and clear labels; no
        // more outlines move.
        if (problems != 0) continue;
        // Without fragments the outlines of one box share a single word, even when they come from
        // several source words. With fragments, a dot above its stem overlaps it sideways and
        // stays with it, while a stroke further right starts a new word.
        if (!current || (fragments && !major_x_overlap(piece, before))) {
          finish_current();
          int status = start_word(word, &current);
          if (status != 1) return status;
        }
        any_blob_outlines(current->blobs.first(), polygonal)->append_element(it.extract());
      }
      // Emptied blobs, and below them emptied words, are removed so that the row keeps no empty
      // shells.
      if (outlines->is_empty()) blob_ops(polygonal)->destroyer(blobs.extract());
    }
    if (word->blobs.is_empty()) delete_werd(words.extract());
  }
  finish_current();
  int32_t n = new_words.length();
  if (problems > 0) {
    *failures = problems;
    return 1;
  }
  if (labelling && (n == 0 || n > kMostFragments)) {
    *failures = 1;
    return 1;
  }
  // Labels wait until here because they name the total n. A word leaves new_words only after its
  // label and sort have succeeded, so on an early return the list still owns it.
  for (int32_t k = 0; k < n; ++k) {
    WERD* word = new_words.first_word();
    int status = label_text(instance, class_id, box_counts, learn_fragments, labelling, k, n, word);
    if (status != 1) return status;
    status = sort_any_blobs(&word->blobs, word->polygonal());
    if (status != 1) return status;
    SLINK_ITERATOR take(&new_words);
    row->words.append_element(take.extract());
  }
  mark_line_ends(row);
  *failures = 0;
  return 1;
}
