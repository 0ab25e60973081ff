// The OfficeArt record reader: chunk-aware reads and skips that never move
// the caller's stream position, the record bodies by type, containers
// nested at most a few levels, and the top-level list of a region.
#include "ODrawRec.h"

#include <algorithm>
#include <cstring>

#include "vkkrn_io.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// The pool hands AddressSanitizer its state by hand: NewPoolBlock marks a fresh block
// unaddressable, PoolCarve opens just the bytes it gives out, and FreePool opens the whole block
// again before it is freed.
#define VK_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VK_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// Without the sanitizer both macros still evaluate their arguments to void, so variables passed to
// them count as used.
#define VK_POOL_POISON(p, n) ((void)(p), (void)(n))
#define VK_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The head is aligned to 16, so its size is a multiple of 16 and Data() keeps the alignment of the
// block. PoolCarve rounds requests to 16 as well, which keeps each later piece on the same
// boundary.
struct alignas(16) ODrawPool {
  ODrawPool* next;  // the block before
  size_t size;      // bytes after the head
  size_t used;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// Passes the memory manager's answer on, but turns VK_SUCCESS into VK_ERR_NO_MEMORY: a caller
// holding a null pointer must not see a success status.
int32_t ReportFailure(size_t bytes) {
  const int answer = V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(bytes), 0);
  return answer == VK_SUCCESS ? VK_ERR_NO_MEMORY : answer;
}

// Asks for one byte when bytes is 0, so that a null result means failure and not an empty request.
// *status is written on failure alone; callers set it to VK_SUCCESS beforehand.
void* AllocZeroed(size_t bytes, int32_t* status) {
  void* block = V_LocalAllocInit(1, bytes ? bytes : 1, __LINE__, __FILE__);
  if (!block) *status = ReportFailure(bytes);
  return block;
}

void FreeBlock(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

constexpr size_t kPoolFirst = 4096;
// Below the C library's mapping threshold: a freed block is reused, not mapped afresh.
constexpr size_t kPoolMost = kODrawPoolBlock;

// The bytes behind the head are left as the allocator gave them; PoolCarve zeroes each piece when
// it hands it out.
ODrawPool* NewPoolBlock(size_t size, ODrawPool* next, int32_t* status) {
  auto* block = static_cast<ODrawPool*>(V_LocalAlloc(1, sizeof(ODrawPool) + size, __LINE__, __FILE__));
  if (!block) {
    *status = ReportFailure(sizeof(ODrawPool) + size);
    return nullptr;
  }
  block->next = next;
  block->size = size;
  block->used = 0;
  // Under AddressSanitizer what is not handed out stays unaddressable.
  VK_POOL_POISON(block->Data(), size);
  return block;
}

// Zeroed bytes from the pool: blocks double up to kPoolMost; a request over
// a quarter of that gets a block of its own behind the current one. The
// first `filled` bytes are the caller's to write, and are not zeroed.
void* PoolCarve(ODrawPool** pool, size_t bytes, int32_t* status, size_t filled = 0) {
  // Rounds up to the next multiple of 16: 20 becomes 32, 32 stays 32.
  bytes = (bytes + 15) & ~size_t{15};
  ODrawPool* head = *pool;
  uint8_t* out = nullptr;
  if (bytes > kPoolMost / 4) {
    // The block goes behind the head, so the room left in the current head still serves later
    // small requests. In an empty pool it becomes the head itself, with used equal to size, and
    // the next small request opens a new block.
    ODrawPool* own = NewPoolBlock(bytes, head ? head->next : nullptr, status);
    if (!own) return nullptr;
    if (head)
      head->next = own;
    else
      *pool = own;
    own->used = bytes;
    out = own->Data();
  } else {
    // When the head is too full its remaining bytes are given up and a new head of twice the size
    // is put in front, up to kPoolMost. The larger of that size and the request is taken, so the
    // piece fits in the new block.
    if (!head || head->size - head->used < bytes) {
      const size_t size = head ? std::min(head->size * 2, kPoolMost) : kPoolFirst;
      if (!(head = NewPoolBlock(std::max(size, bytes), head, status))) return nullptr;
      *pool = head;
    }
    out = head->Data() + head->used;
    head->used += bytes;
  }
  VK_POOL_UNPOISON(out, bytes);
  // The clamp keeps bytes - filled from wrapping round when the caller names more bytes than the
  // piece holds.
  filled = std::min(filled, bytes);
  std::memset(out + filled, 0, bytes - filled);
  return out;
}

// Blocks go without a look at what lies in them. Whatever the pooled records own on the heap must
// have been freed before.
void FreePool(ODrawPool* pool) {
  while (pool) {
    ODrawPool* next = pool->next;
    VK_POOL_UNPOISON(pool->Data(), pool->size);
    V_LocalFree(pool, __LINE__, __FILE__);
    pool = next;
  }
}

// Frees its block on whichever return leaves the scope; ODrawRec_ReadFopt uses it for a property
// table too large for the stack.
struct OwnedBlock {
  void* block = nullptr;
  ~OwnedBlock() { FreeBlock(block); }
};

// Reads at an absolute offset and puts the caller's position back.
bool ReadThrough(VKRHANDLE h, int64_t at, void* buffer, uint32_t n, int32_t* got);

// The source's read function when it has one, else the handle.
bool ReadSource(const ODrawRec_Reader* r, int64_t at, void* buffer, uint32_t n, int32_t* got) {
  // Both ways report a short read through *got and still answer true, so callers compare *got with
  // the size they need.
  if (!r->readAt) return ReadThrough(r->stream, at, buffer, n, got);
  *got = r->readAt(r->readContext, at, buffer, n);
  return *got >= 0;
}

bool ReadThrough(VKRHANDLE h, int64_t at, void* buffer, uint32_t n, int32_t* got) {
  // The position is noted before the first move and put back even when the seek or the read fails,
  // because the handle is shared with the caller.
  const int64_t noted = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  bool ok = V_RedirectedSeek(h, at, VK_SEEK_SET) == at;
  *got = ok ? V_RedirectedRead(h, buffer, static_cast<int32_t>(n)) : -1;
  V_RedirectedSeek(h, noted, VK_SEEK_SET);
  return ok && *got >= 0;
}

// A read the reader's window does not hold: small ones refill the window at
// the offset asked for; large ones go straight through.
bool ReadAtMissed(ODrawRec_Reader* r, int64_t at, void* buffer, uint32_t n) {
  if (at < 0) return false;
  int32_t got = 0;
  // A large read must come back whole, and it leaves the window as it was, so the window's earlier
  // bytes can still serve later reads.
  if (n > sizeof r->cache / 2) return ReadSource(r, at, buffer, n, &got) && got == static_cast<int32_t>(n);
  // The window is declared empty before the refill. If the source fails after overwriting part of
  // the cache, ReadAt must not serve the mixture under the old offset.
  r->cacheLength = 0;
  if (!ReadSource(r, at, r->cache, sizeof r->cache, &got)) return false;
  r->cacheStart = at;
  // Near the end of the source the window may come back short. What arrived is kept, and the
  // request fails just when its own n bytes are not all there.
  r->cacheLength = static_cast<uint32_t>(got);
  if (got < static_cast<int32_t>(n)) return false;
  std::memcpy(buffer, r->cache, n);
  return true;
}

// Small reads come from the reader's window of the stream; inline, so that a
// fixed field read from the window costs no call.
inline bool ReadAt(ODrawRec_Reader* r, int64_t at, void* buffer, uint32_t n) {
  if (n == 0) return true;
  // The whole request must lie in the window. With cacheStart 1000 and cacheLength 512, 8 bytes at
  // 1504 end at 1512 and are copied; the same read at 1505 goes to ReadAtMissed. An empty window
  // fails the test for n of 1 or more.
  if (at >= r->cacheStart && at + n <= r->cacheStart + static_cast<int64_t>(r->cacheLength)) {
    std::memcpy(buffer, r->cache + (at - r->cacheStart), n);
    return true;
  }
  return ReadAtMissed(r, at, buffer, n);
}

// Moves to the next chunk: the next entry of a list, else past the 4-byte
// header of a continuation record.
bool NextChunk(ODrawRec_Reader* r) {
  // Does not touch total: it counts record bytes, and the headers between chunks are not part of
  // any record.
  r->inChunk = 0;
  if (r->chunks) {
    // The index moves before the test, so the entry just finished is not used again; past the last
    // entry the read or skip that needed more bytes fails.
    if (++r->chunkIndex >= r->chunkCount) return false;
    r->base = r->chunks[r->chunkIndex].offset;
    r->chunkLength = r->chunks[r->chunkIndex].length;
    r->relative = 0;
  } else {
    // Without a list base stays put and relative runs on through the stream, so stepping over the
    // 4 header bytes lands on the next chunk's data. The new chunk is taken as kODrawSheetChunk
    // bytes long.
    r->relative += 4;
    r->chunkLength = static_cast<int32_t>(kODrawSheetChunk);
  }
  return true;
}

// Bytes of the region not yet consumed: what any length read from a record may claim.
uint64_t BytesLeft(const ODrawRec_Reader* r) { return r->regionLength > r->total ? r->regionLength - r->total : 0; }

// A read of a document region (one piece: its position runs on in step),
// checked against the region by the caller.
inline int32_t ReadDocBytes(ODrawRec_Reader* r, void* out, uint32_t n) {
  // The counters move after a successful read, so a failed one leaves the reader at the offset it
  // had.
  if (!ReadAt(r, r->base + static_cast<int64_t>(r->relative), out, n)) return VK_ERR_FILE_READ;
  r->total += n;
  r->inChunk += n;
  r->relative = r->inChunk;
  return VK_SUCCESS;
}

// A field of a size known here: from a document region's window without a
// call per field; anything else through ReadBytes.
template <uint32_t N>
int32_t ReadFixed(ODrawRec_Reader* r, void* out) {
  // ReadDocBytes does not check the region itself, so the test stands here. A field that would
  // cross the end falls through to ODrawRec_ReadBytes, which refuses it.
  if (r->mode == kODrawDoc && N <= BytesLeft(r)) return ReadDocBytes(r, out, N);
  return ODrawRec_ReadBytes(r, out, N);
}

// The stored bytes are copied straight into the value. This relies on a host with the file's
// little-endian order and on a T without padding.
template <typename T>
int32_t ReadField(ODrawRec_Reader* r, T* value) {
  return ReadFixed<sizeof(T)>(r, value);
}

int32_t SkipBody(ODrawRec_Reader* r, uint64_t count) { return ODrawRec_Skip(r, count); }

// Picks the slots a container's child array starts with and grows by at least, from the bytes it
// holds: 250000 bytes give 100. The answer 1 also lets ChildArray begin on the stack.
int32_t ChildStep(uint32_t recLen) {
  if (recLen <= 100000) return 1;
  if (recLen <= 1000000) return 100;
  if (recLen <= 10000000) return 300;
  return 500;
}

}  // namespace

// Fills the buffer across chunk borders. With 10 bytes left in the chunk and 16 asked for, the
// loop reads 10, moves to the next chunk and reads 6. After a failure the buffer may be partly
// filled and the counters stand behind the last piece read.
int32_t ODrawRec_ReadBytes(ODrawRec_Reader* r, void* buffer, uint32_t count) {
  if (!r || (!buffer && count)) return VK_ERR_INVALID_PARAMETER;
  // Nothing is read past the region, whatever a record claims.
  if (count > BytesLeft(r)) return VK_ERR_FILE_READ;
  auto* out = static_cast<uint8_t*>(buffer);
  if (r->mode == kODrawDoc) return ReadDocBytes(r, out, count);
  while (count > 0) {
    // chunkLength is signed and inChunk may have reached it, so both cases are turned into 0
    // before the unsigned subtraction could wrap. A chunk of length 0 is passed over by the
    // NextChunk call below.
    const uint64_t left = r->chunkLength > 0 && static_cast<uint64_t>(r->chunkLength) > r->inChunk
                              ? static_cast<uint64_t>(r->chunkLength) - r->inChunk
                              : 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, left));
    if (n > 0) {
      if (!ReadAt(r, r->base + static_cast<int64_t>(r->relative), out, n)) return VK_ERR_FILE_READ;
      r->inChunk += n;
      r->relative += n;
      r->total += n;
      out += n;
      count -= n;
    }
    // The move waits until more bytes are wanted. A read that ends exactly at a chunk's end stays
    // there, so finishing the last chunk is not an error.
    if (count > 0 && !NextChunk(r)) return VK_ERR_FILE_READ;
  }
  return VK_SUCCESS;
}

// The same walk as in ODrawRec_ReadBytes without reading. It has no region test: total may pass
// regionLength, after which BytesLeft answers 0 and reads of one byte or more are refused.
int32_t ODrawRec_SkipSegmented(ODrawRec_Reader* r, uint64_t count) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  while (count > 0) {
    const uint64_t left = r->chunkLength > 0 && static_cast<uint64_t>(r->chunkLength) > r->inChunk
                              ? static_cast<uint64_t>(r->chunkLength) - r->inChunk
                              : 0;
    const uint64_t n = std::min(count, left);
    r->inChunk += n;
    r->relative += n;
    r->total += n;
    count -= n;
    if (count > 0 && !NextChunk(r)) return VK_ERR_FILE_READ;
  }
  return VK_SUCCESS;
}

int32_t ODrawRec_Skip(ODrawRec_Reader* r, uint64_t count) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  if (r->mode != kODrawDoc) return ODrawRec_SkipSegmented(r, count);
  // In one unbroken region a skip is plain arithmetic. A length beyond the region is not refused
  // here; it pushes total past regionLength, which ends the loop in ODrawRec_ReadRecordList.
  r->inChunk += count;
  r->relative = r->inChunk;
  r->total += count;
  return VK_SUCCESS;
}

int32_t ODrawRec_ReadHeader(ODrawRec_Reader* r, ODrawRecord* head) {
  if (!r || !head) return VK_ERR_INVALID_PARAMETER;
  std::memset(head, 0, sizeof *head);
  // A stream region ends in padding: fewer than 9 bytes hold no record.
  if (r->mode == kODrawStream && BytesLeft(r) < 9) {
    // The padding is consumed and the caller gets a zeroed header with VK_SUCCESS. With nothing
    // left at all the skip is 0 bytes and total stands still, the case ODrawRec_ReadContainer
    // watches for.
    head->dataOffset = r->base + static_cast<int64_t>(r->relative);
    return ODrawRec_Skip(r, BytesLeft(r));
  }
  uint8_t bytes[8];
  const int32_t status = ReadFixed<sizeof bytes>(r, bytes);
  if (status != VK_SUCCESS) return status;
  // The fields are little-endian: bytes 0x0F 0x00 give 0x000F. The low 4 bits are the version and
  // the high 12 the instance, which some records use as a count or a type.
  head->verInstance = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  head->recType = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  std::memcpy(&head->recLen, bytes + 4, 4);
  // Taken after the header has been read, so it is the absolute offset of the record's body.
  head->dataOffset = r->base + static_cast<int64_t>(r->relative);
  return VK_SUCCESS;
}

namespace {

// Releases what a record owns, not the record: that belongs to the array or list holding it. For
// containers this runs down through the nested children.
void FreeRecord(ODrawRecord* record) {
  if (record->IsContainer())
    ODrawRec_FreeChildrenIfAny(record);
  else
    ODrawRec_FreeRecordData(record);
}

// Children read so far: a small container's on the stack until it ends,
// then copied to an array of exactly their count; a large one's in an array
// that grows by doubling, or at once to what the children read so far
// foretell for the container's length.
struct ChildArray {
  static constexpr int32_t kOnStack = 8;
  // Each open container has one such array on the stack. The depth limit in ODrawRec_ReadContainer
  // is what bounds the total, so weigh the two together when changing either.
  ODrawRecord local[kOnStack];
  ODrawContainerBody* body;
  ODrawPool** pool;
  // Counts the children in local. Once they have moved to the heap, body->childCount takes over
  // and this value stays where it was.
  int32_t count = 0;

  // The children of `length` bytes at the rate of the `read` ones in
  // `readBytes`, an eighth more for slack; 0 before any.
  static int64_t Foretold(uint64_t length, int64_t read, uint64_t readBytes) {
    if (read <= 0 || readBytes == 0) return 0;
    // For example, 8 children in 1600 bytes of an 80000-byte container: 8 * 80000 / 1600 is 400,
    // an eighth more is 450, plus one gives 451 slots.
    return static_cast<int64_t>(static_cast<double>(read) * length / static_cast<double>(readBytes) * 1.125) + 1;
  }

  // `length`: the container's bytes the region holds; `readBytes`: those
  // before this child's header.
  ODrawRecord* Next(uint64_t length, int32_t step, uint64_t readBytes, int32_t* status) {
    if (!body->children && count < kOnStack && step == 1) return &local[count++];
    if (!body->children) {
      // Spilled from the stack, or large from the start.
      const int64_t most = static_cast<int64_t>(length / 8) + 1;
      // A container spilling from the stack asks for 16 slots or the forecast, whichever is more.
      // With 8 children in 160 of 200 bytes the forecast is 12, so 16 are asked for, under the
      // limit of 200 / 8 + 1 = 26.
      const int64_t wanted = std::max<int64_t>(step > 1 ? step : 2 * kOnStack, Foretold(length, count, readBytes));
      // Never below count + 1: the spilled children and the one about to be returned must fit even
      // when the length allows fewer.
      const int32_t first = static_cast<int32_t>(std::max<int64_t>(count + 1, std::min<int64_t>(wanted, most)));
      body->children = static_cast<ODrawRecord*>(AllocZeroed(sizeof(ODrawRecord) * first, status));
      if (!body->children) return nullptr;
      body->childCapacity = first;
      // A flat copy that hands over the pointers the children own. The copies in local are not
      // freed afterwards, as Finish leaves them alone once body->children is set.
      std::memcpy(body->children, local, sizeof(ODrawRecord) * count);
      body->childCount = count;
    }
    if (body->childCount >= body->childCapacity) {
      // Doubling keeps a container of thousands of shapes from being copied
      // once per step; each child takes at least its 8-byte header.
      const int64_t most = static_cast<int64_t>(length / 8) + 1;
      // Takes the largest of one more step, twice the capacity and the forecast; the limit from
      // the container's length then cuts it back.
      const int64_t wanted = std::max<int64_t>({int64_t{body->childCapacity} + step, int64_t{body->childCapacity} * 2,
                                                Foretold(length, body->childCount, readBytes)});
      const int32_t capacity =
          static_cast<int32_t>(std::max<int64_t>(body->childCount + 1, std::min<int64_t>(most, wanted)));
      const size_t bytes = sizeof(ODrawRecord) * static_cast<size_t>(capacity);
      auto* grown = static_cast<ODrawRecord*>(
          V_LocalReallocInit(body->children, sizeof(ODrawRecord) * body->childCapacity, bytes, __LINE__, __FILE__));
      if (!grown) {
        *status = VK_ERR_NO_MEMORY;
        return nullptr;
      }
      // Replaced after the null test: when growing fails, the old array stays with the body and
      // its children are still freed with the container.
      body->children = grown;
      body->childCapacity = capacity;
    }
    return &body->children[body->childCount++];
  }

  // The children read stay with the container, whatever ended the read, so
  // that freeing it frees them.
  int32_t Finish(int32_t status) {
    // A heap array is already in the body. What remains is the stack case, where the records would
    // vanish when ODrawRec_ReadContainer returns.
    if (body->children) return status;
    int32_t kept = VK_SUCCESS;
    const size_t bytes = sizeof(ODrawRecord) * (count ? count : 1);
    // All the bytes of the counted records are named as filled, so the pool does not zero what the
    // copy below overwrites. With no children one zeroed record is carved, which keeps children
    // non-null.
    body->children = static_cast<ODrawRecord*>(PoolCarve(pool, bytes, &kept, sizeof(ODrawRecord) * count));
    if (!body->children) {
      // Without a pool piece nothing else refers to these children, so they are freed here, and
      // the allocation's failure replaces the status of the read.
      for (int32_t i = 0; i < count; ++i) FreeRecord(&local[i]);
      return kept;
    }
    std::memcpy(body->children, local, sizeof(ODrawRecord) * count);
    body->childCapacity = count ? count : 1;
    body->childCount = count;
    // Tells ODrawRec_FreeChildren that the array goes with the pool and must not be freed by
    // itself.
    body->pooled = 1;
    return status;
  }
};

// Noted while the container's own children are still in cache.
void NoteShape(ODrawRecord* record) {
  // ODrawRec_ShapeIdOf answers from the note when there is one, so the note is first set to
  // unnoted to make it search the children. A group finds its first child noted already, since
  // inner containers finish before outer ones.
  ODrawContainerBody& body = record->container;
  body.shapeNote = kODrawShapeUnnoted;  // read the children just read
  uint32_t spid = 0;
  const bool noted = ODrawRec_ShapeIdOf(record, &spid);
  body.shapeId = noted ? spid : 0;
  body.shapeNote = noted ? kODrawShapeNoted : kODrawShapeNone;
}

}  // namespace

int32_t ODrawRec_ReadContainer(ODrawRec_Reader* r, const ODrawRecord* head, ODrawRecord* record) {
  // Checked before anything is allocated, so damaged data cannot drive the recursion through
  // ODrawRec_ReadRecord deeper than the limit.
  if (r->depth >= kODrawMaxDepth) return VK_ERR_FORMAT;
  ODrawContainerBody& body = record->container;
  if (head->recLen == 0) {
    body.shapeNote = kODrawShapeNone;
    return VK_SUCCESS;
  }
  // Arrays are sized by what the region holds, not by what a length claims.
  const uint64_t held = std::min<uint64_t>(head->recLen, BytesLeft(r));
  const int32_t step = ChildStep(static_cast<uint32_t>(held));
  ChildArray children;
  // This body sits in a slot of the parent's own child array. The pointer stays good because the
  // parent asks for its next slot, and may move its array, after this container is finished.
  children.body = &body;
  children.pool = r->pool;
  int32_t status = VK_SUCCESS;
  const uint64_t start = r->total;
  ++r->depth;
  // Measured on total, which leaves out the chunk headers in between, so recLen compares correctly
  // across chunks. A last child that runs past recLen is not cut short; the loop just ends behind
  // it.
  while (r->total - start < head->recLen) {
    ODrawRecord child;
    const uint64_t before = r->total;
    status = ODrawRec_ReadHeader(r, &child);
    if (status != VK_SUCCESS) break;
    // A stream region that has ended answers empty headers without reading:
    // a container claiming more than the region would take them for ever.
    if (r->total == before) break;
    ODrawRecord* into = children.Next(held, step, before - start, &status);
    if (!into) break;
    status = ODrawRec_ReadRecord(r, &child, into);
    if (status != VK_SUCCESS) break;
  }
  // The loop is left by break and not by return, so this line and Finish run after failures too
  // and the children read so far are kept for freeing.
  --r->depth;
  status = children.Finish(status);
  NoteShape(record);
  return status;
}

int32_t ODrawRec_ReadFdgg(ODrawRec_Reader* r, const ODrawRecord* head, ODrawRecord* record) {
  if (head->recLen < 16) return VK_ERR_FORMAT;
  int32_t status = VK_SUCCESS;
  // Stored in the record at once, so an early return below leaves the block where
  // ODrawRec_FreeFdggArrays finds it.
  record->fdgg = static_cast<ODrawFdgg*>(AllocZeroed(sizeof(ODrawFdgg), &status));
  if (!record->fdgg) return status;
  ODrawFdgg& f = *record->fdgg;
  if ((status = ReadField(r, &f.spidMax)) != VK_SUCCESS || (status = ReadField(r, &f.cidcl)) != VK_SUCCESS ||
      (status = ReadField(r, &f.cspSaved)) != VK_SUCCESS || (status = ReadField(r, &f.cdgSaved)) != VK_SUCCESS)
    return status;
  // cidcl decides here whether pairs are read; their number comes from the record's length. With
  // recLen 40, 24 bytes remain behind the four fixed fields, which makes 3 pairs.
  if (f.cidcl <= 0) return VK_SUCCESS;
  const uint64_t pairBytes = head->recLen - 16u;
  // Tested before the arrays are allocated, so a false recLen cannot ask for more memory than the
  // region could fill.
  if (pairBytes > BytesLeft(r)) return VK_ERR_FORMAT;
  const uint32_t pairs = static_cast<uint32_t>(pairBytes / 8);
  f.dgids = static_cast<uint32_t*>(AllocZeroed(4u * pairs, &status));
  f.cspidCurs = f.dgids ? static_cast<uint32_t*>(AllocZeroed(4u * pairs, &status)) : nullptr;
  if (!f.cspidCurs) return status;
  for (uint32_t i = 0; i < pairs; ++i) {
    if ((status = ReadField(r, &f.dgids[i])) != VK_SUCCESS || (status = ReadField(r, &f.cspidCurs[i])) != VK_SUCCESS)
      return status;
    // Raised after both halves of a pair are in, so a read that breaks off leaves a count of
    // complete pairs.
    f.pairCount = static_cast<int32_t>(i + 1);
  }
  return VK_SUCCESS;
}

int32_t ODrawRec_ReadBlip(ODrawRec_Reader* r, const ODrawRecord* head, ODrawBlip* blip) {
  int32_t status = ODrawRec_ReadBytes(r, blip->rgbUid1, sizeof blip->rgbUid1);
  if (status != VK_SUCCESS) return status;
  // For these types the 16-byte id is all that is kept: data stays null and the caller,
  // ODrawRec_ReadRecord, skips the rest of the body.
  if (head->recType >= kODrawBlipEmf && head->recType <= kODrawBlipPict) return VK_SUCCESS;
  if (r->mode == kODrawStream) return ODrawRec_ReadStreamBlip(r, head, blip);
  if (head->recLen < 17) return VK_ERR_FORMAT;
  if ((status = ReadField(r, &blip->tag)) != VK_SUCCESS) return status;
  // 17 is the 16-byte id plus the tag byte; the picture fills the rest.
  const uint64_t size = head->recLen - 17u;
  if (size > BytesLeft(r)) return VK_ERR_FORMAT;
  uint8_t piece[kODrawSheetChunk];
  if (r->keepInMemory) {
    blip->data = static_cast<uint8_t*>(AllocZeroed(static_cast<size_t>(size), &status));
    if (!blip->data) return status;
    blip->size = static_cast<uint32_t>(size);
    // Data, size and the flag are set before the bytes arrive. After a failed read the block is
    // still owned by the blip and goes with ODrawRec_FreeBlipData.
    blip->inMemory = 1;
    for (uint64_t done = 0; done < size;) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size - done, sizeof piece));
      if ((status = ODrawRec_ReadBytes(r, piece, n)) != VK_SUCCESS) return status;
      std::memcpy(blip->data + done, piece, n);
      done += n;
    }
    return VK_SUCCESS;
  }
  if (V_GetTempFileNameA(blip->file, "ODW") != VK_SUCCESS) {
    blip->file[0] = 0;
    return 0;
  }
  const VKRHANDLE out = V_RedirectedTempFileOpenA(blip->file, 0x42, 0600);
  if (out == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  blip->inMemory = 0;
  for (uint64_t done = 0; done < size;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size - done, sizeof piece));
    // Leaves the loop instead of returning so that the handle is closed below. The file may then
    // be incomplete; its name stays in the blip, and ODrawRec_FreeBlipData deletes it.
    if ((status = ODrawRec_ReadBytes(r, piece, n)) != VK_SUCCESS) break;
    if (V_RedirectedTempFileWrite(out, piece, static_cast<int32_t>(n)) != static_cast<int32_t>(n)) {
      status = VK_ERR_FILE_WRITE;
      break;
    }
    done += n;
  }
  V_RedirectedTempFileClose(out);
  return status;
}

// A second 16-byte id lies between the first and the tag for these pairs of type and instance. A
// wrong answer would shift the tag and the picture data by 16 bytes.
bool ODrawRec_HasSecondUid(uint16_t recType, uint16_t instance) {
  switch (recType) {
    case kODrawBlipJpeg: return instance == 0x46B || instance == 0x6E3;
    case kODrawBlipPng: return instance == 0x6E1;
    case kODrawBlipDib: return instance == 0x7A9;
    case kODrawBlipLast: return instance == 0x6E5;
    default: return false;
  }
}

// Writes the signature and the pixel offset; the other header bytes stay zero. info is the bitmap
// info header as stored and may be shorter than 40 bytes, or null.
void ODrawRec_BuildBmpFileHeader(uint8_t header[14], const uint8_t* info, uint32_t infoLength) {
  std::memset(header, 0, 14);
  header[0] = 'B';
  header[1] = 'M';
  // These stand in for fields that infoLength does not reach. Each test below asks for the end of
  // its field: the bit count ends at byte 16, compression at 20, the colours used at 36.
  uint32_t biSize = 40, bits = 24, compression = 0, used = 0;
  if (info && infoLength >= 4) std::memcpy(&biSize, info, 4);
  if (info && infoLength >= 16) bits = static_cast<uint32_t>(info[14] | info[15] << 8);
  if (info && infoLength >= 20) std::memcpy(&compression, info + 16, 4);
  if (info && infoLength >= 36) std::memcpy(&used, info + 32, 4);
  // The palette as stored: biClrUsed entries when given, else the full
  // 2^bits; a 40-byte header with BI_BITFIELDS is followed by its three masks.
  uint64_t offset = 14u + static_cast<uint64_t>(biSize);
  // 8 bits with no count give 14 + 40 + 4 * 256 = 1078; with 16 colours used, 14 + 40 + 64 = 118.
  // A count above 2^bits is treated as none. At 24 bits no palette is added and the offset is 54.
  if (bits <= 8) offset += 4u * static_cast<uint64_t>(used && used <= (1u << bits) ? used : (1u << bits));
  if (compression == 3 && biSize == 40) offset += 12;
  // biSize comes from the file and may be close to the 32-bit limit, so the sum is kept in 64 bits
  // and clamped instead of wrapping to a small offset.
  const uint32_t at = static_cast<uint32_t>(std::min<uint64_t>(offset, 0xFFFFFFFFu));
  std::memcpy(header + 10, &at, 4);
}

int32_t ODrawRec_ReadStreamBlip(ODrawRec_Reader* r, const ODrawRecord* head, ODrawBlip* blip) {
  // Counts the first id, which ODrawRec_ReadBlip has already consumed, and the tag. With a second
  // id it becomes 33, and the remainder of recLen is the picture.
  uint64_t fixed = 17;
  int32_t status;
  if (ODrawRec_HasSecondUid(head->recType, head->recInstance())) {
    uint8_t second[16];
    if ((status = ODrawRec_ReadBytes(r, second, sizeof second)) != VK_SUCCESS) return status;
    fixed += 16;
  }
  if (head->recLen < fixed) return VK_ERR_FORMAT;
  if ((status = ReadField(r, &blip->tag)) != VK_SUCCESS) return status;
  const uint64_t size = head->recLen - fixed;
  if (size > BytesLeft(r)) return VK_ERR_FORMAT;
  const bool dib = head->recType == kODrawBlipDib;
  // A DIB gets 14 bytes in front for its file header, so the block can be used as a complete BMP.
  // blip->size includes them.
  const uint64_t total = size + (dib ? 14 : 0);
  if (total > 0xFFFFFFFFu) return VK_ERR_FORMAT;
  blip->data = static_cast<uint8_t*>(V_LocalAllocInit(1, total ? static_cast<size_t>(total) : 1, __LINE__, __FILE__));
  if (!blip->data) return VK_ERR_NO_MEMORY;
  blip->size = static_cast<uint32_t>(total);
  blip->inMemory = 1;
  uint8_t* out = blip->data + (dib ? 14 : 0);
  for (uint64_t done = 0; done < size;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size - done, kODrawSheetChunk));
    if ((status = ODrawRec_ReadBytes(r, out + done, n)) != VK_SUCCESS) return status;
    done += n;
  }
  // Must follow the read: the header is computed from the info header that now lies at out. At
  // most 40 bytes of it are offered, fewer when the picture itself is smaller.
  if (dib) ODrawRec_BuildBmpFileHeader(blip->data, out, static_cast<uint32_t>(std::min<uint64_t>(size, 40)));
  return VK_SUCCESS;
}

int32_t ODrawRec_ReadBse(ODrawRec_Reader* r, const ODrawRecord* head, ODrawRecord* record) {
  int32_t status = VK_SUCCESS;
  record->bse = static_cast<ODrawBse*>(AllocZeroed(sizeof(ODrawBse), &status));
  if (!record->bse) return status;
  ODrawBse& b = *record->bse;
  // The 36 fixed bytes are read in one go and taken apart by offset, so the layout of ODrawBse
  // need not match the stored one.
  uint8_t fixed[36];
  status = ODrawRec_ReadBytes(r, fixed, sizeof fixed);
  if (status != VK_SUCCESS) return status;
  b.btWin32 = fixed[0];
  b.btMacOS = fixed[1];
  std::memcpy(b.rgbUid, fixed + 2, 16);
  b.tag = static_cast<uint16_t>(fixed[18] | fixed[19] << 8);
  std::memcpy(&b.size, fixed + 20, 4);
  std::memcpy(&b.cRef, fixed + 24, 4);
  std::memcpy(&b.foDelay, fixed + 28, 4);
  b.reserved1 = fixed[32];
  b.cbName = fixed[33];
  b.reserved2[0] = fixed[34];
  b.reserved2[1] = fixed[35];
  if (b.cbName && (status = ODrawRec_ReadBytes(r, b.name, b.cbName)) != VK_SUCCESS) return status;
  // Nothing behind the name means no embedded picture: with recLen 36 and cbName 0 the entry ends
  // here and its blip stays zeroed.
  if (head->recLen <= 36u + b.cbName) return VK_SUCCESS;
  // The embedded blip has a header of its own, and ODrawRec_ReadBlip measures the picture by that
  // length, not by the entry's.
  ODrawRecord blipHead;
  if ((status = ODrawRec_ReadHeader(r, &blipHead)) != VK_SUCCESS) return status;
  b.blipVerInstance = blipHead.verInstance;
  b.blipType = blipHead.recType;
  b.blipLength = blipHead.recLen;
  return ODrawRec_ReadBlip(r, &blipHead, &b.blip);
}

int32_t ODrawRec_ReadFopt(ODrawRec_Reader* r, const ODrawRecord* head, ODrawRecord* record) {
  // The instance is the number of 6-byte entries. It has 12 bits, so the table is at most 4095 * 6
  // = 24570 bytes.
  const int32_t n = head->recInstance();
  if (static_cast<uint64_t>(n) * 6 > BytesLeft(r)) return VK_ERR_FORMAT;
  // The table is read whole first: its complex parts' sizes then give one
  // block for the entries and every part behind them, not a block apiece.
  // A shape's table is a few entries: those stay on the stack.
  uint8_t local[64 * 6];
  int32_t status = VK_SUCCESS;
  OwnedBlock large;
  uint8_t* table = local;
  if (n > 64 && !(table = static_cast<uint8_t*>(large.block = AllocZeroed(6u * static_cast<size_t>(n), &status))))
    return status;
  status = ODrawRec_ReadBytes(r, table, 6u * static_cast<uint32_t>(n));
  if (status != VK_SUCCESS) return status;
  uint64_t complexBytes = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* t = table + 6 * i;
    uint32_t op;
    std::memcpy(&op, t + 2, 4);
    // The high bit of the second byte is the complex flag, bit 15 of the id. Six bytes more than
    // op are reserved per part, since its array head, which decides whether they are needed, has
    // not been read yet.
    if ((t[1] & 0x80) && op > 5) complexBytes += static_cast<uint64_t>(op) + 6;
  }
  // A part is read only when its bytes lie in the region, so the parts
  // that are read never need more than the region holds.
  complexBytes = std::min<uint64_t>(complexBytes, BytesLeft(r) + 6);
  // The entries come first and the parts directly behind them; with no entries room for one is
  // still taken, so the block is not empty.
  const size_t entryBytes = sizeof(ODrawPropEntry) * static_cast<size_t>(n ? n : 1);
  const size_t blockBytes = entryBytes + static_cast<size_t>(complexBytes);
  auto* block = static_cast<uint8_t*>(PoolCarve(r->pool, blockBytes, &status));
  if (!block) return status;
  auto* entries = reinterpret_cast<ODrawPropEntry*>(block);
  uint8_t* parts = block + entryBytes;
  record->fopt.entries = entries;
  record->fopt.entryCount = n;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* t = table + 6 * i;
    const uint16_t opid = static_cast<uint16_t>(t[0] | t[1] << 8);
    std::memcpy(&entries[i].op, t + 2, 4);
    // The low 14 bits are the property id and the top two are flags: 0xC145 gives pid 0x0145 with
    // fBid and fComplex both 1.
    entries[i].pid = opid & 0x3FFF;
    entries[i].fBid = (opid >> 14) & 1;
    entries[i].fComplex = (opid >> 15) & 1;
  }
  // A second pass, because the complex parts follow the whole table in the order of their entries.
  // Each must be read or skipped in turn, or the next would start at the wrong byte.
  for (int32_t i = 0; i < n; ++i) {
    ODrawPropEntry& e = entries[i];
    if (!e.fComplex) continue;
    // Five bytes or fewer cannot hold the 6-byte array head. They are skipped, and complex stays
    // null because the pool zeroed the block.
    if (e.op <= 5) {
      if (e.op && (status = SkipBody(r, e.op)) != VK_SUCCESS) return status;
      continue;
    }
    uint8_t arrayHead[6];
    if ((status = ODrawRec_ReadBytes(r, arrayHead, sizeof arrayHead)) != VK_SUCCESS) return status;
    const uint16_t cbElem = static_cast<uint16_t>(arrayHead[4] | arrayHead[5] << 8);
    // With an element size of 0xFFF0 op does not count the head. For op 24 the part is then 30
    // bytes, 24 of them still to read; with any other element size it is 24 bytes, 18 still to
    // read.
    const uint64_t size = static_cast<uint64_t>(e.op) + (cbElem == 0xFFF0 ? 6 : 0);
    // The complex data must lie in the region: the bytes after the head.
    if (size - 6 > BytesLeft(r)) return VK_ERR_FORMAT;
    e.complex = parts;
    e.complexSize = static_cast<int32_t>(size);
    // Parts lie end to end without padding, so a part may start at any address and its values
    // should be copied out bytewise, as ODrawRec_ReadVertices does.
    parts += size;
    std::memcpy(e.complex, arrayHead, sizeof arrayHead);
    if ((status = ODrawRec_ReadBytes(r, e.complex + 6, static_cast<uint32_t>(size - 6))) != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

namespace {

int32_t ReadRect(ODrawRec_Reader* r, ODrawRect* rect) { return ReadFixed<sizeof *rect>(r, rect); }

}  // namespace

// Dispatches on the header and leaves the reader behind the body on success. After a failure it
// stays where the read broke off, and the record still has to be freed by its owner.
int32_t ODrawRec_ReadRecord(ODrawRec_Reader* r, const ODrawRecord* head, ODrawRecord* record) {
  if (!r || !head || !record) return VK_ERR_INVALID_PARAMETER;
  const uint64_t start = r->total;
  // Zeroing first means that a body which fails early holds null pointers for the free functions.
  // head must be a different object from record, as its fields are copied after this.
  std::memset(record, 0, sizeof *record);
  record->verInstance = head->verInstance;
  record->recType = head->recType;
  record->recLen = head->recLen;
  record->dataOffset = head->dataOffset;
  int32_t status = VK_SUCCESS;
  const uint16_t type = head->recType;
  // Tested before the types, so whatever IsContainer accepts is read as a list of children.
  if (record->IsContainer()) {
    status = ODrawRec_ReadContainer(r, head, record);
  } else if (type == kODrawFdgg) {
    status = ODrawRec_ReadFdgg(r, head, record);
  } else if (type == kODrawFbse) {
    status = ODrawRec_ReadBse(r, head, record);
  } else if (type == kODrawFdg) {
    if ((status = ReadField(r, &record->fdg.csp)) == VK_SUCCESS) status = ReadField(r, &record->fdg.spidCur);
  } else if (type == kODrawFspgr) {
    status = ReadRect(r, &record->fspgr);
  } else if (type == kODrawFsp) {
    if ((status = ReadField(r, &record->fsp.spid)) == VK_SUCCESS) status = ReadField(r, &record->fsp.flags);
    // The shape type is not in the body; it is the instance of the record's header.
    record->fsp.shapeType = head->recInstance();
  } else if (type == kODrawFopt || type == kODrawTertiaryFopt) {
    status = ODrawRec_ReadFopt(r, head, record);
  } else if (type == kODrawChildAnchor) {
    status = ReadRect(r, &record->childAnchor);
  } else if (type == kODrawClientAnchor) {
    // The anchor's form depends on the host format; mode has one value, so at most one of the
    // three tests applies.
    if (r->mode == kODrawDoc) status = ReadField(r, &record->clientAnchorDoc);
    if (r->mode == kODrawSheet) status = ODrawRec_ReadBytes(r, record->clientAnchorSheet, 18);
    if (r->mode == kODrawStream) {
      // Keeps up to 16 bytes with their true number. A longer anchor loses its tail to the skip at
      // the end.
      record->clientAnchorRaw.length = std::min<uint32_t>(head->recLen, 16);
      status = ODrawRec_ReadBytes(r, record->clientAnchorRaw.bytes, record->clientAnchorRaw.length);
    }
  } else if (type >= kODrawBlipEmf && type <= kODrawBlipLast) {
    record->blip = static_cast<ODrawBlip*>(AllocZeroed(sizeof(ODrawBlip), &status));
    if (record->blip) status = ODrawRec_ReadBlip(r, head, record->blip);
  } else {
    return SkipBody(r, head->recLen) == VK_SUCCESS ? VK_SUCCESS : VK_ERR_FILE_READ;
  }
  if (status != VK_SUCCESS) return status;
  // Moves past whatever the body reader left unread. A metafile blip of 1000 bytes has 16 consumed
  // by its id, so 984 are skipped. A body that took more than recLen is not stepped back.
  const uint64_t consumed = r->total - start;
  if (consumed < head->recLen) SkipBody(r, head->recLen - consumed);
  return VK_SUCCESS;
}

int32_t ODrawRec_ReadRecordList(const ODrawRec_Source* source, uint32_t mode, ODrawRecList* list, uint32_t keepInMemory) {
  if (!source || !list) return VK_ERR_INVALID_PARAMETER;
  list->records = nullptr;
  list->count = 0;
  list->pool = nullptr;
  int32_t status = VK_SUCCESS;
  // One slot exists even for an empty region, because ODrawRecList_Free takes null records to mean
  // that there is nothing to free, the pool included.
  list->records = static_cast<ODrawRecord*>(AllocZeroed(sizeof(ODrawRecord), &status));
  if (!list->records) return status;
  ODrawRec_Reader r{};
  r.stream = source->stream;
  r.base = source->base;
  r.regionLength = source->length;
  r.mode = mode;
  r.keepInMemory = keepInMemory;
  r.chunks = source->chunks && source->chunkCount > 0 ? source->chunks : nullptr;
  r.readAt = source->readAt;
  r.readContext = source->readContext;
  // The reader gets the address of the list's pool pointer, so blocks added while reading belong
  // to the list at once. The list must not be moved during the read.
  r.pool = &list->pool;
  // Stream pictures are kept in memory whatever the caller asked, and the region is read as one
  // piece even when a chunk list was given.
  if (mode == kODrawStream) {
    r.keepInMemory = 1;
    r.chunks = nullptr;
  }
  r.chunkCount = r.chunks ? source->chunkCount : 0;
  if (r.chunks)
    r.chunkLength = static_cast<int32_t>(std::min<uint32_t>(source->length, r.chunks[0].length));
  else if (mode == kODrawSheet)
    r.chunkLength = static_cast<int32_t>(std::min<uint32_t>(source->length, kODrawSheetChunk));
  else
    r.chunkLength = static_cast<int32_t>(std::min<uint32_t>(source->length, 0x7FFFFFFF));
  int32_t capacity = 1;
  while (r.total < r.regionLength) {
    // Counted before the record is read. When reading fails the list goes back to the caller with
    // the partial record included, and the caller frees it with ODrawRecList_Free.
    ++list->count;
    if (list->count > capacity) {
      // Doubling: a picture stream's list holds a record per picture.
      const int32_t grownCapacity = capacity > (INT32_MAX >> 1) ? INT32_MAX : capacity * 2;
      auto* grown = static_cast<ODrawRecord*>(V_LocalReallocInit(list->records, sizeof(ODrawRecord) * capacity,
                                                                  sizeof(ODrawRecord) * grownCapacity, __LINE__, __FILE__));
      if (!grown) {
        // The slot just counted does not exist, so it is taken back before the list is freed. This
        // failure frees the list here, unlike the read failures below.
        --list->count;
        ODrawRecList_Free(list);
        return VK_ERR_NO_MEMORY;
      }
      list->records = grown;
      capacity = grownCapacity;
    }
    uint8_t label = 0;
    // In document mode a single byte stands before each record but the first. It has to be
    // consumed here, or the next header would start one byte early.
    if (mode == kODrawDoc && list->count > 1 && (status = ReadField(&r, &label)) != VK_SUCCESS) return status;
    ODrawRecord head;
    if ((status = ODrawRec_ReadHeader(&r, &head)) != VK_SUCCESS) return status;
    ODrawRecord& record = list->records[list->count - 1];
    status = ODrawRec_ReadRecord(&r, &head, &record);
    // Set after the read, since ODrawRec_ReadRecord zeroes the record, and before the status test,
    // so a container read in part has its label too.
    if (record.IsContainer()) record.container.dgglbl = label;
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Releases the picture's memory or temporary file but not the blip itself, which may be a member
// of an ODrawBse.
void ODrawRec_FreeBlipData(ODrawBlip* blip) {
  if (!blip) return;
  FreeBlock(blip->data);
  blip->data = nullptr;
  V_DeleteTempFileA(blip->file);
  blip->file[0] = 0;
}

void ODrawRec_FreeFdggArrays(ODrawRecord* record) {
  if (!record->fdgg) return;
  FreeBlock(record->fdgg->dgids);
  FreeBlock(record->fdgg->cspidCurs);
  FreeBlock(record->fdgg);
  record->fdgg = nullptr;
}

// The entries and their complex parts live in the list's pool.
void ODrawRec_FreeFoptEntries(ODrawRecord* record) {
  // Clears the pointer alone; the block goes later, with FreePool.
  record->fopt.entries = nullptr;
}

// Frees by type what was allocated apart from the record. Bodies stored inside the record, such as
// rectangles and anchors, need nothing.
void ODrawRec_FreeRecordData(ODrawRecord* record) {
  if (!record) return;
  const uint16_t type = record->recType;
  if (type == kODrawFdgg)
    ODrawRec_FreeFdggArrays(record);
  else if (type == kODrawFbse && record->bse) {
    ODrawRec_FreeBlipData(&record->bse->blip);
    FreeBlock(record->bse);
    record->bse = nullptr;
  }
  else if ((type == kODrawFopt || type == kODrawTertiaryFopt) && record->fopt.entries)
    ODrawRec_FreeFoptEntries(record);
  else if (type >= kODrawBlipEmf && type <= kODrawBlipLast && record->blip) {
    ODrawRec_FreeBlipData(record->blip);
    FreeBlock(record->blip);
    record->blip = nullptr;
  }
}

void ODrawRec_FreeChildren(ODrawRecord* container) {
  if (!container || !container->IsContainer()) return;
  ODrawContainerBody& body = container->container;
  // The children's own data goes before the array that holds them, as each record is read to find
  // what it owns.
  for (int32_t i = 0; i < body.childCount && body.children; ++i) FreeRecord(&body.children[i]);
  if (!body.pooled) FreeBlock(body.children);
  body.children = nullptr;
  // With children null and the counts at 0, a second call finds nothing to do.
  body.childCount = body.childCapacity = 0;
}

void ODrawRec_FreeChildrenIfAny(ODrawRecord* container) {
  if (container && container->IsContainer() && container->container.children) ODrawRec_FreeChildren(container);
}

void ODrawRecList_Free(ODrawRecList* list) {
  if (!list || !list->records) return;
  for (int32_t i = 0; i < list->count; ++i) FreeRecord(&list->records[i]);
  FreeBlock(list->records);
  list->records = nullptr;
  // The pool goes last: the loop above walks child arrays that live in it.
  FreePool(list->pool);
  list->pool = nullptr;
}

int32_t ODrawRecList_PoolBlocks(const ODrawRecList* list) {
  int32_t count = 0;
  for (const ODrawPool* block = list ? list->pool : nullptr; block; block = block->next) ++count;
  return count;
}

void ODrawRecList_FreeIfAny(ODrawRecList* list) {
  if (list && list->records) ODrawRecList_Free(list);
}

// Searches the top level alone and returns the first match in stored order. The pointer belongs to
// the list and ends with it.
const ODrawRecord* ODrawRecList_Find(const ODrawRecList* list, uint16_t recType) {
  if (!list || list->count <= 0 || !list->records) return nullptr;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->records[i].recType == recType) return &list->records[i];
  return nullptr;
}

// Looks at direct children and not below them; null covers both a missing child and a record that
// is no container.
const ODrawRecord* ODrawRec_FindChild(const ODrawRecord* container, uint16_t recType) {
  if (!container || !container->IsContainer() || container->container.childCount <= 0 || !container->container.children)
    return nullptr;
  for (int32_t i = 0; i < container->container.childCount; ++i)
    if (container->container.children[i].recType == recType) return &container->container.children[i];
  return nullptr;
}

// *spid is written just when the answer is true, so a caller's earlier value survives a false one.
bool ODrawRec_ShapeIdOf(const ODrawRecord* container, uint32_t* spid) {
  if (!container || !spid) return false;
  if (container->recType != kODrawSpContainer && container->recType != kODrawSpgrContainer) return false;
  const ODrawContainerBody& body = container->container;
  if (body.shapeNote != kODrawShapeUnnoted) {
    if (body.shapeNote == kODrawShapeNoted) *spid = body.shapeId;
    return body.shapeNote == kODrawShapeNoted;
  }
  // A group has no shape record directly below it; its own shape is the container that comes first
  // among its children, and the id is taken from there.
  if (container->recType == kODrawSpgrContainer) {
    const ODrawRecord* own = body.childCount > 0 && body.children ? &body.children[0] : nullptr;
    return own && own->recType == kODrawSpContainer && ODrawRec_ShapeIdOf(own, spid);
  }
  const ODrawRecord* fsp = ODrawRec_FindChild(container, kODrawFsp);
  if (fsp) *spid = fsp->fsp.spid;
  return fsp != nullptr;
}

int32_t ODrawRec_GetBse(const ODrawRecord* dgg, int32_t index, ODrawRecord* out) {
  if (!dgg || !out || dgg->recType != kODrawDggContainer) return VK_ERR_INVALID_PARAMETER;
  const ODrawRecord* store = ODrawRec_FindChild(dgg, kODrawBStoreContainer);
  if (!store) return VK_ERR_FORMAT;
  // Indexes count from 1: index 1 is children[0], and 0 is refused.
  if (index <= 0 || index > store->container.childCount) return VK_ERR_INVALID_PARAMETER;
  const ODrawRecord& entry = store->container.children[index - 1];
  if (entry.recType != kODrawFbse) return VK_ERR_FORMAT;
  // A flat copy: out shares the entry's ODrawBse with the list. It must not be freed on its own or
  // used after the list is gone.
  std::memcpy(out, &entry, sizeof *out);
  return VK_SUCCESS;
}

// Takes the number of points from bytes 0 and 1 of the head and the element size from bytes 4 and
// 5. The caller must provide elements for that many points, 4 or 8 bytes each, and as many slots
// in points.
void ODrawRec_ReadVertices(const uint8_t head[6], const uint8_t* elements, ODrawPoint* points) {
  if (!head || !elements || !points) return;
  const uint16_t n = static_cast<uint16_t>(head[0] | head[1] << 8);
  const uint16_t cbElem = static_cast<uint16_t>(head[4] | head[5] << 8);
  for (uint16_t i = 0; i < n; ++i) {
    if (cbElem == 0xFFF0) {
      const uint8_t* e = elements + 4 * i;
      // Two 16-bit little-endian coordinates per point: bytes 0x10 0x27 give 10000.
      points[i] = ODrawPoint{e[0] | e[1] << 8, e[2] | e[3] << 8};
    } else {
      const uint8_t* e = elements + 8 * i;
      int32_t x, y;
      // Copied instead of read through a pointer, because the elements may start at an address not
      // aligned for 32-bit values.
      std::memcpy(&x, e, 4);
      std::memcpy(&y, e + 4, 4);
      points[i] = ODrawPoint{x, y};
    }
  }
}
