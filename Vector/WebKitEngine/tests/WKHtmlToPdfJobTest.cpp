/*
 * Drives a conversion job through Prepare and Finish without calling Run, to pin down which file
 * the converter would be handed. Prepare points InputPath either at the source itself or at a copy
 * it wrote, and answers another code than 1 for input it refuses. Finish then removes such a copy,
 * leaves a plain source alone and passes a set output path on to the block. The sources are real
 * files in a folder made for each test, except one that is served from a redirected buffer.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Tools.h"
#include "WKHtmlToPdfJob.h"
#include "vkkrn.h"

namespace {

using vkkwhtml::WKHtmlToPdfJob;

// Owns one test's temporary folder: mkdtemp fills in the X characters of the pattern in place, and
// the destructor removes the folder with its contents. When mkdtemp fails, dir stays empty and the
// destructor runs no command.
struct Scratch {
  std::string dir;
  Scratch() {
    char pattern[] = "/tmp/vk_wkjob_XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "";
  }
  ~Scratch() {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = dir + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a job opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Begins with the 12 characters <html><head>, so substr(12) starts at <title> and lets a case put
// its own opening and picture in front.
const std::string kPage = "<html><head><title>t</title></head><body><p>plain words of a page</p></body></html>\n";

TEST(WKHtmlToPdfJob, PlainHtmlGoesToTheConverterAsItIs) {
  Scratch scratch;
  const std::string path = scratch.Write("page.html", kPage);
  VwktBlock block{};
  WKHtmlToPdfJob job;
  ASSERT_EQ(job.Prepare(path.c_str(), nullptr, nullptr, nullptr, &block), 1);
  EXPECT_EQ(block.tag, VK_TAG_VWKT);
  EXPECT_EQ(std::string(job.InputPath()), path);
  EXPECT_TRUE(job.Pending());
  EXPECT_EQ(job.Finish(), 1);
  EXPECT_TRUE(Exists(path)) << "the source is never deleted";
  // Local pictures still resolve beside the source: no copy either.
  const std::string local = scratch.Write("local.html", "<html><body><img src=\"x.png\">" + kPage.substr(12));
  ASSERT_EQ(job.Prepare(local.c_str(), nullptr, nullptr, nullptr, &block), 1);
  EXPECT_EQ(std::string(job.InputPath()), local);
  EXPECT_EQ(job.Finish(), 1);
}

struct CopyCase {
  const char* name;
  std::string bytes;
  const char* extension;
  const char* contains;
};

TEST(WKHtmlToPdfJob, PreparedCopiesWhereTheSourceCannotServe) {
  Scratch scratch;
  // FF FE is the UTF-16 little-endian byte order mark; each ASCII character then becomes its own
  // byte and a zero, so '<' is written as 3C 00.
  std::string utf16 = "\xFF\xFE";
  for (char c : kPage) {
    utf16 += c;
    utf16 += '\0';
  }
  HtmlLoadOptions options{};
  options.uStructSize = sizeof options;
  // The picture in the third case comes from other.example, which is not this host, so its address
  // must be blanked with spaces in the copy while the tag around it stays.
  std::strcpy(options.ImageHosts, "allowed.example");
  // One reason for a copy per case: an extension that is not HTML, a UTF-16 text that must come
  // out as UTF-8 with its mark, and a picture from a host not listed. The .htm case shows that an
  // HTML extension is kept rather than turned into .html.
  const CopyCase cases[] = {
      {"notes.txt", kPage, ".html", "plain words"},
      {"wide.htm", utf16, ".htm", "\xEF\xBB\xBF<html>"},
      {"pictures.html", "<html><body><img src=\"http://other.example/a.png\">" + kPage.substr(12), ".html",
       "<img src=\"                          \">"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.Write(c.name, c.bytes);
    VwktBlock block{};
    WKHtmlToPdfJob job;
    ASSERT_EQ(job.Prepare(path.c_str(), nullptr, &options, nullptr, &block), 1);
    const std::string input = job.InputPath();
    ASSERT_NE(input, path);
    // Stops the test here if the path is too short, since the subtraction below would wrap around.
    ASSERT_GE(input.size(), std::strlen(c.extension));
    EXPECT_EQ(input.substr(input.size() - std::strlen(c.extension)), c.extension);
    const std::string copy = Read(input);
    EXPECT_NE(copy.find(c.contains), std::string::npos) << copy;
    EXPECT_EQ(job.Finish(), 1);
    EXPECT_FALSE(Exists(input)) << "the prepared copy is gone after Finish";
  }
}

TEST(WKHtmlToPdfJob, RedirectedHtmlIsAlwaysCopied) {
  char name[64] = {0};
  ASSERT_EQ(V_GetUniqueRedirectFileNameA(name), 1);
  const std::string redirected = std::string(name) + ".html";
  VKRHANDLE redirect = 0;
  // The buffer is registered under the .html name with the page as its initial data; the converter
  // needs a path it can open, hence the copy expected below.
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, redirected.c_str(), VK_RTB_INITIAL_DATA, kPage.data(),
                                    static_cast<int64_t>(kPage.size()), static_cast<int64_t>(kPage.size())),
            1);
  VwktBlock block{};
  WKHtmlToPdfJob job;
  ASSERT_EQ(job.Prepare(redirected.c_str(), nullptr, nullptr, nullptr, &block), 1);
  const std::string input = job.InputPath();
  EXPECT_NE(input, redirected);
  EXPECT_NE(Read(input).find("plain words"), std::string::npos);
  EXPECT_EQ(job.Finish(), 1);
  EXPECT_FALSE(Exists(input));
  // Only after Finish is the redirect ended, so the name stays valid for as long as the job uses
  // it.
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
}

TEST(WKHtmlToPdfJob, MailAndUnreadableFilesAreRefused) {
  Scratch scratch;
  const std::string mail = scratch.Write("saved.html", "From: a\r\nTo: b\r\nSubject: c\r\n\r\n<html></html>");
  VwktBlock block{};
  WKHtmlToPdfJob job;
  // The extension says HTML, but the content opens with mail header lines, and the content
  // decides. The refusal leaves nothing pending, so the same job can go straight on to the next
  // Prepare.
  EXPECT_EQ(job.Prepare(mail.c_str(), nullptr, nullptr, nullptr, &block), 5);
  EXPECT_FALSE(job.Pending());
  EXPECT_EQ(job.Prepare((scratch.dir + "/absent.html").c_str(), nullptr, nullptr, nullptr, &block), VK_ERR_FILE_OPEN);
  const std::string empty = scratch.Write("empty.html", "");
  // An empty file opens but has nothing to read, so it gets a different code from the absent one.
  EXPECT_EQ(job.Prepare(empty.c_str(), nullptr, nullptr, nullptr, &block), VK_ERR_FILE_READ);
  EXPECT_EQ(job.Prepare(nullptr, nullptr, nullptr, nullptr, &block), VK_ERR_INVALID_PARAMETER);
}

TEST(WKHtmlToPdfJob, FinishHandsTheOutputToTheBlock) {
  Scratch scratch;
  const std::string path = scratch.Write("page.html", kPage);
  const std::string pdf = scratch.Write("out.pdf", "%PDF-1.4\n");
  VwktBlock block{};
  // Run is not called here, so the test sets by hand the kind and the output path that a
  // conversion would have left.
  block.pdfKind = 3;
  WKHtmlToPdfJob job;
  ASSERT_EQ(job.Prepare(path.c_str(), nullptr, nullptr, nullptr, &block), 1);
  job.SetOutputPath(pdf.c_str());
  ASSERT_EQ(job.Finish(), 1);
  EXPECT_EQ(std::string(block.pdfPath), pdf);
  EXPECT_FALSE(job.Pending());
}

TEST(WKHtmlToPdfJobTools, ExtensionsAndWholeFiles) {
  EXPECT_STREQ(Tools_LastExtension("/a.b/c.tar.html"), "html");
  // The only dot is in the folder's name, which must not count as an extension; the answer is
  // null, not an empty string.
  EXPECT_STREQ(Tools_LastExtension("/a.b/name"), nullptr);
  EXPECT_EQ(Tools_LastExtension(nullptr), nullptr);
  Scratch scratch;
  const std::string path = scratch.dir + "/w.bin";
  ASSERT_EQ(Tools_WriteWholeFile(path.c_str(), "abc", 3), 1);
  char* text = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(Tools_ReadWholeFile(path.c_str(), &text, &size), 1);
  EXPECT_EQ(size, 3u);
  // Comparing as a C string also requires a terminating zero after the 3 bytes counted in size.
  EXPECT_STREQ(text, "abc");
  V_LocalFree(text, VK_SRC);
  // Writing zero bytes is reported as a write error, so callers cannot use this function to make
  // an empty file.
  EXPECT_EQ(Tools_WriteWholeFile(path.c_str(), "", 0), VK_ERR_FILE_WRITE);
  EXPECT_EQ(Tools_IsNotRedirected(path.c_str()), 1);
}

}  // namespace
