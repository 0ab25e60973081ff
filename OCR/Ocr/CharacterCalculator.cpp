#include "CharacterCalculator.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrThreading.h"
#include "PageImage.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace vkocr {
namespace Internal {

int32_t CharacterCalculator::Init(OcrPage* page) {
  Release();
  if (!page || !page->Image()) return VK_ERR_INVALID_PARAMETER;
  const BITMAPHANDLE* bitmap = (page->Overlay().Flags & 1) ? &page->Overlay() : page->Image()->PageBitmap();
  int32_t xResolution = bitmap->XResolution, yResolution = bitmap->YResolution;
  if (xResolution <= 299 && yResolution <= 299 && page->Image()->MobilePrepared()) xResolution = yResolution = 300;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1 || !engine) return 1;
  engine_ = engine;
  // The transposed perspectives run the text along the bitmap's columns.
  const int32_t view = bitmap->ViewPerspective;
  resolution_ = (view >= 5 && view <= 8) ? yResolution : xResolution;
  fontSet_ = nullptr;
  if (OcrEngine* ocr = page->Engine())
    if (OcrDocumentManager* documents = ocr->GetDocumentManager()) fontSet_ = documents->FontSet(0);
  created_ = 1;
  return 1;
}

struct FontSetWarmUp::Worker {
  std::thread thread;
};

FontSetWarmUp::FontSetWarmUp(OcrPage* page) {
  OcrEngine* ocr = page ? page->Engine() : nullptr;
  if (!ocr || OcrThread_SingleThreaded()) return;
  // One thread asked for: no thread of its own either.
  int32_t maximum = 0;
  if (ocr->GetSettingManager()->GetIntegerValue("Recognition.Threading.MaximumThreads", &maximum) == 1 &&
      maximum == 1)
    return;
  OcrDocumentManager* documents = ocr->GetDocumentManager();
  const char* const* set = documents ? documents->FontSet(0) : nullptr;
  if (!set) return;
  // The four faces SelectFont picks from, copied: the set may change meanwhile.
  std::vector<std::string> faces;
  for (int slot = 0; slot < 4; ++slot) faces.emplace_back(set[slot] ? set[slot] : "");
  worker_ = new (std::nothrow) Worker;
  if (!worker_) return;
  try {
    worker_->thread = std::thread([faces] {
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1 || !engine) return;
      // Upright and roman, as most text is: a bold or italic face is looked
      // up when first measured, as before.
      for (const std::string& face : faces) {
        vkdrw::Font* font = nullptr;
        if (engine->CreateFont(&font, nullptr, face.c_str(), 0, 12.0) == 1 && font) engine->DisposeObject(font);
      }
      V_Drw_Destroy(engine);
    });
  } catch (const std::system_error&) {
  }  // the faces are then looked up when first measured
}

FontSetWarmUp::~FontSetWarmUp() {
  if (!worker_) return;
  if (worker_->thread.joinable()) worker_->thread.join();
  delete worker_;
}

int32_t CharacterCalculator::Release() {
  if (created_ || engine_) V_Drw_Destroy(engine_);
  engine_ = nullptr;
  created_ = 0;
  return 1;
}

int32_t CharacterCalculator::CreateFont(vkdrw::Font** font, const char* face, int32_t style, double emSize) {
  if (!engine_) return -1;
  return engine_->CreateFont(font, nullptr, face, static_cast<uint32_t>(style), emSize);
}

int32_t CharacterCalculator::ReleaseFont(vkdrw::Font* font) {
  if (font && engine_) return engine_->DisposeObject(font);
  return 1;
}

int32_t CharacterCalculator::MeasureString(const wchar_t* text, int32_t length, vkdrw::Font* font, double* width,
                                           double* height) {
  if (!engine_) return -1;
  double size[2] = {0, 0};
  static const wchar_t kEmpty[1] = {0};
  int32_t status = engine_->MeasureStringW(text ? text : kEmpty, text ? length : 0, font, size);
  if (status == 1) {
    if (width) *width = size[0];
    if (height) *height = size[1];
  }
  return status;
}

int32_t CharacterCalculator::GetCharacterWidth(vkdrw::Font* font, uint32_t code) {
  if (!engine_ || !font) return 0;
  vkdrw::AbcWidth abc = {0, 0, 0};
  if (font->GetCharABCWidths(engine_, code, code, &abc) != 1) return 0;
  return abc.b;
}

CharacterSizeCalculator::~CharacterSizeCalculator() {
  if (font_ && HasEngine()) calculator_->ReleaseFont(font_);
}

int32_t CharacterSizeCalculator::SelectFont(int32_t size, int32_t style, int32_t resolution) {
  if (!HasEngine()) return 1;
  if (font_ && size == size_ && style == style_) return 1;
  const char* const* set = calculator_->FontSet();
  // Proportional serif, proportional sans serif, fixed serif, fixed sans serif.
  const int32_t slot = (style & kMeasureProportional) ? ((style & kMeasureSerif) ? 0 : 1)
                                                      : ((style & kMeasureSerif) ? 2 : 3);
  const char* face = set && set[slot] ? set[slot] : "";
  return SelectFontByName(face, size, style, resolution);
}

int32_t CharacterSizeCalculator::SelectFontByName(const char* face, int32_t size, int32_t style, int32_t resolution) {
  if (!HasEngine()) return 1;
  if (!face) face = "";
  if (font_ && size == size_ && style == style_ && strcmp(face, faceName_) == 0) return 1;
  if (font_) calculator_->ReleaseFont(font_);
  font_ = nullptr;
  size_ = 0;
  style_ = 0;
  faceName_[0] = '\0';
  const int32_t pixels = MulDiv(size, resolution, 72);
  if (pixels <= 0) return VK_ERR_INVALID_PARAMETER;
  const double emSize = pixels * 72.0 / 96.0;
  vkdrw::Font* font = nullptr;
  int32_t status = calculator_->CreateFont(&font, face, style & 7, emSize);
  if (status != 1) return status;
  font_ = font;
  size_ = size;
  style_ = style;
  snprintf(faceName_, sizeof(faceName_), "%s", face);
  return 1;
}

namespace {
int32_t RoundHalfAway(double value) {
  return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}
}  // namespace

void CharacterSizeCalculator::MeasureText(const wchar_t* text, int32_t length, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  double dw = 0, dh = 0;
  if (HasEngine() && font_) {
    if (!text) length = 0;
    else if (length < 0) length = static_cast<int32_t>(wcslen(text));
    if (calculator_->MeasureString(text, length, font_, &dw, &dh) == 1 && std::isfinite(dw) && std::isfinite(dh) &&
        std::fabs(dw) < 2e9 && std::fabs(dh) < 2e9) {
      w = RoundHalfAway(dw);
      h = RoundHalfAway(dh);
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

int32_t CharacterSizeCalculator::GetCharacterWidth(uint32_t code) {
  if (!HasEngine()) return 0;
  return calculator_->GetCharacterWidth(font_, code);
}

int32_t CharacterSizeCalculator::MeasureCharacter(uint32_t code, int32_t size, int32_t style, int32_t fallback) {
  if (!HasEngine()) return fallback;
  if (SelectFont(size, style, calculator_->Resolution()) != 1 || !font_) return fallback;
  const wchar_t text[2] = {static_cast<wchar_t>(code), 0};
  int32_t width = 0, height = 0;
  MeasureText(text, 1, &width, &height);
  return width;
}

}  // namespace Internal

namespace {
struct CodeRange {
  uint16_t first, last;
};
const CodeRange kPunctuation[] = {
    {0x0000, 0x0000}, {0x0021, 0x0023}, {0x0025, 0x002A}, {0x002C, 0x002F}, {0x003A, 0x003B}, {0x003D, 0x003D},
    {0x003F, 0x0040}, {0x005B, 0x005D}, {0x005F, 0x005F}, {0x007B, 0x007B}, {0x007D, 0x007D}, {0x00A1, 0x00A1},
    {0x00AB, 0x00AB}, {0x00AD, 0x00AD}, {0x00B7, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF}, {0x0387, 0x0387},
    {0x055A, 0x055F}, {0x0589, 0x058A}, {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05C6, 0x05C6},
    {0x05F3, 0x05F4}, {0x060C, 0x060D}, {0x061B, 0x061B}, {0x061E, 0x061F}, {0x066A, 0x066D}, {0x06D4, 0x06D4},
    {0x0700, 0x070D}, {0x07F7, 0x07F9}, {0x0964, 0x0965}, {0x0970, 0x0970}, {0x0DF4, 0x0DF4}, {0x0E4F, 0x0E5B},
    {0x0F04, 0x0F12}, {0x0F3A, 0x0F3D}, {0x0F85, 0x0F85}, {0x0FD0, 0x0FD1}, {0x104A, 0x104F}, {0x10FB, 0x10FB},
    {0x1361, 0x1368}, {0x166D, 0x166E}, {0x169B, 0x169C}, {0x16EB, 0x16ED}, {0x1735, 0x1736}, {0x17D4, 0x17D6},
    {0x17D8, 0x17DA}, {0x1800, 0x180A}, {0x1944, 0x1945}, {0x19DE, 0x19DF}, {0x1A1E, 0x1A1F}, {0x1B5A, 0x1B60},
    {0x2010, 0x2027}, {0x2030, 0x2043}, {0x2045, 0x2051}, {0x2053, 0x205E}, {0x207D, 0x207E}, {0x208D, 0x208E},
    {0x2329, 0x232A}, {0x2768, 0x2775}, {0x27C5, 0x27C6}, {0x27E6, 0x27EB}, {0x2983, 0x2998}, {0x29D8, 0x29DB},
    {0x29FC, 0x29FD}, {0x2CF9, 0x2CFC}, {0x2CFE, 0x2CFF}, {0x2E00, 0x2E17}, {0x2E1C, 0x2E1D}, {0x3001, 0x3003},
    {0x3008, 0x3011}, {0x3014, 0x301F}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x30A0, 0x30A0}, {0x30FB, 0x30FB},
    {0xA874, 0xA877}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE61}, {0xFE63, 0xFE63},
    {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B}, {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F}, {0xFF1A, 0xFF1B},
    {0xFF1F, 0xFF20}, {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D}, {0xFF5F, 0xFF65},
};
}  // namespace

bool IsUnicodePunctuation(uint32_t code) {
  if (code > 0xFFFF) return false;
  size_t low = 0, high = sizeof(kPunctuation) / sizeof(kPunctuation[0]);
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (code < kPunctuation[mid].first) high = mid;
    else if (code > kPunctuation[mid].last) low = mid + 1;
    else return true;
  }
  return false;
}

}  // namespace vkocr
