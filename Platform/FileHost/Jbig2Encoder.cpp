// JBIG2 in the embedded form PDF's JBIG2Decode reads: a page information
// segment, one immediate generic region (template 0, arithmetic coded with
// the MQ coder) and the end of the page. Black pixels are 1.
#include <cstring>

#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {

namespace {

struct QeEntry {
  uint16_t qe;
  uint8_t nmps, nlps, swap;
};

// Probability estimation of the MQ coder (ITU-T T.88 Table E.1).
constexpr QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

class MqEncoder {
 public:
  explicit MqEncoder(std::vector<uint8_t>& out) : m_out(out), m_state(65536, 0), m_mps(65536, 0) {
    m_out.push_back(0);  // the byte before the first: takes no carry in practice
    m_at = m_out.size() - 1;
  }
  void Encode(uint32_t cx, int bit) {
    uint8_t& state = m_state[cx];
    const uint32_t qe = kQe[state].qe;
    m_a -= qe;
    if (bit == m_mps[cx]) {
      if ((m_a & 0x8000) != 0) {
        m_c += qe;
        return;
      }
      if (m_a < qe) m_a = qe;
      else m_c += qe;
      state = kQe[state].nmps;
    } else {
      if (m_a < qe) m_c += qe;
      else m_a = qe;
      if (kQe[state].swap) m_mps[cx] = static_cast<uint8_t>(1 - m_mps[cx]);
      state = kQe[state].nlps;
    }
    do {
      m_a <<= 1;
      m_c <<= 1;
      if (--m_ct == 0) ByteOut();
    } while ((m_a & 0x8000) == 0);
  }
  void Flush() {
    const uint32_t temp = m_c + m_a;
    m_c |= 0xFFFF;
    if (m_c >= temp) m_c -= 0x8000;
    m_c <<= m_ct;
    ByteOut();
    m_c <<= m_ct;
    ByteOut();
    if (m_out[m_at] != 0xFF) m_out.push_back(0xFF);
    m_out.push_back(0xAC);
  }

 private:
  void Emit(int shift, uint32_t keep, int ct) {
    m_out.push_back(static_cast<uint8_t>(m_c >> shift));
    m_at = m_out.size() - 1;
    m_c &= keep;
    m_ct = ct;
  }
  void ByteOut() {
    if (m_out[m_at] == 0xFF) {
      Emit(20, 0xFFFFF, 7);
    } else if (m_c < 0x8000000) {
      Emit(19, 0x7FFFF, 8);
    } else {
      ++m_out[m_at];
      if (m_out[m_at] == 0xFF) {
        m_c &= 0x7FFFFFF;
        Emit(20, 0xFFFFF, 7);
      } else {
        Emit(19, 0x7FFFF, 8);
      }
    }
  }

  std::vector<uint8_t>& m_out;
  size_t m_at;
  std::vector<uint8_t> m_state, m_mps;
  uint32_t m_a = 0x8000, m_c = 0;
  int m_ct = 12;
};

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void SegmentHeader(std::vector<uint8_t>& out, uint32_t number, uint8_t type, uint32_t length) {
  Put32(out, number);
  out.push_back(type);  // one-byte page association, retained
  out.push_back(0);     // no referred-to segments
  out.push_back(1);     // page 1
  Put32(out, length);
}

// Adaptive pixels of template 0 from the thread's options, when they lie
// where the decoder has already been; else the nominal ones.
void AdaptivePixels(int8_t at[8]) {
  const int8_t nominal[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  std::memcpy(at, nominal, 8);
  VK_JBIG2OPTIONS o;
  std::memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  if (V_GetJBIG2Options(&o) != VK_SUCCESS) return;
  for (int i = 0; i < 4; ++i) {
    const int x = o.GenericAt[2 * i], y = o.GenericAt[2 * i + 1];
    if (y > 0 || (y == 0 && x >= 0)) return;
  }
  std::memcpy(at, o.GenericAt, 8);
}

}  // namespace

int Jbig2Encode(const Picture& src, std::vector<uint8_t>& out) {
  const int32_t w = src.width, h = src.height;
  // Black pixels as 1, one byte per pixel, with a margin of zeros that the
  // context reads outside the image.
  constexpr int kMargin = 130;
  const size_t stride = static_cast<size_t>(w) + 2 * kMargin;
  std::vector<uint8_t> ink;
  std::vector<uint8_t> bgra;
  try {
    ink.assign(stride * (static_cast<size_t>(h) + kMargin), 0);
    bgra.resize(static_cast<size_t>(w) * 4);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  auto at = [&](int32_t x, int32_t y) -> uint8_t& {
    return ink[(static_cast<size_t>(y) + kMargin) * stride + static_cast<size_t>(x) + kMargin];
  };
  for (int32_t y = 0; y < h; ++y) {
    RowToBgra(src, y, bgra.data());
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &bgra[4 * static_cast<size_t>(x)];
      at(x, y) = (299 * p[2] + 587 * p[1] + 114 * p[0]) < 128000 ? 1 : 0;
    }
  }
  int8_t a[8];
  AdaptivePixels(a);
  std::vector<uint8_t> coded;
  {
    MqEncoder mq(coded);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t cx = at(x - 1, y) | at(x - 2, y) << 1 | at(x - 3, y) << 2 | at(x - 4, y) << 3 |
                            at(x + a[0], y + a[1]) << 4 | at(x + 2, y - 1) << 5 | at(x + 1, y - 1) << 6 |
                            at(x, y - 1) << 7 | at(x - 1, y - 1) << 8 | at(x - 2, y - 1) << 9 |
                            at(x + a[2], y + a[3]) << 10 | at(x + a[4], y + a[5]) << 11 | at(x + 1, y - 2) << 12 |
                            at(x, y - 2) << 13 | at(x - 1, y - 2) << 14 | at(x + a[6], y + a[7]) << 15;
        mq.Encode(cx, at(x, y));
      }
    mq.Flush();
  }
  const size_t codedLength = coded.size() - 1;  // without the byte before the first
  out.clear();
  // Page information: size, no resolution, lossless, default pixel 0, OR.
  SegmentHeader(out, 0, 48, 19);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(1);
  out.push_back(0);
  out.push_back(0);
  // Immediate generic region over the whole page.
  SegmentHeader(out, 1, 38, static_cast<uint32_t>(17 + 1 + 8 + codedLength));
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(0);  // OR onto the page
  out.push_back(0);  // arithmetic coding, template 0, no typical prediction
  out.insert(out.end(), a, a + 8);
  out.insert(out.end(), coded.begin() + 1, coded.end());
  SegmentHeader(out, 2, 49, 0);
  return VK_SUCCESS;
}

}  // namespace vkfil
