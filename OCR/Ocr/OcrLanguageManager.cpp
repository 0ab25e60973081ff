#include "OcrLanguageManager.h"

#include <strings.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <string>

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "StringHelper.h"

namespace vkocr {

namespace {

const char* const kCodes[OCR_LANGUAGE_COUNT] = {
    "none", "en", "es", "fr", "de", "it", "bg", "ca", "cs", "da", "el", "fi", "hu", "id", "lt", "lv",
    "nl",   "no", "pl", "pt", "ro", "ru", "sk", "sl", "sr", "sv", "tr", "uk", "vi", "ja", "ko", "zh-Hans",
    "zh-Hant", "af", "az", "be", "et", "eu", "gl", "hr", "is", "mk", "mt", "ms", "sq", "sw", "th", "te"};

int32_t CopyOut(const std::vector<int32_t>& list, int32_t** languages, uint32_t* count) {
  *languages = nullptr;
  *count = 0;
  if (list.empty()) return 1;
  auto* copy = static_cast<int32_t*>(OCR_ALLOC(list.size(), sizeof(int32_t)));
  if (!copy) return VK_ERR_NO_MEMORY;
  memcpy(copy, list.data(), list.size() * sizeof(int32_t));
  *languages = copy;
  *count = static_cast<uint32_t>(list.size());
  return 1;
}

}  // namespace

const char* OcrLanguage_Code(int32_t language) {
  return language >= 0 && language < OCR_LANGUAGE_COUNT ? kCodes[language] : nullptr;
}

void OcrLanguage_GetName(int32_t language, char* buffer) {
  if (buffer && language >= 1 && language < OCR_LANGUAGE_COUNT) strcpy(buffer, kCodes[language]);
}

namespace {

bool Contains(const std::vector<int32_t>& list, int32_t language) {
  return std::find(list.begin(), list.end(), language) != list.end();
}

bool IsAsianLanguage(int32_t language) { return language >= 29 && language <= 32; }

}  // namespace

int32_t OcrLanguageManager::IsLanguageSupported(int32_t language) const {
  if (!engine_ || language == 0) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  return Contains(supported_, language) ? 1 : 0;
}

int32_t OcrLanguageManager::GetSupportedLanguages(int32_t** languages, uint32_t* count) const {
  if (!languages || !count || !engine_) return VK_ERR_INVALID_PARAMETER;
  *languages = nullptr;
  *count = 0;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  return CopyOut(supported_, languages, count);
}

int32_t OcrLanguageManager::GetAdditionalLanguages(int32_t** languages, uint32_t* count) const {
  if (!languages || !count || !engine_) return VK_ERR_INVALID_PARAMETER;
  *languages = nullptr;
  *count = 0;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  return CopyOut(additional_, languages, count);
}

int32_t OcrLanguageManager::GetEnabledLanguages(int32_t** languages, uint32_t* count) const {
  if (!languages || !count || !engine_) return VK_ERR_INVALID_PARAMETER;
  *languages = nullptr;
  *count = 0;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  return CopyOut(enabled_, languages, count);
}

int32_t OcrLanguageManager::ScanLanguageData(std::vector<int32_t>* supported,
                                             std::vector<int32_t>* additional) const {
  supported->clear();
  additional->clear();
  OcrRuntimeFileCallback callback = nullptr;
  void* user = nullptr;
  engine_->GetRuntimeFileCallback(&callback, &user);
  for (int32_t id = 1; id < OCR_LANGUAGE_COUNT; ++id) {
    char name[64];
    snprintf(name, sizeof(name), "VORK.%s.bin", kCodes[id]);
    bool found = false;
    if (callback) {
      OcrRuntimeFileRecord record;
      memset(&record, 0, sizeof(record));
      record.uStructSize = sizeof(record);
      record.FileName = name;
      record.Mode = 0;
      found = callback(engine_, &record, user) == 1;
    } else {
      std::string path;
      found = OcrEngine_FindFileInDirectories(engine_->GetDirectoryList(), name, &path) == 1;
    }
    (found ? supported : additional)->push_back(id);
  }
  return 1;
}

int32_t OcrLanguageManager::ChooseDefaultLanguage(int32_t* language) {
  *language = 0;
  std::vector<int32_t> supported, additional;
  int32_t status = ScanLanguageData(&supported, &additional);
  if (status != 1) {
    Clear();
    return status;
  }
  supported_.swap(supported);
  additional_.swap(additional);
  enabled_.clear();
  if (supported_.empty()) return 1;
  *language = Contains(supported_, 1) ? 1 : supported_.front();
  enabled_.push_back(*language);
  return 1;
}

int32_t OcrLanguageManager::EnableLanguages(const int32_t* languages, uint32_t count) {
  if (!engine_ || !languages || count == 0 || count > OCR_LANGUAGE_COUNT) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  for (uint32_t i = 0; i < count; ++i)
    if (languages[i] < 1 || languages[i] >= OCR_LANGUAGE_COUNT) return VK_ERR_INVALID_PARAMETER;
  uint32_t asian = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (IsAsianLanguage(languages[i])) ++asian;
  if (asian >= 2) return VK_ERR_OCR_CJK_MIX;
  std::vector<int32_t> list;
  for (uint32_t i = 0; i < count; ++i)
    if (!Contains(list, languages[i])) list.push_back(languages[i]);

  bool allSupported = true;
  for (int32_t id : list) {
    if (Contains(supported_, id)) continue;
    allSupported = false;
    if (!Contains(additional_, id)) return VK_ERR_OCR_LANGUAGE;
    // The data may have been copied into the engine directory since start-up.
    std::vector<int32_t> supported, additional;
    if (ScanLanguageData(&supported, &additional) != 1) return VK_ERR_OCR_NO_LANGUAGE_DATA;
    for (int32_t wanted : list)
      if (!Contains(supported, wanted)) return VK_ERR_OCR_NO_LANGUAGE_DATA;
    supported_.swap(supported);
    additional_.swap(additional);
    break;
  }
  if (allSupported && list == enabled_) return 1;
  status = engine_->LoadLanguageData(list.front());
  if (status != 1) return status;
  enabled_.swap(list);
  int32_t maximum = 0;
  status = engine_->GetSettingManager()->GetIntegerValue("SpellChecker.MaximumDictionaries", &maximum);
  if (status != 1) return status;
  return engine_->GetSpellCheckManager()->CreateSpellCheckers(maximum, false);
}

const int32_t* OcrLanguageManager::GetEnabledLanguageList(uint32_t* count) const {
  if (count) *count = static_cast<uint32_t>(enabled_.size());
  return enabled_.empty() ? nullptr : enabled_.data();
}

void OcrLanguageManager::Clear() {
  enabled_.clear();
  supported_.clear();
  additional_.clear();
  if (engine_) engine_->SetPrimaryLanguage(0);
}

int32_t OcrLanguageManager::WriteEnabledLanguages(pugi::xml_node languages) const {
  if (enabled_.empty()) return 1;
  std::string codes;
  for (int32_t id : enabled_) {
    std::string next = codes.empty() ? kCodes[id] : std::string(", ") + kCodes[id];
    if (codes.size() + next.size() > 1023) break;
    codes += next;
  }
  pugi::xml_node values = languages.append_child("values");
  if (!values) return VK_ERR_FILE_WRITE;
  pugi::xml_node value = values.append_child("value");
  if (!value || !value.append_attribute("enabled_languages").set_value(codes.c_str())) return VK_ERR_FILE_WRITE;
  return 1;
}

int32_t OcrLanguageManager::ReadEnabledLanguages(pugi::xml_node languages) {
  const char* text = languages.child("values").child("value").attribute("enabled_languages").value();
  if (!text || !*text) return 1;
  std::vector<int32_t> list;
  std::string items(text);
  size_t start = 0;
  for (;;) {
    size_t comma = items.find(',', start);
    std::string item = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const char* code = StringHelper_Trim(&item[0], true, true);
    int32_t id = 0;
    for (int32_t i = 1; i < OCR_LANGUAGE_COUNT && *code; ++i)
      if (strcasecmp(code, kCodes[i]) == 0) {
        id = i;
        break;
      }
    if (id != 0 && IsLanguageSupported(id) == 1 && list.size() < OCR_LANGUAGE_COUNT) list.push_back(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (list.empty()) return 1;
  return EnableLanguages(list.data(), static_cast<uint32_t>(list.size()));
}

}  // namespace vkocr
