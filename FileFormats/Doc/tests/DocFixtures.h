// The LibreOffice DOC fixture of scripts/fixtures/make_doc_prop_fixtures.py,
// made once for every test program, and streams of bytes made by a test.
#ifndef VK_DOC_TESTS_FIXTURES_H
#define VK_DOC_TESTS_FIXTURES_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecrypterBinary.h"
#include "VkFixtureCache.h"
#include "vkkrn_io.h"

namespace doc_fixtures {

// The folder holding props.doc and what the script read from it ("" when it cannot be made).
inline std::string LibreOfficeFolder() {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  if (!scripts || !python) return "";
  const std::string script = std::string(scripts) + "/make_doc_prop_fixtures.py";
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-doc-props", vk_fixture_cache::HashFile(script));
  const bool made = vk_fixture_cache::MakeOnceByCommand(
      dir, "made", std::string(python) + " '" + script + "' '" + dir + "' >/dev/null 2>&1");
  return made ? dir : "";
}

// The folder a fixture script of ours fills from LibreOffice, keyed on the
// script and on the modules it imports, make_doc_prop_fixtures.py and
// make_doc_lo_steps.py ("" when it cannot be made).
inline std::string PropScriptFolder(const std::string& script_name, const std::string& cache_name) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  if (!scripts || !python) return "";
  const std::string script = std::string(scripts) + "/" + script_name;
  const uint64_t key = vk_fixture_cache::HashFile(
      std::string(scripts) + "/make_doc_lo_steps.py",
      vk_fixture_cache::HashFile(std::string(scripts) + "/make_doc_prop_fixtures.py", vk_fixture_cache::HashFile(script)));
  const std::string dir = vk_fixture_cache::KeyedFolder(cache_name, key);
  const bool made = vk_fixture_cache::MakeOnceByCommand(
      dir, "made", std::string(python) + " '" + script + "' '" + dir + "' >/dev/null 2>&1");
  return made ? dir : "";
}

// The folder of make_doc_structure_fixtures.py: rich/ (LibreOffice from a
// flat ODT of ours) and pydocx/ (python-docx through LibreOffice), "" when
// they cannot be made.
inline std::string StructureFolder() {
  return PropScriptFolder("make_doc_structure_fixtures.py", "vk-doc-structures");
}

// Bytes written to a temporary file and opened for redirected reading; closed and removed with it.
class StreamFile {
 public:
  explicit StreamFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/vk-doc-stream-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (written) handle_ = V_RedirectedOpenA(path_.c_str(), 0, 0);
  }
  explicit StreamFile(const std::string& path) : handle_(V_RedirectedOpenA(path.c_str(), 0, 0)) {}
  ~StreamFile() {
    if (handle_ != VK_INVALID_RHANDLE) V_RedirectedClose(handle_);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  VKRHANDLE handle() const { return handle_; }

 private:
  std::string path_;
  VKRHANDLE handle_ = VK_INVALID_RHANDLE;
};

// Little-endian writers for building streams.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put16At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16At(b, at, v & 0xFFFF);
  Put16At(b, at + 2, v >> 16);
}

}  // namespace doc_fixtures

// UTF-16 units of the reader's records as UTF-8, up to the first 0 unit.
inline std::string DocTest_Utf8(const uint16_t* units, size_t n) {
  size_t used = 0;
  while (used < n && units[used]) ++used;
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 text(units, used);
  return text.Utf8() ? std::string(text.Utf8(), text.Length()) : std::string();
}

inline std::string DocTest_Utf8(uint16_t unit) { return DocTest_Utf8(&unit, 1); }

#endif
