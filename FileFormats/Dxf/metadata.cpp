// Drawing properties: the dates of the HEADER, and title, subject, author,
// keywords, revision number and last author from the DWGPROPS XRECORD
// (AC1015) or the HEADER variables after $DWGCODEPAGE (AC1018 and later).
#include <fcntl.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "dxf.h"

namespace vfdxf {

namespace {

constexpr int kFieldMax = 127;

// Cuts the value to 127 bytes and adds a zero, so each field needs room for 128. The cut moves
// back off UTF-8 continuation bytes: in a 130-byte value with a two-byte character at offsets 126
// and 127, 126 bytes are kept.
void Store(char* field, const std::string& value) {
  size_t n = value.size() < (size_t)kFieldMax ? value.size() : (size_t)kFieldMax;
  while (n > 0 && n < value.size() && ((unsigned char)value[n] & 0xC0) == 0x80) n--;  // whole characters
  std::memcpy(field, value.data(), n);
  field[n] = 0;
}

// Three bytes are enough because the caller passes four hex digits at most, up to 0xFFFF: 0xE9
// becomes C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    out->push_back((char)(0xE0 | (cp >> 12)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass over the groups of the file. Each new Scan rewinds the shared handle, so two of them
// must not be read in turn; the handle itself stays open for the next pass.
struct Scan {
  DxfLineReader lr;
  DxfGroup g;
  explicit Scan(VKRHANDLE f) {
    V_RedirectedSeek(f, 0, VK_SEEK_SET);
    OpenLineReader(&lr, f);
  }
  ~Scan() { CloseLineReader(&lr); }
  int Next() {
    int st;
    do {
      st = ReadGroup(&lr, &g);
    } while (st == kOk && g.code == 999);
    // An empty code 0 group counts as the end only when buffer and file are both used up.
    // VK_ERR_FORMAT therefore also means end of data, and the AC1015 search below relies on that.
    if (st == kOk && g.code == 0 && g.rawText[0] == 0 && lr.bufferLeft == 0 && lr.fileLeft <= 0)
      return VK_ERR_FORMAT;  // the end of the data
    return st;
  }
  int ExpectHeader() {
    int st = Next();
    if (st != kOk) return st;
    if (g.code != 0 || !SameText(g.rawText, "SECTION")) return VK_ERR_FORMAT;
    st = Next();
    if (st != kOk) return st;
    return g.code == 2 && !SameText(g.rawText, "HEADER") ? VK_ERR_FORMAT : kOk;
  }
};

}  // namespace

std::string DecodeUnicodeEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
        text[i + 2] == '+') {
      uint32_t cp = 0;
      int digits = 0;
      while (digits < 4 && i + 3 + digits < text.size() && Hex(text[i + 3 + digits]) >= 0)
        cp = cp * 16 + (uint32_t)Hex(text[i + 3 + digits++]);
      // With fewer than four digits the backslash is copied as plain text and the rest follows it.
      // A fifth digit is text as well: 00E91 gives the character E9 and then a 1.
      if (digits == 4) {
        AppendUtf8(&out, cp);
        // Seven characters are used up: six here and one by the step of the loop.
        i += 6;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string FormatJulianDate(double julian) {
  // The test has to come before the cast, since converting NaN or a number too large for long is
  // undefined. The empty string leaves the date field empty.
  if (!std::isfinite(julian) || julian < 0 || julian > 1e8) return std::string();
  const long J = (long)julian;
  const double f = julian - (double)J;
  // Integer steps from day number to calendar date. For 2451545.5, a is 2452959, e 9811839, g 306
  // and h 1532, which gives day 1, month 1, year 2000; the fraction adds 43200 seconds, so the
  // moment is noon UTC.
  const long a = J + 1401 + (((4 * J + 274277) / 146097) * 3) / 4 - 38;
  const long e = 4 * a + 3, g = (e % 1461) / 4, h = 5 * g + 2;
  const int day = (int)((h % 153) / 5 + 1), month = (int)((h / 153 + 2) % 12 + 1);
  const long year = e / 1461 - 4716 + (14 - month) / 12;
  // The small addition makes up for a fraction that falls just below a whole second, and the cap
  // at 86399 keeps the time within the same day.
  long seconds = f > 0 ? (long)std::floor(f * 86400 + 1e-6) : 0;
  if (seconds > 86399) seconds = 86399;
  struct tm utc = {};
  utc.tm_year = (int)(year - 1900);
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = (int)(seconds / 3600);
  utc.tm_min = (int)(seconds / 60 % 60);
  utc.tm_sec = (int)(seconds % 60);
  // The moment alone decides the local date: the zone's rules at that date.
  const time_t moment = timegm(&utc);
  struct tm local = {};
  if (!localtime_r(&moment, &local)) return std::string();
  char buf[kFieldMax + 1];
  if (std::strftime(buf, sizeof buf, "%m/%d/%Y", &local) == 0) return std::string();
  return buf;
}

int GetDXFMetadata(VKRHANDLE file, DxfMetadata* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  // Cleared before the handle is checked, so that a failed call leaves no stale text in the
  // record.
  std::memset(record, 0, sizeof(*record));
  record->structSize = sizeof(DxfMetadata);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  std::string version, codePage;
  try {
    // The HEADER: version, code page and dates.
    {
      Scan s(file);
      int st = s.ExpectHeader();
      if (st != kOk) return st;
      for (;;) {
        st = s.Next();
        if (st != kOk) return st;
        if (s.g.code == 0) break;
        if (s.g.code != 9) continue;
        const std::string name = s.g.rawText;
        st = s.Next();
        if (st != kOk) return st;
        if (SameText(name.c_str(), "$ACADVER")) version = s.g.rawText;
        else if (SameText(name.c_str(), "$DWGCODEPAGE")) codePage = s.g.rawText;
        else if (SameText(name.c_str(), "$TDCREATE") || SameText(name.c_str(), "$TDUCREATE"))
          Store(record->createDate, FormatJulianDate(std::atof(s.g.rawText)));
        else if (SameText(name.c_str(), "$TDUPDATE") || SameText(name.c_str(), "$TDUUPDATE"))
          Store(record->modifiedDate, FormatJulianDate(std::atof(s.g.rawText)));
        if (s.g.code == 0) break;
      }
      if (version.empty()) return VK_ERR_FORMAT;
    }
    const bool unicode = version.size() == 6 && strncasecmp(version.c_str(), "AC10", 4) == 0 && version >= "AC1021";
    auto text = [&](const char* raw, bool decode) {
      // The conversion depends on version and code page, which is why the first pass has to finish
      // before any property text is stored.
      const std::string utf8 = PropertyToUtf8(version, codePage, raw);
      return decode ? DecodeUnicodeEscapes(utf8) : utf8;
    };
    Scan s(file);
    if (SameText(version.c_str(), "AC1015")) {
      // The DWGPROPS XRECORD of the OBJECTS section.
      bool inObjects = false, found = false;
      while (!found) {
        int st = s.Next();
        // Running out of groups is no failure here: the dates from the first pass are already
        // stored and the properties just stay empty.
        if (st == VK_ERR_FORMAT) return kOk;
        if (st != kOk) return st;
        if (s.g.code == 0 && SameText(s.g.rawText, "EOF")) return kOk;
        if (s.g.code == 0 && SameText(s.g.rawText, "SECTION")) {
          if ((st = s.Next()) != kOk) return st == VK_ERR_FORMAT ? kOk : st;
          inObjects = s.g.code == 2 && SameText(s.g.rawText, "OBJECTS");
          continue;
        }
        if (inObjects && s.g.code == 0 && SameText(s.g.rawText, "ENDSEC")) return kOk;
        // The cookie counts only inside OBJECTS. The groups after it, up to the next code 0, are
        // the properties.
        if (inObjects && s.g.code == 1 && SameText(s.g.rawText, "DWGPROPS COOKIE")) found = true;
      }
      for (;;) {
        int st = s.Next();
        if (st == VK_ERR_FORMAT) return kOk;
        if (st != kOk) return st;
        if (s.g.code == 0) return kOk;
        char* field = nullptr;
        switch (s.g.code) {
          case 2: field = record->title; break;
          case 3: field = record->subject; break;
          case 4: field = record->author; break;
          case 7: field = record->keywords; break;
          case 8: field = record->lastSavedBy; break;
          case 9: field = record->revisionNumber; break;
          default: break;
        }
        if (field) Store(field, text(s.g.rawText, true));
      }
    }
    if (version.size() != 6 || strncasecmp(version.c_str(), "AC10", 4) != 0 || version < "AC1018") return kOk;
    // The HEADER variables after $DWGCODEPAGE.
    s.ExpectHeader();
    bool after = false;
    for (;;) {
      int st = s.Next();
      if (st != kOk) return st;
      if (s.g.code == 0) return kOk;
      if (s.g.code != 9) continue;
      const std::string name = s.g.rawText;
      st = s.Next();
      if (st != kOk) return st;
      if (SameText(name.c_str(), "$DWGCODEPAGE")) {
        after = true;
        continue;
      }
      if (!after) continue;
      // The last two go through escape decoding in every version handled here, the other four only
      // before AC1021.
      struct {
        const char* name;
        char* field;
        bool decode;
      } const vars[] = {{"$TITLE", record->title, !unicode},       {"$SUBJECT", record->subject, !unicode},
                        {"$AUTHOR", record->author, !unicode},     {"$KEYWORDS", record->keywords, !unicode},
                        {"$LASTSAVEDBY", record->lastSavedBy, true}, {"$REVISIONNUMBER", record->revisionNumber, true}};
      for (const auto& v : vars)
        if (SameText(name.c_str(), v.name)) Store(v.field, text(s.g.rawText, v.decode));
      if (SameText(name.c_str(), "$CUSTOMPROPERTYTAG")) {
        if ((st = s.Next()) != kOk) return st;  // its value
      }
      if (s.g.code == 0) return kOk;
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int ReadMetadataItems(MetaDataRequest* request) {
  if (!request || !request->FileName) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE f = V_RedirectedOpenA(request->FileName, O_RDONLY, 0);
  if (f == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  DxfMetadata m;
  const int st = GetDXFMetadata(f, &m);
  V_RedirectedClose(f);
  if (st != kOk) return st;
  const struct {
    const char* name;
    const char* value;
  } items[] = {{"author", m.author},           {"create_date", m.createDate},     {"modified_date", m.modifiedDate},
               {"keywords", m.keywords},       {"last_saved_by", m.lastSavedBy}, {"revision_number", m.revisionNumber},
               {"subject", m.subject},         {"title", m.title}};
  int count = 0;
  // Uses the same test as the copying loop, so that k stays below the count the callback was
  // given.
  for (const auto& i : items) count += i.value[0] != 0;
  if (count == 0) return kOk;
  // Needed only when there is something to hand over: a file without properties succeeds without
  // them.
  if (!request->Callback || !request->Holder) return VK_ERR_INVALID_PARAMETER;
  const int answer = request->Callback(request->Holder, count);
  if (answer != kOk) return answer;
  MetaDataItem* out = nullptr;
  // The address of the item array is taken from 12 bytes into the holder, after the callback has
  // run. It is copied bytewise because that offset need not be aligned for a pointer.
  std::memcpy(&out, static_cast<uint8_t*>(request->Holder) + 12, sizeof(out));
  if (!out) return VK_ERR_NO_MEMORY;
  int k = 0;
  for (const auto& i : items) {
    if (!i.value[0]) continue;
    std::snprintf(out[k].Name, sizeof out[k].Name, "%s", i.name);
    std::snprintf(out[k].Value, sizeof out[k].Value, "%s", i.value);
    k++;
  }
  return kOk;
}

}  // namespace vfdxf
