// The compound-file summary reader over a LibreOffice-saved Word 97 file
// (make_ole_props_fixture.py), judged by python3-olefile's get_metadata().
// The DOC plug-in that will hand these items to the host is not built yet,
// so the reader is called as the plug-ins call it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "OLEFormatMetaData.h"
#include "VkOlePropsTsv.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace ole_metadata_test {

std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// The host's item holder: its +12 points to the items the callback makes.
struct ItemHolder {
  uint8_t bytes[24] = {};
  std::vector<MetaDataItem> items;
  int calls = 0;
  static int Allocate(void* holder, int32_t count) {
    auto* self = static_cast<ItemHolder*>(holder);
    ++self->calls;
    self->items.assign(static_cast<size_t>(count), MetaDataItem{});
    MetaDataItem* at = self->items.data();
    std::memcpy(self->bytes + 12, &at, sizeof at);
    return VK_SUCCESS;
  }
};

std::map<std::string, std::string> ReadItems(const std::string& path, int* status, int* calls = nullptr) {
  ItemHolder holder;
  MetaDataRequest request{};
  request.FileName = path.c_str();
  request.Holder = &holder;
  request.Callback = ItemHolder::Allocate;
  *status = MetaData_ReadSummaryInformation(&request, nullptr);
  if (calls) *calls = holder.calls;
  std::map<std::string, std::string> out;
  for (const MetaDataItem& item : holder.items) out[item.Name] = item.Value;
  return out;
}

TEST(OleMetaData, AWordDocumentGivesTheItemsOlefileReads) {
  const auto expected = VkReadOlePropsTsv(Fixture("props.doc.tsv"));
  // Title (with an accent, in the set's UTF-8 code page), subject, author,
  // keywords, last saved by, revision and both dates.
  ASSERT_EQ(expected.size(), 8u);
  int status = 0, calls = 0;
  const auto items = ReadItems(Fixture("props.doc"), &status, &calls);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(items.size(), expected.size());
  for (const auto& e : expected) {
    const auto found = items.find(e.first);
    ASSERT_NE(found, items.end()) << e.first;
    EXPECT_EQ(found->second, e.second) << e.first;
  }
}

TEST(OleMetaData, FilesWithoutASummaryOrNotCompound) {
  struct Case {
    const char* path;
    int status;
  };
  // A workbook of the XLS fixtures has no summary stream; a text file is
  // no compound file.
  const std::string bare = Fixture("../../../../../Xls/tests/fixtures/cells.xls"), text = Fixture("props.doc.tsv"),
                    none = Fixture("absent.doc");
  const Case cases[] = {{bare.c_str(), VK_SUCCESS}, {text.c_str(), VK_ERR_FILE_OPEN}, {none.c_str(), VK_ERR_FILE_OPEN}};
  for (const Case& c : cases) {
    int status = 0, calls = 0;
    const auto items = ReadItems(c.path, &status, &calls);
    EXPECT_EQ(status, c.status) << c.path;
    EXPECT_TRUE(items.empty()) << c.path;
    EXPECT_EQ(calls, 0) << c.path;
  }
  EXPECT_EQ(MetaData_ReadSummaryInformation(nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace ole_metadata_test
