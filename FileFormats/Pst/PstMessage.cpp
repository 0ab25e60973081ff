// One store message as a body document: store walk with the index clamp,
// body choice, header block, character sets, compressed RTF and the
// attachment walk with its two callbacks.
#include "PstMessage.h"

#include <fcntl.h>
#include <iconv.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "PstAttachments.h"
#include "PstBuffers.h"
#include "PstFilter.h"
#include "PstMime.h"
#include "PstMsg.h"
#include "PstMsgWriter.h"
#include "PstRtf.h"
#include "PstModel.h"
#include "PstStore.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

// Turns one message into a body document in the block, or passes its attachments to a callback.
// LoadMessage chooses the loader by format; for a store it finds the message by an index that runs
// over the folders, and reads header values, attachment notes and bodies into a view. The body is
// then brought to UTF-8 where needed, given a header block and put into the block. With a request
// the store path walks the attachments instead, and TakeAttachment or CollectAttachment receives
// their data, name and properties. The character set, base64, date and RTF helpers below serve
// these steps.
const std::string* PropertyList::Find(const char* name) const {
  for (const auto& p : pairs)
    if (p.first == name) return &p.second;
  return nullptr;
}

namespace {

// The same limit as in CollectAttachment, which copies at most 127 bytes of a value into its fixed
// field. It counts bytes, not characters.
constexpr size_t kPairValueBytes = 127;

// Appends without looking for an existing pair of that name; Find then returns the earliest one.
int AddPair(PropertyList* list, const char* name, std::string value) {
  if (!name) return VK_ERR_NULL_POINTER;
  if (value.size() > kPairValueBytes) value.resize(kPairValueBytes);
  try {
    list->pairs.emplace_back(name, std::move(value));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

}  // namespace

// A negative length means the value ends at its zero byte. A null value is accepted with length 0
// and stored as an empty string.
int PropertyList::Add(const char* name, const char* value, int64_t length) {
  if (!name || (!value && length != 0)) return VK_ERR_NULL_POINTER;
  try {
    const size_t n = length < 0 ? strlen(value) : static_cast<size_t>(length);
    return AddPair(this, name, std::string(value ? value : "", n));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

int PropertyList::AddStringProperty(const char* name, pst::PstStore& store, pst::PropertyContext& context,
                                    uint16_t propId) {
  using namespace pst;
  std::vector<uint8_t> value;
  uint16_t type = 0;
  // An absent, unreadable or empty property adds no pair and still counts as success, so a caller
  // can try a list of properties without testing for them first.
  if (PropertyContext_ReadValue(context, store, propId, value, &type) != VK_SUCCESS || value.empty()) return VK_SUCCESS;
  if (type == kPtypString) {
    std::string utf8;
    const int st = PropertyContext_ReadText(context, store, propId, utf8);
    // Of the conversion errors, just the one for non-empty text that became empty is passed on.
    if (st != VK_SUCCESS) return st == VK_ERR_CONVERSION_EMPTY ? st : VK_SUCCESS;
    return AddPair(this, name, std::move(utf8));
  }
  if (type != kPtypString8 && type != kPtypBinary) return VK_SUCCESS;
  // Eight-bit strings and binaries go in byte for byte, without a character set conversion.
  return AddPair(this, name, std::string(value.begin(), value.end()));
}

// Stores the time as decimal Unix seconds. Returns 2 and adds nothing when the property cannot be
// read or is not a time.
int PropertyList::AddTimeProperty(const char* name, pst::PstStore& store, pst::PropertyContext& context,
                                  uint16_t propId) {
  using namespace pst;
  uint64_t filetime = 0;
  uint16_t type = 0;
  if (PropertyContext_ReadInteger(context, store, propId, &filetime, &type) != VK_SUCCESS || type != kPtypTime) return 2;
  constexpr uint64_t kEpoch = 116444736000000000ull;  // 1970-01-01 as FILETIME
  // FILETIME counts 100 ns steps, so 116444736010000000 gives "1". Times up to 1970 become 0
  // instead of wrapping round.
  const uint64_t seconds = filetime > kEpoch ? (filetime - kEpoch) / 10000000ull : 0;
  const int st = AddPair(this, name, std::to_string(seconds));
  return st;
}

namespace pstmsg {
namespace {

using pst::MessageObject;
using pst::AttachmentObject;
using pst::PstStore;

// The preset dictionary of [MS-OXRTFCP] section 2.1.3.1.1.
const char kLzfuDictionary[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
// CompressedRtf_Decode copies 207 bytes and starts writing at that position. One character more or
// less would shift the text that back references point to.
static_assert(sizeof(kLzfuDictionary) - 1 == 207, "preset dictionary");

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
// overflow a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool StartsNoCase(const char* s, size_t n, const char* lit) {
  const size_t m = strlen(lit);
  return n >= m && strncasecmp(s, lit, m) == 0;
}

// Returns the position of the first match at or after from. An empty needle is never found.
size_t FindNoCase(const std::string& hay, const char* needle, size_t from = 0) {
  const size_t m = strlen(needle);
  for (size_t i = from; m && i + m <= hay.size(); ++i)
    if (strncasecmp(hay.data() + i, needle, m) == 0) return i;
  return std::string::npos;
}

// Names the iconv source for a packed character set: the low four bits are the kind, and for kind
// 6 the upper 32 bits are the code page. So 6 | 1251 << 32 gives "CP1251". Null means there is
// nothing to convert with iconv.
const char* IconvName(uint64_t charset, char* buf, size_t size) {
  switch (charset & 0xF) {
    case 1: return "ISO-2022-JP";
    case 2: case 3: return "CP1252";
    case 7: return "GBK";
    case 8: return "BIG5";
    case 6: {
      const uint32_t cp = static_cast<uint32_t>(charset >> 32);
      if (cp == 936) return "GBK";
      if (cp == 950) return "BIG5";
      // Code page 0 comes from a "windows-" name without digits, and 65001 is UTF-8 already.
      if (cp == 0 || cp == 65001) return nullptr;
      snprintf(buf, size, "CP%u", cp);
      return buf;
    }
    default: return nullptr;
  }
}

// Gives the name as a document would declare it, which Charset_ConvertToUtf8 looks for and
// replaces. For kind 6 the result points into buf, so buf must outlive its use.
const char* CharsetLabel(uint64_t charset, char* buf, size_t size) {
  switch (charset & 0xF) {
    case 1: return "iso-2022-jp";
    case 2: return "iso-8859-1";
    case 3: return "iso-8859-15";
    case 5: return "us-ascii";
    case 6: snprintf(buf, size, "windows-%u", static_cast<uint32_t>(charset >> 32)); return buf;
    case 7: return "gb2312";
    case 8: return "big5";
    default: return nullptr;
  }
}

// Bytes that do not convert become U+FFFD; 1, -1 or -16 for an unknown set.
int ConvertWithIconv(const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return VK_ERR_NOT_AVAILABLE;
  try {
    out.clear();
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char chunk[4096];
    while (left > 0) {
      char* dst = chunk;
      size_t room = sizeof chunk;
      const size_t r = iconv(cd, &src, &left, &dst, &room);
      out.append(chunk, static_cast<size_t>(dst - chunk));
      // E2BIG just says the chunk is full, and the loop goes on. For other errors one input byte
      // is skipped, so the loop moves forward even on a sequence cut off at the end.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        out.append("\xEF\xBF\xBD");
        ++src;
        --left;
        // Puts the converter back into its initial state, so the bytes after a bad one are read
        // afresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
    }
    char* dst = chunk;
    size_t room = sizeof chunk;
    // A last call without input lets stateful encodings write what they still hold.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(chunk, static_cast<size_t>(dst - chunk));
  } catch (const std::bad_alloc&) {
    iconv_close(cd);
    return VK_ERR_NO_MEMORY;
  }
  iconv_close(cd);
  return VK_SUCCESS;
}

// A text property: PtypString as UTF-8, PtypString8 up to its zero byte,
// taken from windows-1252 when it is not UTF-8 already.
int ReadText(pst::PropertyContext& pc, PstStore& s, uint16_t id, std::string& out) {
  out.clear();
  std::vector<uint8_t> v;
  uint16_t t = 0;
  int st = pst::PropertyContext_ReadValue(pc, s, id, v, &t);
  // A missing property is empty text, not an error, so callers test the string instead of the
  // status.
  if (st == VK_ERR_PST_ABSENT) return VK_SUCCESS;
  if (st != VK_SUCCESS) return st;
  try {
    if (t == pst::kPtypString) {
      // Drops an odd last byte, then the loop below removes trailing zero units, which Utf16ToUtf8
      // would otherwise keep as characters.
      size_t n = v.size() & ~size_t(1);
      while (n >= 2 && v[n - 1] == 0 && v[n - 2] == 0) n -= 2;
      out = pst::Utf16ToUtf8(v.data(), n);
    } else if (t == pst::kPtypString8 || t == pst::kPtypBinary) {
      size_t n = 0;
      while (n < v.size() && v[n]) ++n;
      out.assign(reinterpret_cast<const char*>(v.data()), n);
      // Binary values are taken as they are; just the eight-bit string type is converted.
      if (t == pst::kPtypString8 && !IsUtf8(out)) {
        std::string u;
        st = ConvertWithIconv("CP1252", out, u);
        if (st != VK_SUCCESS) return st;
        out.swap(u);
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Leaves value untouched unless it succeeds. A wrong type or fewer than eight bytes is reported as
// absent.
int ReadFileTime(pst::PropertyContext& pc, PstStore& s, uint16_t id, uint64_t* value) {
  std::vector<uint8_t> v;
  uint16_t t = 0;
  int st = pst::PropertyContext_ReadValue(pc, s, id, v, &t);
  if (st != VK_SUCCESS) return st;
  if (t != pst::kPtypTime || v.size() < 8) return VK_ERR_PST_ABSENT;
  *value = static_cast<uint64_t>(Le32(v.data())) | static_cast<uint64_t>(Le32(v.data() + 4)) << 32;
  return VK_SUCCESS;
}

// Maps related language ids onto the one that has a row in the label tables, for example 3076 to
// 1028. Others pass unchanged, and the tables fall back to their first row if they lack them.
uint16_t FoldLanguage(uint16_t lang) {
  static const uint16_t kFold[][2] = {
      {4, 2052},     {30724, 2052}, {4100, 2052},  {3076, 1028},  {31748, 1028}, {5124, 1028},  {5121, 11265},
      {5121, 11265}, {15361, 11265}, {3073, 11265}, {13313, 11265}, {12289, 11265}, {4097, 11265}, {6145, 11265},
      {8193, 11265}, {16385, 11265}, {1025, 11265}, {10241, 11265}, {7169, 11265}, {14337, 11265}, {9217, 11265}};
  for (const auto& f : kFold)
    if (f[0] == lang) return f[1];
  return lang;
}

using View = MessageView;

std::string HeaderTable(const View& v, uint16_t lang) {
  static const char kStart[] = "<table style = 'border-collapse: collapse ; table-layout: fixed; width: 100%'>\r\n";
  static const char kCell1[] =
      "\n<tr><td style = 'width:87pt; padding: 0px; vertical-align:top'><b><span style = "
      "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black'>";
  static const char kCell2[] =
      "</span></b></td><td style = 'padding: 0px'><span style = "
      "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black; word-wrap: break-word;'>";
  const std::string attached = Attachments_FormatList(v.attachments);
  // The numbers are label indexes for HeaderRowLabel; the order of the entries is the order shown.
  // Rows with empty values are left out.
  const std::pair<int, const std::string*> rows[] = {{0, &v.sender},  {4, &v.date},     {1, &v.to},
                                                     {3, &v.cc},      {2, &v.bcc},      {5, &v.subject},
                                                     {kAttachmentsRow, &attached}, {6, &v.importance}};
  std::string t;
  for (const auto& r : rows) {
    if (r.second->empty()) continue;
    if (t.empty()) t += kStart;
    t += kCell1;
    t += HeaderRowLabel(r.first, lang);
    t += kCell2;
    // Values come from the message and go between tags, so markup characters in them must be
    // escaped.
    t += Html_Escape(*r.second);
    // An author who differs from the sender is shown as the person represented. The address is
    // shown in the other case, so the two do not appear together.
    if (r.first == 0 && !v.author.empty() && v.author != v.sender) {
      t += " on behalf of " + Html_Escape(v.author);
    } else if (r.first == 0 && !v.address.empty()) {
      t += " &lt;" + Html_Escape(v.address) + "&gt;";
    }
    t += "</span></td></tr>\r\n";
  }
  // With no row filled the result stays empty, and InsertHeaderIntoHtml then leaves the body
  // alone.
  if (!t.empty()) t += "</table>\r\n<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n";
  return t;
}

// The plain text twin of HeaderTable: same rows and order, a tab after the label, CRLF at the end
// and no escaping.
std::string TextHeader(const View& v, uint16_t lang) {
  const std::string attached = Attachments_FormatList(v.attachments);
  const std::pair<int, const std::string*> rows[] = {{0, &v.sender},  {4, &v.date},     {1, &v.to},
                                                     {3, &v.cc},      {2, &v.bcc},      {5, &v.subject},
                                                     {kAttachmentsRow, &attached}, {6, &v.importance}};
  std::string t;
  for (const auto& r : rows) {
    if (r.second->empty()) continue;
    t += HeaderRowLabel(r.first, lang);
    t += '\t';
    t += *r.second;
    if (r.first == 0 && !v.address.empty()) t += " <" + v.address + ">";
    t += "\r\n";
    // One blank line after the last of Subject, Attachments and Importance.
    const bool last = r.first == 6 || (r.first == kAttachmentsRow && v.importance.empty()) ||
                      (r.first == 5 && attached.empty() && v.importance.empty());
    if (last) t += "\r\n";
  }
  return t;
}

// Brings an HTML body to UTF-8 when its meta declares another charset.
int HtmlToUtf8(std::string& html) {
  const uint64_t cs = Html_FindMetaCharset(html);
  // 0 means no declaration was found and kind 4 is UTF-8; both leave the text as it is.
  if (cs == 0 || (cs & 0xF) == 4) return VK_SUCCESS;
  return Charset_ConvertToUtf8(html, cs);
}

// Puts the table right behind the opening body tag, or at the very start when no such tag is
// found. A body tag without its closing bracket is a format error.
int InsertHeaderIntoHtml(std::string& html, const std::string& table) {
  if (table.empty()) return VK_SUCCESS;
  size_t at = 0;
  const size_t b = html.find("<body");
  if (b != std::string::npos) {
    const size_t gt = html.find('>', b);
    if (gt == std::string::npos) return VK_ERR_FORMAT;
    at = gt + 1;
  }
  html.insert(at, table);
  return VK_SUCCESS;
}

// Reads the plain body first, then prefers HTML (0x1013) over compressed RTF (0x1009). The plain
// text stays in the view next to the richer body, and kind names the best one found.
int ReadBodies(MessageObject& m, PstStore& s, View& v) {
  int st = ReadText(m.pc, s, 0x1000, v.plain);
  if (st != VK_SUCCESS) return st;
  if (!v.plain.empty()) v.kind = kBodyText;
  std::vector<uint8_t> raw;
  uint16_t t = 0;
  st = pst::PropertyContext_ReadValue(m.pc, s, 0x1013, raw, &t);
  if (st == VK_SUCCESS && !raw.empty()) {
    if (t == pst::kPtypString) {
      v.body = pst::Utf16ToUtf8(raw.data(), raw.size() & ~size_t(1));
    } else {
      // Trailing zero bytes are trimmed here, while zeros inside the body are kept.
      size_t n = raw.size();
      while (n && raw[n - 1] == 0) --n;
      v.body.assign(reinterpret_cast<const char*>(raw.data()), n);
    }
    v.kind = kBodyHtml;
    return HtmlToUtf8(v.body);
  }
  if (st != VK_SUCCESS && st != VK_ERR_PST_ABSENT) return st;
  raw.clear();
  st = pst::PropertyContext_ReadValue(m.pc, s, 0x1009, raw, &t);
  // Neither HTML nor RTF is present, so kind keeps what the plain body set.
  if (st == VK_ERR_PST_ABSENT) return VK_SUCCESS;
  if (st != VK_SUCCESS) return st;
  st = CompressedRtf_Decode(raw.data(), raw.size(), v.body);
  if (st != VK_SUCCESS) return st;
  v.kind = kBodyRtf;
  return VK_SUCCESS;
}

// Fills the values shown above the body. Missing texts stay empty and their rows disappear, except
// the subject, which gets a substitute.
int ReadHeader(MessageObject& m, PstStore& s, View& v, uint16_t lang) {
  int st = pst::Message_ReadSubject(m, s, v.subject);
  if (st != VK_SUCCESS && st != VK_ERR_PST_ABSENT) return st;
  if (v.subject.empty()) v.subject = "No Subject";
  const std::pair<uint16_t, std::string*> texts[] = {
      {0x0C1A, &v.sender}, {0x0E04, &v.to}, {0x0E03, &v.cc}, {0x0E02, &v.bcc}};
  for (const auto& p : texts)
    if ((st = ReadText(m.pc, s, p.first, *p.second)) != VK_SUCCESS) return st;
  uint64_t ft = 0;
  // The date is optional: if it is missing or unreadable, v.date stays empty and no error is
  // returned.
  if (ReadFileTime(m.pc, s, 0x0039, &ft) == VK_SUCCESS) v.date = Date_FormatFileTime(ft);
  uint64_t imp = 0;
  uint16_t t = 0;
  if (pst::PropertyContext_ReadInteger(m.pc, s, 0x0017, &imp, &t) == VK_SUCCESS) {
    // Importance 0 takes label 8 (low) and 2 takes label 7 (high). Normal importance, 1, sets
    // nothing and so shows no row.
    if (imp == 0) v.importance = HeaderLabel_Get(8, lang);
    if (imp == 2) v.importance = HeaderLabel_Get(7, lang);
  }
  return VK_SUCCESS;
}

// Names and sizes of a store message's attachments for its header block.
// An attachment that cannot be read is listed under its number, without
// failing the message.
int CollectAttachmentNotes(MessageObject& m, PstStore& s, View& v) {
  for (int32_t k = 0; k < m.attachmentCount; ++k) {
    v.attachments.emplace_back();
    AttachmentNote& note = v.attachments.back();
    // Entries past the limit are still added empty, because Attachments_FormatList works out its
    // "more" count from the length of the list.
    if (static_cast<size_t>(k) >= kListedAttachments) continue;  // counted only
    AttachmentObject& a = m.attachments[static_cast<size_t>(k)];
    if (pst::PstStore_LoadAttachmentContext(s, a.pc) != VK_SUCCESS) continue;
    // Tries the long file name, the short one and the display name in this order; the first that
    // is not empty stays.
    for (uint16_t id : {0x3707, 0x3704, 0x3001})
      if (note.name.empty() && ReadText(a.pc, s, id, note.name) != VK_SUCCESS) note.name.clear();
    uint64_t size = 0;
    uint16_t t = 0;
    // An embedded object gets no size here, as its stored value is not the file that would be
    // handed out.
    if (pst::PropertyContext_ValueSize(a.pc, s, 0x3701, &size, &t) == VK_SUCCESS && t != pst::kPtypObject &&
        size <= INT64_MAX)
      note.size = static_cast<int64_t>(size);
  }
  return VK_SUCCESS;
}

std::string UnixSeconds(uint64_t ft) {
  const uint64_t epoch = 116444736000000000ull;
  return std::to_string(ft > epoch ? (ft - epoch) / 10000000ull : 0);
}

// Hands attachments to the request's callback, one at a time. A number that matches none gives
// success without a call.
int WalkAttachments(MessageObject& m, PstStore& s, const AttachmentRequest& req) {
  if (!req.callback || m.attachmentCount <= 0) return VK_SUCCESS;
  for (int32_t k = 0; k < m.attachmentCount; ++k) {
    // Request numbers start at 1 and the loop at 0; -1 asks for the whole list.
    if (req.number != -1 && req.number != k + 1) continue;
    AttachmentObject& a = m.attachments[static_cast<size_t>(k)];
    int st = pst::PstStore_LoadAttachmentContext(s, a.pc);
    if (st != VK_SUCCESS) return st;
    PropertyList props;
    std::string text;
    if (req.withProperties) {
      uint64_t flags = 0;
      uint16_t t = 0;
      // Bit 4 of property 0x3714 marks an attachment that belongs inside the body.
      const bool inl = pst::PropertyContext_ReadInteger(a.pc, s, 0x3714, &flags, &t) == VK_SUCCESS && (flags & 4);
      props.pairs.emplace_back("Content-Disposition:", inl ? "inline" : "attachment");
      const std::pair<uint16_t, const char*> named[] = {
          {0x3712, "Content-ID:"}, {0x370E, "MimeType"}, {0x3703, "Extension"}, {0x3001, "MsgDisplayName"}};
      for (const auto& n : named) {
        if ((st = ReadText(a.pc, s, n.first, text)) != VK_SUCCESS) return st;
        if (!text.empty()) props.pairs.emplace_back(n.second, text);
      }
      uint64_t hidden = 0;
      if (pst::PropertyContext_ReadInteger(a.pc, s, 0x7FFE, &hidden, &t) == VK_SUCCESS && t == pst::kPtypBoolean)
        props.pairs.emplace_back("Hidden", hidden ? "true" : "false");
      uint64_t ft = 0;
      if (ReadFileTime(a.pc, s, 0x3007, &ft) == VK_SUCCESS) props.pairs.emplace_back("MsgCreationTime", UnixSeconds(ft));
      if (ReadFileTime(a.pc, s, 0x3008, &ft) == VK_SUCCESS)
        props.pairs.emplace_back("MsgModificationTime", UnixSeconds(ft));
    }
    AccountedBuffer data(1024);
    std::vector<uint8_t> bytes;
    uint16_t t = 0;
    st = pst::PropertyContext_ReadValue(a.pc, s, 0x3701, bytes, &t);
    // Missing data is tolerated: the callback then gets an empty buffer along with the name.
    if (st != VK_SUCCESS && st != VK_ERR_PST_ABSENT) return st;
    if (st == VK_SUCCESS && t == pst::kPtypObject) {
      std::string image;
      // An embedded message has no file bytes of its own, so it is written out as an MSG image
      // first.
      if ((st = Attachment_EmbeddedToMsg(s, a, image)) != VK_SUCCESS) return st;
      if (!image.empty() && data.AppendBytes(image.data(), image.size()) != 1) return VK_ERR_NO_MEMORY;
    } else if (!bytes.empty() && data.AppendBytes(bytes.data(), bytes.size()) != 1) {
      return VK_ERR_NO_MEMORY;
    }
    std::string name;
    if ((st = ReadText(a.pc, s, 0x3707, name)) != VK_SUCCESS) return st;
    if (name.empty() && (st = ReadText(a.pc, s, 0x3704, name)) != VK_SUCCESS) return st;
    // Without a long or short name the display name serves, which is there only when properties
    // were asked for. The last resort numbers from 0, so the first attachment becomes "Attach0".
    if (name.empty()) {
      const std::string* dn = props.Find("MsgDisplayName");
      name = dn ? *dn : "Attach" + std::to_string(k);
    }
    PstText pname;
    if (pname.Append(name.data(), static_cast<int64_t>(name.size())) != 1) return VK_ERR_NO_MEMORY;
    // The buffer, name and properties are locals of this round. A callback that wants to keep the
    // data must copy or detach it before it returns.
    const int r = req.callback(req.user, &data, &pname, req.withProperties ? &props : nullptr);
    // The callback steers the walk: 1 goes on, 2 ends it successfully, and other values end it and
    // become the result.
    if (r == 2) return VK_SUCCESS;
    if (r != 1) return r;
    if (req.number != -1) break;
  }
  return VK_SUCCESS;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Reverse table of the alphabet above, with -1 for bytes outside it, so Base64_Decode can tell
// letters from filler with one lookup.
struct B64Values {
  int8_t v[256];
  B64Values() {
    memset(v, -1, sizeof v);
    for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(kB64[i])] = static_cast<int8_t>(i);
  }
  int8_t operator[](uint8_t c) const { return v[c]; }
};
const B64Values kB64Values;

// One path component made of the attachment's names: separators, NUL and
// control bytes become "_"; "." and ".." give nothing.
std::string SafeComponent(const std::string& fileName, const std::string& cid) {
  std::string name;
  if (!fileName.empty() && !cid.empty()) {
    // A content id that is part of the file name moves to the end, together with an "@" after it.
    // "image001.png@01D0" with id "image001.png" becomes "01D0_image001.png".
    const size_t at = fileName.find(cid);
    if (at != std::string::npos) {
      size_t after = at + cid.size();
      if (after < fileName.size() && fileName[after] == '@') ++after;
      name = fileName.substr(0, at) + fileName.substr(after) + "_" + cid;
    } else {
      name = fileName + "_" + cid;
    }
  } else {
    name = fileName.empty() ? cid : fileName;
  }
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  if (name == "." || name == "..") name.clear();
  // Long names keep their tail (the extension) so the path stays short.
  if (name.size() > 120) name.erase(0, name.size() - 120);
  return name;
}

// Makes the block's private folder at the first picture and reuses it for later ones. The stored
// path ends in a slash, so a file name can be appended directly.
int EnsurePictureFolder(PstBlock* block) {
  if (block->pictureFolder[0]) return VK_SUCCESS;
  char dir[264] = {};
  if (V_GetTempDirectoryA(dir, sizeof dir) != 1 || !dir[0]) snprintf(dir, sizeof dir, "/tmp");
  size_t n = strnlen(dir, sizeof dir);
  while (n > 1 && dir[n - 1] == '/') dir[--n] = 0;
  char tmpl[264];
  // Room is kept for the slash added below: a path of at most 262 characters, the slash and the
  // zero byte fill the 264 bytes exactly.
  if (snprintf(tmpl, sizeof tmpl, "%s/pstXXXXXX", dir) >= static_cast<int>(sizeof tmpl) - 1) return VK_ERR_FILE_CREATE;
  if (!mkdtemp(tmpl)) return VK_ERR_FILE_CREATE;  // mode 0700, a fresh name nobody else holds
  snprintf(block->pictureFolder, sizeof block->pictureFolder, "%s/", tmpl);
  return VK_SUCCESS;
}

int WritePicture(const std::string& path, const std::vector<uint8_t>& bytes) {
  // O_NOFOLLOW refuses a symbolic link in the place of the file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return VK_ERR_FILE_CREATE;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated and a short one goes on from where it stopped. On a real
    // error the partial file is removed.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      close(fd);
      unlink(path.c_str());
      return VK_ERR_FILE_WRITE;
    }
    done += static_cast<size_t>(w);
  }
  // Some write errors show up only at close, so a failure there also removes the file.
  if (close(fd) != 0) {
    unlink(path.c_str());
    return VK_ERR_FILE_WRITE;
  }
  return VK_SUCCESS;
}

// Rewrites every reference to `found` from `from` on, outside links and
// VML image data, in one pass; returns the number rewritten.
// References rewritten beyond this growth of the body stay as they are: a
// picture named thousands of times would otherwise multiply the body by its
// data URL.
constexpr size_t kMaxRewriteGrowth = size_t(64) << 20;

// Assembles the result in a second string and leaves html unchanged until the end, so the
// positions found stay valid throughout the pass.
size_t RewriteReferences(std::string& html, const std::string& found, size_t from, const std::string& replacement) {
  std::string out;
  size_t copied = 0, count = 0, grown = 0;
  for (size_t at = html.find(found, from); at != std::string::npos; at = html.find(found, at + found.size())) {
    const size_t end = at + found.size();
    // A reference must end at the closing quote of its attribute; the same name in running text is
    // left alone.
    if (end >= html.size() || html[end] != '"') continue;
    const size_t lt = html.rfind('<', at);
    if (lt != std::string::npos) {
      const size_t gt = html.rfind('>', at);
      // The position is inside a tag if the nearest "<" before it comes after the nearest ">".
      const bool inTag = gt == std::string::npos || gt < lt;
      if (inTag && (StartsNoCase(html.data() + lt, html.size() - lt, "<v:imagedata") ||
                    StartsNoCase(html.data() + lt, html.size() - lt, "<a"))) continue;
    }
    size_t start = at;
    // When the match does not begin at the quote, the whole attribute value is replaced. In
    // src="cid:image001.png" a match on "image001.png" also takes "cid:" away.
    if (at == 0 || html[at - 1] != '"') {
      const size_t q = html.rfind('"', at);
      // A quote in the part already copied would make the pieces overlap, so such a match is
      // skipped.
      if (q == std::string::npos || q < copied) continue;
      start = q + 1;
    }
    if (replacement.size() > end - start) {
      grown += replacement.size() - (end - start);
      // Stops the pass but keeps the replacements made so far; the rest of the text is copied
      // unchanged below.
      if (grown > kMaxRewriteGrowth) break;
    }
    out.append(html, copied, start - copied);
    out += replacement;
    copied = end;
    ++count;
  }
  if (count) {
    out.append(html, copied, std::string::npos);
    html.swap(out);
  }
  return count;
}

// Saves the pictures the HTML refers to and rewrites the references. Attachments without a file
// name, or not found in the body, are passed over.
int StoreInlinePictures(MessageObject& m, PstStore& s, PstBlock* block, std::string& html) {
  for (int32_t k = 0; k < m.attachmentCount; ++k) {
    AttachmentObject& a = m.attachments[static_cast<size_t>(k)];
    int st = pst::PstStore_LoadAttachmentContext(s, a.pc);
    if (st != VK_SUCCESS) return st;
    std::string fileName, cid;
    if ((st = ReadText(a.pc, s, 0x3707, fileName)) != VK_SUCCESS) return st;
    if (fileName.empty() && (st = ReadText(a.pc, s, 0x3704, fileName)) != VK_SUCCESS) return st;
    if (fileName.empty()) continue;
    if ((st = ReadText(a.pc, s, 0x3712, cid)) != VK_SUCCESS) return st;
    HtmlAttachmentLocator locator{&html};
    if (locator.Locate(fileName.c_str(), cid.c_str()) != 1) continue;
    const std::string& found = locator.found;
    const size_t offset = locator.offset;
    std::vector<uint8_t> bytes;
    uint16_t t = 0;
    // The data is read after the reference was found, so large attachments that the body does not
    // show are not loaded.
    st = pst::PropertyContext_ReadValue(a.pc, s, 0x3701, bytes, &t);
    if (st == VK_ERR_PST_ABSENT || (st == VK_SUCCESS && t == pst::kPtypObject)) continue;
    if (st != VK_SUCCESS) return st;
    if ((st = Body_StoreInlinePicture(block, html, found, offset, fileName, cid, bytes.data(), bytes.size())) < 1)
      return st;
  }
  return VK_SUCCESS;
}

int PutBody(PstBlock* block, const std::string& text) {
  // Starts from an empty buffer, so the text replaces an earlier body instead of following it.
  block->body.length = 0;
  if (block->body.AppendBytes(text.data(), text.size()) != 1 || block->body.Terminate() != 1)
    return VK_ERR_NO_MEMORY;
  return VK_SUCCESS;
}

// Skips leading blanks and line ends. BuildMsgDocument uses it to avoid wrapping a complete
// document in a second html element.
bool StartsWithHtmlTag(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\r' || t[i] == '\n' || t[i] == '\t')) ++i;
  return t.size() - i >= 5 && strncasecmp(t.data() + i, "<html", 5) == 0;
}

// The body document of an MSG message: RTF or HTML with the header block,
// or the plain body behind the UTF-8 mark when text is asked for.
int BuildMsgDocument(View& v, PstBlock* block, int32_t* bodyKind, int32_t plainText) {
  const uint16_t lang = FoldLanguage(V_GetLanguage());
  int st = VK_SUCCESS;
  try {
    if (!plainText && !v.body.empty()) {
      // The format is decided by the content, not by a kind field; what does not start like RTF is
      // handled as HTML.
      if (v.body.compare(0, 5, "{\\rtf") == 0) {
        const std::string attached = Attachments_FormatList(v.attachments);
        RtfHeaderValues hv;
        hv.sender = &v.sender;
        hv.address = &v.address;
        hv.date = &v.date;
        hv.to = &v.to;
        hv.cc = &v.cc;
        hv.bcc = &v.bcc;
        hv.subject = &v.subject;
        hv.importance = &v.importance;
        hv.attachments = &attached;
        if (Body_InsertRtfHeaderBlock(v.body, hv, lang) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        if ((st = PutBody(block, v.body)) != VK_SUCCESS) return st;
        *bodyKind = kBodyRtf;
      } else {
        // Conversion must come before the header table is inserted. The table is UTF-8 already and
        // would otherwise be converted a second time.
        if ((st = HtmlToUtf8(v.body)) != VK_SUCCESS) return st;
        if (InsertHeaderIntoHtml(v.body, HeaderTable(v, lang)) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        std::string html = StartsWithHtmlTag(v.body) ? v.body : "<html>" + v.body + "</html>";
        // Adds a declaration when the document has a head and names no character set, so the UTF-8
        // text is read as such.
        if ((st = Html_InsertCharsetMeta(html)) != VK_SUCCESS) return st;
        if ((st = PutBody(block, html)) != VK_SUCCESS) return st;
        *bodyKind = kBodyHtml;
      }
    } else {
      if (v.plain.empty()) return VK_ERR_FORMAT;
      // The three bytes in front are the UTF-8 byte order mark.
      if ((st = PutBody(block, "\xEF\xBB\xBF" + TextHeader(v, lang) + v.plain)) != VK_SUCCESS) return st;
      *bodyKind = kBodyText;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // Set once the body is in place, so a failed build leaves these two fields as they were.
  block->deferredStatus = v.deferredStatus;
  block->inputFormat = kPstFormatMsg;
  return VK_SUCCESS;
}

// Second half of an MSG load, given the loader's status. With a request no document is built,
// since the request went to the loader itself.
int FinishMsg(int st, View& v, PstBlock* block, int32_t* bodyKind, int32_t plainText,
              const AttachmentRequest* request) {
  if (st != VK_SUCCESS) return st;
  if (request) {
    block->inputFormat = kPstFormatMsg;
    return VK_SUCCESS;
  }
  return BuildMsgDocument(v, block, bodyKind, plainText);
}

// Closes the store on every way out, error returns included. Create it only after the open
// succeeded and after the store object, so that it is destroyed first.
struct StoreCloser {
  PstStore& s;
  ~StoreCloser() { pst::PstStore_Close(s); }
};

// Works on an open store and leaves closing it to the caller. The message index counts through the
// folders in their listed order, and the clamped value is written back.
int LoadOpenStore(PstStore& s, PstBlock* block, int32_t* index, int32_t* bodyKind, int32_t plainText,
                  const AttachmentRequest* request) {
  int st = VK_SUCCESS;
  int folders = 0;
  if ((st = pst::PstStore_GetFolderCount(s, &folders)) != VK_SUCCESS) return st;
  if (folders <= 0) return VK_ERR_PST_EMPTY_STORE;
  std::vector<std::pair<pst::FolderRecord*, int>> list;
  int64_t total = 0;
  for (int i = 0; i < folders; ++i) {
    pst::FolderRecord* f = nullptr;
    int n = 0;
    if ((st = pst::PstStore_GetFolder(s, i, &f)) != VK_SUCCESS) return st;
    if ((st = pst::PstStore_GetMessageCount(s, *f, &n)) != VK_SUCCESS) return st;
    list.emplace_back(f, n);
    total += n > 0 ? n : 0;
  }
  // The total is checked in 64 bits before it is narrowed for messageCount and the index.
  if (total <= 0 || total > INT32_MAX) return VK_ERR_PST_EMPTY_STORE;
  block->messageCount = static_cast<int32_t>(total);
  // With 10 messages, an asked index of 12 becomes 9; a negative one becomes 0.
  if (*index >= total) *index = static_cast<int32_t>(total - 1);
  if (*index < 0) *index = 0;
  int64_t running = *index;
  MessageObject* m = nullptr;
  for (auto& f : list) {
    // The running index loses the size of each folder passed. With folders of 3 and 5 messages,
    // index 4 becomes 1, the second message of the second folder.
    if (running < f.second) {
      st = pst::PstStore_GetMessage(s, *f.first, static_cast<int>(running), &m);
      if (st != VK_SUCCESS) return st;
      break;
    }
    running -= f.second;
  }
  if (!m) return VK_ERR_PST_EMPTY_STORE;
  st = pst::Message_LoadAttachments(*m, s);
  if (st < 0) return st;
  block->attachmentCount = m->attachmentCount > 0 ? m->attachmentCount : 0;
  // An attachment request ends here, so header and bodies are not read and the block's body is not
  // touched.
  if (request) {
    st = WalkAttachments(*m, s, *request);
    if (st != VK_SUCCESS) return st;
    block->inputFormat = kPstFormatStore;
    return VK_SUCCESS;
  }
  const uint16_t lang = FoldLanguage(V_GetLanguage());
  View v;
  try {
    if ((st = ReadHeader(*m, s, v, lang)) != VK_SUCCESS) return st;
    if ((st = CollectAttachmentNotes(*m, s, v)) != VK_SUCCESS) return st;
    if ((st = ReadBodies(*m, s, v)) != VK_SUCCESS) return st;
    // A message with no HTML or RTF body shows its plain body, as an MSG
    // file of it does (it failed as a damaged file).
    if (!plainText && !v.body.empty() && v.kind != kBodyText) {
      if (v.kind == kBodyHtml) {
        // Pictures are matched against the message's own HTML, before the header table adds the
        // attachment names to it.
        if (m->attachmentCount > 0 && (st = StoreInlinePictures(*m, s, block, v.body)) != VK_SUCCESS) return st;
        if ((st = InsertHeaderIntoHtml(v.body, HeaderTable(v, lang))) != VK_SUCCESS) return st;
        st = PutBody(block, "<html>" + v.body + "</html>");
      } else {
        const std::string attached = Attachments_FormatList(v.attachments);
        RtfHeaderValues hv;
        hv.sender = &v.sender;
        hv.date = &v.date;
        hv.to = &v.to;
        hv.cc = &v.cc;
        hv.bcc = &v.bcc;
        hv.subject = &v.subject;
        hv.importance = &v.importance;
        hv.attachments = &attached;
        if ((st = Body_InsertRtfHeaderBlock(v.body, hv, lang)) != VK_SUCCESS) return st;
        st = PutBody(block, v.body);
      }
      if (st != VK_SUCCESS) return st;
      *bodyKind = v.kind;
    } else {
      // With neither a usable rich body nor a plain one there is nothing to show.
      if (v.plain.empty()) return VK_ERR_FORMAT;
      if ((st = PutBody(block, "\xEF\xBB\xBF" + TextHeader(v, lang) + v.plain)) != VK_SUCCESS) return st;
      *bodyKind = kBodyText;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  block->inputFormat = kPstFormatStore;
  return VK_SUCCESS;
}

// Copies at most max bytes into memory from the host's allocator, or returns null when that fails.
// The caller owns the result.
char* CopyCut(const std::string& s, size_t max) {
  const size_t n = s.size() < max ? s.size() : max;
  char* t = static_cast<char*>(V_LocalAllocInit(n + 1, 1, VK_SRC));
  if (t) memcpy(t, s.data(), n);
  return t;
}

}  // namespace

// Puts one picture where the document can reach it and points the references there. The file is
// written first, so a failed write leaves html unchanged.
int Body_StoreInlinePicture(PstBlock* block, std::string& html, const std::string& found, size_t offset,
                            const std::string& fileName, const std::string& cid, const uint8_t* bytes,
                            size_t size) {
  if (!block || found.empty()) return VK_ERR_INVALID_PARAMETER;
  try {
    std::string replacement;
    if (block->tempFileMode == 1) {
      const std::string name = SafeComponent(fileName, cid);
      // No usable name is not an error; the references simply stay as they are.
      if (name.empty()) return VK_SUCCESS;
      int st = EnsurePictureFolder(block);
      if (st != VK_SUCCESS) return st;
      const std::string path = std::string(block->pictureFolder) + name;
      // 263 characters and the zero byte are what a 264-byte path field holds.
      if (path.size() > 263) return VK_ERR_BUFFER_TOO_SMALL;
      if ((st = WritePicture(path, std::vector<uint8_t>(bytes, bytes + size))) != VK_SUCCESS) return st;
      block->inlineItems.push_back(path);
      // References get the bare file name, which is resolved relative to the picture folder.
      replacement = name;
    } else {
      // In other modes no file is made and the picture travels inside the HTML.
      replacement = "data:image;base64," + Base64_Encode(bytes, size);
    }
    RewriteReferences(html, found, offset, replacement);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int CodePage_ToUtf8(uint32_t codePage, const std::string& in, std::string& out) {
  if (codePage == 65001) {
    if (IsUtf8(in)) {
      out = in;
      return VK_SUCCESS;
    }
    // Text that claims to be UTF-8 but is malformed still goes through iconv, which replaces the
    // bad bytes with U+FFFD.
    return ConvertWithIconv("UTF-8", in, out);
  }
  char name[32];
  // These values are refused before iconv is asked, and out stays as it was.
  if (codePage == 0 || codePage == 42 || codePage > 99999) return VK_ERR_NOT_AVAILABLE;
  snprintf(name, sizeof name, "CP%u", codePage);
  return ConvertWithIconv(name, in, out);
}

// Converts bare bytes without touching names of character sets inside them, unlike
// Charset_ConvertToUtf8. A set with no iconv name is copied as it is.
int Charset_ConvertBytes(uint64_t charset, const std::string& in, std::string& out) {
  const uint64_t kind = charset & 0xF;
  try {
    if (kind == 1) {
      out = in;
      return Charset_DecodeIso2022Jp(out, 0);
    }
    char ib[32];
    const char* from = IconvName(charset, ib, sizeof ib);
    if (!from) {
      out = in;
      return VK_SUCCESS;
    }
    return ConvertWithIconv(from, in, out);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

// Returns the packed form that IconvName and CharsetLabel take apart. A null name gives 0 and an
// unknown one gives 9.
uint64_t Charset_ParseName(const char* name, size_t n) {
  if (!name) return 0;
  if (n == 6) {
    if (StartsNoCase(name, n, "gb2312")) return 7;
    if (StartsNoCase(name, n, "iso-2022-jp")) return 1;
  } else {
    if (StartsNoCase(name, n, "iso-2022-jp")) return 1;
    if (n == 4 && StartsNoCase(name, n, "big5")) return 8;
    // The exact length matters: "iso-8859-1" is also the beginning of "iso-8859-15".
    if (n == 10 && StartsNoCase(name, n, "iso-8859-1")) return 2;
    if (n == 11 && StartsNoCase(name, n, "iso-8859-15")) return 3;
  }
  if (StartsNoCase(name, n, "us-ascii")) return 5;
  if (StartsNoCase(name, n, "utf-8")) return 4;
  if (StartsNoCase(name, n, "windows-")) {
    uint64_t cp = 0;
    // "windows-1251" gives 6 | 1251 << 32. The bound stops after six digits at most, so a long
    // number cannot overflow.
    for (size_t i = 8; i < n && name[i] >= '0' && name[i] <= '9' && cp < 100000; ++i) cp = cp * 10 + (name[i] - '0');
    return 6 | (cp << 32);
  }
  return 9;
}

// Looks through the meta tags and returns the set of the first that has "charset=". The value ends
// at a quote, blank, semicolon or slash. 0 means none was found.
uint64_t Html_FindMetaCharset(const std::string& html) {
  for (size_t at = FindNoCase(html, "<meta"); at != std::string::npos; at = FindNoCase(html, "<meta", at + 5)) {
    size_t end = html.find('>', at);
    // A tag cut off by the end of the text is read up to there.
    if (end == std::string::npos) end = html.size();
    const std::string tag = html.substr(at, end - at);
    size_t c = FindNoCase(tag, "charset=");
    if (c == std::string::npos) continue;
    c += 8;
    while (c < tag.size() && (tag[c] == '"' || tag[c] == '\'' || tag[c] == ' ')) ++c;
    size_t e = c;
    while (e < tag.size() && tag[e] != '"' && tag[e] != '\'' && tag[e] != ' ' && tag[e] != ';' && tag[e] != '/') ++e;
    return Charset_ParseName(tag.data() + c, e - c);
  }
  return 0;
}

// Converts a document in place and then changes the declared name to match. Kinds without a
// conversion leave it untouched and succeed.
int Charset_ConvertToUtf8(std::string& text, uint64_t charset) {
  const uint64_t kind = charset & 0xF;
  if (kind == 0 || kind == 4 || kind == 9) return VK_SUCCESS;
  if (kind == 1) return Charset_DecodeIso2022Jp(text, 0);
  char lb[32], ib[32];
  const char* label = CharsetLabel(charset, lb, sizeof lb);
  const char* from = IconvName(charset, ib, sizeof ib);
  try {
    // US-ASCII is already valid UTF-8, so for kind 5 the bytes stay and just the label is changed.
    if (kind != 5 && from) {
      std::string out;
      const int st = ConvertWithIconv(from, text, out);
      if (st == VK_ERR_NOT_AVAILABLE) return VK_SUCCESS;  // unknown code page: left as it is
      if (st != VK_SUCCESS) return st;
      text.swap(out);
    } else if (kind != 5) {
      return VK_SUCCESS;
    }
    const size_t at = label ? FindNoCase(text, label) : std::string::npos;
    // Without this the document would still announce its old set, and a reader would decode the
    // UTF-8 bytes wrongly. The first occurrence is replaced.
    if (at != std::string::npos) text.replace(at, strlen(label), "UTF-8");
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Tests the bit patterns of lead and continuation bytes. Empty and pure ASCII text pass, and a
// sequence cut off at the end fails.
bool IsUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte tells how many bytes follow: 0xE2 matches the 0xE0 pattern and needs two. A
    // stray continuation byte matches none and fails.
    const size_t more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (more == 0) return false;
    for (size_t k = 1; k <= more; ++k)
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

int Html_InsertCharsetMeta(std::string& html) {
  // The word "charset" anywhere in the text is taken as an existing declaration, so a second one
  // is not added.
  if (html.empty() || html.find("charset") != std::string::npos) return VK_SUCCESS;
  const size_t h = html.find("<head>");
  if (h == std::string::npos) return VK_SUCCESS;
  try {
    html.insert(h + 6, "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">");
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

const char* HeaderLabel_Get(int index, uint16_t language) {
  struct Row {
    uint16_t lang;
    // The order is fixed by the indexes that HeaderTable and TextHeader pass: 0 sender, 1 to, 2
    // bcc, 3 cc, 4 date, 5 subject, 6 importance, then 7 and 8 for its two values.
    const char* labels[9];
  };
  static const Row kRows[] = {
      {1033, {"From:      ", "To:        ", "Bcc:       ", "Cc:        ", "Sent:      ", "Subject:   ",
              "Importance:", "High", "Low"}},
      {1031, {"Von:       ", "An:        ", "Bcc:       ", "Cc:        ", "Gesendet:  ", "Betreff:   ",
              "Priorität: ", "Höch", "Niedrig"}},
      {1048, {"De la:     ", "Către:     ", "Bcc:       ", "Cc:        ", "Trimis:    ", "Subiect:   ",
              "Importanță:", "Maxim", "Minim"}},
      {1036, {"De:        ", "À:         ", "Bcc:       ", "Cc:        ", "Envoyè:    ", "Objet:     ",
              "Importance:", "Haute", "Faible"}},
      {1041, {"差出人:  ", "宛先:    ", "Bcc:    ", "抄送:   ", "送信日時:", "件名:    ", "重要度:  ", "高", "低"}},
      {2052, {"发件人:  ", "收件人:  ", "Bcc:    ", "抄送:   ", "发送时间:", "主题:    ", "重要性:  ", "高", "低"}},
      {1028, {"寄件者:  ", "收件者:  ", "Bcc:    ", "副本:   ", "寄件日期:", "主旨:    ", "重要性:  ", "高", "低"}},
      {1042, {"보낸 사람:", "받는 사람:", "Bcc:    ", "참조:   ", "보낸 날짜:", "제목:     ", "중요도:  ", "높음",
              "낮음"}},
      {11265, {"نمن :  ", "إلى :  ", "Bcc:   ", "نسخة:  ", "تاريخ الإرسال:", "الموضوع:", "الأهمية: ", "عالية",
               "منخفضة"}},
  };
  if (index < 0 || index > 8) return "Unknown";
  const uint16_t lang = FoldLanguage(language);
  for (const Row& r : kRows)
    if (r.lang == lang) return r.labels[index];
  // Languages without a row get the first one, 1033, which must therefore stay at the top.
  return kRows[0].labels[index];
}

const char* HeaderRowLabel(int index, uint16_t language) {
  // The attachments row has no place among the nine labels and takes its text from a table of its
  // own, with the same folding and fallback.
  if (index != kAttachmentsRow) return HeaderLabel_Get(index, language);
  static const struct {
    uint16_t lang;
    const char* label;
  } kLabels[] = {{1033, "Attachments:"}, {1031, "Anlagen:   "}, {1048, "Atașamente:"}, {1036, "Pièces jointes:"},
                 {1041, "添付ファイル:"}, {2052, "附件:     "}, {1028, "附件:     "}, {1042, "첨부 파일:"},
                 {11265, "المرفقات:"}};
  const uint16_t lang = FoldLanguage(language);
  for (const auto& l : kLabels)
    if (l.lang == lang) return l.label;
  return kLabels[0].label;
}

// Makes one line such as "a.txt (12 B); b.png (2 KB)". An empty list gives an empty string, which
// drops the row from the header.
std::string Attachments_FormatList(const std::vector<AttachmentNote>& notes) {
  std::string out;
  for (size_t i = 0; i < notes.size() && i < kListedAttachments; ++i) {
    if (i) out += "; ";
    out += notes[i].name.empty() ? "Attach" + std::to_string(i) : notes[i].name;
    const int64_t n = notes[i].size;
    // A negative size stands for unknown and is not shown. From 1024 bytes on kilobytes are
    // rounded up, so 1500 bytes read 2 KB.
    if (n < 0) continue;
    char size[48];
    if (n < 1024)
      snprintf(size, sizeof size, " (%lld B)", static_cast<long long>(n));
    else if (n < 1024 * 1024)
      snprintf(size, sizeof size, " (%lld KB)", static_cast<long long>((n + 1023) / 1024));
    else
      snprintf(size, sizeof size, " (%.1f MB)", static_cast<double>(n) / (1024.0 * 1024.0));
    out += size;
  }
  if (notes.size() > kListedAttachments) out += "; " + std::to_string(notes.size() - kListedAttachments) + " more";
  return out;
}

// Formats in the local time zone of the process. Times before 1970 become negative seconds, and a
// time that cannot be broken down gives an empty string.
std::string Date_FormatFileTime(uint64_t fileTime) {
  // Unsigned arithmetic: a stored time of 2^63 or more must not overflow.
  const uint64_t epoch = 116444736000000000ull;
  const int64_t secs = fileTime >= epoch ? static_cast<int64_t>((fileTime - epoch) / 10000000ull)
                                         : -static_cast<int64_t>((epoch - fileTime) / 10000000ull);
  const time_t t = static_cast<time_t>(secs);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return std::string();
  char buf[100];
  const size_t n = strftime(buf, sizeof buf, "%a %b %d, %Y %I:%M %p", &tm);
  return std::string(buf, n);
}

std::string Base64_Encode(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve(4 * ((size + 2) / 3));
  for (size_t i = 0; i < size; i += 3) {
    // Three bytes make 24 bits, cut into four letters. The single byte 0x4D gives 19, 16 and two
    // fillers: "TQ==".
    const uint32_t v = static_cast<uint32_t>(data[i]) << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) |
                       (i + 2 < size ? data[i + 2] : 0);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < size ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < size ? kB64[v & 63] : '=';
  }
  return out;
}

// On entry size holds the room in out, on return the bytes written. The room must be at least the
// text length, though three bytes per four letters are used.
int Base64_Decode(const char* text, size_t length, uint8_t* out, size_t* size) {
  if (!text || !out || !size || *size < length) return VK_ERR_INVALID_PARAMETER;
  // Empty input is reported as an error, so callers test for it before.
  if (length == 0) return VK_ERR_NO_MEMORY;
  uint32_t group = 0;
  int have = 0;
  size_t written = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '=') break;
    const int8_t v = kB64Values[static_cast<uint8_t>(c)];
    if (v < 0) continue;  // junk between the letters is dropped
    group = group << 6 | static_cast<uint32_t>(v);
    if (++have == 4) {
      out[written++] = static_cast<uint8_t>(group >> 16);
      out[written++] = static_cast<uint8_t>(group >> 8);
      out[written++] = static_cast<uint8_t>(group);
      group = 0;
      have = 0;
    }
  }
  // Two letters left over hold 12 bits, one byte and four spare ones: "TQ" gives 0x4D0 and so
  // 0x4D. Three hold 18 bits and give two bytes; a single letter gives nothing.
  if (have == 2) out[written++] = static_cast<uint8_t>(group >> 4);
  if (have == 3) {
    out[written++] = static_cast<uint8_t>(group >> 10);
    out[written++] = static_cast<uint8_t>(group >> 2);
  }
  *size = written;
  return VK_SUCCESS;
}

// Decodes words of the form =?set?B?data?= or with Q in place, and joins them to the plain text
// around them. The text is replaced at the very end, so an error leaves it unchanged.
int Mime_DecodeEncodedWords(std::string& text, int* utf8) {
  if (text.size() <= 13) return VK_SUCCESS;
  try {
    std::string out;
    size_t pos = 0;
    bool afterWord = false;
    while (pos < text.size()) {
      const size_t start = text.find("=?", pos);
      const size_t q1 = start == std::string::npos ? start : text.find('?', start + 2);
      const bool shaped = q1 != std::string::npos && q1 + 2 < text.size() && text[q1 + 2] == '?';
      // The search starts behind the third question mark. In "=?utf-8?Q?=41?=" that mark and the
      // "=" of "=41" would otherwise pass for the end.
      const size_t end = shaped ? text.find("?=", q1 + 3) : std::string::npos;
      uint64_t cs = 0;
      char enc = 0;
      if (end != std::string::npos) {
        std::string name = text.substr(start + 2, q1 - start - 2);
        const size_t star = name.find('*');  // RFC 2231 language suffix
        if (star != std::string::npos) name.resize(star);
        cs = Charset_ParseName(name.data(), name.size());
        enc = static_cast<char>(toupper(static_cast<unsigned char>(text[q1 + 1])));
      }
      const uint64_t kind = cs & 0xF;
      if (end == std::string::npos || kind < 1 || kind > 8 || (enc != 'B' && enc != 'Q')) {
        out.append(text, pos, std::string::npos);  // not a word this reader knows: the rest stays
        break;
      }
      const std::string gap = text.substr(pos, start - pos);
      // Blanks between two encoded words are not part of the text (RFC 2047 6.2).
      if (!(afterWord && gap.find_first_not_of(" \t\r\n") == std::string::npos)) out += gap;
      const std::string data = text.substr(q1 + 3, end - q1 - 3);
      std::string bytes;
      if (enc == 'B') {
        std::vector<uint8_t> buf(data.size() + 1);
        size_t size = buf.size();
        if (!data.empty() && Base64_Decode(data.data(), data.size(), buf.data(), &size) == VK_SUCCESS)
          bytes.assign(reinterpret_cast<char*>(buf.data()), size);
      } else {
        for (size_t i = 0; i < data.size(); ++i) {
          if (data[i] == '_') {
            bytes += ' ';
          } else if (data[i] == '=' && i + 2 < data.size() + 0 && isxdigit(static_cast<unsigned char>(data[i + 1])) &&
                     isxdigit(static_cast<unsigned char>(data[i + 2]))) {
            // Two hex digits after "=" are one byte, so "=41" is "A". The test above leaves an
            // incomplete pair as ordinary text.
            bytes += static_cast<char>(std::stoi(data.substr(i + 1, 2), nullptr, 16));
            i += 2;
          } else {
            bytes += data[i];
          }
        }
      }
      char ib[32];
      if (kind == 1) {
        if (Charset_DecodeIso2022Jp(bytes, 0) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        if (utf8) *utf8 = 1;
      } else if (kind != 4 && kind != 5) {
        const char* from = IconvName(cs, ib, sizeof ib);
        std::string converted;
        // If the conversion fails, the decoded bytes are kept as they are.
        if (from && ConvertWithIconv(from, bytes, converted) == VK_SUCCESS) bytes.swap(converted);
        if (utf8) *utf8 = 1;
      } else if (kind == 4 && utf8) {
        *utf8 = 1;
      }
      out += bytes;
      pos = end + 2;
      afterWord = true;
    }
    text.swap(out);
  } catch (const std::exception&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Returns 0 for text that does not fit, including one without a weekday in front.
int64_t Date_ParseRfc822(const char* text) {
  if (!text) return 0;
  int day = 0, year = 0, h = 0, m = 0, sec = 0;
  char month[4] = {}, zone[10] = {};
  // The widths 3 and 9 leave room for the zero byte in the two arrays. All seven fields must be
  // there.
  if (sscanf(text, "%*s %d %3s %d %d:%d:%d %9s", &day, month, &year, &h, &m, &sec, zone) != 7) return 0;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int mon = -1;
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(month, kMonths[i]) == 0) mon = i;
  if (mon < 0 || year < 1900 || year > 1000000) return 0;
  struct tm tm = {};
  tm.tm_mday = day;
  tm.tm_mon = mon;
  tm.tm_year = year - 1900;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  tm.tm_isdst = 0;
  const time_t t = mktime(&tm);
  return t < 0 ? 0 : static_cast<int64_t>(t);
}

// Meant for text between tags; quotes pass unchanged, so the result does not suit attribute
// values.
std::string Html_Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Uses the usual reflected CRC-32 table but starts at 0 and does not invert the result, so a
// standard CRC-32 routine would not match the stored value.
uint32_t CompressedRtf_Crc(const uint8_t* data, size_t size) {
  static uint32_t table[256];
  static const bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

int CompressedRtf_Decode(const uint8_t* data, size_t size, std::string& out) {
  out.clear();
  if (!data || size < 16) return VK_ERR_FORMAT;
  const uint32_t compSize = Le32(data), rawSize = Le32(data + 4), type = Le32(data + 8), crc = Le32(data + 12);
  // The compressed size leaves out its own four bytes, so a 116-byte property must say 112.
  if (static_cast<uint64_t>(compSize) + 4 != size) return VK_ERR_FORMAT;
  const uint8_t* in = data + 16;
  const size_t inSize = size - 16;
  try {
    if (type == 0x414C454D) {  // "MELA": stored as it is
      size_t n = 0;
      while (n < inSize && in[n]) ++n;
      out.assign(reinterpret_cast<const char*>(in), n);
      return VK_SUCCESS;
    }
    if (type != 0x75465A4C) return VK_ERR_FORMAT;  // "LZFu"
    // The checksum covers the bytes after the 16-byte header and is compared for the compressed
    // type, not for the stored one.
    if (CompressedRtf_Crc(in, inSize) != crc) return VK_ERR_FORMAT;
    // No stream expands more than 8 times; a larger raw size is a lie.
    if (static_cast<uint64_t>(rawSize) > 8ull * compSize + 64) return VK_ERR_FORMAT;
    out.reserve(rawSize);
    uint8_t dict[4096];
    memcpy(dict, kLzfuDictionary, 207);
    memset(dict + 207, 0, sizeof dict - 207);
    uint32_t wpos = 207;
    size_t ip = 0;
    while (ip < inSize && out.size() < rawSize) {
      const uint8_t control = in[ip++];
      // Control bits are read from the lowest up: 0 announces a literal byte, 1 a two-byte
      // reference.
      for (int bit = 0; bit < 8 && out.size() < rawSize; ++bit) {
        if (!(control & (1 << bit))) {
          // Input that ends early is not an error; the text decoded so far is the result.
          if (ip >= inSize) return VK_SUCCESS;
          const uint8_t c = in[ip++];
          out += static_cast<char>(c);
          dict[wpos] = c;
          wpos = (wpos + 1) & 4095;
          continue;
        }
        if (ip + 2 > inSize) return VK_SUCCESS;
        const uint32_t ref = static_cast<uint32_t>(in[ip]) << 8 | in[ip + 1];
        ip += 2;
        // The upper 12 bits are a dictionary position and the lower 4 the length less 2. Thus
        // 0x0013 copies 5 bytes from position 1, the text "\rtf1".
        const uint32_t offset = ref >> 4, length = (ref & 15) + 2;
        if (offset == wpos) return VK_SUCCESS;  // end of stream
        for (uint32_t k = 0; k < length && out.size() < rawSize; ++k) {
          // Copied byte by byte with both positions wrapping at 4096. The source may run into
          // bytes written by this same reference, which is how short patterns repeat.
          const uint8_t c = dict[(offset + k) & 4095];
          out += static_cast<char>(c);
          dict[wpos] = c;
          wpos = (wpos + 1) & 4095;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// The format says on entry which loader to use and is written back on success. The index matters
// for stores only.
int LoadMessage(const char* fileName, PstBlock* block, int32_t* format, int32_t* index, int32_t* bodyKind,
                int32_t plainText, int64_t handle, const AttachmentRequest* request) {
  if (!fileName || !block || !format || !index || !bodyKind) return VK_ERR_INVALID_PARAMETER;
  if (*format == kPstFormatMsg) {
    View v;
    // The view is passed by reference to both calls, so FinishMsg sees what the loader put into
    // it.
    const int st = FinishMsg(Msg_LoadFile(v, block, fileName, handle, request), v, block, bodyKind, plainText, request);
    if (st == VK_SUCCESS) *format = kPstFormatMsg;
    return st;
  }
  if (*format == kPstFormatMime) {
    const int st = Mime_LoadFile(fileName, handle, block, bodyKind, request);
    if (st == VK_SUCCESS) *format = kPstFormatMime;
    return st;
  }
  if (*format != kPstFormatStore) return VK_ERR_FORMAT;
  PstStore s;
  int st = pst::PstStore_Open(s, fileName);
  if (st != VK_SUCCESS) return st;
  StoreCloser closer{s};
  st = LoadOpenStore(s, block, index, bodyKind, plainText, request);
  if (st == VK_SUCCESS) *format = kPstFormatStore;
  return st;
}

// Takes the same path as a store file once the store is open, including the clamped index.
int LoadMessageFromMemory(const uint8_t* data, size_t size, PstBlock* block, int32_t* index, int32_t* bodyKind,
                          int32_t plainText, const AttachmentRequest* request) {
  if (!data || !block || !index || !bodyKind) return VK_ERR_INVALID_PARAMETER;
  PstStore s;
  int st = pst::PstStore_OpenMemory(s, data, size);
  if (st != VK_SUCCESS) return st;
  StoreCloser closer{s};
  return LoadOpenStore(s, block, index, bodyKind, plainText, request);
}

int LoadMsgFromMemory(const uint8_t* data, size_t size, PstBlock* block, int32_t* bodyKind, int32_t plainText,
                      const AttachmentRequest* request) {
  if (!data || !block || !bodyKind) return VK_ERR_INVALID_PARAMETER;
  View v;
  return FinishMsg(Msg_LoadMemory(v, block, data, size, request), v, block, bodyKind, plainText, request);
}

// Callback for a single attachment: writes it to the named file, or hands over the memory when no
// name is given. It returns 2 to end the walk after this one.
int TakeAttachment(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  auto* r = static_cast<AttachmentExtractRecord*>(user);
  if (!r || !data) return VK_ERR_INVALID_PARAMETER;
  if (r->outputFileName) {
    const int fd = open(r->outputFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return VK_ERR_FILE_CREATE;
    const uint8_t* p = data->Bytes();
    uint64_t left = data->Size();
    while (left > 0) {
      const ssize_t w = write(fd, p, left);
      if (w <= 0) {
        // An interrupted write is tried again. On other failures the incomplete file is deleted.
        if (w < 0 && errno == EINTR) continue;
        close(fd);
        unlink(r->outputFileName);
        return VK_ERR_FILE_WRITE;
      }
      p += w;
      left -= static_cast<uint64_t>(w);
    }
    if (close(fd) != 0) {
      unlink(r->outputFileName);
      return VK_ERR_FILE_WRITE;
    }
    return 2;
  }
  // The length is taken before Detach, which gives the buffer away; from then on the record holds
  // the data.
  r->resultLength = data->Size();
  r->resultData = data->Detach();
  return 2;
}

// Callback that gathers the list: adds one entry for the attachment and returns 1 so that the walk
// goes on.
int CollectAttachment(void* user, AccountedBuffer* data, PstText* name, PropertyList* props) {
  auto* list = static_cast<AttachmentEntryList*>(user);
  if (!list || !data) return VK_ERR_INVALID_PARAMETER;
  AttachmentInfoEntry e = {};
  // Numbers start at 1, as WalkAttachments expects them in a request.
  e.number = list->Count() + 1;
  const std::string fileName = name && name->data ? std::string(reinterpret_cast<char*>(name->data)) : std::string();
  e.fileName = CopyCut(fileName, 4096);
  e.size = data->Size();
  if (props) {
    if (const std::string* d = props->Find("Content-Description:")) e.description = CopyCut(*d, 4096);
    if (const std::string* dn = props->Find("MsgDisplayName")) e.displayName = CopyCut(*dn, 4096);
    if (const std::string* t = props->Find("creation-date="))
      e.creationTime = static_cast<uint64_t>(Date_ParseRfc822(t->c_str()));
    if (const std::string* t = props->Find("modification-date="))
      e.modificationTime = static_cast<uint64_t>(Date_ParseRfc822(t->c_str()));
    // These values are decimal seconds, as UnixSeconds writes them. They come after the date texts
    // and win when both are present.
    if (const std::string* t = props->Find("MsgCreationTime")) e.creationTime = strtoull(t->c_str(), nullptr, 10);
    if (const std::string* t = props->Find("MsgModificationTime"))
      e.modificationTime = strtoull(t->c_str(), nullptr, 10);
    // The pairs not taken into the entry's own fields go with it.
    static const char* const kTaken[] = {"Content-Description:", "MsgDisplayName", "creation-date=",
                                         "modification-date=", "MsgCreationTime", "MsgModificationTime"};
    size_t left = 0;
    for (const auto& pr : props->pairs) {
      bool taken = false;
      for (const char* k : kTaken) taken |= pr.first == k;
      left += taken ? 0 : 1;
    }
    // At least one element is allocated, so that a null pointer means failure and not an empty
    // list.
    e.pairs = static_cast<NameValuePair*>(V_LocalAllocInit(left ? left : 1, sizeof(NameValuePair), VK_SRC));
    if (e.pairs) {
      for (const auto& pr : props->pairs) {
        bool taken = false;
        for (const char* k : kTaken) taken |= pr.first == k;
        if (taken) continue;
        NameValuePair& p = e.pairs[e.pairCount++];
        snprintf(p.name, sizeof p.name, "%s", pr.first.c_str());
        const size_t n = pr.second.size() < 127 ? pr.second.size() : 127;
        memcpy(p.value, pr.second.data(), n);
      }
    }
  }
  // An entry that is incomplete or was not accepted is released here with its strings; after a
  // successful Append they are left alone.
  if (!e.fileName || (props && !e.pairs) || list->Append(e) != 1) {
    AttachmentInfoEntry_Release(&e);
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

}  // namespace pstmsg
