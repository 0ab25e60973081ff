// Normalisation prototypes from outside: the first byte picks the text or
// binary form, the rest is the component; then every class is matched.
#include <stdint.h>
#include <stdio.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "classify/classify_settings.h"
#include "classify/feature_records.h"
#include "classify/normmatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!in) return 0;
  SDK_FILE file;
  file.stream = in;
  sdk_instance instance;
  CHAR_CODE_SET set;
  set.unichar_insert(" ");
  set.unichar_insert("a");
  set.unichar_insert("b");
  NORM_PROTO_SET* protos = nullptr;
  if (read_norm_protos(&instance, &set, &file, static_cast<int64_t>(size) - 2, data[0] & 1, &protos) == 1) {
    static CLASSIFY_SETTINGS settings;
    FLOAT_FEATURE* feature = nullptr;
    if (protos->param_count >= 4 && NewFeature(feature_type_desc(CHAR_NORM_FEATURE_TYPE), &feature) == 1) {
      for (int i = 0; i < 4; ++i) feature->params[i] = 0.1f * i;
      for (int c = 0; c < protos->class_count; ++c) norm_match(&settings, protos, c, feature);
      free_if_set(feature);
    }
    free_norm_protos(protos);
  }
  fclose(in);
  return 0;
}
