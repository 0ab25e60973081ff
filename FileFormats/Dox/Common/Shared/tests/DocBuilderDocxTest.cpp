// The builder's JSON written as DOCX by the document writer, read back by
// python-docx: paragraph texts, bold, italic and size, and the table's shape
// and cell texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DocBuilder.h"
#include "vkdoccore.h"
#include "vkdocwrt_builder.h"
#include "vkkrn_memory.h"

namespace doc_builder_docx_test {

// Reads until fread returns 0, so output longer than the 4096-byte buffer is joined piece by
// piece. The result is empty if popen fails, and the command's exit status is dropped.
std::string CommandOutput(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  return output;
}

// The return type must stay void, because ASSERT_EQ leaves the function with a plain return. The
// run record is set before AddText and applied after it.
void StyledParagraph(DocCoreBuilder& b, const char* text, int32_t bold, int32_t italic, uint32_t size) {
  ASSERT_EQ(b.NewCellParagraph(b.GetCurrentTable(), -1, -1), 1);
  ASSERT_EQ(b.NewTextProps(), 1);
  DocBuilderTextProps run = {};
  run.bold = bold;
  run.italic = italic;
  run.size = size;
  std::strcpy(run.family, "Liberation Sans");
  ASSERT_EQ(b.SetTextProps(&run), 1);
  ASSERT_EQ(b.AddText(text), 1);
  ASSERT_EQ(b.ApplyTextProps(), 1);
  ASSERT_EQ(b.EndParagraph(), 1);
}

}  // namespace doc_builder_docx_test

TEST(DocBuilderDocx, PythonDocxReadsWhatTheBuilderMade) {
  using namespace doc_builder_docx_test;
  // Counted before the engine exists, so the comparison at the end covers engine, builder and
  // writer alike.
  const int64_t resources = V_ResourceCount(0);
  const std::string base = ::testing::TempDir() + "/doc_builder_docx_" + std::to_string(getpid());
  const std::string json = base + ".json", docx = base + ".docx";
  DocCoreEngineObject* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDocumentEngine(&engine), 1);
  {
    DocCoreOutputRecord record = {};
    record.uStructSize = sizeof record;
    record.Engine = engine;
    record.OutputFile = json.c_str();
    // The inner block ends the builder's life before its engine is destroyed. The string json
    // outlives both, since the record holds only a pointer into it.
    DocCoreBuilder b;
    int marker = 1;
    ASSERT_EQ(b.Bind(&record), 1);
    ASSERT_EQ(b.BeginDocument(&marker), 1);
    DocBuilderPageSetup letter = {8.5, 11, 0, 0.5, 0.5, 1, 1, 1, 1, 0};
    ASSERT_EQ(b.SetSectionProps(&letter), 1);
    StyledParagraph(b, "Plain words", 0, 0, 11);
    StyledParagraph(b, "Bold words", 1, 0, 14);
    StyledParagraph(b, "Italic words", 0, 1, 9);
    ASSERT_EQ(b.BeginTable(3, 3), 1);
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t c = 0; c < 3; ++c) {
        ASSERT_EQ(b.NewCellParagraph(0, r, c), 1);
        ASSERT_EQ(b.NewTextProps(), 1);
        // Row 1, column 2 gets "cell 12", so each text tells where its cell must land.
        ASSERT_EQ(b.AddText(("cell " + std::to_string(r) + std::to_string(c)).c_str()), 1);
        ASSERT_EQ(b.EndParagraph(), 1);
      }
    ASSERT_EQ(b.EndTable(), 1);
    ASSERT_EQ(b.EndDocument(), 1);
  }
  V_DC_DestroyDocumentEngine(engine);
  DocumentBuilder* writer = nullptr;
  // Runs after EndDocument, since the writer takes the JSON file as its input.
  ASSERT_GT(V_DocumentBuilder_CreateA(&writer, json.c_str(), docx.c_str(), DOCUMENTBUILDER_DOCX), 0);
  V_DocumentBuilder_Destroy(writer);
  const char* python = std::getenv("VK_PYTHON");
  // The script stands in double quotes for the shell, so its Python strings use single ones.
  // python-docx gives None for an unset bold or italic, which bool() turns into False, and pt is a
  // float, so size 11 prints as 11.0. With 2>&1 a Python traceback lands in read and shows in the
  // failure message.
  const std::string read = CommandOutput(
      std::string(python && *python ? python : "/usr/bin/python3") +
      " -c \"import sys, docx\n"
      "d = docx.Document(sys.argv[1])\n"
      "for p in d.paragraphs:\n"
      "  if p.text: print('P', p.text, '|'.join('%s,%s,%s' % (bool(r.bold), bool(r.italic), r.font.size.pt if "
      "r.font.size else None) for r in p.runs))\n"
      "for t in d.tables:\n"
      "  print('T', len(t.rows), len(t.columns), '|'.join(c.text for row in t.rows for c in row.cells))\n"
      "\" '" + docx + "' 2>&1");
  EXPECT_NE(read.find("P Plain words False,False,11.0"), std::string::npos) << read;
  EXPECT_NE(read.find("P Bold words True,False,14.0"), std::string::npos) << read;
  EXPECT_NE(read.find("P Italic words False,True,9.0"), std::string::npos) << read;
  EXPECT_NE(read.find("T 3 3 cell 00|cell 01|cell 02|cell 10|cell 11|cell 12|cell 20|cell 21|cell 22"),
            std::string::npos)
      << read;
  std::remove(json.c_str());
  std::remove(docx.c_str());
  EXPECT_EQ(V_ResourceCount(0), resources);
}
