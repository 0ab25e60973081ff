// The document life of the PDF writer: beginning a document with its
// settings, pages, the hand-over of annotations, finishing and freeing.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterSettings.h"
#include "PdfWriterData.h"
#include "PdfWriterOps.h"
#include "PdfRawObjects.h"
#include "PdfWrtAnnots.h"
#include "PdfWrtAssembly.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtFontFactory.h"
#include "PdfWrtOutlines.h"
#include "PdfWrtSecurity.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkpdf.h"


namespace {

// Carries a PDF document from its settings to the finished file. PdfWriter_BeginDocument creates
// the record and the document, each PdfWriter_BeginPage closes the page before it and opens the
// next, and PdfWriter_FinishDocument closes the last page, places annotations, writes the file and
// frees the record. The PdfWriterData record is the state shared by these calls, zeroed at the
// start so that freeing works at any stage. The completed flag decides whether the output file is
// kept, and a refusal from the progress callback is remembered in aborted.
constexpr int kPdfAnnotationListKind = 6;
constexpr int kPdfConvertedObjectsKind = 19;

// Converted annotation objects as the PDF library hands them back.
struct PdfConvertedObjects {
  uint32_t count;
  PdfRawObject** items;
};

// The layout behind the untyped pageImageFiles pointer of the record. A null name marks a page
// without an image.
struct PageImageFiles {
  char** names;
  int32_t count;
};

// Null and empty text both leave a null pointer, which FreeText and the later readers take as not
// set.
int CopyText(const char* text, char** out) {
  *out = nullptr;
  if (!text || !*text) return VK_SUCCESS;
  return pdfwrt_duplicateString(out, text) == 1 ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Unlike CopyText this allocates a string even for a missing password, so a protected document has
// both pointers set.
int CopyPassword(const char* text, char** out) {
  return pdfwrt_duplicateString(out, text ? text : "") == 1 ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

void FreeText(char** text) {
  if (*text) V_LocalFree(*text, VK_SRC);
  *text = nullptr;
}

void FreeAnnotationList(PdfWriterData* data) {
  if (!data->annotations) return;
  // This call releases what the list holds; the list structure itself is a separate allocation of
  // the writer.
  V_PdfToolsFree(data->annotations, kPdfAnnotationListKind);
  V_LocalFree(data->annotations, VK_SRC);
  data->annotations = nullptr;
}

int32_t Permissions(const PdfWriterData* data) {
  return pdfwrt_permissions(data->rc4Key128, data->allowPrint, data->allowHighQualityPrint, data->allowCopy,
                            data->allowEdit, data->allowAnnotations, data->allowAssembly);
}

// Whole points print as integers, other sizes with four decimals at most.
void AppendBoxNumber(std::string& text, double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%.4f", value);
  std::string n(number);
  while (n.back() == '0') n.pop_back();
  // Trimming turns 612.0000 into 612. and then 612, while 595.2756 stays whole. It relies on the
  // full stop that PdfWriter_DecimalGuard ensures.
  if (n.back() == '.') n.pop_back();
  // A tiny negative value such as -0.00001 prints as -0.0000 and would otherwise remain as a minus
  // sign before the zero.
  if (n == "-0") n = "0";
  if (!text.empty()) text += ' ';
  text += n;
}

// Creates page n with the box text and makes it current.
int OpenPage(PdfWriterData* data, int32_t n, const double box[4]) {
  std::string boxText;
  for (int i = 0; i < 4; ++i) AppendBoxNumber(boxText, box[i]);
  const char* text = boxText.c_str();
  int rc = pdfwrt_initPage(data->doc, n, 0, text, text);
  if (rc < 0) return rc;
  rc = pdfwrt_selectPage(data->doc, n);
  // Negative answers are failures and are passed on; any other answer is mapped to VK_SUCCESS.
  return rc < 0 ? rc : VK_SUCCESS;
}

// Strings and bookmark entries are copied into the record, which PdfWriter_FreeDocument releases.
// A failure returns at once and leaves the copies made so far for that same function.
int CopySettings(PdfWriterData* data, const DocWriterSettings* s) {
  const DocWriterPdfSettings& p = s->Pdf;
  data->writeText = s->bDrawText;
  data->writeImages = s->bDrawImages;
  data->drawShapes = s->bDrawShapes;
  // Borrowed, not copied: the record does not free it.
  data->fontList = s->pFontData;
  int rc = VK_SUCCESS;
  if (rc == VK_SUCCESS) rc = CopyText(s->pszTitle, &data->title);
  if (rc == VK_SUCCESS) rc = CopyText(s->pszSubject, &data->subject);
  if (rc == VK_SUCCESS) rc = CopyText(s->pszKeywords, &data->keywords);
  if (rc == VK_SUCCESS) rc = CopyText(s->pszCreator, &data->creator);
  if (rc == VK_SUCCESS) rc = CopyText(s->pszProducer, &data->producer);
  if (rc != VK_SUCCESS) return rc;
  data->fontEmbed1 = p.bFontEmbed1;
  data->fontEmbed2 = p.bFontEmbed2;
  data->fontEmbed3 = p.bFontEmbed3;

  // Automatic levels take precedence, and custom bookmarks are looked at only without them. The
  // level count was limited to the 10 array places by PdfWriter_BeginDocument.
  if (p.nAutoBookmarkLevels > 0) {
    data->bookmarkLevels = p.nAutoBookmarkLevels;
    for (int32_t i = 0; i < p.nAutoBookmarkLevels; ++i) {
      AutoBookmarkLevel& to = data->autoLevels[i];
      const DocWriterAutoBookmark& from = p.AutoBookmarks[i];
      std::memcpy(to.faceName, from.szFaceName, sizeof to.faceName);
      to.faceName[31] = 0;
      to.fontHeight = from.dFontHeight;
      to.useStyles = from.bUseStyles;
      // Without style matching, bold and italic keep the zeros of the fresh record.
      if (from.bUseStyles == 1) {
        to.bold = from.bBold;
        to.italic = from.bItalic;
      }
    }
    data->autoMode = 1;
  } else if (p.nCustomBookmarks > 0 && p.pCustomBookmarks) {
    data->bookmarkLevels = p.nCustomLevels;
    auto* entries = static_cast<CustomBookmarkEntry*>(
        V_LocalAllocInit(static_cast<size_t>(p.nCustomBookmarks), sizeof(CustomBookmarkEntry), VK_SRC));
    if (!entries) return VK_ERR_NO_MEMORY;
    for (int32_t i = 0; i < p.nCustomBookmarks; ++i) {
      const DocWriterCustomBookmark& from = p.pCustomBookmarks[i];
      entries[i].pageNumber = from.nPageNumber;
      entries[i].x = from.dX;
      entries[i].y = from.dY;
      entries[i].levelNumber = from.nLevelNumber;
      std::memcpy(entries[i].name, from.szName, sizeof entries[i].name);
      entries[i].name[99] = 0;
    }
    // Pointer and count are stored only once the array is filled, so a failed allocation leaves a
    // count of zero.
    data->customBookmarks = entries;
    data->customCount = p.nCustomBookmarks;
    data->autoMode = 0;
  }

  data->hasQuality = p.bUseQualityFactor;
  data->quality = p.nQualityFactor;
  data->protect = p.bProtected;
  // Passwords and permissions are read only for a protected document; otherwise they stay null and
  // zero.
  if (data->protect) {
    if ((rc = CopyPassword(p.pszUserPassword, &data->userPassword)) != VK_SUCCESS) return rc;
    if ((rc = CopyPassword(p.pszOwnerPassword, &data->ownerPassword)) != VK_SUCCESS) return rc;
    data->rc4Key128 = p.bStrongEncryption;
    data->allowPrint = p.bPrintEnabled;
    data->allowHighQualityPrint = p.bHighQualityPrintEnabled;
    data->allowCopy = p.bCopyEnabled;
    data->allowEdit = p.bEditEnabled;
    data->allowAnnotations = p.bAnnotationsEnabled;
    data->allowAssembly = p.bAssemblyEnabled;
  }
  data->pdfa = p.bPdfA;
  data->imageOverText = p.bImageOverText;
  // The caller keeps ownership of this list, which has to live until the last page is ended
  // because PdfWriter_ImageOverText reads it for each page.
  data->pageImageFiles = p.pImageList;
  data->progressPercent = p.Status.nPercent;
  data->progressUserData = p.Status.pUserData;
  data->progressCallback = p.Status.pfnStatus;
  data->forceOptimizedFonts = p.bForceOptimizedFonts;
  data->oneBitCompression = p.OneBitCompression;
  data->colorCompression = p.ColorImgCompression;
  return VK_SUCCESS;
}

// Ends the open page: pending bookmarks, the page image over the text, and
// the page's content in the object layer.
int EndPage(PdfWriterData* data) {
  if (data->pendingCount > 0) {
    PdfWriter_FlushBookmarks(data);
    PdfWriter_FreePending(data);
  }
  // Comes after the page's text, which it has to cover, and before the page content is finalized.
  int rc = PdfWriter_ImageOverText(data);
  if (rc != VK_SUCCESS) return rc;
  rc = pdfwrt_finalizePage(data->doc, data->pageNumber);
  return rc < 0 ? rc : VK_SUCCESS;
}

// Progress report with step added while the percent is at most ceiling;
// a refusal marks the writer aborted and is returned.
int Report(PdfWriterData* data, int32_t step, int32_t ceiling) {
  if (!data->progressCallback || data->aborted) return VK_SUCCESS;
  // Keeps the percent below 100: with step 5 and ceiling 94 a value of 94 becomes 99, and a value
  // of 95 is reported unchanged.
  if (data->progressPercent <= ceiling) data->progressPercent += step;
  const int answer = data->progressCallback(data->progressPercent, data->progressUserData);
  if (answer != VK_SUCCESS) {
    // Once set, later reports return success without calling back, so a user who has refused is
    // not asked again. The document gets the same mark for its own writing loop.
    data->aborted = 1;
    if (data->doc) data->doc->progressStopped = 1;
  }
  return answer;
}

// Places the converted annotations on their pages and attaches the font set.
int PlaceAnnotations(PdfWriterData* data) {
  PDFWRTDoc* doc = data->doc;
  PdfFontFactory* fonts = nullptr;
  int rc = pdfwrt_createFontFactory(doc, &fonts);
  if (rc != VK_SUCCESS) return rc;
  PdfConvertedObjects objects{0, nullptr};
  rc = V_PdfToolsConvertToObjects(&objects, fonts, data->annotations, 0);
  if (rc != VK_SUCCESS) {
    pdfwrt_freeFontFactory(doc, fonts);
    return rc;
  }
  PdfRawObject srcPg{};
  srcPg.size = sizeof srcPg;
  srcPg.kind = PDFRAW_NAME;
  srcPg.u.text = const_cast<char*>("/SrcPg");
  rc = VK_SUCCESS;
  for (uint32_t i = 0; i < objects.count && rc == VK_SUCCESS; ++i) {
    PdfRawObject* object = objects.items ? objects.items[i] : nullptr;
    // Array places that are empty or hold no dictionary are passed over.
    if (!object || object->kind != PDFRAW_DICTIONARY) continue;
    const PdfRawObject* page = nullptr;
    for (uint32_t k = 0; k < object->u.dict.count && object->u.dict.entries; ++k)
      if (PdfObjectEqual(object->u.dict.entries[k].key, &srcPg)) page = object->u.dict.entries[k].value;
    if (!page || page->kind != PDFRAW_INTEGER) {
      rc = 0;
      break;
    }
    // Page numbers start at 1, and an annotation for a page the document does not have is left out
    // without an error.
    if (page->u.integer < 1 || page->u.integer > doc->pageCount) continue;
    // The page takes its own reference, because the converted list is freed below and would take
    // the object with it. The count is taken back when the object was not added.
    ++object->refCount;
    const int placed = pdfwrt_addRawAnnot(doc, static_cast<int32_t>(page->u.integer), object);
    if (placed != 1) {
      --object->refCount;
      if (placed <= 0) rc = placed;
    }
  }
  if (rc == VK_SUCCESS) rc = pdfwrt_attachFontFactory(doc, fonts);
  V_PdfToolsFree(&objects, kPdfConvertedObjectsKind);
  pdfwrt_freeFontFactory(doc, fonts);
  return rc;
}

// Does the closing work in a fixed order: the last page's bookmarks, annotations and covering
// image first, then the document information, then writing and saving. It frees nothing;
// PdfWriter_FinishDocument does that whatever the result.
int Finish(PdfWriterData* data) {
  PDFWRTDoc* doc = data->doc;
  if (!doc) return VK_ERR_NULL_POINTER;
  int rc;
  // A document in which no page was begun still gets one empty page of 612 by 792 points.
  if (data->pageNumber == 0) {
    static const double kLetter[4] = {0, 0, 612, 792};
    if ((rc = OpenPage(data, 1, kLetter)) < 0) return rc;
    data->pageNumber = 1;
  }
  // The last page has no following PdfWriter_BeginPage to end it, so its pending bookmarks are
  // flushed here.
  if (data->pendingCount > 0) {
    rc = PdfWriter_FlushBookmarks(data);
    PdfWriter_FreePending(data);
    if (rc != VK_SUCCESS) return rc;
  }
  // Waits until all pages exist, since target pages are checked against the page count.
  if (data->annotations && (rc = PlaceAnnotations(data)) != VK_SUCCESS) return rc;
  if ((rc = PdfWriter_ImageOverText(data)) != VK_SUCCESS) return rc;

  doc->progressPercent = data->progressPercent;
  // From here the document reports progress itself, starting at the writer's percent. After a
  // refusal it gets no callback.
  pdfwrt_setProgress(doc, data->aborted ? nullptr : data->progressCallback, data->progressUserData);
  doc->progressStopped = data->aborted;

  pdfwrt_setInfoString(&doc->info[kInfoProducer], data->producer);
  pdfwrt_setInfoString(&doc->info[kInfoCreator], data->creator);
  pdfwrt_setInfoString(&doc->info[kInfoTitle], data->title);
  pdfwrt_setInfoString(&doc->info[kInfoSubject], data->subject);
  pdfwrt_setInfoString(&doc->info[kInfoKeywords], data->keywords);
  if ((rc = Report(data, 5, 94)) != VK_SUCCESS) return rc;
  doc->progressPercent = data->progressPercent;

  if (data->protect)
    rc = pdfwrt_writeFile(doc, data->userPassword, data->ownerPassword, data->rc4Key128, Permissions(data));
  else
    rc = pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0);
  if (rc < 0) return rc;
  // Takes back the percent and the stop mark, so that the last report continues where the writing
  // ended.
  data->progressPercent = doc->progressPercent;
  if (doc->progressStopped) data->aborted = 1;
  rc = pdfwrt_saveOutputAs(doc, data->outputPath);
  // Set before the last report: a refusal there changes the returned status, but the saved file is
  // kept.
  if (rc == VK_SUCCESS) data->completed = 1;
  const int answer = Report(data, 10, 89);
  if (answer != VK_SUCCESS) rc = answer;
  return rc;
}

}  // namespace

// Checks the settings, creates the record and the PDF document, and opens the output before
// copying the settings. It also changes the caller's settings: a minor version of 0 becomes 2, and
// the page mode is set when there are bookmarks.
int PdfWriter_BeginDocument(void** slot, const char* path, int, DocWriterSettings* settings) {
  PdfWriter_DecimalGuard();
  if (!slot || !settings || settings->nWriterKind != kWriterPdf) return VK_ERR_INVALID_PARAMETER;
  DocWriterPdfSettings& p = settings->Pdf;
  if (p.nPdfMinorVersion == 0) p.nPdfMinorVersion = 2;
  // Minor versions 2 to 6 are accepted, that is PDF 1.2 to 1.6, and more than 10 automatic levels
  // would overrun the record's level array.
  if (p.nPdfMinorVersion < 2 || p.nPdfMinorVersion > 6 || p.nAutoBookmarkLevels > 10)
    return VK_ERR_INVALID_PARAMETER;
  // The path must fit the record's 264 bytes with its terminator, so 263 bytes is the longest
  // accepted.
  if (!path || std::strlen(path) >= sizeof(PdfWriterData::outputPath)) return VK_ERR_INVALID_PARAMETER;
  auto* data = static_cast<PdfWriterData*>(V_LocalAllocInit(1, sizeof(PdfWriterData), VK_SRC));
  if (!data) return VK_ERR_NO_MEMORY;
  *slot = data;
  // The slot is already filled at this point. Later failures return without freeing, and the
  // record is left there for PdfWriter_FreeDocument.
  const int32_t encrypt = p.pszUserPassword || p.pszOwnerPassword ? 1 : p.bProtected;
  data->doc = pdfwrt_create(0, nullptr, p.bLinearized, p.bPdfA, 20000, 3000, 100000, 2000, 100000, encrypt);
  if (!data->doc) return VK_ERR_NO_MEMORY;
  PDFWRTDoc* doc = data->doc;
  doc->drawingEngine = nullptr;
  doc->engineKind = settings->nEngineType;
  data->engineKind = settings->nEngineType;
  int rc = V_Drw_Create(V_Drw_GetDefaultEngine(), &doc->drawingEngine);
  if (rc != VK_SUCCESS) return rc;
  pdfwrt_raiseVersion(doc, 1, p.nPdfMinorVersion);
  if (p.nAutoBookmarkLevels > 0 || (p.nCustomBookmarks > 0 && p.pCustomBookmarks)) p.PageModeType = 1;
  // Reduces any nonzero setting to 1 for the viewer options.
  auto flag = [](int32_t v) { return v ? 1 : 0; };
  const PDFWRTViewerOptions viewer = {p.PageModeType,     flag(p.bHideToolbar),      flag(p.bHideMenubar),
                                      flag(p.bHideWindowUI), flag(p.bFitWindow),      flag(p.bCenterWindow),
                                      p.PageLayoutType,   p.PageModeType,            p.nInitialPage,
                                      p.PageFitType,      p.nZoomPercent,            flag(p.bDisplayDocTitle),
                                      p.dXCoordinate,     p.dYCoordinate};
  pdfwrt_setViewerOptions(doc, &viewer);
  pdfwrt_setCompression(doc, 1);
  // A linearized document gets no output path at this stage, which is why the check of the open
  // handle below leaves it out.
  if (!p.bLinearized) pdfwrt_setOutputPath(doc, path);
  if ((rc = pdfwrt_open(doc, settings->pszAuthor)) != 1) return rc;
  if (!p.bLinearized && (doc->output == 0 || doc->output == -1)) return VK_ERR_FILE_CREATE;
  std::snprintf(data->outputPath, sizeof data->outputPath, "%s", path);
  return CopySettings(data, settings);
}

int PdfWriter_BeginPage(void* record, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  PdfWriter_DecimalGuard();
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data || !page || !data->doc) return VK_ERR_INVALID_PARAMETER;
  if (xResolution <= 0 || yResolution <= 0) return VK_ERR_INVALID_PARAMETER;
  int rc;
  // The page before is ended while its number, size and resolution are still in the record; the
  // lines below overwrite them.
  if (data->pageNumber > 0 && (rc = EndPage(data)) != VK_SUCCESS) return rc;
  const VK_RECT& r = page->PageDimensions;
  data->pageNumber++;
  data->xResolution = xResolution;
  data->yResolution = yResolution;
  data->pageRect[0] = r.left;
  data->pageRect[1] = r.top;
  data->pageRect[2] = r.right;
  data->pageRect[3] = r.bottom;
  data->rowWidth = r.right - r.left + 1;
  data->pageBox[0] = 0;
  data->pageBox[1] = 0;
  // Adding the near edge to the far one restores the full size from a rectangle with equal
  // margins: left 36 and right 576 give 612. With a left edge of 0 it is simply the right edge.
  data->pageBox[2] = r.right + r.left;
  data->pageBox[3] = r.bottom + r.top;
  // A page the engine knows in pixels keeps its size to the fraction of a
  // point, so that a picture fills its page exactly.
  if (page->uStructSize == sizeof(DocWriterPageSize) && r.left == 0 && r.top == 0) {
    const auto* sized = reinterpret_cast<const DocWriterPageSize*>(page);
    // The larger structure was recognised by its size field; sizes that are not positive leave the
    // box computed above.
    if (sized->widthPoints > 0 && sized->heightPoints > 0) {
      data->pageBox[2] = sized->widthPoints;
      data->pageBox[3] = sized->heightPoints;
    }
  }
  // Runs once the page number and box are set. It also runs when no bookmarks were given, as
  // autoMode is then zero.
  if (!data->autoMode && (rc = PdfWriter_CustomBookmarksForPage(data)) != VK_SUCCESS) return rc;
  if ((rc = OpenPage(data, data->pageNumber, data->pageBox)) != VK_SUCCESS) return rc;
  // Automatic bookmarks hang below a single root entry, which is created with the first page and
  // kept as level 0 of outlineLast.
  if (data->pageNumber == 1 && data->autoMode && data->bookmarkLevels > 0) {
    PDFWRTOutline* root = pdfwrt_addOutline(data->doc, nullptr, 0, 1, 1, "Document", 0, 0, 0, 0, 2, 0);
    if (!root) return VK_ERR_NO_MEMORY;
    data->outlineLast[0] = root;
  }
  return VK_SUCCESS;
}

int PdfWriter_FinishDocument(void* record, int) {
  PdfWriter_DecimalGuard();
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  // The engine forgets the record once it has called here, so it is freed
  // on every path, failures included.
  int rc = Finish(data);
  // Success is reported only for a file that was written whole.
  if (rc == VK_SUCCESS && !data->completed) rc = VK_ERR_USER_ABORT;
  // The record is gone after this call, whatever the status, so the caller must not use or free it
  // again.
  PdfWriter_FreeDocument(data);
  return rc;
}

// Also takes a record that was only partly set up, as its members are tested or start as zero. It
// does not clear the caller's slot.
int PdfWriter_FreeDocument(void* record) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  PdfWriter_FreeStoredImages(data);
  PdfWriter_DropPageJpeg(data);
  FreeAnnotationList(data);
  // A completed file is kept. A linearized document is excluded because no output path was set for
  // it at the start.
  if (data->doc && !data->doc->linearize && !data->completed) {
    // The file opened at the start is not a document: nothing is left behind.
    const bool opened = data->doc->output != 0 && data->doc->output != -1;
    // Closed before the deletion, since Windows can refuse to delete a file that is still open.
    pdfwrt_closeOutput(data->doc);
    if (opened) DeleteFile(data->outputPath);
  }
  if (data->doc) {
    if (data->doc->drawingEngine) V_Drw_Destroy(data->doc->drawingEngine);
    // Cleared before the document is closed, so that no pointer to the destroyed engine remains in
    // it.
    data->doc->drawingEngine = nullptr;
    pdfwrt_close(data->doc);
    data->doc = nullptr;
  }
  for (char** text : {&data->title, &data->subject, &data->keywords, &data->creator, &data->producer,
                      &data->userPassword, &data->ownerPassword})
    FreeText(text);
  if (data->customBookmarks) V_LocalFree(data->customBookmarks, VK_SRC);
  PdfWriter_FreePending(data);
  V_LocalFree(data, VK_SRC);
  return VK_SUCCESS;
}

// Replaces the callback from the settings. Report uses it from the next call on, and the document
// receives it in Finish.
int PdfWriter_SetStatusCallback(void* record, STATUSCALLBACK callback, void* userData) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  data->progressCallback = reinterpret_cast<PdfWriterProgress>(callback);
  data->progressUserData = userData;
  return VK_SUCCESS;
}

int PdfWriter_Annotations(void* record, void* annotations) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  if (!annotations) return VK_SUCCESS;
  if (!data->doc) return VK_ERR_NULL_POINTER;
  // A second list replaces the first: its contents are released and the structure is used again.
  if (data->annotations) {
    V_PdfToolsFree(data->annotations, kPdfAnnotationListKind);
  } else {
    data->annotations = static_cast<PdfAnnotationList*>(V_LocalAllocInit(1, sizeof(PdfAnnotationList), VK_SRC));
    if (!data->annotations) return VK_ERR_NO_MEMORY;
  }
  data->annotations->size = sizeof(PdfAnnotationList);
  const int rc =
      V_PdfToolsCopyAnnotations(static_cast<const PdfAnnotationList*>(annotations), data->annotations, 0);
  // A list that could not be copied is not kept: the finish would otherwise
  // fail on it.
  if (rc != VK_SUCCESS) FreeAnnotationList(data);
  return rc;
}

// Covers the current page with a white area and the page's image file, leaving the text beneath
// it. It succeeds without drawing when the option is off, no list was given or the page has no
// name in it.
int PdfWriter_ImageOverText(PdfWriterData* data) {
  if (!data->imageOverText || !data->pageImageFiles || data->pageNumber < 1) return VK_SUCCESS;
  const auto* files = static_cast<const PageImageFiles*>(data->pageImageFiles);
  // Pages count from 1 and names from 0; pages beyond the end of the list have no image.
  if (!files->names || data->pageNumber > files->count || !files->names[data->pageNumber - 1]) return VK_SUCCESS;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  VK_REDIRECT_TABLE saved;
  V_GetRedirectFunctions(&saved, sizeof saved, VK_REDIRECT_TEMP2, 0);
  VK_REDIRECT_TABLE cleared;
  std::memset(&cleared, 0, sizeof cleared);
  // The image is loaded with an empty redirection table. The saved table is put back before the
  // result is looked at, so a failed load restores it too.
  V_SetRedirectFunctions(&cleared, 0, 0);
  int rc = V_LoadBitmapA(files->names[data->pageNumber - 1], &bitmap, sizeof bitmap, 0, 0, nullptr, nullptr);
  V_SetRedirectFunctions(&saved, 0, 0);
  if (rc != VK_SUCCESS) return rc;
  // PdfWriter_Bitmap is called with image output forced on, and the setting of the document is put
  // back afterwards, also when the call fails.
  const int32_t writeImages = data->writeImages;
  data->writeImages = 1;
  const int bx = bitmap.XResolution > 0 ? bitmap.XResolution : data->xResolution;
  const int by = bitmap.YResolution > 0 ? bitmap.YResolution : data->yResolution;
  // The image keeps its physical size. At a page resolution of 300 an image 1700 pixels wide at
  // 200 dpi becomes 300 / 200 * 1700 = 2550 page pixels, or 612 points. An image without a
  // resolution is placed pixel for pixel.
  const float w = static_cast<float>(data->xResolution) / bx * bitmap.Width;
  const float h = static_cast<float>(data->yResolution) / by * bitmap.Height;
  const LOGPEN pen = {0, {0, 0}, 0xFFFFFF};
  const LOGBRUSH brush = {0, 0xFFFFFF, 0};
  PdfWriter_ApplyPen(data, &pen);
  PdfWriter_ApplyBrush(data, &brush);
  pdfwrt_rect(data->doc, 0, 0, static_cast<float>(static_cast<int>(w) * 72.0 / data->xResolution),
              static_cast<float>(static_cast<int>(h) * 72.0 / data->yResolution));
  pdfwrt_fill(data->doc);
  // Adding 0.9 rounds most fractions up so that no strip is left open at the edge: 2550.5 gives
  // 2551, while a whole 2550 stays.
  const VK_RECT destination = {0, 0, static_cast<int32_t>(w + 0.9f), static_cast<int32_t>(h + 0.9f)};
  rc = PdfWriter_Bitmap(data, &destination, &bitmap, 0.0f);
  data->writeImages = writeImages;
  V_FreeBitmap(&bitmap);
  return rc;
}
