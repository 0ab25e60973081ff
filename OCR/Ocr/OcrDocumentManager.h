// The document manager of an engine: creates OCR documents and keeps the
// font names and the document-writer options that output documents use.
#ifndef VKOCR_OCRDOCUMENTMANAGER_H
#define VKOCR_OCRDOCUMENTMANAGER_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

class OcrEngine;
class OcrDocument;

enum { kFontSlotCount = 14, kFontSetCount = 5, kOptionsFormatCount = 15, kOptionsStorageBytes = 292 };

class OcrDocumentManager {
 public:
  explicit OcrDocumentManager(OcrEngine* engine) : engine_(engine) {}
  virtual ~OcrDocumentManager() { Shutdown(); }
  OcrDocumentManager(const OcrDocumentManager&) = delete;
  OcrDocumentManager& operator=(const OcrDocumentManager&) = delete;

  int32_t Startup();
  int32_t Shutdown();
  OcrEngine* Engine() const { return engine_; }

  int32_t CreateDocument(OcrDocument** document, int32_t flags, const char* fileName);
  int32_t GetFontName(int32_t language, int32_t slot, char* buffer, uint32_t size) const;
  int32_t SetFontName(int32_t language, int32_t slot, const char* name);
  // The 14 names of the language's set (language 0: the engine's primary one).
  const char* const* FontSet(int32_t language) const;
  int32_t GetFormatOptions(int32_t format, void* record) const;
  int32_t SetFormatOptions(int32_t format, const void* record);
  // The stored record of the format, or null.
  void* StoredOptions(int32_t format);

 private:
  static int32_t OptionsIndex(int32_t format);

  OcrEngine* engine_;
  char* fonts_[kFontSetCount][kFontSlotCount] = {};
  alignas(8) uint8_t options_[kOptionsFormatCount][kOptionsStorageBytes] = {};
  int32_t optionsReady_ = 0;
};

// The font set of a language: 0 default, 1 Japanese, 2 Chinese, 3 Korean, 4 Thai.
int32_t OcrDocumentManager_SetIndex(int32_t language);

}  // namespace vkocr

#endif
