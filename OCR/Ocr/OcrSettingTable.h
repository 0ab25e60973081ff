// The constant table of the engine's 66 settings and their defaults.
#ifndef VKOCR_OCRSETTINGTABLE_H
#define VKOCR_OCRSETTINGTABLE_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

enum DefaultKind { kNoDefault, kDefaultInteger, kDefaultDouble, kDefaultText, kDefaultMemory, kDefaultDictionaries };

struct SettingDefault {
  DefaultKind kind;
  int32_t integer;
  double real;
  const char* text;
};

const OcrSettingDescriptor* SettingDescriptors();  // OCR_SETTING_COUNT records
const char* const* SettingNames();
const SettingDefault& SettingDefaultAt(int32_t index);

}  // namespace vkocr

#endif
