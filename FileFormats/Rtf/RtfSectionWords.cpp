// Document-format words (group 3) into the document settings, and section
// words (group 4) into the story's section record, with their limits.
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Limits a paper size: negative values give one replacement, values above 31681 the other, and 0
// to 31681 pass. A width of -1 thus becomes 31681, and one of 40000 becomes 12240.
int32_t PaperLimit(int32_t value, int32_t negative, int32_t fallback) {
  if (value < 0) return negative;
  return value > 31681 ? fallback : value;
}

// Both ends of the range are still allowed: -500 stays as it is, while 40000 becomes 1800, the
// same replacement for all four sides.
int32_t MarginLimit(int32_t value) { return value < -31681 || value > 31681 ? 1800 : value; }

// Note words shared by the document (\ftn...) and the section (\sftn...).
bool NoteWord(int id, RtfNoteSettings* n, int32_t v) {
  // Returns false with n untouched for a word that is not about notes, and the callers then go on
  // to their own switch. A new note word must be added here to reach both the document and the
  // section.
  switch (id) {
    case kRtfKw_ftntj: case kRtfKw_sftntj: n->footnotesBeneathText = 1; return true;
    case kRtfKw_ftnbj: case kRtfKw_sftnbj: n->footnotesBeneathText = 0; return true;
    case kRtfKw_aftntj: n->endnotesBeneathText = 1; return true;
    case kRtfKw_aftnbj: n->endnotesBeneathText = 0; return true;
    case kRtfKw_aendnotes: n->endnotesAtSectionEnd = 1; return true;
    case kRtfKw_aenddoc: n->endnotesAtSectionEnd = 0; return true;
    // Start numbers are cut to 16 bits.
    case kRtfKw_ftnstart: case kRtfKw_sftnstart: n->footnoteStart = static_cast<int16_t>(v); return true;
    case kRtfKw_aftnstart: case kRtfKw_saftnstart: n->endnoteStart = static_cast<int16_t>(v); return true;
    // Restart 0 numbers on without a break, 1 starts again in each section and 2 on each page.
    // Endnotes have only the first two.
    case kRtfKw_ftnrstcont: case kRtfKw_sftnrstcont: n->footnoteRestart = 0; return true;
    case kRtfKw_ftnrestart: case kRtfKw_sftnrestart: n->footnoteRestart = 1; return true;
    case kRtfKw_ftnrstpg: case kRtfKw_sftnrstpg: n->footnoteRestart = 2; return true;
    case kRtfKw_aftnrstcont: case kRtfKw_saftnrstcont: n->endnoteRestart = 0; return true;
    case kRtfKw_aftnrestart: case kRtfKw_saftnrestart: n->endnoteRestart = 1; return true;
    // Numbering is 0 for Arabic figures, 1 and 2 for upper and lower case Roman, 3 and 4 for upper
    // and lower case letters. Endnotes below and the page number formats of the section words use
    // the same order.
    case kRtfKw_ftnnar: case kRtfKw_sftnnar: n->footnoteNumbering = 0; return true;
    case kRtfKw_ftnnruc: case kRtfKw_sftnnruc: n->footnoteNumbering = 1; return true;
    case kRtfKw_ftnnrlc: case kRtfKw_sftnnrlc: n->footnoteNumbering = 2; return true;
    case kRtfKw_ftnnauc: case kRtfKw_sftnnauc: n->footnoteNumbering = 3; return true;
    case kRtfKw_ftnnalc: case kRtfKw_sftnnalc: n->footnoteNumbering = 4; return true;
    case kRtfKw_aftnnar: case kRtfKw_saftnnar: n->endnoteNumbering = 0; return true;
    case kRtfKw_aftnnruc: case kRtfKw_saftnnruc: n->endnoteNumbering = 1; return true;
    case kRtfKw_aftnnrlc: case kRtfKw_saftnnrlc: n->endnoteNumbering = 2; return true;
    case kRtfKw_aftnnauc: case kRtfKw_saftnnauc: n->endnoteNumbering = 3; return true;
    case kRtfKw_aftnnalc: case kRtfKw_saftnnalc: n->endnoteNumbering = 4; return true;
    default: return false;
  }
}
}  // namespace

// Stores one document word in the settings. Page size, margins and note words also go to the
// body's section when it is already initialised; before that, the settings alone are changed.
// Unknown words are ignored, and the result is VK_SUCCESS in every case.
int RtfTranslator_DocumentWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                               RtfDocSettings* s) {
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  RtfSectionProps* section = &document->body->group.sectionProps;
  // Read once before the switch: an untouched section is left alone.
  const bool update = section->initialised != 0;
  (void)story;
  if (NoteWord(token->keyword.id, &s->notes, v)) {
    // As the page words: a section already made from the settings follows.
    if (update) NoteWord(token->keyword.id, &section->notes, v);
    return VK_SUCCESS;
  }
  switch (token->keyword.id) {
    case kRtfKw_deftab: s->defaultTab = v16; break;
    case kRtfKw_paperw:
      s->paperWidth = PaperLimit(v, 31681, 12240);
      // The section gets the limited value, not the raw parameter, so the two agree.
      if (update) section->pageWidth = s->paperWidth;
      break;
    case kRtfKw_paperh:
      // A negative height becomes 64800, which is above the upper limit but is not tested again. A
      // height of 32000 becomes 15840.
      s->paperHeight = PaperLimit(v, 64800, 15840);
      if (update) section->pageHeight = s->paperHeight;
      break;
    case kRtfKw_psz: s->paperSize = v16; break;
    case kRtfKw_margl:
      s->marginLeft = MarginLimit(v);
      if (update) section->marginLeft = s->marginLeft;
      break;
    case kRtfKw_margr:
      s->marginRight = MarginLimit(v);
      if (update) section->marginRight = s->marginRight;
      break;
    case kRtfKw_margt:
      s->marginTop = MarginLimit(v);
      if (update) section->marginTop = s->marginTop;
      break;
    case kRtfKw_margb:
      s->marginBottom = MarginLimit(v);
      if (update) section->marginBottom = s->marginBottom;
      break;
    // From here on the words change the settings only; an initialised section does not follow
    // them.
    case kRtfKw_facingp: s->facingPages = 1; break;
    case kRtfKw_gutter: s->gutter = v16; break;
    case kRtfKw_ogutter: s->outsideGutter = v16; break;
    case kRtfKw_rtlgutter: s->rtlGutter = 1; break;
    case kRtfKw_gutterprl: s->gutterParallel = 1; break;
    case kRtfKw_margmirror: s->mirrorMargins = 1; break;
    case kRtfKw_landscape: s->landscape = 1; break;
    // Kept in full width, while the section's own start number is cut to 16 bits.
    case kRtfKw_pgnstart: s->pageNumberStart = v; break;
    case kRtfKw_widowctrl: s->widowControl = 1; break;
    case kRtfKw_twoonone: s->twoOnOne = 1; break;
    case kRtfKw_bookfold: s->bookFold = 1; break;
    case kRtfKw_bookfoldrev: s->bookFoldReverse = 1; break;
    case kRtfKw_bookfoldsheets: s->bookFoldSheets = 1; break;
    case kRtfKw_tsd: s->defaultTableStyle = v16; break;
    // Both flags are written each time, so the last of the two words wins and they are never both
    // set by this switch.
    case kRtfKw_rtldoc: s->rtlDocument = 1; s->ltrDocument = 0; break;
    case kRtfKw_ltrdoc: s->rtlDocument = 0; s->ltrDocument = 1; break;
    case kRtfKw_htmautsp: s->htmlAutoSpacing = 1; break;
    case kRtfKw_jexpand: s->expandedJustify = 1; break;
    // Two words for one setting.
    case kRtfKw_dontadjustlineheightintable:
    case kRtfKw_nolnhtadjtbl: s->noTableRowHeightAdjust = 1; break;
    case kRtfKw_linkstyles: s->linkStyles = 1; break;
    default: break;
  }
  return VK_SUCCESS;
}

// Stores one section word in the given record. Some words depend on earlier ones: the column words
// need the current column, and a page border word leaves its target in the story. Unknown words
// are ignored and still give VK_SUCCESS.
int RtfTranslator_SectionWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                              RtfSectionProps* s) {
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  if (NoteWord(token->keyword.id, &s->notes, v)) return VK_SUCCESS;
  // Column numbers count from 1 and the array from 0, so column 3 is columnDefs[2]. A number of 0
  // or above kRtfMaxColumns gives null, and the word that asked for the column then stores
  // nothing.
  auto column = [&]() -> RtfColumnDef* {
    return s->currentColumn >= 1 && s->currentColumn <= kRtfMaxColumns ? &s->columnDefs[s->currentColumn - 1]
                                                                        : nullptr;
  };
  // Marks a side as having a border and notes it as the story's border target. The target outlasts
  // this call, so that border words read later can be matched to the side.
  auto pageBorder = [&](int side, int32_t target) {
    s->pageBorders[side].present = 1;
    s->pageBorders[side].border.present = 1;
    story->borderTarget = target;
  };
  switch (token->keyword.id) {
    case kRtfKw_endnhere: s->endnotesHere = 1; break;
    case kRtfKw_binfsxn: s->firstPageTray = v16; break;
    case kRtfKw_binsxn: s->otherPagesTray = v16; break;
    case kRtfKw_ds: s->sectionStyle = v16; break;
    case kRtfKw_sectunlocked: s->unlocked = 1; break;
    // The break kinds are 0 for none, 1 for a new column, 2 for a new page, 3 for an even page and
    // 4 for an odd page.
    case kRtfKw_sbknone: s->breakKind = 0; break;
    case kRtfKw_sbkcol: s->breakKind = 1; break;
    case kRtfKw_sbkpage: s->breakKind = 2; break;
    case kRtfKw_sbkeven: s->breakKind = 3; break;
    case kRtfKw_sbkodd: s->breakKind = 4; break;
    case kRtfKw_cols: s->columnCount = v16; break;
    case kRtfKw_colsx: s->columnSpacing = v16; break;
    // Has to come before the width and spacing of its column: \colno2 followed by \colw3000 sets
    // columnDefs[1].width to 3000. The number is stored unchecked, as the column lookup tests it
    // at each use.
    case kRtfKw_colno: s->currentColumn = v; s->evenColumns = 0; break;
    case kRtfKw_colsr:
      // Giving any column its own spacing or width ends even columns, also when the current column
      // is out of range.
      s->evenColumns = 0;
      if (RtfColumnDef* c = column()) c->spaceAfter = v16;
      break;
    case kRtfKw_colw:
      s->evenColumns = 0;
      if (RtfColumnDef* c = column()) c->width = v16;
      break;
    case kRtfKw_linebetcol: s->lineBetweenColumns = 1; break;
    case kRtfKw_linemod: s->lineNumberModulus = v16; break;
    case kRtfKw_linex: s->lineNumberDistance = v16; break;
    case kRtfKw_linestarts: s->lineNumberStart = v16; break;
    // 0 restarts at the start number, 1 restarts on each page and 2 counts on from the section
    // before.
    case kRtfKw_linerestart: s->lineNumberRestart = 0; break;
    case kRtfKw_lineppage: s->lineNumberRestart = 1; break;
    case kRtfKw_linecont: s->lineNumberRestart = 2; break;
    case kRtfKw_pgwsxn:
      s->pageWidth = v;
      // Only a run that gathers document information records that a section stated its own page
      // width; the height does the same below.
      if (document->infoOnly) document->pageWidthSeen = 1;
      break;
    case kRtfKw_pghsxn:
      s->pageHeight = v;
      if (document->infoOnly) document->pageHeightSeen = 1;
      break;
    case kRtfKw_marglsxn: s->marginLeft = v; break;
    case kRtfKw_margrsxn: s->marginRight = v; break;
    case kRtfKw_margtsxn: s->marginTop = v; break;
    case kRtfKw_margbsxn: s->marginBottom = v; break;
    case kRtfKw_guttersxn: s->gutter = v; break;
    case kRtfKw_margmirsxn: s->mirrorMargins = 1; break;
    case kRtfKw_lndscpsxn: s->landscape = 1; break;
    case kRtfKw_titlepg: s->titlePage = 1; break;
    case kRtfKw_headery: s->headerY = v; break;
    case kRtfKw_footery: s->footerY = v; break;
    case kRtfKw_pgnstarts: s->pageNumberStart = v16; break;
    case kRtfKw_pgncont: s->pageNumberContinue = 1; break;
    case kRtfKw_pgnrestart: s->pageNumberRestart = 1; break;
    case kRtfKw_pgndec: s->pageNumberFormat = 0; break;
    case kRtfKw_pgnucrm: s->pageNumberFormat = 1; break;
    case kRtfKw_pgnlcrm: s->pageNumberFormat = 2; break;
    case kRtfKw_pgnucltr: s->pageNumberFormat = 3; break;
    case kRtfKw_pgnlcltr: s->pageNumberFormat = 4; break;
    case kRtfKw_pgnhn: s->pageNumberHeadingLevel = v; break;
    // The separator after the heading number is 0 for a hyphen, 1 for a period, 2 for a colon, 3
    // for an em dash and 4 for an en dash.
    case kRtfKw_pgnhnsh: s->pageNumberSeparator = 0; break;
    case kRtfKw_pgnhnsp: s->pageNumberSeparator = 1; break;
    case kRtfKw_pgnhnsc: s->pageNumberSeparator = 2; break;
    case kRtfKw_pgnhnsm: s->pageNumberSeparator = 3; break;
    case kRtfKw_pgnhnsn: s->pageNumberSeparator = 4; break;
    // Top is 1 and bottom is 0, so the values do not follow the order of the words. The bare
    // \vertal counts as bottom.
    case kRtfKw_vertalt: s->verticalAlign = 1; break;
    case kRtfKw_vertalb: case kRtfKw_vertal: s->verticalAlign = 0; break;
    case kRtfKw_vertalc: s->verticalAlign = 2; break;
    case kRtfKw_vertalj: s->verticalAlign = 3; break;
    // As with the document direction, both flags are set together and the later word wins.
    case kRtfKw_rtlsect: s->rtl = 1; s->ltr = 0; break;
    case kRtfKw_ltrsect: s->rtl = 0; s->ltr = 1; break;
    case kRtfKw_stextflow: s->textFlow = v16; break;
    // The first number is the slot in pageBorders, the second the border target. They do not run
    // in step: slots 0 to 3 go with 20 to 23, but slots 4 and 5 with 18 and 19, so a target cannot
    // be computed from its slot.
    case kRtfKw_pgbrdrt: pageBorder(0, 20); break;
    case kRtfKw_pgbrdrb: pageBorder(1, 21); break;
    case kRtfKw_pgbrdrr: pageBorder(2, 22); break;
    case kRtfKw_pgbrdrl: pageBorder(3, 23); break;
    case kRtfKw_pgbrdrhead: pageBorder(4, 18); break;
    case kRtfKw_pgbrdrfoot: pageBorder(5, 19); break;
    case kRtfKw_pgbrdropt: s->pageBorderOptions = v; break;
    // The grid kind is a single value, so a later grid word replaces an earlier one; the expansion
    // and pitch below are kept whichever kind is set.
    case kRtfKw_sectdefaultcl: s->gridKind = 0; break;
    case kRtfKw_sectspecifyl: s->gridKind = 1; break;
    case kRtfKw_sectspecifycl: s->gridKind = 2; break;
    case kRtfKw_sectspecifygenN: s->gridKind = 3; break;
    case kRtfKw_sectexpand: s->gridExpand = v; break;
    case kRtfKw_sectlinegrid: s->gridPitch = v; break;
    default: break;
  }
  return VK_SUCCESS;
}
