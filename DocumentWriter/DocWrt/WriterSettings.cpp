#include "WriterSettings.h"

#include <cstring>
#include <initializer_list>

#include "WriterOptions.h"
#include "vkkrn.h"

namespace {

bool Empty(const char* text) { return !text || !*text; }

// Own copy of a metadata string; empty strings and failed copies stay null.
char* Own(const char* text) {
  if (Empty(text)) return nullptr;
  char* copy = nullptr;
  DocWriter_CopyString(text, &copy);
  return copy;
}

int PdfMinorVersion(int32_t profile) {
  switch (profile) {
    case 0: case 1: return 4;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 6;
    default: return 0;
  }
}

void OneHot(int32_t value, int32_t* a, int32_t* b, int32_t* c) {
  *a = value == 1;
  *b = value == 2;
  *c = value == 3;
}

void BuildPdf(DocWriterSettings* s, const DOCWRTOPTIONS* options) {
  const auto* o = reinterpret_cast<const DOCWRTPDFOPTIONS*>(options);
  uint32_t size = options->uStructSize;
  DocWriterPdfSettings& p = s->Pdf;
  bool pdfA = o->PdfProfile == 1;
  const char* title = o->pwszTitle;
  const char* subject = o->pwszSubject;
  const char* keywords = o->pwszKeywords;
  const char* author = o->pwszAuthor;
  if (pdfA) {
    if (Empty(author)) author = "VORK";
    if (Empty(keywords)) keywords = "PDFA";
    if (Empty(subject)) subject = "Subject";
    if (Empty(title)) title = "Title";
  }
  const char* creator = "VORKSUITE PDFWriter";
  const char* producer = "VORK Technologies, Inc.";
  if (size >= 260) {
    creator = o->pwszCreator;
    producer = o->pwszProducer;
    if (pdfA && Empty(creator)) creator = "VORKSUITE PDFWriter";
    if (pdfA && Empty(producer)) producer = "VORK Technologies, Inc.";
  }
  s->pszTitle = Own(title);
  s->pszSubject = Own(subject);
  s->pszKeywords = Own(keywords);
  s->pszAuthor = Own(author);
  s->pszCreator = Own(creator);
  s->pszProducer = Own(producer);

  p.nPdfMajorVersion = 1;
  p.nPdfMinorVersion = PdfMinorVersion(o->PdfProfile);
  p.bLinearized = o->bLinearized;
  p.bCompressStreams = 1;
  p.PageLayoutType = o->PageLayoutType;
  p.PageModeType = o->PageModeType;
  p.bHideToolbar = o->bHideToolbar;
  p.bHideMenubar = o->bHideMenubar;
  p.bHideWindowUI = o->bHideWindowUI;
  p.bFitWindow = o->bFitWindow;
  p.bCenterWindow = o->bCenterWindow;
  p.nInitialPage = o->nInitialPage;
  p.PageFitType = o->dZoomPercent == 100.0 ? o->PageFitType : 6;
  p.nZoomPercent = static_cast<int32_t>(o->dZoomPercent);
  p.bUseQualityFactor = 1;
  p.nQualityFactor = o->nQualityFactor >= 1 && o->nQualityFactor <= 255 ? o->nQualityFactor : 80;
  p.bProtected = pdfA ? 0 : o->bProtected;
  if (p.bProtected) {
    p.pszUserPassword = Own(o->pszUserPassword);
    p.pszOwnerPassword = Own(o->pszOwnerPassword);
    p.bStrongEncryption = o->EncryptionMode == 1;
    p.bPrintEnabled = o->bPrintEnabled;
    p.bHighQualityPrintEnabled = o->bHighQualityPrintEnabled;
    p.bCopyEnabled = o->bCopyEnabled;
    p.bEditEnabled = o->bEditEnabled;
    p.bAnnotationsEnabled = o->bAnnotationsEnabled;
    p.bAssemblyEnabled = o->bAssemblyEnabled;
  }
  p.bPdfA = pdfA;
  p.bImageOverText = o->bImageOverText != 0;
  p.bForceOptimizedFonts = (o->uFlags & DOCWRT_FORCE_OPTIMIZEDFONTS) != 0;

  const DOCWRTPDFBOOKMARK& marks = o->PdfBookmark;
  if (marks.bAutoBookmark && marks.pAutoBookmark) {
    p.nAutoBookmarkLevels = marks.nLevelsCount;
    for (int32_t i = 0; i < marks.nLevelsCount && i < 10; ++i) {
      const DOCWRTPDFAUTOBOOKMARK& from = marks.pAutoBookmark[i];
      DocWriterAutoBookmark& to = p.AutoBookmarks[i];
      std::memcpy(to.szFaceName, from.szFaceName, sizeof to.szFaceName);
      to.szFaceName[31] = 0;
      to.dFontHeight = from.dFontHeight;
      to.bUseStyles = from.bUseStyles;
      if (from.bUseStyles == 1) {
        to.bBold = from.bBold;
        to.bItalic = from.bItalic;
      }
    }
  } else if (marks.pCustomBookmark) {
    p.nAutoBookmarkLevels = -1;
    p.nCustomLevels = marks.nLevelsCount;
    if (marks.nCustomBookmarksCount > 0) {
      auto* entries = static_cast<DocWriterCustomBookmark*>(
          V_LocalAllocInit(static_cast<size_t>(marks.nCustomBookmarksCount), sizeof(DocWriterCustomBookmark), VK_SRC));
      // Without memory the settings lack the bookmarks and everything derived after them.
      if (!entries) return;
      for (int32_t i = 0; i < marks.nCustomBookmarksCount; ++i) {
        const DOCWRTPDFCUSTOMBOOKMARK& from = marks.pCustomBookmark[i];
        entries[i].nPageNumber = from.nPageNumber;
        entries[i].dX = from.dXCoordinate;
        entries[i].dY = from.dYCoordinate;
        entries[i].nLevelNumber = from.nLevelNumber;
        std::memcpy(entries[i].szName, from.szBookmarkName, sizeof entries[i].szName);
        entries[i].szName[99] = 0;
      }
      p.nCustomBookmarks = marks.nCustomBookmarksCount;
      p.pCustomBookmarks = entries;
    }
  }
  OneHot(o->FontEmbed, &p.bFontEmbed1, &p.bFontEmbed2, &p.bFontEmbed3);
  p.OneBitCompression = o->OneBitCompression > 5 || (pdfA && o->OneBitCompression == 4) ? 3 : o->OneBitCompression;
  int32_t colour = o->ColorImgCompression;
  p.ColorImgCompression = colour > 7 || (pdfA && (colour == 1 || colour == 3)) ? 0 : colour;
  p.bDisplayDocTitle = o->bDisplayDocTitle;
  p.dXCoordinate = o->dXCoordinate;
  p.dYCoordinate = o->dYCoordinate;
  if (size == 292) {
    auto* list = const_cast<DOCWRTANNOTATIONLIST*>(&reinterpret_cast<const VKDOCWRTPDFOPTIONS*>(options)->annotations);
    if (list->pAnnotations) p.pAnnotations = list;
  }
}

void BuildHtml(DocWriterSettings* s, const DOCWRTOPTIONS* options, int kind) {
  const auto* o = reinterpret_cast<const DOCWRTHTMOPTIONS*>(options);
  DocWriterHtmlSettings& h = s->Html;
  switch (o->Type) {
    case 0: h.bHtmlFlagA = 1, h.bHtmlFlagB = 0, h.bHtmlFlagC = 1; break;
    case 1: h.bHtmlFlagA = 0, h.bHtmlFlagB = 1, h.bHtmlFlagC = 1; break;
    case 2: h.bHtmlFlagA = 1, h.bHtmlFlagB = 1, h.bHtmlFlagC = 1; break;
    default: break;
  }
  h.rgbBackground = o->bUseBackgroundColor ? o->rgbBackground : 0xFFFFFFu;
  OneHot(o->FontEmbed, &h.bFontEmbed1, &h.bFontEmbed2, &h.bFontEmbed3);
  h.nWriterKind = kind;
  if (options->uStructSize == 76) {
    h.nImageFormat = o->nImageFormat;
    h.bEmbedCSS = o->bEmbedCSS;
    h.bEmbedImages = o->bEmbedImages;
    h.bEmbedFonts = o->bEmbedFonts;
    h.uFontFlags = o->uFontFlags;
  } else {
    h.nImageFormat = 75;
    h.bEmbedCSS = 1;
  }
  // Links are found and shown as browsers show them; FontEmbed 1 embeds the
  // fonts whose licence allows it, 2 every font, 3 ignores the licence.
  h.bDetectLinks = 1;
  h.bUnderlineLinks = 1;
  h.rgbLinkColor = 0xFF0000u;
  h.bEmbedFontFaces = h.bFontEmbed1 || h.bFontEmbed3;
  h.bEmbedAllFonts = h.bFontEmbed2;
  h.bIgnoreEmbedPermission = h.bFontEmbed3;
}

}  // namespace

uint32_t DocWriter_ObjectMask(uint32_t flags, bool interpretAll) {
  uint32_t mask = 7;
  if (!interpretAll && flags == 0xFFFFFFFFu) return mask;
  if (flags & DOCWRTDROPOBJECTSMODE_DROPTEXT) mask &= ~4u;
  if (flags & DOCWRTDROPOBJECTSMODE_DROPIMAGES) mask &= ~1u;
  if (flags & DOCWRTDROPOBJECTSMODE_DROPSHAPES) mask &= ~2u;
  return mask;
}

int DocWriter_BuildSettings(DocWriterSettings* s, int kind, const DOCWRTOPTIONS* options, uint32_t objectMask,
                            STATUSCALLBACK status, void* userData) {
  s->uVersion = 1;
  s->nWriterKind = kind;
  s->bDrawText = (objectMask >> 2) & 1;
  s->bDrawImages = objectMask & 1;
  s->bDrawShapes = (objectMask >> 1) & 1;
  s->nEngineType = 1;
  s->Office.bMeasureText = 1;
  DocWriterStatusRecord record{0, userData, status};
  switch (kind) {
    case kWriterPdf:
      BuildPdf(s, options);
      s->Pdf.Status = record;
      break;
    case kWriterHtml: case kWriterEpub: case kWriterMobi:
      BuildHtml(s, options, kind);
      s->Html.Status = record;
      break;
    case kWriterRtf:
      s->pszTitle = Own("Title");
      s->pszSubject = Own("Subject");
      s->pszKeywords = Own("VORK");
      s->pszAuthor = Own("VORK");
      s->pszCreator = Own("VORK Technologies, Inc.");
      s->Rtf.TextMode = reinterpret_cast<const DOCWRTDOCOPTIONS*>(options)->TextMode;
      s->Rtf.Status = record;
      break;
    case kWriterDocx:
      s->Docx.TextMode = reinterpret_cast<const DOCWRTDOCOPTIONS*>(options)->TextMode;
      s->Docx.Status = record;
      break;
    case kWriterText: {
      const auto* o = reinterpret_cast<const DOCWRTTXTOPTIONS*>(options);
      s->Text.Type = o->Type;
      s->Text.bAddPageNumber = o->bAddPageNumber;
      s->Text.bAddPageBreak = o->bAddPageBreak;
      s->Text.Status = record;
      break;
    }
    case kWriterXls:
      s->Xls.Status = record;
      break;
    case kWriterAlto:
      s->Alto.Options.uStructSize = sizeof(DOCWRTALTOXMLOPTIONS);
      return DocWriter_CopyAltoOptions(&s->Alto, reinterpret_cast<const DOCWRTALTOXMLOPTIONS*>(options));
    default:
      break;
  }
  return VK_SUCCESS;
}

void DocWriter_FreeSettings(DocWriterSettings* s) {
  DocWriter_FreeString(&s->pszTitle);
  DocWriter_FreeString(&s->pszSubject);
  DocWriter_FreeString(&s->pszKeywords);
  DocWriter_FreeString(&s->pszAuthor);
  DocWriter_FreeString(&s->pszCreator);
  DocWriter_FreeString(&s->pszProducer);
  DocWriter_FreeString(&s->Pdf.pszUserPassword);
  DocWriter_FreeString(&s->Pdf.pszOwnerPassword);
  DocWriter_FreeString(&s->Html.pszBackgroundPicture);
  DocWriter_FreeString(&s->Html.pszFontsToEmbed);
  if (s->Pdf.pCustomBookmarks) V_LocalFree(s->Pdf.pCustomBookmarks, VK_SRC);
  s->Pdf.pCustomBookmarks = nullptr;
  for (char** office : {&s->Office.pszManager, &s->Office.pszCompany, &s->Office.pszOperator, &s->Office.pszCategory,
                        &s->Office.pszComments, &s->Office.pszHyperlinkBase})
    DocWriter_FreeString(office);
  char** alto = &s->Alto.FileName;
  for (int i = 0; i < 9; ++i) DocWriter_FreeString(&alto[i]);
}
