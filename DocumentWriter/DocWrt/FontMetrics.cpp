#include "FontMetrics.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vkdrw.h"
#include "vkkrn.h"

namespace {

struct Style {
  uint32_t bits;
  const char* suffix;
};
// Plain, bold, bold italic, italic: the order of the table.
constexpr Style kStyles[] = {{0, ""}, {1, " Bold"}, {3, " Bold Italic"}, {2, " Italic"}};

struct EngineHolder {
  vkdrw::Engine* engine = nullptr;
  ~EngineHolder() {
    if (engine) V_Drw_Destroy(engine);
  }
};

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Widths of one face and style; false when the font cannot be made.
bool MeasureFace(vkdrw::Engine* engine, const char* face, uint32_t style, double em, uint16_t* widths) {
  vkdrw::Font* font = nullptr;
  if (engine->CreateFont(&font, nullptr, face, style, em) != VK_SUCCESS || !font) return false;
  uint16_t design[256] = {};
  if (font->GetCharWidths(engine, design) == VK_SUCCESS) {
    int32_t upem = font->GetUnitsPerEm(engine);
    if (upem <= 0) upem = 1;
    for (int c = 0; c < 256; ++c) widths[c] = static_cast<uint16_t>(static_cast<uint32_t>(design[c]) * 1000u / upem);
  } else {
    for (int c = 0; c < 256; ++c) widths[c] = 600;
  }
  for (int c = 1; c < 32; ++c) widths[c] = 0;
  engine->DisposeObject(font);
  return true;
}

int BuildTable(const char* const* faceNames, int count, const char* path) {
  EngineHolder holder;
  int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &holder.engine);
  if (status != VK_SUCCESS) return status;
  double dpi = holder.engine->GetDpi();
  if (!(dpi > 0)) return VK_ERR_INVALID_PARAMETER;
  const double em = 2880.0 / dpi;
  std::vector<char> names;
  std::vector<uint16_t> widths;
  uint32_t entries = 0;
  try {
    for (int i = 0; i < count; ++i) {
      const char* face = faceNames[i] ? faceNames[i] : "";
      for (const Style& style : kStyles) {
        uint16_t row[256];
        if (!MeasureFace(holder.engine, face, style.bits, em, row)) continue;
        std::string name = std::string(face) + style.suffix;
        name.resize(std::min(name.size(), kFontMetricsNameBytes - 1));
        size_t at = names.size();
        names.resize(at + kFontMetricsNameBytes, 0);
        std::memcpy(&names[at], name.data(), name.size());
        widths.insert(widths.end(), row, row + 256);
        ++entries;
      }
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  V_Drw_Destroy(holder.engine);
  holder.engine = nullptr;

  File out;
  out.f = std::fopen(path, "wb+");
  if (!out.f) return VK_ERR_FILE_CREATE;
  uint8_t head[4] = {static_cast<uint8_t>(entries), static_cast<uint8_t>(entries >> 8),
                     static_cast<uint8_t>(entries >> 16), static_cast<uint8_t>(entries >> 24)};
  bool written = std::fwrite(head, 1, 4, out.f) == 4;
  if (written && entries) {
    written = std::fwrite(names.data(), 1, names.size(), out.f) == names.size();
    for (size_t i = 0; written && i < widths.size(); ++i) {
      uint8_t le[2] = {static_cast<uint8_t>(widths[i]), static_cast<uint8_t>(widths[i] >> 8)};
      written = std::fwrite(le, 1, 2, out.f) == 2;
    }
  }
  if (std::fflush(out.f) != 0) written = false;
  return written ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

}  // namespace

int DocWriter_BuildFontMetrics(const char* const* faceNames, int count, const char* directory, char* pathOut,
                               size_t capacity, int enable) {
  if (!enable) return 0;
  if (!pathOut || capacity < VK_MAX_PATH || count < 0 || (count > 0 && !faceNames)) return VK_ERR_INVALID_PARAMETER;
  char path[VK_MAX_PATH + 1] = {0};
  int status = directory && *directory ? V_GetTempFileName2A(directory, "bin", 0, path) : V_GetTempFileNameA(path, "bin");
  if (status != VK_SUCCESS) return status;
  std::strncpy(pathOut, path, capacity - 1);
  pathOut[capacity - 1] = 0;
  status = BuildTable(faceNames, count, path);
  if (status != VK_SUCCESS) DeleteFile(path);  // no partial table left behind
  return status;
}

void* DocWriter_LoadFontMetrics(const char* path) {
  if (!path || !*path) return nullptr;
  void* block = nullptr;
  {
    File in;
    in.f = std::fopen(path, "rb");
    if (!in.f) return nullptr;
    long size = -1;
    if (std::fseek(in.f, 0, SEEK_END) == 0) size = std::ftell(in.f);
    bool ok = size >= 4 && std::fseek(in.f, 0, SEEK_SET) == 0;
    if (ok) block = reinterpret_cast<void*>(V_GlobalAlloc(VK_GMEM_MOVEABLE | VK_GMEM_ZEROINIT, static_cast<size_t>(size)));
    ok = ok && block && std::fread(block, 1, static_cast<size_t>(size), in.f) == static_cast<size_t>(size);
    // The table must be exactly what its count says.
    if (ok) {
      uint64_t count = DocWriter_FontMetricsCount(block);
      ok = 4 + count * (kFontMetricsNameBytes + kFontMetricsWidthBytes) == static_cast<uint64_t>(size);
    }
    if (!ok && block) {
      V_GlobalFree(block);
      block = nullptr;
    }
  }
  DeleteFile(path);
  return block;
}

uint32_t DocWriter_FontMetricsCount(const void* block) {
  if (!block) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(block);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
