// Pagination: the main story is cut into pages line by line (sections,
// columns, hard page and column breaks, table rows, keep and widow rules),
// one page record per page, stopping once the wanted page is complete so
// that a later request resumes from the last record.
#include <algorithm>
#include <cmath>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "CpsPropLayout.h"
#include "DocFlow.h"
#include "DocLoad.h"
#include "CpsPropStory.h"
#include "DocPageContext.h"
#include "DocTable.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxPages = 32767;
constexpr int32_t kMaxTableAreas = 4096;

// A note reference of a line: its character and note.
struct LineNote {
  int32_t ref;
  DocNoteRecord* note;
};

// The flow state a balanced section is laid out again from: the pager's,
// and a copy of it where the section's lines on the page began.
struct PagerFlow {
  double columnTop = 0;
  double y = 0;
  bool firstInColumn = true;
  // The first character of a continuous section begun on this page: its
  // line opens the section's columns, as drawn, without the lead.
  int32_t sectionFirst = -1;
  // The page it began on and the y there.
  int32_t sectionPage = -1;
  double sectionTop = 0;
  int32_t previousPara = -1;
  // The paragraph being placed: its first character, lines on this column
  // and where its last placed line began; the keep-with-next chain before it.
  int32_t columnFirst = 0;
  int32_t para = -1, paraFirst = 0, linesHere = 0, lastLineStart = -1, lineBefore = -1;
  int32_t chainStart = -1;
  double before = 0;
  bool beforePending = false;
  // The notes placed on the page (footnotes, endnotes): their height at its bottom.
  double notes = 0;
  // The notes a column found so far, and whether it holds only lines (see
  // Pager::restartedPage).
  double columnNotes = 0;
  bool columnRewindable = true;
  // The last line measured: its last character and its tallest one.
  int32_t lastLine[2] = {-1, -1};
};

struct Pager : PagerFlow {
  DocReader* reader;
  DocLayout* layout;
  DocStory* story;
  int32_t count = 0;  // page records
  int32_t sectionIndex = 0;
  DocSection* section = nullptr;
  int32_t column = 0;
  double body = 0;
  // The body's top on the page (pixels): floating shapes keep page places.
  double top = 0;
  int32_t target = 1;
  bool stopped = false;
  // Lines and rows placed since the section began on this page (first and
  // last character, height with their spacing), the deepest column bottom
  // (without the space after that ends it) and whether a column break was met: what column balancing works on.
  // A line's lead is what it takes below a line before it; the height
  // holds it unless the line opened a column. A paragraph's first line
  // holds the space before it took, and knows the space it takes at a
  // column's top and below another line.
  struct Item {
    int32_t first, last;
    double height, after;
    double lead;
    bool leadTaken;
    double beforeTaken = 0, beforeAtTop = 0, beforeBelow = 0;
  };
  std::vector<Item> items;
  bool columnBreak = false;
  // A floating shape whose area starts above lines already placed lays the
  // column out again from its first character: the notes the column found
  // that far, whether it holds only lines (rows, frames and a section change
  // are not laid out again), and the shapes that restarted this page, each
  // at most once.
  int32_t restartedPage = -1;
  std::vector<int32_t> restartedBy;
  // The header objects' areas of a page after its areas are dropped depend
  // only on these: built once each, copied into every page.
  struct HeaderAreaSet {
    const DocSection* section;
    int32_t slot;
    uint8_t traded;
    double top, available;
    std::vector<DocExclusion> areas;
  };
  std::vector<HeaderAreaSet> headerAreas;
  // Per section: whether it holds an even page's traded margins now.
  std::vector<uint8_t> traded;
  // Note text that waits for the next page (a note from first on), in
  // order; whether the page's notes area is full with what was carried in
  // (the page then takes no body); the line whose notes the page cut, what
  // waited and the notes' height before it (a move of the line undoes it).
  // ref: the reference's character in the body (-1: not known).
  struct Carry {
    DocNoteRecord* note;
    int32_t first;
    int32_t ref = -1;
  };
  // A deque: each page takes what it holds off the front.
  std::deque<Carry> pending;
  bool notesFull = false;
  int32_t cutLine = -1;
  size_t pendingBefore = 0;
  double notesBefore = 0;
  // A cut endnote gives way to the body: the lines after its line take the
  // room of its part on the page (the notes placed whole keep theirs,
  // notesWhole high), and the rest of it waits at pending[cutPending].
  bool softCut = false;
  double notesWhole = 0;
  int64_t cutPending = -1;
  // The foot of the cut line and of each line placed below it (its first
  // character, its foot): a move of lines below it widens the cut part again.
  double cutFoot = 0;
  std::vector<std::pair<int32_t, double>> feetBelowCut;
  // The current line's notes.
  std::vector<LineNote> lineNotes;
  // Where the section's lines on this page began (a new page, a continuous
  // section's start): a balanced section is laid out again from there with
  // the column ends its deal found, so that the lines dealt to another
  // column take that column's width and wrap, as LibreOffice formats them
  // again. Only lines and frames are laid out again (rows split once).
  struct SectionStart : PagerFlow {
    int32_t page = -1, cur = 0, sectionIndex = 0;
    bool relayable = true;
  } start;
  // The column ends being laid out (column k ends after forced[k]) on
  // forcedPage, the next to take, the rounds taken there and the page's
  // areas as the first deal left them (the shapes stay where the first
  // column put them, as LibreOffice keeps them).
  std::vector<int32_t> forced;
  size_t forcedNext = 0;
  int32_t forcedPage = -1, rounds = 0;
  std::vector<DocExclusion> dealtAreas;
  // The column offset the areas were counted from then.
  double dealtOffset = 0;
  // Once a deal keeps the columns it is laid out in, a column end moved a
  // line up is tried (trying) while it lowers the deepest column; the best
  // ends and their depth are kept, and laid out again (final) after a
  // trial that does not lower it.
  enum class Balance { kDealing, kTrying, kFinal } balance = Balance::kDealing;
  std::vector<int32_t> bestEnds;
  double bestBottom = 0;
  int32_t trials = 0;
  // The bottoms of the page's columns closed so far, without the space
  // after that ends each.
  std::vector<double> bottoms;

  // No note of this page is cut (a new page, or the cut taken back).
  void ClearNoteCut() {
    cutPending = -1;
    softCut = false;
    notesWhole = 0;
    feetBelowCut.clear();
  }
};

// The deepest column closed on the page, without the space after of the
// paragraph ending it (0: none closed).
double DeepestBare(const Pager& g) {
  double deepest = 0;
  for (const double bottom : g.bottoms) deepest = std::fmax(deepest, bottom);
  return deepest;
}

// The section's placed lines start afresh (a new page, a new section).
void ResetItems(Pager& g) {
  g.items.clear();
  g.bottoms.clear();
  g.columnBreak = false;
}

// The section's lines on this page begin at cur, with the pager as it stands.
void MarkSectionStart(Pager& g, int32_t cur) {
  static_cast<PagerFlow&>(g.start) = g;
  g.start.page = g.count;
  g.start.cur = cur;
  g.start.sectionIndex = g.sectionIndex;
  g.start.relayable = true;
}

// Lines from first on leave the column again (they move to the next one).
void DropItems(Pager& g, int32_t first) {
  while (!g.items.empty() && g.items.back().first >= first) g.items.pop_back();
}

Pager::Item* AddItem(Pager& g, int32_t first, int32_t last, double height, double lead = 0, bool leadTaken = false) {
  // Bounded by the lines of one page: a page of a hostile file holds at most
  // one line per character.
  if (g.items.size() >= 1000000) return nullptr;
  g.items.push_back(Pager::Item{first, last, height, 0, lead, leadTaken});
  return &g.items.back();
}

// One line of a note's text from i: its height with its lead below the
// line before (lineBefore: that line's end and tallest character, kept
// for the next) and, at a paragraph's end, the space after, which parts
// the note from the next. The line's end is built when build is set, else
// it is the line end NoteHeight marked. Returns the line's last character.
int32_t NoteLine(DocReader* reader, DocStory* notes, int32_t i, int32_t limit, const DocSection* section, double width,
                 bool build, int32_t lineBefore[2], double* height) {
  const int32_t p = DocFlow_Paragraph(notes, i);
  int32_t end = i;
  if (build) {
    const DocParaRecord& para = notes->paras[p];
    DocLineRequest q;
    q.start = i;
    q.paragraphLimit = para.limit > i && para.limit <= limit ? para.limit : limit;
    q.paragraph = p;
    q.available = std::fmax(1.0, (width - para.leftIndent - para.rightIndent) / kDocTwipsPerFineUnit);
    q.firstLine = i == DocFlow_ParagraphFirst(notes, p) ? 1 : 0;
    q.section = section;
    double heights[2] = {0, 0};
    end = CpsProp_BuildLine(reader, notes, &q, heights);
    if (end < i) end = i;
    if (end >= limit) end = limit - 1;
    notes->chars[end].lineEnd = 1;
  } else {
    while (end + 1 < limit && !notes->chars[end].lineEnd) ++end;
  }
  int32_t tallest = -1;
  double h = DocFlow_LineHeight(notes, i, end, section, nullptr, nullptr, &tallest);
  h += CpsProp_LineLead(notes, i, end, section, tallest, lineBefore[0] == i - 1 ? lineBefore[1] : -1);
  lineBefore[0] = end;
  lineBefore[1] = tallest;
  if (notes->chars[end].ch == 0x0D)
    h += DocFlow_SpaceAfter(notes, p, end + 1 < limit ? DocFlow_Paragraph(notes, end + 1) : -1);
  *height = h;
  return end;
}

// Height of a note's text laid out at the column width (its lines marked
// for the drawing), measured once (0 too) and kept in the note record.
double NoteHeight(DocReader* reader, DocNoteRecord* note, const DocSection* section, double width) {
  if (note->measured) return note->height;
  note->measured = 1;
  int32_t first = 0, limit = 0;
  DocStory* notes = DocNote_Text(reader->layout, note, &first, &limit);
  if (!notes || !notes->paras || notes->paraCount <= 0) return 0;
  CpsProp_CountNoteLayout(limit - first);
  double height = 0;
  int32_t lineBefore[2] = {-1, -1};
  for (int32_t i = first; i < limit;) {
    double h = 0;
    i = NoteLine(reader, notes, i, limit, section, width, true, lineBefore, &h) + 1;
    height += h;
  }
  note->height = height;
  return height;
}

// The lines of a measured note from `from` that fit in room: the character
// after the last one taken (from when none is) and their height. A cut
// inside a paragraph leaves two of its lines on each side, as LibreOffice
// cuts notes whatever the paragraph's widow control (a two-line note goes
// on whole). With atLeastOne the first line goes in any case: a note's line
// taller than the page still takes its place, so carrying ends.
int32_t TakeNoteLines(DocReader* reader, const DocNoteRecord* note, const DocSection* section, int32_t from,
                      double room, bool atLeastOne, double* taken) {
  *taken = 0;
  int32_t first = 0, limit = 0;
  DocStory* notes = DocNote_Text(reader->layout, note, &first, &limit);
  if (!notes || !notes->paras || notes->paraCount <= 0 || from >= limit) return limit;
  if (from < first) from = first;
  int32_t lineBefore[2] = {-1, -1};
  int32_t best = from, linesOfPara = 0, para = -1;
  double sum = 0;
  for (int32_t i = from; i < limit;) {
    double h = 0;
    const int32_t end = NoteLine(reader, notes, i, limit, section, 0, false, lineBefore, &h);
    const int32_t p = DocFlow_Paragraph(notes, i);
    linesOfPara = p == para ? linesOfPara + 1 : 1;
    para = p;
    if (sum + h > room + 0.001 && !(atLeastOne && best == from)) break;
    sum += h;
    bool cutHere = end + 1 >= limit || notes->chars[end].ch == 0x0D;
    if (!cutHere && linesOfPara >= 2) {
      // Two more lines of the paragraph at least must follow.
      int32_t next = end + 1;
      while (next + 1 < limit && !notes->chars[next].lineEnd) ++next;
      cutHere = notes->chars[next].ch != 0x0D && next + 1 < limit;
    }
    if (cutHere || (atLeastOne && best == from)) {
      best = end + 1;
      *taken = sum;
    }
    i = end + 1;
  }
  // The story's closing mark after the last note's text is no line to carry.
  if (best > from && limit - best <= 2) {
    bool marksOnly = true;
    for (int32_t k = best; k < limit; ++k) marksOnly = marksOnly && notes->chars[k].ch == 0x0D;
    if (marksOnly) best = limit;
  }
  return best;
}

// The page's bottom that notes of this height take, with their separator.
double NotesArea(double notes) { return notes > 0 ? notes + kDocNoteSeparatorSpace : 0; }

// Whether the keep-with-next chain before the current paragraph, the lines
// placed since (the chain's and the paragraph's) and the line fit in one
// column beside the page's notes: only then does the chain move with it.
bool ChainFits(const Pager& g, double line) {
  double chain = line;
  for (auto item = g.items.rbegin(); item != g.items.rend() && item->first >= g.chainStart; ++item)
    chain += item->height + item->after;
  return chain <= g.body - g.columnTop - NotesArea(g.notes) + 0.001;
}

// Notes referenced by the line first..last that the page does not hold
// yet, gathered into g.lineNotes once for the questions below.
double LineNotes(Pager& g, int32_t first, int32_t last, double width) {
  g.lineNotes.clear();
  double h = 0;
  for (int32_t k = first; k <= last; ++k) {
    DocCharRecord& c = g.story->chars[k];
    if (c.kind != kDocCharNoteReference || !DocChar_Extra(c).note) continue;
    h += NoteHeight(g.reader, DocChar_Extra(c).note, g.section, width);
    g.lineNotes.push_back({k, DocChar_Extra(c).note});
  }
  return h;
}

// Whether the line's notes hold an endnote: LibreOffice keeps such a line
// on its page and carries what does not fit of its notes on.
bool LineHasEndnote(const Pager& g) {
  for (const LineNote& n : g.lineNotes)
    if (n.note->story == kDocStoryEndnotes) return true;
  return false;
}

// Whether the line first..last, its foot at bottom, stays on the page
// with a footnote too tall for the rest of it: the line's notes before
// fit whole, and its last note, a footnote, keeps at least its first
// lines there (LibreOffice cuts it and carries the rest on).
bool FootnoteSplits(Pager& g, double bottom) {
  const double room = g.body - bottom - kDocNoteSeparatorSpace;
  double notes = g.notes;
  DocNoteRecord* cut = nullptr;
  for (const LineNote& n : g.lineNotes) {
    if (!(n.note->height > 0)) continue;
    if (cut) return false;
    if (notes + n.note->height <= room + 0.001) notes += n.note->height;
    else cut = n.note;
  }
  if (!cut || cut->story != kDocStoryFootnotes || !(room - notes > 0)) return false;
  double taken = 0;
  TakeNoteLines(g.reader, cut, g.section, 0, room - notes, false, &taken);
  return taken > 0;
}

DocNotePieces* NotePieces(DocLayout* layout) {
  if (!layout->notePieces) layout->notePieces = new DocNotePieces();
  return layout->notePieces;
}

// The notes of the line from first (g.lineNotes), whose foot is at bottom, under it:
// those that fit stay on the page; the first that does not keeps the lines
// that fit (none, maybe) and waits with the rest for the next page. A cut
// footnote's area then reaches the line (no more body fits); a cut
// endnote's part gives way to the lines after (ShrinkCut).
void PlaceLineNotes(Pager& g, int32_t first, double bottom) {
  DocPageRecord& page = g.layout->pages[g.count - 1];
  if (page.noteCut == 0) {
    g.cutLine = first;
    g.pendingBefore = g.pending.size();
    g.notesBefore = g.notes;
    g.cutFoot = bottom;
    g.feetBelowCut.clear();
  }
  const double room = g.body - bottom - kDocNoteSeparatorSpace;
  for (const LineNote& c : g.lineNotes) {
    const int32_t k = c.ref;
    if (!(c.note->height > 0)) continue;
    int32_t noteFirst = 0, noteLimit = 0;
    if (!DocNote_Text(g.layout, c.note, &noteFirst, &noteLimit)) continue;
    if (page.noteCut) {
      g.pending.push_back({c.note, noteFirst, k});
      continue;
    }
    if (g.notes + c.note->height <= room + 0.001) {
      g.notes += c.note->height;
      continue;
    }
    double taken = 0;
    const int32_t cut =
        TakeNoteLines(g.reader, c.note, g.section, noteFirst, room - g.notes, false, &taken);
    page.noteCut = k + 1;
    page.noteCutChar = cut;
    page.noteCutHeight = taken;
    g.softCut = c.note->story == kDocStoryEndnotes;
    g.notesWhole = g.notes;
    g.notes += taken;
    g.cutPending = -1;
    if (cut < noteLimit) {
      g.cutPending = static_cast<int64_t>(g.pending.size());
      g.pending.push_back({c.note, cut, k});
    }
  }
  // A cut footnote closes the page's body.
  if (page.noteCut && !g.softCut) g.notes = std::fmax(g.notes, room);
}

// A line placed below a cut endnote's line, its foot at bottom: the part
// of the note the page keeps shrinks to the room left, and what it gives
// up waits with the rest.
// widen: the lines below it moved, so the part may grow again (never past
// what its own line left).
void ShrinkCut(Pager& g, double bottom, bool widen = false) {
  DocPageRecord& page = g.layout->pages[g.count - 1];
  const int32_t ref = page.noteCut - 1;
  DocNoteRecord* note = ref >= 0 && ref < g.story->charCount ? DocChar_Extra(g.story->chars[ref]).note : nullptr;
  int32_t noteFirst = 0, noteLimit = 0;
  if (!note || !DocNote_Text(g.layout, note, &noteFirst, &noteLimit)) return;
  const double room = g.body - bottom - kDocNoteSeparatorSpace - g.notesWhole;
  if (!widen && page.noteCutHeight <= room + 0.001) return;
  double taken = 0;
  const int32_t cut = TakeNoteLines(g.reader, note, g.section, noteFirst, room, false, &taken);
  page.noteCutChar = cut;
  page.noteCutHeight = taken;
  g.notes = g.notesWhole + taken;
  if (cut >= noteLimit) {
    if (widen && g.cutPending >= 0 && g.cutPending < static_cast<int64_t>(g.pending.size()))
      g.pending.erase(g.pending.begin() + static_cast<std::ptrdiff_t>(g.cutPending));
    if (widen) g.cutPending = -1;
    return;
  }
  if (g.cutPending >= 0 && g.cutPending < static_cast<int64_t>(g.pending.size())) {
    g.pending[static_cast<size_t>(g.cutPending)].first = cut;
  } else {
    const size_t at = std::min(g.pendingBefore, g.pending.size());
    g.pending.insert(g.pending.begin() + static_cast<std::ptrdiff_t>(at), Pager::Carry{note, cut, ref});
    g.cutPending = static_cast<int64_t>(at);
  }
}

// A move of the line that cut the page's notes (or of lines before it)
// takes the cut back: the line's notes go with it. A move of lines below
// it takes back the notes they sent on and the room they took from the
// cut part; the next page places those notes from the lines again.
void UndoNoteCut(Pager& g, int32_t from) {
  if (g.count < 1) return;
  DocPageRecord& page = g.layout->pages[g.count - 1];
  if (page.noteCut == 0) return;
  if (from > g.cutLine) {
    const size_t before = std::min(g.pendingBefore, g.pending.size());
    const auto sent = [from](const Pager::Carry& c) { return c.ref >= from; };
    g.pending.erase(std::remove_if(g.pending.begin() + static_cast<std::ptrdiff_t>(before), g.pending.end(), sent),
                    g.pending.end());
    if (g.cutPending >= static_cast<int64_t>(g.pending.size())) g.cutPending = -1;
    bool moved = false;
    while (!g.feetBelowCut.empty() && g.feetBelowCut.back().first >= from) {
      g.feetBelowCut.pop_back();
      moved = true;
    }
    if (moved && g.softCut) ShrinkCut(g, g.feetBelowCut.empty() ? g.cutFoot : g.feetBelowCut.back().second, true);
    return;
  }
  page.noteCut = page.noteCutChar = 0;
  page.noteCutHeight = 0;
  if (g.pending.size() > g.pendingBefore) g.pending.resize(g.pendingBefore);
  g.notes = g.notesBefore;
  g.ClearNoteCut();
}

// What waits of the notes at the foot of a new page, before its own: the
// lines that fit, the first line in any case (so that carrying ends);
// a page they fill takes no body.
void PlaceCarried(Pager& g) {
  g.notesFull = false;
  if (g.pending.empty()) return;
  std::vector<DocNotePiece>& pieces = NotePieces(g.layout)->pieces;
  const double room = g.body - kDocNoteSeparatorSpace;
  size_t k = 0;
  for (; k < g.pending.size(); ++k) {
    const Pager::Carry c = g.pending[k];
    int32_t noteFirst = 0, noteLimit = 0;
    if (!DocNote_Text(g.layout, c.note, &noteFirst, &noteLimit) || c.first >= noteLimit) continue;
    double taken = 0;
    const int32_t upTo =
        TakeNoteLines(g.reader, c.note, g.section, c.first, room - g.notes, g.notes == 0, &taken);
    if (upTo > c.first) {
      pieces.push_back({g.count, c.note, c.first, upTo, taken});
      g.notes += taken;
    }
    if (upTo < noteLimit) {
      g.pending.erase(g.pending.begin(), g.pending.begin() + static_cast<std::ptrdiff_t>(k));
      g.pending[0].first = upTo;
      g.notesFull = true;
      g.notes = std::fmax(g.notes, room);
      return;
    }
  }
  g.pending.clear();
}

// Pagination stopped before the page: what waits for it is kept as it is.
void KeepCarried(Pager& g) {
  if (g.pending.empty()) return;
  std::vector<DocNotePiece>& pieces = NotePieces(g.layout)->pieces;
  for (const Pager::Carry& c : g.pending) pieces.push_back({g.count, c.note, c.first, -1, 0});
  g.pending.clear();
}

// A resumed page takes back what waited for it; pieces of it and of later
// pages are laid out again.
void ResumeCarried(Pager& g) {
  g.pending.clear();
  if (!g.layout->notePieces) return;
  std::vector<DocNotePiece>& pieces = g.layout->notePieces->pieces;
  size_t kept = 0;
  for (const DocNotePiece& piece : pieces) {
    if (piece.page == g.count && piece.limit < 0) g.pending.push_back({piece.note, piece.first});
    else if (piece.page < g.count) pieces[kept++] = piece;
  }
  pieces.resize(kept);
}

double ColumnWidth(const DocSection* s, int32_t column) {
  int32_t w = column >= 0 && column < kDocMaxSectionColumns ? s->columnWidths[column] : 0;
  if (w <= 0) w = s->pageWidth - s->leftMargin - s->rightMargin;
  return w > 0 ? w : 1440;
}

uint8_t* Traded(Pager& g) { return &g.traded[static_cast<size_t>(g.section - g.layout->sections)]; }

// The page's margins, traded first where the section mirrors them.
void Margins(Pager& g, int32_t firstOfSection) {
  CpsProp_MirrorMarginsFor(g.section, g.count, Traded(g));
  double top = 0, bottom = 0;
  CpsProp_BodyMargins(g.reader, g.section, &top, &bottom, firstOfSection, g.count == 1 ? 1 : 0, g.count);
  g.top = top;
  g.body = g.section->pageHeight / kDocTwipsPerPixel - top - bottom;
  if (!(g.body > 1)) g.body = 1;
}

void SetNumbering(Pager& g) {
  DocSection* s = g.section;
  const DocSection* previous = g.sectionIndex > 0 ? &g.layout->sections[g.sectionIndex - 1] : nullptr;
  if (s->restartNumbering || !previous) {
    s->numberingBasePage = s->firstPageIndex > 0 ? s->firstPageIndex : g.count > 0 ? g.count : 1;
    const uint16_t start = static_cast<uint16_t>(s->startNumber);
    s->numberAtBase = static_cast<int16_t>(s->restartNumbering ? (start ? start : s->secondaryStart) : 1);
  } else {
    s->numberingBasePage = previous->numberingBasePage;
    s->numberAtBase = previous->numberAtBase;
  }
}

void ResetColumn(Pager& g) {
  g.firstInColumn = true;
  g.columnNotes = g.notes;
  g.columnRewindable = true;
  g.linesHere = 0;
  g.lineBefore = g.lastLineStart = -1;
  g.chainStart = -1;
}

// The areas of the page's header objects that the body wraps around, on a
// page holding no areas yet.
int32_t HeaderAreas(Pager& g, int32_t firstOfSection) {
  if (!g.section->storiesRead) return VK_SUCCESS;
  const int32_t slot = CpsProp_MarginalSlot(g.section, firstOfSection, g.count == 1 ? 1 : 0, g.count, true);
  const double available = ColumnWidth(g.section, 0) / kDocTwipsPerFineUnit;
  const int32_t before = g.reader->exclusionCount;
  if (before == 0) {
    for (const Pager::HeaderAreaSet& set : g.headerAreas) {
      if (set.section != g.section || set.slot != slot || set.traded != *Traded(g) ||
          set.top != g.top || set.available != available)
        continue;
      for (const DocExclusion& area : set.areas) {
        const int32_t status = CpsProp_AppendExclusion(g.reader, &area);
        if (status != VK_SUCCESS) return status;
      }
      return VK_SUCCESS;
    }
  }
  const int32_t status = CpsProp_AddMarginalAreas(g.reader, g.section, &g.section->marginals[slot].story, g.top,
                                                  available);
  if (status != VK_SUCCESS || before != 0) return status;
  // A few sets per section; a file that keeps changing them starts over.
  if (g.headerAreas.size() >= 16) g.headerAreas.clear();
  g.headerAreas.push_back({g.section, slot, *Traded(g), g.top, available,
                           std::vector<DocExclusion>(g.reader->exclusions, g.reader->exclusions + g.reader->exclusionCount)});
  return VK_SUCCESS;
}

// A page the next section takes over while empty: the header it now shows
// wraps the body, not the previous section's.
int32_t SectionHeaderAreas(Pager& g, int32_t firstOfSection) {
  CpsProp_KeepExclusions(g.reader, [](const DocExclusion& a) { return a.anchor >= 0; });
  return HeaderAreas(g, firstOfSection);
}

// The stored margins back in every section however the pagination ends:
// the page drawing and the builder road read them.
struct StoredMargins {
  DocLayout* layout;
  std::vector<uint8_t>& traded;
  ~StoredMargins() { CpsProp_RestoreStoredMargins(layout, traded.data()); }
};

// A new page at first; sets stopped when the wanted page is complete.
int32_t NewPage(Pager& g, int32_t first, int32_t firstOfSection) {
  // Before the stop checks: a run that stops here and resumes places the
  // moved lines' shapes from what a straight run does.
  CpsProp_RestoreShapesFrom(g.reader, g.story, first);
  if (g.count > 0) g.layout->pages[g.count - 1].lastChar = first - 1;
  if (g.count >= kMaxPages) {
    g.stopped = true;
    return VK_SUCCESS;
  }
  int32_t count = g.count;
  int32_t status = CpsProp_AddPageRecord(g.reader, g.layout, &count, first, g.section, g.story);
  if (status != VK_SUCCESS) return status;
  g.count = count;
  // Pages meet exactly: the previous one ends before this one begins.
  if (g.count > 1) g.layout->pages[g.count - 2].lastChar = first - 1;
  DocPageRecord& page = g.layout->pages[g.count - 1];
  page.firstChar = first;
  page.lastChar = first - 1;
  page.paragraph = DocFlow_Paragraph(g.story, first < g.story->charCount ? first : g.story->charCount - 1) + 1;
  page.sectionNumber = g.sectionIndex + 1;
  page.chunk = 1;
  page.firstOfSection = firstOfSection;
  if (!g.layout->allPages && g.count >= g.target + 1) {
    KeepCarried(g);
    g.stopped = true;
    return VK_SUCCESS;
  }
  Margins(g, firstOfSection);
  g.notes = 0;
  g.ClearNoteCut();
  PlaceCarried(g);
  g.columnFirst = first;
  g.y = g.columnTop = 0;
  g.column = 0;
  DocSection_SelectColumn(g.section, 0);
  CpsProp_FreeExclusions(g.reader);
  if ((status = HeaderAreas(g, firstOfSection)) != VK_SUCCESS) return status;
  ResetColumn(g);
  ResetItems(g);
  MarkSectionStart(g, first);
  return VK_SUCCESS;
}

// The next column from next on, or a new page. Areas of shapes anchored in
// lines moved there are placed again from it, unless keepShapes (a
// balanced section laid out again keeps them where its first column put
// them).
int32_t NextColumn(Pager& g, int32_t next, bool keepShapes = false) {
  if (next > 0) g.story->chars[next - 1].columnEnd = 1;
  if (g.column + 1 < g.section->columnCount && g.column + 1 < kDocMaxSectionColumns) {
    // Areas dropped or placed again here could not be brought back for the
    // section's lines to be laid out again.
    if (!keepShapes && g.reader->exclusionCount > 0) g.start.relayable = false;
    const double held = !g.items.empty() && g.items.back().last == next - 1 ? g.items.back().after : 0;
    if (g.bottoms.size() < static_cast<size_t>(kDocMaxSectionColumns)) g.bottoms.push_back(g.y - held);
    ++g.column;
    const double before = g.section->columnOffset;
    DocSection_SelectColumn(g.section, g.column);
    const double edge = g.section->leftMargin + g.section->columnOffset;
    CpsProp_AreasToColumn(g.reader, g.story, before - g.section->columnOffset, edge,
                          edge + ColumnWidth(g.section, g.column), keepShapes ? -1 : next);
    g.y = g.columnTop;
    g.columnFirst = next;
    ResetColumn(g);
    return VK_SUCCESS;
  }
  return NewPage(g, next, 0);
}

// 1 when the story's table rows carry their layouts (cells laid out by the row layout).
bool RowsLaidOut(const DocStory* s) {
  if (s->noRowStarts) return false;
  for (int32_t k = 0; k < s->charCount; ++k)
    if (s->chars[k].rowStart) return s->chars[k].rowLayouts != nullptr;
  return false;
}

void ClearMarks(DocStory* s, int32_t from, int32_t to, bool rows) {
  // Lines inside laid-out table cells belong to their row layouts and stay
  // (a row's first character and a continuation's are cell lines too).
  for (int32_t k = from < 0 ? 0 : from; k <= to && k < s->charCount; ++k) {
    DocCharRecord& c = s->chars[k];
    // Written only when set: a long story's records stay clean in the cache.
    if (c.lineEnd && !(c.tableDepth && rows)) c.lineEnd = 0;
    if (c.columnEnd) c.columnEnd = 0;
  }
}

// Whether a top-and-bottom shape anchored in the line first to last has an
// area reaching below the body's foot (body heights).
bool OwnSpanPastFoot(const DocReader* reader, int32_t first, int32_t last, double foot) {
  for (int32_t e = 0; reader && reader->exclusions && e < reader->exclusionCount; ++e) {
    const DocExclusion& a = reader->exclusions[e];
    if (a.fromShape && a.span && a.anchor >= first && a.anchor <= last && a.top + a.height > foot + 0.001)
      return true;
  }
  return false;
}

// Whether a shape anchored in the line first to last has an area on the
// page, every such area ending left of the section's second column (a shape
// over both would push the line on page after page).
bool OwnAreaBeforeSecondColumn(const DocReader* reader, const DocSection* s, int32_t first, int32_t last) {
  const double second = static_cast<double>(s->columnWidths[0]) + s->columnSpacings[0];
  bool found = false;
  for (int32_t e = 0; reader && reader->exclusions && e < reader->exclusionCount; ++e) {
    const DocExclusion& a = reader->exclusions[e];
    if (!a.fromShape || a.anchor < first || a.anchor > last) continue;
    const bool before = a.span ? a.spanRight <= s->leftMargin + second
                               : a.left + a.width <= second / kDocTwipsPerFineUnit + 0.001;
    if (!before) return false;
    found = true;
  }
  return found;
}

// Whether the shape (or line) by already restarted this page's column; the
// list starts afresh on each page.
bool RestartedThisPage(Pager& g, int32_t by) {
  if (g.restartedPage != g.count) {
    g.restartedPage = g.count;
    g.restartedBy.clear();
  }
  return std::find(g.restartedBy.begin(), g.restartedBy.end(), by) != g.restartedBy.end();
}

// The column is laid out again from its first line; returns where to resume.
int32_t RewindColumn(Pager& g, DocStory* story, int32_t cur, bool rows) {
  ClearMarks(story, g.columnFirst, cur - 1, rows);
  DropItems(g, g.columnFirst);
  UndoNoteCut(g, g.columnFirst);
  cur = g.columnFirst;
  g.y = g.columnTop;
  g.notes = g.columnNotes;
  ResetColumn(g);
  g.para = -1;
  g.previousPara = cur > 0 ? DocFlow_Paragraph(story, cur - 1) : -1;
  return cur;
}

// The next hard break (page, section or column break) in [from, limit), else limit.
int32_t NextBreak(const DocStory* s, int32_t from, int32_t limit) {
  if (s->noHardBreaks) return limit;
  for (int32_t k = from; k < limit; ++k)
    if (s->chars[k].kind == kDocCharPageBreak || s->chars[k].kind == kDocCharColumnBreak) return k;
  return limit;
}

// The height of the repeated header row that heads the row at cur on a
// new column (0 when its table repeats none).
double HeaderRowHeight(const Pager& g, int32_t cur) {
  const DocCharRecord& head = g.story->chars[cur];
  if (!head.rowStart || !head.rowLayouts || !head.rowLayouts[0].headerRow) return 0;
  const int32_t h0 = head.rowLayouts[0].headerFirstChar;
  if (h0 >= 0 && h0 < cur && g.story->chars[h0].rowLayouts) return DocFlow_RowHeight(&g.story->chars[h0].rowLayouts[0]);
  return 0;
}

// A repeated header row takes its place at the top of the new column first.
void ReserveHeaderRow(Pager& g, int32_t cur) { g.y += HeaderRowHeight(g, cur); }

// Rows that may split: not of exact height, not held open by an at-least
// height above their content, and allowed by the row, or too tall for any
// column (under its repeated header row): kept whole, such a row lost its
// lines past the column's foot; LibreOffice splits it where it begins.
bool RowMaySplit(const Pager& g, const DocTableRowLayout& row, int32_t cur, double height) {
  if (row.specifiedHeight < 0 || row.cellCount <= 0) return false;
  if (row.vPosition != 0 || row.hPosition != 0) return false;
  if (row.specifiedHeight > 0 && row.specifiedHeight >= row.computedHeightFine) return false;
  return row.maySplit || height > g.body - g.columnTop - HeaderRowHeight(g, cur) + 0.001;
}

// A positioned table at first: its rows stand one under another at the
// table's place and take no height in the flow; the lines after it on the
// page flow around its area (its distances from the text around it). The
// last character of its last row.
int32_t PlaceFloatingTable(Pager& g, int32_t first, int32_t n, int32_t* lastOut) {
  const DocTableRowLayout& head = g.story->chars[first].rowLayouts[0];
  double height = 0;
  int32_t last = first;
  for (int32_t k = first; k < n;) {
    const DocCharRecord& c = g.story->chars[k];
    if (!c.rowStart || !c.rowLayouts || c.rowLayoutCount < 1 || !DocTable_IsFloating(&c.rowLayouts[0])) break;
    last = std::max(DocFlow_RowLastOnPage(g.story, k), k);
    g.story->chars[last].lineEnd = 1;
    height += DocFlow_RowHeight(&c.rowLayouts[0]);
    k = last + 1;
  }
  *lastOut = last;
  double width = head.rowWidth;
  if (!(width > 0)) {
    width = 0;
    for (int32_t j = 0; j < DocTableRow_CellCount(&head); ++j) width += std::fmax(head.cells[j].width, 0.0);
  }
  // Listed already when the column is laid out again around it; a page of a
  // hostile file holds a bounded number of areas, each of a finite size.
  if (CpsProp_AreaListed(g.reader, first)) width = -1;
  if (g.reader->exclusionCount >= kMaxTableAreas || !std::isfinite(width) || !std::isfinite(height)) width = -1;
  height = std::fmin(std::fmax(height, 0.0), 1e6);
  width = std::fmin(width, 1e7);
  const int32_t before = g.reader->exclusionCount;
  const int32_t status = width < 0 ? VK_SUCCESS
                                   : CpsProp_AddTableExclusion(g.reader, g.section, g.story, first,
                                                               width / kDocTwipsPerFineUnit, height,
                                                               -g.section->columnOffset / kDocTwipsPerFineUnit, g.top);
  if (status != VK_SUCCESS) return status;
  // Across, the area stands from the column's left edge (the lines' own
  // origin). Down, anchored to the text (or the margin, as the drawing
  // places it) it stands from the flow's place; anchored to the page, from
  // the page's top.
  if (g.reader->exclusionCount > before) {
    DocExclusion& area = g.reader->exclusions[g.reader->exclusionCount - 1];
    const double down = head.vAnchor == 0 || head.vAnchor == 2 ? g.y : head.vAnchor == 3 ? -g.top : 0;
    area.top += down;
    area.top2 += down;
  }
  AddItem(g, first, last, 0);
  g.columnRewindable = g.start.relayable = false;
  g.chainStart = -1;
  g.previousPara = DocFlow_Paragraph(g.story, last);
  g.para = -1;
  return VK_SUCCESS;
}

// Splits the row at cur at the column's bottom: the last character this
// column keeps (the continuation record then starts after it), cur - 1 when
// the row moves whole, or a negative status.
// The context the table splitting measures rows in, at the layout's dpi.
DocPageContext RowContext(const Pager& g) {
  DocPageContext context{};
  context.layout = g.layout;
  context.unitMode = kDocFineUnitMode;
  context.fineDivisor = kDocTwipsPerFineUnit;
  context.twipsPerPixel = kDocTwipsPerPixel;
  context.dpi = context.layoutResolution = context.outputResolution = kDocLayoutDpi;
  context.section = g.section;
  context.reader = g.reader;
  context.status = g.reader->status;
  return context;
}

int32_t SplitRow(Pager& g, int32_t cur, int32_t n) {
  const DocTableRowLayout& row = g.story->chars[cur].rowLayouts[0];
  const double topBorder = DocFlow_RowTopBorder(row);
  const double bottomBorder = DocFlow_RowBottomBorder(row);
  // The cells' text starts below the row's top margin and ends above its bottom one.
  const double top = g.y + topBorder + (row.cellMargins[1] + row.cellSpacing[1]) / kDocTwipsPerPixel;
  const double bottom = g.body - NotesArea(g.notes) - bottomBorder -
                        (row.cellMargins[3] + row.cellSpacing[3]) / kDocTwipsPerPixel;
  DocPageContext context = RowContext(g);
  // Only a row at the column's top keeps a first line taller than the column.
  context.topLimit = g.firstInColumn ? top : -1e9;
  return DocTable_LayoutRows(&context, g.story, cur, n, 1, bottom, top);
}

// A row placed whole: a cut an earlier pagination left on its merges goes,
// its carried lines too unless it opens the column (the cut above set them).
void ClearMergeCuts(DocTableRowLayout& row, bool opensColumn) {
  for (int32_t j = 0; j < DocTableRow_CellCount(&row); ++j) {
    DocTableCellLayout& c = row.cells[j];
    c.drawEnd = 0;
    c.drawHeight = 0;
    if (!opensColumn) c.carryFirst = c.carryEnd = 0;
  }
}

// Rows walked up or down one vertical merge at the most: a hostile merge
// over every row of a long table costs each column break this much.
constexpr int32_t kMaxMergeWalk = 4096;

DocTableRowLayout* TopRecord(DocStory* story, int32_t at) {
  if (at < 0 || at >= story->charCount) return nullptr;
  DocCharRecord& c = story->chars[at];
  return c.rowStart && c.rowLayouts && c.rowLayoutCount >= 1 ? &c.rowLayouts[0] : nullptr;
}

// The cell of row standing at the column edge boundary (the merge's cell),
// the one at index j first; -1 when none.
int32_t MergeCellAt(const DocTableRowLayout& row, int32_t boundary, int32_t j) {
  const int32_t n = DocTableRow_CellCount(&row);
  if (j < n && row.cells[j].columnLeft.firstBoundary == boundary) return j;
  for (int32_t k = 0; k < n; ++k)
    if (row.cells[k].columnLeft.firstBoundary == boundary) return k;
  return -1;
}

bool ContinuesMerge(const DocTableCellLayout& c) {
  return c.verticalMerge == kDocMergeContinues || c.verticalMerge == kDocMergeEnds;
}

// The text cell of the vertical merge at the column edge boundary (cell j
// of its rows first) that the row at `at` takes part in, walking up: its
// first cell, or its part carried to the column it stands in; null when
// none, or for turned text (laid out along the whole merge). Adds to *room
// the height of the rows walked, the text cell's margins taken off, and
// gives their height in *part.
DocTableCellLayout* MergeText(DocStory* story, int32_t at, int32_t boundary, int32_t j, double* room,
                              double* part = nullptr) {
  double walked = 0;
  for (int32_t steps = 0; steps < kMaxMergeWalk; ++steps) {
    DocTableRowLayout* row = TopRecord(story, at);
    const int32_t k = row ? MergeCellAt(*row, boundary, j) : -1;
    if (k < 0) return nullptr;
    walked += DocFlow_RowHeight(row);
    DocTableCellLayout& c = row->cells[k];
    if (c.carryEnd > c.carryFirst || c.verticalMerge == kDocMergeStarts) {
      const int32_t flow = DocTable_TextFlow(c.flags);
      if (flow == 1 || flow == 3) return nullptr;
      *room += walked - (row->cellMargins[1] + row->cellMargins[3]) / kDocTwipsPerPixel;
      if (part) *part = walked;
      return &c;
    }
    if (!ContinuesMerge(c) || row->firstRow || row->previousRow >= at || row->previousRow < 0) return nullptr;
    at = row->previousRow;
  }
  return nullptr;
}

// Whether the row at cur, which a vertical merge ending in it makes taller
// than the room left in the column, keeps more of the merge's lines here
// when it fills that room (its own cells fitting).
bool MergeFillsRoom(Pager& g, int32_t cur, double room) {
  DocTableRowLayout* row = TopRecord(g.story, cur);
  if (!row || row->firstRow || row->previousRow < 0 || row->previousRow >= cur) return false;
  DocPageContext context = RowContext(g);
  for (int32_t j = 0; j < DocTableRow_CellCount(row); ++j) {
    // Only the merge's last row grows by its text; a row it runs on over
    // moves whole, as LibreOffice moves it.
    const DocTableCellLayout& cell = row->cells[j];
    if (cell.verticalMerge != kDocMergeEnds) continue;
    double above = 0;
    DocTableCellLayout* text = MergeText(g.story, row->previousRow, cell.columnLeft.firstBoundary, j, &above);
    if (!text) continue;
    const bool carried = text->carryEnd > text->carryFirst;
    const int32_t first = carried ? text->carryFirst : text->firstChar;
    const int32_t end = carried ? text->carryEnd : text->endChar;
    const int32_t without = DocTable_FitMergeLines(&context, g.story, first, end, carried, above);
    if (without < end && DocTable_FitMergeLines(&context, g.story, first, end, carried, above + room) > without)
      return true;
  }
  return false;
}

// The continuation of a row split where a merge ending in it filled the
// column (at `next`) is as tall as the merge's carried lines: the lines kept
// above stop short of the cut.
void FitCarriedRow(Pager& g, int32_t next) {
  DocTableRowLayout* row = TopRecord(g.story, next);
  if (!row) return;
  DocPageContext context = RowContext(g);
  const double margins = (row->cellMargins[1] + row->cellMargins[3]) / kDocTwipsPerPixel;
  for (int32_t j = 0; j < DocTableRow_CellCount(row); ++j) {
    DocTableCellLayout& c = row->cells[j];
    if (c.carryEnd <= c.carryFirst || c.verticalMerge != kDocMergeEnds) continue;
    double lines = 0;
    DocTable_FitMergeLines(&context, g.story, c.carryFirst, c.carryEnd, true, 1e12, &lines);
    const double need = lines + margins;
    if (std::isfinite(need) && need > row->computedHeight) row->computedHeight = row->computedHeightFine = need;
  }
  // The carried lines' room is the row's (the merge ends in it).
  for (int32_t j = 0; j < DocTableRow_CellCount(row); ++j) {
    DocTableCellLayout& c = row->cells[j];
    if (c.carryEnd > c.carryFirst && c.verticalMerge == kDocMergeEnds) c.carryHeight = DocFlow_RowHeight(row);
  }
}

// A vertical merge cut at the column's foot: its text cell keeps the lines
// that fit whole in the merge's part above (rows up to the one at `above`),
// and the merge's first row in the next column (at `next`) draws the rest,
// as LibreOffice carries them (without it the lines stayed above, the last
// one cut at the foot, and the merge's part below stood empty).
void CarryMergedText(Pager& g, int32_t above, int32_t next) {
  DocStory* story = g.story;
  DocTableRowLayout* opening = TopRecord(story, next);
  if (!opening || !TopRecord(story, above)) return;
  DocPageContext context = RowContext(g);
  const int32_t n = DocTableRow_CellCount(opening);
  for (int32_t j = 0; j < n; ++j) {
    DocTableCellLayout& cell = opening->cells[j];
    cell.carryFirst = cell.carryEnd = 0;
    if (!ContinuesMerge(cell)) continue;
    const int32_t boundary = cell.columnLeft.firstBoundary;
    double room = 0, part = 0;
    DocTableCellLayout* text = MergeText(story, above, boundary, j, &room, &part);
    if (!text) continue;
    const bool carried = text->carryEnd > text->carryFirst;
    const int32_t first = carried ? text->carryFirst : text->firstChar;
    const int32_t end = carried ? text->carryEnd : text->endChar;
    // Carried lines in the merge's last row alone, opening the column, can
    // grow no taller: a first line taller than the column stays here (drawn
    // cut at the foot) and the lines after it go on, else it was carried
    // page after page and never drawn. Over rows above the last it goes on,
    // as LibreOffice carries it to that row.
    const bool lastPart = carried && text->verticalMerge == kDocMergeEnds;
    const int32_t rest = DocTable_FitMergeLines(&context, story, first, end, carried, room, nullptr, lastPart);
    text->drawEnd = rest < end ? rest : 0;
    text->drawHeight = rest < end ? part : 0;
    if (rest >= end) continue;
    // The rest of the merge below: its rows from here to its last.
    double below = 0;
    int32_t at = next;
    DocTableRowLayout* foot = nullptr;
    for (int32_t steps = 0; steps < kMaxMergeWalk; ++steps) {
      DocTableRowLayout* row = TopRecord(story, at);
      const int32_t k = row ? MergeCellAt(*row, boundary, j) : -1;
      if (k < 0 || !ContinuesMerge(row->cells[k])) break;
      below += DocFlow_RowHeight(row);
      if (row->cells[k].verticalMerge == kDocMergeEnds) foot = row;
      if (row->cells[k].verticalMerge == kDocMergeEnds || row->lastRow || row->lastChar < at) break;
      at = row->lastChar + 1;
    }
    // Carried lines taller than the merge's rows below the cut grow its last
    // row (of no exact height) until they fit, as LibreOffice grows it: else
    // the lines past the merge's foot were lost.
    if (foot && foot != opening && foot->specifiedHeight >= 0) {
      double lines = 0;
      DocTable_FitMergeLines(&context, story, rest, end, true, 1e12, &lines);
      const double need = lines + (opening->cellMargins[1] + opening->cellMargins[3]) / kDocTwipsPerPixel - below;
      if (std::isfinite(need) && need > 0) {
        foot->computedHeight += need;
        foot->computedHeightFine = std::max(foot->computedHeightFine, foot->computedHeight);
        below += need;
      }
    }
    cell.carryFirst = rest;
    cell.carryEnd = end;
    cell.carryHeight = below;
  }
}

// The lowest column height below `limit` that n lines fit in over `count`
// columns, each column taking lines while they fit (heightAt(k, opens): a
// line's height, opening a column or below another; after(k): the space
// after it, kept below it when another line follows in its column); *ends
// the lines closing a column but the last. `limit` when none is lower.
template <typename Height, typename After>
double LowestFit(size_t n, int32_t count, double limit, const Height& heightAt, const After& after,
                 std::vector<size_t>* ends) {
  double total = 0;
  for (size_t k = 0; k < n; ++k) total += heightAt(k, k == 0) + (k + 1 < n ? after(k) : 0);
  double h = total / count * 0.5;
  // Each round raises the height to the least that changes a column's end,
  // so at most one round a line (and a few over) is taken.
  for (size_t round = 0; round < 2 * n + 8 && h < limit - 0.5; ++round) {
    ends->clear();
    int32_t column = 0;
    double height = 0, deepest = 0, raise = limit;
    bool opens = true, fits = true;
    for (size_t k = 0; k < n && fits; ++k) {
      const double below = height + heightAt(k, opens);
      if (!opens && below > h + 0.5) {
        raise = std::fmin(raise, below);
        if (column + 1 >= count) {
          fits = false;
          break;
        }
        ends->push_back(k - 1);
        deepest = std::fmax(deepest, height - after(k - 1));
        ++column;
        height = heightAt(k, true);
      } else {
        height = below;
      }
      opens = false;
      if (height > h + 0.5) {
        // A line taller than the height alone in its column.
        raise = std::fmin(raise, height);
        fits = false;
        break;
      }
      height += k + 1 < n ? after(k) : 0;
    }
    if (fits) return std::fmax(deepest, height);
    if (!(raise > h)) break;
    h = raise;
  }
  ends->clear();
  return limit;
}

// A multi-column section that a continuous section follows ends with its
// columns balanced: the lines it placed on this page are dealt out again so
// that each column but the last is filled up to the same height, a column
// ending with the line that reaches it. The next section starts below the
// tallest column, not counting the space after of the paragraph that column
// ends with, and then the section's last paragraph's space after, as
// LibreOffice places it (justsect.doc). Shapes anchored in lines dealt to another column stay
// where the filled columns put them, as LibreOffice keeps them
// (balcols.doc).
// dealtAgain: the lines are laid out as a deal before ended the columns;
// the columns it dealt over are dealt over again.
void BalanceColumns(Pager& g, bool dealtAgain) {
  int32_t count = std::min(g.section->columnCount, kDocMaxSectionColumns);
  // An area reaching from above the section's top past the body's bottom
  // takes a column's place: the lines are dealt out over one column fewer
  // for each such area.
  if (g.column > 0 && !dealtAgain) {
    const double top = g.sectionPage == g.count ? g.sectionTop : 0;
    for (int32_t k = 0; k < g.reader->exclusionCount && count > 1; ++k) {
      const DocExclusion& area = g.reader->exclusions[k];
      if (area.top <= top && area.top + area.height - top > g.body) --count;
    }
  }
  // The space after the section's last paragraph lies in the last column.
  const double trailing = g.items.empty() ? 0 : g.items.back().after;
  if (count < 2 || g.items.empty() || g.columnBreak) {
    g.y = std::fmax(g.y, DeepestBare(g) + trailing);
    return;
  }
  for (const Pager::Item& item : g.items) g.story->chars[item.last].columnEnd = 0;
  // Each line measured as drawn where the balancing puts it: without its
  // lead when it opens a column, with it below another line; a paragraph's
  // space before as it takes it there. The section's first line keeps the
  // space it took: that lies above the columns, already in their top.
  const auto heightAt = [&g](size_t k, bool opens) {
    const Pager::Item& item = g.items[k];
    const bool inTop = k == 0 && item.first == g.sectionFirst && g.sectionPage == g.count;
    const double before = inTop ? 0 : k == 0 ? item.beforeTaken : opens ? item.beforeAtTop : item.beforeBelow;
    return item.height - item.beforeTaken - (item.leadTaken ? item.lead : 0) + (opens ? 0 : item.lead) + before;
  };
  double total = -trailing;
  for (size_t k = 0; k < g.items.size(); ++k) total += heightAt(k, k == 0) + g.items[k].after;
  const double target = total / count;
  int32_t column = 0;
  double height = 0, tallest = 0;
  bool opens = true;
  for (size_t k = 0; k + 1 < g.items.size(); ++k) {
    // A later column stops short of the tallest one closed before it: the
    // line that would pass it opens the next column, as LibreOffice deals
    // them (colchange.doc: 14 lines beside a heading and 13).
    if (!opens && column > 0 && column + 1 < count && height + heightAt(k, false) > tallest + 0.5) {
      g.story->chars[g.items[k - 1].last].columnEnd = 1;
      ++column;
      height = 0;
      opens = true;
    }
    height += heightAt(k, opens);
    opens = false;
    if (height >= target - 0.5 && column + 1 < count) {
      g.story->chars[g.items[k].last].columnEnd = 1;
      tallest = std::fmax(tallest, height);
      ++column;
      height = 0;
      opens = true;
      continue;
    }
    height += g.items[k].after;
  }
  tallest = std::fmax(tallest, height + heightAt(g.items.size() - 1, opens));
  // LibreOffice balances to the lowest height all the lines fit in, each
  // column filled up to it: when that is no higher than the deal's deepest
  // column (the first column past the mean, the last short; or a later
  // column the deepest, which the first could have filled), its ends stand.
  std::vector<size_t> ends;
  const double lowest = LowestFit(g.items.size(), count, tallest + 1, heightAt,
                                  [&g](size_t k) { return g.items[k].after; }, &ends);
  if (!ends.empty() && lowest < tallest + 0.5) {
    for (const Pager::Item& item : g.items) g.story->chars[item.last].columnEnd = 0;
    for (const size_t k : ends) g.story->chars[g.items[k].last].columnEnd = 1;
    tallest = lowest;
  }
  g.y = g.columnTop + tallest + trailing;
}

// Rounds of laying a balanced section out again at one section end.
constexpr int32_t kMaxBalanceRounds = 6;

// The characters that end a column among the section's lines on the page.
std::vector<int32_t> ColumnEnds(const Pager& g) {
  std::vector<int32_t> ends;
  for (const Pager::Item& item : g.items)
    if (g.story->chars[item.last].columnEnd) ends.push_back(item.last);
  return ends;
}

// Column ends tried after a deal keeps its columns.
constexpr int32_t kMaxBalanceTrials = 2;

// The pager back where the section's lines on the page began, to lay them
// out again with the column ends `ends` (*cur there): the areas as the
// first deal found them, but those of dropped capitals and frames of the
// section's lines, which their lines list again.
int32_t LayOutAgain(Pager& g, std::vector<int32_t> ends, bool rows, int32_t* cur, bool* relay) {
  DocReader* reader = g.reader;
  g.forced = std::move(ends);
  g.forcedNext = 0;
  g.forcedPage = g.count;
  const Pager::SectionStart& s = g.start;
  ClearMarks(g.story, s.cur, *cur - 1, rows);
  ResetItems(g);
  reader->exclusionCount = 0;
  for (const DocExclusion& a : g.dealtAreas) {
    const bool own = a.anchor >= s.cur && a.anchor < g.story->charCount && !a.fromShape &&
                     !g.story->chars[a.anchor].rowStart;
    if (own) continue;
    const int32_t status = CpsProp_AppendExclusion(reader, &a);
    if (status != VK_SUCCESS) return status;
  }
  g.column = 0;
  DocSection_SelectColumn(g.section, 0);
  const double edge = g.section->leftMargin + g.section->columnOffset;
  CpsProp_AreasToColumn(reader, g.story, g.dealtOffset - g.section->columnOffset, edge,
                        edge + ColumnWidth(g.section, 0), -1);
  static_cast<PagerFlow&>(g) = s;
  *cur = s.cur;
  *relay = true;
  return VK_SUCCESS;
}

// The ends laid with the end of the closed column `tallest` one line up,
// when that column keeps a line; empty otherwise.
std::vector<int32_t> Lowered(const Pager& g, const std::vector<int32_t>& laid, int32_t tallest) {
  if (tallest < 0 || static_cast<size_t>(tallest) >= laid.size()) return {};
  const int32_t opens = tallest == 0 ? g.items.front().first : laid[static_cast<size_t>(tallest) - 1] + 1;
  for (size_t i = 1; i < g.items.size(); ++i) {
    if (g.items[i].last != laid[static_cast<size_t>(tallest)]) continue;
    if (g.items[i - 1].first < opens) return {};
    std::vector<int32_t> ends = laid;
    ends[static_cast<size_t>(tallest)] = g.items[i - 1].last;
    return ends;
  }
  return {};
}

// At the break that ends the section `ended` (g.section): its columns are
// balanced. When the deal moves lines to another column than the one they
// were laid out in, the pager goes back to where the section's lines on the
// page began (*relay set, *cur there) to lay them out again with the deal's
// column ends, so that they take that column's width and wrap; the shapes
// they anchor stay where the first column put them. Each round deals the
// lines as the round before laid them out, until a deal keeps the columns
// or kMaxBalanceRounds are taken (the last round's layout then stands).
// A deal that keeps its columns counts the lines' heights in the columns
// they were laid out in, not in those they would move to (a wider one, or
// one without a shape): the deepest column's end is then tried a line up,
// as long as that lowers the deepest column (LibreOffice balances to the
// lowest columns the lines fit in).
int32_t Rebalance(Pager& g, int32_t ended, bool rows, int32_t* cur, bool* relay) {
  *relay = false;
  const bool again = g.forcedPage == g.count && g.start.page == g.count;
  const std::vector<int32_t> laid = ColumnEnds(g);
  const double laidY = g.y;
  const double trailing = g.items.empty() ? 0 : g.items.back().after;
  // Laid out again only from a known start on this page, with nothing that
  // is laid out once (rows), no areas a column move dropped and no notes
  // cut on the page.
  const bool fromStart = g.start.page == g.count && g.start.sectionIndex == ended && g.start.relayable &&
                         g.layout->pages[g.count - 1].noteCut == 0 && !g.items.empty() &&
                         g.items.front().first >= g.start.cur;
  // The deepest column as laid, and the closed one that is (-1: the last).
  double deepest = laidY - trailing;
  int32_t tallest = -1;
  for (size_t k = 0; k < g.bottoms.size(); ++k)
    if (g.bottoms[k] > deepest + 0.5) {
      deepest = g.bottoms[k];
      tallest = static_cast<int32_t>(k);
    }
  const auto finish = [&g]() {
    g.forcedPage = -1;
    g.balance = Pager::Balance::kDealing;
    g.forced.clear();
    g.dealtAreas.clear();
    g.bestEnds.clear();
  };
  // The next ends to try, empty when none is left.
  const auto trial = [&]() {
    std::vector<int32_t> ends;
    if (fromStart && g.trials < kMaxBalanceTrials) ends = Lowered(g, laid, tallest);
    if (!ends.empty()) {
      ++g.trials;
      g.balance = Pager::Balance::kTrying;
    }
    return ends;
  };
  try {
    if (again && g.balance == Pager::Balance::kTrying) {
      if (deepest < g.bestBottom - 0.5) {
        g.bestEnds = laid;
        g.bestBottom = deepest;
        std::vector<int32_t> ends = trial();
        if (!ends.empty()) return LayOutAgain(g, std::move(ends), rows, cur, relay);
        g.y = std::fmax(laidY, DeepestBare(g) + trailing);
        finish();
        return VK_SUCCESS;
      }
      g.balance = Pager::Balance::kFinal;
      return LayOutAgain(g, g.bestEnds, rows, cur, relay);
    }
    BalanceColumns(g, again);
    std::vector<int32_t> dealt = ColumnEnds(g);
    if (dealt == laid && again && g.balance == Pager::Balance::kDealing) {
      g.bestEnds = laid;
      g.bestBottom = deepest;
      g.trials = 0;
      std::vector<int32_t> ends = trial();
      if (!ends.empty()) return LayOutAgain(g, std::move(ends), rows, cur, relay);
    }
    const bool last = g.balance == Pager::Balance::kFinal || g.rounds >= kMaxBalanceRounds;
    if (dealt == laid || !fromStart || (again && last)) {
      if (again && dealt != laid) {
        for (int32_t k : dealt) g.story->chars[k].columnEnd = 0;
        for (int32_t k : laid) g.story->chars[k].columnEnd = 1;
        g.y = std::fmax(laidY, DeepestBare(g) + trailing);
      }
      finish();
      return VK_SUCCESS;
    }
    if (!again) {
      g.dealtAreas.assign(g.reader->exclusions, g.reader->exclusions + g.reader->exclusionCount);
      g.dealtOffset = g.section->columnOffset;
      g.rounds = 0;
      g.balance = Pager::Balance::kDealing;
    }
    ++g.rounds;
    return LayOutAgain(g, std::move(dealt), rows, cur, relay);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

// Lays out the framed block starting at first: its lines at the frame's
// width, its box (pixels from the text's left edge and the body's top) kept
// on its first character for the drawing. A block that flows with the text
// and would run past the column's bottom goes to the next column instead
// (*moved), unless it opens the column.
int32_t PlaceFrame(Pager& g, int32_t first, int32_t n, bool* moved) {
  *moved = false;
  DocCharExtra* head = DocStory_CharExtra(g.story, first);
  if (!head) return VK_ERR_NO_MEMORY;
  DocFrameRecord& frame = head->frame;
  int32_t last = first;
  while (last + 1 < n && g.story->chars[last].kind != kDocCharFrameParaMark) ++last;
  const DocParaRecord& para = g.story->paras[DocFlow_Paragraph(g.story, first)];
  const double column = ColumnWidth(g.section, g.column);
  const double width = (frame.width > 0 ? frame.width : column - para.leftIndent - para.rightIndent) / kDocTwipsPerFineUnit;
  // Listed already when the column is laid out again: the frame's own lines
  // keep clear of no earlier copy of its area, and it is listed once.
  CpsProp_KeepExclusions(g.reader, [first](const DocExclusion& a) { return a.anchor != first; });
  double x = 0, y = 0, measured = 0;
  CpsProp_FramePosition(g.reader, &frame, g.section, &x, &y, width, g.y, column / kDocTwipsPerFineUnit);
  // Its lines count from the column's left edge, as the areas they keep out
  // of do; its tabs from the margin, as before the column offset.
  const double columnLeft = g.section->columnOffset / kDocTwipsPerFineUnit;
  const int32_t status =
      CpsProp_MeasureFrameBlock(g.reader, g.story, g.section, first, last, &measured, x - columnLeft, y,
                                std::fmax(width, 1.0), DocFlow_Paragraph(g.story, first), columnLeft);
  if (status != VK_SUCCESS) return status;
  g.story->chars[last].lineEnd = 1;
  const double stated = std::fabs(static_cast<double>(frame.height)) / kDocTwipsPerPixel;
  const double height = frame.height < 0 ? stated : std::fmax(stated, measured);
  if (frame.pcVert == 2 && !g.firstInColumn && y + height + NotesArea(g.notes) > g.body + 0.001) {
    ClearMarks(g.story, first, last, false);
    *moved = true;
    return NextColumn(g, first);
  }
  if (frame.height == 0) frame.height = static_cast<int16_t>(std::fmin(measured * kDocTwipsPerPixel, 32767.0));
  const double toPixels = kDocTwipsPerFineUnit / kDocTwipsPerPixel;
  head->frameFirst = first;
  head->frameLast = last;
  head->frameBox[0] = x * toPixels;
  head->frameBox[1] = y;
  head->frameBox[2] = (x + width) * toPixels;
  head->frameBox[3] = y + height;
  if (frame.pcVert == 2) return CpsProp_AddFrameExclusion(g.reader, g.section, g.story, first, last, g.y, column / kDocTwipsPerFineUnit);
  g.y += height + frame.dyaFromText / kDocTwipsPerPixel;
  AddItem(g, first, last, height + frame.dyaFromText / kDocTwipsPerPixel);
  return VK_SUCCESS;
}

}  // namespace

int32_t DocLayout_IsComplete(const DocLayout* layout) {
  if (!layout) return 0;
  const DocStory& s = layout->stories[kDocStoryMain];
  if (s.charCount <= 0) return 1;
  if (!layout->pages || layout->pageCount <= 0) return 0;
  return layout->pages[layout->pageCount - 1].lastChar >= s.charCount - 1 ? 1 : 0;
}

int32_t CpsProp_Paginate(DocReader* reader, DocStory* story, int32_t resume, int32_t page) {
  if (!reader || !reader->layout || !story) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  if (!layout->sections || layout->sectionCount <= 0) return VK_ERR_FORMAT;
  Pager g{{}, reader, layout, story};
  try {
    g.traded.assign(static_cast<size_t>(layout->sectionCount), 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  const StoredMargins restore{layout, g.traded};
  const int32_t n = story->chars && story->paras && story->paraCount > 0 ? story->charCount : 0;
  int32_t status = VK_SUCCESS;
  int32_t cur = 0;
  const bool rows = n > 0 && RowsLaidOut(story);
  // The note stories are read before pagination: whether any exists holds throughout.
  const bool notesStory = layout->stories[kDocStoryFootnotes].chars || layout->stories[kDocStoryEndnotes].chars;
  if (resume) {
    if (!layout->pages || layout->pageCount < 1) return VK_ERR_FORMAT;
    if (DocLayout_IsComplete(layout)) return VK_SUCCESS;
    g.count = layout->pageCount;
    DocPageRecord& last = layout->pages[g.count - 1];
    if (!last.section || last.sectionNumber < 1 || last.sectionNumber > layout->sectionCount) return VK_ERR_FORMAT;
    g.sectionIndex = last.sectionNumber - 1;
    g.section = &layout->sections[g.sectionIndex];
    g.target = page < 1 ? 1 : page;
    cur = last.firstChar;
    if (cur >= n) return VK_SUCCESS;
    ClearMarks(story, cur, n - 1, rows);
    last.noteCut = last.noteCutChar = 0;
    last.noteCutHeight = 0;
    Margins(g, last.firstOfSection);
    ResumeCarried(g);
    PlaceCarried(g);
    if ((status = HeaderAreas(g, last.firstOfSection)) != VK_SUCCESS) return status;
    DocSection_SelectColumn(g.section, 0);
    g.previousPara = cur > 0 ? DocFlow_Paragraph(story, cur - 1) : -1;
    g.columnFirst = cur;
    ResetColumn(g);
    // A page that a table continues on begins under its repeated header row,
    // whichever call lays the page out.
    ReserveHeaderRow(g, cur);
    MarkSectionStart(g, cur);
  } else {
    if (layout->pages) layout->pageCount = 0;
    if (layout->notePieces) layout->notePieces->pieces.clear();
    g.section = &layout->sections[0];
    g.target = layout->requestedPage < 1 ? 1 : layout->requestedPage;
    for (int32_t i = 0; i < layout->sectionCount; ++i) layout->sections[i].firstPageIndex = 0;
    if ((status = NewPage(g, 0, 1)) != VK_SUCCESS) return status;
    SetNumbering(g);
    if (n > 0 && !story->noFieldMarks &&
        ((status = CpsProp_ParseFieldCodes(story, 0, n, nullptr)) != VK_SUCCESS ||
         (!reader->docCoreOutput && (status = CpsProp_HideDocVariableResults(story, 0, n)) != VK_SUCCESS)))
      return status;
  }
  int32_t breakAt = -1;
  bool relaid = false;
  // A line may be pushed on through every column of a page: the guard
  // allows that many moves a character besides the keep rules' own.
  int64_t guard = 0;
  const int64_t guardLimit = static_cast<int64_t>(kDocMaxSectionColumns + 4) * n + 1000;
  while (!g.stopped && cur < n) {
    // Sections.
    while (g.sectionIndex + 1 < layout->sectionCount && cur >= g.section->limitCp - story->firstCp) {
      ++g.sectionIndex;
      g.section = &layout->sections[g.sectionIndex];
      const bool emptyPage = g.firstInColumn && g.column == 0 && g.y == 0 && layout->pages[g.count - 1].firstChar == cur;
      if (g.section->newPage >= 2 || g.section->newPage == 1) {
        if (emptyPage) {
          DocPageRecord& p = layout->pages[g.count - 1];
          p.section = g.section;
          p.sectionNumber = g.sectionIndex + 1;
          p.firstOfSection = 1;
          if (g.section->firstPageIndex == 0) g.section->firstPageIndex = g.count;
          Margins(g, 1);
          if ((status = SectionHeaderAreas(g, 1)) != VK_SUCCESS) return status;
        } else if ((status = NewPage(g, cur, 1)) != VK_SUCCESS) {
          return status;
        }
      } else {
        // Continuous: on the same page; its columns start here, below the
        // balanced columns of the section before. Nothing of that section on
        // the page (an empty one before the document's first, as written by
        // some producers): the page is this section's.
        if (emptyPage) {
          DocPageRecord& p = layout->pages[g.count - 1];
          p.section = g.section;
          p.sectionNumber = g.sectionIndex + 1;
          Margins(g, p.firstOfSection);
          if ((status = SectionHeaderAreas(g, p.firstOfSection)) != VK_SUCCESS) return status;
        }
        DocSection* next = g.section;
        g.section = &layout->sections[g.sectionIndex - 1];
        if ((status = Rebalance(g, g.sectionIndex - 1, rows, &cur, &relaid)) != VK_SUCCESS) return status;
        if (relaid) {
          g.sectionIndex = g.start.sectionIndex;
          break;
        }
        // The page's areas stand where they were; the new section's lines
        // count from its first column's left edge.
        const double oldEdge = g.section->leftMargin + g.section->columnOffset;
        g.section = next;
        // Its own margins on an even page, where the drawing trades them.
        CpsProp_MirrorMarginsFor(g.section, g.count, Traded(g));
        ResetItems(g);
        if (cur > 0) story->chars[cur - 1].columnEnd = 1;
        g.sectionFirst = cur;
        g.columnRewindable = false;
        g.column = 0;
        g.columnTop = g.sectionTop = g.y;
        g.sectionPage = g.count;
        DocSection_SelectColumn(g.section, 0);
        const double edge = g.section->leftMargin + g.section->columnOffset;
        CpsProp_AreasToColumn(reader, story, oldEdge - edge, edge, edge + ColumnWidth(g.section, 0));
        if (g.section->firstPageIndex == 0) g.section->firstPageIndex = g.count;
        MarkSectionStart(g, cur);
      }
      SetNumbering(g);
    }
    if (g.stopped) break;
    if (relaid) {
      relaid = false;
      breakAt = -1;
      if (++guard > guardLimit) return VK_ERR_FORMAT;
      continue;
    }
    // A balanced section laid out again ends its columns where its deal did.
    if (g.forcedPage == g.count && g.forcedNext < g.forced.size() && cur > g.start.cur &&
        g.forced[g.forcedNext] < cur) {
      ++g.forcedNext;
      if (g.column + 1 < g.section->columnCount && g.column + 1 < kDocMaxSectionColumns) {
        if ((status = NextColumn(g, cur, true)) != VK_SUCCESS) return status;
        if (++guard > guardLimit) return VK_ERR_FORMAT;
        continue;
      }
    }
    // A page full of notes carried in takes no body: the body goes on on
    // the next (each such page takes a note line at least).
    if (g.notesFull) {
      if ((status = NewPage(g, cur, 0)) != VK_SUCCESS) return status;
      continue;
    }
    DocCharRecord& c = story->chars[cur];
    // Hard breaks.
    if (c.kind == kDocCharPageBreak || c.kind == kDocCharColumnBreak) {
      c.lineEnd = 1;
      const bool sectionEnd = cur + 1 >= g.section->limitCp - story->firstCp;
      const int32_t p = DocFlow_Paragraph(story, cur);
      // A break that ends its paragraph (a section break in place of the
      // paragraph mark) leaves the paragraph's space after.
      const bool endsParagraph = DocFlow_BreakEndsParagraph(story, cur);
      ++cur;
      if (endsParagraph) {
        const double after = DocFlow_SpaceAfter(story, p, cur < n ? DocFlow_Paragraph(story, cur) : -1);
        g.y += after;
        if (!g.items.empty()) g.items.back().after += after;
        g.previousPara = p;
      }
      if (sectionEnd && g.sectionIndex + 1 < layout->sectionCount) continue;
      if (cur >= n) break;
      if (c.kind == kDocCharColumnBreak) g.columnBreak = true;
      if (c.kind == kDocCharColumnBreak) status = NextColumn(g, cur);
      else status = NewPage(g, cur, 0);
      if (status != VK_SUCCESS) return status;
      continue;
    }
    // Table rows.
    if (c.rowStart && c.rowLayouts && c.rowLayoutCount >= 1 && DocTable_IsFloating(&c.rowLayouts[0])) {
      int32_t last = cur;
      const bool rewindable = g.columnRewindable;
      const int32_t listed = reader->exclusionCount;
      if ((status = PlaceFloatingTable(g, cur, n, &last)) != VK_SUCCESS) return status;
      // An area reaching lines already placed on the column (a table placed
      // above its place in the text) lays the column out again around it,
      // once: its area stays listed.
      if (reader->exclusionCount > listed && rewindable && cur > g.columnFirst) {
        const DocExclusion& area = reader->exclusions[reader->exclusionCount - 1];
        const bool again = RestartedThisPage(g, cur);
        if (!again && area.top < g.y - 0.5 && area.top + area.height > g.columnTop && g.restartedBy.size() < 64) {
          g.restartedBy.push_back(cur);
          cur = RewindColumn(g, story, cur, rows);
          breakAt = -1;
          if (++guard > guardLimit) return VK_ERR_FORMAT;
          continue;
        }
      }
      cur = last + 1;
      if (++guard > guardLimit) return VK_ERR_FORMAT;
      continue;
    }
    if (c.rowStart && c.rowLayouts && c.rowLayoutCount >= 1) {
      if ((status = CpsProp_LayOutTurnedMerges(reader, story, cur, g.section)) != VK_SUCCESS) return status;
      // SplitRow lays the row out again and may move its record: the
      // reference lives only until then.
      double h = 0;
      bool maySplit = false;
      {
        const DocTableRowLayout& row = c.rowLayouts[0];
        h = DocFlow_RowHeight(&row);
        maySplit = RowMaySplit(g, row, cur, h);
      }
      int32_t last = DocFlow_RowLastOnPage(story, cur);
      double rowNotes = notesStory ? LineNotes(g, cur, last, ColumnWidth(g.section, g.column)) : 0;
      const bool over = g.y + h + NotesArea(g.notes + rowNotes) > g.body;
      // A row that may split keeps the lines that fit here; the rest goes on
      // in the next column under the repeated header row.
      if (over && maySplit) {
        g.start.relayable = false;
        int32_t kept = SplitRow(g, cur, n);
        if (kept < 0) return kept;
        bool mergeSplit = false;
        // A row that moves whole, its own cells fitting, fills the room
        // left when a merge ending in it keeps more lines here so, as
        // LibreOffice splits such a row.
        if (kept == cur - 1 && !g.firstInColumn) {
          const DocTableRowLayout& row = story->chars[cur].rowLayouts[0];
          const double borders = DocFlow_RowTopBorder(row) + DocFlow_RowBottomBorder(row);
          const double room = g.body - NotesArea(g.notes + rowNotes) - g.y;
          if (row.specifiedHeight == 0 && room - borders > 0 && MergeFillsRoom(g, cur, room))
            if ((kept = DocTable_SplitRowAtMerge(story, cur, room - borders)) < 0) return kept;
          mergeSplit = kept >= cur;
        }
        if (kept >= cur && kept < last && story->chars[kept + 1].rowStart) {
          rowNotes = notesStory ? LineNotes(g, cur, kept, ColumnWidth(g.section, g.column)) : 0;
          g.notes += rowNotes;
          g.y += DocFlow_RowHeight(&story->chars[cur].rowLayouts[0]);
          AddItem(g, cur, kept, DocFlow_RowHeight(&story->chars[cur].rowLayouts[0]));
          g.columnRewindable = g.start.relayable = false;
          g.firstInColumn = false;
          g.chainStart = -1;
          g.previousPara = DocFlow_Paragraph(story, kept);
          g.para = -1;
          CarryMergedText(g, cur, kept + 1);
          if (mergeSplit) FitCarriedRow(g, kept + 1);
          cur = kept + 1;
          if ((status = NextColumn(g, cur)) != VK_SUCCESS) return status;
          if (g.stopped) break;
          ReserveHeaderRow(g, cur);
          if (++guard > guardLimit) return VK_ERR_FORMAT;
          continue;
        }
        last = DocFlow_RowLastOnPage(story, cur);
      }
      if (over && !g.firstInColumn) {
        if (g.chainStart >= 0 && g.chainStart < cur) {
          ClearMarks(story, g.chainStart, cur - 1, rows);
          DropItems(g, g.chainStart);
          cur = g.chainStart;
          g.previousPara = cur > 0 ? DocFlow_Paragraph(story, cur - 1) : -1;
        } else {
          const DocTableRowLayout& row = story->chars[cur].rowLayouts[0];
          if (!row.firstRow && row.previousRow >= 0 && row.previousRow < cur) CarryMergedText(g, row.previousRow, cur);
        }
        if ((status = NextColumn(g, cur)) != VK_SUCCESS) return status;
        if (g.stopped) break;
        ReserveHeaderRow(g, cur);
        continue;
      }
      story->chars[last].lineEnd = 1;
      ClearMergeCuts(story->chars[cur].rowLayouts[0], g.firstInColumn);
      g.notes += rowNotes;
      g.y += h;
      AddItem(g, cur, last, h);
      g.columnRewindable = g.start.relayable = false;
      g.firstInColumn = false;
      g.chainStart = -1;
      g.previousPara = DocFlow_Paragraph(story, last);
      g.para = -1;
      cur = last + 1;
      continue;
    }
    // A framed block (positioned paragraphs): measured at its frame's place;
    // anchored to the text it is an area the lines flow around, otherwise it
    // takes its height and its distance from the text.
    if (DocChar_Extra(c).frame.positioned && !c.tableDepth &&
        cur == DocFlow_ParagraphFirst(story, DocFlow_Paragraph(story, cur))) {
      bool moved = false;
      if ((status = PlaceFrame(g, cur, n, &moved)) != VK_SUCCESS) return status;
      if (g.stopped) break;
      if (moved) continue;
      g.columnRewindable = false;
      const int32_t frameLast = c.extra->frameLast;
      cur = frameLast + 1;
      g.para = -1;
      g.firstInColumn = false;
      g.previousPara = DocFlow_Paragraph(story, frameLast);
      continue;
    }
    // Paragraph bookkeeping.
    const int32_t p = DocFlow_Paragraph(story, cur);
    const DocParaRecord& para = story->paras[p];
    // A paragraph that breaks the page before it starts a new one.
    if (p != g.para && para.pageBreakBefore && cur > 0 && cur == DocFlow_ParagraphFirst(story, p) &&
        !(g.firstInColumn && g.column == 0 && g.count > 0 && layout->pages[g.count - 1].firstChar == cur)) {
      if ((status = NewPage(g, cur, 0)) != VK_SUCCESS) return status;
      if (g.stopped) break;
    }
    if (p != g.para) {
      if (g.para >= 0 && story->paras[g.para].keepWithNext) {
        if (g.chainStart < 0) g.chainStart = g.paraFirst;
      } else {
        g.chainStart = -1;
      }
      g.para = p;
      g.paraFirst = cur;
      g.linesHere = 0;
      g.lineBefore = g.lastLineStart = -1;
      // Space before only where the paragraph begins, not where it continues.
      const bool begins = cur == DocFlow_ParagraphFirst(story, p);
      g.before = begins ? DocFlow_SpaceBefore(layout, story, p, cur == 0 ? -1 : g.previousPara, g.firstInColumn ? 1 : 0) : 0;
      g.beforePending = begins;
      if (begins && c.listParagraph && DocChar_Extra(c).listLabel && !c.tableDepth) {
        double pair[2];
        if ((status = CpsProp_PlaceListLabel(reader, story, cur, pair)) != VK_SUCCESS) return status;
      }
      if (cur >= breakAt) breakAt = NextBreak(story, cur, para.limit > cur && para.limit <= n ? para.limit : n);
    }
    if (cur >= breakAt) breakAt = NextBreak(story, cur, para.limit > cur && para.limit <= n ? para.limit : n);
    // A forced page size has set the columns already: its horizontal scale
    // is for table widths alone.
    const double width = ColumnWidth(g.section, g.column);
    DocLineRequest q;
    q.start = cur;
    q.chunkLimit = breakAt;
    q.paragraphLimit = para.limit > cur && para.limit <= n ? para.limit : n;
    q.paragraph = p;
    q.available = (width - para.leftIndent - para.rightIndent) / kDocTwipsPerFineUnit;
    if (q.available < 1) q.available = 1;
    q.firstLine = cur == DocFlow_ParagraphFirst(story, p) ? 1 : 0;
    // The line builder starts a list paragraph's first line after its label
    // itself: the left offset stays 0, or the label's room counts twice.
    double labelOffset = 0;
    if (q.firstLine && c.listParagraph && DocChar_Extra(c).listLabel && !c.tableDepth) {
      const double advance = CpsProp_LabelRecord(DocChar_Extra(c).listLabel)->advanceFine;
      if (std::isfinite(advance) && advance > 0) labelOffset = advance;
    }
    q.section = g.section;
    q.top = g.y;
    // Floating shapes take their places and their areas as their lines come.
    q.paginating = 1;
    q.pageTop = g.top;
    double heights[2] = {0, 0};
    int32_t restart = 0, pendingObject = -1;
    q.restart = &restart;
    q.pendingObject = &pendingObject;
    int32_t end = CpsProp_BuildLine(reader, story, &q, heights);
    if (end < 0) return end;
    if (restart) {
      const bool again = RestartedThisPage(g, pendingObject);
      if (!again && g.columnRewindable && cur > g.columnFirst && g.restartedBy.size() < 64) {
        // The shape's area stays listed: the column's lines flow around it now.
        g.restartedBy.push_back(pendingObject);
        cur = RewindColumn(g, story, cur, rows);
        breakAt = -1;
        if (++guard > guardLimit) return VK_ERR_FORMAT;
        continue;
      }
      // Laid out already, or nothing to lay out again: the line takes the
      // area as it stands (listed now, it asks no more).
      q.restart = nullptr;
      q.pendingObject = nullptr;
      heights[0] = heights[1] = 0;
      if ((end = CpsProp_BuildLine(reader, story, &q, heights)) < 0) return end;
    }
    if (end < cur) end = cur;
    DocFlow_PrefetchNextLine(story, cur, end, n);
    // A line with no room beside a shape stands below it.
    const double wrapDrop = DocChar_Extra(story->chars[cur]).wrapDrop;
    const double drop = wrapDrop > 0 ? wrapDrop : 0;
    int32_t tallest = -1;
    double ownAscent = 0, ownDescent = 0;
    const double ownHeight = DocFlow_LineHeight(story, cur, end, g.section, &ownAscent, &ownDescent, &tallest);
    DocFlow_KeepLineHeight(reader->layout, story, cur, end, g.section, ownHeight, ownAscent, ownDescent, tallest);
    // A line opening a column (a paragraph continued there, a continuous
    // section's first) takes no lead, as drawn; balancing may move it.
    const double fullLead = CpsProp_LineLead(story, cur, end, g.section, tallest, g.lastLine[0] == cur - 1 ? g.lastLine[1] : -1);
    const bool leadTaken = !g.firstInColumn && cur != g.sectionFirst;
    const double lead = leadTaken ? fullLead : 0;
    const double lineHeight = ownHeight + drop + lead;
    g.lastLine[0] = end;
    g.lastLine[1] = tallest;
    const double before = g.beforePending ? g.before : 0;
    const double lineNotes = notesStory ? LineNotes(g, cur, end, width) : 0;
    const auto fitsWith = [&](double height) {
      return g.y + before + height + NotesArea(g.notes + lineNotes) <= g.body + 0.001;
    };
    // Below a cut endnote's line a line needs only the room of the notes
    // placed whole: the cut part gives way.
    const bool cutAlready = layout->pages[g.count - 1].noteCut != 0;
    const bool softFits =
        cutAlready && g.softCut && g.y + before + lineHeight + NotesArea(g.notesWhole) <= g.body + 0.001;
    const bool fits = softFits || fitsWith(lineHeight);
    // Notes that do not fit under the line go on on the next page (a
    // single column's): under an endnote's line that fits by itself, under
    // a footnote's line that keeps the note's first lines, and under a
    // column's first line, which stays whatever its notes.
    const bool ownFits = g.y + before + lineHeight + NotesArea(g.notes) <= g.body + 0.001;
    // A page whose notes are cut already sends the notes of a line that
    // still fits after them.
    const bool carries =
        lineNotes > 0 && g.section->columnCount <= 1 &&
        (fits ? cutAlready
              : !cutAlready && ((g.firstInColumn && g.column == 0) || (ownFits && LineHasEndnote(g)) ||
                                  FootnoteSplits(g, g.y + before + lineHeight)));
    // A column's first line that fits but is pushed below an area past the
    // body's foot goes on in the next column, as LibreOffice sets it; on a
    // page's first column it stays (the area may be its own shape's, placed
    // again wherever the line goes).
    const bool pushedPast =
        !fits && g.firstInColumn && drop > 0 && (g.column > 0 || g.columnTop > 0) && fitsWith(ownHeight);
    // A line whose own top-and-bottom shape would run past the body's foot
    // goes on with it to the next column, as LibreOffice sets it: kept, the
    // shape hung below the page's foot and off its edge.
    const bool shapePast = fits && !g.firstInColumn && OwnSpanPastFoot(reader, cur, end, g.body);
    // A page's first column's first line pushed past the foot by its own
    // shape goes on in the next column, the shape staying where it stands
    // (LibreOffice's text beside it there): placed again, it would push the
    // line on in every column.
    const bool ownPushed = !fits && !pushedPast && g.firstInColumn && drop > 0 && g.column == 0 &&
                           g.column + 1 < g.section->columnCount && fitsWith(ownHeight) &&
                           OwnAreaBeforeSecondColumn(reader, g.section, cur, end);
    if ((!fits || shapePast) && !carries && (!g.firstInColumn || pushedPast || ownPushed)) {
      int32_t moveFrom = cur;
      const bool paraHere = g.paraFirst >= 0 && g.linesHere > 0;
      const bool lastLine = end + 1 >= q.paragraphLimit;
      if (para.keepLines && paraHere) {
        moveFrom = g.paraFirst;
      } else if (para.widowControl && g.linesHere == 1) {
        moveFrom = g.paraFirst;
      } else if (para.widowControl && lastLine && g.linesHere == 2) {
        moveFrom = g.paraFirst;
      } else if (para.widowControl && lastLine && g.linesHere > 2 && g.lastLineStart > g.paraFirst) {
        moveFrom = g.lastLineStart;
      }
      // The chain before the paragraph goes with it only where it fits in one column.
      const bool chainMoves = g.chainStart > g.columnFirst && g.chainStart < g.paraFirst;
      if (chainMoves && ((moveFrom == cur && para.keepWithNext) || moveFrom == g.paraFirst) &&
          ChainFits(g, before + lineHeight))
        moveFrom = g.chainStart;
      // Nothing would stay on the column: the line goes here after all.
      if (moveFrom <= g.columnFirst) moveFrom = cur;
      if (moveFrom < cur) ClearMarks(story, moveFrom, cur - 1, rows);
      DropItems(g, moveFrom);
      UndoNoteCut(g, moveFrom);
      const bool restartsParagraph = moveFrom <= g.paraFirst;
      cur = moveFrom;
      g.previousPara = cur > 0 ? DocFlow_Paragraph(story, cur - 1) : -1;
      g.para = restartsParagraph ? -1 : g.para;
      if (!restartsParagraph) g.beforePending = false;
      if (ownPushed) layout->pages[g.count - 1].firstColumn = 1;
      if ((status = NextColumn(g, cur, ownPushed)) != VK_SUCCESS) return status;
      if (++guard > guardLimit) return VK_ERR_FORMAT;
      continue;
    }
    story->chars[end].lineEnd = 1;
    // The page's body begins in its first column after all (laid out again);
    // a continuous section begun below it on the page starts its own first
    // column, which says nothing of where the page began.
    DocPageRecord& opened = layout->pages[g.count - 1];
    if (g.column == 0 && opened.firstColumn &&
        (cur == opened.firstChar || !(g.sectionPage == g.count && g.sectionFirst > opened.firstChar)))
      opened.firstColumn = 0;
    if (carries) PlaceLineNotes(g, cur, g.y + before + lineHeight);
    else g.notes += lineNotes;
    if (cutAlready && g.softCut) {
      ShrinkCut(g, g.y + before + lineHeight);
      g.feetBelowCut.emplace_back(cur, g.y + before + lineHeight);
    }
    // A dropped capital takes no height of its own: its letter becomes an
    // area the next paragraph's first lines flow beside.
    const bool dropCap = para.dropCapKind != 0 && (story->chars[end].ch == 0x0D || end + 1 >= q.paragraphLimit);
    if (dropCap) {
      int32_t letter = cur;
      while (letter < end && story->chars[letter].kind == kDocCharHidden) ++letter;
      if ((status = CpsProp_AddCharExclusion(reader, story, letter, g.y + before, labelOffset)) != VK_SUCCESS)
        return status;
      // A dropped word (LibreOffice writes one) keeps the text beside it clear
      // of all its letters, not of its first only; one in the margin leaves
      // the text where a dropped letter does.
      DocExclusion& area = reader->exclusions[reader->exclusionCount - 1];
      if (para.dropCapKind != 2) {
        for (int32_t k = letter + 1; k <= end; ++k) {
          const DocCharRecord& c = story->chars[k];
          if (c.kind == kDocCharHidden || c.ch < 0x20 || !std::isfinite(c.fineWidth) || !std::isfinite(c.width))
            continue;
          area.width += c.fineWidth;
          area.widthPixels += c.width;
        }
      }
    }
    const double advance = dropCap ? before : before + lineHeight;
    g.y += advance;
    // The columns after a continuous section's first start level with its
    // first line, below the space before it.
    if (cur == g.sectionFirst && g.column == 0 && g.sectionPage == g.count) g.columnTop = g.sectionTop + before;
    Pager::Item* item = dropCap ? AddItem(g, cur, end, advance) : AddItem(g, cur, end, advance, fullLead, leadTaken);
    if (item && g.beforePending && !dropCap && g.section->columnCount > 1) {
      // Balancing may move the paragraph between a column's top and its middle.
      const int32_t previous = cur == 0 ? -1 : g.previousPara;
      item->beforeTaken = before;
      item->beforeAtTop = g.firstInColumn ? before : DocFlow_SpaceBefore(layout, story, p, previous, 1);
      item->beforeBelow = g.firstInColumn ? DocFlow_SpaceBefore(layout, story, p, previous, 0) : before;
    }
    g.beforePending = false;
    g.firstInColumn = false;
    g.lineBefore = g.lastLineStart;
    g.lastLineStart = cur;
    ++g.linesHere;
    cur = end + 1;
    if (story->chars[end].ch == 0x0D || cur >= q.paragraphLimit) {
      const int32_t next = cur < n ? DocFlow_Paragraph(story, cur) : -1;
      const double after = dropCap ? 0 : DocFlow_SpaceAfter(story, p, next);
      g.y += after;
      if (!g.items.empty()) g.items.back().after += after;
      g.previousPara = p;
      if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
    }
  }
  // Notes still waiting after the body's end take pages of their own, all
  // laid out now (each takes a note line at least; the page cap holds).
  if (!g.stopped && !g.pending.empty() && n > 0) {
    g.target = kMaxPages;
    while (!g.stopped && !g.pending.empty())
      if ((status = NewPage(g, n, 0)) != VK_SUCCESS) return status;
  }
  if (!g.stopped && g.count > 0) layout->pages[g.count - 1].lastChar = n - 1;
  layout->pageCount = g.count > 0 ? g.count : 1;
  CpsProp_FreeExclusions(reader);
  return Doc_CallStatusCallback(reader->status);
}
