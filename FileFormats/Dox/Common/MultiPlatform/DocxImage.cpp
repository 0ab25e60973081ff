/*
 * Recognises a picture by its leading bytes and decodes it through the host's loader into a
 * DocxImageSource. Metafiles are recognised but left undecoded. A decoded bitmap belongs to the
 * source, whose kind field tells Docx_FreeImageSource what to release.
 */
#include "DocxImage.h"

#include <cstring>

#include "DrawPicture.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_image_detail {

// The length test runs before the compare, so short data is never read past its end: "PNG" at
// offset 1 needs at least 4 bytes.
bool HasAt(const uint8_t* bytes, uint32_t length, uint32_t offset, const char* text, uint32_t count) {
  return length >= offset + count && std::memcmp(bytes + offset, text, count) == 0;
}

int LoadOnce(const uint8_t* bytes, uint32_t length, DocxImageSource* source, LoadFromMemoryFunction loader,
             int32_t bitsPerPixel, FilterFileInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->uStructSize = sizeof *info;
  info->Flags = 4096;
  FilterLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.XResolution = 150;
  options.YResolution = 150;
  options.PictureLoad = 1;
  return loader(bytes, &source->bitmap, sizeof(BITMAPHANDLE), bitsPerPixel, 0, length, &options, info);
}

}  // namespace docx_image_detail

static_assert(sizeof(BITMAPHANDLE) == 284, "the host's bitmap record is 284 bytes");
static_assert(sizeof(FilterFileInfo) == 1784, "file information is 1784 bytes");
static_assert(offsetof(FilterFileInfo, Flags) == 592, "file information flags at byte 592");

int32_t Docx_DetectImageFormat(const uint8_t* bytes, uint32_t length) {
  using docx_image_detail::HasAt;
  if (!bytes) return 0;
  if (HasAt(bytes, length, 0, "GIF89a", 6)) return VK_FMT_GIF;
  if (HasAt(bytes, length, 0, "BM", 2)) return VK_FMT_BMP;
  if (HasAt(bytes, length, 1, "PNG", 3)) return VK_FMT_PNG;
  if (HasAt(bytes, length, 0, "\xFF\xD8\xFF", 3)) return VK_FMT_JPEG;
  if (HasAt(bytes, length, 6, "JFIF", 4) || HasAt(bytes, length, 7, "JFIF", 4)) return VK_FMT_JPEG;
  // The EMF mark counts only with at least 46 bytes present; a shorter buffer with the same start
  // ends as 0.
  if (length > 45 && HasAt(bytes, length, 0, "\x01\x00\x00\x00", 4)) return VK_FMT_EMF;
  if (HasAt(bytes, length, 0, "\xD7\xCD\xC6\x9A", 4)) return VK_FMT_WMF;
  return 0;
}

int Docx_LoadImageFromMemory(const uint8_t* bytes, uint32_t length, DocxImageSource* source,
                             LoadFromMemoryFunction loader) {
  using docx_image_detail::LoadOnce;
  if (!source) return VK_ERR_INVALID_PARAMETER;
  const int32_t format = Docx_DetectImageFormat(bytes, length);
  if (format == VK_FMT_EMF || format == VK_FMT_WMF) return VK_SUCCESS;
  // With nothing to decode, a bitmap already allocated in the source counts as loaded.
  if (!loader || !bytes || length == 0) return (source->bitmap.Flags & VK_BMF_ALLOCATED) ? VK_SUCCESS : 0;
  FilterFileInfo info;
  int status = LoadOnce(bytes, length, source, loader, 0, &info);
  if (status != VK_SUCCESS) return status;
  status = DrawObjs_TransparencyToAlpha(&source->bitmap);
  if (status != VK_SUCCESS) {
    V_FreeBitmap(&source->bitmap);
    return status;
  }
  // A transparent palette PNG reloads at 32 bits so its alpha survives.
  if ((info.Flags & VK_FI_TRANSPARENT) && (source->bitmap.Flags & VK_BMF_TRANSPARENT) &&
      source->bitmap.BitsPerPixel == 8 && format == VK_FMT_PNG) {
    // The second load writes into the same handle, so the first bitmap has to be freed before it.
    // LoadOnce also clears info, so width and height come from the second load.
    V_FreeBitmap(&source->bitmap);
    status = LoadOnce(bytes, length, source, loader, 32, &info);
    if (status != VK_SUCCESS) return status;
  }
  // A loader can report success without a bitmap; kind is left alone then, and the source does not
  // claim to own one.
  if (!(source->bitmap.Flags & VK_BMF_ALLOCATED)) return 0;
  source->kind = 1;
  source->width = info.Width;
  source->height = info.Height;
  return VK_SUCCESS;
}

// Kind 1 owns a bitmap and kind 2 a temporary file. Setting kind to 0 makes a second call
// harmless.
void Docx_FreeImageSource(DocxImageSource* source) {
  if (!source) return;
  if (source->kind == 1) V_FreeBitmap(&source->bitmap);
  if (source->kind == 2 && source->tempPath[0]) V_DeleteTempFileA(source->tempPath);
  source->kind = 0;
}
