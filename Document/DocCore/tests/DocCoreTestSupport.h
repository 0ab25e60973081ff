#ifndef DOCCORE_TEST_SUPPORT_H
#define DOCCORE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "vkdoccore.h"
#include "vkkrn_memory.h"

// Asserts that a test released every tracked object it made.
class DocCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { baseline_ = V_ResourceCount(0); }
  void TearDown() override { EXPECT_EQ(V_ResourceCount(0), baseline_) << "tracked objects leaked"; }

 private:
  int64_t baseline_ = 0;
};

// Owns a handle for the length of a test.
class Handle {
 public:
  Handle() = default;
  explicit Handle(DocCoreHandle h) : h_(h) {}
  ~Handle() { V_DC_DeleteHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  DocCoreHandle* out() {
    V_DC_DeleteHandle(h_);
    h_ = nullptr;
    return &h_;
  }
  DocCoreHandle get() const { return h_; }
  void swap(Handle& other) { std::swap(h_, other.h_); }
  operator DocCoreHandle() const { return h_; }

 private:
  DocCoreHandle h_ = nullptr;
};

// A document of V_DC_CreateDocument for each test.
class PlainDocumentTest : public DocCoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Handle doc;
};

// An editable document of V_DCE_CreateDocument and its first section.
class EditDocumentTest : public DocCoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Handle doc, section;
};

inline const char* NumKey(uintptr_t n) { return reinterpret_cast<const char*>(n); }

std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string GetString(DocCoreHandle h, const char* key);
// Exports doc and returns the text once Python's json module has read it too.
std::string ExportText(DocCoreHandle doc);
bool PythonParses(const std::string& path);
// Members of the collection under key, or size_t(-1) when there is none.
size_t CollectionSize(DocCoreHandle owner, const char* key);

#endif
