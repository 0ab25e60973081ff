// The English language data's character set, ambiguities and dictionary,
// loaded once per test program from the built data (LANGDATA_DIR), and a
// classifier double that reads pieces by their place in the word.
#ifndef ENGINE_TESTS_ENGLISH_DICTIONARY_RIG_H
#define ENGINE_TESTS_ENGLISH_DICTIONARY_RIG_H

#include <stdlib.h>

#include <map>
#include <vector>
#include <string>
#include <utility>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/choices.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "dict/dictionary.h"

namespace english_rig {

struct English {
  CommonBase base;
  sdk_engine engine;
  sdk_instance instance;
  Dictionary dict;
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
    ok = dict.init(&base) == 1 && dict.Load(&instance) == 1;
  }
};

inline English& Data() {
  static English* english = new English;
  return *english;
}

struct Reading {
  std::string text;
  float rating, certainty;
};

// Reads a blob (a piece or a group of pieces) by the x extent of its box;
// any other extent reads `other`.
struct BoxReader {
  const CHAR_CODE_SET* charset = nullptr;
  std::map<std::pair<int, int>, Reading> by_extent;
  Reading other{"x", 20.0f, -15.0f};
  int calls = 0;
  // Per call: the instance's chop-piece flag and the blob's chopped byte.
  std::vector<std::pair<int, int>> chop_flags;
};

inline int BoxHook(void* recognizer, sdk_instance* instance, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*,
                   BLOB_CHOICE_LIST** out) {
  auto* reader = static_cast<BoxReader*>(recognizer);
  ++reader->calls;
  reader->chop_flags.emplace_back(instance->chop_piece_flag, blob->chopped);
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  auto it = reader->by_extent.find({tl.x, br.x});
  const Reading& r = it == reader->by_extent.end() ? reader->other : it->second;
  *out = new BLOB_CHOICE_LIST;
  int id = reader->charset->unichar_to_id(r.text.c_str());
  (*out)->append_element(new BLOB_CHOICE(id, 0, 0, static_cast<int16_t>(br.x - tl.x), 64, r.rating, r.certainty, 192));
  return 1;
}

}  // namespace english_rig

#endif
