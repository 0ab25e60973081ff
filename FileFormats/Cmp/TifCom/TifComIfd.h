/* An Exif TIFF block held in memory: the image IFD with its Exif, GPS and
 * interoperability sub-IFDs and the thumbnail IFD with its JPEG or strip
 * data. Read within the block's bounds (sub-IFD loops and entries pointing
 * outside are dropped), and written back without dead space. */
#ifndef VK_CMP_TIFCOM_TIFCOMIFD_H
#define VK_CMP_TIFCOM_TIFCOMIFD_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct CmpCommentEntry;

enum : int32_t { kTifIfdImage = 0, kTifIfdThumbnail = 1, kTifIfdExif = 34665, kTifIfdGps = 34853, kTifIfdInterop = 40965 };

struct TifComEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> data;  // the value bytes, in the block's byte order
};

struct TifComIfd {
  std::vector<TifComEntry> entries;

  TifComEntry* Find(uint16_t tag);
  void Set(TifComEntry entry);  // replaces or inserts in tag order
  bool Remove(uint16_t tag);
};

struct TifComExif {
  bool motorola = false;
  TifComIfd image, exif, gps, interop, thumbnail;
  bool hasThumbnail = false;
  std::vector<uint8_t> jpegThumbnail;              // tags 513/514
  std::vector<std::vector<uint8_t>> stripThumbnail;  // tags 273/279

  TifComIfd* Ifd(int32_t which);
  uint32_t U16(const uint8_t* p) const;
  uint32_t U32(const uint8_t* p) const;
};

/* Bytes of one value of a TIFF field type, 0 for an unknown type. */
uint32_t TifComTypeSize(uint16_t type);

/* 1, or -9 when the block is no TIFF block or its first IFD is unreadable.
 * Without `thumbnail` the second IFD (a TIFF file's second page) is not
 * read. */
int32_t TifComReadIfdFromBuffer(const uint8_t* block, size_t length, TifComExif* out, bool thumbnail = true);

/* Page `page` (from 1) of a classic or BigTIFF block: its IFD with the
 * Exif, GPS and interoperability sub-IFDs. 1, -404 when the chain has fewer
 * pages (it ends at a loop), -9 when no page is readable. */
int32_t TifComReadPageFromBuffer(const uint8_t* block, size_t length, int32_t page, TifComExif* out);
/* The number of IFDs of a classic or BigTIFF block: the chain ends at an
 * offset of 0, at one already seen (a loop) or at one outside the block,
 * and is counted up to 65536 pages. -9 for no TIFF header or no readable
 * first IFD. */
int32_t TifComCountPages(const uint8_t* block, size_t length);

/* The block without page `page` (from 1): the pointer to its IFD takes the
 * next IFD's offset, the rest stays byte for byte. 1, -404 beyond the last
 * page, -16 for the only page, -9 for no TIFF block, -13 below 1. */
int32_t TifComDeletePage(const uint8_t* block, size_t length, int32_t page, std::vector<uint8_t>* out);

/* A page of a classic or BigTIFF file, read through a read-only mapping
 * (nothing copied but the entries). 1, -10, -404 or -9. */
int32_t TifComReadFileIfd(const char* path, TifComExif* out, int32_t page = 1);
/* TifComCountPages of a file. */
int32_t TifComCountFilePages(const char* path);

/* A comment of in-memory IFDs (as TifComGetExifComment). */
int32_t TifComGetIfdComment(TifComExif& x, int32_t number, void* buffer, uint32_t size);

/* The block the TIFF engine hands to a marker function for a TIFF page: its
 * descriptive tags (text, orientation, resolution) with the Exif and GPS
 * IFDs. 1 or a status. */
int32_t TifComFilterExifBlock(const TifComExif& page, std::vector<uint8_t>* block);

/* The block of these IFDs, compact and word-aligned. 1 or -808 when it
 * would not fit an APP1 segment. */
int32_t TifComBuildPageIfd(const TifComExif& exif, std::vector<uint8_t>* block);

/* A value converted to the host's byte order (per unit of its type). */
std::vector<uint8_t> TifComValueToHost(const TifComExif& exif, const TifComEntry& e);
std::vector<uint8_t> TifComValueFromHost(bool motorola, uint16_t type, const void* data, size_t size);

/* The comment table: comment number to the IFD and ASCII tag that holds it
 * (provisional until the TIFF engine carries its own). 0 when none. */
int32_t TifComCommentTag(int32_t number, int32_t* ifd);

/* Exif comments: the text's size (copied into the buffer up to its size),
 * -404 when absent. Set/delete: 1 with the new block, 0 when unchanged. */
int32_t TifComGetExifComment(const uint8_t* block, size_t length, int32_t number, void* buffer, uint32_t size);
int32_t TifComSetExifComments(const uint8_t* block, size_t length, const CmpCommentEntry* comments,
                              std::vector<uint8_t>* out);
int32_t TifComDeleteExifComment(const uint8_t* block, size_t length, int32_t number, std::vector<uint8_t>* out);

/* IPTC items of a Photoshop APP13 payload (resource 1028), record 2. */
int32_t TifComIptcDataset(int32_t number);
int32_t TifComGetIptcComment(const uint8_t* payload, size_t length, int32_t number, void* buffer, uint32_t size);
/* The IPTC comments of the array merged into a Photoshop payload (1 with
 * the new payload, 0 when the array sets none), or a new payload holding
 * only them. */
int32_t TifComPhotoshopForComment(const uint8_t* payload, size_t length, const CmpCommentEntry* comments,
                                  std::vector<uint8_t>* out);
int32_t TifComBuildPhotoshopSegment(const CmpCommentEntry* comments, std::vector<uint8_t>* payload);
int32_t TifComRemoveIptcComment(const uint8_t* payload, size_t length, int32_t number, std::vector<uint8_t>* out);

/* One page of a TIFF file whose single strip holds a complete JPEG (or
 * embedded CMP) stream, or whose tiles hold one each (tile sizes set). */
struct TifComStripPage {
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 8;
  uint16_t compression = 7;  // 7 JPEG; the CMP stream's own id otherwise
  uint16_t photometric = 1;  // 1 grey, 2 RGB, 5 CMYK, 6 YCbCr
  uint16_t hSubsampling = 1, vSubsampling = 1;  // photometric 6
  int32_t xResolution = 0, yResolution = 0;     // dots per inch; 0 none
  bool motorola = false;                        // byte order of a new file
  uint32_t tileWidth = 0, tileHeight = 0;       // tiles across then down; 0: one strip
};
/* `file` (empty: a new file) with the page appended as its last: the
 * strip, its values and its IFD after the old bytes, the IFD chain (or the
 * header) pointing at it. Classic and BigTIFF files keep their form and
 * byte order. 1, or -9 for a file that is no TIFF or whose chain cannot be
 * walked, -11 when a classic file would pass 4 GB. */
int32_t TifComAppendStripPage(const std::vector<uint8_t>& file, const TifComStripPage& page,
                              const std::vector<std::vector<uint8_t>>& chunks, std::vector<uint8_t>* out);

struct TifComJpegPageInfo {
  int32_t pages = 1;        // pages of the file
  int32_t photometric = 6;  // the page's colour interpretation
};
/* The JPEG stream of page `page` (from 1) of a TIFF file in memory whose
 * compression is JPEG (7): the JPEGTables stream joined to its strips,
 * several strips as the restart intervals of one frame. 1; -9 for another
 * compression or a damaged page, -404 for a page the file lacks, -16 for
 * tiles and strips that cannot be joined. */
int32_t TifComJpegOfPage(const uint8_t* file, size_t length, int32_t page, std::vector<uint8_t>* jpeg,
                         TifComJpegPageInfo* info);

#endif
