// Stored integer templates from outside: read them with their font tables,
// then prune and match a few features against whatever was read.
#include <stdint.h>
#include <stdio.h>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "classify/classify_settings.h"
#include "classify/intmatcher.h"
#include "classify/inttemp_file.h"

// The templates own the path: the matcher is made only once they have been read, and each is freed
// inside the branch that obtained it, the matcher first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  SDK_FILE file;
  file.stream = in;
  Classifier classifier;
  classifier.char_set.unichar_insert(" ");
  classifier.char_set.unichar_insert("a");
  classifier.char_set.unichar_insert("b");
  INTEGER_TEMPLATES* templates = nullptr;
  if (ReadIntegerTemplates(&classifier, nullptr, &file, nullptr, false, &templates) == 1) {
    static CLASSIFY_SETTINGS settings;
    INT_MATCHER* matcher = nullptr;
    if (new_int_matcher(&settings, &matcher) == 1) {
      // The first two values of the features include both ends of the byte range, 0 and 255, next
      // to mid-range ones.
      INTEGER_FEATURE features[4] = {{128, 128, 0, 0}, {0, 255, 64, 0}, {255, 0, 200, 0}, {40, 90, 128, 0}};
      static PRUNER_RESULT results[MAX_NUM_CLASSES];
      int kept = PruneClasses(&classifier, matcher, templates, 4, features, nullptr, nullptr, results);
      // At most 64 classes are matched, which bounds the time per input: a class_count of 200
      // stops after index 63.
      for (int c = 0; c < templates->class_count && c < 64; ++c) {
        // A class slot can be empty, and MatchClass is given only filled ones.
        if (!templates->classes[c]) continue;
        INT_RESULT match;
        MatchClass(matcher, templates->classes[c], kAllProtosOn, kAllConfigsOn, 100, 4, features, 0, &match);
      }
      (void)kept;
      free_int_matcher(matcher);
    }
    FreeIntegerTemplates(templates);
  }
  fclose(in);
  return 0;
}
