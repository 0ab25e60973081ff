// Picture effects of a blip (lum, grayscl, biLevel, duotone, clrChange),
// the duotone recolouring, and the crop rectangle of a srcRect.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OfficeDrawingML.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

// A missing attribute reads as 0. Limiting the value to the int range keeps the sums that callers
// form with it far from overflow.
int64_t EffectsInt(pugi::xml_node element, const char* name) {
  const long long v = std::strtoll(element.attribute(name).value(), nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
}

// Holds lum values within -1000 to 1000, the scale handed to V_ContBrightIntBitmap.
int32_t EffectsClamp(int64_t v) { return static_cast<int32_t>(v > 1000 ? 1000 : v < -1000 ? -1000 : v); }

}  // namespace

// Turns lum percentages, where 100000 is 100%, into steps of a thousand. It returns false and
// leaves both outputs untouched when neither attribute exists, so the caller skips the adjustment.
bool PptxView_LumValues(pugi::xml_node lum, int32_t* contrast, int32_t* brightness) {
  const bool hasBright = lum.attribute("bright"), hasContrast = lum.attribute("contrast");
  if (!hasBright && !hasContrast) return false;
  // 20000 gives 120000 / 100 - 1000 = 200, and -50000 gives -500. Adding 100000 before the
  // division makes small negative values round down: -150 ends at -2, not -1.
  const int64_t c = hasContrast ? (EffectsInt(lum, "contrast") + 100000) / 100 - 1000 : 0;
  const int64_t b = hasBright ? (EffectsInt(lum, "bright") + 100000) / 100 - 1000 : 0;
  *contrast = EffectsClamp(c);
  *brightness = EffectsClamp(b);
  return true;
}

// Replaces one colour by another through a region: select the pixels of the clrFrom colour, fill
// them, set their alpha, drop the region. A missing colour or an empty bitmap changes nothing.
int PptxView_ApplyColorChange(PptxView* view, BITMAPHANDLE* bitmap, pugi::xml_node change) {
  const pugi::xml_node from = change.child("a:clrFrom"), to = change.child("a:clrTo");
  if (!from || !to) return VK_SUCCESS;
  if (!bitmap || !(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  const uint32_t f = PptxView_ShadowColor(view, from), t = PptxView_ShadowColor(view, to);
  const pugi::xml_attribute useAttr = change.attribute("useA");
  // An absent useA counts as true, so the alpha of clrTo is applied by default.
  const bool useA = !useAttr || Pptx_IsTrue(useAttr.value());
  int status = V_SetBitmapRgnColor(bitmap, f & 0x00FFFFFFu, 1);
  if (status != VK_SUCCESS) return status;
  status = V_FillBitmap(bitmap, t & 0x00FFFFFFu);
  if (status == VK_SUCCESS && useA) {
    // Alpha values need a 32-bit bitmap, so shallower ones are converted first.
    if (bitmap->BitsPerPixel < 32)
      status = V_ColorResBitmap(bitmap, nullptr, sizeof *bitmap, 32, VK_CRF_BYTEORDERBGR, nullptr, nullptr, 0);
    if (status == VK_SUCCESS) status = V_SetBitmapAlphaValues(bitmap, t >> 24);
  }
  // Runs whether the steps above succeeded or not; a region left behind would confine later
  // operations on the bitmap to it.
  V_FreeBitmapRgn(bitmap);
  return status;
}

// Applies the effects in the order of this code, not in the order of the XML elements. Each works
// on the result of the one before, so clrChange compares its source colour with pixels the others
// have already altered.
int PptxView_ApplyPictureEffects(pugi::xml_node picture, BITMAPHANDLE* bitmap, PptxView* view) {
  const pugi::xml_node blip = Xml_ChildByLocalName(Xml_ChildByLocalName(picture, "blipFill"), "blip");
  if (!bitmap || !(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  int32_t contrast = 0, brightness = 0;
  if (PptxView_LumValues(Xml_ChildByLocalName(blip, "lum"), &contrast, &brightness)) {
    status = V_ContBrightIntBitmap(bitmap, contrast, brightness, 0, 0);
    if (status < 0) return status;
  }
  if (Xml_ChildByLocalName(blip, "grayscl")) {
    status = V_GrayScaleBitmap(bitmap, 8);
    if (status < 0) return status;
  }
  if (Xml_ChildByLocalName(blip, "biLevel")) {
    status = V_AutoBinaryBitmap(bitmap, 0);
    if (status < 0) return status;
  }
  if (const pugi::xml_node duotone = Xml_ChildByLocalName(blip, "duotone")) {
    uint32_t colors[2] = {0, 0};
    int32_t count = 0;
    for (pugi::xml_node c = duotone.first_child(); c; c = c.next_sibling()) {
      if (!OfficeDrawingML_IsColorNode(c)) continue;
      // The first colour fills slot 0 and each later one overwrites slot 1, so a list of three
      // uses the first and the last.
      colors[count == 0 ? 0 : 1] = PptxView_ColorOfElement(view, c);
      ++count;
    }
    // One colour alone can't form a duotone and is ignored.
    if (count >= 2) {
      status = PptxView_RecolorBitmap(bitmap, colors[0], colors[1]);
      if (status != VK_SUCCESS) return status;
    }
  }
  if (const pugi::xml_node change = Xml_ChildByLocalName(blip, "clrChange"))
    status = PptxView_ApplyColorChange(view, bitmap, change);
  return status;
}

// Converts the insets of srcRect into a pixel rectangle; false means nothing is left. Bottom-up
// images count rows from the bottom: with height 400, t 0.25 and b 0.125, 250 rows remain and top
// is 400 - 100 - 250 = 50, while a top-down image gets 100.
bool PptxView_CropRect(pugi::xml_node srcRect, int32_t width, int32_t height, int32_t bottomUp, int32_t* left,
                       int32_t* top, int32_t* cropWidth, int32_t* cropHeight) {
  // Negative insets reach outside the image: clamped to its edge.
  auto inset = [&](const char* name) {
    const pugi::xml_attribute a = srcRect.attribute(name);
    const double v = a ? Pptx_ParseNumber(a.value()) : 0;
    // Insets are fractions held to 0 through 1; a missing, negative or non-finite one counts as 0.
    return std::isfinite(v) && v > 0 ? (v > 1 ? 1.0 : v) : 0.0;
  };
  const double l = inset("l"), r = inset("r"), t = inset("t"), b = inset("b");
  const double w = (1 - (r + l)) * width, h = (1 - (b + t)) * height;
  // Insets that meet or overlap leave less than one pixel and fail here, before any output is
  // written. The negated form would also catch NaN.
  if (!(w >= 1) || !(h >= 1)) return false;
  *left = static_cast<int32_t>(l * width);
  *cropWidth = static_cast<int32_t>(w);
  *cropHeight = static_cast<int32_t>(h);
  *top = bottomUp ? static_cast<int32_t>(height - t * height - *cropHeight) : static_cast<int32_t>(t * height);
  // Each edge was cut to whole pixels on its own, so the rectangle is fitted to the image once
  // more before it is used for copying.
  if (*left + *cropWidth > width) *cropWidth = width - *left;
  if (*top < 0) *top = 0;
  if (*top + *cropHeight > height) *cropHeight = height - *top;
  return *cropWidth >= 1 && *cropHeight >= 1;
}
