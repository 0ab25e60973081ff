// MIME messages through the real file host: libvfpst makes the body
// document and hands it to the host's text loader, which draws its page.
// A document-core output, where the host gives one, must hold the header
// values and the body text as Python's email parser decodes them
// (bag-of-words F1).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AttachmentsRow.h"
#include "CompoundFile.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Reads in binary, so CR LF pairs and zero bytes come back as stored. A file that cannot be opened
// gives "", which then fails as a JSON parse error or as an F1 of 0 in the callers.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The "text" strings of a document-core JSON export.
std::string JsonTexts(const std::string& json) {
  std::string out;
  const std::string key = "\"text\":\"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\' && at + 1 < json.size()) {
        ++at;
        if (json[at] == 'n' || json[at] == 'r' || json[at] == 't') {
          out += ' ';
          ++at;
          continue;
        }
      }
      // After a backslash, `at` already stands on the escaped character, so an escaped quote is
      // copied here and does not end the string.
      out += json[at++];
    }
    // Keeps the last word of one string apart from the first word of the next.
    out += ' ';
  }
  return out;
}

// Splits on whitespace alone: case and punctuation stay part of a word, so "To: a a" gives {"To:":
// 1, "a": 2}. That is why the labels in the expected text carry their colons.
std::map<std::string, int> Words(const std::string& text) {
  std::map<std::string, int> bag;
  std::string w;
  // Runs one step past the end, where a made-up space flushes the last word.
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!w.empty()) ++bag[w];
      w.clear();
    } else {
      w += static_cast<char>(c);
    }
  }
  return bag;
}

// Shared words count as often as both bags hold them. With a = {x:2, y:1} and b = {x:1, y:1},
// common is 2, precision 2/3, recall 1 and F1 0.8. An empty bag gives 0 before a division by zero
// can arise.
double F1(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  int common = 0, na = 0, nb = 0;
  for (const auto& w : a) {
    na += w.second;
    auto it = b.find(w.first);
    if (it != b.end()) common += std::min(w.second, it->second);
  }
  for (const auto& w : b) nb += w.second;
  if (na == 0 || nb == 0) return 0;
  const double p = static_cast<double>(common) / na, r = static_cast<double>(common) / nb;
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// The dark pixels of a page and the box around them.
struct Ink {
  // An empty box is inside out, left and top at the maximum and right and bottom at -1, so the
  // first dark pixel sets all four edges through min and max.
  size_t dark = 0;
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};
// Works on three bytes per pixel, so the bitmap must be 24-bit as LoadFirstPage asks for. A pixel
// is light when all three channels reach 128; one lower channel, as in pure red, makes it ink.
Ink InkOf(const BITMAPHANDLE& b) {
  Ink ink;
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x) {
      // Rows are BytesPerLine apart, which may be more than 3 * Width.
      const uint8_t* px = static_cast<const uint8_t*>(b.Data) + static_cast<size_t>(y) * b.BytesPerLine + 3 * x;
      if (px[0] >= 128 && px[1] >= 128 && px[2] >= 128) continue;
      ++ink.dark;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

// Page 1 of an open document as a 24-bit BGR bitmap.
int LoadFirstPage(VkFileHostDocument* document, BITMAPHANDLE* bitmap) {
  // On success the bitmap belongs to the caller, who releases it with V_FreeBitmap.
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  request.Order = VK_ORDER_BGR;
  return V_FileHostLoadPage(document, &request, bitmap);
}

// Plain text stays inside margins of `inches` on every side.
void ExpectInsideMargins(const BITMAPHANDLE& b, double inches) {
  const Ink ink = InkOf(b);
  // Without ink the box is inside out and the comparisons below would mean nothing. A failed
  // ASSERT here leaves this helper but not the calling test.
  ASSERT_GT(ink.dark, 0u);
  // At 200 dpi a margin of 0.75 inch is 150 pixels: the ink must start between columns 149 and 170
  // and end by Width - 150. One pixel of slack at the left and top allows for rounding and
  // smoothed edges.
  const int32_t mx = static_cast<int32_t>(inches * b.XResolution), my = static_cast<int32_t>(inches * b.YResolution);
  EXPECT_GE(ink.left, mx - 1);
  EXPECT_GE(ink.top, my - 1);
  EXPECT_LE(ink.right, b.Width - mx);
  EXPECT_LE(ink.bottom, b.Height - my);
  EXPECT_LE(ink.left, mx + b.XResolution / 10) << "the text starts at the margin, not further in";
}

TEST(PstRoad, PlainMimeMessagesAreDrawnThroughTheTextLoader) {
  const char* py = std::getenv("VK_PYTHON");
  const char* script = std::getenv("VK_MIME_WRITER");
  if (!py || !script) GTEST_SKIP() << "VK_PYTHON or VK_MIME_WRITER not set";
  char tmpl[] = "/tmp/vk_pst_road_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  ASSERT_EQ(0, std::system((std::string(py) + " '" + script + "' '" + dir + "'").c_str()));
  rapidjson::Document expected;
  expected.Parse(Slurp(dir + "/expected.json").c_str());
  ASSERT_FALSE(expected.HasParseError());
  // Pairs the key in expected.json with the label drawn on the page; they differ for "Date", which
  // is shown as "Sent:". The order is free, since a bag of words ignores it.
  static const std::pair<const char*, const char*> kLabels[] = {
      {"From", "From:"}, {"To", "To:"}, {"Date", "Sent:"}, {"CC", "Cc:"},
      {"BCC", "Bcc:"},   {"Subject", "Subject:"}, {"Importance", "Importance:"}};
  // The host's own table finds the plug-in by the file's name.
  int checked = 0;
  // A name here needs both a .eml file and an entry in expected.json from the fixture writer. A
  // change in the number of names must be matched by the count checked after the loop.
  for (const char* name : {"plain_windows-1251", "plain_iso-2022-jp", "plain_gb2312", "plain_iso-8859-1", "qp_base64",
                           "plain_windows-1251_lf", "rfc822"}) {
    SCOPED_TRACE(name);
    const rapidjson::Value& e = expected[name];
    std::string want;
    for (const auto& l : kLabels)
      if (e["headers"].HasMember(l.first)) want += std::string(l.second) + " " + e["headers"][l.first].GetString() + " ";
    const std::string attached = psttest::AttachmentsRow(e["attachments"]);
    if (!attached.empty()) want += "Attachments: " + attached + " ";
    want += e["body"].GetString();
    VkFileHostDocument* document = nullptr;
    const std::string path = dir + "/" + name + ".eml";
    ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document)) << V_FileHostLastError();
    FilterFileInfo info{};
    info.uStructSize = sizeof info;
    ASSERT_EQ(VK_SUCCESS, V_FileHostGetInfo(document, &info, sizeof info)) << V_FileHostLastError();
    EXPECT_EQ(VK_FMT_MIME, info.Format);
    EXPECT_GE(info.TotalPages, 1);
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(VK_SUCCESS, LoadFirstPage(document, &bitmap)) << V_FileHostLastError();
    EXPECT_GT(InkOf(bitmap).dark, 150u) << "the header lines and the body are drawn";
    // The host gives no margins: the mail page's 0.75 inch.
    ExpectInsideMargins(bitmap, 0.75);
    V_FreeBitmap(&bitmap);
    // The document core is refused cleanly, never reported done without output.
    const std::string out = dir + "/" + name + ".json";
    DocCoreOutputRecord output{};
    output.uStructSize = sizeof output;
    output.OutputFile = out.c_str();
    // The status is kept so that the document can be closed before the output is read.
    const int st = V_FileHostLoadDocCore(document, &output);
    V_FileHostClose(document);
    // Both outcomes pass, but under different terms: success needs the words in the file, and an
    // error needs the file to be absent.
    if (st == VK_SUCCESS) {
      const std::string texts = JsonTexts(Slurp(out));
      EXPECT_GE(F1(Words(texts), Words(want)), 0.99) << texts << "\n---\n" << want;
    } else {
      EXPECT_NE(0, access(out.c_str(), F_OK)) << "no output file on failure";
    }
    ++checked;
  }
  EXPECT_EQ(7, checked);
  // After a failure the folder stays, with the messages and outputs that led to it.
  if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
}

// Widens ASCII to UTF-16LE by putting a zero byte after each character, then adds a two-byte
// terminator: "Hi" becomes 48 00 69 00 00 00.
std::string U16(const std::string& a) {
  std::string out;
  for (char c : a) {
    out += c;
    out += '\0';
  }
  return out + std::string(2, '\0');
}

// Builds a small compound file whose streams are named by property tag; the ending 001F marks a
// Unicode string, hence the U16 values. A failed ASSERT returns from this helper alone, and the
// test then fails when it opens the file.
void WritePlainMsg(const std::string& path) {
  CfbFile* f = nullptr;
  CfbFile_NewFromPath(&f, path.c_str());
  ASSERT_TRUE(f && CfbFile_OpenPtr(&f, true, true));
  const std::pair<const char*, std::string> streams[] = {
      {"/__substg1.0_0037001F", U16("Road subject")}, {"/__substg1.0_0C1A001F", U16("Road Sender")},
      {"/__substg1.0_0E04001F", U16("Road Reader")},  {"/__substg1.0_1000001F", U16("Body words on the road.")}};
  for (const auto& s : streams) {
    CfbStream* st = nullptr;
    // The size given here is the full byte count of the value, terminator included, and the write
    // below must return the same count.
    CfbFile_OpenStreamTo(&st, &f, s.first, true, static_cast<int32_t>(s.second.size()));
    ASSERT_NE(nullptr, st);
    ASSERT_EQ(s.second.size(), CfbStream_WriteIfOpen(st, s.second.data(), s.second.size()));
    CfbStream_Free(st);
  }
  ASSERT_TRUE(CfbFile_Flush(&f));
  CfbFile_Delete(&f);
}

// A plain MSG message through the host: the text loader draws its page
// inside the margins the host's settings give, or the mail page's 0.75
// inch when they give none.
TEST(PstRoad, PlainMsgMessagesAreDrawnThroughTheTextLoaderInsideMargins) {
  char tmpl[] = "/tmp/vk_pst_msgroad_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl, path = dir + "/plain.msg";
  WritePlainMsg(path);
  // The rasterize options outlive a single document, so they are read before the first change and
  // put back at the end for later tests.
  RenderSettings saved{};
  saved.uStructSize = sizeof saved;
  ASSERT_EQ(VK_SUCCESS, V_GetRasterizeDocOptions(&saved));
  const struct {
    double given, expected;  // inches
  } cases[] = {{0, 0.75}, {0.25, 0.25}, {1.5, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // Starts from the saved settings, so nothing carries over from the case before.
    RenderSettings s = saved;
    // Unit 1 makes the margins inches, the measure used in `cases`.
    s.Unit = 1;
    s.LeftMargin = s.TopMargin = s.RightMargin = s.BottomMargin = c.given;
    ASSERT_EQ(VK_SUCCESS, V_SetRasterizeDocOptions(&s));
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document)) << V_FileHostLastError();
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(VK_SUCCESS, LoadFirstPage(document, &bitmap)) << V_FileHostLastError();
    EXPECT_GT(InkOf(bitmap).dark, 150u);
    ExpectInsideMargins(bitmap, c.expected);
    V_FreeBitmap(&bitmap);
    V_FileHostClose(document);
    // The host's settings are the caller's again after the load.
    RenderSettings after{};
    after.uStructSize = sizeof after;
    ASSERT_EQ(VK_SUCCESS, V_GetRasterizeDocOptions(&after));
    // In the first case the page is drawn with 0.75 inch, yet the setting must still read 0: the
    // fallback must not leak into the host's options.
    EXPECT_EQ(c.given, after.LeftMargin);
  }
  V_SetRasterizeDocOptions(&saved);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
