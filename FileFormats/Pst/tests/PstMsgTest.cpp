// MSG files written here from [MS-OXMSG] over the project's compound-file
// writer, checked by python3-olefile (every stream byte for byte) and by
// msgconvert where installed, then read by the loader: body choice, header
// block, SMTP fallbacks, attachments applied to the body, the attachment
// walk and embedded messages copied out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include <fcntl.h>

#include "ApiUtils.h"
#include "CompoundFile.h"
#include "PstBuffers.h"
#include "PstFilter.h"
#include "AttachmentsRow.h"
#include "PstFixtures.h"
#include <rapidjson/document.h>
#include "PstModel.h"
#include "PstMsgWriter.h"
#include "PstStore.h"
#include "PstMessage.h"
#include "PstMsg.h"
#include "vkkrn_io.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace pst_msg_test {

// Exercises the MSG loader and writer against outside readers and fixture models, with helpers
// here that read files, encode little-endian and UTF-16 bytes, and turn streams into hex. The
// MsgFiles tests share one directory of fixtures, built on first use and removed after the suite's
// last test. Their loads go through Load, which copies results out of a PstBlock, while attachment
// walks hand their finds to Record, which fills a vector of Got. Other tests build their own input
// in temporary directories. Missing tools or environment variables mostly lead to a skip, but
// missing fixture variables fail the MsgFiles tests.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Widens each byte to two by adding a zero byte, then ends with a two-byte terminator, so "v0"
// becomes 6 bytes and an empty string 2. The result matches UTF-16LE for plain ASCII; UTF-8
// sequences would come out as separate characters.
std::string U16(const std::string& ascii) {
  std::string out;
  for (unsigned char c : ascii) {
    out += static_cast<char>(c);
    out += '\0';
  }
  return out + std::string(2, '\0');
}

// Gives the low n bytes of v, least significant first, and drops whatever lies above them: Le(44,
// 4) is 2C 00 00 00. n must not exceed 8, because a shift by 64 bits or more is undefined for a
// uint64_t.
std::string Le(uint64_t v, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += static_cast<char>(v >> (8 * k));
  return out;
}

// A property stream: header of `header` bytes, then 16-byte entries.
struct Props {
  // The header length depends on whose properties these are: an attachment's stream has 8 bytes
  // before the entries, an embedded message's 24 and a top-level message's 32.
  size_t header;
  std::string entries;
  Props& Add(uint16_t id, uint16_t type, uint64_t value) {
    entries += Le(static_cast<uint32_t>(id) << 16 | type, 4) + Le(6, 4) + Le(value, 8);
    return *this;
  }
  // The header is written as zeros, so with no entries the stream is just that header: Props{8,
  // ""} gives 8 zero bytes.
  std::string Bytes() const { return std::string(header, '\0') + entries; }
};

using Streams = std::map<std::string, std::string>;

// Writes each map entry as one stream, in sorted path order, with the keys as full paths from the
// root. An old file at the path is removed first so that none of its streams can remain in the
// result. Returns true only if every stream was written whole and the flush succeeded.
bool WriteMsg(const std::string& path, const Streams& streams) {
  unlink(path.c_str());
  CfbFile* f = nullptr;
  CfbFile_NewFromPath(&f, path.c_str());
  if (!f || !CfbFile_OpenPtr(&f, true, true)) return false;
  bool ok = true;
  for (const auto& s : streams) {
    CfbStream* st = nullptr;
    CfbFile_OpenStreamTo(&st, &f, s.first, true, static_cast<int32_t>(s.second.size()));
    // The order of the terms matters: st is tested before it is written to, and the byte count is
    // compared so that a short write counts as a failure. After one failure the later streams are
    // still opened and freed, but nothing more is written to them.
    ok = ok && st && CfbStream_WriteIfOpen(st, s.second.data(), s.second.size()) == s.second.size();
    if (st) CfbStream_Free(st);
  }
  // The flush comes before the file object is deleted, and its result is part of the answer. It is
  // skipped once a stream has failed, while the delete below runs either way.
  ok = ok && CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  return ok;
}

// python3-olefile's reading: every stream path and its bytes in hex.
std::map<std::string, std::string> Olefile(const std::string& path) {
  const std::string out = path + ".ole";
  // The script prints one line per stream, the path with a leading slash, a space and the
  // lower-case hex of the bytes, into a file beside the input. Both paths stand in single quotes
  // for the shell, so they must not contain one themselves.
  const std::string cmd = "/usr/bin/python3 -c \"import olefile,sys,binascii\nf=olefile.OleFileIO(sys.argv[1])\n"
                          "o=open(sys.argv[2],'w')\nfor e in f.listdir(streams=True,storages=False):\n"
                          "    o.write('/'+'/'.join(e)+' '+binascii.hexlify(f.openstream(e).read()).decode()+'\\\\n')\n\" '" +
                          path + "' '" + out + "'";
  std::map<std::string, std::string> m;
  // An empty map stands for "python3 or olefile did not run", which callers turn into a skip or
  // use to leave out the olefile checks. It is also what a file without streams would give.
  if (std::system(cmd.c_str()) != 0) return m;
  std::istringstream in(Slurp(out));
  std::string line;
  while (std::getline(in, line)) {
    // The first space separates path from hex, so a stream path must not contain a space. An empty
    // stream leaves nothing after the space and maps to an empty string.
    const size_t sp = line.find(' ');
    m[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return m;
}

// Lower-case digits, as Python's hexlify writes them, so results compare directly with the values
// from Olefile. Each byte takes two characters, which is why offsets into these strings are twice
// the byte offsets. Iterating as unsigned char keeps bytes from 0x80 up from becoming a negative
// index into k.
std::string Hex(const std::string& s) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += k[c >> 4];
    out += k[c & 15];
  }
  return out;
}

std::string Mela(const std::string& rtf) {
  return Le(rtf.size() + 12, 4) + Le(rtf.size(), 4) + "MELA" + Le(0, 4) + rtf;
}

const uint64_t kJan2020 = 132223140000000000ull;  // 2020-01-01 01:00 UTC

std::string Bmp() {
  std::string b(54 + 16 * 8 * 4, '\x40');
  memset(&b[0], 0, 54);
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = 16;
  b[22] = 8;
  b[26] = 1;
  b[28] = 32;
  return b;
}

// The MSG fixtures of make_msg_fixtures.py (written by our compound-file
// writer through pst_msg_fixture_tool, checked by olefile and msgconvert
// there), with their streams and models.
struct MsgFixtures {
  // A non-empty error means that the setup stopped early and that files and index can't be relied
  // on; SetUp turns it into a failure of each test.
  std::string dir, error;
  // Fixture name to its streams, and in each of those the full stream path to the raw bytes,
  // already decoded from the hex in fixtures.json.
  std::map<std::string, Streams> files;
  rapidjson::Document index;
  bool judgedByMsgconvert = false;
};

// Builds the fixtures on the first call and returns the same object afterwards; the static
// initialiser runs once even if threads race for it. The object is never freed, so references into
// its JSON document stay valid until the process ends. Problems are stored in error rather than
// asserted, because the lambda has to return a pointer.
const MsgFixtures& GetMsgFixtures() {
  static MsgFixtures* fx = [] {
    auto* f = new MsgFixtures;
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/vk_msg_XXXXXX";
    if (!mkdtemp(tmpl)) {
      f->error = "mkdtemp";
      return f;
    }
    f->dir = tmpl;
    const char* py = std::getenv("VK_PYTHON");
    const char* writer = std::getenv("VK_MSG_WRITER");
    const char* tool = std::getenv("VK_MSG_TOOL");
    if (!py || !writer || !tool) {
      f->error = "VK_PYTHON/VK_MSG_WRITER/VK_MSG_TOOL not set";
      return f;
    }
    // Runs the generator with the output directory and the writer tool as its arguments. A
    // non-zero exit counts as a failure of the whole setup, so no test runs on a half-written set.
    if (std::system((std::string(py) + " '" + writer + "' '" + f->dir + "' '" + tool + "'").c_str()) != 0) {
      f->error = "make_msg_fixtures.py failed (a reader disagreed with a fixture?)";
      return f;
    }
    const std::string json = Slurp(f->dir + "/fixtures.json");
    f->index.Parse(json.c_str());
    // The member check has to come before the lookups below, since rapidjson asserts when
    // operator[] is given a name the object doesn't have.
    if (f->index.HasParseError() || !f->index.HasMember("fixtures")) {
      f->error = "fixtures.json";
      return f;
    }
    f->judgedByMsgconvert = f->index["msgconvert"].GetBool();
    for (auto& fixture : f->index["fixtures"].GetObject()) {
      Streams& st = f->files[fixture.name.GetString()];
      for (auto& stream : fixture.value["streams"].GetObject()) {
        const std::vector<uint8_t> bytes = psttest::FromHex(stream.value.GetString());
        // Built from a pair of iterators because the streams hold zero bytes, at which
        // construction from a C string would stop.
        st[stream.name.GetString()] = std::string(bytes.begin(), bytes.end());
      }
    }
    return f;
  }();
  return *fx;
}

// The suite shared by the TEST_F cases further down, including those in the later namespace
// blocks. GoogleTest groups tests by suite name, so set-up and tear-down of the suite still run
// once around them together.
class MsgFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Message dates are shown in local time, so the zone is fixed before the first load; the
    // expected "01:00 AM" holds for UTC. tzset makes the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    const MsgFixtures& fx = GetMsgFixtures();
    dir_ = fx.dir;
    files_ = fx.files;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can take
    // it for granted that the fixtures exist.
    if (!GetMsgFixtures().error.empty()) FAIL() << GetMsgFixtures().error;
  }
  // Returns a reference into the shared document, not a copy. The name must be one of the
  // fixtures, because the lookup of a missing member asserts.
  static const rapidjson::Value& Model(const std::string& name) {
    return GetMsgFixtures().index["fixtures"][name.c_str()]["model"];
  }
  // VK_MSG_KEEP keeps the files (the fuzz target's seeds are made of them).
  static void TearDownTestSuite() {
    if (const char* keep = std::getenv("VK_MSG_KEEP")) {
      std::system(("cp '" + dir_ + "'/*.msg '" + keep + "'").c_str());
    }
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Fixture names carry no extension. A name that was never generated gives a path without a file,
  // which is how the "missing" case gets its open failure.
  static std::string Path(const std::string& name) { return dir_ + "/" + name + ".msg"; }

  // What one load left behind, copied into plain values so that it outlives the PstBlock. The kind
  // starts as kBodyNone, so a load that never sets it can't be taken for one that found a body.
  struct Loaded {
    int status = 0;
    int32_t format = kPstFormatMsg, kind = kBodyNone;
    std::string body;
    int32_t attachments = 0, deferred = 1;
  };
  // Loads a fixture by name with fresh in and out values each time. text asks for the plain body
  // instead of the loader's own choice, and req, when given, runs an attachment walk. The status
  // is only recorded, so a test that expects an error can use this too.
  static Loaded Load(const std::string& name, bool text = false, const AttachmentRequest* req = nullptr) {
    Loaded r;
    PstBlock block;
    // Mode 0 puts pictures into the HTML as data URLs; mode 1, used by the large-body test, makes
    // the references name files instead.
    block.tempFileMode = 0;
    int32_t index = 0;
    r.status = pstmsg::LoadMessage(Path(name).c_str(), &block, &r.format, &index, &r.kind, text ? 1 : 0, -1, req);
    // The copy is taken by size because the body belongs to block, which is destroyed when this
    // function returns.
    r.body.assign(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
    r.attachments = block.attachmentCount;
    r.deferred = block.deferredStatus;
    return r;
  }
  static std::string dir_;
  // A copy of the fixture streams, keyed by fixture name; the tests loop over it to visit each
  // fixture.
  static std::map<std::string, Streams> files_;
};
std::string MsgFiles::dir_;
std::map<std::string, Streams> MsgFiles::files_;

TEST_F(MsgFiles, OlefileReadsEveryStreamAsWritten) {
  for (const auto& f : files_) {
    SCOPED_TRACE(f.first);
    const auto ole = Olefile(Path(f.first));
    if (ole.empty()) GTEST_SKIP() << "python3-olefile did not run";
    // Equal counts together with the lookup of each written path below show that both sides have
    // the same set of streams, so an extra stream in the file is noticed as well as a lost one.
    ASSERT_EQ(f.second.size(), ole.size());
    for (const auto& s : f.second) {
      auto it = ole.find(s.first);
      ASSERT_NE(ole.end(), it) << s.first;
      EXPECT_EQ(Hex(s.second), it->second) << s.first;
    }
  }
}

// A key that the model leaves out reads as an empty string, so comparing it demands that the
// loaded field is empty too. A key that is present must hold a string.
std::string Member(const rapidjson::Value& v, const char* name) {
  return v.HasMember(name) ? v[name].GetString() : "";
}

// Every fixture's view against its model (the texts msgconvert was found to
// give where it judged the file), and its body kind and words.
TEST_F(MsgFiles, ViewsEqualTheModel) {
  for (const auto& f : files_) {
    // This fixture has no view to compare: loading it gives VK_ERR_FORMAT, which
    // PlainBodiesSmtpFallbackAndAddressesWithoutAt checks.
    if (f.first == "nothing") continue;
    SCOPED_TRACE(f.first);
    const rapidjson::Value& m = Model(f.first);
    pstmsg::MessageView v;
    PstBlock block;
    block.tempFileMode = 0;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Msg_LoadFile(v, &block, Path(f.first).c_str(), -1, nullptr));
    EXPECT_EQ(Member(m, "subject"), v.subject);
    EXPECT_EQ(Member(m, "sender"), v.sender);
    EXPECT_EQ(Member(m, "address"), v.address);
    EXPECT_EQ(Member(m, "to"), v.to);
    EXPECT_EQ(Member(m, "cc"), v.cc);
    // Unlike the fields above, a date or importance missing from the model is not compared at all,
    // so a value the loader supplies there passes.
    if (m.HasMember("date")) EXPECT_EQ(Member(m, "date"), v.date);
    if (m.HasMember("importance")) EXPECT_EQ(Member(m, "importance"), v.importance);
    Loaded r = Load(f.first);
    // Where the model expects plain text the message is loaded again with text asked for, and the
    // second result replaces the first.
    if (m["kind"].GetInt() == kBodyText) r = Load(f.first, true);
    ASSERT_EQ(VK_SUCCESS, r.status);
    EXPECT_EQ(m["kind"].GetInt(), r.kind);
    // Searching for an empty string succeeds at position 0, so a model without a body passes here
    // and is judged by its kind alone.
    EXPECT_NE(std::string::npos, r.body.find(Member(m, "body")));
  }
}

TEST_F(MsgFiles, MsgconvertReadsTheSubjectSenderAndBody) {
  if (std::system("command -v msgconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "msgconvert missing";
  const std::string out = dir_ + "/plain_fallback.eml";
  // The && makes the status of the whole command that of msgconvert, or of a failed cd, so 0 means
  // that the .eml was converted.
  ASSERT_EQ(0, std::system(("cd '" + dir_ + "' && msgconvert --outfile '" + out + "' '" + Path("plain_fallback") +
                            "' >/dev/null 2>&1").c_str()));
  const std::string eml = Slurp(out);
  EXPECT_NE(std::string::npos, eml.find("String8 subject"));
  EXPECT_NE(std::string::npos, eml.find("Plain body text."));
  Loaded r = Load("plain_fallback", true);
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_NE(std::string::npos, r.body.find("String8 subject"));
  EXPECT_NE(std::string::npos, r.body.find("Plain body text."));
}

// MSG files of an independent writer (npm @tutao/oxmsg, which stores the
// sender's address as PR_SENDER_EMAIL_ADDRESS only): the header block shows
// the sender with the address and names each attachment with its size, as
// olefile reads them (sizes below 1 KiB in bytes, else in KiB rounded up).
TEST(MsgWriters, OxmsgFilesShowTheSenderAddressAndNameTheirAttachments) {
  const char* dir = std::getenv("VK_PST_FIXTURES");
  const char* judge = std::getenv("VK_MSG_JUDGE");
  const char* py = std::getenv("VK_PYTHON");
  if (!dir || !judge || !py) GTEST_SKIP() << "VK_PST_FIXTURES, VK_MSG_JUDGE or VK_PYTHON not set";
  const struct {
    // kind is the body the loader is expected to pick by itself, as these loads don't ask for
    // text.
    const char* file;
    int32_t kind;
  } cases[] = {{"oxmsg_text.msg", kBodyText}, {"oxmsg_html.msg", kBodyHtml}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(dir) + "/" + c.file;
    const std::string json = vk_scratch::ProcessDir() + "/" + c.file + ".json";
    ASSERT_EQ(0, std::system((std::string(py) + " " + judge + " '" + path + "' > '" + json + "'").c_str()));
    const std::string text = Slurp(json);
    std::remove(json.c_str());
    rapidjson::Document olefile;
    olefile.Parse(text.c_str());
    ASSERT_FALSE(olefile.HasParseError()) << text;
    // The row the header block should show, built from the judge's JSON and not from the loader:
    // one sized name per attachment, joined by "; ".
    std::string row;
    for (const auto& a : olefile["attachments"].GetArray()) {
      if (!row.empty()) row += "; ";
      row += psttest::SizedName(a["name"].GetString(), static_cast<size_t>(a["size"].GetInt64()));
    }
    // Fixes how many attachments the judge must report, two for the text file and one for the HTML
    // file. Without this, a judge that found none would leave row empty and weaken the searches
    // below.
    ASSERT_EQ(c.kind == kBodyText ? 2u : 1u, olefile["attachments"].Size());
    const std::string sender = olefile["sender"].GetString(), address = olefile["address"].GetString();
    // With an empty address the expected text would degrade to "<>", so the address is required
    // before it is used in a search string.
    ASSERT_FALSE(address.empty());
    PstBlock block;
    block.tempFileMode = 0;
    int32_t format = kPstFormatMsg, index = 0, kind = kBodyNone;
    ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMessage(path.c_str(), &block, &format, &index, &kind, 0, -1, nullptr));
    EXPECT_EQ(c.kind, kind);
    const std::string body(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
    if (kind == kBodyText) {
      EXPECT_NE(std::string::npos, body.find("From:      \t" + sender + " <" + address + ">\r\n")) << body;
      // Ending the search text with two line breaks shows that Attachments is the last header row
      // and that a blank line parts it from the body.
      EXPECT_NE(std::string::npos, body.find("Attachments:\t" + row + "\r\n\r\n")) << body;
    } else {
      // In HTML the name is escaped and the angle brackets around the address are entities; raw
      // ones would be parsed as a tag and the address would vanish from view.
      EXPECT_NE(std::string::npos, body.find(pstmsg::Html_Escape(sender) + " &lt;" + address + "&gt;</span>")) << body;
      EXPECT_NE(std::string::npos, body.find(">Attachments:</span></b></td><td")) << body;
      EXPECT_NE(std::string::npos, body.find(">" + pstmsg::Html_Escape(row) + "</span></td></tr>")) << body;
    }
    EXPECT_EQ(static_cast<int32_t>(olefile["attachments"].Size()), block.attachmentCount);
  }
}

TEST_F(MsgFiles, HtmlTakenFromCompressedRtfWinsAndCarriesTheHeaderTable) {
  Loaded r = Load("html_rtf");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kPstFormatMsg, r.format);
  EXPECT_EQ(kBodyHtml, r.kind);
  EXPECT_NE(std::string::npos, r.body.find("Hello from RTF HTML"));
  EXPECT_EQ(std::string::npos, r.body.find("WRONG"));
  // Position 0 means that nothing, not even a byte-order mark, stands before the tag, unlike the
  // plain-text body, which starts with one.
  EXPECT_EQ(0u, r.body.find("<html>")) << "an HTML body that starts with <html> is not wrapped again";
  EXPECT_EQ(std::string::npos, r.body.find("<html><html>"));
  EXPECT_NE(std::string::npos, r.body.find("Sender Name &lt;sender@example.com&gt;</span>"));
  EXPECT_NE(std::string::npos, r.body.find("Wed Jan 01, 2020 01:00 AM"));
  EXPECT_NE(std::string::npos, r.body.find(">High</span>"));
  EXPECT_NE(std::string::npos, r.body.find(">Cc Person</span>"));
  // The header table has to come after the opening body tag, so that it is part of the displayed
  // page.
  EXPECT_LT(r.body.find("<body>"), r.body.find("<table"));
}

TEST_F(MsgFiles, PlainBodiesSmtpFallbackAndAddressesWithoutAt) {
  Loaded r = Load("plain_fallback");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyText, r.kind);
  // Compared as a whole, so the order of the rows, the tabs, the CRLF line ends and the UTF-8
  // byte-order mark are all fixed here. A row without a value, such as Cc or Importance, is left
  // out rather than shown empty.
  EXPECT_EQ(std::string("\xEF\xBB\xBF") + "From:      \tPlain Sender <repr@example.com>\r\nTo:        \tReader\r\n"
                                          "Subject:   \tString8 subject\r\n\r\nPlain body text.",
            r.body);
  r = Load("no_at");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_NE(std::string::npos, r.body.find("From:      \tWho\r\n")) << "an address without @ is not shown";
  r = Load("unknown_compression");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyText, r.kind) << "an unknown compression falls back to the plain body";
  EXPECT_NE(std::string::npos, r.body.find("Fallback plain."));
  EXPECT_EQ(std::string::npos, r.body.find("not read"));
  EXPECT_EQ(VK_ERR_FORMAT, Load("nothing").status);
  // No fixture has this name, so the open itself fails; that is reported differently from a file
  // that opens but holds no usable message.
  EXPECT_EQ(VK_ERR_FILE_OPEN, Load("missing").status);
  // Asking for text is strict: an HTML body is not converted or returned in its place, the load
  // fails instead.
  Loaded t = Load("html_only", true);
  ASSERT_EQ(VK_ERR_FORMAT, t.status) << "text asked of a message without plain body";
}

TEST_F(MsgFiles, BitmapReplacesThePlaceholderAndPicturesGoIntoTheHtml) {
  Loaded r = Load("rtf_bmp");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyRtf, r.kind);
  EXPECT_EQ(1, r.attachments);
  EXPECT_EQ(1, r.deferred);
  // The goal sizes are in twips, 1440 to the inch. At 96 pixels per inch a pixel is 15 twips, so a
  // bitmap of 16 by 8 gives 240 and 120.
  EXPECT_NE(std::string::npos, r.body.find("{\\pict\\dibitmap0\\picw16\\pich8\\picwgoal240\\pichgoal120 "));
  EXPECT_EQ(std::string::npos, r.body.find("objattph"));
  EXPECT_NE(std::string::npos, r.body.find("Subject:"));
  // The embedded object has no file name: the RTF header row names it by its
  // display name, without a size (it has no data stream).
  EXPECT_NE(std::string::npos, r.body.find("Attachments:\\tab }{\\rtlch\\fcs1 \\af37 \\ltrch\\fcs0 \\cf0 Bitmap Image\\insrsid"))
      << r.body.substr(0, 2000);
  r = Load("html_pictures");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyHtml, r.kind);
  EXPECT_EQ(2, r.attachments);
  // The src that named the content id now holds the picture itself. Twelve base64 characters with
  // one pad stand for 8 bytes, the size the attachment walk reports for pic.png.
  EXPECT_NE(std::string::npos, r.body.find("<img src=\"data:image;base64,UE5HQllURVM=\">"));
  EXPECT_NE(std::string::npos, r.body.find("<a href=\"cid:img1@x\">")) << "links stay";
}

// The BMP that replaced the placeholder is a picture when LibreOffice
// converts the RTF body to PDF (pdfimages lists it), beside the body's words.
TEST_F(MsgFiles, LibreOfficeShowsTheBitmapOfTheRtfBody) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdfimages >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "soffice or pdfimages missing";
  Loaded r = Load("rtf_bmp");
  ASSERT_EQ(VK_SUCCESS, r.status);
  ASSERT_EQ(kBodyRtf, r.kind);
  char tmpl[] = "/tmp/vk_msgbmp_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  // The destructor removes the directory on each way out, including the early return that a
  // failing ASSERT makes.
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } cleanup{dir};
  std::ofstream(dir + "/body.rtf", std::ios::binary) << r.body;
  // The profile lies inside the temporary directory, so the conversion neither uses nor disturbs
  // the user's own LibreOffice settings. The steps are chained with &&, so a failure in one stops
  // the rest and shows in the status.
  ASSERT_EQ(0, std::system(("cd '" + dir + "' && soffice --headless -env:UserInstallation=file://" + dir +
                            "/profile --convert-to pdf body.rtf >/dev/null 2>&1 && pdfimages -list body.pdf > images.txt"
                            " && pdftotext body.pdf body.txt")
                               .c_str()));
  std::istringstream list(Slurp(dir + "/images.txt"));
  std::string line;
  int images = 0;
  while (std::getline(list, line))
    if (line.find(" image ") != std::string::npos) ++images;
  EXPECT_EQ(1, images) << Slurp(dir + "/images.txt");
  const std::string text = Slurp(dir + "/body.txt");
  EXPECT_NE(std::string::npos, text.find("Before"));
  EXPECT_NE(std::string::npos, text.find("After"));
}

// "cid:" + content id first (case-sensitive), else the file name.
TEST(MsgStreams, AttachmentLocatorFindsContentIdsThenNames) {
  // The id of the third tag is written with an upper-case prefix on purpose. Looking for "up@x"
  // searches for "cid:up@x", which is not in the text, and as the name "other" isn't there either,
  // that case ends with 2.
  const std::string body = "<img src=\"cid:a@b\"><img src=\"pic.png\"><img src=\"CID:up@x\">";
  const struct {
    const char* name;
    const char* cid;
    int result;
    const char* found;
  } cases[] = {{"pic.png", "a@b", 1, "cid:a@b"}, {"pic.png", "zz", 1, "pic.png"}, {"pic.png", "", 1, "pic.png"},
               {nullptr, "a@b", 1, "cid:a@b"},   {"other", "up@x", 2, ""},      {nullptr, nullptr, 2, ""}};
  for (const auto& c : cases) {
    pstmsg::HtmlAttachmentLocator l{&body};
    EXPECT_EQ(c.result, l.Locate(c.name, c.cid)) << (c.name ? c.name : "-");
    EXPECT_EQ(c.found, l.found);
    // The offset is that of the first match in the body: "cid:a@b" follows the 10 characters of
    // the opening img tag and is found at 10, "pic.png" at 29.
    if (c.result == 1) EXPECT_EQ(body.find(c.found), l.offset);
  }
  const std::string empty;
  pstmsg::HtmlAttachmentLocator none{&empty};
  EXPECT_EQ(2, none.Locate("pic.png", "a@b"));
}

// One attachment as the walk's callback received it. size is kept apart from data because a
// request for information gives a size without any bytes.
struct Got {
  std::string name, data;
  uint64_t size = 0;
  std::vector<std::pair<std::string, std::string>> props;
};

// The callback handed to the attachment walks; user is the vector to append to. It copies name,
// bytes and pairs, so the results don't depend on the walk's buffers afterwards. name, its data,
// the buffer's bytes and props may each be null, and then the field stays empty.
int Record(void* user, AccountedBuffer* data, PstText* name, PropertyList* props) {
  auto* out = static_cast<std::vector<Got>*>(user);
  Got g;
  if (name && name->data) g.name = reinterpret_cast<const char*>(name->data);
  g.size = data->Size();
  if (data->Bytes()) g.data.assign(reinterpret_cast<const char*>(data->Bytes()), data->Size());
  if (props) g.props = props->pairs;
  out->push_back(g);
  return 2;  // an MSG walk goes on after any positive answer
}

TEST_F(MsgFiles, AttachmentWalkGivesSizesPairsAndBytes) {
  std::vector<Got> got;
  // The first field chooses the attachment, -1 for all of them or a number counted from 1; the
  // second is 1 for information only and 0 for the bytes.
  AttachmentRequest info = {-1, 1, Record, &got};
  ASSERT_EQ(VK_SUCCESS, Load("html_pictures", true, &info).status);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("pic.png", got[0].name);
  EXPECT_EQ(8u, got[0].size);
  EXPECT_TRUE(got[0].data.empty()) << "no bytes read for the information";
  const std::vector<std::pair<std::string, std::string>> want = {{"Content-Disposition:", "inline"},
                                                                 {"Content-ID:", "img1@x"},
                                                                 {"MimeType", "image/png"},
                                                                 {"Hidden", "true"},
                                                                 {"MsgCreationTime", "1577840400"}};
  EXPECT_EQ(want, got[0].props);
  EXPECT_EQ("notes.txt", got[1].name);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Content-Disposition:", "attachment"},
                                                              {"Extension", ".txt"}}),
            got[1].props);
  got.clear();
  AttachmentRequest second = {2, 0, Record, &got};
  ASSERT_EQ(VK_SUCCESS, Load("html_pictures", true, &second).status);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("Some notes.", got[0].data);
  got.clear();
  // The message has two attachments. At this level a number past the end is no error: the walk
  // succeeds and simply never calls back. The plug-in's export turns the same case into an error
  // code.
  AttachmentRequest third = {3, 0, Record, &got};
  EXPECT_EQ(VK_SUCCESS, Load("html_pictures", true, &third).status);
  EXPECT_TRUE(got.empty());
}

TEST_F(MsgFiles, EmbeddedMessagesAreCopiedOutAsMsgImages) {
  std::vector<Got> got;
  AttachmentRequest req = {1, 0, Record, &got};
  ASSERT_EQ(VK_SUCCESS, Load("embedded", true, &req).status);
  ASSERT_EQ(1u, got.size());
  const std::string image = got[0].data;
  // A compound file starts with a header of 512 bytes, so an image no longer than that could hold
  // no content.
  ASSERT_GT(image.size(), 512u);
  const std::string path = dir_ + "/copied.msg";
  std::ofstream(path, std::ios::binary) << image;
  const auto ole = Olefile(path);
  // The layout checks are left out when olefile did not run, but the test goes on, because reading
  // the copy back with the loader needs no outside tool.
  if (!ole.empty()) {
    ASSERT_TRUE(ole.count("/__properties_version1.0"));
    const std::string props = ole.at("/__properties_version1.0");
    // The string is hex, two digits a byte: 32 bytes of header and a single 16-byte entry make 96
    // digits.
    EXPECT_EQ(2u * (32 + 16), props.size()) << "the 24-byte header became 32 bytes";
    // Digits 48 to 63 are bytes 24 to 31, the part that an embedded message's header lacks and a
    // top-level one has.
    EXPECT_EQ(std::string(16, '0'), props.substr(48, 16)) << "zeros at 24-31";
    EXPECT_TRUE(ole.count("/__nameid_version1.0/__substg1.0_00020102"));
    EXPECT_TRUE(ole.count("/__attach_version1.0_#00000000/__substg1.0_3701000D/__substg1.0_0037001F"));
  }
  PstBlock block;
  int32_t kind = kBodyNone;
  // The copy has to work as a message of its own, so it is read from memory with no link to the
  // file it came from.
  ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                                                  &block, &kind, 1, nullptr));
  const std::string body(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  EXPECT_NE(std::string::npos, body.find("Subject:   \tInner subject\r\n"));
  EXPECT_NE(std::string::npos, body.find("Importance:\tLow\r\n"));
  EXPECT_NE(std::string::npos, body.find("Inner body."));
  if (std::system("command -v msgconvert >/dev/null 2>&1") == 0) {
    ASSERT_EQ(0, std::system(("cd '" + dir_ + "' && msgconvert --outfile '" + dir_ + "/copied.eml' '" + path +
                              "' >/dev/null 2>&1").c_str()));
    EXPECT_NE(std::string::npos, Slurp(dir_ + "/copied.eml").find("Inner subject"));
  }
}

// Loads of one MSG file from several threads share nothing: bodies, the
// attachment walk and the embedded copies (run under ThreadSanitizer too).
TEST_F(MsgFiles, ConcurrentLoadsOfOneFileShareNothing) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ok, t] {
      for (int i = 0; i < 10; ++i) {
        // Neighbouring threads start on different fixtures and switch at every step, so both the
        // same file and different files are likely to be open at the same moment.
        const char* name = (t + i) % 2 ? "embedded" : "html_pictures";
        std::vector<Got> got;
        AttachmentRequest req = {1, 0, Record, &got};
        Loaded body = Load(name, false), walk = Load(name, true, &req);
        // The threads only add up good rounds, and the expectation is made once after the joins: 4
        // threads of 10 rounds give 40. A round counts if both loads succeed and the walk
        // delivered exactly one attachment.
        ok += body.status == VK_SUCCESS && walk.status == VK_SUCCESS && got.size() == 1;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(40, ok.load());
}

// A host whose first open of a file reports a sharing violation (the kernel's
// last error after a write open of the running test program, which the
// system refuses as busy) or another failure; every open is recorded.
struct OpenLog {
  // The permission mode of each open, in call order. The length also tells BusyOnce whether it is
  // in the first call, so the log has to be reset before the next load.
  std::vector<int> modes;
  bool busyFirst = true;
  // The error seen right after the busy open; the test reads it to find out whether this system
  // refuses such an open at all.
  int firstError = 0;
};
// How BusyOnce reaches the log, since it makes no use of its user argument. It must be set before
// the hook is installed and the load must run on the same thread, because another thread would see
// null here.
thread_local OpenLog* t_openLog = nullptr;

// Replaces the host's open function. The first call after a reset fails with a last error produced
// by a real failing open, and later calls go through to the ordinary open.
VKRHANDLE BusyOnce(const char* path, int flags, int mode, void*) {
  OpenLog& log = *t_openLog;
  log.modes.push_back(mode);
  if (log.modes.size() == 1) {
    if (log.busyFirst) {
      VKRHANDLE self = V_RedirectedTempFileOpenA("/proc/self/exe", O_WRONLY, 0);
      // Read straight after the open, before another call can change the thread's last error.
      log.firstError = GetLastError();
      if (self != VK_INVALID_RHANDLE) V_RedirectedClose(self);
    } else {
      // Opening a path that doesn't exist leaves a last error other than a sharing violation,
      // which is what the second half of the test needs.
      V_RedirectedTempFileOpenA("/nonexistent/vk_msg_open", O_RDONLY, 0);
    }
    return VK_INVALID_RHANDLE;
  }
  return V_RedirectedTempFileOpenA(path, flags, mode);
}

TEST_F(MsgFiles, OpenByNameTriesOnceMoreAfterASharingViolation) {
  OpenLog log;
  t_openLog = &log;
  VK_REDIRECT_TABLE table = {};
  table.uStructSize = VK_REDIRECT_TABLE_SIZE;
  table.pfnOpen = BusyOnce;
  ASSERT_EQ(VK_SUCCESS, V_SetRedirectFunctions(&table, 0, 0));
  Loaded r = Load("plain_fallback", true);
  // Copied out before the reset below, which clears the log for the second load.
  const std::vector<int> busyModes = log.modes;
  const int busyError = log.firstError;
  log = OpenLog{};
  log.busyFirst = false;
  Loaded missing = Load("plain_fallback", true);
  const std::vector<int> missingModes = log.modes;
  ASSERT_EQ(VK_SUCCESS, V_SetRedirectFunctions(&table, 0, 0));  // the kernel's own files again
  t_openLog = nullptr;
  // The skip comes after the hook has been taken out and the log pointer cleared, so leaving here
  // can't affect tests that run later.
  if (busyError != VK_ERR_SHARING_VIOLATION) GTEST_SKIP() << "this system lets a running program be opened for writing";
  // The second attempt is not a plain repeat: the first open uses mode 0400, the one after the
  // sharing violation 0600.
  EXPECT_EQ((std::vector<int>{0400, 0600}), busyModes);
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_NE(std::string::npos, r.body.find("Plain body text."));
  EXPECT_EQ((std::vector<int>{0400}), missingModes) << "other failures are not tried again";
  // With one open tried and failed, the load reports the open failure although the file exists and
  // can be read.
  EXPECT_EQ(VK_ERR_FILE_OPEN, missing.status);
  EXPECT_EQ(-1, pstmsg::File_OpenForReading(nullptr));
}

TEST(MsgStreams, HandlesCloseByTheirOpenKind) {
  char tmpl[] = "/tmp/vk_msgfh_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  int64_t redirected = V_RedirectedOpenA(tmpl, 0, 0400);
  ASSERT_NE(-1, redirected);
  // FileHandle_Close sets the variable to -1, so the old value is kept aside to ask afterwards
  // whether that handle is still open.
  const int64_t redirectedCopy = redirected;
  FileHandle_Close(0, &redirected);
  EXPECT_EQ(-1, redirected);
  // Closing a second time must fail, which shows that the first call really closed the handle and
  // didn't just forget it.
  EXPECT_LT(V_RedirectedClose(static_cast<VKRHANDLE>(redirectedCopy)), 0) << "kind 0 closed it";
  int64_t os = V_OsCreat(tmpl, O_RDONLY);
  ASSERT_GE(os, 0);
  const int64_t osCopy = os;
  FileHandle_Close(3, &os);
  EXPECT_EQ(-1, os);
  // fcntl with F_GETFD fails on a descriptor that isn't open. Nothing is opened between the close
  // and this call, so the number can't have been reused.
  EXPECT_EQ(-1, fcntl(static_cast<int>(osCopy), F_GETFD)) << "kind 3 closes the descriptor";
  // A kind this call does not own: the holder lets go, the handle stays open.
  int64_t other = V_RedirectedOpenA(tmpl, 0, 0400);
  const int64_t otherCopy = other;
  FileHandle_Close(9, &other);
  EXPECT_EQ(-1, other);
  // This close is the proof that the handle survived, and it also releases it.
  EXPECT_GE(V_RedirectedClose(static_cast<VKRHANDLE>(otherCopy)), 0) << "still open";
  // A holder that is already empty, and a null pointer to a holder, must both be accepted without
  // effect.
  int64_t none = -1;
  FileHandle_Close(0, &none);
  EXPECT_EQ(-1, none);
  FileHandle_Close(0, nullptr);
  unlink(tmpl);
}

TEST(MsgStreams, HostileImagesGiveAStatus) {
  char tmpl[] = "/tmp/vk_msgbad_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  // Storages nested far deeper than the copy goes.
  std::string deep = "/__attach_version1.0_#00000000/__substg1.0_3701000D/";
  // Adds 80 nested storages below the attachment's object storage, with a single one-byte stream
  // at the bottom.
  for (int i = 0; i < 80; ++i) deep += "s" + std::to_string(i) + "/";
  Streams s = {{"/__substg1.0_1000001F", U16("x")}, {"/__substg1.0_0E04001F", U16("r")}, {deep + "leaf", "x"}};
  ASSERT_TRUE(WriteMsg(dir + "/deep.msg", s));
  PstBlock block;
  int32_t format = kPstFormatMsg, index = 0, kind = kBodyNone;
  std::vector<Got> got;
  AttachmentRequest req = {-1, 0, Record, &got};
  // Information alone would not copy the object, so the request asks for the bytes. The message
  // itself has a readable plain body, yet the failed copy decides the status of the whole load.
  EXPECT_EQ(VK_ERR_FORMAT, pstmsg::LoadMessage((dir + "/deep.msg").c_str(), &block, &format, &index, &kind, 1, -1, &req));
  const std::string bytes = Slurp(dir + "/deep.msg");
  // Prefixes of a valid file: 1 byte in place of 0, then 8 bytes, then 600, which is the 512-byte
  // header and 88 bytes more, and last one half of the file.
  for (size_t cut : {size_t(0), size_t(8), size_t(600), bytes.size() / 2}) {
    PstBlock b;
    int32_t k = kBodyNone;
    const int st = pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), cut ? cut : 1, &b, &k, 0,
                                             nullptr);
    // The exact code may differ from cut to cut; what is required is that the call returns with a
    // status no greater than 1.
    EXPECT_LE(st, 1) << cut;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// Directory entries of the fixtures bent into cycles (a storage's child or
// sibling naming itself or the root), names longer than the 64 bytes an entry
// has, and stream sizes far beyond the file: every load and walk gives a
// status, never a crash or a hang.
TEST_F(MsgFiles, BentDirectoriesGiveAStatus) {
  int loads = 0;
  for (const char* name : {"embedded", "html_pictures", "rtf_bmp"}) {
    const std::string bytes = Slurp(Path(name));
    ASSERT_GT(bytes.size(), 1024u);
    uint32_t first;
    memcpy(&first, bytes.data() + 48, 4);
    // The header's field at offset 48 gives the number of the first directory sector. Sectors are
    // 512 bytes and are counted after the 512-byte header, so sector 0 starts at 512 and sector 3
    // at 2048.
    const size_t dir = 512 * (static_cast<size_t>(first) + 1);
    // A directory entry has 128 bytes, so the four entries tried here are those of the first
    // directory sector; the second condition keeps the patches inside the file.
    for (size_t e = 0; e < 4 && dir + 128 * (e + 1) <= bytes.size(); ++e) {
      const size_t at = dir + 128 * e;
      struct Bend {
        size_t offset, width;
        uint32_t value;
      };
      // Offsets within an entry: 64 is the length of the name in bytes, 68 and 72 the left and
      // right sibling, 76 the child and 120 the stream size. Entry 0 is the root, so a value of 0
      // points back to the top of the tree.
      const Bend bends[] = {{76, 4, static_cast<uint32_t>(e)}, {68, 4, static_cast<uint32_t>(e)},
                            {72, 4, 0}, {76, 4, 0}, {64, 2, 255}, {120, 4, 0x7FFFFFF0}};
      for (const Bend& b : bends) {
        std::string bent = bytes;
        // Copies the low bytes of value, which on a little-endian machine also suits the two-byte
        // name length. Each bend starts from an unchanged copy, so there is one damaged field at a
        // time.
        memcpy(&bent[at + b.offset], &b.value, b.width);
        for (int mode = 0; mode < 2; ++mode) {
          PstBlock block;
          int32_t kind = kBodyNone;
          std::vector<Got> got;
          // mode serves twice: 0 loads the message without a request, 1 passes one that asks for
          // information on all attachments.
          AttachmentRequest req = {-1, mode, Record, &got};
          const int st = pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(bent.data()), bent.size(), &block,
                                                   &kind, 1, mode ? &req : nullptr);
          EXPECT_LE(st, 1) << name << " entry " << e << " offset " << b.offset;
          ++loads;
        }
      }
    }
  }
  // 3 files, 4 entries, 6 bends and 2 modes make 144 loads. The count guards against the bounds
  // check in the loop quietly leaving entries out.
  EXPECT_EQ(3 * 4 * 6 * 2, loads);
}

// A store message written as MSG: storages and headers of the layout, the
// named-property streams recomputed from the store's map, and the file read
// back by olefile, msgconvert and our own reader.
TEST(MsgWriter, StoreMessageBecomesAnMsgFile) {
  const auto& fx = psttest::GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  setenv("TZ", "UTC", 1);
  tzset();
  pst::PstStore store;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_Open(store, (fx.dir + "/unicode_plain.pst").c_str()));
  pst::FolderRecord* folder = nullptr;
  int folders = 0, count = 0;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetFolderCount(store, &folders));
  // Stops at the first folder that has messages; folder and count then belong to it, and the
  // messages below are taken from it.
  for (int i = 0; i < folders && count == 0; ++i) {
    ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetFolder(store, i, &folder));
    ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetMessageCount(store, *folder, &count));
  }
  pst::MessageObject* m = nullptr;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetMessage(store, *folder, 0, &m));
  std::string image;
  ASSERT_EQ(VK_SUCCESS, pstmsg::Msg_WriteFile(store, image, m));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pstmsg::Msg_WriteFile(store, image, nullptr));
  // Written again into the same string after the refused call, so the image examined below comes
  // from a repeated write.
  ASSERT_EQ(VK_SUCCESS, pstmsg::Msg_WriteFile(store, image, m));
  // The mapping of the store's one named property, recomputed here.
  pst::NameIdMap* names = nullptr;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetNameIdMap(store, &names));
  pst::NamedProperty np;
  ASSERT_EQ(VK_SUCCESS, pst::NameIdMap_Lookup(*names, store, 0x8000, &np));
  static const uint8_t kMapi[16] = {0x28, 0x03, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  static const uint8_t kPublic[16] = {0x29, 0x03, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // Indexes 1 and 2 stand for two property sets that need no stored GUID, and 3 is the first slot
  // of the GUID stream. That is why the stream's content is compared further down only when the
  // index is 3.
  const uint32_t guidIndex = memcmp(np.guid, kMapi, 16) == 0 ? 1 : memcmp(np.guid, kPublic, 16) == 0 ? 2 : 3;
  // The low bit tells names given as strings from numeric ones: index 3 gives 6 for a number and 7
  // for a string.
  const uint32_t gk = guidIndex << 1 | (np.isString ? 1 : 0);
  uint32_t hash = np.number;
  if (np.isString) {
    std::string u16;
    for (char c : np.name) {
      u16 += c;
      u16 += '\0';
    }
    // A string name is hashed with the checksum of compressed RTF, over its UTF-16LE bytes without
    // a terminator; a numeric name is its own hash.
    hash = pstmsg::CompressedRtf_Crc(reinterpret_cast<const uint8_t*>(u16.data()), u16.size());
  }
  char bucketName[64];
  // The entry goes into one of 31 bucket streams, named from 1000 up in hex. A hash of 100 with gk
  // 6 gives 98, and 98 mod 31 is 5, so the stream would be __substg1.0_10050102.
  snprintf(bucketName, sizeof bucketName, "/__nameid_version1.0/__substg1.0_10%02X0102", (hash ^ gk) % 31);
  const std::string wantBucket = Hex(Le(hash, 4) + Le(gk, 2) + Le(0, 2));
  pst::FolderRecord* plainFolder = folder;
  pst::MessageObject* second = nullptr;
  std::string unnamed;
  // The second message of the folder has no named properties and supplies the opposite case for
  // the checks near the end.
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetMessage(store, *plainFolder, 1, &second));
  ASSERT_EQ(VK_SUCCESS, pstmsg::Msg_WriteFile(store, unnamed, second));
  pst::PstStore_Close(store);
  char tmpl[] = "/tmp/vk_msgw_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl, path = dir + "/written.msg";
  std::ofstream(path, std::ios::binary) << image;
  const auto ole = Olefile(path);
  if (ole.empty()) GTEST_SKIP() << "python3-olefile did not run";
  for (const char* p : {"/__recip_version1.0_#00000000/__properties_version1.0",
                        "/__recip_version1.0_#00000002/__properties_version1.0",
                        "/__attach_version1.0_#00000004/__properties_version1.0",
                        "/__attach_version1.0_#00000002/__substg1.0_3701000D/__properties_version1.0",
                        "/__substg1.0_0037001F", "/__nameid_version1.0/__substg1.0_00030102"})
    EXPECT_TRUE(ole.count(p)) << p;
  // The recipients are numbered 0 to 2, in line with the count of 3 that the top-level header must
  // show.
  EXPECT_FALSE(ole.count("/__recip_version1.0_#00000003/__properties_version1.0"));
  const std::string top = ole.at("/__properties_version1.0");
  // 8 zero bytes, then 3, 5, 3, 5; the store-support mask is the first entry.
  EXPECT_EQ("0000000000000000" "03000000" "05000000" "03000000" "05000000" "0000000000000000", top.substr(0, 64));
  // The 32-byte header takes 64 hex digits, so the first entry starts at 64. Its tag is stored
  // little-endian: the bytes 03 00 0D 34 are tag 0x340D0003.
  EXPECT_EQ("03000d34", top.substr(64, 8));
  const std::string inner = ole.at("/__attach_version1.0_#00000002/__substg1.0_3701000D/__properties_version1.0");
  // An embedded message's header has 24 bytes, so its first entry starts at digit 48 rather than
  // 64.
  EXPECT_NE("03000d34", inner.substr(48, 8)) << "only the first object carries the mask";
  EXPECT_EQ(std::string::npos, ole.at("/__substg1.0_0037001F").find("0100")) << "the subject's prefix is gone";
  // One named property (number 0x8000 of the store): entry {value, GUID index << 1 | kind, index 0}.
  const std::string entries = ole.at("/__nameid_version1.0/__substg1.0_00030102");
  // Sixteen digits are 8 bytes, exactly one entry: 4 bytes of value, 2 of GUID index and kind, and
  // 2 of property index, which is why the checks below look at digits 8 and 12.
  EXPECT_EQ(16u, entries.size());
  EXPECT_EQ("0000", entries.substr(12, 4)) << "property index 0";
  EXPECT_EQ(Hex(Le(gk, 2)), entries.substr(8, 4));
  ASSERT_TRUE(ole.count(bucketName)) << bucketName;
  EXPECT_EQ(wantBucket, ole.at(bucketName));
  if (guidIndex == 3) {
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(np.guid), 16)),
              ole.at("/__nameid_version1.0/__substg1.0_00020102"));
  }
  // A message without named properties writes no mapping stream, and is whole.
  const std::string unnamedPath = dir + "/unnamed.msg";
  std::ofstream(unnamedPath, std::ios::binary) << unnamed;
  const auto plainOle = Olefile(unnamedPath);
  ASSERT_FALSE(plainOle.empty());
  for (const auto& e : plainOle) EXPECT_NE(0u, e.first.find("/__nameid_version1.0/")) << e.first;
  pstmsg::MessageView v;
  PstBlock block;
  block.tempFileMode = 0;
  int32_t kind = kBodyNone;
  // The round trip ends in our own loader, which should prefer the HTML body and show subject and
  // sender from the written properties.
  ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                                                  &block, &kind, 0, nullptr));
  const std::string body(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  EXPECT_EQ(kBodyHtml, kind);
  EXPECT_NE(std::string::npos, body.find("Hello <b>one</b>"));
  EXPECT_NE(std::string::npos, body.find(">Message 1</span>"));
  EXPECT_NE(std::string::npos, body.find(">Alice</span>"));
  if (std::system("command -v msgconvert >/dev/null 2>&1") == 0) {
    ASSERT_EQ(0, std::system(("cd '" + dir + "' && msgconvert --outfile '" + dir + "/w.eml' '" + path +
                              "' >/dev/null 2>&1").c_str()));
    const std::string eml = Slurp(dir + "/w.eml");
    EXPECT_NE(std::string::npos, eml.find("Message 1"));
    EXPECT_NE(std::string::npos, eml.find("notes.txt"));
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace pst_msg_test

namespace pst_msg_test {

// The first folder of a store that holds messages.
pst::FolderRecord* FirstFolderWithMessages(pst::PstStore& store) {
  int folders = 0, count = 0;
  if (pst::PstStore_GetFolderCount(store, &folders) != VK_SUCCESS) return nullptr;
  for (int i = 0; i < folders; ++i) {
    pst::FolderRecord* f = nullptr;
    // A folder that can't be fetched ends the search with null, whereas one whose message count
    // can't be read is just passed over.
    if (pst::PstStore_GetFolder(store, i, &f) != VK_SUCCESS) return nullptr;
    if (pst::PstStore_GetMessageCount(store, *f, &count) == VK_SUCCESS && count > 0) return f;
  }
  return nullptr;
}

// OLE-object attachments of a store (pffexport gives the same bytes): a mail
// object hands out its CONTENTS, other objects their own bytes; written as
// MSG, an object's compound file becomes the attachment's object storage.
// Multi-valued strings: eleven values as streams, and the hostile counts.
TEST(MsgWriter, OleObjectsAndMultiValuedStrings) {
  const auto& fx = psttest::GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  pst::PstStore store;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_Open(store, (fx.dir + "/objects.pst").c_str()));
  pst::FolderRecord* folder = FirstFolderWithMessages(store);
  ASSERT_NE(nullptr, folder);
  pst::MessageObject* m = nullptr;
  ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetMessage(store, *folder, 0, &m));
  // The attachment count and array of the message are used directly below, so they have to be
  // loaded first.
  ASSERT_EQ(VK_SUCCESS, pst::Message_LoadAttachments(*m, store));
  ASSERT_EQ(3, m->attachmentCount);
  const std::string mailContents = Slurp(fx.dir + "/objects.bin");
  const std::string want[] = {mailContents, Slurp(fx.dir + "/plain.obj"), "not a compound file"};
  ASSERT_EQ(5000u, want[0].size());
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::string out;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Attachment_EmbeddedToMsg(store, m->attachments[k], out));
    EXPECT_EQ(want[k].size(), out.size());
    // Compared through a bool so that a mismatch doesn't print thousands of binary bytes; the size
    // check above gives the first hint instead.
    EXPECT_TRUE(want[k] == out);
  }
  std::string image, failed;
  ASSERT_EQ(VK_SUCCESS, pstmsg::Msg_WriteFile(store, image, m));
  for (int k = 1; k <= 2; ++k) {
    pst::MessageObject* hostile = nullptr;
    // Messages 1 and 2 carry the bad multi-valued properties. They are written into a separate
    // string, so image keeps the good message for the checks after the store is closed.
    ASSERT_EQ(VK_SUCCESS, pst::PstStore_GetMessage(store, *folder, k, &hostile));
    // A count of 2^30 in 12 bytes, and offsets that run backwards.
    EXPECT_EQ(VK_ERR_PST_BAD_MULTIVALUE, pstmsg::Msg_WriteFile(store, failed, hostile)) << k;
  }
  pst::PstStore_Close(store);
  char tmpl[] = "/tmp/vk_msgo_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl, path = dir + "/objects.msg";
  std::ofstream(path, std::ios::binary) << image;
  const auto ole = Olefile(path);
  // The streams are in memory by now, so the directory can go before the checks, and neither a
  // skip nor a failed ASSERT leaves it behind.
  std::system(("rm -rf '" + dir + "'").c_str());
  if (ole.empty()) GTEST_SKIP() << "python3-olefile did not run";
  const std::string obj = "/__attach_version1.0_#00000000/__substg1.0_3701000D/";
  ASSERT_TRUE(ole.count(obj + "CONTENTS"));
  EXPECT_EQ(Hex(mailContents), ole.at(obj + "CONTENTS"));
  // At 4096 bytes a stream reaches the usual cutoff of the format and lies in ordinary sectors
  // rather than in the mini stream.
  EXPECT_EQ(Hex(std::string(4096, 'M')), ole.at(obj + "MailStream"));
  EXPECT_TRUE(ole.count("/__attach_version1.0_#00000001/__substg1.0_3701000D/CONTENTS"));
  EXPECT_FALSE(ole.count("/__attach_version1.0_#00000002/__substg1.0_3701000D/CONTENTS"));
  // The attachment's PT_OBJECT entry: size FFFFFFFF and 4 for an OLE object.
  const std::string aps = ole.at("/__attach_version1.0_#00000000/__properties_version1.0");
  EXPECT_NE(std::string::npos, aps.find(Hex(Le(0x3701000D, 4) + Le(6, 4) + Le(0xFFFFFFFF, 4) + Le(4, 4))));
  std::string lengths;
  for (int k = 0; k < 11; ++k) {
    const std::string v = "v" + std::to_string(k);
    const std::string name = "/__substg1.0_6F01101F-" + std::string(k < 10 ? "0000000" : "000000") + std::to_string(k);
    ASSERT_TRUE(ole.count(name)) << name;
    EXPECT_EQ(Hex(U16(v)), ole.at(name));
    // The base stream lists the byte length of each value with its terminator in 4 bytes: 6 for v0
    // to v9 and 8 for v10. Eleven such lengths make 44 bytes, the size that the property entry
    // must state.
    lengths += Le(U16(v).size(), 4);
  }
  EXPECT_EQ(Hex(lengths), ole.at("/__substg1.0_6F01101F"));
  const std::string top = ole.at("/__properties_version1.0");
  EXPECT_NE(std::string::npos, top.find(Hex(Le(0x6F01101F, 4) + Le(6, 4) + Le(44, 8))));
  // A NaN double has no entry, another double its value; PT_STRING8 sizes
  // count one zero byte, PT_UNICODE ones two.
  EXPECT_EQ(std::string::npos, top.find(Hex(Le(0x6F020005, 4))));
  double d = 2.5;
  uint64_t bits;
  memcpy(&bits, &d, 8);
  EXPECT_NE(std::string::npos, top.find(Hex(Le(0x6F030005, 4) + Le(6, 4) + Le(bits, 8))));
  // "eight" has 5 letters and the entry says 6, counting a terminator that the stream itself does
  // not contain, as the next check shows.
  EXPECT_NE(std::string::npos, top.find(Hex(Le(0x6F04001E, 4) + Le(6, 4) + Le(6, 8))));
  EXPECT_EQ(Hex("eight"), ole.at("/__substg1.0_6F04001E"));
  // Seven letters of two bytes and a two-byte terminator give 16.
  EXPECT_NE(std::string::npos, top.find(Hex(Le(0x0037001F, 4) + Le(6, 4) + Le(2 * 7 + 2, 8)))) << "\"Objects\"";
}

// The embedded message of a store message, extracted as MSG, read by
// msgconvert (through Python's email parser) as pffexport exports the item.
TEST(MsgWriter, ExtractedEmbeddedMessageReadsAsPffexportExportsIt) {
  const auto& fx = psttest::GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  if (std::system("command -v msgconvert >/dev/null 2>&1 && command -v pffexport >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "msgconvert or pffexport missing";
  char tmpl[] = "/tmp/vk_msge_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } cleanup{dir};
  std::vector<Got> got;
  // Asks for the bytes of attachment 3 of the store's message, which is an embedded message and
  // therefore arrives as a complete MSG image.
  AttachmentRequest req = {3, 0, Record, &got};
  PstBlock block;
  int32_t format = kPstFormatStore, index = 0, kind = kBodyNone;
  ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMessage((fx.dir + "/unicode_plain.pst").c_str(), &block, &format, &index, &kind,
                                            1, -1, &req));
  ASSERT_EQ(1u, got.size());
  std::ofstream(dir + "/inner.msg", std::ios::binary) << got[0].data;
  ASSERT_EQ(0, std::system(("cd '" + dir + "' && msgconvert --outfile inner.eml inner.msg >/dev/null 2>&1 && "
                            "pffexport -q -m items -t '" + dir + "/x' '" + fx.dir + "/unicode_plain.pst' >/dev/null 2>&1")
                               .c_str()));
  const std::string item = dir + "/x.export/Top of Personal Folders/Inbox/Message00001/Attachments/"
                                 "Attachment00003/Message00001/";
  // Writes the subject, the sender and the first text/plain part on successive lines, so the
  // subject is expected at the very start of the reading.
  const std::string cmd =
      "/usr/bin/python3 -c \"import email,email.policy,sys\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
      "b=[p.get_content() for p in m.walk() if p.get_content_type()=='text/plain']\n"
      "open(sys.argv[2],'w').write(str(m['Subject'])+'\\n'+str(m['From'])+'\\n'+(b[0] if b else ''))\n\" '" +
      dir + "/inner.eml' '" + dir + "/reading.txt'";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  const std::string reading = Slurp(dir + "/reading.txt");
  const std::string headers = Slurp(item + "OutlookHeaders.txt");
  // Returns the text after a label up to the end of its line, without the tabs that pad it. A
  // label that isn't there gives an empty string, which the assertion on the subject below would
  // catch.
  auto field = [&](const std::string& label) {
    const size_t at = headers.find(label);
    if (at == std::string::npos) return std::string();
    const size_t from = headers.find_first_not_of('\t', at + label.size());
    return headers.substr(from, headers.find('\n', from) - from);
  };
  const std::string subject = field("Subject:"), sender = field("Sender name:");
  ASSERT_FALSE(subject.empty());
  EXPECT_EQ(0u, reading.find(subject + "\n")) << reading;
  EXPECT_NE(std::string::npos, reading.find(sender));
  std::string body = Slurp(item + "Message.txt");
  // Drops the carriage returns of the exported text, so the comparison doesn't hinge on how the
  // two tools end their lines.
  for (size_t at; (at = body.find('\r')) != std::string::npos;) body.erase(at, 1);
  ASSERT_FALSE(body.empty());
  EXPECT_NE(std::string::npos, reading.find(body)) << reading;
}

}  // namespace pst_msg_test

namespace pst_msg_test {

// Each attachment extracted by number against the model, whose bytes (or
// object streams, or inner subject) msgconvert was found to give.
TEST_F(MsgFiles, ExtractedAttachmentsEqualTheModel) {
  int checked = 0;
  for (const auto& f : files_) {
    const rapidjson::Value& m = Model(f.first);
    if (!m.HasMember("attachments")) continue;
    SCOPED_TRACE(f.first);
    const rapidjson::Value& atts = m["attachments"];
    for (rapidjson::SizeType k = 0; k < atts.Size(); ++k) {
      std::vector<Got> got;
      // Model entries count from 0 and attachment numbers from 1, so the entry at k is requested
      // as k + 1.
      AttachmentRequest req = {static_cast<int32_t>(k + 1), 0, Record, &got};
      ASSERT_EQ(VK_SUCCESS, Load(f.first, true, &req).status);
      ASSERT_EQ(1u, got.size());
      const rapidjson::Value& a = atts[k];
      EXPECT_EQ(Member(a, "name"), got[0].name);
      // A model entry describes its attachment in one of three ways: the bytes in hex, the streams
      // of an object storage, or else the subject of an embedded message. Each needs its own way
      // of reading what was extracted.
      if (a.HasMember("data")) {
        EXPECT_EQ(Member(a, "data"), Hex(got[0].data));
      } else if (a.HasMember("storage")) {
        const std::string path = dir_ + "/object.ole";
        std::ofstream(path, std::ios::binary) << got[0].data;
        const auto ole = Olefile(path);
        if (ole.empty()) GTEST_SKIP() << "python3-olefile did not run";
        std::map<std::string, std::string> want;
        for (auto& s : a["storage"].GetObject()) want[s.name.GetString()] = s.value.GetString();
        // Whole maps are compared, so an extra or missing stream in the extracted object fails as
        // well as a changed byte.
        EXPECT_EQ(want, ole);
      } else {
        PstBlock block;
        int32_t kind = kBodyNone;
        ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMsgFromMemory(reinterpret_cast<const uint8_t*>(got[0].data.data()),
                                                        got[0].data.size(), &block, &kind, 1, nullptr));
        const std::string body(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
        EXPECT_NE(std::string::npos, body.find("Subject:   \t" + Member(a, "message") + "\r\n"));
      }
      ++checked;
    }
  }
  // Shows that the loop really met the four attachments in the models; without it, models that had
  // lost their lists would pass with nothing checked.
  EXPECT_EQ(4, checked);
}

}  // namespace pst_msg_test

namespace pst_msg_test {

// Counts matches that don't overlap, going on after the end of each one, so "aa" is found twice in
// "aaaa". what must not be empty, because the search would then never move forward.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A 50 MB HTML body naming one picture 10,000 times: with a picture folder
// every reference points at the file; as data URLs the body grows by at most
// 64 MiB and the references past that stay as they were.
TEST(MsgStreams, FiftyMegabyteBodyWithTenThousandPictureReferences) {
  char tmpl[] = "/tmp/vk_msgbig_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } cleanup{dir};
  // One paragraph with its picture is 3 + 4976 + 4 + 19 = 5002 bytes, so 10,000 of them come to
  // 50,020,000, just above the size asserted below.
  const std::string filler(5000 - 24, 'w');
  std::string html = "<html><body>";
  html.reserve(50u << 20);
  for (int k = 0; k < 10000; ++k) html += "<p>" + filler + "</p><img src=\"cid:p@x\">";
  html += "</body></html>";
  ASSERT_GT(html.size(), 50000000u);
  const std::string att = "/__attach_version1.0_#00000000/";
  // 30,000 bytes become 40,000 base64 characters, so 64 MiB has room for roughly 1,677 copies, far
  // fewer than the 10,000 references. The limit is therefore certain to be reached.
  const std::string picture(30000, '\x5a');
  ASSERT_TRUE(WriteMsg(dir + "/big.msg", {{"/__substg1.0_10130102", html},
                                          {"/__substg1.0_0E04001F", U16("Reader")},
                                          {att + "__properties_version1.0", Props{8, ""}.Bytes()},
                                          {att + "__substg1.0_3707001F", U16("p.png")},
                                          {att + "__substg1.0_3712001F", U16("p@x")},
                                          {att + "__substg1.0_37010102", picture}}));
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    auto* block = new PstBlock;
    block->tempFileMode = mode;
    int32_t format = kPstFormatMsg, index = 0, kind = kBodyNone;
    ASSERT_EQ(VK_SUCCESS, pstmsg::LoadMessage((dir + "/big.msg").c_str(), block, &format, &index, &kind, 0, -1, nullptr));
    const std::string body(reinterpret_cast<char*>(block->body.Bytes()), block->body.Size());
    EXPECT_EQ(1, block->deferredStatus);
    if (mode == 1) {
      EXPECT_EQ(0u, Count(body, "\"cid:p@x\""));
      // With files the reference becomes the attachment's name, an underscore and the content id,
      // and none of the 10,000 is left out because the text hardly grows.
      EXPECT_EQ(10000u, Count(body, "<img src=\"p.png_p@x\">"));
    } else {
      const size_t urls = Count(body, "<img src=\"data:image;base64,");
      EXPECT_GT(urls, 100u);
      // Replaced and untouched references must add up to the original number, so none is lost or
      // cut in two where the limit is reached.
      EXPECT_EQ(10000u, urls + Count(body, "\"cid:p@x\""));
      // The last 100,000 bytes leave room for the header table that the loader adds to the body.
      EXPECT_LT(body.size(), html.size() + (size_t(64) << 20) + 100000);
    }
    PstBlock_Delete(block);
  }
}

}  // namespace pst_msg_test

#include <dlfcn.h>

#include "PstAttachments.h"
#include "vkfil_attachments.h"
#include "vkkrn_memory.h"

namespace pst_msg_test {

// The plug-in's attachment exports on MSG files: sizes and pairs of the
// information list, the bytes of an extraction, -1869 for number 3 of two
// and -1870 for a file without attachments.
TEST_F(MsgFiles, PluginExportsOfMsgFiles) {
  const char* libDir = std::getenv("VK_LIB_DIR");
  if (!libDir) GTEST_SKIP() << "VK_LIB_DIR not set";
  void* lib = dlopen((std::string(libDir) + "/libvfpst.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  // Closes the library on each way out of the test. It is created after the null check, so dlclose
  // gets a valid handle.
  struct Closer {
    void* lib;
    ~Closer() { dlclose(lib); }
  } closer{lib};
  auto extract = reinterpret_cast<int (*)(AttachmentExtractRecord*)>(dlsym(lib, "fltExtractAttachment"));
  auto info = reinterpret_cast<int (*)(AttachmentInfoRequest*)>(dlsym(lib, "fltGetAttachmentInfo"));
  ASSERT_TRUE(extract && info);
  // Kept in a named string because the requests store only the pointer from c_str, which must stay
  // valid through the calls.
  const std::string path = Path("html_pictures");
  AttachmentMessageRef first = {0, 1};
  AttachmentInfoRequest req = {};
  req.fileName = path.c_str();
  req.message = &first;
  ASSERT_EQ(VK_SUCCESS, info(&req));
  ASSERT_NE(nullptr, req.result);
  EXPECT_EQ(kPstFormatMsg, req.result->format);
  ASSERT_EQ(2u, req.result->count);
  const AttachmentInfoEntry& e = req.result->entries[0];
  EXPECT_STREQ("pic.png", e.fileName);
  EXPECT_EQ(8u, e.size);
  EXPECT_EQ(1577840400u, e.creationTime);
  std::map<std::string, std::string> pairs;
  // Collected into a map, so the order isn't compared here. The names come without the colon they
  // have in the walk, and the creation time is absent from the pairs because it has a field of its
  // own.
  for (uint64_t p = 0; p < e.pairCount; ++p) pairs[e.pairs[p].name] = e.pairs[p].value;
  EXPECT_EQ((std::map<std::string, std::string>{
                {"Content-Disposition", "inline"}, {"Content-ID", "img1@x"}, {"MimeType", "image/png"}, {"Hidden", "true"}}),
            pairs);
  EXPECT_STREQ("notes.txt", req.result->entries[1].fileName);
  EXPECT_EQ(11u, req.result->entries[1].size);
  // The caller owns the result. The contents of the entries are released first, then the array,
  // then the record, since each is reached through the next one.
  for (uint64_t i = 0; i < req.result->count; ++i) AttachmentInfoEntry_Release(&req.result->entries[i]);
  V_LocalFree(req.result->entries, VK_SRC);
  V_LocalFree(req.result, VK_SRC);

  AttachmentExtractRecord rec = {};
  rec.fileName = path.c_str();
  rec.message = &first;
  rec.attachmentNumber = 2;
  ASSERT_EQ(VK_SUCCESS, extract(&rec));
  EXPECT_EQ("Some notes.", std::string(static_cast<char*>(rec.resultData), rec.resultLength));
  // The extracted bytes are a buffer of their own that the caller has to free; they are read by
  // length, not as a terminated string.
  V_LocalFree(rec.resultData, VK_SRC);
  AttachmentExtractRecord third = {};
  third.fileName = path.c_str();
  third.message = &first;
  third.attachmentNumber = 3;
  // The same request made through LoadMessage succeeds without a callback; the export reports it
  // as an error, so that its caller can tell a missing attachment from an empty one.
  EXPECT_EQ(VK_ERR_PDF_EMBEDDED_FILE, extract(&third));
  const std::string plain = Path("plain_fallback");
  AttachmentInfoRequest none = {};
  none.fileName = plain.c_str();
  none.message = &first;
  EXPECT_EQ(VK_ERR_PST_NO_ATTACHMENT, info(&none));
}

}  // namespace pst_msg_test
