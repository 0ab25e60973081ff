// Recognised words built by hand for the output path: an instance with a
// result buffer in its text state, a block and a row with a flat baseline,
// and word results whose polygonal words are boxes in baseline-normalised
// space (baseline 64) with one choice list per character.
#ifndef ENGINE_TEST_WORD_OUTPUT_SUPPORT_H
#define ENGINE_TEST_WORD_OUTPUT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "reject_word_support.h"
#include "result_buffer_support.h"

namespace word_output_test {

struct NormBox {
  float left, bottom, right, top;
};

struct WordOutputRig {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  sdk_engine& engine = data.engine;
  TEXT_BLOCK block;
  TEXT_ROW row;
  ROW_RES row_res;
  std::vector<WERD*> source_words;

  explicit WordOutputRig(int32_t size = kResultBufferSize) : data(size) {
    data.add("H", false, true, false);
    data.add("a", true, false, false);
    data.add("b", true, false, false);
    data.add("~", false, false, false);
    data.add(" ", false, false, false);
    for (const char* t : {"(", ")", "%", "$", "-", ".", ",", "|", "^", "R"}) data.add(t, false, false, false);
    fill_char_id_table(&data.set, &instance.char_ids);
    block.init("b", 1, 0, 0, 0, 0, 1000, 200);
    block.image_top = 0;
    block.image_height = 300;  // source row of engine row 0: 299
    const int32_t starts[2] = {-32000, 32000};
    const double flat[3] = {0.0, 0.0, 10.0};
    row.init_from_spline(1, starts, flat, 0, 0, 20.0f, 8.0f, -6.0f);
    row_res.row = &row;
    init_progress_record(&instance);
  }
  ~WordOutputRig() {
    for (WERD* w : source_words) delete_werd(w);
  }

  // A word of the text with one normalised box per character; the source
  // word covers the boxes as they come back to the image (y - 64).
  void make(WERD_RES* word, const std::string& text, const std::vector<NormBox>& boxes, uint8_t blanks = 1,
            uint16_t flags = 0, float certainty = -1.0f) {
    SLINK_LIST source_blobs;
    for (const NormBox& b : boxes) {
      POLY_BLOB* image_blob = new POLY_BLOB;
      image_blob->outlines.append_element(reject_test::Box(b.left, b.bottom - 64, b.right, b.top - 64));
      source_blobs.append_element(image_blob);
    }
    WERD* source = new WERD;
    ASSERT_EQ(source->init_polygonal(&source_blobs, blanks, text.c_str(), 7), 1);
    source->flags |= flags;
    source_words.push_back(source);
    word->source_word = source;
    fill(word, text, boxes, certainty);
  }
  // The recognised parts of a word result whose source word is set.
  void fill(WERD_RES* word, const std::string& text, const std::vector<NormBox>& boxes, float certainty = -1.0f) {
    word->best_choice = new WORD_CHOICE;
    ASSERT_EQ(word->best_choice->from_text(text.c_str(), &data.set), 1);
    ASSERT_EQ(word->best_choice->string_and_lengths(&data.set, &word->best_choice->text,
                                                    &word->best_choice->unichar_lengths),
              1);
    word->best_choice->certainty = certainty;
    BLOB_CHOICE_LIST_CLIST* lists = new BLOB_CHOICE_LIST_CLIST;
    for (int i = 0; i < word->best_choice->length(); ++i) {
      BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
      list->append_element(new BLOB_CHOICE(word->best_choice->unichar_ids[i], 0, 0, 0, 0, 1.0f, certainty, 0));
      lists->append(list);
    }
    word->best_choice->set_blob_choices(lists);
    SLINK_LIST blobs;
    for (const NormBox& b : boxes) {
      POLY_BLOB* blob = new POLY_BLOB;
      blob->outlines.append_element(reject_test::Box(b.left, b.bottom, b.right, b.top));
      blobs.append_element(blob);
    }
    word->outword = new WERD;
    ASSERT_EQ(word->outword->init_polygonal(&blobs, 0, text.c_str(), 0), 1);
    word->outword->set_flag(W_NORMALISED, true);
    ASSERT_EQ(word->reject_map.initialise(static_cast<int16_t>(word->best_choice->length())), 1);
  }

  // Boxes side by side, each 10 wide, from the baseline to the given tops.
  static std::vector<NormBox> row_of_boxes(const std::vector<float>& tops, float bottom = 64) {
    std::vector<NormBox> boxes;
    for (size_t i = 0; i < tops.size(); ++i)
      boxes.push_back(NormBox{20.0f * i, bottom, 20.0f * i + 10, tops[i]});
    return boxes;
  }

  // A source word of the page: boxes in recognition-image pixels.
  static WERD* page_word(float left, float width, uint8_t blanks, uint16_t flags, int chars = 2) {
    SLINK_LIST blobs;
    float w = width / chars;
    for (int i = 0; i < chars; ++i) {
      POLY_BLOB* blob = new POLY_BLOB;
      blob->outlines.append_element(reject_test::Box(left + w * i, 0, left + w * (i + 1) - 1, 19));
      blobs.append_element(blob);
    }
    WERD* word = new WERD;
    word->init_polygonal(&blobs, blanks, "", 0);
    word->flags |= flags;
    return word;
  }
  // Recognised parts for every word of a page, in order; texts of equal
  // length to each source word's blob count.
  void fill_page(PAGE_RESULT* page, const std::vector<std::string>& texts) {
    PAGE_RESULT_ITERATOR it(page);
    size_t i = 0;
    for (WERD_RES* w = it.restart_page(); w && i < texts.size(); w = it.forward(), ++i) {
      std::vector<NormBox> boxes;
      BOX16 box = w->source_word->bounding_box();
      for (size_t k = 0; k < texts[i].size(); ++k)
        boxes.push_back(NormBox{static_cast<float>(box.left + 10 * k), 64, static_cast<float>(box.left + 10 * k + 8), 192});
      fill(w, texts[i], boxes);
    }
  }

  int16_t count() { return data.header()->count; }
  OCR_CHAR_RECORD* record(int i) { return data.record(i); }
};

}  // namespace word_output_test

#endif
