// The section dispatcher, HEADER, the symbol tables and BLOCKS, on files
// written here.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"

using namespace vfdxf;
using dxftest::Dxf;
using dxftest::Drawing;

namespace {

// Groups are flat lists in which a code and its value are two neighbouring strings, so a body
// needs an even number of entries or all codes after it shift.
std::vector<std::string> Section(const char* name, std::vector<std::string> body) {
  std::vector<std::string> l = {"0", "SECTION", "2", name};
  l.insert(l.end(), body.begin(), body.end());
  l.insert(l.end(), {"0", "ENDSEC"});
  return l;
}

// With eof false the text stops right after the last ENDSEC, which gives a file that is whole
// except for its end mark.
std::string File(std::vector<std::vector<std::string>> sections, bool eof = true) {
  std::vector<std::string> l;
  for (auto& s : sections) l.insert(l.end(), s.begin(), s.end());
  if (eof) l.insert(l.end(), {"0", "EOF"});
  return Dxf(l);
}

// A line from (0,0) to (5,5) on layer "0", with no colour or line type of its own.
std::vector<std::string> OneLine() { return {"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "5", "21", "5"}; }

// Status 1 is success. The rows fix where a 999 comment may stand: between sections, and once
// between SECTION and its name, but not twice. Each case reads into a fresh drawing, so nothing
// left by a refused file reaches the next.
TEST(DxfDispatcher, FileShapes) {
  struct Case {
    const char* what;
    std::string text;
    int status;
  } cases[] = {
      {"plain", File({Section("ENTITIES", OneLine())}), 1},
      {"no EOF", File({Section("ENTITIES", OneLine())}, false), VK_ERR_FORMAT},
      {"comment between sections", Dxf({"999", "hello", "0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}), 1},
      {"one comment before the name", Dxf({"0", "SECTION", "999", "c", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}), 1},
      {"two comments before the name",
       Dxf({"0", "SECTION", "999", "c", "999", "d", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}), VK_ERR_FORMAT},
      {"a group between sections", Dxf({"8", "X", "0", "EOF"}), VK_ERR_FORMAT},
      // Sections of later versions are passed over, not refused.
      {"ACDSDATA", File({Section("ACDSDATA", {"0", "ACDSSCHEMA", "90", "0"}), Section("ENTITIES", OneLine())}), 1},
      {"OBJECTS", File({Section("OBJECTS", {"0", "DICTIONARY", "5", "C"})}), 1},
      {"THUMBNAILIMAGE", File({Section("THUMBNAILIMAGE", {"90", "3", "310", "414243"})}), 1},
      {"empty", "", VK_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    Drawing d;
    EXPECT_EQ(dxftest::Read(c.text, d.get()), c.status) << c.what;
  }
}

// Goes beyond the status checked above: the line must arrive, which shows that skipping ends at
// the unknown section's ENDSEC and does not swallow the section behind it.
TEST(DxfDispatcher, UnknownSectionKeepsTheEntitiesAfterIt) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(File({Section("ACDSDATA", {"0", "X"}), Section("ENTITIES", OneLine())}), d.get()), 1);
  dxftest::AllObjects all(d.get());
  EXPECT_EQ(all.Count(VEC_KIND_LINE), 1u);
}

// Results hold blue in the high byte: index 234 is red 4F, green 00, blue 3F, which gives
// 0x3F004F. Indexes outside the table, such as 300 and -1, give the colour of index 7.
TEST(DxfColours, IndexLookup) {
  EXPECT_EQ(ColourOfIndex(1), 0x0000FFu);    // red as 0x00BBGGRR
  EXPECT_EQ(ColourOfIndex(5), 0xFF0000u);    // blue
  EXPECT_EQ(ColourOfIndex(234), 0x3F004Fu);  // 4F003F
  EXPECT_EQ(ColourOfIndex(7), 0x000000u);
  EXPECT_EQ(ColourOfIndex(0), 0xFFFFFFu);
  EXPECT_EQ(ColourOfIndex(300), ColourOfIndex(7));
  EXPECT_EQ(ColourOfIndex(-1), ColourOfIndex(7));
  // Swaps the colours of indexes 7 and 0. The setting belongs to no drawing and lasts until
  // changed, so it has to be put back before the test ends; the checks between are EXPECTs, which
  // do not return early.
  SetDarkBackground(true);
  EXPECT_EQ(ColourOfIndex(7), 0xFFFFFFu);
  EXPECT_EQ(ColourOfIndex(0), 0x000000u);
  SetDarkBackground(false);
}

// Reads a file that holds a HEADER section alone and keeps the reader alive afterwards, so a test
// can look at the status as well as at the flags and version text the read left in it.
struct HeaderRead {
  Drawing d;
  dxftest::Reader reader;
  int status;
  explicit HeaderRead(std::vector<std::string> body) {
    // The HEADER store lives for the read only: look at it through a drawing
    // read with an ENTITIES section afterwards, and at the flags left behind.
    status = dxftest::ReadBytes(File({Section("HEADER", body)}), d.get(), &reader.r);
  }
};

// Extents count only when they span an area: 0..100 by 0..50 does, 1e20 down to -1e20 is inverted,
// and x from 5 to 5 has no width. In that last case the limits of 420 by 297 are still valid by
// themselves. Variable names match in any case, and $EXTMAX at (10,10) is enough without $EXTMIN.
TEST(DxfHeader, ExtentsTest) {
  struct Case {
    const char* what;
    std::vector<std::string> body;
    int extents, limits;
  } cases[] = {
      {"valid", {"9", "$EXTMIN", "10", "0", "20", "0", "30", "0", "9", "$EXTMAX", "10", "100", "20", "50", "30", "0"}, 1, 0},
      {"empty drawing", {"9", "$EXTMIN", "10", "1e20", "20", "1e20", "30", "1e20", "9", "$EXTMAX", "10", "-1e20", "20",
                         "-1e20", "30", "-1e20"}, 0, 0},
      {"vertical line with limits", {"9", "$EXTMIN", "10", "5", "20", "0", "30", "0", "9", "$EXTMAX", "10", "5", "20",
                                     "50", "30", "0", "9", "$LIMMIN", "10", "0", "20", "0", "9", "$LIMMAX", "10",
                                     "420", "20", "297"}, 0, 1},
      {"lower case, no EXTMIN", {"9", "$extmax", "10", "10", "20", "10", "30", "0"}, 1, 0},
  };
  for (const Case& c : cases) {
    HeaderRead h(c.body);
    EXPECT_EQ(h.status, 1) << c.what;
    EXPECT_EQ(h.reader.r.extentsValid, c.extents) << c.what;
    EXPECT_EQ(h.reader.r.limitsValid, c.limits) << c.what;
  }
}

// A repeated variable does not overwrite the first value.
TEST(DxfHeader, VersionIsTheFirstOne) {
  HeaderRead h({"9", "$ACADVER", "1", "AC1015", "9", "$ACADVER", "1", "AC1009"});
  EXPECT_EQ(h.status, 1);
  EXPECT_EQ(h.reader.r.versionText, "AC1015");
}

TEST(DxfHeader, ValueConversionsStayInTheirField) {
  // A point for a text variable fails; a number for a text variable and a
  // text for a number read without reaching past their fields.
  EXPECT_EQ(HeaderRead({"9", "$ACADVER", "10", "1", "20", "2"}).status, VK_ERR_NO_MEMORY);
  // The group code decides how a value is parsed, the variable how it is stored: 12 read as an
  // integer by code 70 ends up as the text "12". For the other two variables only the successful
  // status is checked.
  HeaderRead h({"9", "$ACADVER", "70", "12", "9", "$INSUNITS", "1", "4", "9", "$LTSCALE", "90", "3"});
  EXPECT_EQ(h.status, 1);
  EXPECT_EQ(h.reader.r.versionText, "12");
}

TEST(DxfHeader, MissingEndsec) {
  Drawing d;
  EXPECT_EQ(dxftest::Read(Dxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009"}), d.get()),
            VK_ERR_FORMAT);
}

// The count in group 70 is 1 however many entries follow. The layer test puts six records under it
// and gets five layers, so the tests rely on the reader going on to ENDTAB and not stopping at the
// count.
std::vector<std::string> Table(const char* name, std::vector<std::string> entries) {
  std::vector<std::string> l = {"0", "TABLE", "2", name, "70", "1"};
  l.insert(l.end(), entries.begin(), entries.end());
  l.insert(l.end(), {"0", "ENDTAB"});
  return l;
}

// A negative colour switches the layer off while its absolute value remains the colour; flag 1
// freezes the layer and flag 4 locks it.
std::vector<std::string> Layer(const std::string& name, int colour, int flags) {
  return {"0", "LAYER", "2", name, "70", std::to_string(flags), "62", std::to_string(colour), "6", "CONTINUOUS"};
}

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> l;
  for (auto& p : parts) l.insert(l.end(), p.begin(), p.end());
  return l;
}

struct LayerInfo {
  std::string name;
  bool visible, locked;
};

// The structure size must be set before the call. The name is copied into the result before the
// descriptor is freed. A layer that cannot be read is left out, so the result can be shorter than
// the kernel's count.
std::vector<LayerInfo> Layers(VecDrawing* d) {
  std::vector<LayerInfo> out;
  for (int i = 0; i < V_VecGetLayerCount(d); i++) {
    VecLayer l;
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
    out.push_back({desc.name, desc.visible != 0, desc.locked != 0});
    V_VecFreeLayerA(&desc);
  }
  return out;
}

// Names are compared ignoring case, which makes "off" a repeat of "Off" and puts the line on "OFF"
// there too. Off and frozen layers both come out as not visible. The name of 70 characters is cut
// to 63.
TEST(DxfTables, Layers) {
  const std::string longName(70, 'N');
  Drawing d;
  const std::string text = File({Section("TABLES", Table("LAYER", Concat({Layer("0", 7, 0), Layer("Off", -3, 0),
      Layer("Frozen", 3, 1), Layer("Locked", 5, 4), Layer(longName, 1, 0), Layer("off", 2, 0)}))),
      Section("ENTITIES", Concat({OneLine(), {"0", "LINE", "8", "OFF", "11", "1"}}))});
  ASSERT_EQ(dxftest::Read(text, d.get()), 1);
  const auto layers = Layers(d.get());
  // Has to stop the test when it fails, because the checks below index up to layers[4].
  ASSERT_EQ(layers.size(), 5u);  // "off" repeats "Off": not added
  EXPECT_EQ(layers[0].name, "0");
  EXPECT_FALSE(layers[1].visible);
  EXPECT_FALSE(layers[2].visible);
  EXPECT_TRUE(layers[3].locked);
  EXPECT_FALSE(layers[0].locked);
  EXPECT_EQ(layers[4].name, longName.substr(0, 63));
  VecLayer active;
  ASSERT_EQ(V_VecGetActiveLayer(d.get(), &active), 1);
  EXPECT_EQ(active.index, 0);
  VecLayer off;
  ASSERT_EQ(V_VecGetLayerByIndex(d.get(), 1, &off), 1);
  auto objects = dxftest::ObjectsOf(d.get(), &off);
  EXPECT_EQ(objects.size(), 1u);  // the entity's layer name matched ignoring case
  // ObjectsOf leaves the freeing to its caller, unlike AllObjects, which does it in its
  // destructor.
  dxftest::FreeObjects(objects);
}

// The line has no group 62 and so takes its layer's colour. That layer has colour -3: the sign
// only means off, and the pen must get the colour of index 3. The line is still in the drawing
// although its layer is off.
TEST(DxfTables, LayerEntriesKeepTheirColours) {
  Drawing d;
  dxftest::Reader reader;
  // Colours are read into the entry and turned as the layer is added: check
  // through the pens of entities drawn by layer.
  const std::string text = File({Section("TABLES", Table("LAYER", Concat({Layer("0", 7, 0), Layer("Off", -3, 0)}))),
                                 Section("ENTITIES", {"0", "LINE", "8", "Off", "11", "1"})});
  ASSERT_EQ(dxftest::ReadBytes(text, d.get(), &reader.r), 1);
  dxftest::AllObjects all(d.get());
  ASSERT_EQ(all.objects.size(), 1u);
  EXPECT_EQ(all.objects[0].As<VecLineObject>().pen.u.log.colour, ColourOfIndex(3));
}

// A file without a TABLES section still gets a layer "0", and that layer is active.
TEST(DxfTables, NoLayerTableMakesLayerZero) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(File({Section("ENTITIES", OneLine())}), d.get()), 1);
  const auto layers = Layers(d.get());
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].name, "0");
  VecLayer active;
  EXPECT_EQ(V_VecGetActiveLayer(d.get(), &active), 1);
}

// The second table has group 5 where its name is expected, so it is skipped up to its ENDTAB,
// including the LAYER record inside. "Kept" being the only layer also shows that no layer "0" is
// added once a table has supplied one.
TEST(DxfTables, UnknownAndNamelessTablesAreSkipped) {
  Drawing d;
  const std::string text = File({Section("TABLES", Concat({Table("FOO", {"0", "FOO", "2", "x"}),
      {"0", "TABLE", "5", "AB", "0", "LAYER", "2", "skipped", "0", "ENDTAB"}, Table("LAYER", Layer("Kept", 1, 0))}))});
  ASSERT_EQ(dxftest::Read(text, d.get()), 1);
  const auto layers = Layers(d.get());
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].name, "Kept");
}

// A record of another type inside a named table is an error, not something to skip.
TEST(DxfTables, EntryOfAnotherTableFails) {
  Drawing d;
  EXPECT_EQ(dxftest::Read(File({Section("TABLES", Table("LAYER", {"0", "LTYPE", "2", "x"}))}), d.get()),
            VK_ERR_FORMAT);
}

// Dash counts through the pen of a line drawn with the line type.
uint32_t DashCount(std::vector<std::string> ltype) {
  Drawing d;
  std::vector<std::string> entry = {"0", "LTYPE", "2", "DASH", "72", "65"};
  entry.insert(entry.end(), ltype.begin(), ltype.end());
  const std::string text = File({Section("TABLES", Table("LTYPE", entry)),
                                 Section("ENTITIES", {"0", "LINE", "6", "DASH", "11", "1"})});
  // 999 and 998 lie far above the dash counts expected here, at most 8, so a failed read and a
  // drawing without exactly one object cannot pass for a count.
  if (dxftest::Read(text, d.get()) != 1) return 999;
  dxftest::AllObjects all(d.get());
  if (all.objects.size() != 1) return 998;
  const VecPenDesc& pen = all.objects[0].As<VecLineObject>().pen;
  // A pen that is not extended carries no dash array, so its line counts as solid.
  return pen.extended ? pen.u.ext.dashCount : 0;
}

// Group 73 announces the number of dashes and the first one holds. With 73 = 2 the third 49 is
// dropped; a 49 before 73 is not counted, leaving 1. Counts of -1 and 32767 give a solid line and
// no error. Ten announced dashes are cut to 8.
TEST(DxfTables, LineTypeDashArrays) {
  struct Case {
    const char* what;
    std::vector<std::string> groups;
    uint32_t dashes;
  } cases[] = {
      {"73 = 2, three 49", {"73", "2", "40", "3", "49", "2", "49", "-1", "49", "5"}, 2},
      {"73 = 0", {"73", "0", "49", "2"}, 0},
      {"49 before 73", {"49", "2", "73", "1", "49", "3"}, 1},
      {"73 = -1", {"73", "-1", "49", "2"}, 0},
      {"73 = 32767", {"73", "32767", "49", "2"}, 0},
      {"second 73 ignored", {"73", "2", "73", "3", "49", "2", "49", "-1", "49", "3"}, 2},
      {"more than the kernel takes", {"73", "10", "49", "2", "49", "-1", "49", "2", "49", "-1", "49", "2", "49", "-1",
                                      "49", "2", "49", "-1", "49", "2", "49", "-1"}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(DashCount(c.groups), c.dashes) << c.what;
}

// A negative first 49 is a gap. The result 998 means that the file was read, but the drawing did
// not end up with exactly one object.
TEST(DxfTables, LineTypeStartingWithAGapIsNotDrawn) {
  EXPECT_EQ(DashCount({"73", "2", "49", "-1", "49", "2"}), 998u);
}

// The records have no name group, and all of them together must end in a single layer. Only the
// status and the count are asserted; quadratic work would show as a slow run.
TEST(DxfTables, ManyBareRecordsStaySmall) {
  // 100,000 bare LAYER records: one vector layer and no quadratic work.
  std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
  for (int i = 0; i < 100000; i++) text += "0\nLAYER\n";
  text += "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
  Drawing d;
  ASSERT_EQ(dxftest::Read(text, d.get()), 1);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 1);
}

// The base point is (1,2,0), and the name is the caller's, so names that are too long, repeated or
// reserved can be tried.
std::vector<std::string> Block(const std::string& name, std::vector<std::string> entities) {
  std::vector<std::string> l = {"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", "1", "20", "2", "30", "0"};
  l.insert(l.end(), entities.begin(), entities.end());
  l.insert(l.end(), {"0", "ENDBLK", "8", "0"});
  return l;
}

// Gives "?" when the group or its descriptor cannot be had, so a comparison fails with a readable
// value. The name is copied before the descriptor is freed.
std::string GroupName(VecDrawing* d, int index) {
  VecGroup g;
  VecGroupDesc desc = {};
  desc.uStructSize = sizeof(desc);
  if (V_VecGetGroupByIndex(d, index, &g) != 1 || V_VecGetGroupA(d, &g, &desc) != 1) return "?";
  std::string name = desc.name;
  V_VecFreeGroupA(&desc);
  return name;
}

// A missing group and an empty one both give 0, so the number of groups should be asserted before
// a 0 is relied on.
size_t GroupObjects(VecDrawing* d, int index) {
  VecGroup g;
  if (V_VecGetGroupByIndex(d, index, &g) != 1) return 0;
  auto objects = dxftest::ObjectsOf(d, nullptr, &g);
  const size_t n = objects.size();
  dxftest::FreeObjects(objects);
  return n;
}

// Four blocks make three groups, because "dup" matches "DUP" ignoring case and its two lines are
// dropped. Both layers are frozen by flag 1: group 0 keeps its line on "0" and loses the one on
// "F". "*Model_Space" becomes group 2 but stays empty.
TEST(DxfBlocks, BlocksBecomeGroups) {
  const std::string longName(80, 'B');
  Drawing d;
  const std::string text = File({Section("TABLES", Table("LAYER", Concat({Layer("0", 7, 1), Layer("F", 2, 1)}))),
      Section("BLOCKS", Concat({Block(longName, Concat({OneLine(), {"0", "LINE", "8", "F", "11", "1"}})),
                                Block("DUP", OneLine()), Block("dup", Concat({OneLine(), OneLine()})),
                                Block("*Model_Space", OneLine())}))});
  ASSERT_EQ(dxftest::Read(text, d.get()), 1);
  ASSERT_EQ(V_VecGetGroupCount(d.get()), 3);
  EXPECT_EQ(GroupName(d.get(), 0), longName.substr(0, 63));
  // The frozen default layer's entity is kept, the other frozen layer's not.
  EXPECT_EQ(GroupObjects(d.get(), 0), 1u);
  EXPECT_EQ(GroupObjects(d.get(), 1), 1u);  // the second "dup" added nothing to it
  EXPECT_EQ(GroupObjects(d.get(), 2), 0u);  // model space is not the chosen layout's block
  // Objects inside groups are not listed among a layer's objects, and this file has no ENTITIES
  // section, so the walk over the layers finds nothing.
  dxftest::AllObjects all(d.get());
  EXPECT_EQ(all.objects.size(), 0u);
}

// The text ends inside an open block, with neither ENDBLK nor ENDSEC.
TEST(DxfBlocks, MissingEndsec) {
  Drawing d;
  EXPECT_EQ(dxftest::Read(Dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "A"}), d.get()), VK_ERR_FORMAT);
}

// A full CLASS record is accepted. A record of another name fails, and so does a group that comes
// before the first record; unlike the dispatcher with unknown sections, this one does not skip
// what it does not know.
TEST(DxfClasses, Records) {
  Drawing d;
  EXPECT_EQ(dxftest::Read(File({Section("CLASSES", {"0", "CLASS", "1", "ACDBDICTIONARYWDFLT", "2", "AcDbX", "3",
                                                    "ObjectDBX", "90", "0", "280", "0", "281", "0"})}), d.get()), 1);
  EXPECT_EQ(dxftest::Read(File({Section("CLASSES", {"0", "CLAS"})}), d.get()), VK_ERR_FORMAT);
  EXPECT_EQ(dxftest::Read(File({Section("CLASSES", {"1", "X"})}), d.get()), VK_ERR_FORMAT);
}

}  // namespace
