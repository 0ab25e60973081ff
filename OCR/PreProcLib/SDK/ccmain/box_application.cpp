/*
 * Turns the page's words into labelled one-blob words by running one box at a time against the
 * rows. Both entry points first clear every word's text, since make_box_words takes a non-empty
 * text as the mark of an earlier box. For a usable box, find_box_row picks a single row and
 * make_box_words carves it. finish_box_labels must come last: it sorts, adds copies for classes
 * with fewer labelled words than boxes, and removes what stayed unlabelled. The box-file path also
 * fills the instance's box_charset and a table of boxes per class; the in-memory path passes no
 * table, so nothing is copied.
 */
#include "ccmain/box_application.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccstruct/box_file.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

BOX_TRAINING_ENGINE_SETTINGS::BOX_TRAINING_ENGINE_SETTINGS() {
  // A failed allocation leaves the pattern empty: no image is then low-exposure.
  (void)exposure_pattern.assign_text(".exp");
}

int32_t box_width(const BOX16& box) { return box.null_box() ? 0 : box.right - box.left; }
int32_t box_height(const BOX16& box) { return box.null_box() ? 0 : box.top - box.bottom; }

bool box_overlap(const BOX16& a, const BOX16& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// x and y are the lengths of the shared ranges, negative when the boxes are apart. Spans 10 to 30
// and 20 to 60 share 10 and the smaller width is 20, so 2 * 10 >= 20 passes, while a shared 9
// would fail. Doubling avoids the rounding of an integer half.
bool box_major_overlap(const BOX16& a, const BOX16& b) {
  int32_t x = (a.right < b.right ? a.right : b.right) - (a.left > b.left ? a.left : b.left);
  int32_t y = (a.top < b.top ? a.top : b.top) - (a.bottom > b.bottom ? a.bottom : b.bottom);
  int32_t w = box_width(a) < box_width(b) ? box_width(a) : box_width(b);
  int32_t h = box_height(a) < box_height(b) ? box_height(a) : box_height(b);
  return 2 * x >= w && 2 * y >= h;
}

bool box_x_overlap(const BOX16& a, const BOX16& b) { return a.left <= b.right && b.left <= a.right; }

// The polygonal flag has to be that of the word owning the blob, because static_cast is not
// checked at run time and a wrong flag reads one type as the other.
BOX16 any_blob_box(const SLINK* blob, bool polygonal) {
  return polygonal ? static_cast<const POLY_BLOB*>(blob)->bounding_box()
                   : static_cast<const C_BLOB*>(blob)->bounding_box();
}

SLINK_LIST* any_blob_outlines(SLINK* blob, bool polygonal) {
  return polygonal ? static_cast<SLINK_LIST*>(&static_cast<POLY_BLOB*>(blob)->outlines)
                   : static_cast<SLINK_LIST*>(&static_cast<C_BLOB*>(blob)->outlines);
}

BOX16 any_outline_box(const SLINK* outline, bool polygonal) {
  return polygonal ? static_cast<const OUTLINE*>(outline)->box : static_cast<const CHAIN_OUTLINE*>(outline)->box;
}

namespace {

// The sort hands over pointers to the element pointers, hence the double indirection. The
// difference of two 16-bit edges fits an int, so the subtraction cannot overflow.
int compare_c_blob_left(const void* a, const void* b) {
  return static_cast<const C_BLOB*>(*static_cast<SLINK* const*>(a))->bounding_box().left -
         static_cast<const C_BLOB*>(*static_cast<SLINK* const*>(b))->bounding_box().left;
}
int compare_poly_blob_left(const void* a, const void* b) {
  return static_cast<const POLY_BLOB*>(*static_cast<SLINK* const*>(a))->bounding_box().left -
         static_cast<const POLY_BLOB*>(*static_cast<SLINK* const*>(b))->bounding_box().left;
}

// Counters of one application: 8,192 signed 16-bit values that stop at
// their largest value instead of wrapping.
struct CLASS_COUNTS {
  // Null when the allocation fails, so owners test it before counting.
  int16_t* values = nullptr;
  CLASS_COUNTS() : values(static_cast<int16_t*>(calloc(kBoxClassCount, sizeof(int16_t)))) {}
  ~CLASS_COUNTS() { free(values); }
  CLASS_COUNTS(const CLASS_COUNTS&) = delete;
  CLASS_COUNTS& operator=(const CLASS_COUNTS&) = delete;
};

bool class_id_in_range(int32_t id) { return id >= 0 && id < kBoxClassCount; }

// The image's exposure number after the pattern, when the pattern occurs.
bool is_low_exposure(const sdk_instance* instance, Recognizer* recogniser) {
  if (!recogniser) return false;
  STRING& name = recogniser->training_image_name;
  STRING& pattern = instance->engine->exposure_pattern;
  if (name.length() == 0 || pattern.length() == 0) return false;
  // The number is read right after the first occurrence of the pattern: with ".exp", a name
  // holding ".exp-1" gives -1 and is low, while ".exp0", or no digits at all, gives 0 and is not.
  const char* at = strstr(name.string(), pattern.string());
  if (!at) return false;
  return strtol(at + pattern.length(), nullptr, 10) < 0;
}

void count_up(int16_t* counts, int32_t id) {
  if (counts && class_id_in_range(id) && counts[id] < INT16_MAX) ++counts[id];
}

int32_t word_class(CHAR_CODE_SET& set, WERD* word) {
  if (word->text.length() == 0) return -1;
  return set.unichar_to_id(word->text.string());
}

// A class with a single labelled word never starts a pass, however many boxes it has.
// rebalance_pass applies the same limit, and the two must agree, or the loop in finish_box_labels
// would run on with nothing to copy.
bool needs_rebalancing(const CHAR_CODE_SET& set, const int16_t* box_counts, const int16_t* labelled) {
  if (!box_counts) return false;
  int32_t size = set.slot_count < kBoxClassCount ? set.slot_count : kBoxClassCount;
  for (int32_t id = 0; id < size; ++id)
    if (box_counts[id] > labelled[id] && labelled[id] >= 2) return true;
  return false;
}

int sort_rows(TEXT_BLOCK_LIST* blocks) {
  return for_each_element_status<TEXT_BLOCK>(*blocks, [](TEXT_BLOCK* block) {
    return for_each_element_status<TEXT_ROW>(block->rows,
                                             [](TEXT_ROW* row) { return row->words.sort(&WERD::compare_left); });
  });
}

// One pass that puts a copy after each labelled word of a short class that
// is not itself a copy of the word before it.
int rebalance_pass(CHAR_CODE_SET& set, TEXT_BLOCK_LIST* blocks, const int16_t* box_counts, int16_t* labelled) {
  TEXT_ROW* previous_row = nullptr;
  int16_t previous_left = 0;
  int32_t previous_class = -1;
  return for_each_element_status<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    return for_each_element_status<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      SLINK_ITERATOR it(&row->words);
      // The length is taken before copies go in. Moving onto an added copy before forward() brings
      // the walk to the next existing word, so a pass does not copy its own copies.
      for (int32_t n = row->words.length(), i = 0; i < n; ++i, it.forward()) {
        WERD* word = static_cast<WERD*>(it.data());
        int16_t left = word->bounding_box().left;
        int32_t id = word_class(set, word);
        // Copies from earlier passes sit right after their source with the same row, left edge and
        // class, so a word matching its predecessor in all three is passed over. This depends on
        // copies staying next to their source.
        bool copy_of_previous = row == previous_row && left == previous_left && id == previous_class;
        if (class_id_in_range(id) && labelled[id] > 1 && box_counts[id] > labelled[id] && !copy_of_previous) {
          WERD* copy = new (std::nothrow) WERD;
          if (!copy) return 2;
          int status = (*copy = *word);
          if (status != 1) {
            delete_werd(copy);
            return status;
          }
          it.add_after_then_move(copy);
          count_up(labelled, id);
        }
        previous_row = row;
        previous_left = left;
        previous_class = id;
      }
      return 1;
    });
  });
}

// Drops every word that is not one labelled blob, then every empty row.
void keep_labelled_words(TEXT_BLOCK_LIST* blocks) {
  for_each_element<TEXT_BLOCK>(*blocks, [](TEXT_BLOCK* block) {
    SLINK_ITERATOR rows(&block->rows);
    for (int32_t n = block->rows.length(), i = 0; i < n; ++i, rows.forward()) {
      TEXT_ROW* row = static_cast<TEXT_ROW*>(rows.data());
      SLINK_ITERATOR words(&row->words);
      for (int32_t m = row->words.length(), k = 0; k < m; ++k, words.forward()) {
        WERD* word = static_cast<WERD*>(words.data());
        if (word->text.length() == 0 || word->blobs.length() != 1) delete_werd(words.extract());
      }
      if (row->words.is_empty()) TEXT_ROW::destroyer(rows.extract());
    }
  });
}

}  // namespace

int training_file_name(STRING* image_name, const char* extension, STRING* out) {
  if (!image_name || !extension || !out) return VK_ERR_INVALID_PARAMETER;
  const char* source = image_name->string() ? image_name->string() : "";
  const char* dot = strrchr(source, '.');
  size_t kept = dot ? static_cast<size_t>(dot - source) : strlen(source), added = strlen(extension);
  // For "page.tif" and ".box", kept is 4 and added is 4, so 9 bytes are allocated; the second
  // memcpy takes added + 1 bytes to bring the terminator along. A name without a dot is kept
  // whole.
  char* name = static_cast<char*>(malloc(kept + added + 1));
  if (!name) return 2;
  memcpy(name, source, kept);
  memcpy(name + kept, extension, added + 1);
  int status = out->assign_text(name);
  free(name);
  return status;
}

int sort_any_blobs(SLINK_LIST* blobs, bool polygonal) {
  return blobs->sort(polygonal ? &compare_poly_blob_left : &compare_c_blob_left);
}

int clear_word_texts(TEXT_BLOCK_LIST* blocks) {
  if (!blocks) return VK_ERR_INVALID_PARAMETER;
  return for_each_element_status<TEXT_BLOCK>(*blocks, [](TEXT_BLOCK* block) {
    return for_each_element_status<TEXT_ROW>(block->rows, [](TEXT_ROW* row) {
      return for_each_element_status<WERD>(row->words, [](WERD* word) { return word->text.assign_text(""); });
    });
  });
}

int box_char_id(CHAR_CODE_SET* set, const char* text, int32_t* id) {
  if (!set || !text || !id) return VK_ERR_INVALID_PARAMETER;
  // A text already in the set returns its id without the limit check below, so callers test the
  // range themselves before using the id as an index.
  if (set->contains_unichar(text)) {
    *id = set->unichar_to_id(text);
    return 1;
  }
  int status = set->unichar_insert(text);
  if (status != 1) return status;
  // A text longer than a character slot is not taken in: it has no class.
  *id = set->slot_count > kBoxClassCount ? -1 : set->unichar_to_id(text);
  return 1;
}

TEXT_ROW* find_box_row(TEXT_BLOCK_LIST* blocks, const BOX16& box) {
  if (!blocks) return nullptr;
  TEXT_ROW* found = nullptr;
  bool two_rows = false;
  // A return inside a callback ends only that callback, not the walk, so two_rows makes the
  // remaining ones do nothing. The touching tests on block, row, word and blob narrow the search;
  // only an outline's major overlap picks a row.
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    if (two_rows || !box_overlap(block->outline.box, box)) return;
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      if (two_rows || !box_overlap(row->box, box)) return;
      for_each_element<WERD>(row->words, [&](WERD* word) {
        if (two_rows || !box_overlap(word->bounding_box(), box)) return;
        bool polygonal = word->polygonal();
        for_each_element<SLINK>(word->blobs, [&](SLINK* blob) {
          if (two_rows || !box_overlap(any_blob_box(blob, polygonal), box)) return;
          for_each_element<SLINK>(*any_blob_outlines(blob, polygonal), [&](SLINK* outline) {
            if (two_rows || !box_major_overlap(any_outline_box(outline, polygonal), box)) return;
            // Several outlines in one row are fine; one in a second row makes the box ambiguous
            // and the result null.
            if (found && found != row) {
              two_rows = true;
              return;
            }
            found = row;
          });
        });
      });
    });
  });
  return two_rows ? nullptr : found;
}

int finish_box_labels(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, const int16_t* box_counts) {
  if (!instance || !blocks) return VK_ERR_INVALID_PARAMETER;
  CLASS_COUNTS labelled;
  if (!labelled.values) return 2;
  CHAR_CODE_SET& set = instance->box_charset;
  // make_box_words appends its words at the row's end. Sorting puts them in place by left edge
  // before rebalance_pass compares neighbours.
  int status = sort_rows(blocks);
  if (status != 1) return status;
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      for_each_element<WERD>(row->words, [&](WERD* word) { count_up(labelled.values, word_class(set, word)); });
    });
  });
  // A pass copies a word at most once, which spreads the copies over the samples. With 5 boxes and
  // 2 labelled words, the first pass gives 4; in the second, the first word's copy makes 5 and the
  // other word is left alone. Without box counts the loop is not entered.
  while (instance->engine->box_rebalance && needs_rebalancing(set, box_counts, labelled.values)) {
    status = rebalance_pass(set, blocks, box_counts, labelled.values);
    if (status != 1) return status;
  }
  status = sort_rows(blocks);
  if (status != 1) return status;
  keep_labelled_words(blocks);
  return 1;
}

int apply_box_list(sdk_instance* instance, int32_t box_count, const BOX16* boxes, TEXT_BLOCK_LIST* blocks,
                   int32_t* failures) {
  if (!instance || !instance->engine || !blocks || !failures || box_count < 0 || (box_count > 0 && !boxes))
    return VK_ERR_INVALID_PARAMETER;
  int status = clear_word_texts(blocks);
  if (status != 1) return status;
  int32_t total = 0;
  for (int32_t i = 0; i < box_count; ++i) {
    TEXT_ROW* row = find_box_row(blocks, boxes[i]);
    if (!row) {
      ++total;
      continue;
    }
    int32_t failed = 0;
    status = make_box_words(instance, row, boxes[i], 0, nullptr, false, false, &failed);
    if (status != 1) return status;
    total += failed;
  }
  status = finish_box_labels(instance, blocks, nullptr);
  if (status == 1) *failures = total;
  return status;
}

int apply_box_file(Recognizer* recogniser, sdk_instance* instance, STRING* image_name, TEXT_BLOCK_LIST* blocks) {
  if (!instance || !instance->engine || !image_name || !blocks) return VK_ERR_INVALID_PARAMETER;
  sdk_engine* engine = instance->engine;
  CHAR_CODE_SET& set = instance->box_charset;
  set.clear();
  int status = set.unichar_insert(" ");
  if (status != 1) return status;
  bool low_exposure = is_low_exposure(instance, recogniser);

  STRING box_name;
  status = training_file_name(image_name, ".box", &box_name);
  if (status != 1) return status;
  FILE* box_file = sdk_fopen(box_name.string(), "r", __LINE__, __FILE__);
  if (!box_file) {
    sdk_set_instance_error(instance, -14, nullptr);
    return 1;
  }
  // From here on the file is open, so an early exit must close it, except after read_next_box has
  // reported the end.
  CLASS_COUNTS box_counts;
  if (!box_counts.values) {
    sdk_fclose(box_file, __LINE__, __FILE__);
    return 2;
  }
  // Texts are cleared only once the box file has opened, which keeps the page untouched when it is
  // missing.
  status = clear_word_texts(blocks);
  char text[kBoxTextSize];
  int left = 0, bottom = 0, right = 0, top = 0;
  bool at_end = false;
  while (status == 1) {
    if (!read_next_box(engine->box_page, box_file, text, &left, &bottom, &right, &top)) {
      at_end = true;  // the reader has closed the file
      break;
    }
    int32_t id = -1;
    status = box_char_id(&set, text, &id);
    if (status != 1) break;
    // A class past the counters' range, or a corner off every page the
    // engine can hold, names no outline: the box changes nothing.
    if (!class_id_in_range(id)) continue;
    // The table holds how many samples a class should reach, so a box counts even when no row is
    // found for it. When only fragments are learned, whole characters get no label and are not
    // counted here; label_text counts the fragments instead.
    if (!low_exposure || engine->learn_chars_and_fragments) count_up(box_counts.values, id);
    if (left < INT16_MIN || left > INT16_MAX || right < INT16_MIN || right > INT16_MAX || bottom < INT16_MIN ||
        bottom > INT16_MAX || top < INT16_MIN || top > INT16_MAX)
      continue;
    BOX16 box = BOX16::from_corners(ICOORD(static_cast<int16_t>(left), static_cast<int16_t>(bottom)),
                                    ICOORD(static_cast<int16_t>(right), static_cast<int16_t>(top)));
    TEXT_ROW* row = find_box_row(blocks, box);
    if (!row) continue;
    int32_t failed = 0;
    // failed is not looked at: a box that could not be applied is passed over, and only a bad
    // status ends the loop.
    status = make_box_words(instance, row, box, id, box_counts.values, low_exposure, true, &failed);
  }
  if (at_end) return finish_box_labels(instance, blocks, box_counts.values);
  sdk_fclose(box_file, __LINE__, __FILE__);
  return status;
}
