/* The marker segments at the head of a JPEG file (SOI up to the first SOS),
 * read into memory, and the rewrite of a file with an edited head: written
 * beside the original and renamed over it only when complete. */
#ifndef VK_CMP_META_JPEGSEGMENTS_H
#define VK_CMP_META_JPEGSEGMENTS_H

#include <stdint.h>

#include <string>
#include <vector>

struct JpegSegment {
  uint8_t marker = 0;            // the byte after 0xFF
  int64_t offset = 0;            // file offset of the 0xFF
  std::vector<uint8_t> payload;  // bytes after the length field
};

struct JpegHead {
  std::vector<JpegSegment> segments;  // between SOI and the first SOS
  int64_t tailOffset = 0;             // the first SOS (or end of the markers)
  int64_t fileSize = 0;
  // A CMP file: no SOI; its header, extension and stamp block (the bytes
  // before prefixEnd) are kept as they are, and the segments are stored
  // scrambled after them. cmpMarkers: the file has a marker part at all
  // (new form, extension flag 8); without one the head holds no segments.
  bool cmp = false, cmpMarkers = false;
  int64_t prefixEnd = 0;
};

/* The file's head: 0, -10 when it cannot be opened, -9 when it is not a
 * JPEG stream (no SOI, a segment running past the end). */
int32_t JpegReadHead(const char* path, JpegHead* head);

/* The marker part of a CMP file, descrambled: 0, -10 when it cannot be
 * opened, -9 for a header the CMP reader refuses or a segment running past
 * the end. */
int32_t CmpReadMarkerHead(const char* path, JpegHead* head);

/* Whether a payload starts with this signature (bytes, NUL included). */
bool JpegSegmentIs(const JpegSegment& s, uint8_t marker, const char* signature, size_t size);

/* Rewrites the file as SOI, the head's segments and the original's bytes
 * from its tailOffset on: into a file beside the original, renamed over it
 * when complete (the original untouched on failure). 1 or a status. */
int32_t JpegRewriteFile(const char* path, const JpegHead& head);

/* Same, into another file (created or replaced the same way). */
int32_t JpegRewriteInto(const char* source, const char* target, const JpegHead& head);

#endif
