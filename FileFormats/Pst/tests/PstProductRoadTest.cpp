// Mail messages (.eml) found by the host's own registry and drawn through
// the host's HTML (headless Chromium) or text loader: each reports the mail
// format, and the words of its page, read back by the OCR engine, are the
// header values Python's email parser decodes and the body's text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "VkWordBag.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

struct Document {
  VkFileHostDocument* handle = nullptr;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

// Why the road cannot be walked here, or "" when vkdoc, the fixture
// writer and the browser for HTML bodies are all at hand.
std::string MissingForRoad(const std::string& vkdoc, const std::string& python, const std::string& writer) {
  if (vkdoc.empty() || access(vkdoc.c_str(), X_OK) != 0 || python.empty() || writer.empty()) return "no vkdoc";
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) return "no browser for HTML bodies";
  return "";
}

// A new folder holding what the fixture writer writes; "" on failure.
std::string WriteFixtures(const std::string& python, const std::string& writer) {
  char pattern[] = "/tmp/vk_pst_product_XXXXXX";
  if (!mkdtemp(pattern)) return "";
  const std::string dir = pattern;
  return std::system((python + " '" + writer + "' '" + dir + "' >/dev/null 2>&1").c_str()) == 0 ? dir : "";
}

TEST(PstProductRoad, MailMessagesAreFoundByNameAndDrawTheirHeadersAndBody) {
  const std::string vkdoc = Env("VK_VKDOC"), python = Env("VK_PYTHON"), writer = Env("VK_MIME_WRITER");
  const std::string missing = MissingForRoad(vkdoc, python, writer);
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string dir = WriteFixtures(python, writer);
  ASSERT_FALSE(dir.empty());
  for (const char* name : {"alt_html_first", "alt_plain_first", "nested", "related_cid", "rfc822"}) {
    SCOPED_TRACE(name);
    const std::string mail = dir + "/" + name + ".eml";
    {
      Document doc;
      ASSERT_EQ(V_FileHostOpenA(mail.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
      FilterFileInfo info;
      V_InitFileInfo(&info);
      ASSERT_EQ(V_FileHostGetInfo(doc.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
      EXPECT_EQ(info.Format, VK_FMT_MIME);
      EXPECT_GE(info.TotalPages, 1);
    }
    // The header block's labels and Python's decoded values, the attachments
    // as it names and sizes them (accents folded, as the recogniser reads
    // them), then the body's text without its markup.
    const std::string expected = Shell(
        python + " -c \"import json, re, sys, unicodedata; e = json.load(open(sys.argv[1]))[sys.argv[2]]; h = e['headers']; "
                 "labels = {'From': 'From', 'To': 'To', 'CC': 'Cc', 'Date': 'Sent', 'Subject': 'Subject', 'Importance': 'Importance'}; "
                 "print(' '.join(labels[k] + ' ' + v for k, v in h.items() if k in labels)); "
                 "att = [a for a in e['attachments'] if a['disposition'] == 'attachment']; "
                 "size = lambda n: '(%d B)' % n if n < 1024 else '(%d KB)' % ((n + 1023) // 1024); "
                 "fold = lambda t: ''.join(c for c in unicodedata.normalize('NFKD', t) if not unicodedata.combining(c)); "
                 "print(fold('Attachments ' + '; '.join((a['filename'] or 'Attach%d' % i) + ' ' + size(len(a['data']) // 2) "
                 "for i, a in enumerate(att))) if att else ''); "
                 "print(re.sub(r'<title>.*?</title>|<[^>]*>', ' ', e['body']))\" '" +
        dir + "/expected.json' '" + name + "'");
    ASSERT_FALSE(expected.empty());
    // Read at 200 dpi: at 150 the recogniser's misreadings of the header's
    // accented attachment names, not the page, decide the figure.
    const std::string ocr = dir + "/" + name + ".txt";
    ASSERT_EQ(std::system(("'" + vkdoc + "' ocr '" + mail + "' --dpi 200 -o '" + ocr + "' >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(ocr);
    const std::string ours((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double f1 = vk_words::F1(vk_words::Bag(ours), vk_words::Bag(expected));
    std::printf("%s: OCR word F1 %.3f\n", name, f1);
    EXPECT_GE(f1, 0.9) << ours << "\n--- expected ---\n" << expected;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// An OST of the 2013 form through vkdoc: the HTML message lists its
// attachments on the page (the recogniser reads their names and sizes), the
// plain one its header and body inside the page, and past the last message
// vkdoc refuses.
TEST(PstProductRoad, OstMessagesShowTheirAttachmentsOnThePage) {
  const std::string vkdoc = Env("VK_VKDOC"), python = Env("VK_PYTHON"), writer = Env("VK_PST_WRITER");
  const std::string missing = MissingForRoad(vkdoc, python, writer);
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string dir = WriteFixtures(python, writer), store = dir + "/ost2013.ost";
  ASSERT_FALSE(dir.empty());
  const struct {
    int message;
    const char* words;
  } cases[] = {{1, "Subject Message 1 Attachments notes.txt (300 B); large.bin (20 KB); Embedded inside; "
                   "object.bin (256 B); chunked.bin (9 KB) Hello one"},
               {4, "From Sender 4 To To 4 Subject Message 4 Body of message 4. Second line."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string ocr = dir + "/m" + std::to_string(c.message) + ".txt";
    ASSERT_EQ(std::system(("'" + vkdoc + "' ocr '" + store + "' --message " + std::to_string(c.message) +
                           " --dpi 150 -o '" + ocr + "' >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(ocr);
    const std::string ours((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every expected word is on the page (recall), whatever else it shows.
    const auto want = vk_words::Bag(c.words), got = vk_words::Bag(ours);
    long found = 0, total = 0;
    for (const auto& w : want) {
      total += w.second;
      const auto it = got.find(w.first);
      if (it != got.end()) found += std::min(w.second, it->second);
    }
    std::printf("message %d: OCR word recall %.3f\n", c.message, static_cast<double>(found) / total);
    EXPECT_GE(static_cast<double>(found) / total, 0.9) << ours;
  }
  EXPECT_NE(std::system(("'" + vkdoc + "' info '" + store + "' --message 8 >/dev/null 2>&1").c_str()), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The host's attachment calls forward to the plug-in: a message's list with
// its names, then an attachment's bytes as Python's email parser decodes
// them; a picture has none.
TEST(PstProductRoad, AttachmentsThroughTheHost) {
  const std::string python = Env("VK_PYTHON"), writer = Env("VK_MIME_WRITER");
  if (python.empty() || writer.empty()) GTEST_SKIP() << "no fixture writer";
  const std::string dir = WriteFixtures(python, writer);
  ASSERT_FALSE(dir.empty());
  const std::string expected = Shell(
      python + " -c \"import json, sys; e = json.load(open(sys.argv[1]))['related_cid']; "
               "print(len(e['attachments'])); [print(a['filename'], a['data']) for a in e['attachments']]\" '" +
      dir + "/expected.json'");
  std::istringstream lines(expected);
  size_t count = 0;
  lines >> count;
  ASSERT_GE(count, 1u);
  Document doc;
  ASSERT_EQ(V_FileHostOpenA((dir + "/related_cid.eml").c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS)
      << V_FileHostLastError();
  AttachmentMessageRef message = {0, 1};
  AttachmentInfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.message = &message;
  ASSERT_EQ(V_FileHostGetAttachmentInfo(doc.handle, &request), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(request.fileName, nullptr) << "no pointer into the document is left behind";
  ASSERT_NE(request.result, nullptr);
  ASSERT_EQ(request.result->count, count);
  for (size_t i = 0; i < count; ++i) {
    std::string name, hex;
    lines >> name >> hex;
    const AttachmentInfoEntry& entry = request.result->entries[i];
    EXPECT_EQ(std::string(entry.fileName ? entry.fileName : ""), name);
    AttachmentExtractRecord record;
    std::memset(&record, 0, sizeof record);
    record.message = &message;
    record.attachmentNumber = static_cast<int32_t>(i + 1);
    ASSERT_EQ(V_FileHostExtractAttachment(doc.handle, &record), VK_SUCCESS) << V_FileHostLastError();
    std::string bytes;
    for (uint64_t k = 0; k < record.resultLength; ++k) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(record.resultData)[k]);
      bytes += two;
    }
    EXPECT_EQ(bytes, hex) << name;
    V_LocalFree(record.resultData, VK_SRC);
  }
  for (size_t i = 0; i < request.result->count; ++i) {
    AttachmentInfoEntry& e = request.result->entries[i];
    for (char* text : {e.fileName, e.displayName, e.description})
      if (text) V_LocalFree(text, VK_SRC);
    if (e.pairs) V_LocalFree(e.pairs, VK_SRC);
  }
  V_LocalFree(request.result->entries, VK_SRC);
  V_LocalFree(request.result, VK_SRC);
  // A picture has no attachments.
  const std::string png = dir + "/p.png";
  ASSERT_EQ(std::system((python + " -c \"from PIL import Image; Image.new('RGB', (4, 4)).save('" + png + "')\"").c_str()), 0);
  Document picture;
  ASSERT_EQ(V_FileHostOpenA(png.c_str(), nullptr, nullptr, &picture.handle), VK_SUCCESS);
  AttachmentInfoRequest none;
  std::memset(&none, 0, sizeof none);
  EXPECT_EQ(V_FileHostGetAttachmentInfo(picture.handle, &none), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(V_FileHostGetAttachmentInfo(nullptr, &none), VK_ERR_INVALID_PARAMETER);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
