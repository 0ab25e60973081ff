// INSERT and DIMENSION: clones of a block's group, placed at once when the
// block exists, else queued until the ENTITIES section begins.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

// More copies than this of one MINSERT are not placed.
constexpr int64_t kMaxInsertCopies = 10000;

size_t IndexOf(const DxfReader*, const DxfBlock* block) { return block->index; }

// Whether the group of `from` reaches the group of `target` through the
// clones placed so far: such a clone would make the block contain itself.
bool Reaches(const DxfReader* reader, size_t from, size_t target) {
  // Walks blockRefs with its own stack, so long chains cost no call depth, and seen ends the walk
  // on repeated blocks. If A shows B and B shows C, asking whether A reaches C is true, and
  // AddClone then does not place A inside C.
  std::vector<size_t> stack = {from};
  std::unordered_set<size_t> seen;
  while (!stack.empty()) {
    const size_t at = stack.back();
    stack.pop_back();
    if (at == target) return true;
    if (!seen.insert(at).second) continue;
    const auto it = reader->blockRefs.find(at);
    if (it != reader->blockRefs.end()) stack.insert(stack.end(), it->second.begin(), it->second.end());
  }
  return false;
}

int AddClone(DxfReader* reader, DxfEntityProps* props, DxfBlock* block, const VecPoint& position,
             const VecPoint& scale, double rotation) {
  block->vectorGroup.uStructSize = sizeof(VecGroup);
  // The counter is shared through the reader, so it is reset before each enumeration. A block
  // without objects is passed over as a success.
  reader->groupObjectCount = 0;
  if (V_VecEnumObjectsInGroup(reader->vector, &block->vectorGroup, CountGroupObject, reader, 0) != kOk ||
      reader->groupObjectCount < 1)
    return kOk;
  // currentBlock counts only during pass 2. In any other pass the clone goes into no block and
  // needs no cycle test.
  DxfBlock* into = reader->entityPass == 2 ? reader->currentBlock : nullptr;
  if (into) {
    const size_t from = IndexOf(reader, block), to = IndexOf(reader, into);
    if (from == to || Reaches(reader, from, to)) return kOk;
  }
  VecCloneObject c;
  std::memset(&c, 0, sizeof(c));
  InitHeader(&c.header, sizeof(c), VEC_KIND_CLONE);
  c.position = position;
  c.position.word = 0;
  c.group = block->vectorGroup;
  c.cloneFlags = 7;
  c.scale = scale;
  c.rotation = VecPoint{0, 0, rotation, 0};
  c.pen.u.log.widthX = 1;
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &c.pen, &c.brush);
  if (st != kOk || props->invisible) return st;
  st = AddEntityObject(reader, props, &c.header, nullptr, nullptr);
  if (st == kOk && into) {
    try {
      // The link is recorded only once the clone has been added, so that Reaches sees it for later
      // clones.
      reader->blockRefs[IndexOf(reader, into)].push_back(IndexOf(reader, block));
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
  }
  return st;
}

}  // namespace

int PlaceInsert(DxfReader* reader, DxfEntityProps* props, DxfBlock* block, const DxfInsert* insert,
                const VecPoint* point) {
  // Without an insert, as for a dimension, point must be given: one copy is placed there at scale
  // 1, unrotated. With an insert, point is not used.
  if (!insert) return AddClone(reader, props, block, *point, VecPoint{1, 1, 1, 0}, 0);
  if (insert->rows <= 0 || insert->columns <= 0) return kOk;
  // Widened before multiplying. Rows are cut first, then columns: 200 rows of 100 become 100 rows,
  // while 3 rows of 20000 become 1 row of 10000.
  int64_t rows = insert->rows, columns = insert->columns;
  if (rows * columns > kMaxInsertCopies) rows = std::max<int64_t>(1, kMaxInsertCopies / columns);
  if (columns > kMaxInsertCopies) columns = kMaxInsertCopies;
  const double r = insert->rotation * kPi / 180;
  const double cr = std::cos(r), sr = std::sin(r);
  VecMatrix axis;
  const bool arbitrary = IsArbitraryExtrusion(&insert->extrusion);
  if (arbitrary) ArbitraryAxisMatrix(&axis, &insert->extrusion, nullptr);
  const VecPoint& b = block->basePoint;
  const VecPoint& s = insert->scale;
  int st = kOk;
  for (int64_t i = 0; i < rows && st == kOk; i++) {
    for (int64_t j = 0; j < columns && st == kOk; j++) {
      // Copies step by the column and row spacings along the insert's
      // turned axes, in its own coordinate system.
      const double dx = j * insert->columnSpacing, dy = i * insert->rowSpacing;
      VecPoint p = {insert->point.x + dx * cr - dy * sr, insert->point.y + dx * sr + dy * cr, insert->point.z, 0};
      // The step is added before this transform, because spacings are measured in the insert's own
      // coordinate system.
      if (arbitrary) TransformPoint(&p, &axis);
      // Takes off the block's base point, scaled and turned, so that the base point lands on the
      // insertion point. With base (2, 0), scale 3 and rotation 90 degrees, y drops by 6 and x
      // stays.
      p.x -= b.x * s.x * cr - b.y * s.y * sr;
      p.y -= b.x * s.x * sr + b.y * s.y * cr;
      p.z -= b.z * s.z;
      st = AddClone(reader, props, block, p, s, insert->rotation);
    }
  }
  return st;
}

namespace {

constexpr int32_t kMaxXrefDepth = 8;              // as the host's nesting of requests
constexpr size_t kMaxXrefObjects = 1u << 20;      // copied from one file
// Bounds the recursion between CopiedGroup and CopyExternalObject.
constexpr int kMaxXrefGroupDepth = 64;

// State of one copying level. groups and copied are pointers shared by all levels of one file,
// while target, depth and status belong to the level itself.
struct XrefCopy {
  VecDrawing* dst = nullptr;
  VecGroup target = {};
  std::unordered_map<int32_t, VecGroup>* groups = nullptr;  // source group -> its copy
  size_t* copied = nullptr;
  int depth = 0;
  int status = kOk;
};

int CopyExternalObject(VecDrawing* src, VecObject* h, void* user);

// A group of the loaded drawing, copied once under a name of its own.
int CopiedGroup(VecDrawing* src, const VecGroup& source, const XrefCopy& parent, VecGroup* out) {
  // Looked up by the source group's index, so clones that share a block in the loaded drawing
  // share one copy here too.
  auto found = parent.groups->find(source.index);
  if (found != parent.groups->end()) {
    *out = found->second;
    return kOk;
  }
  // CopyExternalObject answers this status by passing over just the clone, and the copying goes
  // on.
  if (parent.depth >= kMaxXrefGroupDepth) return VK_VEC_STEP_SKIPPED;
  VecGroupDesc desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.uStructSize = sizeof(desc);
  std::snprintf(desc.name, sizeof(desc.name), "ExtRef %d", V_VecGetGroupCount(parent.dst));
  VecGroup made = {};
  int st = V_VecAddGroupA(parent.dst, &desc, &made, 0);
  if (st != kOk) return st == VK_VEC_STEP_SKIPPED ? st : VK_VEC_STEP_SKIPPED;
  (*parent.groups)[source.index] = made;
  // The map entry is made before the contents are copied, so a group that leads back to itself
  // finds its copy and the recursion ends.
  XrefCopy inner = parent;
  inner.target = made;
  inner.depth = parent.depth + 1;
  VecGroup from = source;
  from.uStructSize = sizeof(VecGroup);
  st = V_VecEnumObjectsInGroup(src, &from, CopyExternalObject, &inner, 0);
  // An error inside the group is kept in inner.status and has to be handed up here, since the
  // enumeration's own result is tested only afterwards.
  if (inner.status != kOk) return inner.status;
  *out = made;
  return st < 0 ? st : kOk;
}

// Drawn objects go into the copy's group as they are; clones show copies
// of their groups.
int CopyExternalObject(VecDrawing* src, VecObject* h, void* user) {
  auto* c = static_cast<XrefCopy*>(user);
  // The callback returns 0 when copying should end and 1 to go on. Reaching the limit sets no
  // error, so what was copied so far is kept.
  if (*c->copied >= kMaxXrefObjects) return 0;
  if (!(h->kind >= 1 && h->kind <= 15) && h->kind != VEC_KIND_CLONE) return 1;
  std::vector<uint8_t> buffer(1024, 0);
  if (V_VecGetObjectA(src, h, h->kind, buffer.data()) != kOk) return 1;
  int st = kOk;
  if (h->kind == VEC_KIND_CLONE) {
    auto* clone = reinterpret_cast<VecCloneObject*>(buffer.data());
    VecGroup copy = {};
    // A group index has meaning only within its own drawing, so the clone is pointed at the copied
    // group before it is added.
    st = CopiedGroup(src, clone->group, *c, &copy);
    if (st == kOk) clone->group = copy;
  }
  if (st == kOk) st = V_VecAddObjectToGroupA(c->dst, &c->target, h->kind, buffer.data(), nullptr);
  // Released whether or not the object was added, and only after its last use.
  V_VecFreeObject(h->kind, buffer.data());
  if (st == VK_VEC_STEP_SKIPPED) return 1;
  if (st != kOk) {
    c->status = st;
    return 0;
  }
  ++*c->copied;
  return 1;
}

bool RegularFile(const std::string& path) {
  struct stat st;
  // A missing file, a directory or a device all give false, and LoadExternal is then not called.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The drawing a reference names, read as a DXF drawing of its own (model
// space, nested one level deeper) and copied into one group of ours.
int LoadExternal(DxfReader* reader, const std::string& path, VecGroup* out) {
  VecDrawing loaded;
  std::memset(&loaded, 0, sizeof(loaded));
  int st = V_VecInit(&loaded);
  if (st != kOk) return st;
  DxfReader nested;
  InitReader(&nested);
  // PlaceExternalReference compares this depth with kMaxXrefDepth, which ends drawings that refer
  // to each other in a circle.
  nested.xrefDepth = reader->xrefDepth + 1;
  nested.infoOnly = reader->infoOnly;
  // Pictures and references of that drawing resolve beside it.
  FilterLoadRecord load;
  FilterInfoRecord info;
  if (reader->loadRecord) {
    // The nested reader gets changed copies, so the outer records keep their file name and layout.
    // The copies and path must outlive nested, which holds pointers to them.
    load = *reader->loadRecord;
    load.FileName = path.c_str();
    load.DxfLayoutIndex = 0;
    nested.loadRecord = &load;
  }
  if (reader->infoRecord) {
    info = *reader->infoRecord;
    info.FileName = path.c_str();
    info.DxfLayoutIndex = 0;
    nested.infoRecord = &info;
  }
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  st = file == VK_INVALID_RHANDLE ? VK_ERR_FILE_OPEN : ReadDrawing(&nested, &loaded, file);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  // Released whether or not the reading worked. The loaded drawing is separate and stays usable
  // until V_VecFree below.
  ReleaseReader(&nested);
  // The group is made only after a successful read, so a file that cannot be read leaves no empty
  // group behind.
  if (st == kOk) {
    VecGroupDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.uStructSize = sizeof(desc);
    const int n = V_VecGetGroupCount(reader->vector);
    std::snprintf(desc.name, sizeof(desc.name), "External Ref %d", n);
    st = V_VecAddGroupA(reader->vector, &desc, out, 0);
  }
  if (st == kOk) {
    std::unordered_map<int32_t, VecGroup> groups;
    size_t copied = 0;
    XrefCopy c;
    c.dst = reader->vector;
    c.target = *out;
    c.groups = &groups;
    c.copied = &copied;
    // Each visible layer's objects (a hidden layer of that drawing stays hidden).
    for (int i = 0; i < V_VecGetLayerCount(&loaded) && c.status == kOk; i++) {
      VecLayer l;
      VecLayerDesc ld = {};
      ld.uStructSize = sizeof(ld);
      if (V_VecGetLayerByIndex(&loaded, i, &l) != kOk || V_VecGetLayerA(&loaded, &l, &ld) != kOk) continue;
      // Noted before the description is freed on the next line.
      const bool visible = ld.visible != 0;
      V_VecFreeLayerA(&ld);
      if (visible) V_VecEnumObjectsInLayer(&loaded, &l, CopyExternalObject, &c, 0);
    }
    st = c.status;
  }
  V_VecFree(&loaded);
  return st;
}

}  // namespace

// INSERT of an external reference: its file beside the drawing (backslashes
// as separators; absolute paths and ".." refused), loaded once per read,
// shown by a clone at the insertion point. A file that is missing, is no
// DXF drawing or lies too deep draws nothing.
static int PlaceExternalReference(DxfReader* reader, DxfEntityProps* props, const char* xrefPath,
                                  const DxfInsert& ins) {
  // Only under a host (whose records bring its loader) is a file opened.
  const char* drawing = reader->loadRecord && reader->loadRecord->LoadFile ? reader->loadRecord->FileName
                        : reader->infoRecord && reader->infoRecord->LoadFile ? reader->infoRecord->FileName
                                                                             : nullptr;
  // A reader already at depth 8 opens nothing further, and the insert counts as handled.
  if (!drawing || reader->xrefDepth >= kMaxXrefDepth) return kOk;
  VecGroup group = {};
  try {
    const std::string path = ResolveBesideDrawing(drawing, xrefPath);
    if (path.empty()) return kOk;
    // Failures are remembered too, as index -1, so a missing file named by many inserts is tried
    // once. Once 256 paths are known, new ones are entered as -1 without being opened.
    auto known = reader->xrefGroups.find(path);
    if (known == reader->xrefGroups.end()) {
      int32_t index = -1;
      if (RegularFile(path) && reader->xrefGroups.size() < 256) {
        const int st = LoadExternal(reader, path, &group);
        // Only lack of memory stops the read. Any other failure leaves index at -1, and the
        // reference draws nothing.
        if (st == VK_ERR_NO_MEMORY) return st;
        if (st == kOk) index = group.index;
      }
      known = reader->xrefGroups.emplace(path, index).first;
    }
    if (known->second < 0) return kOk;
    group.uStructSize = sizeof(VecGroup);
    // On a cache hit LoadExternal has not filled group, so it is rebuilt from the stored index.
    group.index = known->second;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  VecCloneObject c;
  std::memset(&c, 0, sizeof(c));
  InitHeader(&c.header, sizeof(c), VEC_KIND_CLONE);
  // One clone is placed right at the insertion point. Rows, columns and the block's base point
  // play no part here.
  c.position = ins.point;
  c.position.word = 0;
  c.group = group;
  c.cloneFlags = 12;
  c.scale = ins.scale;
  c.rotation = VecPoint{0, 0, ins.rotation, 0};
  c.pen.u.log.widthX = 1;
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &c.pen, &c.brush);
  if (st != kOk || props->invisible) return st;
  return AddEntityObject(reader, props, &c.header, nullptr, nullptr);
}

// Copies whatever placing will need later, because the caller's props, insert and name are locals
// that are gone by then. A null insert marks a dimension, stored as kind 0.
static int Queue(DxfReader* reader, const DxfEntityProps& props, const DxfInsert* insert, const char* blockName,
                 const VecPoint& point) {
  try {
    reader->pendingInserts.emplace_back();
    PendingInsert& p = reader->pendingInserts.back();
    p.layerName = props.layerName;
    p.lineTypeName = props.lineTypeName;
    p.paperSpace = props.paperSpace;
    p.colorIndex = props.colorIndex;
    p.invisible = props.invisible;
    p.lineWeight = props.lineWeight;
    p.lineTypeScale = props.lineTypeScale;
    p.kind = insert ? 1 : 0;
    if (insert) p.insert = *insert;
    p.point = point;
    p.blockName = blockName;
    // The containing block is kept by name and looked up again when the insert is placed.
    p.insideBlock = reader->currentBlock != nullptr && reader->entityPass == 2;
    if (p.insideBlock) p.containingBlock = BlockText(reader, reader->currentBlock->name);
    return kOk;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int ReadInsertEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  DxfInsert ins;
  char name[kLineMax] = {};
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 2: return ReadValue(lr, code, name, sizeof(name));
      case 10: return ReadValue(lr, code, &ins.point, sizeof(ins.point));
      case 41: return ReadValue(lr, code, &ins.scale.x, sizeof(double));
      case 42: return ReadValue(lr, code, &ins.scale.y, sizeof(double));
      case 43: return ReadValue(lr, code, &ins.scale.z, sizeof(double));
      case 50: return ReadValue(lr, code, &ins.rotation, sizeof(double));
      case 70: return ReadValue(lr, code, &ins.columns, sizeof(int16_t));
      case 71: return ReadValue(lr, code, &ins.rows, sizeof(int16_t));
      case 44: return ReadValue(lr, code, &ins.columnSpacing, sizeof(double));
      case 45: return ReadValue(lr, code, &ins.rowSpacing, sizeof(double));
      case 210: return ReadValue(lr, code, &ins.extrusion, sizeof(ins.extrusion));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  // Elements that are not drawn end here, so they are never queued either.
  if (st != kOk || !drawn) return st;
  DxfBlock* block = nullptr;
  if (FindBlock(reader, name, &block) != kOk) return Queue(reader, props, &ins, name, ins.point);
  const char* path = BlockText(reader, block->xrefPath);
  // Opened as a file only if the path holds both a backslash and a dot and flag bit 1 is clear.
  // "refs\door.dxf" qualifies; "door.dxf" alone is placed as an ordinary block.
  if (path[0] && !(block->flags & 1) && std::strchr(path, '\\') && std::strchr(path, '.'))
    return PlaceExternalReference(reader, &props, path, ins);
  return PlaceInsert(reader, &props, block, &ins, nullptr);
}

int ReadDimensionEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  char name[kLineMax] = {};
  // Without a group 12 this stays zero and the dimension's block is placed at the origin.
  VecPoint point = {};
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    if (code == 2) return ReadValue(lr, code, name, sizeof(name));
    if (code == 12) return ReadValue(lr, code, &point, sizeof(point));
    *mine = false;
    return kOk;
  });
  if (st != kOk) return st;
  if (props.invisible == 1) return kOk;
  DxfBlock* block = nullptr;
  if (FindBlock(reader, name, &block) != kOk) return Queue(reader, props, nullptr, name, point);
  return PlaceInsert(reader, &props, block, nullptr, &point);
}

int PlacePendingInserts(DxfReader* reader) {
  auto& list = reader->pendingInserts;
  // Elements whose block never came are dropped first; a hostile list of
  // undefined names then costs nothing below.
  std::vector<PendingInsert> known;
  for (PendingInsert& p : list) {
    DxfBlock* b = nullptr;
    if (FindBlock(reader, p.blockName.c_str(), &b) == kOk) known.push_back(std::move(p));
  }
  list.swap(known);
  // Swapping with an empty vector frees the old list's storage at once, which clear() would not
  // do.
  std::vector<PendingInsert>().swap(known);
  // An element that places the block holding a later element goes after it.
  for (size_t i = 0; i < list.size() && list.size() <= 4096; i++)
    for (size_t j = i + 1; j < list.size(); j++)
      if (list[j].insideBlock && SameText(list[i].blockName.c_str(), list[j].containingBlock.c_str()))
        std::swap(list[i], list[j]);
  // AddClone reads currentBlock and entityPass from the reader, so each element sets them as they
  // were when it was queued. The values found here are put back afterwards.
  DxfBlock* saved = reader->currentBlock;
  const int savedPass = reader->entityPass;
  int st = kOk;
  for (PendingInsert& p : list) {
    reader->currentBlock = nullptr;
    reader->entityPass = 0;
    if (p.insideBlock) {
      st = FindBlock(reader, p.containingBlock.c_str(), &reader->currentBlock);
      if (st != kOk) break;
      reader->entityPass = 2;
    }
    DxfEntityProps props;
    InitEntityProps(&props);
    std::strncpy(props.layerName, p.layerName.c_str(), sizeof(props.layerName) - 1);
    std::strncpy(props.lineTypeName, p.lineTypeName.c_str(), sizeof(props.lineTypeName) - 1);
    props.paperSpace = p.paperSpace;
    props.colorIndex = p.colorIndex;
    props.invisible = p.invisible;
    props.lineWeight = p.lineWeight;
    props.lineTypeScale = p.lineTypeScale;
    DxfBlock* block = nullptr;
    // Kind 0 passes no insert, so PlaceInsert uses p.point and makes a single copy.
    if (FindBlock(reader, p.blockName.c_str(), &block) == kOk)
      st = PlaceInsert(reader, &props, block, p.kind == 1 ? &p.insert : nullptr, &p.point);
    // Restored before st is tested, so a failed placement leaves the reader as it was.
    reader->currentBlock = saved;
    reader->entityPass = savedPass;
    if (st != kOk) break;
  }
  // Needed for the break after a failed lookup of the containing block, which skips the restore
  // inside the loop.
  reader->currentBlock = saved;
  reader->entityPass = savedPass;
  std::vector<PendingInsert>().swap(list);
  return st;
}

}  // namespace vfdxf
