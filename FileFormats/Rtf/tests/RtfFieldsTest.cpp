/*
 * Parses small RTF strings and checks how fields come out: start and end runs inside the
 * paragraphs, with instruction text, nested levels, results and form data reached through the
 * start run's field pointer. FindRun picks those runs by kind, and the tests cast the pointer to
 * RtfFieldInst to read its entries, where entry 0 is the outer field and entry 1 the one nested in
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfFields.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;
using Texts = std::vector<std::string>;

// Gives the first run of the kind, or null when the paragraph has none, which the tests also use
// to prove that a field does not end there. The pointer leads into the paragraph's own runs.
const RtfRun* FindRun(const RtfParagraph* p, int kind) {
  for (int32_t i = 0; i < p->runCount; ++i)
    if (p->runs[i].kind == kind) return &p->runs[i];
  return nullptr;
}

TEST(RtfFields, InstructionResultAndRuns) {
  Parsed parsed = Parse("{\\rtf1 Page {\\field{\\*\\fldinst {\\b PAGE} \\\\* MERGEFORMAT}{\\fldrslt {\\b 7}}} of 9}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"Page 7 of 9"}));
  const RtfParagraph* p = parsed.document->body->items[0].paragraph;
  const RtfRun* start = FindRun(p, kRtfRunFieldStart);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->field, nullptr);
  const auto* field = static_cast<const RtfFieldInst*>(start->field);
  // The bold group adds only its text, and the escaped backslash in the RTF becomes a single one
  // before the star.
  EXPECT_STREQ(field->instruction, "{PAGE \\* MERGEFORMAT}");
  EXPECT_EQ(field->levels, 1);
  EXPECT_NE(FindRun(p, kRtfRunFieldEnd), nullptr);
  // The last run lies after the field, so the depth must be back at 0.
  EXPECT_EQ(p->runs[p->runCount - 1].fieldDepth, 0);
}

TEST(RtfFields, ResultWithParagraphsAndNestedFields) {
  Parsed parsed = Parse("{\\rtf1 a{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} = 3 "
                        "\"yes\"}{\\fldrslt one\\par two}} b}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  // The \par inside the result splits the surrounding paragraph: "a" joins "one", and "two" joins
  // " b".
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"aone", "two b"}));
  const RtfParagraph* first = parsed.document->body->items[0].paragraph;
  const RtfRun* start = FindRun(first, kRtfRunFieldStart);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->field, nullptr);
  const auto* field = static_cast<const RtfFieldInst*>(start->field);
  // The inner field stands in its own braces; its result, 3, goes to entry 1 and not into this
  // text.
  EXPECT_STREQ(field->instruction, "{IF {PAGE} = 3 \"yes\"}");
  ASSERT_EQ(field->levels, 2);
  ASSERT_NE(field->entries[1].result, nullptr);
  EXPECT_EQ(FindRun(first, kRtfRunFieldEnd), nullptr);
  EXPECT_NE(FindRun(parsed.document->body->items[1].paragraph, kRtfRunFieldEnd), nullptr);
}

TEST(RtfFields, FormFieldsAndDataFields) {
  // \bin4 takes the four bytes "}{}x" raw, so their braces must not open or close groups.
  Parsed parsed = Parse("{\\rtf1{\\field{\\*\\fldinst {FORMDROPDOWN }{\\*\\formfield{\\fftype2\\ffres1"
                        "{\\*\\ffname Choice}{\\*\\ffl one}{\\*\\ffl two;}}}{\\*\\datafield\\bin4 }{}x}}"
                        "{\\fldrslt two}}}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"two"}));
  const RtfRun* start = FindRun(parsed.document->body->items[0].paragraph, kRtfRunFieldStart);
  ASSERT_NE(start, nullptr);
  const auto* field = static_cast<const RtfFieldInst*>(start->field);
  ASSERT_NE(field, nullptr);
  const RtfFieldEntry& entry = field->entries[0];
  EXPECT_EQ(entry.hasFormField, 1);
  EXPECT_EQ(entry.form.values[0], 2);
  EXPECT_EQ(entry.form.values[11], 1);
  EXPECT_STREQ(entry.form.texts[0], "Choice");
  ASSERT_EQ(entry.form.listCount, 2);
  // The list item was written "two;", and the semicolon is dropped.
  EXPECT_STREQ(entry.form.list[1], "two");
}

TEST(RtfFields, NestedLevelKeepsItsFirstResult) {
  Parsed parsed = Parse("{\\rtf1{\\field{\\*\\fldinst A{\\field{\\*\\fldinst B}{\\fldrslt one}{\\fldrslt two}}}"
                        "{\\fldrslt x}}}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfRun* start = FindRun(parsed.document->body->items[0].paragraph, kRtfRunFieldStart);
  ASSERT_NE(start, nullptr);
  const auto* field = static_cast<const RtfFieldInst*>(start->field);
  ASSERT_NE(field->entries[1].result, nullptr);
  EXPECT_EQ(rtf_test::ParagraphText(field->entries[1].result->items[0].paragraph), "one");
}

TEST(RtfFields, NestingIsBounded) {
  std::string instruction = "{\\rtf1 ";
  for (int i = 0; i < 100000; ++i) instruction += "{\\field{\\*\\fldinst ";
  // Two groups stay open per pass, 200000 in all; the parse must return a status instead of
  // exhausting the stack.
  Parsed deep = Parse(instruction + "x}");
  EXPECT_EQ(deep.status, VK_ERR_FORMAT);
  std::string results = "{\\rtf1 ";
  // Here the nesting runs through the results, since each instruction group is closed.
  for (int i = 0; i < 10000; ++i) results += "{\\field{\\*\\fldinst A}{\\fldrslt ";
  Parsed deepResults = Parse(results + "x}");
  EXPECT_EQ(deepResults.status, VK_ERR_FORMAT);
}

}  // namespace
