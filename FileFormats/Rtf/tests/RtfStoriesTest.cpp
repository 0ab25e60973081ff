/*
 * Parses short RTF strings and checks the text kept apart from the body's own paragraphs. Notes
 * hang off runs of the paragraph that refers to them, headers and footers off the slots of a
 * section, and both lead to a story with its own item list. The tests compare those stories, the
 * runs around them and the body text, so text that strays from one to another shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;
using Texts = std::vector<std::string>;

// Rows are skipped and trailing empty paragraphs dropped, so a story reads the same with or
// without a final \par; empty paragraphs between others stay.
Texts StoryParagraphs(const RtfParserState* story) {
  Texts out;
  for (int32_t i = 0; i < story->itemCount; ++i)
    if (story->items[i].kind == kRtfItemParagraph) out.push_back(rtf_test::ParagraphText(story->items[i].paragraph));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(RtfStories, FootnotesAndEndnotes) {
  Parsed parsed = Parse("{\\rtf1 Body{\\super\\chftn}{\\footnote \\pard{\\super\\chftn} Note text.} more"
                        "{\\super\\chftn}{\\footnote\\ftnalt {\\super\\chftn} End note.}\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"Body more"}));
  const RtfParagraph* p = parsed.document->body->items[0].paragraph;
  std::vector<int> kinds;
  for (int32_t i = 0; i < p->runCount; ++i) kinds.push_back(p->runs[i].kind);
  // Each \chftn in the body gives a mark run and the group after it a note run; " more" is the
  // text run between the two pairs.
  EXPECT_EQ(kinds, std::vector<int>({kRtfRunText, kRtfRunFootnoteMark, kRtfRunFootnote, kRtfRunText,
                                     kRtfRunEndnoteMark, kRtfRunEndnote}));
  EXPECT_EQ(p->runs[1].beforeNote, 1);
  EXPECT_EQ(p->runs[1].noteNumber, 1);
  // Both kinds of note share this count: the endnote follows footnote 1 as 2, and footnoteCount
  // below includes it. The number shown can differ, as NoteReferencesShowTheirNumbers expects.
  EXPECT_EQ(p->runs[4].noteNumber, 2);
  ASSERT_NE(p->runs[2].note, nullptr);
  EXPECT_EQ(StoryParagraphs(p->runs[2].note->story), Texts({" Note text."}));
  EXPECT_EQ(parsed.document->body->footnoteCount, 2);
}

TEST(RtfStories, HeadersAndFooters) {
  Parsed parsed = Parse("{\\rtf1{\\header first}{\\header Page head{\\footnote inline}}{\\footerf Foot}"
                        "Body\\sect More\\sect{\\header New} Last}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"Body", "More", " Last"}));
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->sectionCount, 3);
  const RtfHeaderSlot& head = d->sections[0].slots[kRtfHeader];
  ASSERT_NE(head.record, nullptr);
  EXPECT_EQ(head.owned, 1u);
  // The second \header replaces "first", and the footnote's text joins the header's paragraph
  // instead of becoming a note.
  EXPECT_EQ(StoryParagraphs(head.record->story), Texts({"Page headinline"}));
  EXPECT_EQ(d->sections[0].hasHeader, 1);
  EXPECT_NE(d->sections[0].slots[kRtfFooterFirst].record, nullptr);
  // Section 1 defines no header, so it points at section 0's record with owned 0; section 2 brings
  // its own.
  EXPECT_EQ(d->sections[1].slots[kRtfHeader].record, head.record);
  EXPECT_EQ(d->sections[1].slots[kRtfHeader].owned, 0u);
  EXPECT_NE(d->sections[2].slots[kRtfHeader].record, head.record);
  EXPECT_EQ(d->sections[2].slots[kRtfHeader].owned, 1u);
}

TEST(RtfStories, NestingIsBounded) {
  std::string deep = "{\\rtf1 a";
  // Three groups a round: 600 open inside the outer one.
  for (int i = 0; i < 200; ++i) deep += "{\\shp{\\*\\shpinst{\\shptxt x";
  Parsed parsed = Parse(deep + "}");
  EXPECT_EQ(parsed.status, VK_ERR_FORMAT);
  Parsed shallow = Parse("{\\rtf1 a{\\header h{\\footer x}{\\header y}}b}");
  ASSERT_EQ(shallow.status, VK_SUCCESS);
  const RtfHeaderSlot& head = shallow.document->sections[0].slots[kRtfHeader];
  ASSERT_NE(head.record, nullptr);
  // Headers and footers inside a header are dropped: their text neither joins "h" nor fills a
  // slot.
  EXPECT_EQ(StoryParagraphs(head.record->story), Texts({"h"}));
  EXPECT_EQ(shallow.document->sections[0].slots[kRtfFooter].record, nullptr);
}

}  // namespace

namespace {
TEST(RtfStories, NoteReferencesShowTheirNumbers) {
  Parsed parsed = Parse("{\\rtf1\\sftnnalc A{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} One.} B{\\super\\chftn}"
                        "{\\footnote\\pard{\\super\\chftn} Two.}{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} End.}\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  // The numbers as the references' text, in the body and at each note's
  // start: footnotes in the section's letters, endnotes in lower roman.
  auto marks = [](const RtfParagraph* p) {
    std::string out;
    for (int32_t i = 0; i < p->runCount; ++i) {
      const RtfRun& run = p->runs[i];
      if ((run.kind == kRtfRunFootnoteMark || run.kind == kRtfRunEndnoteMark) && run.text) out += run.text->utf8;
      if (run.kind == kRtfRunFootnote || run.kind == kRtfRunEndnote)
        out += "[" + std::string(run.note->story->items[0].paragraph->runs[0].text->utf8) + "]";
    }
    return out;
  };
  // The endnote comes third but reads i, since endnotes are numbered apart from footnotes here.
  EXPECT_EQ(marks(parsed.document->body->items[0].paragraph), "a[a]b[b]i[i]");
}
}  // namespace
