// Comments and marker lists of JPEG files: fltCommentCMP, fltSetCommentCMP,
// fltDeleteCommentCMP and fltGetMarkersCMP. Edited files are written beside
// the original and renamed over it when complete.
#include <string.h>

#include <algorithm>

#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "Meta/JpegSegments.h"
#include "TifCom/TifCom.h"
#include "TifCom/TifComIfd.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace {

// Reads, sets, deletes and enumerates the descriptive data of an image file by working on its list
// of segments. Each operation loads the segments through CmpReadMetaHead; the getters take their
// answer from them, while set and delete build a new list, put it back into the head and pass it
// to JpegRewriteFile. That call comes last, so an error on the way leaves the file as it was. The
// two getters also accept TIFF files, which the head reader reports as VK_ERR_NOT_AVAILABLE. The
// exported functions run these operations inside CmpMetaGuard.
constexpr uint8_t kCom = 0xFE;
// Two bytes less than the 65533 payload bytes allowed for the other rewritten segments in
// CmpSetComment.
constexpr size_t kMaxCommentText = 65531;

bool IsAppOrCom(uint8_t m) { return (m >= 0xE0 && m <= 0xEF) || m == kCom; }

// The segments of a "VMRK" list that go into a file (APPn and COM), or -13.
int32_t ParseMarkerList(const uint8_t* list, std::vector<JpegSegment>* out) {
  if (memcmp(list, CMP_MARKER_LIST_TAG, 4) != 0)
    return VK_ERR_INVALID_PARAMETER;
  uint32_t size;
  memcpy(&size, list + 4, 4);
  // The size counts the bytes after the 8-byte header. It is the only bound the parser has, so the
  // caller's list must really hold that many; above 16777216 it is refused.
  if (size < 2 || size > (1u << 24))
    return VK_ERR_INVALID_PARAMETER;
  const uint8_t* p = list + 8;
  for (uint32_t at = 0; at + 2 <= size;) {
    if (p[at] != 0xFF || p[at + 1] == 0 || p[at + 1] == 0xFF)
      return VK_ERR_INVALID_PARAMETER;
    uint8_t marker = p[at + 1];
    // Restart markers stand alone without a length field, so only their two bytes are skipped.
    if (marker >= 0xD0 && marker <= 0xD7) {
      at += 2;
      continue;
    }
    if (at + 4 > size)
      return VK_ERR_INVALID_PARAMETER;
    // The length counts its own two bytes but not the marker. For FF FE 00 05 and three text bytes
    // it is 5: the payload is the 3 bytes from at + 4, and the next marker is expected at + 7.
    uint32_t length = (p[at + 2] << 8) | p[at + 3];
    if (length < 2 || at + 2 + length > size)
      return VK_ERR_INVALID_PARAMETER;
    if (IsAppOrCom(marker)) {
      JpegSegment s;
      s.marker = marker;
      s.payload.assign(p + at + 4, p + at + 2 + length);
      out->push_back(std::move(s));
    }
    at += 2 + length;
  }
  return 0;
}

}  // namespace

int32_t CmpGetComment(CmpCommentRecord* r) {
  if (!r || !r->FileName || (r->BufferSize && !r->Buffer))
    return VK_ERR_INVALID_PARAMETER;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED, true);
  int32_t n = r->CommentNumber;
  if (status == VK_ERR_NOT_AVAILABLE) {
    // A TIFF file: the tags of the page the options name (the first
    // without them).
    TifComExif page;
    // An options structure shorter than 24 bytes counts as having no page number, so the field is
    // not read from it.
    const int32_t number =
        r->Options && r->Options->uStructSize >= 24 ? r->Options->PageNumber : 1;
    int32_t tiff = CmpReadTiffPage(r->FileName, &page, number);
    return tiff != 0 ? tiff : TifComGetIfdComment(page, n, r->Buffer, r->BufferSize);
  }
  if (status != 0)
    return status;
  if (n == CMP_COMMENT_JPEG) {
    // A later COM replaces the result.
    const JpegSegment* found = nullptr;
    for (const JpegSegment& s : head.segments)
      if (s.marker == kCom)
        found = &s;
    if (!found)
      return 0;
    // The full size is returned even when less was copied: a 100-byte comment and a 40-byte buffer
    // give 40 bytes and the result 100. A call without a buffer therefore asks for the size. No
    // terminator is added, and 0 means an empty comment as well as none.
    uint32_t size = static_cast<uint32_t>(found->payload.size());
    if (r->Buffer && size > 0)
      memcpy(r->Buffer, found->payload.data(), size < r->BufferSize ? size : r->BufferSize);
    return static_cast<int32_t>(size);
  }
  if (n >= CMP_COMMENT_IPTC_FIRST && n <= CMP_COMMENT_IPTC_LAST) {
    // The first Photoshop block decides: its answer is returned even if a later APP13 segment
    // exists.
    for (const JpegSegment& s : head.segments)
      if (s.marker == 0xED && TifComIsPhotoshopBlock(s.payload.data(), static_cast<int32_t>(s.payload.size())))
        return TifComGetIptcComment(s.payload.data(), s.payload.size(), n, r->Buffer, r->BufferSize);
    return VK_ERR_TAG_ABSENT;
  }
  // The TIFF structure starts behind the six identifier bytes "Exif" 0 0, hence the offset. Here
  // too the first matching segment decides.
  for (const JpegSegment& s : head.segments)
    if (CmpIsExifSegment(s))
      return TifComGetExifComment(s.payload.data() + 6, s.payload.size() - 6, n, r->Buffer, r->BufferSize);
  return VK_ERR_TAG_ABSENT;
}

int32_t CmpSetComment(CmpSetCommentRecord* r) {
  if (!r || !r->FileName || !r->Comments)
    return VK_ERR_INVALID_PARAMETER;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_OPEN, true);
  // A TIFF file ends here with VK_ERR_NOT_AVAILABLE, since setting has no page path like the one
  // in CmpGetComment.
  if (status != 0)
    return status;
  // A CMP file without a marker part has no place for a comment.
  if (head.cmp && !head.cmpMarkers)
    return VK_ERR_CMP_809;
  std::vector<JpegSegment> listed;
  if (r->MarkerList && (status = ParseMarkerList(r->MarkerList, &listed)) != 0)
    return status;
  // The CMP reader refuses APPn segments in a marker part: only the list's
  // COM segments go into a CMP file.
  if (head.cmp)
    listed.erase(std::remove_if(listed.begin(), listed.end(), [](const JpegSegment& s) { return s.marker != kCom; }),
                 listed.end());
  // Comments is indexed by comment number, so the caller's array must reach at least this entry. A
  // null Text leaves existing COM segments alone.
  const CmpCommentEntry& jpeg = r->Comments[CMP_COMMENT_JPEG];
  if (jpeg.Text && jpeg.Length > kMaxCommentText)
    return VK_ERR_INVALID_PARAMETER;
  // An empty list counts as already placed; otherwise it would set changed and force a rewrite
  // with nothing to add.
  bool changed = false, comSeen = false, photoshopSeen = false, listDone = listed.empty();
  std::vector<JpegSegment> out;
  out.reserve(head.segments.size() + listed.size() + 1);
  for (JpegSegment& s : head.segments) {
    // Listed segments go straight to the output and skip the edits below, so a COM from the list
    // is not replaced by the new text. They land behind the APPn and COM segments that open the
    // file.
    if (!listDone && !IsAppOrCom(s.marker)) {
      // The list goes in front of the first table or frame segment.
      for (JpegSegment& l : listed)
        out.push_back(std::move(l));
      listDone = changed = true;
    }
    if (s.marker == kCom && jpeg.Text) {
      // The first COM takes the text; any further COM goes.
      if (!comSeen)
        s.payload.assign(jpeg.Text, jpeg.Text + jpeg.Length), out.push_back(std::move(s));
      comSeen = changed = true;
      continue;
    }
    if (s.marker == 0xED && TifComIsPhotoshopBlock(s.payload.data(), static_cast<int32_t>(s.payload.size()))) {
      std::vector<uint8_t> merged;
      // A negative result is an error, 1 means that merged holds a new block, and anything else
      // keeps the old payload.
      int32_t ps = TifComPhotoshopForComment(s.payload.data(), s.payload.size(), r->Comments, &merged);
      if (ps < 0)
        return ps;
      if (ps == 1) {
        // A segment's 16-bit length includes its own two bytes, which leaves 65535 - 2 = 65533 for
        // the payload.
        if (merged.size() > 65533)
          return VK_ERR_CMP_808;
        s.payload = std::move(merged);
        changed = true;
      }
      // Set even when the block did not change, so that no second Photoshop segment is built after
      // the loop.
      photoshopSeen = true;
    }
    if (CmpIsExifSegment(s)) {
      std::vector<uint8_t> block;
      int32_t exif = TifComSetExifComments(s.payload.data() + 6, s.payload.size() - 6, r->Comments, &block);
      if (exif < 0)
        return exif;
      if (exif == 1) {
        // The six identifier bytes stay in the payload and count too, so the block itself may have
        // at most 65527 bytes.
        if (block.size() + 6 > 65533)
          return VK_ERR_CMP_808;
        s.payload.resize(6);
        s.payload.insert(s.payload.end(), block.begin(), block.end());
        changed = true;
      }
    }
    out.push_back(std::move(s));
  }
  // Reached with the list still pending only if the file had nothing but APPn and COM segments.
  if (!listDone) {
    for (JpegSegment& l : listed)
      out.push_back(std::move(l));
    changed = true;
  }
  // New segments go right behind SOI, yet after the JFIF, JFXX and Exif
  // segments that readers expect first.
  size_t front = 0;
  // Only the unbroken run at the start counts; an APP1 behind another segment does not move the
  // position.
  while (front < out.size() && (out[front].marker == 0xE0 || out[front].marker == 0xE1))
    front++;
  // IPTC items need an APP13 segment, which a CMP file cannot hold.
  if (!photoshopSeen && !head.cmp) {
    JpegSegment ps;
    ps.marker = 0xED;
    int32_t built = TifComBuildPhotoshopSegment(r->Comments, &ps.payload);
    if (built < 0)
      return built;
    if (built == 1) {
      if (ps.payload.size() > 65533)
        return VK_ERR_CMP_808;
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(front), std::move(ps));
      changed = true;
    }
  }
  // Inserted at the same index after the APP13 segment, so the comment ends up before it: E0 E1 DB
  // becomes E0 E1 ED DB, then E0 E1 FE ED DB.
  if (jpeg.Text && !comSeen) {
    JpegSegment com;
    com.marker = kCom;
    com.payload.assign(jpeg.Text, jpeg.Text + jpeg.Length);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(front), std::move(com));
    changed = true;
  }
  // With nothing to store the file is not rewritten, and the caller gets an error instead of
  // success.
  if (!changed)
    return VK_ERR_CMP_809;
  head.segments = std::move(out);
  return JpegRewriteFile(r->FileName, head);
}

int32_t CmpDeleteComment(CmpCommentRecord* r) {
  if (!r || !r->FileName)
    return VK_ERR_INVALID_PARAMETER;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED);
  if (status != 0)
    return status;
  int32_t n = r->CommentNumber;
  bool changed = false;
  std::vector<JpegSegment> out;
  for (JpegSegment& s : head.segments) {
    // Every COM segment is dropped, whereas CmpGetComment reports just the last one.
    if (n == CMP_COMMENT_JPEG && s.marker == kCom) {
      changed = true;
      continue;
    }
    if (n != CMP_COMMENT_JPEG && n >= CMP_COMMENT_IPTC_FIRST && n <= CMP_COMMENT_IPTC_LAST && s.marker == 0xED &&
        TifComIsPhotoshopBlock(s.payload.data(), static_cast<int32_t>(s.payload.size()))) {
      std::vector<uint8_t> block;
      // Any result but 1, errors included, keeps the segment as it is. If no segment changes, the
      // call ends with VK_ERR_NOT_AVAILABLE and the file is not written.
      if (TifComRemoveIptcComment(s.payload.data(), s.payload.size(), n, &block) == 1)
        s.payload = std::move(block), changed = true;
    } else if (n != CMP_COMMENT_JPEG && CmpIsExifSegment(s)) {
      std::vector<uint8_t> block;
      if (TifComDeleteExifComment(s.payload.data() + 6, s.payload.size() - 6, n, &block) == 1) {
        s.payload.resize(6);
        s.payload.insert(s.payload.end(), block.begin(), block.end());
        changed = true;
      }
    }
    out.push_back(std::move(s));
  }
  if (!changed)
    return VK_ERR_NOT_AVAILABLE;
  head.segments = std::move(out);
  return JpegRewriteFile(r->FileName, head);
}

int32_t CmpGetMarkers(CmpMarkerRecord* r) {
  if (!r || !r->FileName || !r->Function)
    return VK_ERR_INVALID_PARAMETER;
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_OPEN);
  if (status == VK_ERR_NOT_AVAILABLE) {
    // A TIFF page's descriptive tags as one Exif segment.
    TifComExif page;
    std::vector<uint8_t> block;
    // Only 1 means that a block was produced; any other filter result is returned as it stands,
    // without calling the function.
    if ((status = CmpReadTiffPage(r->FileName, &page)) != 0 || (status = TifComFilterExifBlock(page, &block)) != 1)
      return status;
    block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
    int result = r->Function(0xE1, static_cast<uint32_t>(block.size()), block.data(), r->User, r);
    return result == 0 || result == 1 ? VK_SUCCESS : result;
  }
  if (status != 0)
    return status;
  for (const JpegSegment& s : head.segments) {
    // Table and frame markers lie below 0xE0; the APPn segments and COM are passed on in file
    // order.
    if (s.marker < 0xE0)
      continue;
    int result = r->Function(s.marker, static_cast<uint32_t>(s.payload.size()), s.payload.data(), r->User, r);
    // The callback continues with 0 or 1; any other value stops the walk and becomes the result of
    // the call.
    if (result != 0 && result != 1)
      return result;
  }
  return VK_SUCCESS;
}

extern "C" {
VK_EXPORT int fltCommentCMP(CmpCommentRecord* record) { return CmpMetaGuard([&] { return CmpGetComment(record); }); }
VK_EXPORT int fltSetCommentCMP(CmpSetCommentRecord* record) {
  return CmpMetaGuard([&] { return CmpSetComment(record); });
}
VK_EXPORT int fltDeleteCommentCMP(CmpCommentRecord* record) {
  return CmpMetaGuard([&] { return CmpDeleteComment(record); });
}
VK_EXPORT int fltGetMarkersCMP(CmpMarkerRecord* record) {
  return CmpMetaGuard([&] { return CmpGetMarkers(record); });
}
}
