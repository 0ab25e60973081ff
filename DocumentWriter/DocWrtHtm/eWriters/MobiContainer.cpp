// MOBI book: a Palm database of type BOOK/MOBI whose record 0 holds the
// PalmDOC and MOBI headers, then the HTML as uncompressed 4096-byte text
// records, one record per picture and the FLIS, FCIS and end records.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ApiUtils.h"
#include "EbookPackages.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Builds the book's headers and records in memory and then writes them in one pass. Mobi_Write
// reads the page and pictures, lets PointImagesAtRecords rewrite the img elements, and only then
// counts text records, since the rewriting changes the length. RecordZero turns the counts into
// record numbers for the headers. The list of sizes yields the offset table, so sizes and writes
// must keep the same order.
constexpr uint32_t kTextRecordSize = 4096;
constexpr size_t kMaxRecords = 0xFFFF;  // the record count is a 16-bit field

void Put8(Bytes* b, uint32_t v) { b->push_back(static_cast<uint8_t>(v)); }
// Put16 and Put32 build on Put8 and store the high byte first: 0x1234 becomes 12 34. Higher bits
// that do not fit are dropped.
void Put16(Bytes* b, uint32_t v) { Put8(b, v >> 8), Put8(b, v); }
void Put32(Bytes* b, uint32_t v) { Put16(b, v >> 16), Put16(b, v); }
void PutBytes(Bytes* b, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  b->insert(b->end(), p, p + n);
}
void PutExth(Bytes* b, uint32_t type, const void* data, size_t n) {
  Put32(b, type);
  // The stored length includes the 8 bytes of type and length, so a 4-byte value is recorded as
  // 12.
  Put32(b, static_cast<uint32_t>(8 + n));
  PutBytes(b, data, n);
}
void PutExth32(Bytes* b, uint32_t type, uint32_t value) {
  uint8_t v[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  PutExth(b, type, v, 4);
}

bool ReadFile(const std::string& path, std::string* out) {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  if (ApiUtils_ReadWholeFileEx(path.c_str(), &data, &size) != VK_SUCCESS) return false;
  out->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  V_LocalFree(data, VK_SRC);
  return true;
}

// Picture references of img elements become record references; text that
// merely contains "src=" is left as it is.
std::string PointImagesAtRecords(const std::string& html, uint32_t images) {
  std::string out;
  out.reserve(html.size());
  // Marks the first character not yet copied to out; the pieces appended below must meet there
  // without gap or overlap.
  size_t at = 0;
  uint32_t next = 1;
  for (;;) {
    size_t tag = html.find("<img ", at);
    if (tag == std::string::npos) break;
    size_t close = html.find('>', tag);
    size_t src = html.find("src=\"", tag);
    // A src found after the closing bracket belongs to later text. Such a tag is copied as far as
    // "<img " and the search goes on behind it.
    if (close == std::string::npos || src == std::string::npos || src > close) {
      out.append(html, at, tag + 5 - at);
      at = tag + 5;
      continue;
    }
    size_t end = html.find('"', src + 5);
    // If the value's closing quote is not inside the tag, rewriting ends, and the append after the
    // loop copies the rest unchanged.
    if (end == std::string::npos || end > close) break;
    out.append(html, at, src - at);
    char ref[32];
    // References are numbered from 1 in the order of the tags, so the picture list must follow the
    // same order. The third becomes recindex="00003"; with only two pictures it is held at 00002.
    std::snprintf(ref, sizeof ref, "recindex=\"%05u\"", next <= images ? next : images);
    ++next;
    out += ref;
    at = end + 1;
  }
  out.append(html, at, std::string::npos);
  return out;
}

// Lays out 16 bytes of PalmDOC header, 232 of MOBI header, the EXTH block, the title and spare
// room. The fields are positional: adding or removing one shifts all that follow and breaks the
// fixed length 232.
Bytes RecordZero(const std::string& name, uint32_t textLength, uint32_t textRecords, uint32_t images) {
  uint32_t n = textRecords, m = images;
  Bytes exth;
  const uint8_t fontSignature[36] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBE, 0xF4, 0xED, 0xEC};
  PutExth(&exth, 300, fontSignature, sizeof fontSignature);
  PutExth32(&exth, 204, 2);
  PutExth32(&exth, 205, 4);
  PutExth32(&exth, 206, 2);
  PutExth32(&exth, 207, 41);
  PutExth(&exth, 503, name.data(), name.size());
  // Must equal the number of PutExth and PutExth32 calls above.
  uint32_t exthCount = 6;
  Bytes block;
  PutBytes(&block, "EXTH", 4);
  uint32_t exthLength = static_cast<uint32_t>(12 + exth.size());
  // Fills the block to a multiple of 4. The title "Mobi Book" makes 121 bytes, so 3 zeros are
  // added and the title starts at 16 + 232 + 124 = 372.
  uint32_t padding = (4 - exthLength % 4) % 4;
  Put32(&block, exthLength + padding);
  Put32(&block, exthCount);
  PutBytes(&block, exth.data(), exth.size());
  block.resize(block.size() + padding, 0);

  Bytes r;
  // PalmDOC header.
  Put16(&r, 1);
  Put16(&r, 0);
  Put32(&r, textLength);
  Put16(&r, n);
  Put16(&r, kTextRecordSize);
  Put16(&r, 0);
  Put16(&r, 0);
  // MOBI header.
  uint32_t nameOffset = static_cast<uint32_t>(16 + 232 + block.size());
  PutBytes(&r, "MOBI", 4);
  Put32(&r, 232);
  Put32(&r, 2);
  Put32(&r, 65001);
  Put32(&r, 0x27C23C9F);
  Put32(&r, 4);
  for (int i = 0; i < 10; ++i) Put32(&r, 0xFFFFFFFF);
  Put32(&r, n + 1);  // first record after the text
  Put32(&r, nameOffset);
  Put32(&r, static_cast<uint32_t>(name.size()));
  Put32(&r, 1033);
  Put32(&r, 0);
  Put32(&r, 0);
  Put32(&r, 4);
  Put32(&r, n + 1);  // first picture
  for (int i = 0; i < 4; ++i) Put32(&r, 0);
  Put32(&r, 0x50);
  r.resize(r.size() + 32, 0);
  Put32(&r, 0xFFFFFFFF);
  Put32(&r, 0xFFFFFFFF);
  Put32(&r, 0);
  Put32(&r, 0);
  Put32(&r, 0);
  r.resize(r.size() + 8, 0);
  Put16(&r, 1);
  // With 3 text records and 2 pictures, text takes records 1 to 3, pictures 4 and 5, FLIS 6, FCIS
  // 7 and the end record 8.
  Put16(&r, n + m);  // last content record
  Put32(&r, 1);
  Put32(&r, n + m + 2);  // FCIS
  Put32(&r, 1);
  Put32(&r, n + m + 1);  // FLIS
  Put32(&r, 1);
  r.resize(r.size() + 8, 0);
  Put32(&r, 0xFFFFFFFF);
  Put32(&r, 0);
  Put32(&r, 0xFFFFFFFF);
  Put32(&r, 0xFFFFFFFF);
  Put32(&r, 0);
  Put32(&r, 0xFFFFFFFF);
  PutBytes(&r, block.data(), block.size());
  PutBytes(&r, name.data(), name.size());
  // Room after the name, as reading systems that edit the book in place expect.
  r.resize(r.size() + 2048 + (4 - (name.size() % 4)), 0);
  return r;
}

}  // namespace

int Mobi_Write(const std::string& output, const std::string& pageFile, const std::vector<std::string>& images,
               const std::string& title) {
  if (output.empty() || pageFile.empty()) return VK_ERR_INVALID_PARAMETER;
  std::string html;
  if (!ReadFile(pageFile, &html)) return VK_ERR_FILE_OPEN;
  std::vector<std::string> pictures;
  for (const std::string& path : images) {
    std::string data;
    ReadFile(path, &data);  // a picture that cannot be read leaves an empty record
    pictures.push_back(std::move(data));
  }
  html = PointImagesAtRecords(html, static_cast<uint32_t>(pictures.size()));
  // Rounds up: 4097 bytes need two records, an empty page none.
  uint64_t textRecords = (html.size() + kTextRecordSize - 1) / kTextRecordSize;
  // Record 0, the text, the pictures and the three closing records.
  uint64_t count = 1 + textRecords + pictures.size() + 3;
  if (count > kMaxRecords || html.size() > 0xFFFFFFF0u) return VK_ERR_TEXT_TOO_LONG;
  const uint32_t n = static_cast<uint32_t>(textRecords), m = static_cast<uint32_t>(pictures.size());
  std::string name = title.empty() ? "Mobi Book" : title;
  Bytes zero = RecordZero(name, static_cast<uint32_t>(html.size()), n, m);
  static const uint8_t kFlis[36] = {'F', 'L', 'I', 'S', 0, 0, 0, 8, 0, 0x41, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0, 1, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  Bytes fcis;
  PutBytes(&fcis, "FCIS", 4);
  for (uint32_t v : {0x14u, 0x10u, 1u, 0u, static_cast<uint32_t>(html.size()), 0u, 0x20u, 8u, 0x00010001u, 0u})
    Put32(&fcis, v);
  static const uint8_t kEof[4] = {0xE9, 0x8E, 0x0D, 0x0A};

  // Record sizes in file order, then the offsets.
  std::vector<uint64_t> sizes;
  // The order here must match the writes at the end of the function, or the offsets point into the
  // wrong records.
  sizes.push_back(zero.size());
  for (uint32_t k = 0; k < n; ++k)
    sizes.push_back(k + 1 < n ? kTextRecordSize : html.size() - uint64_t(kTextRecordSize) * k);
  for (const std::string& p : pictures) sizes.push_back(p.size());
  sizes.push_back(sizeof kFlis);
  sizes.push_back(fcis.size());
  sizes.push_back(sizeof kEof);
  // The first record follows the 78-byte database header, 8 bytes per record entry and 2 filler
  // bytes. Four records put it at 112.
  uint64_t offset = 78 + 8 * sizes.size() + 2;

  Bytes head;
  head.resize(32, 0);
  // At most 31 bytes are taken, so the 32-byte field ends in a zero.
  std::string shortName = name.substr(0, 31);
  // The database name is plain ASCII; the full title lives in record 0.
  for (size_t i = 0; i < shortName.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(shortName[i]);
    // Spaces and the bytes of non-ASCII characters become underscores, one per byte, so a two-byte
    // letter gives two.
    head[i] = c > 0x20 && c < 0x7F ? static_cast<uint8_t>(c) : '_';
  }
  Put16(&head, 0);
  Put16(&head, 0);
  uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  Put32(&head, now);
  Put32(&head, now);
  for (int i = 0; i < 4; ++i) Put32(&head, 0);
  PutBytes(&head, "BOOKMOBI", 8);
  Put32(&head, 0);
  Put32(&head, 0);
  Put16(&head, static_cast<uint32_t>(sizes.size()));
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Checked before the output is opened, so a book too large for 32-bit offsets does not
    // truncate an existing file.
    if (offset > 0xFFFFFFFFu) return VK_ERR_TEXT_TOO_LONG;
    Put32(&head, static_cast<uint32_t>(offset));
    Put32(&head, static_cast<uint32_t>(2 * i) & 0x00FFFFFF);  // attributes 0, unique ID
    offset += sizes[i];
  }
  Put16(&head, 0);

  int64_t out = V_RedirectedOpenUTF8(output.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (out == -1) return VK_ERR_FILE_CREATE;
  bool ok = true;
  auto write = [&](const void* data, size_t length) {
    // After a failure the later writes do nothing. A short write counts as failure, and empty
    // pictures are skipped.
    if (ok && length > 0) ok = V_RedirectedWriteBig(out, data, static_cast<int64_t>(length)) == int64_t(length);
  };
  write(head.data(), head.size());
  write(zero.data(), zero.size());
  // The text goes out in one piece; its records exist only as offsets in the table.
  write(html.data(), html.size());
  for (const std::string& p : pictures) write(p.data(), p.size());
  write(kFlis, sizeof kFlis);
  write(fcis.data(), fcis.size());
  write(kEof, sizeof kEof);
  // An unfinished book is dropped by the save that owns it.
  if (V_RedirectedClose(out) != VK_SUCCESS) ok = false;
  return ok ? 1 : VK_ERR_FILE_WRITE;
}
