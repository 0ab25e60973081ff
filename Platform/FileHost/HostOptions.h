// Option records and unit arithmetic the host hands out.
#pragma once

#include "vkfil.h"

namespace vkfil {

constexpr int32_t kDefaultRasterDpi = 150;
// A picture that stores no resolution is described and loaded at this one,
// so its information and its bitmap agree.
constexpr int32_t kDefaultPictureDpi = 96;

// Rasterize options of the calling thread (68-byte RenderSettings).
RenderSettings& ThreadRasterizeOptions();
// While it lives, the thread's rasterize options are a request's own, so a
// file a plug-in loads through the host for that request (a converted
// page's PDF, a book's chapter) renders at the request's resolution.
class ScopedRasterizeOptions {
 public:
  explicit ScopedRasterizeOptions(const RenderSettings& settings) : saved_(ThreadRasterizeOptions()) {
    ThreadRasterizeOptions() = settings;
  }
  ~ScopedRasterizeOptions() { ThreadRasterizeOptions() = saved_; }
  ScopedRasterizeOptions(const ScopedRasterizeOptions&) = delete;
  ScopedRasterizeOptions& operator=(const ScopedRasterizeOptions&) = delete;

 private:
  RenderSettings saved_;
};
// The status callback of the request a plug-in serves on this thread, so
// that files it asks the host for meanwhile (a book's chapters, a mail's
// body) answer the same stop.
StatusCallbackRecord*& ThreadCallerStatus();
class ScopedCallerStatus {
 public:
  explicit ScopedCallerStatus(StatusCallbackRecord* status) : saved_(ThreadCallerStatus()) {
    if (status) ThreadCallerStatus() = status;
  }
  ~ScopedCallerStatus() { ThreadCallerStatus() = saved_; }
  ScopedCallerStatus(const ScopedCallerStatus&) = delete;
  ScopedCallerStatus& operator=(const ScopedCallerStatus&) = delete;

 private:
  StatusCallbackRecord* saved_;
};
void DefaultLoadOptions(FilterLoadOptions& options);
// Text options the calling thread set, or null (the plug-in's defaults).
TxtLoadOptions* ThreadTextOptions();
// CSV styling the host hands the text plug-in: both fills "no fill"
// (zeroed options would paint every cell black).
void SeedCsvOptions(CsvOptions& options);
// Render flags word of the sheet plug-ins for the calling thread's sheet page mode.
uint32_t ThreadSheetRenderFlags();
// Slide-options flags (VK_SLIDES_*) of the calling thread's hidden-slides choice.
uint8_t ThreadSlideFlags();
// The calling thread's mail message (1-based; 0 the first): +868/+2080.
int32_t ThreadMailMessage();
double ConvertUnit(int32_t horizontal, int32_t fromDpi, int32_t fromUnit, int32_t toDpi, int32_t toUnit,
                   double value);

}  // namespace vkfil
