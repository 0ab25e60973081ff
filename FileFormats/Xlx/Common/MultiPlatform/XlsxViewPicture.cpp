// Pictures of a sheet: image parts decoded through the host, pictures of the
// drawing part's anchors fitted, flipped and given their blip effects, the
// built-in icon-set pictures, and data bars.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrawObjects.h"
#include "DrawPicture.h"
#include "PluginMutex.h"
#include "XlsxCells.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxUnZip.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

#include "XlsxCfIcons.inc"

namespace xlsx_view_picture_detail {

// Halves go outward, so a picture 10.5 pixels wide becomes 11.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Gives no result of its own: without a host decoder or bytes the bitmap stays as it was, and
// callers look at its allocated flag.
void Decode(const FilterLoadRecord* record, const uint8_t* bytes, uint64_t size, BITMAPHANDLE* bitmap) {
  if (!record || !record->LoadFromMemory || !bytes || size == 0) return;
  record->LoadFromMemory(bytes, bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, nullptr);
}

// Gives 0 for a part that is not listed, which passes the caller's limit; the real size is
// therefore checked again after reading.
uint64_t DeclaredSize(const XlsxPackage* package, const char* name) {
  if (!package || !package->partNames || !package->partSizes) return 0;
  for (int64_t i = 0; i < package->entryCount; ++i)
    if (package->partNames[i] && XlsxUnZip_PartNamesMatch(package->partNames[i], name)) return package->partSizes[i];
  return 0;
}

int64_t Emu(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_llong(0); }

// The result is not rounded: 457200 EMU is half an inch, or 48 pixels at 96 per inch and scale 1.
double EmuToPixels(double emu, uint32_t resolution, double scale) { return emu * resolution * scale / 914400.0; }

}  // namespace xlsx_view_picture_detail

int XlsxView_IsEmf(const uint8_t* bytes, uint64_t size) {
  static const uint8_t kSignature[6] = {0x00, 0x00, 0x20, 0x45, 0x4D, 0x46};
  // The comparison below reads bytes 38 to 43, hence the minimum of 44.
  if (!bytes || size < 44) return 0;
  const uint32_t type = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return type == 1 && std::memcmp(bytes + 38, kSignature, sizeof kSignature) == 0 ? 1 : 0;
}

// Reads the size from the PNG header, so a huge picture is refused before any pixels are decoded.
// Other formats give 0 and are not judged here.
int XlsxView_IsOversizedPicture(const uint8_t* bytes, uint64_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!bytes || size < 24 || std::memcmp(bytes, kPng, sizeof kPng) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
    return 0;
  auto be = [bytes](int at) {
    return (static_cast<uint64_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  // Width and height are big-endian 32-bit values at bytes 16 and 20; their product fits in 64
  // unsigned bits.
  return be(16) * be(20) > kXlsxMaxImagePixels ? 1 : 0;
}

// Turns thousandths of a percent into tenths: 20000 becomes 120000 / 100 - 1000 = 200. Rounding
// goes down, so -50 gives 999 - 1000 = -1, where plain division would give 0. The sum is 64-bit,
// so an extreme value cannot overflow it.
int32_t XlsxView_LumValue(int32_t value) {
  const int64_t v = static_cast<int64_t>(value) + 100000;
  // Integer division toward minus infinity, as the image library expects.
  const int64_t q = v >= 0 ? v / 100 : -((-v + 99) / 100);
  return static_cast<int32_t>(std::max<int64_t>(q - 1000, -100000));
}

int XlsxView_LoadImagePart(XlsxWorkbook* workbook, const char* partPath, BITMAPHANDLE* bitmap) {
  namespace d = xlsx_view_picture_detail;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  // Whatever the bitmap held is overwritten without being freed, so the caller must not pass one
  // that still owns pixels.
  std::memset(bitmap, 0, sizeof *bitmap);
  if (!workbook || !workbook->package || !partPath || !*partPath) return VK_SUCCESS;
  // A part whose declared size is beyond any picture is not inflated.
  if (d::DeclaredSize(workbook->package, partPath) > kXlsxMaxImagePartBytes) return VK_SUCCESS;
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  int status;
  {
    // The lock covers only the read from the package and is released before the host decodes the
    // picture.
    PluginMutexHold hold;
    status = XlsxUnZip_ReadPart(workbook->packageFile, workbook->packageData, workbook->packageSize, partPath, &buffer,
                                &size, workbook->package);
  }
  // The actual size is tested as well, since the declared one may be absent or differ.
  if (status == VK_SUCCESS && buffer && size <= kXlsxMaxImagePartBytes && !XlsxView_IsEmf(buffer, size) &&
      !XlsxView_IsOversizedPicture(buffer, size))
    d::Decode(workbook->loadRecord, buffer, size, bitmap);
  if (buffer) V_LocalFree(buffer, VK_SRC);
  // A decode that failed midway may have left sizes behind; clearing them keeps callers from
  // taking these for a picture. The result is still success, so the flag is what to test.
  if (!(bitmap->Flags & VK_BMF_ALLOCATED)) std::memset(bitmap, 0, sizeof *bitmap);
  return VK_SUCCESS;
}

// Sets and ids without a built-in picture leave the bitmap untouched. It is not cleared here
// either, so the caller must do that before relying on its flag.
int XlsxView_LoadCfIcon(const FilterLoadRecord* record, BITMAPHANDLE* bitmap, const char* iconSet, int32_t iconId) {
  namespace d = xlsx_view_picture_detail;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!iconSet || iconId < 0) return VK_SUCCESS;
  if (std::strcmp(iconSet, "3Stars") == 0 && iconId == 2)
    d::Decode(record, kXlsxStarIconPng, sizeof kXlsxStarIconPng, bitmap);
  else if (std::strcmp(iconSet, "3Flags") == 0 && iconId == 0)
    d::Decode(record, kXlsxFlagIconPng, sizeof kXlsxFlagIconPng, bitmap);
  return VK_SUCCESS;
}

int XlsxView_DrawPicture(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                         const pugi::xml_node& picture, const double* rect) {
  namespace d = xlsx_view_picture_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node xfrm = picture.child("xdr:spPr").child("a:xfrm");
  double x, y, width, height;
  const double scale = sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  // A given rectangle holds x, y, width and height in page pixels and is used without margin or
  // scale. Otherwise the picture's own offset and extent are converted from EMU, and both are
  // applied.
  if (rect) {
    x = d::RoundHalfAway(rect[0]);
    y = d::RoundHalfAway(rect[1]);
    width = d::RoundHalfAway(rect[2]);
    height = d::RoundHalfAway(rect[3]);
  } else {
    x = workbook->marginLeftPx + d::EmuToPixels(static_cast<double>(d::Emu(xfrm.child("a:off"), "x")), workbook->resolutionX, scale);
    y = workbook->marginTopPx + d::EmuToPixels(static_cast<double>(d::Emu(xfrm.child("a:off"), "y")), workbook->resolutionY, scale);
    width = d::RoundHalfAway(d::EmuToPixels(static_cast<double>(d::Emu(xfrm.child("a:ext"), "cx")), workbook->resolutionX, scale));
    height = d::RoundHalfAway(d::EmuToPixels(static_cast<double>(d::Emu(xfrm.child("a:ext"), "cy")), workbook->resolutionY, scale));
  }
  // Nothing to show, or more than any page could hold.
  if (!(width >= 1) || !(height >= 1) || width > 0x7FFF || height > 0x7FFF) return VK_SUCCESS;
  const pugi::xml_node blip = picture.child("xdr:blipFill").child("a:blip");
  const XlsxRelationship* relationship = XlsxView_FindRelationship(
      sheet->drawingRelationships, sheet->drawingRelationshipCount, blip.attribute("r:embed").as_string(""));
  if (!relationship) return VK_SUCCESS;
  BITMAPHANDLE bitmap;
  // The bitmap needs no initialising, because the loader clears it first.
  XlsxView_LoadImagePart(workbook, relationship->path, &bitmap);
  if (!(bitmap.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  // Both sizes were rounded to whole numbers, so comparing them with the bitmap's integers is
  // exact.
  if (bitmap.Width != width || bitmap.Height != height)
    status = V_SizeBitmap(&bitmap, static_cast<int32_t>(width), static_cast<int32_t>(height), 4);
  // From here a positive status means continue: each effect runs only if the step before it
  // worked, and a failure skips the drawing too.
  if (status > 0 && xfrm.attribute("flipV").as_bool()) status = V_FlipBitmap(&bitmap);
  if (status > 0 && xfrm.attribute("flipH").as_bool()) status = V_ReverseBitmap(&bitmap);
  const pugi::xml_node lum = blip.child("a:lum");
  if (status > 0 && lum && (lum.attribute("bright") || lum.attribute("contrast"))) {
    // An attribute that is absent counts as no change. The call takes contrast before brightness.
    const int32_t bright = lum.attribute("bright") ? XlsxView_LumValue(lum.attribute("bright").as_int()) : 0;
    const int32_t contrast = lum.attribute("contrast") ? XlsxView_LumValue(lum.attribute("contrast").as_int()) : 0;
    status = V_ContBrightIntBitmap(&bitmap, contrast, bright, 0, 0);
  }
  if (status > 0 && blip.child("a:grayscl")) status = V_GrayScaleBitmap(&bitmap, 8);
  if (status > 0 && blip.child("a:biLevel")) status = V_AutoBinaryBitmap(&bitmap, 0);
  if (status > 0) {
    const vkdrw::RectD dest{x, y, static_cast<double>(bitmap.Width), static_cast<double>(bitmap.Height)};
    status = DrawObjs_DrawImage(engine, &bitmap, &dest, nullptr);
  }
  // Every path after a successful load comes through here. An early return added above would leak
  // the bitmap.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status > 0 ? VK_SUCCESS : status;
}

// cellIndex addresses both the cell list and cellDataBar, which may be shorter; cells beyond its
// end, or with a negative rule index, have no bar.
int XlsxView_DrawDataBar(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, size_t cellIndex) {
  if (!workbook || !sheet || !engine || !sheet->cells || cellIndex >= sheet->cells->list.size())
    return VK_ERR_INVALID_PARAMETER;
  const XlsxSheetCells& cells = *sheet->cells;
  const XlsxCell* cell = cells.list[cellIndex];
  if (cell->noValue || cellIndex >= cells.cellDataBar.size()) return VK_SUCCESS;
  const int32_t ruleIndex = cells.cellDataBar[cellIndex];
  if (ruleIndex < 0) return VK_SUCCESS;
  if (!(cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) || !std::isfinite(cell->number))
    return VK_SUCCESS;
  const XlsxDataBarRule& rule = cells.dataBars[static_cast<size_t>(ruleIndex)];
  if (!rule.hasColor) return VK_SUCCESS;
  // Starts with a negative left edge, so a cell for which no rectangle is filled in is recognised
  // below and gets no bar.
  double r[4] = {-1, -1, 0, 0};
  int32_t hidden = 0;
  sheet->geometry.GetCellRect(r, &hidden, static_cast<int32_t>(cell->row), static_cast<int32_t>(cell->column));
  if (r[0] < 0) return VK_SUCCESS;
  // The minimum gets 10% of the cell's width and the maximum 90%. In a cell 100 wide with a range
  // of 0 to 200, the value 50 gives 10 + 80 * 0.25 = 30. A range of zero width would divide by
  // zero, so it takes half the cell.
  const double length = rule.maximum == rule.minimum
                            ? 0.5 * r[2]
                            : 0.1 * r[2] + 0.8 * r[2] * (cell->number - rule.minimum) / (rule.maximum - rule.minimum);
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, rule.color, 0, 0, &brush);
  const int status = DrawObjs_Rectangle(engine, nullptr, brush, r[0] + workbook->marginLeftPx,
                                        r[1] + workbook->marginTopPx, length, r[3] - 4);
  DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  return status;
}
