// The DXF writer: a vector drawing as an AC1009 (R12) or AC1012 (R13) text
// drawing. The whole text is built in memory and reaches the target only
// once complete, through a file beside it renamed over it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EntityRecord.h"
#include "SafeSave.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

namespace vfdxf {

namespace {

// An image definition of the AC1012 form: the picture file written beside
// the drawing and the handle its IMAGE record names.
struct ImageDef {
  std::string name, path;
  int32_t width = 0, height = 0;
  uint32_t handle = 0;
};

struct Writer {
  VecDrawing* d = nullptr;
  bool older = false;
  DxfImageOutput* images = nullptr;
  std::vector<ImageDef> defs;
  uint32_t nextImageHandle = 1000000;
  uint32_t handle = 0;
  std::string out;
  std::string layer;
  // Text objects hold an em and the top of their first line; DXF wants the
  // capitals' height and the base line, one ascent of the face lower.
  vkdrw::Engine* engine = nullptr;
  bool engineTried = false;
  std::unordered_map<std::string, FaceShape> shapes;
  ~Writer() {
    if (engine) V_Drw_Destroy(engine);
  }
  FaceShape Shape(const VecFontDesc* font) {
    if (!engineTried) {
      engineTried = true;
      if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1) engine = nullptr;
    }
    return FaceProportions(engine, &shapes, font);
  }

  void Put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, (size_t)std::min(n, (int)sizeof buf - 1));
  }
  void Group(int code, const std::string& value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, code);
    *r.ptr++ = '\n';
    out.append(buf, (size_t)(r.ptr - buf));
    out += value;
    out += '\n';
  }
  void Real(int code, double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    *r.ptr++ = '\n';
    r = std::to_chars(r.ptr, buf + sizeof buf - 1, std::isfinite(v) ? v : 0.0, std::chars_format::general, 10);
    *r.ptr++ = '\n';
    out.append(buf, (size_t)(r.ptr - buf));
  }
  void Int(int code, long v) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    *r.ptr++ = '\n';
    r = std::to_chars(r.ptr, buf + sizeof buf - 1, v);
    *r.ptr++ = '\n';
    out.append(buf, (size_t)(r.ptr - buf));
  }
  void Point(int code, const VecPoint& p) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, p.z);
  }
  void Head(const char* type, const char* subclass) {
    Group(0, type);
    Put("5\n%X\n", handle++);
    if (!older) Group(100, "AcDbEntity");
    Group(8, layer);
    if (!older && subclass) Group(100, subclass);
  }
};

// Names keep their text but no control characters, which would break the
// group structure; an empty name becomes "0".
std::string CleanName(const char* s) {
  std::string r;
  for (const unsigned char* p = (const unsigned char*)s; p && *p; p++) r += *p < 0x20 || *p == 0x7F ? '_' : (char)*p;
  return r.empty() ? "0" : r;
}

// The default table, never 0 (BYBLOCK): black and white are colour 7.
int ColourNumber(uint32_t rgb) {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if ((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255)) return 7;
  int best = 7;
  long bestD = -1;
  for (int i = 1; i <= 255; i++) {
    if (i == 7) continue;
    const uint32_t c = ColourOfIndex((int16_t)i);
    const long dr = r - (int)(c & 0xFF), dg = g - (int)((c >> 8) & 0xFF), db = b - (int)((c >> 16) & 0xFF);
    const long dist = dr * dr + dg * dg + db * db;
    if (bestD < 0 || dist < bestD) bestD = dist, best = i;
  }
  return best;
}

void Colour(Writer& w, const VecPenDesc* pen) {
  w.Int(62, pen ? ColourNumber(pen->extended ? pen->u.ext.colour : pen->u.log.colour) : 7);
}

void Polyline(Writer& w, const VecPoint* pts, int count, bool closed, const VecPenDesc* pen) {
  if (count < 2) return;
  w.Head("POLYLINE", "AcDb2dPolyline");
  Colour(w, pen);
  w.Int(66, 1);
  w.Point(10, VecPoint{0, 0, 0, 0});
  w.Int(70, closed ? 1 : 0);
  for (int i = 0; i < count; i++) {
    w.Head("VERTEX", "AcDbVertex");
    if (!w.older) w.Group(100, "AcDb2dVertex");
    w.Point(10, pts[i]);
  }
  w.Group(0, "SEQEND");
  w.Put("5\n%X\n", w.handle++);
  if (!w.older) w.Group(100, "AcDbEntity");
  w.Group(8, w.layer);
}

// A path of figures (a move starts one) as polylines.
void Figures(Writer& w, const VecPoint* pts, const uint8_t* types, int count, const VecPenDesc* pen) {
  int start = 0;
  for (int i = 1; i <= count; i++) {
    if (i == count || (types && (types[i] & ~1u) == 6)) {
      const bool closed = types && (types[i - 1] & 1);
      Polyline(w, pts + start, i - start, closed, pen);
      start = i;
    }
  }
}

bool SameOutline(const VecPolyPoint& a, const VecPolyPoint* b) {
  if (!b || a.count != b->count) return false;
  for (int i = 0; i < a.count; i++)
    if (std::fabs(a.points[i].x - b->points[i].x) > 1e-6 || std::fabs(a.points[i].y - b->points[i].y) > 1e-6)
      return false;
  return true;
}

// Non-ASCII as \U+XXXX, line feeds as \P, backslashes doubled; in chunks
// of at most 250 characters that never cut an escape (groups 3, then 1).
std::vector<std::string> MTextOf(const char* s) {
  std::vector<std::string> chunks(1);
  std::string r;
  auto flush = [&]() {
    if (chunks.back().size() + r.size() > 250) chunks.emplace_back();
    chunks.back() += r;
    r.clear();
  };
  const unsigned char* p = (const unsigned char*)s;
  while (p && *p) {
    uint32_t cp = *p;
    int n = 1;
    if (cp >= 0xF0 && p[1] && p[2] && p[3]) cp = ((cp & 7) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F), n = 4;
    else if (cp >= 0xE0 && p[1] && p[2]) cp = ((cp & 15) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F), n = 3;
    else if (cp >= 0xC0 && p[1]) cp = ((cp & 31) << 6) | (p[1] & 0x3F), n = 2;
    if (cp == '\n') r += "\\P";
    else if (cp == '\\') r += "\\\\";
    else if (cp < 0x20) r += ' ';
    else if (cp < 0x80) r += (char)cp;
    else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\U+%04X", cp & 0x1FFFFF);
      r += buf;
    }
    p += n;
    flush();
  }
  return chunks;
}

// A TEXT value on one line of the reader's length, not cut inside a character.
std::string OneLine(const char* s) {
  std::string line(s);
  for (char& ch : line)
    if ((unsigned char)ch < 0x20) ch = ' ';
  if (line.size() > 1000) {
    size_t n = 1000;
    while (n > 0 && ((unsigned char)line[n] & 0xC0) == 0x80) n--;
    line.resize(n);
  }
  return line;
}

int WriteObject(Writer& w, VecObject* h);

// The folder of a drawing's pictures: its name without the extension, or
// with ".DIR" when it has none.
std::string ImageFolder(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return file + ".DIR";
  return file.substr(0, dot);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return VK_ERR_FILE_CREATE;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  const bool closed = ::close(fd) == 0;
  if (done != size || !closed) {
    ::unlink(path.c_str());
    return VK_ERR_FILE_WRITE;
  }
  return kOk;
}

// IMAGE: the raster's bitmap as a PNG in the picture folder, named by an
// IMAGEDEF of the OBJECTS section by its path relative to the drawing (the
// way readers resolve it beside the file).
int WriteImage(Writer& w, VecRasterObject* r) {
  BITMAPHANDLE* bitmap = &r->bitmap.bitmap;
  const int32_t width = bitmap->Width, height = bitmap->Height;
  if (width <= 0 || height <= 0) return kOk;
  DxfImageOutput& out = *w.images;
  const std::string folder = ImageFolder(out.fileName);
  if (!out.folderMade) {
    if (::mkdir(folder.c_str(), 0755) == 0) {
      out.madeFolder = folder;
    } else {
      struct stat st;
      if (errno != EEXIST || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return VK_ERR_FILE_CREATE;
    }
    out.folderMade = true;
  }
  void* memory = nullptr;
  uint64_t size = 0;
  const int encoded = out.toMemory(&memory, bitmap, 75, 24, 0, &size, nullptr);
  if (encoded <= 0 || !memory) {
    if (memory) V_GlobalFree(memory);
    return encoded < 0 ? encoded : VK_ERR_FORMAT;
  }
  const std::string name = BaseName(folder) + "-" + std::to_string(w.defs.size() + 1) + ".png";
  const std::string path = folder + "/" + name;
  const int st = WriteWhole(path, static_cast<const uint8_t*>(memory), (size_t)size);
  V_GlobalFree(memory);
  if (st != kOk) return st;
  out.written.push_back(path);
  ImageDef def;
  def.name = CleanName(name.c_str());
  def.path = CleanName((BaseName(folder) + "/" + name).c_str());
  def.width = width;
  def.height = height;
  def.handle = w.nextImageHandle++;
  const double x0 = std::fmin(r->p1.x, r->p2.x), y0 = std::fmin(r->p1.y, r->p2.y);
  w.Head("IMAGE", "AcDbRasterImage");
  w.Int(90, 0);
  w.Point(10, VecPoint{x0, y0, r->p1.z, 0});
  w.Point(11, VecPoint{std::fabs(r->p2.x - r->p1.x) / width, 0, 0, 0});
  w.Point(12, VecPoint{0, std::fabs(r->p2.y - r->p1.y) / height, 0, 0});
  w.Real(13, width);
  w.Real(23, height);
  w.Put("340\n%X\n", def.handle);
  w.Int(70, 7);
  w.Int(280, 0);
  w.Int(281, 50);
  w.Int(282, 50);
  w.Int(283, 0);
  w.Int(71, 1);
  w.Int(91, 2);
  w.Real(14, -0.5);
  w.Real(24, -0.5);
  w.Real(14, width);  // as the reader takes it: the far corner at u times the width
  w.Real(24, height);
  w.defs.push_back(std::move(def));
  return kOk;
}

// OBJECTS of the AC1012 form with pictures: the root dictionary, the image
// dictionary naming each definition, and the definitions.
void ImageObjects(Writer& w) {
  const uint32_t root = w.handle++, images = w.handle++;
  w.Group(0, "SECTION");
  w.Group(2, "OBJECTS");
  w.Group(0, "DICTIONARY");
  w.Put("5\n%X\n", root);
  w.Group(100, "AcDbDictionary");
  w.Group(3, "ACAD_IMAGE_DICT");
  w.Put("350\n%X\n", images);
  w.Group(0, "DICTIONARY");
  w.Put("5\n%X\n330\n%X\n", images, root);
  w.Group(100, "AcDbDictionary");
  for (const ImageDef& def : w.defs) {
    w.Group(3, def.name);
    w.Put("350\n%X\n", def.handle);
  }
  for (const ImageDef& def : w.defs) {
    w.Group(0, "IMAGEDEF");
    w.Put("5\n%X\n330\n%X\n", def.handle, images);
    w.Group(100, "AcDbRasterImageDef");
    w.Int(90, 0);
    w.Group(1, def.path);
    w.Real(10, def.width);
    w.Real(20, def.height);
    w.Real(11, 1);
    w.Real(21, 1);
    w.Int(280, 1);
    w.Int(281, 0);
  }
  w.Group(0, "ENDSEC");
}

int WriteObjects(VecDrawing*, VecObject* h, void* user) {
  const int st = WriteObject(*static_cast<Writer*>(user), h);
  return st == kOk ? 1 : st;
}

int WriteObject(Writer& w, VecObject* h) {
  alignas(16) uint8_t buf[1024];
  std::memset(buf, 0, sizeof buf);
  if (V_VecGetObjectA(w.d, h, h->kind, buf) != 1) return kOk;
  VecObject* o = reinterpret_cast<VecObject*>(buf);
  // The outline the kernel draws, asked for only where a curve needs it.
  const VecPolyPoint* world = nullptr;
  bool asked = false;
  auto outline = [&]() {
    if (!asked) world = V_VecObjectGetPolyPoint(w.d, h), asked = true;
    return world;
  };
  auto flattened = [&]() {
    outline();
    if (world && world->count > 0) Figures(w, world->points, world->types, world->count, PenOfObject(o));
  };
  // Curves keep their own record only where nothing turned them.
  auto unturned = [&]() {
    VecPolyPoint own = {};
    const bool same = V_VecCreatePolyPoint(o, &own) == kOk && SameOutline(own, outline());
    V_VecFreePolyPoint(&own);
    return same;
  };
  switch (h->kind) {
    case VEC_KIND_VERTEX: {
      auto* v = reinterpret_cast<VecVertexObject*>(o);
      w.Head("POINT", "AcDbPoint");
      Colour(w, &v->pen);
      w.Point(10, v->point);
      break;
    }
    case VEC_KIND_LINE: {
      auto* l = reinterpret_cast<VecLineObject*>(o);
      w.Head("LINE", "AcDbLine");
      Colour(w, &l->pen);
      w.Point(10, l->p1);
      w.Point(11, l->p2);
      break;
    }
    case VEC_KIND_POLYLINE: {
      auto* p = reinterpret_cast<VecPolylineObject*>(o);
      Polyline(w, p->points, p->count, false, &p->pen);
      break;
    }
    case VEC_KIND_POLYGON: {
      auto* p = reinterpret_cast<VecPolygonObject*>(o);
      Polyline(w, p->points, p->count, true, &p->pen);
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* c = reinterpret_cast<VecCircleObject*>(o);
      w.Head("CIRCLE", "AcDbCircle");
      Colour(w, &c->pen);
      w.Point(10, c->centre);
      w.Real(40, c->radius);
      break;
    }
    case VEC_KIND_ARC: {
      auto* a = reinterpret_cast<VecArcObject*>(o);
      if (!unturned()) {
        flattened();
        break;
      }
      double s = a->start, e = a->start + a->sweep;
      if (a->sweep < 0) std::swap(s, e);
      w.Head("ARC", "AcDbCircle");
      Colour(w, &a->pen);
      w.Point(10, a->centre);
      w.Real(40, a->radius);
      if (!w.older) w.Group(100, "AcDbArc");
      w.Real(50, s);
      w.Real(51, e);
      break;
    }
    case VEC_KIND_ELLIPSE:
    case VEC_KIND_ELLIPTICAL_ARC: {
      // R12 has no ELLIPSE: lines there, and wherever the kernel turned it.
      double rx, ry, p0 = 0, p1 = 2 * kPi;
      VecPoint c;
      const VecPenDesc* pen = PenOfObject(o);
      if (h->kind == VEC_KIND_ELLIPSE) {
        auto* e = reinterpret_cast<VecEllipseObject*>(o);
        rx = e->radiusX, ry = e->radiusY, c = e->centre;
      } else {
        auto* e = reinterpret_cast<VecEllipticalArcObject*>(o);
        rx = e->radiusX, ry = e->radiusY, c = e->centre;
        double s = e->start, t = e->start + e->sweep;
        if (e->sweep < 0) std::swap(s, t);
        // Angles back into parameters of the axis ratio.
        auto param = [&](double deg) {
          const double a = deg * kPi / 180;
          return std::atan2(std::sin(a) * rx, std::cos(a) * (ry != 0 ? ry : 1));
        };
        p0 = param(s), p1 = param(t);
        if (p1 <= p0) p1 += 2 * kPi;
      }
      if (w.older || !unturned() || rx <= 0 || ry <= 0) {
        flattened();
        break;
      }
      const bool wide = rx >= ry;
      w.Head("ELLIPSE", "AcDbEllipse");
      Colour(w, pen);
      w.Point(10, c);
      w.Point(11, wide ? VecPoint{rx, 0, 0, 0} : VecPoint{0, ry, 0, 0});
      w.Real(40, wide ? ry / rx : rx / ry);
      w.Real(41, wide ? p0 : p0 - kPi / 2);
      w.Real(42, wide ? p1 : p1 - kPi / 2);
      break;
    }
    case VEC_KIND_TEXT: {
      auto* t = reinterpret_cast<VecTextObject*>(o);
      if (!t->text || !t->text[0]) break;
      const double rot = t->font.font.escapement / 10.0;
      const double em = t->height > 0 ? t->height : 1;
      const FaceShape shape = w.Shape(&t->font);
      const double cap = em * shape.cap;
      const double ascent = shape.ascent * em;
      const double down = (rot - 90) * kPi / 180;
      auto below = [&](double by) {
        return VecPoint{t->base.x + by * std::cos(down), t->base.y + by * std::sin(down), t->base.z, 0};
      };
      // The column the kernel aligns the lines by: left, centred (2), right (1).
      const uint32_t column = t->flags & 3;
      if (w.older) {
        w.Head("TEXT", "AcDbText");
        Colour(w, &t->pen);
        w.Point(10, below(ascent));
        w.Real(40, cap);
        w.Group(1, OneLine(t->text));
        w.Real(50, rot);
        if (column == 1 || column == 2) {
          w.Int(72, column == 2 ? 1 : 2);
          w.Point(11, below(ascent));
        }
      } else {
        // Attached at the top: the first line's capitals, in its column.
        w.Head("MTEXT", "AcDbMText");
        Colour(w, &t->pen);
        w.Point(10, below(ascent - cap));
        w.Real(40, cap);
        w.Int(71, column == 2 ? 2 : column == 1 ? 3 : 1);
        // The direction as well as the angle: readers take either.
        w.Point(11, VecPoint{std::cos(rot * kPi / 180), std::sin(rot * kPi / 180), 0, 0});
        const std::vector<std::string> chunks = MTextOf(t->text);
        for (size_t i = 0; i + 1 < chunks.size(); i++) w.Group(3, chunks[i]);
        w.Group(1, chunks.back());
        w.Real(50, rot);
      }
      break;
    }
    case VEC_KIND_CLONE: {
      auto* c = reinterpret_cast<VecCloneObject*>(o);
      VecGroupDesc g = {};
      g.uStructSize = sizeof(g);
      if (V_VecGetGroupA(w.d, &c->group, &g) != 1) break;
      w.Head("INSERT", "AcDbBlockReference");
      Colour(w, &c->pen);
      w.Group(2, CleanName(g.name));
      w.Point(10, c->position);
      w.Real(41, c->scale.x != 0 ? c->scale.x : 1);
      w.Real(42, c->scale.y != 0 ? c->scale.y : 1);
      w.Real(43, c->scale.z != 0 ? c->scale.z : 1);
      w.Real(50, c->rotation.z);
      break;
    }
    case VEC_KIND_RASTER: {
      // R12 has no IMAGE; without the host's encoder there is no picture.
      if (w.older || !w.images || !w.images->toMemory) break;
      const int st = WriteImage(w, reinterpret_cast<VecRasterObject*>(o));
      if (st != kOk) {
        V_VecFreeObject(h->kind, buf);
        return st;
      }
      break;
    }
    default: flattened(); break;
  }
  V_VecFreeObject(h->kind, buf);
  return kOk;
}

void Header(Writer& w) {
  w.Group(0, "SECTION");
  w.Group(2, "HEADER");
  w.Group(9, "$ACADVER");
  w.Group(1, w.older ? "AC1009" : "AC1012");
  if (!w.older) {
    w.Group(9, "$HANDSEED");
    w.Group(5, "FFFFFF");
  }
  // The drawing's extents: readers that place a drawing by them (LibreOffice
  // does) otherwise guess, and cut what lies on the edge.
  VecPoint lower = {}, upper = {};
  if (V_VecGetParallelogram(w.d, &lower, &upper) == kOk && upper.x >= lower.x && upper.y >= lower.y &&
      std::isfinite(lower.x) && std::isfinite(lower.y) && std::isfinite(upper.x) && std::isfinite(upper.y)) {
    w.Group(9, "$EXTMIN");
    w.Point(10, lower);
    w.Group(9, "$EXTMAX");
    w.Point(10, upper);
  }
  w.Group(0, "ENDSEC");
}

struct LayerInfo {
  VecLayer layer;
  std::string name;
  bool visible;
};

}  // namespace

int DxfWriteDrawing(VecDrawing* d, bool older, std::string* text, DxfImageOutput* images) {
  if (!d || !text) return VK_ERR_INVALID_PARAMETER;
  Writer w;
  w.d = d;
  w.older = older;
  w.images = images;
  w.handle = older ? 0x1000 : 0x100;
  std::vector<LayerInfo> layers;
  for (int i = 0; i < V_VecGetLayerCount(d); i++) {
    VecLayer l;
    VecLayerDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetLayerByIndex(d, i, &l) != 1 || V_VecGetLayerA(d, &l, &desc) != 1) continue;
    layers.push_back({l, CleanName(desc.name), desc.visible != 0});
    V_VecFreeLayerA(&desc);
  }
  Header(w);
  w.Group(0, "SECTION");
  w.Group(2, "TABLES");
  w.Group(0, "TABLE");
  w.Group(2, "LTYPE");
  if (!older) {
    w.Put("5\n%X\n", w.handle++);
    w.Group(100, "AcDbSymbolTable");
  }
  w.Int(70, 1);
  w.Group(0, "LTYPE");
  if (!older) {
    w.Put("5\n%X\n", w.handle++);
    w.Group(100, "AcDbSymbolTableRecord");
    w.Group(100, "AcDbLinetypeTableRecord");
  }
  w.Group(2, "CONTINUOUS");
  w.Int(70, 0);
  w.Group(3, "Solid line");
  w.Int(72, 65);
  w.Int(73, 0);
  w.Real(40, 0);
  w.Group(0, "ENDTAB");
  w.Group(0, "TABLE");
  w.Group(2, "LAYER");
  if (!older) {
    w.Put("5\n%X\n", w.handle++);
    w.Group(100, "AcDbSymbolTable");
  }
  w.Int(70, (long)layers.size() + 1);
  bool hasZero = false;
  for (const LayerInfo& l : layers) hasZero |= l.name == "0";
  auto layerRecord = [&](const std::string& name, bool visible) {
    w.Group(0, "LAYER");
    if (!older) {
      w.Put("5\n%X\n", w.handle++);
      w.Group(100, "AcDbSymbolTableRecord");
      w.Group(100, "AcDbLayerTableRecord");
    }
    w.Group(2, name);
    w.Int(70, 0);
    w.Int(62, visible ? 7 : -7);  // a negative colour: the layer is off
    w.Group(6, "CONTINUOUS");
  };
  if (!hasZero) layerRecord("0", true);
  for (const LayerInfo& l : layers) layerRecord(l.name, l.visible);
  w.Group(0, "ENDTAB");
  w.Group(0, "ENDSEC");
  // Groups become blocks, so clones can be written as inserts.
  w.Group(0, "SECTION");
  w.Group(2, "BLOCKS");
  for (int i = 0; i < V_VecGetGroupCount(d); i++) {
    VecGroup g;
    VecGroupDesc desc = {};
    desc.uStructSize = sizeof(desc);
    if (V_VecGetGroupByIndex(d, i, &g) != 1 || V_VecGetGroupA(d, &g, &desc) != 1) continue;
    const std::string name = CleanName(desc.name);
    if (name[0] == '*') continue;  // the model and paper spaces are not blocks of their own
    w.layer = "0";
    w.Head("BLOCK", "AcDbBlockBegin");
    w.Group(2, name);
    w.Int(70, 0);
    w.Point(10, VecPoint{0, 0, 0, 0});
    w.Group(3, name);
    const int st = V_VecEnumObjectsInGroup(d, &g, WriteObjects, &w, 0);
    if (st < 0) return st;
    w.Head("ENDBLK", "AcDbBlockEnd");
  }
  w.Group(0, "ENDSEC");
  w.Group(0, "SECTION");
  w.Group(2, "ENTITIES");
  for (const LayerInfo& l : layers) {
    w.layer = l.name;
    const int st = V_VecEnumObjectsInLayer(d, &l.layer, WriteObjects, &w, 0);
    if (st < 0) return st;
  }
  w.Group(0, "ENDSEC");
  if (!w.defs.empty()) ImageObjects(w);
  w.Group(0, "EOF");
  text->swap(w.out);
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
