// The English language data's character set, ambiguities and dictionary,
// loaded once per test program from the built data (LANGDATA_DIR).
#ifndef ENGINE_TESTS_ENGLISH_DICTIONARY_RIG_H
#define ENGINE_TESTS_ENGLISH_DICTIONARY_RIG_H

#include <stdlib.h>

#include <string>

#include "Engine/sdk_instance.h"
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
    base.data_reader.Init(nullptr, path.c_str());
    if (!base.data_reader.data_file() || !base.data_reader.seek_to_component(LANGDATA_UNICHARSET)) return;
    bool loaded = false;
    if (base.char_set.load_from_file(base.data_reader.data_file(), base.data_reader.binary_header(), &loaded) != 1 ||
        !loaded)
      return;
    if (!base.data_reader.seek_to_component(LANGDATA_UNICHARAMBIGS)) return;
    if (base.ambigs.LoadUnicharAmbigs(&engine, base.data_reader.data_file(), base.data_reader.binary_header(),
                                      base.data_reader.component_end(LANGDATA_UNICHARAMBIGS), &base.char_set) != 1)
      return;
    ok = dict.init(&base) == 1 && dict.Load(&instance) == 1;
  }
};

inline English& Data() {
  static English* english = new English;
  return *english;
}

}  // namespace english_rig

#endif
