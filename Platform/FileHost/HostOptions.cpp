#include "HostOptions.h"

#include <cstring>

#include "vkstatus.h"

namespace vkfil {

static RenderSettings DefaultRasterize() {
  RenderSettings s;
  std::memset(&s, 0, sizeof s);
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = kDefaultRasterDpi;
  s.YResolution = kDefaultRasterDpi;
  return s;
}

StatusCallbackRecord*& ThreadCallerStatus() {
  thread_local StatusCallbackRecord* status = nullptr;
  return status;
}

RenderSettings& ThreadRasterizeOptions() {
  // Pages rasterised on one thread must not see another thread's choice.
  thread_local RenderSettings settings = DefaultRasterize();
  return settings;
}

namespace {
struct TextOptionsCopy {
  bool set = false;
  alignas(8) uint8_t bytes[VK_TXTOPTIONS_SIZE] = {};
};
TextOptionsCopy& ThreadTextCopy() {
  thread_local TextOptionsCopy copy;
  return copy;
}
}  // namespace

TxtLoadOptions* ThreadTextOptions() {
  TextOptionsCopy& copy = ThreadTextCopy();
  return copy.set ? reinterpret_cast<TxtLoadOptions*>(copy.bytes) : nullptr;
}

void SeedCsvOptions(CsvOptions& options) {
  std::memset(&options, 0, sizeof options);
  const uint32_t noFill = 0xFFFFFF;
  std::memcpy(options.Bytes + 108, &noFill, 4);
  std::memcpy(options.Bytes + 112, &noFill, 4);
}

// Sheets print as their page set-up cuts them unless a caller asks for more:
// a whole sheet of a large used range is one huge picture.
static int32_t& ThreadSheetPageMode() {
  thread_local int32_t mode = VK_SHEET_PAGES_PRINTED;
  return mode;
}

// Bits of the sheet plug-ins' render flags word: 0x1 paginate, 0x2 breaks at
// rows and columns rather than a uniform grid, 0x80 each sheet's own paper.
uint32_t ThreadSheetRenderFlags() {
  switch (ThreadSheetPageMode()) {
    case VK_SHEET_PAGES_PRINTED: return 0x1u | 0x2u | 0x80u;
    case VK_SHEET_PAGES_PRINTABLE: return 0x80u;
    default: return 0;
  }
}

static int32_t& ThreadHiddenSlides() {
  thread_local int32_t include = 0;
  return include;
}

uint8_t ThreadSlideFlags() { return ThreadHiddenSlides() ? VK_SLIDES_INCLUDE_HIDDEN : 0; }

static int32_t& ThreadMailMessageSetting() {
  thread_local int32_t number = 0;
  return number;
}

int32_t ThreadMailMessage() { return ThreadMailMessageSetting(); }

void DefaultLoadOptions(FilterLoadOptions& options) {
  std::memset(&options, 0, sizeof options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
}

double ConvertUnit(int32_t, int32_t fromDpi, int32_t fromUnit, int32_t toDpi, int32_t toUnit, double value) {
  if (fromUnit == toUnit && (fromUnit != 0 || fromDpi == toDpi)) return value;
  if (fromDpi <= 0) fromDpi = 96;
  if (toDpi <= 0) toDpi = 96;
  double inches = value;
  switch (fromUnit) {
    case 0: inches = value / fromDpi; break;
    case 2: inches = value / 25.4; break;
    default: break;
  }
  switch (toUnit) {
    case 0: return inches * toDpi;
    case 2: return inches * 25.4;
    default: return inches;
  }
}

}  // namespace vkfil

using vkfil::ConvertUnit;

VK_API(double) V_ConvertUnit(int32_t horizontal, int32_t fromDpi, int32_t fromUnit, int32_t toDpi, int32_t toUnit,
                             double value) {
  return ConvertUnit(horizontal, fromDpi, fromUnit, toDpi, toUnit, value);
}

VK_API(int) V_NormalisePageSettings(int32_t unit, void* settingsBlock, int32_t, double width, double height) {
  if (!settingsBlock) return VK_ERR_INVALID_PARAMETER;
  auto* s = static_cast<RenderSettings*>(settingsBlock);
  const int32_t from = s->Unit;
  const int32_t xdpi = s->XResolution > 0 ? s->XResolution : 96;
  const int32_t ydpi = s->YResolution > 0 ? s->YResolution : 96;
  s->PageWidth = s->PageWidth > 0 ? ConvertUnit(1, xdpi, from, xdpi, 1, s->PageWidth)
                                  : ConvertUnit(1, xdpi, unit, xdpi, 1, width);
  s->PageHeight = s->PageHeight > 0 ? ConvertUnit(0, ydpi, from, ydpi, 1, s->PageHeight)
                                    : ConvertUnit(0, ydpi, unit, ydpi, 1, height);
  s->LeftMargin = ConvertUnit(1, xdpi, from, xdpi, 1, s->LeftMargin);
  s->RightMargin = ConvertUnit(1, xdpi, from, xdpi, 1, s->RightMargin);
  s->TopMargin = ConvertUnit(0, ydpi, from, ydpi, 1, s->TopMargin);
  s->BottomMargin = ConvertUnit(0, ydpi, from, ydpi, 1, s->BottomMargin);
  s->Unit = 1;
  return VK_SUCCESS;
}

VK_API(int) V_GetDefaultLoadFileOption(FilterLoadOptions* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  vkfil::DefaultLoadOptions(*options);
  return VK_SUCCESS;
}

VK_API(int) V_GetRasterizeDocOptions(RenderSettings* settings) {
  if (!settings) return VK_ERR_INVALID_PARAMETER;
  if (settings->uStructSize != VK_RENDERSETTINGS_SIZE) return VK_ERR_RECORD_SIZE;
  *settings = vkfil::ThreadRasterizeOptions();
  return VK_SUCCESS;
}

VK_API(int) V_SetRasterizeDocOptions(const RenderSettings* settings) {
  if (!settings) return VK_ERR_INVALID_PARAMETER;
  if (settings->uStructSize != VK_RENDERSETTINGS_SIZE) return VK_ERR_RECORD_SIZE;
  if (settings->XResolution < 0 || settings->YResolution < 0 || settings->XResolution > 10000 ||
      settings->YResolution > 10000)
    return VK_ERR_INVALID_PARAMETER;
  vkfil::ThreadRasterizeOptions() = *settings;
  return VK_SUCCESS;
}

VK_API(int) V_SetTextLoadOptions(const TxtLoadOptions* options) {
  vkfil::TextOptionsCopy& copy = vkfil::ThreadTextCopy();
  if (!options) {
    copy.set = false;
    return VK_SUCCESS;
  }
  uint32_t size = 0;
  std::memcpy(&size, options, 4);
  if (size != VK_TXTOPTIONS_SIZE) return VK_ERR_RECORD_SIZE;
  std::memcpy(copy.bytes, options, VK_TXTOPTIONS_SIZE);
  copy.set = true;
  return VK_SUCCESS;
}

VK_API(int) V_SetSheetPageMode(int32_t mode) {
  if (mode < VK_SHEET_PAGES_WHOLE || mode > VK_SHEET_PAGES_PRINTED) return VK_ERR_INVALID_PARAMETER;
  vkfil::ThreadSheetPageMode() = mode;
  return VK_SUCCESS;
}

VK_API(int) V_GetSheetPageMode(int32_t* mode) {
  if (!mode) return VK_ERR_INVALID_PARAMETER;
  *mode = vkfil::ThreadSheetPageMode();
  return VK_SUCCESS;
}

VK_API(int) V_SetHiddenSlides(int32_t include) {
  if (include != 0 && include != 1) return VK_ERR_INVALID_PARAMETER;
  vkfil::ThreadHiddenSlides() = include;
  return VK_SUCCESS;
}

VK_API(int) V_SetMailMessage(int32_t number) {
  if (number < 0) return VK_ERR_INVALID_PARAMETER;
  vkfil::ThreadMailMessageSetting() = number;
  return VK_SUCCESS;
}

VK_API(int) V_GetMailMessage(int32_t* number) {
  if (!number) return VK_ERR_INVALID_PARAMETER;
  *number = vkfil::ThreadMailMessageSetting();
  return VK_SUCCESS;
}

VK_API(int) V_GetHiddenSlides(int32_t* include) {
  if (!include) return VK_ERR_INVALID_PARAMETER;
  *include = vkfil::ThreadHiddenSlides();
  return VK_SUCCESS;
}

VK_API(void) V_InitFileInfo(FilterFileInfo* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->uStructSize = VK_FILEINFO_SIZE;
}

VK_API(void) V_InitLoadOptions(FilterLoadOptions* options) {
  if (options) vkfil::DefaultLoadOptions(*options);
}

static VK_JBIG2OPTIONS DefaultJbig2() {
  VK_JBIG2OPTIONS o;
  std::memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  static const int8_t kAt[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  std::memcpy(o.GenericAt, kAt, 8);
  std::memcpy(o.RefinementAt, kAt, 8);
  o.Value21 = 4096;
  o.Value74 = 270;
  return o;
}

static VK_JBIG2OPTIONS& ThreadJbig2() {
  thread_local VK_JBIG2OPTIONS options = DefaultJbig2();
  return options;
}

VK_API(int) V_GetJBIG2Options(VK_JBIG2OPTIONS* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(VK_JBIG2OPTIONS)) return VK_ERR_RECORD_SIZE;
  *options = ThreadJbig2();
  return VK_SUCCESS;
}

VK_API(int) V_SetJBIG2Options(const VK_JBIG2OPTIONS* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(VK_JBIG2OPTIONS)) return VK_ERR_RECORD_SIZE;
  ThreadJbig2() = *options;
  return VK_SUCCESS;
}
