// The engine's named, typed settings.
#ifndef VKOCR_OCRSETTINGMANAGER_H
#define VKOCR_OCRSETTINGMANAGER_H

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "vkocr.h"

namespace vkocr {

// One stored value. The setters write tag together with the matching union member; tag 0 marks an
// entry that has not been set yet. integer serves integers, enums and booleans, and text is owned
// by the manager.
struct OcrSettingValue {
  int32_t tag;
  union {
    int32_t integer;
    double real;
    char* text;
  };
};

// Left incomplete so that users of the header can hold the pointer but not read or delete the
// record.
struct SavedFormatSpeedSettings;

class OcrSettingManager {
 public:
  // The maps start empty, so names are unknown until SetDefaults has run.
  explicit OcrSettingManager(OcrEngine* engine) : engine_(engine) {}
  virtual ~OcrSettingManager();
  // A copy would share the text pointers in valueByName_, and both objects would free them.
  OcrSettingManager(const OcrSettingManager&) = delete;
  OcrSettingManager& operator=(const OcrSettingManager&) = delete;

  int32_t SetDefaults(int32_t maximumDictionaries);
  int32_t Reset();

  const char* const* GetSettingNames(int32_t* count);
  int32_t GetSettingIndex(const char* name) const;

  int32_t GetSettingCount(int32_t* count);
  int32_t GetSettingName(int32_t index, char* buffer);
  int32_t GetSettingDescriptors(OcrSettingDescriptor** descriptors, uint32_t* count);
  int32_t GetSettingDescriptor(const char* name, OcrSettingDescriptor* descriptor);
  int32_t IsSettingNameSupported(const char* name);
  int32_t GetSettingValueType(const char* name, int32_t* type);

  int32_t GetIntegerValue(const char* name, int32_t* value);
  int32_t SetIntegerValue(const char* name, int32_t value);
  int32_t GetEnumValue(const char* name, int32_t* value);
  int32_t SetEnumValue(const char* name, int32_t value);
  int32_t GetEnumValueAsString(const char* name, char** value);
  int32_t SetEnumValueAsString(const char* name, const char* value);
  int32_t GetDoubleValue(const char* name, double* value);
  int32_t SetDoubleValue(const char* name, double value);
  int32_t GetBooleanValue(const char* name, int32_t* value);
  int32_t SetBooleanValue(const char* name, int32_t value);
  int32_t GetStringValue(const char* name, char** value);
  int32_t SetStringValue(const char* name, const char* value);
  int32_t GetValue(const char* name, char** value);
  int32_t SetValue(const char* name, const char* value);
  // The value of an integer, boolean or enum setting; fallback for any other name.
  int32_t NumberOr(const char* name, int32_t fallback);

  int32_t SaveFile(const char* fileName, const OcrXmlWriteOptions* options);
  int32_t LoadFile(const char* fileName);

  // Temporary overrides of an auto-recognize job; document format 1 PDF, 5 TXT.
  SavedFormatSpeedSettings* ApplyFormatSpeedOverrides(int32_t format, bool pdfImageOverText);
  // Takes ownership of the record from ApplyFormatSpeedOverrides; null is accepted.
  void RestoreFormatSpeedOverrides(SavedFormatSpeedSettings* saved);

 private:
  // Compares the characters, not the addresses, so a caller's own string finds the entry keyed by
  // the table's pointer.
  struct NameLess {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
  };
  // Common checks and the lookup: the table index, or a negative status.
  int32_t Find(const char* name, const void* output) const;
  // Adds the type test to Find: a known name of another type gives VK_ERR_OCR_SETTING_TYPE.
  int32_t FindTyped(const char* name, const void* output, int32_t type) const;
  int32_t StoreEnum(int32_t index, int32_t value);

  // Borrowed, not deleted here; Find answers VK_ERR_INVALID_PARAMETER while it is null.
  OcrEngine* engine_;
  std::map<const char*, int32_t, NameLess> indexByName_;
  // Has the same keys as indexByName_, including the category rows. String values own their text,
  // which SetStringValue and Reset free.
  std::map<const char*, OcrSettingValue, NameLess> valueByName_;
  // Settings are read by recognition threads while an application may change them.
  mutable std::recursive_mutex lock_;
};

}  // namespace vkocr

#endif
