// What the builders' walk relies on from the document core: typed reads
// that tell a missing key from a wrong type, string lengths and copies,
// element children and handle release.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DocxTestSupport.h"
#include "vkdoccore.h"
#include "vkstatus.h"

using namespace docxtest;

TEST(DocCoreServices, TypedReadsAndChildIteration) {
  std::string path = TempPath("services.json");
  WriteFile(path,
            "{\"version\":\"1.0\",\"lists\":[],\"main\":[{\"type\":1,\"blockType\":1,\"attributes\":["
            "{\"type\":\"double\",\"key\":\"width\",\"value\":\"8.5\"},"
            "{\"type\":\"string\",\"key\":\"color\",\"value\":\"#102030\"},"
            "{\"type\":\"string\",\"key\":\"fontFamily\",\"value\":\"Serif\"}],"
            "\"marginals\":[],\"content\":[]},{\"type\":1,\"blockType\":1,\"content\":[]}]}");
  DocCoreHandle root = nullptr;
  ASSERT_EQ(1, V_DCE_ImportJSON(path.c_str(), &root));
  std::remove(path.c_str());
  DocCoreHandle main = nullptr, iterator = nullptr, section = nullptr;
  ASSERT_EQ(1, V_DC_GetELEMENT(root, "main", &main));
  ASSERT_GT(V_DC_IterateElementChildren(main, &iterator), 0);
  ASSERT_EQ(1, V_DC_MoreElementChildren(iterator));
  ASSERT_GT(V_DC_GetElementChild(iterator, &section), 0);

  double width = 0;
  EXPECT_EQ(1, V_DC_GetDOUBLE(section, "_width", &width));
  EXPECT_EQ(8.5, width);
  double untouched = 7;
  EXPECT_EQ(VK_ERR_ATTRIBUTE_ABSENT, V_DC_GetDOUBLE(section, "_height", &untouched));
  EXPECT_EQ(7, untouched);
  uint32_t wrongType = 0;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DC_GetUINT32(section, "_width", &wrongType));
  DocCoreColor color = {0, 0, 0, 0};
  EXPECT_EQ(1, V_DC_GetCOLOR(section, "_color", &color));
  EXPECT_TRUE(color.alpha != 0 && color.red == 0x10 && color.green == 0x20 && color.blue == 0x30);
  int32_t length = 0;
  EXPECT_EQ(1, V_DC_GetSTRINGLength(section, "_fontFamily", &length));
  EXPECT_EQ(5, length);
  char small[5], big[6];
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DC_GetSTRING(section, "_fontFamily", small, sizeof small, nullptr));
  EXPECT_EQ(1, V_DC_GetSTRING(section, "_fontFamily", big, sizeof big, nullptr));
  EXPECT_STREQ("Serif", big);
  DocCoreHandle missing = nullptr;
  EXPECT_EQ(VK_ERR_ATTRIBUTE_ABSENT, V_DC_GetELEMENT(section, "nothing", &missing));

  EXPECT_EQ(1, V_DC_NextElementChild(iterator));
  EXPECT_EQ(1, V_DC_MoreElementChildren(iterator));
  V_DC_NextElementChild(iterator);
  EXPECT_EQ(0, V_DC_MoreElementChildren(iterator));
  DocCoreHandle end = nullptr;
  EXPECT_LE(V_DC_GetElementChild(iterator, &end), 0);
  EXPECT_EQ(1, V_DC_DeleteHandle(nullptr));
  for (DocCoreHandle h : {section, iterator, main, root}) EXPECT_EQ(1, V_DC_DeleteHandle(h));
  DocCoreHandle none = reinterpret_cast<DocCoreHandle>(1);
  EXPECT_LT(V_DCE_ImportJSON("/no/such/file.json", &none), 0);
}
