// The engine's English data for the first-pass tests: the character set,
// the instance's fixed ids and extents, and words built from text with one
// box blob and one blob-choice list per character.
#ifndef ENGINE_TEST_FIRST_PASS_RIG_H
#define ENGINE_TEST_FIRST_PASS_RIG_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/recogniser_base.h"
#include "reject_word_support.h"

namespace first_pass_test {

// Loads the English data into an object and turns plain text into the structures of a recognised
// word. Row lays the characters of a text out as boxes, Build makes a best choice, a polygonal
// word and one choice list per character from them, and Text and FirstChoices read results back as
// strings. Check ok before using the data, since the constructor returns at the first failed load
// and leaves it false. The instance points at the character set inside base, so the object must
// outlive every use of that instance.
struct English {
  CommonBase base;
  sdk_engine engine;
  sdk_instance instance;
  bool ok = false;
  English() {
    instance.init(&engine);
    instance.engine = &engine;
    base.language.assign_text("en");
    const char* dir = getenv("LANGDATA_DIR");
    std::string path = std::string(dir ? dir : "langdata") + "/VORK.en.bin";
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(path.c_str());
    bool loaded = false;
    if (load_engine_language_core(&base, &engine, nullptr, &loaded) != 1 || !loaded) return;
    instance.current_char_set = &base.char_set;
    ok = fill_char_id_table(&base.char_set, &instance.char_ids) == 1 &&
         fill_char_extent_table(&base.char_set, "en", &instance.char_extents) == 1;
  }
  const CHAR_CODE_SET* set() const { return &base.char_set; }
  int32_t Id(const std::string& text) const { return base.char_set.unichar_to_id(text.c_str()); }
  // UTF-8 text split into characters.
  std::vector<std::string> Chars(const std::string& text) const {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      int step = base.char_set.step(text.c_str() + at);
      // A step of zero or less would keep the loop at the same place for ever, so one byte is
      // taken as a character of its own.
      if (step <= 0) step = 1;
      out.push_back(text.substr(at, static_cast<size_t>(step)));
      at += static_cast<size_t>(step);
    }
    return out;
  }
  std::string Text(const WORD_CHOICE& choice) const {
    std::string out;
    for (int32_t i = 0; i < choice.length(); ++i) out += base.char_set.id_to_unichar(choice.unichar_ids[i]);
    return out;
  }
};

// One character: its text, its blob's normalised box and its first choice's
// rating and certainty (further choices follow as given).
struct Char {
  std::string text;
  std::vector<float> box;  // left, bottom, right, top
  float rating = 1, certainty = -1;
  // Lower-ranked alternatives, which Build appends after the first choice in the order given.
  std::vector<std::string> more = {};
};

// A reading: best choice, polygonal output word and per-character lists.
struct Reading {
  WORD_CHOICE choice;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST lists;
  // The reading owns its word and the choice lists, so a test must not free either itself.
  ~Reading() {
    if (outword) WERD::destroyer(outword);
    lists.internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
  }
  int32_t Blobs() const { return outword ? outword->blobs.length() : 0; }
};

// Expects a Reading not yet built, because lists are appended and outword is replaced. A failed
// ASSERT returns from this function only, so the caller carries on with a partly filled reading.
inline void Build(const English& en, const std::vector<Char>& chars, Reading* r) {
  ASSERT_EQ(1, r->choice.init_capacity(static_cast<int32_t>(chars.size()) + 1));
  SLINK_LIST blobs;
  std::string all;
  for (const Char& c : chars) {
    int32_t id = en.Id(c.text);
    ASSERT_GE(id, 0) << c.text;
    r->choice.append_unichar_id(id, 1, 0, 0, 0, c.rating, c.certainty);
    POLY_BLOB* blob = new POLY_BLOB;
    blob->outlines.append_element(reject_test::Box(c.box[0], c.box[1], c.box[2], c.box[3]));
    blobs.append_element(blob);
    auto* list = new BLOB_CHOICE_LIST;
    list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, c.rating, c.certainty, 0));
    // Every alternative gets the same scores, one step worse than the first choice: 1 and -1
    // become 2 and -2.
    for (const std::string& m : c.more)
      list->append_element(new BLOB_CHOICE(en.Id(m), 0, 0, 0, 0, c.rating + 1, c.certainty - 1, 0));
    ASSERT_EQ(1, r->lists.append(list));
    all += c.text;
  }
  ASSERT_EQ(1, r->choice.string_and_lengths(en.set(), &r->choice.text, &r->choice.unichar_lengths));
  r->outword = new WERD;
  ASSERT_EQ(1, r->outword->init_polygonal(&blobs, 0, all.c_str(), 0));
}

// Characters of the given texts in a row, 20 apart, 15 wide.
inline std::vector<Char> Row(const English& en, const std::string& text, float certainty = -1) {
  std::vector<Char> out;
  float x = 0;
  for (const std::string& c : en.Chars(text)) {
    // For "ab" the boxes span 0 to 15 and 20 to 35, which leaves a gap of 5.
    out.push_back(Char{c, {x, 64, x + 15, 192}, 1, certainty});
    x += 20;
  }
  return out;
}

// Joins the top choice of each list, with "?" for a list that has none.
inline std::string FirstChoices(const English& en, BLOB_CHOICE_LIST_CLIST* lists) {
  std::string out;
  if (lists->is_empty()) return out;
  const SLINK* first = lists->cells.first();
  const SLINK* p = first;
  // The list is circular, so the walk ends on returning to the first cell; the test comes last
  // because it would already hold at the start.
  do {
    auto* list = static_cast<BLOB_CHOICE_LIST*>(static_cast<const PTR_CELL*>(p)->data);
    out += list->first_choice() ? en.base.char_set.id_to_unichar(list->first_choice()->unichar_id) : "?";
    p = p->next;
  } while (p != first);
  return out;
}

}  // namespace first_pass_test

#endif
