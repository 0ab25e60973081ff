// Writer life: initialisation per format, fonts, annotations, finishing.
#include <cstring>
#include <new>
#include <vector>

#include "FontMetrics.h"
#include "OcrDocument.h"
#include "WriterContext.h"
#include "WriterOptions.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

using VkDocWrt::Internal::LD::DocumentWriterLDImpl;

// Options sizes a caller's record may have for InitA; reading a fixed number
// of bytes from a shorter record would run past it.
bool InitOptionsSizeOk(int format, uint32_t size) {
  // The accepted sizes are never smaller than what InitFormat copies for the same format: a PDF
  // record of 292 bytes gives a copy of 260, one of 244 gives 244. A new size here needs a
  // matching look at that copy.
  switch (format) {
    case DOCUMENTFORMAT_VKD: case DOCUMENTFORMAT_RTF: case DOCUMENTFORMAT_DOCX: return size == 44;
    case DOCUMENTFORMAT_PDF: return size == 244 || size == 260 || size == 292;
    case DOCUMENTFORMAT_HTML: return size == 56 || size == 76;
    case DOCUMENTFORMAT_TEXT: return size == 56;
    case DOCUMENTFORMAT_XLS: return size == 48;
    case DOCUMENTFORMAT_ALTOXML: return size == 36 || size == 200 || size == 208;
    default: return true;  // options not read
  }
}

// kWriterNone marks formats that no format writer handles, such as VKD, which goes through the LD
// object. For these, InitA starts no replacement output and InitFormat builds only minimal
// settings and no function table.
int WriterKind(int format) {
  switch (format) {
    case DOCUMENTFORMAT_PDF: return kWriterPdf;
    case DOCUMENTFORMAT_HTML: return kWriterHtml;
    case DOCUMENTFORMAT_RTF: return kWriterRtf;
    case DOCUMENTFORMAT_TEXT: return kWriterText;
    case DOCUMENTFORMAT_DOCX: return kWriterDocx;
    case DOCUMENTFORMAT_XLS: return kWriterXls;
    case DOCUMENTFORMAT_EPUB: return kWriterEpub;
    case DOCUMENTFORMAT_MOBI: return kWriterMobi;
    case DOCUMENTFORMAT_ALTOXML: return kWriterAlto;
    default: return kWriterNone;
  }
}

// The range has gaps: 5 passes, 6 and 7 do not. JSON is tested by its own constant.
bool IsKnownFormat(int format) {
  return (format >= 0 && format <= 13 && format != 2 && format != 6 && format != 7) || format == DOCUMENTFORMAT_JSON;
}

// The loop runs to nImgCount inclusive because DocWriter_ImageOverText allocates one slot more
// than there are pages. After two pages nImgCount is 2 and the list has slots 0 to 2.
void FreeImageList(DocWriterContext* context) {
  VKDOCWRTPDFOPTIONS& pdf = context->Options.pdf;
  if (!pdf.pImgTmpFileList) return;
  for (int32_t i = 0; i <= pdf.nImgCount; ++i) {
    // A page that brought no picture leaves its slot null.
    if (!pdf.pImgTmpFileList[i]) continue;
    V_DeleteTempFileA(pdf.pImgTmpFileList[i]);
    V_LocalFree(pdf.pImgTmpFileList[i], VK_SRC);
  }
  V_LocalFree(pdf.pImgTmpFileList, VK_SRC);
  // Cleared so that a second teardown of the same context finds nothing to free.
  pdf.pImgTmpFileList = nullptr;
  pdf.nImgCount = 0;
}

// Teardown alone leaves the context usable as a handle; this also deletes it, so the pointer must
// not be touched afterwards.
void FreeContext(DocWriterContext* context) {
  DocWriter_Teardown(context);
  delete context;
}

// Order matters here: options are copied first, flags are read from the copy, settings are built
// from flags and options, and only then can the function table or LD object be used. A failure
// returns at once and leaves a half-filled context for InitA to free.
int InitFormat(DocWriterContext* c, const DOCWRTOPTIONS* options) {
  int format = c->nFormat;
  // Stays 0 for formats with no copied record, ALTOXML among them, so the memcpy below then moves
  // nothing.
  size_t copy = 0;
  switch (format) {
    case DOCUMENTFORMAT_VKD: case DOCUMENTFORMAT_RTF: case DOCUMENTFORMAT_DOCX: copy = 44; break;
    // A 292-byte record is cut to 260 here; its annotation list is read later from the caller's
    // own record by DocWriter_AddOptionAnnotations.
    case DOCUMENTFORMAT_PDF: copy = options->uStructSize >= 260 ? 260 : 244; break;
    case DOCUMENTFORMAT_HTML: copy = options->uStructSize == 76 ? 76 : 56; break;
    case DOCUMENTFORMAT_TEXT: copy = 56; break;
    case DOCUMENTFORMAT_XLS: copy = 48; break;
    default: break;
  }
  // The context needs its own copy because the default record that InitA builds lives in a local
  // vector and ends with that call.
  std::memcpy(c->Options.bytes, options, copy);
  c->nWriterKind = WriterKind(format);
  if (format == DOCUMENTFORMAT_PDF) c->Options.pdf.bImageOverText = reinterpret_cast<const DOCWRTPDFOPTIONS*>(options)->bImageOverText;
  // Options for these two formats are ignored. The zeroed bytes make the HTML flags read below 0,
  // and the word at offset 48 as well.
  if (format == DOCUMENTFORMAT_EPUB || format == DOCUMENTFORMAT_MOBI) std::memset(c->Options.bytes, 0, 76);

  uint32_t flags = 0;
  switch (format) {
    case DOCUMENTFORMAT_PDF: flags = c->Options.pdf.PdfOptions.uFlags; break;
    case DOCUMENTFORMAT_RTF: case DOCUMENTFORMAT_DOCX:
      flags = reinterpret_cast<const DOCWRTDOCOPTIONS*>(c->Options.bytes)->uFlags;
      break;
    case DOCUMENTFORMAT_HTML: case DOCUMENTFORMAT_EPUB: case DOCUMENTFORMAT_MOBI:
      flags = reinterpret_cast<const DOCWRTHTMOPTIONS*>(c->Options.bytes)->uFlags;
      break;
    case DOCUMENTFORMAT_TEXT: flags = reinterpret_cast<const DOCWRTTXTOPTIONS*>(c->Options.bytes)->uFlags; break;
    case DOCUMENTFORMAT_XLS: flags = reinterpret_cast<const DOCWRTXLSOPTIONS*>(c->Options.bytes)->uFlags; break;
    default: break;
  }
  // Kept because InitA and V_DocWriterSetFonts both test it later to decide which of them begins
  // the document.
  c->uFormatFlags = flags;
  // For these five formats the object mask follows from the option flags; the others get the fixed
  // mask 7.
  bool hasDropFlags = format == DOCUMENTFORMAT_PDF || format == DOCUMENTFORMAT_RTF || format == DOCUMENTFORMAT_HTML ||
                      format == DOCUMENTFORMAT_DOCX || format == DOCUMENTFORMAT_XLS;
  c->uObjectMask = hasDropFlags ? DocWriter_ObjectMask(flags, format != DOCUMENTFORMAT_PDF) : 7;
  if (format == DOCUMENTFORMAT_PDF) c->bPdfA = c->Options.pdf.PdfOptions.PdfProfile == 1;
  c->nStatus = VK_SUCCESS;

  // ALTOXML options were not copied above, so its settings must be built from the caller's record.
  const DOCWRTOPTIONS* source = format == DOCUMENTFORMAT_ALTOXML ? options : &c->Options.common;
  if (c->nWriterKind != kWriterNone) {
    int status = DocWriter_BuildSettings(&c->Settings, c->nWriterKind, source, c->uObjectMask, c->pfnStatusCallback,
                                         c->pUserData);
    if (status != VK_SUCCESS) return status;
  } else {
    c->Settings.uVersion = 1;
    c->Settings.nWriterKind = kWriterNone;
    c->Settings.nEngineType = 1;
  }
  // Settings carry the caller's file name, while DocWriter_BeginDocument passes the path actually
  // written to, szFileNameUtf8. At most one byte less than the array is copied.
  std::strncpy(c->Settings.szFileName, c->szFileName, sizeof c->Settings.szFileName - 1);
  if (c->nWriterKind != kWriterNone) DocWriter_FillFunctionTable(format, &c->FunctionTable);

  if (format == DOCUMENTFORMAT_VKD) {
    DocumentWriterLD* object = nullptr;
    int status = V_DocWriter_CreateLDObject(&object);
    if (status != VK_SUCCESS) return status;
    // Stored before Open, so that a failed Open still has the object released by the teardown.
    c->pOcrDocument = object;
    status = object->Open(c->szFileName, 3, 0);
    if (status != VK_SUCCESS) return status;
  } else if (format == DOCUMENTFORMAT_PDF) {
    // Whatever the copied record held here is not ours to free. FreeImageList and
    // DocWriter_ImageOverText take a non-null pointer for an owned list, so it must start null.
    c->Options.pdf.pImgTmpFileList = nullptr;
    c->Options.pdf.nImgCount = 0;
    // The writer gets the address of the list pointer, not its value, since
    // DocWriter_ImageOverText replaces the list with a larger one for each page.
    c->Settings.Pdf.pImageList = &c->Options.pdf.pImgTmpFileList;
    if (DOCWRTANNOTATIONLIST* list = c->Settings.Pdf.pAnnotations) {
      // The annotation slot works on pWriterData, which beginning the document fills in.
      // V_DocWriterSetFonts later sees bDocumentBegun and does not begin it twice.
      if (!c->bDocumentBegun) DocWriter_BeginDocument(c);
      c->nStatus = V_DocWriterAddAnnotations(c, list);
      c->Settings.Pdf.pAnnotations = nullptr;
    }
  }

  // This assigns the mode and the next step only adds a bit, so the two must stay in this order.
  if (c->uFormatFlags & DOCWRT_MODE_VORKOCR) c->uWriterMode = DOCWRT_MODE_VORKOCR;
  uint32_t word48;
  // The word is read by offset for each format, with memcpy, so no record type is assumed. For
  // EPUB it is 0 after the clearing above, which turns DOCWRT_TXTOPT_UNFORMATTED on.
  std::memcpy(&word48, c->Options.bytes + 48, 4);
  if (word48 == 0) c->uWriterMode |= DOCWRT_TXTOPT_UNFORMATTED;
  c->Settings.uMode = c->uWriterMode;
  return VK_SUCCESS;
}

}  // namespace

// A nonzero answer is returned just once: it sets bCancelled, and later calls return success
// without asking the callback. The caller therefore has to act on the answer when it gets it.
int DocWriter_Report(DocWriterContext* context, int percent) {
  if (!context->pfnStatusCallback || context->bCancelled) return VK_SUCCESS;
  context->nPercent = percent;
  int answer = context->pfnStatusCallback(percent, context->pUserData);
  if (answer != VK_SUCCESS) context->bCancelled = 1;
  return answer;
}

// A format without this slot counts as begun successfully. The status is also stored in nStatus,
// which V_DocWriterFinishA checks before it ends the document.
int DocWriter_BeginDocument(DocWriterContext* context) {
  int status = VK_SUCCESS;
  if (context->FunctionTable.pWriterBeginDocument)
    status = context->FunctionTable.pWriterBeginDocument(&context->pWriterData, context->szFileNameUtf8, 0,
                                                         &context->Settings);
  context->nStatus = status;
  if (status == VK_SUCCESS) context->bDocumentBegun = 1;
  return status;
}

// Can run twice on one context: V_DocWriterSetFonts calls it on failure, and InitA then calls
// FreeContext. That is why each pointer is nulled once released.
void DocWriter_Teardown(DocWriterContext* context) {
  if (context->pOcrDocument) {
    V_DocWriter_DestroyLDObject(context->pOcrDocument);
    context->pOcrDocument = nullptr;
  }
  if (context->hDrawing) {
    V_Drw_Destroy(context->hDrawing);
    context->hDrawing = nullptr;
  }
  // V_DocWriterFinishA clears this flag when the writer has ended and released itself, so the free
  // slot is not called on a dead object.
  if (context->bDocumentOpen) {
    if (context->pWriterData && context->FunctionTable.pWriterFreeDocument)
      context->FunctionTable.pWriterFreeDocument(context->pWriterData);
    context->pWriterData = nullptr;
    context->bDocumentOpen = 0;
  }
  // Settings.pFontData points to the same block, so it is freed once and both pointers are cleared
  // before the settings are released.
  if (context->pFontData) {
    V_GlobalFree(context->pFontData);
    context->pFontData = nullptr;
    context->Settings.pFontData = nullptr;
  }
  // The option bytes are shared between formats and hold this list only for PDF. It goes after the
  // writer, whose settings point at it.
  if (context->nFormat == DOCUMENTFORMAT_PDF) FreeImageList(context);
  DocWriter_FreeSettings(&context->Settings);
  // Also reached after a successful finish, since V_DocWriterFinishA calls Output.Finish first and
  // then FreeContext.
  context->Output.Discard();
}

int DocWriter_AddOptionAnnotations(DocWriterContext* context, int format, DOCWRTOPTIONS* options) {
  // Only a 292-byte record is taken to reach as far as the annotations; for 244 or 260 the field
  // is not touched and the call succeeds.
  if (format != DOCUMENTFORMAT_PDF || !options || options->uStructSize != 292) return VK_SUCCESS;
  DOCWRTANNOTATIONLIST* list = &reinterpret_cast<VKDOCWRTPDFOPTIONS*>(options)->annotations;
  if (!list->pAnnotations) return VK_SUCCESS;
  return V_DocWriterAddAnnotations(context, list);
}

// The object is entered in the resource list here and taken out by V_DocWriter_DestroyLDObject, so
// it must be released there and not with a plain delete.
VK_API(int) V_DocWriter_CreateLDObject(DocumentWriterLD** out) {
  try {
    if (!out) return VK_ERR_INVALID_PARAMETER;
    auto* object = new (std::nothrow) DocumentWriterLDImpl();
    if (!object) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(VK_RESOURCE_OBJECT, object, VK_SRC);
    *out = object;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriter_DestroyLDObject(DocumentWriterLD* object) {
  try {
    if (!object) return VK_ERR_INVALID_PARAMETER;
    V_ResourceRemove(VK_RESOURCE_OBJECT, object, VK_SRC);
    delete object;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// On success the caller owns the context until V_DocWriterFinishA. On any failure, a nonzero
// callback answer included, the context is freed and the handle stays null.
VK_API(int) V_DocWriterInitA(DocWriterContext** phDocument, const char* pszFileName, int nFormat,
                             DOCWRTOPTIONS* pOptions, STATUSCALLBACK pfnStatus, void* pUserData) {
  DocWriterContext* c = nullptr;
  try {
    if (phDocument) *phDocument = nullptr;
    if (!phDocument || !pszFileName) return VK_ERR_INVALID_PARAMETER;
    c = new (std::nothrow) DocWriterContext();
    if (!c) return VK_ERR_NO_MEMORY;
    std::vector<uint8_t> defaults;
    if (!pOptions) {
      int size = DocWriter_DefaultOptionsSize(nFormat);
      // A negative size is an error code and is passed on as it is. The context holds nothing yet,
      // so a plain delete is enough.
      if (size < 0) {
        delete c;
        return size;
      }
      defaults.assign(static_cast<size_t>(size), 0);
      pOptions = reinterpret_cast<DOCWRTOPTIONS*>(defaults.data());
      DocWriter_FillInternalDefaults(nFormat, pOptions);
    } else if (IsKnownFormat(nFormat) && !InitOptionsSizeOk(nFormat, pOptions->uStructSize)) {
      delete c;
      return VK_ERR_INVALID_PARAMETER;
    }
    if (pfnStatus) {
      c->pfnStatusCallback = pfnStatus;
      c->pUserData = pUserData;
      // Asked directly rather than through DocWriter_Report; bCancelled need not be set because a
      // refusal frees the context.
      int answer = pfnStatus(0, pUserData);
      if (answer != VK_SUCCESS) {
        FreeContext(c);
        return answer;
      }
    }
    // The context keeps at most 263 bytes of name; longer ones are refused
    // rather than cut to a different file.
    if (std::strlen(pszFileName) >= sizeof c->szFileName) {
      FreeContext(c);
      return VK_ERR_INVALID_PARAMETER;
    }
    std::strcpy(c->szFileName, pszFileName);
    c->nFormat = nFormat;
    c->nFormatCopy = nFormat;
    // Unknown formats skipped the size check above, so with options given they end here with
    // VK_ERR_NOT_AVAILABLE and not as a bad parameter.
    if (!IsKnownFormat(nFormat)) {
      FreeContext(c);
      return VK_ERR_NOT_AVAILABLE;
    }
    // The format writers write a new file that replaces the target only
    // once complete (the name they show stays the caller's).
    const char* writePath = pszFileName;
    if (WriterKind(nFormat) != kWriterNone) {
      int status = c->Output.Begin(pszFileName);
      if (status != VK_SUCCESS) {
        FreeContext(c);
        return status;
      }
      writePath = c->Output.Path();
      // The write path can be longer than the caller's name, which was measured against another
      // buffer, so it needs a check of its own.
      if (std::strlen(writePath) >= sizeof c->szFileNameUtf8) {
        FreeContext(c);
        return VK_ERR_INVALID_PARAMETER;
      }
    }
    if (V_UTF8ToUTF8(writePath, c->szFileNameUtf8, sizeof c->szFileNameUtf8) < 0)
      std::strncpy(c->szFileNameUtf8, writePath, sizeof c->szFileNameUtf8 - 1);
    int status = InitFormat(c, pOptions);
    if (status != VK_SUCCESS) {
      FreeContext(c);
      return status;
    }
    // From here on the teardown also releases the writer's data.
    c->bDocumentOpen = 1;
    c->nEngineType = 1;
    // With DOCWRT_FORCE_OPTIMIZEDFONTS set the document is not begun here; the caller must call
    // V_DocWriterSetFonts, which then begins it and reports 100.
    if (!(c->uFormatFlags & DOCWRT_FORCE_OPTIMIZEDFONTS)) {
      if (nFormat == DOCUMENTFORMAT_PDF && c->Options.pdf.PdfOptions.FontEmbed == 0) {
        const char* fonts[3] = {"Arial", "Times New Roman", "Courier New"};
        status = V_DocWriterSetFonts(c, fonts, 3);
      } else {
        status = V_DocWriterSetFonts(c, nullptr, 0);
      }
      if (status != VK_SUCCESS) {
        FreeContext(c);
        return status;
      }
      // The drawing engine is made when a writer first needs one.
      status = DocWriter_Report(c, 100);
      if (status != VK_SUCCESS) {
        FreeContext(c);
        return status;
      }
    }
    *phDocument = c;
    return VK_SUCCESS;
  } catch (...) {
    if (c) FreeContext(c);
    return VK_ERR_EXCEPTION;
  }
}

// Advance widths of the caller's faces for the user-defined formats; without
// a table the writer works without metrics.
static int LoadFontMetrics(DocWriterContext* c, const char** names, int count) {
  char path[VK_MAX_PATH + 1] = {0};
  bool built = DocWriter_BuildFontMetrics(names, count, "", path, sizeof path, c->nEngineType) == VK_SUCCESS;
  // From 0 percent the loop reports 50, then 70; from 60 it reports 60, then 80. The ceilings keep
  // the sum at 99 or less (49 + 50, 79 + 20), so 100 is left for the end.
  for (int step : {50, 20}) {
    int ceiling = step == 50 ? 49 : 79;
    if (c->nPercent <= ceiling) c->nPercent += step;
    if (c->nPercent <= 99 && c->pfnStatusCallback && !c->bCancelled) {
      int answer = DocWriter_Report(c, c->nPercent);
      if (answer != VK_SUCCESS) {
        if (built) DeleteFile(path);
        return answer;
      }
    }
  }
  void* block = built ? DocWriter_LoadFontMetrics(path) : nullptr;
  // bFontsSet stays 0 in this case, so fonts can still be set by a later call.
  if (!block) return VK_SUCCESS;
  uint32_t entries = DocWriter_FontMetricsCount(block);
  c->bFontsSet = 1;
  c->nFontCount = static_cast<int32_t>(entries);
  c->pFontData = block;
  // The block starts with a 4-byte count followed by the name records. With 3 entries the names
  // end at 4 + 3 * kFontMetricsNameBytes.
  c->pFontNamesEnd = static_cast<uint8_t*>(block) + 4 + kFontMetricsNameBytes * entries;
  c->Settings.pFontData = block;
  return VK_SUCCESS;
}

VK_API(int) V_DocWriterSetFonts(DocWriterContext* c, const char** ppszFontNames, int nCount) {
  try {
    if (!c) return VK_ERR_INVALID_PARAMETER;
    // A positive value, not an error: ConvertPages turns it into success. It is returned only once
    // a metrics table has been loaded.
    if (c->bFontsSet) return 8;
    // Metrics come before the document begins, because the writer receives Settings, and pFontData
    // in it, at that moment.
    if (c->nFormat > DOCUMENTFORMAT_ALTOXML && ppszFontNames && nCount > 0) {
      int status = LoadFontMetrics(c, ppszFontNames, nCount);
      if (status != VK_SUCCESS) {
        // Teardown without delete, because the caller still holds the handle and has to pass it to
        // V_DocWriterFinishA or, inside InitA, to FreeContext.
        DocWriter_Teardown(c);
        return status;
      }
    }
    // InitA often has begun the document already, so a second call by the user ends here with
    // success.
    if (c->nFormat == DOCUMENTFORMAT_VKD || c->nFormat == DOCUMENTFORMAT_SVG || c->bDocumentBegun) return VK_SUCCESS;
    int status = DocWriter_BeginDocument(c);
    if (status != VK_SUCCESS) {
      DocWriter_Teardown(c);
      return status;
    }
    if ((c->uFormatFlags & DOCWRT_FORCE_OPTIMIZEDFONTS) && c->pfnStatusCallback && !c->bCancelled) {
      status = DocWriter_Report(c, 100);
      if (status != VK_SUCCESS) {
        DocWriter_Teardown(c);
        return status;
      }
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Changes both the context and a running writer, which exists only once the document has begun.
// bCancelled is left alone, so after a cancel DocWriter_Report does not call the new callback
// either.
VK_API(int) V_DocWriterSetCallBack(DocWriterContext* c, STATUSCALLBACK pfnStatus, void* pUserData) {
  try {
    if (!c) return VK_ERR_INVALID_PARAMETER;
    c->pfnStatusCallback = pfnStatus;
    c->pUserData = pUserData;
    if (c->FunctionTable.pWriterSetStatusCallback && c->pWriterData)
      c->FunctionTable.pWriterSetStatusCallback(c->pWriterData, pfnStatus, pUserData);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterAddAnnotations(DocWriterContext* c, void* pAnnotations) {
  try {
    if (!c) return VK_ERR_NULL_POINTER;
    // A missing list or a format without annotations is not an error.
    if (!pAnnotations || !c->FunctionTable.pWriterAnnotations) return VK_SUCCESS;
    return c->FunctionTable.pWriterAnnotations(c->pWriterData, pAnnotations);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterGetDocumnetType(DocWriterContext* c, int* pnFormat) {
  if (!c || !pnFormat) return VK_ERR_INVALID_PARAMETER;
  if (!IsKnownFormat(c->nFormat)) return VK_ERR_INVALID_PARAMETER;
  *pnFormat = c->nFormat;
  return VK_SUCCESS;
}

VK_API(int) V_DocWriterGetEngineType(DocWriterContext* c) { return c ? c->nEngineType : 0; }

// Uses up the handle: whatever the result, the context is gone afterwards, and only a null handle
// returns early.
VK_API(int) V_DocWriterFinishA(DocWriterContext* c) {
  if (!c) return VK_ERR_INVALID_PARAMETER;
  int result = VK_SUCCESS;
  try {
    if (c->nFormat == DOCUMENTFORMAT_SVG) {
      result = VK_SUCCESS;
    } else if (c->nStatus != VK_SUCCESS) {
      // After an earlier failure the writer is not asked to end the document; the teardown
      // releases it and the output is not put in place.
      result = c->nStatus;
    } else {
      bool reported = false, written = false;
      if (c->bDocumentOpen && c->pWriterData) {
        int end = VK_ERR_NOT_AVAILABLE;  // without an end slot teardown releases the writer
        if (c->FunctionTable.pWriterEndDocument) {
          end = c->FunctionTable.pWriterEndDocument(c->pWriterData, c->bDocumentOpen);
          c->pWriterData = nullptr;  // the writer released itself
          c->bDocumentOpen = 0;
          written = end == VK_SUCCESS;
        }
        // The closing report of 100 is made only after a good end with a callback that has not
        // cancelled; otherwise the result is settled here.
        if (end != VK_SUCCESS || !c->pfnStatusCallback || c->bCancelled) {
          result = end;
          reported = true;
        }
      } else {
        c->bDocumentOpen = 0;
      }
      // A nonzero answer to this last report becomes the result and is also what Output.Finish is
      // given.
      if (!reported) result = c->pfnStatusCallback && !c->bCancelled ? DocWriter_Report(c, 100) : VK_SUCCESS;
      // Only a file its writer finished replaces the target.
      if (written) result = c->Output.Finish(result);
    }
  } catch (...) {
    result = VK_ERR_EXCEPTION;
  }
  FreeContext(c);
  return result;
}
