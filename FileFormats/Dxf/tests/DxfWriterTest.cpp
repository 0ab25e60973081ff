// The writer: drawings read from ezdxf's files, written in both forms, read
// again by python3-ezdxf (scripts/fixtures/judge_dxf_output.py) and by the
// reader itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "DxfTestSupport.h"
#include "VkFixtureCache.h"
#include "VkScratch.h"
#include "vkbitmap.h"

using namespace vfdxf;

namespace writer_tests {

const std::string& Fixtures() {
  static const std::string dir = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts) return std::string();
    const std::string script = std::string(scripts) + "/make_dxf_entity_fixtures.py";
    if (vk_fixture_cache::RunShell(std::string(python) + " -c 'import ezdxf' 2>/dev/null") != 0) return std::string();
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string d = vk_fixture_cache::KeyedFolder("dxf-entity-fixtures", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        d, vk_fixture_cache::Hex(key), std::string(python) + " '" + script + "' '" + d + "' >/dev/null");
    return made ? d : std::string();
  }();
  return dir;
}

// The process's own folder, removed at exit (the shared /tmp when it could
// not be made let copies run at once overwrite each other's drawings).
std::string TempDir() { return vk_scratch::ProcessDir(); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

rapidjson::Document Judge(const std::string& path) {
  const std::string out = path + ".json";
  const std::string cmd = std::string(std::getenv("VK_PYTHON")) + " '" + std::getenv("VK_FIXTURE_SCRIPTS") +
                          "/judge_dxf_output.py' '" + path + "' > '" + out + "' 2>/dev/null";
  rapidjson::Document doc;
  if (vk_fixture_cache::RunShell(cmd) == 0) doc.Parse(vk_fixture_cache::FileBytes(out).c_str());
  return doc;
}

std::map<std::string, size_t> PerLayer(VecDrawing* d) {
  std::map<std::string, size_t> out;
  for (int i = 0; i < V_VecGetLayerCount(d); i++) {
    VecLayer l;
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
    std::string name = desc.name;
    for (char& c : name) c = (char)tolower((unsigned char)c);
    V_VecFreeLayerA(&desc);
    auto objects = dxftest::ObjectsOf(d, &l);
    out[name] += objects.size();
    dxftest::FreeObjects(objects);
  }
  return out;
}

class DxfWriterForms : public ::testing::TestWithParam<bool> {};

TEST_P(DxfWriterForms, EzdxfReadsTheOutputAndSoDoesTheReader) {
  if (Fixtures().empty()) GTEST_SKIP() << "python3-ezdxf not available";
  const bool older = GetParam();
  for (const char* name : {"entities_AC1015.dxf", "entities_AC1024.dxf"}) {
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(vk_fixture_cache::FileBytes(Fixtures() + "/" + name), d.get()), 1) << name;
    std::string text;
    ASSERT_EQ(DxfWriteDrawing(d.get(), older, &text), 1);
    const std::string path = TempDir() + "/" + (older ? "r12_" : "r13_") + name;
    WriteFile(path, text);
    rapidjson::Document judged = Judge(path);
    ASSERT_TRUE(judged.IsObject()) << path;
    // ezdxf takes R13 files up to R2000 as it loads them.
    const std::string version = judged["version"].GetString();
    EXPECT_TRUE(older ? version == "AC1009" : (version == "AC1012" || version == "AC1015")) << version;
    EXPECT_EQ(judged["errors"].GetInt(), 0) << path;
    EXPECT_EQ(judged["fixes"].GetInt(), 0) << path;
    EXPECT_TRUE(judged["layers"].HasMember("SPLINE3")) << path;
    EXPECT_TRUE(judged["layers"].HasMember("ATTRIBS")) << path;
    EXPECT_GE(judged["counts"]["POLYLINE"].GetInt(), 5) << path;
    EXPECT_EQ(judged["counts"].HasMember("ELLIPSE"), false) << path;
    // Hatches: HATCH records in R13, SOLID strips in R12.
    if (older) {
      EXPECT_FALSE(judged["counts"].HasMember("HATCH")) << path;
      EXPECT_GT(judged["counts"]["SOLID"].GetInt(), 10) << path;
    } else {
      EXPECT_GE(judged["counts"]["HATCH"].GetInt(), 2) << path;
    }
    // The reader finds as many objects on each layer as it first made.
    dxftest::Drawing back;
    ASSERT_EQ(dxftest::Read(text, back.get()), 1) << path;
    auto before = PerLayer(d.get()), after = PerLayer(back.get());
    for (const auto& [layer, count] : before) {
      if (layer.rfind("hatch", 0) == 0 || layer == "solids" || count == 0) continue;  // fills become outlines
      EXPECT_EQ(after[layer], count) << path << " layer " << layer;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DxfWriterForms, ::testing::Values(true, false));

TEST(DxfWriter, NamesAndColours) {
  dxftest::Drawing d;
  const std::string src = dxftest::Dxf({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "2",
                                        "0", "LAYER", "2", "A", "70", "0", "62", "1", "0", "LAYER", "2", "B", "70", "0",
                                        "62", "-3", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "A", "62", "1", "11", "3",
                                        "0", "LINE", "8", "A", "62", "7", "11", "4", "0", "ENDSEC", "0", "EOF"});
  ASSERT_EQ(dxftest::Read(src, d.get()), 1);
  std::string text;
  ASSERT_EQ(DxfWriteDrawing(d.get(), false, &text), 1);
  // Colour 7 stays 7 (never 0, BYBLOCK) and red stays 1.
  EXPECT_NE(text.find("\n62\n1\n"), std::string::npos);
  EXPECT_NE(text.find("\n62\n7\n"), std::string::npos);
  EXPECT_EQ(text.find("\n62\n0\n"), std::string::npos);
  // A hidden layer keeps its record, off.
  EXPECT_NE(text.find("\n2\nB\n70\n0\n62\n-7\n"), std::string::npos) << text.substr(0, 1200);
  EXPECT_NE(text.find("\n2\nA\n"), std::string::npos);  // the layer has its own LAYER record
}

// A locked drawing is written too: the writer's own copy, where a clone
// placed by the group's centre is exploded, is edited and freed whatever
// the source's lock.
TEST(DxfWriter, LockedDrawingWithExplodedClones) {
  dxftest::Drawing d;
  ASSERT_EQ(dxftest::Read(dxftest::Dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "11", "3", "21", "3", "0",
                                        "ENDSEC", "0", "EOF"}),
                          d.get()),
            1);
  VecGroupDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strncpy(desc.name, "Block", 63);
  VecGroup g{8, -1};
  ASSERT_EQ(V_VecAddGroupA(d.get(), &desc, &g, 0), 1);
  VecLineObject line{};
  V_VecInitObject(&line.header);
  line.header.uStructSize = sizeof(line);
  line.header.kind = VEC_KIND_LINE;
  line.p2 = {10, 10, 0, 0};
  line.pen.uStructSize = sizeof(line.pen);
  line.pen.u.log = {0, 1, 0, 0};
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &line, nullptr), 1);
  VecCloneObject clone{};
  V_VecInitObject(&clone.header);
  clone.header.uStructSize = sizeof(clone);
  clone.header.kind = VEC_KIND_CLONE;
  clone.position = {20, 20, 0, 0};
  clone.group = g;
  clone.scale = {1, 1, 1, 0};
  clone.rotation = {0, 0, 30, 0};
  clone.pen.uStructSize = sizeof(clone.pen);
  clone.brush.uStructSize = sizeof(clone.brush);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &clone, nullptr), 1);
  V_VecSetLocked(d.get(), 1);
  std::string text;
  EXPECT_EQ(DxfWriteDrawing(d.get(), false, &text), 1);
  EXPECT_EQ(text.find("\nINSERT\n"), std::string::npos);  // exploded
  EXPECT_EQ(V_VecIsLocked(d.get()), 1);                     // the source keeps its lock
  V_VecSetLocked(d.get(), 0);
}

TEST(DxfWriter, SaveRecordErrorsAndOverwrite) {
  dxftest::Drawing d;
  ASSERT_EQ(dxftest::Read(dxftest::EntitiesFile({"0", "LINE", "11", "3"}), d.get()), 1);
  const std::string path = TempDir() + "/over.dxf";
  WriteFile(path, std::string(1 << 20, 'x'));  // longer than what is written over it
  FilterSaveRecord r;
  std::memset(&r, 0, sizeof(r));
  r.FileName = path.c_str();
  r.VectorDrawing = d.get();
  r.SaveKind = 1;
  EXPECT_EQ(DxfSaveDrawing(nullptr, true), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(DxfSaveDrawing(&r, true), 1);
  const std::string written = vk_fixture_cache::FileBytes(path);
  EXPECT_LT(written.size(), 4096u);
  EXPECT_EQ(written.substr(written.size() - 4), "EOF\n");
  dxftest::Drawing back;
  EXPECT_EQ(dxftest::Read(written, back.get()), 1);
  dxftest::AllObjects all(back.get());
  EXPECT_EQ(all.Count(VEC_KIND_LINE), 1u);
  // A folder that does not exist: nothing is left behind, a negative status.
  const std::string missing = TempDir() + "/no/such/folder/x.dxf";
  r.FileName = missing.c_str();
  EXPECT_LT(DxfSaveDrawing(&r, false), 0);
  struct stat st;
  EXPECT_NE(stat(missing.c_str(), &st), 0);
}

}  // namespace writer_tests

namespace writer_tests {

// The value of the first group of that code after the named entity.
double GroupAfter(const std::string& text, const std::string& entity, int code) {
  size_t at = text.find("\n0\n" + entity + "\n");
  if (at == std::string::npos) return NAN;
  const std::string key = "\n" + std::to_string(code) + "\n";
  at = text.find(key, at + 1);
  return at == std::string::npos ? NAN : std::atof(text.c_str() + at + key.size());
}

TEST(DxfWriter, CurvesAndTextsOfEachForm) {
  const double p1 = 60 * 3.14159265358979323846 / 180;
  const std::string src = dxftest::EntitiesFile(
      {"0", "ELLIPSE", "10", "0", "20", "0", "11", "10", "21", "0", "40", "0.5", "41", "0", "42", std::to_string(p1),
       "0", "ELLIPSE", "10", "30", "20", "0", "11", "4", "21", "0", "40", "0.5", "0", "TEXT", "10", "1", "20", "1",
       "40", "2", "50", "30", "1", "Caf\xE9"});  // ANSI_1252, the default code page
  dxftest::Drawing d;
  ASSERT_EQ(dxftest::Read(src, d.get()), 1);
  std::string r13, r12;
  ASSERT_EQ(DxfWriteDrawing(d.get(), false, &r13), 1);
  ASSERT_EQ(DxfWriteDrawing(d.get(), true, &r12), 1);
  // The arc's end goes back as the parameter it was read from, not its angle.
  EXPECT_NEAR(GroupAfter(r13, "ELLIPSE", 42), p1, 1e-6);
  EXPECT_NEAR(GroupAfter(r13, "ELLIPSE", 40), 0.5, 1e-9);
  // R12 has no ELLIPSE: both go out as their curve pieces, eleven lines each.
  EXPECT_EQ(r12.find("\nELLIPSE\n"), std::string::npos);
  size_t lines = 0;
  for (size_t at = r12.find("\n0\nLINE\n"); at != std::string::npos; at = r12.find("\n0\nLINE\n", at + 1)) lines++;
  EXPECT_GE(lines, 4u * 11 + 1 * 11);
  // A one-line text stays a TEXT in both forms (readers without MTEXT show
  // it); non-ASCII as an escape, and the rotation kept.
  EXPECT_EQ(r13.find("\nMTEXT\n"), std::string::npos);
  EXPECT_NE(r13.find("Caf\\U+00E9"), std::string::npos);
  EXPECT_NE(r12.find("Caf\\U+00E9"), std::string::npos);
  EXPECT_NEAR(GroupAfter(r13, "TEXT", 50), 30, 1e-6);
  // TEXT stands on its insertion point with its capitals' height.
  EXPECT_NEAR(GroupAfter(r12, "TEXT", 10), 1, 1e-6);
  EXPECT_NEAR(GroupAfter(r12, "TEXT", 20), 1, 1e-6);
  EXPECT_NEAR(GroupAfter(r12, "TEXT", 40), 2, 1e-6);
  EXPECT_NEAR(GroupAfter(r13, "TEXT", 40), 2, 1e-6);
  dxftest::AllObjects first(d.get());
  const VecTextObject* was = nullptr;
  for (const auto& o : first.objects)
    if (o.kind == VEC_KIND_TEXT) was = &o.As<VecTextObject>();
  ASSERT_TRUE(was);
  // Both read back to as many objects, the text where it was.
  for (const std::string* text : {&r12, &r13}) {
    dxftest::Drawing back;
    ASSERT_EQ(dxftest::Read(*text, back.get()), 1);
    dxftest::AllObjects all(back.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u);
    for (const auto& o : all.objects) {
      if (o.kind != VEC_KIND_TEXT) continue;
      const auto& t = o.As<VecTextObject>();
      EXPECT_NEAR(t.base.x, was->base.x, 1e-6) << (text == &r12 ? "R12" : "R13");
      EXPECT_NEAR(t.base.y, was->base.y, 1e-6) << (text == &r12 ? "R12" : "R13");
      EXPECT_NEAR(t.height, was->height, 1e-6);
      EXPECT_EQ(t.font.font.escapement, was->font.font.escapement);
    }
  }
}

}  // namespace writer_tests

namespace writer_tests {

// The host's encoder, recorded: the bytes of a stand-in picture, or a failure.
int gEncodeAnswer = 1;
int EncodePicture(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t, uint64_t* size, void*) {
  if (gEncodeAnswer != 1) return gEncodeAnswer;
  const std::string bytes = "picture " + std::to_string(bitmap->Width) + "x" + std::to_string(bitmap->Height) + " " +
                            std::to_string(format) + " " + std::to_string(bpp);
  void* block = V_GlobalAllocInit(bytes.size(), __LINE__, __FILE__);
  if (!block) return VK_ERR_NO_MEMORY;
  std::memcpy(block, bytes.data(), bytes.size());
  *handle = block;
  *size = bytes.size();
  return 1;
}

std::vector<std::string> gLoaded;
int LoadSaved(const char* path, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, int32_t, FilterLoadOptions*) {
  gLoaded.push_back(path);
  const int st = V_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 6, 3, 24);
  return st == 1 ? V_AllocateBitmap(bitmap, VK_MEMORY_CONVENTIONAL) : st;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A page picture (the host's bitmap road) becomes an AC1012 drawing of one
// IMAGE whose PNG lies in the folder named after the file; R12 has no
// pictures, and a failed picture leaves neither drawing nor folder.
TEST(DxfWriter, PicturesGoIntoTheFolderBesideTheDrawing) {
  BITMAPHANDLE page;
  std::memset(&page, 0, sizeof(page));
  ASSERT_EQ(V_InitBitmap(&page, sizeof(BITMAPHANDLE), 6, 3, 24), 1);
  ASSERT_EQ(V_AllocateBitmap(&page, VK_MEMORY_CONVENTIONAL), 1);
  FilterSaveRecord r;
  std::memset(&r, 0, sizeof(r));
  const std::string path = TempDir() + "/pic.dxf";
  r.FileName = path.c_str();
  r.Bitmap = &page;
  r.BitmapToMemory = EncodePicture;
  gEncodeAnswer = 1;
  ASSERT_EQ(DxfSaveDrawing(&r, false), 1);
  EXPECT_EQ(vk_fixture_cache::FileBytes(TempDir() + "/pic/pic-1.png"), "picture 6x3 75 24");  // PNG, 24 bits
  const std::string text = vk_fixture_cache::FileBytes(path);
  EXPECT_NEAR(GroupAfter(text, "IMAGE", 13), 6, 1e-9);
  EXPECT_NEAR(GroupAfter(text, "IMAGE", 23), 3, 1e-9);
  EXPECT_NE(text.find("\n1\npic/pic-1.png\n"), std::string::npos);
  // The reader finds the picture beside the drawing and places it where it was.
  gLoaded.clear();
  dxftest::Drawing back;
  dxftest::Reader reader;
  FilterLoadOptions options = {};
  FilterLoadRecord load = {};
  load.FileName = path.c_str();
  load.Options = &options;
  load.LoadFile = LoadSaved;
  reader.r.loadRecord = &load;
  ASSERT_EQ(dxftest::ReadBytes(text, back.get(), &reader.r), 1);
  EXPECT_EQ(gLoaded, std::vector<std::string>{TempDir() + "/pic/pic-1.png"});
  dxftest::AllObjects all(back.get());
  ASSERT_EQ(all.Count(VEC_KIND_RASTER), 1u);
  const auto& raster = all.objects[0].As<VecRasterObject>();
  EXPECT_NEAR(raster.p1.x, 0, 1e-9);
  EXPECT_NEAR(raster.p1.y, 0, 1e-9);
  EXPECT_NEAR(raster.p2.x, 6, 1e-9);
  EXPECT_NEAR(raster.p2.y, 3, 1e-9);
  // and so does ezdxf, without audit errors.
  if (!Fixtures().empty()) {
    rapidjson::Document judged = Judge(path);
    ASSERT_TRUE(judged.IsObject());
    EXPECT_EQ(judged["errors"].GetInt(), 0);
    ASSERT_EQ(judged["images"].Size(), 1u);
    EXPECT_STREQ(judged["images"][0]["file"].GetString(), "pic/pic-1.png");
    EXPECT_DOUBLE_EQ(judged["images"][0]["size"][0].GetDouble(), 6);
    EXPECT_DOUBLE_EQ(judged["images"][0]["u"][0].GetDouble(), 1);
  }
  // R12: no picture, no file.
  const std::string r12 = TempDir() + "/pic12.dxf";
  r.FileName = r12.c_str();
  EXPECT_EQ(DxfSaveDrawing(&r, true), VK_ERR_FORMAT);
  EXPECT_FALSE(Exists(r12));
  // The encoder fails: its status, nothing left.
  const std::string failed = TempDir() + "/failed.dxf";
  r.FileName = failed.c_str();
  gEncodeAnswer = VK_ERR_FILE_WRITE;
  EXPECT_EQ(DxfSaveDrawing(&r, false), VK_ERR_FILE_WRITE);
  EXPECT_FALSE(Exists(failed));
  EXPECT_FALSE(Exists(TempDir() + "/failed"));
  // The folder's name is taken by a file: a negative status, no drawing.
  gEncodeAnswer = 1;
  const std::string taken = TempDir() + "/taken.dxf";
  WriteFile(TempDir() + "/taken", "a file");
  r.FileName = taken.c_str();
  EXPECT_LT(DxfSaveDrawing(&r, false), 0);
  EXPECT_FALSE(Exists(taken));
  V_FreeBitmap(&page);
}

}  // namespace writer_tests

namespace writer_tests {

// Centred and right-aligned texts come back in their column, where they were.
TEST(DxfWriter, JustifiedTextsKeepTheirColumn) {
  for (const char* h : {"1", "2"}) {
    const std::string src = dxftest::EntitiesFile({"0", "TEXT", "10", "0", "20", "0", "11", "30", "21", "7", "40",
                                                   "2.5", "72", h, "1", "Column"});
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(src, d.get()), 1);
    dxftest::AllObjects first(d.get());
    ASSERT_EQ(first.objects.size(), 1u);
    const auto& was = first.objects[0].As<VecTextObject>();
    for (bool older : {true, false}) {
      std::string text;
      ASSERT_EQ(DxfWriteDrawing(d.get(), older, &text), 1);
      dxftest::Drawing back;
      ASSERT_EQ(dxftest::Read(text, back.get()), 1);
      dxftest::AllObjects all(back.get());
      ASSERT_EQ(all.objects.size(), 1u);
      const auto& t = all.objects[0].As<VecTextObject>();
      EXPECT_EQ(t.flags, was.flags) << h << (older ? " R12" : " R13");
      EXPECT_NEAR(t.base.x, was.base.x, 1e-6) << h << (older ? " R12" : " R13");
      EXPECT_NEAR(t.base.y, was.base.y, 1e-6) << h << (older ? " R12" : " R13");
    }
  }
}

}  // namespace writer_tests
