/* OCR library: engines, their settings and settings file, languages and the
 * OMR options of the zone manager. Texts handed out are freed with
 * V_OcrMemory_Free. */
#ifndef VKOCR_H
#define VKOCR_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "vkbitmap_handle.h"
#include "vkexport.h"
#include "vkspellchecker.h"

#ifdef __cplusplus
namespace vkocr {
class OcrEngine;
class OcrSettingManager;
class OcrLanguageManager;
class OcrZoneManager;
class OcrSpellCheckManager;
class OcrPage;
class OcrDocumentManager;
class OcrDocument;
}  // namespace vkocr
typedef vkocr::OcrEngine* VKOCRENGINE;
typedef vkocr::OcrSettingManager* VKOCRSETTINGMANAGER;
typedef vkocr::OcrLanguageManager* VKOCRLANGUAGEMANAGER;
typedef vkocr::OcrZoneManager* VKOCRZONEMANAGER;
typedef vkocr::OcrSpellCheckManager* VKOCRSPELLCHECKMANAGER;
typedef vkocr::OcrPage* VKOCRPAGE;
typedef vkocr::OcrDocumentManager* VKOCRDOCUMENTMANAGER;
typedef vkocr::OcrDocument* VKOCRDOCUMENT;
#else
typedef struct OcrEngine* VKOCRENGINE;
typedef struct OcrSettingManager* VKOCRSETTINGMANAGER;
typedef struct OcrLanguageManager* VKOCRLANGUAGEMANAGER;
typedef struct OcrZoneManager* VKOCRZONEMANAGER;
typedef struct OcrSpellCheckManager* VKOCRSPELLCHECKMANAGER;
typedef struct OcrPage* VKOCRPAGE;
typedef struct OcrDocumentManager* VKOCRDOCUMENTMANAGER;
typedef struct OcrDocument* VKOCRDOCUMENT;
#endif

#define OCR_SETTING_COUNT 66
#define OCR_LANGUAGE_COUNT 48 /* "none" and 47 languages */

/* Value types of a setting. */
enum OcrSettingValueType {
  OcrSettingValueType_CategoryStart = 0,
  OcrSettingValueType_CategoryEnd = 1,
  OcrSettingValueType_Integer = 2,
  OcrSettingValueType_Enum = 3,
  OcrSettingValueType_Double = 4,
  OcrSettingValueType_Boolean = 5,
  OcrSettingValueType_String = 6
};

#pragma pack(push, 4)
typedef struct OcrSettingDescriptor {
  uint32_t uStructSize; /* 1428 */
  char Name[120];
  int32_t ValueType;
  char FriendlyName[120];
  char Units[120];
  int32_t IntegerMinimumValue;
  int32_t IntegerMaximumValue;
  int32_t EnumIsFlags;
  char EnumMemberFriendlyNames[1024];
  double DoubleMinimumValue;
  double DoubleMaximumValue;
  int32_t StringNullAllowed;
  int32_t StringMaximumLength;
} OcrSettingDescriptor;
#pragma pack(pop)

#pragma pack(push, 1)
typedef struct OcrXmlWriteOptions {
  uint32_t uStructSize; /* 22 */
  int32_t Encoding;     /* 0 UTF-8, 1 UTF-16, other: UTF-16 without encoding declaration */
  int32_t Formatted;
  char Indent[10];
} OcrXmlWriteOptions;
#pragma pack(pop)

typedef struct OcrOmrOptions {
  uint32_t uStructSize; /* 20 */
  int32_t FrameDetectionMethod;
  int32_t Sensitivity;
  int32_t StateRecognitionCharacters[2];
} OcrOmrOptions;

#pragma pack(push, 1)
typedef struct OcrRuntimeFileRecord {
  uint32_t uStructSize; /* 284 */
  const char* FileName;
  const char* Guid;
  int32_t Mode; /* 0 probe, 1 load, 2 loading finished */
  char FullPath[260];
} OcrRuntimeFileRecord;
#pragma pack(pop)

typedef int32_t (*OcrRuntimeFileCallback)(VKOCRENGINE engine, OcrRuntimeFileRecord* record, void* user);

#ifdef __cplusplus
static_assert(sizeof(OcrSettingDescriptor) == 1428, "descriptor");
static_assert(offsetof(OcrSettingDescriptor, ValueType) == 124, "ValueType");
static_assert(offsetof(OcrSettingDescriptor, IntegerMinimumValue) == 368, "IntegerMinimumValue");
static_assert(offsetof(OcrSettingDescriptor, EnumMemberFriendlyNames) == 380, "members");
static_assert(offsetof(OcrSettingDescriptor, DoubleMinimumValue) == 1404, "DoubleMinimumValue");
static_assert(offsetof(OcrSettingDescriptor, StringMaximumLength) == 1424, "StringMaximumLength");
static_assert(sizeof(OcrXmlWriteOptions) == 22, "write options");
static_assert(offsetof(OcrXmlWriteOptions, Indent) == 12, "Indent");
static_assert(sizeof(OcrOmrOptions) == 20, "OMR options");
static_assert(sizeof(OcrRuntimeFileRecord) == 284, "runtime-file record");
static_assert(offsetof(OcrRuntimeFileRecord, Guid) == 12, "Guid");
static_assert(offsetof(OcrRuntimeFileRecord, Mode) == 20, "Mode");
static_assert(offsetof(OcrRuntimeFileRecord, FullPath) == 24, "FullPath");
#endif

VK_API(int32_t) V_OcrMemory_Free(void* memory);

/* Engines. The only engine type is 0 (any other answers -13). */
VK_API(int32_t) V_OcrEngineManager_CreateEngine(int32_t engineType, VKOCRENGINE* engine);
VK_API(int32_t) V_OcrEngine_Destroy(VKOCRENGINE engine);
/* workDirectory null or empty: the system's temporary folder.
 * engineDirectory: folders separated by ":" holding the language data
 * ("VORK.en.bin") and the dictionaries ("VORK.en.dic"), for instance
 * "/opt/vkdoc/share/vkdoc/langdata:/opt/vkdoc/share/vkdoc/spell". Null
 * keeps the list of an earlier start; with no such list and no runtime-file
 * callback, an installed library uses its own share/vkdoc folders (beside
 * its lib folder), and -1770 is answered when there are none. -1765: the
 * folders hold no language data. Each successful start is undone by one
 * V_OcrEngine_Shutdown. */
VK_API(int32_t) V_OcrEngine_StartupA(VKOCRENGINE engine, const char* workDirectory, const char* engineDirectory);
VK_API(int32_t) V_OcrEngine_Shutdown(VKOCRENGINE engine);
VK_API(int32_t) V_OcrEngine_IsStarted(VKOCRENGINE engine);
VK_API(int32_t) V_OcrEngine_GetEngineType(VKOCRENGINE engine, int32_t* engineType);
VK_API(int32_t) V_OcrEngine_GetWorkDirectoryA(VKOCRENGINE engine, char* buffer, uint32_t size, int32_t reserved);
VK_API(int32_t) V_OcrEngine_GetEngineDirectoryA(VKOCRENGINE engine, char* buffer, uint32_t size, int32_t reserved);
VK_API(int32_t) V_OcrEngine_SetRuntimeFileCallbackA(VKOCRENGINE engine, OcrRuntimeFileCallback callback, void* user);
VK_API(int32_t) V_OcrEngine_GetRuntimeFileCallbackA(VKOCRENGINE engine, OcrRuntimeFileCallback* callback, void** user);
VK_API(int32_t) V_OcrEngine_GetSettingManager(VKOCRENGINE engine, VKOCRSETTINGMANAGER* manager);
VK_API(int32_t) V_OcrEngine_GetLanguageManager(VKOCRENGINE engine, VKOCRLANGUAGEMANAGER* manager);
VK_API(int32_t) V_OcrEngine_GetZoneManager(VKOCRENGINE engine, VKOCRZONEMANAGER* manager);
VK_API(int32_t) V_OcrEngine_GetSpellCheckManager(VKOCRENGINE engine, VKOCRSPELLCHECKMANAGER* manager);
/* Copies the folder of a ":"-separated list that starts at position into the
 * buffer (cut to size) and answers the position after it; -1 at the end. */
VK_API(int32_t) V_OcrEngine_IterateDirectories(const char* list, int32_t position, char* buffer, int32_t size);
VK_API(int32_t) V_OcrEngine_CheckFileExists(const char* path);
VK_API(char*) V_OcrEngine_CreateGuid(void* unused);
VK_API(void) V_OcrEngine_FreeGuid(char* guid);
/* Engine-file name: the output size is the caller's and the result is cut to it. */
VK_API(int32_t) OcrEngine_GetEngineFile(const char* directory, int32_t withDirectory, const char* format,
                                        const char* argument, char* output, uint32_t outputSize);

/* Languages. */
VK_API(int32_t) V_OcrLanguageManager_GetLanguageNameA(int32_t language, char* buffer, uint32_t size, int32_t reserved);
VK_API(int32_t) V_OcrLanguageManager_GetLanguageValueA(const char* name, int32_t* value);
VK_API(int32_t) V_OcrLanguageManager_IsLanguageSupported(VKOCRLANGUAGEMANAGER manager, int32_t language);
VK_API(int32_t) V_OcrLanguageManager_GetSupportedLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                           uint32_t* count);
VK_API(int32_t) V_OcrLanguageManager_GetAdditionalLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                            uint32_t* count);
VK_API(int32_t) V_OcrLanguageManager_GetEnabledLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                         uint32_t* count);
VK_API(int32_t) V_OcrLanguageManager_EnableLanguages(VKOCRLANGUAGEMANAGER manager, const int32_t* languages,
                                                     uint32_t count);
/* Scores the page (its zones and results are removed) in each candidate
   language in order, one score per candidate (-1: not supported), until one
   scores above the threshold; *bestIndex is that candidate, else the first
   of the highest score. Scores of candidates not reached are left as they
   were; scores may be null. */
VK_API(int32_t) V_OcrLanguageManager_DetectLanguage(VKOCRLANGUAGEMANAGER manager, VKOCRPAGE page,
                                                    const int32_t* languages, uint32_t count, int32_t* scores,
                                                    int32_t threshold, int32_t* bestIndex);

/* Settings. */
VK_API(int32_t) V_OcrSettingManager_GetSettingCount(VKOCRSETTINGMANAGER manager, int32_t* count);
VK_API(int32_t) V_OcrSettingManager_GetSettingNameA(VKOCRSETTINGMANAGER manager, int32_t index, char* buffer);
VK_API(int32_t) V_OcrSettingManager_GetSettingDescriptorsA(VKOCRSETTINGMANAGER manager,
                                                           OcrSettingDescriptor** descriptors, uint32_t* count);
VK_API(int32_t) V_OcrSettingManager_GetSettingDescriptorA(VKOCRSETTINGMANAGER manager, const char* name,
                                                          OcrSettingDescriptor* descriptor);
VK_API(int32_t) V_OcrSettingManager_IsSettingNameSupportedA(VKOCRSETTINGMANAGER manager, const char* name);
VK_API(int32_t) V_OcrSettingManager_GetSettingValueTypeA(VKOCRSETTINGMANAGER manager, const char* name,
                                                         int32_t* type);
VK_API(int32_t) V_OcrSettingManager_GetIntegerValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t* value);
VK_API(int32_t) V_OcrSettingManager_SetIntegerValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t value);
VK_API(int32_t) V_OcrSettingManager_GetEnumValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t* value);
VK_API(int32_t) V_OcrSettingManager_SetEnumValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t value);
VK_API(int32_t) V_OcrSettingManager_GetEnumValueAsStringA(VKOCRSETTINGMANAGER manager, const char* name,
                                                          char** value);
VK_API(int32_t) V_OcrSettingManager_SetEnumValueAsStringA(VKOCRSETTINGMANAGER manager, const char* name,
                                                          const char* value);
VK_API(int32_t) V_OcrSettingManager_GetDoubleValueA(VKOCRSETTINGMANAGER manager, const char* name, double* value);
VK_API(int32_t) V_OcrSettingManager_SetDoubleValueA(VKOCRSETTINGMANAGER manager, const char* name, double value);
VK_API(int32_t) V_OcrSettingManager_GetBooleanValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t* value);
VK_API(int32_t) V_OcrSettingManager_SetBooleanValueA(VKOCRSETTINGMANAGER manager, const char* name, int32_t value);
VK_API(int32_t) V_OcrSettingManager_GetStringValueA(VKOCRSETTINGMANAGER manager, const char* name, char** value);
VK_API(int32_t) V_OcrSettingManager_SetStringValueA(VKOCRSETTINGMANAGER manager, const char* name,
                                                    const char* value);
VK_API(int32_t) V_OcrSettingManager_GetValueA(VKOCRSETTINGMANAGER manager, const char* name, char** value);
VK_API(int32_t) V_OcrSettingManager_SetValueA(VKOCRSETTINGMANAGER manager, const char* name, const char* value);
VK_API(int32_t) V_OcrSettingManager_LoadFileA(VKOCRSETTINGMANAGER manager, const char* fileName);
VK_API(int32_t) V_OcrSettingManager_SaveFileA(VKOCRSETTINGMANAGER manager, const char* fileName,
                                              const OcrXmlWriteOptions* options);

/* OMR options of the zone manager. */
VK_API(int32_t) V_OcrZoneManager_GetOMROptions(VKOCRZONEMANAGER manager, OcrOmrOptions* options);
VK_API(int32_t) V_OcrZoneManager_SetOMROptions(VKOCRZONEMANAGER manager, const OcrOmrOptions* options);

/* Spell-check manager: engine 0 none, 1 built-in, 2 and 3 outside libraries.
 * The checkers it hands out stay its own; use them through the
 * V_SpellChecker_* functions of vkspellchecker.h. */
VK_API(int32_t) V_OcrSpellCheckManager_GetSpellCheckEngine(VKOCRSPELLCHECKMANAGER manager, int32_t* engine);
VK_API(int32_t) V_OcrSpellCheckManager_SetSpellCheckEngine(VKOCRSPELLCHECKMANAGER manager, int32_t engine);
VK_API(int32_t) V_OcrSpellCheckManager_GetSupportedLanguages(VKOCRSPELLCHECKMANAGER manager, int32_t** languages,
                                                             uint32_t* count);
VK_API(int32_t) V_OcrSpellCheckManager_IsLanguageSupported(VKOCRSPELLCHECKMANAGER manager, int32_t language);
VK_API(int32_t) V_OcrSpellCheckManager_GetSpellChecker(VKOCRSPELLCHECKMANAGER manager, int32_t language,
                                                       VKSPELLCHECKER* checker);
/* Words: NUL-terminated wide strings ended by an empty one; null forgets the stored words. */
VK_API(int32_t) V_OcrSpellCheckManager_AddUserWords(VKOCRSPELLCHECKMANAGER manager, int32_t language,
                                                    const wchar_t* words);

#pragma pack(push, 1)
typedef struct OcrRubbishWordRecord {
  uint32_t uStructSize; /* 72 */
  double Likelihood;
  int32_t IsAllAlpha;
  int32_t IsAllUpperDigit;
  int32_t IsRubbish;
  double TriGramAverage;
  double TriGramMaximum;
  double TriGramMinimum;
  double BiGramAverage;
  double BiGramMaximum;
  double BiGramMinimum;
} OcrRubbishWordRecord;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(OcrRubbishWordRecord) == 72, "rubbish-word record");
static_assert(offsetof(OcrRubbishWordRecord, IsRubbish) == 20, "IsRubbish");
static_assert(offsetof(OcrRubbishWordRecord, BiGramMinimum) == 64, "BiGramMinimum");
#endif

/* How likely a recognised word is a word of the language, from letter-class
 * bigram and trigram statistics; no checker is involved. */
VK_API(int32_t) V_SpellChecker_GetRubbishWord(const wchar_t* word, OcrRubbishWordRecord* record);

typedef struct OcrProgressData {
  uint32_t uStructSize; /* 24 */
  int32_t FirstPageIndex;
  int32_t LastPageIndex;
  int32_t CurrentPageIndex;
  int32_t Operation; /* 2 preprocess, 3 zoning, 4 recognition, 5-7 saving, 9 OMR */
  int32_t Percentage;
} OcrProgressData;
#ifdef __cplusplus
static_assert(sizeof(OcrProgressData) == 24, "progress record");
#endif
/* Answers 1 to go on, anything else to stop the operation. */
typedef int32_t (*OcrProgressCallback)(const OcrProgressData* progress, void* user);
/* Categories: 0 information, 1 stopping, 2 error. */
typedef int32_t (*OcrTraceCallback)(void* job, uint32_t category, const char* message, void* user);

/* ---- Pages and zones ------------------------------------------------- */

typedef struct OcrRect {
  int32_t left, top, right, bottom;
} OcrRect;

/* Zone types (ZoneType, and CellType of cells). */
enum OcrZoneType {
  OcrZoneType_Text = 0, OcrZoneType_Table, OcrZoneType_Graphic, OcrZoneType_OMR, OcrZoneType_Micr,
  OcrZoneType_Icr, OcrZoneType_Mrz, OcrZoneType_Barcode, OcrZoneType_None, OcrZoneType_FieldData,
  OcrZoneType_Cmc7, OcrZoneType_OcrA
};
/* CharacterFilters bits; 0 is no restriction. */
enum {
  OcrCharacterFilter_Digit = 0x1, OcrCharacterFilter_Uppercase = 0x2, OcrCharacterFilter_Lowercase = 0x4,
  OcrCharacterFilter_Punctuation = 0x8, OcrCharacterFilter_Miscellaneous = 0x10, OcrCharacterFilter_Plus = 0x20,
  OcrCharacterFilter_All = 0x40, OcrCharacterFilter_Alpha = 0x80, OcrCharacterFilter_Numbers = 0x100
};

/* Colours: red in the low byte, then green, then blue. */
typedef struct OcrZoneRecord {
  uint32_t uStructSize; /* 400 */
  int32_t Id;           /* position in the page's zone list */
  char Name[80];
  OcrRect Bounds;
  int32_t ZoneType;
  uint32_t CharacterFilters;
  int32_t Language;
  int32_t IsEngineZone;
  uint32_t ForeColor;
  uint32_t BackColor;
  int32_t ViewPerspective; /* 0 None, 1 TopLeft, ... 14 BottomLeft270 */
  int32_t TextDirection;   /* 0 left to right, 1 right to left, 2 top to bottom, 3 bottom to top */
  int32_t TextStyle;       /* 0 normal, 1 header, 2 footer, 3 heading */
  float FontRatio;
  uint8_t EngineData[256];
} OcrZoneRecord;

typedef struct OcrCellRecord {
  uint32_t uStructSize; /* 80 */
  OcrRect Bounds;
  int32_t CellType;
  uint32_t BackgroundColor;
  uint32_t LeftBorderColor, TopBorderColor, RightBorderColor, BottomBorderColor;
  int32_t LeftBorderStyle, TopBorderStyle, RightBorderStyle, BottomBorderStyle; /* 0 None .. 4 Dotted */
  int32_t LeftBorderWidth, TopBorderWidth, RightBorderWidth, BottomBorderWidth;
  int32_t BackgroundFillStyle; /* 0 None, 1 Solid, 2 Hatch */
} OcrCellRecord;

typedef struct OcrSortedZonesOptions {
  uint32_t uStructSize; /* 8 */
  uint32_t Flags;       /* bit 0: the cells of one table made into zones stay together */
} OcrSortedZonesOptions;

#pragma pack(push, 4)
typedef struct OcrCharacterRecord {
  uint32_t uStructSize; /* 180 */
  int32_t Code;
  int32_t GuessCode1;
  int32_t GuessCode2;
  int32_t Reserved0;
  int32_t Confidence;
  int32_t WordIsCertain;
  OcrRect Bounds;
  uint32_t Positions; /* 1 end of line, 2 end of paragraph, 4 end of word, 8 end of zone */
  int32_t Base;
  int32_t CellIndex;
  int32_t LeadingSpaces;
  int32_t LeadingSpacesConfidence;
  float FontSize;
  uint32_t FontStyles; /* 1 bold, 2 italic, 4 underline, 8 sans serif, 0x10 serif, 0x20 proportional, 0x100 strike-out */
  uint32_t Color;
  int32_t Language;
  uint8_t Reserved1[20];
  int32_t ActualBase;
  uint32_t BackgroundColor;
  int32_t GuessConfidence1;
  int32_t GuessConfidence2;
  uint8_t Reserved2[64];
} OcrCharacterRecord;

typedef struct OcrZoneCharactersRecord {
  uint32_t uStructSize; /* 16 */
  OcrCharacterRecord* Characters;
  uint32_t Count;
} OcrZoneCharactersRecord;

typedef struct OcrPageCharactersRecord {
  uint32_t uStructSize; /* 16 */
  OcrZoneCharactersRecord* Zones;
  uint32_t Count;
} OcrPageCharactersRecord;

/* Banking fields of a MICR line (E-13B or CMC-7): NUL-terminated texts of
 * 4-byte characters. */
typedef struct OcrMicrDataRecord {
  uint32_t uStructSize; /* 520 */
  wchar_t AuxiliaryOnUs[32];
  wchar_t Epc; /* external processing code, 0 when none */
  wchar_t Routing[16];
  wchar_t Account[32];
  wchar_t CheckNumber[16];
  wchar_t Amount[32];
} OcrMicrDataRecord;

typedef struct OcrWordRecord {
  uint32_t uStructSize; /* 564 */
  wchar_t* Value;       /* points at InlineValue unless the word is longer */
  wchar_t InlineValue[128];
  OcrRect Bounds;
  int32_t FirstCharacterIndex;
  int32_t LastCharacterIndex;
  int32_t ActualBaseStart[2];
  int32_t ActualBaseEnd[2];
} OcrWordRecord;

typedef struct OcrZoneWordsRecord {
  uint32_t uStructSize; /* 16 */
  OcrWordRecord* Words;
  uint32_t Count;
} OcrZoneWordsRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(OcrZoneRecord) == 400, "zone record");
static_assert(offsetof(OcrZoneRecord, Bounds) == 88, "Bounds");
static_assert(offsetof(OcrZoneRecord, ZoneType) == 104, "ZoneType");
static_assert(offsetof(OcrZoneRecord, ViewPerspective) == 128, "ViewPerspective");
static_assert(offsetof(OcrZoneRecord, FontRatio) == 140, "FontRatio");
static_assert(offsetof(OcrZoneRecord, EngineData) == 144, "EngineData");
static_assert(sizeof(OcrCellRecord) == 80, "cell record");
static_assert(offsetof(OcrCellRecord, LeftBorderStyle) == 44, "LeftBorderStyle");
static_assert(offsetof(OcrCellRecord, BackgroundFillStyle) == 76, "BackgroundFillStyle");
static_assert(sizeof(OcrCharacterRecord) == 180, "character record");
static_assert(offsetof(OcrCharacterRecord, Confidence) == 20, "Confidence");
static_assert(offsetof(OcrCharacterRecord, Bounds) == 28, "Bounds");
static_assert(offsetof(OcrCharacterRecord, Positions) == 44, "Positions");
static_assert(sizeof(OcrMicrDataRecord) == 520, "MICR record");
static_assert(offsetof(OcrMicrDataRecord, Epc) == 132, "Epc");
static_assert(offsetof(OcrMicrDataRecord, Routing) == 136, "Routing");
static_assert(offsetof(OcrMicrDataRecord, Account) == 200, "Account");
static_assert(offsetof(OcrMicrDataRecord, CheckNumber) == 328, "CheckNumber");
static_assert(offsetof(OcrMicrDataRecord, Amount) == 392, "Amount");
static_assert(offsetof(OcrCharacterRecord, FontSize) == 64, "FontSize");
static_assert(offsetof(OcrCharacterRecord, Language) == 76, "Language");
static_assert(offsetof(OcrCharacterRecord, ActualBase) == 100, "ActualBase");
static_assert(offsetof(OcrCharacterRecord, BackgroundColor) == 104, "BackgroundColor");
static_assert(offsetof(OcrCharacterRecord, GuessConfidence2) == 112, "GuessConfidence2");
static_assert(sizeof(OcrZoneCharactersRecord) == 16, "zone characters");
static_assert(sizeof(OcrPageCharactersRecord) == 16, "page characters");
static_assert(offsetof(OcrPageCharactersRecord, Count) == 12, "page characters count");
static_assert(sizeof(OcrWordRecord) == 564, "word record");
static_assert(offsetof(OcrWordRecord, Bounds) == 524, "word Bounds");
static_assert(offsetof(OcrWordRecord, FirstCharacterIndex) == 540, "FirstCharacterIndex");
static_assert(offsetof(OcrWordRecord, ActualBaseEnd) == 556, "ActualBaseEnd");
static_assert(sizeof(OcrZoneWordsRecord) == 16, "zone words");
#endif

VK_API(int32_t) V_OcrZone_DefaultA(OcrZoneRecord* zone);
VK_API(int32_t) V_OcrCell_Default(OcrCellRecord* cell);

/* A free page over a kernel bitmap handle (284 bytes); destroy it with
 * V_OcrPage_Destroy, or add it to an in-memory document, which destroys it.
 * Sharing mode 1: the page takes the bitmap's pixels over and frees them;
 * the caller must not free the bitmap. Sharing mode 0: the bitmap stays the
 * caller's and the page reads its pixels until the page is destroyed (or
 * copies them before it changes them), so the caller frees it only after
 * the page (or the document holding the page) is gone. */
VK_API(int32_t) V_OcrPage_FromBitmap(VKOCRENGINE engine, VKOCRPAGE* page, const BITMAPHANDLE* bitmap, int32_t sharingMode,
                                     OcrProgressCallback callback, void* user);
VK_API(int32_t) V_OcrPage_Destroy(VKOCRPAGE page);

VK_API(int32_t) V_OcrPage_GetZoneCount(VKOCRPAGE page, uint32_t* count);
VK_API(int32_t) V_OcrPage_GetZoneAtA(VKOCRPAGE page, int32_t index, OcrZoneRecord* zone);
VK_API(int32_t) V_OcrPage_IndexOfZoneA(VKOCRPAGE page, const OcrZoneRecord* zone, int32_t* index);
/* Index -1 or the count appends. */
VK_API(int32_t) V_OcrPage_InsertZoneA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone);
VK_API(int32_t) V_OcrPage_AddZoneA(VKOCRPAGE page, const OcrZoneRecord* zone);
VK_API(int32_t) V_OcrPage_SetZoneAtA(VKOCRPAGE page, int32_t index, const OcrZoneRecord* zone);
VK_API(int32_t) V_OcrPage_SwapZonesAtA(VKOCRPAGE page, int32_t first, int32_t second);
VK_API(int32_t) V_OcrPage_RemoveZoneA(VKOCRPAGE page, const OcrZoneRecord* zone);
VK_API(int32_t) V_OcrPage_RemoveZoneAt(VKOCRPAGE page, int32_t index);
VK_API(int32_t) V_OcrPage_ClearZones(VKOCRPAGE page);
/* The cells array is freed with V_OcrMemory_Free. */
VK_API(int32_t) V_OcrPage_GetZoneCells(VKOCRPAGE page, int32_t index, OcrCellRecord** cells, uint32_t* count);
VK_API(int32_t) V_OcrPage_SetZoneCells(VKOCRPAGE page, int32_t index, const OcrCellRecord* cells, uint32_t count);
/* Reading order; the map is freed with V_OcrMemory_Free. */
VK_API(int32_t) V_OcrPage_GetSortedZonesIndexMap(VKOCRPAGE page, const OcrSortedZonesOptions* options,
                                                 uint32_t** map, uint32_t* count);

/* Zones file: one element per page number; saving replaces that page's zones. */
VK_API(int32_t) V_OcrPage_SaveZonesFileA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber,
                                         const OcrXmlWriteOptions* options);
VK_API(int32_t) V_OcrPage_LoadZonesFileA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber);
/* Recognised text as XML; flags 0x1 character elements, 0x2 their font details. */
VK_API(int32_t) V_OcrPage_SaveXmlA(VKOCRPAGE page, const char* fileName, uint32_t pageNumber,
                                   const OcrXmlWriteOptions* options, uint32_t flags);
/* The page as an SVG page of the document writer. The memory form hands
 * back a global memory block (free it with V_GlobalFree) and its size. */
VK_API(int32_t) V_OcrPage_SaveSvgA(VKOCRPAGE page, const char* fileName);
VK_API(int32_t) V_OcrPage_SaveSvgMemory(VKOCRPAGE page, void** memory, int64_t* size);

/* ---- Documents, recognition and saving ------------------------------ */

VK_API(int32_t) V_OcrEngine_GetDocumentManager(VKOCRENGINE engine, VKOCRDOCUMENTMANAGER* manager);
VK_API(int32_t) V_OcrEngine_GetDefaultLanguage(VKOCRENGINE engine, int32_t* language);

/* Creation flags: 1 pages in memory; 2 the file is temporary (deleted with
 * the document); 4 open an existing document file. */
VK_API(int32_t) V_OcrDocumentManager_CreateDocumentA(VKOCRDOCUMENTMANAGER manager, VKOCRDOCUMENT* document,
                                                     int32_t flags, const char* fileName);
/* Slots 0-13 of the language's font set (language 0: the engine's default
 * one); the name is cut to nothing and -290 answered when size is too small. */
VK_API(int32_t) V_OcrDocumentManager_GetFontNameA(VKOCRDOCUMENTMANAGER manager, int32_t language, int32_t slot,
                                                  char* buffer, uint32_t size);
VK_API(int32_t) V_OcrDocumentManager_SetFontNameA(VKOCRDOCUMENTMANAGER manager, int32_t language, int32_t slot,
                                                  const char* name);
/* Options records of the document writer (vkdocwrt.h) by format. The record
 * got is the caller's own: free its strings with V_DocWriterFreeOptions. */
VK_API(int32_t) V_OcrDocumentManager_GetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format, void* options);
VK_API(int32_t) V_OcrDocumentManager_SetFormatOptions(VKOCRDOCUMENTMANAGER manager, int32_t format,
                                                      const void* options);
/* The second (file-based) document takes over the pages of the first. */
VK_API(int32_t) V_OcrDocumentManager_AppendDocuments(VKOCRDOCUMENT first, VKOCRDOCUMENT second);
VK_API(int32_t) V_OcrDocumentManager_AppendDocumentFilesA(const char* first, const char* second);

VK_API(int32_t) V_OcrDocument_Destroy(VKOCRDOCUMENT document);
VK_API(int32_t) V_OcrDocument_IsInMemory(VKOCRDOCUMENT document, int32_t* inMemory);
VK_API(int32_t) V_OcrDocument_GetFileNameA(VKOCRDOCUMENT document, char* buffer, uint32_t size);
VK_API(int32_t) V_OcrDocument_GetPageCount(VKOCRDOCUMENT document, uint32_t* count);
/* An in-memory document takes the page over (it destroys it); a file-based
 * one writes it and leaves the page the caller's. */
VK_API(int32_t) V_OcrDocument_AddPage(VKOCRDOCUMENT document, VKOCRPAGE page);
VK_API(int32_t) V_OcrDocument_InsertPage(VKOCRDOCUMENT document, int32_t index, VKOCRPAGE page);
VK_API(int32_t) V_OcrDocument_IndexOfPage(VKOCRDOCUMENT document, VKOCRPAGE page, int32_t* index);
VK_API(int32_t) V_OcrDocument_GetPageAt(VKOCRDOCUMENT document, int32_t index, VKOCRPAGE* page);
VK_API(int32_t) V_OcrDocument_RemovePage(VKOCRDOCUMENT document, VKOCRPAGE page);
VK_API(int32_t) V_OcrDocument_RemovePageAt(VKOCRDOCUMENT document, int32_t index);
VK_API(int32_t) V_OcrDocument_ClearPages(VKOCRDOCUMENT document);
VK_API(int32_t) V_OcrDocument_MovePage(VKOCRDOCUMENT document, VKOCRPAGE page, int32_t index);
VK_API(void*) V_OcrDocument_GetManagedObject(VKOCRDOCUMENT document);
VK_API(void) V_OcrDocument_SetManagedObject(VKOCRDOCUMENT document, void* object);
/* Formats of the document writer: 0 OCR document file, 1 PDF, 3 RTF, 4 HTML,
 * 5 TXT, 8 DOCX, 9 XLS, 10 EPUB, 11 MOBI, 12 SVG, 13 ALTO XML, 4096 JSON. */
VK_API(int32_t) V_OcrDocument_SaveA(VKOCRDOCUMENT document, const char* fileName, int32_t format,
                                    OcrProgressCallback callback, void* user);
VK_API(int32_t) V_OcrDocument_InternalSaveA(VKOCRDOCUMENT document, const char* fileName, int32_t format,
                                            const void* options, OcrProgressCallback callback, void* user);

/* The results XML of every page (page numbers from 1) in one file;
 * in-memory documents only. */
VK_API(int32_t) V_OcrDocument_SaveXmlA(VKOCRDOCUMENT document, const char* fileName,
                                       const OcrXmlWriteOptions* options, uint32_t flags);

typedef struct OcrRecognizeStatistics {
  uint32_t uStructSize; /* 16 */
  int32_t RecognizedCharacters;
  int32_t RecognizedWords;
  int32_t RejectedCharacters;
} OcrRecognizeStatistics;

/* Recognises every zone of the page; a page without zones is zoned first
 * (the zones found stay on the page). */
VK_API(int32_t) V_OcrPage_Recognize(VKOCRPAGE page, OcrProgressCallback callback, void* user);
VK_API(int32_t) V_OcrPage_Unrecognize(VKOCRPAGE page);
VK_API(int32_t) V_OcrPage_IsRecognized(VKOCRPAGE page, int32_t* recognized);
VK_API(int32_t) V_OcrPage_GetRecognizeStatistics(VKOCRPAGE page, OcrRecognizeStatistics* statistics);
/* A copy, one list per zone; freed with V_OcrPage_FreePageCharacters. */
VK_API(int32_t) V_OcrPage_GetRecognizedCharacters(VKOCRPAGE page, OcrPageCharactersRecord* characters);
/* One list per zone of the page; the page keeps a copy. */
VK_API(int32_t) V_OcrPage_SetRecognizedCharacters(VKOCRPAGE page, const OcrPageCharactersRecord* characters);
VK_API(int32_t) V_OcrPage_FreePageCharacters(OcrPageCharactersRecord* characters);
/* The words of one zone of a characters record; freed with V_OcrPage_FreeWords. */
VK_API(int32_t) V_OcrPage_GetZoneWords(const OcrPageCharactersRecord* characters, int32_t zone,
                                       OcrZoneWordsRecord* words);
VK_API(int32_t) V_OcrPage_FreeWords(OcrZoneWordsRecord* words);
/* The banking fields of a recognised Micr, Cmc7 or OcrA zone. */
VK_API(int32_t) V_OcrPage_ExtractZoneMICRData(VKOCRPAGE page, int32_t zone, OcrMicrDataRecord* data);
/* Appends the text of a zone (-1: the whole page) to *text, *length wide
 * characters long (null and 0 start a new text); freed with V_OcrMemory_Free. */
VK_API(int32_t) V_OcrPage_GetText(VKOCRPAGE page, int32_t zone, wchar_t** text, int32_t* length);
/* Type 0: the page bitmap's handle (pixels shared); 1: a copy of the
 * processing bitmap (the caller frees it). */
VK_API(int32_t) V_OcrPage_GetBitmap(VKOCRPAGE page, int32_t type, BITMAPHANDLE* bitmap, uint32_t size);
/* The area detection, zoning, recognition and output keep to. */
typedef struct OcrPageAreaOptions {
  uint32_t uStructSize; /* 28 */
  OcrRect Area;         /* all zero: no area */
  int32_t IntersectPercentage; /* share of a character inside the area; 0 means 50 */
  int32_t UseTextZone;
} OcrPageAreaOptions;
#ifdef __cplusplus
static_assert(sizeof(OcrPageAreaOptions) == 28, "area options");
#endif
/* Null clears the area. */
VK_API(int32_t) V_OcrPage_SetAreaOptions(VKOCRPAGE page, const OcrPageAreaOptions* options);
/* Without area options the record is left as it is. */
VK_API(int32_t) V_OcrPage_GetAreaOptions(VKOCRPAGE page, OcrPageAreaOptions* options);
/* Rectangles recognition leaves out (page pixels); the page keeps a copy. */
VK_API(int32_t) V_OcrPage_SetBlackListZones(VKOCRPAGE page, const OcrRect* rectangles, uint32_t count);
/* The first zone whose bounds (edges included) hold the point; -1 for none. */
VK_API(int32_t) V_OcrPage_HitTestZone(VKOCRPAGE page, int32_t x, int32_t y, int32_t* index);
/* A caller-owned record whose first word is 16; the zone keeps the pointer. */
VK_API(int32_t) V_OcrPage_SetZoneCustomData(VKOCRPAGE page, int32_t index, void* data);
VK_API(int32_t) V_OcrPage_GetZoneCustomData(VKOCRPAGE page, int32_t index, void** data);
/* A new free page cut from the page's area (the whole page without one),
 * with the zones and recognised characters inside it; -2 when the area
 * misses the page. */
VK_API(int32_t) V_OcrPage_Copy(VKOCRPAGE page, VKOCRPAGE* copy);
/* Replaces the page bitmap (sharing as before); zones and results stay.
 * With freeOld 0 an old bitmap the page owned stays alive for the caller. */
VK_API(int32_t) V_OcrPage_SetBitmap(VKOCRPAGE page, const BITMAPHANDLE* bitmap, int32_t freeOld);
/* A caller-owned bitmap that output documents show instead of the page
 * bitmap; the page keeps a shallow copy of the handle. */
VK_API(int32_t) V_OcrPage_GetOverlayBitmap(VKOCRPAGE page, BITMAPHANDLE* bitmap, uint32_t size);
VK_API(int32_t) V_OcrPage_SetOverlayBitmap(VKOCRPAGE page, const BITMAPHANDLE* bitmap);
/* Flags: 1 deskewed, 2 rotated, 4 inverted, 8 replaced by a private copy. */
typedef void (*OcrPageBitmapChangedCallback)(VKOCRPAGE page, int32_t flags, void* user);
VK_API(int32_t) V_OcrPage_SetBitmapChangedCallback(VKOCRPAGE page, OcrPageBitmapChangedCallback callback,
                                                   void* user);
/* 1: the page owns (and frees) its bitmap; 0: it stays the caller's. */
VK_API(int32_t) V_OcrPage_SetPageImageSharingMode(VKOCRPAGE page, int32_t mode);
/* Managed-layer forms: set the page's own record of the mode together with
 * the page image's; the getter answers the page's record (-13 for null). */
VK_API(int32_t) OcrPage_SetBitmapSharingMode(VKOCRPAGE page, int32_t mode);
VK_API(int32_t) OcrPage_GetBitmapSharingMode(VKOCRPAGE page);
/* The rotation the last automatic preprocessing applied, in degrees. */
VK_API(int32_t) V_OcrPage_GetPreprocessedRotationAngle(VKOCRPAGE page, int32_t* angle);
/* Light text on a dark page (within the area, when one is set). */
VK_API(int32_t) V_OcrPage_IsInverted(VKOCRPAGE page, int32_t* inverted);
/* Tenths of a degree, clockwise skew of the text lines; the orientation is
 * the clockwise turn (0, 90, 180, 270) that makes the page upright. Both
 * come from the recognition engine when it is installed, else from the
 * image library's analyses. */
VK_API(int32_t) V_OcrPage_GetDeskewAngle(VKOCRPAGE page, int32_t* angle);
VK_API(int32_t) V_OcrPage_GetRotateAngle(VKOCRPAGE page, int32_t* angle, int32_t* confidence);
/* Automatic preprocessing. */
#define OCR_PREPROCESS_DESKEW 1
#define OCR_PREPROCESS_ROTATE 2
#define OCR_PREPROCESS_INVERT 4
#define OCR_PREPROCESS_ALL    0xFF /* also forgets earlier detections */
typedef struct OcrAutoPreprocessValuesRecord {
  uint32_t StructSize;   /* 16 */
  int32_t IsInverted;    /* the inversion undone an odd number of times */
  int32_t RotationAngle; /* accumulated rotation, hundredths of a degree */
  int32_t DeskewAngle;   /* accumulated deskew, hundredths of a degree */
} OcrAutoPreprocessValuesRecord;
#ifdef __cplusplus
static_assert(sizeof(OcrAutoPreprocessValuesRecord) == 16, "preprocess values");
#endif
/* Undoes inversion, turns the page upright and removes its skew as the
 * commands ask (OCR_PREPROCESS_*); "Recognition.Preprocess.ModifyOriginalImageOptions"
 * says which steps may change the page bitmap. 1, a failure status, or the
 * progress callback's stop value. */
VK_API(int32_t) V_OcrPage_AutoPreprocess(VKOCRPAGE page, int32_t commands, OcrProgressCallback callback,
                                         void* user);
VK_API(int32_t) V_OcrPage_GetAutoPreprocessValues(VKOCRPAGE page, OcrAutoPreprocessValuesRecord* values);
/* Replaces the page's zones by zones found automatically ("Recognition.Zoning.Options");
 * the page is left unrecognised. 1, a failure status, -100 when stopped
 * while the area became the zone, or the progress callback's stop value. */
VK_API(int32_t) V_OcrPage_AutoZone(VKOCRPAGE page, OcrProgressCallback callback, void* user);
/* Up to two of the candidate languages, best first, judged by recognising
 * the largest zone once in each and checking its words in the language's
 * dictionary (the page's zones and results are cleared). One candidate is
 * returned as it is. *outLanguages is freed with V_OcrMemory_Free (null
 * when *outCount is 0). */
VK_API(int32_t) V_OcrPage_DetectLanguages(VKOCRPAGE page, const int32_t* languages, int32_t count,
                                          int32_t** outLanguages, int32_t* outCount);
VK_API(void*) V_OcrPage_GetManagedObject(VKOCRPAGE page);
VK_API(void) V_OcrPage_SetManagedObject(VKOCRPAGE page, void* object);

/* Managed-language bindings: the functions a binding installs on an engine.
 * Jobs are auto-recognize jobs; "object" is the binding's own object. The
 * library copies the record; the functions are called as given. */
typedef struct OcrManagedCallbacksRecord {
  int32_t (*CreateJobDocument)(void* job, VKOCRDOCUMENT* document, int32_t flags, const char* fileName);
  void (*DestroyJobDocument)(void* job, VKOCRDOCUMENT document);
  int32_t (*CreateJobPage)(void* job, VKOCRPAGE* page, BITMAPHANDLE* bitmap);
  int32_t (*AddJobPage)(void* job, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position);
  void (*DestroyJobPage)(void* job, VKOCRPAGE page);
  int32_t (*PushJobPageBitmapChanged)(void* job, VKOCRPAGE page);
  void (*PopJobPageBitmapChanged)(void* job, VKOCRPAGE page);
  void (*JobCreated)(void* job);
  void (*JobDestroyed)(void* job);
  void (*SetJobObject)(void* job, void* handle, int32_t flag);
  int32_t (*CreateDocument)(void* object, VKOCRDOCUMENT* document, int32_t flags, const char* fileName);
  void (*DestroyDocument)(void* object, VKOCRDOCUMENT document);
  void (*DestroyPage)(void* object, VKOCRPAGE page);
  int32_t (*CreatePage)(void* object, VKOCRPAGE* page, BITMAPHANDLE* bitmap);
  int32_t (*AddPage)(void* object, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position);
  int32_t (*PushPageBitmapChanged)(void* object, VKOCRPAGE page);
  void (*PopPageBitmapChanged)(void* object, VKOCRPAGE page);
  void* (*GetJobObject)(void* job);
  void (*JobStarted)(void* job);
  void (*JobCompleted)(void* job);
  void (*JobLastPageChanged)(void* job, int32_t pageNumber);
  int32_t (*SaveJobDocument)(void* job, VKOCRDOCUMENT document, const char* fileName, int32_t format);
  int32_t (*GetJobFileInfo)(void* job, const char* fileName, int32_t* format, int32_t* pageCount);
  int32_t (*LoadJobPage)(void* job, BITMAPHANDLE* bitmap, const char* fileName, int32_t pageNumber);
  void (*DocumentInitialized)(VKOCRDOCUMENT document);
  void (*DocumentDestroyed)(VKOCRDOCUMENT document);
  void (*PageCreated)(VKOCRPAGE page);
  void (*PageDestroyed)(VKOCRPAGE page);
  void* Reserved; /* copied, not used */
} OcrManagedCallbacksRecord;
#ifdef __cplusplus
static_assert(sizeof(OcrManagedCallbacksRecord) == 232, "managed callbacks record");
namespace vkocr { namespace Internal { class ManagedCallbacks; } }
typedef vkocr::Internal::ManagedCallbacks* VKOCRMANAGEDCALLBACKS;
#else
typedef struct ManagedCallbacks* VKOCRMANAGEDCALLBACKS;
#endif

/* With a record: the engine keeps a copy (replacing an earlier one); null removes it. */
VK_API(int32_t) V_OcrEngine_SetManagedCallbacksStruct(VKOCRENGINE engine, const OcrManagedCallbacksRecord* record);
/* The engine's copy, or null. */
VK_API(const OcrManagedCallbacksRecord*) V_OcrEngine_GetManagedCallbacksStruct(VKOCRENGINE engine);
VK_API(int32_t) V_OcrEngine_GetManagedCallbacks(VKOCRENGINE engine, VKOCRMANAGEDCALLBACKS* callbacks);
VK_API(void*) V_ManagedCallbacks_AutoRecognizeJobGetObject(VKOCRMANAGEDCALLBACKS callbacks, void* job);
/* UTF-8 from wide text and back through the kernel's code-page conversion
 * (length 0: the whole text with its terminator). The answer is the number
 * of bytes or wide characters written (or needed with no buffer), 0 when
 * the conversion fails, -13 for a null text or a negative length or size. */
VK_API(int32_t) V_OcrEncoding_ToUTF8(const wchar_t* text, int32_t length, char* buffer, int32_t size);
VK_API(int32_t) V_OcrEncoding_FromUTF8(const char* text, int32_t length, wchar_t* buffer, int32_t size);
/* Flag non-zero: the job gets a global handle of the object; 0: the job's handle is freed. */
VK_API(void) V_ManagedCallbacks_AutoRecognizeSetObject(VKOCRMANAGEDCALLBACKS callbacks, void* job, void* object,
                                                       int32_t flag);

#endif
