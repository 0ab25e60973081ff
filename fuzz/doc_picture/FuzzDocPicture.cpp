// A DOC picture character from outside: a flag byte (bit 0: a form field;
// bit 1: a formula object's preview), the picture location (16 bits), then
// the Data stream. The header is read (BLIP search and shape properties
// included; a formula's baseline from its metafile), then the character is drawn
// at 36 dpi on a small page through the host's picture decoder, with its
// form-field drawers; nothing may stay allocated.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../FontWarmUp.h"
#include "DocPageContext.h"
#include "DocPictures.h"
#include "Read.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "TempFileStream.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  const uint8_t flags = data[0];
  const int32_t location = data[1] | data[2] << 8;
  data += 3;
  size -= 3;
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    TempFileStream stream(data, size);
    constexpr int kSide = 300;  // a page at 36 dpi is about this wide
    std::vector<uint8_t> pixels(static_cast<size_t>((kSide * 3 + 3) / 4 * 4) * kSide, 255);
    BITMAPHANDLE page{};
    page.uStructSize = VK_BITMAPHANDLE_SIZE;
    page.Width = page.Height = kSide;
    page.BitsPerPixel = 24;
    page.BytesPerLine = (kSide * 3 + 3) / 4 * 4;
    page.Data = pixels.data();
    page.DataSize = static_cast<int64_t>(pixels.size());
    page.ViewPerspective = VK_VIEW_TOPLEFT;
    page.Order = VK_ORDER_BGR;
    page.Flags = VK_BMF_ALLOCATED;
    page.XResolution = page.YResolution = 36;
    vkdrw::Engine* engine = nullptr;
    V_Drw_FromBitmap(1, &engine, &page);
    DocLayout layout;
    layout.dataHandle = stream.handle();
    layout.engine = engine;
    DocReader reader;
    reader.layout = &layout;
    reader.units.pixelDivisor = 1440.0 / 36;
    reader.units.dpi = 36;
    DocRunRecord run{};
    run.pictureLocation = location;
    run.data = flags & 1;
    run.size = 24;
    run.fontDesc.height = 12;
    run.fontDesc.logHeight = -12;
    run.fontDesc.weight = 400;
    std::strcpy(run.fontDesc.faceName, "DejaVu Sans");
    DocCharRecord chars[2]{};
    DocCharExtra extra{};
    chars[0].extra = &extra;
    DocParaRecord para{};
    DocPictures_ReadPictureHeader(&reader, &chars[0], &run);
    if ((flags & 2) && extra.picture) DocPictures_SetFormulaBaseline(&reader, &chars[0], &run);
    DocPictures_MetafileBaseline(data, size);
    DocPageContext context{};
    context.layout = &layout;
    context.engine = engine;
    context.outputResolution = 36;
    context.twipsPerPixel = 40;
    context.lineWidth = kSide;
    context.penY = 10;
    context.ascent = 8;
    context.lineHeight = 12;
    layout.loadFromMemory = V_LoadBitmapMemoryA;
    DocStory story{};
    story.chars = chars;
    story.charCount = 1;
    story.paras = &para;
    story.paraCount = 1;
    story.runs = &run;
    story.runCount = 1;
    if (chars[0].kind == kDocCharCheckBox)
      DocPictures_DrawFormCheckBox(&context, nullptr, &story, 0, 1);
    else if (chars[0].kind == kDocCharDropDown)
      DocPictures_DrawDropDown(&context, nullptr, &story, 0, 1);
    else
      DocPictures_DrawInlinePicture(&context, nullptr, stream.handle(), &chars[0], &run, &para, 1);
    DocPictures_Free(extra.picture);
    layout.dataHandle = VK_INVALID_RHANDLE;
    if (engine) V_Drw_Destroy(engine);
  }
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
