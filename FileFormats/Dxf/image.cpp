// IMAGE entities and the OBJECTS section that names their files: each image
// whose picture the host loads becomes a raster object.
#include <cstdlib>
#include <cstring>

#include "EntityRecord.h"
#include "vkbitmap.h"

namespace vfdxf {

int ReadImageEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  DxfImage image;
  int16_t boundary = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &image.insertion, sizeof(VecPoint));
      case 11: return ReadValue(lr, code, &image.u, sizeof(VecPoint));
      case 12: return ReadValue(lr, code, &image.v, sizeof(VecPoint));
      case 13: return ReadValue(lr, code, &image.size, sizeof(VecPoint));
      case 71: {
        const int s = ReadValue(lr, code, &boundary, sizeof(boundary));
        image.rectangular = boundary == 1;
        return s;
      }
      case 91: return ReadValue(lr, code, &image.clipCount, sizeof(image.clipCount));
      case 14: {
        VecPoint p = {};
        const int s = ReadValue(lr, code, &p, sizeof(p));
        if (s == kOk && image.clipsRead < 2 && image.clipsRead < image.clipCount) image.clip[image.clipsRead++] = p;
        return s;
      }
      case 340: return ReadValue(lr, code, &image.definition, sizeof(image.definition));
      default: *mine = false; return kOk;
    }
  });
  if (st != kOk) return st;
  try {
    image.layerName = props.layerName;
    image.paperSpace = props.paperSpace;
    image.invisible = props.invisible;
    reader->images.push_back(image);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  DxfLayerEntry* layer = nullptr;
  return FindLayer(reader, props.layerName, &layer);
}

// The file an image names, inside the drawing's folder: backslashes are
// separators, absolute names and ".." components are refused (empty).
std::string ResolveBesideDrawing(const char* drawingPath, const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  if (n.empty() || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return std::string();
  size_t start = 0;
  while (start <= n.size()) {
    size_t end = n.find('/', start);
    if (end == std::string::npos) end = n.size();
    if (n.compare(start, end - start, "..") == 0) return std::string();
    start = end + 1;
  }
  while (n.compare(0, 2, "./") == 0) n.erase(0, 2);
  std::string folder = drawingPath ? drawingPath : "";
  const size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  return folder + n;
}

// The host's picture loader comes with the load record, or with the info
// record when the drawing is read for the cache: pages drawn from the cached
// drawing show their pictures too.
static int PlaceImages(DxfReader* reader) {
  LoadFileFunction load = reader->loadRecord ? reader->loadRecord->LoadFile
                          : reader->infoRecord ? reader->infoRecord->LoadFile
                                               : nullptr;
  const char* drawingName = reader->loadRecord ? reader->loadRecord->FileName
                            : reader->infoRecord ? reader->infoRecord->FileName
                                                 : nullptr;
  if (!load) return kOk;
  int st = kOk;
  for (DxfImage& image : reader->images) {
    // An image clipped other than by a rectangle is passed over alone.
    if (!image.rectangular || image.invisible == 1 || image.paperSpace) continue;
    const std::string path = ResolveBesideDrawing(drawingName, image.fileName);
    if (path.empty()) continue;
    VecRasterObject r;
    std::memset(&r, 0, sizeof(r));
    V_VecInitObject(&r.header);
    r.header.uStructSize = sizeof(r);
    r.header.kind = VEC_KIND_RASTER;
    r.bitmap.uStructSize = sizeof(VecBitmapDesc);
    // Only a picture that loaded becomes a raster object.
    if (load(path.c_str(), &r.bitmap.bitmap, sizeof(BITMAPHANDLE), 0, 1, 0, nullptr) <= 0) {
      V_FreeBitmap(&r.bitmap.bitmap);
      continue;
    }
    r.p1 = VecPoint{image.insertion.x, image.insertion.y, 0, 0};
    r.p2 = VecPoint{image.insertion.x + image.u.x * image.clip[1].x, image.insertion.y + image.v.y * image.clip[1].y,
                    0, 0};
    DxfLayerEntry* layer = nullptr;
    if (FindLayer(reader, image.layerName.c_str(), &layer) != kOk || !layer) layer = reader->defaultLayer;
    if (layer && !layer->notAdded) {
      st = V_VecAddObjectA(reader->vector, &layer->vectorLayer, VEC_KIND_RASTER, &r, nullptr);
      if (st == VK_VEC_STEP_SKIPPED) st = kOk;
    }
    V_FreeBitmap(&r.bitmap.bitmap);  // the drawing keeps its own copy
    if (st != kOk) break;
  }
  return st;
}

int ReadObjectsSection(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfGroup g;
  uint32_t handle = 0;
  int st = kOk;
  for (;;) {
    st = ReadGroup(lr, &g);
    if (st != kOk) break;
    if (g.code == 0 && SameText(g.text, "ENDSEC")) break;
    if (g.code == 0 && g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0) {
      st = VK_ERR_FORMAT;
      break;
    }
    if (g.code == 5) {
      if (g.text[0] == 0 && g.rawText[0] == 0) break;
      handle = (uint32_t)std::strtoul(g.rawText, nullptr, 16);
    } else if (g.code == 1 && !reader->images.empty()) {
      for (DxfImage& image : reader->images)
        if (image.definition == handle) image.fileName.assign(g.text, strnlen(g.text, 500));
    }
  }
  const int placed = PlaceImages(reader);
  return st != kOk ? st : placed;
}

}  // namespace vfdxf
