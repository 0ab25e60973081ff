// The second-pass tests' rig: the English recogniser of the word-recogniser
// tests with a classifier double that reads each blob by its extent on the
// page (so that a word reads the same at any x-height), dictionary and
// ambiguity doubles for the reject map, and page words of rectangle blobs
// on a flat baseline with a row hint.
#ifndef ENGINE_TESTS_SECOND_PASS_RIG_H
#define ENGINE_TESTS_SECOND_PASS_RIG_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "ccmain/normalised_copies.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace second_pass_test {

using recogniser_rig::English;

struct PageRead {
  int left, right;
  std::string text;
  float rating, certainty;
};

struct PageReader {
  std::vector<PageRead> reads;
  PageRead other{0, 0, "x", 20.0f, -20.0f};
  int calls = 0;
  int chopping_calls = 0;          // calls while chopping was on
  std::vector<std::string> words;  // dictionary words
  int dictionary_calls = 0;
  int fail_with = 0;  // nonzero: every classification fails with it
};

inline PageReader*& Current() {
  static PageReader* reader = nullptr;
  return reader;
}

// The read whose page extent lies nearest the blob's (within 3 on each side
// together), else `other`.
inline int PageHook(void* recogniser, sdk_instance* instance, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*,
                    BLOB_CHOICE_LIST** out) {
  PageReader* reader = Current();
  Recognizer* r = static_cast<Recognizer*>(static_cast<WordRecognizer*>(recogniser));
  ++reader->calls;
  if (instance->chop_enabled) ++reader->chopping_calls;
  if (reader->fail_with) return reader->fail_with;
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  BOX16 box;
  box.left = std::min(tl.x, br.x);
  box.right = std::max(tl.x, br.x);
  box.bottom = std::min(tl.y, br.y);
  box.top = std::max(tl.y, br.y);
  if (r->word_context.transform) box = denormalise_box(box, r->word_context.transform);
  const PageRead* best = &reader->other;
  int nearest = 4;
  for (const PageRead& read : reader->reads) {
    int d = abs(read.left - box.left) + abs(read.right - box.right);
    if (d < nearest) {
      nearest = d;
      best = &read;
    }
  }
  *out = new BLOB_CHOICE_LIST;
  int id = r->char_set.unichar_to_id(best->text.c_str());
  (*out)->append_element(new BLOB_CHOICE(id, 0, 0, 0, 64, best->rating, best->certainty, 192));
  return 1;
}

// Words listed in the reader are system-dictionary words (1), the rest none.
inline int DictionaryHook(void*, sdk_instance*, const WORD_CHOICE* choice, int32_t* type) {
  PageReader* reader = Current();
  ++reader->dictionary_calls;
  const char* text = const_cast<WORD_CHOICE*>(choice)->text.string();
  *type = 0;
  for (const std::string& w : reader->words)
    if (text && w == text) *type = 1;
  return 1;
}

inline int AmbiguityHook(void*, sdk_instance*, WORD_CHOICE*, uint8_t* no_dangerous) {
  *no_dangerous = 1;
  return 1;
}

// One character of a page word: its blob boxes (a character may be drawn
// as several blobs) and how the classifier reads it.
struct Glyph {
  std::string text;
  int left, bottom, right, top;
  float certainty = -1.0f;
  float rating = 1.0f;
};

// The recogniser with the doubles installed for the life of the object, a
// row with a flat baseline at y = 10 and x-height 20, and its words.
struct Rig {
  English& e = recogniser_rig::Data();
  PageReader reader;
  TEXT_ROW row;
  std::vector<WERD*> words;
  Rig() {
    Current() = &reader;
    e.instance.classify_blob_hook = PageHook;
    e.instance.dict_word_hook = DictionaryHook;
    e.instance.ambiguity_hook = AmbiguityHook;
    e.instance.current_char_set = &e.recogniser.char_set;
    e.instance.chop_enabled = 0;
    e.instance.association_enabled = 0;
    e.instance.segmentation_state_budget = 30;
    e.instance.recognition_tradeoff = 1;
    e.instance.special_pass = 0;
    e.instance.recognition_mode = 0;
    e.instance.language_code = 2;
    e.instance.cjk_mode = 0;
    QUAD_SPLINE line;
    int32_t starts[2] = {-32768, 32767};
    double coeffs[3] = {0, 0, 10};
    line.build(1, starts, coeffs);
    row.init_from_baseline(line, 0, 0, 20, 8, -6);
  }
  ~Rig() {
    e.instance.classify_blob_hook = nullptr;
    e.instance.dict_word_hook = nullptr;
    e.instance.ambiguity_hook = nullptr;
    e.instance.chop_enabled = 0;
    e.engine.second_pass = SECOND_PASS_ENGINE_SETTINGS();
    e.engine.word_pass.keep_blob_choices = 1;
    e.engine.word_pass.fix_dashes = 1;
    for (WERD* w : words) WERD::destroyer(w);
    Current() = nullptr;
  }
  // A page word of the glyphs' boxes, with a row hint of the row's line at
  // the given x-height; each glyph read as scripted.
  WERD* Word(const std::vector<Glyph>& glyphs, float hint_x_height = 20) {
    C_BLOB_LIST blobs;
    for (const Glyph& g : glyphs) {
      blobs.append_element(RectBlob(g.left, g.bottom, g.right, g.top));
      if (!g.text.empty()) reader.reads.push_back(PageRead{g.left, g.right, g.text, g.rating, g.certainty});
    }
    WERD* w = new WERD;
    w->init(&blobs, 1, "", 0);
    int32_t starts[2] = {-32768, 32767};
    double coeffs[3] = {0, 0, 10};
    w->line_fits[0].spline.build(1, starts, coeffs);
    w->line_fits[0].x_height = hint_x_height;
    w->current_line_fit = &w->line_fits[0];
    words.push_back(w);
    return w;
  }
  // Glyphs 12 wide, 20 apart, x-height tall.
  static std::vector<Glyph> Letters(const std::string& text, float certainty = -1.0f, float rating = 1.0f) {
    std::vector<Glyph> out;
    int x = 0;
    for (char c : text) {
      out.push_back(Glyph{std::string(1, c), x, 10, x + 12, 30, certainty, rating});
      x += 20;
    }
    return out;
  }
  std::string Text(const WORD_CHOICE* choice) const {
    std::string out;
    for (int32_t i = 0; choice && i < choice->length(); ++i)
      out += e.recogniser.char_set.id_to_unichar(choice->unichar_ids[i]);
    return out;
  }
};

}  // namespace second_pass_test

#endif
