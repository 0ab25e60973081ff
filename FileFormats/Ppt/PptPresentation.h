// The PPT reader's model: one PptPresentation per call (fltInfo, fltLoad,
// the summary decryption), built on the caller's stack and released before
// the call returns. Lengths and offsets read from the file are bounded by
// the stream they point into.
#ifndef VK_PPT_PRESENTATION_H
#define VK_PPT_PRESENTATION_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ODrawRec.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

class CfbFile;
class CfbStream;

enum PptRecType : uint16_t {
  kPptDocument = 1000,
  kPptDocumentAtom = 1001,
  kPptEndDocumentAtom = 1002,
  kPptSlide = 1006,
  kPptSlideAtom = 1007,
  kPptNotes = 1008,
  kPptEnvironment = 1010,
  kPptSlidePersistAtom = 1011,
  kPptMainMaster = 1016,
  kPptSlideShowSlideInfoAtom = 1017,
  kPptSlideShowDocInfoAtom = 1025,
  kPptSummary = 1026,
  kPptDocRoutingSlipAtom = 1030,
  kPptExObjList = 1033,
  kPptDrawingGroup = 1035,
  kPptDrawing = 1036,
  kPptNamedShows = 1040,
  kPptRoundTripCustomTableStyles = 1064,
  kPptList = 2000,
  kPptFontCollection = 2005,
  kPptSoundCollection = 2020,
  kPptColorSchemeAtom = 2032,
  kPptPlaceholderAtom = 3011,
  kPptTextHeaderAtom = 3999,
  kPptTextCharsAtom = 4000,
  kPptStyleTextPropAtom = 4001,
  kPptMasterTextPropAtom = 4002,
  kPptTextMasterStyleAtom = 4003,
  kPptTextCFExceptionAtom = 4004,
  kPptTextPFExceptionAtom = 4005,
  kPptTextRulerAtom = 4006,
  kPptTextBytesAtom = 4008,
  kPptTextSpecialInfoAtom = 4010,
  kPptDefaultRulerAtom = 4011,
  kPptStyleTextProp9Atom = 4012,
  kPptOutlineTextProps9 = 4014,
  kPptOutlineTextPropsHeaderExAtom = 4015,
  kPptFontEntityAtom = 4023,
  kPptFontEmbedDataBlob = 4024,
  kPptCString = 4026,
  kPptKinsokuContainer = 4040,
  kPptHeadersFooters = 4057,
  kPptHeadersFootersAtom = 4058,
  kPptSlideListWithText = 4080,
  kPptUserEditAtom = 4085,
  kPptCurrentUserAtom = 4086,
  kPptProgTags = 5000,
  kPptProgBinaryTag = 5002,
  kPptBinaryTagDataBlob = 5003,
  kPptPrintOptionsAtom = 6000,
  kPptPersistDirectoryAtom = 6002,
  kPptRoundTripSlideSyncInfo12 = 14100,
};

constexpr uint32_t kPptEncryptedToken = 0xF3D1C4DFu;
constexpr int32_t kPptMaxLevels = 5;
constexpr int32_t kPptTextTypes = 8;
// Containers the Document walk descends into nest a few levels in real files.
constexpr int32_t kPptMaxDepth = 32;

#pragma pack(push, 1)
struct PptRecordHeader {
  uint16_t verInstance;
  uint16_t recType;
  uint32_t recLen;
  uint16_t Instance() const { return static_cast<uint16_t>(verInstance >> 4); }
};
#pragma pack(pop)
static_assert(sizeof(PptRecordHeader) == 8, "record header is 8 bytes");

struct PptPersistEntry {
  uint32_t persistId;
  uint32_t offset;
};

struct PptCurrentUser {
  uint8_t atom[28];
  uint32_t headerToken;
  uint32_t offsetToCurrentEdit;
  uint16_t lenUserName;
  char* userName;  // lenUserName bytes, not terminated
};

struct PptCharFormat {
  uint32_t masks;
  uint16_t fontStyle;
  uint16_t fontRef;
  uint16_t oldEAFontRef;
  uint16_t ansiFontRef;
  uint16_t symbolFontRef;
  uint16_t fontSize;
  uint8_t color[4];
  int16_t position;
};

struct PptTabStop {
  int16_t position;
  uint16_t type;
};

struct PptParaFormat {
  uint32_t masks;
  uint16_t bulletFlags;
  uint8_t bulletFlagsPresent;
  uint8_t bulletState;  // 1 on, 255 off
  uint16_t bulletChar;
  uint8_t bulletCharValid;
  uint16_t bulletFontRef;
  uint8_t bulletFontValid;
  int16_t bulletSize;
  uint8_t bulletSizeValid;
  uint8_t bulletColor[4];
  uint8_t bulletColorValid;
  uint16_t textAlignment;
  int16_t lineSpacing;
  int16_t spaceBefore;
  int16_t spaceAfter;
  int16_t leftMargin;
  int16_t indent;
  int16_t defaultTabSize;
  uint16_t tabCount;
  PptTabStop* tabs;  // owned by the format that read it unless tabsBorrowed
  uint16_t fontAlign;
  uint16_t wrapFlags;
  uint16_t textDirection;
  // Set on every copy made by a merge or a level copy: the array stays the
  // reader's, so each array is freed once.
  uint8_t tabsBorrowed;
};

struct PptStyleLevel {
  PptParaFormat para;
  uint8_t wrapPresent;
  PptCharFormat chr;
};

struct PptTextRuler {
  uint32_t masks;
  uint16_t cLevels;
  uint16_t defaultTabSize;
  uint16_t tabCount;
  PptTabStop* tabs;
  int16_t leftMargin[kPptMaxLevels];
  int16_t indent[kPptMaxLevels];
};

struct PptMasterTextStyle {
  PptRecordHeader header;
  uint16_t cLevels;
  struct {
    uint16_t level;
    PptStyleLevel style;
  } levels[kPptMaxLevels];
};

struct PptParaRun {
  uint32_t count;
  uint16_t indentLevel;
  PptParaFormat format;
  uint8_t wrapPresent;
};

struct PptCharRun {
  uint32_t count;
  PptCharFormat format;
};

struct PptSpecialInfo {
  uint32_t masks;
  uint16_t spellInfo;
  uint16_t lang;
  uint16_t altLang;
  uint16_t bidi;
  uint32_t smartTagCount;
};

struct PptSpecialInfoRun {
  uint32_t count;
  PptSpecialInfo info;
};

struct PptBulletExtRun {
  uint32_t pf9Masks;
  uint16_t bulletBlipRef;
  uint16_t fBulletHasAutoNumber;
  uint16_t scheme;
  uint16_t startNumber;
  uint32_t cf9Masks;
  uint8_t cf9Extra[4];
  PptSpecialInfo info;
};

// One entry of a text record list. The union's pointers are owned by the
// entry; kind says which member is in use.
struct PptTextEntry {
  PptRecordHeader header;
  uint16_t* chars;  // TextCharsAtom: recLen / 2 units and a terminator
  char* bytes;      // TextBytesAtom: zero-terminated
  PptParaRun* paraRuns;
  uint32_t paraRunCount;
  PptCharRun* charRuns;
  uint32_t charRunCount;
  PptTextRuler ruler;  // TextRulerAtom
  PptSpecialInfoRun* specialRuns;
  uint32_t specialRunCount;
  PptBulletExtRun* bulletRuns;
  uint32_t bulletRunCount;
  uint8_t* raw;  // other records: recLen bytes
  uint32_t textType;  // TextHeaderAtom value in force
  uint32_t charCount;  // characters of a text atom
};

struct PptTextRecordList {
  PptRecordHeader header;
  PptTextEntry* entries;
  uint32_t count;
  uint32_t capacity;
};

struct PptFontEntry {
  PptRecordHeader header;
  uint8_t atom[68];
  uint32_t hasEmbeddedData;
  uint32_t embedPosition;
};

struct PptBlipEntry {
  uint8_t zero[16];
  uint8_t data[411];  // the FBSE's 36-byte head, then its name
  uint32_t length;    // bytes of data kept
};

struct PptMasterEntry {
  PptRecordHeader header;
  uint32_t persistIdRef;
  uint32_t flags;
  int32_t cTexts;
  uint32_t slideId;
  uint32_t reserved;
};

struct PptString {
  PptRecordHeader header;
  uint16_t* text;  // recLen bytes of UTF-16
};

struct PptHeadersFooters {
  PptRecordHeader header;
  PptRecordHeader atomHeader;
  int16_t formatId;
  uint16_t flags;
  PptString strings[3];  // slide level: the first two CString children
  int32_t stringCount;
};

struct PptSlideEntry {
  PptRecordHeader header;
  PptRecordHeader slideAtomHeader;
  uint8_t slideAtom[24];
  PptRecordHeader showInfoHeader;
  uint8_t showInfo[16];
  PptHeadersFooters headersFooters;
  uint32_t syncInfoPosition;
  ODrawRecList drawing;
  PptRecordHeader colorSchemeHeader;
  uint8_t colorScheme[32];
  PptString name;
  uint32_t tagsPosition;
  uint32_t flags[8];
  int32_t number;
  uint32_t MasterIdRef() const;
};
enum PptSlideFlag { kPptHasSlideAtom, kPptHasShowInfo, kPptHasHeadersOrName, kPptHasSyncInfo, kPptHasDrawing,
                    kPptHasColorScheme, kPptUnusedFlag, kPptHasTags };

struct PptMasterData {
  PptRecordHeader header;
  PptRecordHeader slideAtomHeader;
  uint8_t slideAtom[24];
  ODrawRecList drawing;
  PptRecordHeader colorSchemeHeader;
  uint8_t colorScheme[32];
  PptMasterTextStyle* styles;
  int32_t styleCount;
  PptString name;
  PptString templateName;
  PptHeadersFooters headersFooters;
  uint32_t flags[4];  // slide atom, drawing, colour scheme, strings
  int32_t read;
};

struct PptOutlineTextProps {
  PptRecordHeader header;
  uint8_t data[16];
  PptRecordHeader prop9Header;
  PptBulletExtRun* runs;
  uint32_t runCount;
};

struct PptKinsoku {
  PptRecordHeader header;
  uint8_t atom[12];
  PptRecordHeader firstHeader, secondHeader;
  char* first;  // UTF-8
  char* second;
};

struct PptPresentation {
  // 1. Host and mode.
  FilterInfoRecord* info;
  FilterLoadRecord* load;
  int32_t infoMode;
  int32_t readingMaster;
  // 2. Streams.
  CfbFile* file;
  CfbFile* tempFile;
  CfbStream* document;
  CfbStream* currentUser;
  CfbStream* pictures;
  char tempName[264];
  VKRHANDLE tempHandle;
  int32_t hasTempHandle;
  uint64_t documentSize;
  // 3. Persist directory.
  PptPersistEntry* persist;
  uint32_t persistCount;
  uint32_t persistCapacity;
  // 4.
  PptCurrentUser user;
  // 5.
  PptRecordHeader documentHeader;
  PptRecordHeader documentAtomHeader;
  uint8_t documentAtom[40];
  int32_t hasDocumentAtom;
  // 6.
  uint32_t exObjListPosition;
  // 7. Environment.
  PptKinsoku kinsoku;
  PptFontEntry* fonts;
  uint32_t fontCount;
  PptCharFormat defaultChar;
  PptParaFormat defaultPara;
  PptTextRuler defaultRuler;
  PptMasterTextStyle environmentStyle;
  int32_t environmentStyleType;
  uint32_t environmentFlags;  // bit per kind: fonts, style, cf, pf, ruler, kinsoku
  // 8. Document records and the drawing group.
  uint32_t documentFlags;
  PptRecordHeader drawingGroupHeader;
  uint16_t bstoreType;
  uint32_t bstoreLength;
  PptBlipEntry* blips;
  uint32_t blipCount;
  // 9.
  PptMasterEntry* masters;
  uint32_t masterCount;
  PptMasterEntry* notes;
  uint32_t notesCount;
  uint32_t docInfoListPosition;
  // 10.
  PptHeadersFooters slideHeadersFooters;
  PptHeadersFooters notesHeadersFooters;
  // 11.
  PptTextRecordList slideList;
  // 12.
  uint32_t summaryPosition, routingPosition, namedShowsPosition, soundsPosition;
  uint32_t tableStylesPosition[2];
  PptRecordHeader showInfoHeader;
  uint8_t showInfo[80];
  PptRecordHeader printOptionsHeader;
  uint8_t printOptions[5];
  uint32_t docPersistIdRef;
  uint32_t* slideOffsets;
  uint32_t slideCount;
  PptSlideEntry* slides;
  uint32_t slideEntryCount;
  PptSlideEntry* currentSlide;
  PptMasterData master;
  // 13.
  PptStyleLevel styles[kPptTextTypes][kPptMaxLevels];
  int32_t currentLevel;
  int32_t currentTextType;
  // 14.
  PptOutlineTextProps* outline;
  uint32_t outlineCount;
  // 15.
  PptRecordHeader slidePersistHeader;
  uint8_t slidePersist[20];
  int32_t hasSlidePersist;
  char* password;  // the one that worked (V_LocalFree)
  int32_t encrypted;
  char fileName[264];
  VKRHANDLE handle;
  RenderSettings settings;
  int32_t requestedPage;  // clamped once the slide count is known
  // Working state of the slide renderer.
  double groupScaleX, groupScaleY;
  int32_t drawingMaster;
  int32_t pageWidth, pageHeight;
  ODrawRecList pictureList;  // the "Pictures" stream's records while a slide is drawn
  // Slide text: the engine text is measured on, the numbering counter of
  // each indent level, and per font reference whether the engine falls back
  // (0 not asked yet, 1 no, 2 yes).
  void* measureEngine;  // vkdrw::Engine*
  int32_t numberCounters[9];
  uint8_t fontFallback[256];
};

// Reading helpers (the stream's position moves).
int32_t PptPrser_SeekStream(CfbStream* stream, int64_t offset, int32_t origin, uint64_t* position);
uint64_t PptPrser_ReadBytes(CfbStream* stream, void* buffer, uint64_t n);
uint64_t PptPrser_WriteBytes(CfbStream* stream, const void* buffer, uint64_t n);
// A whole header; -7 when short.
int32_t PptPrser_ReadHeader(CfbStream* stream, PptRecordHeader* header);
int32_t PptPrser_Skip(CfbStream* stream, uint32_t n);

int32_t PptPrser_OpenStorage(PptPresentation* p, int32_t mode);
int32_t PptPrser_ReadCurrentUser(PptPresentation* p);
int32_t PptPrser_ReadPersistDirectory(PptPresentation* p);
int32_t PptPrser_FindPersistIndex(const PptPresentation* p, uint32_t id);
int64_t PptPrser_FindPersistOffset(const PptPresentation* p, uint32_t id);

int32_t PptPrser_ReadDocument(PptPresentation* p);
void PptPresentation_Release(PptPresentation* p);

int32_t PptPrser_CollectSlideOffsets(PptPresentation* p);
int32_t PptPrser_ReadSlide(PptPresentation* p, uint32_t n);
int32_t PptPrser_ReadSlideMaster(PptPresentation* p);
// Reads a Drawing record's data (at the stream's position, recLen bytes) into list.
int32_t PptPrser_ReadDrawing(PptPresentation* p, uint32_t recLen, ODrawRecList* list);

// Text records.
int32_t PptPrser_CollectTextRecords(PptPresentation* p, CfbStream* stream, int32_t slideListMode,
                                    PptTextRecordList* list, int32_t* flag, uint32_t length, int32_t depth);
int32_t PptPrser_ReadParaFormat(PptPresentation* p, CfbStream* stream, int32_t readerMode, int32_t runMode,
                                PptParaFormat* out, uint64_t end);
int32_t PptPrser_ReadCharFormat(PptPresentation* p, CfbStream* stream, int32_t readerMode, PptCharFormat* out,
                                uint64_t end);
int32_t PptPrser_ReadTextRuler(CfbStream* stream, PptTextRuler* ruler, uint64_t end);
int32_t PptPrser_ReadStyleTextProp(PptPresentation* p, CfbStream* stream, uint32_t n, int32_t readerMode,
                                   PptTextEntry* entry, uint32_t textType, uint64_t end);
int32_t PptPrser_ReadMasterStyle(PptPresentation* p, CfbStream* stream, int32_t readerMode,
                                 PptMasterTextStyle* style, uint64_t end);
int32_t PptPrser_ReadSpecialInfo(CfbStream* stream, PptSpecialInfo* out, uint32_t* size, uint64_t end);
int32_t PptPrser_ReadStyleTextProp9Run(CfbStream* stream, PptBulletExtRun* out, uint32_t* size, uint64_t end);
int32_t PptPrser_ReadOutlineTextProps(PptPresentation* p, CfbStream* stream, uint32_t length);
void PptParaFormat_Merge(const PptParaFormat* source, PptParaFormat* target, int32_t withBullets);
void PptCharFormat_Merge(const PptCharFormat* source, PptCharFormat* target);
void PptParaFormat_MergeIf(const PptParaFormat* source, PptParaFormat* target, int32_t withBullets);
void PptCharFormat_MergeIf(const PptCharFormat* source, PptCharFormat* target);
int32_t PptPrser_DefaultRuns(PptPresentation* p, uint32_t charCount, uint32_t textType, PptTextEntry* entry);
// The n-th text block (from the n-th TextHeaderAtom): first entry index and count.
int32_t PptTextRecordList_SelectBlock(const PptTextRecordList* list, uint32_t block, uint32_t* first,
                                      uint32_t* count);
void PptTextRecordList_Free(PptTextRecordList* list);
void PptTextRuler_Free(PptTextRuler* ruler);
void PptParaFormat_FreeTabs(PptParaFormat* format);

// Encryption.
int32_t PptPrser_OpenStreams(PptPresentation* p);
int32_t PptPrser_DecryptPictureRecord(CfbStream* pictures, const uint8_t header[8], uint8_t* output,
                                      uint64_t outputSize, const uint8_t* key, int32_t keyBits, uint64_t* position,
                                      uint64_t streamSize);
int32_t PptPrser_PrepareDecrypter(const char* fileName, PasswordSource* source, FilterDataSlot* slot,
                                  VKRHANDLE handle, uint8_t** key, int32_t* keyBits);
int PptPrser_DecryptDocument(const char* fileName, PasswordSource* source, FilterDataSlot* slot, CfbFile** file,
                             uint8_t** output, uint32_t* outputSize);

// Kernel allocation with this source's position; null-safe free.
void* PptAlloc(size_t bytes);
void* PptGrow(void* block, size_t oldBytes, size_t newBytes);
void PptFree(void* block);

// One zeroed element added at the end of an array of PptGrow.
template <typename T>
int32_t PptAppendZeroed(T** array, uint32_t* count, T** added) {
  auto* grown = static_cast<T*>(PptGrow(*array, sizeof(T) * *count, sizeof(T) * (*count + 1)));
  if (!grown) return VK_ERR_NO_MEMORY;
  std::memset(&grown[*count], 0, sizeof(T));
  *array = grown;
  *added = &grown[(*count)++];
  return VK_SUCCESS;
}

#endif
