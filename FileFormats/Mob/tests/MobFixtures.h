// Books of scripts/fixtures/make_mobi_fixtures.py (written once per test
// program) and small hand-made Palm databases for the hostile cases.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MobiReader.h"
#include "vkkrn.h"

namespace mobfixtures {

// Gives the tests books from two sources and the means to read them. Dir runs the fixture script
// at its first use and keeps the folder for the whole program, and Path names a file in it. For
// damaged or odd books, a Head goes through Record0 and Pdb to become the bytes of a database,
// which a test may alter before Save writes them. OpenBook then runs the reader's steps over such
// a file.
inline std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The static is set once, so a failed script is not tried again: the result stays empty, and tests
// assert on that first. It also changes TMPDIR for the whole process, so it must be called before
// anything that looks up the temporary folder.
inline const std::string& Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vk_mobi_XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    std::string made = pattern;
    // The exit handler cannot capture, so it needs a static of its own. This one is complete
    // before atexit is called and therefore outlives the handler, while dir, finished later, would
    // be destroyed before it runs.
    static std::string removeAtExit = made;
    std::atexit([] {
      std::string cmd = "rm -rf '" + removeAtExit + "'";
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", removeAtExit.c_str());
    });
    std::string cmd = Env("VK_PYTHON", "/usr/bin/python3") + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                      "/make_mobi_fixtures.py '" + made + "'";
    if (std::system(cmd.c_str()) != 0) return std::string();
    // Temporary files of our own, so tests running side by side can count
    // what each leaves.
    const std::string temp = made + "/tmp";
    if (mkdir(temp.c_str(), 0700) != 0 || setenv("TMPDIR", temp.c_str(), 1) != 0) return std::string();
    return made;
  }();
  return dir;
}

inline std::string Path(const std::string& name) { return Dir() + "/" + name; }

// A missing file reads as an empty string, with no error.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Stores the low 16 bits, high byte first. The string must already reach at + 2.
inline void Put16(std::string* s, size_t at, uint32_t v) {
  (*s)[at] = static_cast<char>(v >> 8);
  (*s)[at + 1] = static_cast<char>(v);
}
inline void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
inline uint32_t Get32(const std::string& s, size_t at) {
  return MobiBe32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

struct Head {
  uint32_t compression = 2;
  uint32_t textLength = 0;
  uint32_t textRecords = 1;
  uint32_t recordSize = 4096;
  uint32_t encryption = 0;
  uint32_t encoding = 65001;
  uint32_t firstImage = 0;
  uint32_t huffCount = 0;
  uint32_t exthFlags = 0;
  std::string exth;
  // Must stay 4 characters long: Record0 puts it in place of 4 bytes, and another length would
  // shift the fields already written after it.
  std::string magic = "MOBI";
};

inline std::string Record0(const Head& h) {
  // 16 bytes of PalmDOC header and 232 of MOBI header. The EXTH bytes are appended after them, at
  // 248.
  std::string r(16 + 232, '\0');
  Put16(&r, 0, h.compression);
  Put32(&r, 4, h.textLength);
  Put16(&r, 8, h.textRecords);
  Put16(&r, 10, h.recordSize);
  Put16(&r, 12, h.encryption);
  r.replace(16, 4, h.magic);
  Put32(&r, 20, 232);
  Put32(&r, 28, h.encoding);
  Put32(&r, 108, h.firstImage);
  Put32(&r, 116, h.huffCount);
  Put32(&r, 128, h.exthFlags);
  return r + h.exth;
}

// A Palm database of the records, record 0 first.
inline std::string Pdb(const std::vector<std::string>& records) {
  std::string out(78, '\0');
  out.replace(60, 8, "BOOKMOBI");
  Put16(&out, 76, static_cast<uint32_t>(records.size()));
  // The first record follows the 78-byte header, 8 bytes for each entry and 2 bytes of padding.
  // Two records start at 78 + 16 + 2 = 96, and if the first has 248 bytes the second is at 344.
  uint32_t offset = static_cast<uint32_t>(78 + 8 * records.size() + 2);
  for (const std::string& r : records) {
    std::string entry(8, '\0');
    Put32(&entry, 0, offset);
    out += entry;
    offset += static_cast<uint32_t>(r.size());
  }
  out += std::string(2, '\0');
  for (const std::string& r : records) out += r;
  return out;
}

// The file's offset of record k.
inline uint32_t RecordOffset(const std::string& book, uint32_t k) { return Get32(book, 78 + 8 * k); }

// A reader over a book file; frees what it read.
struct OpenBook {
  explicit OpenBook(const std::string& path) { file = V_RedirectedOpenA(path.c_str(), 0, 256); }
  ~OpenBook() {
    MobiReader_Free(&reader);
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
  // Header, classification and text: the first failure.
  int ReadAll() {
    // Later steps work on what earlier ones left in the reader, so they run only after a result of
    // 1.
    int st = MobiReader_ReadHeader(file, &reader);
    if (st == 1) st = MobiReader_ClassifyRecords(file, &reader);
    if (st == 1) st = MobiReader_DecompressText(file, &reader);
    return st;
  }
  std::string Text() const {
    // The buffer has no data until text was read, and a string must not be built from a null
    // pointer.
    return reader.text.data ? std::string(static_cast<const char*>(reader.text.data), reader.text.length) : std::string();
  }
  VKRHANDLE file;
  MobiReader reader;
};

// A book written to a file of the test's own.
inline std::string Save(const std::string& name, const std::string& bytes) {
  const std::string path = Path(name);
  WriteFile(path, bytes);
  return path;
}

}  // namespace mobfixtures
