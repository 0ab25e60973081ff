// The arithmetic entropy decoder: ITU-T T.81's adaptive binary decoder
// (Annex D) with the DC and AC statistical models of sequential (Annex F)
// and progressive (Annex G) DCT scans.
#include "Ici/ArithmeticDecode.h"

#include "Ici/DctCodec.h"
#include "vkstatus.h"

namespace {

// The probability estimation state machine: Qe, the next state after a less
// and after a more probable symbol, and whether a less probable symbol
// swaps the sense of the more probable one. State 113 is the fixed
// even-odds bin of sign and correction bits.
struct QeState {
  uint16_t qe;
  uint8_t nextLps, nextMps, swap;
};

constexpr QeState kQe[114] = {
    {0x5A1D, 1, 1, 1},     {0x2586, 14, 2, 0},    {0x1114, 16, 3, 0},    {0x080B, 18, 4, 0},
    {0x03D8, 20, 5, 0},    {0x01DA, 23, 6, 0},    {0x00E5, 25, 7, 0},    {0x006F, 28, 8, 0},
    {0x0036, 30, 9, 0},    {0x001A, 33, 10, 0},   {0x000D, 35, 11, 0},   {0x0006, 9, 12, 0},
    {0x0003, 10, 13, 0},   {0x0001, 12, 13, 0},   {0x5A7F, 15, 15, 1},   {0x3F25, 36, 16, 0},
    {0x2CF2, 38, 17, 0},   {0x207C, 39, 18, 0},   {0x17B9, 40, 19, 0},   {0x1182, 42, 20, 0},
    {0x0CEF, 43, 21, 0},   {0x09A1, 45, 22, 0},   {0x072F, 46, 23, 0},   {0x055C, 48, 24, 0},
    {0x0406, 49, 25, 0},   {0x0303, 51, 26, 0},   {0x0240, 52, 27, 0},   {0x01B1, 54, 28, 0},
    {0x0144, 56, 29, 0},   {0x00F5, 57, 30, 0},   {0x00B7, 59, 31, 0},   {0x008A, 60, 32, 0},
    {0x0068, 62, 33, 0},   {0x004E, 63, 34, 0},   {0x003B, 32, 35, 0},   {0x002C, 33, 9, 0},
    {0x5AE1, 37, 37, 1},   {0x484C, 64, 38, 0},   {0x3A0D, 65, 39, 0},   {0x2EF1, 67, 40, 0},
    {0x261F, 68, 41, 0},   {0x1F33, 69, 42, 0},   {0x19A8, 70, 43, 0},   {0x1518, 72, 44, 0},
    {0x1177, 73, 45, 0},   {0x0E74, 74, 46, 0},   {0x0BFB, 75, 47, 0},   {0x09F8, 77, 48, 0},
    {0x0861, 78, 49, 0},   {0x0706, 79, 50, 0},   {0x05CD, 48, 51, 0},   {0x04DE, 50, 52, 0},
    {0x040F, 50, 53, 0},   {0x0363, 51, 54, 0},   {0x02D4, 52, 55, 0},   {0x025C, 53, 56, 0},
    {0x01F8, 54, 57, 0},   {0x01A4, 55, 58, 0},   {0x0160, 56, 59, 0},   {0x0125, 57, 60, 0},
    {0x00F6, 58, 61, 0},   {0x00CB, 59, 62, 0},   {0x00AB, 61, 63, 0},   {0x008F, 61, 32, 0},
    {0x5B12, 65, 65, 1},   {0x4D04, 80, 66, 0},   {0x412C, 81, 67, 0},   {0x37D8, 82, 68, 0},
    {0x2FE8, 83, 69, 0},   {0x293C, 84, 70, 0},   {0x2379, 86, 71, 0},   {0x1EDF, 87, 72, 0},
    {0x1AA9, 87, 73, 0},   {0x174E, 72, 74, 0},   {0x1424, 72, 75, 0},   {0x119C, 74, 76, 0},
    {0x0F6B, 74, 77, 0},   {0x0D51, 75, 78, 0},   {0x0BB6, 77, 79, 0},   {0x0A40, 77, 48, 0},
    {0x5832, 80, 81, 1},   {0x4D1C, 88, 82, 0},   {0x438E, 89, 83, 0},   {0x3BDD, 90, 84, 0},
    {0x34EE, 91, 85, 0},   {0x2EAE, 92, 86, 0},   {0x299A, 93, 87, 0},   {0x2516, 86, 71, 0},
    {0x5570, 88, 89, 1},   {0x4CA9, 95, 90, 0},   {0x44D9, 96, 91, 0},   {0x3E22, 97, 92, 0},
    {0x3824, 99, 93, 0},   {0x32B4, 99, 94, 0},   {0x2E17, 93, 86, 0},   {0x56A8, 95, 96, 1},
    {0x4F46, 101, 97, 0},  {0x47E5, 102, 98, 0},  {0x41CF, 103, 99, 0},  {0x3C3D, 104, 100, 0},
    {0x375E, 99, 93, 0},   {0x5231, 105, 102, 0}, {0x4C0F, 106, 103, 0}, {0x4639, 107, 104, 0},
    {0x415E, 103, 99, 0},  {0x5627, 105, 106, 1}, {0x50E7, 108, 107, 0}, {0x4B85, 109, 103, 0},
    {0x5597, 110, 109, 0}, {0x504F, 111, 107, 0}, {0x5A10, 110, 111, 1}, {0x5522, 112, 109, 0},
    {0x59EB, 112, 111, 1}, {0x5A1D, 113, 113, 0}};

constexpr uint8_t kFixedBin = 113;

// A byte at the cursor, the next window loaded when needed: 1, 0 at the
// end of the data, or a status.
int32_t HaveByte(DctCodec* c) {
  if (c->ByteCursor != c->ByteEnd)
    return 1;
  if (c->InputState == 1)
    return 0;
  int32_t status = c->LoadNextWindow();
  if (status != 0)
    return status;
  return c->ByteCursor != c->ByteEnd ? 1 : 0;
}

// The next data byte: 0xFF for a stuffed FF 00, zeros once a marker (the
// cursor left on its code) or the end of the data is reached.
int32_t ByteIn(DctCodec* c, uint32_t* byte) {
  *byte = 0;
  if (c->MarkerSeen)
    return 0;
  int32_t have = HaveByte(c);
  if (have <= 0)
    return have;
  const uint8_t b = *c->ByteCursor++;
  if (b != 0xFF) {
    *byte = b;
    return 0;
  }
  // Fill bytes before a marker; FF 00 is a data byte FF.
  while ((have = HaveByte(c)) == 1 && *c->ByteCursor == 0xFF)
    c->ByteCursor++;
  if (have <= 0)
    return have;
  if (*c->ByteCursor == 0x00) {
    c->ByteCursor++;
    *byte = 0xFF;
    return 0;
  }
  c->MarkerSeen = 1;
  return 0;
}

// One decision of bin *bin.
inline int32_t Decode(DctCodec* c, ArithmeticDecoder* d, uint8_t* bin, int32_t* bit) {
  const QeState& q = kQe[*bin & 0x7F];
  const int32_t mps = *bin >> 7;
  d->interval -= q.qe;
  const uint32_t top = d->code >> 16;
  int32_t symbol;
  if (top < d->interval) {
    if (d->interval >= 0x8000) {
      *bit = mps;
      return 0;
    }
    // The more probable sub-interval, unless the two exchanged.
    if (d->interval < q.qe) {
      symbol = !mps;
      *bin = static_cast<uint8_t>(((q.swap ? !mps : mps) << 7) | q.nextLps);
    } else {
      symbol = mps;
      *bin = static_cast<uint8_t>((mps << 7) | q.nextMps);
    }
  } else {
    d->code -= d->interval << 16;
    if (d->interval < q.qe) {
      symbol = mps;
      *bin = static_cast<uint8_t>((mps << 7) | q.nextMps);
    } else {
      symbol = !mps;
      *bin = static_cast<uint8_t>(((q.swap ? !mps : mps) << 7) | q.nextLps);
    }
    d->interval = q.qe;
  }
  do {
    if (d->bitsLeft == 0) {
      uint32_t b;
      int32_t status = ByteIn(c, &b);
      if (status != 0)
        return status;
      d->code |= b << 8;
      d->bitsLeft = 8;
    }
    d->interval <<= 1;
    d->code <<= 1;
    d->bitsLeft--;
  } while (d->interval < 0x8000);
  *bit = symbol;
  return 0;
}

// The fixed bin never adapts: each call starts from its state.
inline int32_t DecodeFixed(DctCodec* c, ArithmeticDecoder* d, int32_t* bit) {
  uint8_t bin = kFixedBin;
  return Decode(c, d, &bin, bit);
}

// |v| - 1 of a non-zero value: `first` holds "at least 1", x1 "at least
// 2", x2 onwards the next categories, each magnitude bin 14 after its
// category's.
int32_t DecodeMagnitude(DctCodec* c, ArithmeticDecoder* d, uint8_t* area, int32_t first, int32_t x1, int32_t x2,
                        int32_t* magnitude) {
  int32_t bit = 0, status = Decode(c, d, &area[first], &bit);
  if (status != 0)
    return status;
  *magnitude = 0;
  if (!bit)
    return 0;
  int32_t m = 2, s = x1;
  for (;;) {
    if ((status = Decode(c, d, &area[s], &bit)) != 0)
      return status;
    if (!bit)
      break;
    m <<= 1;
    if (m > 0x8000)
      return VK_ERR_CODEC_DAMAGED;  // beyond every sample precision
    s = s == x1 ? x2 : s + 1;
  }
  m >>= 1;
  int32_t value = m;
  s += 14;
  while (m >>= 1) {
    if ((status = Decode(c, d, &area[s], &bit)) != 0)
      return status;
    if (bit)
      value |= m;
  }
  *magnitude = value;
  return 0;
}

// The DC difference of component ci, and its context for the next block.
int32_t DecodeDcDifference(DctCodec* c, ArithmeticDecoder* d, int32_t ci, int32_t* difference) {
  const int32_t table = c->DcSelector[ci] & 3;
  uint8_t* area = d->dc[table];
  const int32_t s0 = d->dcContext[ci];
  int32_t bit = 0, status = Decode(c, d, &area[s0], &bit);
  if (status != 0)
    return status;
  if (!bit) {
    *difference = 0;
    d->dcContext[ci] = 0;
    return 0;
  }
  int32_t negative = 0, magnitude = 0;
  if ((status = Decode(c, d, &area[s0 + 1], &negative)) != 0 ||
      (status = DecodeMagnitude(c, d, area, s0 + 2 + negative, 20, 21, &magnitude)) != 0)
    return status;
  const int32_t v = magnitude + 1;
  // The next block's context, by the difference's category (the top bit
  // of |v| - 1) against the table's bounds.
  int32_t category = magnitude;
  while (category & (category - 1))
    category &= category - 1;
  const int32_t lower = (1 << c->ArithDcL[table]) >> 1, upper = (1 << c->ArithDcU[table]) >> 1;
  if (category < lower)
    d->dcContext[ci] = 0;
  else if (category <= upper)
    d->dcContext[ci] = 4 + 4 * negative;
  else
    d->dcContext[ci] = 12 + 4 * negative;
  *difference = negative ? -v : v;
  return 0;
}

// Coefficients Ss..Se of a first (or sequential) scan at Al.
int32_t DecodeAcFirst(DctCodec* c, ArithmeticDecoder* d, int16_t* block, int32_t ci, int32_t ss, int32_t se,
                      int32_t al) {
  const int32_t table = c->AcSelector[ci] & 3;
  uint8_t* area = d->ac[table];
  const int32_t kx = c->ArithAcK[table];
  int32_t k = ss, bit = 0, status;
  while (k <= se) {
    int32_t se3 = 3 * (k - 1);
    if ((status = Decode(c, d, &area[se3], &bit)) != 0)
      return status;
    if (bit)
      return 0;  // end of block
    for (;;) {
      if ((status = Decode(c, d, &area[se3 + 1], &bit)) != 0)
        return status;
      if (bit)
        break;
      if (++k > se)
        return VK_ERR_CODEC_DAMAGED;
      se3 += 3;
    }
    int32_t negative = 0, magnitude = 0;
    if ((status = DecodeFixed(c, d, &negative)) != 0 ||
        (status = DecodeMagnitude(c, d, area, se3 + 2, se3 + 2, k <= kx ? 189 : 217, &magnitude)) != 0)
      return status;
    const int32_t v = (magnitude + 1) << al;
    block[k] = static_cast<int16_t>(negative ? -v : v);
    k++;
  }
  return 0;
}

}  // namespace

void ArithmeticDefaultConditioning(DctCodec* c) {
  for (int32_t t = 0; t < 4; t++) {
    c->ArithDcL[t] = 0;
    c->ArithDcU[t] = 1;
    c->ArithAcK[t] = 5;
  }
}

int32_t JpegParseDac(DctCodec* c) {
  const uint8_t* p = c->SegmentBuffer;
  if (c->SegmentLength % 2 != 0)
    return VK_ERR_FORMAT;
  for (int32_t i = 0; i + 1 < c->SegmentLength; i += 2) {
    const int32_t kind = p[i] >> 4, table = p[i] & 0x0F, value = p[i + 1];
    if (table > 3 || kind > 1)
      return VK_ERR_FORMAT;
    if (kind == 0) {
      const int32_t l = value & 0x0F, u = value >> 4;
      if (l > u)
        return VK_ERR_FORMAT;
      c->ArithDcL[table] = static_cast<uint8_t>(l);
      c->ArithDcU[table] = static_cast<uint8_t>(u);
    } else {
      if (value < 1 || value > 63)
        return VK_ERR_FORMAT;
      c->ArithAcK[table] = static_cast<uint8_t>(value);
    }
  }
  return 0;
}

int32_t ArithmeticStart(DctCodec* c, ArithmeticDecoder* d) {
  *d = ArithmeticDecoder();
  c->BitBuffer = 0;
  c->MarkerSeen = 0;
  // The restart checks between units see a reader that has data.
  c->DecBitCount = 16;
  c->DecBitsFree = 16;
  d->interval = 0x10000;
  for (int32_t i = 0; i < 2; i++) {
    uint32_t b;
    int32_t status = ByteIn(c, &b);
    if (status != 0)
      return status;
    d->code = (d->code | (b << 8)) << 8;
  }
  d->bitsLeft = 0;
  return 0;
}

int32_t ArithmeticEndInterval(DctCodec* c) {
  // Bounded by the data: every pass consumes a byte or stops.
  while (!c->MarkerSeen && !(c->InputState == 1 && c->ByteCursor == c->ByteEnd)) {
    uint32_t b;
    const uint8_t* before = c->ByteCursor;
    int32_t status = ByteIn(c, &b);
    if (status != 0)
      return status;
    if (c->ByteCursor == before && !c->MarkerSeen)
      break;
  }
  // The marker, if any, stands where the restart checks look for it.
  c->DecBitCount = 0;
  return 0;
}

int32_t ArithmeticDecodeSequential(DctCodec* c, ArithmeticDecoder* d, int16_t* block, int32_t* predictor,
                                   int32_t ci) {
  int32_t difference = 0, status = DecodeDcDifference(c, d, ci, &difference);
  if (status != 0)
    return status;
  *predictor += difference;
  block[0] = static_cast<int16_t>(*predictor);
  return DecodeAcFirst(c, d, block, ci, 1, 63, 0);
}

int32_t ArithmeticDecodeFirst(DctCodec* c, ArithmeticDecoder* d, int16_t* block, int32_t* predictor, int32_t ci) {
  if (c->ScanSs == 0) {
    int32_t difference = 0, status = DecodeDcDifference(c, d, ci, &difference);
    if (status != 0)
      return status;
    *predictor += difference;
    block[0] = static_cast<int16_t>(static_cast<uint32_t>(*predictor) << c->ScanAl);
    return 0;
  }
  return DecodeAcFirst(c, d, block, ci, c->ScanSs, c->ScanSe, c->ScanAl);
}

int32_t ArithmeticDecodeRefine(DctCodec* c, ArithmeticDecoder* d, int16_t* block, int32_t ci) {
  const int32_t al = c->ScanAl;
  int32_t bit = 0, status;
  if (c->ScanSs == 0) {
    if ((status = DecodeFixed(c, d, &bit)) != 0)
      return status;
    if (bit)
      block[0] = static_cast<int16_t>(block[0] | (1 << al));
    return 0;
  }
  uint8_t* area = d->ac[c->AcSelector[ci] & 3];
  const int32_t ss = c->ScanSs, se = c->ScanSe;
  const int32_t plus = 1 << al, minus = -plus;
  // The last coefficient earlier scans made non-zero: no end of block
  // is coded before it.
  int32_t known = se;
  while (known >= ss && block[known] == 0)
    known--;
  for (int32_t k = ss; k <= se;) {
    int32_t se3 = 3 * (k - 1);
    if (k > known) {
      if ((status = Decode(c, d, &area[se3], &bit)) != 0)
        return status;
      if (bit)
        return 0;
    }
    for (;;) {
      if (block[k] != 0) {
        if ((status = Decode(c, d, &area[se3 + 2], &bit)) != 0)
          return status;
        if (bit)
          block[k] = static_cast<int16_t>(block[k] + (block[k] > 0 ? plus : minus));
        break;
      }
      if ((status = Decode(c, d, &area[se3 + 1], &bit)) != 0)
        return status;
      if (bit) {
        int32_t negative = 0;
        if ((status = DecodeFixed(c, d, &negative)) != 0)
          return status;
        block[k] = static_cast<int16_t>(negative ? minus : plus);
        break;
      }
      if (++k > se)
        return VK_ERR_CODEC_DAMAGED;
      se3 += 3;
    }
    k++;
  }
  return 0;
}
