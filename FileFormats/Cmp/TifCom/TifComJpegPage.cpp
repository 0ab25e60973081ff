// A JPEG-in-TIFF page as one JPEG stream: its strips' streams (with the
// page's JPEGTables in front) joined into one frame, each strip a restart
// interval of its own.
#include <string.h>

#include <algorithm>

#include "TifCom/TifComIfd.h"
#include "vkstatus.h"

namespace {

// Value i of a SHORT, LONG or LONG8 entry (0 when it has none).
uint64_t EntryValue(const TifComExif& x, const TifComEntry* e, uint32_t i) {
  if (!e)
    return 0;
  const uint8_t* p = e->data.data();
  if (e->type == 3 && e->data.size() >= (i + 1) * 2u)
    return x.U16(p + 2 * i);
  if (e->type == 4 && e->data.size() >= (i + 1) * 4u)
    return x.U32(p + 4 * i);
  if (e->type == 16 && e->data.size() >= (i + 1) * 8u) {
    const uint64_t a = x.U32(p + 8 * i), b = x.U32(p + 8 * i + 4);
    return x.motorola ? (a << 32) | b : (b << 32) | a;
  }
  return 0;
}

uint32_t EntryCount(const TifComEntry* e) {
  const uint32_t unit = !e ? 0 : e->type == 16 ? 8 : TifComTypeSize(e->type);
  return unit ? static_cast<uint32_t>(e->data.size() / unit) : 0;
}

// The segments of a stream up to its first scan's data: where each starts
// and where the data begin; false when the stream has no scan.
struct StreamParts {
  size_t sof = 0, dri = 0, sos = 0, data = 0, end = 0;
};

bool Split(const uint8_t* s, size_t n, StreamParts* p, bool needFrame = true) {
  if (n < 4 || s[0] != 0xFF || s[1] != 0xD8)
    return false;
  for (size_t at = 2; at + 4 <= n;) {
    if (s[at] != 0xFF)
      return false;
    const uint8_t marker = s[at + 1];
    if (marker == 0xFF) {
      at++;
      continue;
    }
    const size_t length = static_cast<size_t>(s[at + 2]) << 8 | s[at + 3];
    if (length < 2 || at + 2 + length > n)
      return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      p->sof = at;
    if (marker == 0xDD)
      p->dri = at;
    if (marker == 0xDA) {
      p->sos = at;
      p->data = at + 2 + length;
      // The data end at EOI, or at the stream's end.
      p->end = n;
      for (size_t e = n; e >= p->data + 2; e--)
        if (s[e - 2] == 0xFF && s[e - 1] == 0xD9) {
          p->end = e - 2;
          break;
        }
      return p->sof != 0 || !needFrame;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

int32_t TifComJpegOfPage(const uint8_t* file, size_t length, int32_t page, std::vector<uint8_t>* jpeg,
                         TifComJpegPageInfo* info) {
  TifComExif x;
  int32_t status = TifComReadPageFromBuffer(file, length, page, &x);
  if (status != VK_SUCCESS)
    return status;
  const int32_t pages = TifComCountPages(file, length);
  info->pages = pages > 0 ? pages : 1;
  TifComIfd& ifd = x.image;
  if (EntryValue(x, ifd.Find(259), 0) != 7)
    return VK_ERR_FORMAT;  // not new-style JPEG: the TIFF filter's page
  if (ifd.Find(324) || ifd.Find(325))
    return VK_ERR_NOT_AVAILABLE;  // tiled pages are read by the TIFF filter
  const uint64_t width = EntryValue(x, ifd.Find(256), 0), height = EntryValue(x, ifd.Find(257), 0);
  const TifComEntry *offsets = ifd.Find(273), *counts = ifd.Find(279);
  const uint32_t strips = EntryCount(offsets);
  if (width == 0 || height == 0 || width > 65535 || height > 65535 || strips == 0 || EntryCount(counts) < strips)
    return VK_ERR_FORMAT;
  info->photometric = static_cast<int32_t>(ifd.Find(262) ? EntryValue(x, ifd.Find(262), 0) : 6);
  uint64_t rowsPerStrip = ifd.Find(278) ? EntryValue(x, ifd.Find(278), 0) : height;
  if (rowsPerStrip == 0 || rowsPerStrip > height)
    rowsPerStrip = height;
  if ((height + rowsPerStrip - 1) / rowsPerStrip != strips)
    return VK_ERR_FORMAT;
  // Strips share no bytes: what they declare fits in the file, which keeps
  // the work of joining them within its size.
  uint64_t declared = 0;
  for (uint32_t i = 0; i < strips; i++)
    declared += EntryValue(x, counts, i);
  if (declared > length)
    return VK_ERR_FORMAT;
  // The tables stream without its EOI, then each strip without its SOI.
  const TifComEntry* tables = ifd.Find(347);
  std::vector<uint8_t> head;
  if (tables && tables->data.size() >= 4) {
    if (tables->data[0] != 0xFF || tables->data[1] != 0xD8)
      return VK_ERR_FORMAT;
    size_t keep = tables->data.size();
    if (tables->data[keep - 2] == 0xFF && tables->data[keep - 1] == 0xD9)
      keep -= 2;
    head.assign(tables->data.begin(), tables->data.begin() + static_cast<long>(keep));
  }
  // The first strip with the tables in front; the others alone, which
  // need no frame header of their own.
  auto stripStream = [&](uint32_t i, std::vector<uint8_t>* stream, StreamParts* parts) {
    const uint64_t at = EntryValue(x, offsets, i), n = EntryValue(x, counts, i);
    if (at > length || n > length - at || n < 4)
      return false;
    const uint8_t* s = file + at;
    if (head.empty() || i > 0)
      stream->assign(s, s + n);
    else
      *stream = head, stream->insert(stream->end(), s + 2, s + n);
    return Split(stream->data(), stream->size(), parts, i == 0);
  };
  std::vector<uint8_t> first;
  StreamParts p;
  if (!stripStream(0, &first, &p))
    return VK_ERR_FORMAT;
  if (strips == 1) {
    *jpeg = std::move(first);
    return VK_SUCCESS;
  }
  // Several strips: one frame of the page's height, the strips' data as
  // its restart intervals. That needs strips of whole MCU rows and no
  // intervals of their own.
  const uint8_t* sof = first.data() + p.sof;
  const size_t sofLength = static_cast<size_t>(sof[2]) << 8 | sof[3];
  if (p.dri || sofLength < 8 || sofLength < 8 + 3u * sof[9] || sof[9] == 0)  // sof[9] lies in the segment
    return VK_ERR_NOT_AVAILABLE;
  int32_t hmax = 1, vmax = 1;
  for (int32_t c = 0; c < sof[9]; c++)
    hmax = std::max(hmax, sof[11 + 3 * c] >> 4), vmax = std::max(vmax, sof[11 + 3 * c] & 15);
  const uint64_t mcuRows = rowsPerStrip / (8u * static_cast<uint32_t>(vmax));
  const uint64_t interval = (width + 8u * hmax - 1) / (8u * hmax) * mcuRows;
  if (rowsPerStrip % (8u * vmax) != 0 || interval == 0 || interval > 65535)
    return VK_ERR_NOT_AVAILABLE;
  jpeg->assign(first.begin(), first.begin() + static_cast<long>(p.sos));
  (*jpeg)[p.sof + 5] = static_cast<uint8_t>(height >> 8), (*jpeg)[p.sof + 6] = static_cast<uint8_t>(height);
  const uint8_t dri[6] = {0xFF, 0xDD, 0, 4, static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)};
  jpeg->insert(jpeg->end(), dri, dri + 6);
  jpeg->insert(jpeg->end(), first.begin() + static_cast<long>(p.sos), first.begin() + static_cast<long>(p.end));
  for (uint32_t i = 1; i < strips; i++) {
    StreamParts q;
    std::vector<uint8_t> next;
    if (!stripStream(i, &next, &q))
      return VK_ERR_FORMAT;
    jpeg->push_back(0xFF);
    jpeg->push_back(static_cast<uint8_t>(0xD0 + (i - 1) % 8));
    jpeg->insert(jpeg->end(), next.begin() + static_cast<long>(q.data), next.begin() + static_cast<long>(q.end));
  }
  jpeg->push_back(0xFF);
  jpeg->push_back(0xD9);
  return VK_SUCCESS;
}
