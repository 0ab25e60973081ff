// Reading DXF text from memory into a drawing, and walking what it holds.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkdrw.h"
#include "dxf.h"

namespace dxftest {

// A drawing that frees itself.
struct Drawing {
  VecDrawing d;
  Drawing() {
    std::memset(&d, 0, sizeof(d));
    V_VecInit(&d);
  }
  ~Drawing() { V_VecFree(&d); }
  VecDrawing* get() { return &d; }
};

// The proportions the reader gives a text object's face.
inline vfdxf::FaceShape ShapeOf(const VecFontDesc& font) {
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS) engine = nullptr;
  std::unordered_map<std::string, vfdxf::FaceShape> known;
  const vfdxf::FaceShape shape = vfdxf::FaceProportions(engine, &known, &font);
  if (engine) V_Drw_Destroy(engine);
  return shape;
}

// A read-only memory file over bytes that outlive it.
struct MemoryFile {
  VKRHANDLE redirect = 0;
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  char name[64] = {};
  explicit MemoryFile(const std::string& bytes) {
    V_GetUniqueRedirectFileNameA(name);
    if (V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes.data(), (int64_t)bytes.size(),
                                (int64_t)bytes.size()) != VK_SUCCESS) {
      redirect = 0;
      return;
    }
    handle = V_RedirectedOpenA(name, 0, 0);
  }
  ~MemoryFile() {
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
    if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
};

// ReadDrawing over the bytes, through a read-only memory redirection.
inline int ReadBytes(const std::string& bytes, VecDrawing* d, vfdxf::DxfReader* reader) {
  char name[64] = {};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  int st = V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes.data(), (int64_t)bytes.size(),
                                   (int64_t)bytes.size());
  if (st != VK_SUCCESS) return st;
  VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
  if (h == VK_INVALID_RHANDLE) {
    V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
    return VK_ERR_FILE_OPEN;
  }
  st = vfdxf::ReadDrawing(reader, d, h);
  V_RedirectedClose(h);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return st;
}

// A reader that is released when it goes.
struct Reader {
  vfdxf::DxfReader r;
  Reader() { vfdxf::InitReader(&r); }
  ~Reader() { vfdxf::ReleaseReader(&r); }
};

inline int Read(const std::string& bytes, VecDrawing* d) {
  Reader reader;
  return ReadBytes(bytes, d, &reader.r);
}

// Groups written one a line pair: {"0", "SECTION", "2", "ENTITIES", ...}.
inline std::string Dxf(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

inline std::string EntitiesFile(const std::vector<std::string>& body) {
  std::vector<std::string> l = {"0", "SECTION", "2", "ENTITIES"};
  l.insert(l.end(), body.begin(), body.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return Dxf(l);
}

struct Object {
  uint32_t kind;
  VecObject handle;
  std::vector<uint8_t> record;  // the typed descriptor as the kernel gives it
  template <typename T>
  const T& As() const { return *reinterpret_cast<const T*>(record.data()); }
};

inline int Collect(VecDrawing*, VecObject* h, void* user) {
  auto* out = static_cast<std::vector<VecObject>*>(user);
  out->push_back(*h);
  return 1;
}

inline std::vector<Object> ObjectsOf(VecDrawing* d, const VecLayer* layer, const VecGroup* group = nullptr) {
  std::vector<VecObject> handles;
  if (group) V_VecEnumObjectsInGroup(d, group, Collect, &handles, 0);
  else V_VecEnumObjectsInLayer(d, layer, Collect, &handles, 0);
  std::vector<Object> out;
  for (const VecObject& h : handles) {
    Object o{h.kind, h, std::vector<uint8_t>(1024, 0)};
    if (V_VecGetObjectA(d, &h, h.kind, o.record.data()) == 1) out.push_back(o);
  }
  return out;
}

inline void FreeObjects(std::vector<Object>& objects) {
  for (auto& o : objects) V_VecFreeObject(o.kind, o.record.data());
  objects.clear();
}

// Every object of every layer, freed when it goes.
struct AllObjects {
  std::vector<Object> objects;
  explicit AllObjects(VecDrawing* d) {
    const int n = V_VecGetLayerCount(d);
    for (int i = 0; i < n; i++) {
      VecLayer l;
      if (V_VecGetLayerByIndex(d, i, &l) != 1) continue;
      auto more = ObjectsOf(d, &l);
      objects.insert(objects.end(), more.begin(), more.end());
    }
  }
  ~AllObjects() { FreeObjects(objects); }
  size_t Count(uint32_t kind) const {
    size_t n = 0;
    for (const auto& o : objects) n += o.kind == kind;
    return n;
  }
};

// A point list with its type bytes, Bezier segments sampled.
inline std::vector<VecPoint> Flatten(const VecPoint* pts, const uint8_t* types, int count) {
  std::vector<VecPoint> out;
  for (int i = 0; i < count; i++) {
    if (types && (types[i] & ~1u) == 4 && i + 2 < count && !out.empty()) {
      const VecPoint p0 = out.back(), p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
      for (int k = 1; k <= 16; k++) {
        const double t = k / 16.0, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                       a * p0.z + b * p1.z + c * p2.z + d * p3.z, 0});
      }
      i += 2;
    } else {
      out.push_back(pts[i]);
    }
  }
  return out;
}

// The object's outline in world coordinates: a conic's as the kernel keeps
// it, the points of a polydraw, polygon or line.
inline std::vector<VecPoint> Outline(VecDrawing* d, const Object& o) {
  switch (o.kind) {
    case VEC_KIND_LINE: return {o.As<VecLineObject>().p1, o.As<VecLineObject>().p2};
    case VEC_KIND_POLYDRAW: {
      const auto& p = o.As<VecPolyDrawObject>();
      return Flatten(p.points, p.types, p.count);
    }
    case VEC_KIND_POLYGON: {
      const auto& p = o.As<VecPolygonObject>();
      return Flatten(p.points, nullptr, p.count);
    }
    case VEC_KIND_POLYLINE: {
      const auto& p = o.As<VecPolylineObject>();
      return Flatten(p.points, nullptr, p.count);
    }
    default:
      if (const VecPolyPoint* list = V_VecObjectGetPolyPoint(d, &o.handle))
        return Flatten(list->points, list->types, list->count);
      return {};
  }
}

// A block of leaf lines, then blocks each inserting the next `fanOut` times
// the model space inserting the outermost `top` times.
inline std::string NestedInserts(int levels, int fanOut, int leafLines, int top = 1) {
  std::vector<std::string> l = {"0", "SECTION", "2", "BLOCKS"};
  const auto block = [&](int i) {
    l.insert(l.end(), {"0", "BLOCK", "2", "B" + std::to_string(i), "10", "0", "20", "0"});
  };
  const auto insert = [&](int i, int k) {
    l.insert(l.end(),
             {"0", "INSERT", "2", "B" + std::to_string(i), "10", std::to_string(k % 7), "20", std::to_string(k % 5)});
  };
  block(levels);
  for (int k = 0; k < leafLines; k++)
    l.insert(l.end(), {"0", "LINE", "10", std::to_string(k), "20", "0", "11", std::to_string(k), "21", "1"});
  l.insert(l.end(), {"0", "ENDBLK"});
  for (int i = levels - 1; i >= 0; i--) {
    block(i);
    for (int k = 0; k < fanOut; k++) insert(i + 1, k);
    l.insert(l.end(), {"0", "ENDBLK"});
  }
  l.insert(l.end(), {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
  for (int k = 0; k < top; k++) insert(0, k);
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return Dxf(l);
}

// The records of `count` squares of `side` units, each hatched with one
// family of lines `offset` apart at 30 degrees, dashed `dash` on and off (0:
// solid lines).
inline std::vector<std::string> PatternHatchRecords(int count, double side, double offset, double dash) {
  std::vector<std::string> l;
  const std::string s = std::to_string(side);
  for (int i = 0; i < count; i++) {
    l.insert(l.end(), {"0", "HATCH", "8", "0", "62", "1", "2", "P", "70", "0", "71", "0", "91", "1", "92", "3", "72",
                       "0", "73", "1", "93", "4", "10", "0", "20", "0", "10", s, "20", "0", "10", s, "20", s, "10",
                       "0", "20", s, "97", "0", "75", "0", "76", "2", "52", "0", "41", "1", "77", "0", "78", "1", "53",
                       "30", "43", "0", "44", "0", "45", "0", "46", std::to_string(offset)});
    if (dash > 0) l.insert(l.end(), {"79", "2", "49", std::to_string(dash), "49", std::to_string(-dash)});
    else l.insert(l.end(), {"79", "0"});
    l.insert(l.end(), {"98", "0"});
  }
  return l;
}

inline std::string PatternHatches(int count, double side, double offset, double dash) {
  std::vector<std::string> l = {"0", "SECTION", "2", "ENTITIES"};
  const std::vector<std::string> hatches = PatternHatchRecords(count, side, offset, dash);
  l.insert(l.end(), hatches.begin(), hatches.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

// The same hatches in a block, inserted as an array of `columns` x `rows`
// copies a side apart; with `nested`, through a block that inserts that
// block once.
inline std::string InsertedPatternHatches(int count, double side, double offset, double dash, int columns, int rows,
                                          bool nested = false) {
  std::vector<std::string> l = {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "H", "10", "0", "20", "0"};
  const std::vector<std::string> hatches = PatternHatchRecords(count, side, offset, dash);
  l.insert(l.end(), hatches.begin(), hatches.end());
  l.insert(l.end(), {"0", "ENDBLK"});
  if (nested)
    l.insert(l.end(), {"0", "BLOCK", "2", "N", "10", "0", "20", "0", "0", "INSERT", "2", "H", "10", "0", "20", "0", "0",
                       "ENDBLK"});
  const std::string s = std::to_string(side);
  l.insert(l.end(), {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", nested ? "N" : "H", "10", "0",
                     "20", "0", "70", std::to_string(columns), "71", std::to_string(rows), "44", s, "45", s, "0",
                     "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

}  // namespace dxftest
