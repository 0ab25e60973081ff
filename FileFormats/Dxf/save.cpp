// The DXF writer: a vector drawing as an AC1009 (R12) or AC1012 (R13) text
// drawing. The writer works on a private copy (clones that DXF cannot insert
// exploded); the whole text is built in memory and reaches the target only
// once complete, through a file beside it renamed over it.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "DxfWriter.h"
#include "SafeSave.h"
#include "vkdrw.h"

namespace vfdxf {

DxfWriter::~DxfWriter() {
  if (engine) V_Drw_Destroy(engine);
}

FaceShape DxfWriter::Shape(const VecFontDesc* font) {
  if (!engineTried) {
    engineTried = true;
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1) engine = nullptr;
  }
  return FaceProportions(engine, &shapes, font);
}

void DxfWriter::Record(const char* fmt, ...) {
  char buf[800];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n > 0) output.append(buf, (size_t)std::min(n, (int)sizeof buf - 1));
}

void DxfWriter::Group(int code, const std::string& value) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, code);
  *r.ptr++ = '\n';
  output.append(buf, (size_t)(r.ptr - buf));
  output += value;
  output += '\n';
}

void DxfWriter::Real(int code, double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, code);
  *r.ptr++ = '\n';
  r = std::to_chars(r.ptr, buf + sizeof buf - 1, std::isfinite(v) ? v : 0.0, std::chars_format::general, 12);
  *r.ptr++ = '\n';
  output.append(buf, (size_t)(r.ptr - buf));
}

void DxfWriter::Int(int code, long v) {
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, code);
  *r.ptr++ = '\n';
  r = std::to_chars(r.ptr, buf + sizeof buf - 1, v);
  *r.ptr++ = '\n';
  output.append(buf, (size_t)(r.ptr - buf));
}

void DxfWriter::Point(int code, const VecPoint& p) {
  Real(code, p.x);
  Real(code + 10, p.y);
  Real(code + 20, p.z);
}

void DxfWriter::Head(const char* name, const char* subclass, const DxfStyle& style) {
  Group(0, name);
  Handle();
  if (!olderForm && owner) Record("330\n%X\n", owner);
  if (!olderForm) Group(100, "AcDbEntity");
  Group(8, layerName);
  if (style.colour >= 0) Int(62, style.colour);
  if (!olderForm && style.lineWeight >= 0) Int(370, style.lineWeight);
  if (!olderForm && subclass) Group(100, subclass);
}

std::string DxfName(const char* s) {
  std::string r;
  for (const unsigned char* p = (const unsigned char*)s; p && *p; p++)
    r += *p < 0x20 || *p == 0x7F || *p == ' ' ? '_' : (char)*p;
  return r.empty() ? "0" : r;
}

// The exact entry of the colour table, the lowest index from 1 first (the
// standard colours keep their numbers: red is 1, not its twin 10), entry 0
// last; else the nearest entry other than 0 (BYBLOCK).
int DxfColourNumber(uint32_t rgb) {
  rgb &= 0xFFFFFF;
  for (int i = 1; i <= 256; i++)
    if (ColourOfIndex((int16_t)(i & 255)) == rgb) return i & 255;
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  int best = 7;
  long bestD = -1;
  for (int i = 1; i <= 255; i++) {
    const uint32_t c = ColourOfIndex((int16_t)i);
    const long dr = r - (int)(c & 0xFF), dg = g - (int)((c >> 8) & 0xFF), db = b - (int)((c >> 16) & 0xFF);
    const long dist = dr * dr + dg * dg + db * db;
    if (bestD < 0 || dist < bestD) bestD = dist, best = i;
  }
  return best;
}

// The largest DXF lineweight not above the pen's width; none from 211 on.
int DxfLineWeight(int32_t width) {
  static const int kWeights[] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                                 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (width >= 211) return -1;
  int weight = 0;
  for (int v : kWeights)
    if (v <= width) weight = v;
  return weight;
}

DxfStyle DxfStyleOf(const DxfWriter& w, const VecPenDesc* pen, const VecBrushDesc* brush) {
  DxfStyle s;
  VecLogPen lp = {};
  const bool havePen = pen && V_VecGetLogPen(pen, &lp) == kOk;
  uint32_t colour = havePen ? lp.colour : 0;
  if (brush) {
    VecLogBrush lb = {};
    if (brush->kind == 3) colour = brush->u.pattern.linePen.colour;
    else if (V_VecGetLogBrush(brush, &lb) == kOk && lb.style != 1) colour = lb.colour;
  }
  s.colour = havePen || brush ? DxfColourNumber(colour) : 7;
  if (!w.olderForm && havePen) s.lineWeight = DxfLineWeight(lp.widthX);
  return s;
}

namespace {

struct LayerInfo {
  VecLayer layer;
  std::string name;
  bool visible;
};

struct GroupInfo {
  VecGroup group;
  std::string name;
  uint32_t record = 0;  // handle of its BLOCK_RECORD (AC1012)
};

struct SpaceRecords {
  uint32_t model = 0, paper = 0;
};

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// The model and paper spaces are the fixed blocks of the AC1012 form and
// no blocks of the AC1009 form: their groups are not written again.
bool IsSpace(const std::string& name) {
  return StartsWithNoCase(name, "*model_space") || StartsWithNoCase(name, "$model_space") ||
         StartsWithNoCase(name, "*paper_space") || StartsWithNoCase(name, "$paper_space");
}

void Section(DxfWriter& w, const char* name) {
  w.Group(0, "SECTION");
  w.Group(2, name);
}

void Table(DxfWriter& w, const char* name, int count) {
  w.Group(0, "TABLE");
  w.Group(2, name);
  if (!w.olderForm) {
    w.Handle();
    w.Group(100, "AcDbSymbolTable");
  }
  w.Int(70, count);
}

void TableRecord(DxfWriter& w, const char* name, const char* subclass) {
  w.Group(0, name);
  if (!w.olderForm) {
    w.Handle();
    w.Group(100, "AcDbSymbolTableRecord");
    w.Group(100, subclass);
  }
}

// Clones DXF cannot insert (a turn about X or Y, or placed otherwise than
// about the block's origin) become their group's objects; those inside
// groups stay inserts.
struct ClonePass {
  int status = 1;
};

// A clone DXF can insert: placed about its group's origin, turned about Z only.
int CloneKept(VecDrawing* d, VecObject* h, bool* keep) {
  alignas(16) uint8_t buf[1024];
  std::memset(buf, 0, sizeof buf);
  const int got = V_VecGetObjectA(d, h, VEC_KIND_CLONE, buf);
  if (got != 1) return got < 0 ? got : VK_ERR_INVALID_PARAMETER;
  const auto* c = reinterpret_cast<const VecCloneObject*>(buf);
  *keep = (c->cloneFlags & 4) && c->rotation.x == 0 && c->rotation.y == 0;
  V_VecFreeObject(VEC_KIND_CLONE, buf);
  return kOk;
}

int ExplodeClone(VecDrawing* d, VecObject* h, void* user) {
  if (h->kind != VEC_KIND_CLONE || h->layer < 0) return 1;
  auto* pass = static_cast<ClonePass*>(user);
  bool keep = true;
  int st = CloneKept(d, h, &keep);
  if (st == kOk && !keep) st = V_VecExplodeObject(d, h, 0);
  pass->status = st != kOk ? st : keep ? 1 : 0;
  return pass->status;
}

int FindExplodable(VecDrawing* d, VecObject* h, void* user) {
  if (h->kind != VEC_KIND_CLONE || h->layer < 0) return 1;
  bool keep = true;
  const int st = CloneKept(d, h, &keep);
  if (st != kOk) return st;
  if (!keep) *static_cast<bool*>(user) = true;
  return keep ? 1 : 0;
}

void Header(DxfWriter& w) {
  Section(w, "HEADER");
  w.Group(9, "$ACADVER");
  w.Group(1, w.olderForm ? "AC1009" : "AC1012");
  // The drawing's extents: readers that place a drawing by them (LibreOffice
  // does) otherwise guess, and cut what lies on the edge.
  VecPoint lower = {}, upper = {};
  if (V_VecGetParallelogram(w.drawing, &lower, &upper) == kOk && upper.x >= lower.x && upper.y >= lower.y &&
      std::isfinite(lower.x) && std::isfinite(lower.y) && std::isfinite(upper.x) && std::isfinite(upper.y)) {
    w.Group(9, "$EXTMIN");
    w.Point(10, lower);
    w.Group(9, "$EXTMAX");
    w.Point(10, upper);
  }
  // The real seed is known once every handle is given out.
  if (!w.olderForm) w.Record("9\n$HANDSEED\n5\n%s\n", "@HANDSEED@");
  w.Group(0, "ENDSEC");
}

void ViewportTable(DxfWriter& w) {
  VecPoint lo = {}, hi = {};
  V_VecGetParallelogram(w.drawing, &lo, &hi);
  Table(w, "VPORT", 1);
  TableRecord(w, "VPORT", "AcDbViewportTableRecord");
  w.Record("2\n*ACTIVE\n70\n0\n10\n0.0\n20\n0.0\n11\n1.0\n21\n1.0\n");
  w.Real(12, (lo.x + hi.x) / 2);
  w.Real(22, (lo.y + hi.y) / 2);
  w.Record("13\n0.0\n23\n0.0\n14\n10.0\n24\n10.0\n15\n10.0\n25\n10.0\n16\n0.0\n26\n0.0\n36\n1.0\n17\n0.0\n27\n0.0\n"
           "37\n0.0\n");
  const double height = 1.2 * std::fabs(hi.y - lo.y);
  w.Real(40, height > 0 && std::isfinite(height) ? height : 1.0);
  w.Record("41\n2.107632093933463\n42\n50.0\n43\n0.0\n44\n0.0\n50\n0.0\n51\n0.0\n71\n0\n72\n100\n73\n1\n74\n3\n75\n0\n"
           "76\n0\n77\n0\n78\n0\n");
  w.Group(0, "ENDTAB");
}

void LineTypeTable(DxfWriter& w) {
  const char* names[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS"};
  Table(w, "LTYPE", w.olderForm ? 1 : 3);
  for (const char* name : names) {
    if (w.olderForm && std::strcmp(name, "CONTINUOUS") != 0) continue;
    TableRecord(w, "LTYPE", "AcDbLinetypeTableRecord");
    w.Group(2, name);
    w.Int(70, 0);
    w.Group(3, std::strcmp(name, "CONTINUOUS") == 0 ? "Solid line" : "");
    w.Record("72\n65\n73\n0\n40\n0.0\n");
  }
  w.Group(0, "ENDTAB");
}

void LayerTable(DxfWriter& w, const std::vector<LayerInfo>& layers) {
  bool hasZero = false;
  for (const LayerInfo& l : layers) hasZero |= l.name == "0";
  Table(w, "LAYER", (int)layers.size() + (hasZero ? 0 : 1));
  auto record = [&](const std::string& name, bool visible) {
    TableRecord(w, "LAYER", "AcDbLayerTableRecord");
    w.Group(2, name);
    w.Int(70, 0);
    w.Int(62, visible ? 7 : -7);  // a negative colour: the layer is off
    w.Group(6, "CONTINUOUS");
  };
  if (!hasZero) record("0", true);
  for (const LayerInfo& l : layers) record(l.name, l.visible);
  w.Group(0, "ENDTAB");
}

// A table of one record (body: its own groups), or of none.
void SmallTable(DxfWriter& w, const char* name, const char* subclass, const char* body) {
  Table(w, name, body ? 1 : 0);
  if (body) {
    TableRecord(w, name, subclass);
    w.Record("%s", body);
  }
  w.Group(0, "ENDTAB");
}

// The other tables of the AC1012 form: one standard record each.
void StandardTables(DxfWriter& w, std::vector<GroupInfo>* groups, SpaceRecords* spaces) {
  SmallTable(w, "STYLE", "AcDbTextStyleTableRecord",
             "2\nSTANDARD\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n");
  SmallTable(w, "VIEW", nullptr, nullptr);
  SmallTable(w, "UCS", nullptr, nullptr);
  SmallTable(w, "APPID", "AcDbRegAppTableRecord", "2\nACAD\n70\n0\n");
  Table(w, "DIMSTYLE", 1);
  w.Group(0, "DIMSTYLE");
  w.Handle(105);
  w.Group(100, "AcDbSymbolTableRecord");
  w.Record("100\nAcDbDimStyleTableRecord\n2\nISO-25\n70\n0\n");
  w.Group(0, "ENDTAB");
  Table(w, "BLOCK_RECORD", (int)groups->size() + 2);
  spaces->model = w.nextHandle;
  TableRecord(w, "BLOCK_RECORD", "AcDbBlockTableRecord");
  w.Group(2, "*MODEL_SPACE");
  spaces->paper = w.nextHandle;
  TableRecord(w, "BLOCK_RECORD", "AcDbBlockTableRecord");
  w.Group(2, "*PAPER_SPACE");
  for (GroupInfo& g : *groups) {
    g.record = w.nextHandle;
    TableRecord(w, "BLOCK_RECORD", "AcDbBlockTableRecord");
    w.Group(2, g.name);
  }
  w.Group(0, "ENDTAB");
}

// The head of a BLOCK or ENDBLK record (paper: of the paper space).
void BlockHead(DxfWriter& w, const char* record, const char* subclass, bool paper) {
  w.Group(0, record);
  w.Handle();
  if (!w.olderForm && w.owner) w.Record("330\n%X\n", w.owner);
  if (!w.olderForm) w.Group(100, "AcDbEntity");
  if (paper) w.Int(67, 1);
  w.Group(8, w.layerName);
  if (!w.olderForm) w.Group(100, subclass);
}

void BlockBegin(DxfWriter& w, const std::string& name, int flags, bool paper) {
  BlockHead(w, "BLOCK", "AcDbBlockBegin", paper);
  w.Group(2, name);
  w.Int(70, flags);
  w.Record("10\n0.0\n20\n0.0\n30\n0.0\n");
  w.Group(3, name);
  w.Group(1, "");
}

void BlockEnd(DxfWriter& w, bool paper) { BlockHead(w, "ENDBLK", "AcDbBlockEnd", paper); }

// BLOCKS: the fixed spaces of the AC1012 form, then a block per group.
int Blocks(DxfWriter& w, const std::vector<LayerInfo>& layers, const std::vector<GroupInfo>& groups,
           const SpaceRecords& spaces) {
  Section(w, "BLOCKS");
  if (!w.olderForm) {
    w.layerName = "0";
    w.owner = spaces.model;
    BlockBegin(w, "*MODEL_SPACE", 0, false);
    BlockEnd(w, false);
    w.owner = spaces.paper;
    BlockBegin(w, "*PAPER_SPACE", 0, true);
    BlockEnd(w, true);
  }
  if (!layers.empty()) {
    w.inBlock = true;
    for (const GroupInfo& g : groups) {
      w.layerName = layers[0].name;
      w.owner = g.record;
      BlockBegin(w, g.name, 64 | (g.name[0] == '*' ? 1 : 0), false);
      const int st = V_VecEnumObjectsInGroup(w.drawing, &g.group, DxfWriteBlockEntity, &w, 0);
      if (st < 0) return st;
      BlockEnd(w, false);
    }
    w.inBlock = false;
  }
  w.Group(0, "ENDSEC");
  return kOk;
}

// OBJECTS of the AC1012 form: the root dictionary with the group and
// multiline-style dictionaries, and the image dictionary of the pictures.
void Objects(DxfWriter& w) {
  const uint32_t root = w.nextHandle++, groups = w.nextHandle++, styles = w.nextHandle++,
                 standard = w.nextHandle++;
  const uint32_t images = w.imageDefs.empty() ? 0 : w.nextHandle++;
  Section(w, "OBJECTS");
  w.Record("0\nDICTIONARY\n5\n%X\n330\n0\n100\nAcDbDictionary\n3\nACAD_GROUP\n350\n%X\n3\nACAD_MLINESTYLE\n350\n%X\n",
           root, groups, styles);
  if (images) w.Record("3\nACAD_IMAGE_DICT\n350\n%X\n", images);
  w.Record("0\nDICTIONARY\n5\n%X\n102\n{ACAD_REACTORS\n330\n%X\n102\n}\n330\n%X\n100\nAcDbDictionary\n", groups, root,
           root);
  w.Record("0\nDICTIONARY\n5\n%X\n102\n{ACAD_REACTORS\n330\n%X\n102\n}\n330\n%X\n100\nAcDbDictionary\n3\nSTANDARD\n"
           "350\n%X\n",
           styles, root, root, standard);
  // The standard multiline style with its two lines, half a unit either side.
  w.Record("0\nMLINESTYLE\n5\n%X\n102\n{ACAD_REACTORS\n330\n%X\n102\n}\n330\n%X\n100\nAcDbMlineStyle\n2\nSTANDARD\n"
           "70\n0\n3\n\n62\n256\n51\n90.0\n52\n90.0\n71\n2\n49\n0.5\n62\n256\n6\nBYLAYER\n49\n-0.5\n62\n256\n6\n"
           "BYLAYER\n",
           standard, styles, styles);
  if (images) {
    w.Record("0\nDICTIONARY\n5\n%X\n330\n%X\n100\nAcDbDictionary\n", images, root);
    DxfWriteImageEntries(w, images);
  }
  w.Group(0, "ENDSEC");
}

}  // namespace

int DxfWriteDrawing(VecDrawing* source, bool older, std::string* text, DxfImageOutput* images) {
  if (!source || !text) return VK_ERR_INVALID_PARAMETER;
  // Clones DXF cannot insert are exploded in a private copy; a drawing
  // without them is written as it is.
  bool explode = false;
  int st = V_VecEnumObjects(source, FindExplodable, &explode, 0);
  if (st < 0) return st;
  VecDrawing copy;
  std::memset(&copy, 0, sizeof(copy));
  st = V_VecInit(&copy);
  if (st != kOk) return st;
  struct Release {
    VecDrawing* d;
    ~Release() { V_VecFree(d); }
  } release{&copy};
  VecDrawing* d = source;
  if (explode) {
    st = V_VecCopy(&copy, source, 0);
    V_VecSetLocked(&copy, 0);  // the copy takes the source's lock; ours is edited and freed
    if (st != kOk) return st;
    for (;;) {
      ClonePass pass;
      V_VecEnumObjects(&copy, ExplodeClone, &pass, 0);
      if (pass.status == 0) continue;
      if (pass.status != 1) return pass.status;
      break;
    }
    V_VecSetParallelogram(&copy, nullptr, nullptr);
    V_VecSetOrigin(&copy, nullptr);
    d = &copy;
  }

  DxfWriter w;
  w.drawing = d;
  w.olderForm = older;
  w.images = images;
  w.nextHandle = older ? 0x1000 : 8;
  std::vector<LayerInfo> layers;
  for (int i = 0; i < V_VecGetLayerCount(d); i++) {
    VecLayer l;
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
    layers.push_back({l, DxfName(desc.name), desc.visible != 0});
    V_VecFreeLayerA(&desc);
  }
  std::vector<GroupInfo> groups;
  for (int i = 0; i < V_VecGetGroupCount(d); i++) {
    VecGroup g;
    VecGroupDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetGroupByIndex(d, i, &g) != 1 || V_VecGetGroupA(d, &g, &desc) != 1) continue;
    GroupInfo info{g, DxfName(desc.name)};
    if (!IsSpace(info.name)) groups.push_back(info);
  }

  SpaceRecords spaces;
  Header(w);
  Section(w, "TABLES");
  if (older) {
    LineTypeTable(w);
    LayerTable(w, layers);
    ViewportTable(w);
  } else {
    ViewportTable(w);
    LineTypeTable(w);
    LayerTable(w, layers);
    StandardTables(w, &groups, &spaces);
  }
  w.Group(0, "ENDSEC");
  st = Blocks(w, layers, groups, spaces);
  if (st != kOk) return st;
  if (!older) {
    Section(w, "CLASSES");
    w.Record("0\nCLASS\n1\nRASTERVARIABLES\n2\nAcDbRasterVariables\n3\nISM\n90\n0\n280\n0\n281\n0\n");
    w.Group(0, "ENDSEC");
  }
  Section(w, "ENTITIES");
  w.owner = spaces.model;
  for (const LayerInfo& l : layers) {
    w.layerName = l.name;
    st = V_VecEnumObjectsInLayer(d, &l.layer, DxfWriteBlockEntity, &w, 0);
    if (st < 0) return st;
  }
  w.Group(0, "ENDSEC");
  w.owner = 0;
  if (!older) Objects(w);
  w.Group(0, "EOF");
  if (!older) {
    char seed[16];
    std::snprintf(seed, sizeof seed, "%X", w.nextHandle);
    const size_t at = w.output.find("@HANDSEED@");
    if (at != std::string::npos) w.output.replace(at, 10, seed);
  }
  text->swap(w.output);
  return kOk;
}

namespace {

// Pictures written for a save that then failed go again.
void DropImages(const DxfImageOutput& images) {
  for (const std::string& path : images.written) ::unlink(path.c_str());
  if (!images.madeFolder.empty()) ::rmdir(images.madeFolder.c_str());
}

int SaveText(VecDrawing* d, FilterSaveRecord* record, bool older) {
  DxfImageOutput images;
  images.fileName = record->FileName;
  images.toMemory = record->BitmapToMemory;
  std::string text;
  int st;
  try {
    st = DxfWriteDrawing(d, older, &text, &images);
  } catch (...) {
    st = VK_ERR_NO_MEMORY;
  }
  if (st == kOk) {
    SafeSave safe;
    st = safe.Begin(record->FileName);
    if (st == kOk) {
      const VKRHANDLE f = V_RedirectedOpenA(safe.Path(), O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (f == VK_INVALID_RHANDLE) {
        st = safe.Finish(VK_ERR_FILE_OPEN);
      } else {
        st = V_RedirectedWriteBig(f, text.data(), (int64_t)text.size()) == (int64_t)text.size() ? kOk
                                                                                               : VK_ERR_FILE_WRITE;
        V_RedirectedClose(f);
        st = safe.Finish(st);
      }
    }
  }
  if (st != kOk) DropImages(images);
  return st;
}

// A page picture (the host's road for bitmaps) as a drawing of one raster
// a pixel to the unit, its top left corner at (0, height).
int SaveBitmap(FilterSaveRecord* record, bool older) {
  BITMAPHANDLE* bitmap = record->Bitmap;
  if (bitmap->Width <= 0 || bitmap->Height <= 0) return VK_ERR_INVALID_PARAMETER;
  // R12 drawings have no pictures: nothing would be written.
  if (older) return VK_ERR_FORMAT;
  VecDrawing d;
  std::memset(&d, 0, sizeof(d));
  int st = V_VecInit(&d);
  if (st != kOk) return st;
  VecLayerDesc desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.uStructSize = sizeof(desc);
  std::strcpy(desc.name, "0");
  desc.visible = 1;
  VecLayer layer;
  st = V_VecAddLayerA(&d, &desc, &layer, 0);
  if (st == kOk) {
    VecRasterObject r;
    std::memset(&r, 0, sizeof(r));
    V_VecInitObject(&r.header);
    r.header.uStructSize = sizeof(r);
    r.header.kind = VEC_KIND_RASTER;
    r.bitmap.uStructSize = sizeof(VecBitmapDesc);
    r.bitmap.bitmap = *bitmap;  // the kernel copies the picture
    r.p1 = VecPoint{0, 0, 0, 0};
    r.p2 = VecPoint{(double)bitmap->Width, (double)bitmap->Height, 0, 0};
    st = V_VecAddObjectA(&d, &layer, VEC_KIND_RASTER, &r, nullptr);
  }
  if (st == kOk) st = SaveText(&d, record, older);
  V_VecFree(&d);
  return st;
}

}  // namespace

int DxfSaveDrawing(FilterSaveRecord* record, bool older) {
  if (!record || !record->FileName || !record->FileName[0]) return VK_ERR_INVALID_PARAMETER;
  if (record->VectorDrawing) return SaveText(static_cast<VecDrawing*>(record->VectorDrawing), record, older);
  if (record->Bitmap && record->Bitmap->uStructSize == VK_BITMAPHANDLE_SIZE) return SaveBitmap(record, older);
  return VK_ERR_INVALID_PARAMETER;
}

}  // namespace vfdxf
