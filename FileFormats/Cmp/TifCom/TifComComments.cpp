// Comments kept in an Exif block (ASCII tags through the comment table) and
// in the IPTC resource of a Photoshop APP13 payload.
#include <string.h>

#include "Meta/CmpMetaRecords.h"
#include "TifCom/TifCom.h"
#include "TifCom/TifComIfd.h"
#include "vkstatus.h"

namespace {

// One row of the table that ties a comment number to its place in an Exif block. The ifd field
// takes the kTifIfd constants that TifComExif::Ifd resolves, so a row is enough to reach the
// entry.
struct CommentTag {
  int32_t number;
  int32_t ifd;
  uint16_t tag;
};

// Provisional: the TIFF 6.0 and Exif 2.3 ASCII tags by comment number, until
// the TIFF engine brings its own table. 3 is the JPEG COM segment.
constexpr CommentTag kCommentTags[] = {
    {0, kTifIfdImage, 315},     {1, kTifIfdImage, 33432},   {2, kTifIfdImage, 306},
    {4, kTifIfdImage, 270},     {5, kTifIfdImage, 316},     {6, kTifIfdImage, 271},
    {7, kTifIfdImage, 272},     {8, kTifIfdImage, 269},     {9, kTifIfdImage, 285},
    {10, kTifIfdImage, 305},    {11, kTifIfdExif, 36867},   {12, kTifIfdExif, 36868},
    {13, kTifIfdExif, 37520},   {14, kTifIfdExif, 42016},   {15, kTifIfdExif, 42032},
    {16, kTifIfdExif, 42033},   {17, kTifIfdExif, 42035},   {18, kTifIfdExif, 42036},
    {19, kTifIfdExif, 36880},   {20, kTifIfdGps, 29},
};

// IPTC IIM record 2 datasets in number order, for comments 181..226.
constexpr uint8_t kIptcDatasets[46] = {3,  4,  5,  7,  8,  10, 12, 15, 20, 22, 25, 26, 27, 30, 35, 37,
                                       38, 40, 45, 47, 50, 55, 60, 62, 63, 65, 70, 75, 80, 85, 90, 92,
                                       95, 100, 101, 103, 105, 110, 115, 116, 118, 120, 122, 130, 131, 135};

// Returns the full text size even when the buffer is null or too small, so a caller can ask for
// the size first. With 10 bytes of text and a bufferSize of 4, 4 bytes are copied and 10 is
// returned. No NUL is added.
int32_t CopyOut(const uint8_t* text, size_t size, void* buffer, uint32_t bufferSize) {
  if (buffer && size > 0)
    memcpy(buffer, text, size < bufferSize ? size : bufferSize);
  return static_cast<int32_t>(size);
}

// The IPTC resource (1028) of a Photoshop payload, or false.
bool FindIptc(const uint8_t* payload, size_t length, const uint8_t** data, int32_t* size) {
  *data = payload;
  *size = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
  // data and size go in as the whole payload and come back as the resource's data, so after a
  // success they no longer describe the payload.
  return TifComFindPhotoshopResource(data, size, 1028) == 1;
}

// The payload with one resource's data (at d, n bytes) replaced: its size
// field and even padding follow the new data.
void ReplaceResourceData(const uint8_t* payload, size_t length, const uint8_t* d, int32_t n,
                         const std::vector<uint8_t>& data, std::vector<uint8_t>* out) {
  // d must point into payload, at the resource's data; its 4-byte size field ends right there.
  size_t dataAt = static_cast<size_t>(d - payload);
  // An odd n is followed by a pad byte that the size field does not count: data of 5 bytes at 30
  // end at 35, and the next resource starts at 36.
  size_t after = dataAt + static_cast<size_t>(n) + (n & 1);
  // Stops 4 bytes short of the data, so the old size field is left out and the new one takes its
  // place.
  out->assign(payload, payload + dataAt - 4);
  uint32_t s = static_cast<uint32_t>(data.size());
  const uint8_t size4[4] = {uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
  out->insert(out->end(), size4, size4 + 4);
  out->insert(out->end(), data.begin(), data.end());
  // The size was written before this, so it stays the unpadded one.
  if (data.size() & 1)
    out->push_back(0);
  // A last resource of odd length may lack its pad byte; after is then length + 1 and there is
  // nothing left to copy.
  if (after < length)
    out->insert(out->end(), payload + after, payload + length);
}

// Calls f(at, size, dataset) for each record 2 dataset; stops at damage.
template <typename F>
void WalkIptc(const uint8_t* d, size_t n, F&& f) {
  // An item is 0x1C, the record, the dataset and a big-endian 16-bit length, 5 bytes in all, and
  // then its data.
  for (size_t at = 0; at + 5 <= n && d[at] == 0x1C;) {
    size_t len = (d[at + 3] << 8) | d[at + 4];
    if (len & 0x8000)
      return;  // extended lengths are not used for text items
    if (at + 5 + len > n)
      return;
    // Items of other records are stepped over without a call. Callbacks that rebuild the data must
    // therefore copy the gap between their last item and `at` themselves.
    if (d[at + 1] == 2)
      f(at, 5 + len, d[at + 2]);
    at += 5 + len;
  }
}

}  // namespace

// Returns 0 for a number without an Exif tag, 3 among them, and then leaves *ifd as it was.
int32_t TifComCommentTag(int32_t number, int32_t* ifd) {
  for (const CommentTag& c : kCommentTags)
    if (c.number == number) {
      *ifd = c.ifd;
      return c.tag;
    }
  return 0;
}

// Gives the text length, or VK_ERR_TAG_ABSENT when the number has no tag or the entry is missing
// or of an unfit type. An entry of NULs alone counts as present and gives 0.
int32_t TifComGetIfdComment(TifComExif& x, int32_t number, void* buffer, uint32_t size) {
  int32_t which = 0;
  int32_t tag = TifComCommentTag(number, &which);
  if (!tag)
    return VK_ERR_TAG_ABSENT;
  TifComEntry* e = x.Ifd(which)->Find(static_cast<uint16_t>(tag));
  // Text is accepted as ASCII (2), and also as BYTE (1) or UNDEFINED (7).
  if (!e || (e->type != 2 && e->type != 7 && e->type != 1))
    return VK_ERR_TAG_ABSENT;
  size_t n = e->data.size();
  while (n > 0 && e->data[n - 1] == 0)
    n--;  // the terminating NUL is not part of the text
  return CopyOut(e->data.data(), n, buffer, size);
}

int32_t TifComGetExifComment(const uint8_t* block, size_t length, int32_t number, void* buffer, uint32_t size) {
  int32_t which = 0;
  // Checked before the block is parsed, so an unknown number reports an absent tag even when the
  // block is damaged.
  if (!TifComCommentTag(number, &which))
    return VK_ERR_TAG_ABSENT;
  TifComExif x;
  if (TifComReadIfdFromBuffer(block, length, &x) != VK_SUCCESS)
    return VK_ERR_CODEC_DAMAGED;
  return TifComGetIfdComment(x, number, buffer, size);
}

// Returns 1 with the new block in out, 0 when no comment with an Exif tag is set, or an error. The
// comments array is indexed by comment number, so it must reach the highest number in
// kCommentTags.
int32_t TifComSetExifComments(const uint8_t* block, size_t length, const CmpCommentEntry* comments,
                              std::vector<uint8_t>* out) {
  TifComExif x;
  if (TifComReadIfdFromBuffer(block, length, &x) != VK_SUCCESS)
    return VK_ERR_CODEC_DAMAGED;
  bool changed = false;
  for (const CommentTag& c : kCommentTags) {
    const CmpCommentEntry& entry = comments[c.number];
    if (!entry.Text)
      continue;
    // A first bound on a single text; TifComBuildPageIfd checks the size of the whole block later.
    if (entry.Length > 65000)
      return VK_ERR_CMP_808;
    TifComEntry e;
    // An ASCII count includes the terminating NUL: "Canon" has Length 5 and is stored with count
    // 6. An empty text that is not null becomes a single NUL.
    e.tag = c.tag, e.type = 2, e.count = entry.Length + 1;
    e.data.assign(entry.Text, entry.Text + entry.Length);
    e.data.push_back(0);
    // Replaces an entry with the same tag. If the IFD was empty until now, TifComBuildPageIfd adds
    // the pointer that leads to it.
    x.Ifd(c.ifd)->Set(std::move(e));
    changed = true;
  }
  if (!changed)
    return 0;
  int32_t status = TifComBuildPageIfd(x, out);
  return status == VK_SUCCESS ? 1 : status;
}

// Returns 1 only when out holds a new block. 0 covers an unknown number, an unreadable block, a
// tag that is not there and a failed build alike, and out is then unchanged.
int32_t TifComDeleteExifComment(const uint8_t* block, size_t length, int32_t number, std::vector<uint8_t>* out) {
  int32_t which = 0;
  int32_t tag = TifComCommentTag(number, &which);
  TifComExif x;
  if (!tag || TifComReadIfdFromBuffer(block, length, &x) != VK_SUCCESS)
    return 0;
  if (!x.Ifd(which)->Remove(static_cast<uint16_t>(tag)))
    return 0;
  return TifComBuildPageIfd(x, out) == VK_SUCCESS ? 1 : 0;
}

// Number 181 is index 0 and gives dataset 3, 190 is index 9 and gives 22, 226 is index 45 and
// gives 135; other numbers give -1.
int32_t TifComIptcDataset(int32_t number) {
  return number >= 181 && number <= 226 ? kIptcDatasets[number - 181] : -1;
}

int32_t TifComGetIptcComment(const uint8_t* payload, size_t length, int32_t number, void* buffer, uint32_t size) {
  const uint8_t* d;
  int32_t n;
  int32_t dataset = TifComIptcDataset(number);
  if (dataset < 0 || !FindIptc(payload, length, &d, &n))
    return VK_ERR_TAG_ABSENT;
  int32_t result = VK_ERR_TAG_ABSENT;
  WalkIptc(d, static_cast<size_t>(n), [&](size_t at, size_t len, int32_t ds) {
    // A dataset may be repeated; the first item wins, as result no longer holds the absent status
    // after it. len counts the 5 header bytes, so they are taken off for the text.
    if (ds == dataset && result == VK_ERR_TAG_ABSENT)
      result = CopyOut(d + at + 5, len - 5, buffer, size);
  });
  return result;
}

// Drops each item of the dataset that the walk reaches, not just the first one that
// TifComGetIptcComment reads. Returns 1 with the new payload in out, or 0 with out untouched.
int32_t TifComRemoveIptcComment(const uint8_t* payload, size_t length, int32_t number, std::vector<uint8_t>* out) {
  const uint8_t* d;
  int32_t n;
  int32_t dataset = TifComIptcDataset(number);
  if (dataset < 0 || !FindIptc(payload, length, &d, &n))
    return 0;
  std::vector<uint8_t> iptc;
  bool removed = false;
  size_t end = 0;
  WalkIptc(d, static_cast<size_t>(n), [&](size_t at, size_t len, int32_t ds) {
    // Bytes between the last item seen and this one belong to other records and are kept as they
    // are.
    iptc.insert(iptc.end(), d + end, d + at);
    if (ds == dataset)
      removed = true;
    else
      iptc.insert(iptc.end(), d + at, d + at + len);
    end = at + len;
  });
  if (!removed)
    return 0;
  // Keeps what follows the last record 2 item, including bytes at which the walk stopped.
  iptc.insert(iptc.end(), d + end, d + n);
  ReplaceResourceData(payload, length, d, n, iptc, out);
  return 1;
}

namespace {

bool HasIptc(const CmpCommentEntry* comments) {
  for (int32_t n = CMP_COMMENT_IPTC_FIRST; n <= CMP_COMMENT_IPTC_LAST; n++)
    if (comments[n].Text)
      return true;
  return false;
}

// One 8BIM resource: id, an empty name, size, data padded to even length.
void AppendResource(std::vector<uint8_t>* out, uint16_t id, const std::vector<uint8_t>& data) {
  // The last two zeros are the empty name: a length byte of 0 and its pad to even size.
  const uint8_t head[8] = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), 0, 0};
  out->insert(out->end(), head, head + 8);
  uint32_t n = static_cast<uint32_t>(data.size());
  const uint8_t size[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out->insert(out->end(), size, size + 4);
  out->insert(out->end(), data.begin(), data.end());
  if (n & 1)
    out->push_back(0);
}

// The length must be at most 32767, or its top bit would mark an extended length, at which
// WalkIptc stops. A length of 300 is written as 0x01, 0x2C.
void AppendDataset(std::vector<uint8_t>* out, uint8_t dataset, const uint8_t* text, size_t length) {
  const uint8_t head[5] = {0x1C, 2, dataset, uint8_t(length >> 8), uint8_t(length)};
  out->insert(out->end(), head, head + 5);
  out->insert(out->end(), text, text + length);
}

// The IPTC data with the set comments in place of their old items; a new
// block starts with the record version.
int32_t MergeIptc(const uint8_t* d, size_t n, const CmpCommentEntry* comments, std::vector<uint8_t>* out) {
  // Indexed by dataset, with 256 places so that whatever byte the walk reports is a valid index.
  std::vector<bool> set(256, false);
  for (int32_t c = CMP_COMMENT_IPTC_FIRST; c <= CMP_COMMENT_IPTC_LAST; c++) {
    if (!comments[c].Text)
      continue;
    if (comments[c].Length > 32767)
      return VK_ERR_INVALID_PARAMETER;
    set[static_cast<size_t>(TifComIptcDataset(c))] = true;
  }
  // Also taken for an IPTC resource that exists but is empty. The version item is dataset 0 with
  // the value 4 in two bytes.
  if (n == 0) {
    const uint8_t version[2] = {0, 4};
    AppendDataset(out, 0, version, 2);
  }
  size_t end = 0;
  WalkIptc(d, n, [&](size_t at, size_t len, int32_t ds) {
    out->insert(out->end(), d + end, d + at);
    // Old items of a set dataset are left out here, all repeats included; the new text is appended
    // once after the walk.
    if (!set[static_cast<size_t>(ds)])
      out->insert(out->end(), d + at, d + at + len);
    end = at + len;
  });
  out->insert(out->end(), d + end, d + n);
  for (int32_t c = CMP_COMMENT_IPTC_FIRST; c <= CMP_COMMENT_IPTC_LAST; c++)
    if (comments[c].Text)
      AppendDataset(out, static_cast<uint8_t>(TifComIptcDataset(c)), reinterpret_cast<const uint8_t*>(comments[c].Text),
                    comments[c].Length);
  return VK_SUCCESS;
}

}  // namespace

// Returns 1 with the new payload in out, 0 when no IPTC comment is set, or the error of MergeIptc.
// Errors are found before out is written.
int32_t TifComPhotoshopForComment(const uint8_t* payload, size_t length, const CmpCommentEntry* comments,
                                  std::vector<uint8_t>* out) {
  if (!HasIptc(comments))
    return 0;
  const uint8_t* d;
  int32_t n;
  std::vector<uint8_t> iptc;
  if (!FindIptc(payload, length, &d, &n)) {
    // No IPTC resource yet: one more resource at the end.
    int32_t status = MergeIptc(nullptr, 0, comments, &iptc);
    if (status != VK_SUCCESS)
      return status;
    out->assign(payload, payload + length);
    // Resources start at even offsets, so a payload of odd length gets its missing pad byte first.
    if (out->size() & 1)
      out->push_back(0);
    AppendResource(out, 1028, iptc);
    return 1;
  }
  int32_t status = MergeIptc(d, static_cast<size_t>(n), comments, &iptc);
  if (status != VK_SUCCESS)
    return status;
  ReplaceResourceData(payload, length, d, n, iptc, out);
  return 1;
}

int32_t TifComBuildPhotoshopSegment(const CmpCommentEntry* comments, std::vector<uint8_t>* payload) {
  if (!HasIptc(comments))
    return 0;
  std::vector<uint8_t> iptc;
  int32_t status = MergeIptc(nullptr, 0, comments, &iptc);
  if (status != VK_SUCCESS)
    return status;
  const char kSignature[] = "Photoshop 3.0";
  // sizeof counts the terminating NUL, which is part of the signature: 14 bytes, so the first
  // resource starts at an even offset.
  payload->assign(kSignature, kSignature + sizeof kSignature);
  AppendResource(payload, 1028, iptc);
  return 1;
}
