// The bridge from recognised OCR pages to the writer API.
#include <algorithm>
#include <cstring>

#include "OcrPage.h"
#include "WriterContext.h"
#include "vkkrn.h"

// The ALTO conversion belongs to the ALTO writer; a library built without it
// answers format 13 as it answers any format whose writer is missing.
extern "C" VK_EXPORT int V_ConvertToAltoXml(DocumentWriterLD* object, const char* fileName,
                                            DOCWRTALTOXMLOPTIONS* options) __attribute__((weak));

namespace {

constexpr int kMaxFonts = 12;
// Used both as a limit on the characters read and as the byte size of the UTF-8 buffer, so a name
// with multi-byte characters keeps fewer than 40 of them.
constexpr int kFontNameChars = 40;

// Page font names as UTF-8, at most 12 of them.
struct PageFonts {
  char names[kMaxFonts][kFontNameChars] = {};
  // These point into names of the same object. A copied PageFonts would still refer to the
  // original, so the object must stay in place and alive until V_DocWriterSetFonts returns.
  const char* pointers[kMaxFonts] = {};
  int count = 0;

  // Copies the names, so the page record may be freed afterwards. A null name table counts as no
  // fonts, whatever nFontCount says.
  void Take(const LdPageRecord& page) {
    uint32_t total = page.pFontNames ? page.nFontCount : 0;
    count = static_cast<int>(std::min<uint32_t>(total, kMaxFonts));
    for (int i = 0; i < count; ++i) {
      // The extra zeroed element keeps the name terminated even when all 40 characters are taken.
      wchar_t wide[kFontNameChars + 1] = {};
      // Names lie at a fixed distance of LD_FONTNAME_CHARS elements, however short each one is.
      const uint32_t* slot = page.pFontNames + static_cast<size_t>(i) * LD_FONTNAME_CHARS;
      for (int k = 0; k < kFontNameChars && slot[k]; ++k) wide[k] = static_cast<wchar_t>(slot[k]);
      // A name that does not fit is cut to whole characters and stays terminated.
      int length = kFontNameChars;
      while (length > 0 && V_WideToUTF8(wide, length, names[i], kFontNameChars) < 0) --length;
      // Reached when not even one character could be converted; the entry then stays in the list
      // as an empty name, so the later fonts keep their index.
      if (length == 0) names[i][0] = 0;
      pointers[i] = names[i];
    }
  }
};

// The right margin is never wider than the left, and the bottom one is half the recorded value but
// no more than the top. Left 100, right 300, top 200 and bottom 500 give a right margin of 100 and
// a bottom margin of min(250, 200) = 200.
DOCWRTPAGEPROP PageProperties(const LdPageRecord& page) {
  DOCWRTPAGEPROP props;
  std::memset(&props, 0, sizeof props);
  uint32_t left = static_cast<uint32_t>(page.nMarginLeft);
  uint32_t top = static_cast<uint32_t>(page.nMarginTop);
  uint32_t right = static_cast<uint32_t>(page.nMarginRight);
  uint32_t halfBottom = static_cast<uint32_t>(page.nMarginBottom) / 2;
  props.uLeftMargin = left;
  props.uTopMargin = top;
  props.uRightMargin = std::min(left, right);
  props.uBottomMargin = std::min(halfBottom, top);
  props.BackgroundColor = page.BackgroundColor;
  return props;
}

// Page size is pixels divided by resolution: 2550 by 3300 at 300 gives 8.5 by 11. A resolution
// below 1 counts as 96 here, which also avoids a division by zero.
DOCWRTEMPTYPAGE EmptyPageFor(const BITMAPHANDLE& image) {
  int xRes = image.XResolution < 1 ? 96 : image.XResolution;
  int yRes = image.YResolution < 1 ? 96 : image.YResolution;
  DOCWRTEMPTYPAGE page;
  page.Page = {16, 0};
  page.dPageWidth = static_cast<double>(image.Width) / xRes;
  page.dPageHeight = static_cast<double>(image.Height) / yRes;
  // Both axes get the larger resolution, so an image of 300 by 200 is passed on as 300 twice.
  page.nXResolution = page.nYResolution = std::max(image.XResolution, image.YResolution);
  return page;
}

// A missing callback counts as success. The callers pass page -1 for steps of the whole document
// and a page number from 0 for steps 2 and 3; where they check the answer, anything but VK_SUCCESS
// stops the run.
int Progress(const DOCWRTOCRCALLBACKS* callbacks, void* user, int step, int page) {
  if (!callbacks || !callbacks->pfnProgress) return VK_SUCCESS;
  return callbacks->pfnProgress(user, step, page);
}

// The page image: the record's own, or one the loader fills (owned by loaded).
// A writer that reads only the page's size and resolution (sizeOnly) also
// takes a handle without pixels, so a loader need not copy a whole page.
BITMAPHANDLE* PageImage(LdPageRecord* page, DOCWRTOCRLOADPAGEBITMAP loader, void* user, int index,
                        BITMAPHANDLE* loaded, bool sizeOnly) {
  if (page->pBitmap) return page->pBitmap;
  std::memset(loaded, 0, sizeof *loaded);
  if (!loader) return nullptr;
  // The loader's return value is not looked at; what it left in the handle decides. The handle was
  // zeroed before, so a loader that does nothing fails both tests below.
  loader(user, 0, index, loaded);
  if (loaded->Flags & 1u) return loaded;
  // Without the flag bit the handle must prove that it was filled in: the exact structure size and
  // positive dimensions.
  if (sizeOnly && loaded->uStructSize == VK_BITMAPHANDLE_SIZE && loaded->Width > 0 && loaded->Height > 0)
    return loaded;
  return nullptr;
}

// Zeroing the handle afterwards clears the flag bit, so a second call on it frees nothing.
void FreeLoaded(BITMAPHANDLE* loaded) {
  if (loaded->Flags & 1u) V_FreeBitmap(loaded);
  std::memset(loaded, 0, sizeof *loaded);
}

// The format is tested before the cast, because options has a different layout for each format.
int ImageOverText(int format, const DOCWRTOPTIONS* options) {
  if (format != DOCUMENTFORMAT_PDF || !options) return 0;
  return reinterpret_cast<const DOCWRTPDFOPTIONS*>(options)->bImageOverText;
}

// As in ImageOverText, only these formats may have their options read as DOCWRTDOCOPTIONS.
int FramedText(int format, const DOCWRTOPTIONS* options) {
  if ((format != 2 && format != 3 && format != 8) || !options) return 0;
  return reinterpret_cast<const DOCWRTDOCOPTIONS*>(options)->TextMode == 2;
}

// Each step runs only while status is still VK_SUCCESS, and the page is released at the end of the
// round on success and failure alike. ReadPage counts pages from 1, the callbacks from 0.
int WritePages(DocWriterContext* writer, DocumentWriterLD* object, void* user, const DOCWRTOCRCALLBACKS* callbacks,
               const char* fileName, int format, int imageOverText, int writeImages, int framed,
               const DOCWRTOCREXTRA* extra) {
  uint32_t count = object->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    LdPageRecord page;
    std::memset(&page, 0, sizeof page);
    page.Info.uStructSize = sizeof page;
    // Whatever ReadPage answered, the caller sees VK_ERR_NO_BITMAP_DATA.
    if (object->ReadPage(static_cast<int32_t>(i + 1), &page, 0) != VK_SUCCESS) return VK_ERR_NO_BITMAP_DATA;
    BITMAPHANDLE loaded;
    BITMAPHANDLE* image = PageImage(&page, callbacks ? callbacks->pfnLoadPageBitmap : nullptr, user,
                                    static_cast<int>(i), &loaded, !writeImages && !imageOverText);
    int status = VK_SUCCESS;
    if (!image) {
      Progress(callbacks, user, 2, static_cast<int>(i));  // result ignored: the page cannot be written
      status = VK_ERR_NO_BITMAP_DATA;
    }
    DOCWRTPAGEPROP props = PageProperties(page);
    if (status == VK_SUCCESS) status = Progress(callbacks, user, 2, static_cast<int>(i));
    // For EMF and SVG no page is added here; OcrWritePage gets the writer without one.
    if (status == VK_SUCCESS && format != DOCUMENTFORMAT_EMF && format != DOCUMENTFORMAT_SVG) {
      // With the image over the text, the page itself carries the picture; otherwise it starts
      // empty with only the image's size, and OcrWritePage adds the content.
      if (imageOverText) {
        DOCWRTRASTERPAGE raster = {{16, 0}, image};
        status = V_DocWriterAddRasterPage(writer, 0, &raster, &props);
      } else {
        DOCWRTEMPTYPAGE empty = EmptyPageFor(*image);
        status = V_DocWriterAddEmptyPage(writer, 0, &empty, &props);
      }
    }
    if (status == VK_SUCCESS)
      status = OcrWritePage(writer, fileName, &page, image, imageOverText, writeImages, framed, format, extra);
    if (status == VK_SUCCESS) status = Progress(callbacks, user, 3, static_cast<int>(i));
    // image may be the record's own bitmap, so the record must not be freed before OcrWritePage is
    // done with it.
    object->FreePage(&page);
    FreeLoaded(&loaded);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The fonts of the first page go to the writer; a document without entries
// still gives an (empty) output document.
int HandOverFonts(DocWriterContext* writer, DocumentWriterLD* object) {
  PageFonts fonts;
  if (object->GetPageCount() != 0) {
    LdEntryInfo info;
    int status = object->GetEntryInfo(1, &info);
    if (status != VK_SUCCESS) return status;
    // Only the first entry is tested: if it is not an OCR page, the whole conversion is refused.
    if (info.nKind != LD_ENTRY_OCRPAGE) return VK_ERR_NOT_AVAILABLE;
    LdPageRecord first;
    std::memset(&first, 0, sizeof first);
    first.Info.uStructSize = sizeof first;
    status = object->ReadPage(1, &first, 1);
    if (status != VK_SUCCESS) return status;
    fonts.Take(first);
    object->FreePage(&first);
  }
  int status = V_DocWriterSetFonts(writer, fonts.pointers, fonts.count);
  // V_DocWriterSetFonts answers success with a positive number. It is turned into VK_SUCCESS here
  // because the caller compares for equality.
  return status > 0 ? VK_SUCCESS : status;
}

}  // namespace

// Runs in a fixed order: header, writer, fonts, pages, annotations, finish. Once the writer
// exists, a failing step still leads to V_DocWriterFinishA.
VK_API(int) V_DocWriterFromOcr(DocumentWriterLD* object, void* userData, intptr_t reserved,
                               const DOCWRTOCRCALLBACKS* callbacks, const char* fileName, int format,
                               DOCWRTOPTIONS* options, STATUSCALLBACK pfnStatus, void* statusUserData,
                               const DOCWRTOCREXTRA* extra) {
  (void)reserved;
  DocWriterContext* writer = nullptr;
  try {
    if (!object) return VK_ERR_NULL_POINTER;
    // The document's own format, ALTO XML and JSON are made from the object without a writer.
    if (format == DOCUMENTFORMAT_VKD) return V_SaveToLD(object, fileName);
    if (format == DOCUMENTFORMAT_JSON)
      return V_SaveToJSON(object, fileName, reinterpret_cast<DOCWRTJSONOPTIONS*>(options));
    if (format == DOCUMENTFORMAT_ALTOXML) {
      // The function is declared weak, so its address is null when no library provides it.
      if (!V_ConvertToAltoXml) return VK_ERR_NOT_AVAILABLE;
      return V_ConvertToAltoXml(object, fileName, reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(options));
    }
    int status = Progress(callbacks, userData, 0, -1);
    if (status != VK_SUCCESS) return status;
    LdFileHeader header;
    // Only the status matters, the header's content is not used. A document that cannot give its
    // header fails here, before a writer is created.
    status = object->GetHeader(&header);
    if (status != VK_SUCCESS) return status;
    status = V_DocWriterInitA(&writer, fileName, format, options, pfnStatus, statusUserData);
    if (status != VK_SUCCESS) return status;
    int imageOverText = ImageOverText(format, options);
    // PDF writes separate images only when the page image does not already lie over the text,
    // plain text writes none, and the other formats do. Text is thus the one format for which
    // WritePages accepts an image without pixels.
    int writeImages = format == DOCUMENTFORMAT_PDF ? !imageOverText : format == DOCUMENTFORMAT_TEXT ? 0 : 1;
    int framed = FramedText(format, options);
    if (pfnStatus) V_DocWriterSetCallBack(writer, pfnStatus, statusUserData);

    status = Progress(callbacks, userData, 1, -1);
    if (status == VK_SUCCESS) status = HandOverFonts(writer, object);
    if (status != VK_SUCCESS) {
      V_DocWriterFinishA(writer);
      return status;
    }

    status = WritePages(writer, object, userData, callbacks, fileName, format, imageOverText, writeImages, framed,
                        extra);
    if (status == VK_SUCCESS) status = DocWriter_AddOptionAnnotations(writer, format, options);
    // The answer is ignored: a callback cannot stop the finish at this step.
    if (status == VK_SUCCESS) Progress(callbacks, userData, 4, -1);
    int finished = V_DocWriterFinishA(writer);
    // Cleared so that the handler below does not finish the writer again if the last callback
    // throws.
    writer = nullptr;
    // An error from finishing takes precedence over an earlier one from the pages. When finishing
    // succeeds, step 5 is reported even if a page failed, and that page's status is returned.
    if (finished != VK_SUCCESS) return finished;
    Progress(callbacks, userData, 5, -1);
    return status;
  } catch (...) {
    if (writer) V_DocWriterFinishA(writer);
    return VK_ERR_EXCEPTION;
  }
}

// The single-page form for text and SVG, without progress or status callbacks. The format is
// checked before the page, so a null page with another format answers VK_ERR_NOT_AVAILABLE.
VK_API(int) V_DocWriterFromOcrPage(LdPageRecord* page, void* userData, const DOCWRTOCRPAGELOADER* loader,
                                   const char* fileName, int format, DOCWRTOPTIONS* options,
                                   const DOCWRTOCREXTRA* extra) {
  DocWriterContext* writer = nullptr;
  try {
    if (format != DOCUMENTFORMAT_TEXT && format != DOCUMENTFORMAT_SVG) return VK_ERR_NOT_AVAILABLE;
    if (!page) return VK_ERR_NULL_POINTER;
    int status = V_DocWriterInitA(&writer, fileName, format, options, nullptr, nullptr);
    if (status != VK_SUCCESS) return status;
    PageFonts fonts;
    fonts.Take(*page);
    status = V_DocWriterSetFonts(writer, fonts.pointers, fonts.count);
    // Success is a positive number here, so the test is not a comparison with VK_SUCCESS.
    if (status <= 0) {
      V_DocWriterFinishA(writer);
      return status;
    }
    BITMAPHANDLE loaded;
    BITMAPHANDLE* image = PageImage(page, loader ? loader->pfnLoadPageBitmap : nullptr, userData, 0, &loaded,
                                    format == DOCUMENTFORMAT_TEXT);
    if (!image) {
      V_DocWriterFinishA(writer);
      return VK_ERR_NO_BITMAP_DATA;
    }
    DOCWRTPAGEPROP props = PageProperties(*page);
    // Only text gets an empty page first; SVG goes straight to OcrWritePage, as in WritePages.
    if (format == DOCUMENTFORMAT_TEXT) {
      DOCWRTEMPTYPAGE empty = EmptyPageFor(*image);
      status = V_DocWriterAddEmptyPage(writer, 0, &empty, &props);
      if (status != VK_SUCCESS) {
        FreeLoaded(&loaded);
        V_DocWriterFinishA(writer);
        return status;
      }
    }
    status = OcrWritePage(writer, fileName, page, image, 0, format == DOCUMENTFORMAT_SVG ? 1 : 0, 0, format, extra);
    FreeLoaded(&loaded);
    int finished = V_DocWriterFinishA(writer);
    // Unlike V_DocWriterFromOcr, the page's own error comes first, and the result of finishing
    // counts only when the page was written.
    return status != VK_SUCCESS ? status : finished;
  } catch (...) {
    if (writer) V_DocWriterFinishA(writer);
    return VK_ERR_EXCEPTION;
  }
}
