/*
 * Keeps a font's name table as one raw block in bytes and length, looks names up in it and
 * rebuilds it. Read fills the block from the font, GetName parses its records on each call, and
 * Write puts it out unchanged. SetFontName and KeepNameIds collect records and strings separately
 * and pass them to ReplaceTable, which swaps the block. A non-zero length marks the table as
 * present, so a later Read does not overwrite a rebuilt table with the source's.
 */
#include "DocWrtTtf/VName.h"

#include <cwchar>
#include <initializer_list>

#include "DocWrtTtf/FontObj.h"
#include "vkkrn.h"

namespace {
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Platform 0 is Unicode throughout, and platform 3 uses UTF-16 for encodings 1 and 10. Strings of
// other records are handled as single bytes.
bool IsUtf16(const NameRecord& r) { return r.platformId == 0 || (r.platformId == 3 && (r.encodingId == 1 || r.encodingId == 10)); }

char* CopyText(const char* text, size_t count) {
  char* copy = static_cast<char*>(V_LocalAlloc(count + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  std::memcpy(copy, text, count);
  copy[count] = 0;
  return copy;
}

// Wide text with a terminating zero, grown with memory accounting.
struct WideTextBuffer {
  AccountedArray<uint32_t> chars{64};
  // Null counts as empty text and adds nothing.
  int Append(const wchar_t* text) {
    for (; text && *text; ++text) {
      int rc = chars.Append(static_cast<uint32_t>(*text));
      if (rc != 1) return rc;
    }
    return 1;
  }
  int Append(const char* ascii) {
    for (; *ascii; ++ascii) {
      int rc = chars.Append(static_cast<uint8_t>(*ascii));
      if (rc != 1) return rc;
    }
    return 1;
  }
};

// Adds name ids 1 to 6 for platform 3, encoding 1, with big-endian strings that each end in a zero
// unit.
int AddWindowsRecords(NameRecordList& list, AccountedBuffer& storage, uint16_t language,
                      const AccountedArray<uint32_t>* strings[6]) {
  for (uint16_t n = 0; n < 6; ++n) {
    const AccountedArray<uint32_t>& s = *strings[n];
    uint64_t before = storage.length;
    for (uint64_t k = 0; k < s.Count(); ++k) {
      int rc = storage.AppendU16BE(static_cast<uint16_t>(s[k]));
      if (rc != 1) return rc;
    }
    int rc = storage.AppendU16BE(0);
    if (rc != 1) return rc;
    // The length is in bytes and includes the zero unit: four characters give 2 * (4 + 1) = 10.
    // The casts can cut large values, but SetFontName rejects storage above 0xFFFF before the
    // records are used, and below that limit each length and offset fits.
    rc = list.Append({3, 1, language, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(2 * (s.Count() + 1)),
                      static_cast<uint16_t>(before)});
    if (rc != 1) return rc;
  }
  return 1;
}
}  // namespace

// The table from its records and string storage; replaces the bytes only
// when it could be built.
int VName::ReplaceTable(const NameRecordList& list, const AccountedBuffer& storage) {
  AccountedBuffer table(1024);
  uint16_t count = static_cast<uint16_t>(list.records.Count());
  int rc = table.AppendU16BE(0);
  if (rc == 1) rc = table.AppendU16BE(count);
  // Strings begin right after the 6-byte header and the 12-byte records, so 18 records put them at
  // 18 * 12 + 6 = 222.
  if (rc == 1) rc = table.AppendU16BE(static_cast<uint16_t>(count * 12 + 6));
  for (uint32_t i = 0; i < count && rc == 1; ++i) {
    const NameRecord& r = list.records[i];
    for (uint16_t v : {r.platformId, r.encodingId, r.languageId, r.nameId, r.length, r.offset})
      if (rc == 1) rc = table.AppendU16BE(v);
  }
  if (rc == 1) rc = table.AppendBytes(storage.Bytes(), storage.length);
  if (rc != 1) return rc;
  // The length is taken before Detach hands the block over. The old bytes are freed only now, when
  // nothing can fail any more.
  uint32_t newLength = static_cast<uint32_t>(table.length);
  void* block = table.Detach();
  if (bytes) V_LocalFree(bytes, VK_SRC);
  bytes = static_cast<uint8_t*>(block);
  length = newLength;
  return 1;
}

VName::~VName() {
  if (bytes) V_LocalFree(bytes, VK_SRC);
}

int VName::Read(FontObj& font) {
  // Keeps a table that is already loaded or was rebuilt by SetFontName or KeepNameIds.
  if (length) return 1;
  uint32_t size = 0;
  int rc = font.TableLength(kTableName, &size);
  if (rc != 1) return rc;
  if (size == 0) return VK_ERR_TTF_NO_TABLE;
  uint8_t* block = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(size), 1, VK_SRC));
  if (!block) return VK_ERR_NO_MEMORY;
  rc = font.ReadTableDataAt(kTableName, 0, block, size);
  // Short data is tolerated: the block still has its full size, so the bounds tests against length
  // remain valid for it.
  if (rc != 1 && rc != VK_ERR_TTF_SHORT_DATA) {
    V_LocalFree(block, VK_SRC);
    return rc;
  }
  if (bytes) V_LocalFree(bytes, VK_SRC);
  bytes = block;
  length = size;
  return 1;
}

int VName::Write(FontObj& font) {
  if (length == 0) return 1;
  // The position is noted before writing and the length excludes the padding, so the two describe
  // the table's own bytes.
  savedOffset = static_cast<uint32_t>(font.Tell());
  savedLength = length;
  int rc = font.Write(bytes, length);
  return rc == 1 ? font.PadTo4(length) : rc;
}

// Does no bounds check; the record must already be known to lie inside the table, as GetName
// ensures. The caller owns the returned text. Success with a null text means the string was empty.
int VName::DecodeString(const uint8_t* storage, const NameRecord& record, char** text) {
  if (!text) return VK_ERR_NULL_POINTER;
  *text = nullptr;
  const uint8_t* src = storage + record.offset;
  if (!IsUtf16(record)) {
    if (record.length == 0) return 1;
    *text = CopyText(reinterpret_cast<const char*>(src), record.length);
    return *text ? 1 : VK_ERR_NO_MEMORY;
  }
  // An odd last byte is ignored: a length of 7 gives 3 units. The loop also ends at a zero unit,
  // which drops the terminator SetFontName stores.
  uint32_t units = record.length / 2;
  uint16_t* wide = static_cast<uint16_t*>(V_LocalAlloc(units + 1, sizeof(uint16_t), VK_SRC));
  if (!wide) return VK_ERR_NO_MEMORY;
  uint32_t n = 0;
  for (; n < units; ++n) {
    uint16_t u = Be16(src + 2 * n);
    if (u == 0) break;
    wide[n] = u;
  }
  wide[n] = 0;
  if (n == 0) {
    V_LocalFree(wide, VK_SRC);
    return 1;
  }
  // One UTF-16 unit becomes at most three UTF-8 bytes, so 4 * n is ample, and the extra byte holds
  // the terminator.
  char* utf8 = static_cast<char*>(V_LocalAlloc(4 * n + 1, 1, VK_SRC));
  if (!utf8) {
    V_LocalFree(wide, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  int written = UTF16ToMultiByte(VK_CP_UTF8, wide, static_cast<int>(n), utf8, static_cast<int>(4 * n));
  V_LocalFree(wide, VK_SRC);
  if (written <= 0) {
    V_LocalFree(utf8, VK_SRC);
    return VK_ERR_CONVERSION_EMPTY;
  }
  utf8[written] = 0;
  *text = utf8;
  return 1;
}

// A language of 0 or more must match exactly, -2 picks the best available, and other negative
// values take the first record with the name id. A name that is not found returns 1 and leaves the
// text null.
int VName::GetName(int nameId, int language, char** text) const {
  if (!text) return VK_ERR_NULL_POINTER;
  *text = nullptr;
  if (!bytes) return VK_ERR_NO_OUTPUT;
  if (length <= 7) return VK_ERR_BAD_SHORT_DESCRIPTOR;
  uint16_t count = Be16(bytes + 2), stringOffset = Be16(bytes + 4);
  if (stringOffset > length) return VK_ERR_BAD_SHORT_DESCRIPTOR;
  // 18 bytes is the header plus one record, which leaves no room for string data.
  if (count == 0 || length <= 18) return 1;
  const uint8_t* storage = bytes + stringOffset;
  bool haveCandidate = false;
  NameRecord candidate{};
  for (uint32_t i = 0; i < count; ++i) {
    if (6 + 12 * uint64_t(i + 1) > length) break;
    const uint8_t* p = bytes + 6 + 12 * i;
    NameRecord r{Be16(p), Be16(p + 2), Be16(p + 4), Be16(p + 6), Be16(p + 8), Be16(p + 10)};
    if (r.nameId != nameId) continue;
    // Only records with the wanted id are checked, and a bad one ends the search with an error
    // even if a later record would fit.
    if (uint64_t(stringOffset) + r.offset + r.length > length) return VK_ERR_BAD_SHORT_DESCRIPTOR;
    if (language == -2) {
      if (r.languageId == 0) return DecodeString(storage, r, text);
      // For -2, language 0 wins at once, then 0x409, then the first match. With records in 0x407
      // and 0x409 the candidate starts as 0x407 and is replaced by 0x409.
      if (!haveCandidate || r.languageId == 0x409) {
        candidate = r;
        haveCandidate = true;
      }
    } else if (language >= 0) {
      if (r.languageId == language) return DecodeString(storage, r, text);
    } else {
      return DecodeString(storage, r, text);
    }
  }
  return haveCandidate ? DecodeString(storage, candidate, text) : 1;
}

// Replaces the whole table with 18 records: six names for platform 1, then six for platform 3 in
// language 0 and six in 0x409. This order is already the ascending one the name table requires, so
// nothing is sorted.
int VName::SetFontName(const char* family, const char* style) {
  const char* styleText = style ? style : "Regular";
  AccountedBuffer fullName(64), postScriptName(64), storage(1024);
  size_t familyLength = std::strlen(family), styleLength = std::strlen(styleText);
  if (!fullName.AppendText(family, familyLength) || !fullName.AppendText(" ", 1) ||
      !fullName.AppendText(styleText, styleLength) || !postScriptName.AppendText(family, familyLength) ||
      !postScriptName.AppendText("-", 1) || !postScriptName.AppendText(styleText, styleLength))
    return fullName.status ? fullName.status : postScriptName.status ? postScriptName.status : VK_ERR_NO_MEMORY;
  // Index n becomes name id n + 1. Family "Demo" with style "Bold" yields "Demo", "Bold", "Demo
  // Bold" twice, "Version 1.00" and "Demo-Bold", which take 53 bytes with their terminators.
  const char* narrow[6] = {family, styleText, reinterpret_cast<const char*>(fullName.Bytes()),
                           reinterpret_cast<const char*>(fullName.Bytes()), "Version 1.00",
                           reinterpret_cast<const char*>(postScriptName.Bytes())};
  NameRecordList list;
  int rc = 1;
  for (uint16_t n = 0; n < 6 && rc == 1; ++n) {
    uint64_t before = storage.length;
    size_t textLength = std::strlen(narrow[n]);
    rc = storage.AppendBytes(narrow[n], textLength + 1);
    if (rc == 1)
      rc = list.Append({1, 0, 0, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(textLength + 1),
                        static_cast<uint16_t>(before)});
  }
  if (rc != 1) return rc;
  wchar_t* wideFamily = V_WideFromUTF8(family);
  wchar_t* wideStyle = style ? V_WideFromUTF8(style) : nullptr;
  WideTextBuffer wide[6];
  rc = wide[0].Append(wideFamily);
  if (rc == 1) rc = style ? wide[1].Append(wideStyle) : wide[1].Append("Regular");
  for (int k : {2, 3}) {
    if (rc == 1) rc = wide[k].Append(wideFamily);
    if (rc == 1) rc = wide[k].Append(" ");
    if (rc == 1) rc = style ? wide[k].Append(wideStyle) : wide[k].Append("Regular");
  }
  if (rc == 1) rc = wide[4].Append("Version 1.00");
  if (rc == 1) rc = wide[5].Append(wideFamily);
  if (rc == 1) rc = wide[5].Append("-");
  if (rc == 1) rc = style ? wide[5].Append(wideStyle) : wide[5].Append("Regular");
  // The wide copies are freed before rc is tested, so a failed append does not leak them.
  if (wideFamily) V_LocalFree(wideFamily, VK_SRC);
  if (wideStyle) V_LocalFree(wideStyle, VK_SRC);
  if (rc != 1) return rc;
  const AccountedArray<uint32_t>* strings[6];
  // Only pointers are passed on; the wide array stays alive through both calls below, which write
  // the same strings under different languages.
  for (int k = 0; k < 6; ++k) strings[k] = &wide[k].chars;
  rc = AddWindowsRecords(list, storage, 0, strings);
  if (rc == 1) rc = AddWindowsRecords(list, storage, 0x409, strings);
  if (rc != 1) return rc;
  // Offsets are 16-bit: names too long for them cannot be stored.
  if (storage.length > 0xFFFF) return VK_ERR_INVALID_PARAMETER;
  return ReplaceTable(list, storage);
}

// Rebuilds the table from the records with a name id up to highest, in their existing order.
// Records whose string lies outside the table are dropped, not reported.
int VName::KeepNameIds(uint16_t highest) {
  if (!bytes || length < 6) return 1;
  uint16_t count = Be16(bytes + 2), stringOffset = Be16(bytes + 4);
  if (stringOffset > length) return 1;
  NameRecordList kept;
  AccountedBuffer storage(1024);
  for (uint32_t i = 0; i < count && 6 + 12 * uint64_t(i + 1) <= length; ++i) {
    const uint8_t* p = bytes + 6 + 12 * i;
    NameRecord r{Be16(p), Be16(p + 2), Be16(p + 4), Be16(p + 6), Be16(p + 8), Be16(p + 10)};
    if (r.nameId > highest || uint64_t(stringOffset) + r.offset + r.length > length) continue;
    uint64_t at = storage.length;
    // A string that would push the storage past 16-bit offsets is left out, while later, shorter
    // ones may still fit.
    if (at + r.length > 0xFFFF) continue;
    int rc = storage.AppendBytes(bytes + stringOffset + r.offset, r.length);
    if (rc != 1) return rc;
    // Strings are packed anew, so offsets change: kept strings of 10 and 8 bytes land at 0 and 10.
    // Records that shared a string each get their own copy.
    r.offset = static_cast<uint16_t>(at);
    rc = kept.Append(r);
    if (rc != 1) return rc;
  }
  return ReplaceTable(kept, storage);
}
