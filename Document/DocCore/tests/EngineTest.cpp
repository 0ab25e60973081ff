// The engine object: slot order fixed for separately built plug-ins, and
// every slot forwarding to its exported function.
#include <cstring>
#include <string>
#include <vector>

#include "DocCoreTestSupport.h"

namespace {

using vkdoccore::DocCoreEngine;

// Itanium ABI: a pointer to a virtual member holds 1 + the byte offset of its slot.
template <class M>
size_t Slot(M member) {
  // The member pointer is two words: the first identifies the slot and the second adjusts the
  // object pointer. Just the first is used. With 8-byte pointers a first word of 17 gives (17 - 1)
  // / 8 = slot 2.
  uintptr_t raw[2];
  // Stops the build where member pointers have another size, since the copy below would then read
  // the wrong bytes.
  static_assert(sizeof(member) == sizeof raw, "member pointer layout");
  std::memcpy(raw, &member, sizeof raw);
  return (raw[0] - 1) / sizeof(void*);
}

// A plug-in built earlier calls by number, so a virtual function inserted, removed or moved in the
// class shifts the ones behind it and breaks those plug-ins without any build error. New functions
// belong after the last slot, with a new entry here.
TEST(DocCoreEngineSlots, OrderIsFixed) {
#define SLOT(n, name) EXPECT_EQ(Slot(&DocCoreEngine::name), size_t(n)) << #name
  SLOT(0, DeleteAttribute); SLOT(1, SetRECTD); SLOT(2, SetPOINTD); SLOT(3, SetRECT); SLOT(4, SetPOINT);
  SLOT(5, SetMATRIX); SLOT(6, SetDOUBLE); SLOT(7, SetFLOAT); SLOT(8, SetBOOL); SLOT(9, SetUINT32);
  SLOT(10, SetUINT64); SLOT(11, SetINT32); SLOT(12, SetINT64); SLOT(13, SetSTRING); SLOT(14, SetSTRINGLength);
  SLOT(15, SetBLOB); SLOT(16, SetCOLOR); SLOT(17, SetBITMAP); SLOT(18, SetELEMENT); SLOT(19, CopyAttributes);
  SLOT(20, SetHTMLCOLOR); SLOT(21, GetRECTD); SLOT(22, GetPOINTD); SLOT(23, GetRECT); SLOT(24, GetPOINT);
  SLOT(25, GetMATRIX); SLOT(26, GetDOUBLE); SLOT(27, GetFLOAT); SLOT(28, GetBOOL); SLOT(29, GetUINT32);
  SLOT(30, GetUINT64); SLOT(31, GetINT32); SLOT(32, GetINT64); SLOT(33, GetSTRINGLength); SLOT(34, GetSTRING);
  SLOT(35, GetBLOBSize); SLOT(36, GetBLOB); SLOT(37, GetCOLOR); SLOT(38, GetAttributeType); SLOT(39, GetBITMAP);
  SLOT(40, GetELEMENT); SLOT(41, GetHTMLCOLORLength); SLOT(42, GetHTMLCOLOR); SLOT(43, CreateDocument);
  SLOT(44, CreateParagraph); SLOT(45, CreateTab); SLOT(46, CreatePageBreak); SLOT(47, CreateList);
  SLOT(48, CreateHorzLine); SLOT(49, CreateText); SLOT(50, AppendToContent); SLOT(51, AppendToLists);
  SLOT(52, SetParagraphList); SLOT(53, GetSection); SLOT(54, GetSectionCount); SLOT(55, GetMarginal);
  SLOT(56, CreateTable); SLOT(57, GetTableCell); SLOT(58, ExportJSON); SLOT(59, ImportJSON);
  SLOT(60, CreateTextLength); SLOT(61, CreateStop); SLOT(62, AppendToStops); SLOT(63, MergeTableCells);
  SLOT(64, UnmergeTableCells); SLOT(65, CanMergeTableCells); SLOT(66, CanUnmergeTableCells);
  SLOT(67, SetTableColWidth); SLOT(68, SetTableRowHeight); SLOT(69, SetTableBorderWidth);
  SLOT(70, SetTableBorderStyle); SLOT(71, SetTableBorderColor); SLOT(72, SetTableCellColor);
  SLOT(73, CreateTextProps); SLOT(74, CreateParagraphProps); SLOT(75, DeleteHandle); SLOT(76, CopyHandle);
  SLOT(77, CreateImage); SLOT(78, CreateSegmentedJSON); SLOT(79, CloseSegmentedJSON);
  SLOT(80, WriteSegmentedJSON); SLOT(81, CreateSegmentedJSONCallback);
#undef SLOT
}

class Engine : public DocCoreTest {
 protected:
  void SetUp() override {
    DocCoreTest::SetUp();
    ASSERT_EQ(V_DC_CreateDocumentEngine(&engine), 1);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    // The engine was created after the base set-up and is destroyed before the base tear-down.
    EXPECT_EQ(V_DC_DestroyDocumentEngine(engine), 1);
    DocCoreTest::TearDown();
  }
  // Calls a slot the way a separately built plug-in does: by index into the table.
  template <class Fn>
  Fn At(size_t slot) {
    // The object's first word points to its table of virtual functions, and that table is indexed
    // directly here. The caller must name a function type matching the slot, as the cast checks
    // nothing.
    void** table = *reinterpret_cast<void***>(engine);
    return reinterpret_cast<Fn>(table[slot]);
  }
  DocCoreEngine* engine = nullptr;
};

TEST_F(Engine, CreationAndDestructionStatuses) {
  EXPECT_EQ(V_DC_CreateDocumentEngine(nullptr), -13);
  EXPECT_EQ(V_DC_DestroyDocumentEngine(nullptr), -13);
  // The fixture's own engine is already part of this count, so a second engine is used to show
  // that one engine adds exactly one resource and gives it back.
  const int64_t before = V_ResourceCount(0);
  DocCoreEngine* second = nullptr;
  ASSERT_EQ(V_DC_CreateDocumentEngine(&second), 1);
  EXPECT_EQ(V_ResourceCount(0), before + 1);
  EXPECT_EQ(V_DC_DestroyDocumentEngine(second), 1);
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST_F(Engine, SlotsForwardWithTheirFunctionsResults) {
  using CreateDocumentFn = int32_t (*)(DocCoreEngine*, DocCoreHandle*);
  using SetDoubleFn = int32_t (*)(DocCoreEngine*, DocCoreHandle, const char*, double);
  using RegionFn = int32_t (*)(DocCoreEngine*, DocCoreHandle, DocCoreHandle, const DocCoreCellRegion*);
  using GetSectionFn = int32_t (*)(DocCoreEngine*, DocCoreHandle, int32_t, DocCoreHandle*);
  using DeleteHandleFn = int32_t (*)(DocCoreEngine*, DocCoreHandle);

  // A slot called as a plain function takes the engine as an explicit first argument, in the place
  // of the hidden this pointer.
  EXPECT_EQ(At<CreateDocumentFn>(43)(engine, nullptr), -13);
  DocCoreHandle doc = nullptr, section = nullptr;
  ASSERT_EQ(At<CreateDocumentFn>(43)(engine, &doc), 1);
  ASSERT_EQ(At<GetSectionFn>(53)(engine, doc, 0, &section), 1);
  EXPECT_EQ(At<SetDoubleFn>(6)(engine, section, "_width", 8.25), 1);
  double width = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(section, "_width", &width), 1);
  EXPECT_EQ(width, 8.25);
  // The null handle gets the status of the exported function, which shows that the slot passes
  // results on unchanged.
  EXPECT_EQ(At<SetDoubleFn>(6)(engine, nullptr, "_width", 8.25), -13);
  // The same arguments go to two neighbouring slots of the same signature. Merging answers a null
  // region with -13 and unmerging with -814, so the two could not be swapped unnoticed.
  EXPECT_EQ(At<RegionFn>(63)(engine, doc, section, nullptr), -13);
  EXPECT_EQ(At<RegionFn>(64)(engine, doc, section, nullptr), -814);

  // Build and export a small document through the object alone.
  DocCoreHandle paragraph = nullptr, run = nullptr;
  ASSERT_EQ(engine->CreateParagraph(doc, &paragraph), 1);
  // The length of 5 cuts "Hello there" to "Hello", and the exported text checked below proves that
  // the length got through.
  ASSERT_EQ(engine->CreateTextLength(doc, "Hello there", 5, &run), 1);
  ASSERT_EQ(engine->AppendToContent(doc, paragraph, run), 1);
  ASSERT_EQ(engine->AppendToContent(doc, section, paragraph), 1);
  const std::string path = TempPath("engine.json");
  ASSERT_EQ(engine->ExportJSON(doc, path.c_str()), 1);
  EXPECT_NE(ReadFile(path).find("\"type\":0,\"text\":\"Hello\"}"), std::string::npos);
  DocCoreHandle imported = nullptr;
  EXPECT_EQ(engine->ImportJSON(path.c_str(), &imported), 1);
  std::remove(path.c_str());
  // Each handle is released on its own, the inner elements' handles as well as the documents',
  // because appending an element does not use up the caller's handle.
  for (DocCoreHandle h : {run, paragraph, section, doc, imported}) EXPECT_EQ(At<DeleteHandleFn>(75)(engine, h), 1);
}

}  // namespace
