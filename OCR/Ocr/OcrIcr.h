// The outside handwriting (ICR) codec library, bound once per process, and
// the eight English handwriting models, each in a machine-learning engine
// of the kernel.
#ifndef VKOCR_OCRICR_H
#define VKOCR_OCRICR_H

#include <cstdint>

namespace vkocr {

class OcrEngine;

// 1, or -1875 when the codec library or one of its functions is missing
// (tried again on the next call).
int32_t Icr_BindCodec();

// Forwarders of the codec's functions; each binds first and answers -1875
// without the library.
int32_t Icr_SegmentWordInfo(void* a, void* b, void* c);
int32_t Icr_SegmentGetWordVectors(void* a, void* b);
int32_t Icr_SegmentWordFreeHandle(void* handle);
int32_t Icr_SegmentFreeWordVectors(void* vectors);
int32_t Icr_SegmentWordAreas(void* a, void* b, void* c);
int32_t Icr_SegmentFreeWordAreas(void* areas);

// Model part 1 to 8 ("VORK.icr.en.p<part>.bin" of the engine directories):
// 2 when no directory holds the file, else the kernel's status; on success
// the model and, for parts 2 to 8, its class count.
int32_t Icr_LoadModel(int32_t part, OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP1(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP2(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP3(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP4(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP5(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP6(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP7(OcrEngine* engine, void** model, void* unused, int32_t* classes);
int32_t Icr_LoadModelP8(OcrEngine* engine, void** model, void* unused, int32_t* classes);
void Icr_DestroyModel(void* model);

}  // namespace vkocr

#endif
