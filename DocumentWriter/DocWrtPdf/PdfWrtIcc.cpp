// PDF/A output intent with an embedded sRGB IEC61966-2.1 profile. The
// profile (ICC version 2) is built here from the published primaries and
// tone curve and deflated once per file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PdfWrtDoc.h"
#include "PdfWrtDocObjects.h"
#include "vkkrn.h"

namespace {

// Builds an ICC profile in memory and writes the two PDF objects that refer to it. The builder
// appends big-endian values to a byte vector; the small helpers each return one finished tag, and
// BuildSrgbProfile lays out header, tag table and tag data from them. pdfwrt_writeIccProfile
// deflates the result into a stream object, while pdfwrt_writeOutputIntents writes the array
// pointing to it. The link is doc->wellKnownObjects[kObjIccProfile], so the profile has to be
// written under that same object number.
struct IccBuilder {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
  }
  void Tag(const char* sig) { bytes.insert(bytes.end(), sig, sig + 4); }
  // Signed 16.16 fixed point, rounded to nearest: 0.9642 * 65536 = 63189.8 becomes 63190, stored
  // as 00 00 F6 D6.
  void S15(double v) { U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)))); }
  void Pad() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

std::vector<uint8_t> XyzTag(double x, double y, double z) {
  IccBuilder b;
  b.Tag("XYZ ");
  b.U32(0);
  b.S15(x);
  b.S15(y);
  b.S15(z);
  return b.bytes;
}

std::vector<uint8_t> TextDescription(const char* text) {
  IccBuilder b;
  // The count includes the terminating zero, which is copied along with the text.
  const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
  b.Tag("desc");
  b.U32(0);
  b.U32(n);
  b.bytes.insert(b.bytes.end(), text, text + n);
  b.U32(0);  // Unicode language and count
  b.U32(0);
  b.U16(0);  // ScriptCode code and count
  b.bytes.push_back(0);
  // The ScriptCode text has a fixed field of 67 bytes that must be present even when its count is
  // 0.
  b.bytes.insert(b.bytes.end(), 67, 0);
  return b.bytes;
}

std::vector<uint8_t> Text(const char* text) {
  IccBuilder b;
  b.Tag("text");
  b.U32(0);
  b.bytes.insert(b.bytes.end(), text, text + std::strlen(text) + 1);
  return b.bytes;
}

std::vector<uint8_t> SrgbCurve() {
  IccBuilder b;
  b.Tag("curv");
  b.U32(0);
  constexpr int kPoints = 1024;
  b.U32(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double v = i / double(kPoints - 1);
    // Linear near black and a power curve above: point 41 (v = 0.0401) is still on the straight
    // part and gives 203, point 42 is the first on the power part.
    const double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    b.U16(static_cast<uint16_t>(std::lround(l * 65535.0)));
  }
  return b.bytes;
}

std::vector<uint8_t> BuildSrgbProfile() {
  struct Entry {
    const char* sig;
    std::vector<uint8_t> data;
  };
  const std::vector<uint8_t> curve = SrgbCurve();
  // D50-adapted primaries of sRGB (Bradford), as profile connection space needs.
  std::vector<Entry> tags = {{"desc", TextDescription("sRGB IEC61966-2.1")},
                             {"cprt", Text("No copyright, use freely")},
                             {"wtpt", XyzTag(0.9642, 1.0, 0.8249)},
                             {"rXYZ", XyzTag(0.4360, 0.2225, 0.0139)},
                             {"gXYZ", XyzTag(0.3851, 0.7169, 0.0971)},
                             {"bXYZ", XyzTag(0.1431, 0.0606, 0.7141)},
                             {"rTRC", curve},
                             {"gTRC", curve},
                             {"bTRC", curve}};
  IccBuilder b;
  b.bytes.assign(128, 0);
  b.U32(static_cast<uint32_t>(tags.size()));
  // Tag data start behind the 128-byte header, the 4-byte count and 12 bytes per table entry: with
  // nine tags, at 240.
  uint32_t offset = static_cast<uint32_t>(128 + 4 + 12 * tags.size());
  std::vector<uint32_t> offsets;
  uint32_t curveOffset = 0;
  for (Entry& t : tags) {
    // The three tone curves share one copy of the data.
    const bool sharedCurve = t.sig[1] == 'T' && curveOffset != 0;
    const uint32_t at = sharedCurve ? curveOffset : offset;
    // rTRC comes first among the curves and fixes the shared offset; gTRC and bTRC then repeat it.
    // Only the curve signatures have a capital T in second place.
    if (t.sig[1] == 'T' && curveOffset == 0) curveOffset = offset;
    b.Tag(t.sig);
    b.U32(at);
    b.U32(static_cast<uint32_t>(t.data.size()));
    // Offsets advance by padded sizes although the table holds the real ones: the 33 bytes of cprt
    // at 348 put wtpt at 384. The copy loop below must pad in the same way.
    if (!sharedCurve) offset += static_cast<uint32_t>((t.data.size() + 3) & ~size_t(3));
    // Despite its name the vector holds flags: 1 if the entry's data are to be written, 0 if it
    // reuses the first curve.
    offsets.push_back(sharedCurve ? 0 : 1);
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    if (!offsets[i]) continue;
    b.bytes.insert(b.bytes.end(), tags[i].data.begin(), tags[i].data.end());
    b.Pad();
  }
  IccBuilder h;
  // The total size is known only once all tags are in place, so the header is built last and
  // copied over the zeros reserved for it. It fills 80 bytes; the remaining 48 stay zero.
  h.U32(static_cast<uint32_t>(b.bytes.size()));
  h.U32(0);          // preferred CMM
  h.U32(0x02100000);  // version 2.1
  h.Tag("mntr");
  h.Tag("RGB ");
  h.Tag("XYZ ");
  for (int i = 0; i < 6; ++i) h.U16(0);  // date
  h.Tag("acsp");
  h.U32(0);  // platform
  h.U32(0);  // flags
  h.U32(0);  // manufacturer
  h.U32(0);  // model
  h.U32(0);  // attributes
  h.U32(0);
  h.U32(0);  // rendering intent: perceptual
  h.S15(0.9642);
  h.S15(1.0);
  h.S15(0.8249);
  std::memcpy(b.bytes.data(), h.bytes.data(), h.bytes.size());
  return b.bytes;
}

}  // namespace

uint64_t pdfwrt_writeOutputIntents(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return 0;
  pdfwrt_printf(doc,
                "[<</Info(sRGB IEC61966-2.1)/S/GTS_PDFA1/OutputConditionIdentifier(Custom)/OutputCondition()"
                "/DestOutputProfile %d 0 R/Type/OutputIntent/RegistryName()>>]\nendobj\n",
                doc->wellKnownObjects[kObjIccProfile]);
  return doc->position;
}

uint64_t pdfwrt_writeIccProfile(PDFWRTDoc* doc, int32_t n) {
  const std::vector<uint8_t> profile = BuildSrgbProfile();
  uint8_t* packed = nullptr;
  uint64_t packedLength = 0;
  // Deflating comes before the object is begun, so a failure here returns 0 without opening an
  // object.
  if (pdfwrt_deflate(doc, profile.data(), profile.size(), &packed, &packedLength) != 1) return 0;
  if (pdfwrt_beginObject(doc, n)) {
    pdfwrt_printf(doc, "<</Length %llu/Filter/FlateDecode/N 3>>stream\n", static_cast<unsigned long long>(packedLength));
    pdfwrt_writeBytes(doc, packed, packedLength);
    pdfwrt_write(doc, "\nendstream\nendobj\n");
  }
  V_LocalFree(packed, __LINE__, __FILE__);
  return doc->position;
}
