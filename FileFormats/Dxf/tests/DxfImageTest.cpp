// IMAGE entities named by the OBJECTS section, loaded through the host.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"
#include "vkbitmap.h"

using dxftest::AllObjects;
using dxftest::Drawing;

namespace {

// Paths the reader asked LoadPicture for, in order. The tests that check it clear it first, since
// it lives through the whole program.
std::vector<std::string> gAsked;
// What LoadPicture answers: 1 loads a picture, anything else is returned as the failure. It keeps
// its value between tests, so each test sets it.
int gAnswer = 1;

// Takes the place of the host's file loader and opens no file. It notes the path even when it
// refuses, then makes a 24-bit bitmap 4 wide and 2 high, the size given in Image.
int LoadPicture(const char* path, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, int32_t, FilterLoadOptions*) {
  gAsked.push_back(path);
  if (gAnswer != 1) return gAnswer;
  const int st = V_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 4, 2, 24);
  return st == 1 ? V_AllocateBitmap(bitmap, VK_MEMORY_CONVENTIONAL) : st;
}

// An IMAGE at (10, 20), 4 by 2 pixels of 0.5 units each, clipped from (-0.5, -0.5) to (3.5, 1.5).
// The boundary "1" is a rectangle and "2" a polygon; definition is the handle of its IMAGEDEF.
std::vector<std::string> Image(const char* definition, const char* boundary) {
  return {"0", "IMAGE", "8", "0", "10", "10", "20", "20", "11", "0.5", "21", "0", "12", "0", "22", "0.5", "13",
          "4", "23", "2", "71", boundary, "91", "2", "14", "-0.5", "24", "-0.5", "14", "3.5", "24", "1.5", "340",
          definition};
}

// The images come before the definitions they name, so the reader can match handles only after it
// has passed the entities.
std::string ImageFile(std::vector<std::vector<std::string>> images, std::vector<std::pair<std::string, std::string>> defs) {
  std::vector<std::string> l = {"0", "SECTION", "2", "ENTITIES"};
  for (auto& i : images) l.insert(l.end(), i.begin(), i.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "SECTION", "2", "OBJECTS"});
  for (auto& [handle, name] : defs) l.insert(l.end(), {"0", "IMAGEDEF", "5", handle, "1", name});
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

// Gives the number of rasters placed, or 999 if reading fails, so that a failed read can't be
// mistaken for a drawing without pictures.
size_t ReadWithHost(const std::string& text) {
  Drawing d;
  dxftest::Reader reader;
  FilterLoadOptions options = {};
  FilterLoadRecord load = {};
  load.FileName = "/drawings/plan.dxf";
  load.Options = &options;
  load.LoadFile = LoadPicture;
  reader.r.loadRecord = &load;
  if (dxftest::ReadBytes(text, d.get(), &reader.r) != 1) return 999;
  AllObjects all(d.get());
  return all.Count(VEC_KIND_RASTER);
}

// Backslashes become slashes and a leading "." is dropped before the name is joined to the
// drawing's folder. Names with "..", from the root or with a drive letter are not passed to the
// loader, yet the drawing still reads, giving 0 and not 999.
TEST(DxfImages, PathsStayInTheDrawingsFolder) {
  struct Case {
    const char* name;
    const char* asked;  // null: nothing opened
  } cases[] = {{"photo.png", "/drawings/photo.png"},
               {".\\pics\\photo.png", "/drawings/pics/photo.png"},
               {"..\\..\\etc\\passwd", nullptr},
               {"../../etc/passwd", nullptr},
               {"/dev/zero", nullptr},
               {"C:\\photo.png", nullptr}};
  for (const Case& c : cases) {
    gAsked.clear();
    gAnswer = 1;
    const size_t rasters = ReadWithHost(ImageFile({Image("2A", "1")}, {{"2A", c.name}}));
    if (c.asked) {
      ASSERT_EQ(gAsked.size(), 1u) << c.name;
      EXPECT_EQ(gAsked[0], c.asked);
      EXPECT_EQ(rasters, 1u) << c.name;
    } else {
      EXPECT_TRUE(gAsked.empty()) << c.name;
      EXPECT_EQ(rasters, 0u) << c.name;
    }
  }
}

TEST(DxfImages, OnlyLoadedPicturesAndOnlyRectangularClipsArePlaced) {
  gAsked.clear();
  // A picture that fails to load is left out without failing the drawing.
  gAnswer = -1;
  EXPECT_EQ(ReadWithHost(ImageFile({Image("2A", "1")}, {{"2A", "missing.png"}})), 0u);
  gAnswer = 1;
  gAsked.clear();
  // A polygonal clip skips that image only; two images of one definition
  // both get its file.
  EXPECT_EQ(ReadWithHost(ImageFile({Image("2A", "2"), Image("2B", "1"), Image("2B", "1")},
                                   {{"2A", "a.png"}, {"2B", "b.png"}})),
            2u);
  // The loader is called once per placed image, hence b.png twice, and a.png is not asked for
  // because its image is dropped before loading.
  EXPECT_EQ(gAsked, (std::vector<std::string>{"/drawings/b.png", "/drawings/b.png"}));
}

TEST(DxfImages, RasterCorners) {
  gAnswer = 1;
  Drawing d;
  dxftest::Reader reader;
  FilterLoadOptions options = {};
  FilterLoadRecord load = {};
  load.FileName = "plan.dxf";
  load.Options = &options;
  load.LoadFile = LoadPicture;
  reader.r.loadRecord = &load;
  ASSERT_EQ(dxftest::ReadBytes(ImageFile({Image("2A", "1")}, {{"2A", "p.png"}}), d.get(), &reader.r), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.Count(VEC_KIND_RASTER), 1u);
  const auto& r = all.objects[0].As<VecRasterObject>();
  EXPECT_DOUBLE_EQ(r.p1.x, 10);
  EXPECT_DOUBLE_EQ(r.p1.y, 20);
  // The far corner uses the clip's 3.5 and 1.5 times the pixel size of 0.5: 10 + 1.75 = 11.75 and
  // 20 + 0.75 = 20.75. The near corner is the insertion point itself, not moved by the clip's
  // -0.5.
  EXPECT_DOUBLE_EQ(r.p2.x, 10 + 0.5 * 3.5);
  EXPECT_DOUBLE_EQ(r.p2.y, 20 + 0.5 * 1.5);
}

}  // namespace
