// The decode runs: sequential bands (entropy decoding of a band's MCUs, then
// the inverse transform and colour conversion of the band), progressive and
// multi-scan frames through a store of every coefficient, and lossless
// frames line by line. Restart markers, damaged intervals (painted in a
// tolerant decode) and the markers between scans are handled here.
#include "Ici/DecodeRun.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Codec1/HugeMemory.h"
#include "Ici/ArithmeticDecode.h"
#include "Ici/DctCodec.h"
#include "Ici/IciMultithreaded.h"
#include "Ici/InverseDct.h"
#include "Jfif/Jfifread.h"
#include "Swcu/CUBUILD.h"
#include "Swcu/CUCMYK.h"
#include "Swcu/CUCOLOR.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxBlocksPerMcu = 10;
constexpr int32_t kMaxScans = 1000;  // the scans of one image: the work stays bounded
constexpr int32_t kLosslessBandRows = 16;
constexpr uint64_t kMaxCoeffStore = uint64_t{1} << 30;
constexpr int32_t kMaxEarlyPasses = 32;

enum RunMode : int32_t { kSequential = 0, kProgressive = 1, kLossless = 2 };

}  // namespace

// Restart and damage bookkeeping of one scan, in units (MCUs of an
// interleaved scan, blocks of a single-component one).
struct ScanCursor {
  int64_t units = 0;
  int64_t skipUntil = 0;  // units before it are lost (or grey once the data ended)
  int32_t interval = 0;
  bool resumeAtMarker = false;  // an RSTn stands at the cursor where decoding resumes
  bool ended = false;           // the data ended: what is left comes grey
  bool noMarkerAhead = false;   // a search found no marker up to the data's end
};

struct DecodeState {
  DecodeConverter convert = nullptr;
  int32_t mode = kSequential;
  const int32_t* quant[4] = {};
  const uint32_t* dc[4] = {};
  const uint32_t* ac[4] = {};
  uint32_t acRunValues[4][1024] = {};  // of ac[], Huffman scans
  int32_t predictors[4] = {};
  int32_t blocksH[4] = {}, blocksV[4] = {}, blockBase[4] = {};
  int32_t compBlocksX[4] = {}, compBlocksY[4] = {};
  int64_t mcusX = 0, mcusY = 0, nextMcuRow = 0;
  // The region's MCU columns [colFirst, colEnd) and rows [rowFirst, rowEnd):
  // only those are transformed and converted; rows below end the run.
  int64_t colFirst = 0, colEnd = 0, rowFirst = 0, rowEnd = 0;
  int32_t bytesPerPixelNum = 0, bytesPerPixelDen = 1;
  int32_t scratchStride = 0;
  ScanCursor scan;
  int64_t bandFirstUnit = 0;
  // Sequential: one MCU's coefficients and the band's lost MCUs.
  int16_t* band = nullptr;
  uint8_t* lost = nullptr;
  // Progressive: every coefficient, the lost MCUs of the image and what
  // each coefficient holds so far (-1 nothing, else its Al).
  HugeMemoryHandle store = nullptr;
  uint8_t* lostMap = nullptr;
  int8_t progress[4][64] = {};
  bool scansDone = false, passActive = false, finished = false;
  int64_t passRow = 0;
  // The scan that completes every coefficient is decoded band by band
  // within the pass that delivers it: its next unit.
  bool interleaved = false;
  int64_t scanNext = 0;
  // Earlier scans are decoded one band a call as well: the scan under way,
  // its next band and whether its coefficients are delivered after it.
  bool scanActive = false, scanDelivers = false;
  int64_t scanBand = 0;
  int32_t passesDelivered = 0;
  // Lossless: the previous and the current line of every component.
  int32_t* lines = nullptr;
  int64_t line = 0;
  int32_t lineFirstOfInterval = 1;  // the next sample opens a restart interval
  uint8_t* scratch = nullptr;
  uint8_t* scratchRows[32] = {};
  // Tiled sequential frames: each tile an entropy-coded stream of its own
  // (the tile tables give where), decoded one tile row per call.
  bool tiled = false;
  int64_t tileWidth = 0, tileHeight = 0, tilesX = 0, tilesY = 0, tileMcusX = 0, tileMcusY = 0;
  int64_t tileRow = 0, tileCurrent = 0;
  ArithmeticDecoder arith;  // arithmetic-coded frames
  alignas(16) int32_t samples[64 * kMaxBlocksPerMcu];
};

namespace {

DecodeState* State(DctCodec* c) { return static_cast<DecodeState*>(c->DecodeWork); }

bool Tolerant(const DctCodec* c) { return (c->Flags2 & 0x02) != 0; }

void PixelBytes(int32_t code, int32_t* num, int32_t* den) {
  *den = 1;
  if (code == 10)
    *num = 1, *den = 2;
  else if (code == 11)
    *num = 3, *den = 2;
  else
    *num = code;
}

int32_t PrimeReader(DctCodec* c) {
  if (c->Arithmetic)
    return ArithmeticStart(c, &State(c)->arith);
  c->BitBuffer = 0;
  c->DecBitCount = 0;
  c->DecBitsFree = 32;
  c->MarkerSeen = 0;
  return c->RefillBits();
}

void ResetScanPredictors(DctCodec* c, DecodeState* s) {
  for (int32_t& p : s->predictors)
    p = 0;
  c->EobRun = 0;
  c->ResetPredictors();
  s->lineFirstOfInterval = 1;
}

// The table pointers of the frame's components after the tables were
// (re)built.
int32_t PointDecodeTables(DctCodec* c, DecodeState* s, bool needAc) {
  for (int32_t ci = 0; ci < c->ComponentsInFrame; ci++) {
    s->quant[ci] = static_cast<const int32_t*>(c->Tables[0].BuiltTables[c->Tables[0].ComponentSlot[ci]][1]);
    s->dc[ci] = static_cast<const uint32_t*>(c->Tables[1].BuiltTables[c->Tables[1].ComponentSlot[ci]][1]);
    s->ac[ci] = static_cast<const uint32_t*>(c->Tables[2].BuiltTables[c->Tables[2].ComponentSlot[ci]][1]);
    // Arithmetic coding has statistics, not code tables.
    const bool coded = c->Arithmetic != 0;
    if ((!s->dc[ci] && !coded) || (needAc && (!s->quant[ci] || (!s->ac[ci] && !coded))))
      return VK_ERR_CODEC_NO_TABLE;
    if (needAc && !coded && s->mode == kSequential)
      BuildAcRunValues(s->ac[ci], s->acRunValues[ci]);
  }
  return 0;
}

int32_t BuildScanTables(DctCodec* c, DecodeState* s) {
  const bool lossless = s->mode == kLossless;
  int32_t status = 0;
  if (!lossless && (status = c->BuildTables(2, 0)) != 0)
    return status;
  if (!c->Arithmetic && (status = c->BuildTables(2, 1)) != 0)
    return status;
  if (!lossless && !c->Arithmetic && (status = c->BuildTables(2, 2)) != 0)
    return status;
  return PointDecodeTables(c, s, !lossless);
}

// The damage painting of one MCU into the band rows: the four-pixel pattern
// through the converting thread's scratch rows, so that an MCU cut by the
// frame's edge stays inside the rows.
void PaintMcu(const DctCodec* c, const DecodeState* s, uint8_t** bandRows, int32_t inside, int64_t mx,
              uint8_t** scratchRows) {
  const int32_t mw = c->McuWidthPx;
  c->FillDamaged(scratchRows, 0, 1, inside);
  int64_t x0 = mx * mw;
  int64_t n = c->ImageWidth - x0 < mw ? c->ImageWidth - x0 : mw;
  int64_t from = x0 * s->bytesPerPixelNum / s->bytesPerPixelDen;
  int64_t bytes = (n * s->bytesPerPixelNum + s->bytesPerPixelDen - 1) / s->bytesPerPixelDen;
  for (int32_t r = 0; r < inside; r++)
    memcpy(bandRows[r] + from, scratchRows[r], static_cast<size_t>(bytes));
}

}  // namespace

namespace {

// One MCU's blocks through the inverse transform and the converter into the
// band rows (an MCU cut by the frame's edge through the scratch rows).
// The sequential Huffman decoder of 8-bit samples leaves its blocks in
// natural order, which the transform dequantises on lanes; the others
// (coefficient stores, arithmetic and 12-bit blocks) stay in zig-zag order.
bool NaturalBlocks(const DctCodec* c) {
  return !c->Arithmetic && c->BitsPerPixel != 12;
}

void ConvertMcu(const DctCodec* c, const DecodeState* s, const int16_t* from, uint8_t** bandRows, int32_t inside,
                int64_t mx, int32_t* samples, uint8_t** scratchRows, bool natural) {
  const int32_t count = c->ComponentsInFrame;
  const int32_t mw = c->McuWidthPx, mh = c->McuHeightPx;
  int32_t* at = samples;
  for (int32_t ci = 0; ci < count; ci++)
    for (int32_t b = 0; b < s->blocksH[ci] * s->blocksV[ci]; b++, at += 64, from += 64) {
      if (c->BitsPerPixel == 12)
        InverseDctExact12(from, at, s->quant[ci]);
      else if (natural)
        InverseDctExact8Natural(from, at, s->quant[ci]);
      else
        InverseDctExact8(from, at, s->quant[ci]);
    }
  const int64_t x0 = mx * mw;
  const int64_t n = c->ImageWidth - x0 < mw ? c->ImageWidth - x0 : mw;
  const int64_t offset = x0 * s->bytesPerPixelNum / s->bytesPerPixelDen;
  if (n == mw && inside == mh && c->PixelCode != 4) {
    // A whole MCU converts straight into the rows (the 32-bit code keeps
    // the caller's fourth bytes, so it goes through the scratch rows).
    uint8_t* direct[32];
    for (int32_t r = 0; r < mh; r++)
      direct[r] = bandRows[r] + offset;
    s->convert(c, samples, direct);
    return;
  }
  s->convert(c, samples, scratchRows);
  const int64_t bytes = (n * s->bytesPerPixelNum + s->bytesPerPixelDen - 1) / s->bytesPerPixelDen;
  for (int32_t r = 0; r < inside; r++)
    memcpy(bandRows[r] + offset, scratchRows[r], static_cast<size_t>(bytes));
}

int32_t BandInside(const DctCodec* c, int64_t bandRow) {
  const int64_t top = bandRow * c->McuHeightPx;
  return c->ImageHeight - top < c->McuHeightPx ? static_cast<int32_t>(c->ImageHeight - top) : c->McuHeightPx;
}

}  // namespace

namespace {

int32_t ConvertMcus(DctCodec* c, const int16_t* coefficients, const uint8_t* lost, int64_t bandRow, int64_t first,
                    int64_t end, uint8_t** bandRows, int32_t* samples, uint8_t** scratchRows, bool natural) {
  const DecodeState* s = State(c);
  if (bandRow < s->rowFirst || bandRow >= s->rowEnd)
    return 0;
  first = first > s->colFirst ? first : s->colFirst;
  end = end < s->colEnd ? end : s->colEnd;
  const int32_t inside = BandInside(c, bandRow);
  const int64_t perMcu = static_cast<int64_t>(c->BlocksPerMcu) * 64;
  for (int64_t mx = first; mx < end; mx++) {
    if (lost && lost[mx])
      PaintMcu(c, s, bandRows, inside, mx, scratchRows);
    else
      ConvertMcu(c, s, coefficients + mx * perMcu, bandRows, inside, mx, samples, scratchRows, natural);
  }
  return 0;
}

}  // namespace

// The inverse transform and colour conversion of MCUs [first, end) of a
// sequential band whose coefficients lie MCU after MCU; lost MCUs are
// painted. scratch is the converting thread's own rows for MCUs cut by the
// frame's edge.
int32_t ConvertBand(DctCodec* c, const int16_t* coefficients, const uint8_t* lost, int64_t bandRow,
                        int64_t first, int64_t end, uint8_t** bandRows, int32_t* samples, uint8_t** scratchRows) {
  return ConvertMcus(c, coefficients, lost, bandRow, first, end, bandRows, samples, scratchRows, NaturalBlocks(c));
}

namespace {

// Restarts and damage.

bool InputEnded(const DctCodec* c) {
  if (c->MarkerSeen)
    return c->ByteCursor < c->ByteEnd && *c->ByteCursor == 0xD9;
  return c->InputState == 1 && c->ByteCursor == c->ByteEnd;
}

// The RSTn at or after the cursor: its number, or -1 when the scan's data
// end first (an SOS, DRI or EOI, or the end of the input).
int32_t FindRestart(DctCodec* c, int32_t* number) {
  *number = -1;
  if (c->MarkerSeen && c->ByteCursor < c->ByteEnd && *c->ByteCursor >= 0xD0 && *c->ByteCursor <= 0xD7) {
    *number = *c->ByteCursor - 0xD0;
    return 0;
  }
  if (c->MarkerSeen && c->ByteCursor < c->ByteEnd && *c->ByteCursor != 0x00 && *c->ByteCursor != 0xFF) {
    return 0;  // another marker ends the scan's data
  }
  c->MarkerSeen = 0;
  c->RestartFound = -1;
  int32_t status = c->Resynchronise();
  if (status != 0 && status != VK_ERR_FILE_READ)
    return status;
  if (c->MarkerSeen && c->ByteCursor < c->ByteEnd && *c->ByteCursor >= 0xD0 && *c->ByteCursor <= 0xD7)
    *number = *c->ByteCursor - 0xD0;
  return 0;
}

// Block (bx, by) of a scan of component ci alone: a unit after unit walk of
// its blocks, row by row, with counters for the MCU and the place in it, so
// that no unit divides.
struct SingleScanWalk {
  const int64_t across;
  const int32_t h, v;
  int64_t bx = 0, mcuX = 0, mcuY = 0;
  int32_t inX = 0, inY = 0;  // the block's column and row in its MCU
  SingleScanWalk(const DecodeState* s, int32_t ci, int64_t u)
      : across(s->compBlocksX[ci] > 0 ? s->compBlocksX[ci] : 1),
        h(s->blocksH[ci] > 0 ? s->blocksH[ci] : 1),
        v(s->blocksV[ci] > 0 ? s->blocksV[ci] : 1) {
    bx = u % across;
    const int64_t by = u / across;
    mcuX = bx / h, inX = static_cast<int32_t>(bx % h);
    mcuY = by / v, inY = static_cast<int32_t>(by % v);
  }
  void Next() {
    if (++inX == h)
      inX = 0, mcuX++;
    if (++bx < across)
      return;
    bx = 0, mcuX = 0, inX = 0;
    if (++inY == v)
      inY = 0, mcuY++;
  }
  int64_t Mcu(const DecodeState* s) const { return mcuY * s->mcusX + mcuX; }
  // The block's store offset.
  int64_t Offset(const DctCodec* c, const DecodeState* s, int32_t ci) const {
    const int32_t inMcu = s->blockBase[ci] + inY * h + inX;
    return (Mcu(s) * c->BlocksPerMcu + inMcu) * 64 * static_cast<int64_t>(sizeof(int16_t));
  }
};

// Units [from, to] lost: flagged in the band (sequential) or in the image's
// MCU map (progressive).
void MarkLost(DctCodec* c, DecodeState* s, int64_t from, int64_t to) {
  if (from < 0)
    from = 0;
  if (s->mode == kSequential) {
    for (int64_t u = from; u <= to && u < s->scan.units; u++) {
      int64_t mx = u - s->bandFirstUnit;
      if (mx >= 0 && mx < s->mcusX)
        s->lost[mx] = 1;
    }
    return;
  }
  if (s->mode != kProgressive || !s->lostMap)
    return;
  const int64_t mcus = s->mcusX * s->mcusY;
  // An interleaved scan's units are MCUs; a single component's are its
  // blocks, walked to the MCU holding each.
  if (c->ScanComponents[0] != 1) {
    for (int64_t u = from; u <= to && u < s->scan.units; u++)
      if (u < mcus)
        s->lostMap[u] = 1;
    return;
  }
  SingleScanWalk at(s, c->ScanComponents[1], from);
  for (int64_t u = from; u <= to && u < s->scan.units; u++, at.Next()) {
    const int64_t mcu = at.Mcu(s);
    if (mcu < mcus)
      s->lostMap[mcu] = 1;
  }
}

void RecordDamage(DctCodec* c, int32_t status) {
  if (c->FirstDamageStatus == 0)
    c->FirstDamageStatus = status;
}

// Decoding failed at unit i (not decoded, or decoded from bad data): the
// interval is lost, and decoding resumes after the RSTn found ahead.
int32_t Damage(DctCodec* c, DecodeState* s, int64_t i) {
  ScanCursor& sc = s->scan;
  const bool ended = InputEnded(c);
  const int32_t status = ended ? VK_ERR_FILE_READ : sc.interval ? VK_ERR_JPEG_RESTART : VK_ERR_CODEC_DAMAGED;
  if (!Tolerant(c)) {
    if (!ended)
      return status;
    // The rest of the image comes grey and the load says the data ended.
    sc.ended = true;
    c->DataEnded = 1;
    sc.skipUntil = sc.units;
    sc.resumeAtMarker = false;
    return 0;
  }
  RecordDamage(c, status);
  const int64_t j = sc.interval ? i / sc.interval : 0;
  MarkLost(c, s, sc.interval ? j * sc.interval : i, i);
  sc.skipUntil = sc.units;
  sc.resumeAtMarker = false;
  if (ended) {
    c->DataEnded = 1;
    return 0;
  }
  if (sc.interval == 0)
    return 0;
  int32_t n = -1;
  int32_t found = FindRestart(c, &n);
  if (found != 0)
    return found;
  if (n < 0)
    return 0;
  const int64_t lostIntervals = ((n - (j & 7)) & 7) + 1;
  const int64_t resume = (j + lostIntervals) * sc.interval;
  if (resume < sc.units) {
    sc.skipUntil = resume;
    sc.resumeAtMarker = true;
  }
  return 0;
}

int32_t ConsumeRestart(DctCodec* c, DecodeState* s) {
  c->ByteCursor++;  // the RSTn code
  c->MarkerSeen = 0;
  ResetScanPredictors(c, s);
  return PrimeReader(c);
}

// Before unit i: lost units are skipped (1), the data that ended early or
// a marker met too soon count as damage.
int32_t BeginUnit(DctCodec* c, DecodeState* s, int64_t i, bool* skip) {
  ScanCursor& sc = s->scan;
  *skip = false;
  if (i < sc.skipUntil) {
    *skip = true;
    if (!sc.ended)
      MarkLost(c, s, i, i);
    return 0;
  }
  if (i == sc.skipUntil && sc.resumeAtMarker) {
    sc.resumeAtMarker = false;
    int32_t status = ConsumeRestart(c, s);
    if (status != 0)
      return status;
  }
  // No unit takes fewer than two bits: a reader without bits is past its data.
  if (c->DecBitCount < 16 && !c->MarkerSeen && c->DecBitCount >= 0 && !c->Arithmetic) {
    int32_t status = c->RefillBits();
    if (status != 0)
      return status;
  }
  // Without restart intervals an RSTn after padding bits restarts the
  // reader and the predictors all the same.
  if (sc.interval == 0 && c->MarkerSeen && c->DecBitCount >= 0 && c->DecBitCount <= 7 &&
      c->ByteCursor < c->ByteEnd && *c->ByteCursor >= 0xD0 && *c->ByteCursor <= 0xD7 &&
      (c->DecBitCount == 0 || (c->BitBuffer >> (32 - c->DecBitCount)) == (1u << c->DecBitCount) - 1)) {
    int32_t status = ConsumeRestart(c, s);
    if (status != 0)
      return status;
  }
  // A block inside an EOB run may take no bits at all: the run can reach
  // the scan's last block after data that end on a byte boundary.
  const bool mayTakeNone = s->mode == kProgressive && c->EobRun > 0;
  if (c->DecBitCount < 0 || (c->DecBitCount == 0 && !mayTakeNone && (c->MarkerSeen || c->InputState == 1))) {
    int32_t status = Damage(c, s, i);
    if (status != 0)
      return status;
    *skip = true;
  }
  return 0;
}

// An interval the caller declared (Flags3 0x20; a DRI clears it) that the
// data do not mark: when no marker follows anywhere, decoding goes on from
// the kept position as if the interval were not there (1); 0 when a marker
// lies ahead, and the usual restart handling runs.
int32_t RestartWithoutMarker(DctCodec* c, DecodeState* s) {
  ScanCursor& sc = s->scan;
  if (sc.noMarkerAhead)
    return 1;
  const int64_t kept = c->InputPosition();
  const uint32_t bits = c->BitBuffer;
  const int32_t held = c->DecBitCount, room = c->DecBitsFree;
  c->RestartFound = -1;
  c->MarkerSeen = 0;
  int32_t status = c->Resynchronise();
  if (status != 0 && status != VK_ERR_FILE_READ)
    return status;
  const bool marker = c->MarkerSeen != 0;
  status = c->SeekInput(kept);
  if (status != 0)
    return status;
  c->BitBuffer = bits;
  c->DecBitCount = held;
  c->DecBitsFree = room;
  c->MarkerSeen = 0;
  c->DataEnded = 0;
  c->RestartFound = -1;
  if (marker)
    return 0;
  sc.noMarkerAhead = true;  // no later interval of the scan has one either
  return 1;
}

// After unit i: at the end of an interval its RSTn must follow the data.
int32_t EndUnit(DctCodec* c, DecodeState* s, int64_t i) {
  ScanCursor& sc = s->scan;
  if (i + 1 == sc.units) {
    if (c->DecBitCount < 0)  // the last unit took bits the data did not have
      return Damage(c, s, i);
    return 0;
  }
  if (sc.interval == 0 || (i + 1) % sc.interval != 0)
    return 0;
  const int64_t j = i / sc.interval;
  const int32_t expect = static_cast<int32_t>(j & 7);
  // The arithmetic decoder leaves the interval's last bytes unread.
  if (c->Arithmetic) {
    int32_t status = ArithmeticEndInterval(c);
    if (status != 0)
      return status;
  }
  // The decoders refill before a code, not after: look at what follows.
  if (!c->MarkerSeen && c->DecBitCount >= 0) {
    int32_t status = c->RefillBits();
    if (status != 0)
      return status;
  }
  const bool atMarker = c->MarkerSeen && c->ByteCursor < c->ByteEnd;
  const int32_t code = atMarker ? *c->ByteCursor : -1;
  const bool padded = c->DecBitCount >= 0 && c->DecBitCount <= 7;
  // Without a frame interval (only a DRI between scans gave one) the
  // numbers are not checked.
  if (padded && (code == 0xD0 + expect || (c->RestartInterval == 0 && code >= 0xD0 && code <= 0xD7)))
    return ConsumeRestart(c, s);
  if (!atMarker && (c->Flags3 & 0x20) && c->DecBitCount >= 0 && !InputEnded(c)) {
    int32_t status = RestartWithoutMarker(c, s);
    if (status != 0)
      return status < 0 ? status : 0;
  }
  if (!Tolerant(c)) {
    if (InputEnded(c) || c->DecBitCount < 0)
      return Damage(c, s, i + 1);  // the rest comes grey
    return VK_ERR_JPEG_RESTART;
  }
  if (padded && code >= 0xD0 && code <= 0xD7) {
    // The interval is whole; the intervals up to the marker found are lost.
    RecordDamage(c, VK_ERR_JPEG_RESTART);
    const int64_t lostIntervals = (code - 0xD0 - expect) & 7;
    const int64_t resume = (j + 1 + lostIntervals) * sc.interval;
    MarkLost(c, s, i + 1, resume - 1);
    sc.skipUntil = resume < sc.units ? resume : sc.units;
    sc.resumeAtMarker = resume < sc.units;
    return 0;
  }
  if (InputEnded(c) || c->DecBitCount < 0)
    return Damage(c, s, i);
  RecordDamage(c, VK_ERR_JPEG_RESTART);
  int32_t n = -1;
  int32_t status = FindRestart(c, &n);
  if (status != 0)
    return status;
  if (n < 0) {
    MarkLost(c, s, j * sc.interval, i);
    sc.skipUntil = sc.units;
    sc.resumeAtMarker = false;
    if (InputEnded(c))
      c->DataEnded = 1;
    return 0;
  }
  // The expected number ahead: this interval's data were longer than
  // decoded, so it is lost; another number: the markers between went
  // missing with the intervals they close.
  int64_t resume;
  if (n == expect) {
    MarkLost(c, s, j * sc.interval, i);
    resume = i + 1;
  } else {
    resume = (j + 1 + ((n - expect) & 7)) * sc.interval;
  }
  sc.skipUntil = resume < sc.units ? resume : sc.units;
  sc.resumeAtMarker = resume < sc.units;
  return 0;
}

void StartScanCursor(DctCodec* c, DecodeState* s, int64_t units) {
  s->scan = ScanCursor();
  s->scan.units = units;
  // The frame's interval, or the one a DRI between scans set for the rest.
  s->scan.interval = c->RestartsToGo > 0 ? c->RestartsToGo : 0;
}

// Sequential bands.

// One MCU's blocks of the sequential scan, then the unit's end (its
// restart marker); damage is handled as the scan's.
int32_t DecodeMcu(DctCodec* c, DecodeState* s, int16_t* block, int64_t unit) {
  int32_t status = 0;
  for (int32_t ci = 0; ci < c->ComponentsInFrame && status == 0; ci++)
    for (int32_t b = 0; b < s->blocksH[ci] * s->blocksV[ci] && status == 0; b++, block += 64) {
      if (c->Arithmetic)
        status = ArithmeticDecodeSequential(c, &s->arith, block, &s->predictors[ci], ci);
      else if (c->BitsPerPixel == 12)
        status = c->DecodeBlock12(block, &s->predictors[ci], s->dc[ci], s->ac[ci]);
      else  // its refill tests the window once per refill, so any margin will do
        status = c->DecodeBlockNatural(block, &s->predictors[ci], s->dc[ci], s->ac[ci], s->acRunValues[ci]);
    }
  if (status == VK_ERR_CODEC_DAMAGED)
    return Damage(c, s, unit);
  return status == 0 ? EndUnit(c, s, unit) : status;
}

// On the calling thread each MCU is converted as soon as it is decoded and
// the lost ones are painted over at the band's end (damage found later in
// the interval reaches back); with workers the band goes to a task whole.
int32_t DecodeBandSingle(DctCodec* c, DecodeState* s, uint8_t** rows) {
  const int64_t perMcu = static_cast<int64_t>(c->BlocksPerMcu) * 64;
  const bool threads = ThreadsActive(c);
  uint8_t** bandRows = rows + s->nextMcuRow * c->McuHeightPx;
  const int32_t inside = BandInside(c, s->nextMcuRow);
  // With workers the band is decoded straight into the room of its task.
  int16_t* band = s->band;
  void* task = nullptr;
  if (threads && !(task = TakeBandTask(c, &band)))
    return VK_ERR_NO_MEMORY;
  memset(s->lost, 0, static_cast<size_t>(s->mcusX));
  s->bandFirstUnit = s->nextMcuRow * s->mcusX;
  // Columns outside the region are entropy-decoded only.
  const bool rowWanted = s->nextMcuRow >= s->rowFirst && s->nextMcuRow < s->rowEnd;
  const int64_t convertFirst = rowWanted ? s->colFirst : 0, convertEnd = rowWanted ? s->colEnd : 0;
  bool anyLost = false;
  for (int64_t mx = 0; mx < s->mcusX; mx++) {
    const int64_t unit = s->bandFirstUnit + mx;
    bool skip = false;
    int32_t status = BeginUnit(c, s, unit, &skip);
    if (status != 0) {
      ReturnBandTask(c, task);
      return status;
    }
    int16_t* first = threads ? band + mx * perMcu : band;
    if (!threads)
      memset(first, 0, static_cast<size_t>(perMcu) * sizeof(int16_t));
    if (!skip && (status = DecodeMcu(c, s, first, unit)) != 0) {
      ReturnBandTask(c, task);
      return status;
    }
    if (!threads && !s->lost[mx] && mx >= convertFirst && mx < convertEnd)
      ConvertMcu(c, s, first, bandRows, inside, mx, s->samples, s->scratchRows, NaturalBlocks(c));
  }
  if (threads)
    return QueueBand(c, task, s->nextMcuRow, s->lost, rows);
  for (int64_t mx = 0; mx < s->mcusX; mx++)
    anyLost = anyLost || s->lost[mx];
  if (anyLost)
    for (int64_t mx = convertFirst; mx < convertEnd; mx++)
      if (s->lost[mx])
        PaintMcu(c, s, bandRows, inside, mx, s->scratchRows);
  return 0;
}

// Progressive and multi-scan frames.

int16_t* StoreBlock(DecodeState* s, int64_t mcu, int32_t blockInMcu, int32_t blocksPerMcu) {
  const int64_t offset = (mcu * blocksPerMcu + blockInMcu) * 64 * static_cast<int64_t>(sizeof(int16_t));
  return static_cast<int16_t*>(HugeMemoryAt(s->store, offset, 128));
}

// Checks the scan's Ss, Se, Ah and Al against what its coefficients hold:
// a scan must add to every coefficient it names.
int32_t CheckProgressiveScan(DctCodec* c, DecodeState* s) {
  const int32_t ns = c->ScanComponents[0];
  const int32_t ss = c->ScanSs, se = c->ScanSe, ah = c->ScanAh, al = c->ScanAl;
  if (ns < 1 || ss > se || al > 13 || ah > 13)
    return VK_ERR_FORMAT;
  const bool progressive = !(c->Flags & kDctFlagMultiScan);
  if (progressive) {
    if ((ss == 0) != (se == 0) || (ss > 0 && ns != 1))
      return VK_ERR_FORMAT;
  } else if (ss != 0 || se != 63 || ah != 0 || al != 0) {
    return VK_ERR_FORMAT;
  }
  for (int32_t j = 0; j < ns; j++) {
    const int32_t ci = c->ScanComponents[1 + j];
    for (int32_t k = ss; k <= se; k++) {
      const int32_t held = s->progress[ci][k];
      if (ah == 0 ? held != -1 : (held != ah || al != ah - 1))
        return VK_ERR_FORMAT;
    }
  }
  for (int32_t j = 0; j < ns; j++)
    for (int32_t k = ss; k <= se; k++)
      s->progress[c->ScanComponents[1 + j]][k] = static_cast<int8_t>(al);
  return 0;
}

void BeginProgressiveScan(DctCodec* c, DecodeState* s) {
  const int32_t first = c->ScanComponents[1];
  const int64_t units = c->ScanComponents[0] == 1
                            ? static_cast<int64_t>(s->compBlocksX[first]) * s->compBlocksY[first]
                            : s->mcusX * s->mcusY;
  StartScanCursor(c, s, units);
  ResetScanPredictors(c, s);
  s->scanNext = 0;
}

int32_t DecodeProgressiveBlock(DctCodec* c, DecodeState* s, int16_t* block, int32_t ci, bool refine) {
  if (c->Arithmetic)
    return refine ? ArithmeticDecodeRefine(c, &s->arith, block, ci)
                  : ArithmeticDecodeFirst(c, &s->arith, block, &s->predictors[ci], ci);
  return refine ? c->DecodeRefineScanBlock(block, s->ac[ci])
                : c->DecodeFirstScanBlock(block, &s->predictors[ci], s->dc[ci], s->ac[ci]);
}

// Units [scanNext, end) of the current scan into the store.
int32_t DecodeProgressiveUnits(DctCodec* c, DecodeState* s, int64_t end) {
  const int32_t ns = c->ScanComponents[0];
  const bool single = ns == 1;
  const int32_t first = c->ScanComponents[1];
  const bool refine = c->ScanAh != 0;
  if (end > s->scan.units)
    end = s->scan.units;
  // A scan of one component visits one block of each MCU or two: the
  // blocks a few units ahead are fetched while this one decodes.
  constexpr int64_t kAhead = 8;
  SingleScanWalk at(s, first, single ? s->scanNext : 0), ahead(s, first, single ? s->scanNext + kAhead : 0);
  for (int64_t u = s->scanNext; u < end; u++, at.Next(), ahead.Next()) {
    s->scanNext = u + 1;
    bool skip = false;
    int32_t status = BeginUnit(c, s, u, &skip);
    if (status != 0)
      return status;
    if (skip)
      continue;
    if (single) {
      const int32_t ci = first;
      if (u + kAhead < end)
        __builtin_prefetch(HugeMemoryPeek(s->store, ahead.Offset(c, s, ci)));
      int16_t* block = static_cast<int16_t*>(HugeMemoryAt(s->store, at.Offset(c, s, ci), 128));
      if (!block)
        return VK_ERR_NO_MEMORY;
      status = DecodeProgressiveBlock(c, s, block, ci, refine);
    } else {
      for (int32_t j = 0; j < ns && status == 0; j++) {
        const int32_t ci = c->ScanComponents[1 + j];
        for (int32_t b = 0; b < s->blocksH[ci] * s->blocksV[ci] && status == 0; b++) {
          int16_t* block = StoreBlock(s, u, s->blockBase[ci] + b, c->BlocksPerMcu);
          if (!block)
            return VK_ERR_NO_MEMORY;
          status = DecodeProgressiveBlock(c, s, block, ci, refine);
        }
      }
    }
    if (status == VK_ERR_CODEC_DAMAGED || status == VK_ERR_CODEC_62)
      status = Damage(c, s, u);
    else if (status == 0)
      status = EndUnit(c, s, u);
    if (status != 0)
      return status;
  }
  return 0;
}

int32_t DecodeProgressiveScan(DctCodec* c, DecodeState* s) {
  BeginProgressiveScan(c, s);
  return DecodeProgressiveUnits(c, s, s->scan.units);
}

// The units of the current scan that must be decoded before MCU row `row`
// is converted: those of its blocks, up to the end of their restart
// interval (damage found in an interval marks all of it lost).
int64_t UnitsForBand(const DctCodec* c, const DecodeState* s, int64_t row) {
  int64_t end;
  if (c->ScanComponents[0] == 1) {
    const int32_t ci = c->ScanComponents[1];
    int64_t blockRows = (row + 1) * s->blocksV[ci];
    if (blockRows > s->compBlocksY[ci])
      blockRows = s->compBlocksY[ci];
    end = blockRows * s->compBlocksX[ci];
  } else {
    end = (row + 1) * s->mcusX;
  }
  const int64_t interval = s->scan.interval;
  if (interval > 0)
    end = (end + interval - 1) / interval * interval;
  return end < s->scan.units ? end : s->scan.units;
}

// Every coefficient of every component coded to its last bit.
bool CoefficientsComplete(const DctCodec* c, const DecodeState* s) {
  for (int32_t ci = 0; ci < c->ComponentsInFrame && ci < 4; ci++)
    for (int32_t k = 0; k < 64; k++)
      if (s->progress[ci][k] != 0)
        return false;
  return true;
}

}  // namespace

// After a DHT met before a scan of a sequential or lossless frame: that
// scan's DC tables, and a sequential frame's AC tables.
int32_t DctCodec::RebuildScanTables() {
  const bool progressive = (Flags & kDctFlagProgressive) != 0;
  const bool lossless = (Flags & kDctFlagLossless) != 0;
  int32_t status = 0;
  if ((!progressive || ScanSs == 0 || lossless) && (status = BuildTables(2, 1)) != 0)
    return status;
  if (lossless)
    return 0;
  if ((!progressive || ScanSe > 0) && (status = BuildTables(2, 2)) != 0)
    return status;
  return 0;
}

namespace {

// One kind (1 DC, 2 AC) of Huffman tables for the scan's components only:
// the others stand in with the scan's first table while it is built, so a
// table that a later DHT replaces before that component's own scan is
// never built. Their table pointers are set again before their scan.
int32_t BuildScanHuffman(DctCodec* c, int32_t kind) {
  uint8_t** specs = kind == 1 ? c->DcTableSpec : c->AcTableSpec;
  const int32_t ns = c->ScanComponents[0];
  if (ns < 1 || ns > 4)
    return VK_ERR_FORMAT;
  bool inScan[4] = {};
  for (int32_t j = 0; j < ns; j++)
    if (c->ScanComponents[1 + j] >= 0 && c->ScanComponents[1 + j] < 4)
      inScan[c->ScanComponents[1 + j]] = true;
  uint8_t* saved[4];
  memcpy(saved, specs, sizeof saved);
  for (int32_t ci = 0; ci < c->ComponentsInFrame && ci < 4; ci++)
    if (!inScan[ci])
      specs[ci] = specs[c->ScanComponents[1]];
  const int32_t status = c->BuildTables(2, kind);
  memcpy(specs, saved, sizeof saved);
  return status;
}

// The tables of the scan whose header was just read; changed holds bit 0
// for a DHT and bit 1 for a DQT met since the previous scan. A progressive
// scan rebuilds only the kind it decodes with, for its own components.
int32_t RebuildBetweenScans(DctCodec* c, DecodeState* s, uint32_t changed) {
  const bool lossless = s->mode == kLossless;
  int32_t status = 0;
  if (c->Arithmetic) {
    // Statistics start afresh with every scan: no tables to build.
  } else if ((c->Flags & kDctFlagProgressive) && !lossless) {
    if (c->ScanSs == 0 && (status = BuildScanHuffman(c, 1)) != 0)
      return status;
    if (c->ScanSe > 0 && (status = BuildScanHuffman(c, 2)) != 0)
      return status;
  } else if ((changed & 1) && (status = c->RebuildScanTables()) != 0) {
    return status;
  }
  if ((changed & 2) && !lossless && (status = c->BuildTables(2, 0)) != 0)
    return status;
  return PointDecodeTables(c, s, !lossless);
}

int32_t ReadSegmentAfterMarker(DctCodec* c) {
  int32_t status = c->ReadSegment();
  c->SegmentPosition = -1;  // the payload is not at a file position the reader can seek back to
  return status;
}

// The markers after a scan's data, up to the next SOS (1) or the end of the
// image (0): DHT, DQT, DRI, comments and application segments in one call.
int32_t ReadMarkersBetweenScans(DctCodec* c, DecodeState* s) {
  // The bit reader stopped on the code byte of the marker after the data.
  bool pending = c->MarkerSeen != 0;
  c->MarkerSeen = 0;
  uint32_t changed = 0;
  for (int32_t guard = 0; guard < 1000000; guard++) {
    int32_t got;
    if (!pending) {
      uint8_t b = 0;
      got = c->NextWindowByte(&b);
      if (got < 0)
        return got;
      if (got == 0)
        return 0;
      if (b != 0xFF)
        continue;  // padding or the rest of damaged data
    }
    pending = false;
    uint8_t code = 0xFF;
    while (code == 0xFF) {
      got = c->NextWindowByte(&code);
      if (got < 0)
        return got;
      if (got == 0)
        return 0;
    }
    if (code == 0xD8)
      c->RestartsToGo = c->RestartInterval;  // a new image: the frame's interval again
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0xD8)
      continue;
    if (code == 0xD9)
      return 0;  // the end of the image
    int32_t status = ReadSegmentAfterMarker(c);
    if (status != 0)
      return status;
    switch (code) {
    case 0xC4:
      status = JpegParseDht(c);
      changed |= 1;
      break;
    case 0xDB:
      status = JpegParseDqt(c);
      changed |= 2;
      break;
    case 0xDD:
      status = JpegParseDri(c, &c->RestartsToGo);
      break;
    case 0xCC:
      status = JpegParseDac(c);
      break;
    case 0xDA:
      status = JpegParseSos(c);
      if (status == 0)
        status = RebuildBetweenScans(c, s, changed);
      return status == 0 ? 1 : status;
    default:
      if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
        return VK_ERR_FORMAT;  // a second frame
      break;
    }
    if (status != 0)
      return status;
  }
  return VK_ERR_FORMAT;
}

// After a scan's data: 1 when another scan follows (its reader primed), 0
// at the end of the image.
int32_t AfterScan(DctCodec* c, DecodeState* s) {
  c->ScansDecoded++;
  const int32_t next = c->DataEnded ? 0 : ReadMarkersBetweenScans(c, s);
  if (next < 0)
    return next;
  if (next == 1) {
    if (c->ScansDecoded >= kMaxScans)
      return VK_ERR_FORMAT;
    const int32_t status = PrimeReader(c);
    return status != 0 ? status : 1;
  }
  s->scansDone = true;
  return 0;
}

// Scans until a pass is due: 1 when the rows of the coefficients so far are
// to be delivered, 0 at the end of the image; with `interleave`, 2 before
// the scan that completes every coefficient (checked, not yet decoded).
int32_t DecodeScans(DctCodec* c, DecodeState* s, bool interleave) {
  for (;;) {
    int32_t status = CheckProgressiveScan(c, s);
    const bool deliver = c->DeliverAfterScan != 0;
    if (status == 0 && interleave && CoefficientsComplete(c, s))
      return 2;
    if (status == 0) {
      status = DecodeProgressiveScan(c, s);
    } else if (Tolerant(c)) {
      RecordDamage(c, status);  // a scan that adds nothing is passed over
      status = 0;
    }
    if (status != 0)
      return status;
    const int32_t next = AfterScan(c, s);
    if (next < 0)
      return next;
    if (next == 1) {
      // Passes before the last are held to a few, so that a file of many
      // small scans cannot multiply the output work.
      if (deliver && s->passesDelivered < kMaxEarlyPasses) {
        s->passesDelivered++;
        return 1;
      }
      continue;
    }
    return 0;
  }
}

// One band of the current scan into the store (the scan header checked at
// its first): 3 when the call is done and the scan, or the next, goes on;
// otherwise as DecodeScans.
int32_t DecodeScanBand(DctCodec* c, DecodeState* s) {
  constexpr int32_t kBandDone = 3;
  if (!s->scanActive) {
    const int32_t status = CheckProgressiveScan(c, s);
    s->scanDelivers = c->DeliverAfterScan != 0;
    if (status == 0 && CoefficientsComplete(c, s))
      return 2;
    if (status == 0) {
      BeginProgressiveScan(c, s);
      s->scanActive = true;
      s->scanBand = 0;
    } else if (Tolerant(c)) {
      RecordDamage(c, status);  // a scan that adds nothing is passed over
    } else {
      return status;
    }
  }
  if (s->scanActive) {
    const int64_t end = s->scanBand + 1 >= s->mcusY ? s->scan.units : UnitsForBand(c, s, s->scanBand);
    s->scanBand++;
    const int32_t status = DecodeProgressiveUnits(c, s, end);
    if (status != 0)
      return status;
    if (s->scanNext < s->scan.units)
      return kBandDone;
    s->scanActive = false;
  }
  const int32_t next = AfterScan(c, s);
  if (next < 0)
    return next;
  if (next == 1) {
    // Passes before the last are held to a few, as in DecodeScans.
    if (s->scanDelivers && s->passesDelivered < kMaxEarlyPasses) {
      s->passesDelivered++;
      return 1;
    }
    return kBandDone;
  }
  return 0;
}

int32_t ConvertBandFromStore(DctCodec* c, DecodeState* s, uint8_t** rows) {
  const int64_t row = s->passRow;
  const int64_t perMcu = static_cast<int64_t>(c->BlocksPerMcu) * 64;
  const int64_t bytes = s->mcusX * perMcu * static_cast<int64_t>(sizeof(int16_t));
  const int16_t* band = static_cast<const int16_t*>(HugeMemoryAt(s->store, row * bytes, bytes));
  if (!band)
    return VK_ERR_NO_MEMORY;
  // Lost MCUs are painted only once the image is complete (or in the pass
  // of the scan that completes it).
  const uint8_t* lost = (s->scansDone || s->interleaved) && s->lostMap ? s->lostMap + row * s->mcusX : nullptr;
  return ConvertMcus(c, band, lost, row, 0, s->mcusX, rows + row * c->McuHeightPx, s->samples, s->scratchRows, false);
}

// Lossless frames.

int32_t Prediction(int32_t predictor, int32_t ra, int32_t rb, int32_t rc) {
  switch (predictor) {
  case 1:
    return ra;
  case 2:
    return rb;
  case 3:
    return rc;
  case 4:
    return ra + rb - rc;
  case 5:
    return ra + ((rb - rc) >> 1);
  case 6:
    return rb + ((ra - rc) >> 1);
  case 7:
    return (ra + rb) >> 1;
  default:
    return 0;
  }
}

// One line of every component. The scan, and a restart interval that opens
// a line, start from the start value and predict from the left for the rest
// of that line; other lines open from the sample above. Lost samples repeat their
// left neighbour.
int32_t DecodeLosslessLine(DctCodec* c, DecodeState* s, const int32_t* previous, int32_t* current) {
  const int32_t ns = c->ComponentsInFrame;
  const int64_t width = c->ImageWidth;
  const int32_t pt = c->ScanAl;
  const int32_t predictor = c->ScanSs;
  const int32_t bits = c->SamplePrecision - pt;
  const uint32_t mask = bits >= 16 ? 0xFFFFu : (1u << bits) - 1;
  const int32_t start = bits > 1 ? 1 << (bits - 1) : 1;
  bool leftOnly = s->line == 0;
  // The fast line decoders take runs of plain samples predicted from the
  // left; the first sample of a line, restarts, damage and the last unit of
  // the scan stay with this loop.
  const bool fast = pt == 0 && (ns == 1 || ns == 3);
  int32_t* lines[3] = {current, current + width, current + 2 * width};
  for (int64_t x = 0; x < width; x++) {
    const int64_t unit = s->line * width + x;
    if (fast && x > 0 && (leftOnly || predictor == 1) && unit >= s->scan.skipUntil &&
        !(unit == s->scan.skipUntil && s->scan.resumeAtMarker)) {
      // Units up to (not including) the next interval's last and the scan's last.
      int64_t stop = s->scan.units - 1;
      if (s->scan.interval > 0) {
        const int64_t closing = (unit / s->scan.interval + 1) * s->scan.interval - 1;
        stop = closing < stop ? closing : stop;
      }
      const int64_t end = stop - s->line * width < width ? stop - s->line * width : width;
      if (end > x) {
        int64_t reached = x;
        int32_t status = ns == 3 ? c->DecodeLosslessLineBgr(lines, s->dc, x, end, mask, &reached)
                         : bits <= 8 ? c->DecodeLosslessLine8(lines, s->dc, x, end, mask, &reached)
                                     : c->DecodeLosslessLine16(lines, s->dc, x, end, mask, &reached);
        if (status != 0)
          return status;
        if (reached > x)
          s->lineFirstOfInterval = 0;
        x = reached;
        if (x >= width)
          break;
      }
    }
    const int64_t unit2 = s->line * width + x;
    bool skip = false;
    int32_t status = BeginUnit(c, s, unit2, &skip);
    if (status != 0)
      return status;
    // A restart resets the prediction where it opens a line; a marker inside
    // a line restarts the entropy decoder alone.
    const bool opens = s->lineFirstOfInterval != 0 && x == 0;
    s->lineFirstOfInterval = 0;
    if (opens)
      leftOnly = true;
    for (int32_t ci = 0; ci < ns; ci++) {
      int32_t* cur = current + ci * width;
      const int32_t* prev = previous + ci * width;
      int32_t predicted;
      if (opens)
        predicted = start;
      else if (x == 0)
        predicted = prev[0];
      else if (leftOnly)
        predicted = cur[x - 1];
      else
        predicted = Prediction(predictor, cur[x - 1], prev[x], prev[x - 1]);
      int32_t difference = 0;
      if (!skip) {
        status = c->DecodeLosslessDifference(&difference, s->dc[ci]);
        if (status == VK_ERR_CODEC_DAMAGED) {
          if ((status = Damage(c, s, unit2)) != 0)
            return status;
          skip = true;
        } else if (status != 0) {
          return status;
        }
      }
      if (skip)
        cur[x] = s->scan.ended ? static_cast<int32_t>(static_cast<uint32_t>(predicted) & mask)
                               : (x ? cur[x - 1] : prev[0]);
      else
        cur[x] = static_cast<int32_t>(static_cast<uint32_t>(predicted + difference) & mask);
    }
    if (!skip && (status = EndUnit(c, s, unit2)) != 0)
      return status;
  }
  return 0;
}

void StoreLosslessLine(DctCodec* c, const int32_t* current, uint8_t* row) {
  const int64_t width = c->ImageWidth;
  const int32_t pt = c->ScanAl;
  if (c->PixelCode == 3) {
    for (int64_t x = 0; x < width; x++)
      for (int32_t ci = 0; ci < 3; ci++)
        row[3 * x + 2 - ci] = static_cast<uint8_t>(current[ci * width + x] << pt);
  } else if (c->PixelCode == 2) {
    for (int64_t x = 0; x < width; x++) {
      uint32_t v = static_cast<uint32_t>(current[x]) << pt;
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    }
  } else {
    for (int64_t x = 0; x < width; x++)
      row[x] = static_cast<uint8_t>(current[x] << pt);
  }
}

int32_t DecodeBandLossless(DctCodec* c, DecodeState* s, uint8_t** rows) {
  const int64_t width = c->ImageWidth;
  const int32_t ns = c->ComponentsInFrame;
  const int64_t top = s->nextMcuRow * c->McuHeightPx;
  for (int32_t r = 0; r < c->McuHeightPx && top + r < c->ImageHeight; r++) {
    int32_t* previous = s->lines + (s->line & 1) * ns * width;
    int32_t* current = s->lines + ((s->line + 1) & 1) * ns * width;
    int32_t status = DecodeLosslessLine(c, s, previous, current);
    if (status != 0)
      return status;
    StoreLosslessLine(c, current, rows[top + r]);
    s->line++;
  }
  return 0;
}

// Every coefficient of the image, zeroed: a huge-memory block, mapped in
// windows when it is larger than the kernel lets a block be.
// A fresh mapping reads as zeros already. The store is held to 1 GiB (an
// image of about 500 megapixels of grey, 350 of 4:2:0 colour).
int32_t AllocCoeffStore(DctCodec* c, DecodeState* s) {
  const uint64_t bytes = static_cast<uint64_t>(s->mcusY) * static_cast<uint64_t>(c->CoeffBytesPerMcuRow);
  if (bytes > kMaxCoeffStore)
    return VK_ERR_CODEC_SIZE;
  s->store = V_AllocHugeMemory(bytes, 0);
  if (!s->store || (!s->store->Mapped && V_ZeroHugeMemory(s->store, 0, bytes) != 1))
    return VK_ERR_NO_MEMORY;
  return 0;
}

int32_t AllocBlock(size_t bytes, void** out) {
  *out = V_LocalAllocInit(1, bytes ? bytes : 1, __LINE__, __FILE__);
  return *out ? 0 : VK_ERR_NO_MEMORY;
}

}  // namespace

int32_t SelectDecodeLayout(DctCodec* c, int32_t pixelCode) {
  const int32_t count = c->ComponentsInFrame;
  if (count < 1 || count > 4)
    return VK_ERR_FORMAT;
  if (pixelCode != 1 && pixelCode != 2 && pixelCode != 3 && pixelCode != 4 && pixelCode != 10 && pixelCode != 11)
    return VK_ERR_UNSUPPORTED_DEPTH;
  int32_t hmax = 1, vmax = 1, blocks = 0;
  if (count == 1) {
    // A single component is one non-interleaved block per MCU.
    c->HSampling[0] = c->VSampling[0] = 1;
  }
  for (int32_t i = 0; i < count; i++) {
    if (c->HSampling[i] < 1 || c->HSampling[i] > 4 || c->VSampling[i] < 1 || c->VSampling[i] > 4)
      return VK_ERR_CODEC_48;
    hmax = c->HSampling[i] > hmax ? c->HSampling[i] : hmax;
    vmax = c->VSampling[i] > vmax ? c->VSampling[i] : vmax;
    c->BlocksPerComponent[i] = c->HSampling[i] * c->VSampling[i];
    blocks += c->BlocksPerComponent[i];
  }
  if (blocks > kMaxBlocksPerMcu)
    return VK_ERR_CODEC_48;
  // Every component's factors must divide the largest, so that the
  // replicated chroma covers whole pixels.
  for (int32_t i = 0; i < count; i++)
    if (hmax % c->HSampling[i] != 0 || vmax % c->VSampling[i] != 0)
      return VK_ERR_CODEC_48;
  c->McuWidthPx = 8 * hmax;
  c->McuHeightPx = 8 * vmax;
  c->PixelCode = pixelCode;
  if (c->Flags & kDctFlagG3Fax)
    c->ConvertLayout = 13;  // CIELab
  else if (count == 1)
    c->ConvertLayout = 0;
  else if (count == 4)
    c->ConvertLayout = 7;
  else if (c->Flags & kDctFlagRgb)
    c->ConvertLayout = 6;
  else if (hmax == 2 && vmax == 1)
    c->ConvertLayout = 1;
  else if (hmax == 1 && vmax == 1)
    c->ConvertLayout = 2;
  else if (hmax == 2 && vmax == 2)
    c->ConvertLayout = 3;
  else
    c->ConvertLayout = 6;
  c->BlocksPerMcu = blocks;
  return 0;
}

namespace {

// Lossless frames: one sample per component and pixel, no subsampling;
// lines in bands of 16.
int32_t PrepareLossless(DctCodec* c, DecodeState* s, int32_t pixelCode) {
  const int32_t count = c->ComponentsInFrame;
  if (count != 1 && count != 3)
    return VK_ERR_NOT_AVAILABLE;
  for (int32_t i = 0; i < count; i++)
    if (c->HSampling[i] != 1 || c->VSampling[i] != 1)
      return VK_ERR_NOT_AVAILABLE;
  if (c->ScanComponents[0] != count)
    return VK_ERR_NOT_AVAILABLE;  // components in scans of their own
  if (c->SamplePrecision < 2 || c->SamplePrecision > 16 || c->ScanAl >= c->SamplePrecision)
    return VK_ERR_FORMAT;
  const bool wide = c->SamplePrecision > 8;
  const int32_t want = count == 3 ? 3 : wide ? 2 : 1;
  if (pixelCode != want && !(count == 1 && pixelCode == 2))
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (count == 3 && wide)
    return VK_ERR_UNSUPPORTED_DEPTH;
  c->PixelCode = pixelCode;
  c->McuWidthPx = 1;
  c->McuHeightPx = kLosslessBandRows;
  c->BlocksPerMcu = count;
  c->ConvertLayout = count == 3 ? 12 : pixelCode == 2 ? 11 : 9;
  s->mode = kLossless;
  s->mcusX = c->ImageWidth;
  s->mcusY = (static_cast<int64_t>(c->ImageHeight) + kLosslessBandRows - 1) / kLosslessBandRows;
  void* lines = nullptr;
  int32_t status = AllocBlock(static_cast<size_t>(2) * count * c->ImageWidth * sizeof(int32_t), &lines);
  if (status != 0)
    return status;
  s->lines = static_cast<int32_t*>(lines);
  return BuildScanTables(c, s);
}

}  // namespace

namespace {

// Moves the stream to tile t (tiles between are passed over) and starts its
// scan: its markers are read, its tables built, the reader primed.
int32_t EnterTile(DctCodec* c, DecodeState* s, int64_t t) {
  if (t == s->tileCurrent)
    return 0;
  if (!c->TileOffsets || !c->TileSizes)
    return VK_ERR_NULL_POINTER;
  const int64_t step = t - s->tileCurrent;
  if (step < 0 || step > c->TilesLeft || t >= c->TileCount)
    return VK_ERR_CODEC_35;
  c->TilesLeft -= static_cast<int32_t>(step);
  s->tileCurrent = t;
  c->TileIndex = static_cast<int32_t>(t + 1);
  const int64_t start = static_cast<int64_t>(c->TileOffsets[t]);
  const int64_t end = start + static_cast<int64_t>(c->TileSizes[t]);
  c->ByteWindow = c->ByteCursor = c->ByteEnd = nullptr;
  c->InputState = 0;
  c->DataEnded = 0;
  c->MarkerSeen = 0;
  c->TileBytesLeft = kDctMaxInt;
  int32_t status = c->SeekRead(start, static_cast<int64_t>(c->TileSizes[t]));
  if (status != 0)
    return status;
  // The tile's own markers: the frame must stay the first tile's. The
  // profile and marker callbacks had the first tile's; the reader's jump
  // back to the first tile serves a container's shared tables only.
  int32_t sampling[8];
  for (int32_t ci = 0; ci < 4; ci++)
    sampling[ci] = c->HSampling[ci], sampling[4 + ci] = c->VSampling[ci];
  const int32_t components = c->ComponentsInFrame, tiles = c->TileCount;
  const uint32_t flags = c->Flags;
  auto marker = c->MarkerCallback;
  auto icc = c->IccChunkCallback;
  c->MarkerCallback = nullptr;
  c->IccChunkCallback = nullptr;
  c->TileCount = 0;
  c->RestartInterval = 0;  // each tile's stream declares its own
  status = JpegReadHeaders(c, 1);
  c->TileCount = tiles;
  c->MarkerCallback = marker;
  c->IccChunkCallback = icc;
  if (status != 0)
    return status;
  const uint32_t kind = kDctFlagProgressive | kDctFlagLossless | kDctFlagMultiScan;
  bool same = c->ComponentsInFrame == components && ((c->Flags ^ flags) & kind) == 0 && c->TileWidth == s->tileWidth &&
              c->TileHeight == s->tileHeight;
  for (int32_t ci = 0; ci < 4; ci++)
    same = same && c->HSampling[ci] == sampling[ci] && c->VSampling[ci] == sampling[4 + ci];
  if (!same)
    return VK_ERR_BAD_POSITION;
  const int64_t left = end - c->IoPosition();
  if (left < 0)
    return VK_ERR_FORMAT;
  c->TileBytesLeft = left;
  if ((status = BuildScanTables(c, s)) != 0)
    return status;
  ResetScanPredictors(c, s);
  c->RestartsToGo = c->RestartInterval;
  StartScanCursor(c, s, s->tileMcusX * s->tileMcusY);
  return PrimeReader(c);
}

// Every MCU row of tile (tx, ty); MCUs inside the frame and the region are
// converted into the rows, the others only entropy-decoded.
int32_t DecodeTile(DctCodec* c, DecodeState* s, uint8_t** rows, int64_t tx, int64_t ty) {
  const int64_t perMcu = static_cast<int64_t>(c->BlocksPerMcu) * 64;
  for (int64_t my = 0; my < s->tileMcusY; my++) {
    const int64_t gy = ty * s->tileMcusY + my;
    const bool rowWanted = gy < s->mcusY && gy >= s->rowFirst && gy < s->rowEnd;
    uint8_t** bandRows = rowWanted ? rows + gy * c->McuHeightPx : nullptr;
    const int32_t inside = rowWanted ? BandInside(c, gy) : 0;
    memset(s->lost, 0, static_cast<size_t>(s->tileMcusX));
    s->bandFirstUnit = my * s->tileMcusX;
    for (int64_t mx = 0; mx < s->tileMcusX; mx++) {
      const int64_t gx = tx * s->tileMcusX + mx;
      bool skip = false;
      int32_t status = BeginUnit(c, s, s->bandFirstUnit + mx, &skip);
      memset(s->band, 0, static_cast<size_t>(perMcu) * sizeof(int16_t));
      if (status == 0 && !skip)
        status = DecodeMcu(c, s, s->band, s->bandFirstUnit + mx);
      if (status != 0)
        return status;
      if (rowWanted && !s->lost[mx] && gx >= s->colFirst && gx < s->colEnd)
        ConvertMcu(c, s, s->band, bandRows, inside, gx, s->samples, s->scratchRows, NaturalBlocks(c));
    }
    // Damage found later in an interval reaches back over MCUs converted.
    for (int64_t mx = 0; rowWanted && mx < s->tileMcusX; mx++) {
      const int64_t gx = tx * s->tileMcusX + mx;
      if (s->lost[mx] && gx >= s->colFirst && gx < s->colEnd)
        PaintMcu(c, s, bandRows, inside, gx, s->scratchRows);
    }
  }
  return 0;
}

// One tile row of the region: tiles beside the region are passed over,
// rows above it report no rows, a row at or below its bottom ends the run.
int32_t ReadTileRow(DctCodec* c, DecodeState* s, uint8_t** rows, int32_t* done) {
  const int64_t ty = s->tileRow;
  const int64_t top = ty * s->tileHeight;
  if (ty >= s->tilesY || top >= c->Region[3])
    return 0;
  if (!rows)
    return VK_ERR_INVALID_PARAMETER;
  s->tileRow++;
  const int64_t bottom = top + s->tileHeight < c->ImageHeight ? top + s->tileHeight : c->ImageHeight;
  int32_t status = 0;
  if (bottom > c->Region[1])
    for (int64_t tx = 0; tx < s->tilesX && status == 0; tx++) {
      const int64_t left = tx * s->tileWidth;
      if (left >= c->Region[2] || left + s->tileWidth <= c->Region[0])
        continue;
      status = EnterTile(c, s, ty * s->tilesX + tx);
      if (status == 0)
        status = DecodeTile(c, s, rows, tx, ty);
    }
  if (status != 0) {
    FinishDecode(c);
    return status;
  }
  const int64_t from = top > c->Region[1] ? top : c->Region[1];
  const int64_t to = bottom < c->Region[3] ? bottom : c->Region[3];
  done[0] = c->Region[0], done[2] = c->Region[2];
  done[1] = static_cast<int32_t>(to < from ? top : from), done[3] = static_cast<int32_t>(to < from ? top : to);
  return 0;
}

}  // namespace

// The strip plan of a decode (full-width strips of whole MCU rows: a JPEG
// row never reaches 1 MB) and the region's MCU columns and rows. A region
// is left, top, right, bottom; a negative left or top asks for the whole
// frame.
static int32_t PlanDecode(DctCodec* c, DecodeState* s) {
  const int64_t W = c->ImageWidth, H = c->ImageHeight;
  int64_t left = c->Region[0], top = c->Region[1], right = c->Region[2], bottom = c->Region[3];
  if (left < 0 || top < 0)
    left = 0, top = 0, right = W, bottom = H;
  right = right < W ? right : W;
  bottom = bottom < H ? bottom : H;
  if (left >= W || top >= H || right <= left || bottom <= top ||
      (left * s->bytesPerPixelNum) % s->bytesPerPixelDen != 0)
    return VK_ERR_CODEC_56;
  c->Region[0] = static_cast<int32_t>(left), c->Region[1] = static_cast<int32_t>(top);
  c->Region[2] = static_cast<int32_t>(right), c->Region[3] = static_cast<int32_t>(bottom);
  if (s->mode == kLossless) {
    s->colFirst = 0, s->colEnd = s->mcusX, s->rowFirst = 0, s->rowEnd = s->mcusY;
    return 0;
  }
  const int64_t mw = c->McuWidthPx, mh = c->McuHeightPx;
  s->colFirst = left / mw, s->colEnd = (right + mw - 1) / mw;
  s->rowFirst = top / mh, s->rowEnd = (bottom + mh - 1) / mh;
  c->TileWidth = static_cast<int32_t>(W), c->TileHeight = static_cast<int32_t>(H);
  // The caller's strip wishes (StripWidthRequest and StripHeightRequest, or
  // StripByteBudget) stay; without them a strip is one MCU row.
  c->RowBitsPerPixel = 8 * s->bytesPerPixelNum / s->bytesPerPixelDen;
  c->BandLimit = static_cast<int32_t>(s->mcusX * mw);  // the converters take any count of MCUs
  const int32_t planned = c->PlanStrips();
  if (planned != 0)
    return planned;
  // Strips of whole MCU rows over the full width (mode 1), or the whole
  // frame (mode 3); strips narrower than the frame are rows this run
  // cannot give.
  if (c->StripMode == 0 || c->BandWidth < mw)
    return VK_ERR_CODEC_SIZE;
  c->McusPerBand = static_cast<int32_t>(c->BandWidth / mw);
  return 0;
}

int32_t DctCodec::PrepareDecode() {
  DctCodec* c = this;
  const int32_t pixelCode = OutputPixelCode;
  FinishDecode(c);
  c->FirstDamageStatus = 0;
  c->ScansDecoded = 0;
  c->EobRun = 0;
  if (c->ImageWidth == 0 || c->ImageHeight == 0)
    return VK_ERR_FORMAT;
  const bool lossless = (c->Flags & kDctFlagLossless) != 0;
  const bool stored = !lossless && ((c->Flags & (kDctFlagProgressive | kDctFlagMultiScan)) != 0 ||
                                    c->ScanComponents[0] != c->ComponentsInFrame);
  if (c->ScanComponents[0] != c->ComponentsInFrame && !(c->Flags & (kDctFlagProgressive | kDctFlagMultiScan)) &&
      !lossless)
    return VK_ERR_NOT_AVAILABLE;  // the frame's components come in several scans
  const int32_t scratchStride = 32 * 4 + 8;
  const size_t head = (sizeof(DecodeState) + 63) / 64 * 64;
  const size_t scratchBytes = static_cast<size_t>(scratchStride) * 32;
  // One kernel block for the state and the scratch rows.
  uint8_t* block = static_cast<uint8_t*>(V_LocalAlloc(head + scratchBytes, 1, __LINE__, __FILE__));
  if (!block)
    return VK_ERR_NO_MEMORY;
  memset(block, 0, head + scratchBytes);
  DecodeState* s = new (block) DecodeState;
  c->DecodeWork = s;
  s->scratchStride = scratchStride;
  s->scratch = block + head;
  for (int32_t r = 0; r < 32; r++)
    s->scratchRows[r] = s->scratch + static_cast<size_t>(r) * s->scratchStride;
  int32_t status = 0;
  if (lossless) {
    status = PrepareLossless(c, s, pixelCode);
    if (status == 0)
      status = OpenLosslessIccTransform(c);
    if (status == 0)
      PixelBytes(c->PixelCode, &s->bytesPerPixelNum, &s->bytesPerPixelDen);
  } else {
    status = SelectDecodeLayout(c, pixelCode);
    if (status == 0)
      status = OpenDecodeColourConverters(c);
    if (status == 0) {
      s->convert = ChooseDecodeConverter(c);
      if (!s->convert && !c->CoefficientsOnly)
        status = VK_ERR_NOT_AVAILABLE;
    }
    if (status == 0) {
      s->mode = stored ? kProgressive : kSequential;  // the tables built depend on it
      status = BuildScanTables(c, s);
    }
    if (status == 0) {
      s->mcusX = (static_cast<int64_t>(c->ImageWidth) + c->McuWidthPx - 1) / c->McuWidthPx;
      s->mcusY = (static_cast<int64_t>(c->ImageHeight) + c->McuHeightPx - 1) / c->McuHeightPx;
      PixelBytes(pixelCode, &s->bytesPerPixelNum, &s->bytesPerPixelDen);
      c->McuWidth = c->McuWidthPx;
      c->McuHeight = c->McuHeightPx;
      int32_t hmax = 1, vmax = 1, base = 0;
      for (int32_t ci = 0; ci < c->ComponentsInFrame; ci++) {
        hmax = c->HSampling[ci] > hmax ? c->HSampling[ci] : hmax;
        vmax = c->VSampling[ci] > vmax ? c->VSampling[ci] : vmax;
      }
      for (int32_t ci = 0; ci < c->ComponentsInFrame; ci++) {
        s->blocksH[ci] = c->HSampling[ci];
        s->blocksV[ci] = c->VSampling[ci];
        s->blockBase[ci] = base;
        base += s->blocksH[ci] * s->blocksV[ci];
        const int64_t w = (static_cast<int64_t>(c->ImageWidth) * c->HSampling[ci] + hmax - 1) / hmax;
        const int64_t h = (static_cast<int64_t>(c->ImageHeight) * c->VSampling[ci] + vmax - 1) / vmax;
        s->compBlocksX[ci] = static_cast<int32_t>((w + 7) / 8);
        s->compBlocksY[ci] = static_cast<int32_t>((h + 7) / 8);
      }
      memset(s->progress, -1, sizeof(s->progress));
    }
  }
  // Rows are the frame's width: no output row over 1 MB.
  if (status == 0 && (static_cast<int64_t>(c->ImageWidth) * s->bytesPerPixelNum + s->bytesPerPixelDen - 1) /
                             s->bytesPerPixelDen > kDctWindowMax)
    status = VK_ERR_CODEC_SIZE;
  // Tiles narrower or shorter than the frame: whole MCUs each, sequential
  // frames only.
  const int64_t tileWidth = c->TileWidth, tileHeight = c->TileHeight;
  const bool tiled = tileWidth > 0 && tileHeight > 0 &&
                     (tileWidth < static_cast<int64_t>(c->ImageWidth) || tileHeight < static_cast<int64_t>(c->ImageHeight));
  if (status == 0 && tiled && s->mode != kSequential)
    status = VK_ERR_NOT_AVAILABLE;
  if (status == 0 && tiled && (tileWidth % c->McuWidthPx != 0 || tileHeight % c->McuHeightPx != 0))
    status = VK_ERR_CODEC_45;
  if (status == 0)
    status = PlanDecode(c, s);
  if (status == 0 && tiled) {
    s->tiled = true;
    s->tileWidth = tileWidth, s->tileHeight = tileHeight;
    c->TileWidth = static_cast<int32_t>(tileWidth), c->TileHeight = static_cast<int32_t>(tileHeight);
    s->tilesX = (c->ImageWidth + tileWidth - 1) / tileWidth;
    s->tilesY = (c->ImageHeight + tileHeight - 1) / tileHeight;
    s->tileMcusX = tileWidth / c->McuWidthPx;
    s->tileMcusY = tileHeight / c->McuHeightPx;
  }
  const int64_t perMcuBytes = static_cast<int64_t>(c->BlocksPerMcu) * 64 * static_cast<int64_t>(sizeof(int16_t));
  if (status == 0 && s->mode == kSequential) {
    void* band = nullptr;
    void* lost = nullptr;
    status = AllocBlock(static_cast<size_t>(perMcuBytes), &band);  // one MCU
    if (status == 0)
      status = AllocBlock(static_cast<size_t>(s->mcusX > s->tileMcusX ? s->mcusX : s->tileMcusX), &lost);
    s->band = static_cast<int16_t*>(band);
    s->lost = static_cast<uint8_t*>(lost);
    c->CoeffBytesPerMcuRow = static_cast<int32_t>(s->mcusX * perMcuBytes);
    // Tiles decode on the calling thread.
    if (status == 0 && !s->tiled)
      status = StartDecodeThreads(c);
  } else if (status == 0 && s->mode == kProgressive) {
    c->CoeffBytesPerMcuRow = static_cast<int32_t>(s->mcusX * perMcuBytes);
    status = AllocCoeffStore(c, s);
    void* lost = nullptr;
    if (status == 0 && Tolerant(c))
      status = AllocBlock(static_cast<size_t>(s->mcusX * s->mcusY), &lost);
    s->lostMap = static_cast<uint8_t*>(lost);
  }
  if (status == 0) {
    ResetScanPredictors(c, s);
    c->RestartsToGo = c->RestartInterval;
    c->ByteWindow = c->ByteCursor = c->ByteEnd = nullptr;
    c->InputState = 0;
    c->DataEnded = 0;
    c->RowFlags = 7;
    // The first tile's data end where its table entry says; without tables
    // the stream is read on, and the next tile cannot be found.
    if (s->tiled) {
      c->TileBytesLeft = kDctMaxInt;
      c->TilesLeft = 0;
      if (c->TileOffsets && c->TileSizes && c->TileCount > 0) {
        c->TilesLeft = c->TileCount - 1;
        c->TileIndex = 1;
        const int64_t left = static_cast<int64_t>(c->TileOffsets[0] + c->TileSizes[0]) - c->IoPosition();
        c->TileBytesLeft = left > 0 ? left : 0;
      }
    }
    status = PrimeReader(c);
  }
  if (status == 0) {
    int64_t units = s->mode == kLossless ? static_cast<int64_t>(c->ImageWidth) * c->ImageHeight
                    : s->tiled          ? s->tileMcusX * s->tileMcusY
                                        : s->mcusX * s->mcusY;
    StartScanCursor(c, s, units);
  }
  if (status != 0) {
    FinishDecode(c);
    return status;
  }
  return 0;
}

int32_t DctCodec::ReadRows(uint8_t** rows, int32_t* done, int32_t resume) {
  (void)resume;  // damaged intervals are painted inside the run
  if (!done)
    return VK_ERR_INVALID_PARAMETER;
  DecodeState* s = State(this);
  done[0] = 1, done[1] = 0, done[2] = 0, done[3] = 0;
  if (!s)
    return 0;
  if (s->tiled)
    return ReadTileRow(this, s, rows, done);
  int32_t status = 0;
  int64_t row = s->nextMcuRow;
  if (s->mode == kProgressive) {
    if (s->finished)
      return 0;
    if (!rows)
      return VK_ERR_INVALID_PARAMETER;
    if (!s->passActive) {
      // A scan before the completing one: one band a call, no rows yet.
      status = DecodeScanBand(this, s);
      if (status == 3) {
        done[0] = Region[0], done[1] = Region[1], done[2] = Region[2], done[3] = Region[1];
        return 0;
      }
      if (status >= 0) {
        s->passActive = true;
        s->passRow = 0;
        s->interleaved = status == 2;
        if (s->interleaved)
          BeginProgressiveScan(this, s);
        status = 0;
      }
    }
    if (status == 0) {
      row = s->passRow;
      // The completing scan: this band's units first.
      if (s->interleaved)
        status = DecodeProgressiveUnits(this, s, UnitsForBand(this, s, row));
      if (status == 0)
        status = ConvertBandFromStore(this, s, rows);
    }
    if (status == 0 && ++s->passRow >= s->mcusY) {
      s->passActive = false;
      if (s->interleaved) {
        status = DecodeProgressiveUnits(this, s, s->scan.units);
        const int32_t next = status == 0 ? AfterScan(this, s) : status;
        s->interleaved = false;
        if (next < 0)
          status = next;
        else if (next == 1 && s->passesDelivered < kMaxEarlyPasses)
          s->passesDelivered++;  // more scans follow: this pass was an early one
      }
      s->finished = s->scansDone;
    }
  } else {
    // Bands below the region are not decoded.
    const int64_t lastRow = s->mode == kSequential ? s->rowEnd : s->mcusY;
    const bool ended = s->nextMcuRow >= lastRow;
    if (!ended) {
      if (!rows)
        return VK_ERR_INVALID_PARAMETER;
      if (s->mode == kLossless) {
        status = DecodeBandLossless(this, s, rows);
        s->nextMcuRow++;
      } else {
        // The bands of one planned strip.
        do {
          status = DecodeBandSingle(this, s, rows);
          s->nextMcuRow++;
          if (status == 0)
            NextBand();
        } while (status == 0 && s->nextMcuRow < lastRow && CurY < StripEndY);
        StartStrip();
      }
    }
    if (status == 0 && s->nextMcuRow >= lastRow && ThreadsActive(this))
      status = FinishDecodeThreads(this);
    // A band tracker reports the rows the workers have finished.
    int32_t finished[4];
    const int32_t took = status == 0 ? BandTrackerTakeRows(this, finished) : 2;
    if (took == 1) {
      memcpy(done, finished, sizeof(finished));
      return 0;
    }
    if (ended || (took == 0 && status == 0)) {
      if (!ended) {
        const int32_t at = static_cast<int32_t>(row * McuHeightPx);
        done[0] = 0, done[1] = at, done[2] = static_cast<int32_t>(ImageWidth), done[3] = at;
      }
      return status;
    }
  }
  if (status != 0) {
    FinishDecode(this);
    return status;
  }
  // The band's part inside the region (no rows for a band above it).
  const int64_t top = row * McuHeightPx;
  const int64_t rowsDone = s->mode == kSequential ? (s->nextMcuRow - row) * McuHeightPx : McuHeightPx;
  const int64_t bottom = top + rowsDone < ImageHeight ? top + rowsDone : ImageHeight;
  int64_t from = top > Region[1] ? top : Region[1], to = bottom < Region[3] ? bottom : Region[3];
  if (to < from)
    from = to = top;
  done[0] = Region[0], done[1] = static_cast<int32_t>(from), done[2] = Region[2], done[3] = static_cast<int32_t>(to);
  return 0;
}

int32_t DctCodec::DamagedRowsLeft(int32_t* count) {
  if (!count)
    return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  const DecodeState* s = static_cast<const DecodeState*>(DecodeWork);
  if (!s || s->mode != kSequential || s->scan.ended || s->mcusX < 1)
    return 0;
  const int64_t next = s->nextMcuRow * s->mcusX;
  if (s->scan.skipUntil > next)
    *count = static_cast<int32_t>((s->scan.skipUntil - next + s->mcusX - 1) / s->mcusX);
  return 0;
}

int32_t DctCodec::WaitForRows() { return ThreadsActive(this) ? DrainDecodeThreads(this) : 0; }

bool DecodeLastPass(DctCodec* c) {
  DecodeState* s = State(c);
  return !s || s->mode != kProgressive || s->scansDone;
}

void FinishDecode(DctCodec* c) {
  StopDecodeThreads(c);
  ReleaseDecodeColourConverter(c);
  DecodeState* s = State(c);
  if (!s)
    return;
  V_LocalFree(s->band, __LINE__, __FILE__);
  V_LocalFree(s->lost, __LINE__, __FILE__);
  V_LocalFree(s->lostMap, __LINE__, __FILE__);
  V_LocalFree(s->lines, __LINE__, __FILE__);
  if (s->store)
    V_FreeHugeMemory(s->store);
  s->~DecodeState();
  V_LocalFree(s, __LINE__, __FILE__);
  c->DecodeWork = nullptr;
}

int32_t DecodeAllCoefficients(DctCodec* c, HugeMemoryHandle* store) {
  DecodeState* s = State(c);
  if (!s || !store || s->mode != kProgressive)
    return VK_ERR_NOT_AVAILABLE;
  while (!s->scansDone) {
    const int32_t status = DecodeScans(c, s, false);
    if (status < 0)
      return status;
  }
  if (c->DataEnded && !Tolerant(c))
    return VK_ERR_FILE_READ;
  *store = s->store;
  return 0;
}
