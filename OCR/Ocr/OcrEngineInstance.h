// Recognition-engine instances of one recognition run, made by the page,
// zone and job code, and the mapping of an instance's status word.
#ifndef VKOCR_OCRENGINEINSTANCE_H
#define VKOCR_OCRENGINEINSTANCE_H

#include <cstdint>

class PreProcInstance;

namespace vkocr {

class OcrEngine;

// 1 and an instance set up from the engine's recognition data (language 0)
// or from a language's own data file, or a status (the out pointer then
// stays null): VK_ERR_OCR_NO_LANGUAGE_DATA when the data cannot be set up.
// first is the digits flag, second the recognition mode (0 text, 1 MICR,
// 2 MRZ, 3 field data, 4 CMC7).
int32_t OcrEngine_CreateEngineInstance(OcrEngine* engine, PreProcInstance** instance, int32_t first, int32_t second,
                                       int32_t language, int32_t setupMode);
// 0, 1 and 10 are fine; 2 is out of memory; 20 is missing language data
// (when flag is set); anything else is an instance failure.
int32_t OcrEngine_MapInstanceStatus(const PreProcInstance* instance, int32_t flag);
// Frees an instance made by OcrEngine_CreateEngineInstance; null is ignored.
void OcrEngine_DestroyEngineInstance(PreProcInstance* instance);

}  // namespace vkocr

#endif
