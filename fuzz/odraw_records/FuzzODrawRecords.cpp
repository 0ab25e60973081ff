// OfficeArt regions from outside, read in each mode: the first byte picks
// the mode (1 document drawing, 2 sheet drawing in 8224-byte chunks behind
// continuation headers, 3 a single record) and whether pictures stay in
// memory; the rest is the region. The tree is walked through the lookups and
// freed; nothing may stay allocated and no picture file may stay behind, and
// the shape id a container notes, and the lookup reads, must be its children's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ODrawRec.h"
#include "vkkrn_io.h"

namespace {

void Walk(const ODrawRecord& r, std::vector<std::string>* files) {
  if (r.recType >= kODrawBlipEmf && r.recType <= kODrawBlipLast && r.blip && r.blip->file[0]) files->push_back(r.blip->file);
  if (r.recType == kODrawFbse && r.bse && r.bse->blip.file[0]) files->push_back(r.bse->blip.file);
  if (r.recType == kODrawFopt && r.fopt.entries)
    for (int32_t i = 0; i < r.fopt.entryCount; ++i) {
      const ODrawPropEntry& e = r.fopt.entries[i];
      if (e.complex && e.complexSize >= 6) {
        const uint16_t n = static_cast<uint16_t>(e.complex[0] | e.complex[1] << 8);
        const uint16_t cb = static_cast<uint16_t>(e.complex[4] | e.complex[5] << 8);
        const size_t need = static_cast<size_t>(n) * (cb == 0xFFF0 ? 4 : 8);
        if (need <= static_cast<size_t>(e.complexSize) - 6) {
          std::vector<ODrawPoint> points(n);
          ODrawRec_ReadVertices(e.complex, e.complex + 6, points.data());
        }
      }
    }
  if (r.IsContainer()) {
    for (int32_t i = 0; i < r.container.childCount; ++i) Walk(r.container.children[i], files);
    const ODrawRecord* fsp = ODrawRec_FindChild(&r, kODrawFsp);
    // The shape id a container noted is what its children say.
    if (r.container.shapeNote != kODrawShapeUnnoted) {
      const ODrawRecord* own = r.container.childCount > 0 ? &r.container.children[0] : nullptr;
      const ODrawRecord* shape = r.recType == kODrawSpContainer ? fsp
                                 : r.recType == kODrawSpgrContainer && own && own->recType == kODrawSpContainer
                                     ? ODrawRec_FindChild(own, kODrawFsp)
                                     : nullptr;
      if ((shape != nullptr) != (r.container.shapeNote == kODrawShapeNoted) ||
          (shape && shape->fsp.spid != r.container.shapeId))
        std::abort();
      // The lookup says the same from the note and, unnoted, from the children.
      ODrawRecord unnoted = r;
      unnoted.container.shapeNote = kODrawShapeUnnoted;
      uint32_t noted = 0, read = 0;
      const bool found = ODrawRec_ShapeIdOf(&r, &noted);
      if (found != (shape != nullptr) || ODrawRec_ShapeIdOf(&unnoted, &read) != found ||
          (found && (noted != shape->fsp.spid || read != noted)))
        std::abort();
    }
    ODrawRecord bse;
    for (int32_t i = 1; i <= 4; ++i) ODrawRec_GetBse(&r, i, &bse);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t mode = 1 + (data[0] & 3) % 3;
  const uint32_t inMemory = (data[0] >> 2) & 1;
  char name[] = "/tmp/vk-fuzz-odraw-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
  close(fd);
  const int64_t blocks = V_GetMemoryBlockCount();
  std::vector<std::string> files;
  {
    const VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
    ODrawRec_Source source{h, 0, static_cast<uint32_t>(size - 1), nullptr, 0};
    ODrawRecList list{};
    ODrawRec_ReadRecordList(&source, mode, &list, inMemory);
    for (int32_t i = 0; i < list.count && list.records; ++i) Walk(list.records[i], &files);
    ODrawRecList_Find(&list, kODrawDggContainer);
    ODrawRecList_FreeIfAny(&list);
    V_RedirectedClose(h);
  }
  std::remove(name);
  for (const std::string& f : files)
    if (access(f.c_str(), F_OK) == 0) std::abort();
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
