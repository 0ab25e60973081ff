// MIME text messages through the loader, judged by Python's email parser
// (the fixtures and their readings come from make_mime_fixtures.py), the
// Part's edge cases, hostile messages and the two decoders.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttachmentsRow.h"
#include "PstAttachments.h"
#include "PstBuffers.h"
#include "PstFilter.h"
#include "PstMessage.h"
#include "PstMime.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace pst_mime_test {

// Runs MIME messages through the loader and its parsing and decoding helpers, and compares the
// outcome with readings stored as JSON or with literals in the tests. The first call of Fixtures()
// has a script write the messages and readings to a temporary folder; the tests built on
// MimeMessages share that one result and skip when it is not usable, while those declared with
// TEST need no environment. LoadFile and LoadBytes copy the loader's block into a plain Loaded
// value. Attachments come back through a callback: Record appends them to the vector that the
// request's user pointer names.
struct MimeFixtures {
  std::string dir;
  rapidjson::Document expected, jis;
  // Stays false on every early return in Fixtures(), so a half-made set is never used; error then
  // holds the text shown with the skip.
  bool ok = false;
  std::string error;
};

// A file that cannot be opened reads as an empty string. Fixtures() relies on this: an empty text
// is a JSON parse error, so a missing file ends as ok == false.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The static's initializer runs once per process, so the script runs once however many tests ask.
// The object is never deleted, which keeps references to it valid until the process ends.
const MimeFixtures& Fixtures() {
  static MimeFixtures* f = [] {
    auto* m = new MimeFixtures;
    const char* py = std::getenv("VK_PYTHON");
    const char* script = std::getenv("VK_MIME_WRITER");
    if (!py || !script) {
      m->error = "VK_PYTHON or VK_MIME_WRITER not set";
      return m;
    }
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/vk_mime_XXXXXX";
    if (!mkdtemp(tmpl)) {
      m->error = "no temp folder";
      return m;
    }
    m->dir = tmpl;
    // The script gets the folder as its only argument and has to leave expected.json, jis.json and
    // the .eml files there.
    const std::string cmd = std::string(py) + " '" + script + "' '" + m->dir + "'";
    if (std::system(cmd.c_str()) != 0) {
      m->error = "fixture script failed";
      return m;
    }
    m->expected.Parse(ReadText(m->dir + "/expected.json").c_str());
    m->jis.Parse(ReadText(m->dir + "/jis.json").c_str());
    m->ok = !m->expected.HasParseError() && !m->jis.HasParseError();
    if (!m->ok) m->error = "bad expected.json";
    return m;
  }();
  return *f;
}

// One attachment as the callback saw it, copied so that it can be checked after the load has
// returned and its block is gone.
struct Delivered {
  std::string name;
  // Tells a part without a name from one whose name is empty; name alone would be "" for both.
  bool named = false;
  std::string data;
  std::vector<std::pair<std::string, std::string>> props;
};

// Attachment callback for the requests in these tests; user must point to a
// std::vector<Delivered>. Both a null name and a name without data count as unnamed, and props may
// be null.
int Record(void* user, AccountedBuffer* data, PstText* name, PropertyList* props) {
  auto* out = static_cast<std::vector<Delivered>*>(user);
  Delivered d;
  d.named = name && name->data;
  if (d.named) d.name = reinterpret_cast<const char*>(name->data);
  d.data.assign(reinterpret_cast<const char*>(data->Bytes()), data->Size());
  if (props) d.props = props->pairs;
  out->push_back(d);
  // 1 asks for the next part. Another value ends the walk and becomes the status of the load, as
  // the test with Stop shows.
  return 1;
}

struct Loaded {
  int status = 0;
  // Preset because LoadBytes goes straight to the MIME loader and never sets the format; only
  // LoadFile overwrites it, so only there does checking it say something.
  int32_t format = kPstFormatMime, kind = kBodyNone;
  std::string body;
  int32_t inlines = 0, attachments = 0;
};

// Skips the file layer and calls the MIME loader on bytes in memory. With req set, the attachments
// go to its callback during this call.
Loaded LoadBytes(const std::string& bytes, const AttachmentRequest* req = nullptr) {
  Loaded r;
  PstBlock block;
  block.tempFileMode = 0;
  r.status = pstmsg::Mime_LoadMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &block, &r.kind,
                                      req);
  // Copied by length, so NUL bytes survive, and before block goes out of scope at the return.
  r.body.assign(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  r.inlines = block.inlineCount;
  r.attachments = block.attachmentCount;
  return r;
}

// Takes the general entry point, which also reports the format it recognised, so the fixtures test
// detection as well as parsing.
Loaded LoadFile(const std::string& path, const AttachmentRequest* req = nullptr) {
  Loaded r;
  PstBlock block;
  block.tempFileMode = 0;
  int32_t index = 0;
  r.status = pstmsg::LoadMessage(path.c_str(), &block, &r.format, &index, &r.kind, 0, -1, req);
  r.body.assign(reinterpret_cast<char*>(block.body.Bytes()), block.body.Size());
  r.inlines = block.inlineCount;
  r.attachments = block.attachmentCount;
  return r;
}

// Makes texts comparable when only their white space differs: a run of blanks and line ends
// becomes one blank, and leading and trailing runs vanish. "  a \r\n b " gives "a b".
std::string Collapse(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
      continue;
    }
    // The blank is written only when another character follows, which is what drops a trailing
    // run; the test on out drops a leading one.
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Leaves a blank for every ">", so "a<br>b" gives "a b" and not "ab". Collapse then evens out the
// surplus blanks.
std::string StripTags(const std::string& s) {
  std::string out;
  bool tag = false;
  for (char c : s) {
    if (c == '<') tag = true;
    else if (c == '>') {
      tag = false;
      out += ' ';
    } else if (!tag) out += c;
  }
  return out;
}

// Builds the value as the loader's HTML header rows are expected to show it. Only the angle
// brackets change; "&" and quotes stay as they are.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  // The bytes must be read as unsigned: 0xE9 gives k[14] and k[9], "e9", while a negative char
  // would index before the table.
  for (unsigned char c : bytes) {
    out += k[c >> 4];
    out += k[c & 15];
  }
  return out;
}

// Ties a header's name in the JSON to its two labels: row is the one in the HTML table, text the
// one in a plain body, with its padding.
struct HeaderName {
  const char* key;
  const char* row;
  const char* text;
};
// The order matters. The plain-text check joins the lines in this order and compares the whole
// body, so it has to be the order in which the loader writes them. Date is shown as "Sent:".
const HeaderName kHeaders[] = {{"From", "From:", "From:   \t"},      {"To", "To:", "To:     \t"},
                               {"Date", "Sent:", "Sent:   \t"},      {"CC", "Cc:", "Cc:     \t"},
                               {"BCC", "Bcc:", "Bcc:    \t"},      {"Subject", "Subject:", "Subject:\t"},
                               {"Attachments", "Attachments:", "Attachments:\t"},
                               {"Importance", "Importance:", "Importance: "}};

// The markup between a row's label and its value. The tests search for label, this text and value
// as one string, so it has to match the loader's output byte for byte.
const char kHtmlCell[] =
    "</span></b></td><td style = 'padding: 0px'><span lang = EN-US style = "
    "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black; mso-ansi-language:EN-US; "
    "word-wrap: break-word;'>";
// Closes the header table. What follows it in the result is the message's own body.
const char kTableEnd[] = "</table>\r\n<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n";

class MimeMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies may use Fixtures()
    // without checking ok again.
    if (!Fixtures().ok) GTEST_SKIP() << Fixtures().error;
  }
};

TEST_F(MimeMessages, EveryFixtureReadsAsPythonsEmailParserReadsIt) {
  const auto& all = Fixtures().expected;
  int checked = 0;
  for (auto it = all.MemberBegin(); it != all.MemberEnd(); ++it) {
    const std::string name = it->name.GetString();
    if (name == "utf7") continue;  // its own test: the signature stays first
    SCOPED_TRACE(name);
    const rapidjson::Value& e = it->value;
    const std::string path = Fixtures().dir + "/" + name + ".eml";
    Loaded r = LoadFile(path);
    ASSERT_EQ(e["status"].GetInt(), r.status);
    // A message that is meant to fail has no body or parts to compare. It is not counted in
    // checked either.
    if (r.status != VK_SUCCESS) continue;
    ++checked;
    EXPECT_EQ(kPstFormatMime, r.format);
    const bool html = std::string(e["kind"].GetString()) == "html";
    EXPECT_EQ(html ? kBodyHtml : kBodyText, r.kind);
    EXPECT_EQ(e["inline"].GetInt(), r.inlines);
    EXPECT_EQ(e["attached"].GetInt(), r.attachments);
    const auto& headers = e["headers"];
    // Subject, BCC, Attachments or Importance alone do not bring up the header lines in a plain
    // body; one of these four must be there. Without them the body is expected bare.
    const bool block = headers.HasMember("From") || headers.HasMember("To") || headers.HasMember("Date") ||
                       headers.HasMember("CC");
    std::string header;
    const std::string attached = psttest::AttachmentsRow(e["attachments"]);
    for (const HeaderName& h : kHeaders) {
      const bool row = std::string(h.key) == "Attachments";
      // The Attachments line is no header of the message: its text is built from the expected
      // parts, and it is left out when that text is empty.
      if (row ? attached.empty() : !headers.HasMember(h.key)) continue;
      const std::string v = row ? attached : headers[h.key].GetString();
      if (html) {
        EXPECT_NE(std::string::npos, r.body.find(std::string(h.row) + kHtmlCell + Escape(v) + "</span></td></tr>\r\n"))
            << h.key << " = " << v;
      } else {
        header += std::string(h.text) + v + "\r\n";
      }
    }
    const std::string expectedBody = e["body"].GetString();
    if (html) {
      const size_t end = r.body.find(kTableEnd);
      ASSERT_NE(std::string::npos, end);
      const size_t bodyTag = expectedBody.find('>', expectedBody.find("<body"));
      // Only the visible text is compared. The tags may differ, since the loader puts stored
      // pictures in place of cid: references.
      EXPECT_EQ(Collapse(StripTags(expectedBody.substr(bodyTag + 1))), Collapse(StripTags(r.body.substr(end + strlen(kTableEnd)))));
      EXPECT_EQ(0u, r.body.rfind("<html>", 0));
      // Finds either spelling through unsigned wraparound. npos is the largest size_t, so npos +
      // 40 + 1 is 40 when only one is found, at 40, while npos + npos + 1 is npos again when both
      // are missing.
      EXPECT_NE(std::string::npos, r.body.find("charset=utf-8") + r.body.find("charset=UTF-8") + 1)
          << "the body says it is UTF-8 now";
      EXPECT_EQ(std::string::npos, r.body.find("cid:")) << "pictures the HTML refers to are stored";
    } else {
      EXPECT_EQ(block ? header + "\r\n" + expectedBody : expectedBody, r.body);
    }

    // The attachment walk: every counted part with its bytes, name and list.
    std::vector<Delivered> got;
    // -1 asks for every counted part, where a positive number asks for one; the 1 after it asks
    // for the property lists too.
    AttachmentRequest req = {-1, 1, Record, &got};
    Loaded w = LoadFile(path, &req);
    ASSERT_EQ(VK_SUCCESS, w.status);
    const auto& atts = e["attachments"];
    // Has to be fatal: the loop below indexes got by the positions in atts.
    ASSERT_EQ(atts.Size(), got.size());
    for (rapidjson::SizeType k = 0; k < atts.Size(); ++k) {
      SCOPED_TRACE(k);
      const auto& a = atts[k];
      EXPECT_EQ(a["data"].GetString(), Hex(got[k].data));
      if (a["filename"].IsNull()) {
        EXPECT_FALSE(got[k].named) << got[k].name;
      } else {
        EXPECT_EQ(a["filename"].GetString(), got[k].name);
      }
      std::vector<std::pair<std::string, std::string>> props;
      for (const auto& p : a["properties"].GetArray()) props.emplace_back(p[0].GetString(), p[1].GetString());
      EXPECT_EQ(props, got[k].props);
    }
  }
  // Keeps the test from passing on nothing, for example when expected.json is empty or most of its
  // messages are listed as failing.
  EXPECT_GE(checked, 25);
}

// The signature "+/v" has to remain the first bytes of the result, so the header lines go in
// behind it and not in front.
TEST_F(MimeMessages, Utf7SignatureStaysAheadOfTheHeaderLines) {
  Loaded r = LoadFile(Fixtures().dir + "/utf7.eml");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyText, r.kind);
  EXPECT_EQ(0u, r.body.find("+/vFrom:   \tAlice Example <alice@example.com>\r\n"));
  EXPECT_NE(std::string::npos, r.body.find("\r\n\r\n8-Hello from UTF-7 +AOk-\r\n"));
  // A body that merely starts with "+" is no signature, so here the header lines come first as
  // usual.
  Loaded plus = LoadBytes("From: a@b\r\nContent-Type: text/plain\r\n\r\n+1 body");
  EXPECT_EQ(0u, plus.body.find("From:   \ta@b\r\n\r\n+1 body"));
}

TEST_F(MimeMessages, RequestForNumberTwoGetsTheSecondCountedPart) {
  std::vector<Delivered> got;
  // Numbers start at 1: 2 is the second counted part, and the callback runs for that one alone.
  AttachmentRequest req = {2, 0, Record, &got};
  Loaded r = LoadFile(Fixtures().dir + "/nested.eml", &req);
  ASSERT_EQ(VK_SUCCESS, r.status);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("data.bin", got[0].name);
  EXPECT_TRUE(got[0].props.empty()) << "asked without properties";
  got.clear();
  // A number past the last part is no error; the load succeeds and the callback is never called.
  req.number = 9;
  EXPECT_EQ(VK_SUCCESS, LoadFile(Fixtures().dir + "/nested.eml", &req).status);
  EXPECT_TRUE(got.empty());
}

// An arbitrary value that can hardly come from the loader itself, so finding it in the status
// proves that the callback's result is passed on unchanged.
int Stop(void*, AccountedBuffer*, PstText*, PropertyList*) { return -1869; }

TEST_F(MimeMessages, CallbackResultOtherThanOneEndsTheWalk) {
  AttachmentRequest req = {-1, 1, Stop, nullptr};
  EXPECT_EQ(-1869, LoadFile(Fixtures().dir + "/nested.eml", &req).status);
}

// Shows which headers make a message. To alone is enough, and so are Subject with BCC, though
// those give no header lines; Subject alone or with Date is refused with -9. Names match in any
// letter case, and the lines come out with CRLF even when the input has bare LF.
TEST(MimeText, HeaderSetsAndTheirBlocks) {
  const struct {
    const char* message;
    int status;
    // Compared only for status 1, so the empty strings in the -9 rows say nothing about the body.
    const char* body;
  } cases[] = {
      {"Subject: s\r\nBCC: h@x\r\n\r\nbody", 1, "body"},  // no header block
      {"Subject: s\r\nDate: Wed, 12 Feb 1997 16:29:51 -0500\r\n\r\nbody", -9, ""},
      {"Subject: only\r\n\r\nbody", -9, ""},
      {"To: t@x\r\nContent-Type: image/png\r\n\r\nxx", -9, ""},  // single part that is no text
      {"To: t@x\r\n\r\nbody", 1, "To:     \tt@x\r\n\r\nbody"},
      {"to: t@x\nsubject: folded\n  on two lines\n\nbody", 1, "To:     \tt@x\r\nSubject:\tfolded on two lines\r\n\r\nbody"},
      {"From: <a@b>\r\nContent-Type: text/html\r\n\r\n<html><body class=x", -9, ""},  // "<body" never closed
      {"From: a@b\r\n", 1, "From:   \ta@b\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Loaded r = LoadBytes(c.message);
    EXPECT_EQ(c.status, r.status);
    if (c.status == 1) {
      EXPECT_EQ(c.body, r.body);
    }
  }
}

TEST(MimeText, HtmlHeaderRowsEscapeAngleBracketsAndGoAfterTheBodyTag) {
  Loaded r = LoadBytes("From: A <a@b>\r\nContent-Type: text/html\r\n\r\n<!DOCTYPE html><HTML><head></head><body "
                       "class=x><p>hi</p></body></HTML>");
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyHtml, r.kind);
  EXPECT_NE(std::string::npos, r.body.find(std::string("From:") + kHtmlCell + "A &lt;a@b&gt;</span>"));
  const size_t tag = r.body.find("<body class=x>");
  ASSERT_NE(std::string::npos, tag);
  // "<body class=x>" is 14 characters long, so the table must start directly behind the tag,
  // attributes included.
  EXPECT_EQ(tag + 14, r.body.find("<table style = 'border-collapse"));
  EXPECT_EQ(std::string::npos, r.body.find("DOCTYPE"));
  EXPECT_NE(std::string::npos, r.body.find("<head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"));
}

// "--bb" begins with "--b". If delimiters were matched by prefix alone, the inner one would end
// the outer part and the related group would fall apart.
TEST(MimeText, BoundaryPrefixesStayApartAndAttachedPicturesAreShown) {
  const std::string m =
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
      "Content-Type: multipart/related; boundary=\"bb\"\r\n\r\n--bb\r\nContent-Type: text/html\r\n\r\n"
      "<html><body><img src=\"cid:p1\"></body></html>\r\n--bb\r\nContent-Type: image/png\r\n"
      "Content-ID: <p1>\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
      "filename=p.png\r\n\r\nAAEC\r\n--bb--\r\n--b\r\nContent-Type: text/plain\r\n"
      "Content-Disposition: attachment; filename=t.txt\r\n\r\nnot the body\r\n--b--\r\n";
  Loaded r = LoadBytes(m);
  ASSERT_EQ(VK_SUCCESS, r.status);
  EXPECT_EQ(kBodyHtml, r.kind);
  // The three bytes 00 01 02 are "AAEC" in base64, so the picture's data appears in the page as it
  // stood in the message.
  EXPECT_NE(std::string::npos, r.body.find("<img src=\"data:image;base64,AAEC\">"));
  EXPECT_EQ(std::string::npos, r.body.find("not the body"));
  // The picture is marked as an attachment, so it still counts although the page shows it; t.txt
  // is the second.
  EXPECT_EQ(2, r.attachments);
}

TEST(MimeText, AttachmentWalkCountsThePartsTheBodyWalkCounts) {
  // An inline text/html part after a plain body is counted by neither walk.
  const std::string m =
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\n"
      "plain\r\n--x\r\nContent-Type: text/html\r\nContent-Disposition: inline\r\n\r\n<p>h</p>\r\n--x\r\n"
      "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=z.zip\r\n\r\nZIP\r\n--x--\r\n";
  Loaded body = LoadBytes(m);
  ASSERT_EQ(VK_SUCCESS, body.status);
  std::vector<Delivered> got;
  AttachmentRequest req = {-1, 0, Record, &got};
  Loaded walk = LoadBytes(m, &req);
  ASSERT_EQ(VK_SUCCESS, walk.status);
  // Both walks have to count alike, because a part is requested by its number: a part counted by
  // only one of them would shift the numbers after it.
  EXPECT_EQ(body.inlines, walk.inlines);
  EXPECT_EQ(body.attachments, walk.attachments);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("z.zip", got[0].name);
}

// Builds depth + 1 multiparts, one inside the other and none closed, with a text part in the
// innermost. Nest(1) opens b0, then b1 inside it, then the text under "--b1". From b10 on the
// names also share prefixes with b1.
std::string Nest(int depth) {
  std::string head = "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
  std::string body;
  for (int i = 1; i <= depth; ++i)
    body += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
            "\"\r\n\r\n";
  body += "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
  return head + body;
}

TEST(MimeText, HostileMessagesGiveAStatusOrABody) {
  // The limit on nesting lies somewhere between the 20 levels that load below and these 10000; a
  // maintainer may move it within that range without breaking the test.
  EXPECT_EQ(VK_ERR_FORMAT, LoadBytes(Nest(10000)).status) << "depth is bounded";
  Loaded ok = LoadBytes(Nest(20));
  ASSERT_EQ(VK_SUCCESS, ok.status);
  EXPECT_NE(std::string::npos, ok.body.find("\r\n\r\ndeep"));
  const char* const messages[] = {
      // delimiters that never close, empty parts
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n\r\n--x\r\nContent-Type: "
      "text/plain\r\n\r\n",
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x",
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n",
      // base64 of junk only, "=" at the very end of quoted-printable
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment\r\n\r\n!!!!***\r\n--x\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nab=",
      // JIS first bytes at the end
      "From: a@b\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\nx\x1b$B0!0",
      "From: a@b\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$",
      "From: =?iso-2022-jp?B?GyRC?=\r\n\r\n",
      "From: a@b\r\nContent-Type: text/plain; charset=windows-\r\n\r\n\xff\xfe",
      "From: a@b\r\nContent-Disposition: attachment; filename*=utf-8''%\r\n\r\n",
  };
  for (const char* m : messages) {
    SCOPED_TRACE(m);
    std::vector<Delivered> got;
    AttachmentRequest req = {-1, 1, Record, &got};
    const int st = LoadBytes(m).status;
    EXPECT_TRUE(st == VK_SUCCESS || st == VK_ERR_FORMAT) << st;
    // Asking for attachments must not change the outcome of the same message.
    EXPECT_EQ(st, LoadBytes(m, &req).status);
  }
  std::vector<Delivered> got;
  AttachmentRequest req = {-1, 0, Record, &got};
  // Index 3 is the message whose attachment is junk in base64, so a new entry ahead of it means
  // changing this number.
  LoadBytes(messages[3], &req);
  ASSERT_EQ(1u, got.size());
  // "!!!!***" holds no base64 digit and decodes to nothing, yet the part is still counted and
  // handed out with zero bytes.
  EXPECT_TRUE(got[0].data.empty());
}

TEST(MimeText, QuotedPrintableDecodesAsPythonsQuopri) {
  // Expected values from binascii.a2b_qp (header=True for the Q rows).
  const struct {
    const char* in;
    // 1 selects the rules for encoded words in headers, where "_" stands for a blank; with 0 it
    // stays "_".
    int flags;
    const char* out;
  } cases[] = {
      {"=41=42", 0, "AB"},         {"a=\r\nb", 0, "ab"},     {"a=\nb", 0, "ab"},   {"abc=", 0, "abc"},
      {"a=4", 0, "a=4"},           {"a=zz", 0, "a=zz"},      {"=4g", 0, "=4g"},    {"a= \r\nb", 0, "a= \r\nb"},
      {"a_b", 0, "a_b"},           {"a_b", 1, "a b"},        {"=e9t=E9", 0, "\xe9t\xe9"}, {"", 0, ""},
  };
  for (const auto& c : cases) {
    const size_t n = strlen(c.in);
    // Decoding never lengthens the text, as an escape shrinks from three bytes to one. The extra
    // byte gives the empty input a real buffer as well.
    std::vector<uint8_t> out(n + 1);
    // A wrong start value, so the case with empty input shows that the length is written and not
    // just left alone.
    size_t got = 99;
    ASSERT_EQ(VK_SUCCESS, pstmsg::QuotedPrintable_Decode(reinterpret_cast<const uint8_t*>(c.in), n, out.data(), &got,
                                                         c.flags));
    EXPECT_EQ(c.out, std::string(reinterpret_cast<char*>(out.data()), got)) << c.in;
  }
}

// Walks the table cell by cell. The JSON list has to hold rows 1 to 8 and 16 to 84 with 94 cells
// each, 77 * 94 = 7238 values, in the order of these loops.
TEST_F(MimeMessages, Jis0208CellsAgreeWithPythonsEucJpCodec) {
  const auto& cells = Fixtures().jis["cells"];
  // Pairs of a row and its last assigned cell; the rows not listed here are taken as full, with 94
  // cells.
  static const int kShort[][2] = {{6, 56}, {7, 81}, {8, 32}, {47, 51}, {84, 6}};
  size_t i = 0, differ = 0;
  for (int row = 1; row <= 84; ++row) {
    if (row > 8 && row < 16) continue;
    int cellsInRow = 94;
    for (const auto& s : kShort)
      if (s[0] == row) cellsInRow = s[1];
    // i advances in the loop header so that it also moves on after the continue below. Row 16,
    // cell 1 is at index 8 * 94 = 752, because rows 9 to 15 have no entries.
    for (int cell = 1; cell <= 94; ++cell, ++i) {
      // Row and cell are sent as bytes 0x20 higher: row 16, cell 1 is 0x30 0x21.
      const uint8_t in[2] = {static_cast<uint8_t>(0x20 + row), static_cast<uint8_t>(0x20 + cell)};
      uint32_t cp = 0;
      size_t n = 0;
      ASSERT_EQ(VK_SUCCESS, pstmsg::Jis0208_Decode(in, 2, &cp, 1, &n));
      ASSERT_EQ(1u, n);
      const uint32_t py = cells[static_cast<rapidjson::SizeType>(i)].GetUint();
      if (cell > cellsInRow) {
        // Past a row's end the replacement character is expected whatever the Python list holds
        // there.
        EXPECT_EQ(0xFFFDu, cp);
        continue;
      }
      differ += py != cp;
      EXPECT_EQ(py, cp) << "row " << row << " cell " << cell;
    }
  }
  EXPECT_EQ(0u, differ);
}

// Shows how far the decoder moves on bad input. A first byte of an unused row costs one byte, so
// 0x2D 0x21 0x21 still yields 0x3000 from the last two. A bad second byte goes with its first:
// 0x30 0x20 gives a single 0xFFFD and no blank.
TEST(MimeText, Jis0208DecodesThePartsCases) {
  const struct {
    std::vector<uint8_t> in;
    std::vector<uint32_t> out;
  } cases[] = {
      {{0x30, 0x21}, {0x4E9C}},
      {{0x2D, 0x21, 0x21}, {0xFFFD, 0x3000}},  // row 13 is none of ours; then 0x21 0x21
      {{0x30}, {}},                             // a lone first byte at the end
      {{0x20, 0x7F, 0x10}, {0x20, 0x7F, 0xFFFD}},
      {{0x30, 0x20}, {0xFFFD}},
      {{0x74, 0x27}, {0xFFFD}},  // past row 84's six cells
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> out(8);
    size_t n = 0;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Jis0208_Decode(c.in.data(), c.in.size(), out.data(), out.size(), &n));
    out.resize(n);
    EXPECT_EQ(c.out, out);
  }
  uint32_t cp;
  size_t n;
  // A null input is an error even with length 0, and so is a null output; neither passes as empty
  // text.
  EXPECT_EQ(VK_ERR_NULL_POINTER, pstmsg::Jis0208_Decode(nullptr, 0, &cp, 1, &n));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pstmsg::Jis0208_Decode(reinterpret_cast<const uint8_t*>("a"), 1, nullptr, 1, &n));
}

std::string FromHex(const std::string& h) {
  std::string out;
  // Reads two digits per byte and ignores an odd digit at the end. Writing the test as i + 1 <
  // size() avoids the wraparound that size() - 1 would have on an empty string.
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

TEST_F(MimeMessages, Iso2022JpDecodesAsPythonsCodec) {
  for (const auto& c : Fixtures().jis["iso2022"].GetArray()) {
    // The decoder rewrites its argument in place, so the text needs a variable of its own.
    std::string text = FromHex(c["bytes"].GetString());
    ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_DecodeIso2022Jp(text, 0));
    EXPECT_EQ(FromHex(c["utf8"].GetString()), text);
  }
}

TEST(MimeText, Iso2022JpLineEndLeavesTheTwoByteModeAndLabelsBecomeUtf8) {
  // ESC $ B starts the two-byte mode and "0!" becomes U+4E9C. The line end drops back to single
  // bytes, so the second "0!" stays as typed; the escapes themselves disappear.
  std::string t = "a\x1b$B0!\r\n0!\x1b(Bb";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_DecodeIso2022Jp(t, 0));
  EXPECT_EQ("a\xE4\xBA\x9C\r\n0!b", t);
  // The charset label inside the text changes too, since a page that still named the old charset
  // would be misread once it is UTF-8.
  t = "charset=ISO-2022-JP; plain";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_DecodeIso2022Jp(t, 0));
  EXPECT_EQ("charset=UTF-8; plain", t);
  // After ESC ( J the backslash is the yen sign, U+00A5, and the tilde the overline, U+203E; ESC (
  // B makes the backslash plain again.
  t = "\x1b(J\\~\x1b(B\\";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_DecodeIso2022Jp(t, 0));
  EXPECT_EQ("\xC2\xA5\xE2\x80\xBE\\", t);
  // The literal is split because "a", "b" and "c" are hex digits and would otherwise be read as
  // part of the \x escape.
  t = "x\x1b" "abc";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Charset_DecodeIso2022Jp(t, 0));
  EXPECT_EQ("x\x1b" "abc", t) << "an unknown escape stays";
}

TEST(MimeText, BoundaryAndParameters) {
  std::string d;
  const char* next = nullptr;
  const char h1[] = "Content-Type: multipart/mixed;\r\n boundary=\"a b\"\r\n\r\n--a b";
  ASSERT_EQ(1, pstmsg::Mime_FindBoundary(h1, h1 + strlen(h1), d, &next));
  // The delimiter comes back ready for searching: the message's own line end, "--" and the name
  // without quotes. The next case has bare LF and therefore gives "\n--zz".
  EXPECT_EQ("\r\n--a b", d);
  const char h2[] = "Content-Type: multipart/mixed; boundary=zz; x=1\n\n";
  ASSERT_EQ(1, pstmsg::Mime_FindBoundary(h2, h2 + strlen(h2), d, &next));
  EXPECT_EQ("\n--zz", d);
  const char h3[] = "Content-Type: text/plain\r\n\r\nboundary=no";
  // 2 means no boundary was found. The "boundary=no" here stands after the blank line that ends
  // the header, so it must not count.
  EXPECT_EQ(2, pstmsg::Mime_FindBoundary(h3, h3 + strlen(h3), d, &next));
  const char p[] = "attachment; xfilename=bad; filename=\"a; b.txt\"; size=3";
  const char* ve = nullptr;
  // The name must match from its beginning, so "xfilename=" is passed over, and a semicolon inside
  // quotes does not end the value. The result runs from v to ve, quotes excluded.
  const char* v = pstmsg::Mime_FindParameter(p, p + strlen(p), "filename=", &ve);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ("a; b.txt", std::string(v, ve));
}

// The plug-in's exports on a MIME file: one attachment's bytes, and the list
// with the description, the disposition dates and the remaining pairs.
TEST_F(MimeMessages, PluginExportsHandOutTheAttachments) {
  const char* dir = std::getenv("VK_LIB_DIR");
  if (!dir) GTEST_SKIP() << "VK_LIB_DIR not set";
  void* lib = dlopen((std::string(dir) + "/libvfpst.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  auto extract = reinterpret_cast<int (*)(AttachmentExtractRecord*)>(dlsym(lib, "fltExtractAttachment"));
  auto info = reinterpret_cast<int (*)(AttachmentInfoRequest*)>(dlsym(lib, "fltGetAttachmentInfo"));
  ASSERT_TRUE(extract && info);
  const std::string path = Fixtures().dir + "/nested.eml";
  const auto& atts = Fixtures().expected["nested"]["attachments"];
  AttachmentMessageRef first = {0, 1};
  AttachmentExtractRecord rec = {};
  rec.fileName = path.c_str();
  rec.attachmentNumber = 2;
  rec.message = &first;
  ASSERT_EQ(VK_SUCCESS, extract(&rec));
  EXPECT_EQ(atts[1]["data"].GetString(),
            Hex(std::string(static_cast<char*>(rec.resultData), static_cast<size_t>(rec.resultLength))));
  // The bytes belong to the caller once the export has returned, and they go back through
  // V_LocalFree.
  V_LocalFree(rec.resultData, VK_SRC);

  AttachmentInfoRequest req = {};
  req.fileName = path.c_str();
  req.message = &first;
  ASSERT_EQ(VK_SUCCESS, info(&req));
  ASSERT_NE(nullptr, req.result);
  EXPECT_EQ(kPstFormatMime, req.result->format);
  ASSERT_EQ(atts.Size(), req.result->count);
  // The entries count from 0, so this is the part that attachmentNumber 2 fetched above.
  const AttachmentInfoEntry& e = req.result->entries[1];
  EXPECT_STREQ("data.bin", e.fileName);
  ASSERT_NE(nullptr, e.description);
  EXPECT_STREQ("Some binary data", e.description);
  EXPECT_EQ(static_cast<uint64_t>(pstmsg::Date_ParseRfc822("Wed, 12 Feb 1997 16:29:51 -0500")), e.creationTime);
  EXPECT_EQ(static_cast<uint64_t>(pstmsg::Date_ParseRfc822("Thu, 13 Feb 1997 10:00:00 -0500")), e.modificationTime);
  std::vector<std::string> names;
  for (uint64_t p = 0; p < e.pairCount; ++p) names.push_back(std::string(e.pairs[p].name) + "=" + e.pairs[p].value);
  // The description and the two dates have moved to fields of their own and must not show up again
  // among the pairs. "MineType" is the exact spelling the plug-in hands out.
  EXPECT_EQ((std::vector<std::string>{"Content-Disposition=attachment", "MineType=application/octet-stream"}), names);
  // The third part has no name; a null pointer and an empty string are both accepted for that.
  EXPECT_EQ(nullptr, req.result->entries[2].fileName ? (req.result->entries[2].fileName[0] ? "named" : nullptr)
                                                     : nullptr);
  // The order is fixed by what points to what: first the contents of the entries, then the array,
  // and last the record that holds the array's address.
  for (uint64_t i = 0; i < req.result->count; ++i) AttachmentInfoEntry_Release(&req.result->entries[i]);
  V_LocalFree(req.result->entries, VK_SRC);
  V_LocalFree(req.result, VK_SRC);
  dlclose(lib);
}

}  // namespace pst_mime_test

namespace {

// Folded fields end at the first line end not followed by a blank; fields
// are found only at a line start, in any letter case.
TEST(MimeHeaders, FoldedFieldsAndFieldsAtLineStarts) {
  // Here end is the offset where the field stops, before its line end. In "a\r\n b\r\n\tc\r\nNext"
  // the line ends at 1 and 5 are followed by a blank or tab, so the field runs to 9. cr is 1 as
  // soon as a CR was met, even one inside a fold, as in "a\r\n b".
  const struct {
    std::string text;
    size_t end;
    int cr;
  } folds[] = {{"a b\r\nNext: x", 3, 1},
               {"a\r\n b\r\n\tc\r\nNext", 9, 1},
               {"a\n b\nNext", 4, 0},
               {"a\r\n b", 5, 1},
               {"no end", 6, 0}};
  for (const auto& f : folds) {
    int cr = -1;
    const char* p = f.text.data();
    EXPECT_EQ(f.end, static_cast<size_t>(pstmsg::Text_SkipFoldedLines(p, p + f.text.size(), &cr) - p)) << f.text;
    EXPECT_EQ(f.cr, cr) << f.text;
  }
  const std::string h = "X-To: no\r\nSubject: s\r\nto: yes\r\n";
  const char* p = h.data();
  // "X-To:" contains "To:" but not at a line start, so the search must go on to the third line and
  // match it in lower case.
  EXPECT_EQ(h.find("to: yes"), static_cast<size_t>(pstmsg::Mime_FindHeaderAtLineStart(p, p + h.size(), "To:") - p));
  EXPECT_EQ(p, pstmsg::Mime_FindHeaderAtLineStart(p, p + h.size(), "x-to:"));
  EXPECT_EQ(nullptr, pstmsg::Mime_FindHeaderAtLineStart(p, p + h.size(), "Cc:"));
  EXPECT_EQ(nullptr, pstmsg::Mime_FindHeaderAtLineStart(p, p + 5, "Subject:")) << "stays inside the range";
  EXPECT_EQ(nullptr, pstmsg::Mime_FindHeaderAtLineStart(p, p + h.size(), ""));
}

}  // namespace

// Parameter values as Python's email package reads them (get_filename, then
// make_header(decode_header(...)) for encoded words).
TEST(MimeText, ParameterValuesDecodeAsPythonsEmail) {
  const std::string longName(300, 'n');
  // The table below keeps a pointer into this string, so it has to be a named variable that
  // outlives the loop.
  const std::string longField = "attachment; filename=\"" + longName + "\"";
  const struct {
    const char* field;
    const char* name;
    // False when the field lacks the parameter. The call still succeeds then, but the list stays
    // empty.
    bool added;
    std::string value;
  } cases[] = {
      {"attachment; filename=\"a; b.txt\"; size=3", "filename=", true, "a; b.txt"},
      {"attachment; filename=plain.txt ; size=3", "filename=", true, "plain.txt"},
      {"attachment; filename=\"=?utf-8?q?r=C3=A9sum=C3=A9.txt?=\"", "filename=", true, "r\xC3\xA9sum\xC3\xA9.txt"},
      {"attachment; filename==?iso-8859-1?Q?Caf=E9_au_lait.txt?=", "filename=", true, "Caf\xC3\xA9 au lait.txt"},
      // adjacent words: the blank between them goes, as in make_header
      {"attachment; filename=\"=?utf-8?Q?a_b?= =?utf-8?B?Yw==?=\"", "filename=", true, "a bc"},
      {"attachment; filename*=iso-8859-1''Caf%E9.txt", "filename=", true, "Caf\xC3\xA9.txt"},
      {"attachment; filename*0*=utf-8''caf%C3%A9; filename*1=\".txt\"", "filename=", true, "caf\xC3\xA9.txt"},
      {"attachment; filename*=us-ascii'en'a%20b", "filename=", true, "a b"},
      // the unknown encoding X and an unknown charset stay as they are
      {"attachment; filename=\"=?utf-8?X?abcdef?= x\"", "filename=", true, "=?utf-8?X?abcdef?= x"},
      {"attachment; filename=\"=?x-unknown?Q?abc_def?=\"", "filename=", true, "=?x-unknown?Q?abc_def?="},
      // 13 bytes or fewer are not decoded (Python gives "a")
      {"attachment; filename=\"=?utf-8?Q?a?=\"", "filename=", true, "=?utf-8?Q?a?="},
      {"inline; creation-date=\"Wed, 12 Feb 1997 16:29:51 -0500\"", "creation-date=", true,
       "Wed, 12 Feb 1997 16:29:51 -0500"},
      {"attachment; xfilename=bad; modification-date=x", "filename=", false, ""},
      {"", "filename=", false, ""},
      {longField.c_str(), "filename=", true, longName.substr(0, 127)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    PropertyList list;
    const char* b = c.field;
    ASSERT_EQ(VK_SUCCESS, list.AddMimeParameter(b, b + strlen(b), c.name, strlen(c.name)));
    const std::string* got = list.Find(c.name);
    ASSERT_EQ(c.added, got != nullptr);
    EXPECT_EQ(c.added ? 1u : 0u, list.pairs.size());
    if (got) EXPECT_EQ(c.value, *got);
  }
  // A null range, a null name and a zero name length are refused, and none of them may leave an
  // entry behind.
  PropertyList list;
  const char f[] = "attachment; filename=x";
  EXPECT_EQ(VK_ERR_NULL_POINTER, list.AddMimeParameter(nullptr, f, "filename=", 9));
  EXPECT_EQ(VK_ERR_NULL_POINTER, list.AddMimeParameter(f, f + strlen(f), nullptr, 9));
  EXPECT_EQ(VK_ERR_NULL_POINTER, list.AddMimeParameter(f, f + strlen(f), "filename=", 0));
  EXPECT_TRUE(list.pairs.empty());
  // Only the given bytes of the name count.
  ASSERT_EQ(VK_SUCCESS, list.AddMimeParameter(f, f + strlen(f), "filename=xyz", 9));
  ASSERT_NE(nullptr, list.Find("filename="));
  EXPECT_EQ("x", *list.Find("filename="));
}

// Status 0 means the value does not start with "=?" and nothing was touched. A value that does
// start so reports VK_SUCCESS even when no word in it can be decoded, like "=?" itself. A leading
// blank is enough to leave the value alone.
TEST(MimeText, DecodeParameterValueOnlyTouchesEncodedValues) {
  const struct {
    const char* value;
    int status;
    const char* out;
  } cases[] = {
      {"=?iso-8859-1?Q?Caf=E9_au_lait?=", VK_SUCCESS, "Caf\xC3\xA9 au lait"},
      {"=?us-ascii?Q?Caf=E9_au_lait?=", VK_SUCCESS, "Caf\xE9 au lait"},
      {"=?", VK_SUCCESS, "=?"},
      {"=?utf-8?X?abcdef?=", VK_SUCCESS, "=?utf-8?X?abcdef?="},
      {"plain.txt", 0, "plain.txt"},
      {" =?utf-8?Q?abcdefgh?=", 0, " =?utf-8?Q?abcdefgh?="},
      {"=x", 0, "=x"},
      {"=", 0, "="},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const char* b = c.value;
    const char* e = b + strlen(b);
    std::string scratch = "untouched";
    ASSERT_EQ(c.status, pstmsg::Mime_DecodeParameterValue(&b, &e, scratch));
    EXPECT_EQ(c.out, std::string(b, e));
    if (c.status == 0) {
      // This compares addresses and not text, since both sides are const char pointers.
      EXPECT_EQ(c.value, b) << "the pointers stay on the value";
      EXPECT_EQ("untouched", scratch);
    } else {
      // The result lives in scratch, so the caller must keep that string alive and unchanged while
      // it uses the two pointers.
      EXPECT_EQ(scratch.data(), b) << "the pointers move to the decoded copy";
    }
  }
  const char* b = nullptr;
  const char* e = nullptr;
  std::string scratch;
  EXPECT_EQ(VK_ERR_NULL_POINTER, pstmsg::Mime_DecodeParameterValue(&b, &e, scratch));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pstmsg::Mime_DecodeParameterValue(nullptr, &e, scratch));
}

namespace pst_mime_test {

// The attachment walk takes its names and disposition dates through the
// parameter decoding: RFC 2231 continuations, encoded words, the 127-byte cut.
TEST(MimeText, AttachmentParametersReachTheCallbackDecoded) {
  // The date is followed by filler so that it passes 127 bytes and shows that the cut also applies
  // to dates.
  const std::string longDate = "Wed, 12 Feb 1997 16:29:51 -0500 " + std::string(300, 'z');
  const std::string m =
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
      "--x\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: attachment; filename*0*=utf-8''caf%C3%A9; filename*1=\".txt\";\r\n"
      " creation-date=\"=?us-ascii?Q?Wed,_12_Feb_1997_16:29:51_-0500?=\";\r\n"
      " modification-date=\"" + longDate + "\"\r\n\r\nAAA\r\n"
      "--x\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: attachment; filename=\"=?iso-8859-1?Q?Caf=E9_au_lait.txt?=\"\r\n\r\nBBB\r\n--x--\r\n";
  std::vector<Delivered> got;
  AttachmentRequest req = {-1, 1, Record, &got};
  ASSERT_EQ(VK_SUCCESS, LoadBytes(m, &req).status);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("caf\xC3\xA9.txt", got[0].name);
  EXPECT_EQ("Caf\xC3\xA9 au lait.txt", got[1].name);
  // Fatal, because the checks below read the first two pairs by index.
  ASSERT_GE(got[0].props.size(), 2u);
  // The names keep the closing character they were searched with: "=" for parameters, ":" for
  // header fields. The dates come ahead of the header fields.
  EXPECT_EQ("creation-date=", got[0].props[0].first);
  // The date was sent as a Q-encoded word, so its underscores have to come back as blanks.
  EXPECT_EQ("Wed, 12 Feb 1997 16:29:51 -0500", got[0].props[0].second);
  EXPECT_EQ("modification-date=", got[0].props[1].first);
  EXPECT_EQ(longDate.substr(0, 127), got[0].props[1].second);
  EXPECT_EQ("Content-Disposition:", got[1].props[0].first) << "no dates, none listed";
}

}  // namespace pst_mime_test
