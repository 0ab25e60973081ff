// Any bytes through the metadata exports: a negative status or a
// well-formed file, memory bounded by the input, nothing left behind in the
// temporary folder.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Jfif/JFIFWRIT.h"
#include "Meta/CmpMetaRecords.h"
#include "Meta/JpegSegments.h"
#include "vkbitmap.h"

namespace {

int Markers(int32_t, uint32_t length, const uint8_t* payload, void*, void*) {
  if (length > 0) {
    volatile uint8_t touch = payload[0] ^ payload[length - 1];
    (void)touch;
  }
  return 0;
}

int Tags(int32_t, uint16_t, uint16_t, uint32_t, const void* value, uint32_t size, void*) {
  if (size > 0) {
    volatile uint8_t touch = static_cast<const uint8_t*>(value)[size - 1];
    (void)touch;
  }
  return 0;
}

size_t Entries(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    abort();
  if (size && fwrite(data, 1, size, f) != size)
    abort();
  fclose(f);
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = fopen(path, "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
  }
  return bytes;
}

}  // namespace

std::string g_dir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_dir.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vk-fuzz-meta-XXXXXX";
    if (!mkdtemp(&pattern[0]))
      abort();
    g_dir = pattern;
    atexit([] { rmdir(g_dir.c_str()); });
  }
  const std::string& dir = g_dir;
  // A marker list after the last "VMRK" of the input, its size what follows.
  std::vector<uint8_t> list;
  for (size_t i = size >= 4 ? size - 4 : 0; i-- > 0;)
    if (memcmp(data + i, "VMRK", 4) == 0) {
      uint32_t n = static_cast<uint32_t>(size - i - 4);
      list.assign(data + i, data + i + 4);
      list.insert(list.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
      list.insert(list.end(), data + i + 4, data + size);
      break;
    }
  // What a save would copy of the list: whole APPn and COM segments only,
  // none the writer owns, no more bytes than the list holds.
  std::vector<uint8_t> kept;
  if (!list.empty() && JpegMarkerListSegments(list.data(), kept) == 0) {
    if (kept.size() + 8 > list.size())
      abort();
    for (size_t at = 0; at < kept.size();) {
      if (at + 4 > kept.size() || kept[at] != 0xFF)
        abort();
      const size_t whole = 2 + ((static_cast<size_t>(kept[at + 2]) << 8) | kept[at + 3]);
      if (whole < 4 || at + whole > kept.size() ||
          JpegIsCodecOwnedMarker(kept[at + 1], static_cast<uint32_t>(whole), &kept[at]))
        abort();
      at += whole;
    }
  }
  std::string path = dir + "/in.jpg", copy = dir + "/out.jpg";
  Write(path, data, size);
  const char* name = path.c_str();

  // The image data (from the first SOS on) that every edit must keep.
  JpegHead before;
  bool jpeg = JpegReadHead(name, &before) == 0;
  std::vector<uint8_t> image(jpeg ? data + before.tailOffset : data, jpeg ? data + size : data);
  // A CMP file with a marker part: its scans (stored scrambled) stay too.
  JpegHead cmpBefore;
  const bool cmp = !jpeg && CmpReadMarkerHead(name, &cmpBefore) == 0 && cmpBefore.cmpMarkers;
  if (cmp)
    image.assign(data + cmpBefore.tailOffset, data + size);

  char buffer[256];
  for (int number : {3, 6, 11, 191, 222}) {
    CmpCommentRecord c = {name, number, buffer, sizeof buffer, nullptr, nullptr};
    fltCommentCMP(&c);
  }
  CmpMarkerRecord m = {name, Markers, nullptr};
  fltGetMarkersCMP(&m);
  CmpTagRecord t = {};
  t.FileName = name;
  t.Callback = Tags;
  fltEnumTagsCMP(&t);
  t.Tag = 271, t.Data = buffer, t.DataSize = sizeof buffer;
  fltGetTagCMP(&t);
  BITMAPHANDLE bitmap = {};
  bitmap.uStructSize = sizeof bitmap;
  CmpStampRecord s = {name, &bitmap, nullptr, 0};
  fltGetStampCMP(&s);
  V_FreeBitmap(&bitmap);
  CmpExtensionRecord x = {name, nullptr, nullptr};
  if (fltGetExtensionCMP(&x) == 1)
    fltFreeExtensionCMP(x.List);

  CmpCommentEntry comments[CMP_COMMENT_COUNT] = {};
  comments[3] = {"fuzz", 4};
  comments[0] = {"artist", 6};
  CmpSetCommentRecord sc = {name, nullptr, comments, list.empty() ? nullptr : list.data(), nullptr, nullptr, nullptr};
  fltSetCommentCMP(&sc);
  uint16_t orientation = 3;
  CmpTagRecord st = {};
  st.FileName = name, st.Tag = 274, st.Type = 3, st.Count = 1, st.Data = &orientation, st.DataSize = 2;
  fltSetTagCMP(&st);
  CmpTagRecord dt = {};
  dt.FileName = name, dt.Tag = 271;
  fltDeleteTagCMP(&dt);
  CmpCommentRecord dc = {name, 3, nullptr, 0, nullptr, nullptr};
  fltDeleteCommentCMP(&dc);
  static BITMAPHANDLE stamp = [] {
    BITMAPHANDLE b = {};
    V_CreateBitmap(&b, sizeof b, VK_MEMORY_CONVENTIONAL, 8, 6, 24, VK_ORDER_RGB, nullptr, 1, nullptr, 0);
    return b;
  }();
  CmpStampRecord ss = {name, &stamp, nullptr, 0};
  fltSetStampCMP(&ss);
  CmpCompactRecord cc = {name, copy.c_str(), nullptr};
  fltCompact(&cc);
  CmpCompactRecord inPlace = {name, name, nullptr};
  fltCompact(&inPlace);
  // A page out of a TIFF chain changes one offset and nothing else; a
  // refusal changes nothing.
  const std::vector<uint8_t> unpaged = ReadAll(name);
  CmpDeletePageRecord dp = {name, size ? 1 + data[size - 1] % 4 : 1};
  const int deleted = fltDeletePage(&dp);
  const std::vector<uint8_t> left = ReadAll(name);
  size_t changed = 0;
  for (size_t i = 0; i < left.size() && i < unpaged.size(); i++)
    changed += left[i] != unpaged[i];
  if (left.size() != unpaged.size() || (deleted != 1 && changed != 0) || changed > 8)
    __builtin_trap();
  JpegHead after;
  if (jpeg) {
    // Edited or not, the file is still a JPEG stream with the same image.
    if (JpegReadHead(name, &after) != 0)
      __builtin_trap();
    FILE* f = fopen(name, "rb");
    std::vector<uint8_t> now(static_cast<size_t>(after.fileSize));
    if (!f || fread(now.data(), 1, now.size(), f) != now.size())
      __builtin_trap();
    fclose(f);
    if (std::vector<uint8_t>(now.begin() + after.tailOffset, now.end()) != image)
      __builtin_trap();
  }
  if (cmp) {
    JpegHead now;
    if (CmpReadMarkerHead(name, &now) != 0 || !now.cmpMarkers)
      __builtin_trap();
    std::vector<uint8_t> bytes(static_cast<size_t>(now.fileSize));
    FILE* f = fopen(name, "rb");
    if (!f || fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
      __builtin_trap();
    fclose(f);
    if (std::vector<uint8_t>(bytes.begin() + now.tailOffset, bytes.end()) != image)
      __builtin_trap();
  }
  remove(copy.c_str());
  remove(path.c_str());
  if (Entries(dir) != 0)
    __builtin_trap();  // a temporary left beside the file
  return 0;
}
