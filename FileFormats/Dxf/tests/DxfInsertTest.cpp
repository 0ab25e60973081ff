// INSERT and DIMENSION on files written here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "DxfTestSupport.h"

using dxftest::AllObjects;
using dxftest::Drawing;
using dxftest::Dxf;

namespace {

// Every list here is a flat run of group code, value, group code, value, so a body must hold an
// even number of strings or the pairs after it shift. The base point is indexed at 0 and 1 and
// needs two entries; the body goes between the BLOCK header and ENDBLK.
std::vector<std::string> InsBlock(const std::string& name, std::vector<std::string> body,
                               std::vector<std::string> base = {"0", "0"}) {
  std::vector<std::string> l = {"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", base[0], "20", base[1], "30", "0"};
  l.insert(l.end(), body.begin(), body.end());
  l.insert(l.end(), {"0", "ENDBLK"});
  return l;
}

// Blocks are written in the order given, so a test can place a block ahead of one that it inserts.
// The entities follow in their own section, and Dxf turns the finished list into the file's text.
std::string InsFile(std::vector<std::vector<std::string>> blocks, std::vector<std::string> entities) {
  std::vector<std::string> l = {"0", "SECTION", "2", "BLOCKS"};
  for (auto& b : blocks) l.insert(l.end(), b.begin(), b.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
  l.insert(l.end(), entities.begin(), entities.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return Dxf(l);
}

// A line from (0, 0) to (1, 0), the smallest body that makes a block non-empty.
const std::vector<std::string> kInsLine = {"0", "LINE", "10", "0", "20", "0", "11", "1", "21", "0"};

// The insertion point is fixed at (10, 10); scale, rotation and array values come in through
// extra, behind the point and still inside the same INSERT record.
std::vector<std::string> InsertOf(const std::string& name, std::vector<std::string> extra = {}) {
  std::vector<std::string> l = {"0", "INSERT", "2", name, "10", "10", "20", "10", "30", "0"};
  l.insert(l.end(), extra.begin(), extra.end());
  return l;
}

// Passing a null layer and a group lists the group's own objects. A missing group gives 999, which
// matches none of the expected counts, so a block that was never made can't pass for one with 0
// clones. The listed objects have to be freed after the count.
size_t ClonesInGroup(VecDrawing* d, const char* name) {
  VecGroup g;
  if (V_VecGetGroupByNameA(d, name, &g) != 1) return 999;
  auto objects = dxftest::ObjectsOf(d, nullptr, &g);
  size_t n = 0;
  for (auto& o : objects) n += o.kind == VEC_KIND_CLONE;
  dxftest::FreeObjects(objects);
  return n;
}

// The block's base point must land on the insertion point, so the clone is shifted by the scaled
// and turned base. Base (1, 0) scaled by 2 is (2, 0), turned by 90 degrees it is (0, 2), and (10,
// 10) less (0, 2) gives the expected (10, 8).
TEST(DxfInserts, PlacedCloneRecord) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(InsFile({InsBlock("B", kInsLine, {"1", "0"})},
                               InsertOf("B", {"41", "2", "42", "2", "43", "1", "50", "90"})), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_CLONE), 1u);
  const auto& c = all.objects[0].As<VecCloneObject>();
  EXPECT_NEAR(c.position.x, 10, 1e-12);
  EXPECT_NEAR(c.position.y, 8, 1e-12);
  EXPECT_DOUBLE_EQ(c.scale.x, 2);
  EXPECT_DOUBLE_EQ(c.rotation.z, 90);
}

// Each case counts clones twice: those placed from the entities, and those inside one named
// block's group. The second count shows whether a nested insert was kept or dropped. In an array,
// code 70 holds the columns and 71 the rows, so 4 and 3 give 12 clones, while 32767 by 32767 has
// to stop at 10000.
TEST(DxfInserts, Cases) {
  struct Case {
    const char* what;
    std::string text;
    size_t clonesInLayers;
    const char* group;
    size_t clonesInGroup;
  } cases[] = {
      {"block defined later, inserted from a block",
       InsFile({InsBlock("A", InsertOf("B")), InsBlock("B", kInsLine)}, InsertOf("A")), 1, "A", 1},
      {"empty block", InsFile({InsBlock("E", {})}, InsertOf("E")), 0, "E", 0},
      {"unknown block", InsFile({InsBlock("A", kInsLine)}, InsertOf("NOPE")), 0, "A", 0},
      {"a block that inserts itself", InsFile({InsBlock("S", [] {
                                              // S holds a line and then an insert of S. The insert
                                              // among the entities still makes its clone, but the
                                              // inner one must leave none in the group, or drawing
                                              // S would never end.
                                              std::vector<std::string> l = kInsLine;
                                              auto i = InsertOf("S");
                                              l.insert(l.end(), i.begin(), i.end());
                                              return l;
                                            }())}, InsertOf("S")), 1, "S", 0},
      {"two blocks that insert each other",
       InsFile({InsBlock("P", [] {
              // P inserts Q and Q inserts P. The expected 1 for Q means Q keeps its clone of P, so
              // the cycle has to be broken on P's side.
              std::vector<std::string> l = kInsLine;
              auto i = InsertOf("Q");
              l.insert(l.end(), i.begin(), i.end());
              return l;
            }()),
             InsBlock("Q", [] {
               std::vector<std::string> l = kInsLine;
               auto i = InsertOf("P");
               l.insert(l.end(), i.begin(), i.end());
               return l;
             }())},
            InsertOf("P")),
       1, "Q", 1},
      {"DIMENSION", InsFile({InsBlock("*D1", kInsLine)}, {"0", "DIMENSION", "2", "*D1", "12", "3", "22", "4"}), 1, "*D1", 0},
      {"MINSERT 3 x 4", InsFile({InsBlock("M", kInsLine)}, InsertOf("M", {"70", "4", "71", "3", "44", "10", "45", "15"})), 12,
       "M", 0},
      {"MINSERT 32767 x 32767 is bounded",
       InsFile({InsBlock("M", kInsLine)}, InsertOf("M", {"70", "32767", "71", "32767"})), 10000, "M", 0},
  };
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(c.text, d.get()), 1) << c.what;
    AllObjects all(d.get());
    EXPECT_EQ(all.Count(VEC_KIND_CLONE), c.clonesInLayers) << c.what;
    EXPECT_EQ(ClonesInGroup(d.get(), c.group), c.clonesInGroup) << c.what;
  }
}

// With the insert turned by 90 degrees, the column step of 10 runs along +y and the row step of 15
// along -x.
TEST(DxfInserts, MinsertCopiesStepAlongTheTurnedAxes) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(InsFile({InsBlock("M", kInsLine)}, InsertOf("M", {"50", "90", "70", "2", "71", "2", "44", "10", "45",
                                                                 "15"})), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_CLONE), 4u);
  // The order matters: columns run fastest. From (10, 10) the second column is at (10, 20); the
  // second row starts at 10 - 15 = -5 and repeats the column step.
  const double want[4][2] = {{10, 10}, {10, 20}, {-5, 10}, {-5, 20}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(all.objects[(size_t)i].As<VecCloneObject>().position.x, want[i][0], 1e-9) << i;
    EXPECT_NEAR(all.objects[(size_t)i].As<VecCloneObject>().position.y, want[i][1], 1e-9) << i;
  }
}

}  // namespace

namespace {

// Joins whole records end to end, so one entities section can hold several of them.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Flag 4 in code 70 marks the block as an external reference and code 1 carries the path. The
// block has no body of its own.
std::vector<std::string> XrefBlock(const std::string& name, const std::string& path) {
  return {"0", "BLOCK", "8", "0", "2", name, "70", "4", "10", "0", "20", "0", "30", "0", "1", path, "0", "ENDBLK"};
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper, not
// the calling test.
void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A picture loader that fails on every call. The group expected for parts.dxf therefore can't come
// from this callback.
int NoPicture(const char*, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, FilterLoadOptions*) { return -1; }

// The external drawing's group: its name starts "External Ref".
int ExternalGroups(VecDrawing* d, std::vector<dxftest::Object>* inside) {
  // The descriptor's size is set before each call, and a group that can't be fetched is skipped.
  // With no match, inside keeps what the caller passed, here an empty list that can still be
  // freed.
  int found = 0;
  for (int i = 0; i < V_VecGetGroupCount(d); i++) {
    VecGroup g;
    VecGroupDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetGroupByIndex(d, i, &g) != 1 || V_VecGetGroupA(d, &g, &desc) != 1) continue;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (std::string(desc.name).rfind("External Ref", 0) == 0) {
      found++;
      if (inside) *inside = dxftest::ObjectsOf(d, nullptr, &g);
    }
  }
  return found;
}

// External references load the file beside the drawing, once, into a group
// shown by a clone; paths out of the folder, missing files and references
// that refer to themselves draw nothing or stop.
TEST(DxfInserts, ExternalReferencesLoadFilesBesideTheDrawing) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char baseName[] = "/tmp/dxf_xref_XXXXXX";
  ASSERT_TRUE(mkdtemp(baseName));
  const std::string base = baseName, dir = base + "/plans";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // parts.dxf: a line and a block placed once.
  WriteText(dir + "/parts.dxf", InsFile({InsBlock("BOLT", kInsLine)}, Join({kInsLine, InsertOf("BOLT")})));
  // loop.dxf refers to itself.
  WriteText(dir + "/loop.dxf", InsFile({XrefBlock("SELF", ".\\loop.dxf")}, Join({kInsLine, InsertOf("SELF")})));
  // This file really exists one folder above the drawing, so the 0 groups expected for
  // ..\other.dxf come from refusing the path and not from a missing file.
  WriteText(base + "/other.dxf", InsFile({}, kInsLine));
  struct Case {
    const char* path;
    int groups;       // "External Ref" groups made
    size_t clones;    // clones in the model space
  } cases[] = {{".\\parts.dxf", 1, 2}, {"..\\other.dxf", 0, 0}, {"\\tmp\\other.dxf", 0, 0},
               {".\\missing.dxf", 0, 0}, {".\\loop.dxf", 1, 2}};
  for (const Case& c : cases) {
    Drawing d;
    dxftest::Reader reader;
    FilterLoadOptions options = {};
    FilterLoadRecord load = {};
    // main.dxf is never written: the drawing is read from memory, and this name only tells which
    // folder it belongs to. The string must outlive the read because load keeps a pointer into it.
    const std::string main = dir + "/main.dxf";
    load.FileName = main.c_str();
    load.Options = &options;
    load.LoadFile = NoPicture;
    reader.r.loadRecord = &load;
    const std::string file =
        InsFile({XrefBlock("PARTS", c.path)}, Join({InsertOf("PARTS", {"41", "2", "42", "2"}), InsertOf("PARTS")}));
    // Two inserts share one reference, the first scaled by 2. A file that loads gives one group
    // and two clones; a refused or missing one gives none, yet the read still returns 1.
    ASSERT_EQ(dxftest::ReadBytes(file, d.get(), &reader.r), 1) << c.path;
    std::vector<dxftest::Object> inside;
    EXPECT_EQ(ExternalGroups(d.get(), &inside), c.groups) << c.path;
    AllObjects all(d.get());
    EXPECT_EQ(all.Count(VEC_KIND_CLONE), c.clones) << c.path;
    if (std::string(c.path) == ".\\parts.dxf") {
      // The line and the clone of the copied BOLT block.
      size_t lines = 0, clones = 0;
      // One line and one clone show that the nested BOLT block came along as a clone and wasn't
      // flattened into a second line.
      for (const auto& o : inside) lines += o.kind == VEC_KIND_LINE, clones += o.kind == VEC_KIND_CLONE;
      EXPECT_EQ(lines, 1u);
      EXPECT_EQ(clones, 1u);
      const auto& first = all.objects[0].As<VecCloneObject>();
      EXPECT_DOUBLE_EQ(first.position.x, 10);
      EXPECT_DOUBLE_EQ(first.scale.x, 2);
    }
    dxftest::FreeObjects(inside);
  }
  std::system(("rm -rf " + base).c_str());
}

}  // namespace
