// Footnote and endnote references against a recording layout: marks and
// their numbering, the note texts (judged by python3-lxml's reading of the
// notes parts), the separator, references inside notes, and hostile counts.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DocxAreaRecorder.h"
#include "DocxLayout.h"
#include "DocxBody.h"
#include "DocxNotes.h"
#include "DocxOpenPackage.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_notes_test {

// A package's main part opened as the load pass does, settings read.
struct NotesPackage : DocxTestOpenedPackage {
  DocxAreaRecorder recorder;

  explicit NotesPackage(const std::string& path) : DocxTestOpenedPackage(path) {
    EXPECT_EQ(DocxSettings_Load(document), VK_SUCCESS);
    document->paginating = 1;
    document->measuring = 1;
    document->columnWidth = 975;
    document->bottomLimit = 1500;
    document->pageNumber = 1;
    recorder.Bind(document);
  }
  // Parses body paragraph index (0-based) of the main part.
  int ParseBodyParagraph(int index) {
    pugi::xml_node p = pugi::xml_node(context->mainPart.root).child("w:body").child("w:p");
    for (int i = 0; i < index && p; ++i) p = p.next_sibling("w:p");
    EXPECT_TRUE(p);
    DocxFlowContext flow = {};
    const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
    const int status = DocxParser_ParseParagraph(document, p.first_child().internal_object(), &flow, 1, 0, count,
                                                 nullptr, 0);
    DocxFreeFlowContext(&flow);
    return status;
  }
  std::vector<std::string> MarksOf(int32_t partKind) const {
    std::vector<std::string> found;
    const std::string prefix = std::to_string(partKind) + ":";
    for (const std::string& m : recorder.marks)
      if (m.compare(0, prefix.size(), prefix) == 0) found.push_back(m.substr(prefix.size()));
    return found;
  }
};

std::map<std::string, std::string> ExpectedNotes(const std::string& path) {
  std::map<std::string, std::string> notes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) notes[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return notes;
}

// The paragraph texts laid out for each note, in reference order.
std::vector<std::string> NoteTexts(const DocxAreaRecorder& recorder, int32_t partKind, size_t perNote) {
  std::vector<std::string> notes;
  std::string current;
  size_t inNote = 0;
  for (const auto& p : recorder.paragraphs) {
    if (p.partKind != partKind) continue;
    current += (inNote ? "\t" : "") + p.text;
    if (++inNote == perNote) {
      notes.push_back(current);
      current.clear();
      inNote = 0;
    }
  }
  return notes;
}

TEST(DocxNotes, FootnotesAreNumberedInReferenceOrderWithLxmlTexts) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  const auto expected = ExpectedNotes(folder + "/notes.expected");
  NotesPackage package(folder + "/notes.docx");
  ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS);
  EXPECT_EQ(package.MarksOf(0), (std::vector<std::string>{"1", "2", "3"}));
  // Each note's own mark shows the number its reference gets.
  EXPECT_EQ(package.MarksOf(3), (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}));
  const std::vector<std::string> texts = NoteTexts(package.recorder, 3, 2);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], expected.at("footnote 5"));
  EXPECT_EQ(texts[1], expected.at("footnote 2"));
  EXPECT_EQ(texts[2], expected.at("footnote 9"));
  const DocxParaLayout& layout = package.document->para;
  ASSERT_EQ(layout.noteCount, 3);
  const int32_t ids[3] = {5, 2, 9};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(layout.notes[i].noteId, ids[i]);
    EXPECT_DOUBLE_EQ(layout.notes[i].height, 40);
    EXPECT_EQ(layout.notes[i].pageNumber, 1);
  }
  EXPECT_EQ(package.document->footnoteCounter, 3);
  // The separator's line, then the three notes, come off the page's bottom.
  EXPECT_DOUBLE_EQ(package.document->bottomLimit, 1500 - 18 - 3 * 40);
  EXPECT_DOUBLE_EQ(layout.totalNoteHeight, 120);
  EXPECT_EQ(package.document->partKind, 0);
  EXPECT_EQ(package.document->footnotesPart, nullptr);
}

TEST(DocxNotes, InATableCellTheMarkIsTheNotesId) {
  NotesPackage package(DocxTest_NotesFixtureDir() + "/notes.docx");
  package.document->inTableCell = 1;
  ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS);
  EXPECT_EQ(package.MarksOf(0), (std::vector<std::string>{"5", "2", "9"}));
}

struct EndnoteCase {
  const char* fixture;
  const char* tenth;
  const char* first;
};

TEST(DocxNotes, EndnoteMarksFollowTheSettingsFormat) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  const auto expected = ExpectedNotes(folder + "/notes.expected");
  const EndnoteCase cases[] = {{"notes.docx", "J", "A"}, {"notes_roman.docx", "X", "I"}};
  for (const EndnoteCase& c : cases) {
    NotesPackage package(folder + "/" + c.fixture);
    ASSERT_EQ(package.ParseBodyParagraph(1), VK_SUCCESS) << c.fixture;
    const std::vector<std::string> marks = package.MarksOf(0);
    ASSERT_EQ(marks.size(), 12u) << c.fixture;
    EXPECT_EQ(marks[0], c.first);
    EXPECT_EQ(marks[9], c.tenth);
    // The note's own w:endnoteRef shows the same mark.
    EXPECT_EQ(package.MarksOf(4)[9], c.tenth);
    const std::vector<std::string> texts = NoteTexts(package.recorder, 4, 1);
    ASSERT_EQ(texts.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(texts[i], expected.at("endnote " + std::to_string(i + 1)));
    const DocxEndnoteList* list = DocxNotes_EndnoteList(package.document);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 12);
    EXPECT_EQ(list->entries[9].pageNumber, 10);  // the endnote number
    EXPECT_DOUBLE_EQ(list->entries[0].height, 20 + 18);  // the first carries a line for the separator
    EXPECT_DOUBLE_EQ(list->entries[1].height, 20);
  }
}

TEST(DocxNotes, AHugeRomanStartIsCutToTheMarkField) {
  NotesPackage package(DocxTest_NotesFixtureDir() + "/notes_bigroman.docx");
  EXPECT_EQ(package.document->endnoteStart, 2000000000);
  ASSERT_EQ(package.ParseBodyParagraph(1), VK_SUCCESS);
  const std::vector<std::string> marks = package.MarksOf(0);
  ASSERT_EQ(marks.size(), 12u);
  for (const std::string& mark : marks) {
    EXPECT_EQ(mark.size(), static_cast<size_t>(kDocxNoteMarkCapacity - 1));
    EXPECT_EQ(mark.find_first_not_of('M'), std::string::npos);
  }
}

TEST(DocxNotes, NotesThatReferToThemselvesOrEachOtherAreLaidOutOnce) {
  NotesPackage package(DocxTest_NotesFixtureDir() + "/notes_selfref.docx");
  ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS);
  ASSERT_EQ(package.ParseBodyParagraph(1), VK_SUCCESS);
  // One level of notes: a reference inside a note shows its mark only.
  EXPECT_EQ(package.recorder.deepest, 1);
  EXPECT_EQ(package.recorder.TextsOf(3), "loopword0 \tword0 ");
  // Marks inside notes count on from the page's footnotes.
  EXPECT_EQ(package.MarksOf(3), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(package.document->para.noteCount, 2);
  EXPECT_EQ(package.document->footnoteCounter, 2);
}

TEST(DocxNotes, TheSeparatorLineNeedsAWSeparatorRun) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  const std::pair<const char*, int32_t> cases[] = {{"notes.docx", 1}, {"notes_nosep.docx", 0}};
  for (const auto& c : cases) {
    NotesPackage package(folder + "/" + c.first);
    package.document->paginating = package.document->measuring = 0;
    package.document->rendering = package.document->drawing = 1;
    package.document->noteHeightToDraw = 100;
    ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS) << c.first;
    EXPECT_EQ(package.document->separatorDrawn, c.second) << c.first;
    // Drawn notes lower what is still to be drawn on the page.
    EXPECT_LT(package.document->noteHeightToDraw, 100) << c.first;
  }
}

TEST(DocxNotes, TenThousandFootnotesOnOnePage) {
  const int64_t before = V_ResourceCount(0);
  {
    NotesPackage package(DocxTest_NotesFixtureDir() + "/notes_many.docx");
    ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS);
    EXPECT_EQ(package.document->para.noteCount, 10000);
    EXPECT_EQ(package.document->para.notes[9999].noteId, 10000);
    EXPECT_EQ(package.MarksOf(0).back(), "10000");
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(DocxNotes, MissingPartsAndIds) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  {
    // No footnotes part: the loader says so; the reference shows its mark
    // and the document goes on.
    NotesPackage package(folder + "/hdrftr.docx");
    double height = -1;
    EXPECT_EQ(DocxParser_LoadFootnote(package.document, 1, &height), VK_ERR_FILE_READ);
    EXPECT_DOUBLE_EQ(height, 0);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string("<w:footnoteReference xmlns:w=\"w\" w:id=\"1\"/>"));
    EXPECT_EQ(DocxParser_FootnoteReference(package.document, xml.first_child().internal_object(),
                                           package.document->currentRun, nullptr),
              VK_SUCCESS);
    EXPECT_EQ(package.MarksOf(0), std::vector<std::string>{"1"});
    EXPECT_EQ(package.document->para.noteCount, 1);
  }
  NotesPackage package(folder + "/notes.docx");
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:footnoteReference xmlns:w=\"w\" w:id=\"77\"/>"));
  ASSERT_EQ(DocxParser_FootnoteReference(package.document, xml.first_child().internal_object(),
                                         package.document->currentRun, nullptr),
            VK_SUCCESS);
  EXPECT_EQ(package.MarksOf(0), std::vector<std::string>{"1"});
  ASSERT_EQ(package.document->para.noteCount, 1);
  EXPECT_DOUBLE_EQ(package.document->para.notes[0].height, 0);
  // A reference without an id shows nothing and reaches no note.
  ASSERT_TRUE(xml.load_string("<w:footnoteReference xmlns:w=\"w\"/>"));
  EXPECT_EQ(DocxParser_FootnoteReference(package.document, xml.first_child().internal_object(),
                                         package.document->currentRun, nullptr),
            VK_SUCCESS);
  EXPECT_EQ(package.document->para.noteCount, 1);
  EXPECT_EQ(DocxParser_FootnoteReference(nullptr, nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxNotes, ACancelInsideANoteRestoresTheReferencingParagraph) {
  NotesPackage package(DocxTest_NotesFixtureDir() + "/notes.docx");
  package.recorder.answer = -100;
  const double x = package.document->x = 33;
  EXPECT_EQ(package.ParseBodyParagraph(0), -100);
  EXPECT_EQ(package.document->partKind, 0);
  EXPECT_DOUBLE_EQ(package.document->x, x);
  EXPECT_EQ(package.document->para.noteCount, 0);
}

TEST(DocxNotes, WithoutTheLayoutsCallsMarksAreNumberedAndNoNoteIsLaidOut) {
  NotesPackage package(DocxTest_NotesFixtureDir() + "/notes.docx");
  package.document->reader.areas = nullptr;
  ASSERT_EQ(package.ParseBodyParagraph(0), VK_SUCCESS);
  EXPECT_EQ(package.MarksOf(0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(package.recorder.paragraphs.empty());
  ASSERT_EQ(package.ParseBodyParagraph(1), VK_SUCCESS);
  EXPECT_EQ(package.MarksOf(0)[12], "J");
}

TEST(DocxNotes, EndnoteMarkFormats) {
  const struct {
    int32_t number, format;
    const char* mark;
  } cases[] = {{10, 0, "10"}, {10, 1, "X"}, {10, 2, "x"}, {10, 3, "J"}, {28, 4, "bb"}, {4, 9, "iv"}};
  for (const auto& c : cases) {
    char mark[kDocxNoteMarkCapacity];
    DocxNotes_FormatEndnoteMark(c.number, c.format, mark, sizeof mark);
    EXPECT_STREQ(mark, c.mark) << c.format;
  }
}

// The rows of a rendered page, byte for byte.
std::vector<uint8_t> PageBytes(const BITMAPHANDLE& bitmap) {
  std::vector<uint8_t> bytes(static_cast<size_t>(bitmap.BytesPerLine) * bitmap.Height);
  for (int32_t y = 0; y < bitmap.Height; ++y)
    V_GetBitmapRow(&bitmap, bytes.data() + static_cast<size_t>(y) * bitmap.BytesPerLine, y,
                   static_cast<uint32_t>(bitmap.BytesPerLine));
  return bytes;
}

// Pages with note references, math and headers rendered by eight threads at
// once from one load: the same bytes as one thread (run under
// ThreadSanitizer too).
TEST(DocxNotes, EightThreadsRenderPagesWithNotesMathAndHeaders) {
  for (const char* name : {"notes.docx", "math_own.docx", "hdrftr.docx"})
    DocxTest_ExpectSameOnEightThreads(DocxTest_NotesFixtureDir() + "/" + name, name, FilterLoadRecord{}, 0, PageBytes);
}

}  // namespace docx_notes_test

namespace docx_notes_test {

std::string NoteParagraph(const std::string& text, const std::string& reference = {}) {
  return "<w:p><w:r><w:t xml:space='preserve'>" + text + " </w:t></w:r>" + reference + "</w:p>";
}

std::string Reference(const char* kind, int32_t id) {
  return "<w:r><w:rPr><w:vertAlign w:val='superscript'/></w:rPr><w:" + std::string(kind) + "Reference w:id='" +
         std::to_string(id) + "'/></w:r>";
}

size_t CountOf(const std::vector<DocxTestWord>& words, const std::string& text) {
  return static_cast<size_t>(
      std::count_if(words.begin(), words.end(), [&](const DocxTestWord& w) { return w.text == text; }));
}

}  // namespace docx_notes_test

// Hostile notes through the whole layout: references to ids the parts lack,
// a footnote and an endnote that refer to themselves, two footnotes that
// refer to each other, and a footnote taller than the page referenced in
// the middle of one, from a paragraph and from a table's row. The load
// ends, every page renders, each note that is reached is drawn once, and
// the tall note starts below the line or row of its reference, cut at the
// body's foot, instead of climbing over that line and off the top of the
// page (or on into the bottom margin).
TEST(DocxNotesBadInput, MissingSelfReferringAndOverTallNotesEndCleanly) {
  using docx_notes_test::NoteParagraph;
  using docx_notes_test::Reference;
  const std::string filler(
      "filler words that stand in the body of the page and take several lines of it before the next one ");
  std::string body = NoteParagraph("missing", Reference("footnote", 999) + Reference("endnote", 88)) +
                     NoteParagraph("self", Reference("footnote", 2) + Reference("endnote", 1)) +
                     NoteParagraph("mutual", Reference("footnote", 3));
  for (int i = 0; i < 4; ++i) body += NoteParagraph(filler + filler + filler);
  body += NoteParagraph("tallref", Reference("footnote", 5));
  for (int i = 0; i < 4; ++i) body += NoteParagraph(filler + filler + filler);
  body += "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/><w:gridCol w:w='4000'/></w:tblGrid><w:tr><w:tc>" +
          NoteParagraph("rowref", Reference("footnote", 5)) + "</w:tc><w:tc>" + NoteParagraph("side") +
          "</w:tc></w:tr></w:tbl>";
  for (int i = 0; i < 4; ++i) body += NoteParagraph(filler + filler + filler);
  std::string tall;
  for (int i = 0; i < 150; ++i) tall += NoteParagraph("tallnote");
  const std::string footnotes =
      "<w:footnote w:id='2'>" + NoteParagraph("loop", Reference("footnote", 2)) + "</w:footnote>" +
      "<w:footnote w:id='3'>" + NoteParagraph("cross", Reference("footnote", 4)) + "</w:footnote>" +
      "<w:footnote w:id='4'>" + NoteParagraph("back", Reference("footnote", 3)) + "</w:footnote>" +
      "<w:footnote w:id='5'>" + tall + "</w:footnote>";
  const std::string endnotes =
      "<w:endnote w:id='1'>" + NoteParagraph("eloop", Reference("endnote", 1) + Reference("footnote", 2)) +
      "</w:endnote>";
  DocxTestScratch scratch("docx_notes_hostile");
  const std::string path = DocxTest_BodyPackage(scratch.path(), "hostile.docx", body, {}, footnotes, endnotes);
  const int64_t before = V_ResourceCount(0);
  {
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_NE(context, nullptr);
    const int32_t pages = context->pageCount;
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 8);
    std::vector<DocxTestWord> all;
    std::vector<int32_t> tallPages;
    for (int32_t page = 1; page <= pages; ++page) {
      const DocxTestPageRender render = DocxTest_RenderPage(path, context, page);
      EXPECT_EQ(render.status, VK_SUCCESS) << page;
      const std::vector<DocxTestWord> words = DocxTest_DrawnWords(render.calls);
      EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const DocxTestWord& w) { return w.y < 0; }), 0)
          << "words above page " << page;
      const auto reference = std::find_if(words.begin(), words.end(), [](const DocxTestWord& w) {
        return w.text == "tallref" || w.text == "rowref";
      });
      if (reference != words.end()) {
        tallPages.push_back(page);
        size_t drawn = 0, over = 0;
        for (const DocxTestWord& word : words)
          if (word.text == "tallnote") {
            ++drawn;
            over += word.y <= reference->y;
          }
        // Its first lines, down to the page's foot, all below the reference.
        EXPECT_EQ(over, 0u) << reference->text << " page " << page;
        EXPECT_GE(drawn, 10u) << "page " << page;
        EXPECT_LT(drawn, 150u) << "page " << page;
      }
      all.insert(all.end(), words.begin(), words.end());
    }
    DocxLoadContext::Release(context);
    // Nothing is drawn in the bottom margin (1 in of the page's 11).
    ASSERT_EQ(tallPages.size(), 2u);
    for (int32_t page : tallPages) {
      const DocxTestRgbRender picture = DocxTest_RenderRgbPage(path, page, 96);
      ASSERT_EQ(picture.renderStatus, VK_SUCCESS);
      ASSERT_GT(picture.page.height, 0);
      int32_t inked = 0;
      for (int32_t y = picture.page.height * 10 / 11 + 2; y < picture.page.height; ++y)
        for (int32_t x = 0; x < picture.page.width; ++x) inked += picture.page.At(x, y)[0] < 160;
      EXPECT_EQ(inked, 0) << "page " << page;
    }
    for (const char* word : {"missing", "self", "mutual", "tallref", "rowref"})
      EXPECT_EQ(docx_notes_test::CountOf(all, word), 1u) << word;
    // A note reached from the body is drawn once; one reached only from
    // inside a note shows its mark and is not laid out.
    EXPECT_EQ(docx_notes_test::CountOf(all, "loop"), 1u);
    EXPECT_EQ(docx_notes_test::CountOf(all, "cross"), 1u);
    EXPECT_EQ(docx_notes_test::CountOf(all, "back"), 0u);
    EXPECT_EQ(docx_notes_test::CountOf(all, "eloop"), 1u);
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}
