// A recording stand-in of the layout for header, footer and note content:
// every paragraph measured as a nested area is parsed (its texts kept with
// the part kind, slot and section it was laid out for) and given a fixed
// height; marks laid out as literal text are kept apart.
#ifndef VK_DOCX_TESTS_AREA_RECORDER_H
#define VK_DOCX_TESTS_AREA_RECORDER_H

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxDrawingObject.h"
#include "DocxHdrFtr.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxWrapArea.h"
#include "DrawText.h"
#include "vkkrn.h"

// The body calls a recording stand-in of the layout has nothing to do in:
// they succeed, and a tab stop lies 10 units on.
struct DocxTestQuietBodyCalls {
  static int Flush(void*, DocxDocument*, DocxFlowContext*) { return 1; }
  static int AppendLine(void*, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double) { return 1; }
  static double NextTabStop(void*, DocxDocument*, DocxParaProps*, int32_t*, int32_t*, double, double x) {
    return x + 10;
  }
  static int ApplyTab(void*, DocxDocument*, DocxFlowContext*) { return 1; }
  static int NewPage(void*, DocxDocument*) { return 1; }
  static int Collect(void*, DocxDocument*, int32_t, int32_t) { return 1; }
  static int Drawing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return 1; }
  static int Shapes(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t, int32_t, int32_t) { return 1; }
  static int Shape(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return 1; }
};

// The hooks are static because the call tables hold plain function pointers; each gets its
// recorder back through the user pointer, which both tables below set to this. Text arrives
// through AddRunText while SubDocument has a paragraph open, and the counters record how often the
// other hooks ran.
struct DocxAreaRecorder : DocxTestQuietBodyCalls {
  struct Paragraph {
    int32_t partKind, slot, section;
    std::string text;
  };
  std::vector<Paragraph> paragraphs;
  std::vector<std::string> marks;  // "partKind:mark"
  std::vector<std::string> openTexts;  // one per open nested paragraph
  std::string loose;                   // texts laid out outside a paragraph (insertions)
  // depth is the number of SubDocument calls now running and deepest its highest value; measured,
  // tables and resets only grow, so a test that lays out twice sees the sums.
  int32_t depth = 0, deepest = 0, measured = 0, tables = 0, resets = 0;
  double paragraphHeight = 20;
  double tableHeight = 50;
  int answer = 1;  // what LayoutSubDocument reports
  // An area the measured paragraph adds, relative to the cursor y (none when height 0).
  DocxWrapArea addArea = {};
  // With addArea: the paragraph also anchors an object of the area's place, relative to it.
  bool addObject = false;

  static DocxAreaRecorder* Of(void* user) { return static_cast<DocxAreaRecorder*>(user); }
  // length is an end offset into text, not a count from start: "abcdef" with start 2 and length 5
  // records "cde". Literal text is tested for first, so a mark inside an open paragraph goes to
  // marks and stays out of that paragraph's text.
  static int AddRunText(void* user, DocxDocument* document, DocxFlowContext*, DocxRunProps*, const char* text,
                        int32_t length, int32_t start, int32_t) {
    DocxAreaRecorder* r = Of(user);
    const std::string piece(text + start, static_cast<size_t>(length - start));
    if (document->literalText)
      r->marks.push_back(std::to_string(document->partKind) + ":" + piece);
    else if (!r->openTexts.empty())
      r->openTexts.back() += piece;
    else
      r->loose += piece;
    return 1;
  }
  static int Metrics(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics* out) {
    std::memset(out, 0, sizeof *out);
    out->height = 18;
    out->ascent = 12;
    out->descent = 4;
    return 1;
  }
  static int Reset(void* user, DocxDocument*, int32_t) {
    ++Of(user)->resets;
    return 1;
  }
  static int RunsOf(void*, DocxDocument* document, DocxNode node, DocxFlowContext* flow) {
    const DocxBodyCalls* shown = DocxBody_DrawNothingCalls();  // every w:r of the insertion
    return shown->LayoutRunsOf(shown->user, document, node, flow);
  }

  // Replaces the document's array by one a single entry longer. The array belongs to the document
  // and is freed here with V_LocalFree, so a test that fills it beforehand must allocate it from
  // the same heap.
  static void AddWrapArea(DocxDocument* document, const DocxWrapArea& area) {
    const int32_t count = document->wrapAreaCount + 1;
    auto* grown = static_cast<DocxWrapArea*>(V_LocalAllocInit(count, sizeof(DocxWrapArea), VK_SRC));
    // The first area finds no array yet, and memcpy must not be given a null source.
    if (document->wrapAreas) std::memcpy(grown, document->wrapAreas, sizeof(DocxWrapArea) * (count - 1));
    grown[count - 1] = area;
    V_LocalFree(document->wrapAreas, VK_SRC);
    document->wrapAreas = grown;
    document->wrapAreaCount = count;
  }

  static void AddObject(DocxDocument* document, const DocxWrapArea& area) {
    const int32_t count = document->anchoredObjectCount + 1;
    auto* grown = static_cast<DocxDrawingObject*>(V_LocalAllocInit(count, sizeof(DocxDrawingObject), VK_SRC));
    if (document->anchoredObjects)
      std::memcpy(grown, document->anchoredObjects, sizeof(DocxDrawingObject) * (count - 1));
    // y stays relative to the paragraph here, which paragraphRelative tells the reader of the
    // entry; the wrap area made from the same values gets an absolute y.
    grown[count - 1].y = area.y;
    grown[count - 1].height = area.height;
    grown[count - 1].paragraphRelative = 1;
    V_LocalFree(document->anchoredObjects, VK_SRC);
    document->anchoredObjects = grown;
    document->anchoredObjectCount = count;
  }

  // Parses the paragraph through the real parser, which calls back into AddRunText and may come
  // back here for nested content. The height returned is fixed, whatever the text, and is returned
  // even when status reports a failure.
  static double SubDocument(void* user, DocxDocument* document, DocxNode paragraph, DocxFlowContext* flow, double,
                            int* status) {
    DocxAreaRecorder* r = Of(user);
    ++r->measured;
    // Counted before parsing, so a paragraph measured inside another sees depth 2 and sets deepest
    // to 2. The decrement after the parse must stay paired with this.
    r->deepest = std::max(r->deepest, ++r->depth);
    // Each open paragraph has its own text on this stack, so an inner paragraph's words do not run
    // into the outer one's.
    r->openTexts.emplace_back();
    const pugi::xml_node p(paragraph);
    const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
    int result = DocxParser_ParseParagraph(document, p.first_child().internal_object(), flow, 1, 0, count, nullptr, 0);
    // A table inside a run ends the paragraph's parse early but is no failure, so it counts as
    // success here.
    if (result == kDocxParseTableInRun) result = 1;
    // Recorded when the paragraph closes: an inner paragraph therefore stands before the one that
    // holds it. Section is -1 when the document has no current section.
    r->paragraphs.push_back({document->partKind, document->hdrFtrSlot,
                             document->currentSection ? document->currentSection->index : -1, r->openTexts.back()});
    r->openTexts.pop_back();
    --r->depth;
    // Added after the parse, once for each measured paragraph. With addArea.y 5 and the cursor at
    // 100, the wrap area lies at 105 while the object keeps 5.
    if (r->addArea.height > 0) {
      DocxWrapArea area = r->addArea;
      if (r->addObject) AddObject(document, r->addArea);
      area.y += document->y;
      AddWrapArea(document, area);
    }
    *status = result == 1 ? r->answer : result;
    // A failed parse has already won over answer in status; answer shows only after a successful
    // one.
    return r->paragraphHeight;
  }
  static int Table(void* user, DocxDocument*, DocxNode table, double* height, int32_t* floating) {
    ++Of(user)->tables;
    *height = Of(user)->tableHeight;
    *floating = pugi::xml_node(table).child("w:tblPr").child("w:tblpPr") ? 1 : 0;
    return 1;
  }
  static int DrawTable(void*, DocxDocument*, DocxNode) { return 1; }
  static int Sdt(void* user, DocxDocument* document, DocxNode sdt, DocxFlowContext* flow, double width,
                 double* height) {
    *height = 0;
    // Only paragraphs directly in the content are measured, so three of them give 60 at the
    // default height. The first bad status ends the walk, with that paragraph's height already
    // added.
    for (pugi::xml_node p : pugi::xml_node(sdt).child("w:sdtContent").children("w:p")) {
      int status = 1;
      *height += SubDocument(user, document, p.internal_object(), flow, width, &status);
      if (status != 1) return status;
    }
    return 1;
  }
  // Lines start where they were asked to, so wrap areas never shift them in this layout.
  static double LineStart(void*, DocxDocument*, DocxParaProps*, int32_t, int32_t, double, double, double, double x) {
    return x;
  }
  static int Layer(void*, DocxDocument*, int32_t) { return 1; }
  static int Deferred(void*, DocxDocument*, DocxFlowContext*) { return 1; }
  static int NoLine(void*, DocxDocument*, int32_t, DocxLineView*) { return 0; }
  static int SetNoLine(void*, DocxDocument*, int32_t, const DocxLineView*) { return 0; }
  static double NoExtra(void*, DocxDocument*, DocxParaProps*) { return 0; }
  static int Advance(void*, DocxDocument* document, double width) {
    document->x += width;
    return 1;
  }

  // Filled by position, so the entries must follow the member order of DocxBodyCalls. A copied
  // recorder would still have the source's address in its tables.
  DocxBodyCalls body = {this,    AddRunText, Flush,   AppendLine, NextTabStop, ApplyTab, Metrics,
                        NewPage, Reset,      Collect, RunsOf,     Drawing,     Shapes,   Shape};
  DocxAreaCalls areas = {this, SubDocument, Table, DrawTable, Sdt, LineStart, Layer, Deferred, NoLine, SetNoLine,
                         NoExtra, Advance, nullptr};

  // The document gets pointers into this recorder, which must outlive any parsing done with them.
  void Bind(DocxDocument* document) {
    document->reader.body = &body;
    document->reader.areas = &areas;
  }
  // The texts of the paragraphs laid out for one part kind, joined by tabs.
  std::string TextsOf(int32_t partKind) const {
    // The tab depends on the text so far being non-empty: "a" and "b" give "a\tb", but an empty
    // paragraph at the start leaves no tab.
    std::string joined;
    for (const Paragraph& p : paragraphs)
      if (p.partKind == partKind) joined += (joined.empty() ? "" : "\t") + p.text;
    return joined;
  }
};

// The fixtures of make_docx_notes_fixtures.py, made once per process and
// removed at its exit.
inline const std::string& DocxTest_NotesFixtureDir() {
  // Declared before made, whose initialiser fills it. Being complete before atexit is called, it
  // is also destroyed only after the handler that reads it has run.
  static std::string folder;
  static const bool made = [] {
    // A writable array, since mkdtemp puts the final name into it.
    char pattern[] = "/tmp/docx_notes_fixtures_XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
      folder = dir;
      std::atexit([] { DocxTest_Run("rm -rf '" + folder + "'"); });
      // Without the variable the scripts are looked for relative to the working directory.
      const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
      DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                   "/make_docx_notes_fixtures.py " + folder + " >/dev/null 2>&1");
    }
    return true;
  }();
  (void)made;
  // Empty when no temporary directory could be made.
  return folder;
}

#endif
