// A document builder bound to a fresh document engine, writing its JSON to a
// file of the test's own; the JSON read back on export. Every handle and
// buffer is checked back at the end.
#ifndef DOX_SHARED_TESTS_DOCBUILDERFIXTURE_H
#define DOX_SHARED_TESTS_DOCBUILDERFIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "DocBuilder.h"
#include "DocCoreReads.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace doc_builder_fixture {

class DocBuilderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = V_ResourceCount(0);
    ASSERT_EQ(V_DC_CreateDocumentEngine(&engine_), 1);
    record_.uStructSize = sizeof record_;
    record_.Engine = engine_;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ::testing::TempDir() + "/docbuilder_" + info->test_suite_name() + "_" + std::to_string(::getpid()) +
            "_" + info->name() + ".json";
    record_.OutputFile = path_.c_str();
  }
  void TearDown() override {
    builder_.Release();
    V_DC_DeleteHandle(*section_.out());
    V_DC_DeleteHandle(*imported_.out());
    V_DC_DestroyDocumentEngine(engine_);
    std::remove(path_.c_str());
    EXPECT_EQ(V_ResourceCount(0), resources_) << "handles or buffers left behind";
  }

  // Binds the builder and begins the document, with a section of the given
  // page (none: no section properties).
  void Begin(const DocBuilderPageSetup* setup) {
    ASSERT_EQ(builder_.Bind(&record_), 1);
    ASSERT_EQ(builder_.BeginDocument(&marker_), 1);
    if (setup) { ASSERT_EQ(builder_.SetSectionProps(setup), 1); }
  }

  // Ends the document and imports the JSON back: its first section.
  void Export() {
    ASSERT_EQ(builder_.EndDocument(), 1);
    ASSERT_EQ(V_DCE_ImportJSON(path_.c_str(), imported_.out()), 1);
    ASSERT_EQ(V_DCE_GetSection(imported_.h, 0, section_.out()), 1);
  }

  static constexpr DocBuilderPageSetup kLetter = {8.5, 11, 0, 0.5, 0.5, 1, 1, 1, 1, 0};

  DocCoreEngineObject* engine_ = nullptr;
  DocCoreOutputRecord record_ = {};
  DocCoreBuilder builder_;
  std::string path_;
  int marker_ = 1;
  doc_core_reads::Handle imported_, section_;
  int64_t resources_ = 0;
};

}  // namespace doc_builder_fixture

#endif
