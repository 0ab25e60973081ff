// The English class tables the trainer writes (VORK.en.bin2, and its text
// form) read back through the engine's class-table reader: the same records
// in both forms, one per trained class, and templates that recognise the
// profile of glyphs of two faces that were never trained.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/class_tables.h"
#include "glyph_blob.h"
#include "profile_templates.h"
#include "trainer_core.h"

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v ? v : fallback;
}
std::string DataDir() { return Env("LANGDATA_DIR", "langdata"); }

struct Tables {
  SDK_CLASS_TABLE table;
  ~Tables() { sdk_class_table_free(&table); }
};

void Load(const std::string& path, Tables* t) {
  ASSERT_EQ(sdk_class_table_alloc(&t->table, kClassTableCountEn), 1);
  ASSERT_EQ(access(path.c_str(), R_OK), 0) << path;
  ASSERT_EQ(sdk_class_table_load(&t->table, nullptr, path.c_str(), kClassTableCountEn), 1) << path;
}

double Dot(const float* a, const float* b) {
  double d = 0;
  for (int i = 0; i < 32; ++i) d += double(a[i]) * b[i];
  return d;
}

TEST(ClassTablesFile, BothFormsReadBackAlike) {
  Tables binary, text;
  Load(DataDir() + "/VORK.en.bin2", &binary);
  Load(DataDir() + "/plain/VORK.en.bin2", &text);
  std::vector<std::string> texts;
  ASSERT_TRUE(trainer::ReadCharsetTexts(DataDir() + "/eng.unicharset", &texts));
  ASSERT_EQ(texts.size(), 108u);
  int loaded = 0;
  EXPECT_EQ(binary.table.loaded[0], 0);  // the no-class has no samples
  for (int c = 0; c < kClassTableCountEn; ++c) {
    ASSERT_EQ(binary.table.loaded[c], text.table.loaded[c]) << c;
    if (!binary.table.loaded[c]) continue;
    ++loaded;
    const CLASS_RECORD& b = binary.table.classes[c];
    const CLASS_RECORD& t = text.table.classes[c];
    EXPECT_EQ(memcmp(b.table1, t.table1, sizeof b.table1), 0) << c;
    EXPECT_EQ(memcmp(b.table2, t.table2, sizeof b.table2), 0) << c;
    for (int i = 0; i < 32; ++i) {
      EXPECT_FLOAT_EQ(b.vector_a[i], t.vector_a[i]) << c;
      EXPECT_FLOAT_EQ(b.vector_d[i], t.vector_d[i]) << c;
      EXPECT_FLOAT_EQ(b.vector_b_norm[i], t.vector_b_norm[i]) << c;
    }
    EXPECT_EQ(b.value1, t.value1);
    EXPECT_EQ(b.value7, t.value7);
    EXPECT_EQ(b.entry_count, t.entry_count);
    // Read as a profile record: unit vectors of unit length, a box, outlines.
    BLOB_PROFILE_FEATURES f;
    memcpy(&f, &b, sizeof f);
    EXPECT_NEAR(Dot(f.distance_unit, f.distance_unit), 1.0, 1e-4) << texts[c];
    EXPECT_NEAR(Dot(f.count_unit, f.count_unit), 1.0, 1e-4) << texts[c];
    EXPECT_GT(f.width, 0) << texts[c];
    EXPECT_GT(f.height, 0) << texts[c];
    EXPECT_GE(f.outline_count, 1) << texts[c];
    EXPECT_EQ(f.outlines_upper + f.outlines_lower, f.outline_count) << texts[c];
    EXPECT_EQ(f.outlines_left + f.outlines_right, f.outline_count) << texts[c];
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(f.edge_distance[i] >= 1 && f.edge_distance[i] <= 256) << texts[c];
  }
  EXPECT_GE(loaded, 105);
  auto id = [&](const char* s) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == s) return static_cast<int>(i);
    return -1;
  };
  // Typical outline counts: holes and dots.
  EXPECT_EQ(binary.table.classes[id("o")].entry_count, 2);
  EXPECT_EQ(binary.table.classes[id("B")].entry_count, 3);
  EXPECT_EQ(binary.table.classes[id("i")].entry_count, 2);
  EXPECT_EQ(binary.table.classes[id("l")].entry_count, 1);
  EXPECT_GT(binary.table.classes[id("l")].value2, 2 * binary.table.classes[id("l")].value1);
}

// An unwritable place fails and leaves no file that looks complete.
TEST(ClassTablesFile, UnwritableOutputFailsCleanly) {
  trainer::TrainingResult result;
  result.profiles.assign(3, BLOB_PROFILE_FEATURES());
  result.profile_samples.assign(3, 0);
  result.profile_samples[1] = 1;
  result.profiles[1].outline_count = 1;
  char pattern[] = "/tmp/class_tables_out_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern, error;
  EXPECT_FALSE(trainer::WriteClassTables(result, dir + "/missing/VORK.en.bin2", dir + "/plain.bin2", &error));
  EXPECT_FALSE(error.empty());
  // The binary form is written, the text form cannot be: no temporary stays.
  EXPECT_FALSE(trainer::WriteClassTables(result, dir + "/VORK.en.bin2", dir + "/missing/plain.bin2", &error));
  EXPECT_NE(access((dir + "/missing/plain.bin2.tmp").c_str(), F_OK), 0);
  // A good pair reads back: one class.
  ASSERT_TRUE(trainer::WriteClassTables(result, dir + "/VORK.en.bin2", dir + "/plain.bin2", &error)) << error;
  for (const char* name : {"/VORK.en.bin2", "/plain.bin2"}) {
    Tables t;
    ASSERT_EQ(sdk_class_table_alloc(&t.table, kClassTableCountEn), 1);
    ASSERT_EQ(sdk_class_table_load(&t.table, nullptr, (dir + name).c_str(), kClassTableCountEn), 1) << name;
    int loaded = 0;
    for (int c = 0; c < kClassTableCountEn; ++c) loaded += t.table.loaded[c];
    EXPECT_EQ(loaded, 1) << name;
    EXPECT_EQ(t.table.loaded[1], 1) << name;
    EXPECT_EQ(t.table.classes[1].entry_count, 1) << name;
  }
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// Nearest template by the direction of the edge-distance means, for letters
// and digits of the two held-out faces.
TEST(ClassTablesFile, TemplatesRecogniseHeldOutGlyphs) {
  Tables t;
  Load(DataDir() + "/VORK.en.bin2", &t);
  std::vector<std::string> texts;
  ASSERT_TRUE(trainer::ReadCharsetTexts(DataDir() + "/eng.unicharset", &texts));
  char pattern[] = "/tmp/class_tables_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern, glyphs = dir + "/held_out.glyphs";
  std::string command = Env("LANGDATA_PYTHON", "python3") + " " + Env("TRAINER_DIR", ".") +
                        "/render_glyphs.py --charset " + DataDir() + "/eng.unicharset --faces " +
                        Env("TRAINER_DIR", ".") + "/heldout_faces.tsv --sizes 10,12 --jobs 2 --out " + glyphs +
                        " --only 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  std::vector<trainer::Face> faces;
  std::vector<trainer::Glyph> held_out;
  ASSERT_TRUE(trainer::LoadGlyphFile(glyphs, &faces, &held_out));
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
  ASSERT_GT(held_out.size(), 200u);
  int top1 = 0, top5 = 0;
  for (const trainer::Glyph& g : held_out) {
    CHOP_BLOB* blob = trainer::GlyphBlob(g);
    ASSERT_NE(blob, nullptr);
    trainer::ProfileWork work;
    trainer::AddProfileSample(&work, blob);
    trainer::FreeGlyphBlob(blob);
    BLOB_PROFILE_FEATURES f;
    ASSERT_TRUE(trainer::FinishProfile(work, &f));
    double own = -1;
    if (t.table.loaded[g.class_id]) own = Dot(t.table.classes[g.class_id].vector_c, f.distance_unit);
    int better = 0;
    for (int c = 0; c < kClassTableCountEn; ++c)
      if (c != g.class_id && t.table.loaded[c] && Dot(t.table.classes[c].vector_c, f.distance_unit) > own) ++better;
    top1 += better == 0;
    top5 += better < 5;
  }
  double n = static_cast<double>(held_out.size());
  printf("profile templates on %zu held-out glyphs: top-1 %.4f, top-5 %.4f\n", held_out.size(), top1 / n, top5 / n);
  // Shape direction alone cannot part case pairs of one form (o/O, s/S, 0/O),
  // so the figure is well below the classifier's.
  EXPECT_GE(top5 / n, 0.80);
  EXPECT_GE(top1 / n, 0.40);
}

// A half-and-half split of a pair of sides (a dot whose centre falls on its
// box's middle row at half the sizes) still adds up to the outline count.
TEST(ClassTablesFile, SideCountersAddUpToTheOutlineCount) {
  struct Case {
    int outlines, samples;
    double upper, lower, left, right;  // summed over the samples
    int want_upper, want_left;
  };
  const Case cases[] = {
      {1, 2, 1, 1, 1, 1, 1, 1},  // '.': each side half the time
      {2, 2, 3, 1, 1, 3, 2, 1},  // upper 1.5, left 0.5
      {1, 3, 2, 1, 0, 3, 1, 0},  // no tie
      {3, 4, 6, 6, 10, 2, 2, 3},
  };
  for (const Case& c : cases) {
    trainer::ProfileWork work;
    work.samples = c.samples;
    trainer::ProfileWork::ByCount& by = work.by_count[c.outlines];
    by.samples = c.samples;
    by.sides[0] = c.upper;
    by.sides[1] = c.lower;
    by.sides[2] = c.left;
    by.sides[3] = c.right;
    by.boxes.assign(static_cast<size_t>(c.outlines) * 4, 0.0);
    BLOB_PROFILE_FEATURES f;
    ASSERT_TRUE(trainer::FinishProfile(work, &f));
    EXPECT_EQ(f.outline_count, c.outlines);
    EXPECT_EQ(f.outlines_upper, c.want_upper) << c.outlines << " outlines, " << c.samples << " samples";
    EXPECT_EQ(f.outlines_upper + f.outlines_lower, c.outlines);
    EXPECT_EQ(f.outlines_left, c.want_left);
    EXPECT_EQ(f.outlines_left + f.outlines_right, c.outlines);
  }
}

}  // namespace
