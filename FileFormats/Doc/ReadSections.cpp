// The order of the table-stream reads, the document options kept from the
// DOP, and the section records built from each section's properties.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "FIBPropTables.h"

using namespace docread;

namespace {

// Reads the table stream in a fixed order, stopping at the first status that is not VK_SUCCESS,
// and turns section properties into the layout's section records. FIBProp_ReadTables ends with
// ReadDop, which leaves document options in the reader and the layout. DocRead_BuildSections
// copies some of these into every record, so it has to run later. It fills each record from the
// section's own properties, gutter included, and only then lets custom host page settings replace
// the geometry. The last two functions work on finished records, setting the current column or
// finding the section of a character position.
int32_t Then(int32_t status, DocReader* reader) {
  return status == VK_SUCCESS ? Doc_CallStatusCallback(reader->status) : status;
}

// Each field is sought at its own offset from the start of the DOP and read only if lcb reaches
// it. Layout fields beyond a short DOP are not written and keep what the layout held before, while
// the reader's three options become 0 for bytes that are not there.
int32_t ReadDop(DocReader* reader) {
  DocLayout* layout = reader->layout;
  const uint32_t lcb = reader->fib.lcb(kFibDop);
  if (lcb == 0) {
    // In twips, 1440 to the inch, so tabs fall every half inch.
    layout->defaultTab = 720;
    return Doc_CallStatusCallback(reader->status);
  }
  const VKRHANDLE h = reader->tableStream;
  const uint32_t fc = reader->fib.fc(kFibDop);
  uint8_t first = 0;
  int16_t dxaTab = 0, shade = 0;
  if (!SeekTo(h, fc) || !ReadValue(h, &first)) return VK_ERR_FILE_READ;
  uint8_t seventh = 0;
  if (lcb > 6 && (!SeekTo(h, fc + 6) || !ReadValue(h, &seventh))) return VK_ERR_FILE_READ;
  // A DOP too short for a field keeps its default, as a file without one.
  dxaTab = 720;
  if (lcb > 11 && (!SeekTo(h, fc + 10) || !ReadValue(h, &dxaTab))) return VK_ERR_FILE_READ;
  if (lcb > 55 && (!SeekTo(h, fc + 54) || !ReadValue(h, &shade))) return VK_ERR_FILE_READ;
  uint8_t gutterPos = 0;
  if (lcb > 83 && (!SeekTo(h, fc + 83) || !ReadValue(h, &gutterPos))) return VK_ERR_FILE_READ;
  // The top bit alone decides: 0x80 gives 1, 0x7F gives 0.
  reader->gutterAtTop = gutterPos >> 7;
  reader->facingPages = first & 1;
  reader->mirrorMargins = (seventh >> 5) & 1;
  layout->defaultTab = dxaTab;
  if (lcb > 55) {
    // The stored bit is inverted here: 0x1000 set means noFormShading is 0.
    layout->noFormShading = (shade & 0x1000) ? 0 : 1;
    // Bits 6 to 9 hold the format. With shade 0x1080, the shift gives 0x42 and the mask leaves 2.
    // The mask also drops the sign bits that shifting a negative shade brings in.
    layout->endnoteFormat = static_cast<int16_t>((shade >> 6) & 15);
  }
  if (lcb > 510) {
    uint16_t autoSpace = 0;
    if (!SeekTo(h, fc + 510) || !ReadValue(h, &autoSpace)) return VK_ERR_FILE_READ;
    layout->autoSpacing = (autoSpace >> 15) & 1;
  }
  if (lcb > 512) {
    uint8_t flags[3];
    if (!SeekTo(h, fc + 512) || !ReadExact(h, flags, 3)) return VK_ERR_FILE_READ;
    layout->fullSpacing = (flags[0] >> 2) & 1;
    layout->gridSnapping = (flags[0] >> 3) & 1;
    layout->contextualOverride = (flags[2] >> 5) & 1;
  }
  return Doc_CallStatusCallback(reader->status);
}

// The value of the {column index, value} slot of column k, 0 without one.
int16_t ColumnValue(const uint8_t (*slots)[3], int32_t k) {
  // A slot whose value is zero is passed over, so a zeroed slot is not taken for an entry of
  // column 0. The value is little-endian: {1, 0xD0, 0x02} gives column 1 the value 0x02D0, which
  // is 720. The first matching slot wins.
  for (int i = 0; i < kDocMaxColumnSlots; ++i)
    if (slots[i][0] == k && (slots[i][1] | slots[i][2]))
      return static_cast<int16_t>(slots[i][1] | slots[i][2] << 8);
  return 0;
}

// The gutter is binding room: the text area (body, header and footer) starts
// after it and is narrowed by it, on the left, on the right (sprmSFRTLGutter)
// or above the text (the DOP's iGutterPos), as LibreOffice lays it out. A
// gutter that is negative or would leave no text width is not applied.
void PlaceGutter(DocSection* s, const DocSep& sep, int32_t atTop) {
  // Cleared before any early return, because FillSection subtracts the side gutters and
  // DocRead_BuildSections adds all three to the host's margins. A gutter that is not applied must
  // count as 0 there.
  s->leftGutter = s->rightGutter = s->topGutter = 0;
  s->rightToLeftGutter = sep.fRTLGutter ? 1 : 0;
  const int32_t gutter = sep.dzaGutter;
  if (gutter <= 0) return;
  if (atTop) {
    // Both sums are tested before either is stored, so the top margin and the header distance move
    // together or not at all.
    if (s->topMargin + gutter > INT16_MAX || s->headerDistance + gutter > INT16_MAX) return;
    s->topGutter = static_cast<int16_t>(gutter);
    s->topMargin = static_cast<int16_t>(s->topMargin + gutter);
    s->headerDistance = static_cast<int16_t>(s->headerDistance + gutter);
    return;
  }
  // Measured from the stored margins. A 12240 page with margins of 1440 has 9360 of text; a gutter
  // of 720 leaves 8640 and, on the left, makes the margin 2160.
  const int32_t text = static_cast<int32_t>(sep.xaPage) - sep.dxaLeft - sep.dxaRight;
  if (text - gutter <= 0) return;
  int16_t* side = s->rightToLeftGutter ? &s->rightMargin : &s->leftMargin;
  if (*side + gutter > INT16_MAX) return;
  *side = static_cast<int16_t>(*side + gutter);
  (s->rightToLeftGutter ? s->rightGutter : s->leftGutter) = static_cast<int16_t>(gutter);
}

void FillSection(DocSection* s, const DocSep& sep, const DocSectionEntry& e, int32_t facing, int32_t grid,
                 int32_t gutterAtTop) {
  s->firstCp = e.cpFirst;
  s->limitCp = e.cpLim;
  // The sign is a flag, not a direction: -1440 is kept as a margin of 1440 with exactTop set. The
  // bottom margin loses its sign without a flag.
  s->topMargin = static_cast<int16_t>(std::abs(static_cast<int32_t>(sep.dyaTop)));
  s->exactTop = sep.dyaTop < 0;
  s->leftMargin = sep.dxaLeft;
  s->bottomMargin = static_cast<int16_t>(std::abs(static_cast<int32_t>(sep.dyaBottom)));
  s->rightMargin = sep.dxaRight;
  s->gutter = sep.dzaGutter;
  s->orientation = sep.dmOrientPage;
  s->pageWidth = sep.xaPage;
  s->pageHeight = sep.yaPage;
  s->horizontalScale = 1.0;
  s->firstTray = sep.dmBinFirst;
  s->otherTray = sep.dmBinOther;
  // The record keeps 43 columns; more (a ccolM1 of 43 and up) are held to them.
  const int32_t columns = std::clamp<int32_t>(sep.ccolM1 + 1, 1, kDocMaxSectionColumns);
  s->columnCount = columns;
  s->headerDistance = sep.dyaHdrTop;
  // Has to follow the margins and the header distance, which it enlarges in place, and precede the
  // text width, which needs the side gutters it sets.
  PlaceGutter(s, sep, gutterAtTop);
  // Starts from the stored margins, since those in the record already contain the gutter and would
  // subtract it twice. A gutter above the text does not narrow it.
  const int32_t text = sep.xaPage - sep.dxaLeft - sep.dxaRight - s->leftGutter - s->rightGutter;
  if (columns == 1) {
    s->columnWidths[0] = static_cast<int16_t>(text);
  } else if (sep.fEvenlySpaced) {
    // Only the gaps between columns are taken off: 9360 of text in 3 columns spaced 720 gives
    // (9360 - 1440) / 3 = 2640 each. The division drops any remainder.
    const int32_t width = (text - sep.dxaColumns * (columns - 1)) / columns;
    for (int32_t k = 0; k < columns; ++k) {
      s->columnWidths[k] = static_cast<int16_t>(width);
      s->columnSpacings[k] = sep.dxaColumns;
    }
  } else {
    // Unequal columns take their sizes from the slots; a column that has no slot gets 0.
    for (int32_t k = 0; k < columns; ++k) {
      s->columnWidths[k] = ColumnValue(sep.colWidths, k);
      s->columnSpacings[k] = ColumnValue(sep.colSpacings, k);
    }
  }
  s->newPage = sep.bkc;
  s->rightToLeft = sep.fBiDi;
  s->verticalJustification = sep.vjc;
  s->lineBetween = sep.lBetween;
  s->footerDistance = sep.dyaHdrBottom;
  s->facingPages = static_cast<uint8_t>(facing);
  s->titlePage = sep.fTitlePage;
  s->linePitch = sep.dyaLinePitch;
  s->charSpacing = sep.dxtCharSpace;
  s->gridType = static_cast<uint16_t>(sep.clm);
  s->gridSnapping = grid;
  s->pageNumberFormat = sep.nfcPgn;
  s->restartNumbering = sep.fPgnRestart;
  s->startNumber = sep.pgnStart97;
  s->secondaryStart = sep.pgnStart;
  s->pageBorderProps = sep.pgbProp;
  // The sides run top, left, right, bottom in both arrays, and the record's border arrays use the
  // same index.
  const uint8_t* brc[4] = {sep.brcTop, sep.brcLeft, sep.brcRight, sep.brcBottom};
  const int32_t brc80[4] = {sep.brcTop80, sep.brcLeft80, sep.brcRight80, sep.brcBottom80};
  for (int side = 0; side < 4; ++side) {
    std::memcpy(s->pageBorders[side], brc[side], 9);
    const uint32_t b80 = static_cast<uint32_t>(brc80[side]);
    // The nine-byte border wins when its first byte is set. Otherwise the older four-byte form is
    // decoded, provided its two lowest bytes are both non-zero.
    if (brc[side][0])
      Doc_DecodeBrc(&s->pageBorderSides[side], brc[side]);
    else if ((b80 & 0xFF) && ((b80 >> 8) & 0xFF))
      Doc_DecodeBrc80(&s->pageBorderSides[side], b80);
  }
  s->columnOffset = 0;
}

}  // namespace

// A table of length 0 in the FIB is skipped where its length is tested here; the other readers are
// called regardless. Any failure to read the FIB itself is reported as -9, whatever its own status
// was. After that the failing reader's status is returned unchanged, and tables read before it
// stay in the reader.
int32_t FIBProp_ReadTables(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  if (FIBProp_ReadFib(reader) != VK_SUCCESS) return -9;
  const DocFib& fib = reader->fib;
  int32_t status = VK_SUCCESS;
  if (fib.lcb(kFibStshf) != 0 && (status = FIBProp_ReadStyleSheet(reader)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadChpxBinTable(reader)) != VK_SUCCESS) return status;
  if ((status = Then(FIBProp_ReadPapxBinTable(reader), reader)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadSectionTable(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibSttbfFfn) != 0 && (status = FIBProp_ReadFontTable(reader)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadPieceTable(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcfHdd) != 0 && (status = FIBProp_ReadHeaderTable(reader)) != VK_SUCCESS) return status;
  // The callback's status is handled like a read failure, so a callback that does not return
  // VK_SUCCESS ends the reading between two groups of tables.
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibDggInfo) != 0 && (status = FIBProp_ReadDrawingGroup(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcSpaMom) != 0 && (status = FIBProp_ReadShapeAnchors(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcSpaHdr) != 0 && (status = FIBProp_ReadHeaderShapeAnchors(reader)) != VK_SUCCESS)
    return status;
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcftxbxTxt) != 0 && (status = FIBProp_ReadTextboxes(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcfHdrtxbxTxt) != 0 && (status = FIBProp_ReadHeaderTextboxes(reader)) != VK_SUCCESS)
    return status;
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlfLfo) != 0 && (status = FIBProp_ReadListOverrides(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlfLst) != 0 && (status = FIBProp_ReadListTables(reader)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadFieldTable(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcffndTxt) != 0 && (status = FIBProp_ReadFootnoteTexts(reader)) != VK_SUCCESS) return status;
  if (fib.lcb(kFibPlcffndRef) != 0 && (status = FIBProp_ReadFootnoteRefs(reader)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadEndnoteTables(reader)) != VK_SUCCESS) return status;
  // These two pairs are looked at only above 193; a file at exactly kDocWord97Fib skips them.
  if (reader->effectiveFib > kDocWord97Fib) {
    if (fib.lcb(kFibSttbRgtplc) != 0 && (status = FIBProp_ReadListLevelTemplates(reader)) != VK_SUCCESS)
      return status;
    if (fib.lcb(kFibPlcfTch) != 0 && (status = FIBProp_ReadPlcfTch(reader)) != VK_SUCCESS) return status;
  }
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  return ReadDop(reader);
}

// Without host settings the result is the section's page in inches. With them the host record is
// copied first, then its sizes are converted if it is custom and there is a converter, or replaced
// by the section's if it is not custom. A custom host without a converter keeps its sizes.
void DocRead_SectionPageSettings(DocPageSettings* out, const DocPageSettings* host, DocUnitConversion convert,
                                 double xResolution, double yResolution, const DocSection* s) {
  if (!out || !s) return;
  const double larger = std::max(xResolution, yResolution);
  const auto fromSection = [&](DocPageSettings* p) {
    p->width = s->pageWidth / 1440.0;
    p->height = s->pageHeight / 1440.0;
    const DocFileMargins m = DocSection_MarginsLessGutter(*s);
    p->left = m.left / 1440.0;
    p->top = m.top / 1440.0;
    p->right = m.right / 1440.0;
    // The bottom margin is taken straight from the record, because PlaceGutter never adds to it.
    p->bottom = s->bottomMargin / 1440.0;
    p->unitMode = 1;
  };
  if (!host) {
    *out = DocPageSettings{};
    out->size = 68;
    fromSection(out);
    out->xResolution = out->yResolution = larger;
    out->custom = 1;
    return;
  }
  *out = *host;
  double resolution = std::max(host->xResolution, host->yResolution);
  if (host->xResolution == 0 && host->yResolution == 0) resolution = larger;
  out->xResolution = out->yResolution = resolution;
  if (host->custom && convert) {
    // A resolution outside 1 to 1e6 becomes 96, which also keeps NaN and huge values away from
    // lround.
    const int32_t dpi = resolution >= 1 && resolution <= 1e6 ? static_cast<int32_t>(std::lround(resolution)) : 96;
    // The first argument is 1 for horizontal measures and 0 for vertical ones.
    out->width = convert(1, dpi, 1, dpi, 1, host->width);
    out->left = convert(1, dpi, 1, dpi, 1, host->left);
    out->right = convert(1, dpi, 1, dpi, 1, host->right);
    out->height = convert(0, dpi, 1, dpi, 1, host->height);
    out->top = convert(0, dpi, 1, dpi, 1, host->top);
    out->bottom = convert(0, dpi, 1, dpi, 1, host->bottom);
  } else if (!host->custom) {
    fromSection(out);
  }
}

int32_t DocRead_BuildSections(const DocPageSettings* settings, DocUnitConversion convert, DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  const int32_t count = reader->sectionEntryCount;
  if (!reader->sectionEntries || count <= 0) return -9;
  int32_t status = VK_SUCCESS;
  // The records are built in a new array and handed to the layout once every section has
  // succeeded, so a bad sepx leaves the layout's old sections in place.
  auto* sections = static_cast<DocSection*>(Alloc(sizeof(DocSection) * static_cast<size_t>(count), &status));
  if (!sections) return status;
  for (int32_t i = 0; i < count; ++i) {
    DocSep sep;
    PropPars_InitSep(&sep);
    const DocSectionEntry& e = reader->sectionEntries[i];
    status = PropPars_ApplySepSprms(e.sepx, e.cbSepx, &sep);
    if (status != VK_SUCCESS) {
      Free(sections);
      return status;
    }
    FillSection(&sections[i], sep, e, reader->facingPages, layout->gridSnapping, reader->gutterAtTop);
    sections[i].mirrorMargins = static_cast<uint8_t>(reader->mirrorMargins);
  }
  // The stories go first, since they are reached through the records freed next.
  FIBProp_FreeSectionStories(layout->sections, layout->sectionCount);
  Free(layout->sections);
  layout->sections = sections;
  layout->sectionCount = count;
  layout->gridDocument = 0;
  for (int32_t i = 0; i < count; ++i)
    if (sections[i].gridType != 0) layout->gridDocument = 1;
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  if (settings && settings->custom) {
    for (int32_t i = 0; i < count; ++i) {
      DocSection& s = sections[i];
      DocPageSettings page;
      DocRead_SectionPageSettings(&page, settings, convert, layout->dpi, layout->dpi, &s);
      // Twips per host unit. In mode 0 it depends on the resolution: at 96 it is 15, so 816 units
      // make 12240 twips. The mode 2 factor equals 1440 / 25.4.
      const double factor = page.unitMode == 0   ? 1440.0 / (page.xResolution > 0 ? page.xResolution : 1.0)
                            : page.unitMode == 2 ? 56.69291338582678
                                                 : 1440.0;
      const auto twips = [factor](double v) { return static_cast<int16_t>(static_cast<int32_t>(v * factor + 0.5)); };
      // Taken before the page width and margins are overwritten, as the scale below compares the
      // old text width with the new.
      const int32_t oldText = s.pageWidth - s.leftMargin - s.rightMargin;
      s.pageWidth = twips(page.width);
      // The host's margins replace the file's; the gutter stays beside them.
      s.topMargin = static_cast<int16_t>(twips(page.top) + s.topGutter);
      s.pageHeight = twips(page.height);
      s.leftMargin = static_cast<int16_t>(twips(page.left) + s.leftGutter);
      s.bottomMargin = twips(page.bottom);
      s.rightMargin = static_cast<int16_t>(twips(page.right) + s.rightGutter);
      // Custom host settings turn every section into a single column over the whole text width.
      s.columnCount = 1;
      s.columnWidths[0] = static_cast<int16_t>(s.pageWidth - s.leftMargin - s.rightMargin);
      // A section without text width keeps the scale of 1 rather than dividing by it.
      s.horizontalScale = oldText > 0 ? static_cast<double>(s.columnWidths[0]) / oldText : 1.0;
    }
  }
  for (int32_t i = 0; i < count; ++i) sections[i].columnOffset = 0;
  return Doc_CallStatusCallback(reader->status);
}

// The column counts from 0 here but currentColumn counts from 1. With widths of 2640 and spacings
// of 720, column 2 gets offset 6720 and currentColumn 3. A column out of range selects the first,
// at offset 0.
void DocSection_SelectColumn(DocSection* section, int32_t column) {
  if (!section) return;
  int32_t offset = 0;
  const bool within = column > 0 && column < section->columnCount && column < kDocMaxSectionColumns;
  if (within)
    for (int32_t k = 0; k < column; ++k) offset += section->columnWidths[k] + section->columnSpacings[k];
  section->columnOffset = offset;
  // The column the offset is of: every reader of the current column agrees with it.
  section->currentColumn = within ? column + 1 : 1;
}

// Takes the first section whose limit lies above cp, so the records must be in ascending order.
// Limits are exclusive: with limits 100 and 250, cp 100 belongs to the second. A cp at or past the
// last limit yields the first section, not null.
DocSection* DocSection_FindByPosition(int32_t cp, DocSection* sections, int32_t count) {
  if (count <= 0 || !sections) return sections;
  for (int32_t i = 0; i < count; ++i)
    if (sections[i].limitCp > cp) return &sections[i];
  return &sections[0];
}
