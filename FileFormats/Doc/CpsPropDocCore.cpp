// Document-core output: the first section's page setup, its headers and
// footers by kind, then the main story paragraph by paragraph, its tables on
// a merged column grid (row heights, cell alignment), runs with their
// properties, tabs, breaks, hyperlink targets and pictures (CpsPropDocCorePictures).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CpsPropDocCore.h"
#include "CpsPropLayout.h"
#include "DocBuilder.h"
#include "DocFlow.h"
#include "DocLoad.h"
#include "DocFloatingObject.h"
#include "DocPictures.h"
#include "DocTable.h"
#include "InflateBounded.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// The ceiling for a single inflated stream, 256 MiB. CpsProp_Inflate also uses it when a caller
// passes 0 as the limit.
constexpr uint64_t kInflateLimit = 256ull << 20;
// Boundaries beyond this count are cut off the right of the merged grid, and cells starting there
// are put in the last column kept.
constexpr int kMaxGridColumns = 149;

// Writes one to three bytes, enough for a code up to 0xFFFF. For example 0x2011 gives E2 80 91:
// the top four bits, then two groups of six.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character kinds that may be joined into one stretch of text. OutputRun ends a stretch at any
// other kind.
bool IsText(int32_t kind) {
  return kind == kDocCharText || kind == kDocCharBreakOpportunity || kind == kDocCharOpenParen;
}

// What one paragraph's output carries from run to run.
struct FieldState {
  // inCode holds from mark 0x13 to 0x14, while the instruction is gathered in code; collected
  // holds from 0x14 to 0x15, while the field's result is walked. The state lives in
  // OutputParagraph, so it survives a change of run but not the end of the paragraph.
  bool inCode = false, collected = false;
  int32_t type = 0;
  std::u16string code;
};

// State shared by the whole walk. OutputRun moves section and sectionIndex forward at a section's
// end and raises pageBreak; OutputRange clears pageBreak when it writes the break.
struct Output {
  DocReader* reader;
  DocCoreBuilder* builder;
  const DocSection* section;
  int32_t sectionIndex = 0;
  bool pageBreak = false;
};

// A zero status counts as missing output, so a builder call that returns 0 stops the walk instead
// of passing as success.
int32_t Ok(int32_t status) { return status == VK_SUCCESS ? VK_SUCCESS : (status == 0 ? VK_ERR_NO_OUTPUT : status); }

// Turns twips into inches: a width of 12240 becomes 8.5. The page sides are read as unsigned
// 16-bit values, so one above 32767 twips does not turn negative. A null section leaves the setup
// as the caller made it.
void ToPageSetup(const DocSection* s, DocBuilderPageSetup* out) {
  if (!s) return;
  out->width = static_cast<uint16_t>(s->pageWidth) / 1440.0;
  out->height = static_cast<uint16_t>(s->pageHeight) / 1440.0;
  out->titlePage = s->titlePage;
  // The file's margins: the gutter the text area takes is its own field.
  out->headerDistance = (s->headerDistance - s->topGutter) / 1440.0;
  out->footerDistance = s->footerDistance / 1440.0;
  const DocFileMargins m = DocSection_MarginsLessGutter(*s);
  // Only the size of a vertical margin goes out: -1440 and 1440 both give 1 inch.
  out->marginTop = std::fabs(static_cast<double>(m.top)) / 1440.0;
  out->marginBottom = std::fabs(static_cast<double>(s->bottomMargin)) / 1440.0;
  out->marginLeft = m.left / 1440.0;
  out->marginRight = m.right / 1440.0;
  out->gutter = s->gutter / 1440.0;
}

// The units differ by field: spacing goes from twips to points (240 gives 12), line spacing to
// multiples of a line (360 gives 1.5), indents and tabs to inches.
void ToParagraph(const DocParaRecord& p, DocBuilderParagraph* out) {
  out->spaceAfter = p.spaceAfter / 20.0;
  out->spaceBefore = p.spaceBefore / 20.0;
  out->lineSpacing = p.lineValue / 240.0;
  // Indexed by the justification code: 5 gives 9 and 7 gives 8, for example. Codes of ten and
  // above fall back to 0, which also keeps the index inside the table.
  static const uint32_t kAlign[10] = {0, 1, 2, 3, 4, 9, 0, 8, 10, 11};
  out->alignment = p.justification < 10 ? kAlign[p.justification] : 0;
  out->indents.left = p.leftIndent / 1440.0;
  out->indents.right = p.rightIndent / 1440.0;
  out->indents.kind = p.firstLineKind;
  // One source value serves two fields, and the kind decides which of them takes it. With another
  // kind both keep the zero the caller set.
  if (p.firstLineKind == 1) out->indents.firstLine = p.firstLineIndent / 1440.0;
  if (p.firstLineKind == 2) out->indents.hanging = p.firstLineIndent / 1440.0;
  out->tabCount = 0;
  // Copying stops at the builder's fixed array size, so further tab stops are dropped. Only
  // positions are carried over.
  for (int32_t i = 0; p.tabs && i < p.tabCount && i < kDocBuilderMaxTabs; ++i) out->tabs[out->tabCount++] = p.tabs[i].position / 1440.0;
}

void ToTextProps(const DocRunRecord& r, DocBuilderTextProps* out) {
  out->bold = r.bold;
  out->italic = r.italic;
  // Half-points become whole points, with halves rounded up: 21 gives 10.5 + 0.5 = 11, and 24
  // gives 12.
  out->size = static_cast<uint32_t>(std::trunc(r.size * 0.5 + 0.5));
  out->rightToLeft = r.rightToLeft;
  // An automatic colour is told by colorKind 1, with color left 0. A stated colour gets its top
  // byte set to FF.
  out->color = r.autoColour ? 0 : static_cast<int32_t>(r.colour | 0xFF000000u);
  out->colorKind = r.autoColour ? 1 : 0;
  out->outline = r.outline;
  out->emboss = r.emboss;
  out->shadow = r.shadow;
  out->caps = r.allCaps;
  out->smallCaps = r.smallCaps;
  out->hidden = r.hidden;
  out->scale = r.horizontalScale;
  out->spacing = r.letterSpacing;
  // A run with both strikes set comes out as single strike, since that is tested first.
  out->strike = r.strike ? 1 : r.doubleStrike ? 2 : 0;
  // Cuts a face name that is longer than the field and still ends it with a zero.
  std::snprintf(out->family, sizeof out->family, "%s", r.fontDesc.faceName);
  if (r.highlighted) {
    out->highlight = 15;
    out->highlightColor = static_cast<int32_t>(r.highlightColour);
  }
  out->script = r.subSuper == 1 ? 1 : r.subSuper == 2 ? 2 : 0;
  out->underline = r.underline ? 1 : 0;
  if (r.shading.present) {
    out->shadingSet = 1;
    out->shadingColor = static_cast<int32_t>(CpsProp_ShadingColor(&r.shading));
  }
}

// The target between the first two double quotes of a HYPERLINK instruction.
void QuotedTarget(const std::u16string& code, DocBuilderTextProps* props) {
  const size_t a = code.find(u'"');
  if (a == std::u16string::npos) return;
  const size_t b = code.find(u'"', a + 1);
  // Without a closing quote, or with more than 1024 UTF-16 units between the quotes, the run gets
  // no link.
  if (b == std::u16string::npos || b - a - 1 > 1024) return;
  std::string link;
  for (size_t k = a + 1; k < b; ++k) AppendUtf8(link, code[k]);
  // The length is checked again in bytes, as one unit can take three. A link is copied whole with
  // its final zero or left out, so a cut address is not written.
  if (link.size() < sizeof props->hyperlink) std::memcpy(props->hyperlink, link.c_str(), link.size() + 1);
}

// One run's part of a paragraph.
int32_t OutputRun(Output& o, DocStory* story, int32_t first, int32_t limit, FieldState& field, bool firstRun) {
  // The caller passes characters that share one run index, so the first one's record serves for
  // the whole range. With an index outside the runs the text still goes out, with default
  // properties.
  const DocCharRecord& head = story->chars[first];
  const DocRunRecord* run = head.run >= 0 && head.run < story->runCount ? &story->runs[head.run] : nullptr;
  // The builder is driven in a fixed order: new properties, their values, the content, then
  // ApplyTextProps at the end.
  int32_t status = Ok(o.builder->NewTextProps());
  if (status != VK_SUCCESS) return status;
  DocBuilderTextProps props{};
  if (run) ToTextProps(*run, &props);
  // The field state here comes from the runs walked before this one: a run is linked when the
  // instruction and its separator were already passed.
  if (field.collected && field.type == 88) QuotedTarget(field.code, &props);
  if ((status = Ok(o.builder->SetTextProps(&props))) != VK_SUCCESS) return status;
  for (int32_t i = first; i < limit && status == VK_SUCCESS; ++i) {
    DocCharRecord& c = story->chars[i];
    // Form fields, shown at their separator: a check box as the ballot box
    // (crossed when checked), a drop-down as its selected entry.
    if (c.kind == kDocCharCheckBox && !(run && run->hidden)) {
      status = Ok(o.builder->AddText(DocChar_Extra(c).picture && DocChar_Extra(c).picture->checked ? "\xE2\x98\x92" : "\xE2\x98\x90"));
      // The form field's character can itself be the separator. The continue below skips the
      // general 0x14 test, so the change from code to result has to be made here.
      if (c.ch == 0x14) {
        field.inCode = false;
        field.collected = true;
      }
      continue;
    }
    if (c.kind == kDocCharDropDown && !(run && run->hidden)) {
      const DocPictureRecord* p = DocChar_Extra(c).picture;
      if (p && p->entries && p->selected >= 0 && p->selected < p->entryCount && p->entries[p->selected].text) {
        std::string text;
        const DocDropDownEntry& entry = p->entries[p->selected];
        // An entry's text is cut at 256 units.
        for (int32_t k = 0; k < entry.length && k < 256; ++k) AppendUtf8(text, entry.text[k]);
        if (!text.empty()) status = Ok(o.builder->AddText(text.c_str()));
      }
      if (c.ch == 0x14) {
        field.inCode = false;
        field.collected = true;
      }
      continue;
    }
    // The three field marks change the state but are not written. They are tested before the
    // hidden check, so that a field whose marks lie in a hidden run is still followed.
    if (c.ch == 0x13) {
      field.inCode = true;
      field.collected = false;
      field.type = DocChar_Extra(c).fieldType;
      field.code.clear();
      continue;
    }
    if (c.ch == 0x14) {
      field.inCode = false;
      field.collected = true;
      continue;
    }
    if (c.ch == 0x15) {
      field = FieldState{};
      continue;
    }
    if (field.inCode) {
      // The instruction text is kept to 4096 units; what follows is dropped but still counts as
      // code and is not output.
      if (field.code.size() < 4096) field.code += static_cast<char16_t>(c.ch);
      continue;
    }
    if (run && run->hidden) continue;
    // Each continue in this switch goes on with the character loop, whose condition then ends the
    // walk if status shows a failure.
    switch (c.kind) {
      case kDocCharPicture:
        status = CpsProp_OutputInlinePicture(o.reader, o.section, story, i);
        continue;
      case kDocCharObject:
        status = CpsProp_OutputFloatingPicture(o.reader, o.section, static_cast<const DocFloatingObject*>(DocChar_Extra(c).object));
        continue;
      case kDocCharTab: {
        const DocSection* s = o.section;
        // No tab is written when the margins leave less than 101 twips of text width.
        if (s && s->pageWidth - s->leftMargin - s->rightMargin < 101) continue;
        // In the paragraph's first run a zero-width space (U+200B) goes out before the tab.
        if (firstRun && (status = Ok(o.builder->AddText("\xE2\x80\x8B"))) != VK_SUCCESS) return status;
        status = Ok(o.builder->AddTab());
        continue;
      }
      case kDocCharLineEnd:
        // Only the vertical tab makes a new line inside the paragraph. Other line ends write
        // nothing, as EndParagraph closes the paragraph.
        if (c.ch == 0x0B) status = Ok(o.builder->AddText("\n"));
        continue;
      case kDocCharPageBreak: {
        DocLayout* layout = o.reader->layout;
        // Compares the position after this character with the section's limit: with firstCp 0, i
        // 499 and limitCp 500 the section ends here. The last section has no successor and is
        // treated as an ordinary break.
        const bool sectionEnd = o.section && story->firstCp + i + 1 >= o.section->limitCp &&
                                o.sectionIndex + 1 < layout->sectionCount;
        if (sectionEnd) {
          // Later tabs and pictures are measured against the new section, so it is switched before
          // they are reached. Its page setup is sent while the paragraph is still open.
          o.section = &layout->sections[++o.sectionIndex];
          DocBuilderPageSetup setup{};
          ToPageSetup(o.section, &setup);
          if ((status = Ok(o.builder->SetSectionProps(&setup))) != VK_SUCCESS) return status;
          // The break is only noted, because the paragraph is still open; OutputRange writes it
          // after EndParagraph. A section with newPage 0 asks for none.
          if (o.section->newPage != 0) o.pageBreak = true;
        } else if (c.ch == 0x0C) {
          o.pageBreak = true;
        }
        continue;
      }
      default:
        break;
    }
    // Control characters are dropped, except 0x1E, which the stretch below turns into U+2011.
    if (!IsText(c.kind) || (c.ch < 0x20 && c.ch != 0x1E)) continue;
    // The longest stretch of text characters: the ampersand stays, the
    // non-breaking hyphen is the Unicode one.
    std::string text;
    int32_t j = i;
    for (; j < limit; ++j) {
      const DocCharRecord& t = story->chars[j];
      if (!IsText(t.kind) || t.ch == 0x13 || t.ch == 0x14 || t.ch == 0x15) break;
      if (t.ch < 0x20 && t.ch != 0x1E) break;
      AppendUtf8(text, t.ch == 0x1E ? 0x2011 : t.ch);
    }
    if (!text.empty()) status = Ok(o.builder->AddText(text.c_str()));
    // The loop's own step then lands on j, the first character not taken. The character at i
    // passed the same tests, so j is at least i + 1 and the walk moves forward.
    i = j - 1;
  }
  if (status != VK_SUCCESS) return status;
  return Ok(o.builder->ApplyTextProps());
}

// A table of -1 means a paragraph of the story itself; otherwise it is added to the cell at row
// and column. List choice, properties and runs must come between the opening call and
// EndParagraph.
int32_t OutputParagraph(Output& o, DocStory* story, int32_t first, int32_t limit, int32_t table, int32_t row,
                        int32_t column) {
  int32_t status = Ok(table >= 0 ? o.builder->NewCellParagraph(table, row, column) : o.builder->NewParagraph());
  if (status != VK_SUCCESS) return status;
  const int32_t p = DocFlow_Paragraph(story, first);
  DocBuilderParagraph para{};
  ToParagraph(story->paras[p], &para);
  const DocCharRecord& head = story->chars[first];
  // List membership is read from the paragraph's first character alone. The list is selected
  // before the properties that refer to it are set.
  if (head.listParagraph && DocChar_Extra(head).listLabel) {
    const DocListLabelRecord* label = CpsProp_LabelRecord(DocChar_Extra(head).listLabel);
    para.listFlag = 1;
    para.listId = label->ilfo;
    para.listLevel = label->level;
    para.listType = CpsProp_DocCoreListType(o.reader, DocChar_Extra(head).listLabel);
    if ((status = Ok(o.builder->SelectList(para.listId, para.listType))) != VK_SUCCESS) return status;
  }
  if ((status = Ok(o.builder->SetParagraphProps(&para))) != VK_SUCCESS) return status;
  FieldState field;
  bool firstRun = true;
  // Splits the paragraph wherever the run index changes: indexes 4 4 7 7 4 make three calls to
  // OutputRun.
  for (int32_t i = first; i < limit;) {
    const int32_t r = story->chars[i].run;
    int32_t end = i + 1;
    while (end < limit && story->chars[end].run == r) ++end;
    if ((status = OutputRun(o, story, i, end, field, firstRun)) != VK_SUCCESS) return status;
    firstRun = false;
    i = end;
  }
  return Ok(o.builder->EndParagraph());
}

// Where a cell's content goes: the table (-1 none), its row and column, and
// the nesting level of that table (0 outside tables).
struct CellPlace {
  int32_t table, row, column, level;
};

// Declared ahead because OutputTable and OutputRange call each other: a cell's content is a range,
// and that range may hold a nested table.
int32_t OutputRange(Output& o, DocStory* story, int32_t first, int32_t limit, const CellPlace& place);

// The row record of the level that starts at the character, or null.
const DocTableRowLayout* RowAt(const DocStory* story, int32_t at, int32_t level) {
  if (at < 0 || at >= story->charCount || level < 1) return nullptr;
  const DocCharRecord& c = story->chars[at];
  // Row records are stored by level with the outermost first, so level 2 reads entry 1 and needs
  // at least two records.
  if (!c.rowLayouts || c.rowLayoutCount < level) return nullptr;
  if (level == 1 ? !c.rowStart : !c.nestedRowStart) return nullptr;
  const DocTableRowLayout& row = c.rowLayouts[level - 1];
  // Refuses a row that ends before it starts or past the story. Callers step to lastChar + 1, so
  // this also makes them move forward.
  if (row.lastChar < at || row.lastChar >= story->charCount || row.cellCount <= 0) return nullptr;
  return &row;
}

// Presence and width come through the core border conversion, style and colour straight from the
// record. An automatic colour becomes 0, another keeps its low 24 bits.
DocBuilderBorder BuilderBorder(const DocBorderRecord& side) {
  DocCoreBorder core{};
  CpsProp_ToDocCoreBorder(&core, &side);
  DocBuilderBorder out{};
  out.present = core.present;
  out.style = side.style == 3 ? 2 : 1;  // double, else single
  out.color = static_cast<int32_t>(side.automatic ? 0 : side.colour & 0x00FFFFFFu);
  out.size = core.width;
  return out;
}

// The cell's margins, the borders it is drawn with, its shading, its
// vertical alignment and fitting, and the nesting index of its table.
int32_t OutputCellProps(Output& o, const DocTableRowLayout& row, int32_t cell, int32_t r, int32_t column,
                        int32_t nesting) {
  const int32_t cells = DocTableRow_CellCount(&row);
  DocBuilderCellProps props{};
  props.row = static_cast<uint32_t>(r);
  props.column = static_cast<uint32_t>(column);
  props.marginTop = row.cellMargins[1] / 1440.0;
  props.marginBottom = row.cellMargins[3] / 1440.0;
  props.marginLeft = DocTableCell_SideMargin(row, row.cells[cell], 0) / 1440.0;
  props.marginRight = DocTableCell_SideMargin(row, row.cells[cell], 2) / 1440.0;
  DocBorderRecord sides[4] = {};  // top, left, bottom, right
  DocTable_ResolveCellBorders(&row, sides, cell, cell == cells - 1 ? 1 : 0);
  // The builder's order is top, bottom, left, right, so the two middle sides change places.
  props.borders[0] = BuilderBorder(sides[0]);
  props.borders[1] = BuilderBorder(sides[2]);
  props.borders[2] = BuilderBorder(sides[1]);
  props.borders[3] = BuilderBorder(sides[3]);
  const DocTableCellLayout& c = row.cells[cell];
  if (c.shaded) {
    props.backgroundSet = 1;
    props.backgroundColor = static_cast<int32_t>(c.shadingColour & 0x00FFFFFFu);
  }
  const int32_t vertical = DocTable_VerticalAlignment(c.flags);
  // Values above 2 are written as 0.
  props.verticalAlignment = vertical <= 2 ? vertical : 0;
  props.fitText = (c.flags >> 12) & 1;
  props.nestingIndex = nesting;
  return Ok(o.builder->SetCellProps(&props));
}

// The table of the level whose first row starts at first, inside the cell
// at place when nested, its rows ending before limit (a nested table's rows
// stay in their cell, so that no text is walked twice); *next becomes the
// character after its last row.
int32_t OutputTable(Output& o, DocStory* story, int32_t first, int32_t limit, int32_t level, const CellPlace& place,
                    int32_t* next) {
  // The rows of the table and their cell boundaries (twips from the row's left).
  std::vector<int32_t> rowFirst;
  std::vector<std::vector<double>> bounds;
  int32_t at = first;
  for (const DocTableRowLayout* row = RowAt(story, at, level); row && row->lastChar < limit;
       row = RowAt(story, at, level)) {
    rowFirst.push_back(at);
    std::vector<double> b;
    // A running sum of widths gives each cell's right edge: 1440 and 2880 give edges at 1440 and
    // 4320. A negative width counts as 0, so edges do not run backwards.
    double x = 0;
    const int32_t cells = DocTableRow_CellCount(row);
    // A merge's first cell holds the widths it spans: the cells it continues
    // over are no columns of their own.
    for (int32_t c = 0; c < cells; ++c)
      if (!DocTableRow_MergeContinues(row, c)) b.push_back(x += std::max(row->cells[c].width, 0.0));
    bounds.push_back(b);
    at = row->lastChar + 1;
    // Ends an extremely long table here. As *next points at the following row, OutputRange starts
    // another table with the rest.
    if (rowFirst.size() > 100000) break;
  }
  *next = at;
  if (rowFirst.empty()) return VK_SUCCESS;
  // The merged grid: every row's boundaries, sorted, at most 149 columns.
  std::vector<double> grid;
  // Edges less than 5 twips apart share a column: 2160 and 2163 give one boundary, the first one
  // met.
  for (const auto& b : bounds)
    for (double v : b)
      if (std::none_of(grid.begin(), grid.end(), [&](double g) { return std::fabs(g - v) < 5; })) grid.push_back(v);
  // The column searches below scan from left to right and rely on ascending order.
  std::sort(grid.begin(), grid.end());
  if (grid.size() > kMaxGridColumns) grid.resize(kMaxGridColumns);
  // Keeps at least one column, one inch wide, so that the lookups below have an entry to read.
  if (grid.empty()) grid.push_back(1440);
  const int32_t rows = static_cast<int32_t>(rowFirst.size()), columns = static_cast<int32_t>(grid.size());
  int32_t status = level > 1 ? Ok(o.builder->BeginNestedTable(place.table, place.row, place.column, rows, columns))
                             : Ok(o.builder->BeginTable(rows, columns));
  if (status != VK_SUCCESS) return status;
  // Taken before any cell content goes out, because a cell may begin a nested table of its own.
  const int32_t table = o.builder->GetCurrentTable();
  // Finds the column a left edge falls in. With edges 1440 and 4320, x = 0 gives column 0 and x =
  // 1440 gives column 1, as 1440 is not below 1435. An x past the grid gives the last column.
  const auto columnAt = [&](double x) {
    for (int32_t g = 0; g < columns; ++g)
      if (x < grid[g] - 5) return g;
    return columns - 1;
  };
  // Every cell by row: its grid columns and its vertical-merge state.
  struct Placed {
    int32_t column, last, merge;
  };
  std::vector<std::vector<Placed>> placed(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows && status == VK_SUCCESS; ++r) {
    // The record can be used without a null check: the same lookup succeeded when the row was
    // collected.
    const DocTableRowLayout& row = *RowAt(story, rowFirst[r], level);
    int32_t ends[64];
    CpsProp_CollectCellEnds(story, rowFirst[r], row.lastChar + 1, ends, level > 1 ? kDocCharInnerCellEnd : kDocCharCellMark,
                            level);
    // Counts the leading ends that lie past the row's start. Cells beyond that count, or beyond
    // the 64 slots, are not placed.
    int32_t n = 0;
    while (n < 64 && ends[n] > rowFirst[r]) ++n;
    int32_t cellFirst = rowFirst[r];
    double x = 0;
    const int32_t cells = std::min(DocTableRow_CellCount(&row), n);
    for (int32_t c = 0; c < cells && status == VK_SUCCESS; ++c) {
      // A continuing cell leaves x alone, since the merge's first cell already added the full
      // width; only the text position moves past it.
      if (DocTableRow_MergeContinues(&row, c)) {
        cellFirst = std::max(cellFirst, std::min(ends[c], row.lastChar + 1));
        continue;
      }
      const int32_t column = columnAt(x);
      // With edges 1440, 2880 and 4320, a cell 2880 wide at x = 0 starts in column 0 and moves x
      // to 2880; last then stops at 1, because 2880 is not below 2875.
      x += std::max(row.cells[c].width, 0.0);
      // The grid column whose right edge is the cell's.
      int32_t last = column;
      while (last + 1 < columns && grid[last] < x - 5) ++last;
      const int32_t merge = row.cells[c].verticalMerge;
      placed[r].push_back(Placed{column, last, merge});
      status = OutputCellProps(o, row, c, r, column, level - 1);
      // A merge's first cell holds the text of the cells it continues over,
      // through the last one's mark, as the drawing shows it.
      int32_t span = c;
      if (row.cells[c].horizontalMerge == 1)
        while (span + 1 < cells && row.cells[span + 1].horizontalMerge == 2) ++span;
      const int32_t cellLimit = std::min(ends[span], row.lastChar + 1);
      // A cell that a vertical merge covers holds no text of its own.
      const bool covered = merge == kDocMergeContinues || merge == kDocMergeEnds;
      if (status == VK_SUCCESS && cellLimit > cellFirst && !covered)
        status = OutputRange(o, story, cellFirst, cellLimit, CellPlace{table, r, column, level});
      // The next cell starts where this one ended, even when its text was left out. The maximum
      // keeps the position from going back.
      cellFirst = std::max(cellFirst, cellLimit);
    }
  }
  if (status == VK_SUCCESS) {
    DocBuilderTableProps props{};
    props.alignment = 3;
    // The whole table takes its indent from its first row.
    props.leftIndent = RowAt(story, rowFirst[0], level)->leftOffset / 1440.0;
    status = Ok(o.builder->SetTableAlignment(&props));
  }
  for (int32_t g = 0; g < columns && status == VK_SUCCESS; ++g) {
    // A column's width is the distance between neighbouring edges: 1440 and 4320 give 1 and 2
    // inches.
    DocBuilderRowColumn width{static_cast<uint32_t>(g), (grid[g] - (g ? grid[g - 1] : 0)) / 1440.0};
    status = Ok(o.builder->SetColumnWidth(&width));
  }
  // Rows of a specified height, exact or at least, keep it (pixels to inches).
  for (int32_t r = 0; r < rows && status == VK_SUCCESS; ++r) {
    const double specified = std::fabs(RowAt(story, rowFirst[r], level)->specifiedHeight);
    // The negated test also turns away a value that is not a number, along with zero heights.
    if (!(specified > 0) || !std::isfinite(specified)) continue;
    DocBuilderRowColumn height{static_cast<uint32_t>(r), specified / kDocLayoutDpi};
    status = Ok(o.builder->SetRowHeight(&height));
  }
  // Merged regions, inclusive last indexes: a cell that starts a vertical
  // merge takes the rows below that continue it at its columns; other cells
  // spanning grid columns their row only.
  for (int32_t r = 0; r < rows && status == VK_SUCCESS; ++r)
    for (const Placed& cell : placed[r]) {
      // The outer loop looks at status only between rows, so a failed merge must also stop the
      // cells of this row.
      if (status != VK_SUCCESS) break;
      int32_t lastRow = r;
      // For cells in one column that start, continue and end a merge in rows 2, 3 and 4, lastRow
      // becomes 4. The search stops at a row without a matching cell, and at the end state, so it
      // does not run into a merge further down.
      if (cell.merge == kDocMergeStarts)
        for (int32_t below = r + 1; below < rows; ++below) {
          const auto& cells = placed[below];
          const auto same = std::find_if(cells.begin(), cells.end(), [&](const Placed& p) { return p.column == cell.column; });
          if (same == cells.end() || (same->merge != kDocMergeContinues && same->merge != kDocMergeEnds)) break;
          lastRow = below;
          if (same->merge == kDocMergeEnds) break;
        }
      // Cells that continue or end a vertical merge are skipped, as the starting cell's region
      // covers them. The next test drops regions of a single cell.
      if (cell.merge != kDocMergeStarts && (cell.merge != kDocMergeNone || cell.last == cell.column)) continue;
      if (lastRow == r && cell.last == cell.column) continue;
      status = Ok(o.builder->MergeCells(r, cell.column, lastRow, cell.last));
    }
  // The table is closed even after a failure, and the earlier failure is the one reported.
  const int32_t ended = Ok(o.builder->EndTable());
  return status != VK_SUCCESS ? status : ended;
}

// Paragraphs and tables of [first, limit); a cell's range belongs to place.
int32_t OutputRange(Output& o, DocStory* story, int32_t first, int32_t limit, const CellPlace& place) {
  int32_t status = VK_SUCCESS;
  for (int32_t i = first; i < limit && status == VK_SUCCESS;) {
    const DocCharRecord& c = story->chars[i];
    // A table starts here: the story's own, or one nested in this cell.
    const int32_t level = place.table < 0 ? 1 : place.level + 1;
    // Inside a cell the character must also lie deep enough for the next level; the story's own
    // tables need only a row record.
    const DocTableRowLayout* row = level <= 255 && (place.table < 0 || c.tableDepth >= level) ? RowAt(story, i, level)
                                                                                             : nullptr;
    // A row that reaches past the range is not opened as a table, and its characters go out as
    // paragraphs.
    if (row && row->lastChar < limit) {
      int32_t next = i + 1;
      status = OutputTable(o, story, i, limit, level, place, &next);
      // Steps at least one character, so the loop ends even if the table took nothing.
      i = next > i ? next : i + 1;
      continue;
    }
    const int32_t p = DocFlow_Paragraph(story, i);
    int32_t end = story->paras[p].limit;
    // A paragraph limit at or before i would stall the walk, and one past the range would take in
    // text outside it. Both become the range's limit.
    if (end <= i || end > limit) end = limit;
    // A cell mark ends the cell's paragraph.
    for (int32_t k = i; k < end; ++k)
      if (story->chars[k].kind == kDocCharCellMark || story->chars[k].kind == kDocCharCellParaMark ||
          story->chars[k].kind == kDocCharInnerCellEnd) {
        end = k + 1;
        break;
      }
    status = OutputParagraph(o, story, i, end, place.table, place.row, place.column);
    // The paragraph is closed by now, so the break can be written. One raised inside a cell waits
    // until the next paragraph outside tables has ended.
    if (status == VK_SUCCESS && o.pageBreak && place.table < 0) {
      o.pageBreak = false;
      status = Ok(o.builder->AddPageBreak());
    }
    i = end;
  }
  return status;
}

int32_t OutputStory(Output& o, DocStory* story) {
  // An empty story, or one without paragraphs, is a success with no output. OutputParagraph relies
  // on this check when it indexes the paragraphs.
  if (!story->chars || story->charCount <= 0 || !story->paras || story->paraCount <= 0) return VK_SUCCESS;
  // Runs over the whole story before the walk, which reads field types and form-field records from
  // the characters.
  const int32_t status = CpsProp_ParseFieldCodes(story, 0, story->charCount, nullptr);
  if (status != VK_SUCCESS) return status;
  return OutputRange(o, story, 0, story->charCount, CellPlace{-1, 0, 0, 0});
}

int32_t OutputMarginals(Output& o, DocSection* section) {
  struct Slot {
    DocMarginalSlot slot;
    bool header;
    int32_t kind;
  };
  // The builder's kinds are 2 for first page, 1 for even pages and 0 for the default.
  static const Slot kOrder[] = {{kDocFirstHeader, true, 2},  {kDocEvenHeader, true, 1},  {kDocDefaultHeader, true, 0},
                                {kDocFirstFooter, false, 2}, {kDocEvenFooter, false, 1}, {kDocDefaultFooter, false, 0}};
  for (const Slot& s : kOrder) {
    DocMarginalStory& m = section->marginals[s.slot];
    // A slot without height or characters is skipped, so no empty header or footer is opened.
    if (!(m.height > 0) || !m.story.chars) continue;
    int32_t status = Ok(s.header ? o.builder->BeginHeader(s.kind) : o.builder->BeginFooter(s.kind));
    if (status == VK_SUCCESS) status = OutputStory(o, &m.story);
    // Closes the header or footer even when its story failed; the story's status is then returned
    // first.
    const int32_t ended = Ok(o.builder->EndMarginal());
    if (status != VK_SUCCESS) return status;
    if (ended != VK_SUCCESS) return ended;
  }
  return VK_SUCCESS;
}

}  // namespace

// A limit of 0 or above the ceiling becomes the ceiling. Running out of memory is reported as
// VK_ERR_NO_MEMORY, which Prepare passes on, while its other failures just leave the picture out.
// The caller owns the buffer and must free it.
int32_t CpsProp_Inflate(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize) {
  if (limit == 0 || limit > kInflateLimit) limit = kInflateLimit;
  const int32_t status = Inflate_Bounded(data, size, limit, out, outSize, &Doc_ReportAllocationFailure);
  return status == Z_MEM_ERROR ? VK_ERR_NO_MEMORY : status;
}

// The steps must keep this order: begin, first page setup, headers and footers, main story, end.
// Page setups of later sections are sent by OutputRun as the main story reaches them. The first
// failure ends the output.
int32_t CpsProp_OutputDocument(DocReader* reader) {
  if (!reader || !reader->docCore || !reader->layout) return VK_ERR_NULL_POINTER;
  DocLayout* layout = reader->layout;
  if (!layout->sections || layout->sectionCount <= 0) return VK_ERR_FORMAT;
  Output o{reader, reader->docCore, &layout->sections[0]};
  int32_t status = Ok(o.builder->BeginDocument(reader));
  if (status != VK_SUCCESS) return status;
  DocBuilderPageSetup setup{};
  ToPageSetup(o.section, &setup);
  if ((status = Ok(o.builder->SetSectionProps(&setup))) != VK_SUCCESS) return status;
  if ((status = OutputMarginals(o, &layout->sections[0])) != VK_SUCCESS) return status;
  // Headers and footers share o with the main story, and their walk can move its section, so it is
  // set back to the first.
  o.section = &layout->sections[0];
  if ((status = OutputStory(o, &layout->stories[kDocStoryMain])) != VK_SUCCESS) return status;
  return Ok(o.builder->EndDocument());
}
