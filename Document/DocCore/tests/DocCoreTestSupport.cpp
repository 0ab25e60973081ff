/*
 * Gives the tests file access, string and collection readers, JSON export checked by a second
 * parser, and the set-up of the two document fixtures. An export goes to a temporary file, is read
 * into memory, is parsed by one long-lived Python process and is then deleted. The readers return
 * marker values on failure, so a failed call shows up in the comparison of the test that made it.
 */
#include "DocCoreTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "VkLineServer.h"

// The process id keeps test programs running at the same time from writing over each other's
// files.
std::string TempPath(const std::string& name) {
  return std::string(::testing::TempDir()) + "doccore_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string GetString(DocCoreHandle h, const char* key) {
  int32_t length = -1;
  if (V_DC_GetSTRINGLength(h, key, &length) != 1) return "<absent>";
  // One byte more than the reported length, for the terminating NUL; the returned string leaves it
  // out.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  if (V_DC_GetSTRING(h, key, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr) != 1) return "<error>";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// One interpreter for every export of the program: a path a line, whether
// json.load read the file back.
bool PythonParses(const std::string& path) {
  // The lock spans a whole question and its answer, so two threads cannot take each other's reply.
  // The interpreter starts on the first call and is kept for later ones.
  static std::mutex one;
  static vk_test_support::LineServer python(
      "exec /usr/bin/python3 -c \"import json,sys\n"
      "for line in sys.stdin:\n"
      "  try:\n"
      "    json.load(open(line[:-1],encoding='utf-8')); print('@@json 0', flush=True)\n"
      "  except Exception as e:\n"
      "    print('@@json 1', repr(e)[:200], flush=True)\n\"");
  std::lock_guard<std::mutex> lock(one);
  std::string reply, tail;
  return python.Ask(path, "@@json ", &reply, &tail) && tail == "0";
}

std::string ExportText(DocCoreHandle doc) {
  std::string path = TempPath("export.json");
  int status = V_DCE_ExportJSON(doc, path.c_str());
  if (status != 1) return "<export failed " + std::to_string(status) + ">";
  std::string text = ReadFile(path);
  // Every export of the tests is also read by an independent parser.
  const bool parsed = PythonParses(path);
  unlink(path.c_str());
  return parsed ? text : "<python's json module rejected the export>";
}

size_t CollectionSize(DocCoreHandle owner, const char* key) {
  Handle collection, it;
  if (V_DC_GetELEMENT(owner, key, collection.out()) != 1) return size_t(-1);
  V_DC_IterateElementChildren(collection, it.out());
  size_t n = 0;
  for (; V_DC_MoreElementChildren(it) == 1; V_DC_NextElementChild(it)) ++n;
  return n;
}

// The base set-up runs first, so its baseline count is taken before the document exists.
void PlainDocumentTest::SetUp() {
  DocCoreTest::SetUp();
  ASSERT_EQ(V_DC_CreateDocument(doc.out()), 1);
}

// out() deletes the held handle and leaves null. This must come before the base tear-down counts
// objects, since the fixture's members are destroyed only after TearDown and would still be
// counted.
void PlainDocumentTest::TearDown() {
  V_DC_DeleteHandle(*doc.out());
  DocCoreTest::TearDown();
}

void EditDocumentTest::SetUp() {
  DocCoreTest::SetUp();
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
}

void EditDocumentTest::TearDown() {
  V_DC_DeleteHandle(*section.out());
  V_DC_DeleteHandle(*doc.out());
  DocCoreTest::TearDown();
}
