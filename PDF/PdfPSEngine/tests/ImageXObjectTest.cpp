/*
 * One image of each compression kind is turned into an image XObject with v_pdf_add_image, placed
 * alone on a page of its own size, and the saved file is checked by qpdf, by a Python script that
 * reads the keys and by mutool's drawing. Cases lists the sources with the keys expected for each,
 * and its order is the link between all steps: case i is page i + 1, line i of the key listing and
 * entry i of the decoded sources. The document is saved and dropped before the tools read the
 * file, while the decoded sources are kept until the comparison ends.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkstatus.h"

namespace image_xobject_test {

using XObjectContext = pdf_fixtures::ScopedContext;

// The bytes are copied into the buffer, so it does not depend on the local vector. The caller
// drops it or passes it on.
fz_buffer* FileBuffer(fz_context* ctx, const std::string& name) {
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(pdf_fixtures::FixturePath(name));
  return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
}

fz_image* ImageFromFile(fz_context* ctx, const char* name) {
  fz_buffer* buf = FileBuffer(ctx, name);
  fz_image* image = fz_new_image_from_buffer(ctx, buf);
  // The image holds its own reference to the buffer, so only the local one is given up here.
  fz_drop_buffer(ctx, buf);
  return image;
}

// Run-length data: literal runs of up to 128 bytes, then the end mark.
fz_buffer* RunLengthEncode(fz_context* ctx, const unsigned char* data, size_t size) {
  // Room for the data, a length byte for each run and the end mark. The base fixture's 7869 bytes
  // make 61 full runs and one of 61 bytes, so 7869 + 62 + 1 = 7932 bytes, exactly the capacity
  // asked for.
  fz_buffer* out = fz_new_buffer(ctx, size + size / 128 + 2);
  for (size_t at = 0; at < size; at += 128) {
    const size_t run = std::min<size_t>(128, size - at);
    // The length byte stores the run length less one: 127 for a full run, 60 for a last run of 61.
    // That keeps lengths within 0 to 127 and leaves 128 free for the end mark.
    fz_append_byte(ctx, out, static_cast<int>(run - 1));
    fz_append_data(ctx, out, data + at, run);
  }
  fz_append_byte(ctx, out, 128);
  return out;
}

// Takes over data: the buffer goes into the compressed buffer without an extra reference, and the
// image then owns both. Callers must not drop data afterwards, which is why the cases drop only
// their pixmaps.
fz_image* CompressedImage(fz_context* ctx, int w, int h, int bpc, fz_colorspace* cs, const fz_compression_params& params,
                          fz_buffer* data) {
  auto* cbuf = static_cast<fz_compressed_buffer*>(fz_calloc(ctx, 1, sizeof(fz_compressed_buffer)));
  cbuf->params = params;
  cbuf->buffer = data;
  return fz_new_image_from_compressed_buffer(ctx, w, h, bpc, cs, 72, 72, 0, 0, nullptr, nullptr, cbuf, nullptr);
}

// The base fixture's pixels, 61 x 43 RGB.
fz_pixmap* BasePixmap(fz_context* ctx) {
  // The caller owns the returned pixmap, which stays valid after the image and buffer are dropped.
  fz_buffer* buf = FileBuffer(ctx, "base.ppm");
  fz_image* image = fz_new_image_from_buffer(ctx, buf);
  fz_pixmap* pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  fz_drop_image(ctx, image);
  fz_drop_buffer(ctx, buf);
  return pix;
}

// make builds the source and hands its reference to the test. In keys, "-" stands for a key that
// is absent and {} for an empty dictionary. A case with exact false and no drawnLike is checked
// for its keys and drawn size, but not for its pixels.
struct XObjectCase {
  const char* name;
  std::function<fz_image*(fz_context*)> make;
  int mask;
  const char* keys;  // (raw images keep an empty DecodeParms) Filter DecodeParms BitsPerComponent ColorSpace ImageMask SMask, as pikepdf reads them
  bool exact;        // the page shows exactly the source pixels
  const char* drawnLike = nullptr;  // or exactly what mutool draws of this fixture file
};

// New cases can go anywhere in the list, since pages, key lines and sources follow its order by
// index.
std::vector<XObjectCase> Cases() {
  std::vector<XObjectCase> cases;
  cases.push_back({"jpeg",
                   [](fz_context* ctx) { return ImageFromFile(ctx, "baseline.jpg"); },
                   0, "/DCTDecode - 8 /DeviceRGB - -", false});
  // An Adobe CMYK JPEG keeps its inverted samples readable.
  cases.push_back({"jpeg-cmyk",
                   [](fz_context* ctx) { return ImageFromFile(ctx, "cmyk.jpg"); },
                   0, "/DCTDecode - 8 /DeviceCMYK - -", false, "cmyk.jpg"});
  cases.push_back({"jpx",
                   [](fz_context* ctx) { return ImageFromFile(ctx, "base.jp2"); },
                   0, "/JPXDecode - 8 /DeviceRGB - -", false});
  cases.push_back({"flate",
                   [](fz_context* ctx) {
                     fz_pixmap* base = BasePixmap(ctx);
                     // compressBound gives the worst-case size for the buffer. compress then
                     // replaces size with the length it really wrote.
                     uLongf size = compressBound(base->w * base->h * 3);
                     fz_buffer* data = fz_new_buffer(ctx, size);
                     compress(data->data, &size, base->samples, base->w * base->h * 3);
                     // The data was written straight into the buffer's memory, so its length has
                     // to be set by hand; otherwise the buffer would still count as empty.
                     data->len = size;
                     fz_compression_params p{};
                     p.type = FZ_IMAGE_FLATE;
                     fz_image* image = CompressedImage(ctx, base->w, base->h, 8, fz_device_rgb(ctx), p, data);
                     fz_drop_pixmap(ctx, base);
                     return image;
                   },
                   0, "/FlateDecode - 8 /DeviceRGB - -", true});
  cases.push_back({"lzw",
                   [](fz_context* ctx) {
                     fz_compression_params p{};
                     p.type = FZ_IMAGE_LZW;
                     // The expected keys require this to be written out as EarlyChange=1.
                     p.u.lzw.early_change = 1;
                     return CompressedImage(ctx, 61, 43, 8, fz_device_rgb(ctx), p, FileBuffer(ctx, "lzw_rgb.bin"));
                   },
                   0, "/LZWDecode {EarlyChange=1} 8 /DeviceRGB - -", true});
  cases.push_back({"runlength",
                   [](fz_context* ctx) {
                     fz_pixmap* base = BasePixmap(ctx);
                     fz_buffer* data = RunLengthEncode(ctx, base->samples, base->w * base->h * 3);
                     fz_compression_params p{};
                     p.type = FZ_IMAGE_RLD;
                     fz_image* image = CompressedImage(ctx, base->w, base->h, 8, fz_device_rgb(ctx), p, data);
                     fz_drop_pixmap(ctx, base);
                     return image;
                   },
                   0, "/RunLengthDecode - 8 /DeviceRGB - -", true});
  cases.push_back({"ccitt",
                   [](fz_context* ctx) {
                     fz_compression_params p{};
                     p.type = FZ_IMAGE_FAX;
                     // The size is given twice, here for the decoder and below for the image, and
                     // the two must agree. All five settings have to come back as DecodeParms in
                     // the expected keys, and a negative K selects Group 4 coding.
                     p.u.fax.columns = 61;
                     p.u.fax.rows = 43;
                     p.u.fax.k = -1;
                     p.u.fax.black_is_1 = 1;
                     p.u.fax.encoded_byte_align = 1;
                     return CompressedImage(ctx, 61, 43, 1, fz_device_gray(ctx), p, FileBuffer(ctx, "ccitt_g4.bin"));
                   },
                   0, "/CCITTFaxDecode {BlackIs1=True,Columns=61,EncodedByteAlign=True,K=-1,Rows=43} 1 /DeviceGray - -",
                   false});
  // An Indexed image keeps no compressed data: under a device name its
  // indices would read as gray levels.
  cases.push_back({"indexed",
                   [](fz_context* ctx) {
                     fz_document* doc = pdf_fixtures::OpenDocument(ctx, pdf_fixtures::FixturePath("mixed.pdf"));
                     pdf_document* pdf = pdf_specifics(ctx, doc);
                     pdf_obj* xobjects = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, pdf, 0), "Resources/XObject");
                     fz_image* image = pdf_load_image(ctx, pdf, pdf_dict_gets(ctx, xobjects, "Ix"));
                     // The image is used after this, so it has to hold by itself whatever it needs
                     // from the document.
                     fz_drop_document(ctx, doc);
                     return image;
                   },
                   0, "- {} 8 /DeviceRGB - -", true});
  cases.push_back({"raw-rgba",
                   [](fz_context* ctx) {
                     fz_pixmap* base = BasePixmap(ctx);
                     fz_pixmap* withAlpha = fz_new_pixmap(ctx, fz_device_rgb(ctx), base->w, base->h, nullptr, 1);
                     // Widens three bytes per pixel to four: pixel 2 moves from offset 6 to offset
                     // 8. Alpha is 255 throughout, so nothing visible is lost, and the expected
                     // keys show plain RGB without a soft mask.
                     for (int i = 0; i < base->w * base->h; ++i) {
                       memcpy(withAlpha->samples + 4 * i, base->samples + 3 * i, 3);
                       withAlpha->samples[4 * i + 3] = 255;
                     }
                     fz_drop_pixmap(ctx, base);
                     fz_image* image = fz_new_image_from_pixmap(ctx, withAlpha, nullptr);
                     fz_drop_pixmap(ctx, withAlpha);
                     return image;
                   },
                   0, "- {} 8 /DeviceRGB - -", true});
  cases.push_back({"raw-alpha-only",
                   [](fz_context* ctx) {
                     // Without a colour space the single component is alpha. The expected keys
                     // have it written as an 8-bit gray image, and its values must be drawn as
                     // gray levels.
                     fz_pixmap* alpha = fz_new_pixmap(ctx, nullptr, 40, 30, nullptr, 1);
                     for (int i = 0; i < 40 * 30; ++i) alpha->samples[i] = static_cast<unsigned char>(i * 7);
                     fz_image* image = fz_new_image_from_pixmap(ctx, alpha, nullptr);
                     fz_drop_pixmap(ctx, alpha);
                     return image;
                   },
                   0, "- {} 8 /DeviceGray - -", true});
  cases.push_back({"raw-with-soft-mask",
                   [](fz_context* ctx) {
                     fz_pixmap* base = BasePixmap(ctx);
                     fz_pixmap* gray = fz_new_pixmap(ctx, fz_device_gray(ctx), base->w, base->h, nullptr, 0);
                     // The cast wraps every 256 pixels, so the mask runs through all levels from
                     // clear to opaque.
                     for (int i = 0; i < base->w * base->h; ++i) gray->samples[i] = static_cast<unsigned char>(i);
                     fz_image* mask = fz_new_image_from_pixmap(ctx, gray, nullptr);
                     fz_image* image = fz_new_image_from_pixmap(ctx, base, mask);
                     // The image keeps its own reference to the mask, so the local one can go. The
                     // mask changes what the page shows while the decoded source leaves it out, so
                     // this case is not compared pixel by pixel.
                     fz_drop_image(ctx, mask);
                     fz_drop_pixmap(ctx, gray);
                     fz_drop_pixmap(ctx, base);
                     return image;
                   },
                   0, "- {} 8 /DeviceRGB - stream", false});
  cases.push_back({"raw-mask",
                   [](fz_context* ctx) {
                     fz_pixmap* gray = fz_new_pixmap(ctx, fz_device_gray(ctx), 20, 10, nullptr, 0);
                     // In each row of 20 the left ten samples are 0 and the right ten 255. Added
                     // with mask set, the image must be written with 1 bit per component, and the
                     // left half must be drawn black.
                     for (int i = 0; i < 200; ++i) gray->samples[i] = (i % 20) < 10 ? 0 : 255;
                     fz_image* image = fz_new_image_from_pixmap(ctx, gray, nullptr);
                     fz_drop_pixmap(ctx, gray);
                     return image;
                   },
                   1, "- {} 1 - True -", true});
  return cases;
}

}  // namespace image_xobject_test

// Each compression kind becomes an image XObject that qpdf accepts, whose
// keys pikepdf reads as written, and that mutool draws as the source.
TEST(ImageXObject, EveryKindWritesACheckedObjectThatDrawsItsSource) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  image_xobject_test::XObjectContext c;
  const std::vector<image_xobject_test::XObjectCase> cases = image_xobject_test::Cases();
  pdf_document* doc = pdf_create_document(c.ctx);
  std::vector<fz_pixmap*> sources;
  for (const auto& k : cases) {
    fz_image* image = k.make(c.ctx);
    ASSERT_NE(image, nullptr) << k.name;
    pdf_obj* ref = v_pdf_add_image(c.ctx, doc, image, k.mask);
    ASSERT_NE(ref, nullptr) << k.name;
    // What the page should show: the image's own decoding, opaque.
    fz_pixmap* decoded = fz_get_pixmap_from_image(c.ctx, image, nullptr, nullptr, nullptr, nullptr);
    // Kept in case order and dropped at the end of the test; the pixmaps do not depend on the
    // document being built.
    sources.push_back(decoded);
    pdf_obj* resources = pdf_new_dict(c.ctx, doc, 1);
    pdf_obj* xobjects = pdf_dict_put_dict(c.ctx, resources, PDF_NAME(XObject), 1);
    pdf_dict_puts(c.ctx, xobjects, "Im", ref);
    // An image fills the unit square, so the matrix scales it to its pixel size in points. For 61
    // by 43 this gives "q 61 0 0 43 0 0 cm /Im Do Q", and at 72 dpi each image pixel lands on one
    // page pixel.
    std::string content = "q " + std::to_string(image->w) + " 0 0 " + std::to_string(image->h) + " 0 0 cm /Im Do Q";
    fz_buffer* contents = fz_new_buffer_from_copied_data(c.ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                         content.size());
    pdf_obj* page = pdf_add_page(c.ctx, doc, fz_make_rect(0, 0, image->w, image->h), 0, resources, contents);
    // pdf_add_page only creates the page object; it joins the page tree here. Position -1 appends,
    // which keeps the page order equal to the case order.
    pdf_insert_page(c.ctx, doc, -1, page);
    pdf_drop_obj(c.ctx, page);
    fz_drop_buffer(c.ctx, contents);
    pdf_drop_obj(c.ctx, resources);
    pdf_drop_obj(c.ctx, ref);
    fz_drop_image(c.ctx, image);
  }
  const std::string file = pdf_fixtures::ScratchDir() + "/xobjects.pdf";
  pdf_write_options opts = pdf_default_write_options;
  pdf_save_document(c.ctx, doc, file.c_str(), &opts);
  pdf_drop_document(c.ctx, doc);

  // An EXPECT, so that the key and pixel checks still run and can show which case is at fault.
  EXPECT_EQ(pdf_fixtures::RunCommand("qpdf --check '" + file + "' >/dev/null 2>&1"), 0);
  const std::string keys = pdf_fixtures::ScratchDir() + "/xobject_keys.txt";
  const std::string script = std::string(getenv("VK_TEST_SOURCE_DIR")) + "/read_image_keys.py";
  ASSERT_EQ(pdf_fixtures::RunCommand("/usr/bin/python3 '" + script + "' '" + file + "' > '" + keys + "'"), 0);
  std::ifstream in(keys);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string line;
    // If the script printed too few lines, line stays empty and the comparison fails under the
    // name of that case.
    std::getline(in, line);
    EXPECT_EQ(line, cases[i].keys) << cases[i].name;
    // Draw the page at 1:1 and compare with the decoded source.
    const fz_pixmap* src = sources[i];
    // Alpha-only sources have n 1 and alpha 1, so no colourants, and belong with gray. Masks are
    // drawn in gray as well, because they paint only black on white.
    const bool gray = src->n - src->alpha <= 1 || cases[i].mask;
    const std::string out = pdf_fixtures::ScratchDir() + "/xobject.pnm";
    // mutool numbers pages from 1, the cases from 0.
    ASSERT_TRUE(pdf_fixtures::MutoolDraw(file, static_cast<int>(i + 1), gray ? "-r 72 -c gray" : "-r 72 -c rgb", out));
    pdf_fixtures::NetpbmImage drawn;
    ASSERT_TRUE(pdf_fixtures::ReadNetpbm(out, &drawn));
    // The loops below index the drawn image with the source's width and height, so a mismatch has
    // to end the test here.
    ASSERT_EQ(drawn.w, src->w) << cases[i].name;
    ASSERT_EQ(drawn.h, src->h) << cases[i].name;
    if (cases[i].drawnLike) {
      const std::string like = pdf_fixtures::ScratchDir() + "/xobject_like.pnm";
      // The fixture is drawn at the source's pixel size, so both images have the same layout and
      // can be compared byte for byte.
      ASSERT_TRUE(pdf_fixtures::MutoolDraw(pdf_fixtures::FixturePath(cases[i].drawnLike), 1,
                                           "-c rgb -w " + std::to_string(src->w) + " -h " + std::to_string(src->h), like));
      pdf_fixtures::NetpbmImage want;
      ASSERT_TRUE(pdf_fixtures::ReadNetpbm(like, &want));
      // A plain truth check, so a mismatch does not print thousands of sample values.
      EXPECT_TRUE(want.samples == drawn.samples) << cases[i].name;
    }
    if (!cases[i].exact) continue;
    size_t differing = 0;
    for (int y = 0; y < src->h; ++y)
      for (int x = 0; x < src->w; ++x)
        for (int ch = 0; ch < drawn.n; ++ch) {
          // Source and drawing may have different component counts, so each uses its own step:
          // with RGBA drawn as RGB, pixel 2 of a row is at 8 in the source and at 6 in the
          // drawing. A source with one component supplies the same value for every drawn channel.
          int want = src->samples[y * src->stride + x * src->n + (src->n == 1 ? 0 : ch)];
          if (cases[i].mask) want = want < 128 ? 0 : 255;  // black where painted, white elsewhere
          // The source is addressed through its stride, while the drawn image is read as packed
          // rows with no padding.
          differing += drawn.samples[(y * src->w + x) * drawn.n + ch] != want;
        }
    EXPECT_EQ(differing, 0u) << cases[i].name;
  }
  for (fz_pixmap* pix : sources) fz_drop_pixmap(c.ctx, pix);
}

// With no context there is nothing to throw into, so the call just returns null. With a context, a
// missing document is thrown as an error and arrives as a status.
TEST(ImageXObject, ArgumentsAreChecked) {
  image_xobject_test::XObjectContext c;
  EXPECT_EQ(v_pdf_add_image(nullptr, nullptr, nullptr, 0), nullptr);
  int failed = 0;
  fz_try(c.ctx) { v_pdf_add_image(c.ctx, nullptr, nullptr, 0); }
  fz_catch(c.ctx) { failed = v_pdf_status_from_error(c.ctx); }
  EXPECT_EQ(failed, VK_ERR_PDF_NO_PAGES);
}
