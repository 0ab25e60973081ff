// Page input and the drawing calls that reach the format writers.
#include <cstring>
#include <utility>

#include "WriterContext.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Used when the caller gives no properties. The page dimensions need no default, as
// DocWriter_BeginPage computes them for each page.
constexpr DOCWRTPAGEPROP kDefaultPageProperties = {40, {0, 0, 0, 0}, 0, 0, 0, 0, 0xFFFFFF};

// Views 5 to 8 exchange width and height: a 600 by 800 bitmap with view 6 is recorded as 800 by
// 600.
bool ViewSwapsAxes(int32_t view) { return view >= 5 && view <= 8; }

// The format is tested first because the option bytes hold a PDF record only for PDF.
bool ImageOverTextOn(const DocWriterContext* c) {
  return c->nFormat == DOCUMENTFORMAT_PDF && c->Options.pdf.bImageOverText != 0;
}

// Saves the page image (reduced as the PDF options ask) to a temporary file.
int SaveOverTextImage(DocWriterContext* c, BITMAPHANDLE* bitmap, char** nameOut) {
  char name[1024] = {0};
  int status = V_GetTempFileNameA(name, "bmp");
  if (status != VK_SUCCESS) return status;
  // The name is stored in the caller's slot before the picture is saved, so that after a failed
  // save FreeImageList still deletes the temporary file.
  char* copy = static_cast<char*>(V_LocalAlloc(std::strlen(name) + 1, 1, VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  std::strcpy(copy, name);
  *nameOut = copy;

  uint32_t flags = c->Options.pdf.PdfOptions.uFlags;
  // Half wins if both flags are set.
  int divisor = (flags & DOCWRT_IMAGEOVERTEXT_SIZE_HALF) ? 2 : (flags & DOCWRT_IMAGEOVERTEXT_SIZE_QUARTER) ? 4 : 1;
  BITMAPHANDLE reduced;
  std::memset(&reduced, 0, sizeof reduced);
  BITMAPHANDLE* image = bitmap;
  if (divisor > 1) {
    // Kept at 1 or more: a width of 3 at a quarter would come to 0. Otherwise the division rounds
    // down, 1001 to 500.
    int32_t width = bitmap->Width / divisor > 1 ? bitmap->Width / divisor : 1;
    int32_t height = bitmap->Height / divisor > 1 ? bitmap->Height / divisor : 1;
    status = V_InitBitmap(&reduced, sizeof reduced, width, height, bitmap->BitsPerPixel);
    if (status == VK_SUCCESS) status = V_AllocateBitmap(&reduced, VK_MEMORY_CONVENTIONAL);
    if (status == VK_SUCCESS) {
      V_CopyBitmapPalette(&reduced, bitmap);
      reduced.ViewPerspective = bitmap->ViewPerspective;
      reduced.Order = bitmap->Order;
      // Divided like the pixels, so the picture keeps its physical size: 2480 pixels at 300 become
      // 1240 at 150.
      reduced.XResolution = bitmap->XResolution / divisor;
      reduced.YResolution = bitmap->YResolution / divisor;
      status = V_ResizeBitmap(bitmap, &reduced, 4);
    }
    if (status != VK_SUCCESS) {
      V_FreeBitmap(&reduced);
      // VK_ERR_NOT_AVAILABLE is also what an empty writer slot returns, so a picture problem is
      // given its own code here.
      return status == VK_ERR_NOT_AVAILABLE ? VK_ERR_IMAGE_FORMAT_1496 : status;
    }
    image = &reduced;
  }
  // Segmentation of the page image is not available here: its kind stays 0
  // and the image keeps its own depth.
  VK_REDIRECT_TABLE table;
  V_GetRedirectFunctions(&table, sizeof table, VK_REDIRECT_TEMP2, 0);
  VK_REDIRECT_TABLE cleared;
  std::memset(&cleared, 0, sizeof cleared);
  V_SetRedirectFunctions(&cleared, 0, 0);
  status = V_SaveBitmapA(name, image, VK_FMT_BMP, image->BitsPerPixel, 0, nullptr);
  V_SetRedirectFunctions(&cleared, 0, 0);
  // Only the reduced copy is ours; the caller's bitmap is left to the caller.
  if (image == &reduced) V_FreeBitmap(&reduced);
  return status == VK_ERR_NOT_AVAILABLE ? VK_ERR_IMAGE_FORMAT_1496 : status;
}

}  // namespace

// Starts a page in the format writer. properties is both input and output: the dimensions are
// computed here, and whatever the writer changes in the record is copied back to the caller's.
int DocWriter_BeginPage(DocWriterContext* c, int width, int height, DOCWRTPAGEPROP* properties, int xResolution,
                        int yResolution) {
  c->nPercent = 0;
  int answer = DocWriter_Report(c, 5);
  if (answer != VK_SUCCESS) {
    // Stored so that V_DocWriterFinishA returns the refusal and does not end the document.
    c->nStatus = answer;
    return answer;
  }
  c->nPageXResolution = xResolution;
  c->nPageYResolution = yResolution;
  // Points, 72 to the inch, in whole numbers: 2481 pixels at 300 are 595.44 points and become 595.
  // The doubles set below keep the fraction.
  properties->PageDimensions = {0, 0, MulDiv(width, 72, xResolution), MulDiv(height, 72, yResolution)};
  DocWriterPageSize sized;
  sized.prop = *properties;
  // The writer gets a pointer to prop, and the larger size tells it that the two doubles follow.
  // The caller's own size is put back before the record is copied out.
  sized.prop.uStructSize = sizeof sized;
  // A resolution of 0 gives a size of 0 instead of a division by zero.
  sized.widthPoints = xResolution > 0 ? width * 72.0 / xResolution : 0;
  sized.heightPoints = yResolution > 0 ? height * 72.0 / yResolution : 0;
  int status = c->FunctionTable.pWriterBeginPage
                   ? c->FunctionTable.pWriterBeginPage(c->pWriterData, &sized.prop, xResolution, yResolution)
                   : VK_ERR_NOT_AVAILABLE;
  sized.prop.uStructSize = properties->uStructSize;
  *properties = sized.prop;
  c->nStatus = status;
  if (c->pfnStatusCallback && !c->bCancelled) {
    // Reported even if the slot failed. A nonzero answer is returned in place of the slot's
    // status, while nStatus keeps the latter.
    answer = DocWriter_Report(c, 100);
    if (answer != VK_SUCCESS) return answer;
    c->nPercent = 0;
  }
  return status;
}

// Adds one slot per page, picture or not, so that slot numbers stay in step with the pages.
// Picture, empty, picture gives nImgCount 3 with slots 0 and 2 filled and slot 1 null. The page
// calls must therefore come here for empty pages too.
int DocWriter_ImageOverText(DocWriterContext* c, BITMAPHANDLE* bitmap, int noImage) {
  if (!c) return VK_ERR_INVALID_PARAMETER;
  if (c->nFormat != DOCUMENTFORMAT_PDF) return VK_SUCCESS;
  VKDOCWRTPDFOPTIONS& pdf = c->Options.pdf;
  int32_t count = pdf.nImgCount + 1;
  // One slot more than there are pages; FreeImageList relies on it when it reads up to nImgCount
  // inclusive.
  auto** list = static_cast<char**>(V_LocalAllocInit(static_cast<size_t>(count) + 1, sizeof(char*), VK_SRC));
  if (!list) {
    if (pdf.pImgTmpFileList) {
      for (int32_t i = 0; i < count; ++i)
        if (pdf.pImgTmpFileList[i]) V_LocalFree(pdf.pImgTmpFileList[i], VK_SRC);
      V_LocalFree(pdf.pImgTmpFileList, VK_SRC);
    }
    // The old list has just been freed, so the context must show none.
    pdf.pImgTmpFileList = nullptr;
    pdf.nImgCount = 0;
    return VK_ERR_NO_MEMORY;
  }
  if (pdf.pImgTmpFileList) {
    // The old list has nImgCount + 1 slots, which is count. On the third page 3 pointers are
    // copied into a new list of 4.
    std::memcpy(list, pdf.pImgTmpFileList, static_cast<size_t>(count) * sizeof(char*));
    V_LocalFree(pdf.pImgTmpFileList, VK_SRC);
  }
  pdf.pImgTmpFileList = list;
  pdf.nImgCount = count;
  if (pdf.bImageOverText != 1) return VK_SUCCESS;
  // Without a page restriction a page has to bring a bitmap or say by noImage that it has none.
  if (pdf.PdfOptions.Options.PageRestriction == 0 && !bitmap && !noImage) return VK_ERR_INVALID_PARAMETER;
  if (bitmap && !noImage) {
    // count - 1 is the slot of this page; the one after it stays null.
    int status = SaveOverTextImage(c, bitmap, &list[count - 1]);
    if (status != VK_SUCCESS) return status;
    if (c->pfnStatusCallback && !c->bCancelled) {
      // Moves on by 5 but stays below 100: 94 becomes 99, and 95 stays.
      int percent = c->nPercent <= 94 ? c->nPercent + 5 : c->nPercent;
      int answer = DocWriter_Report(c, percent);
      if (answer != VK_SUCCESS) return answer;
    }
  }
  return VK_SUCCESS;
}

VK_API(int) V_DocWriterAddEmptyPage(DocWriterContext* c, int nIndex, const DOCWRTEMPTYPAGE* page,
                                    const DOCWRTPAGEPROP* properties) {
  try {
    if (!c || !page) return VK_ERR_INVALID_PARAMETER;
    if (c->nFormat == DOCUMENTFORMAT_SVG || c->nFormat == DOCUMENTFORMAT_JSON) return VK_ERR_NOT_AVAILABLE;
    // The index has a meaning only for the intermediate format; the other writers take pages in
    // the order of the calls.
    int index = c->nFormat == DOCUMENTFORMAT_VKD ? nIndex : 0;
    int xRes = page->nXResolution < 1 ? 96 : page->nXResolution;
    int yRes = page->nYResolution < 1 ? 96 : page->nYResolution;
    // The comparison is false for NaN as well, so that also gives the default. 8.5 by 11 inches at
    // 96 come to 816 by 1056 pixels.
    double inchesWide = page->dPageWidth > 0 ? page->dPageWidth : 8.5;
    double inchesHigh = page->dPageHeight > 0 ? page->dPageHeight : 11.0;
    // No real page comes near 2^24 pixels a side; beyond it the sizes are hostile.
    constexpr double kMaxPagePixels = 1 << 24;
    // Written as a negated test so that a value that does not compare, such as NaN, is refused. It
    // also keeps the casts below within the range of int.
    if (!(inchesWide * xRes <= kMaxPagePixels) || !(inchesHigh * yRes <= kMaxPagePixels))
      return VK_ERR_INVALID_PARAMETER;
    int width = static_cast<int>(inchesWide * xRes + 0.5);
    int height = static_cast<int>(inchesHigh * yRes + 0.5);
    DOCWRTPAGEPROP props = kDefaultPageProperties;
    if (properties) {
      props = *properties;
      // Right and bottom margins are scaled by 72/96, so 96 becomes 72. V_DocWriterAddRasterPage
      // passes them on unscaled.
      props.uRightMargin = static_cast<uint32_t>(props.uRightMargin * 0.75);
      props.uBottomMargin = static_cast<uint32_t>(props.uBottomMargin * 0.75);
    }
    if (c->nFormat != DOCUMENTFORMAT_VKD) {
      int status = DocWriter_BeginPage(c, width, height, &props, xRes, yRes);
      // No picture, but the page still needs its slot in the image list.
      if (status == VK_SUCCESS && ImageOverTextOn(c)) return DocWriter_ImageOverText(c, nullptr, 1);
      return status;
    }
    // Null after a teardown, for instance.
    if (!c->pOcrDocument) return VK_ERR_INVALID_PARAMETER;
    LdEntryInfo entry = {28, index, LD_ENTRY_EMPTYPAGE, width, height, xRes, yRes};
    return c->pOcrDocument->WriteEntry2(&entry);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterAddRasterPage(DocWriterContext* c, int nIndex, const DOCWRTRASTERPAGE* page,
                                     const DOCWRTPAGEPROP* properties) {
  try {
    if (!c || !page || !page->pOverlayBitmap) return VK_ERR_INVALID_PARAMETER;
    if (c->nFormat == DOCUMENTFORMAT_SVG || c->nFormat == DOCUMENTFORMAT_JSON) return VK_ERR_NOT_AVAILABLE;
    BITMAPHANDLE* bitmap = page->pOverlayBitmap;
    int index = c->nFormat == DOCUMENTFORMAT_VKD ? nIndex : 0;
    int width = bitmap->Width;
    int height = bitmap->Height;
    DOCWRTPAGEPROP props = properties ? *properties : kDefaultPageProperties;
    // A bitmap without a resolution has no page size of its own.
    const int xResolution = bitmap->XResolution > 0 ? bitmap->XResolution
                                                    : V_DocWriterPictureResolution(width, height, 0);
    // Falls back to the horizontal value, which keeps the pixels square.
    const int yResolution = bitmap->YResolution > 0 ? bitmap->YResolution : xResolution;
    if (c->nFormat != DOCUMENTFORMAT_VKD) {
      int status = DocWriter_BeginPage(c, width, height, &props, xResolution, yResolution);
      if (status != VK_SUCCESS) return status;
      // For these formats a raster page is only begun; its picture is not passed to the writer.
      if (c->nFormat == DOCUMENTFORMAT_TEXT || c->nFormat == DOCUMENTFORMAT_ALTOXML) return VK_SUCCESS;
      // The picture goes to a temporary file in the image list instead of being drawn now.
      if (ImageOverTextOn(c)) return DocWriter_ImageOverText(c, bitmap, 0);
      // Covers the whole page, in pixels of the bitmap.
      VK_RECT destination = {0, 0, width, height};
      return V_DocWriterAddBitmap(c, &destination, bitmap, 0.0f);
    }
    if (!c->pOcrDocument) return VK_ERR_INVALID_PARAMETER;
    // Done only for the intermediate format; the writers above received the stored width and
    // height along with the bitmap.
    if (ViewSwapsAxes(bitmap->ViewPerspective)) std::swap(width, height);
    LdRasterEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.Info = {56, index, LD_ENTRY_RASTERPAGE, width, height, xResolution, yResolution};
    // Borrowed from the caller for the write; the entry is not released here, so the bitmap stays
    // the caller's.
    entry.pBitmap = bitmap;
    return c->pOcrDocument->WriteEntry3(&entry);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Any other page type, EMF included, is accepted with success and adds nothing.
VK_API(int) V_DocWriterInsertPage(DocWriterContext* c, int nPageType, void* pPage, int nIndex) {
  if (!c || !pPage) return VK_ERR_INVALID_PARAMETER;
  // Raster and empty pages get this zeroed record, and because it is not null
  // kDefaultPageProperties is not used for them.
  DOCWRTPAGEPROP zero;
  std::memset(&zero, 0, sizeof zero);
  switch (nPageType) {
    case DOCWRTPAGETYPE_SVG: return V_DocWriterAddSvgPage(c, nIndex, static_cast<DOCWRTSVGPAGE*>(pPage));
    case DOCWRTPAGETYPE_RASTER: return V_DocWriterAddRasterPage(c, nIndex, static_cast<DOCWRTRASTERPAGE*>(pPage), &zero);
    case DOCWRTPAGETYPE_EMPTY: return V_DocWriterAddEmptyPage(c, nIndex, static_cast<DOCWRTEMPTYPAGE*>(pPage), &zero);
    default: return VK_SUCCESS;
  }
}

VK_API(int) V_DocWriterAddPageA(DocWriterContext* c, int nPageType, void* pPage) {
  return V_DocWriterInsertPage(c, nPageType, pPage, 0);
}

// Accepted without effect, so a caller gets no error and no page.
VK_API(int) V_DocWriterAddEmfPage(DocWriterContext*, int, const DOCWRTEMFPAGE*) { return VK_SUCCESS; }
VK_API(int) V_DocWriterUpdateMetaFileResolution(DocWriterContext*, int, int) { return VK_SUCCESS; }

// Each drawing call tests its own slot: a null handle is -13, an empty slot -16.
#define DOCWRT_FORWARD(slot, ...)                                       \
  do {                                                                  \
    if (!c) return VK_ERR_INVALID_PARAMETER;                            \
    if (!c->FunctionTable.slot) return VK_ERR_NOT_AVAILABLE;            \
    try {                                                               \
      return c->FunctionTable.slot(c->pWriterData, __VA_ARGS__);        \
    } catch (...) {                                                     \
      return VK_ERR_EXCEPTION;                                          \
    }                                                                   \
  } while (0)

VK_API(int) V_DocWriterAddPolyline(DocWriterContext* c, const VK_POINT* points, int count, const LOGPEN* pen, void*) {
  DOCWRT_FORWARD(pWriterPolyline, points, count, pen);
}
VK_API(int) V_DocWriterAddPolygon(DocWriterContext* c, const VK_POINT* points, int count, const LOGPEN* pen,
                                  const LOGBRUSH* brush, void* reserved) {
  // The reserved pointer is passed on here, while the polyline and rectangle calls drop theirs.
  DOCWRT_FORWARD(pWriterPolygon, points, count, pen, brush, reserved);
}
VK_API(int) V_DocWriterAddVertex(DocWriterContext* c, const VK_POINT* point, uint32_t color) {
  DOCWRT_FORWARD(pWriterVertex, point, color);
}
VK_API(int) V_DocWriterAddLine(DocWriterContext* c, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen) {
  DOCWRT_FORWARD(pWriterLine, start, end, pen);
}
VK_API(int) V_DocWriterAddArc(DocWriterContext* c, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen,
                              double startAngle, double sweepAngle) {
  DOCWRT_FORWARD(pWriterArc, centre, radius, pen, startAngle, sweepAngle);
}
VK_API(int) V_DocWriterAddEllipse(DocWriterContext* c, const VK_POINT* centre, uint32_t xRadius, uint32_t yRadius,
                                  const LOGPEN* pen, const LOGBRUSH* brush) {
  DOCWRT_FORWARD(pWriterEllipse, centre, xRadius, yRadius, pen, brush);
}
VK_API(int) V_DocWriterAddRectangle(DocWriterContext* c, const VK_POINT* topLeft, const VK_POINT* bottomRight,
                                    const LOGPEN* pen, const LOGBRUSH* brush, void*) {
  DOCWRT_FORWARD(pWriterRectangle, topLeft, bottomRight, pen, brush);
}
VK_API(int) V_DocWriterAddPie(DocWriterContext* c, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen,
                              const LOGBRUSH* brush, double startAngle, double sweepAngle) {
  DOCWRT_FORWARD(pWriterPie, centre, radius, pen, brush, startAngle, sweepAngle);
}
VK_API(int) V_DocWriterAddPolydraw(DocWriterContext* c, const VK_POINT* points, const uint8_t* types, int count,
                                   const LOGPEN* pen, const LOGBRUSH* brush) {
  DOCWRT_FORWARD(pWriterPolydraw, points, types, count, pen, brush);
}
VK_API(int) V_DocWriterAddBitmap(DocWriterContext* c, const VK_RECT* destination, BITMAPHANDLE* bitmap,
                                 float rotation) {
  // V_DocWriterAddRasterPage comes through here too, so with an empty slot its page is begun and
  // the call still returns VK_ERR_NOT_AVAILABLE.
  DOCWRT_FORWARD(pWriterBitmap, destination, bitmap, rotation);
}
VK_API(int) V_DocWriterAddText(DocWriterContext* c, const wchar_t* text, LOGFONT* font, LOGPEN* pen, LOGBRUSH* brush,
                               double* advances, double x, double y, double width, double maxGap, double extent,
                               double yScale, int alignment, int flags) {
  // Two arguments are not the caller's: the null after font, and bPdfA before flags, which
  // InitFormat set from the PDF profile. Reading c here is fine because the macro tests the handle
  // before it evaluates the arguments.
  DOCWRT_FORWARD(pWriterText, text, font, nullptr, pen, brush, advances, x, y, width, maxGap, extent, yScale,
                 alignment, c->bPdfA, flags);
}
