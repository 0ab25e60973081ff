// The BLOCKS section: each block becomes a vector group; the choice of the
// layout the page shows; the layer and block roads into the drawing.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "dxf.h"

namespace vfdxf {

// Turns the BLOCKS section into vector groups and settles beforehand which block counts as the
// page. ReadBlocksSection calls ChooseLayout once, then feeds each BLOCK header to
// ReadBlockRecord, which leaves currentBlock, entityPass and inChosenLayout set in the reader
// while the entities that follow are dispatched. Finished objects enter the drawing through
// AddObjectToLayer or AddObjectToBlock, which both fall back to the default layer when the named
// one is not found.
const char* BlockText(const DxfReader* reader, uint32_t ref) { return reader->blocks->texts.Get(ref); }

static bool IsModelSpaceName(const char* n) { return SameText(n, "*model_space") || SameText(n, "$model_space"); }
static bool IsPaperSpaceName(const char* n) { return SameText(n, "*paper_space") || SameText(n, "$paper_space"); }
// A prefix test, unlike IsPaperSpaceName: only the first 12 characters count, so "*Paper_Space3"
// passes here and fails there.
static bool BeginsPaperSpace(const char* n) {
  return strncasecmp(n, "*paper_space", 12) == 0 || strncasecmp(n, "$paper_space", 12) == 0;
}

// The chosen layout's name for the host: its holder starts with the room
// (uint32, in bytes) of the text after it, which is cut to fit.
static void CopyLayoutName(void* holder, const std::string& name) {
  if (!holder) return;
  uint32_t room = 0;
  std::memcpy(&room, holder, sizeof(room));
  // A room of 0 would make room - 1 below wrap round; anything above 65536 is not taken as a size.
  // The holder then stays untouched.
  if (room == 0 || room > (1u << 16)) return;
  // One byte is kept for the end mark: with room 8, "Layout12" is stored as "Layout1".
  const size_t n = std::min<size_t>(name.size(), room - 1);
  char* text = static_cast<char*>(holder) + sizeof(room);
  std::memcpy(text, name.data(), n);
  text[n] = 0;
}

// Sets targetBlockName and spaceMode, which ReadBlockRecord compares and refines. The index comes
// from the info record or the load record, depending on infoOnly; if that record is missing it
// stays -1 and $TILEMODE decides.
static void ChooseLayout(DxfReader* reader) {
  int32_t index = -1;
  void* holder = nullptr;
  if (reader->infoOnly && reader->infoRecord) {
    index = reader->infoRecord->DxfLayoutIndex;
    holder = reader->infoRecord->DxfLayoutName;
  } else if (!reader->infoOnly && reader->loadRecord) {
    index = reader->loadRecord->DxfLayoutIndex;
    holder = reader->loadRecord->DxfLayoutName;
  }
  reader->chosenLayout = nullptr;
  if (index >= 0 && reader->layoutCount > 0) {
    // Too large an index means the last layout: with 3 layouts, 7 becomes 2.
    if (index > reader->layoutCount - 1) index = reader->layoutCount - 1;
    const DxfLayout& layout = reader->layouts[(size_t)index];
    reader->chosenLayout = &layout;
    CopyLayoutName(holder, layout.name);
    // These two values stand when no block record carries the layout's handle.
    reader->targetBlockName = "Model";
    reader->spaceMode = 0;
    for (const DxfBlockRecord& r : reader->blockRecordTable->entries) {
      if (layout.blockRecord == reader->blockRecordTable->texts.Get(r.common.handle)) {
        reader->targetBlockName = reader->blockRecordTable->texts.Get(r.name);
        // 2 is provisional: ReadBlockRecord changes it to 0 or 1 when the target block bears an
        // exact model or paper space name. A target such as "*Paper_Space0" keeps 2.
        reader->spaceMode = SameText(reader->targetBlockName.c_str(), "Model") ? 0 : 2;
        break;
      }
    }
    return;
  }
  // Without layouts (or without an index) $TILEMODE decides.
  const int16_t tileMode = reader->header->Var("$TILEMODE").i16;
  // Paper space needs $TILEMODE 0 and one or two paper layouts; with none or with three, the model
  // is shown.
  if (tileMode != 0 || (reader->paperLayoutCount != 1 && reader->paperLayoutCount != 2)) {
    reader->targetBlockName = "Model";
    reader->spaceMode = 0;
  } else {
    reader->targetBlockName = "*paper_space";
    reader->spaceMode = 1;
  }
}

// Reads a block's header groups up to the next code 0 and adds its vector group on the way.
static int ReadBlockRecord(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfBlockStore* store = reader->blocks;
  // Cleared first, so that a block whose group can't be added leaves no current block, not the
  // previous one.
  reader->currentBlock = nullptr;
  if (store->lastModelSpace) reader->modelSpaceBlock = store->lastModelSpace;
  store->blocks.emplace_back();
  // currentBlock, lastModelSpace and FindBlock hand out pointers to these elements, so the
  // container must not move them as it grows.
  DxfBlock& block = store->blocks.back();
  block.index = store->blocks.size() - 1;
  int32_t code = 0;
  for (;;) {
    int st = ReadCode(lr, &code);
    if (st != kOk) return st;
    if (code == 0) break;
    switch (code) {
      case 10: st = ReadValue(lr, code, &block.basePoint, sizeof(block.basePoint)); break;
      case 2: {
        st = ReadTextValue(lr, code, &store->texts, &block.name);
        if (st != kOk) return st;
        VecGroupDesc desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.uStructSize = sizeof(desc);
        // The zeroed descriptor and the size less one keep the group name terminated. A long name
        // is cut here only; byName uses the full text.
        std::strncpy(desc.name, store->texts.Get(block.name), sizeof(desc.name) - 1);
        desc.userValue = store->blocks.size() - 1;
        if (reader->vectorGroupsAdded >= kMaxVectorGroups) {
          // The block stays in the store, but without a byName entry FindBlock won't return it.
          // The break leaves just the switch, so its other groups are still read.
          block.notAdded = 1;
          break;
        }
        const int r = V_VecAddGroupA(reader->vector, &desc, &block.vectorGroup, 0);
        if (r == kOk) {
          reader->vectorGroupsAdded++;
          reader->currentBlock = &block;
          // emplace keeps the first entry, so a later block with the same lower-case name doesn't
          // replace it.
          store->byName.emplace(LowerName(store->texts.Get(block.name)), store->blocks.size() - 1);
        } else if (r == VK_ERR_VEC_GROUP_NAME_TAKEN || r == VK_VEC_STEP_SKIPPED) {
          block.notAdded = 1;
        }
        break;
      }
      case 5: st = ReadTextValue(lr, code, &store->texts, &block.handle); break;
      case 8: st = ReadTextValue(lr, code, &store->texts, &block.layerName); break;
      case 70:
      case 71: {
        int16_t f = 0;
        st = ReadValue(lr, code, &f, sizeof(f));
        // Codes 70 and 71 share one field: 2 from one and 1 from the other give 3.
        block.flags = (int16_t)(block.flags | f);
        break;
      }
      case 1: st = ReadTextValue(lr, code, &store->texts, &block.xrefPath); break;
      case 100: st = ReadTextValue(lr, code, &store->texts, &block.subclass); break;
      case 102: st = ReadTextValue(lr, code, &store->texts, &block.appGroup); break;
      default: st = ReadValue(lr, code, nullptr, 0); break;
    }
    if (st != kOk) return st;
  }
  // The code 0 already read belongs to the next record; the section loop needs it back to see an
  // entity or ENDBLK.
  int st = PushBack(lr);
  const char* name = store->texts.Get(block.name);
  if (IsModelSpaceName(name)) store->lastModelSpace = &block;
  reader->entityPass = IsModelSpaceName(name) || BeginsPaperSpace(name) ? 1 : 2;
  if (reader->targetBlockName == name) {
    reader->inChosenLayout = 1;
    reader->blockEntityBase = 0;
    if (IsModelSpaceName(name)) reader->spaceMode = 0;
    else if (IsPaperSpaceName(name)) reader->spaceMode = 1;
  } else {
    reader->inChosenLayout = 0;
    reader->blockEntityBase = -10000;
  }
  return st;
}

int ReadBlocksSection(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  // Must come before the first block, whose name is compared with targetBlockName. The header and
  // the block record table must be filled by then.
  ChooseLayout(reader);
  DxfGroup g;
  int st = kOk;
  while (st == kOk) {
    st = ReadGroup(lr, &g);
    if (st != kOk) break;
    if (g.code == 0 && SameText(g.text, "ENDSEC")) {
      reader->currentBlock = nullptr;
      break;
    }
    if (g.code == 0 && SameText(g.text, "BLOCK")) {
      try {
        st = ReadBlockRecord(reader);
      } catch (...) {
        // Exceptions end here and become a status code.
        st = VK_ERR_NO_MEMORY;
      }
    } else if (g.code == 0 && SameText(g.text, "ENDBLK")) {
      reader->currentBlock = nullptr;
      // ENDBLK has groups of its own, which are passed over.
      st = SkipToCode0(lr);
    } else if (g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0) {
      st = VK_ERR_FORMAT;  // the end of the data without ENDSEC
    } else {
      st = DispatchEntity(reader, &g);
    }
  }
  reader->currentBlock = nullptr;
  // Reached on failure too, so no block state outlives the section.
  reader->entityPass = 0;
  return st;
}

// Finds a block by name whatever its case. On a miss *block is null and the status is
// VK_ERR_VEC_NO_GROUP, as it is without a block store.
int FindBlock(DxfReader* reader, const char* name, DxfBlock** block) {
  *block = nullptr;
  if (!reader->blocks) return VK_ERR_VEC_NO_GROUP;
  const auto it = reader->blocks->byName.find(LowerName(name));
  if (it == reader->blocks->byName.end()) return VK_ERR_VEC_NO_GROUP;
  *block = &reader->blocks->blocks[it->second];
  return kOk;
}

static int PointCount(const VecObject* o) {
  if (o->kind == VEC_KIND_POLYLINE) return reinterpret_cast<const VecPolylineObject*>(o)->count;
  if (o->kind == VEC_KIND_POLYGON) return reinterpret_cast<const VecPolygonObject*>(o)->count;
  // Other kinds give -1, so the one-point test in AddObjectToLayer can't drop them.
  return -1;
}

int AddObjectToLayer(DxfReader* reader, const DxfEntityProps* props, VecObject* object, VecObject* handle) {
  VecObject local;
  VecObject* h = handle ? handle : &local;
  // A handle still all zero after kOk tells the caller that nothing was drawn.
  std::memset(h, 0, sizeof(*h));
  if (PointCount(object) == 1) return kOk;
  DxfLayerEntry* layer = nullptr;
  if (FindLayer(reader, props->layerName, &layer) != kOk || !layer) layer = reader->defaultLayer;
  if (!layer) return VK_ERR_VEC_NO_LAYER;
  if (layer->notAdded) return kOk;  // a duplicate or one past the bound: not drawn
  int st = V_VecAddObjectA(reader->vector, &layer->vectorLayer, object->kind, object, h);
  if (st != kOk) {
    std::memset(h, 0, sizeof(*h));
    return st;
  }
  // The kernel can measure only what it holds, so the polygon is added first and deleted if it
  // leaves the header's extents by more than 0.001. With $EXTMAX x at 10, a polygon reaching
  // 10.0005 stays and one reaching 10.002 goes.
  if (reader->extentsValid && object->kind == VEC_KIND_POLYGON) {
    VecPoint lo = {}, hi = {};
    st = V_VecGetObjectParallelogram(reader->vector, h, &lo, &hi, 0);
    if (st != kOk) return st;
    const VecPoint& mn = reader->header->Var("$EXTMIN").p;
    const VecPoint& mx = reader->header->Var("$EXTMAX").p;
    if (lo.x - mn.x < -0.001 || lo.y - mn.y < -0.001 || lo.z - mn.z < -0.001 || hi.x - mx.x > 0.001 ||
        hi.y - mx.y > 0.001 || hi.z - mx.z > 0.001) {
      V_VecDeleteObject(reader->vector, h, 0);
      std::memset(h, 0, sizeof(*h));
    }
  }
  return kOk;
}

int AddObjectToBlock(DxfReader* reader, DxfBlock* block, const DxfEntityProps* props, VecObject* object,
                     VecObject* handle) {
  if (!reader || !props || !object || !block) return VK_ERR_INVALID_PARAMETER;
  VecObject local;
  VecObject* h = handle ? handle : &local;
  std::memset(h, 0, sizeof(*h));
  DxfLayerEntry* layer = nullptr;
  if (FindLayer(reader, props->layerName, &layer) != kOk || !layer) layer = reader->defaultLayer;
  // In DXF, flag 1 marks a frozen layer and a negative colour one that is off. The default layer
  // is exempt.
  if (layer && layer != reader->defaultLayer && ((layer->flags & 1) || layer->colour < 0)) return kOk;
  // Colour 256 is "by layer" and 0 "by block". On the default layer 256 gives 0x100; on another
  // layer 256, like colour 5 anywhere, gives 0x40; 0 sets neither flag.
  if (props->colorIndex == 256 && layer == reader->defaultLayer) object->flags |= 0x100;
  else if (props->colorIndex != 0) object->flags |= 0x40;
  if (block->vectorGroup.index < 0) return kOk;
  const int st = V_VecAddObjectToGroupA(reader->vector, &block->vectorGroup, object->kind, object, h);
  // A skipped step counts as success, so it doesn't stop the reading.
  return st == VK_VEC_STEP_SKIPPED ? kOk : st;
}

}  // namespace vfdxf
