// The property readers. Until the full readers are built they take the few
// words the entry and the text road need (code page, paper and section page
// size, margins, columns) and ignore the others.
#include <cstring>

#include "RtfModel.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Keeps a paper side within 0 to 31681 twips. A negative value becomes the caller's second
// argument and one above the limit the third, so a width of -5 gives 31681 and a width of 40000
// gives 12240, while 11906 passes unchanged.
int32_t PaperLimit(int32_t value, int32_t negative, int32_t fallback) {
  if (value < 0) return negative;
  return value > 31681 ? fallback : value;
}

// Margins may be negative, so the range is symmetric: -31681 to 31681 is kept as read, and a value
// outside it, such as 40000, becomes 1800.
int32_t MarginLimit(int32_t value) { return value < -31681 || value > 31681 ? 1800 : value; }
}  // namespace

int RtfTranslator_CharacterWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                                RtfCharProps* props) {
  (void)document;
  (void)story;
  // The word counts only when it carries a number; without one the run keeps the code page it
  // already had.
  if (token->keyword.id == kRtfKw_cpg && token->hasParam) props->codePage = static_cast<int16_t>(token->param);
  return VK_SUCCESS;
}

// The two direction words write the same field, so the later one in the text wins. Other words
// leave the record unchanged and still report success.
int RtfTranslator_ParagraphWord(RtfDocument*, RtfParserState*, const RtfToken* token, RtfParaProps* props) {
  if (token->keyword.id == kRtfKw_rtlpar) props->rtl = 1;
  else if (token->keyword.id == kRtfKw_ltrpar) props->rtl = 0;
  return VK_SUCCESS;
}

int RtfTranslator_DocumentWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                               RtfDocSettings* s) {
  const int32_t p = token->param;
  RtfSectionProps* section = &story->group.sectionProps;
  // A section is marked initialised once RtfSection_InitFromDocument has copied the settings into
  // it. After that, a new paper size or margin must also be written to the current group's
  // section, or the section would keep the old one.
  const bool update = section->initialised != 0;
  switch (token->keyword.id) {
    case kRtfKw_deftab: s->defaultTab = static_cast<int16_t>(p); break;
    case kRtfKw_paperw:
      s->paperWidth = PaperLimit(p, 31681, 12240);
      if (update) section->pageWidth = s->paperWidth;
      break;
    case kRtfKw_paperh:
      s->paperHeight = PaperLimit(p, 64800, 15840);
      if (update) section->pageHeight = s->paperHeight;
      break;
    case kRtfKw_margl:
      s->marginLeft = MarginLimit(p);
      if (update) section->marginLeft = s->marginLeft;
      break;
    case kRtfKw_margr:
      s->marginRight = MarginLimit(p);
      if (update) section->marginRight = s->marginRight;
      break;
    case kRtfKw_margt:
      s->marginTop = MarginLimit(p);
      if (update) section->marginTop = s->marginTop;
      break;
    case kRtfKw_margb:
      s->marginBottom = MarginLimit(p);
      if (update) section->marginBottom = s->marginBottom;
      break;
    case kRtfKw_widowctrl: s->widowControl = 1; break;
    case kRtfKw_landscape: s->landscape = 1; break;
    default: break;
  }
  (void)document;
  return VK_SUCCESS;
}

// Writes the section record alone; the document settings stay as they are, so sections can differ
// in size, margins and columns.
int RtfTranslator_SectionWord(RtfDocument* document, RtfParserState*, const RtfToken* token, RtfSectionProps* s) {
  const int32_t p = token->param;
  switch (token->keyword.id) {
    case kRtfKw_pgwsxn:
      s->pageWidth = p;
      // In an information-only pass the document also notes that a section gave its own page
      // width; the height below has a separate flag.
      if (document->infoOnly) document->pageWidthSeen = 1;
      break;
    case kRtfKw_pghsxn:
      s->pageHeight = p;
      if (document->infoOnly) document->pageHeightSeen = 1;
      break;
    case kRtfKw_marglsxn: s->marginLeft = p; break;
    case kRtfKw_margrsxn: s->marginRight = p; break;
    case kRtfKw_margtsxn: s->marginTop = p; break;
    case kRtfKw_margbsxn: s->marginBottom = p; break;
    case kRtfKw_cols: s->columnCount = static_cast<int16_t>(p); break;
    case kRtfKw_colsx: s->columnSpacing = static_cast<int16_t>(p); break;
    case kRtfKw_sbknone: s->breakKind = 0; break;
    case kRtfKw_sbkcol: s->breakKind = 1; break;
    case kRtfKw_sbkpage: s->breakKind = 2; break;
    case kRtfKw_sbkeven: s->breakKind = 3; break;
    case kRtfKw_sbkodd: s->breakKind = 4; break;
    case kRtfKw_lndscpsxn: s->landscape = 1; break;
    case kRtfKw_titlepg: s->titlePage = 1; break;
    default: break;
  }
  return VK_SUCCESS;
}

// Row, cell and border words are accepted with success and their records left untouched, so
// parsing goes on past them.
int RtfTranslator_RowWord(RtfDocument*, RtfParserState*, const RtfToken*, RtfRowProps*) { return VK_SUCCESS; }

int RtfTranslator_CellWord(RtfDocument*, RtfParserState*, const RtfToken*, RtfCellProps*, int32_t*) {
  return VK_SUCCESS;
}

int RtfTranslator_BorderWord(RtfDocument*, RtfParserState*, const RtfToken*, RtfBorder*) { return VK_SUCCESS; }
