// The settings record a format writer receives when its document begins,
// derived from the caller's options record.
#ifndef VK_DOCWRT_WRITERSETTINGS_H
#define VK_DOCWRT_WRITERSETTINGS_H

#include "vkdocwrt.h"

// Writer kinds.
enum DocWriterKind {
  kWriterNone = -1,
  kWriterPdf = 1,
  kWriterHtml = 2,
  kWriterRtf = 3,
  kWriterText = 4,
  kWriterDocx = 5,
  kWriterXls = 7,
  kWriterEpub = 8,
  kWriterMobi = 9,
  kWriterAlto = 10,
};

struct DocWriterStatusRecord {
  int32_t nPercent;
  void* pUserData;
  STATUSCALLBACK pfnStatus;
};

struct DocWriterAutoBookmark {
  int32_t bUseStyles;
  char szFaceName[32];
  double dFontHeight;
  int32_t bBold;
  int32_t bItalic;
};

#pragma pack(push, 1)
struct DocWriterCustomBookmark {
  int32_t nPageNumber;
  double dX;
  double dY;
  uint8_t reserved[8];
  int32_t nLevelNumber;
  char szName[100];
};
#pragma pack(pop)
static_assert(sizeof(DocWriterCustomBookmark) == 132, "custom bookmark entry");

struct DocWriterPdfSettings {
  int32_t nPdfMajorVersion;
  int32_t nPdfMinorVersion;
  int32_t bLinearized;
  int32_t bCompressStreams;
  int32_t PageLayoutType;
  int32_t PageModeType;
  int32_t bHideToolbar, bHideMenubar, bHideWindowUI, bFitWindow, bCenterWindow;
  int32_t nInitialPage;
  int32_t PageFitType;
  int32_t nZoomPercent;
  int32_t nAutoBookmarkLevels;
  DocWriterAutoBookmark AutoBookmarks[10];
  int32_t nCustomLevels;
  int32_t nCustomBookmarks;
  DocWriterCustomBookmark* pCustomBookmarks;
  int32_t reserved[4];
  int32_t bUseQualityFactor;
  int32_t nQualityFactor;
  int32_t bProtected;
  char* pszUserPassword;
  char* pszOwnerPassword;
  int32_t bStrongEncryption;
  int32_t bPrintEnabled, bHighQualityPrintEnabled, bCopyEnabled, bEditEnabled, bAnnotationsEnabled,
      bAssemblyEnabled;
  int32_t bFontEmbed1, bFontEmbed2, bFontEmbed3;
  int32_t bPdfA;
  int32_t bImageOverText;
  void* pImageList;  // the context's temporary image list (char***)
  DocWriterStatusRecord Status;
  int32_t bForceOptimizedFonts;
  int32_t OneBitCompression;
  int32_t ColorImgCompression;
  int32_t bDisplayDocTitle;
  double dXCoordinate, dYCoordinate;
  DOCWRTANNOTATIONLIST* pAnnotations;
};

struct DocWriterHtmlSettings {
  int32_t bHtmlFlagA, bHtmlFlagB, bHtmlFlagC;
  uint32_t rgbBackground;
  int32_t bFontEmbed1, bFontEmbed2, bFontEmbed3;
  DocWriterStatusRecord Status;
  int32_t nWriterKind;
  int32_t nImageFormat, bEmbedCSS, bEmbedImages, bEmbedFonts;
  uint32_t uFontFlags;
  // Background picture, automatic links and web fonts of the HTML family
  // (colours 0x00BBGGRR; the font list is ';'-separated face names).
  char* pszBackgroundPicture;
  int32_t bEmbedTempFonts, bDetectLinks, bUseLinkColor;
  uint32_t rgbLinkColor;
  int32_t bUnderlineLinks, bEmbedFontFaces, bIgnoreEmbedPermission, bEmbedAllFonts;
  char* pszFontsToEmbed;
};

struct DocWriterSettings {
  uint32_t uVersion;
  int32_t nWriterKind;
  int32_t bDrawText;
  int32_t bDrawImages;
  int32_t bDrawShapes;
  uint32_t uMode;
  char* pszTitle;
  char* pszSubject;
  char* pszKeywords;
  char* pszAuthor;
  char* pszCreator;
  char* pszProducer;
  char* pszReserved[4];
  void* pFontData;
  char szFileName[1024];
  int32_t nEngineType;
  DocWriterPdfSettings Pdf;
  DocWriterHtmlSettings Html;
  struct {
    int32_t TextMode;
    DocWriterStatusRecord Status;
  } Rtf, Docx;
  struct {
    int32_t Type, bAddPageNumber, bAddPageBreak;
    DocWriterStatusRecord Status;
  } Text;
  struct {
    DocWriterStatusRecord Status;
  } Xls;
  DOCWRTALTOXMLOPTIONS Alto;
  // Further metadata, link handling and text measuring of the word-processing,
  // spreadsheet and text writers; null texts and zero switches when unset.
  struct {
    char* pszManager;
    char* pszCompany;
    char* pszOperator;
    char* pszCategory;
    char* pszComments;
    char* pszHyperlinkBase;
    int32_t bDetectLinks;
    int32_t bColorLinks;
    uint32_t rgbLinkColor;  // 0x00BBGGRR
    int32_t bUnderlineLinks;
    int32_t bMeasureText;   // 1: writers measure text with a drawing engine
  } Office;
};

// Object mask from a uFlags word: bit 0 images, bit 1 shapes, bit 2 text.
uint32_t DocWriter_ObjectMask(uint32_t flags, bool interpretAll);
// Fills settings for kind from options (already checked for size); strings
// and arrays become the settings' own. Returns 1 or a copy failure (ALTO).
int DocWriter_BuildSettings(DocWriterSettings* settings, int kind, const DOCWRTOPTIONS* options,
                            uint32_t objectMask, STATUSCALLBACK status, void* userData);
// Releases what DocWriter_BuildSettings made.
void DocWriter_FreeSettings(DocWriterSettings* settings);

#endif
