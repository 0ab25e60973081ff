// WMF (format 15) and EMF (format 116) pictures: detection by signature,
// the picture's size, and playing the records into a picture.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Picture.h"
#include "vkdrw.h"

namespace vkfil {

class MetafileCanvas;

enum class MetafileKind { None, Wmf, Emf, Pict };

MetafileKind DetectMetafile(const uint8_t* data, size_t size);
// Decodes a WMF or EMF (PICT: VK_ERR_NOT_AVAILABLE) into a 24-bit picture of
// the size the file states at 96 dpi; headerOnly pictures get the size only.
int MetafileDecode(const uint8_t* data, size_t size, Picture& pic, int32_t& format);

int EmfPictureSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
int PlayEmf(const uint8_t* data, size_t size, MetafileCanvas& canvas, Picture& pic);
int WmfPictureSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
int PlayWmf(const uint8_t* data, size_t size, MetafileCanvas& canvas, Picture& pic);

// Bounds-checked little-endian reads inside one record.
class MetaRecord {
 public:
  MetaRecord(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  size_t Size() const { return m_n; }
  const uint8_t* At(size_t off) const { return m_p + off; }
  bool Has(size_t off, size_t len) const { return off <= m_n && len <= m_n - off; }
  uint32_t U32(size_t off) const {
    if (!Has(off, 4)) return 0;
    uint32_t v;
    std::memcpy(&v, m_p + off, 4);
    return v;
  }
  int32_t I32(size_t off) const { return static_cast<int32_t>(U32(off)); }
  int16_t I16(size_t off) const {
    if (!Has(off, 2)) return 0;
    int16_t v;
    std::memcpy(&v, m_p + off, 2);
    return v;
  }
  uint16_t U16(size_t off) const { return static_cast<uint16_t>(I16(off)); }
  float F32(size_t off) const {
    const uint32_t u = U32(off);
    float f;
    std::memcpy(&f, &u, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
  // count points of 32-bit (wide) or 16-bit pairs at off; false when they
  // run past the record.
  bool Points(size_t off, uint64_t count, bool wide, std::vector<vkdrw::PointD>& out) const {
    const size_t each = wide ? 8 : 4;
    if (count > m_n / each || !Has(off, static_cast<size_t>(count) * each)) return false;
    out.clear();
    out.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const size_t at = off + i * each;
      out.push_back(wide ? vkdrw::PointD{static_cast<double>(I32(at)), static_cast<double>(I32(at + 4))}
                         : vkdrw::PointD{static_cast<double>(I16(at)), static_cast<double>(I16(at + 2))});
    }
    return true;
  }

 private:
  const uint8_t* m_p;
  size_t m_n;
};

}  // namespace vkfil
