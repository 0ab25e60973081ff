// RTF bodies: compressed-RTF properties, HTML out of \fromhtml RTF
// ([MS-OXRTFEX]), font tables, RTF text and header lines, BMP pictures.
#include "PstRtf.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "PstMessage.h"
#include "vkstatus.h"

namespace pstmsg {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t Le32s(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }

bool At(const char* p, const char* end, const char* lit) {
  const size_t m = strlen(lit);
  return static_cast<size_t>(end - p) >= m && memcmp(p, lit, m) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at p (at most 9, the rest skipped); p moves past them.
int64_t ReadNumber(const char*& p, const char* end, bool* any = nullptr) {
  int64_t v = 0;
  int n = 0;
  const char* s = p;
  while (p < end && IsDigit(*p)) {
    if (n++ < 9) v = v * 10 + (*p - '0');
    ++p;
  }
  if (any) *any = p > s;
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* Find(const char* p, const char* end, const char* lit) {
  const size_t m = strlen(lit);
  for (; p && static_cast<size_t>(end - p) >= m; ++p) {
    p = static_cast<const char*>(memchr(p, lit[0], static_cast<size_t>(end - p)));
    if (!p || static_cast<size_t>(end - p) < m) return nullptr;
    if (memcmp(p, lit, m) == 0) return p;
  }
  return nullptr;
}

struct CharsetRow {
  int charset;
  uint32_t codePage;
};
const CharsetRow kCharsets[35] = {
    {0, 1252},    {1, 0},       {2, 42},      {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},
    {81, 10002},  {82, 1361},   {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},
    {88, 10029},  {89, 10007},  {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},
    {161, 1253},  {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {179, 1256},  {180, 1256},
    {181, 1255},  {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},   {255, 850}};

// UTF-8 to code points; a bad byte gives U+FFFD.
void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
  out.clear();
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = p[i];
    size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    uint32_t v = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    bool ok = more != 9 && i + more < n + (more ? 0 : 1);
    for (size_t k = 1; ok && k <= more; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) ok = false;
      else v = v << 6 | (p[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(v);
    i += more + 1;
  }
}

// The state of the HTML extraction.
struct Extractor {
  RtfFontTable fonts;
  std::vector<int64_t> stack;
  int64_t current = -1;
  int64_t langCodePage = -1;
  int64_t lastMhtml = -1;
  std::string out;

  int64_t FontCodePage(int64_t number) const {
    const RtfFontEntry* e = fonts.FindById(static_cast<int32_t>(number));
    if (!e) return -2;
    return e->codePage ? e->codePage : fonts.ansiCodePage;
  }
  void Open() {
    if (stack.size() < (1u << 20)) stack.push_back(current);
  }
  void Close() {
    if (stack.empty()) return;
    current = stack.back();
    stack.pop_back();
  }
  void Lang(int64_t n) { langCodePage = n == 1041 ? 932 : n == 1049 ? 1251 : n == 1033 ? 1252 : n; }
  void Font(int64_t n) {
    const int64_t cp = FontCodePage(n);
    if (cp != -2) current = cp;
  }
  // The escaped bytes in the code page in force, as characters.
  void WriteBytes(const std::string& bytes) {
    uint32_t cp = fonts.ansiCodePage;
    if (current > 1) cp = static_cast<uint32_t>(current);
    else if (langCodePage >= 2) cp = static_cast<uint32_t>(langCodePage);
    std::string u;
    if (CodePage_ToUtf8(cp, bytes, u) != VK_SUCCESS || u.empty()) {
      out += bytes;
      return;
    }
    std::vector<uint32_t> cps;
    DecodeUtf8(u, cps);
    char buf[16];
    for (uint32_t c : cps) {
      if (c > 127) {
        snprintf(buf, sizeof buf, "&#x%X;", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
};

}  // namespace

uint32_t RtfCharset_CodePage(int charset) {
  for (const CharsetRow& r : kCharsets)
    if (r.charset == charset) return r.codePage;
  return 0;
}

const RtfFontEntry* RtfFontTable::FindById(int32_t number) const {
  for (const RtfFontEntry& e : entries)
    if (e.number == number) return &e;
  return nullptr;
}

bool RtfFontTable::FindByName(const char* name, int32_t* number) const {
  for (const RtfFontEntry& e : entries)
    if (name && strcasecmp(e.name.c_str(), name) == 0) {
      if (number) *number = e.number;
      return true;
    }
  if (number) *number = -1;
  return false;
}

int RtfFontTable::ParseGroup(const char*& p, const char* end) {
  int depth = 0;
  RtfFontEntry entry;
  try {
    while (p < end) {
      const char c = *p;
      if (c == '{') {
        if (depth == 0) entry = RtfFontEntry();
        ++depth;
        ++p;
      } else if (c == '}') {
        ++p;
        if (depth == 0) return VK_SUCCESS;
        if (--depth == 0) entries.push_back(entry);
      } else if (c == '\\') {
        if (end - p <= 2) return VK_ERR_FORMAT;
        const char* q = p + 1;
        if (*q == 'f' && IsDigit(q[1])) {
          ++q;
          entry.number = static_cast<int32_t>(ReadNumber(q, end));
          if (q < end && *q == ' ') ++q;
          p = q;
        } else if (At(q, end, "fcharset")) {
          q += 8;
          const int cs = static_cast<int>(ReadNumber(q, end));
          entry.charset = 0;
          entry.codePage = cs == 0 ? 1252 : RtfCharset_CodePage(cs);
          if (q < end && *q == ' ') ++q;
          p = q;
        } else {
          // Other words, and "\*" or "\'xx", up to a space, backslash or brace.
          ++q;
          while (q < end && *q != ' ' && *q != '\\' && *q != '{' && *q != '}') ++q;
          if (q < end && *q == ' ') ++q;
          p = q;
        }
      } else if (depth >= 1 && (c == ' ' || c == '\r' || c == '\n' || c == ';')) {
        ++p;
      } else if (depth >= 1) {
        const char* q = p;
        if (c == '"') {
          ++q;
          const char* e = static_cast<const char*>(memchr(q, '"', static_cast<size_t>(end - q)));
          if (!e) e = end;
          if (depth == 1) entry.name.assign(q, e);
          p = e < end ? e + 1 : end;
        } else {
          while (q < end && *q != ';' && *q != '{' && *q != '}' && *q != '\\') ++q;
          if (depth == 1) entry.name.assign(p, q);
          p = q;
        }
      } else {
        ++p;
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;  // the group never closed: what was read stays
}

int RtfFontTable::Scan(const char* rtf, size_t length) {
  if (!rtf) return VK_ERR_FORMAT;
  const char* end = rtf + length;
  if (const char* a = Find(rtf, end, "\\ansicpg")) {
    const char* q = a + 8;
    ansiCodePage = static_cast<uint32_t>(ReadNumber(q, end));
  }
  if (const char* d = Find(rtf, end, "\\deff")) {
    const char* q = d + 5;
    defaultFont = static_cast<int32_t>(ReadNumber(q, end));
  }
  const char* ft = Find(rtf, end, "\\fonttbl");
  try {
    if (ft) {
      start = static_cast<size_t>(ft - rtf);
      const char* p = ft + 8;
      const int st = ParseGroup(p, end);
      if (st != VK_SUCCESS) return st;
      this->end = static_cast<size_t>(p - rtf);
      text.assign(ft, p);
      nextFree = entries.empty() ? 0 : entries.back().number + 1;
      // A number below one already taken would name two fonts.
      for (const RtfFontEntry& e : entries)
        if (e.number >= nextFree) nextFree = e.number + 1;
      scanned = true;
      return VK_SUCCESS;
    }
    const char* from = Find(rtf, end, "\\from");
    const bool rtfStart = length >= 5 && memcmp(rtf, "{\\rtf", 5) == 0;
    if (!from && !rtfStart) return VK_ERR_FORMAT;
    // A new table goes where the header's control words end (readers take
    // \deff only before the table): before the first group or paragraph.
    const char* at = from;
    if (rtfStart) {
      const char* group = static_cast<const char*>(memchr(rtf + 1, '{', length - 1));
      const char* pard = Find(rtf, end, "\\pard");
      at = group && (!pard || group < pard) ? group : pard;
      if (!at) at = from ? from : end;
    }
    start = this->end = static_cast<size_t>(at - rtf);
    nextFree = 0;
    text.clear();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int RtfFontTable::AddFont(const char* name, const char* family, uint32_t codePage, int32_t charset,
                          int32_t* number) {
  try {
    if (nextFree < 0) nextFree = 0;
    RtfFontEntry e;
    e.number = nextFree;
    e.codePage = codePage;
    e.charset = charset;
    e.name = name ? name : "";
    entries.push_back(e);
    modified = true;
    // Added to a body without a table, the text is a whole group.
    if (text.empty()) text = "{\\fonttbl}";
    char buf[200];
    snprintf(buf, sizeof buf, "{\\f%d\\f%s\\fcharset%d %s;}", e.number, family && *family ? family : "nil", charset,
             e.name.c_str());
    text.insert(text.size() - 1, buf);
    if (number) *number = nextFree;
    ++nextFree;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int RtfFontTable::FontForCodePage(uint32_t codePage, int32_t* number) {
  for (const RtfFontEntry& e : entries)
    if (e.codePage == codePage || (e.codePage == 0 && codePage == ansiCodePage)) {
      if (number) *number = e.number;
      return VK_SUCCESS;
    }
  if (codePage == 1252) return AddFont("Arial", "swiss", 1252, 0, number);
  for (int r = 1; r < 35; ++r) {
    if (kCharsets[r].codePage != codePage) continue;
    const int cs = kCharsets[r].charset;
    if (cs == 0 || cs == 178 || cs == 204 || cs == 238) return AddFont("Arial", "swiss", codePage, cs, number);
    if (cs == 2) return AddFont("Symbol", "nil", codePage, cs, number);
    if (cs == 128) return AddFont("MS Gothic", "swiss", codePage, cs, number);
    return AddFont("Batang", "swiss", codePage, cs, number);
  }
  return VK_ERR_INVALID_PARAMETER;
}

int RtfFontTable::DefaultFont(int32_t* number) {
  if (defaultFont == -1) {
    int32_t n = -1;
    const int st = FontForCodePage(ansiCodePage, &n);
    if (st != VK_SUCCESS) return st;
    defaultFont = n;
  }
  if (number) *number = defaultFont;
  return VK_SUCCESS;
}

int RtfTextWriter::AppendText(const char* text, size_t length) {
  if (!text || length == 0) return VK_SUCCESS;
  try {
    char buf[32];
    size_t i = 0;
    auto special = [&](unsigned char c) {
      snprintf(buf, sizeof buf, "\\'%02x", c);
      out += buf;
    };
    for (; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) break;
      if (c == '{' || c == '}' || c == '\\' || c < 0x20) special(c);
      else out += static_cast<char>(c);
    }
    if (i == length) return VK_SUCCESS;
    int32_t deflt = 0, arial = -1;
    int st = fonts.DefaultFont(&deflt);
    if (st != VK_SUCCESS) deflt = 0;
    if (!fonts.FindByName("Arial", &arial) && (st = fonts.AddFont("Arial", "", 0, 0, &arial)) != VK_SUCCESS)
      return st;
    std::vector<uint32_t> cps;
    DecodeUtf8(std::string(text + i, length - i), cps);
    int32_t font = deflt;
    for (uint32_t cp : cps) {
      if (cp < 0x80) {
        if (font != deflt) {
          snprintf(buf, sizeof buf, "\\f%d ", deflt);
          out += buf;
          font = deflt;
        }
        if (cp == '{' || cp == '}' || cp == '\\' || cp < 0x20) special(static_cast<unsigned char>(cp));
        else out += static_cast<char>(cp);
        continue;
      }
      if (font != arial) {
        snprintf(buf, sizeof buf, "\\f%d ", arial);
        out += buf;
        font = arial;
      }
      uint16_t units[2];
      int n = 1;
      if (cp >= 0x10000) {
        units[0] = static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        n = 2;
      } else {
        units[0] = static_cast<uint16_t>(cp);
      }
      for (int k = 0; k < n; ++k) {
        snprintf(buf, sizeof buf, "\\u%d ?", static_cast<int16_t>(units[k]));
        out += buf;
      }
    }
    if (font != deflt) {
      snprintf(buf, sizeof buf, "\\f%d ", deflt);
      out += buf;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int RtfTextWriter::AddHeaderLine(const std::string& value, int label, const std::string* address,
                                 uint16_t language) {
  size_t n = value.size();
  if (n && value[n - 1] == 0) --n;
  if (n == 0) return VK_SUCCESS;
  try {
    out += "\r{\\rtlch\\fcs1 \\ab\\af37 \\ltrch\\fcs0 \\b\\cf0\\insrsid5716485 ";
    const char* name = HeaderRowLabel(label, language);
    int st = AppendText(name, strlen(name));
    if (st != VK_SUCCESS) return st;
    out += "\\tab }{\\rtlch\\fcs1 \\af37 \\ltrch\\fcs0 \\cf0 ";
    if ((st = AppendText(value.data(), n)) != VK_SUCCESS) return st;
    if (label == 0 && address && !address->empty() && (*address)[0]) {
      out += " <";
      size_t an = address->size();
      if ((*address)[an - 1] == 0) --an;
      if ((st = AppendText(address->data(), an)) != VK_SUCCESS) return st;
      out += ">";
    }
    out += "\\insrsid5716485 \\par }\r\n";
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int Body_InsertRtfHeaderRows(std::string& body, const std::string& rows, const RtfFontTable* fonts) {
  if (rows.empty()) return VK_SUCCESS;
  static const char kPara[] =
      "\\pard \\ltrpar\\ql \\li0\\ri0\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0"
      "\\itap0 {\\rtlch\\fcs1 \\af1 \\ltrch\\fcs0 \\insrsid5716485 \\par }";
  static_assert(sizeof kPara - 1 == 151, "closing paragraph");
  if (body.empty() || (body.size() == 1 && body[0] == 0)) return VK_ERR_INDEX_RANGE;
  const size_t pard = body.find("\\pard");
  if (pard == std::string::npos) return VK_SUCCESS;
  try {
    std::string out;
    out.reserve(body.size() + rows.size() + sizeof kPara + (fonts ? fonts->text.size() : 0));
    if (fonts && fonts->modified && fonts->start <= fonts->end && fonts->end <= pard) {
      out.append(body, 0, fonts->start);
      out += fonts->text;
      out.append(body, fonts->end, pard - fonts->end);
    } else {
      out.append(body, 0, pard);
    }
    out += rows;
    out += kPara;
    out.append(body, pard, std::string::npos);
    body.swap(out);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int Body_InsertRtfHeaderBlock(std::string& body, const RtfHeaderValues& v, uint16_t language) {
  RtfTextWriter w;
  if (w.fonts.Scan(body.data(), body.size()) != VK_SUCCESS) return VK_SUCCESS;  // no place for a table
  const std::pair<int, const std::string*> rows[] = {{0, v.sender},  {4, v.date},
                                                     {1, v.to},      {3, v.cc},
                                                     {2, v.bcc},     {5, v.subject},
                                                     {kAttachmentsRow, v.attachments}, {6, v.importance}};
  for (const auto& r : rows) {
    if (!r.second) continue;
    const int st = w.AddHeaderLine(*r.second, r.first, r.first == 0 ? v.address : nullptr, language);
    if (st != VK_SUCCESS) return st;
  }
  return Body_InsertRtfHeaderRows(body, w.out, &w.fonts);
}

int Rtf_ExtractHtml(const std::string& rtf, std::string& html) {
  try {
    Extractor x;
    const char* p = rtf.data();
    const char* end = p + rtf.size();
    x.out.reserve(rtf.size() + 2048);
    // Pre-scan up to the first group of an HTML tag.
    const char* first = Find(p, end, "{\\*\\htmltag");
    const char* stop = first ? first : end;
    int64_t curFont = -1;
    while (p < stop) {
      const char* bs = static_cast<const char*>(memchr(p, '\\', static_cast<size_t>(stop - p)));
      if (!bs) break;
      p = bs;
      if (At(p, stop, "\\ansicpg")) {
        p += 8;
        x.fonts.ansiCodePage = static_cast<uint32_t>(ReadNumber(p, stop));
      } else if (At(p, stop, "\\deff")) {
        p += 5;
        x.fonts.defaultFont = static_cast<int32_t>(ReadNumber(p, stop));
      } else if (At(p, stop, "\\fonttbl")) {
        p += 8;
        const int st = x.fonts.ParseGroup(p, end);
        if (st != VK_SUCCESS) return st;
      } else if (p + 1 < stop && p[1] == 'f' && p + 2 < stop && IsDigit(p[2])) {
        p += 2;
        curFont = ReadNumber(p, stop);
      } else {
        p += p + 1 < stop ? 2 : 1;
      }
    }
    if (p < stop) p = stop;
    const int64_t cp = x.FontCodePage(curFont >= 0 ? curFont : x.fonts.defaultFont);
    x.current = cp == -2 ? -1 : cp;
    x.Open();
    std::string bytes;
    while (p < end) {
      const char c = *p;
      if (c == '{') {
        x.Open();
        ++p;
        continue;
      }
      if (c == '}') {
        x.Close();
        ++p;
        continue;
      }
      if (c == '\r' || c == '\n') {
        if (p + 1 < end && (p[1] == '\r' || p[1] == '\n') && p[1] != c) {
          p += 2;
        } else {
          x.out += c;
          ++p;
        }
        continue;
      }
      if (c != '\\') {
        const char* q = p;
        while (q < end && *q != '\\' && *q != '{' && *q != '}' && *q != '\r' && *q != '\n') ++q;
        x.out.append(p, q);
        p = q;
        continue;
      }
      // Control words, by prefix in this order.
      auto dropSpace = [&]() {
        if (p < end && *p == ' ') ++p;
      };
      if (At(p, end, "\\*\\htmltag")) {
        p += 10;
        bool any = false;
        const int64_t n = ReadNumber(p, end, &any);
        dropSpace();
        if (any && n == x.lastMhtml) {
          const char* close = static_cast<const char*>(memchr(p, '}', static_cast<size_t>(end - p)));
          p = close ? close + 1 : end;
          x.Close();
        }
        x.lastMhtml = -1;
      } else if (At(p, end, "\\*\\mhtmltag")) {
        p += 11;
        bool any = false;
        const int64_t n = ReadNumber(p, end, &any);
        x.lastMhtml = any ? n : -1;
        dropSpace();
      } else if (At(p, end, "\\intbl") || At(p, end, "\\qc")) {
        p += p[1] == 'i' ? 6 : 3;
        x.out += ' ';
      } else if (At(p, end, "\\pard")) {
        p += 5;
        x.out += "&nbsp;";
      } else if (At(p, end, "\\par")) {
        p += 4;
        x.out += "\r\n";
        dropSpace();
      } else if (At(p, end, "\\tab")) {
        p += 4;
        x.out += "   ";
        dropSpace();
      } else if (At(p, end, "\\cbpat2")) {
        p += 7;
        x.out += "      ";
        dropSpace();
      } else if (At(p, end, "\\ltrch")) {
        p += 6;
        x.out += "     ";
        dropSpace();
      } else if (At(p, end, "\\rtlch")) {
        p += 6;
        dropSpace();
      } else if (At(p, end, "\\plain")) {
        p += 6;
      } else if (At(p, end, "\\li") || At(p, end, "\\sb")) {
        p += 3;
        ReadNumber(p, end);
        dropSpace();
      } else if (At(p, end, "\\qr")) {
        p += 3;
        ReadNumber(p, end);
      } else if (At(p, end, "\\fi-")) {
        p += 4;
        ReadNumber(p, end);
      } else if (p + 2 < end && p[1] == 'f' && IsDigit(p[2])) {
        p += 2;
        x.Font(ReadNumber(p, end));
        dropSpace();
      } else if (p + 3 < end && p[1] == '\'' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
        bytes.clear();
        while (p + 3 < end && p[0] == '\\' && p[1] == '\'' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
          bytes += static_cast<char>(HexDigit(p[2]) * 16 + HexDigit(p[3]));
          p += 4;
        }
        x.WriteBytes(bytes);
      } else if (At(p, end, "\\pntext")) {
        const char* close = static_cast<const char*>(memchr(p, '}', static_cast<size_t>(end - p)));
        p = close ? close : end;
      } else if (At(p, end, "\\htmlrtf0")) {
        p += 9;
        dropSpace();
      } else if (At(p, end, "\\htmlrtf")) {
        p += 8;
        if (p < end && *p == '1') ++p;
        // Skipped up to \htmlrtf0; groups and fonts still count.
        while (p < end) {
          if (At(p, end, "\\htmlrtf0")) {
            p += 9;
            dropSpace();
            break;
          }
          if (*p == '{') {
            x.Open();
            ++p;
          } else if (*p == '}') {
            x.Close();
            ++p;
          } else if (At(p, end, "\\lang") && p + 5 < end && IsDigit(p[5])) {
            p += 5;
            x.Lang(ReadNumber(p, end));
          } else if (p + 2 < end && p[1] == 'f' && IsDigit(p[2]) && *p == '\\') {
            p += 2;
            x.Font(ReadNumber(p, end));
          } else if (*p == '\\' && p + 1 < end) {
            p += 2;  // "\{", "\}" and "\\" are no group
          } else {
            ++p;
          }
        }
      } else if (At(p, end, "\\{") || At(p, end, "\\}") || At(p, end, "\\\\")) {
        x.out += p[1];
        p += 2;
      } else if (At(p, end, "\\ansicpg")) {
        p += 8;
        x.fonts.ansiCodePage = static_cast<uint32_t>(ReadNumber(p, end));
        dropSpace();
      } else if (At(p, end, "\\lang")) {
        p += 5;
        x.Lang(ReadNumber(p, end));
        dropSpace();
      } else if (At(p, end, "\\deff")) {
        p += 5;
        ReadNumber(p, end);
        dropSpace();
      } else if (At(p, end, "\\fonttbl")) {
        p += 8;
        const int st = x.fonts.ParseGroup(p, end);
        if (st != VK_SUCCESS) return st;
        x.Close();  // the parse took the group's closing brace
      } else if (p + 2 < end && p[1] == 'u' && (IsDigit(p[2]) || (p[2] == '-' && p + 3 < end && IsDigit(p[3])))) {
        p += 2;
        const bool neg = *p == '-';
        if (neg) ++p;
        int64_t n = ReadNumber(p, end);
        if (neg) n = 65536 - n;
        if (n < 0 || n > 0x10FFFF) n = 0xFFFD;
        char buf[24];
        snprintf(buf, sizeof buf, "&#%d;", static_cast<int>(n));
        x.out += buf;
        dropSpace();
        // The replacement character: one byte, or one "\'xx".
        if (p + 3 < end && p[0] == '\\' && p[1] == '\'' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) p += 4;
        else if (p < end && *p != '\\' && *p != '{' && *p != '}') ++p;
      } else {
        x.out += '\\';
        ++p;
      }
    }
    html.swap(x.out);
    // Conditional comments: "<![if !supportLists]>" becomes "<![if !V]>".
    for (size_t at = html.find("<![if"); at != std::string::npos; at = html.find("<![if", at + 1)) {
      const size_t close = html.find(']', at);
      if (close == std::string::npos) break;
      if (close < at + 8) continue;
      html[at + 6] = '!';
      html[at + 7] = 'V';
      html.erase(at + 8, close - (at + 8));
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

void Html_CleanRtfHtml(std::string& html) {
  static const char kDiv[] = "<div>&nbsp;value=\"/";
  static_assert(sizeof kDiv - 1 == 19, "div text");
  for (size_t at = html.find(kDiv); at != std::string::npos; at = html.find(kDiv, at + 1)) {
    const size_t close = html.find("\">", at + 19);
    if (close == std::string::npos) break;
    memset(&html[at], ' ', close + 2 - at);
  }
  for (size_t at = html.find("&#"); at != std::string::npos; at = html.find("&#", at + 1)) {
    size_t semi = std::string::npos;
    for (size_t k = at + 2; k < html.size() && k <= at + 4; ++k)
      if (html[k] == ';') {
        semi = k;
        break;
      }
    if (semi == std::string::npos || semi < at + 3) continue;
    bool digits = true;
    for (size_t k = at + 2; k < semi; ++k) digits &= IsDigit(html[k]);
    if (!digits) continue;
    const char d = html[at + 2];
    const char n = semi > at + 3 ? html[at + 3] : 0;
    if (d == '2' || (d == '1' && n != '0' && n != '3') || (d == '3' && (n == '0' || n == '1')))
      memset(&html[at], ' ', semi + 1 - at);
  }
}

int RtfBody_Load(const uint8_t* property, size_t size, std::string& body, int32_t* kind) {
  if (!property || size < 16) return VK_ERR_FORMAT;
  const uint32_t compSize = Le32(property), rawSize = Le32(property + 4), type = Le32(property + 8);
  if (static_cast<uint64_t>(compSize) + 4 != size) return VK_ERR_FORMAT;
  std::string rtf;
  try {
    if (type == 0x414C454D) {  // "MELA": stored as it is, unchecked
      const size_t n = rawSize < size - 16 ? rawSize : size - 16;
      rtf.assign(reinterpret_cast<const char*>(property + 16), n);
    } else if (type == 0x75465A4C) {  // "LZFu"
      const int st = CompressedRtf_Decode(property, size, rtf);
      if (st != VK_SUCCESS) return st;
    } else {
      return VK_ERR_FORMAT;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  if (kind) *kind = 1;
  const size_t from = rtf.find("\\from");
  if (from != std::string::npos && rtf.compare(from + 5, 4, "html") == 0) {
    std::string html;
    if (Rtf_ExtractHtml(rtf, html) == VK_SUCCESS) {
      body.swap(html);
      if (kind) *kind = 0;
      return VK_SUCCESS;
    }
  }
  body.swap(rtf);
  return VK_SUCCESS;
}

int RtfPictInserter::InsertBitmap(const uint8_t* b, size_t size, int enabled) {
  if (!enabled || !body || offset < 0 || static_cast<uint64_t>(offset) >= body->size() || !b || size <= 53)
    return 2;
  if (b[0] != 'B' || b[1] != 'M' || Le32(b + 14) < 40) return 2;
  const int32_t width = Le32s(b + 18), height = Le32s(b + 22);
  if (width <= 0 || height == 0 || height == INT32_MIN) return 2;
  auto dpi = [](int32_t ppm) {
    const double d = ppm > 0 ? ppm * 0.0254 : 0;
    return d < 1 ? 96.0 : d;
  };
  const double dx = dpi(Le32s(b + 38)), dy = dpi(Le32s(b + 42));
  const int32_t h = height < 0 ? -height : height;
  auto twips = [](int32_t px, double d) {
    const double t = px * 1440.0 / d;
    return t < 1 ? 1 : t > 2e9 ? 2000000000 : static_cast<int32_t>(t);
  };
  try {
    char head[160];
    snprintf(head, sizeof head, "{\\pict\\dibitmap0\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d ", width, h,
             twips(width, dx), twips(h, dy));
    std::string pict(head);
    static const char kHex[] = "0123456789ABCDEF";
    const size_t n = size - 14;
    pict.reserve(pict.size() + n * 2 + n / 64 * 2 + 2);
    for (size_t i = 0; i < n; ++i) {
      pict += kHex[b[14 + i] >> 4];
      pict += kHex[b[14 + i] & 15];
      if ((i + 1) % 64 == 0 && i + 1 < n) pict += "\r\n";
    }
    pict += '}';
    size_t at = static_cast<size_t>(offset);
    if (body->compare(at, 10, "\\objattph ") == 0) {
      size_t cut = 10;
      if (at + 10 < body->size() && (*body)[at + 10] == ' ') cut = 11;
      body->erase(at, cut);
    }
    body->insert(at, pict);
    offset = static_cast<int64_t>(at + pict.size());
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

}  // namespace pstmsg
