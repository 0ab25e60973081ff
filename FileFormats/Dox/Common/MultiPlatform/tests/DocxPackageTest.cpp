/*
 * Holds the package layer to answers from outside it: Python scripts list a package's entries and
 * relationships, the file command names picture types and sizes, and the index, path resolver,
 * part cache, zip reader and image loader have to agree. Tests that need a package build an
 * OpenedPackage, check its status, then hand its document to the part and relationship calls or
 * its index to the zip reads. Byte buffers and allocated paths that come back belong to the test,
 * which frees them with V_LocalFree. Minimum or exact counts at the end of loops keep a test from
 * passing because nothing was compared.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DocxImage.h"
#include "DocxTestSupport.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_package_test {

// A package opened as the layout opens it: index, part cache, a document.
class OpenedPackage {
 public:
  // The directory's status is stored, not asserted, because the tests for damaged packages need
  // the object to exist after a refusal. Tests that go on to use the parts must check status()
  // first.
  explicit OpenedPackage(const std::string& path) {
    handle_ = V_RedirectedOpenA(path.c_str(), 0, 256);
    context_ = DocxLoadContext::New();
    document_ = std::make_unique<DocxDocument>();
    // Members the fixture does not set start as zero. The destructor relies on this for
    // openPackage, which it passes to DocxUnZip_CloseKept even if no read ever opened it.
    std::memset(document_.get(), 0, sizeof(DocxDocument));
    document_->hostFile = handle_;
    // The document only borrows the index and the part cache; both live in the context, so the
    // context must stay until the document is no longer used.
    document_->package = &context_->package;
    document_->sharedPartCache = &context_->partCache;
    status_ = DocxUnZip_ReadDirectory(handle_, &context_->package, nullptr, nullptr);
  }
  // The kept zip is closed while the file handle is still open, and the handle goes last. The
  // document's own memory is freed after this body by its unique_ptr, so anything it holds has to
  // be closed here by hand.
  ~OpenedPackage() {
    DocxUnZip_CloseKept(&document_->openPackage);  // what DocxDocument::Delete would close
    DocxLoadContext::Release(context_);
    if (handle_ != -1) V_RedirectedClose(handle_);
  }
  int status() const { return status_; }
  DocxDocument* document() { return document_.get(); }
  const DocxPackageIndex& index() const { return context_->package; }

 private:
  VKRHANDLE handle_ = -1;
  DocxLoadContext* context_ = nullptr;
  std::unique_ptr<DocxDocument> document_;
  int status_ = 0;
};

// One tab-separated line of the script's output. For kind ENTRY, a is the entry's name and b its
// size; for REL, a is the source part with a leading slash, b the relationship id, c the target,
// and d is "1" when the target is external.
struct PackageFact {
  std::string kind, a, b, c, d;
};

// The script's error output is discarded, so a run that fails shows up as an empty list, not as an
// error. Callers therefore need a lower bound on what they compared.
std::vector<PackageFact> IndependentFacts(const std::string& path) {
  // Without the variable the script path is relative, so the tests must then run from the
  // directory that holds scripts/fixtures.
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  std::istringstream lines(DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                                        "/dump_docx_package.py " + path + " 2>/dev/null"));
  std::vector<PackageFact> facts;
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    // Pads short lines with empty strings, as an ENTRY line fills fewer columns than a REL line
    // and getline yields no field after a trailing tab. The five subscripts below depend on it.
    fields.resize(5);
    facts.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return facts;
}

const char* const kFixtures[] = {"pydocx.docx", "lo_export.docx", "chart_deep.docx", "no_settings.docx"};
// python-docx refuses a package whose relationships name a missing part.
const char* const kResolvable[] = {"pydocx.docx", "lo_export.docx", "chart_deep.docx"};

// The file command needs a path, so the bytes go through a temporary file that is removed before
// returning. The process id keeps parallel test processes apart, but DimensionsOf uses the same
// name, so the two must not overlap within one process. The trailing newline is trimmed so that
// the result compares equal to a plain type such as "image/png".
std::string MimeOf(const uint8_t* bytes, uint32_t size) {
  const std::string path = ::testing::TempDir() + "/docx_media_probe_" + std::to_string(getpid());
  DocxTest_WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
  std::string mime = DocxTest_Run("file --brief --mime-type " + path);
  std::remove(path.c_str());
  while (!mime.empty() && (mime.back() == '\n' || mime.back() == ' ')) mime.pop_back();
  return mime;
}

// Reads the size out of file's description and returns false, leaving width and height untouched,
// when the text holds no usable pair.
bool DimensionsOf(const uint8_t* bytes, uint32_t size, int* width, int* height) {
  const std::string path = ::testing::TempDir() + "/docx_media_probe_" + std::to_string(getpid());
  DocxTest_WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
  const std::string text = DocxTest_Run("file --brief " + path);
  std::remove(path.c_str());
  // The picture's size, not its density or resolution.
  const std::regex dimensions("(\\w+ )?(\\d+) ?x ?(\\d+)");
  // In "density 72x72, segment length 16, baseline, precision 8, 640x480" the first match carries
  // the word "density " and is skipped; the second has no word directly before it, so the result
  // is 640 by 480. The optional spaces in the pattern also accept "640 x 480".
  for (auto it = std::sregex_iterator(text.begin(), text.end(), dimensions); it != std::sregex_iterator(); ++it) {
    const std::string before = (*it)[1];
    if (before == "density " || before == "resolution ") continue;
    *width = std::stoi((*it)[2]);
    *height = std::stoi((*it)[3]);
    return true;
  }
  return false;
}

}  // namespace docx_package_test

using docx_package_test::OpenedPackage;

// Entries are compared as "name size" strings in sequence, so the index must keep the order of the
// zip directory as well as its contents.
TEST(DocxPackage, IndexListsWhatZipfileLists) {
  for (const char* name : docx_package_test::kFixtures) {
    const std::string path = DocxTest_Fixture(name);
    OpenedPackage package(path);
    ASSERT_EQ(package.status(), VK_SUCCESS) << name;
    std::vector<std::string> expected, actual;
    for (const auto& fact : docx_package_test::IndependentFacts(path))
      if (fact.kind == "ENTRY") expected.push_back(fact.a + " " + fact.b);
    for (int32_t i = 0; i < package.index().count; ++i)
      actual.push_back(std::string(package.index().names[i]) + " " + std::to_string(package.index().sizes[i]));
    // Catches a script that printed nothing.
    EXPECT_GT(expected.size(), 5u) << name;
    EXPECT_EQ(actual, expected) << name;
  }
}

TEST(DocxPackage, RelationshipsResolveAsPythonDocxResolvesThem) {
  int deep = 0, external = 0, checked = 0;
  for (const char* name : docx_package_test::kResolvable) {
    const std::string path = DocxTest_Fixture(name);
    OpenedPackage package(path);
    ASSERT_EQ(package.status(), VK_SUCCESS);
    for (const auto& fact : docx_package_test::IndependentFacts(path)) {
      if (fact.kind != "REL") continue;
      DocxPart source;
      // The script writes "/word/document.xml" while entry names have no leading slash, hence the
      // + 1.
      ASSERT_EQ(Docx_OpenPart(package.document(), &source, fact.a.c_str() + 1), 1);
      char resolved[kDocxPathCapacity];
      ASSERT_EQ(Docx_ResolveRelationship(package.document(), &source, fact.b.c_str(), resolved, sizeof resolved), 1)
          << name << " " << fact.a << " " << fact.b;
      // An internal target loses its leading slash to become an entry name; an external one is no
      // part of the package and must come back exactly as written.
      const std::string expected = fact.d == "1" ? fact.c : fact.c.substr(1);
      EXPECT_EQ(resolved, expected) << name << " " << fact.a << " " << fact.b;
      ++checked;
      if (fact.a == "/word/charts/chart1.xml") ++deep;
      if (fact.d == "1") ++external;
    }
  }
  // These totals belong to the fixtures: adding a relationship to the chart, or another external
  // link, means changing them.
  EXPECT_GT(checked, 20);
  EXPECT_EQ(deep, 2);  // word/charts/_rels/chart1.xml.rels is the chart's own
  EXPECT_EQ(external, 1);
}

// Opening a part the package lacks still returns 1; only loadStatus tells that it is missing. The
// miss is cached too, which is why the second open must yield the same xmlPart pointer.
TEST(DocxPackage, PartsAreParsedOnceAndMissingOnesStayMissing) {
  OpenedPackage package(DocxTest_Fixture("no_settings.docx"));
  ASSERT_EQ(package.status(), VK_SUCCESS);
  DocxPart settings;
  ASSERT_EQ(Docx_OpenPart(package.document(), &settings, "word/settings.xml"), 1);
  EXPECT_EQ(settings.xmlPart->loadStatus, kDocxPartMissing);
  EXPECT_STREQ(settings.relsPath, "");
  DocxPart again;
  ASSERT_EQ(Docx_OpenPart(package.document(), &again, "word/settings.xml"), 1);
  EXPECT_EQ(again.xmlPart, settings.xmlPart);
  DocxPart main;
  ASSERT_EQ(Docx_OpenPart(package.document(), &main, "word/document.xml"), 1);
  EXPECT_EQ(main.xmlPart->loadStatus, kDocxPartLoaded);
  EXPECT_STREQ(main.folder, "word/");
  EXPECT_STREQ(main.relsPath, "word/_rels/document.xml.rels");
  EXPECT_TRUE(main.xmlPart->xml->child("w:document"));
  char path[kDocxPathCapacity];
  // Two failures that callers can tell apart: 0 when the source part is there but has no such id,
  // VK_ERR_FILE_READ when the source part itself is missing.
  EXPECT_EQ(Docx_ResolveRelationship(package.document(), &main, "rId999", path, sizeof path), 0);
  EXPECT_EQ(Docx_ResolveRelationship(package.document(), &settings, "rId1", path, sizeof path), VK_ERR_FILE_READ);
}

TEST(DocxPackage, RelatedPartsAndTheirBytes) {
  OpenedPackage package(DocxTest_Fixture("chart_deep.docx"));
  ASSERT_EQ(package.status(), VK_SUCCESS);
  DocxPart main, chart;
  ASSERT_EQ(Docx_OpenPart(package.document(), &main, "word/document.xml"), 1);
  // An id has meaning only together with its source part: rId1 of the main document is the chart,
  // while rId1 of the chart, read below, is a PNG.
  ASSERT_EQ(Docx_OpenRelatedPart(package.document(), &main, "rId1", &chart), 1);
  EXPECT_STREQ(chart.relsPath, "word/charts/_rels/chart1.xml.rels");
  EXPECT_EQ(chart.xmlPart->loadStatus, kDocxPartLoaded);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(DocxXml_ReadRelatedPartBytes(package.document(), &chart, "rId1", &bytes, &size), 1);
  EXPECT_EQ(Docx_DetectImageFormat(bytes, size), VK_FMT_PNG);
  V_LocalFree(bytes, VK_SRC);
  char* path = nullptr;
  EXPECT_EQ(Docx_ResolvePartPath(package.document(), &chart, "rId2", &path), 1);
  EXPECT_STREQ(path, "word/media/image2.png");
  V_LocalFree(path, VK_SRC);
}

// A leading slash starts from the package root, "." is dropped and ".." removes one folder. So
// "word/charts/" with "../media/a.png" gives "word/media/a.png", while "word/" with
// "../../outside.xml" reaches the root at the first ".." and is refused at the second.
TEST(DocxPackage, JoinedPathsStayInsideThePackage) {
  struct Case {
    const char* folder;
    const char* target;
    int result;
    const char* path;
  };
  const Case cases[] = {{"word/", "media/image1.png", 1, "word/media/image1.png"},
                        {"word/", "/word/media/image1.png", 1, "word/media/image1.png"},
                        {"word/charts/", "../media/a.png", 1, "word/media/a.png"},
                        {"word/", "./x/./y.xml", 1, "word/x/y.xml"},
                        {"word/", "../../outside.xml", 0, ""},
                        {"", "../x", 0, ""},
                        {"word/", "../docProps/core.xml", 1, "docProps/core.xml"}};
  for (const Case& c : cases) {
    char path[kDocxPathCapacity] = "";
    EXPECT_EQ(Docx_JoinPackagePath(c.folder, c.target, path, sizeof path), c.result) << c.target;
    // After a refusal the buffer's content is not checked, so callers should not count on it.
    if (c.result == 1) {
      EXPECT_STREQ(path, c.path) << c.target;
    }
  }
  // A path too long for the buffer is refused, not cut short, since a shortened name could denote
  // another entry.
  const std::string longTarget(1000, 'a');
  char path[kDocxPathCapacity];
  EXPECT_EQ(Docx_JoinPackagePath("word/", longTarget.c_str(), path, sizeof path), 0);
}

TEST(DocxPackage, DetectedFormatsAgreeWithFile) {
  int pictures = 0;
  for (const char* name : {"pydocx.docx", "lo_export.docx", "chart_deep.docx"}) {
    OpenedPackage package(DocxTest_Fixture(name));
    ASSERT_EQ(package.status(), VK_SUCCESS);
    for (int32_t i = 0; i < package.index().count; ++i) {
      const std::string entry = package.index().names[i];
      if (entry.find("/media/") == std::string::npos) continue;
      uint8_t* bytes = nullptr;
      uint32_t size = 0;
      ASSERT_GT(DocxUnZip_ReadPart(package.document()->hostFile, entry.c_str(), &bytes, &size, &package.index()), 0);
      const std::string mime = docx_package_test::MimeOf(bytes, size);
      // The file command reports image/gif for both GIF versions, but the detector is expected to
      // answer 0 for GIF87a, so the header has to be looked at here.
      const bool gif87 = size >= 6 && std::memcmp(bytes, "GIF87a", 6) == 0;
      // Stays -1 for a type not listed below, so a fixture picture of a new format fails until it
      // is given an expected value.
      int32_t expected = -1;
      if (mime == "image/png") expected = VK_FMT_PNG;
      if (mime == "image/jpeg") expected = VK_FMT_JPEG;
      if (mime == "image/bmp" || mime == "image/x-ms-bmp") expected = VK_FMT_BMP;
      if (mime == "image/gif") expected = gif87 ? 0 : VK_FMT_GIF;
      EXPECT_EQ(Docx_DetectImageFormat(bytes, size), expected) << name << " " << entry << " " << mime;
      V_LocalFree(bytes, VK_SRC);
      ++pictures;
    }
  }
  EXPECT_GE(pictures, 7);
}

// One pass reads its parts through one open zip: the same bytes as a read
// that opens the package afresh, in any order and between other reads of the
// file; a part that is not there fails and leaves the next read working.
TEST(DocxPackage, PartsReadThroughAKeptZipMatchFreshReads) {
  OpenedPackage package(DocxTest_Fixture("pydocx.docx"));
  ASSERT_EQ(package.status(), VK_SUCCESS);
  const VKRHANDLE file = package.document()->hostFile;
  // This handle is the test's own, not the document's openPackage, so the fixture's destructor
  // will not close it; that happens at the end of the test, before the file is closed.
  void* kept = nullptr;
  int read = 0;
  // Runs from the last entry to the first, so the kept zip cannot get by with reading forward
  // only.
  for (int32_t i = package.index().count - 1; i >= 0; --i) {
    const char* entry = package.index().names[i];
    uint8_t* fresh = nullptr;
    uint8_t* reused = nullptr;
    uint32_t freshSize = 0, reusedSize = 0;
    const int a = DocxUnZip_ReadPart(file, entry, &fresh, &freshSize, &package.index());
    char probe[4];
    V_RedirectedSeek(file, 0, VK_SEEK_SET);  // another reader moves the file between two parts
    V_RedirectedRead(file, probe, sizeof probe);
    const int b = DocxUnZip_ReadPartKept(file, &kept, entry, &reused, &reusedSize, &package.index());
    // Compared before looking at success, so an entry that yields no bytes must give the same code
    // both ways.
    EXPECT_EQ(a, b) << entry;
    if (a > 0) {
      ++read;
      EXPECT_NE(kept, nullptr);
      // Has to stop the test on a mismatch: the memcmp below reads freshSize bytes from both
      // buffers.
      ASSERT_EQ(freshSize, reusedSize) << entry;
      EXPECT_EQ(0, std::memcmp(fresh, reused, freshSize)) << entry;
    }
    V_LocalFree(fresh, VK_SRC);
    V_LocalFree(reused, VK_SRC);
  }
  EXPECT_GE(read, 10);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(DocxUnZip_ReadPartKept(file, &kept, "word/no-such-part.xml", &bytes, &size, &package.index()),
            VK_ERR_FORMAT);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_GT(DocxUnZip_ReadPartKept(file, &kept, "word/document.xml", &bytes, &size, &package.index()), 0);
  EXPECT_NE(kept, nullptr);
  V_LocalFree(bytes, VK_SRC);
  DocxUnZip_CloseKept(&kept);
  EXPECT_EQ(kept, nullptr);
  DocxUnZip_CloseKept(&kept);  // closing twice is harmless
}

TEST(DocxPackage, PicturesDecodeThroughTheHostAtTheirSize) {
  OpenedPackage package(DocxTest_Fixture("pydocx.docx"));
  ASSERT_EQ(package.status(), VK_SUCCESS);
  int decoded = 0;
  for (int32_t i = 0; i < package.index().count; ++i) {
    const std::string entry = package.index().names[i];
    // Requires the name to begin with the folder, as find returns 0 only for a match at the start.
    if (entry.find("word/media/") != 0) continue;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_GT(DocxUnZip_ReadPart(package.document()->hostFile, entry.c_str(), &bytes, &size, &package.index()), 0);
    int width = 0, height = 0;
    ASSERT_TRUE(docx_package_test::DimensionsOf(bytes, size, &width, &height)) << entry;
    DocxImageSource source;
    std::memset(&source, 0, sizeof source);
    EXPECT_EQ(Docx_LoadImageFromMemory(bytes, size, &source, V_LoadBitmapMemoryA), 1) << entry;
    // Kind 1 means that the source holds a bitmap. The return value alone does not say so, because
    // a metafile also returns 1 but leaves kind at 0.
    EXPECT_EQ(source.kind, 1) << entry;
    EXPECT_EQ(source.width, width) << entry;
    EXPECT_EQ(source.height, height) << entry;
    EXPECT_EQ(source.bitmap.Width, width) << entry;
    Docx_FreeImageSource(&source);
    V_LocalFree(bytes, VK_SRC);
    ++decoded;
  }
  // The GIF87a picture counts although the detector answers 0 for its version: an unrecognised
  // format does not keep the host's loader from decoding it.
  EXPECT_EQ(decoded, 4);  // the GIF87a picture among them
}

TEST(DocxPackage, PictureEdgeCases) {
  // Exactly three bytes on the heap: nothing is read past them.
  std::unique_ptr<uint8_t[]> tiny(new uint8_t[3]{0x89, 'P', 'N'});
  EXPECT_EQ(Docx_DetectImageFormat(tiny.get(), 3), 0);
  std::unique_ptr<uint8_t[]> bm(new uint8_t[2]{'B', 'M'});
  EXPECT_EQ(Docx_DetectImageFormat(bm.get(), 2), VK_FMT_BMP);
  // Apart from the leading 1 all bytes are zero, so that byte and the length decide: 46 bytes are
  // enough, 45 are not.
  std::vector<uint8_t> emf(46, 0);
  emf[0] = 1;
  EXPECT_EQ(Docx_DetectImageFormat(emf.data(), 46), VK_FMT_EMF);
  EXPECT_EQ(Docx_DetectImageFormat(emf.data(), 45), 0);
  const uint8_t wmf[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
  EXPECT_EQ(Docx_DetectImageFormat(wmf, sizeof wmf), VK_FMT_WMF);
  const uint8_t jfif[] = {0, 0, 0, 0, 0, 0, 0, 'J', 'F', 'I', 'F'};
  EXPECT_EQ(Docx_DetectImageFormat(jfif, sizeof jfif), VK_FMT_JPEG);
  // Metafiles stay with the drawing code; no loader means no bitmap.
  DocxImageSource source;
  std::memset(&source, 0, sizeof source);
  EXPECT_EQ(Docx_LoadImageFromMemory(emf.data(), 46, &source, V_LoadBitmapMemoryA), 1);
  EXPECT_EQ(source.kind, 0);
  EXPECT_EQ(Docx_LoadImageFromMemory(tiny.get(), 3, &source, nullptr), 0);
  EXPECT_LT(Docx_LoadImageFromMemory(tiny.get(), 3, &source, V_LoadBitmapMemoryA), 1);
  EXPECT_EQ(source.kind, 0);
}

TEST(DocxPackage, HostilePackagesAreRefusedWithinTheCaps) {
  const std::string dir = ::testing::TempDir() + "/docx_hostile_" + std::to_string(getpid());
  DocxTest_Run(DocxTest_Python() + " " + std::getenv("VK_SOURCE_ROOT") + "/fuzz/docx_package/make_seeds.py " + dir +
               " --large");
  // directory is the status expected from opening the package. part is null where the directory
  // itself is refused, since there is then nothing to read.
  struct Case {
    const char* name;
    int directory;
    const char* part;
    int partResult;  // > 0 means "some bytes"
  };
  // The first four fail while the directory is read. claims_huge, zip_bomb and bad_crc have an
  // acceptable directory and fail only when the part is unpacked, so a successful open does not
  // promise readable parts.
  const Case cases[] = {{"not_zip.docx", VK_ERR_FORMAT, nullptr, 0},
                        {"truncated_directory.docx", VK_ERR_FORMAT, nullptr, 0},
                        {"encrypted_entry.docx", VK_ERR_FORMAT, nullptr, 0},
                        {"many_entries.docx", VK_ERR_FORMAT, nullptr, 0},
                        {"claims_huge.docx", VK_SUCCESS, "word/document.xml", VK_ERR_FORMAT},
                        {"zip_bomb.docx", VK_SUCCESS, "word/styles.xml", VK_ERR_FORMAT},
                        {"bad_crc.docx", VK_SUCCESS, "word/document.xml", VK_ERR_FORMAT},
                        {"long_names.docx", VK_SUCCESS, "word/document.xml", 1},
                        {"duplicate_names.docx", VK_SUCCESS, "word/document.xml", 1}};
  for (const Case& c : cases) {
    // Taken before the package opens and compared after the inner block has destroyed it, so
    // refused packages must give back all their memory as well.
    const int64_t memoryBefore = V_GetMemoryInUse();
    {
      OpenedPackage package(dir + "/" + c.name);
      EXPECT_EQ(package.status(), c.directory) << c.name;
      if (c.part) {
        uint8_t* bytes = nullptr;
        uint32_t size = 0;
        const int read = DocxUnZip_ReadPart(package.document()->hostFile, c.part, &bytes, &size, &package.index());
        if (c.partResult > 0) {
          EXPECT_GT(read, 0) << c.name;
        } else {
          EXPECT_EQ(read, c.partResult) << c.name;
        }
        if (std::string(c.name) == "duplicate_names.docx") {
          EXPECT_NE(std::strstr(reinterpret_cast<char*>(bytes), "w:document"), nullptr);  // the first of the two
        }
        V_LocalFree(bytes, VK_SRC);
      }
    }
    EXPECT_EQ(V_GetMemoryInUse(), memoryBefore) << c.name;
  }
  OpenedPackage relationships(dir + "/relationships.docx");
  ASSERT_EQ(relationships.status(), VK_SUCCESS);
  DocxPart main;
  ASSERT_EQ(Docx_OpenPart(relationships.document(), &main, "word/document.xml"), 1);
  // Entry i belongs to relationship rId(i + 1), and null means that resolving must return 0. Index
  // 3, the external target, is the exception and is tested by its length instead.
  const char* expected[] = {nullptr, "word/media/p.png", "word/media/p.png", nullptr, nullptr, "word/media/tiny.png",
                            "word/document.xml"};
  for (int i = 0; i < 7; ++i) {
    char path[kDocxPathCapacity];
    const std::string id = "rId" + std::to_string(i + 1);
    const int result = Docx_ResolveRelationship(relationships.document(), &main, id.c_str(), path, sizeof path);
    if (i == 3) {
      EXPECT_EQ(result, 1);  // external: kept as written, within the field
      // The external target fills the buffer up to the terminator and still counts as resolved,
      // unlike an overlong package path, which Docx_JoinPackagePath refuses.
      EXPECT_EQ(std::strlen(path), kDocxPathCapacity - 1);
    } else if (expected[i]) {
      EXPECT_EQ(result, 1) << id;
      EXPECT_STREQ(path, expected[i]) << id;
    } else {
      EXPECT_EQ(result, 0) << id;
    }
  }
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  // rId6 leads to tiny.png, whose three bytes are read successfully though they are no
  // recognisable picture: reading a part does not judge its content.
  ASSERT_EQ(DocxXml_ReadRelatedPartBytes(relationships.document(), &main, "rId6", &bytes, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(Docx_DetectImageFormat(bytes, size), 0);
  V_LocalFree(bytes, VK_SRC);
  // The relationships package is still open at this point; POSIX allows removing the name of an
  // open file.
  DocxTest_Run("rm -rf " + dir);
}
