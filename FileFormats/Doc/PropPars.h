// Property modifiers (sprms) of Word binary documents and the four property
// sets they change: character (DocChp), paragraph (DocPap), table row
// (DocTap) and section (DocSep). Field order follows the formats' own
// property structures; raw fields keep an operand's bytes, length byte
// included, for the layout side to decode.
#ifndef VK_DOC_PROPPARS_H
#define VK_DOC_PROPPARS_H

#include <cstddef>
#include <cstdint>

// The decoded head of one sprm.
struct DocSprm {
  uint16_t sprm = 0;
  uint16_t ispmd = 0;       // low 9 bits
  uint8_t fSpec = 0;        // bit 9
  uint8_t sgc = 0;          // bits 10-12: 1 paragraph, 2 character, 3 picture, 4 section, 5 table
  uint8_t spra = 0;         // bits 13-15: operand kind
  uint16_t operandSize = 0; // bytes
  uint16_t cb = 0;          // variable operands: operand size minus 1
};

enum : uint16_t {
  kSprmTDefTable = 0xD608,
  kSprmPChgTabs = 0xC615,
  kSprmPChgTabsPapx = 0xC60D,
  kSprmPIstd = 0x4600,
};

// Variable-operand records: filled once (first one applied wins); cb 0 means empty.
struct DocIstdPermute {
  uint8_t cb;
  uint8_t fLongg;
  uint16_t istdFirst;
  uint16_t istdLast;
  uint16_t* istds;  // istdLast - istdFirst + 1 entries
};

struct DocDispFldRMark {
  uint8_t cb;
  uint8_t fDispFldRMark;
  uint16_t ibst;
  uint32_t dttm;
  uint16_t cch;
  uint16_t* chars;  // 16 units, 15 used
};

struct DocTDefTable {
  uint16_t cb;       // operand size (stored length + 1)
  uint8_t itcMac;    // held to 63 cells
  int16_t* rgdxaCenter;  // itcMac + 1 cell boundaries
  uint16_t tc80Count;
  uint8_t* tc80;     // tc80Count records of 20 bytes
};

struct DocCnf {
  uint8_t cb;
  uint16_t value;
  uint8_t* bytes;  // cb - 2
};

struct DocBytes {
  uint8_t cb;
  uint8_t* bytes;  // cb
};

struct DocShdArray {
  uint8_t cb;
  uint8_t* records;  // cb / 10 Shd records of 10 bytes
};

struct DocShd80Array {
  uint8_t cb;
  uint16_t* values;  // cb / 2
};

struct DocCvArray {
  uint8_t cb;
  uint32_t* values;  // cb / 4
};

constexpr int kDocMaxTabChanges = 64;

struct DocTabAdd {
  int16_t position;
  uint8_t tbd;
  uint8_t zero;
};

// sprmPChgTabsPapx: running lists of deleted and added stops.
struct DocChgTabsPapx {
  uint8_t cb;
  uint8_t cDel;  // running count, modulo 256
  int16_t del[kDocMaxTabChanges];
  uint8_t cAdd;
  DocTabAdd add[kDocMaxTabChanges];
};

struct DocTabDel {
  int16_t position;
  int16_t closeMinus1;
};

// sprmPChgTabs: deletions carry a close tolerance.
struct DocChgTabs {
  uint8_t cb;
  uint8_t cDel;
  DocTabDel del[kDocMaxTabChanges];
  uint8_t cAdd;
  DocTabAdd add[kDocMaxTabChanges];
};

struct DocChp {
  uint8_t fRMarkDel;
  uint8_t fRMarkIns;
  uint8_t fFldVanish;
  int32_t fcPic;
  int16_t ibstRMark;
  int32_t dttmRMark;
  uint8_t fData;
  int16_t idslRMark;
  int32_t symbol;  // font index low 16 bits, character high 16 bits
  uint8_t fOle2;
  uint8_t highlight;
  uint8_t fWebHidden;
  int32_t rsidProp;
  int32_t rsidText;
  int32_t rsidRMDel;
  uint8_t fSpecVanish;
  uint8_t mathProperties[3];
  int16_t istd;
  DocIstdPermute istdPermute;
  uint8_t kcd;
  uint8_t fBold;
  uint8_t fItalic;
  uint8_t fStrike;
  uint8_t fOutline;
  uint8_t fShadow;
  uint8_t fSmallCaps;
  uint8_t fCaps;
  uint8_t fVanish;
  uint8_t kul;
  int16_t dxaSpace;
  uint8_t ico;
  int16_t hps;
  int16_t hpsPos;
  DocBytes majority;
  uint8_t iss;
  int32_t hpsKern;
  int16_t hresi;
  int16_t rgFtc0;
  int16_t rgFtc1;
  int16_t rgFtc2;
  int16_t wCharScale;
  uint8_t fDStrike;
  uint8_t fImprint;
  uint8_t fSpec;
  uint8_t fObj;
  uint8_t revisionMark90[8];
  uint8_t fEmboss;
  uint8_t sfxText;
  uint8_t fBiDi;
  uint8_t fBoldBi;
  uint8_t fItalicBi;
  int16_t ftcBi;
  int16_t lidBi;
  uint8_t icoBi;
  int16_t hpsBi;
  DocDispFldRMark dispFldRMark;
  int16_t ibstRMarkDel;
  int32_t dttmRMarkDel;
  int32_t brc80;
  int16_t shd80;
  int16_t idslRMarkDel;
  uint8_t fUsePgsuSettings;
  int16_t rgLid0_80;
  int16_t rgLid1_80;
  uint8_t idctHint;
  uint32_t cv;
  uint8_t shading[11];
  uint8_t border[9];
  int16_t rgLid0;
  int16_t rgLid1;
  uint8_t fNoProof;
  uint8_t fitText[9];
  uint32_t cvUl;
  uint8_t feLayout[7];
  uint8_t lbcCRJ;
  uint8_t fComplexScripts;
  uint8_t wall;
  DocCnf cnf;
  uint8_t needFontFixup;
  int32_t pbiIBullet;
  int16_t pbiGrf;
  uint8_t revisionMark[8];
  uint8_t fSdtVanish;
  uint8_t sizeAndPosition[3];
  int32_t fontsGiven;
  int32_t cvGiven;
};

struct DocPap {
  uint8_t foreignGroup;
  int16_t istd;
  DocIstdPermute istdPermute;
  uint8_t incLvl;
  uint8_t jc80;
  uint8_t fKeep;
  uint8_t fKeepFollow;
  uint8_t fPageBreakBefore;
  uint8_t ilvl;
  int16_t ilfo;
  uint8_t fNoLineNumb;
  DocChgTabsPapx chgTabsPapx;
  int16_t dxaRight80;
  int16_t dxaLeft80;
  int16_t dxaNest80;
  int16_t dxaLeft1_80;
  int16_t dyaLine;
  int16_t fMultLinespace;
  int16_t dyaBefore;
  int16_t dyaAfter;
  DocChgTabs chgTabs;
  uint8_t fInTable;
  uint8_t fTtp;
  int16_t dxaAbs;
  int16_t dyaAbs;
  int16_t dxaWidth;
  uint8_t pc;
  uint8_t wr;
  int32_t brcTop80;
  int32_t brcLeft80;
  int32_t brcBottom80;
  int32_t brcRight80;
  int32_t brcBetween80;
  int32_t brcBar80;
  uint8_t fNoAutoHyph;
  int16_t wHeightAbs;
  int16_t dcs;
  int16_t shd80;
  int16_t dyaFromText;
  int16_t dxaFromText;
  uint8_t fLocked;
  uint8_t fWidowControl;
  uint8_t fKinsoku;
  uint8_t fWordWrap;
  uint8_t fOverflowPunct;
  uint8_t fTopLinePunct;
  uint8_t fAutoSpaceDE;
  uint8_t fAutoSpaceDN;
  int16_t wAlignFont;
  int16_t fFrameTextFlow;
  uint8_t outLvl;
  uint8_t fBiDi;
  uint8_t fNumRMIns;
  uint8_t listRevision[83];
  int32_t hugePapxOffset;
  uint8_t fUsePgsuSettings;
  uint8_t fAdjustRight;
  int32_t itap;
  int32_t dtap;
  uint8_t fInnerTableCell;
  uint8_t fInnerTtp;
  uint8_t shading[11];
  uint8_t brcTop[9];
  uint8_t brcLeft[9];
  uint8_t brcBottom[9];
  uint8_t brcRight[9];
  uint8_t brcBetween[9];
  uint8_t brcBar[9];
  int16_t dxcRight;
  int16_t dxcLeft;
  int16_t dxcLeft1;
  int16_t dylBefore;
  int16_t dylAfter;
  uint8_t fOpenTch;
  uint8_t fDyaBeforeAuto;
  uint8_t fDyaAfterAuto;
  int16_t dxaRight;
  int16_t dxaLeft;
  int16_t leftIndentSource;   // 1 dxaLeft, 2 dxaLeft80
  int16_t rightIndentSource;  // 1 dxaRight, 2 dxaRight80
  int16_t dxaNest;
  int16_t dxaLeft1;
  int16_t firstLineSource;    // 1 dxaLeft1, 2 dxaLeft1_80
  uint8_t jc;
  uint8_t fNoAllowOverlap;
  uint8_t wall;
  int32_t ipgp;
  DocCnf cnf;
  int32_t rsid;
  DocIstdPermute istdListPermute;
  int32_t tablePropsOffset;
  uint8_t tableStyleInfo[17];
  uint8_t fContextualSpacing;
  uint8_t revisionMark[8];
  uint8_t fMirrorIndents;
  uint8_t fTtwo;
  uint8_t hugePapx;         // the PAPX names a huge grpprl in the Data stream
  uint8_t hugePapxApplied;  // that grpprl is applied (hugePapx stays for the row-end search)
  int32_t lockDxaLeft80;
  int32_t lockDxaLeft;
  int32_t lockDxaLeft1_80;
  int32_t lockDxaRight80;
  int32_t lockDxaRight;
  int32_t lockDxaLeft1;
  int32_t resumeOffset;
  int32_t styleChanged;
  int32_t tableProps;
};

constexpr int kDocMaxCells = 63;
constexpr int kDocCellSpacingSlots = 4;

struct DocTap {
  int16_t jc90;
  int16_t dxaLeft;
  int16_t dxaGapHalf;
  uint8_t fCantSplit90;
  uint8_t fTableHeader;
  uint8_t tableBorders80[25];
  int16_t dyaRowHeight;
  DocTDefTable defTable;
  DocShd80Array shd80;
  int32_t tlp;
  int16_t fBiDi;
  DocShdArray shd3rd;
  uint8_t pc;
  int16_t dxaAbs;
  int16_t dyaAbs;
  int16_t dxaFromText;
  int16_t dyaFromText;
  DocShdArray shd;
  uint8_t tableBorders[49];
  uint8_t tableWidth[3];
  uint8_t fAutofit;
  DocShdArray shd2nd;
  uint8_t widthBefore[3];
  uint8_t widthAfter[3];
  uint8_t fKeepFollow;
  DocCvArray brcTopCv;
  DocCvArray brcLeftCv;
  DocCvArray brcBottomCv;
  DocCvArray brcRightCv;
  int16_t dyaFromTextBottom;
  int16_t dxaFromTextRight;
  uint8_t setBrc80[9];
  uint8_t insertion[5];
  int16_t ctcDeleted;
  uint8_t cellWidths[kDocMaxCells][4];
  int16_t merge;
  int16_t split;
  int32_t textFlow;
  // Every sprmTTextFlow of the row, in order: {itcFirst, itcLim, flow}
  // ranges (LibreOffice writes one a cell); textFlow keeps the last.
  uint8_t textFlows[kDocMaxCells][4];
  // The slots filled, counted across the row's grpprls (a later one must
  // not write over an earlier one's ranges).
  int32_t textFlowCount;
  uint8_t vertMerge[3];
  uint8_t vertAlign[4];
  uint8_t setShd[13];
  uint8_t setShdOdd[13];
  uint8_t cellBorders[kDocMaxCells][12];
  uint8_t cellPadding[kDocCellSpacingSlots][7];
  uint8_t cellSpacingDefault[kDocCellSpacingSlots][7];
  uint8_t cellPaddingDefault[kDocCellSpacingSlots][7];
  uint8_t cellWidth[kDocMaxCells][6];
  uint8_t width3[3];
  uint8_t cellNoWrap[4];
  int32_t styleIstd;
  uint8_t cellPaddingStyle[7];
  uint8_t cellHideMark[4];
  uint8_t setShdTable[11];
  uint8_t widthIndent[3];
  DocBytes cellBrcType;
  int16_t fBiDi90;
  uint8_t fNoAllowOverlap;
  uint8_t fCantSplit;
  uint8_t revisionMark[8];
  uint8_t wall;
  int32_t ipgp;
  DocCnf cnf;
  DocShdArray shdRaw;
  DocShdArray shdRaw2nd;
  DocShdArray shdRaw3rd;
  int32_t rsid;
  uint8_t cellVertAlignStyle;
  uint8_t cellNoWrapStyle;
  uint8_t cellBrcStyle[8][9];  // top, bottom, left, right, inside H, inside V, TL-BR, TR-BL
  uint8_t cellShdStyle[11];
  uint8_t horzBands;
  uint8_t vertBands;
  int16_t jc;
  int32_t cellPaddingDefaultCount;
};

constexpr int kDocMaxColumnSlots = 43;

struct DocSep {
  uint8_t cnsPgn;
  uint8_t iHeadingPgn;
  uint8_t colWidths[kDocMaxColumnSlots][3];
  uint8_t colSpacings[kDocMaxColumnSlots][3];
  uint8_t fEvenlySpaced;
  uint8_t fProtected;
  int16_t dmBinFirst;
  int16_t dmBinOther;
  uint8_t bkc;
  uint8_t fTitlePage;
  int16_t ccolM1;
  int16_t dxaColumns;
  uint8_t nfcPgn;
  uint8_t fPgnRestart;
  uint8_t fEndnote;
  uint8_t lnc;
  int16_t nLnnMod;
  int16_t dxaLnn;
  int16_t dyaHdrTop;
  int16_t dyaHdrBottom;
  uint8_t lBetween;
  uint8_t vjc;
  int16_t lnnMin;
  int16_t pgnStart97;
  uint8_t dmOrientPage;
  int16_t xaPage;
  int16_t yaPage;
  int16_t dxaLeft;
  int16_t dxaRight;
  int16_t dyaTop;
  int16_t dyaBottom;
  int16_t dzaGutter;
  int16_t dmPaperReq;
  uint8_t fBiDi;
  uint8_t fRTLGutter;
  int32_t brcTop80;
  int32_t brcLeft80;
  int32_t brcBottom80;
  int32_t brcRight80;
  int16_t pgbProp;
  int32_t dxtCharSpace;
  int16_t dyaLinePitch;
  int16_t clm;
  int32_t textFlow;
  uint8_t brcTop[9];
  uint8_t brcLeft[9];
  uint8_t brcBottom[9];
  uint8_t brcRight[9];
  uint8_t wall;
  int32_t rsid;
  uint8_t fpc;
  uint8_t rncFtn;
  uint8_t rncEdn;
  int16_t nFtn;
  int16_t nfcFtnRef;
  int16_t nEdn;
  int16_t nfcEdnRef;
  uint8_t revisionMark[8];
  int32_t pgnStart;
};

// Decodes the sprm at offset; the operand size never reads past length
// (a length byte beyond the grpprl gives the size of the fixed part only).
int32_t PropPars_DecodeSprm(const uint8_t* grpprl, uint32_t length, uint32_t offset, DocSprm* out);
uint16_t PropPars_SprmOperandSize(const uint8_t* grpprl, uint32_t length, uint32_t operandOffset,
                                  DocSprm* sprm);

int32_t PropPars_ApplyChpSprms(const uint8_t* grpprl, uint32_t length, DocChp* chp);
int32_t PropPars_ApplyPapSprms(const uint8_t* grpprl, uint32_t length, DocPap* pap);
int32_t PropPars_ApplyTapSprms(const uint8_t* grpprl, uint32_t length, DocTap* tap);
int32_t PropPars_ApplySepSprms(const uint8_t* grpprl, uint32_t length, DocSep* sep);

void PropPars_InitChp(DocChp* chp);
void PropPars_InitPap(DocPap* pap);
void PropPars_InitTap(DocTap* tap);
void PropPars_InitSep(DocSep* sep);

// Deep copy (the destination's own arrays are not released first). -1 when an
// allocation fails; nothing happens when either set is missing.
int32_t PropPars_CopyChp(DocChp* destination, const DocChp* source);
void PropPars_FreeChp(DocChp* chp);
void PropPars_FreePap(DocPap* pap);
void PropPars_FreeTap(DocTap* tap);

// Complex-operand decoders: operand is the offset of the operand's first
// byte inside grpprl; fields whose bytes lie outside keep their values.
void PropPars_DecodeIstdPermute(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocIstdPermute* rec);
void PropPars_DecodeDispFldRMark(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocDispFldRMark* rec);
void PropPars_DecodeTDefTable(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocTDefTable* rec);
void PropPars_DecodeCnf(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocCnf* rec);
void PropPars_DecodeBytes(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocBytes* rec);
void PropPars_DecodeShdArray(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocShdArray* rec);
void PropPars_DecodeShd80Array(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocShd80Array* rec);
void PropPars_DecodeCvArray(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocCvArray* rec);
void PropPars_DecodeChgTabsPapx(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocChgTabsPapx* rec);
void PropPars_DecodeChgTabs(const uint8_t* grpprl, uint32_t operand, uint32_t length, DocChgTabs* rec);

void PropPars_ToggleFlag(uint8_t* flag);
void PropPars_SetIntPair(int32_t pair[2], int32_t x, int32_t y);
void PropPars_SetDoublePair(double pair[2], double x, double y);
void PropPars_OffsetDoublePair(double pair[2], double dx, double dy);
int PropPars_CompareInt32(const void* a, const void* b);

#endif
