// The engine API object: recogniser life cycle in the engine-wide and the
// per-instance roles, language and mode set-ups over the data our producer
// packs, the page image hand-over and its binarisation.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/text_block.h"
#include "langdata_files.h"

namespace unit_BaseApiTest {

namespace {

using langdata_files::DataDir;
using langdata_files::FileExists;
using langdata_files::OneDirectory;

// Counts how often the graph loading hook runs, so a test can tell a reload from a reuse. It is
// shared by the whole process, so a test must zero it before counting.
int g_graph_loads = 0;
int CountingGraphs(CommonBase*, sdk_engine*) {
  ++g_graph_loads;
  return 1;
}
// Reports success without loading anything. The set-up needs this hook to be present: a null one
// makes InitShared give -16.
int StubTemplates(CommonBase*, sdk_engine*) { return 1; }

struct Engine {
  sdk_engine engine;
  Engine() {
    engine.enumerate_directory = OneDirectory;
    engine.file_exists = FileExists;
    engine.load_engine_graphs = CountingGraphs;
    engine.load_classifier_templates = StubTemplates;
  }
};

TEST(BaseApi, FreshObjectEndsSafelyAndKeepsItsBlockList) {
  RecBaseAPI api;
  api.End(nullptr);
  api.End(nullptr);
  EXPECT_EQ(nullptr, api.page_blocks());
  ASSERT_EQ(1, api.ResetPageState());  // no list: an empty one is made
  TEXT_BLOCK_LIST* list = api.page_blocks();
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(1, api.ResetPageState());  // a list: emptied, same head
  // Keeping the same head means that a pointer taken from page_blocks() earlier stays valid across
  // a reset.
  EXPECT_EQ(list, api.page_blocks());
  EXPECT_TRUE(list->is_empty());
}

TEST(BaseApi, SharedObjectReloadsOnlyForAnotherLanguage) {
  Engine e;
  std::string dir = DataDir();
  RecBaseAPI shared;
  g_graph_loads = 0;
  ASSERT_EQ(1, shared.InitShared(&e.engine, dir.c_str(), "en"));
  Recognizer* first = shared.recognizer();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, g_graph_loads);
  EXPECT_STREQ("en", shared.language_name());
  EXPECT_EQ(dir + "/VORK.en.bin", std::string(shared.language_data_file()));
  EXPECT_FALSE(first->data_reader.data_file());  // closed after the set-up

  // Same folder and language again. The pointer alone would not prove reuse, since a new
  // recogniser could land at the freed address; the load count staying at 1 does.
  ASSERT_EQ(1, shared.InitShared(&e.engine, dir.c_str(), "en"));
  EXPECT_EQ(first, shared.recognizer());
  EXPECT_EQ(1, g_graph_loads);

  ASSERT_EQ(1, shared.InitShared(&e.engine, dir.c_str(), "Mrz"));
  EXPECT_EQ(2, g_graph_loads);
  EXPECT_STREQ("Mrz", shared.language_name());
  EXPECT_EQ(dir + "/VORK.Mrz.bin", std::string(shared.language_data_file()));

  // A language without data: the object forgets recogniser and names.
  EXPECT_NE(1, shared.InitShared(&e.engine, dir.c_str(), "xx"));
  // If the names survived the failure, they would describe a recogniser that no longer exists.
  EXPECT_EQ(nullptr, shared.recognizer());
  EXPECT_EQ(nullptr, shared.language_name());
  EXPECT_EQ(nullptr, shared.language_data_file());
  // The failed set-up has already dropped the recogniser, so both calls find nothing left to
  // release and must still return normally.
  shared.EndShared();
  shared.EndShared();
}

TEST(BaseApi, SharedSetUpWithoutItsLaterStepsIsNotAvailable) {
  Engine e;
  // The language data is present here and only this hook is absent, so -16 comes from the missing
  // step and not from a missing file.
  e.engine.load_classifier_templates = nullptr;
  RecBaseAPI shared;
  EXPECT_EQ(-16, shared.InitShared(&e.engine, DataDir().c_str(), "en"));
  EXPECT_EQ(nullptr, shared.recognizer());
}

TEST(BaseApi, LanguageTestsOfTheInstanceSetUp) {
  // The last three numbers are the values expected after the call. The two language fields are
  // preset to 7, so a 7 here means the call left that field alone: "ko" with kind 0 gives 1 and 3,
  // while "ko" with kind 3 keeps 7 and 7 and gets the limit 16 instead of 32.
  struct Case {
    const char* name;
    int32_t kind;
    int32_t cjk, code, text_size_limit;
  } cases[] = {
      {"zh-hant", 0, 1, 0, 32}, {"ko", 0, 1, 3, 32}, {"ja", 0, 1, 1, 32}, {"ru", 0, 0, 4, 16},
      {"en", 2, 7, 7, 16},      // MRZ and field data keep both fields
      {"ko", 3, 7, 7, 16},      {"ko", 1, 7, 7, 16}, {"ja", 4, 7, 7, 16},  // MICR and CMC7 skip the tests
  };
  for (const Case& c : cases) {
    Engine e;
    e.engine.directory_list.assign_text("/nonexistent-folder");
    sdk_instance instance;
    ASSERT_EQ(1, instance.init(&e.engine));
    instance.cjk_mode = 7;
    instance.language_code = 7;
    RecBaseAPI api;
    // The set-up fails for want of data, yet the language fields are already written by then. That
    // order lets the language tests be checked without any data files.
    int status = api.InitForLanguage(&instance, 1, c.kind, c.name);
    EXPECT_NE(1, status) << c.name;  // no data anywhere
    EXPECT_EQ(nullptr, api.recognizer());
    EXPECT_EQ(c.cjk, instance.cjk_mode) << c.name << " " << c.kind;
    EXPECT_EQ(c.code, instance.language_code) << c.name << " " << c.kind;
    EXPECT_EQ(c.text_size_limit, instance.text_size_limit) << c.name;
    EXPECT_EQ(0, instance.mode_flag);
  }
}

TEST(BaseApi, InstanceSharesTheEngineWideData) {
  Engine e;
  RecBaseAPI shared;
  ASSERT_EQ(1, shared.InitShared(&e.engine, DataDir().c_str(), "en"));
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&e.engine));
  RecBaseAPI api;
  // With mode flag 3 the instance borrows the character set of the shared recogniser, while api
  // still owns a recogniser of its own. The shared object must therefore outlive this use, which
  // is why EndShared comes after End below.
  ASSERT_EQ(1, api.InitForSpecialMode(&instance, 3, MODE_TEXT, &shared));
  ASSERT_NE(nullptr, api.recognizer());
  EXPECT_EQ(&instance, api.bound_instance());
  EXPECT_EQ(shared.recognizer()->current_char_set, instance.current_char_set);
  // The two pointers differ on purpose: the source is the recogniser that the data came from, the
  // owner is the one that belongs to api.
  EXPECT_EQ(static_cast<CommonBase*>(shared.recognizer()), instance.source_recogniser);
  EXPECT_EQ(static_cast<CommonBase*>(api.recognizer()), instance.owning_recogniser);
  // The identifiers are compared byte by byte because the instance holds its own table, not a
  // pointer to the engine's.
  EXPECT_EQ(0, memcmp(&e.engine.char_ids, &instance.char_ids, sizeof instance.char_ids));
  EXPECT_EQ(3, instance.mode_flag);
  EXPECT_EQ(3, instance.mode_flag_2);
  EXPECT_EQ(MODE_TEXT, sdk_get_recognition_mode(&instance));
  api.End(&instance);
  EXPECT_EQ(nullptr, api.recognizer());
  // End has to clear these links in the instance as well, or they would still point at recognisers
  // that it no longer has a claim to.
  EXPECT_EQ(nullptr, instance.owning_recogniser);
  EXPECT_EQ(nullptr, instance.current_char_set);
  shared.EndShared();
}

TEST(BaseApi, InstanceLoadsItsOwnLanguageData) {
  Engine e;
  RecBaseAPI shared;
  ASSERT_EQ(1, shared.InitShared(&e.engine, DataDir().c_str(), "en"));
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&e.engine));
  RecBaseAPI api;
  ASSERT_EQ(1, api.InitForLanguage(&instance, 1, MODE_TEXT, "en"));
  Recognizer* recogniser = api.recognizer();
  ASSERT_NE(nullptr, recogniser);
  EXPECT_FALSE(recogniser->data_reader.data_file());
  EXPECT_EQ(2, instance.language_code);
  // Unlike the sharing case, the character set lies inside api's own recogniser, so its lifetime
  // is tied to api and not to the shared object.
  EXPECT_EQ(&recogniser->char_set, instance.current_char_set);
  EXPECT_EQ(0, memcmp(&e.engine.char_ids, &instance.char_ids, sizeof instance.char_ids));
  EXPECT_EQ(0, memcmp(&e.engine.char_extents, &instance.char_extents, sizeof instance.char_extents));
  // A second initialiser starts from a fresh recogniser; the instance keeps
  // nothing of the old one.
  ASSERT_EQ(1, api.InitForMode(&instance, 0, MODE_TEXT));
  // The old set was a member of the recogniser just replaced, so a pointer left here would dangle.
  EXPECT_EQ(nullptr, instance.current_char_set);
  EXPECT_EQ(static_cast<CommonBase*>(nullptr), instance.owning_recogniser);
  EXPECT_NE(nullptr, api.recognizer());
  EXPECT_EQ(65535, instance.char_mask);
  EXPECT_EQ(2, api.recognizer()->layout_mode_);
  // InitRecognizer changes the layout mode that InitForMode left, from 2 to 0, so the order of the
  // two calls matters to the result.
  ASSERT_EQ(1, api.InitRecognizer(&instance, 0));
  EXPECT_EQ(0, api.recognizer()->layout_mode_);
  api.End(&instance);
  shared.EndShared();
}

TEST(BaseApi, SpecialModeLoadsItsOwnFile) {
  Engine e;
  RecBaseAPI shared;
  ASSERT_EQ(1, shared.InitShared(&e.engine, DataDir().c_str(), "en"));
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&e.engine));
  RecBaseAPI api;
  ASSERT_EQ(1, api.InitForSpecialMode(&instance, 1, MODE_MRZ, &shared));
  // The shared object is passed in but not used as a source: with flag 1 and MRZ the characters
  // come from the file loaded into api's own recogniser.
  EXPECT_EQ(nullptr, instance.source_recogniser);
  EXPECT_EQ(&api.recognizer()->char_set, instance.current_char_set);
  EXPECT_EQ(MODE_MRZ, sdk_get_recognition_mode(&instance));
  // No CMC7 file exists: the set-up fails and leaves no recogniser.
  EXPECT_NE(1, api.InitForSpecialMode(&instance, 1, MODE_CMC7, &shared));
  EXPECT_EQ(nullptr, api.recognizer());
  shared.EndShared();
}

TEST(BaseApi, PageImageResolutionAndScales) {
  // The page resolution becomes the larger of the two, and the weaker axis gets the ratio as its
  // scale. 300 by 200 gives 300 and a y scale of 300 / 200 = 1.5; 200 by 400 gives 400 and an x
  // scale of 400 / 200 = 2. Equal resolutions set the x scale to 1. The other axis is not written
  // and keeps its preset 9.
  struct Case {
    int32_t width, height, x_res, y_res;
    int32_t page_resolution;
    float x_scale, y_scale;
  } cases[] = {
      {16000, 100, 300, 200, 77, 1.0f, 1.0f},  // large page: scales 1, resolution kept
      {1000, 800, 300, 200, 300, 9.0f, 1.5f},
      {1000, 800, 200, 400, 400, 2.0f, 9.0f},
      {1000, 800, 300, 300, 300, 1.0f, 9.0f},
  };
  for (const Case& c : cases) {
    sdk_engine engine;
    sdk_instance instance;
    ASSERT_EQ(1, instance.init(&engine));
    RecBaseAPI api;
    ASSERT_EQ(1, api.InitForMode(&instance, 0, MODE_TEXT));
    // Presets that no case would produce by calculation, so a 77 or a 9 found afterwards shows a
    // field that was left untouched.
    instance.page_resolution = 77;
    instance.scale_x = instance.scale_y = 9.0f;
    // The row length is rounded up to whole bytes, so 1000 pixels at one bit each take (1000 + 7)
    // / 8 = 125. No rows and no reader are given, so attaching has to work from the sizes and
    // resolutions alone.
    ENGINE_IMAGE_DESCRIPTOR d = {c.width, c.height, c.x_res, c.y_res, (c.width + 7) / 8, nullptr, nullptr, nullptr,
                                 nullptr, nullptr};
    ASSERT_EQ(1, api.AttachPageImage(&d));
    EXPECT_EQ(c.x_res, instance.x_resolution);
    EXPECT_EQ(c.y_res, instance.y_resolution);
    EXPECT_EQ(c.page_resolution, instance.page_resolution) << c.width;
    EXPECT_FLOAT_EQ(c.x_scale, instance.scale_x) << c.x_res << "x" << c.y_res;
    EXPECT_FLOAT_EQ(c.y_scale, instance.scale_y) << c.x_res << "x" << c.y_res;
    api.End(&instance);
  }
}

// Both container forms our producer writes give an instance the same state.
TEST(BaseApi, BothContainerFormsGiveTheSameInstanceState) {
  // Values copied out of each run, because the recogniser and the instance are gone by the time
  // the two runs are compared.
  struct State {
    int32_t slots = 0;
    CHAR_ID_TABLE ids;
    CHAR_EXTENT_TABLE extents = {};
    bool templates = false;
  } states[2];
  // The same language is read from two folders, one for each container form.
  const std::string dirs[2] = {DataDir(), DataDir() + "/plain"};
  for (int i = 0; i < 2; ++i) {
    Engine e;
    RecBaseAPI shared;
    ASSERT_EQ(1, shared.InitShared(&e.engine, dirs[i].c_str(), "en")) << dirs[i];
    sdk_instance instance;
    ASSERT_EQ(1, instance.init(&e.engine));
    RecBaseAPI api;
    ASSERT_EQ(1, api.InitForLanguage(&instance, 1, MODE_TEXT, "en")) << dirs[i];
    states[i].slots = api.recognizer()->char_set.slot_count;
    states[i].ids = instance.char_ids;
    states[i].extents = instance.char_extents;
    states[i].templates = api.recognizer()->inttemp_loaded();
    api.End(&instance);
    shared.EndShared();
  }
  // Without this lower bound, two empty character sets would also compare equal and the test would
  // pass on nothing.
  EXPECT_GT(states[0].slots, 100);
  EXPECT_EQ(states[0].slots, states[1].slots);
  EXPECT_EQ(0, memcmp(&states[0].ids, &states[1].ids, sizeof states[0].ids));
  EXPECT_EQ(0, memcmp(&states[0].extents, &states[1].extents, sizeof states[0].extents));
  EXPECT_EQ(states[0].templates, states[1].templates);
}

// A page of 61 by 23 pixels at one bit each: (61 + 7) / 8 = 8 bytes a row, the last 3 bits being
// padding, and 8 * 23 = 184 bytes in all. A change of size must be carried into the stride and the
// vector together.
struct Page {
  int32_t width = 61, height = 23, stride = 8;
  std::vector<uint8_t> rows = std::vector<uint8_t>(8 * 23, 0xff);
};
// Row callback that copies one whole stride. Rows outside 0 to 22 and buffers shorter than 8 bytes
// are refused with -13 before the copy, which would otherwise run past the vector or the buffer.
// The last valid row starts at byte 22 * 8 = 176.
int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  Page* page = static_cast<Page*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->rows[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

TEST(BaseApi, BinarisationFillsTheInstancePageBitmap) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  RecBaseAPI api;
  ASSERT_EQ(1, api.InitForMode(&instance, 0, MODE_TEXT));
  EXPECT_EQ(-13, api.BinarizePage(&instance));  // no image yet
  Page page;
  // The descriptor carries the page's address together with the reader that casts it back, so page
  // must stay alive until binarisation has read its rows.
  ENGINE_IMAGE_DESCRIPTOR d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow,
                               nullptr};
  uint8_t ready = 0;
  ASSERT_EQ(1, api.PrepareThresholder(&ready));
  EXPECT_EQ(1, ready);
  ASSERT_EQ(1, api.AttachPageImage(&d));
  // Attaching only hands the image over; the bitmap is not made until BinarizePage is called.
  EXPECT_FALSE(api.is_binarized());
  ASSERT_EQ(1, api.BinarizePage(&instance));
  EXPECT_TRUE(api.is_binarized());
  ASSERT_NE(nullptr, instance.page_image);
  EXPECT_EQ(61, instance.page_image->xsize);
  EXPECT_EQ(23, instance.page_image->ysize);
  int32_t v[6];
  api.region(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // No rectangle was chosen, so the result is a zero offset followed by the page's 61 by 23 twice.
  EXPECT_EQ((std::vector<int32_t>{0, 0, 61, 23, 61, 23}), std::vector<int32_t>(v, v + 6));
  ASSERT_EQ(1, api.AttachPageImage(&d));  // a new page forgets the binarisation
  EXPECT_FALSE(api.is_binarized());
  api.End(&instance);
}

}  // namespace

}  // namespace unit_BaseApiTest
