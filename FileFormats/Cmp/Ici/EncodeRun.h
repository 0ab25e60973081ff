/* The baseline sequential encode run: rows fetched band by band, colour
 * conversion and subsampling, forward DCT with quantisation, Huffman coding
 * with the standard's tables or optimised ones, restart intervals. */
#ifndef VK_CMP_ENCODERUN_H
#define VK_CMP_ENCODERUN_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

/* Fetches image row `index` (top first) as `components` 8-bit samples per
 * pixel (grey, or R, G, B); lossless frames of 12 or 16 bits take 16-bit
 * samples (uint16_t) instead. Returns 1 or a status. */
typedef int32_t (*EncodeRowSource)(void* context, int32_t index, uint8_t* row);

struct EncodeRequest {
  int32_t Width = 0, Height = 0;
  int32_t PixelType = 0;   // 0 grey, 1 4:2:2, 2 4:4:4, 3 4:2:0, 6 RGB (no transform);
                           // lossless: 9 grey 8, 10 grey 12, 11 grey 16 bits, 12 colour
  bool RgbIds = false;     // lossless colour: component ids R, G, B
  int32_t Precision = 8;   // 12: grey 12-bit DCT from 16-bit samples, always with the image's own tables
  int32_t Quality = 25;    // quality factor 1..255: tables scale by Quality / 50
  int32_t RestartInterval = 0;  // MCUs; -1 one MCU row (lossless: whole rows only)
  bool Optimise = false;   // tables from the image's own statistics
  int32_t Passes = 0;      // 2..10: progressive, DC then Passes - 1 spectral bands per component
  bool Jfif = true;
  // Three components coded as they come (CIELab L, a, b bytes), with the
  // G3FAX segments; sampled as PixelType says.
  bool G3Fax = false;
  // Zig-zag tables (luminance, chrominance) used in place of the scaled
  // standard ones, for streams that state none (CMP frames): not capped.
  const int32_t (*Quant)[64] = nullptr;
  int32_t DensityUnits = 1, XDensity = 72, YDensity = 72;
  const char* Comment = nullptr;
  uint32_t CommentLength = 0;
  // An abbreviated image stream (JPEG in TIFF): no DQT and no DHT, the
  // tables being those of EncodeJpegTables for the same request; sequential
  // streams with the standard's Huffman tables only (-13 otherwise).
  bool OmitTables = false;
  EncodeRowSource Source = nullptr;
  void* Context = nullptr;
};

/* The quantisation table of `quality` for an 8-bit stream in zig-zag order:
 * the standard's table scaled by quality / 50, between 1 and 255 so the
 * divisors are the steps the DQT declares. */
int32_t EncoderQuantTable(int32_t chroma, int32_t quality, int32_t* zigZag);
/* An optimal DHT-form table (16 counts then symbols, at most 16-bit codes)
 * from symbol frequencies (257 entries; the last is reserved). */
void BuildHuffmanFromCounts(const int64_t* counts, uint8_t* table);

/* The spectral bands (Ss, Se pairs, `bands` of them) that split 1..63 for
 * a progressive save: narrow low bands first, the wide high band last. */
void ProgressiveBands(int32_t bands, int32_t* ss, int32_t* se);

/* Encodes the whole stream into out; 0 or a negative status. */
int32_t EncodeBaselineJpeg(const EncodeRequest& request, std::vector<uint8_t>& out);
/* The tables-only stream of a request (SOI, DQT, DHT of the
 * standard's Huffman tables, EOI) that its abbreviated image streams
 * (OmitTables) decode with; 0 or a negative status. */
int32_t EncodeJpegTables(const EncodeRequest& request, std::vector<uint8_t>& out);

/* Lossless (SOF3) stream of pixel types 9 to 12: predictor 1 (the left
 * sample; a row's first sample from the one above, 2^(P-1) on the first row
 * of the image and of each restart interval), no point transform, one DC
 * table for every component: the Annex K luminance table extended to
 * categories 16 (kLosslessDcTable) or, with Optimise, the image's own.
 * Samples above 2^P - 1 are taken as 2^P - 1. 0 or a negative status. */
int32_t EncodeLosslessJpeg(const EncodeRequest& request, std::vector<uint8_t>& out);
extern const uint8_t kLosslessDcTable[16 + 17];

/* Quantised coefficients of a whole frame (zig-zag blocks, MCU after MCU,
 * each MCU's blocks component after component in raster order; one block
 * an MCU for one component). */
struct CoefficientFrame {
  int32_t Width = 0, Height = 0, Components = 0;
  int32_t H[4] = {}, V[4] = {}, ComponentIds[4] = {}, QuantIndex[4] = {};
  int32_t Quant[4][64] = {};  // zig-zag, by table number
  int32_t QuantCount = 0;
  int32_t McusX = 0, McusY = 0, BlocksPerMcu = 0;
  const int16_t* Blocks = nullptr;
  // Or the blocks of each MCU on demand: (context, MCU index, BlocksPerMcu
  // blocks out); 0 or a status.
  int32_t (*Source)(void* context, int64_t mcu, int16_t* blocks) = nullptr;
  void* Context = nullptr;
  int32_t DensityUnits = 1, XDensity = 72, YDensity = 72;
  size_t SizeHint = 0;  // bytes the stream is expected to take
  const uint8_t* Segments = nullptr;  // whole marker segments written after APP0 or APP14
  size_t SegmentBytes = 0;
  int32_t AdobeTransform = -1;  // 0 or above: APP14 Adobe of that transform in place of JFIF
  bool Optimise = false;  // tables of the coefficients' own statistics, else the standard's
};
/* One sequential scan with the standard's tables (or, with Optimise, the
 * coefficients' own statistics);
 * values no baseline code states (DC differences above category 11, AC
 * values above 1023) are refused (-9). 0 or a negative status. */
int32_t EncodeCoefficientJpeg(const CoefficientFrame& frame, std::vector<uint8_t>& out);

#endif
