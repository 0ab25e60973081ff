// Per-instance wrapper: set-up over the engine-wide wrapper, the parameter
// copies, the setters before and after set-up, release, the script class of
// the language data file, and the instance's own random generator.
#include <gtest/gtest.h>

#include <string.h>

#include "Engine/preproc_instance.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccutil/result_buffer.h"
#include "vkkrn_memory.h"
#include "wrapper_test_support.h"

using namespace wrapper_test;

TEST(PreProcInstance, SetUpOverTheEnglishEngine) {
  PreProcEngine engine;
  ASSERT_EQ(StartEnglish(engine), 1);
  engine.SetTradeoff(2);
  engine.SetEnableCapsCaps(1);
  engine.SetRecognizeFontAttributes(0);

  PreProcInstance wrapper;
  EXPECT_EQ(wrapper.GetStatus(), 0);
  EXPECT_EQ(wrapper.GetBlobCount(), 0);
  EXPECT_EQ(wrapper.GetSecondPassScore(), 0);
  EXPECT_EQ(wrapper.substitution_length, 12);
  // Before set-up only the values kept in the wrapper are taken.
  wrapper.SetDiscardNoiseLikeCharacters(1);
  wrapper.SetDoubleZoning(1);
  wrapper.SetTradeoff(0);
  ASSERT_EQ(wrapper.SetupForLanguage(&engine, 1, MODE_TEXT, "en"), 1);
  ASSERT_NE(wrapper.instance, nullptr);
  ASSERT_NE(wrapper.api, nullptr);
  sdk_instance* inst = wrapper.instance;
  EXPECT_EQ(wrapper.setup, 1);
  EXPECT_EQ(inst->engine, engine.engine);
  EXPECT_EQ(inst->recognition_tradeoff, 2);  // the engine's, not the early setter's
  EXPECT_EQ(inst->enable_caps_caps, 1);
  EXPECT_FALSE(inst->recognize_font_attributes);
  EXPECT_EQ(inst->instance_value, 39);
  EXPECT_EQ(inst->discard_noise_like, 1);
  EXPECT_EQ(wrapper.double_zoning, 1);
  EXPECT_EQ(inst->script_class, 2);
  EXPECT_FALSE(inst->wide_script);
  EXPECT_EQ(inst->text_size_limit, 16);
  EXPECT_EQ(inst->not_table_zone, 1);
  EXPECT_EQ(inst->row_making, 1);
  EXPECT_EQ(inst->page_scale, 1.0);
  EXPECT_EQ(inst->empty_box.left, 32767);
  EXPECT_EQ(inst->empty_box.bottom, -32767);
  ASSERT_NE(wrapper.result_buffer, nullptr);
  EXPECT_EQ(inst->result_buffer, wrapper.result_buffer);
  EXPECT_EQ(inst->result_buffer_size, 6144224);
  EXPECT_EQ(inst->feature_type_count, 4);

  // A second set-up changes nothing.
  EXPECT_EQ(wrapper.SetupForLanguage(&engine, 1, MODE_TEXT, "en"), 0);
  EXPECT_EQ(wrapper.instance, inst);

  // Setters after set-up.
  wrapper.SetTradeoff(0);
  wrapper.SetEnableCapsCaps(0);
  wrapper.SetRecognizeFontAttributes(1);
  wrapper.SetNotTableZone(0);
  wrapper.SetAutoSecondPass(1);
  wrapper.SetRowMakingFlag(0);
  wrapper.SetDetectZoneRotationAngle(1);
  wrapper.SetDetectVerticalZones(2);
  wrapper.SetFavorGraphics(5);
  wrapper.SetScriptRulesOverride(3);
  wrapper.SetImageType(1);
  wrapper.SetDiscardNoiseLikeCharacters(0);
  EXPECT_EQ(inst->recognition_tradeoff, 0);
  EXPECT_EQ(inst->enable_caps_caps, 0);
  EXPECT_TRUE(inst->recognize_font_attributes);
  EXPECT_EQ(inst->not_table_zone, 0);
  EXPECT_EQ(inst->auto_second_pass, 1);
  EXPECT_EQ(inst->row_making, 0);
  EXPECT_EQ(inst->detect_zone_rotation_angle, 1);
  EXPECT_EQ(inst->detect_vertical_zones, 2);
  EXPECT_EQ(inst->favor_graphics, 1);
  EXPECT_EQ(inst->script_rules_override, 3);
  EXPECT_EQ(inst->recognition_image_type, 1);
  EXPECT_EQ(inst->discard_noise_like, 0);
  // The engine-wide values stay as they were.
  EXPECT_EQ(engine.engine->parameters.a73_tradeoff, 2);

  // Release keeps the instance record, drops the API object and the buffer.
  wrapper.ReleaseEngine();
  EXPECT_EQ(wrapper.setup, 0);
  EXPECT_EQ(wrapper.api, nullptr);
  EXPECT_EQ(wrapper.result_buffer, nullptr);
  EXPECT_EQ(wrapper.instance, inst);
  EXPECT_EQ(inst->result_buffer, nullptr);
  wrapper.SetTradeoff(2);  // not set up: ignored
  EXPECT_EQ(inst->recognition_tradeoff, 0);
}

TEST(PreProcInstance, SetUpVariantsAndFailures) {
  PreProcEngine engine;
  ASSERT_EQ(StartEnglish(engine), 1);
  {
    PreProcInstance wrapper;  // without language data
    ASSERT_EQ(wrapper.SetupDefault(&engine, 0, MODE_TEXT), 1);
    EXPECT_EQ(wrapper.setup, 1);
  }
  {
    PreProcInstance wrapper;  // sharing the engine-wide data
    ASSERT_EQ(wrapper.SetupForLanguage(&engine, 0, MODE_TEXT, nullptr), 1);
    EXPECT_EQ(wrapper.instance->source_recogniser, static_cast<CommonBase*>(engine.api->recognizer()));
  }
  {
    // MRZ without a language text reads "Mrz"; our producer's MRZ file.
    PreProcInstance wrapper;
    int32_t status = wrapper.SetupForLanguage(&engine, 0, MODE_MRZ, nullptr);
    EXPECT_TRUE(status == 1 || wrapper.GetStatus() == kSdkStatusNoLanguageData) << status;
  }
  {
    // Language data that does not exist: instance status 20, the failure returned.
    PreProcInstance wrapper;
    int32_t status = wrapper.SetupForLanguage(&engine, 0, MODE_TEXT, "xx");
    EXPECT_NE(status, 1);
    EXPECT_EQ(wrapper.setup, 0);
    ASSERT_NE(wrapper.instance, nullptr);
    EXPECT_EQ(wrapper.GetStatus(), kSdkStatusNoLanguageData);
    // A later set-up starts afresh.
    EXPECT_EQ(wrapper.SetupForLanguage(&engine, 0, MODE_TEXT, "en"), 1);
    EXPECT_EQ(wrapper.GetStatus() <= 1, true);
  }
  {
    PreProcInstance wrapper;
    PreProcEngine empty;  // never started
    EXPECT_EQ(wrapper.SetupForLanguage(&empty, 0, MODE_TEXT, "en"), -13);
    EXPECT_EQ(wrapper.SetupForLanguage(nullptr, 0, MODE_TEXT, "en"), -13);
    EXPECT_EQ(wrapper.instance, nullptr);
  }
}

TEST(PreProcInstance, ScriptClassFromTheLanguageDataFile) {
  struct Case {
    const char* path;
    int32_t script;
    bool wide;
  } cases[] = {
      {"/d/VORK.ja.bin", 1, true},       {"/d/VORK.ko.bin", 3, true},  {"/d/VORK.zh-Hans.bin", 0, true},
      {"/d/VORK.zh-Hant.bin", 0, true},  {"/d/VORK.ru.bin", 4, false}, {"/d/VORK.en.bin", 2, false},
      {"/d/VORK.es.bin", 5, false},      {"/d/VORK.de.bin", 0, false}, {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    sdk_engine engine;
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(c.path);
    sdk_instance instance;
    ASSERT_EQ(sdk_instance_init(&instance, &engine), 1);
    EXPECT_EQ(instance.script_class, c.script);
    EXPECT_EQ(instance.wide_script, c.wide);
    EXPECT_EQ(instance.text_size_limit, c.wide ? 32 : 16);
    EXPECT_EQ(instance.instance_value, 39);
    EXPECT_EQ(instance.recognition_tradeoff, 1);
    EXPECT_TRUE(instance.recognize_font_attributes);
  }
  EXPECT_EQ(sdk_instance_init(nullptr, nullptr), -13);
}

TEST(PreProcInstance, EachSetUpSeedsItsOwnGenerator) {
  PreProcEngine engine;
  ASSERT_EQ(StartEnglish(engine), 1);
  ENGINE_RANDOM reference;
  reference.seed(1);
  int32_t expected[4];
  for (int32_t& v : expected) v = reference.next31();
  // The process's generator is left alone.
  srand(77);
  int32_t process_first = rand();
  srand(77);
  PreProcInstance a, b;
  ASSERT_EQ(a.SetupDefault(&engine, 0, MODE_TEXT), 1);
  for (int i = 0; i < 2; ++i) a.instance->random.next31();
  ASSERT_EQ(b.SetupDefault(&engine, 0, MODE_TEXT), 1);
  for (int32_t v : expected) EXPECT_EQ(b.instance->random.next31(), v);
  EXPECT_EQ(rand(), process_first);
}

// The result buffer is fresh zero pages at every set-up (a recycled block
// left dirty by an earlier instance would hand its records on), and it
// counts against the memory limit while an instance holds it.
TEST(PreProcInstance, EverySetUpGetsAZeroedResultBufferUnderTheLimit) {
  PreProcEngine engine;
  ASSERT_EQ(StartEnglish(engine), 1);
  const size_t size = static_cast<size_t>(kResultBufferSize);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PreProcInstance wrapper;
    const int64_t reservedBefore = V_GetMemoryReserved();
    ASSERT_EQ(wrapper.SetupDefault(&engine, 0, MODE_TEXT), 1);
    ASSERT_NE(wrapper.result_buffer, nullptr);
    EXPECT_EQ(V_GetMemoryReserved(), reservedBefore + kResultBufferSize);
    size_t dirty = 0;
    for (size_t i = 0; i < size; ++i) dirty += wrapper.result_buffer[i] != 0;
    EXPECT_EQ(dirty, 0u);
    memset(wrapper.result_buffer, 0xA5, size);  // the next round must not see this
    wrapper.ReleaseEngine();
    EXPECT_EQ(wrapper.result_buffer, nullptr);
    EXPECT_EQ(V_GetMemoryReserved(), reservedBefore);
  }

  // Room for one buffer under the limit: a second fails until the first goes.
  const int64_t limitBefore = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + kResultBufferSize + (kResultBufferSize / 2));
  uint8_t* first = PreProcInstance_MapResultBuffer();
  uint8_t* second = PreProcInstance_MapResultBuffer();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  PreProcInstance_UnmapResultBuffer(first);
  uint8_t* again = PreProcInstance_MapResultBuffer();
  EXPECT_NE(again, nullptr);
  PreProcInstance_UnmapResultBuffer(again);
  PreProcInstance_UnmapResultBuffer(nullptr);  // nothing to release
  V_SetMemoryLimit(limitBefore);
}
