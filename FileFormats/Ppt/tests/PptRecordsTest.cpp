// The reader against python3-olefile's walk of LibreOffice's presentations
// (make_ppt_fixtures.py): persist directory, slide and master lists, each
// slide's SlideAtom and colour scheme, and each drawing's record tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <sstream>

#include "CompoundFileStream.h"
#include "PptTestSupport.h"
#include "vkstatus.h"

namespace {

// Loads presentations and compares what the reader found with facts from other programs, or with
// damage done on purpose to a built stream. The parameterised tests take a fixture's name, fetch
// its fact lines by key and load the deck once per page looked at, because the slide list and
// current slide belong to one page. The helpers flatten record trees, words and paragraph formats
// into strings, so that a mismatch prints readably. The synthetic tests build a valid stream,
// change a few bytes at computed offsets and expect a given status. Text is compared as bags of
// words, so its order does not matter.
void FoptEntries(const ODrawRecord* records, int32_t count, std::vector<std::string>* out) {
  for (int32_t i = 0; i < count; ++i) {
    const ODrawRecord& r = records[i];
    // Children are taken where their container stands, which keeps the entries in stream order as
    // the fact lines list them.
    if (r.IsContainer()) FoptEntries(r.container.children, r.container.childCount, out);
    if (r.recType != kODrawFopt && r.recType != kODrawTertiaryFopt) continue;
    for (int32_t k = 0; k < r.fopt.entryCount; ++k) {
      const ODrawPropEntry& e = r.fopt.entries[k];
      out->push_back(std::to_string(e.pid) + ":" + std::to_string(e.op) + ":" + std::to_string(e.fComplex));
    }
  }
}

// Writes each record as type:instance:length:depth, a parent before its children. The depth tells
// apart trees whose records are the same but nested differently.
void Flatten(const ODrawRecord* records, int32_t count, int depth, std::vector<std::string>* out) {
  for (int32_t i = 0; i < count; ++i) {
    const ODrawRecord& r = records[i];
    if (r.recType == 0 && r.recLen == 0) continue;  // padding at a drawing's end
    // Four numbers of up to 11 characters each and three colons stay well below 64 bytes, so no
    // item is cut.
    char item[64];
    std::snprintf(item, sizeof item, "%u:%u:%u:%d", r.recType, r.recInstance(), r.recLen, depth);
    out->push_back(item);
    if (r.IsContainer()) Flatten(r.container.children, r.container.childCount, depth + 1, out);
  }
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : ",") + p;
  return s;
}

std::string Hex(const uint8_t* b, size_t n) {
  std::string s;
  char h[3];
  for (size_t i = 0; i < n; ++i) std::snprintf(h, sizeof h, "%02x", b[i]), s += h;
  return s;
}

class PptRecords : public ::testing::TestWithParam<const char*> {
protected:
  // Skipping here keeps the test body from running, so the bodies may use the first "slides" value
  // without checking that it exists.
  void SetUp() override {
    if (PptTest_FactValues(GetParam(), "slides").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  }
};

TEST_P(PptRecords, DirectoryListsAndDrawingsEqualTheOlefileWalk) {
  const std::string name = GetParam();
  const auto slides = PptTest_FactValues(name, "slides");
  const int32_t count = std::stoi(slides[0]);
  const auto slideFacts = PptTest_FactValues(name, "slide");
  const auto drawingFacts = PptTest_FactValues(name, "drawing");
  ASSERT_EQ(static_cast<int32_t>(slideFacts.size()), count);
  // Pages: the first, a middle one and the last.
  for (int32_t page : {1, (count + 1) / 2, count}) {
    SCOPED_TRACE(page);
    // Each page needs a load of its own, since only the requested slide is read in full. With a
    // count of 1 the three pages are all page 1.
    PptOpened deck(PptTest_Fixture(name), page);
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    const PptPresentation& p = deck.p;
    // Persist directory, in the walk's order.
    std::string persist;
    for (uint32_t i = 0; i < p.persistCount; ++i)
      persist += (i ? " " : "") + std::to_string(p.persist[i].persistId) + ":" + std::to_string(p.persist[i].offset);
    EXPECT_EQ(persist, PptTest_FactValues(name, "persist").at(0));
    EXPECT_EQ(std::to_string(p.docPersistIdRef), PptTest_FactValues(name, "doc").at(0));
    int32_t w, h;
    // The page's width and height are the first two 32-bit values of the raw atom, copied out
    // because the bytes carry no alignment promise.
    std::memcpy(&w, p.documentAtom, 4);
    std::memcpy(&h, p.documentAtom + 4, 4);
    EXPECT_EQ(std::to_string(w) + " " + std::to_string(h), PptTest_FactValues(name, "size").at(0));
    ASSERT_EQ(static_cast<int32_t>(p.slideCount), count);
    std::vector<std::string> masters;
    for (uint32_t i = 0; i < p.masterCount; ++i)
      masters.push_back(std::to_string(p.masters[i].slideId) + " " + std::to_string(p.masters[i].persistIdRef));
    EXPECT_EQ(masters, PptTest_FactValues(name, "master"));
    // All slides are checked on each load, not just the current one: offsets and drawings must be
    // there whichever page was asked for.
    for (int32_t n = 1; n <= count; ++n) {
      std::istringstream fact(slideFacts[n - 1]);
      int32_t number;
      uint32_t offset, master;
      std::string scheme;
      // A fact line holds the slide number, its container's offset, the master id and the scheme
      // as hex digits, parted by blanks.
      fact >> number >> offset >> master >> scheme;
      EXPECT_EQ(p.slideOffsets[n - 1], offset);
      const PptSlideEntry& e = p.slides[n - 1];
      std::vector<std::string> tree;
      Flatten(e.drawing.records, e.drawing.count, 0, &tree);
      EXPECT_EQ(std::to_string(n) + " " + Join(tree), drawingFacts[n - 1]) << n;
      std::vector<std::string> props;
      FoptEntries(e.drawing.records, e.drawing.count, &props);
      EXPECT_EQ(std::to_string(n) + " " + Join(props), PptTest_FactValues(name, "fopt").at(n - 1)) << n;
      if (n == page) {
        // currentSlide must point into the slides array itself, so the addresses are compared and
        // not the contents.
        EXPECT_EQ(p.currentSlide, &e);
        EXPECT_EQ(e.MasterIdRef(), master);
        // The scheme is 32 bytes, eight colours of four bytes each, hence 64 hex digits.
        EXPECT_EQ(Hex(e.colorScheme, 32), scheme);
        EXPECT_EQ(p.master.read, 1);
        EXPECT_TRUE(p.master.drawing.count > 0);
        EXPECT_GT(p.master.styleCount, 0);
      } else {
        EXPECT_EQ(e.flags[kPptHasSlideAtom], 0u);  // read only as far as its drawing
      }
    }
  }
}

// These names run each TEST_P of the PptRecords suite, also those further down; a new deck needs
// facts for all of them.
INSTANTIATE_TEST_SUITE_P(LibreOfficeDecks, PptRecords,
                         ::testing::Values("deck.ppt", "long.ppt", "fromx_shape_deck.ppt"));

TEST(PptRecordsSynthetic, NewestEditWinsAndLoopsAndBadOffsetsAreRefused) {
  uint32_t edit = 0;
  PptSynthOptions o;
  Bytes doc = PptTest_BuildDocumentStream(o, &edit);
  // A second, newer edit that moves persist id 2 and lists ids 1-3 once more.
  const uint32_t dirAt = static_cast<uint32_t>(doc.size());
  {
    PptOpened plain(PptTest_BuildFile(doc, edit));
    ASSERT_EQ(plain.Load(), VK_SUCCESS);
    // The untouched file is loaded first just to learn where the slides' containers lie.
    const uint32_t old2 = static_cast<uint32_t>(PptPrser_FindPersistOffset(&plain.p, 2));
    // This offset is written twice in the new directory. Its run word 2 | 2 << 20 means first id 2
    // and count 2, so ids 2 and 3 both get it.
    const uint32_t old3 = static_cast<uint32_t>(PptPrser_FindPersistOffset(&plain.p, 3));
    // The newer edit points id 2 at slide 2's container: both pages then
    // read the same slide, and id 3 keeps the newest offset too.
    Bytes newer = PptCat({doc, PptAtom(kPptPersistDirectoryAtom, 0, PptCat({PptLe32(2u | 2u << 20), PptLe32(old3), PptLe32(old3)}))});
    // Taken between the two appends, this is the offset of the new edit's own header, which the
    // file has to name as its current edit.
    const uint32_t newEdit = static_cast<uint32_t>(newer.size());
    // The edit's data starts with 8 bytes, then come the offset of the previous edit, the offset
    // of its directory and the document's persist id 1.
    newer = PptCat({newer, PptAtom(kPptUserEditAtom, 0, PptCat({PptLe32(0), PptLe16(0), Bytes{0, 3}, PptLe32(edit),
                                                                 PptLe32(dirAt), PptLe32(1), PptLe32(4), PptLe16(1), PptLe16(0)}))});
    PptOpened two(PptTest_BuildFile(newer, newEdit));
    ASSERT_EQ(two.Load(), VK_SUCCESS);
    EXPECT_EQ(PptPrser_FindPersistOffset(&two.p, 2), old3);
    EXPECT_NE(old2, old3);
    EXPECT_EQ(PptPrser_FindPersistOffset(&two.p, 99), -1);
    // Ids listed by both edits are counted once: the newer edit replaces 2 and 3, and id 1 comes
    // from the older one.
    EXPECT_EQ(two.p.persistCount, 3u);
    // An edit chain that loops back on itself.
    Bytes loop = newer;
    // Header (8) plus the first 8 data bytes lead to the previous-edit field, which now names the
    // edit itself.
    PutLe32(loop, newEdit + 8 + 8, newEdit);
    PptOpened looping(PptTest_BuildFile(loop, newEdit));
    EXPECT_EQ(looping.Load(), VK_ERR_FORMAT);
  }
  // offsetToCurrentEdit beyond the stream.
  PptOpened beyond(PptTest_BuildFile(doc, static_cast<uint32_t>(doc.size()) + 100));
  EXPECT_EQ(beyond.Load(), VK_ERR_FILE_READ);
  // A directory run of 4095 ids near 2^20 with too few offsets.
  Bytes huge = doc;
  // The run would need 4 + 4095 * 4 = 16384 bytes of data, and this atom has 8.
  const Bytes run = PptAtom(kPptPersistDirectoryAtom, 0, PptCat({PptLe32(0xFFF00u | 4095u << 20), PptLe32(0)}));
  const uint32_t runAt = static_cast<uint32_t>(huge.size());
  huge = PptCat({huge, run});
  const uint32_t hugeEdit = static_cast<uint32_t>(huge.size());
  // A previous-edit offset of 0 ends the chain here, so the short directory is the one under test.
  huge = PptCat({huge, PptAtom(kPptUserEditAtom, 0, PptCat({PptLe32(0), PptLe16(0), Bytes{0, 3}, PptLe32(0), PptLe32(runAt),
                                                              PptLe32(1), PptLe32(4), PptLe16(1), PptLe16(0)}))});
  PptOpened many(PptTest_BuildFile(huge, hugeEdit));
  EXPECT_EQ(many.Load(), VK_ERR_FILE_READ);
}

TEST(PptRecordsSynthetic, DeepDrawingsAndDrawingsPastTheStreamFail) {
  // Containers nested 100000 deep: refused by the reader's depth bound.
  const Bytes leaf = PptAtom(kODrawFsp, 0, PptCat({PptLe32(1), PptLe32(0)}));
  const uint32_t depth = 100000;
  Bytes nested;
  nested.reserve(depth * 8 + leaf.size());
  // Each length covers the headers still to come and the 16-byte leaf: the outermost says 99999 *
  // 8 + 16 = 800008, the innermost 16. The lengths agree with the data, so the depth alone is out
  // of the ordinary.
  for (uint32_t i = 0; i < depth; ++i) {
    const Bytes head = PptCat({PptLe16(0xF), PptLe16(kODrawSpgrContainer),
                               PptLe32(static_cast<uint32_t>((depth - 1 - i) * 8 + leaf.size()))});
    nested.insert(nested.end(), head.begin(), head.end());
  }
  nested.insert(nested.end(), leaf.begin(), leaf.end());
  PptSynthOptions o;
  o.slides = 1;
  o.drawing = nested;
  PptOpened deep(PptTest_BuildDeck(o));
  EXPECT_LT(deep.Load(), 0);
  // A Drawing whose length runs past the stream.
  uint32_t edit = 0;
  Bytes doc = PptTest_BuildDocumentStream(PptSynthOptions{}, &edit);
  PptOpened plain(PptTest_BuildFile(doc, edit));
  ASSERT_EQ(plain.Load(), VK_SUCCESS);
  // From here, 8 passes the container's header, 32 the SlideAtom with its own header, and 4 the
  // Drawing's version and type, which leads to its length field.
  const uint32_t slide = static_cast<uint32_t>(PptPrser_FindPersistOffset(&plain.p, 2));
  // The slide's Drawing follows its 32-byte SlideAtom.
  PutLe32(doc, slide + 8 + 32 + 4, 0x7FFFFFF0u);
  PptOpened past(PptTest_BuildFile(doc, edit));
  EXPECT_EQ(past.Load(), VK_ERR_FILE_READ);
}

TEST(PptRecordsSynthetic, UnknownPersistIdsAreNoPagesAndTheDocumentNeedsItsEnd) {
  uint32_t edit = 0;
  PptSynthOptions o;
  // The document is persist id 1, so the three slides are ids 2, 3 and 4.
  o.slides = 3;
  Bytes doc = PptTest_BuildDocumentStream(o, &edit);
  // Slide 2's SlidePersistAtom names id 77, which no edit lists.
  const Bytes wanted = PptCat({PptLe32(3), PptLe32(0), PptLe32(0), PptLe32(257)});
  // The pattern starts at the atom's data, whose first field is the persist id, so the match
  // itself is the place to overwrite. The slide id 257 at its end keeps other data from matching.
  auto at = std::search(doc.begin(), doc.end(), wanted.begin(), wanted.end());
  ASSERT_NE(at, doc.end());
  PutLe32(doc, static_cast<size_t>(at - doc.begin()), 77);
  // Page 2 is asked for because dropping the second slide moves the third one there.
  PptOpened skipped(PptTest_BuildFile(doc, edit), 2);
  ASSERT_EQ(skipped.Load(), VK_SUCCESS);
  EXPECT_EQ(skipped.p.slideCount, 2u);
  // The entry with the unknown id leaves no gap, so index 1 belongs to persist id 4.
  EXPECT_EQ(skipped.p.slideOffsets[1], PptPrser_FindPersistOffset(&skipped.p, 4));
  // No EndDocumentAtom: the walk runs to the stream's end and fails there.
  PptSynthOptions cut;
  Bytes d2 = PptTest_BuildDocumentStream(cut, &edit);
  const Bytes end = PptAtom(kPptEndDocumentAtom, 0, {});
  auto e = std::search(d2.begin(), d2.end(), end.begin(), end.end());
  ASSERT_NE(e, d2.end());
  // The type follows the 2 bytes of version and instance, and changing its low byte is enough. The
  // lengths stay as they were, so the walk can still step over the record.
  d2[static_cast<size_t>(e - d2.begin()) + 2] = 0x01;  // type 1002 becomes 769, a record the walk skips
  PptOpened noEnd(PptTest_BuildFile(d2, edit));
  EXPECT_LT(noEnd.Load(), 0);
}

}  // namespace

namespace {

// Each seed is a stored file with the exact status its load must give, so a change from one error
// to another is noticed as well.
TEST(PptRecordsSynthetic, HostileSeedsGiveNegativeStatuses) {
  struct Case {
    const char* seed;
    int32_t load;  // what fltLoad's reading answers
  };
  const Case cases[] = {
      {"plain", VK_SUCCESS},
      {"text", VK_SUCCESS},
      {"guides-047f", VK_SUCCESS},     // guides that name missing guides read 0
      {"vertices-65535", VK_SUCCESS},  // the shape's arrays stay empty
      {"edit-beyond", VK_ERR_FILE_READ},
      {"edit-loop", VK_ERR_FORMAT},
      {"persist-4095", VK_ERR_FILE_READ},
      {"text-length-ffffffff", VK_ERR_FILE_READ},
      {"style-runs-zero", VK_ERR_FILE_READ},
      {"style-runs-beyond", VK_ERR_FILE_READ},
      {"tabs-65535", VK_ERR_FILE_READ},
      {"font-1e6", VK_ERR_FORMAT},
      {"fbse-1e6", VK_ERR_FORMAT},
      {"nested-1e5", VK_ERR_FORMAT},
      {"drawing-past-end", VK_ERR_FILE_READ},
  };
  // Without the variable the seeds are looked for below the working directory.
  const char* root = std::getenv("VK_SOURCE_ROOT_DIR");
  const std::string dir = std::string(root ? root : ".") + "/fuzz/ppt_records/seeds/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    PptOpened deck(dir + c.seed);
    EXPECT_EQ(deck.Load(), c.load);
  }
  // Slide sizes that are no page: the information call refuses them.
  for (const char* seed : {"size-zero", "size-negative", "size-huge"}) {
    SCOPED_TRACE(seed);
    PptCall call(dir + seed);
    EXPECT_EQ(call.Info(), VK_ERR_FORMAT);
  }
}

}  // namespace

namespace {

// Splits each entry's text at blanks, tabs, line and paragraph breaks and appends the words,
// repeats included. Characters from 0x80 up in the 16-bit text become '?'. Words never join across
// two entries, because each entry starts with a fresh text.
void AddWords(const PptTextRecordList& list, std::vector<std::string>* words) {
  for (uint32_t i = 0; i < list.count; ++i) {
    const PptTextEntry& e = list.entries[i];
    std::string text;
    if (e.chars)
      for (uint32_t k = 0; k < e.charCount; ++k) text += e.chars[k] < 0x80 ? static_cast<char>(e.chars[k]) : '?';
    if (e.bytes) text = e.bytes;
    std::string word;
    // The added blank closes the last word, which would otherwise be lost when the text does not
    // end in a separator.
    for (char ch : text + " ") {
      if (ch == ' ' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\t') {
        if (!word.empty()) words->push_back(word);
        word.clear();
      } else {
        word += ch;
      }
    }
  }
}

// The text boxes of a drawing, read as the renderer reads them, each handed
// to use.
template <typename Use>
void ForEachTextBox(PptPresentation* p, const ODrawRecord* records, int32_t count, const Use& use) {
  for (int32_t i = 0; i < count; ++i) {
    const ODrawRecord& r = records[i];
    if (r.IsContainer()) ForEachTextBox(p, r.container.children, r.container.childCount, use);
    if (r.recType != 0xF00D) continue;
    PptTextRecordList list{};
    // The stream is shared by all reads, so it is placed at the record's data before each
    // collection, and recLen bounds what is taken from there.
    CfbStream_Seek(p->document, static_cast<uint64_t>(r.dataOffset));
    // EXPECT lets the walk go on after a failure, so the list is still freed; ASSERT would return
    // from here before that.
    EXPECT_EQ(PptPrser_CollectTextRecords(p, p->document, 0, &list, nullptr, r.recLen, 0), VK_SUCCESS);
    // The list lives only until this call returns, so use has to copy whatever it keeps, as
    // AddWords and Paragraphs do.
    use(list);
    PptTextRecordList_Free(&list);
  }
}

void TextBoxWords(PptPresentation* p, const ODrawRecord* records, int32_t count, std::vector<std::string>* words) {
  ForEachTextBox(p, records, count, [&](const PptTextRecordList& list) { AddWords(list, words); });
}

// Harmonic mean of precision and recall over words as a multiset. For {x, x, y} and {x, y, z} two
// words are common, both ratios are 2/3 and so is the result. The arguments are copies because
// set_intersection needs them sorted while the callers still print theirs in reading order.
double F1(std::vector<std::string> a, std::vector<std::string> b) {
  if (a.empty() && b.empty()) return 1.0;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<std::string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  // This also covers one empty side, where a division by zero would follow.
  if (common.empty()) return 0.0;
  const double precision = static_cast<double>(common.size()) / a.size();
  const double recall = static_cast<double>(common.size()) / b.size();
  return 2 * precision * recall / (precision + recall);
}

TEST_P(PptRecords, EachSlidesTextIsThatOfLibreOfficesPdfPage) {
  const std::string name = GetParam();
  const int32_t count = std::stoi(PptTest_FactValues(name, "slides")[0]);
  const auto hidden = PptTest_FactValues(name, "hidden");
  const auto pdf = PptTest_FactValues(name, "pdfwords");
  ASSERT_FALSE(pdf.empty());
  // Counts the slides that are in the PDF: when slide 2 is hidden, slide 3 is PDF page 2 and its
  // words are at index 1.
  int32_t pdfPage = 0;
  for (int32_t n = 1; n <= count; ++n) {
    if (std::find(hidden.begin(), hidden.end(), std::to_string(n)) != hidden.end()) continue;  // not in the PDF
    ++pdfPage;
    // The skip comes after the page count so that both stay in step; slides 1, 41, 81 and so on
    // are compared.
    if (name == "long.ppt" && n % 40 != 1) continue;  // a sample of the long deck
    SCOPED_TRACE(n);
    PptOpened deck(PptTest_Fixture(name), n);
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    std::vector<std::string> ours;
    AddWords(deck.p.slideList, &ours);
    TextBoxWords(&deck.p, deck.p.currentSlide->drawing.records, deck.p.currentSlide->drawing.count, &ours);
    std::vector<std::string> theirs;
    const std::string& line = pdf.at(static_cast<size_t>(pdfPage - 1));
    // The page number before the first blank is no word of the slide and is cut off.
    std::istringstream in(line.substr(line.find(' ') + 1));
    // Bullets the PDF draws as glyphs are no words.
    for (std::string w; in >> w;)
      if (std::any_of(w.begin(), w.end(), [](unsigned char ch) { return std::isalnum(ch); })) theirs.push_back(w);
    // The bound forgives a stray word on a full slide only: with ten words on each side, a single
    // different one gives 0.9 and fails.
    EXPECT_GE(F1(ours, theirs), 0.98) << Join(ours) << " | " << Join(theirs);
  }
}

}  // namespace

namespace {

TEST_P(PptRecords, SlideListAndFooterTextEqualCatppt) {
  const std::string name = GetParam();
  const auto cat = PptTest_FactValues(name, "catppt");
  if (cat.empty()) GTEST_SKIP() << "catppt is not installed";
  const int32_t count = std::stoi(PptTest_FactValues(name, "slides")[0]);
  // Gathered over all slides, since catppt's output is one text for the whole deck.
  std::vector<std::string> ours;
  for (int32_t n = 1; n <= count; ++n) {
    PptOpened deck(PptTest_Fixture(name), n);
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    AddWords(deck.p.slideList, &ours);
    // The slide's own headers and footers: catppt prints their strings.
    const PptHeadersFooters& hf = deck.p.currentSlide->headersFooters;
    for (int32_t i = 0; i < hf.stringCount; ++i) {
      // Wraps the string in a list on the stack so that AddWords can split it. The list must not
      // go to PptTextRecordList_Free, because it owns neither the entry nor the characters.
      PptTextRecordList one{};
      PptTextEntry entry{};
      entry.chars = hf.strings[i].text;
      // recLen counts bytes, and a character takes two.
      entry.charCount = hf.strings[i].header.recLen / 2;
      one.entries = &entry;
      one.count = 1;
      AddWords(one, &ours);
    }
  }
  std::vector<std::string> theirs;
  std::istringstream in(cat[0]);
  for (std::string w; in >> w;) theirs.push_back(w);
  EXPECT_GE(F1(ours, theirs), 0.98) << Join(ours) << " | " << Join(theirs);
}

}  // namespace

namespace {

// All values are strings so that they compare directly with the fact cells. An empty one means
// that the paragraph's runs state nothing for that property.
struct ParaFacts {
  std::string text;
  std::string level, align, size, bold, italic, underline, colour, font;
};

std::string Rgb(const uint8_t* c) {
  char s[8];
  std::snprintf(s, sizeof s, "%02x%02x%02x", c[0], c[1], c[2]);
  return s;
}

// The paragraphs of one text record list with their resolved formats.
void Paragraphs(const PptPresentation& p, const PptTextRecordList& list, std::vector<ParaFacts>* out) {
  const PptSlideEntry& slide = *p.currentSlide;
  // Scheme colours are resolved through the slide's own scheme if it has one, otherwise through
  // the master's.
  const uint8_t* scheme = slide.flags[kPptHasColorScheme] ? slide.colorScheme : p.master.colorScheme;
  for (uint32_t i = 0; i < list.count; ++i) {
    const PptTextEntry& e = list.entries[i];
    if (!e.chars && !e.bytes) continue;
    std::u16string text;
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended: 0xE9 must become
    // U+00E9.
    for (uint32_t k = 0; k < e.charCount; ++k) text += e.chars ? char16_t(e.chars[k]) : char16_t(uint8_t(e.bytes[k]));
    // Its StyleTextPropAtom follows the text atom.
    const PptTextEntry* style = i + 1 < list.count && list.entries[i + 1].paraRunCount ? &list.entries[i + 1] : nullptr;
    uint32_t start = 0;
    // The end of the text counts as a separator, so the last paragraph is not lost: "ab\rc" gives
    // "ab" at 2 and "c" at 4. Text that ends in a separator adds an empty paragraph.
    for (uint32_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && text[at] != u'\r' && text[at] != 0x0B) continue;
      ParaFacts f;
      for (uint32_t k = start; k < at; ++k) f.text += text[k] < 0x80 ? char(text[k]) : '?';
      // The runs in force at the paragraph's first character.
      uint32_t covered = 0;
      // Run lengths add up until they pass the start: with runs of 5 and 4 characters, a paragraph
      // at 6 is outside the first (6 < 5 fails) and inside the second (6 < 9).
      for (uint32_t r = 0; style && r < style->paraRunCount; ++r) {
        if (start < covered + style->paraRuns[r].count) {
          const PptParaRun& run = style->paraRuns[r];
          f.level = std::to_string(run.indentLevel);
          if (run.format.masks & (1u << 11)) f.align = std::to_string(run.format.textAlignment);
          break;
        }
        covered += style->paraRuns[r].count;
      }
      // Character runs cover the same text with lengths of their own, so counting starts anew.
      covered = 0;
      for (uint32_t r = 0; style && r < style->charRunCount; ++r) {
        if (start < covered + style->charRuns[r].count) {
          const PptCharFormat& c = style->charRuns[r].format;
          // A value counts only if its mask bit is set; otherwise the field stays empty instead of
          // showing a default as if it were stated.
          if (c.masks & (1u << 17)) f.size = std::to_string(c.fontSize);
          if (c.masks & 1) f.bold = std::to_string(c.fontStyle & 1);
          if (c.masks & 2) f.italic = std::to_string((c.fontStyle >> 1) & 1);
          if (c.masks & 4) f.underline = std::to_string((c.fontStyle >> 2) & 1);
          // The fourth byte tells the kind of colour: 0xFE means the first three are the colour
          // itself, and a value below 8 picks a scheme entry, so 2 reads the scheme from byte 8.
          // Other values give "?".
          if (c.masks & (1u << 18)) f.colour = c.color[3] == 0xFE ? Rgb(c.color) : (c.color[3] < 8 ? Rgb(scheme + 4 * c.color[3]) : "?");
          if ((c.masks & (1u << 16)) && c.fontRef < p.fontCount) {
            // The name is up to 32 UTF-16 units ended by a zero, of which the low bytes are taken.
            // Blanks become '_', as in "Courier_New".
            for (int k = 0; k < 32; ++k) {
              const uint8_t lo = p.fonts[c.fontRef].atom[2 * k];
              if (!lo) break;
              f.font += lo == ' ' ? '_' : char(lo);
            }
          }
          break;
        }
        covered += style->charRuns[r].count;
      }
      out->push_back(f);
      // The separator is skipped in the text but still counted in the position, because the runs
      // cover it too.
      start = at + 1;
    }
  }
}

void TextBoxParagraphs(PptPresentation* p, const ODrawRecord* records, int32_t count, std::vector<ParaFacts>* out) {
  ForEachTextBox(p, records, count, [&](const PptTextRecordList& list) { Paragraphs(*p, list, out); });
}

TEST(PptFormats, RunAndParagraphFormatsEqualLibreOfficesReexport) {
  const auto facts = PptTest_FactValues("deck.ppt", "format");
  if (facts.empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  int compared = 0;
  for (int32_t page = 1; page <= 4; ++page) {
    PptOpened deck(PptTest_Fixture("deck.ppt"), page);
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    std::vector<ParaFacts> ours;
    Paragraphs(deck.p, deck.p.slideList, &ours);
    TextBoxParagraphs(&deck.p, deck.p.currentSlide->drawing.records, deck.p.currentSlide->drawing.count, &ours);
    for (const std::string& line : facts) {
      // stoi stops at the blank after the page number, so the rest of the line does not disturb
      // it.
      if (std::stoi(line) != page) continue;
      std::vector<std::string> cells;
      std::stringstream in(line.substr(line.find(' ') + 1));
      for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
      // One text and eight properties. The check also guards the array below, which is indexed by
      // cell.
      ASSERT_EQ(cells.size(), 9u) << line;
      SCOPED_TRACE(line);
      // The first paragraph with this text is taken, so a text that occurs twice on a page is
      // compared with its first formats.
      const auto found = std::find_if(ours.begin(), ours.end(), [&](const ParaFacts& f) { return f.text == cells[0]; });
      ASSERT_NE(found, ours.end());
      // The order has to follow the columns of the fact line, since cell k is compared with entry
      // k - 1.
      const std::string* mine[] = {&found->level, &found->align,     &found->size,   &found->bold,
                                   &found->italic, &found->underline, &found->colour, &found->font};
      for (size_t k = 1; k < cells.size(); ++k) {
        if (cells[k] == "-") continue;  // LibreOffice states nothing of its own there
        EXPECT_EQ(*mine[k - 1], cells[k]) << "field " << k;
        ++compared;
      }
    }
  }
  // Without this the test would pass even if no line matched a page or all cells were "-".
  EXPECT_GT(compared, 20);
}

}  // namespace
