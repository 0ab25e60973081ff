// The innermost layers of the recogniser: CommonBase holds what every layer
// needs of the loaded language (names, the language-data reader, the
// character set and the ambiguity table); UtilBase and StructBase stand on it.
#ifndef ENGINE_RECOGNISER_BASE_H
#define ENGINE_RECOGNISER_BASE_H

#include <pthread.h>

#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"
#include "ccutil/engine_string.h"
#include "ccutil/language_data.h"

class CommonBase {
 public:
  CommonBase() = default;
  ~CommonBase() = default;  // members release in reverse: ambiguity lists, then the set
  CommonBase(const CommonBase&) = delete;
  CommonBase& operator=(const CommonBase&) = delete;

  STRING setup_string_1;
  STRING setup_string_2;
  STRING language;
  STRING data_file_path;
  LanguageDataManager data_reader;
  CHAR_CODE_SET char_set;
  UnicharAmbigs ambigs;
  CHAR_CODE_SET* current_char_set = nullptr;  // own set or a sharing recogniser's
  UnicharAmbigs* current_ambigs = nullptr;
  STRING trailing_string_1;
  STRING trailing_string_2;
};

// The utility layer's own state belongs to the steps that use it; none of it
// exists yet.
class UtilBase : public CommonBase {};

class StructBase : public UtilBase {
 public:
  void* struct_state = nullptr;
};

int engine_mutex_init(pthread_mutex_t* mutex);
int engine_mutex_lock(pthread_mutex_t* mutex);
int engine_mutex_unlock(pthread_mutex_t* mutex);

#endif
