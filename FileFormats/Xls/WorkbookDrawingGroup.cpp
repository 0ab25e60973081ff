// The MSODRAWINGGROUP record: FDGG, cluster table, picture store and the
// group's properties. Every length from the file is checked against what
// the record still holds before it is used.
#include <cstring>
#include <new>

#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace drawing_group_detail {

// Turns the nested Office Art records of one workbook-level record into flat members: id counters,
// a raw cluster table, an array of picture buffers and shape properties. XlsDrawingGroup::Read
// takes one header at a time and hands the body to a reader that must stop just past it, because
// the next header is read from there. Pictures go from ReadBStore, through ReadBse when they are
// wrapped, to ReadBlip, which fills the array slot. An error returns at once and leaves what was
// already stored for Free to release.
constexpr uint16_t kDggContainer = 0xF000, kBStoreContainer = 0xF001, kFdgg = 0xF006, kFbse = 0xF007,
                   kFopt = 0xF00B;

// The metafile types 0xF01A to 0xF01C are not listed, so an FBSE that wraps one is counted but its
// slot stays empty.
bool IsBitmapBlip(uint16_t type) {
  return type == 0xF01D || type == 0xF01E || type == 0xF01F || type == 0xF020 || type == 0xF02A;
}

int ReadHeader(BiffRecordReader* reader, OfficeArtHeader* h) {
  uint8_t b[8];
  const int status = reader->Read(b, 8);
  if (status != VK_SUCCESS) return status;
  // The low 4 bits are the version and the upper 12 the instance: bytes A0 46 give 0x46A0, and
  // callers shift right by 4 to get 0x46A.
  h->verInstance = static_cast<uint16_t>(b[0] | b[1] << 8);
  h->type = static_cast<uint16_t>(b[2] | b[3] << 8);
  // Each byte is widened to unsigned first, since a byte of 0x80 or more shifted by 24 as an int
  // would reach the sign bit.
  h->length = static_cast<uint32_t>(b[4]) | static_cast<uint32_t>(b[5]) << 8 | static_cast<uint32_t>(b[6]) << 16 |
              static_cast<uint32_t>(b[7]) << 24;
  return VK_SUCCESS;
}

// Skips n bytes that must lie inside the record.
int Skip(BiffRecordReader* reader, uint64_t n) {
  if (n > reader->Remaining()) return VK_ERR_FORMAT;
  // With a null destination the reader moves on without storing anything.
  return reader->Read(nullptr, n);
}

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace drawing_group_detail

namespace dgd = drawing_group_detail;

int XlsDrawingGroup::Read(VKRHANDLE stream, const BiffHeader& header) {
  if (header.type != 0x00EB) return VK_ERR_INVALID_PARAMETER;
  try {
    BiffRecordReader reader;
    int status = reader.Init(stream, header);
    if (status != VK_SUCCESS) return status;
    while (reader.Consumed() < reader.Total()) {
      OfficeArtHeader h;
      status = dgd::ReadHeader(&reader, &h);
      if (status != VK_SUCCESS) return status;
      switch (h.type) {
        case dgd::kDggContainer: break;  // its children follow
        case dgd::kFdgg: status = ReadDgg(&reader, h); break;
        case dgd::kBStoreContainer: status = ReadBStore(&reader, h); break;
        case dgd::kFopt: {
          const uint64_t before = reader.Consumed();
          status = BiffReadShapeProperties(&reader, h, &properties, &propertyCount);
          // Whatever the table held, the walk goes on after its record.
          const uint64_t used = reader.Consumed() - before;
          // If the property reader took 30 bytes of a 40-byte table, the last 10 are passed over
          // here; otherwise they would be taken for a header.
          if (status == VK_SUCCESS && used < h.length) status = dgd::Skip(&reader, h.length - used);
          break;
        }
        default: status = dgd::Skip(&reader, h.length); break;
      }
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsDrawingGroup::ReadDgg(BiffRecordReader* reader, const OfficeArtHeader& header) {
  if (header.length < 16 || header.length > reader->Remaining()) return VK_ERR_FORMAT;
  uint8_t b[16];
  int status = reader->Read(b, 16);
  if (status != VK_SUCCESS) return status;
  spidMax = dgd::U32(b);
  cidcl = dgd::U32(b + 4);
  cspSaved = dgd::U32(b + 8);
  cdgSaved = dgd::U32(b + 12);
  const uint64_t rest = header.length - 16u;
  if (cidcl >= 2) {
    // cidcl is one more than the number of 8-byte entries, so 3 means 16 bytes. Widening before
    // the multiplication keeps the product exact for the largest count, and the test against rest
    // limits the allocation to what the record holds.
    const uint64_t bytes = (uint64_t{cidcl} - 1) * 8;
    if (rest < bytes) return VK_ERR_FORMAT;
    if (clusters) V_LocalFree(clusters, __LINE__, __FILE__);
    // The result overwrites the freed pointer straight away, so a failed allocation leaves null
    // and Free has nothing stale to release.
    clusters = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(bytes), 1, __LINE__, __FILE__));
    if (!clusters) return VK_ERR_NO_MEMORY;
    status = reader->Read(clusters, bytes);
    if (status != VK_SUCCESS) return status;
    return dgd::Skip(reader, rest - bytes);
  }
  return dgd::Skip(reader, rest);
}

int XlsDrawingGroup::ReadBStore(BiffRecordReader* reader, const OfficeArtHeader& header) {
  if (header.length > reader->Remaining()) return VK_ERR_FORMAT;
  // The store's instance is its announced picture count: 0x003F gives 3 slots. Twelve bits limit
  // it to 4095.
  const int32_t count = header.verInstance >> 4;
  if (count == 0) return dgd::Skip(reader, header.length);
  // A second store replaces the first, so the old buffers go before the array that points to them.
  if (pictures) {
    for (int32_t i = 0; i < pictureCount; ++i)
      if (pictures[i].bytes) V_LocalFree(pictures[i].bytes, __LINE__, __FILE__);
    V_LocalFree(pictures, __LINE__, __FILE__);
  }
  // Slots must start with null bytes, because ReadBlip and Free release whatever non-null pointer
  // they find.
  pictures = static_cast<XlsBlip*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsBlip), __LINE__, __FILE__));
  pictureCount = pictures ? count : 0;
  if (!pictures) return VK_ERR_NO_MEMORY;
  const uint64_t end = reader->Consumed() + header.length;
  int32_t next = 0;
  while (reader->Consumed() < end) {
    OfficeArtHeader child;
    // A tail too short for a header is treated as padding and does not fail the load.
    if (end - reader->Consumed() < 8) return dgd::Skip(reader, end - reader->Consumed());
    int status = dgd::ReadHeader(reader, &child);
    if (status != VK_SUCCESS) return status;
    // The child is held to the end of the store, not just of the record, so it cannot swallow
    // records that follow the store.
    if (child.length > end - reader->Consumed()) return VK_ERR_FORMAT;
    if (child.type == dgd::kFbse || dgd::IsBitmapBlip(child.type)) {
      // LibreOffice announces fewer pictures than it stores: the store grows
      // (each entry takes at least its 8-byte header of the record).
      if (next >= pictureCount) {
        void* grown = V_LocalReallocInit(pictures, sizeof(XlsBlip) * static_cast<size_t>(pictureCount),
                                         sizeof(XlsBlip) * (static_cast<size_t>(pictureCount) + 1), __LINE__, __FILE__);
        if (!grown) return VK_ERR_NO_MEMORY;
        // Pointer and count change only after the growth succeeded, so they keep describing the
        // same array.
        pictures = static_cast<XlsBlip*>(grown);
        ++pictureCount;
      }
      status = child.type == dgd::kFbse ? ReadBse(reader, child, next) : ReadBlip(reader, child, next);
      // The slot number advances even when an FBSE held no usable picture, which keeps each slot
      // equal to the entry's position in the store.
      ++next;
    } else {
      status = dgd::Skip(reader, child.length);
    }
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int XlsDrawingGroup::ReadBse(BiffRecordReader* reader, const OfficeArtHeader& header, int32_t entry) {
  if (header.length < 36 || header.length > reader->Remaining()) return VK_ERR_FORMAT;
  uint8_t fixed[36];
  int status = reader->Read(fixed, 36);
  if (status != VK_SUCCESS) return status;
  // Byte 33 of the fixed part gives the length of the name that follows it; the name itself is not
  // kept.
  const uint8_t nameBytes = fixed[33];
  uint64_t rest = header.length - 36u;
  if (rest < nameBytes) return VK_ERR_FORMAT;
  status = dgd::Skip(reader, nameBytes);
  if (status != VK_SUCCESS) return status;
  rest -= nameBytes;
  // No room for another header means the entry embeds no picture, which is valid and leaves the
  // slot empty.
  if (rest <= 7) return dgd::Skip(reader, rest);
  OfficeArtHeader blip;
  status = dgd::ReadHeader(reader, &blip);
  if (status != VK_SUCCESS) return status;
  rest -= 8;
  // The embedded record lies inside the FBSE.
  if (blip.length > rest) return VK_ERR_FORMAT;
  status = dgd::IsBitmapBlip(blip.type) ? ReadBlip(reader, blip, entry) : dgd::Skip(reader, blip.length);
  if (status != VK_SUCCESS) return status;
  // Consumes the entry to its end. A length of 100 without a name leaves 64 bytes, 56 after the
  // inner header; a 50-byte picture record then leaves 6 to skip.
  return dgd::Skip(reader, rest - blip.length);
}

int XlsDrawingGroup::ReadBlip(BiffRecordReader* reader, const OfficeArtHeader& header, int32_t entry) {
  if (entry < 0 || entry >= pictureCount) return VK_ERR_INVALID_PARAMETER;
  const uint16_t instance = header.verInstance >> 4;
  // These instance values mark a second 16-byte identifier in front of the picture data.
  bool twoUids = false;
  switch (header.type) {
    case 0xF01D:
    case 0xF02A: twoUids = instance == 0x46B || instance == 0x6E3; break;
    case 0xF01E: twoUids = instance == 0x6E1; break;
    case 0xF01F: twoUids = instance == 0x7A9; break;
    case 0xF020: twoUids = instance == 0x6E5; break;
    default: break;
  }
  // One or two 16-byte identifiers and one tag byte come first. A 1017-byte body holds 1000
  // picture bytes with one identifier and 984 with two.
  const uint32_t fixed = twoUids ? 33 : 17;
  if (header.length < fixed || header.length > reader->Remaining()) return VK_ERR_FORMAT;
  int status = reader->Read(nullptr, fixed);
  if (status != VK_SUCCESS) return status;
  const uint32_t size = header.length - fixed;
  XlsBlip& blip = pictures[entry];
  if (blip.bytes) V_LocalFree(blip.bytes, __LINE__, __FILE__);
  // An empty picture still gets one byte, so a null pointer here can only mean that memory ran
  // out.
  blip.bytes = static_cast<uint8_t*>(V_LocalAlloc(size ? size : 1, 1, __LINE__, __FILE__));
  // The size stays 0 until the read has succeeded, so a partly filled buffer is not taken for a
  // complete picture.
  blip.size = 0;
  if (!blip.bytes) return VK_ERR_NO_MEMORY;
  status = reader->Read(blip.bytes, size);
  if (status != VK_SUCCESS) return status;
  blip.size = size;
  return VK_SUCCESS;
}

// Pointers and counts are reset as they are released, so the object can be freed twice or read
// into again.
void XlsDrawingGroup::Free() {
  if (clusters) V_LocalFree(clusters, __LINE__, __FILE__);
  clusters = nullptr;
  for (int32_t i = 0; pictures && i < pictureCount; ++i)
    if (pictures[i].bytes) V_LocalFree(pictures[i].bytes, __LINE__, __FILE__);
  if (pictures) V_LocalFree(pictures, __LINE__, __FILE__);
  pictures = nullptr;
  pictureCount = 0;
  BiffFreeShapeProperties(&properties, &propertyCount);
}
