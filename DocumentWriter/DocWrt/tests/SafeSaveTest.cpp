// Saves through the writer API never damage the file they replace: on a
// full disk every format fails with a negative status and leaves the old
// target byte for byte and nothing else; a device target is written in
// place and never removed; new files get 0666 less the umask.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WriterConsumerSupport.h"
#include "vkdocwrt.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

struct FormatCase {
  int format;
  const char* extension;
};

const FormatCase kFormats[] = {{DOCUMENTFORMAT_PDF, "pdf"},   {DOCUMENTFORMAT_RTF, "rtf"},
                               {DOCUMENTFORMAT_HTML, "html"}, {DOCUMENTFORMAT_TEXT, "txt"},
                               {DOCUMENTFORMAT_DOCX, "docx"}, {DOCUMENTFORMAT_XLS, "xls"},
                               {DOCUMENTFORMAT_EPUB, "epub"}, {DOCUMENTFORMAT_MOBI, "mobi"},
                               {DOCUMENTFORMAT_ALTOXML, "xml"}};

std::string MakeFolder() {
  char name[] = "/tmp/vk_safesave_XXXXXX";
  const char* made = mkdtemp(name);
  return made ? made : "";
}

void RemoveTree(const std::string& folder) {
  if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Descriptors of this process open on files in folder (a writer that keeps
// one after its save leaks it).
int OpenFilesUnder(const std::string& folder) {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      char target[4096];
      const ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(folder + "/", 0) == 0) ++count;
    }
    closedir(d);
  }
  return count;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Three pages of a few hundred words: far more than a 4 KiB disk holds.
int SaveDocument(const std::string& path, int format) {
  DocWriterContext* writer = nullptr;
  int status = V_DocWriterInitA(&writer, path.c_str(), format, nullptr, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  for (int page = 0; page < 3 && status == VK_SUCCESS; ++page) {
    status = AddTestPage(writer);
    std::vector<std::vector<std::wstring>> lines(30, {L"quarterly", L"figures", L"grew", L"again", L"in", L"the",
                                                      L"northern", L"region", L"page", std::to_wstring(page)});
    for (const TestWord& word : TestLines(lines))
      if (status == VK_SUCCESS) status = AddTestWord(writer, word);
  }
  const int finished = V_DocWriterFinishA(writer);
  return status == VK_SUCCESS ? finished : status;
}

// A tmpfs of 4 KiB mounted for one test; skipped where mounting is refused.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeFolder();
    ASSERT_FALSE(folder_.empty());
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=4k") != 0) {
      RemoveTree(folder_);
      folder_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_ && umount(folder_.c_str()) != 0) {
      // Busy: a writer kept a file open after its failure.
      ADD_FAILURE() << "a file is still open on the full disk";
      umount2(folder_.c_str(), MNT_DETACH);
    }
    RemoveTree(folder_);
  }
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(FullDisk, EveryFormatFailsAndKeepsTheOldFile) {
  const std::string old = "an earlier document that must survive\n";
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string target = folder_ + "/book." + f.extension;
    WriteBytes(target, old);
    const int status = SaveDocument(target, f.format);
    EXPECT_LT(status, 0);
    EXPECT_EQ(ReadText(target), old);
    EXPECT_EQ(OpenFilesUnder(folder_), 0);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"book." + std::string(f.extension)});
    std::remove(target.c_str());
  }
}

TEST_F(FullDisk, NewFileIsNotLeftBehind) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string target = folder_ + "/new." + f.extension;
    EXPECT_LT(SaveDocument(target, f.format), 0);
    EXPECT_TRUE(Entries(folder_).empty());
    EXPECT_EQ(OpenFilesUnder(folder_), 0);
    std::remove(target.c_str());
  }
}

class SafeSaveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(SafeSaveFolder, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
  const mode_t saved = umask(027);
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string fresh = folder_ + "/fresh." + f.extension;
    ASSERT_EQ(SaveDocument(fresh, f.format), VK_SUCCESS);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string kept = folder_ + "/kept." + f.extension;
    WriteBytes(kept, "old");
    chmod(kept.c_str(), 0604);
    ASSERT_EQ(SaveDocument(kept, f.format), VK_SUCCESS);
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_GT(st.st_size, 3);
  }
  umask(saved);
  // Nothing but the two files per format: no temporary left.
  EXPECT_EQ(Entries(folder_).size(), 2 * (sizeof kFormats / sizeof *kFormats));
}

TEST_F(SafeSaveFolder, LinkedTargetIsReplacedThroughTheLink) {
  const std::string real = folder_ + "/real.txt", link = folder_ + "/link.txt";
  WriteBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(SaveDocument(link, DOCUMENTFORMAT_TEXT), VK_SUCCESS);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadText(real).find("quarterly"), std::string::npos);
}

// A device node named as the target is written in place: a failing save
// (a device that is always full) must not remove or replace it.
TEST_F(SafeSaveFolder, DeviceTargetIsNeverRemoved) {
  const std::string device = folder_ + "/full";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a device node";
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    EXPECT_LT(SaveDocument(device, f.format), 0);
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"full"});
  }
}

TEST_F(SafeSaveFolder, FolderTargetFailsAndStays) {
  const std::string target = folder_ + "/folder.pdf";
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  EXPECT_LT(SaveDocument(target, DOCUMENTFORMAT_PDF), 0);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Entries(folder_).size(), 1u);
}

// A memory target cannot be renamed over: the writer writes it in place
// and its bytes arrive whole.
TEST(SafeSaveMemory, RedirectedTargetIsWrittenInPlace) {
  char name[64] = {};
  ASSERT_EQ(VK_SUCCESS, V_GetUniqueRedirectFileNameA(name));
  ASSERT_EQ(VK_SUCCESS, V_StartSaveRedirectMemory(name));
  const int status = SaveDocument(name, DOCUMENTFORMAT_TEXT);
  VKHANDLE memory = nullptr;
  int64_t size = 0;
  ASSERT_EQ(VK_SUCCESS, V_StopRedirectMemory(name, &memory, &size));
  EXPECT_EQ(VK_SUCCESS, status);
  ASSERT_NE(nullptr, memory);
  const std::string text(static_cast<const char*>(memory), static_cast<size_t>(size));
  V_GlobalFree(memory);
  EXPECT_NE(std::string::npos, text.find("quarterly figures grew again")) << text.substr(0, 200);
  EXPECT_NE(std::string::npos, text.find("page 2"));
}

// The page's title names the caller's file, not the one written meanwhile.
TEST_F(SafeSaveFolder, HtmlTitleIsTheTargetName) {
  const std::string target = folder_ + "/annual report.html";
  ASSERT_EQ(SaveDocument(target, DOCUMENTFORMAT_HTML), VK_SUCCESS);
  const std::string html = ReadText(target);
  EXPECT_NE(html.find("<title>annual report"), std::string::npos);
  EXPECT_EQ(html.find(".vksave"), std::string::npos);
}

}  // namespace
