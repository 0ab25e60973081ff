/*
 * Checks the life cycle of the recogniser's base object, from the empty state of a new one to its
 * deletion with language data loaded, and the mutex wrappers under two competing threads. The
 * deletion tests assert little about freeing and depend on a sanitiser run.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdio.h>

#include <string>
#include <thread>

#include "Engine/sdk_instance.h"
#include "ccutil/recogniser_base.h"
#include "classify/classifier.h"

namespace {

TEST(RecogniserBase, FreshObjectHoldsNothing) {
  Classifier* base = new Classifier;
  EXPECT_EQ(base->current_char_set, nullptr);
  EXPECT_EQ(base->current_ambigs, nullptr);
  EXPECT_EQ(base->struct_state, nullptr);
  EXPECT_EQ(base->char_set.slot_count, 0);
  EXPECT_EQ(base->ambigs.ambiguity_lists.size(), 0);
  EXPECT_EQ(base->data_reader.data_file(), nullptr);
  EXPECT_EQ(base->data_reader.offset(0), -1);
  EXPECT_EQ(base->language.length(), 0);
  delete base;
}

// Loads a set and a table with lists for a few characters only; the
// sanitiser checks that exactly those are freed.
TEST(RecogniserBase, FreesLoadedLanguageParts) {
  StructBase* base = new StructBase;
  // Ids follow the order of the lines: NULL 0, r 1, n 2, m 3, l 4. The table starts at "v1" in the
  // same stream, so the set must be read first; its entries begin with r and l, which fills slots
  // 1 and 4 and leaves slot 2 empty.
  std::string bytes = "5\nNULL 0\nr 3 Latin 1\nn 3 Latin 2\nm 3 Latin 3\nl 3 Latin 4\nv1\n2 r n 1 m 0\n1 l 1 m 1\n";
  SDK_FILE file;
  file.stream = fmemopen(&bytes[0], bytes.size(), "rb");
  bool ok = false;
  ASSERT_EQ(base->char_set.load_from_file(&file, false, &ok), 1);
  ASSERT_TRUE(ok);
  sdk_engine engine;
  engine.use_definite_ambiguities = true;
  ASSERT_EQ(base->ambigs.LoadUnicharAmbigs(&engine, &file, false, -1, &base->char_set), 1);
  fclose(file.stream);
  base->current_char_set = &base->char_set;
  base->current_ambigs = &base->ambigs;
  EXPECT_NE(base->ambigs.ambiguity_lists[1], nullptr);
  EXPECT_NE(base->ambigs.replace_lists[4], nullptr);
  EXPECT_EQ(base->ambigs.ambiguity_lists[2], nullptr);
  EXPECT_EQ(base->language.assign_text("en"), 1);
  delete base;
}

TEST(RecogniserBase, MutexWrappers) {
  pthread_mutex_t mutex;
  ASSERT_EQ(engine_mutex_init(&mutex), 0);
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      engine_mutex_lock(&mutex);
      // The increment is not atomic, so a lock that failed to exclude the other thread could lose
      // updates and leave less than 20000.
      ++counter;
      engine_mutex_unlock(&mutex);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 20000);
  pthread_mutex_destroy(&mutex);
  EXPECT_LT(engine_mutex_init(nullptr), 0);
}

}  // namespace
