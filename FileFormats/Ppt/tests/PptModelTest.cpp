// The Document's and the slides' records written by hand: kinsoku strings,
// embedded-font positions, drawing groups without a Dgg, slide lists that
// are descended into, masters chosen by slide id, slide names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "PptTestSupport.h"
#include "vkstatus.h"

namespace {

// Builds small presentations in memory, loads them and compares the resulting model with the
// values that were put in. The helpers turn text and numbers into atoms and containers, and the
// tests hand those bytes to PptSynthOptions, from which PptTest_BuildDeck makes the file that
// PptOpened reads. Load has to succeed before deck.p is looked at, hence the ASSERT on its status.
// The tests share no state; what links them is the byte layout the helpers write.
Bytes Utf16(const char* text) {
  Bytes out;
  // The zero high byte makes this little-endian UTF-16 for one-byte characters, and no terminator
  // is added: "ab" gives 4 bytes.
  for (const char* c = text; *c; ++c) out.push_back(static_cast<uint8_t>(*c)), out.push_back(0);
  return out;
}

// The name field is 64 bytes, filled up with zeros: "Arial" takes 10 and leaves 54. A face longer
// than 32 characters would be cut by the resize.
Bytes FontAtom(const char* face) {
  Bytes atom = Utf16(face);
  atom.resize(64, 0);
  return PptCat({atom, Bytes{0, 0, 0, 0}});
}

// Both data blobs follow Arial and none follows Courier, so only font 0 may report embedded data.
// The blobs differ in size and fill byte, so a search can tell the first from the second.
Bytes Environment(uint32_t kinsokuLevel) {
  const Bytes fonts = PptContainer(kPptFontCollection, 0,
                                   {PptAtom(kPptFontEntityAtom, 0, FontAtom("Arial")),
                                    PptAtom(kPptFontEmbedDataBlob, 0, Bytes(6, 1)),
                                    PptAtom(kPptFontEmbedDataBlob, 0, Bytes(3, 2)),
                                    PptAtom(kPptFontEntityAtom, 1, FontAtom("Courier"))});
  const Bytes kinsoku = PptContainer(kPptKinsokuContainer, 0,
                                     {PptAtom(4050, 0, PptLe32(kinsokuLevel)), PptAtom(kPptCString, 0, Utf16("ab")),
                                      PptAtom(kPptCString, 1, Utf16("xyz"))});
  return PptContainer(kPptEnvironment, 0, {fonts, kinsoku});
}

TEST(PptModel, EnvironmentFontsAndKinsoku) {
  for (uint32_t level : {0u, 1u, 2u}) {
    SCOPED_TRACE(level);
    PptSynthOptions o;
    o.documentExtra = Environment(level);
    PptOpened deck(PptTest_BuildDeck(o));
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    ASSERT_EQ(deck.p.fontCount, 2u);
    EXPECT_EQ(deck.p.fonts[0].atom[0], 'A');
    EXPECT_EQ(deck.p.fonts[0].hasEmbeddedData, 1u);
    EXPECT_EQ(deck.p.fonts[1].hasEmbeddedData, 0u);
    // The second blob after the same font does not move the position: the
    // first blob's data follows the first font's 68 bytes and a header.
    uint32_t edit = 0;
    // Building from the same options again gives the bare document stream to search in, so the
    // expected position rests on the builder writing the same bytes both times.
    const Bytes stream = PptTest_BuildDocumentStream(o, &edit);
    const Bytes blob = PptAtom(kPptFontEmbedDataBlob, 0, Bytes(6, 1));
    const auto at = std::search(stream.begin(), stream.end(), blob.begin(), blob.end());
    ASSERT_NE(at, stream.end());
    EXPECT_EQ(deck.p.fonts[0].embedPosition, static_cast<uint32_t>(at - stream.begin()) + 8);
    // Levels 0 and 1 must leave both pointers null although the two strings are in the file.
    if (level == 2) {
      ASSERT_NE(deck.p.kinsoku.first, nullptr);
      EXPECT_STREQ(deck.p.kinsoku.first, "ab");
      EXPECT_STREQ(deck.p.kinsoku.second, "xyz");
    } else {
      EXPECT_EQ(deck.p.kinsoku.first, nullptr);
      EXPECT_EQ(deck.p.kinsoku.second, nullptr);
    }
  }
}

TEST(PptModel, DrawingGroupsWithoutADggAndDescendedSlideLists) {
  PptSynthOptions o;
  // A drawing group whose first child is no Dgg container, then a slide
  // list of instance 3 holding a HeadersFooters of the slides.
  const Bytes noDgg = PptContainer(kPptDrawingGroup, 0, {PptContainer(kODrawBStoreContainer, 0, {Bytes(44, 0)})});
  const Bytes footer = PptContainer(kPptHeadersFooters, 3,
                                    {PptAtom(kPptHeadersFootersAtom, 0, PptCat({PptLe16(0), PptLe16(0x20)})),
                                     PptAtom(kPptCString, 2, Utf16("Foot"))});
  o.documentExtra = PptCat({noDgg, PptContainer(kPptSlideListWithText, 3, {footer})});
  PptOpened deck(PptTest_BuildDeck(o));
  ASSERT_EQ(deck.Load(), VK_SUCCESS);
  // The group does hold a store container, yet no picture entry may come out of it.
  EXPECT_EQ(deck.p.blipCount, 0u);
  EXPECT_EQ(deck.p.slideHeadersFooters.stringCount, 1);
  EXPECT_EQ(deck.p.slideHeadersFooters.flags, 0x20);
}

// Each pair is (persist id, slide id) and becomes one 20-byte atom with the slide id at offset 12.
// The order of the pairs is kept, which the cases with a repeated slide id depend on.
Bytes MasterList(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  Bytes atoms;
  for (const auto& [persist, slideId] : entries)
    atoms = PptCat({atoms, PptAtom(kPptSlidePersistAtom, 0,
                                   PptCat({PptLe32(persist), PptLe32(0), PptLe32(0), PptLe32(slideId), PptLe32(0)}))});
  return PptContainer(kPptSlideListWithText, 1, {atoms});
}

// Instance 1 and the first level lead to styles[1][0]. Mask bit 11 announces the alignment 1 and
// bit 17 the size 28, and each value must directly follow its mask.
Bytes MainMaster(const char* name) {
  const Bytes atom = PptCat({PptLe32(0), Bytes(8, 0), PptLe32(0), PptLe32(0), PptLe16(0), PptLe16(0)});
  const Bytes style = PptAtom(kPptTextMasterStyleAtom, 1,
                              PptCat({PptLe16(1), PptLe32(1u << 11), PptLe16(1), PptLe32(1u << 17), PptLe16(28)}));
  return PptContainer(kPptMainMaster, 0, {PptAtom(kPptSlideAtom, 2, atom), style, PptAtom(kPptCString, 3, Utf16(name))});
}

TEST(PptModel, MastersChosenBySlideIdAndSlideNames) {
  // The fields read and first are expectations; first is looked at only when read is not 0.
  struct Case {
    const char* name;
    uint32_t masterIdRef;
    std::vector<std::pair<uint32_t, uint32_t>> list;
    int32_t read;
    char first;
  };
  // Slides 2 and 3 are ids 2 and 3; the masters are ids 4 ("M") and 5 ("N").
  const Case cases[] = {
      {"one master", 0x80000000u, {{4, 0x80000000u}}, 1, 'M'},
      {"the later entry of the same id decides", 0x80000000u, {{4, 0x80000000u}, {5, 0x80000000u}}, 1, 'N'},
      {"a later entry whose id is missing means no master", 0x80000000u, {{4, 0x80000000u}, {99, 0x80000000u}}, 0, 0},
      {"no master id", 0, {{4, 0x80000000u}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PptSynthOptions o;
    o.masterIdRef = c.masterIdRef;
    o.documentExtra = MasterList(c.list);
    o.objects = {MainMaster("M"), MainMaster("N")};
    // The instance picks the name: 3 is the slide name, and the string of instance 1 must not
    // replace it although it comes later.
    o.slideExtra = PptCat({PptAtom(kPptCString, 3, Utf16("Slide name")), PptAtom(kPptCString, 1, Utf16("other"))});
    PptOpened deck(PptTest_BuildDeck(o));
    ASSERT_EQ(deck.Load(), VK_SUCCESS);
    EXPECT_EQ(deck.p.master.read, c.read);
    if (c.read) {
      ASSERT_NE(deck.p.master.name.text, nullptr);
      EXPECT_EQ(deck.p.master.name.text[0], c.first);
      EXPECT_EQ(deck.p.master.styleCount, 1);
      // The master's body style reached the style table.
      EXPECT_EQ(deck.p.styles[1][0].chr.fontSize, 28);
    }
    const PptSlideEntry& slide = *deck.p.currentSlide;
    ASSERT_NE(slide.name.text, nullptr);
    EXPECT_EQ(slide.name.text[0], 'S');
    // recLen counts bytes, so the 10 characters of "Slide name" make 20.
    EXPECT_EQ(slide.name.header.recLen, 20u);
  }
}

}  // namespace
