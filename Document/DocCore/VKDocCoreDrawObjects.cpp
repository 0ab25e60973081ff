// Pens, brushes, fonts and string formats of the recording engine.
#include "VKDocCoreDrawObjects.h"

#include <cstring>
#include <cwchar>

#include "VKDocCoreDrawPath.h"
#include "vkkrn_memory.h"

namespace {

// Gives the pen, brush, font and string format wrappers their lifetime, their unwrapping and their
// recorded form. A wrapper takes an inner object together with the engine that must dispose it,
// and its destructor hands the object back to that engine. When a call is forwarded, the DrawInner
// functions exchange a wrapper argument for its inner object. WriteToElement puts a wrapper's
// state under small integer keys, reading some values from the live inner object and others from
// fields kept beside it, and stops at the first setter that fails.
DocCoreColor ColorFromWord(uint32_t word) {
  DocCoreColor c;
  static_assert(sizeof(c) == sizeof(word), "colour is four bytes");
  // The bytes are copied in memory order, so on a little-endian machine 0xFF102030 fills the
  // struct as 30 20 10 FF.
  std::memcpy(&c, &word, sizeof c);
  return c;
}

}  // namespace

CVKDocCoreDisposable::CVKDocCoreDisposable(vkdrw::Disposable* inner, vkdrw::Engine* innerEngine)
    : inner_(inner), innerEngine_(innerEngine) {
  // Inside a derived wrapper this is the address of the base part; the destructor passes the same
  // address, so the two entries match.
  V_ResourceAdd(VK_RESOURCE_OBJECT, this, __LINE__, "VKDocCoreDrawEngine");
}

CVKDocCoreDisposable::~CVKDocCoreDisposable() {
  // The engine has to outlive the wrapper. Without an engine the inner object is left alone.
  if (inner_ && innerEngine_) innerEngine_->DisposeObject(inner_);
  V_ResourceRemove(VK_RESOURCE_OBJECT, this, __LINE__, "VKDocCoreDrawEngine");
}

vkdrw::Pen* DrawInnerPen(vkdrw::Pen* pen) {
  auto* w = dynamic_cast<CVKDocCorePen*>(pen);
  return w ? w->InnerAs<vkdrw::Pen>() : nullptr;
}
vkdrw::Font* DrawInnerFont(vkdrw::Font* font) {
  auto* w = dynamic_cast<CVKDocCoreFont*>(font);
  return w ? w->InnerAs<vkdrw::Font>() : nullptr;
}
vkdrw::StringFormat* DrawInnerFormat(vkdrw::StringFormat* format) {
  auto* w = dynamic_cast<CVKDocCoreStringFormat*>(format);
  return w ? w->InnerAs<vkdrw::StringFormat>() : nullptr;
}
vkdrw::GraphicsPath* DrawInnerPath(vkdrw::GraphicsPath* path) {
  auto* w = dynamic_cast<CVKDocCoreGraphicsPath*>(path);
  return w ? w->InnerAs<vkdrw::GraphicsPath>() : nullptr;
}
vkdrw::Engine* DrawInnerEngine(vkdrw::Engine* engine) {
  // The cast goes to the common wrapper base, not to an engine class, so an engine wrapper of
  // whatever class is recognised as long as it derives from that base.
  auto* w = dynamic_cast<CVKDocCoreDisposable*>(engine);
  return w ? w->InnerAs<vkdrw::Engine>() : nullptr;
}

// ---- pen ----

int32_t CVKDocCorePen::SetDashPattern(const double* pattern, int32_t count) {
  if (!pattern) return VK_ERR_INVALID_PARAMETER;
  // The old pattern goes first, so running out of memory cannot leave a stale one to be recorded.
  dashPattern_.reset();
  dashPattern_ = VkNewShared<std::vector<double>>(VK_SRC);
  if (!dashPattern_) return VK_ERR_NO_MEMORY;
  try {
    // A count of zero or less keeps an empty vector, and the inner pen still gets the call.
    if (count > 0) dashPattern_->assign(pattern, pattern + count);
  } catch (...) {
    dashPattern_->clear();
    return VK_ERR_NO_MEMORY;
  }
  return P()->SetDashPattern(pattern, count);
}

int CVKDocCorePen::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  CVKDocCoreElement& e = *element;
  VK_TRY(e.SetUINT32(DrawKey(27), 1));
  VK_TRY(e.SetCOLOR(DrawKey(28), ColorFromWord(GetColor())));
  VK_TRY(e.SetDOUBLE(DrawKey(29), GetWidth()));
  int32_t dash = GetDashStyle();
  VK_TRY(e.SetUINT32(DrawKey(30), static_cast<uint32_t>(dash)));
  VK_TRY(e.SetUINT32(DrawKey(31), static_cast<uint32_t>(Slot13())));
  VK_TRY(e.SetUINT32(DrawKey(32), static_cast<uint32_t>(Slot11())));
  // The pattern matters to a custom dash alone; for other styles key 33 stays absent even if a
  // pattern was set earlier.
  if (dash == vkdrw::DashCustom && dashPattern_) {
    // The length is in bytes: a pattern of 3 values is written as 24.
    VK_TRY(e.SetBLOB(DrawKey(33), dashPattern_->data(), static_cast<int32_t>(dashPattern_->size() * sizeof(double))));
  }
  return VK_SUCCESS;
}

// ---- brushes ----

int CVKDocCoreSolidBrush::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  // Key 34 tells the brush kinds apart: 1 here, 2 for hatch, 3 to 5 for gradients.
  VK_TRY(element->SetUINT32(DrawKey(34), 1));
  return element->SetCOLOR(DrawKey(35), ColorFromWord(InnerAs<vkdrw::SolidBrush>()->GetColor()));
}

int CVKDocCoreHatchBrush::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  VK_TRY(element->SetUINT32(DrawKey(34), 2));
  VK_TRY(element->SetUINT32(DrawKey(36), static_cast<uint32_t>(hatchStyle)));
  VK_TRY(element->SetCOLOR(DrawKey(37), foreColor));
  return element->SetCOLOR(DrawKey(38), backColor);
}

int CVKDocCoreLinearGradientBrush::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  CVKDocCoreElement& e = *element;
  VK_TRY(e.SetUINT32(DrawKey(34), static_cast<uint32_t>(kind)));
  switch (kind) {
    case 3:
      // The address of x stands for the whole point, which relies on x and y lying next to each
      // other as doubles.
      VK_TRY(e.SetPOINTD(DrawKey(40), &start.x));
      VK_TRY(e.SetPOINTD(DrawKey(41), &end.x));
      VK_TRY(e.SetCOLOR(DrawKey(42), startColor));
      return e.SetCOLOR(DrawKey(43), endColor);
    case 4:
      VK_TRY(e.SetRECTD(DrawKey(39), &rect.x));
      VK_TRY(e.SetCOLOR(DrawKey(42), startColor));
      VK_TRY(e.SetCOLOR(DrawKey(43), endColor));
      return e.SetDOUBLE(DrawKey(44), angle);
    case 5: {
      VK_TRY(e.SetPOINTD(DrawKey(40), &start.x));
      VK_TRY(e.SetPOINTD(DrawKey(41), &end.x));
      // The colour count sizes both blobs, so stopPositions must hold at least as many entries.
      // Three stops give 12 bytes of colours and 24 of positions.
      size_t n = stopColors ? stopColors->size() : 0;
      VK_TRY(e.SetBLOB(DrawKey(46), n ? stopColors->data() : nullptr, static_cast<int32_t>(n * 4)));
      return e.SetBLOB(DrawKey(45), n ? stopPositions->data() : nullptr, static_cast<int32_t>(n * 8));
    }
    default:
      // An unset kind of 0 lands here with just key 34 written.
      return VK_SUCCESS;
  }
}

// ---- font and string format ----

int32_t CVKDocCoreFont::HasFamilyNameW(const wchar_t* family) {
  if (!family) return 0;
  wchar_t buffer[1024] = {};
  // A failed lookup counts as no match, so callers get 0 or 1 and no error code.
  if (GetFamilyNameW(buffer, 1024) != 1) return 0;
  return std::wcscmp(buffer, family) == 0 ? 1 : 0;
}

int32_t CVKDocCoreFont::HasFamilyName(const char* family) {
  if (!family) return 0;
  char buffer[1024] = {};
  if (GetFamilyName(buffer, 1024) != 1) return 0;
  return std::strcmp(buffer, family) == 0 ? 1 : 0;
}

int CVKDocCoreFont::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  VK_TRY(element->SetUINT32(DrawKey(47), 1));
  VK_TRY(element->SetSTRING(DrawKey(48), familyName));
  VK_TRY(element->SetDOUBLE(DrawKey(49), emSize));
  return element->SetUINT32(DrawKey(50), style);
}

int CVKDocCoreStringFormat::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  VK_TRY(element->SetUINT32(DrawKey(51), 1));
  VK_TRY(element->SetUINT32(DrawKey(52), static_cast<uint32_t>(Slot5())));
  VK_TRY(element->SetUINT32(DrawKey(53), static_cast<uint32_t>(Slot7())));
  return element->SetUINT32(DrawKey(54), static_cast<uint32_t>(Slot9()));
}
