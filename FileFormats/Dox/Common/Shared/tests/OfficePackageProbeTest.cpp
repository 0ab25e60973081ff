// Package kinds told from zip files written by Python's zipfile.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OfficePackageProbe.h"
#include "vkstatus.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/vk_probe_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
};

// A zip package with the given part names, each holding a little text.
std::string MakeZip(const TempDir& dir, const std::string& file, const std::string& names) {
  const char* python = std::getenv("VK_PYTHON");
  const std::string out = dir.path + "/" + file;
  const std::string command = std::string(python ? python : "python3") +
                              " -c \"import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              "[z.writestr(n, 'part ' + n) for n in sys.argv[2].split(',')]\n"
                              "z.close()\" " +
                              out + " '" + names + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return out;
}

int32_t Probe(const std::string& path, int32_t kind) {
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0, 256);
  EXPECT_NE(h, -1) << path;
  const int32_t status = Zip_IsOfficeKind(h, kind, 0);
  V_RedirectedClose(h);
  return status;
}

TEST(OfficePackageProbe, KindsFromPartNames) {
  TempDir dir;
  const std::string docx = MakeZip(dir, "a.docx", "[Content_Types].xml,_rels/.rels,word/document.xml");
  const std::string xlsx = MakeZip(dir, "b.xlsx", "[Content_Types].xml,xl/workbook.xml");
  const std::string pptx = MakeZip(dir, "c.pptx", "[Content_Types].xml,ppt/presentation.xml");
  const std::string bare = MakeZip(dir, "d.zip", "word,WORD/x.xml,xlsx/a");
  struct Case {
    const std::string& path;
    int32_t kind, expected;
  } const kCases[] = {
      {docx, 0, 1}, {docx, 1, VK_ERR_FORMAT}, {xlsx, 0, VK_ERR_FORMAT}, {xlsx, 1, 1},
      {pptx, 2, 1}, {pptx, 0, VK_ERR_FORMAT}, {docx, 3, VK_ERR_FORMAT}, {docx, -1, VK_ERR_FORMAT},
      {bare, 0, VK_ERR_FORMAT},  // "word" without a slash, "WORD/" in capitals
      {bare, 1, VK_ERR_FORMAT},
  };
  for (const Case& c : kCases) EXPECT_EQ(Probe(c.path, c.kind), c.expected) << c.path << " " << c.kind;
}

TEST(OfficePackageProbe, LongCentralDirectoryIsReadFromItsTail) {
  TempDir dir;
  std::string names;
  for (int i = 0; i < 300; ++i) names += "xl/worksheets/sheet" + std::to_string(i) + ".xml,";
  names += "word/document.xml";
  const std::string path = MakeZip(dir, "long.zip", names);
  EXPECT_EQ(Probe(path, 0), 1);  // the last entry lies in the last 4 KB
  EXPECT_EQ(Probe(path, 1), 1);  // and so do the last sheets
}

TEST(OfficePackageProbe, NotAZip) {
  TempDir dir;
  const std::string shortFile = dir.path + "/short", text = dir.path + "/text";
  std::ofstream(shortFile) << "PK";
  std::ofstream(text) << "not a zip file at all";
  EXPECT_EQ(Probe(shortFile, 0), VK_ERR_FORMAT);
  EXPECT_EQ(Probe(text, 0), VK_ERR_FORMAT);
}

TEST(OfficePackageProbe, TruncatedHeadersStopTheWalk) {
  // A central-directory header whose name runs past the buffer.
  std::vector<uint8_t> bytes(60, 0);
  bytes[0] = 'P';
  bytes[1] = 'K';
  bytes[2] = 1;
  bytes[3] = 2;
  bytes[28] = 40;  // name length beyond the 60 bytes
  std::memcpy(bytes.data() + 46, "word/doc", 8);
  EXPECT_EQ(Zip_ScanCentralDirectory(bytes.data(), int32_t(bytes.size()), 0), VK_ERR_FORMAT);
  bytes[28] = 8;
  EXPECT_EQ(Zip_ScanCentralDirectory(bytes.data(), int32_t(bytes.size()), 0), 1);
  EXPECT_EQ(Zip_ScanCentralDirectory(bytes.data(), 30, 0), VK_ERR_FORMAT);
  EXPECT_EQ(Zip_ScanCentralDirectory(nullptr, 10, 0), VK_ERR_FORMAT);
}

}  // namespace
