// The language table and the engine's enabled languages.
#ifndef VKOCR_OCRLANGUAGEMANAGER_H
#define VKOCR_OCRLANGUAGEMANAGER_H

#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "vkocr.h"

namespace vkocr {

// Code of language id 0 ("none") to 47; null outside.
const char* OcrLanguage_Code(int32_t language);
// Copies the code of ids 1 to 47 into buffer (at least 8 bytes); others leave it unchanged.
void OcrLanguage_GetName(int32_t language, char* buffer);

class OcrLanguageManager {
 public:
  explicit OcrLanguageManager(OcrEngine* engine) : engine_(engine) {}
  virtual ~OcrLanguageManager() = default;

  int32_t IsLanguageSupported(int32_t language) const;
  int32_t GetSupportedLanguages(int32_t** languages, uint32_t* count) const;
  int32_t GetAdditionalLanguages(int32_t** languages, uint32_t* count) const;
  int32_t GetEnabledLanguages(int32_t** languages, uint32_t* count) const;
  int32_t EnableLanguages(const int32_t* languages, uint32_t count);
  // The manager's own list, not a copy.
  const int32_t* GetEnabledLanguageList(uint32_t* count) const;
  void Clear();

  // Languages 1 to 47 whose "VORK.%s.bin" the runtime-file callback or the
  // engine directories offer (supported) and the others (additional).
  int32_t ScanLanguageData(std::vector<int32_t>* supported, std::vector<int32_t>* additional) const;
  // At start-up: rescans, then English when supported, else the first
  // supported language, becomes the one enabled language; 0 when none.
  int32_t ChooseDefaultLanguage(int32_t* language);

  // The "languages" element of the settings file.
  int32_t WriteEnabledLanguages(pugi::xml_node languages) const;
  int32_t ReadEnabledLanguages(pugi::xml_node languages);

 private:
  OcrEngine* engine_;
  std::vector<int32_t> enabled_;
  std::vector<int32_t> supported_;
  std::vector<int32_t> additional_;
};

}  // namespace vkocr

#endif
