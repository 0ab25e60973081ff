// JPEG headers, table building, the first MCU rows of the first scan and
// their inverse transform,
// read over a memory callback whose windows are exact-size blocks, so that
// a read past a window, the segment buffer, a block or a table is caught.
// Nothing may stay allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Ici/DctCodec.h"
#include "Ici/InverseDct.h"
#include "Jfif/Jfifread.h"
#include "SequentialScan.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocks = V_GetMemoryBlockCount();
  // Small inputs are also read in small windows.
  for (uint32_t window : {0u, 7u}) {
    if (window && size > 4096)
      break;
    DctCodec* codec = DctCodecCreate();
    if (!codec)
      std::abort();
    codec->SetDefaults(0);
    MemoryInput input;
    input.data = data;
    input.size = static_cast<int64_t>(size);
    input.window = window;
    input.copy = true;
    AttachMemory(codec, &input);
    int32_t status = JpegReadHeaders(codec, 1);
    if (status > 0)
      std::abort();
    if (status == 0) {
      std::vector<ComponentBlocks> out;
      status = DecodeSequentialScan(codec, BlockDecoder::Natural, &out, 2);
      if (status > 0)
        std::abort();
      // The inverse transform of what was decoded, with the stream's own tables.
      if (status == 0 && codec->BuildTables(2, 0) == 0) {
        for (size_t ci = 0; ci < out.size(); ci++) {
          const int32_t* table = static_cast<const int32_t*>(
              codec->Tables[0].BuiltTables[codec->Tables[0].ComponentSlot[ci]][1]);
          int32_t samples[64];
          for (size_t b = 0; b < out[ci].Count() && b < 4096; b++) {
            if (codec->BitsPerPixel == 12) {
              InverseDct12(out[ci].coefficients.get() + 64 * b, samples, table);
              InverseDctExact12(out[ci].coefficients.get() + 64 * b, samples, table);
            } else {
              InverseDct8(out[ci].coefficients.get() + 64 * b, samples, table);
              InverseDctExact8(out[ci].coefficients.get() + 64 * b, samples, table);
            }
          }
        }
      }
    }
    codec->Close();
    // The same bytes as a table stream and as the markers after a CMP header.
    codec->SetDefaults(0);
    AttachMemory(codec, &input);
    input.next = 0;
    int32_t seen = 0;
    if (JpegReadTables(codec, 0, static_cast<int64_t>(size), &seen) > 0)
      std::abort();
    codec->Close();
    codec->SetDefaults(0);
    AttachMemory(codec, &input);
    input.next = 0;
    if (JpegReadEmbeddedMarkers(codec) > 0)
      std::abort();
    codec->Close();
    DctCodecDelete(codec);
  }
  if (V_GetMemoryBlockCount() != blocks)
    std::abort();
  return 0;
}
