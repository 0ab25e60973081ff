// Message model against the model our fixture script wrote, and against
// pffexport's export of the same store.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PstBuffers.h"
#include "PstFixtures.h"
#include "PstMessage.h"
#include "PstModel.h"
#include "PstStore.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace pst;
using psttest::FromHex;
using psttest::GetFixtures;

namespace {


std::string FolderName(PstStore& s, FolderRecord& f) {
  PropertyContext pc;
  pc.nodeId = f.nid;
  std::string name;
  EXPECT_EQ(VK_SUCCESS, PropertyContext_ReadText(pc, s, 0x3001, name));
  return name;
}

std::string Text(PropertyContext& pc, PstStore& s, uint16_t id) {
  std::string out;
  int st = PropertyContext_ReadText(pc, s, id, out);
  return st == VK_SUCCESS ? out : "<" + std::to_string(st) + ">";
}

// Calls `visit` for every message in folder order until one answers other
// than 1; 1 or the first failure.
int ForEachMessage(PstStore& s, const std::function<int(MessageObject&)>& visit) {
  int folders = 0, st = PstStore_GetFolderCount(s, &folders);
  for (int i = 0; st == VK_SUCCESS && i < folders; ++i) {
    FolderRecord* f = nullptr;
    int n = 0;
    st = PstStore_GetFolder(s, i, &f);
    if (st == VK_SUCCESS) st = PstStore_GetMessageCount(s, *f, &n);
    for (int k = 0; st == VK_SUCCESS && k < n; ++k) {
      MessageObject* m = nullptr;
      st = PstStore_GetMessage(s, *f, k, &m);
      if (st == VK_SUCCESS) st = visit(*m);
    }
  }
  return st;
}

class ModelStores : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const auto& fx = GetFixtures();
    if (!fx.ok) GTEST_SKIP() << fx.error;
    ASSERT_EQ(VK_SUCCESS, PstStore_Open(s_, (fx.dir + "/" + GetParam()).c_str()));
  }
  PstStore s_;
};

TEST_P(ModelStores, FoldersMessagesRecipientsAndAttachmentsMatchTheModel) {
  const auto& model = GetFixtures().model;
  const auto& folders = model["folders"].GetArray();
  int count = 0;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetFolderCount(s_, &count));
  ASSERT_EQ(static_cast<int>(folders.Size()), count);
  for (int i = 0; i < count; ++i) {
    FolderRecord* f = nullptr;
    ASSERT_EQ(VK_SUCCESS, PstStore_GetFolder(s_, i, &f));
    const auto& mf = folders[static_cast<unsigned>(i)];
    EXPECT_EQ(mf["name"].GetString(), FolderName(s_, *f));
    int n = 0;
    ASSERT_EQ(VK_SUCCESS, PstStore_GetMessageCount(s_, *f, &n));
    const auto& msgs = mf["messages"].GetArray();
    ASSERT_EQ(static_cast<int>(msgs.Size()), n) << mf["name"].GetString();
    for (int k = 0; k < n; ++k) {
      const auto& mm = msgs[static_cast<unsigned>(k)];
      MessageObject* m = nullptr;
      ASSERT_EQ(VK_SUCCESS, PstStore_GetMessage(s_, *f, k, &m));
      std::string subject;
      ASSERT_EQ(VK_SUCCESS, Message_ReadSubject(*m, s_, subject));
      EXPECT_EQ(mm["subject"].GetString(), subject);
      EXPECT_EQ(mm["sender"].GetString(), Text(m->pc, s_, 0x0C1A));
      EXPECT_EQ(mm["sender_email"].GetString(), Text(m->pc, s_, 0x0C1F));
      EXPECT_EQ(mm["body"].GetString(), Text(m->pc, s_, 0x1000));
      PstText sender;
      ASSERT_EQ(VK_SUCCESS, PropertyContext_ReadString(s_, m->pc, &sender, 0x0C1A));
      EXPECT_EQ(std::string(mm["sender"].GetString()) + '\0',
                std::string(reinterpret_cast<char*>(sender.data), sender.length));
      uint64_t v = 0;
      uint16_t t = 0;
      ASSERT_EQ(VK_SUCCESS, PropertyContext_ReadInteger(m->pc, s_, 0x0039, &v, &t));
      EXPECT_EQ(kPtypTime, t);
      EXPECT_EQ(mm["submit_time"].GetUint64(), v);
      ASSERT_EQ(VK_SUCCESS, PropertyContext_ReadInteger(m->pc, s_, 0x0017, &v, &t));
      EXPECT_EQ(mm["importance"].GetUint64(), v);
      std::vector<uint8_t> html;
      int st = PropertyContext_ReadValue(m->pc, s_, 0x1013, html, &t);
      if (*mm["html"].GetString()) {
        ASSERT_EQ(VK_SUCCESS, st);
        EXPECT_EQ(mm["html"].GetString(), std::string(html.begin(), html.end()));
      } else {
        EXPECT_EQ(VK_ERR_PST_ABSENT, st);
      }

      ASSERT_EQ(VK_SUCCESS, Message_LoadRecipients(*m, s_));
      const auto& rcps = mm["recipients"].GetArray();
      ASSERT_EQ(static_cast<int>(rcps.Size()), m->recipientCount);
      for (unsigned r = 0; r < rcps.Size(); ++r) {
        RecipientObject& ro = m->recipients[r];
        EXPECT_EQ(rcps[r]["name"].GetString(), Text(ro.pc, s_, 0x3001));
        EXPECT_EQ(rcps[r]["email"].GetString(), Text(ro.pc, s_, 0x3003));
        ASSERT_EQ(VK_SUCCESS, PropertyContext_ReadInteger(ro.pc, s_, 0x0C15, &v, &t));
        EXPECT_EQ(rcps[r]["type"].GetUint64(), v);
      }

      ASSERT_EQ(VK_SUCCESS, Message_LoadAttachments(*m, s_));
      const auto& atts = mm["attachments"].GetArray();
      ASSERT_EQ(static_cast<int>(atts.Size()), m->attachmentCount);
      for (unsigned a = 0; a < atts.Size(); ++a) {
        AttachmentObject& ao = m->attachments[a];
        std::string name;
        ASSERT_EQ(VK_SUCCESS, Attachment_ReadFileName(ao, s_, name));
        EXPECT_EQ(atts[a]["name"].GetString(), name);
        if (atts[a]["method"].GetInt() == 5) {
          EXPECT_EQ(1, Attachment_IsEmbeddedMessage(ao, s_));
          MessageObject* e = nullptr;
          ASSERT_EQ(VK_SUCCESS, Attachment_OpenEmbeddedMessage(ao, s_, &e));
          std::string es;
          ASSERT_EQ(VK_SUCCESS, Message_ReadSubject(*e, s_, es));
          EXPECT_EQ(atts[a]["subject"].GetString(), es);
        } else {
          EXPECT_EQ(0, Attachment_IsEmbeddedMessage(ao, s_));
          std::vector<uint8_t> data;
          ASSERT_EQ(VK_SUCCESS, PropertyContext_ReadValue(ao.pc, s_, 0x3701, data, &t));
          EXPECT_EQ(FromHex(atts[a]["data"].GetString()), data);
        }
      }
    }
  }
  FolderRecord* f = nullptr;
  EXPECT_EQ(VK_ERR_ATTRIBUTE_ABSENT, PstStore_GetFolder(s_, count, &f));
  EXPECT_EQ(VK_ERR_NULL_POINTER, PstStore_GetFolder(s_, 0, nullptr));
}

// Value sizes from the trees alone equal the bytes read, for every
// attachment's data and every message's body (heap items, one block, data
// trees of both levels, compressed OST blocks).
TEST_P(ModelStores, ValueSizesEqualTheBytesRead) {
  int compared = 0;
  const auto same = [this, &compared](PropertyContext& pc, uint16_t id) {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    uint16_t t1 = 0, t2 = 0;
    const int read = PropertyContext_ReadValue(pc, s_, id, bytes, &t1);
    ASSERT_EQ(read, PropertyContext_ValueSize(pc, s_, id, &size, &t2)) << id;
    if (read != VK_SUCCESS) return;
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(bytes.size(), size) << id;
    ++compared;
  };
  ASSERT_EQ(VK_SUCCESS, ForEachMessage(s_, [&](MessageObject& m) {
              same(m.pc, 0x1000);
              same(m.pc, 0x0017);
              int st = Message_LoadAttachments(m, s_);
              for (auto& a : m.attachments) {
                if (st == VK_SUCCESS) st = PstStore_LoadAttachmentContext(s_, a.pc);
                if (st == VK_SUCCESS) same(a.pc, 0x3701);
              }
              return st;
            }));
  EXPECT_GE(compared, 19);
  uint64_t size = 0;
  PropertyContext none;
  EXPECT_EQ(VK_ERR_NULL_POINTER, PropertyContext_ValueSize(none, s_, 0x3001, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_StreamSize(s_, 1, &size));
}

TEST_P(ModelStores, NamedPropertiesResolveToTheModelsGuidAndName) {
  NameIdMap* map = nullptr;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetNameIdMap(s_, &map));
  NamedProperty p;
  ASSERT_EQ(VK_SUCCESS, NameIdMap_Lookup(*map, s_, 0x8000, &p));
  EXPECT_TRUE(p.isString);
  EXPECT_EQ("CustomName", p.name);
  EXPECT_EQ(FromHex(GetFixtures().model["guid"].GetString()), std::vector<uint8_t>(p.guid, p.guid + 16));
  ASSERT_EQ(VK_SUCCESS, NameIdMap_Lookup(*map, s_, 0x8001, &p));
  EXPECT_FALSE(p.isString);
  EXPECT_EQ(0x8520, p.number);
  EXPECT_EQ(0x29, p.guid[0]);  // PS_PUBLIC_STRINGS
  EXPECT_EQ(VK_ERR_PST_ABSENT, NameIdMap_Lookup(*map, s_, 0x7FFF, &p));
  EXPECT_EQ(VK_ERR_PST_ABSENT, NameIdMap_Lookup(*map, s_, 0x8002, &p));
}

// The property lists' two additions, over each store's messages: texts as
// UTF-8 cut to 127 bytes, times as Unix seconds, nothing for what is absent
// or of another type.
TEST_P(ModelStores, PropertyListsTakeTextsAndTimes) {
  const auto& folders = GetFixtures().model["folders"].GetArray();
  int count = 0;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetFolderCount(s_, &count));
  int checked = 0;
  for (int i = 0; i < count; ++i) {
    FolderRecord* f = nullptr;
    ASSERT_EQ(VK_SUCCESS, PstStore_GetFolder(s_, i, &f));
    int n = 0;
    ASSERT_EQ(VK_SUCCESS, PstStore_GetMessageCount(s_, *f, &n));
    const auto& msgs = folders[static_cast<unsigned>(i)]["messages"].GetArray();
    for (int k = 0; k < n; ++k, ++checked) {
      MessageObject* m = nullptr;
      ASSERT_EQ(VK_SUCCESS, PstStore_GetMessage(s_, *f, k, &m));
      const auto& mm = msgs[static_cast<unsigned>(k)];
      PropertyList list;
      ASSERT_EQ(VK_SUCCESS, list.AddStringProperty("Sender", s_, m->pc, 0x0C1A));
      ASSERT_EQ(VK_SUCCESS, list.AddStringProperty("Body", s_, m->pc, 0x1000));
      ASSERT_EQ(VK_SUCCESS, list.AddTimeProperty("Sent", s_, m->pc, 0x0039));
      EXPECT_EQ(VK_SUCCESS, list.AddStringProperty("Absent", s_, m->pc, 0x7FF0));
      EXPECT_EQ(2, list.AddTimeProperty("Absent time", s_, m->pc, 0x7FF1));
      EXPECT_EQ(2, list.AddTimeProperty("Not a time", s_, m->pc, 0x0C1A));
      EXPECT_EQ(VK_SUCCESS, list.AddStringProperty("Not a text", s_, m->pc, 0x0017));
      ASSERT_NE(list.Find("Sender"), nullptr);
      EXPECT_EQ(*list.Find("Sender"), std::string(mm["sender"].GetString()).substr(0, 127));
      const std::string body = mm["body"].GetString();
      if (!body.empty()) {
        ASSERT_NE(list.Find("Body"), nullptr);
        EXPECT_EQ(*list.Find("Body"), body.substr(0, 127));
        EXPECT_LE(list.Find("Body")->size(), 127u);
      }
      const uint64_t filetime = mm["submit_time"].GetUint64();
      ASSERT_NE(list.Find("Sent"), nullptr);
      EXPECT_EQ(*list.Find("Sent"), std::to_string((filetime - 116444736000000000ull) / 10000000ull));
      EXPECT_EQ(list.Find("Absent"), nullptr);
      EXPECT_EQ(list.Find("Not a text"), nullptr) << "an integer is no text";
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, ModelStores,
                         ::testing::Values("unicode_plain.pst", "unicode_permute.pst",
                                           "unicode_cyclic.pst", "unicode_deep.pst", "ost2013.ost",
                                           "ost2013_deep.ost"));

TEST(PstModel, AnsiStoreOpensButItsTablesFail) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, (fx.dir + "/ansi_plain.pst").c_str()));
  EXPECT_EQ(0, s.unicode);
  int count = -1;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_GetFolderCount(s, &count));
  EXPECT_EQ(1, count);  // the IPM subtree root was listed before the table failed
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The independent reader's export of the same store gives the same
// subjects and bodies message for message. (It decodes only the stored
// bytes of a compressed permuted block, so the OST judged is the cyclic one.)
class PffexportStores : public ::testing::TestWithParam<const char*> {};

TEST_P(PffexportStores, AgreesWithPffexport) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  if (std::system("command -v pffexport >/dev/null 2>&1") != 0) GTEST_SKIP() << "pffexport missing";
  const std::string out = fx.dir + "/export_" + GetParam();
  const std::string cmd = "pffexport -q -m items -f text -t " + out + " " + fx.dir + "/" + GetParam() +
                          " >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, (fx.dir + "/" + GetParam()).c_str()));
  const char* paths[][2] = {{"Inbox", "Top of Personal Folders/Inbox"},
                            {"Sent Items", "Top of Personal Folders/Sent Items"},
                            {"Deep", "Top of Personal Folders/Inbox/Projects/Deep"}};
  int count = 0;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetFolderCount(s, &count));
  int compared = 0;
  for (int i = 0; i < count; ++i) {
    FolderRecord* f = nullptr;
    ASSERT_EQ(VK_SUCCESS, PstStore_GetFolder(s, i, &f));
    const std::string name = FolderName(s, *f);
    for (const auto& p : paths) {
      if (name != p[0]) continue;
      int n = 0;
      ASSERT_EQ(VK_SUCCESS, PstStore_GetMessageCount(s, *f, &n));
      for (int k = 0; k < n; ++k) {
        MessageObject* m = nullptr;
        ASSERT_EQ(VK_SUCCESS, PstStore_GetMessage(s, *f, k, &m));
        char dir[32];
        snprintf(dir, sizeof dir, "/Message%05d", k + 1);
        const std::string base = out + ".export/" + p[1] + dir;
        const std::string body = Slurp(base + "/Message.txt");
        const std::string headers = Slurp(base + "/OutlookHeaders.txt");
        std::string subject;
        ASSERT_EQ(VK_SUCCESS, Message_ReadSubject(*m, s, subject));
        EXPECT_NE(std::string::npos, headers.find("Subject:\t\t\t\t" + subject + "\n")) << base;
        EXPECT_NE(std::string::npos, headers.find(Text(m->pc, s, 0x0C1A))) << base;
        EXPECT_EQ(Text(m->pc, s, 0x1000), body) << base;
        ++compared;
      }
    }
  }
  EXPECT_EQ(5, compared);
}

INSTANTIATE_TEST_SUITE_P(Stores, PffexportStores, ::testing::Values("unicode_cyclic.pst", "ost2013_deep.ost"));

}  // namespace

namespace {

int WalkStore(PstStore& s) {
  return ForEachMessage(s, [&s](MessageObject& m) {
    std::string text;
    int st = Message_ReadSubject(m, s, text);
    if (st == VK_SUCCESS) st = Message_LoadAttachments(m, s);
    if (st == VK_SUCCESS) st = Message_LoadRecipients(m, s);
    if (st == VK_SUCCESS) st = PropertyContext_ReadText(m.pc, s, 0x1000, text);
    for (auto& a : m.attachments) {
      std::vector<uint8_t> data;
      uint16_t t = 0;
      if (st == VK_SUCCESS) st = PropertyContext_ReadValue(a.pc, s, 0x3701, data, &t);
      MessageObject* e = nullptr;
      if (Attachment_IsEmbeddedMessage(a, s)) Attachment_OpenEmbeddedMessage(a, s, &e);
    }
    return st;
  });
}

TEST(PstModel, CloseLeavesKernelMemoryAndResourcesAsTheyWere) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  const int64_t memory = V_GetMemoryInUse(), resources = V_ResourceCount(0);
  for (const char* name : {"unicode_plain.pst", "unicode_cyclic.pst", "unicode_deep.pst", "ansi_plain.pst"}) {
    PstStore s;
    ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, (fx.dir + "/" + name).c_str()));
    WalkStore(s);
    PstStore_Close(s);
    EXPECT_EQ(memory, V_GetMemoryInUse()) << name;
    EXPECT_EQ(resources, V_ResourceCount(0)) << name;
  }
  // A store whose later blocks are wiped fails half-way and still leaves nothing.
  std::vector<uint8_t> bytes = psttest::ReadFile(fx.dir + "/unicode_plain.pst");
  std::fill(bytes.begin() + static_cast<long>(bytes.size() / 3), bytes.begin() + static_cast<long>(bytes.size() / 2), 0);
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, bytes.data(), bytes.size()));
  EXPECT_NE(VK_SUCCESS, WalkStore(s));
  PstStore_Close(s);
  EXPECT_EQ(memory, V_GetMemoryInUse());
  EXPECT_EQ(resources, V_ResourceCount(0));
}

// readpst sometimes sends a text part as base64 or quoted-printable: decode
// those parts too.
std::string WithBase64PartsDecoded(const std::string& raw) {
  // Its lines may end in CR LF: blank lines are found without the CRs.
  std::string eml;
  eml.reserve(raw.size());
  for (char c : raw)
    if (c != '\r') eml += c;
  // Quoted-printable parts: soft line breaks and =XX escapes undone.
  std::string plain;
  for (size_t i = 0; i < eml.size(); ++i) {
    if (eml[i] == '=' && i + 1 < eml.size() && eml[i + 1] == '\n') {
      ++i;
    } else if (eml[i] == '=' && i + 2 < eml.size() && std::isxdigit(static_cast<unsigned char>(eml[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(eml[i + 2]))) {
      plain += static_cast<char>(std::stoi(eml.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      plain += eml[i];
    }
  }
  std::string out = eml + plain;
  const std::string marker = "Content-Transfer-Encoding: base64";
  for (size_t at = eml.find(marker); at != std::string::npos; at = eml.find(marker, at + 1)) {
    size_t start = eml.find("\n\n", at);
    if (start == std::string::npos) break;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = start + 2; i < eml.size(); ++i) {
      const char c = eml[i];
      if (c == '\n' && i + 1 < eml.size() && eml[i + 1] == '\n') break;
      const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* p = c ? strchr(digits, c) : nullptr;
      if (!p) continue;
      acc = (acc << 6) | static_cast<uint32_t>(p - digits);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
  }
  return out;
}

int MessageTotal(PstStore& s) {
  int total = 0;
  const int st = ForEachMessage(s, [&total](MessageObject&) {
    ++total;
    return VK_SUCCESS;
  });
  return st == VK_SUCCESS ? total : -1;
}

// The second independent reader turns the store into .eml files, one per
// message we list, with the model's subjects and bodies.
class ReadpstStores : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadpstStores, ReadpstExportsTheModelsSubjectsAndBodies) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  if (std::system("command -v readpst >/dev/null 2>&1") != 0) GTEST_SKIP() << "readpst missing";
  // readpst now and then writes a long plain body as its first letter alone
  // (1 run in 4 here, the store unchanged), and under load it sometimes ends
  // with status 11: its export is tried up to five times, and one export
  // must hold every subject and body.
  std::vector<std::string> missing;
  int checked = 0, exports = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string out = fx.dir + "/readpst_" + GetParam() + std::to_string(attempt);
    if (std::system(("rm -rf " + out + " && mkdir -p " + out + " && readpst -q -e -o " + out + " " + fx.dir + "/" +
                     GetParam() + " >/dev/null 2>&1").c_str()) != 0) {
      missing.assign(1, "an export (readpst failed)");
      continue;
    }
    if (exports++ == 0) {
      PstStore s;
      ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, (fx.dir + "/" + GetParam()).c_str()));
      const int files = std::system(("test $(find " + out + " -name '*.eml' | wc -l) -eq " +
                                     std::to_string(MessageTotal(s))).c_str());
      EXPECT_EQ(0, files) << "readpst lists another number of messages than " << MessageTotal(s);
      EXPECT_EQ(7, MessageTotal(s));
    }
    const std::string all = out + "/all.txt";
    // One message a file, in a fixed order, each ending its line.
    ASSERT_EQ(0, std::system(("find " + out + " -name '*.eml' | sort | while read -r f; do cat \"$f\"; echo; done > " +
                              all).c_str()));
    const std::string text = WithBase64PartsDecoded(Slurp(all));
    missing.clear();
    checked = 0;
    for (const auto& f : fx.model["folders"].GetArray()) {
      for (const auto& m : f["messages"].GetArray()) {
        const std::string subject = m["subject"].GetString();
        if (std::any_of(subject.begin(), subject.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
          continue;  // sent as encoded words
        const std::string body = m["body"].GetString();
        if (text.find("Subject: " + subject) == std::string::npos) missing.push_back("subject of " + subject);
        if (text.find(body.substr(0, body.find('\r'))) == std::string::npos) missing.push_back("body of " + subject);
        ++checked;
      }
    }
    if (missing.empty()) break;
  }
  ASSERT_GT(exports, 0) << "readpst failed on every try";
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? std::string() : missing.front());
  EXPECT_GE(checked, 6);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadpstStores, ::testing::Values("unicode_permute.pst", "ost2013.ost"));

// An OST of 183 messages whose trees outgrow one 4 KiB page: we list the
// messages readpst lists, subject for subject.
TEST(PstModel, LargeOstListsTheMessagesReadpstLists) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  if (std::system("command -v readpst >/dev/null 2>&1") != 0) GTEST_SKIP() << "readpst missing";
  const std::string store = fx.dir + "/ost2013_many.ost", out = fx.dir + "/readpst_many";
  EXPECT_GE(fx.stores["ost2013_many.ost"]["levels"][0].GetInt(), 1);
  EXPECT_GE(fx.stores["ost2013_many.ost"]["levels"][1].GetInt(), 1);
  // readpst now and then ends with status 11 on this store under load (the
  // store unchanged): it is run up to three times.
  int exported = -1;
  for (int attempt = 0; attempt < 3 && exported != 0; ++attempt)
    exported = std::system(("rm -rf " + out + " && mkdir -p " + out + " && readpst -q -e -o " + out + " " + store +
                            " >/dev/null 2>&1 && find " + out + " -name '*.eml' -exec grep -h '^Subject: ' {} + | sort > " +
                            out + "/subjects.txt").c_str());
  ASSERT_EQ(0, exported);
  std::vector<std::string> theirs, ours;
  std::istringstream lines(Slurp(out + "/subjects.txt"));
  for (std::string line; std::getline(lines, line);) theirs.push_back(line.substr(9));
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, store.c_str()));
  ASSERT_EQ(VK_SUCCESS, ForEachMessage(s, [&](MessageObject& m) {
              std::string subject;
              const int st = Message_ReadSubject(m, s, subject);
              ours.push_back(subject);
              return st;
            }));
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(183u, ours.size());
  EXPECT_EQ(theirs, ours);
}

}  // namespace

namespace {

// File offset of the heap item `hid` of a node's (unencoded) data block.
size_t ItemOffset(PstStore& s, uint64_t bid, uint32_t hid) {
  const BbtNode* e = Bbt_Find(s.bbtRoot, bid);
  std::vector<uint8_t> b;
  if (!e || PstStore_ReadBlockById(s, bid, b) != VK_SUCCESS) return 0;
  const size_t map = b[0] | (b[1] << 8);
  const size_t k = (hid >> 5) - 1;
  return e->ib + (b[map + 4 + 2 * k] | (b[map + 5 + 2 * k] << 8));
}

uint32_t UserRoot(PstStore& s, uint64_t bid) {
  std::vector<uint8_t> b;
  PstStore_ReadBlockById(s, bid, b);
  return static_cast<uint32_t>(ReadLittleEndian(&b[4], 4));
}

class WideRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& fx = GetFixtures();
    if (!fx.ok) GTEST_SKIP() << fx.error;
    bytes_ = psttest::ReadFile(fx.dir + "/unicode_plain.pst");
    ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s_, bytes_.data(), bytes_.size()));
  }
  std::vector<uint8_t> bytes_;
  PstStore s_;
};

TEST_F(WideRecords, BthKeysAbove4AndEntriesAbove8AreRefused) {
  const NbtNode* n = Nbt_Find(s_.nbtRoot, 0x21);
  ASSERT_NE(nullptr, n);
  const size_t header = ItemOffset(s_, n->bid, UserRoot(s_, n->bid));
  ASSERT_EQ(0xB5, bytes_[header]);
  for (int field : {1, 2}) {
    std::vector<uint8_t> f = bytes_;
    f[header + field] = 255;
    PstStore t;
    ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(t, f.data(), f.size()));
    PropertyContext pc;
    pc.nodeId = 0x21;
    std::vector<uint8_t> v;
    uint16_t type = 0;
    EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PropertyContext_ReadValue(pc, t, 0x35E0, v, &type)) << field;
  }
}

TEST_F(WideRecords, TableCellsAndBitsBeyondTheRowAreRefused) {
  FolderRecord* inbox = nullptr;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetFolder(s_, 1, &inbox));
  MessageObject* m = nullptr;
  ASSERT_EQ(VK_SUCCESS, PstStore_GetMessage(s_, *inbox, 0, &m));
  SlEntry table;
  ASSERT_EQ(VK_SUCCESS, PropertyContext_FindSubnode(m->pc, s_, 0x692, &table));
  const size_t info = ItemOffset(s_, table.bidData, UserRoot(s_, table.bidData));
  ASSERT_EQ(0x7C, bytes_[info]);
  const size_t cols = bytes_[info + 1];
  const uint32_t msgNid = m->pc.nodeId;
  struct Case { size_t at; std::vector<uint8_t> value; } cases[] = {
      {info + 22 + 8 * (cols - 1) + 4, {0xF0, 0x00, 0x08}},  // cell past the row
      {info + 22 + 8 * (cols - 1) + 7, {250}},               // existence bit past the row
      {info + 8, {0, 0}},                                    // rows of size 0
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = bytes_;
    std::copy(c.value.begin(), c.value.end(), f.begin() + static_cast<long>(c.at));
    PstStore t;
    ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(t, f.data(), f.size()));
    MessageObject msg;
    msg.pc.nodeId = msgNid;
    ASSERT_EQ(VK_SUCCESS, Message_LoadRecipients(msg, t));
    ASSERT_GT(msg.recipientCount, 0);
    std::string name;
    EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PropertyContext_ReadText(msg.recipients[0].pc, t, 0x3001, name));
  }
  // A row id in no row.
  MessageObject msg;
  msg.pc.nodeId = msgNid;
  ASSERT_EQ(VK_SUCCESS, Message_LoadRecipients(msg, s_));
  msg.recipients[0].pc.selectedRow = 0x7777;
  std::string name;
  EXPECT_EQ(VK_ERR_PST_ABSENT, PropertyContext_ReadText(msg.recipients[0].pc, s_, 0x3001, name));
}

}  // namespace
