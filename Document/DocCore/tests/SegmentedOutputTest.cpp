// Segmented JSON output through the file sink and the host's chunk callback.
#include <unistd.h>

#include <vector>

#include "DocCoreTestSupport.h"

namespace {

struct Delivery {
  std::string bytes;
  std::vector<uint64_t> lengths;
  int answer = 1;
  int refusals = 0;  // answers of 0 still to give
};

int32_t Collect(DocCoreOutputRecord* record, void* user, uint64_t length) {
  auto* d = static_cast<Delivery*>(user);
  d->lengths.push_back(length);
  if (d->refusals > 0) {
    --d->refusals;
    return 0;
  }
  if (!record->OutputFile) d->bytes.append(reinterpret_cast<const char*>(record->Chunk), length);
  return d->answer;
}

DocCoreOutputRecord Record(int64_t chunkSize, Delivery* delivery, const char* fileName = nullptr) {
  DocCoreOutputRecord r{};
  r.uStructSize = sizeof r;
  r.ChunkSize = chunkSize;
  r.OutputFile = fileName;
  r.Callback = delivery ? Collect : nullptr;
  r.UserData = delivery;
  return r;
}

static_assert(sizeof(DocCoreOutputRecord) == 72, "host record size");
static_assert(offsetof(DocCoreOutputRecord, ChunkSize) == 4 && offsetof(DocCoreOutputRecord, Engine) == 16 &&
                  offsetof(DocCoreOutputRecord, OutputFile) == 24 && offsetof(DocCoreOutputRecord, Delivered) == 32 &&
                  offsetof(DocCoreOutputRecord, Chunk) == 40 && offsetof(DocCoreOutputRecord, ChunkLength) == 48 &&
                  offsetof(DocCoreOutputRecord, Callback) == 56 && offsetof(DocCoreOutputRecord, UserData) == 64,
              "host record offsets");

class SegmentedOutput : public EditDocumentTest {
 protected:
  void AddParagraph(DocCoreHandle d, DocCoreHandle s, const char* text) {
    Handle p, r;
    ASSERT_EQ(V_DCE_CreateParagraph(d, p.out()), 1);
    ASSERT_EQ(V_DCE_CreateText(d, text, r.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(d, p, r), 1);
    ASSERT_EQ(V_DCE_AppendToContent(d, s, p), 1);
  }
  void AddTable(DocCoreHandle d, DocCoreHandle s) {
    Handle t;
    ASSERT_EQ(V_DCE_CreateTable(d, 2, 2, t.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(d, s, t), 1);
  }
  // Writes two segments of content through whatever output is open.
  void WriteTwoSegments() {
    AddParagraph(doc, section, "one");
    AddTable(doc, section);
    ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
    AddTable(doc, section);
    AddParagraph(doc, section, "two");
    ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
    ASSERT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  }
};

TEST_F(SegmentedOutput, OpenAndCloseWithoutSegmentsDeliversNothing) {
  Delivery d;
  DocCoreOutputRecord record = Record(0, &d);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  EXPECT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  EXPECT_TRUE(d.lengths.empty());
  EXPECT_EQ(record.Delivered, 0u);
  EXPECT_EQ(V_DCE_CloseSegmentedJSON(doc), -814);
  EXPECT_EQ(V_DCE_WriteSegmentedJSON(doc), -814);
  EXPECT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, nullptr), -13);
  EXPECT_EQ(V_DCE_CreateSegmentedJSON(doc, nullptr), -13);
  EXPECT_EQ(V_DCE_CreateSegmentedJSON(section, "x"), -13);
}

TEST_F(SegmentedOutput, FirstAndSecondSegmentShapes) {
  const std::string whole = ExportText(doc);
  Delivery d;
  DocCoreOutputRecord record = Record(0, &d);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
  ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
  ASSERT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  // Segment 0 carries exactly the whole export's main and lists.
  const std::string body = whole.substr(1, whole.size() - 2);  // "version":...,"main":[...],"lists":[]
  const std::string segment0 = "{\"segmentBegin\":\"0\"," + body + ",\"segmentEnd\":\"0\"}";
  ASSERT_EQ(d.bytes.compare(0, 14 + segment0.size(), "{\"segments\":[" + segment0 + ","), 0) << d.bytes.substr(0, 200) << "\n---\n" << segment0.substr(0, 200);
  const std::string rest = d.bytes.substr(14 + segment0.size());
  EXPECT_EQ(rest.rfind("{\"segmentBegin\":\"1\",\"main\":[{\"type\":1,\"blockType\":1,\"marginals\":[", 0), 0u) << rest;
  EXPECT_NE(rest.find("\"content\":[],\"id\":\"1\"}],\"lists\":[],\"segmentEnd\":\"1\"}]}"), std::string::npos) << rest;
  EXPECT_EQ(record.Delivered, d.bytes.size());
}

TEST_F(SegmentedOutput, BothSinksDeliverTheSameBytesAndTheTextImportsAsTheWhole) {
  // Reference: the same content built in one document and exported whole.
  Handle reference, refSection;
  ASSERT_EQ(V_DCE_CreateDocument(reference.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(reference, 0, refSection.out()), 1);
  AddParagraph(reference, refSection, "one");
  AddTable(reference, refSection);
  AddTable(reference, refSection);
  AddParagraph(reference, refSection, "two");
  const std::string whole = ExportText(reference);

  const std::string path = TempPath("segments.json");
  ASSERT_EQ(V_DCE_CreateSegmentedJSON(doc, path.c_str()), 1);
  WriteTwoSegments();
  const std::string fileBytes = ReadFile(path);
  EXPECT_TRUE(PythonParses(path));

  Handle second, secondSection;
  ASSERT_EQ(V_DCE_CreateDocument(second.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(second, 0, secondSection.out()), 1);
  doc.swap(second);
  section.swap(secondSection);
  Delivery d;
  DocCoreOutputRecord record = Record(10, &d);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  WriteTwoSegments();
  EXPECT_EQ(d.bytes, fileBytes);
  EXPECT_EQ(record.Delivered, fileBytes.size());
  for (size_t i = 0; i + 1 < d.lengths.size(); ++i) ASSERT_EQ(d.lengths[i], 10u);
  EXPECT_EQ(d.lengths.size(), (fileBytes.size() + 9) / 10);

  Handle imported;
  ASSERT_EQ(V_DCE_ImportJSON(path.c_str(), imported.out()), 1);
  unlink(path.c_str());
  EXPECT_EQ(ExportText(imported), whole);
}

TEST_F(SegmentedOutput, RecordWithoutCallbackOrWithFile) {
  DocCoreOutputRecord counting = Record(16, nullptr);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &counting), 1);
  ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
  ASSERT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  const uint64_t total = counting.Delivered;
  EXPECT_GT(total, 1000u);

  const std::string path = TempPath("record-file.json");
  Delivery d;
  DocCoreOutputRecord withFile = Record(0, &d, path.c_str());
  const uint8_t marker = 0;
  withFile.Chunk = &marker;
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &withFile), 1);
  ASSERT_EQ(V_DCE_WriteSegmentedJSON(doc), 1);
  ASSERT_EQ(V_DCE_CloseSegmentedJSON(doc), 1);
  const std::string bytes = ReadFile(path);
  unlink(path.c_str());
  EXPECT_EQ(withFile.Chunk, &marker) << "the chunk pointer keeps its value when a file is set";
  ASSERT_FALSE(d.lengths.empty());
  EXPECT_EQ(withFile.Delivered, bytes.size());
  EXPECT_EQ(bytes.compare(0, 13, "{\"segments\":["), 0);
}

TEST_F(SegmentedOutput, ExactlyFullBufferWaitsForTheNextWrite) {
  Delivery d;
  d.refusals = 1;  // an eager delivery of the full buffer would fail the write with 0
  DocCoreOutputRecord record = Record(13, &d);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  ASSERT_EQ(V_DC_DeleteAttribute(doc, "version"), 1);  // the segment fails after the envelope
  EXPECT_EQ(V_DCE_WriteSegmentedJSON(doc), -1860);
  EXPECT_EQ(V_DCE_CloseSegmentedJSON(doc), -814) << "the failed segment ended the output";
  ASSERT_EQ(d.lengths.size(), 1u) << "only the released sink offered its buffered bytes";
  EXPECT_EQ(d.lengths[0], 13u);
}

TEST_F(SegmentedOutput, RefusingCallbackEndsTheOutput) {
  Delivery d;
  d.refusals = 1;
  DocCoreOutputRecord record = Record(64, &d);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  EXPECT_EQ(V_DCE_WriteSegmentedJSON(doc), 0);
  EXPECT_EQ(V_DCE_CloseSegmentedJSON(doc), -814);
  EXPECT_GE(d.lengths.size(), 2u) << "the refused chunk is offered again when the sink goes";
  EXPECT_EQ(d.bytes.compare(0, 13, "{\"segments\":["), 0);
}

TEST_F(SegmentedOutput, EmptyMainWritesTheSegmentThenFails) {
  Delivery d;
  DocCoreOutputRecord record = Record(0, &d);
  Handle main, empty;
  ASSERT_EQ(V_DC_GetELEMENT(doc, "main", main.out()), 1);
  ASSERT_EQ(V_DC_CreateDocument(empty.out()), 1);
  ASSERT_EQ(V_DC_SetELEMENT(doc, "main", empty), 1);
  ASSERT_EQ(V_DCE_CreateSegmentedJSONCallback(doc, &record), 1);
  EXPECT_EQ(V_DCE_WriteSegmentedJSON(doc), -1860);
  EXPECT_EQ(V_DCE_CloseSegmentedJSON(doc), -814);
  EXPECT_NE(d.bytes.find("\"main\":[],\"lists\":[],\"segmentEnd\":\"0\"}"), std::string::npos) << d.bytes;
}

}  // namespace
