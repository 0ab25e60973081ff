// A Recognizer set up with the built English language data (LANGDATA_DIR)
// as the word matcher uses it, with a classifier double that reads each
// blob by the x extent of its box, and page words of rectangle blobs in
// baseline-normalised units.
#ifndef ENGINE_TESTS_WORD_RECOGNISER_RIG_H
#define ENGINE_TESTS_WORD_RECOGNISER_RIG_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "dict/choice_vector.h"
#include "api/recognizer.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/choices.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "dict/choice_access.h"
#include "english_setup.h"
#include "wordrec/word_match.h"

namespace recogniser_rig {

// A flat line at y across the whole coordinate range.
inline void Flat(QUAD_SPLINE* spline, double y) {
  const int32_t xs[2] = {-32767, 32767};
  const double c[3] = {0, 0, y};
  ASSERT_EQ(1, spline->build(1, xs, c));
}

struct Reading {
  std::string text;
  float rating, certainty;
};

struct English {
  sdk_engine engine;
  sdk_instance instance;
  Recognizer recogniser;
  bool ok = false;
  English() {
    const char* dir = getenv("LANGDATA_DIR");
    std::string path = std::string(dir ? dir : "langdata") + "/VORK.en.bin";
    if (!SetUpEnglish(&recogniser, &engine, &instance, path,
                      [](Recognizer* r, sdk_instance* i) { return r->init_for_instance(i); }))
      return;
    ok = enter_second_pass(&recogniser, &instance) == 1;
  }
};

inline English& Data() {
  static English* english = new English;
  return *english;
}

// The classifier double: blobs read by their x extent, `other` for the
// rest; counts its calls and the largest word piece it saw.
struct Reader {
  std::map<std::pair<int, int>, Reading> by_extent;
  Reading other{"x", 1.0f, -1.0f};
  int calls = 0;
  int largest_piece = 0;  // blobs of the largest word piece read
};

inline Reader*& CurrentReader() {
  static Reader* reader = nullptr;
  return reader;
}

inline int ReaderHook(void* recogniser, sdk_instance*, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*,
                      BLOB_CHOICE_LIST** out) {
  Reader* reader = CurrentReader();
  Recognizer* r = static_cast<Recognizer*>(static_cast<WordRecognizer*>(recogniser));
  ++reader->calls;
  const WERD* piece = r->word_context.word;
  if (piece) reader->largest_piece = std::max(reader->largest_piece, static_cast<int>(piece->blobs.length()));
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  auto it = reader->by_extent.find({tl.x, br.x});
  const Reading& reading = it == reader->by_extent.end() ? reader->other : it->second;
  *out = new BLOB_CHOICE_LIST;
  int id = r->char_set.unichar_to_id(reading.text.c_str());
  (*out)->append_element(
      new BLOB_CHOICE(id, 0, 0, static_cast<int16_t>(br.x - tl.x), 64, reading.rating, reading.certainty, 192));
  return 1;
}

// Installs the reader for the life of the object.
struct Scripted {
  English& e = Data();
  Reader reader;
  explicit Scripted() {
    CurrentReader() = &reader;
    e.instance.classify_blob_hook = ReaderHook;
    e.instance.chop_enabled = 0;
    e.instance.association_enabled = 1;
    e.instance.segmentation_state_budget = 30;
    e.instance.recognition_tradeoff = 1;
  }
  ~Scripted() {
    e.instance.classify_blob_hook = nullptr;
    CurrentReader() = nullptr;
  }
  void Read(int left, int right, const char* text, float rating = 0.5f, float certainty = -0.5f) {
    reader.by_extent[{left, right}] = Reading{text, rating, certainty};
  }
};

inline POLY_BLOB* PolyRectBlob(float l, float b, float r, float t) {
  POLY_BLOB* blob = new POLY_BLOB;
  OUTLINE* o = new OUTLINE;
  const float xs[4] = {l, r, r, l}, ys[4] = {b, b, t, t};
  for (int i = 0; i < 4; ++i) {
    POLY_POINT* p = new POLY_POINT;
    p->pos = FLOAT_POINT{xs[i], ys[i]};
    p->vec = FLOAT_POINT{xs[(i + 1) % 4] - xs[i], ys[(i + 1) % 4] - ys[i]};
    o->points.append_element(p);
  }
  o->compute_bb();
  blob->outlines.append_element(o);
  return blob;
}

// A polygonal word of x-height blobs with the given x extents.
inline WERD* MakeWord(const std::vector<std::pair<int, int>>& extents, const char* text = "") {
  PBLOB_LIST list;
  for (const auto& e : extents)
    list.append_element(PolyRectBlob(static_cast<float>(e.first), 64, static_cast<float>(e.second), 192));
  WERD* w = new WERD;
  w->init_polygonal(&list, 1, text, 0);
  return w;
}

// n blobs 10 wide, each `gap` after the last.
inline std::vector<std::pair<int, int>> BlobRun(int n, int gap, int start = 0) {
  std::vector<std::pair<int, int>> out;
  int x = start;
  for (int i = 0; i < n; ++i) {
    out.push_back({x, x + 10});
    x += 10 + gap;
  }
  return out;
}

inline std::string TextOf(const Recognizer& r, const WORD_CHOICE& choice) {
  std::string s;
  for (int i = 0; i < choice.length(); ++i) {
    const char* t = r.char_set.id_to_unichar(choice.unichar_ids[i]);
    s += t ? t : "?";
  }
  return s;
}

inline void FreeLists(BLOB_CHOICE_LIST_CLIST* lists) {
  lists->internal_deep_clear(&delete_blob_choice_list_element);
}

}  // namespace recogniser_rig

#endif
