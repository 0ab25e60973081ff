// Pictures of DrawingML shapes (duotone, brightness and contrast, source
// crop, tiles, flips) and the text boxes of shapes (insets, autofit,
// anchoring, vertical text). Pixels and paragraphs come from the host.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DmlShape.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace office_dml_picture_detail {

// Lengths in EMU times the resolution over this constant give pixels: at 96 dpi, 9525 EMU make one
// pixel.
constexpr double kEmuPerInch = 914400.0;
// Larger targets or tile counts come only from broken scales and extents.
constexpr int64_t kMaxTargetSide = 16384;
constexpr int64_t kMaxTiles = 65536;
// Pictures are sized to their bounds only up to this many pixels; larger
// ones are left to the engine's scaling, so broken extents cannot ask for
// gigabytes.
constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;

// The flag alone tells whether a handle holds pixels. A zeroed handle answers false, which is why
// handles are reset to BITMAPHANDLE{} after they are freed.
bool Allocated(const BITMAPHANDLE& b) { return (b.Flags & VK_BMF_ALLOCATED) != 0; }

// Drops the fraction, so 0.9 becomes 0 and 20000 becomes 16384. NaN, infinities and negative sizes
// become 0, which callers take as no usable size. The limit is tested before the cast because
// converting a double beyond the int32_t range is undefined.
int32_t WholeSize(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return v > double(kMaxTargetSide) ? int32_t(kMaxTargetSide) : int32_t(v);
}

// Falls back to 96 when the graphic carries no positive layout resolution, so scales built from it
// are never zero.
double Dpi(const OfficeDmlGraphic* g) { return g->layoutDpi > 0 ? g->layoutDpi : 96; }

// Converts in place to 24 bits (more than 7) or 8 bits with a palette.
int32_t ConvertForEngine(BITMAPHANDLE* bitmap) {
  const int32_t bits = bitmap->BitsPerPixel > 7 ? 24 : 8;
  return V_ColorResBitmap(bitmap, nullptr, VK_BITMAPHANDLE_SIZE, bits,
                          bits == 8 ? VK_CRF_OPTIMIZEDPALETTE : VK_CRF_BYTEORDERBGR, nullptr,
                          nullptr, bits == 8 ? 256 : 0);
}

}  // namespace office_dml_picture_detail

// A result of 1 does not promise pixels: when only measuring, or without a host, the bitmap is
// left as it came. Callers have to test the allocated flag as well, as PreparePicture does.
int32_t OfficeDrawingML_LoadPicture(OfficeDmlGraphic* graphic, OfficeDmlBlipFill* fill,
                                    BITMAPHANDLE* bitmap, int32_t width, int32_t height) {
  if (graphic == nullptr || fill == nullptr || bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (graphic->measureOnly || graphic->host == nullptr) return 1;
  return graphic->host->LoadPicture(fill->embedId, bitmap, width, height);
}

// Recolours each pixel by its lightness alone: lightness 0 gives color1, 100 gives color2, and
// values between are blended per channel. With channel values 0 and 200, a pixel of lightness 50
// gets 100. Hue and saturation are computed but not used.
int32_t OfficeDrawingML_Duotone(BITMAPHANDLE* bitmap, uint32_t color1, uint32_t color2) {
  if (bitmap == nullptr || !office_dml_picture_detail::Allocated(*bitmap)) return VK_ERR_INVALID_PARAMETER;
  // The blended colours need not exist in a palette, so lower depths are widened to 24 bits before
  // any pixel is written.
  if (bitmap->BitsPerPixel < 24) {
    const int32_t status = V_ColorResBitmap(bitmap, nullptr, VK_BITMAPHANDLE_SIZE, 24,
                                            VK_CRF_BYTEORDERBGR, nullptr, nullptr, 0);
    if (status != 1) return status;
  }
  // From here on access has to be released again, so the loops report a failure through status and
  // a break instead of returning. The break leaves the row, and the outer condition then ends the
  // picture.
  int32_t status = V_IntAccessBitmap(bitmap, 0);
  if (status != 1) return status;
  // The channels are taken from the low byte upwards and put back in the same order below, so the
  // blend itself does not depend on which channel comes first.
  const int32_t c1[3] = {int32_t(color1 & 0xFF), int32_t(color1 >> 8 & 0xFF), int32_t(color1 >> 16 & 0xFF)};
  const int32_t c2[3] = {int32_t(color2 & 0xFF), int32_t(color2 >> 8 & 0xFF), int32_t(color2 >> 16 & 0xFF)};
  for (int32_t row = 0; row < bitmap->Height && status == 1; ++row) {
    for (int32_t col = 0; col < bitmap->Width; ++col) {
      const int32_t pixel = V_GetPixelColor(bitmap, row, col);
      if (pixel < 0) {
        status = VK_ERR_READER_EXCEPTION;
        break;
      }
      double h = 0, s = 0, l = 0;
      DmlColor_RgbToHsl(uint32_t(pixel) & 0xFFFFFF, &h, &s, &l);
      const double t = l / 100;
      uint32_t out = 0;
      for (int k = 0; k < 3; ++k) {
        // The cast drops the fraction, and the clamp keeps a channel within its byte even if t
        // falls outside 0 to 1. Without it the shift would spill into the neighbouring channel.
        const int32_t v = std::max(0, std::min(255, int32_t(c1[k] + (c2[k] - c1[k]) * t)));
        out |= uint32_t(v) << (8 * k);
      }
      V_PutPixelColor(bitmap, row, col, out);
    }
  }
  return V_IntReleaseBitmap(bitmap, 0, status);
}

void OfficeDrawingML_BrightnessContrast(BITMAPHANDLE* bitmap, const OfficeDmlBlipFill* fill) {
  if (bitmap == nullptr || fill == nullptr || !office_dml_picture_detail::Allocated(*bitmap)) return;
  // The fractions become the kernel's per-mille scale.
  auto perMille = [](double v) {
    // Clamps to -1000..1000 and cuts towards zero: 0.25 gives 250, 1.5 gives 1000, and a value
    // that is not finite gives 0, meaning no change.
    return std::isfinite(v) ? int32_t(std::max(-1000.0, std::min(1000.0, std::trunc(v * 1000)))) : 0;
  };
  const int32_t brightness = perMille(fill->brightness), contrast = perMille(fill->contrast);
  // When brightness is the larger value, both go into one kernel call. Otherwise they are applied
  // one after the other, brightness first, and a zero value is skipped. Equal values take the
  // second branch, so 0 and 0 leave the picture untouched without a call.
  if (brightness > contrast) {
    V_ContBrightIntBitmap(bitmap, contrast, brightness, 0, 0);
  } else {
    if (brightness != 0) V_ContBrightIntBitmap(bitmap, 0, brightness, 0, 0);
    if (contrast != 0) V_ContBrightIntBitmap(bitmap, contrast, 0, 0, 0);
  }
}

int32_t OfficeDrawingML_AdjustPicture(OfficeDmlBlipFill* fill, BITMAPHANDLE* bitmap) {
  if (fill == nullptr || bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Duotone has to run before brightness and contrast, because it picks its colours from the
  // lightness of the pixels. In the other order the lightness change would shift the blend instead
  // of altering the finished colours.
  if (fill->hasDuotone) {
    const int32_t status = OfficeDrawingML_Duotone(bitmap, fill->duotone1, fill->duotone2);
    if (status != 1) return status;
  }
  if (fill->hasLum) OfficeDrawingML_BrightnessContrast(bitmap, fill);
  return 1;
}

// Turns a top-to-bottom flip into a left-to-right one by doing it between two opposite turns. Each
// step runs only if the one before succeeded, so after a failure the bitmap may be left turned.
int32_t OfficeDrawingML_MirrorBitmap(BITMAPHANDLE* bitmap) {
  if (bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  int32_t status = V_RotateBitmap(bitmap, 9000, 0, 0xFFFFFF);
  if (status == 1) status = V_FlipBitmap(bitmap);
  if (status == 1) status = V_RotateBitmap(bitmap, -9000, 0, 0xFFFFFF);
  return status;
}

int32_t OfficeDrawingML_FlipBitmap(BITMAPHANDLE* bitmap) {
  if (bitmap == nullptr) return VK_ERR_INVALID_PARAMETER;
  return V_FlipBitmap(bitmap);
}

// Fills target with a width by height picture made of copies of source. Returning 1 with target
// still unallocated means there was nothing sensible to tile, so callers check the flag. The
// target handle must come in empty, since creating the bitmap overwrites it. After an error it is
// freed and zeroed.
int32_t OfficeDrawingML_TilePicture(const OfficeDmlBlipFill* fill, BITMAPHANDLE* source,
                                    BITMAPHANDLE* target, int32_t resolution, double width,
                                    double height) {
  if (fill == nullptr || source == nullptr || target == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (!office_dml_picture_detail::Allocated(*source) || fill->tileScaleX == 0 || fill->tileScaleY == 0) return 1;
  const int32_t W = office_dml_picture_detail::WholeSize(width), H = office_dml_picture_detail::WholeSize(height);
  // Each side may still be 16384 here, and 16384 x 16384 is far above the pixel limit, so the
  // product needs its own test in 64 bits. A 4096 x 4096 target just passes.
  if (int64_t(W) * H > office_dml_picture_detail::kMaxPicturePixels) return 1;
  // A picture without a resolution, or a scale rounding a tile to nothing,
  // would divide by zero below: such a fill gets no tiles.
  if (W <= 0 || H <= 0 || source->XResolution <= 0 || source->YResolution <= 0) return 1;
  const double r = resolution > 0 ? resolution : 96;
  // Tile size is source pixels times scale, converted from the source resolution to the target
  // one. A 300 pixel wide source at 150 dpi with scale 0.5 gives 300 * 0.5 * 96 / 150 = 96 pixels
  // at 96 dpi.
  const double twExact = source->Width * fill->tileScaleX * r / source->XResolution;
  const double thExact = source->Height * fill->tileScaleY * r / source->YResolution;
  // Anything from 0.5 up rounds to at least 1, so the divisions for columns and rows never see
  // zero. Negative scales end here too.
  if (!std::isfinite(twExact) || !std::isfinite(thExact) || twExact < 0.5 || thExact < 0.5 ||
      twExact > office_dml_picture_detail::kMaxTargetSide || thExact > office_dml_picture_detail::kMaxTargetSide)
    return 1;
  const int32_t tw = int32_t(std::floor(twExact + 0.5)), th = int32_t(std::floor(thExact + 0.5));
  // Rounds up so that a partly visible tile at the edge is counted: W = 250 and tw = 96 give (250
  // + 95) / 96 = 3 columns.
  int64_t columns = (W + tw - 1) / tw, rows = (H + th - 1) / th;
  // Offsets are in EMU: 457200 at 96 dpi moves the tiles by 48 pixels. They are clamped before the
  // casts below so that a huge value cannot leave the int32_t range.
  double oxExact = r * fill->tileOffsetX / office_dml_picture_detail::kEmuPerInch, oyExact = r * fill->tileOffsetY / office_dml_picture_detail::kEmuPerInch;
  int32_t ox = int32_t(std::max(-1e6, std::min(1e6, oxExact)));
  int32_t oy = int32_t(std::max(-1e6, std::min(1e6, oyExact)));
  const bool flipX = fill->tileFlip == kOfficeDmlFlipX || fill->tileFlip == kOfficeDmlFlipXY;
  const bool flipY = fill->tileFlip == kOfficeDmlFlipY || fill->tileFlip == kOfficeDmlFlipXY;
  // An offset can add one more column and row below, so the limit is tested with both already
  // included.
  if ((columns + 1) * (rows + 1) > office_dml_picture_detail::kMaxTiles) return 1;

  int32_t status = V_CreateBitmap(target, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, W, H,
                                  source->BitsPerPixel, source->Order, nullptr, VK_VIEW_TOPLEFT,
                                  nullptr, 0);
  if (status != 1) return status;
  // Parts of the target that no tile reaches stay white.
  V_FillBitmap2(target, 0xFFFFFF);
  BITMAPHANDLE tile{};
  // Resizing and flipping are done on a copy, so source keeps its pixels and size.
  status = V_CopyBitmap(&tile, source, VK_BITMAPHANDLE_SIZE, 0);
  if (status == 1 && (tile.Width != tw || tile.Height != th))
    status = V_SizeBitmap(&tile, tw, th, VK_SIZE_RESAMPLE);
  // A shifted grid needs one more column to cover the width. For ox = 30 and tw = 96 the grid
  // starts at -66, and the next tile lands at 30 as asked. With mirroring on, that extra left
  // column must be the mirrored neighbour, so the tile is mirrored before the loop and the column
  // at 30 comes out the right way round.
  if (status == 1 && ox != 0 && std::abs(ox) < tw) {
    ++columns;
    if (ox > 0) {
      ox -= tw;
      if (flipX) status = OfficeDrawingML_MirrorBitmap(&tile);
    }
  }
  // The same for rows: a positive offset starts one tile higher, with the tile flipped first when
  // rows alternate.
  if (status == 1 && oy != 0 && std::abs(oy) < th) {
    ++rows;
    if (oy > 0) {
      oy -= th;
      if (flipY && status == 1) status = OfficeDrawingML_FlipBitmap(&tile);
    }
  }
  vkdrw::Engine* engine = nullptr;
  if (status == 1) status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, target);
  for (int64_t i = 0; i < columns && status == 1; ++i) {
    // The tile is flipped after each row drawn, so its state depends on how many rows there were.
    int64_t flips = 0;
    for (int64_t j = 0; j < rows && status == 1; ++j) {
      status = DrawObjs_DrawBitmapRect(engine, &tile, double(i * tw + ox), double(j * th + oy), tw,
                                       th, 0, 0, tw, th);
      if (status == 1 && flipY) {
        status = OfficeDrawingML_FlipBitmap(&tile);
        ++flips;
      }
    }
    // After an odd number of flips the tile is upside down; one more flip makes the next column
    // start like this one. With 3 rows there are 3 flips and then a fourth.
    if (status == 1 && flipY && flips % 2 == 1) status = OfficeDrawingML_FlipBitmap(&tile);
    if (status == 1 && flipX) status = OfficeDrawingML_MirrorBitmap(&tile);
  }
  // The engine draws into target, so it is destroyed before target may be freed below.
  if (engine != nullptr) V_Drw_Destroy(engine);
  V_FreeBitmap(&tile);
  if (status != 1) {
    V_FreeBitmap(target);
    *target = BITMAPHANDLE{};
  }
  return status;
}

// Loads the picture, recolours it, crops it, and then either tiles it or copies it into target.
// Target keeps its old contents if a step before the last one fails or no pixels arrive, and
// afterwards owns its pixels independently of the loaded ones. As with loading, 1 can come back
// without pixels.
int32_t OfficeDrawingML_PreparePicture(OfficeDmlGraphic* graphic, OfficeDmlBlipFill* fill,
                                       BITMAPHANDLE* target, OfficeDmlBounds bounds) {
  if (graphic == nullptr || fill == nullptr || target == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (graphic->measureOnly || graphic->host == nullptr) return 1;
  BITMAPHANDLE loaded{};
  int32_t status = OfficeDrawingML_LoadPicture(graphic, fill, &loaded, office_dml_picture_detail::WholeSize(bounds.width),
                                               office_dml_picture_detail::WholeSize(bounds.height));
  // Covers both a failure, where pixels already delivered must be freed, and a success without
  // pixels, which is passed on as 1.
  if (status != 1 || !office_dml_picture_detail::Allocated(loaded)) {
    if (office_dml_picture_detail::Allocated(loaded)) V_FreeBitmap(&loaded);
    return status;
  }
  status = OfficeDrawingML_AdjustPicture(fill, &loaded);
  // Cropping comes before tiling because the tile size is computed from the width and height of
  // the cropped picture.
  if (status == 1 && fill->hasSourceRect)
    status = Bitmap_CropFractions(&loaded, fill->sourceRect[0], fill->sourceRect[1],
                                  fill->sourceRect[2], fill->sourceRect[3]);
  if (status == 1) {
    // The old pixels have to be freed before the handle is zeroed, or nothing would refer to them
    // any more.
    if (office_dml_picture_detail::Allocated(*target)) V_FreeBitmap(target);
    *target = BITMAPHANDLE{};
    status = fill->tile ? OfficeDrawingML_TilePicture(fill, &loaded, target, int32_t(office_dml_picture_detail::Dpi(graphic)),
                                                      bounds.width, bounds.height)
                        : V_CopyBitmap(target, &loaded, VK_BITMAPHANDLE_SIZE, 0);
  }
  V_FreeBitmap(&loaded);
  return status;
}

int32_t OfficeDrawingML_DrawPicture(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                    vkdrw::Pen* pen, OfficeDmlBounds bounds) {
  if (graphic == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  OfficeDmlBlipFill* fill = shape->pictureFill;
  if (fill == nullptr) return 1;
  vkdrw::Engine* engine = graphic->engine;
  // The picture travels inside a brush of kind 3, the form the geometry drawers take, and
  // FreeBrush releases it on every way out from here.
  OfficeDmlBrush brush{};
  brush.kind = 3;
  int32_t status = OfficeDrawingML_PreparePicture(graphic, fill, &brush.picture, bounds);
  if (status != 1 || !office_dml_picture_detail::Allocated(brush.picture)) {
    OfficeDrawingML_FreeBrush(engine, &brush);
    return status;
  }
  BITMAPHANDLE& bitmap = brush.picture;
  const int32_t w = office_dml_picture_detail::WholeSize(bounds.width), h = office_dml_picture_detail::WholeSize(bounds.height);
  // Resamples to the whole-pixel bounds, except for an engine of kind 10, which gets the picture
  // as prepared. A tiled picture already has this size and is left alone.
  if (engine->GetEngineKind() != 10 && w > 0 && h > 0 &&
      int64_t(w) * h <= office_dml_picture_detail::kMaxPicturePixels &&
      (bitmap.Width != w || bitmap.Height != h))
    status = V_SizeBitmap(&bitmap, w, h, VK_SIZE_RESAMPLE);
  const OfficeDmlPresetGeometry* preset = fill->presetGeometry;
  const bool plainRect = preset != nullptr && std::strcmp(preset->name, "rect") == 0;
  // Custom geometry goes through the path drawer unless the preset is a plain rectangle and there
  // is no pen. A preset goes through the shape drawer if it is not a rectangle or if it needs an
  // outline. What remains is a picture without geometry or a bare rectangle, which is drawn
  // directly as an image.
  const bool throughGeometry = (fill->customGeometry != nullptr && !(pen == nullptr && plainRect)) ||
                               (preset != nullptr && !plainRect) || (preset != nullptr && pen != nullptr);
  if (status == 1 && throughGeometry) {
    status = fill->customGeometry != nullptr
                 ? OfficeDrawingML_DrawGeometryPaths(graphic, shape, fill->customGeometry, &brush,
                                                     pen, nullptr, bounds)
                 : OfficeDrawingML_DrawPresetShape(graphic, shape, preset, &brush, pen, nullptr,
                                                   bounds);
  } else if (status == 1) {
    // The image call takes no flips, so the pixels themselves are flipped here. The geometry
    // branch hands over the shape, which carries its flips.
    if (shape->xfrm.flipH) status = OfficeDrawingML_MirrorBitmap(&bitmap);
    if (status == 1 && shape->xfrm.flipV) status = OfficeDrawingML_FlipBitmap(&bitmap);
    const vkdrw::RectD dest{bounds.x, bounds.y, bounds.width, bounds.height};
    const vkdrw::RectD source{0, 0, 0, 0};
    if (status == 1) status = DrawObjs_DrawImage(engine, &bitmap, &dest, &source);
    // Retries once in a depth chosen by ConvertForEngine. If the conversion fails, the first error
    // is returned.
    if (status == VK_ERR_UNSUPPORTED_DEPTH && office_dml_picture_detail::ConvertForEngine(&bitmap) == 1)
      status = DrawObjs_DrawImage(engine, &bitmap, &dest, &source);
    // With a pen, this branch is reached only when there is no geometry at all, so the outline is
    // a plain rectangle around the bounds.
    if (status == 1 && pen != nullptr) {
      const int32_t adjusts[kDmlAdjustCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
      status = DmlShape_DrawPreset("rect", engine, nullptr, pen, adjusts, 0, 0, bounds.x, bounds.y,
                                   bounds.width, bounds.height, 0);
    }
  }
  OfficeDrawingML_FreeBrush(engine, &brush);
  return status;
}

// ---- text boxes ----

int32_t OfficeDrawingML_MeasureTextBox(OfficeDmlGraphic* graphic, pugi::xml_node content,
                                       double* height, double width) {
  if (graphic == nullptr || height == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Reports 1 without touching height, so callers set it to a known value first.
  if (graphic->measureOnly || graphic->host == nullptr) return 1;
  return graphic->host->MeasureTextBox(content.first_child(), width, height);
}

// The host gets the first child of the content node, just as when measuring, so both passes see
// the same paragraphs.
int32_t OfficeDrawingML_DrawTextBoxContent(OfficeDmlGraphic* graphic, pugi::xml_node content,
                                           uint32_t color, double x, double y, double width,
                                           double height) {
  if (graphic == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (graphic->measureOnly || graphic->host == nullptr) return 1;
  return graphic->host->DrawTextBox(content.first_child(), color, x, y, width, height);
}

// Returns 1 if it changed the engine's transform, and then the caller must put saved back; on 0,
// saved, x and y are untouched. Width and height are those of the unturned box.
int32_t OfficeDrawingML_RotateVerticalText(OfficeDmlGraphic* graphic, int32_t vert,
                                           vkdrw::Matrix* saved, double* x, double* y,
                                           int32_t anchor, double width, double height,
                                           double degrees, double measured,
                                           OfficeDmlBounds shapeBounds) {
  if (vert != kOfficeDmlVert && vert != kOfficeDmlVert270) return 0;
  vkdrw::Engine* engine = graphic->engine;
  // The transform works in device units while the coordinates are in layout units: layout 96 on a
  // device of 192 gives a factor of 2.
  const double k = graphic->layoutDpi > 0 ? double(graphic->deviceDpi) / graphic->layoutDpi : 1;
  vkdrw::Matrix working{};
  engine->GetTransform(saved);
  engine->GetTransform(&working);
  const double zx = *x + shapeBounds.width / 2, zy = *y + shapeBounds.height / 2;
  // The transform already contains the shape's rotation, so the pivot is the text corner after
  // that rotation. For 0 degrees it is the corner itself.
  const double theta = degrees * 0.01745;
  const double dx = *x - zx, dy = *y - zy;
  const double px = zx + std::cos(theta) * dx - std::sin(theta) * dy;
  const double py = zy + std::sin(theta) * dx + std::cos(theta) * dy;
  V_Matrix_RotateAt(&working, vert == kOfficeDmlVert ? 90 : 270, k * px, k * py);
  engine->SetTransform(&working);
  // A turn about the corner swings the text out of its box, and this moves it back. After 90
  // degrees the lines stack leftwards from the corner, so the text starts one box width higher;
  // after 270 it runs upwards, so it starts one box height to the left.
  if (vert == kOfficeDmlVert) *y -= width;
  else *x -= height;
  // In turned text the lines stack across the box width, so the spare room is width minus
  // measured. For 40 and 30, centring adds 5 and bottom anchoring adds 10.
  if (anchor == kOfficeDmlAnchorCtr) *y += 0.5 * width - 0.5 * measured;
  else if (anchor == kOfficeDmlAnchorBottom) *y += width - measured;
  return 1;
}

int32_t OfficeDrawingML_DrawTextBox(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                    OfficeDmlBounds bounds, const double* textRect) {
  if (graphic == nullptr || shape == nullptr || textRect == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (!shape->hasTextBox || !shape->textBoxContent) return 1;
  vkdrw::Engine* engine = graphic->engine;
  const OfficeDmlBodyProps& body = shape->body;
  // Insets are stored in EMU: 91440 at 96 dpi become 9.6 pixels.
  const double r = office_dml_picture_detail::Dpi(graphic) / office_dml_picture_detail::kEmuPerInch;
  const double L = body.leftInset * r, T = body.topInset * r, R = body.rightInset * r,
               B = body.bottomInset * r;
  // The entries of textRect are left, top, right and bottom relative to the bounds, so its origin
  // is added here while the sizes are plain differences.
  double X = bounds.x + textRect[0] + L, Y = bounds.y + textRect[1] + T;
  double D = textRect[2] - textRect[0] - (L + R), E = textRect[3] - textRect[1] - (T + B);
  const bool vertical = body.vert == kOfficeDmlVert || body.vert == kOfficeDmlVert270;
  double measured = 0;
  // Measuring is needed only when the result can move or resize the box. Vertical text runs along
  // the height, so E is its line length.
  if (body.shapeAutofit || body.anchor != 0) {
    const int32_t status =
        OfficeDrawingML_MeasureTextBox(graphic, shape->textBoxContent, &measured, vertical ? E : D);
    if (status != 1) return status;
    if (body.shapeAutofit) {
      (vertical ? D : E) = measured;
    } else if (!vertical) {
      // Centring never moves the text above the top: E = 100 and measured = 60 shift it by 20,
      // while a taller text stays at Y. Bottom anchoring has no such limit, so text taller than
      // the box starts above it.
      if (body.anchor == kOfficeDmlAnchorCtr) Y += std::max(0.0, (E - measured) / 2);
      else if (body.anchor == kOfficeDmlAnchorBottom) Y += E - measured;
    }
  }
  const vkdrw::RectD clip{X, Y, D, E};
  int32_t status = engine->SetClipRect(&clip, 0);
  if (status != 1) return status;
  vkdrw::Matrix saved{};
  const int32_t rotated = OfficeDrawingML_RotateVerticalText(
      graphic, body.vert, &saved, &X, &Y, body.anchor, D, E, shape->xfrm.rotation / 60000.0,
      measured, bounds);
  // The clip was set for the unturned box, so vertical text is drawn without it.
  if (rotated) engine->ResetClip();
  // For turned text, the height of the box is the line length, so the two sizes change places.
  status = vertical ? OfficeDrawingML_DrawTextBoxContent(graphic, shape->textBoxContent,
                                                         shape->textColor, X, Y, E, D)
                    : OfficeDrawingML_DrawTextBoxContent(graphic, shape->textBoxContent,
                                                         shape->textColor, X, Y, D, E);
  // Puts back the transform from before the vertical turn, which still holds the shape's own
  // rotation.
  if (rotated) {
    engine->ResetTransform();
    engine->SetTransform(&saved);
  } else {
    engine->ResetClip();
  }
  return status;
}
