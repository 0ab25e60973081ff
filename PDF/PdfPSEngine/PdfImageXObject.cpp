// Image XObjects: an image keeps the compressed data PDF can carry, with its
// filter and parameters; anything else is decoded and written unfiltered.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAdaptations.h"

namespace pdf_image_xobject_detail {

// The compressed kinds PDF carries as they are. Others (JBIG2, PNG, ...)
// take the raw path.
bool PutFilterAndParams(fz_context* ctx, pdf_obj* dict, pdf_obj* parms, const fz_image* image,
                        const fz_compression_params& p) {
  // Zero values write no key at all, so a dictionary whose fields are all zero stays empty and
  // v_pdf_add_image can remove it.
  auto putInt = [&](pdf_obj* key, int value) {
    if (value) pdf_dict_put_int(ctx, parms, key, value);
  };
  auto putTrue = [&](pdf_obj* key, int value) {
    if (value) pdf_dict_put_bool(ctx, parms, key, 1);
  };
  switch (p.type) {
    case FZ_IMAGE_FAX:
      putInt(PDF_NAME(Columns), p.u.fax.columns);
      putInt(PDF_NAME(Rows), p.u.fax.rows);
      putInt(PDF_NAME(K), p.u.fax.k);
      putInt(PDF_NAME(DamagedRowsBeforeError), p.u.fax.damaged_rows_before_error);
      putTrue(PDF_NAME(EndOfLine), p.u.fax.end_of_line);
      putTrue(PDF_NAME(EncodedByteAlign), p.u.fax.encoded_byte_align);
      putTrue(PDF_NAME(EndOfBlock), p.u.fax.end_of_block);
      putTrue(PDF_NAME(BlackIs1), p.u.fax.black_is_1);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
      return true;
    case FZ_IMAGE_FLATE:
      putInt(PDF_NAME(Columns), p.u.flate.columns);
      putInt(PDF_NAME(Colors), p.u.flate.colors);
      putInt(PDF_NAME(Predictor), p.u.flate.predictor);
      if (p.u.flate.bpc) pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), image->bpc);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
      return true;
    case FZ_IMAGE_LZW:
      putInt(PDF_NAME(Columns), p.u.lzw.columns);
      putInt(PDF_NAME(Colors), p.u.lzw.colors);
      putInt(PDF_NAME(Predictor), p.u.lzw.predictor);
      putInt(PDF_NAME(EarlyChange), p.u.lzw.early_change);
      putInt(PDF_NAME(BitsPerComponent), p.u.lzw.bpc);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(LZWDecode));
      return true;
    case FZ_IMAGE_RLD:
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(RunLengthDecode));
      return true;
    case FZ_IMAGE_JPEG:
      // Zero is a real setting here and has to reach the reader. Only -1 stands for an unset
      // value, so this test cannot go through putInt, which drops zeros.
      if (p.u.jpeg.color_transform != -1)
        pdf_dict_put_int(ctx, parms, PDF_NAME(ColorTransform), p.u.jpeg.color_transform);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(DCTDecode));
      return true;
    case FZ_IMAGE_JPX:
      putInt(PDF_NAME(SMaskInData), p.u.jpx.smask_in_data);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(JPXDecode));
      return true;
    default:
      return false;
  }
}

// A missing space passes, since it is later counted as 0 colourants and named DeviceGray. The test
// looks at the kind of space, so Indexed, Lab and Separation images fail it and take the decoded
// path.
bool IsDeviceFamily(fz_context* ctx, fz_colorspace* cs) {
  if (!cs) return true;
  switch (fz_colorspace_type(ctx, cs)) {
    case FZ_COLORSPACE_GRAY:
    case FZ_COLORSPACE_RGB:
    case FZ_COLORSPACE_BGR:
    case FZ_COLORSPACE_CMYK:
      return true;
    default:
      return false;
  }
}

// Zero colourants means no colour space, as in an alpha-only pixmap, and is written as gray. A
// count such as 2 or 5 raises, so callers must be inside an fz_try that releases what they hold.
pdf_obj* DeviceSpaceName(fz_context* ctx, int colourants) {
  switch (colourants) {
    case 0:
    case 1:
      return PDF_NAME(DeviceGray);
    case 3:
      return PDF_NAME(DeviceRGB);
    case 4:
      return PDF_NAME(DeviceCMYK);
    default:
      fz_throw(ctx, FZ_ERROR_GENERIC, "only Gray, RGB, and CMYK colorspaces supported");
  }
}

// A decoded pixmap in a space that the device names describe: Separation,
// DeviceN and Lab samples would read as other colours under those names.
fz_pixmap* ToDeviceSpace(fz_context* ctx, fz_pixmap* pix) {
  if (IsDeviceFamily(ctx, pix->colorspace)) return pix;
  fz_colorspace* target = nullptr;
  // The component count picks the target, so the conversion keeps the number of colourants: a
  // Separation pixmap (1) becomes gray and a Lab pixmap (3) becomes RGB.
  switch (fz_colorspace_n(ctx, pix->colorspace)) {
    case 1: target = fz_device_gray(ctx); break;
    case 3: target = fz_device_rgb(ctx); break;
    case 4: target = fz_device_cmyk(ctx); break;
    default: return pix;  // odd counts keep the documented refusal
  }
  fz_pixmap* converted = nullptr;
  fz_var(pix);
  // The last argument, 0, asks for no alpha in the result, so a converted pixmap holds colour
  // bytes only.
  fz_try(ctx) { converted = fz_convert_pixmap(ctx, pix, target, nullptr, nullptr, fz_default_color_params, 0); }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return converted;
}

// Raw rows: k bytes a pixel (alpha dropped; an alpha-only pixmap as gray).
fz_buffer* RawSamples(fz_context* ctx, const fz_pixmap* pix) {
  // For RGB with alpha, n is 4 and alpha 1, so k is 3. An alpha-only pixmap would give 1 - 1 = 0
  // bytes, hence the separate case for n == 1.
  const int k = pix->n == 1 ? 1 : pix->n - pix->alpha;
  const size_t row = static_cast<size_t>(k) * pix->w;
  fz_buffer* buf = fz_new_buffer(ctx, row * pix->h + 1);
  unsigned char* out = buf->data;
  for (int y = 0; y < pix->h; ++y) {
    // Rows are found through stride because a pixmap may pad them, while PDF expects unfiltered
    // 8-bit rows to follow each other without gaps.
    const unsigned char* in = pix->samples + y * pix->stride;
    if (pix->alpha && k > 1) {
      for (int x = 0; x < pix->w; ++x, in += pix->n, out += k) memcpy(out, in, k);
    } else {
      memcpy(out, in, row);
      out += row;
    }
  }
  // The bytes were written straight through buf->data, which leaves the buffer's length at 0, so
  // it has to be set by hand or the stream would be empty.
  buf->len = row * pix->h;
  return buf;
}

// A mask is one bit a pixel: 1 where nothing is painted (coverage or gray
// below half), so readers that honour ImageMask see the right shape.
fz_buffer* MaskBits(fz_context* ctx, const fz_pixmap* pix) {
  // Each row starts on a whole byte, as PDF requires: a width of 10 gives (10 + 7) / 8 = 2 bytes.
  const size_t row = (static_cast<size_t>(pix->w) + 7) / 8;
  fz_buffer* buf = fz_new_buffer(ctx, row * pix->h + 1);
  // The loop below only sets bits and never clears them, so the rows must start as zeros.
  memset(buf->data, 0, row * pix->h);
  const bool coverage = pix->colorspace == nullptr;
  for (int y = 0; y < pix->h; ++y) {
    const unsigned char* in = pix->samples + y * pix->stride;
    unsigned char* out = buf->data + y * row;
    for (int x = 0; x < pix->w; ++x) {
      // Without a colour space the last component is read as coverage, and 127 sets the bit while
      // 128 does not. With one, the first component is read and the test turns round: 128 sets the
      // bit and 127 does not.
      const unsigned char v = in[x * pix->n + (coverage ? pix->n - 1 : 0)];
      const bool unpainted = coverage ? v < 128 : v >= 128;
      // The leftmost pixel is the highest bit: x = 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
      if (unpainted) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  buf->len = row * pix->h;
  return buf;
}

}  // namespace pdf_image_xobject_detail

namespace pixd = pdf_image_xobject_detail;

// Returns a reference the caller must drop, or null without a context; every other failure is
// raised. A non-zero mask writes a stencil (ImageMask) instead of a coloured image.
pdf_obj* v_pdf_add_image(fz_context* ctx, pdf_document* doc, fz_image* image, int mask) {
  if (!ctx) return nullptr;
  if (!doc || !image) fz_throw(ctx, FZ_ERROR_GENERIC, "no document or image to add");
  fz_pixmap* pix = nullptr;
  fz_buffer* buf = nullptr;
  pdf_obj* ref = nullptr;
  pdf_obj* smask = nullptr;
  // These four are assigned inside fz_try and read in the always and catch blocks. Without fz_var
  // their values could be lost when an error jumps out.
  fz_var(pix);
  fz_var(buf);
  fz_var(ref);
  fz_var(smask);
  fz_try(ctx) {
    fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, image);
    ref = pdf_add_new_dict(ctx, doc, 8);
    pdf_obj* parms = pdf_dict_put_dict(ctx, ref, PDF_NAME(DecodeParms), 4);
    pdf_dict_put(ctx, ref, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, ref, PDF_NAME(Subtype), PDF_NAME(Image));
    // Compressed data is kept only when the device names describe its space.
    const bool keep = cbuf && cbuf->buffer && pixd::IsDeviceFamily(ctx, image->colorspace) &&
                      pixd::PutFilterAndParams(ctx, ref, parms, image, cbuf->params);
    int colourants;
    if (keep) {
      // RunLengthDecode writes no parameters, nor does a JPEG with an unset colour transform.
      // parms is borrowed from ref and must not be used after this deletion.
      if (pdf_dict_len(ctx, parms) == 0) pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
      pdf_dict_put_int(ctx, ref, PDF_NAME(Width), image->w);
      pdf_dict_put_int(ctx, ref, PDF_NAME(Height), image->h);
      // The compressed buffer belongs to the image, so an own reference is taken to balance the
      // drop in the always block.
      buf = fz_keep_buffer(ctx, cbuf->buffer);
      if (image->use_decode) {
        // Decode holds a low and a high value per component, so an RGB image gets 6 numbers.
        pdf_obj* decode = pdf_dict_put_array(ctx, ref, PDF_NAME(Decode), 2 * image->n);
        for (int i = 0; i < 2 * image->n; ++i) pdf_array_push_real(ctx, decode, image->decode[i]);
      } else if (cbuf->params.type == FZ_IMAGE_JPEG && image->invert_cmyk_jpeg && image->n == 4) {
        // Adobe CMYK JPEGs store inverted inks; PDF readers undo that only
        // through Decode, so without it the picture would come out negative.
        pdf_obj* decode = pdf_dict_put_array(ctx, ref, PDF_NAME(Decode), 8);
        for (int i = 0; i < 4; ++i) {
          pdf_array_push_real(ctx, decode, 1);
          pdf_array_push_real(ctx, decode, 0);
        }
      }
      colourants = image->colorspace ? fz_colorspace_n(ctx, image->colorspace) : 0;
      if (mask) {
        // A stencil gets no ColorSpace entry, because PDF does not allow one beside ImageMask.
        pdf_dict_put_bool(ctx, ref, PDF_NAME(ImageMask), 1);
        pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), image->bpc);
      } else {
        pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), image->bpc);
        pdf_dict_put(ctx, ref, PDF_NAME(ColorSpace), pixd::DeviceSpaceName(ctx, colourants));
      }
    } else {
      // The null arguments ask for the whole image without a target size. From here on the pixmap,
      // not the image, gives the size and colourants, so the dictionary matches the samples
      // written.
      pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      if (!mask) pix = pixd::ToDeviceSpace(ctx, pix);
      pdf_dict_put_int(ctx, ref, PDF_NAME(Width), pix->w);
      pdf_dict_put_int(ctx, ref, PDF_NAME(Height), pix->h);
      if (mask) {
        buf = pixd::MaskBits(ctx, pix);
        pdf_dict_put_bool(ctx, ref, PDF_NAME(ImageMask), 1);
        pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), 1);
      } else {
        colourants = pix->colorspace ? fz_colorspace_n(ctx, pix->colorspace) : 0;
        // The name is looked up before the samples are copied, so an unsupported colourant count
        // raises before that work is done.
        pdf_obj* space = pixd::DeviceSpaceName(ctx, colourants);
        buf = pixd::RawSamples(ctx, pix);
        pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put(ctx, ref, PDF_NAME(ColorSpace), space);
      }
    }
    if (image->mask) {
      // A soft mask is itself a gray image rather than a stencil, so the recursive call passes 0.
      // The dictionary takes its own reference to it, and the one held here is dropped in the
      // always block.
      smask = v_pdf_add_image(ctx, doc, image->mask, 0);
      pdf_dict_put(ctx, ref, PDF_NAME(SMask), smask);
    }
    // The final 1 says that the bytes already match the dictionary. With 0 the library would
    // remove Filter and DecodeParms, and kept compressed data could no longer be read.
    pdf_update_stream(ctx, doc, ref, buf, 1);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pix);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, smask);
  }
  fz_catch(ctx) {
    // The reference is released only on failure; on success it passes to the caller.
    pdf_drop_obj(ctx, ref);
    fz_rethrow(ctx);
  }
  return ref;
}
