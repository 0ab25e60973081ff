// Building editable documents with the V_DCE_ builders: structure, defaults,
// identifiers, lists and tab stops.
#include <vector>

#include "DocCoreTestSupport.h"

namespace {

class EditDocument : public EditDocumentTest {
 protected:
  uint32_t U32(DocCoreHandle h, const char* key) {
    // The odd starting value keeps an unwritten result from passing for a plausible one such as 0
    // or 1.
    uint32_t v = 0xDEAD;
    EXPECT_EQ(V_DC_GetUINT32(h, key, &v), 1) << key;
    return v;
  }
  double Dbl(DocCoreHandle h, const char* key) {
    double v = -999;
    EXPECT_EQ(V_DC_GetDOUBLE(h, key, &v), 1) << key;
    return v;
  }
};

TEST_F(EditDocument, NewDocumentHasOneSectionWithSixMarginals) {
  EXPECT_EQ(GetString(doc, "version"), "1.0");
  int32_t count = 0;
  EXPECT_EQ(V_DCE_GetSectionCount(doc, &count), 1);
  EXPECT_EQ(count, 1);
  Handle none;
  // With one section, index 0 is the sole valid index. Indexes past the end and negative ones get
  // the same status.
  EXPECT_EQ(V_DCE_GetSection(doc, 1, none.out()), -1860);
  EXPECT_EQ(V_DCE_GetSection(doc, -1, none.out()), -1860);
  // The section takes the first identifier of the document's sequence; the numbers expected for
  // images and lists in the later tests build on this.
  EXPECT_EQ(GetString(section, "id"), "1");
  EXPECT_EQ(U32(section, "type"), 1u);
  EXPECT_EQ(U32(section, "blockType"), 1u);
  EXPECT_EQ(Dbl(section, "_width"), 8.5);
  EXPECT_EQ(Dbl(section, "_height"), 11);
  EXPECT_EQ(Dbl(section, "_headerWhitespace"), 0.5);
  // Two types of marginal in three positions each make the six.
  EXPECT_EQ(CollectionSize(section, "marginals"), 6u);
  EXPECT_EQ(CollectionSize(section, "content"), 0u);
  EXPECT_EQ(CollectionSize(doc, "lists"), 0u);
  Handle m;
  // The arguments are the type and then the position, both counted from zero, so 1 and 2 name the
  // last of the six. Position 3 is out of range and gives -1860, while a null result pointer gives
  // -13.
  ASSERT_EQ(V_DCE_GetMarginal(doc, section, 1, 2, m.out()), 1);
  EXPECT_EQ(U32(m, "type"), 1u);
  EXPECT_EQ(U32(m, "position"), 2u);
  EXPECT_EQ(V_DCE_GetMarginal(doc, section, 1, 3, m.out()), -1860);
  EXPECT_EQ(V_DCE_GetMarginal(doc, section, 0, 0, nullptr), -13);
}

TEST_F(EditDocument, ParagraphsCopyTheDefaultsAsTheyStandWhenMade) {
  Handle before, after, textProps;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, before.out()), 1);
  ASSERT_EQ(V_DC_GetELEMENT(doc, "defaultTextProps", textProps.out()), 1);
  // The handle refers to the document's own defaults element, so this write changes what the next
  // paragraph copies. The paragraph made earlier keeps its 11 because it holds its own copy.
  ASSERT_EQ(V_DC_SetUINT32(textProps, "_fontSize", 20), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(doc, after.out()), 1);
  EXPECT_EQ(U32(before, "_fontSize"), 11u);
  EXPECT_EQ(U32(after, "_fontSize"), 20u);
  EXPECT_EQ(GetString(before, "listId"), "");
  EXPECT_EQ(GetString(before, "_fontFamily"), "Arial");
  EXPECT_EQ(Dbl(before, "_spaceBefore"), 6);
  EXPECT_EQ(CollectionSize(before, "stops"), 0u);
  EXPECT_EQ(CollectionSize(before, "content"), 0u);
  // Without the defaults the creators fail.
  ASSERT_EQ(V_DC_DeleteAttribute(doc, "defaultTextProps"), 1);
  Handle failed;
  EXPECT_EQ(V_DCE_CreateParagraph(doc, failed.out()), -1860);
  // A failed creation leaves the result handle null, so there is nothing to release.
  EXPECT_EQ(failed.get(), nullptr);
}

TEST_F(EditDocument, RunsTabsImagesBreaksAndLines) {
  Handle run, empty, tab, image, brk, line;
  ASSERT_EQ(V_DCE_CreateText(doc, "Hello", run.out()), 1);
  EXPECT_EQ(U32(run, "type"), 0u);
  EXPECT_EQ(GetString(run, "text"), "Hello");
  EXPECT_EQ(U32(run, "_fontSize"), 11u);
  // A length of zero is valid and gives an empty run. A negative length is an error here and does
  // not mean "up to the terminator".
  ASSERT_EQ(V_DCE_CreateTextLength(doc, "Hello", 0, empty.out()), 1);
  EXPECT_EQ(GetString(empty, "text"), "");
  ASSERT_EQ(V_DCE_CreateTextLength(doc, "Hello", 3, empty.out()), 1);
  EXPECT_EQ(GetString(empty, "text"), "Hel");
  EXPECT_EQ(V_DCE_CreateTextLength(doc, "Hello", -1, empty.out()), -13);
  // Null text is accepted and stored as an empty string, not as a missing attribute.
  ASSERT_EQ(V_DCE_CreateText(doc, nullptr, empty.out()), 1);
  EXPECT_EQ(GetString(empty, "text"), "");
  ASSERT_EQ(V_DCE_CreateTab(doc, tab.out()), 1);
  EXPECT_EQ(U32(tab, "type"), 2u);
  EXPECT_EQ(U32(tab, "objectType"), 0u);
  EXPECT_EQ(Dbl(tab, "_width"), 0.5);
  // The last four numbers are the image's geometry, with the height last. Tabs and images are told
  // apart by objectType, 0 for a tab and 1 for an image.
  ASSERT_EQ(V_DCE_CreateImage(doc, "data:image/png;base64,AAAA", 2, 0x101, image.out(), 1, 2, 3, 4), 1);
  EXPECT_EQ(U32(image, "objectType"), 1u);
  EXPECT_EQ(U32(image, "_flags"), 0x101u);
  EXPECT_EQ(U32(image, "_style"), 2u);
  EXPECT_EQ(Dbl(image, "_height"), 4);
  // An image keeps its identifier under "_id", whereas sections and lists use "id". It still draws
  // from the same sequence, so it gets 2 after the section's 1.
  EXPECT_EQ(GetString(image, "_id"), "2") << "the section took 1";
  EXPECT_EQ(GetString(image, "id"), "<absent>");
  ASSERT_EQ(V_DCE_CreatePageBreak(doc, brk.out()), 1);
  EXPECT_EQ(U32(brk, "blockType"), 3u);
  ASSERT_EQ(V_DCE_CreateHorzLine(doc, line.out()), 1);
  EXPECT_EQ(U32(line, "blockType"), 4u);
  EXPECT_EQ(Dbl(line, "_marginTop"), 0.16);
  EXPECT_EQ(Dbl(line, "_lineHeight"), 1.15);
  DocCoreColor grey{};
  EXPECT_EQ(V_DC_GetCOLOR(line, "_color", &grey), 1);
  EXPECT_EQ(grey.alpha, 255);
  EXPECT_EQ(grey.red, 0x88);
}

TEST_F(EditDocument, AppendsAndTheirFailures) {
  Handle paragraph, run, cell, table;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, "x", run.out()), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  EXPECT_EQ(CollectionSize(section, "content"), 1u);
  EXPECT_EQ(V_DCE_AppendToContent(doc, run, paragraph), -1860) << "a run has no content";
  ASSERT_EQ(V_DCE_CreateTable(doc, 1, 1, table.out()), 1);
  ASSERT_EQ(V_DCE_GetTableCell(doc, table, 0, 0, cell.out()), 1);
  // The run is already in the paragraph's content; appending it to a second owner is accepted as
  // well.
  EXPECT_EQ(V_DCE_AppendToContent(doc, cell, run), 1);
  EXPECT_EQ(V_DCE_AppendToLists(nullptr, doc, nullptr), -13);
  // The first argument has to be a document even when the owner is a valid element. The creators
  // below apply the same rule.
  EXPECT_EQ(V_DCE_AppendToContent(section, section, run), -13) << "a section is not a document";
  Handle out;
  EXPECT_EQ(V_DCE_CreateParagraph(section, out.out()), -13);
  EXPECT_EQ(V_DCE_CreateParagraph(doc, nullptr), -13);
  EXPECT_EQ(V_DCE_CreateDocument(nullptr), -13);
}

// The collections appended to are found under the owner's own names, whatever
// document holds the owner, with the statuses of a lookup by name.
TEST_F(EditDocument, AppendsFindTheCollectionOfTheOwnersOwnDocument) {
  Handle paragraph, run, iterator, plain, held;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, "x", run.out()), 1);
  // A plain document whose names come in another order: "content" is not
  // the atom it is in doc.
  ASSERT_EQ(V_DC_CreateDocument(plain.out()), 1);
  // "stops" is given a number here on purpose: it is the wrong type for the append to stops tried
  // further down.
  for (const char* key : {"a", "b", "c", "stops"}) ASSERT_EQ(V_DC_SetUINT32(plain, key, 1), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, plain, run), -1860) << "no content yet";
  ASSERT_EQ(V_DC_SetUINT32(plain, "content", 7), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, plain, run), -13) << "content of another type";
  ASSERT_EQ(V_DC_SetELEMENT(plain, "content", nullptr), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, plain, run), -13) << "an empty element";
  // An iterator is a valid handle but not an element, which makes it a way to store an object of
  // the wrong kind under "content".
  ASSERT_EQ(V_DC_IterateAttributeKeys(paragraph, iterator.out()), 1);
  ASSERT_EQ(V_DC_SetELEMENT(plain, "content", iterator), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, plain, run), -13) << "an object that is no element";
  // From here the paragraph element itself serves as the plain document's content collection. An
  // append therefore makes the run a direct child of the paragraph and leaves the paragraph's own
  // "content" collection empty.
  ASSERT_EQ(V_DC_SetELEMENT(plain, "content", paragraph), 1);
  EXPECT_EQ(V_DCE_AppendToContent(doc, plain, run), 1);
  EXPECT_EQ(V_DCE_AppendToStops(doc, plain, run), -13) << "stops of another type";
  Handle children, child;
  ASSERT_EQ(V_DC_IterateElementChildren(paragraph, children.out()), 1);
  ASSERT_EQ(V_DC_MoreElementChildren(children), 1);
  ASSERT_EQ(V_DC_GetElementChild(children, child.out()), 1);
  EXPECT_EQ(GetString(child, "text"), "x") << "the run went to the plain document's content";
  EXPECT_EQ(CollectionSize(paragraph, "content"), 0u) << "not to the paragraph's own";
  EXPECT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  EXPECT_EQ(CollectionSize(paragraph, "content"), 1u);
  // Keys stored by name first are found as collections too.
  ASSERT_EQ(V_DC_GetELEMENT(paragraph, "stops", held.out()), 1);
  // The number under "stops" is replaced by the paragraph's real collection, so the append made
  // through the plain document shows up in the paragraph's count.
  ASSERT_EQ(V_DC_SetELEMENT(plain, "stops", held), 1);
  EXPECT_EQ(V_DCE_AppendToStops(doc, plain, run), 1);
  EXPECT_EQ(CollectionSize(paragraph, "stops"), 1u);
}

TEST_F(EditDocument, ListsShareTheIdentifierSequence) {
  Handle first, second, paragraph;
  ASSERT_EQ(V_DCE_CreateList(doc, 7, first.out()), 1);
  ASSERT_EQ(V_DCE_CreateList(doc, 8, second.out()), 1);
  // The section holds 1, so the two lists get 2 and 3. Identifiers are handed out at creation,
  // before a list is appended anywhere.
  EXPECT_EQ(GetString(first, "id"), "2");
  EXPECT_EQ(GetString(second, "id"), "3");
  EXPECT_EQ(U32(first, "_listPreset"), 7u);
  Handle levels, it, level;
  ASSERT_EQ(V_DC_GetELEMENT(first, "levels", levels.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(levels, it.out()), 1);
  // A new list comes with nine levels, numbered 0 to 8 in child order. The iterator already stands
  // on the first child, so it is advanced after the read.
  for (uint32_t i = 0; i < 9; ++i) {
    ASSERT_EQ(V_DC_GetElementChild(it, level.out()), 1);
    EXPECT_EQ(U32(level, "level"), i);
    V_DC_NextElementChild(it);
  }
  EXPECT_EQ(V_DC_MoreElementChildren(it), 0);
  EXPECT_EQ(V_DCE_AppendToLists(doc, doc, first), 1);
  EXPECT_EQ(CollectionSize(doc, "lists"), 1u);

  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  // Joining a list copies its identifier into the paragraph and also sets the indents: level 3
  // gives a left indent of 2.0, with the first line hanging 0.25 to the left of it.
  ASSERT_EQ(V_DCE_SetParagraphList(doc, paragraph, first, 3), 1);
  EXPECT_EQ(GetString(paragraph, "listId"), "2");
  EXPECT_EQ(U32(paragraph, "_listLevel"), 3u);
  EXPECT_EQ(Dbl(paragraph, "_leftIndent"), 2.0);
  EXPECT_EQ(Dbl(paragraph, "_firstLineIndent"), -0.25);

  ASSERT_EQ(V_DC_DeleteAttribute(second, "id"), 1);
  Handle fresh;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, fresh.out()), 1);
  // A list without an identifier is refused before the paragraph is touched, so its listId and
  // left indent keep the values they had when it was made.
  EXPECT_EQ(V_DCE_SetParagraphList(doc, fresh, second, 0), -1860);
  EXPECT_EQ(GetString(fresh, "listId"), "");
  EXPECT_EQ(Dbl(fresh, "_leftIndent"), 0);
}

TEST_F(EditDocument, TabStopsHoldOnlyTheirPosition) {
  Handle stop, paragraph, it;
  ASSERT_EQ(V_DCE_CreateStop(doc, stop.out(), 1.5), 1);
  EXPECT_EQ(Dbl(stop, "left"), 1.5);
  ASSERT_EQ(V_DC_IterateAttributeKeys(stop, it.out()), 1);
  // Stepping past the first key has to exhaust the iterator, which proves that "left" stands
  // alone.
  EXPECT_EQ(V_DC_NextAttributeKey(it), 1);
  EXPECT_EQ(V_DC_MoreAttributeKeys(it), 0) << "exactly one attribute";
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  EXPECT_EQ(V_DCE_AppendToStops(doc, paragraph, stop), 1);
  EXPECT_EQ(CollectionSize(paragraph, "stops"), 1u);
  // A section has no "stops" collection, so the lookup by name fails with -1860.
  EXPECT_EQ(V_DCE_AppendToStops(doc, section, stop), -1860);
}

TEST_F(EditDocument, ReleasingADeepTreeFreesEverything) {
  // The fixture's leak check covers this: a table nested in a table cell,
  // lists and runs, all released with the document handle.
  Handle outer, inner, cell, paragraph, run, list;
  ASSERT_EQ(V_DCE_CreateTable(doc, 3, 3, outer.out()), 1);
  ASSERT_EQ(V_DCE_CreateTable(doc, 2, 2, inner.out()), 1);
  ASSERT_EQ(V_DCE_GetTableCell(doc, outer, 1, 1, cell.out()), 1);
  // The inner table is attached while still empty and filled afterwards through its own handle, so
  // the later appends must reach the element already in the tree.
  ASSERT_EQ(V_DCE_AppendToContent(doc, cell, inner), 1);
  ASSERT_EQ(V_DCE_CreateList(doc, 1, list.out()), 1);
  // Cells carry a lists collection of their own, just as the document does.
  ASSERT_EQ(V_DCE_AppendToLists(doc, cell, list), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, "deep", run.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  ASSERT_EQ(V_DCE_GetTableCell(doc, inner, 0, 0, cell.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, cell, paragraph), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, outer), 1);
}

}  // namespace
