// Bitmaps of image elements: embedded PNG data decoded into kernel bitmaps.
// References to outside files or URLs are not followed.
#include "CairoLibrary.h"

#include <cstring>
#include <string>

#include "SvgApiGuard.h"
#include "SvgElement.h"
#include "vkbitmap.h"

namespace vksvg {
namespace {

// Decodes the PNG embedded in an image element's data URI and hands it to the kernel as a bitmap.
// V_SvgGetBitmapHandle checks the URI header, DecodeBase64 produces the PNG bytes, Cairo pulls
// them through ReadPng, and ToBitmap converts the decoded surface to straight alpha. The element
// must be a record filled by FillElement, because the link is read from the node kept there.
constexpr int32_t kMaxImageEdge = 32767;

// Collects 6 bits per character and emits a byte once 8 are present. Two characters give 12 bits:
// one byte, with the 4 left over discarded at the end. Padding and white space are skipped;
// another foreign character fails the whole text.
bool DecodeBase64(const char* s, std::string& out) {
  uint32_t acc = 0;
  int bits = 0;
  for (; *s; ++s) {
    const char c = *s;
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    else return false;
    acc = acc << 6 | uint32_t(v);
    bits += 6;
    // Bits already emitted stay in acc and shift out at the top; the mask hides them here.
    if (bits >= 8) { bits -= 8; out.push_back(char(acc >> bits & 0xFF)); }
  }
  return true;
}

// pos never exceeds the data size, so the subtraction in ReadPng cannot wrap.
struct Reader { const std::string* data; size_t pos; };

cairo_status_t ReadPng(void* closure, unsigned char* buffer, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  // Cairo expects the full length or an error, so a truncated PNG fails here.
  if (r->data->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(buffer, r->data->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo's premultiplied ARGB to the kernel's 32-bit BGRA rows.
int32_t ToBitmap(cairo_surface_t* s, BITMAPHANDLE* out) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w <= 0 || h <= 0 || w > kMaxImageEdge || h > kMaxImageEdge) return VK_ERR_FORMAT;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* src = cairo_image_surface_get_data(s);
  // Widened before multiplying, because the byte count at the largest edges does not fit an int.
  std::string pixels(size_t(w) * 4 * size_t(h), '\0');
  for (int y = 0; y < h; ++y) {
    // Source rows are stepped by Cairo's stride, which may include padding; the target rows are
    // packed.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(stride));
    unsigned char* d = reinterpret_cast<unsigned char*>(&pixels[size_t(y) * size_t(w) * 4]);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      // Undoes premultiplication with rounding: colour 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. Alpha 0 yields 0 and avoids the division.
      auto un = [a](uint32_t c) { return a ? uint8_t((c * 255 + a / 2) / a) : uint8_t(0); };
      d[4 * x] = un(p & 0xFF); d[4 * x + 1] = un(p >> 8 & 0xFF); d[4 * x + 2] = un(p >> 16 & 0xFF); d[4 * x + 3] = uint8_t(a);
    }
  }
  std::memset(out, 0, sizeof *out);
  return V_CreateBitmap(out, sizeof *out, VK_MEMORY_CONVENTIONAL, w, h, 32, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT,
                        reinterpret_cast<const uint8_t*>(pixels.data()), int64_t(pixels.size()));
}

}  // namespace
}  // namespace vksvg

using namespace vksvg;

VK_API(int32_t) V_SvgGetBitmapHandle(const VKSVGELEMENT* element, BITMAPHANDLE* bitmap) {
  const ElementData* d = DataOf(element);
  if (!d || !bitmap || element->nType != VKSVG_IMAGE) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    pugi::xml_node n = d->node.node;
    const char* href = n.attribute("href").as_string(nullptr);
    // The plain href wins over the older xlink form. With neither present the text is empty and
    // the prefix test below rejects it.
    if (!href) href = n.attribute("xlink:href").value();
    if (std::strncmp(href, "data:", 5)) return VK_ERR_NOT_AVAILABLE;
    const char* comma = std::strchr(href, ',');
    // Limited to the part before the comma, so the payload cannot match the type tests.
    const std::string header(href + 5, comma ? comma : href + 5);
    if (!comma || header.find("image/png") == std::string::npos || header.find(";base64") == std::string::npos)
      return VK_ERR_NOT_AVAILABLE;
    std::string png;
    if (!DecodeBase64(comma + 1, png)) return VK_ERR_FORMAT;
    // Must precede the first Cairo call.
    if (!vkcairo::Ready()) return VK_ERR_NOT_AVAILABLE;
    Reader r{&png, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
    int32_t rc = VK_ERR_FORMAT;
    // Cairo returns a surface object even on failure, so the status decides, and the destroy below
    // is needed either way.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      rc = ToBitmap(s, bitmap);
    } else if (cairo_surface_status(s) == CAIRO_STATUS_NO_MEMORY) {
      rc = VK_ERR_NO_MEMORY;
    }
    cairo_surface_destroy(s);
    return rc;
  });
}
