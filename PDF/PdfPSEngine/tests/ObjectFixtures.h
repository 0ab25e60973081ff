// Fixtures of the inventory tests (scripts/fixtures/make_pdfobj_fixtures.py)
// and what the independent judges (judge_objects.py) read from them.
#ifndef VK_PDF_OBJECT_FIXTURES_H
#define VK_PDF_OBJECT_FIXTURES_H

#include <string>
#include <vector>

#include "EngineFixtures.h"

namespace object_fixtures {

const std::string& ObjectFixtureDir();
std::string ObjectPath(const std::string& name);
PdfEngineFileObject* ObjectFile(const std::string& name);
// Lines of the judge's output, each split into words (tab-separated fields
// stay in the last word when asked).
std::vector<std::vector<std::string>> Judge(const std::string& arguments, bool keepRest = false);

class ObjectFixtureTest : public engine_fixtures::EngineFixtureTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ObjectFixtureDir().empty()) << "inventory fixtures not made";
    engine_fixtures::EngineFixtureTest::SetUp();
  }
};

}  // namespace object_fixtures

#endif
