// MIME text messages: header fields, the walk of nested multiparts, body
// choice, pictures the HTML refers to, attachments, charsets, the
// quoted-printable and JIS X 0208 decoders and the header block.
#include "PstMime.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "PstBuffers.h"
#include "PstFilter.h"
#include "PstMessage.h"
#include "PstRtf.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace pstmsg {
namespace {

#include "PstJis0208.inc"

// Mime_LoadMessage starts the walk at depth 0 and Mime_ParseParts refuses depths above this value,
// so levels 0 to 64 are read and a message nested deeper fails as a whole with VK_ERR_FORMAT. The
// limit bounds the recursion, whose depth comes from the input.
constexpr int kMaxDepth = 64;
// A whole message is read into memory; larger files are refused.
constexpr int64_t kMaxMessage = int64_t(1) << 30;

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The length test comes first because the ranges here are not zero-terminated where they end.
// strncasecmp could otherwise match bytes beyond `end`.
bool StartsNoCase(const char* p, const char* end, const char* lit) {
  const size_t m = strlen(lit);
  return static_cast<size_t>(end - p) >= m && strncasecmp(p, lit, m) == 0;
}

// First position of the pattern in [p, end) without regard to ASCII case.
const char* FindNoCase(const char* p, const char* end, const char* pat, size_t m) {
  if (!p || m == 0 || static_cast<size_t>(end - p) < m) return nullptr;
  const int f = Lower(static_cast<unsigned char>(pat[0]));
  // For a letter, f and F are its lower and upper case. For any other byte they are equal, which
  // the loop uses to let memchr jump to the next candidate instead of stepping byte by byte.
  const int F = f >= 'a' && f <= 'z' ? f - 32 : f;
  const char* last = end - m;
  for (const char* q = p; q <= last; ++q) {
    if (f == F) {
      // `last` is the last position where the whole pattern still fits, hence the + 1: that
      // position must be searched too.
      q = static_cast<const char*>(memchr(q, f, static_cast<size_t>(last - q) + 1));
      if (!q) return nullptr;
    } else if (*q != f && *q != F) {
      continue;
    }
    if (strncasecmp(q + 1, pat + 1, m - 1) == 0) return q;
  }
  return nullptr;
}
const char* FindNoCase(const char* p, const char* end, const char* pat) { return FindNoCase(p, end, pat, strlen(pat)); }

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Cuts blanks and line ends from both ends. A range of nothing but those gives an empty string.
std::string Trim(const char* b, const char* e) {
  while (b < e && (IsSpace(*b) || *b == '\r' || *b == '\n')) ++b;
  while (e > b && (IsSpace(e[-1]) || e[-1] == '\r' || e[-1] == '\n')) --e;
  return std::string(b, e);
}

// The unfolded value of the first field of that name in [p, end), or false.
bool FieldValue(const char* p, const char* end, const char* name, std::string& out) {
  const char* q = Mime_FindHeaderAtLineStart(p, end, name);
  if (!q) return false;
  const size_t m = strlen(name);
  const char* v = q + m;
  // One space after the colon belongs to the syntax and is dropped, unless the name passed in
  // already ends in a space. Further blanks stay in the value, which is why callers skip leading
  // blanks themselves or use Trim.
  if (name[m - 1] != ' ' && v < end && *v == ' ') ++v;
  const char* e = Text_SkipFoldedLines(v, end, nullptr);
  out.clear();
  for (const char* s = v; s < e;) {
    const char* le = Text_FindLineEnd(s, e, nullptr);
    out.append(s, le);
    if (le >= e) break;
    // Each line break inside the field is dropped together with one blank of the continuation
    // line. "a;", CR LF and two spaces before "b" therefore become "a; b". CR LF counts as one
    // break; a lone CR or LF is accepted as well.
    s = le + (*le == '\r' && le + 1 < e && le[1] == '\n' ? 2 : 1);
    if (s < e && IsSpace(*s)) ++s;
  }
  return true;
}

// Takes both cases. The -1 for other characters lets the callers keep a malformed escape as
// literal text instead of failing.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<uint8_t>(Lower(c));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// RFC 2231: charset'language'percent-encoded; continuations are joined.
bool ExtendedParameter(const char* p, const char* end, const std::string& name, std::string& out) {
  std::string raw;
  bool any = false, encoded = false;
  // Round -1 tries the unnumbered form ("filename*="), and a hit there ends the search. The rounds
  // from 0 on collect numbered pieces, each first in its percent-encoded form ("filename*0*=") and
  // then in its plain one ("filename*0=").
  for (int k = -1; k < 100; ++k) {
    const std::string plain = k < 0 ? name + "*=" : name + "*" + std::to_string(k) + "*=";
    const std::string quoted = name + "*" + std::to_string(k) + "=";
    const char* ve = nullptr;
    const char* v = Mime_FindParameter(p, end, plain.c_str(), &ve);
    bool enc = true;
    if (!v && k >= 0) {
      v = Mime_FindParameter(p, end, quoted.c_str(), &ve);
      enc = false;
    }
    if (!v) {
      // A missing piece 0 is tolerated, so numbering that starts at 1 is still read. From piece 1
      // on, the first gap ends the value.
      if (k <= 0) continue;
      break;
    }
    any = true;
    if (k <= 0) encoded = enc;
    raw.append(v, ve);
    if (k < 0) break;
  }
  if (!any) return false;
  std::string charset;
  size_t at = 0;
  if (encoded) {
    // The text before the first quote mark is the charset, and the data starts after the second.
    // With "utf-8'en'%e2%82%ac" the marks stand at 5 and 8, so the charset is "utf-8", `at` is 9
    // and the decoded bytes are E2 82 AC. With fewer than two marks the whole value is data and no
    // charset is known.
    const size_t q1 = raw.find('\'');
    const size_t q2 = q1 == std::string::npos ? q1 : raw.find('\'', q1 + 1);
    if (q2 != std::string::npos) {
      charset = raw.substr(0, q1);
      at = q2 + 1;
    }
  }
  std::string bytes;
  for (size_t i = at; i < raw.size(); ++i) {
    int h = -1, l = -1;
    // An escape needs two hex digits inside the value. A cut or malformed one, such as "%4" at the
    // end, is copied as it stands.
    if (encoded && raw[i] == '%' && i + 2 < raw.size() && (h = HexValue(static_cast<uint8_t>(raw[i + 1]))) >= 0 &&
        (l = HexValue(static_cast<uint8_t>(raw[i + 2]))) >= 0) {
      bytes += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  const uint64_t cs = Charset_ParseName(charset.data(), charset.size());
  // UTF-8 and US-ASCII need no conversion, and an unrecognised charset (kind 9) has none, so these
  // keep their bytes. A conversion that fails keeps them too; the parameter still counts as found.
  if (!charset.empty() && (cs & 0xF) != 4 && (cs & 0xF) != 5 && (cs & 0xF) != 9) {
    std::string u;
    if (Charset_ConvertBytes(cs, bytes, u) == VK_SUCCESS) bytes.swap(u);
  }
  out.swap(bytes);
  return true;
}

// A parameter's value (name with its "="), encoded words (RFC 2047) or its
// RFC 2231 form decoded: 1 found, 0 absent, -1 out of memory.
int Parameter(const char* p, const char* end, const char* name, size_t nameLength, std::string& out) {
  const std::string key(name, nameLength);
  const char* ve = nullptr;
  const char* v = Mime_FindParameter(p, end, key.c_str(), &ve);
  if (v) {
    // Decoding may move v and ve into scratch, so scratch has to live until `out` has been
    // assigned. A result of 0 means the value was no encoded word, and the range still points into
    // the field itself.
    std::string scratch;
    if (Mime_DecodeParameterValue(&v, &ve, scratch) < 0) return VK_ERR_NO_MEMORY;
    out.assign(v, ve);
    return 1;
  }
  std::string base(key);
  // The extended forms put their asterisk between name and equals sign, so the "=" is removed
  // before "filename*=" or "filename*0=" can be built. This form is tried after the plain one and
  // never overrides it.
  if (!base.empty() && base.back() == '=') base.pop_back();
  return ExtendedParameter(p, end, base, out) ? 1 : 0;
}
int Parameter(const char* p, const char* end, const char* name, std::string& out) {
  return Parameter(p, end, name, strlen(name), out);
}

// One instance goes through the whole walk, nested multiparts included. Body choice, counters and
// header texts carry over from part to part, so the result depends on the order in which parts are
// visited.
struct EmlParseState {
  const char* start = nullptr;
  const char* end = nullptr;
  std::string body;
  int32_t bodyKind = kBodyNone;
  std::string from, to, subject, date, cc, bcc, importance;
  bool converted = false;
  // Their sum after a part has been counted is that part's number, starting at 1.
  // AttachmentRequest::number is compared with it.
  int32_t inlineCount = 0, attachmentCount = 0;
  std::vector<AttachmentNote> attachments;  // named in the header block
  PstBlock* block = nullptr;
};

// The index is a contract with ProcessPart: 0 and 1 are body texts, 6 to 9 are pictures that may
// be put into the HTML, 12 is anything not listed. Keep the order when adding a type. Matching is
// by prefix, so "text/html; charset=utf-8" gives 0 and "image/svg+xml" gives 5.
int PartKind(const std::string& type) {
  static const char* const kKinds[] = {"text/html",  "text/plain", "text/xml",  "application/vnd.ms-officetheme",
                                       "application/javascript", "image/svg", "image/png", "image/gif",
                                       "image/jpeg", "image/x-wmf", "text/css", "application/pdf"};
  const char* b = type.data();
  const char* e = b + type.size();
  while (b < e && IsSpace(*b)) ++b;
  for (int k = 0; k < 12; ++k)
    if (StartsNoCase(b, e, kKinds[k])) return k;
  return 12;
}

// 0 and 1 select a decoder. 2 and 3 both end in a plain copy of the bytes, so an unknown encoding
// is passed on undecoded.
int PartEncoding(const std::string& value) {
  const char* b = value.data();
  const char* e = b + value.size();
  while (b < e && IsSpace(*b)) ++b;
  if (StartsNoCase(b, e, "quoted-printable")) return 0;
  if (StartsNoCase(b, e, "base64")) return 1;
  if (StartsNoCase(b, e, "7bit")) return 2;
  return 3;
}

// The declaration is overwritten with spaces instead of being erased, so the text keeps its length
// and nothing has to be moved. Without a closing ">" the text is left alone.
void RemoveDoctype(std::string& html) {
  const char* b = html.data();
  const char* at = FindNoCase(b, b + html.size(), "<!DOCTYPE html");
  if (!at) return;
  const size_t from = static_cast<size_t>(at - b);
  const size_t gt = html.find('>', from);
  if (gt == std::string::npos) return;
  memset(&html[from], ' ', gt - from + 1);
}

// Handles one leaf part, or a whole message without a boundary. With a request it counts the part
// and hands it to the callback; without one it converts charsets and places pictures. The body
// choice runs in both cases, because counting an inline part depends on the body chosen so far.
int ProcessPart(EmlParseState& s, const char* p, const char* partEnd, const AttachmentRequest* req) {
  const char* bodyStart = Mime_FindBodyStart(p, partEnd);
  const char* hdrEnd = bodyStart;
  std::string name, type, cte, cid, disposition, description, value;
  bool hasType = FieldValue(p, hdrEnd, "Content-Type:", type);
  if (FieldValue(p, hdrEnd, "Content-Location:", value)) {
    const std::string loc = Trim(value.data(), value.data() + value.size());
    const size_t slash = loc.rfind('/');
    // A location contributes its last path segment: "img/a.png" gives "a.png". It takes precedence
    // over the "name=" of the content type, which is read further down if this name is still
    // empty.
    name = slash == std::string::npos ? loc : loc.substr(slash + 1);
  }
  const int kind = hasType ? PartKind(type) : 12;
  uint64_t charset = 0;
  const char* tb = type.data();
  const char* te = tb + type.size();
  if (kind <= 1) {
    const char* ve = nullptr;
    const char* v = Mime_FindParameter(tb, te, "charset=", &ve);
    // Read for HTML and plain text only. For all other kinds charset stays 0, so binary data never
    // reaches the conversion below.
    if (v) charset = Charset_ParseName(v, static_cast<size_t>(ve - v));
  }
  if (name.empty() && hasType && Parameter(tb, te, "name=", name) < 0) return VK_ERR_NO_MEMORY;
  int encoding = 3;
  if (FieldValue(p, hdrEnd, "Content-Transfer-Encoding:", value)) encoding = PartEncoding(value);
  if (FieldValue(p, hdrEnd, "Content-ID:", value)) {
    const size_t lt = value.find('<');
    const size_t gt = lt == std::string::npos ? lt : value.find('>', lt + 1);
    // The identifier is stored without its angle brackets, the form in which an HTML body refers
    // to it after "cid:". A value lacking either bracket leaves cid empty.
    if (gt != std::string::npos) cid = value.substr(lt + 1, gt - lt - 1);
  }
  const bool hasDisposition = FieldValue(p, hdrEnd, "Content-Disposition:", disposition);
  const bool hasDescription = FieldValue(p, hdrEnd, "Content-Description:", description);
  if (hasDescription) {
    int utf8 = 0;
    if (Mime_DecodeEncodedWords(description, &utf8) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  }

  std::string bytes;
  if (bodyStart < partEnd) {
    const size_t n = static_cast<size_t>(partEnd - bodyStart);
    bytes.resize(n + 1);
    // `got` goes in as the room available and comes out as the number of bytes written. Neither
    // quoted-printable nor base64 data grows when decoded, so n bytes suffice; the extra one is
    // cut off by the final resize.
    size_t got = n + 1;
    auto* out = reinterpret_cast<uint8_t*>(&bytes[0]);
    const auto* in = reinterpret_cast<const uint8_t*>(bodyStart);
    if (encoding == 0) {
      QuotedPrintable_Decode(in, n, out, &got, 0);
    } else if (encoding == 1) {
      // Base64 data that cannot be decoded yields an empty part and does not stop the message from
      // loading.
      if (Base64_Decode(bodyStart, n, out, &got) != VK_SUCCESS) got = 0;
    } else {
      memcpy(out, in, n);
      got = n;
    }
    bytes.resize(got);
  }

  // The part's role: counted parts go to the request.
  const char* db = disposition.data();
  const char* de = db + disposition.size();
  while (db < de && IsSpace(*db)) ++db;
  const bool attachment = hasDisposition && StartsNoCase(db, de, "attachment");
  bool counted = false;
  if (attachment) {
    ++s.attachmentCount;
    counted = true;
    // An entry is added for attachments past the listed limit as well, though left blank.
    // Attachments_FormatList needs the full size of the vector to say how many more there are.
    s.attachments.emplace_back();
    if (s.attachments.size() <= kListedAttachments) {
      AttachmentNote& note = s.attachments.back();
      const int found = Parameter(db, de, "filename=", note.name);
      if (found < 0) return found;
      if (note.name.empty()) note.name = name;
      // This is the size after transfer decoding, which for base64 is about three quarters of what
      // the message holds.
      note.size = static_cast<int64_t>(bytes.size());
    }
  } else if (hasDisposition && StartsNoCase(db, de, "inline") && (!bytes.empty() || kind > 1) &&
             (s.bodyKind != kBodyText || kind != 0)) {
    // An inline part counts if it has data or is neither HTML nor plain text, and an HTML one does
    // not count while a plain text is the current body. Changing this test renumbers the parts
    // that follow it.
    ++s.inlineCount;
    counted = true;
  }
  if (counted && req && req->callback &&
      (req->number == -1 || req->number == s.inlineCount + s.attachmentCount)) {
    // The counters already include this part. With one inline picture followed by an attachment,
    // the attachment is number 2; a request for -1 receives every counted part.
    PropertyList props;
    if (req->withProperties) {
      for (const char* param : {"creation-date=", "modification-date="}) {
        const int st = props.AddMimeParameter(db, de, param, strlen(param));
        if (st != VK_SUCCESS) return st;
      }
      props.pairs.emplace_back("Content-Disposition:", attachment ? "attachment" : "inline");
      if (hasDescription) props.pairs.emplace_back("Content-Description:", Trim(description.data(), description.data() + description.size()));
      // Parameters are cut off the type here: "text/plain; charset=utf-8" is reported as
      // "text/plain".
      const size_t semi = type.find(';');
      if (hasType) props.pairs.emplace_back("MineType", Trim(tb, semi == std::string::npos ? te : tb + semi));
      if (!cid.empty()) props.pairs.emplace_back("Content-ID:", cid);
    }
    std::string fileName;
    PstText pname;
    const int found = Parameter(db, de, "filename=", fileName);
    if (found < 0) return found;
    if (found == 1 && !fileName.empty() &&
        pname.Append(fileName.data(), static_cast<int64_t>(fileName.size())) != 1)
      return VK_ERR_NO_MEMORY;
    AccountedBuffer data(1024);
    if (!bytes.empty() && data.AppendBytes(bytes.data(), bytes.size()) != 1) return VK_ERR_NO_MEMORY;
    // data, pname and props are locals of this call, so the callback must copy or take over what
    // it wants to keep before it returns. Any result other than 1 ends the walk and becomes the
    // result of the load.
    const int r = req->callback(req->user, &data, &pname, req->withProperties ? &props : nullptr);
    if (r != 1) return r;
  }
  // The attachment walk converts nothing and stores no picture, but follows
  // the body choice, so that it counts the parts the body walk counts.
  const uint64_t ck = charset & 0xF;
  if (!req && ck != 0 && ck != 4 && ck != 5) {
    // Texts are brought to UTF-8 together, so the header rows and the body
    // never disagree.
    if (!s.converted) {
      // The first part with a charset that needs conversion decides for the header texts, which
      // are handled once. Charset_EnsureUtf8 leaves those that are already valid UTF-8 as they
      // are.
      s.converted = true;
      for (std::string* t : {&s.from, &s.to, &s.subject, &s.date, &s.cc, &s.bcc}) {
        const int st = Charset_EnsureUtf8(*t, charset);
        if (st != VK_SUCCESS) return st;
      }
    }
    if (kind <= 1) {
      const int st = Charset_ConvertToUtf8(bytes, charset);
      if (st != VK_SUCCESS) return st;
    }
  }

  if (kind <= 1) {
    // Attachments never become the body, whatever their type.
    if (attachment) return VK_SUCCESS;
    // Plain text does not replace an HTML body that has content. In the other direction HTML
    // replaces whatever came before, and a later text replaces an earlier one, so a text and HTML
    // pair ends with the HTML in either order.
    if (kind == 1 && s.bodyKind == kBodyHtml && !s.body.empty()) return VK_SUCCESS;
    s.body.swap(bytes);
    if (kind == 0) RemoveDoctype(s.body);
    s.bodyKind = kind == 0 ? kBodyHtml : kBodyText;
  } else if (kind >= 6 && kind <= 9) {
    if (req || (name.empty() && cid.empty())) return VK_SUCCESS;
    // A picture is looked up in the HTML read so far, so one that precedes its HTML part is not
    // placed. That is no failure: the walk just goes on.
    if (s.bodyKind != kBodyHtml || s.body.empty()) return VK_SUCCESS;
    std::string found;
    size_t offset = std::string::npos;
    if (!cid.empty()) {
      // The content identifier is tried before the file name because it is the more specific
      // reference; a bare name could also occur in ordinary text. `offset` is the first hit, and
      // the references from there on are redirected to the stored picture.
      found = "cid:" + cid;
      offset = s.body.find(found);
    }
    if (offset == std::string::npos && !name.empty()) {
      found = name;
      offset = s.body.find(found);
    }
    if (offset == std::string::npos) return VK_SUCCESS;
    const int st = Body_StoreInlinePicture(s.block, s.body, found, offset, name, cid,
                                           reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (st < 1) return st;
  } else if (kind == 12 && !attachment) {
    // A part of unknown or undeclared type becomes a text body as a last resort, if there is no
    // body yet or just a lone zero byte. Kinds 2 to 5, 10 and 11 never become the body.
    if (s.body.empty() || (s.body.size() == 1 && s.body[0] == 0)) {
      s.body.swap(bytes);
      s.bodyKind = kBodyText;
    }
  }
  return VK_SUCCESS;
}

// The delimiter where it stands as a whole boundary line (RFC 2046: the
// boundary is followed by "--", white space or the line end).
const char* FindDelimiter(const char* p, const char* end, const std::string& d) {
  // A hit followed by any other character is part of a longer boundary, and the search goes on
  // behind it. With the boundary "b1", a line "--b10" is skipped; this matters when an inner
  // boundary extends the outer one.
  for (const char* at = p; (at = FindNoCase(at, end, d.data(), d.size())); ++at) {
    const char* after = at + d.size();
    if (after >= end || *after == '-' || IsSpace(*after) || *after == '\r' || *after == '\n') return at;
  }
  return nullptr;
}

// Walks the parts of one multipart level in [p, end) and calls itself for a part that declares a
// boundary of its own. The delimiter is passed by value because it may be shortened below, which
// must not affect the enclosing level.
int Mime_ParseParts(EmlParseState& s, const char* p, const char* end, std::string delimiter,
                    const AttachmentRequest* req, int depth) {
  if (depth > kMaxDepth) return VK_ERR_FORMAT;
  while (p < end) {
    const char* at = FindDelimiter(p, end, delimiter);
    if (!at && delimiter.size() > 1 && delimiter[0] == '\r' && delimiter[1] == '\n') {
      // The delimiter was built with the line end seen in the header. If the body uses bare LF,
      // the CR LF form is never found, so the CR is dropped and the shorter form is kept for the
      // rest of this level.
      const std::string shorter = delimiter.substr(1);
      at = FindDelimiter(p, end, shorter);
      if (at) delimiter = shorter;
    }
    if (!at) return VK_SUCCESS;
    p = at + delimiter.size();
    // "--" after the delimiter closes this level, and whatever follows up to `end` is ignored.
    if (end - p >= 2 && p[0] == '-' && p[1] == '-') return VK_SUCCESS;
    const char* next = FindDelimiter(p, end, delimiter);
    // A last part without a closing delimiter, as in a truncated message, runs to the end of the
    // enclosing range.
    const char* partEnd = next ? next : end;
    // The rest of the delimiter line (transport padding) is no header.
    const char* hb = p;
    while (hb < partEnd && IsSpace(*hb)) ++hb;
    if (hb < partEnd && *hb == '\r') ++hb;
    if (hb < partEnd && *hb == '\n') ++hb;
    std::string type;
    const char* hdrEnd = Mime_FindBodyStart(hb, partEnd);
    const bool hasType = FieldValue(hb, hdrEnd, "Content-Type:", type);
    const char* tb = type.data();
    while (tb < type.data() + type.size() && IsSpace(*tb)) ++tb;
    // An embedded message stays one part. Its own header may name a boundary, and descending into
    // that would mix its texts and attachments with those of the outer message.
    if (!(hasType && StartsNoCase(tb, type.data() + type.size(), "message/rfc822"))) {
      std::string inner;
      const char* from = nullptr;
      const int b = Mime_FindBoundary(hb, partEnd, inner, &from);
      if (b < 0) return b;
      if (b == 1) {
        const int st = Mime_ParseParts(s, from, partEnd, inner, req, depth + 1);
        if (st != VK_SUCCESS) return st;
        // partEnd is where the next delimiter of this level begins, so the next round finds it at
        // once. If there was none, partEnd equals `end` and the loop stops.
        p = partEnd;
        continue;
      }
    }
    const int st = ProcessPart(s, hb, partEnd, req);
    if (st != VK_SUCCESS) return st;
    p = partEnd;
  }
  return VK_SUCCESS;
}

// Rows 0-6 as the header labels number them; row 7 lists the attachments.
const char* kRowNames[8] = {"From:", "To:", "Bcc:", "Cc:", "Sent:", "Subject:", "Importance:", "Attachments:"};

void MimeHeader_AppendRow(std::string& out, const std::string& value, int32_t kind, int label) {
  if (kind == kBodyHtml) {
    out += "<tr><td style = 'width:87pt; padding: 0px; vertical-align:top'><b><span lang = EN-US style = "
           "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black; "
           "mso-ansi-language:EN-US'>";
    out += kRowNames[label];
    out += "</span></b></td><td style = 'padding: 0px'><span lang = EN-US style = "
           "'font-family:\"Calibri\",\"sans-serif\";mso-bidi-font-family:Calibri; color:black; "
           "mso-ansi-language:EN-US; word-wrap: break-word;'>";
    for (char c : value) {
      // Header values often hold an address in angle brackets, which a browser would read as a tag
      // and not show.
      if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    out += "</span></td></tr>\r\n";
  } else if (kind == kBodyRtf) {
    out += "{\\rtlch\\fcs1 \\ab\\af37 \\ltrch\\fcs0 \\b\\cf0\\insrsid5716485 ";
    out += kRowNames[label];
    out += label == 7 ? "\\tab \\tab " : label == 2 || label == 5 ? "\\tab \\tab \\tab " : "\\tab \\tab \\tab \\tab ";
    out += "}{\\rtlch\\fcs1 \\af37 \\ltrch\\fcs0 \\cf0 ";
    out += value;
    out += "\\insrsid5716485 \\par }\r\n";
  } else {
    static const char* const kText[8] = {"From:   \t", "To:     \t", "Bcc:    \t", "Cc:     \t",
                                         "Sent:   \t", "Subject:\t", "Importance: ", "Attachments:\t"};
    out += kText[label];
    out += value;
    out += "\r\n";
  }
}

// A lone zero byte counts as absent, just like an empty string, so it produces no row.
bool Present(const std::string& v) { return !v.empty() && !(v.size() == 1 && v[0] == 0); }

int InsertHeaderBlock(EmlParseState& s, std::string& text) {
  if (s.bodyKind == kBodyNone) return VK_SUCCESS;
  // The block needs a sender, a recipient, a date or a Cc. A subject, Bcc or importance alone does
  // not bring one about, but they do get rows once the block exists.
  if (!(Present(s.from) || Present(s.to) || Present(s.date) || Present(s.cc))) return VK_SUCCESS;
  std::string block;
  if (s.bodyKind == kBodyHtml)
    block = "<table style = 'border-collapse: collapse ; table-layout: fixed; width: 100%'>\r\n";
  // `rows` keeps a pointer to this string, so it must be a named variable that lives until the
  // loop is done.
  const std::string attached = Attachments_FormatList(s.attachments);
  // The order of this table is the order on the page; the number is the label's index in
  // kRowNames. The two differ on purpose: the date has label 4 but stands third.
  const std::pair<int, const std::string*> rows[] = {{0, &s.from}, {1, &s.to},       {4, &s.date},
                                                     {3, &s.cc},   {2, &s.bcc},      {5, &s.subject},
                                                     {7, &attached}, {6, &s.importance}};
  for (const auto& r : rows)
    if (Present(*r.second)) MimeHeader_AppendRow(block, *r.second, s.bodyKind, r.first);
  if (s.bodyKind == kBodyHtml) {
    block += "</table>\r\n<p class=MsoNormal><o:p>&nbsp;</o:p></p>\r\n";
    const char* b = text.data();
    const char* e = b + text.size();
    const char* ws = b;
    while (ws < e && (IsSpace(*ws) || *ws == '\r' || *ws == '\n')) ++ws;
    if (!StartsNoCase(ws, e, "<html")) {
      text.insert(0, "<html>");
      text += "</html>";
      // The insertion may have moved the string's storage, so the pointers taken before it are
      // invalid and must be fetched again.
      b = text.data();
      e = b + text.size();
    }
    size_t at = 0;
    if (const char* body = FindNoCase(b, e, "<body")) {
      const char* gt = static_cast<const char*>(memchr(body, '>', static_cast<size_t>(e - body)));
      if (!gt) return VK_ERR_FORMAT;
      // The block goes right behind the opening body tag, attributes included, so that it is the
      // first thing displayed. Without such a tag it follows a leading "<html>": the fragment
      // "<p>x</p>" was wrapped above and gets the block at offset 6. Otherwise it goes to the very
      // start.
      at = static_cast<size_t>(gt + 1 - b);
    } else if (text.compare(0, 6, "<html>") == 0) {
      at = 6;
    }
    text.insert(at, block);
  } else if (s.bodyKind == kBodyRtf) {
    return Body_InsertRtfHeaderRows(text, block, nullptr);
  } else {
    block += "\r\n";
    // A text that opens with "+/v" keeps these three bytes in front, and the block is inserted
    // behind them.
    const size_t at = text.size() > 3 && text.compare(0, 3, "+/v") == 0 ? 3 : 0;
    text.insert(at, block);
  }
  return VK_SUCCESS;
}

}  // namespace

// `out` must have room for `length` bytes, as each step writes at most as many bytes as it reads.
// *outLength is set on return and is not read as a capacity. A null buffer gives length 0 and
// success.
int QuotedPrintable_Decode(const uint8_t* in, size_t length, uint8_t* out, size_t* outLength, int flags) {
  size_t o = 0;
  if (!in || !out) {
    if (outLength) *outLength = 0;
    return VK_SUCCESS;
  }
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = in[i];
    if (c == '=') {
      if (i + 1 >= length) break;  // a lone "=" at the very end
      // "=" before a line end is a soft break: both vanish and the line continues. CR LF and bare
      // LF are accepted.
      if (in[i + 1] == '\n') {
        ++i;
        continue;
      }
      if (in[i + 1] == '\r' && i + 2 < length && in[i + 2] == '\n') {
        i += 2;
        continue;
      }
      if (i + 2 < length) {
        // "=E9" becomes the single byte E9. If the two characters are not hex digits, as in "=4G",
        // the "=" is copied and the next characters are then read as ordinary text.
        const int h = HexValue(in[i + 1]), l = HexValue(in[i + 2]);
        if (h >= 0 && l >= 0) {
          out[o++] = static_cast<uint8_t>(h * 16 + l);
          i += 2;
          continue;
        }
      }
      out[o++] = c;
    } else if (c == '_' && (flags & 1)) {
      out[o++] = ' ';
    } else {
      out[o++] = c;
    }
  }
  if (outLength) *outLength = o;
  return VK_SUCCESS;
}

int Jis0208_Decode(const uint8_t* in, size_t length, uint32_t* out, size_t capacity, size_t* count) {
  if (!in || !out || !count) return VK_ERR_NULL_POINTER;
  size_t o = 0, i = 0;
  while (i < length && o < capacity) {
    const uint8_t b = in[i];
    int row = -1;
    // The tables leave out lead bytes 0x29 to 0x2F, so two ranges are packed together: 0x21 to
    // 0x28 give rows 0 to 7, and 0x30 to 0x74 give rows 8 to 76.
    if (b >= 0x21 && b <= 0x28) row = b - 0x21;
    else if (b >= 0x30 && b <= 0x74) row = 8 + (b - 0x30);
    if (row < 0) {
      // A byte that is no lead byte is consumed alone, so one stray byte does not shift the pairs
      // behind it. Space and 0x7F stand for themselves; others become U+FFFD.
      out[o++] = b == 0x20 || b == 0x7F ? b : 0xFFFD;
      ++i;
      continue;
    }
    // A lead byte without its second byte at the end of the input produces nothing.
    if (i + 1 >= length) break;
    const uint8_t c = in[i + 1];
    i += 2;
    if (c <= 0x20) {
      out[o++] = 0xFFFD;
      continue;
    }
    const unsigned cell = c - 0x21u;
    // Rows differ in length, hence the check against kJisRowCells before the lookup. The pair 0x30
    // 0x21 is row 8, cell 0; a cell past the end of its row becomes U+FFFD.
    out[o++] = cell < kJisRowCells[row] ? kJisRows[row][cell] : 0xFFFD;
  }
  *count = o;
  return VK_SUCCESS;
}

int Charset_DecodeIso2022Jp(std::string& text, size_t offset) {
  try {
    if (offset > text.size()) return VK_SUCCESS;
    const char* b = text.data();
    if (const char* lab = FindNoCase(b + offset, b + text.size(), "iso-2022-jp"))
      text.replace(static_cast<size_t>(lab - b), 11, "UTF-8");
    // Searched after the charset name has been replaced, because "UTF-8" is six bytes shorter and
    // shifts everything behind it. A text without escapes is finished here, with its name
    // relabelled.
    const size_t esc = text.find('\x1B', offset);
    if (esc == std::string::npos) return VK_SUCCESS;
    std::string out;
    out.reserve(text.size() + 1);
    out.append(text, 0, esc);
    enum { kAscii, kRoman, kJis };
    // `mode` applies to the segment from p to the next escape. `previous` is the last single-byte
    // mode, to which a line end returns. In the first round p stands on the first escape; if that
    // one is recognised, the segment is empty and the round just sets the mode.
    int mode = kAscii, previous = kAscii;
    size_t p = esc;
    const size_t n = text.size();
    std::vector<uint32_t> cps;
    while (p < n) {
      // The next recognised escape from p.
      size_t e = p;
      int next = -1;
      for (; (e = text.find('\x1B', e)) != std::string::npos; ++e) {
        // An escape that is cut off or not recognised does not end the segment; its bytes are
        // treated as part of the text.
        if (e + 2 >= n) continue;
        const char a = text[e + 1], c = text[e + 2];
        if (a == '(' && c == 'B') next = kAscii;
        else if (a == '(' && c == 'J') next = kRoman;
        else if (a == '$' && (c == '@' || c == 'B')) next = kJis;
        if (next >= 0) break;
      }
      size_t segEnd = e == std::string::npos ? n : e;
      if (mode == kJis) {
        const char* le = Text_FindLineEnd(text.data() + p, text.data() + segEnd, nullptr);
        const size_t lineEnd = static_cast<size_t>(le - text.data());
        const bool brokeAtLine = lineEnd < segEnd;
        // One code point per input byte is the upper limit. The extra element keeps the buffer
        // non-empty when the segment is, since Jis0208_Decode rejects a null output pointer.
        cps.assign(lineEnd - p + 1, 0);
        size_t got = 0;
        Jis0208_Decode(reinterpret_cast<const uint8_t*>(text.data() + p), lineEnd - p, cps.data(), cps.size(), &got);
        for (size_t k = 0; k < got; ++k) {
          const uint32_t cp = cps[k];
          if (cp < 0x80) out += static_cast<char>(cp);
          else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            // Three-byte UTF-8: U+3042 becomes E3 81 82.
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
        }
        if (brokeAtLine) {
          // A line end leaves the two-byte mode.
          mode = previous;
          // p stays on the line end, so the next round copies it through the single-byte branch.
          // Two-byte decoding would turn it into U+FFFD.
          p = lineEnd;
          continue;
        }
      } else {
        for (size_t k = p; k < segEnd; ++k) {
          const char c = text[k];
          // In the Roman set two codes differ from ASCII: the backslash is the yen sign (U+00A5)
          // and the tilde an overline (U+203E).
          if (mode == kRoman && c == '\\') out += "\xC2\xA5";
          else if (mode == kRoman && c == '~') out += "\xE2\x80\xBE";
          else out += c;
        }
        previous = mode;
      }
      if (e == std::string::npos) break;
      mode = next;
      // Each recognised escape is three bytes long and is not copied to the output.
      p = e + 3;
    }
    text.swap(out);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int Charset_EnsureUtf8(std::string& text, uint64_t charset) {
  // Text that is already valid UTF-8 stays untouched whatever charset is declared; converting it
  // again would garble it.
  if (IsUtf8(text)) return VK_SUCCESS;
  return Charset_ConvertToUtf8(text, charset);
}

// Returns the earlier of the first LF and the first CR, so a CR LF pair is reported at its CR, or
// `end` if there is neither. *cr tells whether a CR occurs anywhere in the range, not whether the
// line returned ends in one.
const char* Text_FindLineEnd(const char* p, const char* end, int* cr) {
  const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* c = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
  if (cr) *cr = c ? 1 : 0;
  if (lf && (!c || lf < c)) return lf;
  return c ? c : end;
}

// Finds the end of a whole header field. The result points at the line break that closes the
// field, not past it, so callers can search for a delimiter that begins with that break.
const char* Text_SkipFoldedLines(const char* p, const char* end, int* cr) {
  if (cr) *cr = 0;
  for (;;) {
    const char* e = Text_FindLineEnd(p, end, nullptr);
    if (e >= end) return end;
    const bool crlf = *e == '\r' && e + 1 < end && e[1] == '\n';
    if (cr) *cr = *e == '\r' ? 1 : 0;
    // CR LF and bare LF (or CR) line ends alike: a continuation line starts
    // with a blank.
    const char* n = e + (crlf ? 2 : 1);
    if (n >= end || !IsSpace(*n)) return e;
    p = n;
  }
}

const char* Mime_FindHeaderAtLineStart(const char* p, const char* end, const char* name) {
  if (!p || !end || !name || !*name) return nullptr;
  const size_t m = strlen(name);
  // Hits in the middle of a line are passed over: "To:" is not found inside "Reply-To:". The start
  // of the range counts as the start of a line.
  for (const char* q = p; (q = FindNoCase(q, end, name, m)); q += m)
    if (q == p || q[-1] == '\n' || q[-1] == '\r') return q;
  return nullptr;
}

const char* Mime_FindBodyStart(const char* p, const char* end) {
  if (const char* a = FindNoCase(p, end, "\r\n\r\n", 4)) return a + 4;
  if (const char* a = FindNoCase(p, end, "\n\n", 2)) return a + 2;
  // Without a blank line, the first line is taken as the header and the rest as the body. If there
  // is no CR LF either, the body is empty.
  if (const char* a = FindNoCase(p, end, "\r\n", 2)) return a + 2;
  return end;
}

const char* Mime_FindParameter(const char* p, const char* end, const char* name, const char** valueEnd) {
  const size_t m = strlen(name);
  const char* q = p;
  for (;;) {
    q = FindNoCase(q, end, name, m);
    if (!q) return nullptr;
    if (q > p) {
      const unsigned char c = static_cast<unsigned char>(q[-1]);
      // The name must not be the tail of a longer one: looking for "name=" has to pass over
      // "filename=".
      if (isalnum(c) || c == '-' || c == '_' || c == '*') {
        q += m;
        continue;
      }
    }
    break;
  }
  const char* v = q + m;
  while (v < end && IsSpace(*v)) ++v;
  const char* le = Text_FindLineEnd(v, end, nullptr);
  const char* ve;
  if (v < le && *v == '"') {
    ++v;
    const char* cq = static_cast<const char*>(memchr(v, '"', static_cast<size_t>(le - v)));
    if (cq) {
      ve = cq;
    } else {
      // The closing quote is missing on this line, so the value ends at the next semicolon or,
      // failing that, at the line end.
      ve = static_cast<const char*>(memchr(v, ';', static_cast<size_t>(le - v)));
      if (!ve) ve = le;
    }
  } else {
    // An unquoted value ends at a semicolon, a stray quote or the line end, whichever comes first,
    // and loses its trailing blanks.
    const char* dq = static_cast<const char*>(memchr(v, '"', static_cast<size_t>(le - v)));
    const char* lim = dq ? dq : le;
    ve = static_cast<const char*>(memchr(v, ';', static_cast<size_t>(lim - v)));
    if (!ve) ve = lim;
    while (ve > v && IsSpace(ve[-1])) --ve;
  }
  if (valueEnd) *valueEnd = ve;
  return v;
}

int Mime_DecodeParameterValue(const char** start, const char** end, std::string& scratch) {
  if (!start || !end || !*start || !*end || *end < *start) return VK_ERR_NULL_POINTER;
  // Values that do not begin with "=?" are not encoded words. The 0 tells the caller that start
  // and end are unchanged; on success they point into scratch and are valid as long as it is not
  // modified.
  if (*end - *start < 2 || (*start)[0] != '=' || (*start)[1] != '?') return 0;
  try {
    scratch.assign(*start, *end);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  int utf8 = 0;
  const int st = Mime_DecodeEncodedWords(scratch, &utf8);
  if (st != VK_SUCCESS) return st;
  *start = scratch.data();
  *end = scratch.data() + scratch.size();
  return VK_SUCCESS;
}

// Returns 1 with the delimiter, 2 if there is no usable boundary, or a failure status. The search
// is confined to the header, so the word "boundary=" in a body has no effect.
int Mime_FindBoundary(const char* p, const char* end, std::string& delimiter, const char** next) {
  const char* hdrEnd = Mime_FindBodyStart(p, end);
  const char* at = FindNoCase(p, hdrEnd, "boundary=", 9);
  if (!at) return 2;
  const char* v = at + 9;
  int cr = 0;
  const char* le = Text_FindLineEnd(v, hdrEnd, nullptr);
  cr = le < hdrEnd && *le == '\r';
  const char* ve = le;
  if (v < le && *v == '"') {
    ++v;
    const char* q = static_cast<const char*>(memchr(v, '"', static_cast<size_t>(le - v)));
    if (q) ve = q;
  } else {
    const char* semi = static_cast<const char*>(memchr(v, ';', static_cast<size_t>(le - v)));
    if (semi) ve = semi;
    while (ve > v && IsSpace(ve[-1])) --ve;
  }
  try {
    delimiter.clear();
    // The line end belongs to the delimiter, and its form is copied from the header line:
    // boundary="b1" followed by CR LF gives CR LF "--b1", otherwise LF "--b1". Parts therefore end
    // before the break that precedes the next delimiter.
    if (cr) delimiter += '\r';
    delimiter += "\n--";
    delimiter.append(v, ve);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  if (ve == v) return 2;  // an empty boundary would match every line
  // The walk starts at the line that ends the field holding the parameter,
  // so the delimiter of the first part (after the blank line) is found.
  const char* fe = Text_SkipFoldedLines(at, hdrEnd, nullptr);
  if (next) *next = fe;
  return 1;
}

int Mime_ReadHeaderField(const char* p, const char* end, std::string& value, const char* name, int* utf8) {
  try {
    std::string v;
    // An absent field is a success and leaves both `value` and *utf8 as they were, so callers must
    // initialise them.
    if (!FieldValue(p, end, name, v)) return VK_SUCCESS;
    int u = 0;
    int st = Mime_DecodeEncodedWords(v, &u);
    if (st != VK_SUCCESS) return st;
    if (utf8) *utf8 = u;
    // Trimmed after decoding, so blanks that come out of an encoded word are removed as well.
    value = Trim(v.data(), v.data() + v.size());
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int Mime_LoadMessage(const uint8_t* data, size_t size, PstBlock* block, int32_t* bodyKind,
                     const AttachmentRequest* request) {
  if (!data || !block || !bodyKind) return VK_ERR_INVALID_PARAMETER;
  try {
    EmlParseState s;
    s.start = reinterpret_cast<const char*>(data);
    s.end = s.start + size;
    s.block = block;
    const char* hdrEnd = FindNoCase(s.start, s.end, "\r\n\r\n", 4);
    if (!hdrEnd) hdrEnd = FindNoCase(s.start, s.end, "\n\n", 2);
    // Without a blank line the entire input is searched for fields. Mime_FindBodyStart is not used
    // here because it would then stop after the first line.
    if (!hdrEnd) hdrEnd = s.end;
    const std::pair<const char*, std::string*> fields[] = {
        {"From:", &s.from}, {"To:", &s.to},   {"Subject:", &s.subject},      {"Date:", &s.date},
        {"CC:", &s.cc},     {"BCC:", &s.bcc}, {"Importance:", &s.importance}};
    int st = VK_SUCCESS;
    for (const auto& f : fields)
      if ((st = Mime_ReadHeaderField(s.start, hdrEnd, *f.second, f.first, nullptr)) != VK_SUCCESS) return st;
    // Some sender or recipient is required. This is what turns away arbitrary data, an empty file
    // included, with VK_ERR_FORMAT.
    if (!Present(s.from) && !Present(s.to) && !Present(s.cc) && !Present(s.bcc)) return VK_ERR_FORMAT;

    std::string delimiter;
    const char* from = nullptr;
    st = Mime_FindBoundary(s.start, s.end, delimiter, &from);
    if (st < 0) return st;
    if (st == 2) {
      std::string type;
      const char* headerEnd = Mime_FindBodyStart(s.start, s.end);
      if (FieldValue(s.start, headerEnd, "Content-Type:", type)) {
        const char* tb = type.data();
        const char* te = tb + type.size();
        while (tb < te && IsSpace(*tb)) ++tb;
        // A message without a boundary must be plain text or HTML if it declares a type. One that
        // declares none is accepted.
        if (!StartsNoCase(tb, te, "text/plain") && !StartsNoCase(tb, te, "text/html")) return VK_ERR_FORMAT;
      }
      st = ProcessPart(s, s.start, s.end, request);
    } else {
      st = Mime_ParseParts(s, from, s.end, delimiter, request, 0);
    }
    if (st != VK_SUCCESS) return st;
    // A request for attachments ends here: the counts are stored, while the block's body and
    // *bodyKind are not written.
    if (request) {
      block->inputFormat = kPstFormatMime;
      block->inlineCount = s.inlineCount;
      block->attachmentCount = s.attachmentCount;
      return VK_SUCCESS;
    }
    std::string text;
    text.swap(s.body);
    // An empty body is treated as text so that the header rows are still added; with kBodyNone
    // InsertHeaderBlock would return without adding them.
    if (text.empty()) s.bodyKind = kBodyText;
    st = InsertHeaderBlock(s, text);
    if (st != VK_SUCCESS) return st;
    if (s.bodyKind == kBodyHtml) {
      Html_CleanRtfHtml(text);
      if ((st = Html_InsertCharsetMeta(text)) != VK_SUCCESS) return st;
    }
    block->body.length = 0;
    if ((!text.empty() && block->body.AppendBytes(text.data(), text.size()) != 1) || block->body.AppendByte(0) != 1)
      return VK_ERR_NO_MEMORY;
    block->body.length -= 1;  // the zero follows the body but is not counted
    block->inlineCount = s.inlineCount;
    block->attachmentCount = s.attachmentCount;
    block->inputFormat = kPstFormatMime;
    *bodyKind = s.bodyKind == kBodyNone ? kBodyText : s.bodyKind;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int Mime_LoadFile(const char* fileName, int64_t handle, PstBlock* block, int32_t* bodyKind,
                  const AttachmentRequest* request) {
  VKRHANDLE h = static_cast<VKRHANDLE>(handle);
  // A handle of 0 or -1 means that the file is opened and closed here. Any other handle belongs to
  // the caller and stays open, but its position is moved.
  const bool own = handle == -1 || handle == 0;
  if (own) {
    if (!fileName) return VK_ERR_INVALID_PARAMETER;
    h = V_RedirectedOpenA(fileName, 0, 256);
    if (h == VK_INVALID_RHANDLE || h == 0) return VK_ERR_FILE_NOT_OPENED;
  }
  int st = VK_SUCCESS;
  std::vector<uint8_t> data;
  const int64_t size = V_RedirectedSeek(h, 0, SEEK_END);
  if (size < 0 || V_RedirectedSeek(h, 0, SEEK_SET) != 0) st = VK_ERR_FILE_SEEK;
  else if (size > kMaxMessage) st = VK_ERR_NO_MEMORY;
  if (st == VK_SUCCESS) {
    try {
      // The additional byte keeps data() non-null for an empty file. Mime_LoadMessage then judges
      // the content instead of rejecting the pointer; the size passed on does not include it.
      data.resize(static_cast<size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
      st = VK_ERR_NO_MEMORY;
    }
  }
  if (st == VK_SUCCESS && size > 0 && V_RedirectedReadBig(h, data.data(), size) != size) st = VK_ERR_FILE_READ;
  // Closed before the status is examined, so a failed seek, allocation or read does not leak the
  // handle.
  if (own) V_RedirectedClose(h);
  if (st != VK_SUCCESS) return st;
  return Mime_LoadMessage(data.data(), static_cast<size_t>(size), block, bodyKind, request);
}

}  // namespace pstmsg

int PropertyList::AddMimeParameter(const char* start, const char* end, const char* name, size_t nameLength) {
  if (!start || !end || end < start || !name || nameLength == 0) return VK_ERR_NULL_POINTER;
  try {
    std::string value;
    const int found = pstmsg::Parameter(start, end, name, nameLength, value);
    // An absent parameter is a success that adds nothing; just a negative result is passed on as a
    // failure.
    if (found <= 0) return found == 0 ? VK_SUCCESS : found;
    const std::string key(name, nameLength);
    return Add(key.c_str(), value.data(), static_cast<int64_t>(value.size()));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
