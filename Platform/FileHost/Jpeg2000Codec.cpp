// JPEG 2000 (JP2 file) encoding through OpenJPEG, for the PDF writer's
// JPXDecode images.
#include <openjpeg.h>

#include <cstring>
#include <memory>

#include "CodecLibrary.h"
#include "ImageCodecs.h"
#include "vkstatus.h"

namespace vkfil {

namespace {

// OpenJPEG is opened by the first JPEG 2000 picture written.
#define VKFIL_OPENJPEG_ENTRIES(X) \
  X(opj_create_compress) X(opj_destroy_codec) X(opj_encode) X(opj_end_compress) X(opj_image_create)  \
  X(opj_image_destroy) X(opj_set_default_encoder_parameters) X(opj_set_error_handler)                \
  X(opj_set_info_handler) X(opj_set_warning_handler) X(opj_setup_encoder) X(opj_start_compress)      \
  X(opj_stream_create) X(opj_stream_destroy) X(opj_stream_set_seek_function)                         \
  X(opj_stream_set_skip_function) X(opj_stream_set_user_data) X(opj_stream_set_write_function)
// The table has to be expanded before the defines below: once they exist, an entry such as
// opj_encode would itself be replaced by a call through OpenJpeg().
VKFIL_CODEC_TABLE(OpenJpegLibrary, OpenJpeg, VKFIL_OPENJPEG_ENTRIES, "libopenjp2.so.7", "libopenjp2.so")

// Below, every call goes through the table; the entry points check that it
// loaded before the first.
#define opj_create_compress OpenJpeg()->opj_create_compress
#define opj_destroy_codec OpenJpeg()->opj_destroy_codec
#define opj_encode OpenJpeg()->opj_encode
#define opj_end_compress OpenJpeg()->opj_end_compress
#define opj_image_create OpenJpeg()->opj_image_create
#define opj_image_destroy OpenJpeg()->opj_image_destroy
#define opj_set_default_encoder_parameters OpenJpeg()->opj_set_default_encoder_parameters
#define opj_set_error_handler OpenJpeg()->opj_set_error_handler
#define opj_set_info_handler OpenJpeg()->opj_set_info_handler
#define opj_set_warning_handler OpenJpeg()->opj_set_warning_handler
#define opj_setup_encoder OpenJpeg()->opj_setup_encoder
#define opj_start_compress OpenJpeg()->opj_start_compress
#define opj_stream_create OpenJpeg()->opj_stream_create
#define opj_stream_destroy OpenJpeg()->opj_stream_destroy
#define opj_stream_set_seek_function OpenJpeg()->opj_stream_set_seek_function
#define opj_stream_set_skip_function OpenJpeg()->opj_stream_set_skip_function
#define opj_stream_set_user_data OpenJpeg()->opj_stream_set_user_data
#define opj_stream_set_write_function OpenJpeg()->opj_stream_set_write_function

struct MemoryTarget {
  // Not owned; the vector has to outlive the stream's last write.
  std::vector<uint8_t>* out;
  // Next byte to write. It can lie below the vector's size after a seek back, or beyond it after a
  // skip forward.
  size_t position = 0;
};

// Writes at the current position, not at the end, so bytes written earlier can be patched after a
// seek. The vector only grows: with 100 bytes held and position 90, a write of 20 extends it to
// 110 and overwrites the last 10.
OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* t = static_cast<MemoryTarget*>(user);
  try {
    if (t->out->size() < t->position + count) t->out->resize(t->position + count);
  } catch (const std::bad_alloc&) {
    // OpenJPEG takes this value as a failed write; the exception itself must not travel through
    // its C frames.
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(t->out->data() + t->position, buffer, count);
  t->position += count;
  return count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* t = static_cast<MemoryTarget*>(user);
  // A skip back past the start is refused with the position unchanged: from position 10, -12 fails
  // and -10 lands on 0.
  if (count < 0 && static_cast<size_t>(-count) > t->position) return -1;
  // Moving forward leaves the vector's size alone; the next write grows it and zero-fills the gap.
  t->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(t->position) + count);
  return count;
}

// The JP2 writer needs this to return to a box whose length is known only once the codestream is
// complete.
OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user) {
  if (position < 0) return OPJ_FALSE;
  static_cast<MemoryTarget*>(user)->position = static_cast<size_t>(position);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

// Toolkit quality factor (2 best .. 255 smallest) as a compression ratio;
// the best factors code losslessly.
float Ratio(int32_t factor) {
  // The default of 80 gives a ratio of 10, that is 10:1.
  if (factor <= 0) factor = 80;
  if (factor > 255) factor = 255;
  // OpenJPEG reads a rate of 0 as lossless. Factor 8 still gives 0, 9 gives 1.125 and 255 gives
  // 31.875.
  return factor <= 8 ? 0.0f : static_cast<float>(factor) / 8.0f;
}

}  // namespace

int Jpeg2000Encode(const Picture& src, int32_t quality, std::vector<uint8_t>& out) {
  if (!OpenJpeg()) return VK_ERR_NOT_AVAILABLE;
  // A grey palette of fewer than 8 bits also counts as grey and is widened to 8; a colour palette
  // becomes 24-bit.
  const bool grey = src.bpp <= 8 && src.IsGreyPalette();
  Picture converted;
  const Picture* pic = &src;
  const int32_t want = grey ? 8 : 24;
  if (src.bpp != want) {
    const int st = ConvertDepth(src, want, converted);
    if (st != VK_SUCCESS) return st;
    pic = &converted;
  }
  const int components = grey ? 1 : 3;
  opj_image_cmptparm_t parms[3];
  // Zeroing also sets the component offsets to 0 and marks the samples as unsigned.
  std::memset(parms, 0, sizeof parms);
  for (int c = 0; c < components; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = static_cast<OPJ_UINT32>(pic->width);
    parms[c].h = static_cast<OPJ_UINT32>(pic->height);
    parms[c].prec = 8;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(
      opj_image_create(static_cast<OPJ_UINT32>(components), parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return VK_ERR_NO_MEMORY;
  // opj_image_create sizes the component planes but leaves the image area to the caller, and the
  // encoder takes its dimensions from these four fields.
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(pic->width);
  image->y1 = static_cast<OPJ_UINT32>(pic->height);
  for (int32_t y = 0; y < pic->height; ++y) {
    const uint8_t* row = pic->Row(y);
    // Component planes have no row padding, so the index uses the width, while Row finds the
    // source row.
    const size_t at = static_cast<size_t>(y) * pic->width;
    for (int32_t x = 0; x < pic->width; ++x) {
      if (grey) {
        image->comps[0].data[at + x] = row[x];
      } else {  // B, G, R in memory
        image->comps[0].data[at + x] = row[3 * x + 2];
        image->comps[1].data[at + x] = row[3 * x + 1];
        image->comps[2].data[at + x] = row[3 * x];
      }
    }
  }
  opj_cparameters_t p;
  // This fills the whole structure, so it must come before the settings below.
  opj_set_default_encoder_parameters(&p);
  const float ratio = Ratio(quality);
  p.tcp_numlayers = 1;
  p.cp_disto_alloc = 1;
  p.tcp_rates[0] = ratio;
  // Lossless coding needs the reversible wavelet; the irreversible one rounds, so it is used only
  // when a ratio is set.
  p.irreversible = ratio > 0 ? 1 : 0;
  // The colour transform works on three components together, so grey has to leave it off.
  p.tcp_mct = components == 3 ? 1 : 0;
  // Each resolution level halves the image: small images have fewer.
  int levels = 1;
  // The count includes full size and follows the shorter side: 1 pixel gives 1 level, 16 gives 5,
  // and 32 or more gives 6.
  for (int32_t side = pic->width < pic->height ? pic->width : pic->height; side > 1 && levels < 6; side /= 2)
    ++levels;
  p.numresolution = levels;
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) return VK_ERR_NO_MEMORY;
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  if (!opj_setup_encoder(codec.get(), &p, image.get())) return VK_ERR_INVALID_PARAMETER;
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) return VK_ERR_NO_MEMORY;
  std::vector<uint8_t> bytes;
  MemoryTarget target{&bytes};
  // No free function is passed because the target lives on this stack frame.
  opj_stream_set_user_data(stream.get(), &target, nullptr);
  opj_stream_set_write_function(stream.get(), WriteBytes);
  opj_stream_set_skip_function(stream.get(), SkipBytes);
  opj_stream_set_seek_function(stream.get(), SeekTo);
  // The three calls must run in this order, and a failure stops the chain.
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    return VK_ERR_FILE_WRITE;
  // The caller's vector changes only here, so a failed encode leaves its contents as they were.
  out.swap(bytes);
  return VK_SUCCESS;
}

}  // namespace vkfil

// Sources joined after this one in a unity batch see the library's own names.
#undef opj_create_compress
#undef opj_destroy_codec
#undef opj_encode
#undef opj_end_compress
#undef opj_image_create
#undef opj_image_destroy
#undef opj_set_default_encoder_parameters
#undef opj_set_error_handler
#undef opj_set_info_handler
#undef opj_set_warning_handler
#undef opj_setup_encoder
#undef opj_start_compress
#undef opj_stream_create
#undef opj_stream_destroy
#undef opj_stream_set_seek_function
#undef opj_stream_set_skip_function
#undef opj_stream_set_user_data
#undef opj_stream_set_write_function
