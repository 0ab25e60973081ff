// Class cut-offs from outside: the first byte picks the text or binary form,
// the rest is the component.
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "classify/class_cutoffs.h"
#include "classify/classifier.h"
#include "classify/intproto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!in) return 0;
  SDK_FILE file;
  file.stream = in;
  static Classifier* classifier = [] {
    Classifier* c = new Classifier;
    c->char_set.unichar_insert(" ");
    c->char_set.unichar_insert("a");
    c->char_set.unichar_insert("b");
    c->current_char_set = &c->char_set;
    return c;
  }();
  std::vector<int16_t> cutoffs(MAX_NUM_CLASSES);
  read_class_cutoffs(classifier, &file, static_cast<int64_t>(size) - 2, data[0] & 1, cutoffs.data());
  fclose(in);
  return 0;
}
