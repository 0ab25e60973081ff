// Single-threaded work for the calling thread only: a page re-run in
// quarantine recognises and zones without threads, while other jobs of the
// same engine keep their settings.
#ifndef VKOCR_OCRTHREADING_H
#define VKOCR_OCRTHREADING_H

namespace vkocr {

bool OcrThread_SingleThreaded();

class OcrSingleThreadedScope {
 public:
  OcrSingleThreadedScope();
  ~OcrSingleThreadedScope();
  OcrSingleThreadedScope(const OcrSingleThreadedScope&) = delete;
  OcrSingleThreadedScope& operator=(const OcrSingleThreadedScope&) = delete;

 private:
  bool previous_;
};

}  // namespace vkocr

#endif
