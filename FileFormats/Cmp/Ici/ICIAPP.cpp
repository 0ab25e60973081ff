// Codec context: creation, option defaults per pixel type, sampling checks
// and release.
#include <string.h>

#include "Ici/DctCodec.h"
#include "Swcu/CUCMYK.h"
#include "Ici/DecodeRun.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

// Rows are indexed by pixel type. SetDefaults copies the two factor groups into HSampling and
// VSampling. Rows with zero factors fail the 1 to 4 check in McuSizeFromSampling until other
// factors are set, unless the lossless flag bypasses it.
const PixelLayout kDctPixelLayouts[17] = {
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},     {{2, 1, 1, 0}, {1, 1, 1, 0}, 3, 16, 8},
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 8, 8},     {{2, 1, 1, 0}, {2, 1, 1, 0}, 3, 16, 16},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 32, 8},    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 8, 16},
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 8, 8},     {{1, 1, 1, 1}, {1, 1, 1, 1}, 4, 8, 8},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},     {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},     {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 1, 1},     {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},     {{2, 1, 1, 2}, {2, 1, 1, 2}, 4, 16, 16},
    {{2, 1, 1, 2}, {1, 1, 1, 1}, 4, 16, 8},
};

DctCodec* DctCodecCreate() {
  void* raw = V_LocalAllocInit(1, sizeof(DctCodec) + 31, __LINE__, __FILE__);
  if (!raw)
    return nullptr;
  // Rounds up to a multiple of 32: an address ending in 0x10 becomes one ending in 0x20. The 31
  // extra bytes requested above keep the whole object inside the block after the shift.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 31) & ~static_cast<uintptr_t>(31);
  DctCodec* codec = reinterpret_cast<DctCodec*>(aligned);
  // The unrounded address has to be kept, because DctCodecDelete must free that one and not the
  // codec pointer.
  codec->RawBlock = raw;
  codec->MarkerSearchLimit = 4000;
  codec->ReadAhead = kDctWindowMax;
  // Points into the codec itself, as ScratchRows does later, so a bytewise copy of the codec would
  // still refer to the first one.
  codec->SegmentBuffer = codec->SegmentStore;
  codec->Orientation = 1;
  codec->Tables[0].SpecBytes = kDctQuantSpecBytes;
  codec->Tables[1].SpecBytes = kDctDcSpecBytes;
  codec->Tables[2].SpecBytes = kDctAcSpecBytes;
  return codec;
}

// Frees only the codec's own block. Tables and buffers it owns are released by Close, which has to
// run first.
void DctCodecDelete(DctCodec* codec) {
  if (codec)
    V_LocalFree(codec->RawBlock, __LINE__, __FILE__);
}

int32_t DctCodec::ResetOptions() {
  ImageWidth = ImageHeight = 0;
  TileWidth = TileHeight = kDctMaxInt;
  BitsPerPixel = 8;
  Flags = 0;
  // Keeps the top three bits, clears the low four and sets 0x10, so 0xC7 becomes 0xD0. The
  // four-component mode bits therefore survive a reset.
  Flags2 = static_cast<uint8_t>((Flags2 & 0xE0) | 0x10);
  memset(ChannelBits, 0, sizeof ChannelBits);
  ChannelBits[0] = 8;
  Quality = 25;
  static const int32_t kGamut[6] = {0, 100, 128, 170, 96, 200};
  memcpy(LabGamut, kGamut, sizeof kGamut);
  ComponentCount = 1;
  ScanCount = 1;
  Region[0] = Region[1] = 0;
  Region[2] = Region[3] = kDctMaxInt;
  ReadCallback = nullptr;
  WriteCallback = nullptr;
  CallbackData = nullptr;
  Orientation = 1;
  return 0;
}

// The reset comes first because it sets ComponentCount to 1 and clears the callbacks; callers must
// install callbacks after this call.
int32_t DctCodec::SetDefaults(int32_t pixelType) {
  ResetOptions();
  memcpy(Layouts, kDctPixelLayouts, sizeof Layouts);
  PixelType = pixelType;
  switch (pixelType) {
  case 0:
  case 9:
    ColourSpace = 0, ComponentCount = 1;
    break;
  case 2:
  case 3:
  case 4:
  case 5:
    ColourSpace = 2, ComponentCount = 3;
    break;
  case 6:
  case 12:
    ColourSpace = 8, ComponentCount = 3;
    break;
  case 7:
  case 15:
  case 16:
    ColourSpace = 5, ComponentCount = 4;
    break;
  case 10:
    ColourSpace = 6, ComponentCount = 1;
    break;
  case 11:
    ColourSpace = 7, ComponentCount = 1;
    break;
  default:
    // Type 1 and every type not listed end up here, which keeps PixelType a valid row index for
    // the loop below.
    PixelType = 1, ColourSpace = 2, ComponentCount = 3;
    break;
  }
  for (int i = 0; i < 4; i++) {
    HSampling[i] = Layouts[PixelType].H[i];
    VSampling[i] = Layouts[PixelType].V[i];
  }
  for (int i = 0; i < 32; i++)
    ScratchRows[i] = ScratchArea + i * 128;
  ScanIndex = 0;
  return 0;
}

int32_t McuSizeFromSampling(const DctCodec* codec, int32_t* width, int32_t* height) {
  if (codec->PixelType < 0 || codec->PixelType > 16)
    return VK_ERR_CODEC_38;
  int32_t count = codec->Layouts[codec->PixelType].Components;
  // Tested before the sampling factors, which are not looked at here: the unit is one pixel, or 0
  // by 0 without components.
  if (count == 0 || (codec->Flags & kDctFlagLossless)) {
    *width = count ? 1 : 0;
    *height = count ? 1 : 0;
    return 0;
  }
  int32_t maxH = 0, maxV = 0, maxBlocks = 0, sum = 0;
  for (int i = 0; i < count && i < 4; i++) {
    int32_t h = codec->HSampling[i], v = codec->VSampling[i];
    if (h < 1 || h > 4 || v < 1 || v > 4)
      return VK_ERR_CODEC_48;
    sum += h * v;
    if (h > maxH)
      maxH = h;
    if (v > maxV)
      maxV = v;
    if (h * v > maxBlocks)
      maxBlocks = h * v;
  }
  // One component must hold both maxima. Factors 2x1, 1x1, 1x1 pass and give 16 by 8; 2x1 with 1x2
  // fails, as 2 blocks differ from 2 * 2.
  if (sum > 64 || maxBlocks != maxH * maxV)
    return VK_ERR_CODEC_48;
  *width = 8 * maxH;
  *height = 8 * maxV;
  return 0;
}

// A recognised pixel code decides alone, before the colour space is checked: code 3 gives 24 bits.
// Otherwise all eight channel entries are summed, so unused ones must be zero. On an error bits is
// not written.
int32_t RowBitsForColourSpace(int32_t colourSpace, const int32_t* channelBits, int32_t pixelCode, int32_t* bits) {
  if (pixelCode == 10)
    return *bits = 4, 0;
  if (pixelCode == 11)
    return *bits = 12, 0;
  if (pixelCode >= 1 && pixelCode <= 4)
    return *bits = 8 * pixelCode, 0;
  if (colourSpace < 0 || colourSpace > 11)
    return VK_ERR_CODEC_40;
  int32_t sum = 0;
  for (int i = 0; i < 8; i++)
    sum += channelBits[i];
  if (sum == 0)
    return VK_ERR_CODEC_41;
  *bits = sum;
  return 0;
}

void DctCodec::SelectFourComponentMode() {
  // Cleared before the component test so that an earlier mode does not outlive a change to another
  // component count.
  Flags2 &= static_cast<uint8_t>(~0xC0);
  if (ComponentCount != 4)
    return;
  if (Flags & kDctFlagAdobe)
    Flags2 |= AdobeTransform != 0 ? 0x80 : 0x40;
  else if ((Flags & kDctFlagInTiff) && PixelType == 7)
    Flags2 |= 0x40;
}

void DctCodec::ResetPredictors() {
  int32_t start = 0;
  // Half the sample range: 128 for 8-bit samples, 32768 for 16-bit ones. Other cases start at 0.
  if ((Flags & kDctFlagLossless) && SamplePrecision >= 1 && SamplePrecision <= 16)
    start = 1 << (SamplePrecision - 1);
  for (int i = 0; i < 64; i++)
    LosslessPredictors[i] = start;
  LosslessStartValue = start;
}

void DctCodec::FreeTileTables() {
  V_LocalFree(TileSizes, __LINE__, __FILE__);
  V_LocalFree(TileOffsets, __LINE__, __FILE__);
  // Cleared so that a later AllocTileTables or Close does not free the same blocks again.
  TileSizes = TileOffsets = nullptr;
  TileCount = 0;
}

// The old tables are gone even when this fails; a count of zero or less is reported as lack of
// memory.
int32_t DctCodec::AllocTileTables(int32_t count) {
  FreeTileTables();
  if (count <= 0)
    return VK_ERR_NO_MEMORY;
  TileSizes = static_cast<uint64_t*>(V_LocalAllocInit(count, sizeof(uint64_t), __LINE__, __FILE__));
  TileOffsets = static_cast<uint64_t*>(V_LocalAllocInit(count, sizeof(uint64_t), __LINE__, __FILE__));
  // One of the two allocations may have succeeded, so both go through the release, which also
  // leaves TileCount at 0.
  if (!TileSizes || !TileOffsets) {
    FreeTileTables();
    return VK_ERR_NO_MEMORY;
  }
  TileIndex = 0;
  TileCount = count;
  return 0;
}

// Releases what the codec holds but not the codec. Pointers are cleared after their blocks are
// freed, so the codec keeps no stale ones.
int32_t DctCodec::Close() {
  ReleaseBuiltTables(this);
  V_LocalFree(CoeffStore, __LINE__, __FILE__);
  CoeffStore = nullptr;
  V_LocalFree(CorrectionBits, __LINE__, __FILE__);
  CorrectionBits = nullptr;
  FreeTileTables();
  CodecState = 0;
  V_LocalFree(LosslessRows, __LINE__, __FILE__);
  V_LocalFree(LosslessRows2, __LINE__, __FILE__);
  V_LocalFree(CodeListBlock, __LINE__, __FILE__);
  // CodeList has no free of its own and is only cleared along with the blocks.
  LosslessRows = LosslessRows2 = CodeListBlock = CodeList = nullptr;
  for (int i = 0; i < 4; i++) {
    V_LocalFree(SymbolStats[i], __LINE__, __FILE__);
    SymbolStats[i] = nullptr;
  }
  V_LocalFree(IccProfile, __LINE__, __FILE__);
  IccProfile = nullptr;
  IccProfileSize = IccProfileCapacity = 0;
  ReleaseIccTransform(this);
  FinishDecode(this);
  return 0;
}
