// The reader of one host call: the streams of a Word binary document, its
// file information block, piece table, formatting pages, styles and fonts,
// and the layout side it fills.
#ifndef VK_DOC_READ_H
#define VK_DOC_READ_H

#include <cstdint>
#include <utility>
#include <vector>

#include "CpsProp.h"
#include "FIBPropTables.h"
#include "PropPars.h"

class CfbFile;
class MultiRedirectIO;
struct FilterDataSlot;
struct FilterInfoRecord;
struct PasswordSource;
struct DocGlyphCache;

constexpr int kDocFibMaxW = 14;
constexpr int kDocFibMaxLw = 22;
constexpr int kDocFibMaxPairs = 183;
constexpr uint16_t kDocWord97Fib = 193;

// fc/lcb pairs the reader uses.
enum DocFibPair {
  kFibStshf = 1,
  kFibPlcffndRef = 2,
  kFibPlcffndTxt = 3,
  kFibPlcfSed = 6,
  kFibPlcfHdd = 11,
  kFibPlcfBteChpx = 12,
  kFibPlcfBtePapx = 13,
  kFibSttbfFfn = 15,
  kFibPlcfFldMom = 16,
  kFibPlcfFldHdr = 17,
  kFibPlcfFldFtn = 18,
  kFibDop = 31,
  kFibClx = 33,
  kFibPlcSpaMom = 40,
  kFibPlcSpaHdr = 41,
  kFibPlcfendRef = 46,
  kFibPlcfendTxt = 47,
  kFibPlcfFldEdn = 48,
  kFibDggInfo = 50,
  kFibPlcftxbxTxt = 56,
  kFibPlcfFldTxbx = 57,
  kFibPlcfHdrtxbxTxt = 58,
  kFibPlcfFldHdrTxbx = 59,
  kFibPlfLst = 73,
  kFibPlfLfo = 74,
  kFibPlcfTch = 93,
  kFibSttbRgtplc = 96,
};

// Story lengths: words of FibRgLw97.
// The document parts with a field table of their own, in reader order.
enum DocFieldPart : int32_t {
  kDocFieldsMain = 0,
  kDocFieldsFootnotes = 1,
  kDocFieldsHeaders = 2,
  kDocFieldsEndnotes = 3,
  kDocFieldsTextBoxes = 4,
  kDocFieldsHeaderTextBoxes = 5,
  kDocFieldParts = 6,
};

enum DocFibLength { kFibCcpText = 3, kFibCcpFtn = 4, kFibCcpHdd = 5, kFibCcpAtn = 7, kFibCcpEdn = 8,
                    kFibCcpTxbx = 9, kFibCcpHdrTxbx = 10 };

// The file information block as stored, each array in a slot of its largest size.
struct DocFib {
  uint8_t base[32];
  uint16_t csw;
  uint16_t rgW[kDocFibMaxW];
  uint16_t cslw;
  int32_t rgLw[kDocFibMaxLw];
  uint16_t cbRgFcLcb;
  uint32_t rgFcLcb[kDocFibMaxPairs][2];
  uint16_t cswNew;
  uint16_t nFibNew;
  uint16_t cswNewWord;

  uint32_t fc(int pair) const { return rgFcLcb[pair][0]; }
  uint32_t lcb(int pair) const { return rgFcLcb[pair][1]; }
};

struct DocPiece {
  uint32_t fileOffset;
  int32_t cpFirst;
  int32_t cpLim;
  uint32_t byteLength;
  int32_t compressed;
  uint8_t pcd[8];
  DocPiece* next;
};

// A Prc of the CLX: its grpprl in a buffer of its stored length.
struct DocPrc {
  int16_t cbGrpprl;
  uint8_t* grpprl;
};

struct DocBinTable {
  int32_t count;   // pages
  uint32_t* fcs;   // count + 1
  uint32_t* pns;   // count; the low 22 bits are the page number
  int32_t pageEntries;  // runs or paragraphs of the current page
  int32_t page;
  int32_t index;
  int32_t lastPage;
  int32_t lastIndex;
};

constexpr int kDocFkpSize = 512;
constexpr int kDocMaxGrpprl = 512;

struct DocChpxRecord {
  uint16_t length;
  uint32_t fcFirst, fcLim;
  uint8_t grpprl[kDocMaxGrpprl];
};

struct DocPapxRecord {
  uint16_t length;
  uint32_t fcFirst, fcLim;
  uint16_t istd;
  uint8_t grpprl[kDocMaxGrpprl];
};

struct DocPageCache {
  uint8_t page[kDocFkpSize];
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  int32_t number = -1;
};

struct DocRun {
  uint32_t fcFirst;
  uint32_t fcLim;
  uint32_t index;  // in its page
  int32_t page;
  DocRun* next;
};

struct DocStshi {
  int16_t cbStshi;
  uint16_t cstd;
  int16_t cbSTDBaseInFile;
  uint16_t flags;
  uint16_t stiMaxWhenSaved;
  uint16_t istdMaxFixedWhenSaved;
  uint16_t nVerBuiltInNamesWhenSaved;
  int16_t rgftcStandardChpStsh[3];
  int16_t ftcBi;
  uint16_t extra16;
  uint32_t extra32;
};

enum DocStyleKind : uint8_t { kDocStylePara = 1, kDocStyleChar = 2, kDocStyleTable = 3, kDocStyleNumbering = 4 };
constexpr uint16_t kDocIstdNil = 0xFFF;

struct DocStyle {
  int16_t cbStd;  // 0: empty slot
  uint16_t istd;
  uint8_t stdfBase[10];
  uint8_t stdfPost2000[8];
  uint16_t nameLength;
  uint16_t* name;  // nameLength + 1 units
  int16_t tapxLength;
  uint8_t* tapx;
  int16_t papxLength;
  uint16_t papxIstd;
  uint8_t* papx;
  int16_t chpxLength;
  uint8_t* chpx;
  DocTap* tap;
  DocPap* pap;
  DocChp* chp;

  uint8_t stk() const { return stdfBase[2] & 0x0F; }
  uint16_t istdBase() const { return static_cast<uint16_t>((stdfBase[2] | stdfBase[3] << 8) >> 4); }
};

struct DocFont {
  int32_t index;
  uint8_t ffid;
  int16_t weight;
  uint8_t chs;
  uint8_t ixchSzAlt;
  uint8_t panose[10];
  uint8_t fs[24];
  uint16_t* name;
  int32_t nameLength;  // units; read names count their terminator
  uint16_t* altName;
  int32_t altNameLength;
  int32_t useAlternative;
};

struct DocReader {
  // Layout side.
  DocLayout* layout = nullptr;
  DocUnits units;
  int32_t docCoreOutput = 0;
  DocCoreBuilder* docCore = nullptr;
  int32_t infoOnly = 0;
  const StatusCallbackRecord* status = nullptr;

  // Streams: temporary copies ("TBL", "WRD", "DAT", "SIN", "DSI").
  char tablePath[kDocPathChars] = {};
  char wordPath[kDocPathChars] = {};
  char dataPath[kDocPathChars] = {};
  char summaryPath[kDocPathChars] = {};
  char docSummaryPath[kDocPathChars] = {};
  VKRHANDLE tableStream = VK_INVALID_RHANDLE;
  VKRHANDLE wordStream = VK_INVALID_RHANDLE;
  VKRHANDLE dataStream = VK_INVALID_RHANDLE;
  VKRHANDLE summaryStream = VK_INVALID_RHANDLE;
  VKRHANDLE docSummaryStream = VK_INVALID_RHANDLE;
  const char* fileName = nullptr;
  FilterInfoRecord* infoRecord = nullptr;  // fltInfo only
  PasswordSource* passwords = nullptr;
  FilterDataSlot* slot = nullptr;
  char* rememberedPassword = nullptr;
  MultiRedirectIO* redirect = nullptr;
  int32_t facingPages = 0;
  int32_t mirrorMargins = 0;
  // DOP iGutterPos: every section's gutter goes above the text.
  int32_t gutterAtTop = 0;

  DocFib fib{};
  uint16_t effectiveFib = 0;

  DocPiece* pieces = nullptr;
  DocPiece* lastPiece = nullptr;
  DocPrc* prcs = nullptr;
  int32_t prcCount = 0;

  DocBinTable chpxTable{};
  DocBinTable papxTable{};
  DocChpxRecord* chpx = nullptr;
  DocPapxRecord* papx = nullptr;
  DocPageCache chpxCache;
  // The paragraph properties' page last read: a page serves many paragraphs.
  DocPageCache papxCache;
  DocRun* runs = nullptr;
  DocRun* runCursor = nullptr;
  int32_t runCount = 0;
  std::vector<std::pair<uint32_t, DocRun*>> runMap;  // by fcLim, first run of a key kept

  DocStshi stshi{};
  DocStyle* styles = nullptr;
  int32_t styleCount = 0;
  int16_t normalFontSize = 0;

  DocFont* fonts = nullptr;
  int32_t fontCount = 0;
  int32_t defaultFont = 0;

  // Story and object tables.
  DocSectionEntry* sectionEntries = nullptr;
  int32_t sectionEntryCount = 0;
  int32_t* headerCps = nullptr;
  int32_t headerCpCount = 0;
  // Per field table of the main text, footnotes, header document, endnotes,
  // text boxes and header text boxes (DocFieldPart order): the ascending CPs
  // (from the start of the part) of the begins of locked fields, paired once
  // when the table is read so each story only looks up its CP range.
  int32_t* lockedFields[kDocFieldParts] = {};
  int32_t lockedFieldCount[kDocFieldParts] = {};
  // The CP each part starts at, set as its stories are read.
  int32_t fieldBase[kDocFieldParts] = {};
  DocList* lists = nullptr;
  int32_t listCount = 0;
  DocListOverrides overrides{};
  DocListTemplate* listTemplates = nullptr;
  int32_t listTemplateCount = 0;
  DocTchEntry* tch = nullptr;
  int32_t tchCount = 0;
  // Story reading: the glyph cache, the list numbers made so far (newest
  // last), the last framed paragraph mark and the current frame.
  DocGlyphCache* glyphs = nullptr;
  DocListNumber* listNumbers = nullptr;
  DocListNumber* lastListNumber = nullptr;
  int32_t lastFramedMark = -1;
  DocFrameRecord currentFrame{};
  // Table rows: the row summaries of the table being laid out, kept between
  // row-height calls.
  struct DocRowCache* rowCache = nullptr;
  // Floating objects: the exclusion areas of the current page and the
  // downward shift they gave the current line.
  struct DocExclusion* exclusions = nullptr;
  int32_t exclusionCount = 0;
  int32_t exclusionCapacity = 0;
  double wrapShift = 0;
  // Page restart: the horizontal shift waiting for the areas flagged for it
  // (fine units) and the character where the abandoned pass stopped.
  double pendingShift = 0;
  int32_t restartStop = 0;
};

// An embedded object's metafile picture, written as a placeable metafile.
struct DocEmbeddedObject {
  int32_t id;
  char path[kDocPathChars];
  int32_t size;
  int32_t width;   // twips
  int32_t height;  // twips
};

// One stream-opening or summary-decryption call.
struct DocDecryptState {
  int32_t encrypted = 0;
  int32_t lKey = 0;
  uint8_t* key = nullptr;  // from the password search
  int32_t cipher = 0;      // 5 RC4, else RC4 CryptoAPI with this many key bits
  int32_t decryptStream = 0;
  ~DocDecryptState();
};

constexpr int kDocFibHead = 68;  // FIB bytes an encrypted document keeps as stored
constexpr uint32_t kDocCopyPiece = 250368;

// 1 for a Word compound file, the encrypted-package status for an encrypted
// OOXML package, -9 otherwise, -7 when the compound file cannot be made.
int32_t Doc_CheckCompoundFile(VKRHANDLE input);
int32_t DocRead_OpenStreams(VKRHANDLE input, DocReader* reader);
int32_t DocRead_VerifyPassword(const char* fileName, FilterInfoRecord* info, PasswordSource* passwords,
                               FilterDataSlot* slot, CfbFile** file, DocDecryptState* state,
                               uint8_t fibHead[kDocFibHead], char** remembered);
int32_t DocRead_CopyStreamToTemp(const char* name, CfbFile** file, char* path, DocDecryptState* state);
int32_t DocRead_ReadObjectPool(const char* storage, CfbFile** file, DocLayout* layout, MultiRedirectIO* redirect);
int32_t DocRead_ReadEmbeddedObject(CfbFile** file, const char* entry, const char* prefix, DocLayout* layout,
                                   MultiRedirectIO* redirect);
// Formula object ids: noted while the ObjectPool is read (at most 65536),
// sorted once it is read, then looked up by halving.
int32_t DocRead_NoteEquation(DocLayout* layout, int32_t id);
void DocRead_SortEquations(DocLayout* layout);
bool DocLayout_IsEquation(const DocLayout* layout, int32_t id);
// The decrypted "encryption" stream's summary information for the metadata reader.
int32_t DocRead_DecryptIfEncrypted(const char* fileName, PasswordSource* passwords, FilterDataSlot* slot,
                                   CfbFile** file, uint8_t** output, uint32_t* outputSize);
// Frees what the reader holds, closes and deletes its stream copies (the
// Data copy belongs to the layout once moved there); with deleteReader also
// deletes the reader itself.
int32_t DocReader_Free(DocReader* reader, int32_t deleteReader);
// Hands the Data copy to the layout.
void DocRead_MoveDataToLayout(DocReader* reader, DocLayout* layout);
// Closes and deletes the layout's Data copy, frees its embedded objects.
void DocLayout_FreeData(DocLayout* layout);

// The run whose [fcFirst, fcLim) holds fc: the first map entry above fc.
const DocRun* DocReader_FindRun(const DocReader* reader, uint32_t fc);

// Frees everything the table readers made (the streams stay open).
void DocReader_FreeTables(DocReader* reader);

#endif
