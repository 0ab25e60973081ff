// Story and object tables of a Word binary document: sections, header and
// footnote positions, fields, shape anchors and text boxes, the list
// definitions with their overrides and templates, and the table-character
// cache; with the reading order of all table-stream structures and the
// section records built from the section properties.
#ifndef VK_DOC_FIBPROPTABLES_H
#define VK_DOC_FIBPROPTABLES_H

#include <cstdint>

struct DocReader;
struct DocLayout;
struct DocSection;
struct DocShapeRecord;
struct DocShapeOutput;
struct DocMarginalStory;
struct DocListNumber;

struct DocSectionEntry {
  uint16_t cbSepx;
  int32_t cpFirst, cpLim;
  uint8_t* sepx;  // cbSepx bytes
};


// One LVL: the LVLF as stored, its grpprls and number text, and the counters.
struct DocListLevel {
  uint8_t lvlf[28];
  int32_t iStartAt;
  uint8_t nfc;
  uint8_t jc;
  uint8_t rgbxchNums[9];
  uint8_t ixchFollow;
  uint8_t cbGrpprlChpx, cbGrpprlPapx, ilvlRestartLim;
  uint8_t* papx;
  uint8_t* chpx;
  uint16_t cch;
  uint16_t* text;  // cch + 1 units, zero-terminated
  int32_t restart;
  int32_t counter;
};

constexpr int kDocListLevels = 9;
constexpr uint16_t kDocNoLinkedStyle = 4095;

struct DocList {
  uint8_t lstf[28];
  int32_t lsid;
  uint16_t rgistdPara[kDocListLevels];
  uint8_t simple;  // fSimpleList: one level
  DocListLevel levels[kDocListLevels];
  int32_t used;
};

struct DocLfoLevel {
  int32_t iStartAt;
  uint32_t flags;  // iLvl bits 0-3, fStartAt bit 4, fFormatting bit 5
  DocListLevel level;  // read only with fFormatting
  int32_t applied;
  uint8_t ilvl() const { return static_cast<uint8_t>(flags & 0x0F); }
  bool formatting() const { return (flags & 0x20) != 0; }
};

struct DocLfoData {
  int32_t cp;
  int32_t count;  // the LFO's clfolvl
  DocLfoLevel* levels;
};

struct DocListOverrides {
  int32_t lfoMac;
  uint8_t* lfos;  // lfoMac records of 16 bytes
  DocLfoData* data;
};

struct DocListTemplate {
  uint16_t cch;
  int32_t tplc[kDocListLevels];
};

struct DocTchEntry {
  int32_t cp;
  uint8_t data[4];
};

// The host's page settings as the section builder reads and fills them.
struct DocPageSettings {
  int32_t size;
  double width, height, left, top, right, bottom;
  int32_t unitMode;  // 0 pixels, 1 inches, 2 millimetres
  double xResolution, yResolution;
  int32_t custom;
};
// The host's unit conversion (the plug-in's UnitConvertFunction): axis (1
// horizontal, 0 vertical), from dpi, from unit, to dpi, to unit, value.
using DocUnitConversion = double (*)(int32_t, int32_t, int32_t, int32_t, int32_t, double);

// Readers: 1, -7 short read, -1 (or the kernel's answer) without memory.
int32_t FIBProp_ReadSectionTable(DocReader* reader);
int32_t FIBProp_ReadHeaderTable(DocReader* reader);
int32_t FIBProp_ReadDrawingGroup(DocReader* reader);
int32_t FIBProp_ReadShapeAnchors(DocReader* reader);
int32_t FIBProp_ReadHeaderShapeAnchors(DocReader* reader);
int32_t FIBProp_ReadTextboxes(DocReader* reader);
int32_t FIBProp_ReadHeaderTextboxes(DocReader* reader);
int32_t FIBProp_ReadListOverrides(DocReader* reader);
int32_t FIBProp_ReadListTables(DocReader* reader);
int32_t FIBProp_ReadFieldTable(DocReader* reader);
// Pairs the begins and ends of a field table (cps[i], flds[2 * i]) once and
// returns the ascending CPs of the begins whose end is locked in *locked
// (Alloc'd, null when none). A table whose CPs do not ascend is damaged:
// VK_ERR_FILE_READ and nothing returned.
int32_t FIBProp_PairLockedFields(const int32_t* cps, const uint8_t* flds, int64_t n, int32_t** locked,
                                 int32_t* lockedCount);
int32_t FIBProp_ReadFootnoteTexts(DocReader* reader);
int32_t FIBProp_ReadFootnoteRefs(DocReader* reader);
// The endnote text starts and references; damaged ones leave no endnotes.
int32_t FIBProp_ReadEndnoteTables(DocReader* reader);
int32_t FIBProp_ReadListLevelTemplates(DocReader* reader);
int32_t FIBProp_ReadPlcfTch(DocReader* reader);
int32_t FIBProp_ReadLvl(DocReader* reader, DocListLevel* level);
// Gives each box of a linked chain its predecessor's id; a chain that comes
// back to a box already met ends there.
void FIBProp_LinkTextboxChain(DocShapeOutput* children, int32_t count, int32_t nextId, int32_t id);

void FIBProp_FreeSectionTable(DocSectionEntry* entries, int32_t count);
void FIBProp_FreeListLevel(DocListLevel* level);
void FIBProp_FreeListTables(DocList* lists, int32_t count);
void FIBProp_FreeListOverrides(DocListOverrides* overrides);
void FIBProp_FreeShapeAnchors(DocShapeRecord* anchors, int32_t count);
void FIBProp_FreeArray(void* array, int32_t count);
void FIBProp_FreeSectionStories(DocSection* sections, int32_t count);
void FIBProp_FreeListNumberRecords(DocListNumber* chain);
// Everything the story-table readers gave the reader and the layout.
void FIBProp_FreeStoryTables(DocReader* reader);
// What the tables and the story reading gave the layout: anchors, text boxes,
// notes, drawings, sections with their stories, chunks and the stories.
void FIBProp_FreeLayoutTables(DocLayout* layout);

// All table-stream structures in their order, then the document options.
int32_t FIBProp_ReadTables(DocReader* reader);
int32_t DocRead_BuildSections(const DocPageSettings* settings, DocUnitConversion convert, DocReader* reader);
void DocRead_SectionPageSettings(DocPageSettings* out, const DocPageSettings* host, DocUnitConversion convert,
                                 double xResolution, double yResolution, const DocSection* section);
void DocSection_SelectColumn(DocSection* section, int32_t column);
DocSection* DocSection_FindByPosition(int32_t cp, DocSection* sections, int32_t count);

#endif
