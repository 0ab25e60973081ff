/* The context of one JPEG or CMP coding run: frame, tables, scan state, the
 * byte window over the caller's stream and the bit-level reader and writer.
 * Every operation returns 0 or a negative status. */
#ifndef VK_CMP_DCTCODEC_H
#define VK_CMP_DCTCODEC_H

#include <stddef.h>
#include <stdint.h>

#include "vkkrn_memory.h"

struct DctCodec;

/* (codec, buffer address, position or -1, size in/out, end flag out). */
typedef int32_t (*DctReadCallback)(DctCodec* codec, uint8_t** buffer, int64_t position, uint32_t* size,
                                   int32_t* endFlag);
/* (codec, buffer address in/out, position or -1, size in/out, mode 0 write / 5 truncate). */
typedef int32_t (*DctWriteCallback)(DctCodec* codec, uint8_t** buffer, int64_t position, uint32_t* size,
                                    int32_t mode);
/* (codec, marker code, payload length, payload, resync flag): non-zero stops the reader. */
typedef int32_t (*DctMarkerCallback)(DctCodec* codec, int32_t marker, int32_t length, const uint8_t* payload,
                                     int32_t resync);

enum : int32_t {
  kDctMaxInt = 0x7FFFFFFF,
  kDctWindowMax = 0x100000,  // 1 MB: largest read-ahead window
  kDctSegmentBytes = 65536,
  kDctDcSpecBytes = 33,
  kDctAcSpecBytes = 272,
  kDctQuantSpecBytes = 256,
};

// Flags bits the marker reader sets or tests.
enum : uint32_t {
  kDctFlagProgressive = 0x4,
  kDctFlagWholeTiffImage = 0x8,
  kDctFlagAdobe = 0x10,
  kDctFlagCmpImage = 0x40,
  kDctFlagThumbnail = 0x80,
  kDctFlagExif = 0x100,
  kDctFlagLossless = 0x800,
  kDctFlagG3Fax = 0x2000,
  kDctFlagRgb = 0x8000,
  kDctFlagAviOddFirst = 0x80000,
  kDctFlagAviEvenFirst = 0x100000,
  kDctFlagAvi1 = 0x200000,
  kDctFlagVjif = 0x800000,
  kDctFlagInTiff = 0x4000000,
  kDctFlagLossless16 = 0x8000000,
  kDctFlagMultiScan = 0x10000000,
  kDctFlagNitf = 0x80000000u,
};

/* One node of the optimal-table builder. */
struct HuffNode {
  int32_t Parent;
  int32_t Left;
  int32_t Right;
  int32_t Count;
  int32_t Height;
  int32_t Symbol;
};
static_assert(sizeof(HuffNode) == 24, "statistics nodes are 24 bytes");

/* Working tables of one kind, built once per distinct table the stream states. */
struct TableCache {
  int32_t CachedCount;
  int32_t SpecBytes;
  uint8_t* CachedSpecs[4];
  void* BuiltTables[4][2];  // [0] encoder, [1] decoder
  int32_t ComponentSlot[4];
};

/* Layout of one pixel type: sampling of four component slots, component
 * count and MCU size. */
struct PixelLayout {
  int32_t H[4];
  int32_t V[4];
  int32_t Components;
  int32_t McuWidth;
  int32_t McuHeight;
};

struct DctCodec {
  void* RawBlock;

  // Frame and options.
  uint32_t ImageWidth, ImageHeight;
  int32_t TileWidth, TileHeight;
  int32_t BitsPerPixel;
  int32_t SamplePrecision;
  uint32_t Flags;
  uint8_t Flags2;
  uint8_t Flags3;
  int32_t HSampling[4], VSampling[4];
  int32_t* QuantTable[4];
  uint8_t* DcTableSpec[4];
  uint8_t* AcTableSpec[4];
  int32_t ChannelBits[8];
  int32_t ColourSpace;
  int32_t Quality;
  int32_t OutputPixelCode;
  int32_t ComponentCount;
  int32_t Region[4];
  int32_t ScanCount;
  int32_t Container;
  int32_t TwoFields;
  int32_t PixelType;
  int32_t LabGamut[6];
  int32_t LabIlluminant;

  // Tiles.
  int32_t TileCount;
  uint64_t* TileSizes;
  uint64_t* TileOffsets;
  int32_t TileIndex;
  int64_t TileBytesLeft;
  int32_t TilesLeft;

  // Runs and rows.
  int32_t CodecState;
  int32_t McuWidth, McuHeight;
  int32_t RowBitsPerPixel;
  int32_t ComponentsInFrame;
  int32_t BlocksPerMcu, CoeffsPerMcu, CoeffBytesPerMcuRow;
  int32_t ScanIndex;
  int32_t ConvertLayout;
  int32_t PixelCode;
  int32_t McuWidthPx, McuHeightPx;  // the converter's MCU in pixels
  int32_t BlocksPerComponent[4];
  uint32_t RowFlags;
  uint8_t* ScratchRows[32];
  int32_t* LosslessRows;
  int32_t* LosslessRows2;
  int32_t* CodeListBlock;
  int32_t* CodeList;
  void* CoeffStore;
  void* CorrectionBits;
  void* DecodeWork;
  void* IccProfile;
  int32_t LosslessStartValue;
  int32_t LosslessPredictors[64];

  // Strips and bands.
  int32_t StripWidthRequest, StripHeightRequest;
  int64_t StripByteBudget;
  int32_t TileWidthMcu, TileHeightMcu;
  int32_t PaddedWidth, PaddedHeight;
  int32_t StripMode;
  int32_t StripWidth, StripStepX, StripStepY;
  int32_t BandWidth, BandLimit, McusPerBand;
  int32_t CurX, CurY, EndX, EndY;
  int32_t StripX, StripY, StripEndX, StripEndY;
  int32_t DamagedMcuInRow;
  uint32_t DamagedMcusToFill;

  // Byte window (reading and writing).
  uint64_t IoBase;
  uint8_t* IoBuffer;
  uint8_t* IoCursor;
  uint32_t IoSize;
  uint32_t IoLeft;
  uint32_t ReadAhead;
  int64_t StreamLimit;
  int64_t InputLength;  // length the caller announced (0 unknown)
  uint8_t* ByteWindow;
  uint8_t* ByteCursor;
  uint8_t* ByteEnd;
  int32_t InputState;
  int32_t DataEnded;
  int32_t MarkerSeen;
  int32_t RestartFound;
  uint32_t BitBuffer;
  int32_t EncBitsFree;
  int32_t StuffZeroAfterFF;
  int32_t DecBitCount;
  int32_t DecBitsFree;
  DctReadCallback ReadCallback;
  DctWriteCallback WriteCallback;
  void* CallbackData;

  // Marker reader.
  DctMarkerCallback MarkerCallback;
  int32_t MarkerSearchLimit;
  int32_t SegmentLength;
  uint8_t* SegmentBuffer;
  int32_t ComponentIds[4];
  int32_t QuantSelector[4], DcSelector[4], AcSelector[4];
  int32_t ScanComponents[5];  // count, then frame-component indices
  int32_t ScanSs, ScanSe, ScanAh, ScanAl;
  uint8_t CoefProgress[4][64];
  uint32_t ScanStateBits;  // bit 0: ScanComplete
  int32_t DeliverAfterScan;
  int32_t DensityUnits, XDensity, YDensity;
  int32_t Orientation;
  int32_t FrameHeight;
  uint32_t FieldSize, FieldDataSize;
  int32_t AdobeVersion, AdobeTransform;
  int32_t NitfImageMode, NitfQuality, NitfStreamColor;
  int32_t RestartInterval;
  int32_t RestartsToGo;
  int32_t RestartIntervalFromStream;
  int32_t JfifSeen;
  int32_t LastMarker;
  int32_t DhtSeen, DqtSeen;
  int32_t WangCounter;
  int64_t SegmentPosition;  // stream position of the payload just read
  int32_t AllowMultiScan;  // the caller takes partial sequential scans

  // Tables.
  int32_t QuantStore[4][64];
  uint8_t AcSpecStore[4][kDctAcSpecBytes];
  uint8_t DcSpecStore[4][kDctDcSpecBytes];
  TableCache Tables[3];  // 0 quantisation, 1 DC, 2 AC
  HuffNode* SymbolStats[4];
  int32_t StatsInUse[4];
  HuffNode HuffNodes[512];

  // Fixed areas inside the block.
  PixelLayout Layouts[17];
  alignas(32) uint8_t ScratchArea[4096];
  alignas(32) uint8_t SegmentStore[kDctSegmentBytes];

  // Context.
  int32_t ResetOptions();
  int32_t SetDefaults(int32_t pixelType);
  int32_t Close();
  void SelectFourComponentMode();
  void ResetPredictors();
  void FreeTileTables();
  int32_t AllocTileTables(int32_t count);

  // Reading side of the byte window.
  void StartInput();  // position 0, empty buffer, no tile budget
  int32_t ReadWindow(int64_t position, uint32_t wanted);
  int32_t SeekRead(int64_t position, int64_t sizeHint);
  int32_t SeekReadRelative(int64_t offset);
  int32_t ReloadAt(int64_t position);
  int32_t ReadBytes(void* destination, uint32_t count);
  int32_t LimitInput(int64_t endPosition);
  int64_t IoPosition() const;
  int32_t TakeInput(uint8_t** window, int64_t offset, uint32_t* count, int32_t* state);
  int32_t MoveCursor(int64_t count);
  int32_t ReadWindowBytes(uint8_t* destination, uint32_t count);
  int32_t ReadSegment();
  int32_t SkipSegment(int32_t marker, int32_t tolerant);
  int32_t Resynchronise();
  int32_t SkipBits(int32_t count);
  int32_t LoadNextWindow();  // TakeInput state 0 into ByteWindow..ByteEnd
  int32_t CopyWindowBytes(uint8_t* destination, uint32_t count, uint32_t* copied);
  int32_t NextWindowByte(uint8_t* value);  // 1 a byte, 0 end of data, or a status
  int64_t InputPosition() const;  // stream position of the byte at ByteCursor
  int32_t SeekInput(int64_t position);
  int32_t RefillBits();

  // Writing side.
  int32_t FlushWrite();
  int32_t SeekWrite(int64_t position);
  int32_t SeekWriteRelative(int64_t offset);
  int32_t WriteBytes(const void* source, uint32_t count);
  int32_t WriteCounted(const void* source, uint32_t count);
  int32_t WriteAt(int64_t position, const void* source, uint32_t count);
  int32_t TruncateOutput();
  int32_t IoControl(uint8_t** window, int64_t offset, uint32_t* count, int32_t mode);
  int32_t ResetBitWriter();
  int32_t EnsureOutputSpace(uint32_t bytes);
  void PutBits(uint32_t code, int32_t length);
  void FlushBitsToBytes();
  int32_t FinishBits();
  void WriteMarker(int32_t marker);

  // The sequential decode run (DecodeRun.cpp). PrepareDecode takes the
  // pixel code from OutputPixelCode. ReadRows decodes the next band into
  // rows (one pointer per image row) and gives its rectangle in done (left,
  // top, right, bottom; left 1 and right 0 once the image is finished).
  int32_t PrepareDecode();
  int32_t ReadRows(uint8_t** rows, int32_t* done, int32_t resume);

  // Strips and bands.
  int32_t PlanStrips();
  int32_t NextBand();
  void StartStrip();
  void FillDamaged(uint8_t** rows, int64_t byteOffset, int32_t mcuCount, int32_t rowCount) const;

  // Tables.
  int32_t BuildTables(int32_t direction, int32_t kind);
  int32_t RebuildScanTables();
  int32_t ResetSymbolStats(const int32_t* scanComponents, int32_t count, int32_t ss, int32_t se);
  int32_t BuildOptimalTable(const HuffNode* stats, uint8_t* outputTable);
  /* The optimal tables of one scan after its statistics pass: the scan's
   * frame components, Ss, Se and Ah. */
  int32_t BuildOptimalScanTables(const int32_t* components, int32_t count, int32_t ss, int32_t se, int32_t ah);

  // Entropy decoding of one sequential block of a 12-bit frame, the
  // coefficients in zig-zag order, read a byte at a time.
  int32_t DecodeBlock12(int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                        const uint32_t* acTable);
  /* The same for an 8-bit frame with the coefficients in natural order, for
   * the band decoders: a 64-bit reader and a run-and-value table of the AC
   * table's first level (BuildAcRunValues), a code and its magnitude within
   * its 10 bits in one look-up. */
  int32_t DecodeBlockNatural(int16_t* block, int32_t* predictor, const uint32_t* dcTable, const uint32_t* acTable,
                             const uint32_t* runValues);
  // Progressive scans (Ss, Se, Ah, Al of the current scan; EobRun) and the
  // difference of a lossless sample (0 to 16 bits, 16 being 32768).
  int32_t DecodeFirstScanBlock(int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                               const uint32_t* acTable);
  int32_t DecodeRefineScanBlock(int16_t* block, const uint32_t* acTable);
  int32_t DecodeLosslessDifference(int32_t* difference, const uint32_t* table);
  // Lossless lines predicted from the left without point transform: samples
  // [from, end) of each component's line (lines[ci][x - 1] predicts x),
  // kept to mask. They stop before a sample that needs more than the plain
  // path (a marker, the window's end, a code no table entry begins, size 16)
  // and set *reached to it; 0 or the byte-stream layer's error.
  int32_t DecodeLosslessLine8(int32_t* const* lines, const uint32_t* const* tables, int64_t from, int64_t end,
                              uint32_t mask, int64_t* reached);
  int32_t DecodeLosslessLine16(int32_t* const* lines, const uint32_t* const* tables, int64_t from, int64_t end,
                               uint32_t mask, int64_t* reached);
  int32_t DecodeLosslessLineBgr(int32_t* const* lines, const uint32_t* const* tables, int64_t from, int64_t end,
                                uint32_t mask, int64_t* reached);

  // Progressive and multi-scan state, damaged data, worker threads.
  int32_t EobRun;
  int32_t ScansDecoded;
  // Arithmetic-coded frames (SOF9, SOF10) and the DAC conditioning of
  // their tables.
  int32_t Arithmetic;
  uint8_t ArithDcL[4], ArithDcU[4], ArithAcK[4];
  int32_t FirstDamageStatus;  // the first damage a tolerant decode met (0 none)
  void* ThreadPool;           // worker threads of a sequential decode
  int32_t WorkerError;

  uint8_t* McuRowBuffers[32];  // one converted MCU row, McuHeightPx rows

  // Rows of a threaded decode are complete once this returns.
  int32_t WaitForRows();
  // The MCU rows that the damaged run of a tolerant decode still covers.
  int32_t DamagedRowsLeft(int32_t* count);
  /* The rectangle (x0, y0, x1, y1; right and bottom exclusive) of the
   * source rows into the destination rows, row y0 first, in PixelCode. */
  void CopyBandRect(uint8_t** destination, uint8_t* const* source, const int32_t* rect) const;
  /* The caller's rows of a partial MCU (pixels wide, rows high) into
   * McuRowBuffers, the rest filled by repeating the last pixel and row. */
  void PadMcuRows(uint8_t* const* source, int32_t pixels, int32_t rows);

  // Coefficient runs (lossless transforms, CMYK planes): the run decodes
  // into the coefficient store only, so no colour converter is needed.
  int32_t CoefficientsOnly;

  // Colour-converter library on decode: the four-component or CIELab
  // handle, and the embedded ICC profile with its transform.
  DctMarkerCallback IccChunkCallback;  // called for every APP2 segment
  uint32_t IccProfileSize, IccProfileCapacity;
  int64_t IccProfileLimit;  // the profile cannot outgrow the stream
  void* IccTransform;
  int32_t IccOpenStatus;  // what opening the transform answered (0 none)
  void* ConverterHandle;
};

DctCodec* DctCodecCreate();
void DctCodecDelete(DctCodec* codec);

int32_t McuSizeFromSampling(const DctCodec* codec, int32_t* width, int32_t* height);
int32_t RowBitsForColourSpace(int32_t colourSpace, const int32_t* channelBits, int32_t pixelCode, int32_t* bits);

void PutStuffedWord(uint8_t** cursor, uint32_t word);
int32_t BitCategory(uint32_t value);
int32_t MoveFileBytes(VKRHANDLE file, int64_t start, int64_t length, int64_t distance);

/* Layout record of each pixel type. */
extern const PixelLayout kDctPixelLayouts[17];

/* The run-and-value table of an AC decode table's first level (1024
 * entries): end of block (run 64) or a run and the extended value of a code
 * whose magnitude bits lie within the look-up bits, with the bits of both;
 * 0 where the two-step decode must run. */
void BuildAcRunValues(const uint32_t* acTable, uint32_t* runValues);

#endif
