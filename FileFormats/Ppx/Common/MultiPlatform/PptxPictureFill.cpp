// Picture fills: the blip decoded through the host with a size cap, its
// effects, and tiles drawn with bounded counts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ApiUtils.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "OfficeDrawingML.h"
#include "PendingPptxPictures.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

using pptx_fill_detail::ClampByte;
using pptx_fill_detail::Text;

namespace {

// Assembles the value byte by byte, so the result does not depend on the machine's byte order or
// on alignment. PNG stores its sizes this way round.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Width and height from the picture's header, where its format tells them
// cheaply; false when the format is not one of these.
bool HeaderSize(const uint8_t* b, uint64_t n, uint64_t* w, uint64_t* h) {
  // In a PNG the header chunk comes first, which puts width and height at bytes 16 and 20. All 24
  // bytes must exist before they are read.
  if (n >= 24 && std::memcmp(b, "\x89PNG", 4) == 0) {
    *w = Be32(b + 16), *h = Be32(b + 20);
    return true;
  }
  if (n >= 10 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) {
    *w = b[6] | b[7] << 8, *h = b[8] | b[9] << 8;
    return true;
  }
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    // A BMP may store a negative height for rows kept top-down. The lines below widen to 64 bits
    // before negating, as the smallest 32-bit value has no positive counterpart.
    const int32_t sw = static_cast<int32_t>(Le32(b + 18)), sh = static_cast<int32_t>(Le32(b + 22));
    *w = static_cast<uint64_t>(sw < 0 ? -static_cast<int64_t>(sw) : sw);
    *h = static_cast<uint64_t>(sh < 0 ? -static_cast<int64_t>(sh) : sh);
    return true;
  }
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // Walks the JPEG segments up to the frame header. The bound keeps the furthest read, at i + 8,
    // inside the buffer.
    for (uint64_t i = 2; i + 9 < n;) {
      if (b[i] != 0xFF) return false;
      const uint8_t marker = b[i + 1];
      // These markers stand alone without a length field, so only their two bytes are skipped.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        i += 2;
        continue;
      }
      const uint64_t length = uint64_t(b[i + 2]) << 8 | b[i + 3];
      // C0 to CF are frame headers except C4, C8 and CC, which have other uses. Height comes
      // before width in them.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        *h = uint64_t(b[i + 5]) << 8 | b[i + 6];
        *w = uint64_t(b[i + 7]) << 8 | b[i + 8];
        return true;
      }
      if (length < 2) return false;
      // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
      // followed by one at 20.
      i += 2 + length;
    }
  }
  return false;
}

// Draws the tiles column by column and mirrors the one bitmap in place between draws, rows by bit
// 2 of flip and columns by bit 1. Two counters of parity record its state, so the caller gets the
// tile back as it was, even after a failed draw.
int DrawTileGrid(vkdrw::Engine* engine, BITMAPHANDLE* tile, double x0, double y0, int32_t w, int32_t h,
                 int64_t columns, int64_t rows, int32_t flip) {
  int status = VK_SUCCESS;
  bool mirrored = false;
  for (int64_t i = 0; i < columns && status == VK_SUCCESS; ++i) {
    bool flipped = false;
    for (int64_t j = 0; j < rows; ++j) {
      status = DrawObjs_DrawBitmapRect(engine, tile, x0 + i * w, y0 + j * h, w, h, 0, 0, tile->Width, tile->Height);
      if (status != VK_SUCCESS) break;
      if (flip & 2) {
        V_FlipBitmap(tile);
        flipped = !flipped;
      }
    }
    // An odd number of flips leaves the tile upside down, as after 3 rows. Undoing it here starts
    // every column the same way up.
    if (flipped) V_FlipBitmap(tile);
    if (flip & 1) {
      OfficeDrawingML_MirrorBitmap(tile);
      mirrored = !mirrored;
    }
  }
  if (mirrored) OfficeDrawingML_MirrorBitmap(tile);
  return status;
}

}  // namespace

// Decodes the picture a blip embeds. VK_SUCCESS hands the bitmap to the caller, who must free it;
// 2 means no picture could be obtained, for example because the id is unknown or the part can't be
// read. An oversized picture gives VK_ERR_INVALID_PARAMETER.
int PptxView_DecodeBlip(PptxView* view, pugi::xml_node blip, BITMAPHANDLE* out) {
  if (!view || !out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  const pugi::xml_attribute embed = Xml_AttributeNoCase(blip, "r:embed");
  if (!embed || !view->presentation) return 2;
  const PptxRelationship* rel = static_cast<const PptxRelationship*>(NamedArray_Find(
      const_cast<PptxRelationship*>(PptxView_PartRelationships(view)), PptxView_PartRelationshipCount(view),
      embed.value()));
  if (!rel || !rel->path) return 2;
  const LoadFromMemoryFunction load = view->loadRecord ? view->loadRecord->LoadFromMemory : nullptr;
  if (!load) return 2;
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  if (PpxUnZip_ReadEntry(&view->package, rel->path, &bytes, &size, view->presentation) <= 0) return 2;
  uint64_t w = 0, h = 0;
  int status;
  // A small file can declare huge dimensions, so the header is checked before memory is spent on
  // pixels. Both sides fit in 32 bits, so the 64-bit product can't overflow.
  if (HeaderSize(bytes, size, &w, &h) && w * h > kPptxMaxPicturePixels) {
    status = VK_ERR_INVALID_PARAMETER;  // refused before decoding
  } else {
    status = load(bytes, out, sizeof *out, 0, 1, size, nullptr, nullptr);
    // Checked again on the decoded size, because HeaderSize does not know every format the loader
    // may accept.
    if (status == VK_SUCCESS && static_cast<uint64_t>(out->Width) * static_cast<uint64_t>(out->Height) >
                                    kPptxMaxPicturePixels) {
      V_FreeBitmap(out);
      status = VK_ERR_INVALID_PARAMETER;
    }
  }
  V_LocalFree(bytes, VK_SRC);
  // On failure the handle is empty again, so callers that test its allocated flag do not touch or
  // free it.
  if (status != VK_SUCCESS) std::memset(out, 0, sizeof *out);
  return status;
}

// Recolours the fill's own bitmap first and sets its alpha afterwards. A fill without a decoded
// picture is left alone.
int PptxView_ApplyBlipFillEffects(PptxView* view, pugi::xml_node blip, PptxFill* fill) {
  if (!fill || !(fill->picture.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  const pugi::xml_node duotone = blip.child("a:duotone");
  if (duotone) {
    uint32_t colors[2] = {0, 0};
    int32_t count = 0;
    for (pugi::xml_node c = duotone.first_child(); c; c = c.next_sibling()) {
      if (!OfficeDrawingML_IsColorNode(c)) continue;
      // Nodes that are not colours were skipped, so the first colour goes to slot 0 and the last
      // one found stays in slot 1.
      colors[count ? 1 : 0] = PptxView_ColorOfElement(view, c);
      ++count;
    }
    if (count >= 2 && PptxView_RecolorBitmap) {
      status = PptxView_RecolorBitmap(&fill->picture, colors[0], colors[1]);
      if (status != VK_SUCCESS) return status;
    }
  }
  const pugi::xml_node alpha = blip.child("a:alphaModFix");
  if (alpha) {
    const double amt = Pptx_ParseNumber(alpha.attribute("amt").value());
    // The alpha values set next need a 32-bit bitmap.
    if (fill->picture.BitsPerPixel != 32)
      status = V_ColorResBitmap(&fill->picture, nullptr, sizeof fill->picture, 32, VK_CRF_BYTEORDERBGR, nullptr,
                                nullptr, 0);
    if (status == VK_SUCCESS) status = V_SetBitmapAlphaValues(&fill->picture, static_cast<uint32_t>(ClampByte((1 - amt) * 255)));
  }
  return status;
}

// Covers the area from x0, y0 to width, height with tiles of w x h pixels. The caller keeps
// ownership of the tile, but it may come back resized to w x h. When the grid would exceed
// kPptxMaxTiles, a larger block is composed first and repeated instead.
int Pptx_DrawTiles(vkdrw::Engine* engine, BITMAPHANDLE* tile, double x0, double y0, double width, double height,
                   int32_t w, int32_t h, int32_t flip) {
  int64_t columns = 0, rows = 0;
  if (!engine || !tile || w < 1 || h < 1) return VK_SUCCESS;  // a tile under a pixel draws nothing
  // A negative start adds tiles: width 100, x0 -20 and w 50 need ceil(120 / 50) = 3 columns.
  const double cols = std::ceil((width - x0) / w), rws = std::ceil((height - y0) / h);
  if (!(cols >= 1) || !(rws >= 1)) return VK_SUCCESS;
  // The counts are compared as doubles and cast only below the limit, so an extreme count can't
  // overflow an integer.
  if (cols * rws <= static_cast<double>(kPptxMaxTiles)) {
    columns = static_cast<int64_t>(cols), rows = static_cast<int64_t>(rws);
    if (w != tile->Width || h != tile->Height) {
      const int status = V_SizeBitmap(tile, w, h, VK_SIZE_BICUBIC);
      if (status != VK_SUCCESS) return status;
    }
    return DrawTileGrid(engine, tile, x0, y0, w, h, columns, rows, flip);
  }
  // Too many tiles: a block of k x k of them (k even, so mirrors line up)
  // becomes the tile.
  int32_t k = static_cast<int32_t>(std::ceil(std::sqrt(cols * rws / static_cast<double>(kPptxMaxTiles))));
  // If the grid holds nine times the limit, k is 3 and rises to 4, and each block then stands for
  // 16 tiles.
  k += k & 1;
  const int64_t bw = int64_t(w) * k, bh = int64_t(h) * k;
  // Limits the sides of the block before it is allocated; beyond that nothing is drawn and the
  // call still succeeds.
  if (bw > 65536 || bh > 65536) return VK_SUCCESS;
  if (w != tile->Width || h != tile->Height) {
    const int status = V_SizeBitmap(tile, w, h, VK_SIZE_BICUBIC);
    if (status != VK_SUCCESS) return status;
  }
  BITMAPHANDLE block;
  int status = V_CreateBitmap(&block, sizeof block, VK_MEMORY_CONVENTIONAL, static_cast<int32_t>(bw),
                              static_cast<int32_t>(bh), 32, 1, nullptr, 1, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  V_FillBitmap2(&block, 0x00FFFFFFu);
  vkdrw::Engine* blockEngine = nullptr;
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &blockEngine, &block);
  if (status == VK_SUCCESS) {
    status = DrawTileGrid(blockEngine, tile, 0, 0, w, h, k, k, flip);
    // The engine draws into block, so it is destroyed before the block serves as a tile itself.
    V_Drw_Destroy(blockEngine);
  }
  if (status == VK_SUCCESS) {
    columns = static_cast<int64_t>(std::ceil((width - x0) / bw));
    rows = static_cast<int64_t>(std::ceil((height - y0) / bh));
    // No flip is passed: mirroring already happened inside the block, and the even k makes
    // neighbouring blocks continue the pattern.
    status = DrawTileGrid(engine, &block, x0, y0, static_cast<int32_t>(bw), static_cast<int32_t>(bh), columns, rows, 0);
  }
  V_FreeBitmap(&block);
  return status;
}

// Replaces the fill's picture with a 32-bit canvas of the requested size covered by tiles of the
// old one. Without a tile element or either scale attribute the picture stays untouched and the
// call succeeds.
int PptxView_TileBitmap(PptxView* view, pugi::xml_node tileElement, PptxFill* fill, double width, double height) {
  if (!view || !fill || !(fill->picture.Flags & VK_BMF_ALLOCATED) || !tileElement) return VK_SUCCESS;
  const pugi::xml_attribute sxAttr = tileElement.attribute("sx"), syAttr = tileElement.attribute("sy");
  if (!sxAttr || !syAttr) return VK_SUCCESS;
  const int32_t W = static_cast<int32_t>(width), H = static_cast<int32_t>(height);
  // The area is multiplied in 64 bits and capped before any bitmap is created.
  if (W < 1 || H < 1 || int64_t(W) * H > static_cast<int64_t>(kPptxMaxPicturePixels)) return VK_ERR_INVALID_PARAMETER;
  // Offsets are in EMU, 914400 to the inch: 457200 at 96 dpi is 48 pixels.
  double tx = view->xResolution * std::strtod(tileElement.attribute("tx").value(), nullptr) / 914400.0;
  double ty = view->yResolution * std::strtod(tileElement.attribute("ty").value(), nullptr) / 914400.0;
  // An offset that is not finite or exceeds the canvas is dropped, which keeps the tile count
  // bounded.
  if (!std::isfinite(tx) || std::fabs(tx) > W) tx = 0;
  if (!std::isfinite(ty) || std::fabs(ty) > H) ty = 0;
  const int32_t flip = PptxView_ParseTileFlip(tileElement.attribute("flip").value());
  const double sx = Pptx_ParseNumber(sxAttr.value()), sy = Pptx_ParseNumber(syAttr.value());
  BITMAPHANDLE& picture = fill->picture;
  const double xres = picture.XResolution > 0 ? picture.XResolution : 96;
  const double yres = picture.YResolution > 0 ? picture.YResolution : 96;
  // Size on the view: 200 pixels at 100 dpi are 2 inches, so a scale of 0.5 on a 96 dpi view gives
  // 96 pixels.
  const int32_t w = Pptx_NearestPixels(view->xResolution * sx * picture.Width / xres);
  const int32_t h = Pptx_NearestPixels(view->yResolution * sy * picture.Height / yres);
  if (w < 1 || h < 1) return VK_ERR_INVALID_PARAMETER;  // a tile under one pixel is refused
  BITMAPHANDLE tile = picture;  // the decoded picture becomes the tile
  // The pixels now belong to tile alone. Clearing picture keeps the canvas created next from
  // sharing them.
  std::memset(&picture, 0, sizeof picture);
  int status = V_CreateBitmap(&picture, sizeof picture, VK_MEMORY_CONVENTIONAL, W, H, 32, 1, nullptr, 1, nullptr, 0);
  if (status == VK_SUCCESS) status = V_FillBitmap2(&picture, 0xFFFFFFFFu);
  vkdrw::Engine* engine = nullptr;
  if (status == VK_SUCCESS) status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &picture);
  if (status == VK_SUCCESS) {
    // A positive offset would leave a bare strip on the left, so the grid starts one tile earlier:
    // 30 with a width of 100 becomes -70. That extra column is the mirrored neighbour, hence the
    // flip of the tile.
    if (tx != 0 && w > std::fabs(tx) && tx > 0) {
      tx -= w;
      if (flip & 1) OfficeDrawingML_MirrorBitmap(&tile);
    }
    if (ty != 0 && h > std::fabs(ty) && ty > 0) {
      ty -= h;
      if (flip & 2) V_FlipBitmap(&tile);
    }
    status = Pptx_DrawTiles(engine, &tile, tx, ty, W, H, w, h, flip);
    V_Drw_Destroy(engine);
  }
  // The old picture is released on both outcomes; on failure the canvas goes too.
  V_FreeBitmap(&tile);
  if (status != VK_SUCCESS) V_FreeBitmap(&picture);
  return status;
}

// Draws a picture background over the whole slide, either stretched or tiled, and owns the decoded
// bitmap until the end. The two sources differ: a theme fill is looked up with the a: prefix and
// has its own rule for pictures without stretch.
int Pptx_DrawPictureBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node blipFill, int32_t fromTheme) {
  BITMAPHANDLE bitmap;
  int status = PptxView_DecodeBlip(view, Xml_ChildByLocalName(blipFill, "blip"), &bitmap);
  if (status == 2) return VK_SUCCESS;  // no such picture: nothing drawn
  if (status != VK_SUCCESS) return status;
  const int32_t W = view->slideWidth, H = view->slideHeight;
  const pugi::xml_node stretch = fromTheme ? blipFill.child("a:stretch") : Xml_ChildByLocalName(blipFill, "stretch");
  if (stretch) {
    // The bitmap is resized to the slide first, so the draw after it copies one to one.
    status = V_SizeBitmap(&bitmap, W, H, fromTheme ? 0 : VK_SIZE_BICUBIC);
    if (status == VK_SUCCESS) status = DrawObjs_DrawBitmapRect(engine, &bitmap, 0, 0, W, H, 0, 0, W, H);
  } else if (fromTheme) {
    // Small theme pictures without stretch are marks, not backgrounds.
    if (bitmap.Width > 32 || bitmap.Height > 32)
      status = Pptx_DrawTiles(engine, &bitmap, 0, 0, W, H, bitmap.Width, bitmap.Height, 0);
  } else {
    const pugi::xml_node tile = Xml_ChildByLocalName(blipFill, "tile");
    // Without both scale attributes the tile keeps the bitmap's own pixel size and is not
    // mirrored.
    int32_t w = bitmap.Width, h = bitmap.Height, flip = 0;
    if (tile && tile.attribute("sx") && tile.attribute("sy")) {
      int32_t sdx = V_GetScreenDpiX(), sdy = V_GetScreenDpiY();
      if (sdx < 1) sdx = 96;
      if (sdy < 1) sdy = 96;
      // The scale is measured against the screen's resolution, not the picture's: 100 pixels at
      // scale 1, a 192 dpi view and a 96 dpi screen give 200.
      w = Pptx_NearestPixels(view->xResolution * Pptx_ParseNumber(tile.attribute("sx").value()) * bitmap.Width / sdx);
      h = Pptx_NearestPixels(view->yResolution * Pptx_ParseNumber(tile.attribute("sy").value()) * bitmap.Height / sdy);
      flip = PptxView_ParseTileFlip(tile.attribute("flip").value());
    }
    status = Pptx_DrawTiles(engine, &bitmap, 0, 0, W, H, w, h, flip);
  }
  // Reached by the stretch and tile branches alike, whether the drawing succeeded or failed.
  V_FreeBitmap(&bitmap);
  return status;
}
