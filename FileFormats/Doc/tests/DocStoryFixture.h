// A LibreOffice DOC fixture's word, table and data streams read into a
// reader and layout up to its sections, for tests that read stories from it;
// everything is freed with it.
#ifndef VK_DOC_TESTS_STORY_FIXTURE_H
#define VK_DOC_TESTS_STORY_FIXTURE_H

#include <string>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "FIBProp.h"
#include "FIBPropTables.h"

namespace doc_fixtures {

class StoryFixture {
 public:
  // pictures: the layout reads pictures from the data stream.
  StoryFixture(const std::string& root, bool pictures)
      : word_(root + "/word.bin"), table_(root + "/table.bin"), data_(root + "/data.bin") {
    reader.wordStream = word_.handle();
    reader.tableStream = table_.handle();
    reader.dataStream = data_.handle();
    if (pictures) layout.dataHandle = data_.handle();
    reader.layout = &layout;
  }
  ~StoryFixture() {
    if (!opened_) return;
    FIBProp_FreeLayoutTables(&layout);
    CpsProp_FreeGlyphCache(&reader);
    DocReader_FreeTables(&reader);
    V_Drw_Destroy(layout.engine);
  }
  StoryFixture(const StoryFixture&) = delete;
  StoryFixture& operator=(const StoryFixture&) = delete;

  // The drawing engine, the tables and the sections; false where one fails.
  bool Open() {
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &layout.engine) != 1) return false;
    opened_ = true;
    return FIBProp_ReadTables(&reader) == 1 && DocRead_BuildSections(nullptr, nullptr, &reader) == 1;
  }

  DocLayout layout{};
  DocReader reader{};

 private:
  StreamFile word_, table_, data_;
  bool opened_ = false;
};

}  // namespace doc_fixtures

#endif
