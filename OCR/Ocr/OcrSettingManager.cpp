/*
 * Keeps the engine's settings as typed values under their names and exchanges them as typed data
 * or as text. Typed calls go through Find or FindTyped, which check engine, name and type and give
 * an index into the constant table; the value then comes from valueByName_ under lock_. Names
 * resolve once SetDefaults has filled both maps, and Reset empties them and frees the text they
 * own. GetValue and SetValue convert text on top of the typed calls. ApplyFormatSpeedOverrides and
 * RestoreFormatSpeedOverrides work as a pair around one job.
 */
#include "OcrSettingManager.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "EnumText.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrSettingTable.h"
#include "StringHelper.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// No range check here: pass an index that Find returned or one below OCR_SETTING_COUNT.
const OcrSettingDescriptor& Descriptor(int32_t index) { return SettingDescriptors()[index]; }

// Category rows sit in the table and in both maps like settings, but they hold no value to read or
// write.
bool IsCategory(int32_t type) {
  return type == OcrSettingValueType_CategoryStart || type == OcrSettingValueType_CategoryEnd;
}

}  // namespace

// values[i] belongs to kOverriddenSettings[i]. The header only declares this type, so callers can
// do no more than carry the pointer from Apply to Restore.
struct SavedFormatSpeedSettings {
  int32_t values[6];
};

// Order matters twice: the position pairs a name with its saved value, and entries 0, 2 and 4 are
// enums while 1, 3 and 5 are booleans. The typed calls below refuse a name of the other type, so
// moving an entry means changing those calls too.
const char* const kOverriddenSettings[6] = {
    "Recognition.Preprocess.ModifyOriginalImageOptions", "Recognition.Fonts.RecognizeFontAttributes",
    "Recognition.Fonts.DetectFontStyles",                "Recognition.DetectColors",
    "Recognition.Zoning.Options",                        "Recognition.ModifyProcessingImage"};

OcrSettingManager::~OcrSettingManager() { Reset(); }

// The engine must already report itself started, because the setters used below go through Find.
// Their statuses are not examined: a default that is refused leaves the value stored before, which
// is zero on a first run.
int32_t OcrSettingManager::SetDefaults(int32_t maximumDictionaries) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  try {
    const char* const* names = SettingNames();
    for (int32_t i = 0; i < OCR_SETTING_COUNT; ++i) {
      // The keys are the table's own name pointers, which live as long as the program, so neither
      // map copies or frees them.
      indexByName_[names[i]] = i;
      OcrSettingValue empty;
      empty.tag = 0;
      // Zeroing the double clears the bytes shared with integer and text, so a string that was
      // never set reads as a null pointer.
      empty.real = 0;
      // emplace keeps an entry that already exists, so a second run does not lose the pointer to
      // text still owned by the map; SetStringValue frees that text when it replaces it.
      valueByName_.emplace(names[i], empty);
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < OCR_SETTING_COUNT; ++i) {
    const SettingDefault& value = SettingDefaultAt(i);
    const char* name = SettingNames()[i];
    switch (value.kind) {
      case kNoDefault:
        break;
      case kDefaultInteger:
        // One default kind serves three value types, so the row's type picks the setter; a setter
        // of another type would answer VK_ERR_OCR_SETTING_TYPE.
        if (Descriptor(i).ValueType == OcrSettingValueType_Integer) SetIntegerValue(name, value.integer);
        if (Descriptor(i).ValueType == OcrSettingValueType_Enum) SetEnumValue(name, value.integer);
        if (Descriptor(i).ValueType == OcrSettingValueType_Boolean) SetBooleanValue(name, value.integer);
        break;
      case kDefaultDouble:
        SetDoubleValue(name, value.real);
        break;
      case kDefaultText:
        SetStringValue(name, value.text);
        break;
      case kDefaultMemory: {
        // The shift divides by 1024 to give the KB this setting is kept in: 4294967296 becomes
        // 4194304. Both clamps keep the result within the row's range of 0 to 2147483647, which
        // SetIntegerValue enforces.
        int64_t kilobytes = V_IntGetMaximumConventionalMemorySize(-1) >> 10;
        if (kilobytes > 2147483647) kilobytes = 2147483647;
        SetIntegerValue(name, static_cast<int32_t>(kilobytes < 0 ? 0 : kilobytes));
        break;
      }
      case kDefaultDictionaries:
        // The count must fit the row's range of 0 to 255, or SetIntegerValue refuses it.
        SetIntegerValue(name, maximumDictionaries);
        break;
    }
  }
  return 1;
}

int32_t OcrSettingManager::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto& entry : valueByName_) {
    // The table's type, not the tag, decides what is freed, and finding it needs indexByName_.
    // That map must therefore stay filled until this loop is done.
    int32_t index = GetSettingIndex(entry.first);
    if (index >= 0 && Descriptor(index).ValueType == OcrSettingValueType_String && entry.second.text)
      OCR_FREE(entry.second.text);
  }
  valueByName_.clear();
  // From here lookups end in VK_ERR_OCR_UNKNOWN_SETTING until SetDefaults runs again.
  indexByName_.clear();
  return 1;
}

// The array belongs to the static table and must not be freed. When the engine is not started, the
// result is null and count stays untouched.
const char* const* OcrSettingManager::GetSettingNames(int32_t* count) {
  if (!engine_ || engine_->CheckStarted() != 1) return nullptr;
  if (count) *count = OCR_SETTING_COUNT;
  return SettingNames();
}

// Gives -1 for a null or unknown name. It makes no engine check and takes no lock, which lets
// Reset use it during teardown.
int32_t OcrSettingManager::GetSettingIndex(const char* name) const {
  if (!name) return -1;
  auto found = indexByName_.find(name);
  return found == indexByName_.end() ? -1 : found->second;
}

// Index 0 is a valid answer, so callers test for a negative result, never for zero. The output
// pointer is only checked for null; a setter, having no output, passes the name a second time.
int32_t OcrSettingManager::Find(const char* name, const void* output) const {
  if (!engine_ || !name || !output) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  int32_t index = GetSettingIndex(name);
  return index < 0 ? VK_ERR_OCR_UNKNOWN_SETTING : index;
}

int32_t OcrSettingManager::FindTyped(const char* name, const void* output, int32_t type) const {
  int32_t index = Find(name, output);
  if (index < 0) return index;
  return Descriptor(index).ValueType == type ? index : VK_ERR_OCR_SETTING_TYPE;
}

// Category start and end rows are counted as well, so an index below this count may belong to a
// row without a value.
int32_t OcrSettingManager::GetSettingCount(int32_t* count) {
  if (!engine_ || !count) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  *count = OCR_SETTING_COUNT;
  return 1;
}

int32_t OcrSettingManager::GetSettingName(int32_t index, char* buffer) {
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  if (index < 0 || index >= OCR_SETTING_COUNT || !buffer) return VK_ERR_INVALID_PARAMETER;
  // The whole Name field is copied whatever the length of the text, so the buffer must hold
  // sizeof(OcrSettingDescriptor::Name) bytes.
  memcpy(buffer, Descriptor(index).Name, sizeof(Descriptor(index).Name));
  return 1;
}

int32_t OcrSettingManager::GetSettingDescriptors(OcrSettingDescriptor** descriptors, uint32_t* count) {
  if (!engine_ || !descriptors || !count) return VK_ERR_INVALID_PARAMETER;
  *descriptors = nullptr;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  // The caller receives its own block from OCR_ALLOC and has to release it to the matching
  // allocator; changing it does not touch the table.
  auto* copy = static_cast<OcrSettingDescriptor*>(OCR_ALLOC(OCR_SETTING_COUNT, sizeof(OcrSettingDescriptor)));
  if (!copy) return VK_ERR_NO_MEMORY;
  memcpy(copy, SettingDescriptors(), OCR_SETTING_COUNT * sizeof(OcrSettingDescriptor));
  *descriptors = copy;
  *count = OCR_SETTING_COUNT;
  return 1;
}

int32_t OcrSettingManager::GetSettingDescriptor(const char* name, OcrSettingDescriptor* descriptor) {
  // The caller fills in uStructSize beforehand, so a record laid out differently is refused before
  // anything is written to it. A null pointer passes this test and is turned down by Find.
  if (descriptor && descriptor->uStructSize != sizeof(OcrSettingDescriptor)) return VK_ERR_RECORD_SIZE;
  int32_t index = Find(name, descriptor);
  if (index < 0) return index;
  *descriptor = Descriptor(index);
  return 1;
}

// Three outcomes: 1 for a known name, 0 for an unknown one, and a negative status when the
// question could not be answered, as with a null name or an engine not started.
int32_t OcrSettingManager::IsSettingNameSupported(const char* name) {
  int32_t index = Find(name, name);
  if (index == VK_ERR_OCR_UNKNOWN_SETTING) return 0;
  return index < 0 ? index : 1;
}

int32_t OcrSettingManager::GetSettingValueType(const char* name, int32_t* type) {
  int32_t index = Find(name, type);
  if (index < 0) return index;
  *type = Descriptor(index).ValueType;
  return 1;
}

int32_t OcrSettingManager::GetIntegerValue(const char* name, int32_t* value) {
  int32_t index = FindTyped(name, value, OcrSettingValueType_Integer);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *value = valueByName_[SettingNames()[index]].integer;
  return 1;
}

int32_t OcrSettingManager::SetIntegerValue(const char* name, int32_t value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_Integer);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  // Both limits are inclusive and a refused value leaves the stored one as it was. For the black
  // and white threshold, 0 and 255 pass and 256 does not.
  if (value < d.IntegerMinimumValue || value > d.IntegerMaximumValue) return VK_ERR_OCR_SETTING_VALUE;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  OcrSettingValue& stored = valueByName_[SettingNames()[index]];
  stored.tag = OcrSettingValueType_Integer;
  stored.integer = value;
  return 1;
}

int32_t OcrSettingManager::GetEnumValue(const char* name, int32_t* value) {
  int32_t index = FindTyped(name, value, OcrSettingValueType_Enum);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *value = valueByName_[SettingNames()[index]].integer;
  return 1;
}

// Stores without checking: SetEnumValue tests the number beforehand, and SetEnumValueAsString
// takes it from text parsed against the member names.
int32_t OcrSettingManager::StoreEnum(int32_t index, int32_t value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  OcrSettingValue& stored = valueByName_[SettingNames()[index]];
  stored.tag = OcrSettingValueType_Enum;
  stored.integer = value;
  return 1;
}

int32_t OcrSettingManager::SetEnumValue(const char* name, int32_t value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_Enum);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  int32_t members = EnumMemberCount(d.EnumMemberFriendlyNames);
  if (value < 0) return VK_ERR_OCR_SETTING_VALUE;
  // A value must be one a member names (plain) or bits that members name
  // (flags), so that its text form saves and loads unchanged.
  if (!d.EnumIsFlags && value >= members) return VK_ERR_OCR_SETTING_VALUE;
  // The first name of a flags list stands for no bit, so a count of 4 gives (1 << 3) - 1 = 7 as
  // the largest value: 7 passes, 8 fails. With 32 members the limit would be 2147483647, which an
  // int32_t cannot exceed, and beyond that the shift would be undefined, hence the bound of 31.
  if (d.EnumIsFlags && members > 0 && members <= 31 && value > static_cast<int32_t>((1u << (members - 1)) - 1))
    return VK_ERR_OCR_SETTING_VALUE;
  return StoreEnum(index, value);
}

int32_t OcrSettingManager::GetEnumValueAsString(const char* name, char** value) {
  if (value) *value = nullptr;
  int32_t number = 0;
  // A null value is passed on as a null output, so that FindTyped rejects it before the text
  // conversion starts.
  int32_t status = GetEnumValue(name, value ? &number : nullptr);
  if (status != 1) return status;
  const OcrSettingDescriptor& d = Descriptor(GetSettingIndex(name));
  return EnumValueToText(number, value, d.EnumIsFlags, d.EnumMemberFriendlyNames);
}

int32_t OcrSettingManager::SetEnumValueAsString(const char* name, const char* value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_Enum);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  int32_t number = 0;
  int32_t status = EnumValueFromText(&number, value, d.EnumIsFlags, d.EnumMemberFriendlyNames);
  // Whatever reason the parser gives, callers see the one status used for unacceptable values.
  if (status != 1) return VK_ERR_OCR_SETTING_VALUE;
  return StoreEnum(index, number);
}

int32_t OcrSettingManager::GetDoubleValue(const char* name, double* value) {
  int32_t index = FindTyped(name, value, OcrSettingValueType_Double);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *value = valueByName_[SettingNames()[index]].real;
  return 1;
}

int32_t OcrSettingManager::SetDoubleValue(const char* name, double value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_Double);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  // NaN compares false with both limits and would slip through them, so it needs its own test.
  if (std::isnan(value) || value < d.DoubleMinimumValue || value > d.DoubleMaximumValue)
    return VK_ERR_OCR_SETTING_VALUE;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  OcrSettingValue& stored = valueByName_[SettingNames()[index]];
  stored.tag = OcrSettingValueType_Double;
  stored.real = value;
  return 1;
}

int32_t OcrSettingManager::GetBooleanValue(const char* name, int32_t* value) {
  int32_t index = FindTyped(name, value, OcrSettingValueType_Boolean);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *value = valueByName_[SettingNames()[index]].integer;
  return 1;
}

// Tries the three types that share the integer member. A failed getter leaves value alone, and a
// setting has one type, so at most one of them writes. Doubles, strings, categories, unknown names
// and an engine not started end in fallback.
int32_t OcrSettingManager::NumberOr(const char* name, int32_t fallback) {
  int32_t value = fallback;
  if (GetIntegerValue(name, &value) == 1 || GetBooleanValue(name, &value) == 1 || GetEnumValue(name, &value) == 1)
    return value;
  return fallback;
}

int32_t OcrSettingManager::SetBooleanValue(const char* name, int32_t value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_Boolean);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  OcrSettingValue& stored = valueByName_[SettingNames()[index]];
  stored.tag = OcrSettingValueType_Boolean;
  // The number is kept as passed, not reduced to 0 or 1; GetValue shows any nonzero value as True.
  stored.integer = value;
  return 1;
}

int32_t OcrSettingManager::GetStringValue(const char* name, char** value) {
  if (value) *value = nullptr;
  int32_t index = FindTyped(name, value, OcrSettingValueType_String);
  if (index < 0) return index;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The copy is made under the lock because SetStringValue frees the old text when it stores a new
  // one.
  return StringHelper_Duplicate(valueByName_[SettingNames()[index]].text, value);
}

int32_t OcrSettingManager::SetStringValue(const char* name, const char* value) {
  int32_t index = FindTyped(name, name, OcrSettingValueType_String);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  if (!value && !d.StringNullAllowed) return VK_ERR_OCR_SETTING_VALUE;
  // A maximum of -1 means no limit; otherwise the length is counted in bytes without the
  // terminator.
  if (value && d.StringMaximumLength != -1 && strlen(value) > static_cast<size_t>(d.StringMaximumLength))
    return VK_ERR_OCR_SETTING_VALUE;
  char* copy = nullptr;
  // An empty string leaves copy null, so it is stored just like a null value. Copying before the
  // old text is freed means that running out of memory keeps the previous value.
  if (value && *value && StringHelper_Duplicate(value, &copy) != 1) return VK_ERR_NO_MEMORY;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  OcrSettingValue& stored = valueByName_[SettingNames()[index]];
  // The tag shows that the union really holds a pointer before it is freed.
  if (stored.tag == OcrSettingValueType_String && stored.text) OCR_FREE(stored.text);
  stored.tag = OcrSettingValueType_String;
  stored.text = copy;
  return 1;
}

int32_t OcrSettingManager::GetValue(const char* name, char** value) {
  if (value) *value = nullptr;
  int32_t index = Find(name, value);
  if (index < 0) return index;
  const OcrSettingDescriptor& d = Descriptor(index);
  if (IsCategory(d.ValueType)) return VK_ERR_OCR_SETTING_TYPE;
  // Large enough for any finite double in %lf form: sign, 309 digits, point, six decimals and
  // terminator come to 318 bytes.
  char text[400];
  int32_t status = 1;
  switch (d.ValueType) {
    case OcrSettingValueType_Integer: {
      int32_t number = 0;
      status = GetIntegerValue(name, &number);
      snprintf(text, sizeof(text), "%d", number);
      break;
    }
    case OcrSettingValueType_Double: {
      double number = 0;
      status = GetDoubleValue(name, &number);
      // Six decimals are written, so 0.2 reads back as 0.200000.
      snprintf(text, sizeof(text), "%lf", number);
      break;
    }
    case OcrSettingValueType_Boolean: {
      int32_t flag = 0;
      status = GetBooleanValue(name, &flag);
      snprintf(text, sizeof(text), "%s", flag ? "True" : "False");
      break;
    }
    case OcrSettingValueType_Enum:
      return GetEnumValueAsString(name, value);
    // Categories were turned away above, which leaves strings for this branch.
    default:
      return GetStringValue(name, value);
  }
  if (status != 1) return status;
  return StringHelper_Duplicate(text, value);
}

int32_t OcrSettingManager::SetValue(const char* name, const char* value) {
  int32_t index = Find(name, name);
  if (index < 0) return index;
  switch (Descriptor(index).ValueType) {
    case OcrSettingValueType_Integer:
      if (!value) return VK_ERR_OCR_SETTING_VALUE;
      {
        // strtol stops at the first character that is not part of the number, so "12 KB" gives 12,
        // and text without a leading number gives 0. The result must fit an int32_t before the
        // cast, and SetIntegerValue then applies the row's own limits.
        long number = strtol(value, nullptr, 10);
        if (number < INT32_MIN || number > INT32_MAX) return VK_ERR_OCR_SETTING_VALUE;
        return SetIntegerValue(name, static_cast<int32_t>(number));
      }
    case OcrSettingValueType_Double:
      if (!value) return VK_ERR_OCR_SETTING_VALUE;
      return SetDoubleValue(name, strtod(value, nullptr));
    case OcrSettingValueType_Boolean:
      // Only "true", in any letter case, turns the setting on; null, "1" and "yes" all store 0.
      return SetBooleanValue(name, value && strcasecmp(value, "true") == 0);
    case OcrSettingValueType_Enum:
      return SetEnumValueAsString(name, value);
    case OcrSettingValueType_String:
      return SetStringValue(name, value);
    default:
      return VK_ERR_OCR_SETTING_TYPE;
  }
}

// Changes the live settings, so other readers of this manager see the overrides until the result
// goes to RestoreFormatSpeedOverrides. Null means nothing was changed: the optimisation is off, no
// override applies, or the record could not be allocated.
SavedFormatSpeedSettings* OcrSettingManager::ApplyFormatSpeedOverrides(int32_t format, bool pdfImageOverText) {
  int32_t optimized = 0, modifyProcessing = 0;
  if (GetBooleanValue("Recognition.AutoRecognizeManager.FormatSpeedOptimized", &optimized) != 1 || !optimized)
    return nullptr;
  GetBooleanValue("Recognition.ModifyProcessingImage", &modifyProcessing);
  bool strong = false, fonts = false, rotateOnly = false;
  if (format == 5) {
    strong = fonts = true;
  } else if (format == 1 && pdfImageOverText) {
    strong = rotateOnly = true;
  } else if (modifyProcessing) {
    // Any other format needs just ModifyProcessingImage switched on, so if it is on already there
    // is nothing to do.
    return nullptr;
  }
  // The parentheses zero the record, so a getter that fails leaves 0 in its slot.
  auto* saved = new (std::nothrow) SavedFormatSpeedSettings();
  if (!saved) return nullptr;
  // Each setting is read before its override, and all six are recorded even if only some change,
  // so Restore needs no knowledge of which case applied. For format 5, entries 1 to 4 are
  // overridden; for PDF with image over text, entries 0, 3 and 4.
  GetEnumValue(kOverriddenSettings[0], &saved->values[0]);
  if (rotateOnly) SetEnumValue(kOverriddenSettings[0], 2);
  GetBooleanValue(kOverriddenSettings[1], &saved->values[1]);
  if (fonts) SetBooleanValue(kOverriddenSettings[1], 0);
  GetEnumValue(kOverriddenSettings[2], &saved->values[2]);
  if (fonts) SetEnumValue(kOverriddenSettings[2], 0);
  GetBooleanValue(kOverriddenSettings[3], &saved->values[3]);
  if (strong) SetBooleanValue(kOverriddenSettings[3], 0);
  GetEnumValue(kOverriddenSettings[4], &saved->values[4]);
  // 273 is 256 + 16 + 1, three of the eight bits in the default 1495, and lies within the limit
  // that SetEnumValue checks.
  if (strong) SetEnumValue(kOverriddenSettings[4], 273);
  saved->values[5] = modifyProcessing;
  if (!modifyProcessing) SetBooleanValue(kOverriddenSettings[5], 1);
  return saved;
}

// Writes back all six values, so a change made to one of them since Apply is overwritten. The
// record is deleted here and must not be passed in twice; null does nothing.
void OcrSettingManager::RestoreFormatSpeedOverrides(SavedFormatSpeedSettings* saved) {
  if (!saved) return;
  SetEnumValue(kOverriddenSettings[0], saved->values[0]);
  SetBooleanValue(kOverriddenSettings[1], saved->values[1]);
  SetEnumValue(kOverriddenSettings[2], saved->values[2]);
  SetBooleanValue(kOverriddenSettings[3], saved->values[3]);
  SetEnumValue(kOverriddenSettings[4], saved->values[4]);
  SetBooleanValue(kOverriddenSettings[5], saved->values[5]);
  delete saved;
}

}  // namespace vkocr
