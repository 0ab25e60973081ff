// The message loader against our fixture stores and their model: body
// documents with the header block, text mode, the index clamp, compressed
// RTF, character sets and the attachment hand-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "AttachmentsRow.h"
#include "PstAttachments.h"
#include "PstBuffers.h"
#include "PstFilter.h"
#include "PstFixtures.h"
#include "PstMessage.h"
#include "vkkrn_memory.h"
#include "vkkrn_io.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

using psttest::GetFixtures;

namespace {

// Result of one load, copied out so that it outlives the block. The format starts as the store
// format because the loader takes it as input.
struct Loaded {
  int status = 0;
  int32_t format = kPstFormatStore, index = 0, kind = kBodyNone;
  std::string body;
  int32_t count = 0, attachments = 0;
};

// Loads a zero-based message of a fixture store by path, passing -1 in place of an open handle.
// The block is local, so its body and counts are copied before it goes away; the index comes back
// as the loader changed it.
Loaded Load(const std::string& store, int32_t index, bool text, const AttachmentRequest* req = nullptr) {
  Loaded r;
  r.index = index;
  PstBlock block;
  const std::string path = GetFixtures().dir + "/" + store;
  r.status = pstmsg::LoadMessage(path.c_str(), &block, &r.format, &r.index, &r.kind, text ? 1 : 0, -1, req);
  r.body.assign(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  r.count = block.messageCount;
  r.attachments = block.attachmentCount;
  return r;
}

// Counts messages across the folders in model order, the order in which the store's indices are
// expected to run. A number past the end returns the folder array itself, so callers must stay
// within the model.
const rapidjson::Value& ModelMessage(int n) {
  const auto& folders = GetFixtures().model["folders"];
  for (const auto& f : folders.GetArray())
    for (const auto& m : f["messages"].GetArray())
      if (n-- == 0) return m;
  return folders;
}

// Runs each test on several stores written from the same model, so one set of expectations has to
// hold for every encoding and layout listed below.
class MessageStores : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!GetFixtures().ok) GTEST_SKIP() << GetFixtures().error;
    // Header dates are shown in local time; without a fixed zone the expected "01:00 AM" would
    // depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// Rebuilds the exact markup of one header row from its label on. A change to the loader's styling,
// spacing or line ending has to be made here as well.
std::string Row(const char* label, const std::string& value) {
  return std::string("<b><span style = 'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; "
                     "color:black'>") + label + "</span></b></td><td style = 'padding: 0px'><span style = "
         "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black; word-wrap: "
         "break-word;'>" + value + "</span></td></tr>\r\n";
}

TEST_P(MessageStores, HtmlBodyCarriesTheHeaderTableAfterItsBodyTag) {
  Loaded r = Load(GetParam(), 0, false);
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kPstFormatStore, r.format);
  EXPECT_EQ(kBodyHtml, r.kind);
  EXPECT_EQ(7, r.count);
  EXPECT_EQ(5, r.attachments);
  const std::string html = ModelMessage(0)["html"].GetString();
  ASSERT_EQ(0u, r.body.rfind("<html>", 0));
  // 13 is the length of "<html>" plus "</html>", the wrapper that the loader puts around the
  // message's own HTML.
  ASSERT_GE(r.body.size(), 13u);
  EXPECT_EQ("</html>", r.body.substr(r.body.size() - 7));
  const std::string inner = r.body.substr(6, r.body.size() - 13);
  // The position just after the ">" of the body tag. Up to there the output must equal the
  // original, then comes the header table, and after the table's tail the original must go on
  // unchanged.
  const size_t bodyTag = html.find('>', html.find("<body")) + 1;
  ASSERT_EQ(html.substr(0, bodyTag), inner.substr(0, bodyTag));
  const std::string tail = "</table>\r\n<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n";
  const size_t end = inner.find(tail);
  ASSERT_NE(std::string::npos, end);
  EXPECT_EQ(html.substr(bodyTag), inner.substr(end + tail.size()));
  const std::string table = inner.substr(bodyTag, end - bodyTag);
  // The attachments row: the model's names in table order, with the sizes
  // of their data (an embedded message has none).
  std::string attached;
  for (const auto& a : ModelMessage(0)["attachments"].GetArray()) {
    if (!attached.empty()) attached += "; ";
    // The data is hex text, so half its length is the byte count: 600 digits give "300 B". Method
    // 5 marks the embedded message, which is listed without a size.
    attached += a["method"].GetInt() == 5 ? a["name"].GetString()
                                          : psttest::SizedName(a["name"].GetString(), strlen(a["data"].GetString()) / 2);
  }
  EXPECT_EQ("notes.txt (300 B); large.bin (20 KB); Embedded inside; object.bin (256 B); chunked.bin (9 KB)", attached);
  const std::string order[][2] = {{"From:      ", "Sender 1"}, {"Sent:      ", "Wed Jan 01, 2020 01:00 AM"},
                                  {"To:        ", "Alice"},    {"Cc:        ", "Bob"},
                                  {"Bcc:       ", "Carol"},    {"Subject:   ", "Message 1"},
                                  {"Attachments:", attached}};
  // Each search starts where the previous row was found, so the rows must also stand in this
  // order. A missing row leaves the position alone and doesn't spoil the checks that follow.
  size_t at = 0;
  for (const auto& row : order) {
    const size_t found = table.find(Row(row[0].c_str(), row[1]), at);
    EXPECT_NE(std::string::npos, found) << row[0];
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(std::string::npos, table.find("Importance:")) << "normal importance has no row";
}

// Without an HTML or RTF body a message shows its plain body whether or not
// text was asked for (the host never asks).
TEST_P(MessageStores, PlainOnlyMessageGivesHeaderLinesThenTheBodyInEitherMode) {
  // The text starts with a UTF-8 byte order mark, uses one tab between label and value, and
  // separates header and body by an empty line. This message has no Cc or Bcc, and those lines are
  // left out rather than shown empty.
  const std::string expected = std::string("\xEF\xBB\xBF") + "From:      \tSender 2\r\n" +
                               "Sent:      \tWed Jan 01, 2020 02:00 AM\r\n" + "To:        \tTo 2\r\n" +
                               "Subject:   \tMessage 2\r\n" + "Importance:\tHigh\r\n\r\n" +
                               ModelMessage(1)["body"].GetString();
  for (const bool text : {false, true}) {
    Loaded r = Load(GetParam(), 1, text);
    ASSERT_EQ(VK_SUCCESS, r.status) << text;
    EXPECT_EQ(kBodyText, r.kind);
    EXPECT_EQ(expected, r.body);
  }
}

TEST_P(MessageStores, TextModeOfUnicodeValuesIsUtf8AndLowImportanceIsNamed) {
  Loaded r = Load(GetParam(), 2, true);
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_NE(std::string::npos, r.body.find("From:      \tJ\xC3\xBCrgen\r\n"));
  // The literal is split before "ber" because b and e are hex digits and would otherwise be read
  // as part of the escape.
  EXPECT_NE(std::string::npos, r.body.find("Subject:   \tCaf\xC3\xA9 \xE2\x80\x93 \xC3\xBC" "ber\r\n"));
  r = Load(GetParam(), 5, true);  // message 6: importance 0
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_NE(std::string::npos, r.body.find("Importance:\tLow\r\n\r\nBody of message 6."));
}

TEST_P(MessageStores, IndexIsClampedAndWrittenBack) {
  const struct {
    // The stores hold seven messages, so 100 and 7 both load index 6, and -5 loads index 0.
    int32_t asked, loaded;
  } cases[] = {{100, 6}, {7, 6}, {-5, 0}, {3, 3}};
  for (const auto& c : cases) {
    Loaded r = Load(GetParam(), c.asked, true);
    ASSERT_EQ(VK_SUCCESS, r.status) << c.asked;
    EXPECT_EQ(c.loaded, r.index);
    EXPECT_NE(std::string::npos, r.body.find("Message " + std::to_string(c.loaded + 1) + "\r\n"));
  }
}

// What Record gathers from one attachment walk. A stopAfter of 0 lets the walk run to its end.
struct Collected {
  std::vector<std::string> names, data;
  std::vector<PropertyList> props;
  int stopAfter = 0;
};

// Copies everything it is handed, since the buffers belong to the loader. The name is read as a C
// string and so depends on its terminating zero. The property list may be null; an empty one is
// stored then, which keeps the three vectors at the same length.
int Record(void* user, AccountedBuffer* data, PstText* name, PropertyList* props) {
  auto* c = static_cast<Collected*>(user);
  c->names.emplace_back(reinterpret_cast<char*>(name->data));
  c->data.emplace_back(reinterpret_cast<char*>(data->Bytes()), data->Size());
  c->props.push_back(props ? *props : PropertyList());
  return c->stopAfter && static_cast<int>(c->names.size()) == c->stopAfter ? 2 : 1;
}

TEST_P(MessageStores, AttachmentWalkHandsOverNamesBytesAndProperties) {
  Collected c;
  AttachmentRequest every = {-1, 1, Record, &c};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &every).status);
  const auto& atts = ModelMessage(0)["attachments"];
  ASSERT_EQ(atts.Size(), c.names.size());
  for (unsigned i = 0; i < atts.Size(); ++i) {
    EXPECT_EQ(atts[i]["name"].GetString(), c.names[i]);
    // Method 5 is the embedded message. Its bytes are a newly written MSG image, not data from the
    // model, and are examined further down.
    if (atts[i]["method"].GetInt() != 5) {
      EXPECT_EQ(psttest::FromHex(atts[i]["data"].GetString()),
                std::vector<uint8_t>(c.data[i].begin(), c.data[i].end()));
    }
    ASSERT_NE(nullptr, c.props[i].Find("Content-Disposition:"));
    EXPECT_EQ("attachment", *c.props[i].Find("Content-Disposition:"));
  }
  EXPECT_EQ("text/plain", *c.props[0].Find("MimeType"));

  Collected one;
  AttachmentRequest second = {2, 0, Record, &one};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &second).status);
  ASSERT_EQ(1u, one.names.size());
  EXPECT_EQ("large.bin", one.names[0]);
  Collected none;
  // There is no ninth attachment: the walk still succeeds and the callback isn't called, so
  // success alone doesn't mean that something was delivered.
  AttachmentRequest past = {9, 0, Record, &none};
  EXPECT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &past).status);
  EXPECT_TRUE(none.names.empty());
  // The embedded message comes as an MSG image that the MSG reader reads.
  Collected inner;
  AttachmentRequest embedded = {3, 0, Record, &inner};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &embedded).status);
  ASSERT_EQ(1u, inner.data.size());
  const std::string& image = inner.data[0];
  // A compound file begins with a header of 512 bytes, so an image holding any content must be
  // longer.
  ASSERT_GT(image.size(), 512u);
  EXPECT_EQ(0, memcmp(image.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  PstBlock block;
  int32_t kind = kBodyNone;
  ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &block,
                                                  &kind, 1, nullptr));
  const std::string text(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  EXPECT_NE(std::string::npos, text.find("Subject:   \tEmbedded inside\r\n"));
  EXPECT_NE(std::string::npos, text.find("Body of message 90."));
}

// The callback hands over the bytes in one of two ways: in memory that the caller frees, or in a
// file when the record names one.
TEST_P(MessageStores, ExportCallbacksFillTheRecordAndTheEntryList) {
  AttachmentExtractRecord rec = {};
  AttachmentRequest take = {1, 0, pstmsg::TakeAttachment, &rec};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &take).status);
  const std::vector<uint8_t> notes = psttest::FromHex(ModelMessage(0)["attachments"][0]["data"].GetString());
  ASSERT_EQ(notes.size(), rec.resultLength);
  EXPECT_EQ(0, memcmp(notes.data(), rec.resultData, notes.size()));
  V_LocalFree(rec.resultData, VK_SRC);

  char out[] = "/tmp/pst_attach_XXXXXX";
  // mkstemp picks and creates the file, and the descriptor is closed at once because the callback
  // works by path.
  const int fd = mkstemp(out);
  ASSERT_GE(fd, 0);
  close(fd);
  AttachmentExtractRecord toFile = {};
  toFile.outputFileName = out;
  AttachmentRequest write = {2, 0, pstmsg::TakeAttachment, &toFile};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &write).status);
  EXPECT_EQ(psttest::FromHex(ModelMessage(0)["attachments"][1]["data"].GetString()), psttest::ReadFile(out));
  unlink(out);

  AttachmentEntryList entries(5, true);
  AttachmentRequest all = {-1, 1, pstmsg::CollectAttachment, &entries};
  ASSERT_EQ(VK_SUCCESS, Load(GetParam(), 0, true, &all).status);
  ASSERT_EQ(5u, entries.Count());
  EXPECT_STREQ("notes.txt", entries[0].fileName);
  EXPECT_EQ(notes.size(), entries[0].size);
  EXPECT_EQ(1u, entries[0].number);
  // The pairs have no promised order, so the loop looks through them. The entry name here is
  // "MimeType" without a colon.
  bool mime = false;
  for (uint64_t p = 0; p < entries[0].pairCount; ++p)
    mime |= strcmp(entries[0].pairs[p].name, "MimeType") == 0 && strcmp(entries[0].pairs[p].value, "text/plain") == 0;
  EXPECT_TRUE(mime);
  // The list was filled by this test, which therefore releases what each entry owns.
  for (uint64_t i = 0; i < entries.Count(); ++i) AttachmentInfoEntry_Release(&entries[i]);
}

INSTANTIATE_TEST_SUITE_P(Stores, MessageStores,
                         ::testing::Values("unicode_plain.pst", "unicode_cyclic.pst", "unicode_deep.pst",
                                           "ost2013.ost"));

TEST(PstMessage, OtherFormatsAndMissingFilesFail) {
  PstBlock block;
  int32_t fmt = 12, index = 0, kind = kBodyNone;
  EXPECT_EQ(VK_ERR_FORMAT, pstmsg::LoadMessage("/nonexistent", &block, &fmt, &index, &kind, 0, -1, nullptr));
  fmt = kPstFormatStore;
  // The exact error for a missing file is left open; the test asks for a negative status and an
  // unchanged format.
  EXPECT_LT(pstmsg::LoadMessage("/nonexistent/x.pst", &block, &fmt, &index, &kind, 0, -1, nullptr), 0);
  EXPECT_EQ(kPstFormatStore, fmt);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, pstmsg::LoadMessage(nullptr, &block, &fmt, &index, &kind, 0, -1, nullptr));
}

// Puts the 16-byte compressed RTF header before a payload: size, raw size, type and CRC, with
// numbers in little-endian order. The size field leaves out its own four bytes, so a payload of 10
// gives 22 in a stream of 26 bytes. With goodCrc false the CRC is 0, which is wrong for LZFu but
// what a stored body carries.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& payload, const char* type, uint32_t raw, bool goodCrc) {
  std::vector<uint8_t> out(16);
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  put(0, static_cast<uint32_t>(payload.size() + 12));
  put(4, raw);
  memcpy(&out[8], type, 4);
  put(12, goodCrc ? pstmsg::CompressedRtf_Crc(payload.data(), payload.size()) : 0);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

TEST(PstMessage, CompressedRtfDecodesLiteralsDictionaryReferencesAndStoredBodies) {
  // Control 0x01: a reference to offset 0, length 5 ("{\rtf"), then literals.
  std::vector<uint8_t> lz = {0x01, 0x00, 0x03, '1', ' ', 'h', 'i', '}', 0x00, 0x00};
  std::vector<uint8_t> stream = Wrap(lz, "LZFu", 10, true);
  std::string out;
  ASSERT_EQ(VK_SUCCESS, pstmsg::CompressedRtf_Decode(stream.data(), stream.size(), out));
  // The reference bytes 00 03 hold offset 0 in the upper twelve bits and 3 in the lower four, to
  // which 2 is added for the length. Its five bytes and the five literals make up the declared raw
  // size of 10.
  EXPECT_EQ("{\\rtf1 hi}", out);
  // The end marker: a reference to the write position.
  std::vector<uint8_t> ended = {0x02, 'a', static_cast<uint8_t>((207 + 1) >> 4), static_cast<uint8_t>(((207 + 1) & 15) << 4)};
  // The dictionary is preloaded with 207 bytes, so after the literal "a" the write position is
  // 208. A reference to 208 ends the stream, although the header promises 100 bytes and one was
  // decoded.
  stream = Wrap(ended, "LZFu", 100, true);
  ASSERT_EQ(VK_SUCCESS, pstmsg::CompressedRtf_Decode(stream.data(), stream.size(), out));
  EXPECT_EQ("a", out);
  // A reference at or past the write position while still in the first
  // block reads the dictionary's zero bytes, never before the buffer.
  std::vector<uint8_t> ahead = {0x01, 0x12, 0xC1, 'x'};
  // The bytes 12 C1 mean offset 0x12C, which is 300, and length 1 + 2 = 3. The write position is
  // still 207, so three zero bytes are copied before the literal "x".
  stream = Wrap(ahead, "LZFu", 4, true);
  ASSERT_EQ(VK_SUCCESS, pstmsg::CompressedRtf_Decode(stream.data(), stream.size(), out));
  EXPECT_EQ(std::string("\0\0\0x", 4), out);
  // A stream that ends inside a control group keeps what it decoded.
  std::vector<uint8_t> cutGroup = {0x00, 'a', 'b'};
  stream = Wrap(cutGroup, "LZFu", 8, true);
  ASSERT_EQ(VK_SUCCESS, pstmsg::CompressedRtf_Decode(stream.data(), stream.size(), out));
  EXPECT_EQ("ab", out);
  std::vector<uint8_t> mela = {'{', '\\', 'r', 't', 'f', '1', '}', 0, 'x'};
  stream = Wrap(mela, "MELA", 7, false);
  // The raw size of 7 cuts the stored payload, so the zero and the "x" after the closing brace
  // don't reach the output.
  ASSERT_EQ(VK_SUCCESS, pstmsg::CompressedRtf_Decode(stream.data(), stream.size(), out)) << "stored bodies carry CRC 0";
  EXPECT_EQ("{\\rtf1}", out);
}

TEST(PstMessage, CompressedRtfRefusesBadHeaders) {
  std::vector<uint8_t> lz = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const struct {
    std::vector<uint8_t> bytes;
  } cases[] = {
      {Wrap(lz, "LZFu", 8, false)},            // CRC wrong
      {Wrap(lz, "ABCD", 8, true)},             // unknown type
      {Wrap(lz, "LZFu", 0xFFFFFFFFu, true)},   // 4 GB raw size in a few bytes
      {std::vector<uint8_t>(10, 0)},           // shorter than the header
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(VK_ERR_FORMAT, pstmsg::CompressedRtf_Decode(c.bytes.data(), c.bytes.size(), out));
  }
  // The payload has 9 bytes, so the size field says 21 and the stream should have 25. Dropping the
  // last byte leaves 24, and the decoder must refuse it.
  std::vector<uint8_t> cut = Wrap(lz, "LZFu", 8, true);
  cut.pop_back();
  std::string out;
  EXPECT_EQ(VK_ERR_FORMAT, pstmsg::CompressedRtf_Decode(cut.data(), cut.size(), out)) << "size field disagrees";
}

// The low 32 bits give the kind and the high 32 bits the code page of a "windows-" name, which is
// 0 when no digits follow. Case doesn't matter, but a longer name must not match a shorter one:
// "iso-8859-15" isn't "iso-8859-1", and "GB2312x" falls to 9 like other unknown names.
TEST(PstMessage, CharsetNamesParseByTheirFullLiteral) {
  const struct {
    const char* name;
    uint64_t kind;
  } cases[] = {{"gb2312", 7},       {"GB2312x", 9},       {"iso-2022-jp", 1}, {"big5", 8},   {"BIG5x", 9},
               {"iso-8859-1", 2},   {"iso-8859-15", 3},   {"us-ascii", 5},    {"UTF-8", 4},  {"windows-", 6},
               {"windows-1251", 6 | (1251ull << 32)}, {"win", 9}, {"", 9}};
  for (const auto& c : cases)
    EXPECT_EQ(c.kind, pstmsg::Charset_ParseName(c.name, strlen(c.name))) << c.name;
}

TEST(PstMessage, HtmlInDeclaredCharsetsBecomesUtf8AndRelabelled) {
  const struct {
    const char* charset;
    std::string bytes, utf8;
  } cases[] = {
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"windows-1252", "caf\xE9", "caf\xC3\xA9"},
      {"gb2312", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"big5", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  for (const auto& c : cases) {
    std::string html = std::string("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=") +
                       c.charset + "\"></head><body>" + c.bytes + "</body></html>";
    // The charset is looked up before the conversion, which replaces both the encoded bytes and
    // the name in the meta tag. If the old name stayed, a reader would decode the new UTF-8 bytes
    // with the wrong table.
    const uint64_t cs = pstmsg::Html_FindMetaCharset(html);
    ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_ConvertToUtf8(html, cs)) << c.charset;
    EXPECT_EQ("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\"></head><body>" +
                  c.utf8 + "</body></html>",
              html);
  }
  std::string ascii = "<meta charset=us-ascii>x";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_ConvertToUtf8(ascii, pstmsg::Html_FindMetaCharset(ascii)));
  EXPECT_EQ("<meta charset=UTF-8>x", ascii);
  // Without a charset the tag goes directly after "<head>". A document that names one already is
  // left alone, even if the name is unknown.
  std::string meta = "<html><head></head></html>";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Html_InsertCharsetMeta(meta));
  EXPECT_EQ("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head></html>", meta);
  std::string has = "<head><meta charset=x></head>";
  pstmsg::Html_InsertCharsetMeta(has);
  EXPECT_EQ("<head><meta charset=x></head>", has);
}

// Related languages share a row: 11265 is 0x2C01 and 5121 is 0x1401, both with primary language 1,
// and both get the Arabic label. An unlisted language such as 9999 falls back to English, and an
// index past the table gives "Unknown".
TEST(PstMessage, LabelsFollowTheLanguageAndItsFoldedForms) {
  const struct {
    uint16_t lang;
    int index;
    const char* label;
  } cases[] = {{1033, 0, "From:      "}, {1031, 4, "Gesendet:  "}, {1041, 5, "件名:    "},
               {2052, 0, "发件人:  "},    {4, 0, "发件人:  "},      {3076, 1, "收件者:  "},
               {11265, 7, "عالية"},       {5121, 7, "عالية"},       {9999, 6, "Importance:"},
               {1033, 9, "Unknown"}};
  for (const auto& c : cases) EXPECT_STREQ(c.label, pstmsg::HeaderLabel_Get(c.index, c.lang)) << c.lang;
}

TEST(PstMessage, AttachmentsRowNamesSizesAndCountsTheRest) {
  using pstmsg::AttachmentNote;
  const struct {
    std::vector<AttachmentNote> notes;
    const char* row;
  } cases[] = {
      {{}, ""},
      {{{"a.txt", 0}, {"", -1}, {"b", 1023}}, "a.txt (0 B); Attach1; b (1023 B)"},
      {{{"k", 1024}, {"k2", 1025}, {"m", 1048576}, {"m2", 5767168}}, "k (1 KB); k2 (2 KB); m (1.0 MB); m2 (5.5 MB)"},
  };
  // A size of -1 means that none is shown, and an empty name becomes "Attach" with its place in
  // the row. Kilobytes round up, so 1025 bytes show as 2 KB; from 1048576 on there is one decimal,
  // and 5767168 / 1048576 gives 5.5 MB.
  for (const auto& c : cases) EXPECT_EQ(c.row, pstmsg::Attachments_FormatList(c.notes));
  std::vector<AttachmentNote> many(pstmsg::kListedAttachments + 3, AttachmentNote{"x", 1});
  const std::string row = pstmsg::Attachments_FormatList(many);
  EXPECT_EQ("; 3 more", row.substr(row.size() - 8));
  // Each listed attachment has one opening parenthesis, for its size, so counting them counts the
  // names. The three beyond the limit appear in the closing "3 more" alone.
  EXPECT_EQ(pstmsg::kListedAttachments, static_cast<size_t>(std::count(row.begin(), row.end(), '(')));
  // Its label follows the kernel's language; the nine labels stay as they are.
  EXPECT_STREQ("Attachments:", pstmsg::HeaderRowLabel(pstmsg::kAttachmentsRow, 1033));
  EXPECT_STREQ("Anlagen:   ", pstmsg::HeaderRowLabel(pstmsg::kAttachmentsRow, 1031));
  EXPECT_STREQ("附件:     ", pstmsg::HeaderRowLabel(pstmsg::kAttachmentsRow, 4));
  EXPECT_STREQ("Attachments:", pstmsg::HeaderRowLabel(pstmsg::kAttachmentsRow, 9999));
  EXPECT_STREQ("Subject:   ", pstmsg::HeaderRowLabel(5, 1033));
  EXPECT_STREQ("Unknown", pstmsg::HeaderRowLabel(10, 1033));
}

TEST(PstMessage, HeaderValuesAreEscapedAndUtf8IsChecked) {
  EXPECT_EQ("x &lt; y &amp; &lt;/table&gt;", pstmsg::Html_Escape("x < y & </table>"));
  EXPECT_TRUE(pstmsg::IsUtf8("caf\xC3\xA9"));
  EXPECT_FALSE(pstmsg::IsUtf8("caf\xE9"));
  // The first two bytes of a three-byte sequence: text cut inside a character must not pass as
  // UTF-8.
  EXPECT_FALSE(pstmsg::IsUtf8("\xE2\x80"));
  setenv("TZ", "UTC", 1);
  tzset();
  // File times count units of 100 ns from 1601. The first number is midnight of 1 January 2020 and
  // 36000000000 units are one hour.
  EXPECT_EQ("Wed Jan 01, 2020 01:00 AM", pstmsg::Date_FormatFileTime(132223104000000000ull + 36000000000ull));
  // Five-digit years and times before 1601 format without failing.
  EXPECT_NE(std::string::npos, pstmsg::Date_FormatFileTime(0x7FFFFFFFFFFFFFFFull).find("30828"));
  // Stored times of 2^63 and more are dates too (GNU date gives the same).
  const struct {
    uint64_t fileTime;
    const char* text;
  } wide[] = {{1ull << 63, "Thu Sep 14, 30828 02:48 AM"},
              {~0ull, "Sun May 28, 60056 05:36 AM"},
              {0, "Mon Jan 01, 1601 12:00 AM"}};
  for (const auto& w : wide) EXPECT_EQ(w.text, pstmsg::Date_FormatFileTime(w.fileTime)) << w.fileTime;
}

}  // namespace

namespace {

// Loads the one store that has pictures, whose model is a JSON file of its own, separate from the
// shared fixtures.
class InlinePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetFixtures().ok) GTEST_SKIP() << GetFixtures().error;
    path_ = GetFixtures().dir + "/pictures.pst";
    const std::vector<uint8_t> j = psttest::ReadFile(GetFixtures().dir + "/pictures.json");
    model_.Parse(reinterpret_cast<const char*>(j.data()), j.size());
    ASSERT_FALSE(model_.HasParseError());
  }
  std::vector<uint8_t> Data(int k) {
    return psttest::FromHex(model_["folders"][1]["messages"][0]["attachments"][k]["data"].GetString());
  }
  // Takes the block from the caller, because the temporary-file mode must be set before the load
  // and the picture list is read after it.
  int Load(PstBlock* block, std::string* body) {
    int32_t fmt = kPstFormatStore, index = 0, kind = kBodyNone;
    const int st = pstmsg::LoadMessage(path_.c_str(), block, &fmt, &index, &kind, 0, -1, nullptr);
    body->assign(reinterpret_cast<char*>(block->body.Bytes()), block->body.Size());
    return st;
  }
  std::string path_;
  rapidjson::Document model_;
};

TEST_F(InlinePictures, PicturesGoToAPrivateFolderAndOnlyImageReferencesAreRewritten) {
  PstBlock* block = new PstBlock;
  block->tempFileMode = 1;
  std::string body;
  ASSERT_EQ(VK_SUCCESS, Load(block, &body));
  // Copied because the folder is checked again after the block is gone.
  const std::string folder = block->pictureFolder;
  ASSERT_FALSE(folder.empty());
  struct stat st = {};
  ASSERT_EQ(0, stat(folder.c_str(), &st));
  // Pictures come from private mail, so the folder must give no access to other users of the
  // machine.
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  const struct {
    const char* file;
    int attachment;
  } files[] = {{"pic1.png_pic1@x", 0}, {"photo.gif", 1}, {".._.._evil__a_b", 2}};
  // The folder name is joined to the file name without a separator, so it must end in one. The
  // third name shows separators replaced, which keeps the file inside the folder.
  for (const auto& f : files) EXPECT_EQ(Data(f.attachment), psttest::ReadFile(folder + f.file)) << f.file;
  ASSERT_EQ(4u, block->inlineItems.size()) << "the name \"..\" is refused";
  const std::string longName = block->inlineItems[3].substr(folder.size());
  // Overlong names are cut to 120 characters in a way that keeps the end, so the extension and the
  // appended content id survive.
  EXPECT_EQ(120u, longName.size());
  EXPECT_EQ(".png_long", longName.substr(longName.size() - 9));
  EXPECT_EQ(Data(5), psttest::ReadFile(block->inlineItems[3]));
  EXPECT_NE(std::string::npos, body.find("<img src=\"" + longName + "\">"));
  for (const std::string& item : block->inlineItems) EXPECT_EQ(0u, item.rfind(folder, 0)) << item;
  // An image source is rewritten, while a link to the same content id keeps its "cid:" form. The
  // reference to the refused picture stays as it was too, since no file exists for it.
  EXPECT_NE(std::string::npos, body.find("<img src=\"pic1.png_pic1@x\"><a href=\"cid:pic1@x\">"));
  EXPECT_NE(std::string::npos, body.find("<img src=\"photo.gif\"><v:imagedata src=\"photo.gif\">"));
  EXPECT_NE(std::string::npos, body.find("<img src=\".._.._evil__a_b\">"));
  EXPECT_NE(std::string::npos, body.find("<img src=\"cid:dots\">"));
  PstBlock_Delete(block);
  EXPECT_NE(0, access(folder.c_str(), F_OK)) << "deleting the block removes the folder";
}

TEST_F(InlinePictures, MemoryModeWritesDataUrls) {
  PstBlock block;
  block.tempFileMode = 0;
  std::string body;
  ASSERT_EQ(VK_SUCCESS, Load(&block, &body));
  EXPECT_EQ(0, block.pictureFolder[0]);
  const std::vector<uint8_t> pic = Data(0);
  EXPECT_NE(std::string::npos,
            body.find("<img src=\"data:image;base64," + pstmsg::Base64_Encode(pic.data(), pic.size()) + "\">"));
  const std::vector<uint8_t> gif = Data(1);
  EXPECT_EQ(43u, gif.size());
  const std::string url = pstmsg::Base64_Encode(gif.data(), gif.size());
  // 43 bytes make 15 groups of up to three, and each becomes four characters: 15 * 4 = 60.
  EXPECT_EQ(60u, url.size());
  EXPECT_NE(std::string::npos, body.find("<img src=\"data:image;base64," + url + "\"><v:imagedata src=\"photo.gif\">"));
}

// The kernel's temporary-file mode 3 (a new block's mode 0) puts pictures
// into the body as data URLs, which Python's base64 decodes to the bytes.
TEST_F(InlinePictures, KernelMemoryModeGivesDataUrlsPythonDecodes) {
  ASSERT_EQ(VK_SUCCESS, V_SetTempFileMode(3));
  auto* block = new PstBlock;
  // The kernel's mode is put back before the load, so the data URLs can only come from the mode
  // that the block took when it was constructed.
  ASSERT_EQ(VK_SUCCESS, V_SetTempFileMode(0));
  EXPECT_EQ(0, block->tempFileMode);
  std::string body;
  ASSERT_EQ(VK_SUCCESS, Load(block, &body));
  EXPECT_EQ(0, block->pictureFolder[0]);
  PstBlock_Delete(block);
  const std::string key = "<img src=\"data:image;base64,";
  const size_t at = body.find(key);
  ASSERT_NE(std::string::npos, at);
  // Cuts the text between the prefix and the closing quote, so that Python gets nothing but the
  // base64 characters.
  const std::string url = body.substr(at + key.size(), body.find('"', at + key.size()) - at - key.size());
  char tmpl[] = "/tmp/vk_pstdata_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  std::ofstream(dir + "/url.txt") << url;
  ASSERT_EQ(0, std::system(("/usr/bin/python3 -c \"import base64,sys\nopen(sys.argv[2],'wb').write("
                            "base64.b64decode(open(sys.argv[1]).read()))\" '" + dir + "/url.txt' '" + dir + "/pic.bin'")
                               .c_str()));
  EXPECT_EQ(Data(0), psttest::ReadFile(dir + "/pic.bin"));
  std::system(("rm -rf '" + dir + "'").c_str());
}

// With the kernel's language set, the header table of a store message
// carries that language's labels; folded languages give their row's.
TEST(PstMessage, HeaderTableFollowsTheKernelLanguage) {
  if (!GetFixtures().ok) GTEST_SKIP() << GetFixtures().error;
  setenv("TZ", "UTC", 1);
  tzset();
  const uint16_t languages[] = {1031, 1041, 2052, 11265, 4, 3076, 5121};
  for (uint16_t lang : languages) {
    SCOPED_TRACE(lang);
    ASSERT_EQ(VK_SUCCESS, V_SetLanguage(lang));
    Loaded r = Load("unicode_plain.pst", 0, false);
    Loaded t = Load("unicode_plain.pst", 0, true);
    // Reset before any status is checked: a failing ASSERT leaves the test at once and would pass
    // the language on to later tests.
    ASSERT_EQ(VK_SUCCESS, V_SetLanguage(0));
    ASSERT_EQ(VK_SUCCESS, r.status);
    ASSERT_EQ(VK_SUCCESS, t.status);
    // The rows of message 1 (normal importance has no row): From, Sent, To,
    // Cc, Bcc, Subject.
    for (int index : {0, 4, 1, 3, 2, 5}) {
      const std::string label = pstmsg::HeaderLabel_Get(index, lang);
      // A label that differs from English proves that the language took effect. Cc and Bcc are
      // exempt, as a language may use the same text for them.
      if (index != 2 && index != 3) EXPECT_STRNE(pstmsg::HeaderLabel_Get(index, 1033), label.c_str()) << index;
      EXPECT_NE(std::string::npos, t.body.find(label + "\t")) << index;
      EXPECT_NE(std::string::npos, r.body.find(">" + label + "</span>")) << index;
    }
  }
  EXPECT_EQ(1033, V_GetLanguage());
}

TEST(PstMessage, Base64DecodesAndDropsJunk) {
  const struct {
    std::string in, out;
  } cases[] = {{"YW Jj\nZA==", "abcd"}, {"YQ==", "a"}, {"YWI=", "ab"}, {"!!/wCA??", std::string("\xFF\x00\x80", 3)},
               {"YWJj=ZZZZ", "abc"}};
  // Characters outside the alphabet, such as spaces, line breaks and "!", are skipped. Padding
  // ends the data, so "YWJj=ZZZZ" decodes to "abc" and the rest is ignored.
  for (const auto& c : cases) {
    uint8_t buf[64];
    // The size goes in as the buffer's capacity and comes back as the number of bytes written, so
    // it has to be set before each call.
    size_t size = sizeof buf;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Base64_Decode(c.in.data(), c.in.size(), buf, &size)) << c.in;
    EXPECT_EQ(c.out, std::string(reinterpret_cast<char*>(buf), size)) << c.in;
  }
  uint8_t small[2];
  size_t size = sizeof small;
  // "YWJj" holds three bytes and the buffer two: the call fails instead of returning part of the
  // data. Empty input is an error as well, with a status of its own.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, pstmsg::Base64_Decode("YWJj", 4, small, &size));
  size = sizeof small;
  EXPECT_EQ(VK_ERR_NO_MEMORY, pstmsg::Base64_Decode("", 0, small, &size));
}

TEST(PstMessage, EncodedWordsDecodeAsPythonsEmailHeaderDoes) {
  // Expected texts: str(make_header(decode_header(in))).
  const struct {
    const char* in;
    const char* out;
    int utf8;
  } cases[] = {
      {"=?iso-8859-1?q?a_b?= =?iso-8859-1?q?c?=", "a bc", 1},
      {"Hello =?utf-8?b?w7xiZXI=?= world", "Hello \xC3\xBC" "ber world", 1},
      {"=?windows-1251?B?z/Do4uXy?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 1},
      {"=?utf-8?q?caf=C3=A9?=", "caf\xC3\xA9", 1},
      {"=?gb2312?b?xOO6ww==?= x", "\xE4\xBD\xA0\xE5\xA5\xBD x", 1},
      {"=?us-ascii?q?plain_text?=", "plain text", 0},
      {"=?utf-8?x?abc?= and more", "=?utf-8?x?abc?= and more", 0},
      {"=?x-unknown?q?abc?= tail", "=?x-unknown?q?abc?= tail", 0},
      {"=?a?q?b?=", "=?a?q?b?=", 0},
      {"broken =?utf-8?q?never closed", "broken =?utf-8?q?never closed", 0},
  };
  // White space between two encoded words is dropped and an underscore in the q form is a space,
  // so the first case gives "a bc". Words with an unknown encoding or charset, or without an end,
  // stay as written. The flag tells whether decoding produced UTF-8 text, so it stays 0 for
  // us-ascii although that word is decoded.
  for (const auto& c : cases) {
    std::string text = c.in;
    int utf8 = 0;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Mime_DecodeEncodedWords(text, &utf8)) << c.in;
    EXPECT_EQ(c.out, text) << c.in;
    EXPECT_EQ(c.utf8, utf8) << c.in;
  }
}

TEST(PstMessage, Rfc822DatesAreLocalTimeWithoutDaylightSaving) {
  const struct {
    const char* tz;
    const char* text;
    int64_t seconds;  // time.mktime of the same fields, tm_isdst 0
  } cases[] = {{"UTC", "Wed, 01 Jan 2020 01:00:00 +0000", 1577840400},
               {"UTC", "Sun, 04 Mar 12345 05:06:07 GMT", 327408757567},
               {"Europe/Berlin", "Wed, 01 Jul 2020 12:00:00 +0200", 1593601200},
               {"Europe/Berlin", "Wed, 01 Jan 2020 01:00:00 +0100", 1577836800},
               {"UTC", "Wed, 01 Fbr 2020 01:00:00 +0000", 0},
               {"UTC", "Wed, 01 Jan 2020 01:00", 0}};
  // The fields are read as local standard time and the written offset is ignored. Noon on 1 July
  // in Berlin is taken at +0100, which makes 11:00 UTC, although the text says +0200. An unknown
  // month or missing seconds give 0.
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(c.seconds, pstmsg::Date_ParseRfc822(c.text)) << c.text;
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(PstMessage, Base64EncodesEveryLength) {
  const struct {
    std::string in, out;
  } cases[] = {{"a", "YQ=="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"", ""}, {std::string("\xFF\x00\x80", 3), "/wCA"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.out, pstmsg::Base64_Encode(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()));
  // 100000 bytes need 33334 groups of three, the last one incomplete, and so 133336 characters
  // without line breaks.
  std::vector<uint8_t> big(100000, 7);
  EXPECT_EQ(4u * ((big.size() + 2) / 3), pstmsg::Base64_Encode(big.data(), big.size()).size());
}

}  // namespace

#include <dlfcn.h>

namespace {

// The plug-in itself, where the loader and its callbacks are the real ones.
class PluginExports : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetFixtures().ok) GTEST_SKIP() << GetFixtures().error;
    const char* dir = std::getenv("VK_LIB_DIR");
    if (!dir) GTEST_SKIP() << "VK_LIB_DIR not set";
    // RTLD_LOCAL keeps the library's symbols out of the lookup for others, and RTLD_NOW makes an
    // unresolved symbol fail here rather than in the middle of a call.
    lib_ = dlopen((std::string(dir) + "/libvfpst.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib_) << dlerror();
    extract_ = reinterpret_cast<int (*)(AttachmentExtractRecord*)>(dlsym(lib_, "fltExtractAttachment"));
    info_ = reinterpret_cast<int (*)(AttachmentInfoRequest*)>(dlsym(lib_, "fltGetAttachmentInfo"));
    ASSERT_TRUE(extract_ && info_);
    path_ = GetFixtures().dir + "/unicode_plain.pst";
  }
  void TearDown() override {
    // A skipped SetUp leaves the handle null. The function pointers are dead after this, so tests
    // must have finished with them.
    if (lib_) dlclose(lib_);
  }
  void* lib_ = nullptr;
  int (*extract_)(AttachmentExtractRecord*) = nullptr;
  int (*info_)(AttachmentInfoRequest*) = nullptr;
  std::string path_;
};

TEST_F(PluginExports, ExtractAndInfoOfStoreMessages) {
  AttachmentMessageRef first = {0, 1};
  AttachmentExtractRecord rec = {};
  rec.fileName = path_.c_str();
  rec.attachmentNumber = 2;
  rec.message = &first;
  ASSERT_EQ(VK_SUCCESS, extract_(&rec));
  EXPECT_EQ(psttest::FromHex(ModelMessage(0)["attachments"][1]["data"].GetString()),
            std::vector<uint8_t>(static_cast<uint8_t*>(rec.resultData),
                                 static_cast<uint8_t*>(rec.resultData) + rec.resultLength));
  V_LocalFree(rec.resultData, VK_SRC);

  // The second message has no attachments. Extraction and listing report this with different
  // statuses, both checked below.
  AttachmentMessageRef plain = {0, 2};
  AttachmentExtractRecord none = {};
  none.fileName = path_.c_str();
  none.attachmentNumber = 2;
  none.message = &plain;
  EXPECT_EQ(VK_ERR_PDF_EMBEDDED_FILE, extract_(&none));
  none.attachmentNumber = 0;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, extract_(&none));

  AttachmentInfoRequest req = {};
  req.fileName = path_.c_str();
  req.message = &first;
  ASSERT_EQ(VK_SUCCESS, info_(&req));
  ASSERT_NE(nullptr, req.result);
  EXPECT_EQ(88, req.result->entrySize);
  EXPECT_EQ(kPstFormatStore, req.result->format);
  ASSERT_EQ(5u, req.result->count);
  // Refers into the result, so it must not be used once the entries are released further down.
  const AttachmentInfoEntry& e = req.result->entries[0];
  EXPECT_STREQ("notes.txt", e.fileName);
  EXPECT_EQ(300u, e.size);
  bool disposition = false;
  for (uint64_t p = 0; p < e.pairCount; ++p)
    disposition |= strcmp(e.pairs[p].name, "Content-Disposition") == 0 && strcmp(e.pairs[p].value, "attachment") == 0;
  EXPECT_TRUE(disposition) << "trailing colon dropped";
  for (uint64_t i = 0; i < req.result->count; ++i) AttachmentInfoEntry_Release(&req.result->entries[i]);
  V_LocalFree(req.result->entries, VK_SRC);
  V_LocalFree(req.result, VK_SRC);

  AttachmentInfoRequest empty = {};
  empty.fileName = path_.c_str();
  empty.message = &plain;
  EXPECT_EQ(VK_ERR_PST_NO_ATTACHMENT, info_(&empty));
}

}  // namespace

namespace {

// Loads of messages of stores from several threads share nothing: HTML
// bodies with their header tables, text bodies, attachment walks
// with the embedded message written as MSG (run under ThreadSanitizer too).
TEST(PstMessage, ConcurrentStoreLoadsShareNothing) {
  if (!GetFixtures().ok) GTEST_SKIP() << GetFixtures().error;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ok, t] {
      for (int i = 0; i < 6; ++i) {
        const int n = (t + i) % 3;
        Collected c;
        AttachmentRequest every = {-1, 0, Record, &c};
        const Loaded html = Load("unicode_permute.pst", 0, false);
        const Loaded text = Load("unicode_cyclic.pst", n, true);
        const Loaded walk = Load("unicode_plain.pst", 0, true, &every);
        // Adds 1 when the three loads of a round succeed, the walk saw its five attachments and
        // the HTML has its table. Four threads of six rounds give 24. Each round has its own
        // Collected, which is the only thing that Record writes to.
        ok += html.status == VK_SUCCESS && text.status == VK_SUCCESS && walk.status == VK_SUCCESS &&
              c.names.size() == 5 && html.body.find("<table") != std::string::npos;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(24, ok.load());
}

}  // namespace
