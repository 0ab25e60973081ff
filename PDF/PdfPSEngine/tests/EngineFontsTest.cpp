// Font data of installed faces: the drawing library's own bytes, the alias
// groups, style fall-back, compatible faces and glyph subsets.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>

#include <cstdio>
#include <fstream>

#include "CompatibleFonts.h"
#include "EngineFixtures.h"
#include "PdfAnnotFonts.h"
#include "PdfFontServices.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkkrn_memory.h"

namespace {

// Runs a snippet with one argument and returns what it printed, without the final line break, so a
// test can compare with "True" directly. Error output is not captured: a snippet that raises
// before printing gives an empty string.
std::string PythonOutput(const std::string& code, const std::string& argument) {
  const std::string script = pdf_fixtures::ScratchDir() + "/fonts-" + std::to_string(getpid()) + ".py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(script) << code;
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 '" + script + "' '" + argument + "'").c_str(), "r");
  if (!pipe) return out;
  char buffer[1024];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The name and the process id make the file name, so a second call with the same name overwrites
// the first file. Files needed at the same time must have different names, as "subset" and "serif"
// do below.
std::string SaveBytes(const void* data, size_t size, const std::string& name) {
  const std::string file = pdf_fixtures::ScratchDir() + "/" + name + "-" + std::to_string(getpid());
  std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

// Name records 1 and 2 are the family and the style, printed like "Carlito | Regular". Tests look
// for the family at the start of that line.
const char kFamilyOf[] =
    "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
    "print(f['name'].getDebugName(1), '|', f['name'].getDebugName(2))\n";
const char kHasChar[] =
    "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\nprint(0x416 in f.getBestCmap())\n";
// The glyph ids with outlines in a font, and in the original among the asked ones.
const char kOutlines[] =
    "import sys\nfrom fontTools.ttLib import TTFont\n"
    "def drawn(path):\n    f=TTFont(path); g=f['glyf']\n"
    "    return [i for i,n in enumerate(f.getGlyphOrder()) if g[n].numberOfContours!=0]\n"
    "sub, orig = sys.argv[1].split('|')\nasked={0,3,4,5,36,37,38,68,69,70}\n"
    "print(drawn(sub) == [i for i in drawn(orig) if i in asked])\n";

class EngineFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, CreateDrawingEngine(&engine_));
    ASSERT_NE(nullptr, engine_);
  }
  void TearDown() override {
    DestroyDrawingEngine(engine_);
    FontMapperDestroy(mapper_);  // the caller's handle, made on first need
  }
  // The bytes the drawing library holds for the face.
  std::vector<uint8_t> LibraryBytes(const char* family, uint32_t style) {
    // Asks the drawing library directly, past the font services under test, to get the bytes they
    // are compared with. An empty result means that the library made no font.
    auto* e = static_cast<vkdrw::Engine*>(engine_);
    vkdrw::Font* font = nullptr;
    std::vector<uint8_t> bytes;
    if (e->CreateFont(&font, nullptr, family, style, 30) != 1 || !font) return bytes;
    // The first call, without a buffer, gives the size; the second fills the buffer.
    bytes.resize(font->GetFontFile(nullptr, 0));
    font->GetFontFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
    e->DisposeObject(font);
    return bytes;
  }
  std::vector<uint8_t> Data(const char* name, int bold, int italic, uint32_t character) {
    uint32_t size = 0;
    // The mapper handle goes in by address, so one made during a first call serves the later calls
    // of the same test until TearDown destroys it.
    void* data = GetFontDataInfo(engine_, &mapper_, name, bold, italic, &size, character);
    std::vector<uint8_t> bytes;
    if (data) bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // The returned block belongs to the caller, so it is freed once its bytes are copied. This
    // line is also reached when no data was found.
    V_LocalFree(data, VK_SRC);
    return bytes;
  }
  void* engine_ = nullptr;
  void* mapper_ = nullptr;
};

TEST_F(EngineFonts, InstalledFamiliesGiveTheLibrarysBytes) {
  for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Sans", "Carlito"}) {
    SCOPED_TRACE(family);
    const std::vector<uint8_t> bytes = Data(family, 0, 0, 0);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(LibraryBytes(family, 0), bytes);
    const std::string names = PythonOutput(kFamilyOf, SaveBytes(bytes.data(), bytes.size(), "face"));
    // Position 0 means that the printed line begins with the family. Together with the byte
    // comparison this shows that the face is the one asked for, not a substitute both sides agree
    // on.
    EXPECT_EQ(0u, names.find(family)) << names;
  }
  // An unknown family: the font mapper's stand-in, or nothing without one.
  const std::vector<uint8_t> stand = Data("No Such Family Anywhere", 0, 0, 0);
  EXPECT_FALSE(PythonOutput(kFamilyOf, SaveBytes(stand.data(), stand.size(), "stand")).empty());
  uint32_t none = 0;
  EXPECT_EQ(nullptr, GetFontDataInfo(engine_, nullptr, "No Such Family Anywhere", 0, 0, &none, 0));
  uint32_t size = 7;
  EXPECT_EQ(nullptr, GetFontDataInfo(nullptr, nullptr, "Liberation Sans", 0, 0, &size, 0));
  EXPECT_EQ(nullptr, GetFontDataInfo(engine_, nullptr, nullptr, 0, 0, &size, 0));
}

TEST_F(EngineFonts, AliasesAndStyleFallBack) {
  // Both alias cases land on the group's first name, whatever the drawing
  // library answers for it.
  EXPECT_EQ(Data("Times New Roman", 1, 0, 0), Data("TimesNewRomanPS-BoldMT,Bold", 1, 0, 0));
  EXPECT_EQ(Data("Courier New", 0, 0, 0), Data("courier", 0, 0, 0));
  // U+0606 is in DejaVu Sans Bold but not in its bold oblique face: italic goes.
  const std::vector<uint8_t> bold = Data("DejaVu Sans", 1, 1, 0x0606);
  ASSERT_FALSE(bold.empty());
  // In these calls style bit 1 is bold and bit 2 is italic. Bold italic was asked for, and the
  // bytes must be those of style 1.
  EXPECT_EQ(LibraryBytes("DejaVu Sans", 1), bold);
  // U+1D5A0 only in the regular face: both style bits go.
  EXPECT_EQ(LibraryBytes("DejaVu Sans", 0), Data("DejaVu Sans", 1, 1, 0x1D5A0));
  // A covered character keeps the style.
  EXPECT_EQ(LibraryBytes("DejaVu Sans", 3), Data("DejaVu Sans", 1, 1, 'A'));
}

TEST_F(EngineFonts, CompatibleFaceCoversTheCharacter) {
  uint32_t size = 0;
  char* face = nullptr;
  void* data = FindCompatibleFontData(engine_, &mapper_, 0x0416, 0, 0, &size, &face);
  ASSERT_NE(nullptr, data);
  ASSERT_NE(nullptr, face);
  // The face is not compared by name, as the choice depends on the installed fonts; what counts is
  // that its character map holds U+0416.
  EXPECT_EQ("True", PythonOutput(kHasChar, SaveBytes(data, size, "compatible")));
  V_LocalFree(data, VK_SRC);
  // The face name is a separate block from the font data and has to be freed as well.
  V_LocalFree(face, VK_SRC);
  // Starts from a non-null marker, so the check below proves that a failed search clears the
  // pointer. U+E000 is a private use character.
  face = reinterpret_cast<char*>(1);
  EXPECT_EQ(nullptr, FindCompatibleFontData(engine_, &mapper_, 0xE000, 0, 0, &size, &face));
  EXPECT_EQ(nullptr, face);
  EXPECT_EQ(nullptr, FindCompatibleFontData(nullptr, nullptr, 0x0416, 0, 0, &size, nullptr));
}

TEST_F(EngineFonts, SubsetToTenGlyphsOpensInFontTools) {
  const std::vector<uint8_t> serif = Data("Liberation Serif", 0, 0, 0);
  ASSERT_FALSE(serif.empty());
  pdf_fixtures::ScopedContext scoped;
  // Must list the same ids as the asked set in kOutlines; changing one without the other makes the
  // comparison there fail.
  const uint16_t glyphs[10] = {0, 3, 4, 5, 36, 37, 38, 68, 69, 70};
  fz_buffer* subset = nullptr;
  ASSERT_EQ(1, load_ttf_from_buffer(scoped.ctx, serif.data(), serif.size(), glyphs, 10, &subset));
  ASSERT_NE(nullptr, subset);
  unsigned char* bytes = nullptr;
  // The bytes still belong to the fz_buffer, so they are written to a file before it is dropped.
  const size_t length = fz_buffer_storage(scoped.ctx, subset, &bytes);
  const std::string original = SaveBytes(serif.data(), serif.size(), "serif");
  // The helper passes one argument, so both paths travel in it with a bar between them. The
  // snippet compares glyph ids, so the subset must keep the original numbering as well as the
  // outlines: glyph 36 has to stay glyph 36.
  EXPECT_EQ("True", PythonOutput(kOutlines, SaveBytes(bytes, length, "subset") + "|" + original));
  EXPECT_LT(length, serif.size());
  fz_drop_buffer(scoped.ctx, subset);
}

}  // namespace
