// OfficeArt record trees read from a region of a stream: drawing-group and
// drawing containers, shapes, property tables, anchors, the picture store
// and pictures (kept in memory or written to temporary files), and lookups
// over the trees.
#ifndef VK_DOC_ODRAWREC_H
#define VK_DOC_ODRAWREC_H

#include <cstdint>

#include "vkkrn_memory.h"

constexpr uint32_t kODrawSheetChunk = 8224;
// The format nests containers a few levels deep; deeper is malformed.
constexpr int kODrawMaxDepth = 64;

// kODrawStream: a contiguous region of a compound-file stream read through
// the source's read function (presentations): anchors kept raw, pictures
// always in memory, DIBs stored as BMP files.
enum ODrawMode : uint32_t { kODrawDoc = 1, kODrawSheet = 2, kODrawSingle = 3, kODrawStream = 4 };

// Reads up to n bytes at an absolute offset of the source without moving
// its position: the bytes read (fewer at the source's end), or a negative status.
typedef int32_t (*ODrawRec_ReadFn)(void* context, int64_t at, void* buffer, uint32_t n);

enum ODrawType : uint16_t {
  kODrawDggContainer = 0xF000,
  kODrawBStoreContainer = 0xF001,
  kODrawDgContainer = 0xF002,
  kODrawSpgrContainer = 0xF003,
  kODrawSpContainer = 0xF004,
  kODrawFdgg = 0xF006,
  kODrawFbse = 0xF007,
  kODrawFdg = 0xF008,
  kODrawFspgr = 0xF009,
  kODrawFsp = 0xF00A,
  kODrawFopt = 0xF00B,
  kODrawChildAnchor = 0xF00F,
  kODrawClientAnchor = 0xF010,
  kODrawBlipEmf = 0xF01A,
  kODrawBlipWmf = 0xF01B,
  kODrawBlipPict = 0xF01C,
  kODrawBlipJpeg = 0xF01D,
  kODrawBlipPng = 0xF01E,
  kODrawBlipDib = 0xF01F,
  kODrawBlipLast = 0xF020,
  kODrawTertiaryFopt = 0xF122,
};

#pragma pack(push, 1)
struct ODrawRec_Chunk {
  uint16_t length;
  int64_t offset;
};
#pragma pack(pop)

struct ODrawRec_Source {
  VKRHANDLE stream;
  int64_t base;
  uint32_t length;
  const ODrawRec_Chunk* chunks;
  int32_t chunkCount;
  // Stream sources (kODrawStream): reads go through readAt, not the handle.
  ODrawRec_ReadFn readAt;
  void* readContext;
};

// The blocks a record list's small arrays are carved from (containers'
// children, property tables): a drawing of thousands of shapes then costs a
// few dozen blocks, not several per shape. Freed with the list. Blocks
// double up to kODrawPoolBlock bytes; an array over a quarter of that gets a
// block of its own.
struct ODrawPool;
constexpr uint32_t kODrawPoolBlock = 64 * 1024;

struct ODrawRec_Reader {
  VKRHANDLE stream;
  int64_t base;
  uint64_t inChunk;
  uint64_t relative;
  uint64_t total;
  int32_t chunkLength;
  uint32_t regionLength;
  uint32_t mode;
  uint32_t keepInMemory;
  const ODrawRec_Chunk* chunks;
  int32_t chunkCount;
  int32_t chunkIndex;
  int32_t depth;  // containers open
  // A window of the stream: records are read a field at a time, and each
  // field read through the stream would cost three seeks and a read.
  int64_t cacheStart;
  uint32_t cacheLength;
  uint8_t cache[16384];
  ODrawRec_ReadFn readAt;
  void* readContext;
  ODrawPool** pool;  // the list's pool, which every record array is carved from
};

struct ODrawRecord;

struct ODrawPropEntry {
  int32_t pid;
  int32_t fBid;
  int32_t fComplex;
  uint32_t op;
  uint8_t* complex;
  int32_t complexSize;
};

struct ODrawBlip {
  uint8_t rgbUid1[16];
  uint8_t tag;
  char file[260];  // empty when the data is in memory or absent
  uint8_t* data;
  uint32_t size;
  int32_t inMemory;
};

// What a container's children say of its shape, noted by the reader while
// they are at hand: an index by shape id then reads the containers alone.
enum ODrawShapeNote : uint8_t {
  kODrawShapeUnnoted = 0,  // a record the reader did not make: look at the children
  kODrawShapeNone = 1,     // no shape record (not a shape or group container, or none in it)
  kODrawShapeNoted = 2,    // shapeId is the shape's (a group's: its first child's)
};

struct ODrawContainerBody {
  ODrawRecord* children;
  int32_t childCount;
  int32_t childCapacity;
  uint32_t shapeId;
  uint8_t dgglbl;
  uint8_t pooled;  // children carved from the list's pool
  uint8_t shapeNote;  // ODrawShapeNote
};

struct ODrawFdgg {
  uint32_t spidMax;
  int32_t cidcl;
  uint32_t cspSaved;
  uint32_t cdgSaved;
  uint32_t* dgids;
  uint32_t* cspidCurs;
  int32_t pairCount;
};

struct ODrawBse {
  uint8_t btWin32, btMacOS;
  uint8_t rgbUid[16];
  uint16_t tag;
  uint32_t size;
  uint32_t cRef;
  uint32_t foDelay;
  uint8_t reserved1;
  uint8_t cbName;
  uint8_t reserved2[2];
  uint8_t name[255];
  uint16_t blipVerInstance;
  uint16_t blipType;
  uint32_t blipLength;
  ODrawBlip blip;
};

struct ODrawRect {
  int32_t left, top, right, bottom;
};

struct ODrawRecord {
  uint16_t verInstance;
  uint16_t recType;
  uint32_t recLen;
  int64_t dataOffset;
  union {
    ODrawContainerBody container;
    // The drawing group's record and the picture records are held apart:
    // most records are a few words, and a drawing of thousands of shapes
    // would otherwise carry their size in each. Copies of a record share them.
    ODrawFdgg* fdgg;
    ODrawBse* bse;
    struct {
      uint32_t csp, spidCur;
    } fdg;
    ODrawRect fspgr;
    struct {
      uint32_t spid, flags;
      int32_t shapeType;
    } fsp;
    struct {
      ODrawPropEntry* entries;
      int32_t entryCount;
    } fopt;
    ODrawRect childAnchor;
    uint32_t clientAnchorDoc;
    uint8_t clientAnchorSheet[18];
    // kODrawStream: the anchor's bytes as stored (8 or 16), and their count.
    struct {
      uint8_t bytes[16];
      uint32_t length;
    } clientAnchorRaw;
    ODrawBlip* blip;
  };

  uint16_t recInstance() const { return verInstance >> 4; }
  bool IsContainer() const { return recType >= kODrawDggContainer && recType <= kODrawSpContainer; }
};

// Thousands of records make a drawing: each stays five words.
static_assert(sizeof(ODrawRecord) == 40, "ODrawRecord grew");

struct ODrawRecList {
  ODrawRecord* records;
  int32_t count;
  ODrawPool* pool;  // owned: the records' arrays (a large container's children excepted)
};

int32_t ODrawRec_ReadRecordList(const ODrawRec_Source* source, uint32_t mode, ODrawRecList* list, uint32_t keepInMemory);
int32_t ODrawRec_ReadBytes(ODrawRec_Reader* reader, void* buffer, uint32_t count);
int32_t ODrawRec_Skip(ODrawRec_Reader* reader, uint64_t count);
int32_t ODrawRec_SkipSegmented(ODrawRec_Reader* reader, uint64_t count);
int32_t ODrawRec_ReadHeader(ODrawRec_Reader* reader, ODrawRecord* head);
int32_t ODrawRec_ReadRecord(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawRecord* record);
int32_t ODrawRec_ReadContainer(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawRecord* record);
int32_t ODrawRec_ReadFdgg(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawRecord* record);
int32_t ODrawRec_ReadBse(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawRecord* record);
int32_t ODrawRec_ReadFopt(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawRecord* record);
int32_t ODrawRec_ReadBlip(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawBlip* blip);
// kODrawStream pictures: the data in memory after the UID(s) and tag; a DIB
// gains the 14-byte BMP file header in front.
int32_t ODrawRec_ReadStreamBlip(ODrawRec_Reader* reader, const ODrawRecord* head, ODrawBlip* blip);
// Instances of the two-UID picture forms (a second 16-byte UID before the tag).
bool ODrawRec_HasSecondUid(uint16_t recType, uint16_t instance);
// The BMP file header of a DIB from its information header (up to 40 bytes).
void ODrawRec_BuildBmpFileHeader(uint8_t header[14], const uint8_t* info, uint32_t infoLength);

void ODrawRecList_Free(ODrawRecList* list);
// The blocks the list's pool holds (for tests of the carving).
int32_t ODrawRecList_PoolBlocks(const ODrawRecList* list);
void ODrawRecList_FreeIfAny(ODrawRecList* list);
void ODrawRec_FreeChildren(ODrawRecord* container);
void ODrawRec_FreeChildrenIfAny(ODrawRecord* container);
void ODrawRec_FreeRecordData(ODrawRecord* record);
// The drawing group record's block and its arrays.
void ODrawRec_FreeFdggArrays(ODrawRecord* record);
void ODrawRec_FreeFoptEntries(ODrawRecord* record);
void ODrawRec_FreeBlipData(ODrawBlip* blip);

const ODrawRecord* ODrawRecList_Find(const ODrawRecList* list, uint16_t recType);
const ODrawRecord* ODrawRec_FindChild(const ODrawRecord* container, uint16_t recType);
// A shape container's id is its first shape record's; a group's is its first
// child's. The reader's note is read where it made one, else the children.
bool ODrawRec_ShapeIdOf(const ODrawRecord* container, uint32_t* spid);
// The picture-store entry of 1-based index, copied shallowly (the caller never frees it).
int32_t ODrawRec_GetBse(const ODrawRecord* dgg, int32_t index, ODrawRecord* out);
struct ODrawPoint {
  int32_t x, y;
};
void ODrawRec_ReadVertices(const uint8_t head[6], const uint8_t* elements, ODrawPoint* points);

#endif
