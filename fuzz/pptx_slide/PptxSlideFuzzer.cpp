// Arbitrary bytes as the slide of a fixed presentation built in memory
// (theme, master, layout and two pictures), rendered through the file host
// at 24 dpi. Input that starts with 'T' is the theme part instead, under a
// fixed slide whose background and colours come from the theme; input that
// starts with 'M' is the master, under a slide whose placeholders inherit
// everything from it. The fixed master and layout give text styles and
// placeholder list styles, so slide placeholders take the whole chain.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../FontWarmUp.h"
#include "../HostPage.h"
#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace pptx_slide_fuzz {

#include "PptxSlideImages.inc"

// Every fixed root element splices this in. A slide, theme or master taken from the input has to
// bring its own declarations.
const char* const kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Rel() appends the kind to this prefix, so "theme" becomes the full relationship type.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// A shape tree with no shapes, so that a slide using it shows its background and whatever it
// inherits.
const std::string kTree =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree>";

// The CRC-32 that zip uses, in its reflected form, one table lookup per byte. Empty data gives 0,
// because the start value and the final inversion cancel out.
uint32_t Crc32(const uint8_t* data, size_t size) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight shifts, one per bit. For i = 128, seven of them bring c down to 1 and the eighth
      // leaves 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// A zip of stored entries.
struct Zip {
  // The two buffers grow side by side: bytes takes local headers and data, directory the matching
  // central records. Finish() joins them, and count must equal the number of records in directory.
  std::vector<uint8_t> bytes, directory;
  int count = 0;
  // Low byte first, as zip requires; bits above the sixteenth are dropped.
  void U16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 0xFF), v.push_back(x >> 8 & 0xFF); }
  // The low half goes first, so 0x04034b50 is stored as 50 4B 03 04, the familiar "PK" mark.
  void U32(std::vector<uint8_t>& v, uint32_t x) { U16(v, x & 0xFFFF), U16(v, x >> 16); }
  // Appends one entry to both buffers. Names are neither checked for duplicates nor changed, so
  // each must be the full part path with forward slashes.
  void Add(const std::string& name, const uint8_t* data, size_t size) {
    // The offset is taken before anything is appended, so it points at this entry's local header.
    // The first entry gets 0.
    const uint32_t crc = Crc32(data, size), offset = static_cast<uint32_t>(bytes.size());
    // Signature, version 2.0 needed, no flags, method 0 (stored), then zero time and date.
    U32(bytes, 0x04034b50), U16(bytes, 20), U16(bytes, 0), U16(bytes, 0), U16(bytes, 0), U16(bytes, 0);
    // Stored data has the same compressed and uncompressed size, hence the value twice.
    U32(bytes, crc), U32(bytes, static_cast<uint32_t>(size)), U32(bytes, static_cast<uint32_t>(size));
    U16(bytes, static_cast<uint32_t>(name.size())), U16(bytes, 0);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data, data + size);
    // The central record repeats the local fields, with an extra "made by" version in front. Its
    // checksum, sizes and name must agree with the local header.
    U32(directory, 0x02014b50), U16(directory, 20), U16(directory, 20), U16(directory, 0), U16(directory, 0);
    U16(directory, 0), U16(directory, 0), U32(directory, crc), U32(directory, static_cast<uint32_t>(size));
    U32(directory, static_cast<uint32_t>(size)), U16(directory, static_cast<uint32_t>(name.size()));
    // Extra field length, comment length, disk number and internal attributes, then the 32-bit
    // external attributes, all zero.
    U16(directory, 0), U16(directory, 0), U16(directory, 0), U16(directory, 0), U32(directory, 0);
    U32(directory, offset);
    directory.insert(directory.end(), name.begin(), name.end());
    ++count;
  }
  void Add(const std::string& name, const std::string& text) {
    Add(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  // Works on a copy, so the builder itself is left unchanged. The result is the entries, then the
  // directory, then the end record by which readers find the directory.
  std::vector<uint8_t> Finish() {
    std::vector<uint8_t> out = bytes;
    // The directory starts where the entries end; the end record stores this offset.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // Two disk numbers of 0, then the entry count twice: on this disk and in total.
    U32(out, 0x06054b50), U16(out, 0), U16(out, 0), U16(out, count), U16(out, count);
    U32(out, static_cast<uint32_t>(directory.size())), U32(out, at), U16(out, 0);
    return out;
  }
};

// Wraps finished Relationship elements in one part; an empty list gives a valid part with no
// relationships.
std::string Rels(const std::vector<std::string>& entries) {
  std::string body;
  for (const std::string& e : entries) body += e;
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}
// The target is resolved against the folder of the part that owns the relationships, which is why
// parts in subfolders use "../". Nothing is escaped, so arguments must be plain attribute text.
std::string Rel(const char* id, const char* kind, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRel + kind + "\" Target=\"" + target + "\"/>";
}

// Both style lists hold a solid, a gradient and a picture fill, in that order, and the index in a
// slide's bgRef chooses among them. The picture fills name rIdPic, which Package() must define in
// the theme's own relationships.
std::string DefaultTheme() {
  // phClr stands for the colour given by the referring element. The gradient runs from that colour
  // at 50 percent shade to the plain colour.
  const std::string stop = "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:gs>"
                           "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"/></a:gs>";
  return std::string("<a:theme ") + kNs +
         "><a:themeElements><a:clrScheme name=\"t\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr "
         "val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
         "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1></a:clrScheme><a:fmtScheme><a:fillStyleLst><a:solidFill>"
         "<a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill><a:gsLst>" + stop + "</a:gsLst></a:gradFill>"
         "<a:blipFill><a:blip r:embed=\"rIdPic\"/><a:tile sx=\"50000\" sy=\"50000\"/></a:blipFill></a:fillStyleLst>"
         "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill><a:gsLst>" + stop +
         "</a:gsLst><a:lin ang=\"2700000\"/></a:gradFill><a:blipFill><a:blip r:embed=\"rIdPic\"/></a:blipFill>"
         "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

// An idx from 1001 counts through bgFillStyleLst, so 1002 is its gradient, while 3 means the third
// entry of fillStyleLst. The colour handed to phClr is accent1 with its luminance scaled to 75
// percent.
std::string FixedSlide(const char* idx) {
  return std::string("<p:sld ") + kNs + "><p:cSld><p:bg><p:bgRef idx=\"" + idx +
         "\"><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr></p:bgRef></p:bg>" + kTree +
         "</p:cSld></p:sld>";
}

// Placeholders of the master and layout with list styles; txStyles with
// bullets, numbers and sizes on every level.
std::string Placeholder(const char* ph, const char* level) {
  // ph is the complete p:ph element and level the content of lvl1pPr, so the list style covers the
  // first level only. Lengths are in EMU, 914400 to the inch: the box is 9 by 1.25 inches, half an
  // inch from the top left corner.
  return std::string("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"p\"/><p:cNvSpPr/><p:nvPr>") + ph +
         "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"457200\"/><a:ext cx=\"8229600\" "
         "cy=\"1143000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle><a:lvl1pPr>" + level +
         "</a:lvl1pPr></a:lstStyle><a:p/></p:txBody></p:sp>";
}

// The body style defines all nine levels, while the title and other styles define only the first.
// Deeper levels in those have no entry of their own here.
std::string DefaultMaster() {
  std::string body;
  for (int n = 1; n <= 9; ++n) {
    // Levels 3, 6 and 9 get Roman numerals, 1, 4 and 7 a bullet in the theme's major font, and 2,
    // 5 and 8 letters at 75 percent size.
    const std::string bullet = n % 3 == 0 ? "<a:buAutoNum type=\"romanUcPeriod\"/>"
                               : n % 3 == 1 ? "<a:buFont typeface=\"+mj-lt\"/><a:buChar char=\"\xE2\x80\xA2\"/>"
                                            : "<a:buSzPct val=\"75000\"/><a:buAutoNum type=\"alphaLcParenR\"/>";
    // Sizes are in hundredths of a point: level 1 gets 3200 (32 pt) and level 9 gets 1600 (16 pt).
    // The margin grows by 342900 per level, and the negative indent hangs the bullet to its left.
    body += "<a:lvl" + std::to_string(n) + "pPr marL=\"" + std::to_string(342900 * n) +
            "\" indent=\"-342900\">" + bullet + "<a:defRPr sz=\"" + std::to_string(3400 - 200 * n) +
            "\"/></a:lvl" + std::to_string(n) + "pPr>";
  }
  // The body placeholder switches bullets off with buNone, against the bullet that bodyStyle sets
  // for level 1, so the two sources disagree on purpose of inheritance order.
  const std::string tree =
      "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
      Placeholder("<p:ph type=\"title\"/>", "<a:defRPr sz=\"4400\" b=\"1\"/>") +
      Placeholder("<p:ph type=\"body\" idx=\"1\"/>", "<a:buNone/><a:defRPr i=\"1\"/>") +
      Placeholder("<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"4\"/>", "<a:defRPr sz=\"1200\"/>") +
      "</p:spTree>";
  return std::string("<p:sldMaster ") + kNs + "><p:cSld>" + tree +
         "</p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\"/><p:txStyles>"
         "<p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4000\"><a:latin typeface=\"+mj-lt\"/></a:defRPr>"
         "</a:lvl1pPr></p:titleStyle><p:bodyStyle>" + body + "</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr "
         "sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>";
}

// Its placeholders pair with the master's by type or idx and change some values: the slide number
// drops from 1200 to 1000 and turns bold.
std::string DefaultLayout() {
  const std::string tree =
      "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
      Placeholder("<p:ph type=\"ctrTitle\"/>", "<a:defRPr sz=\"4000\"/>") +
      Placeholder("<p:ph idx=\"1\"/>", "<a:buAutoNum type=\"arabicPeriod\"/><a:defRPr b=\"0\" u=\"sng\"/>") +
      Placeholder("<p:ph idx=\"1\"/>", "<a:defRPr sz=\"2000\"/>") +  // two with one idx
      Placeholder("<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"4\"/>", "<a:defRPr sz=\"1000\" b=\"1\"/>") +
      "</p:spTree>";
  return std::string("<p:sldLayout ") + kNs + "><p:cSld>" + tree + "</p:cSld></p:sldLayout>";
}

// Four placeholders share the same paragraphs and carry no formatting beyond the level, so their
// look has to come from the layout and master.
std::string FixedPlaceholderSlide() {
  std::string paragraphs;
  // Valid levels are 0 to 8, with 0 meaning lvl1pPr. The loop makes twelve paragraphs, of which
  // -1, 9 and 10 fall outside that range.
  for (int lvl = -1; lvl <= 10; ++lvl)
    paragraphs += "<a:p><a:pPr lvl=\"" + std::to_string(lvl) + "\"/><a:r><a:t>level</a:t></a:r></a:p>";
  // The empty spPr gives no position or size, so those are inherited too.
  auto sp = [&](const char* ph) {
    return std::string("<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"s\"/><p:cNvSpPr/><p:nvPr>") + ph +
           "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
  };
  return std::string("<p:sld ") + kNs +
         "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" + sp("<p:ph type=\"ctrTitle\"/>") + sp("<p:ph idx=\"1\"/>") + sp("<p:ph type=\"body\" idx=\"1\"/>") +
         sp("<p:ph type=\"sldNum\" sz=\"quarter\" idx=\"4\"/>") + "</p:spTree></p:cSld></p:sld>";
}

// Builds the whole package around the given parts, which go in unchecked. The r:id values in the
// parts and the ids in the .rels entries must stay in step; renaming one alone cuts the link.
std::vector<uint8_t> Package(const std::string& slide, const std::string& theme,
                             const std::string& master = DefaultMaster()) {
  Zip zip;
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  zip.Add("_rels/.rels", Rels({Rel("rId1", "officeDocument", "ppt/presentation.xml")}));
  // One master and one slide on a page of 10 by 7.5 inches.
  zip.Add("ppt/presentation.xml",
          std::string("<p:presentation ") + kNs + "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdM\"/>"
          "</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rIdS\"/></p:sldIdLst><p:sldSz cx=\"9144000\" "
          "cy=\"6858000\"/></p:presentation>");
  zip.Add("ppt/_rels/presentation.xml.rels",
          Rels({Rel("rIdM", "slideMaster", "slideMasters/slideMaster1.xml"), Rel("rIdT", "theme", "theme/theme1.xml"),
                Rel("rIdS", "slide", "slides/slide1.xml")}));
  zip.Add("ppt/slideMasters/slideMaster1.xml", master);
  zip.Add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
          Rels({Rel("rIdL", "slideLayout", "../slideLayouts/slideLayout1.xml"), Rel("rIdT", "theme", "../theme/theme1.xml")}));
  zip.Add("ppt/slideLayouts/slideLayout1.xml", DefaultLayout());
  zip.Add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
          Rels({Rel("rIdM", "slideMaster", "../slideMasters/slideMaster1.xml")}));
  zip.Add("ppt/theme/theme1.xml", theme);
  zip.Add("ppt/theme/_rels/theme1.xml.rels", Rels({Rel("rIdPic", "image", "../media/image1.png")}));
  zip.Add("ppt/slides/slide1.xml", slide);
  // No fixed slide refers to rIdHuge; only a slide taken from the input can reach the second
  // picture.
  zip.Add("ppt/slides/_rels/slide1.xml.rels",
          Rels({Rel("rIdL", "slideLayout", "../slideLayouts/slideLayout1.xml"),
                Rel("rIdPic", "image", "../media/image1.png"), Rel("rIdHuge", "image", "../media/image2.png")}));
  // sizeof gives the picture's length only while kSmallPng is a true array, not a pointer; the
  // same goes for kHugePng.
  zip.Add("ppt/media/image1.png", kSmallPng, sizeof kSmallPng);
  zip.Add("ppt/media/image2.png", kHugePng, sizeof kHugePng);
  return zip.Finish();
}

// Opens the package without a password and loads page 1. A refused package is a normal outcome and
// just returns; an opened document is closed before the redirection ends.
void Render(const std::vector<uint8_t>& package) {
  FuzzWithRedirectedFile(package.data(), package.size(), [&](const char* name) {
    VkFileHostDocument* document = nullptr;
    if (V_FileHostOpenA(name, nullptr, nullptr, &document) != 1 || !document) return;
    FuzzLoadHostPage(document, 1);
    V_FileHostClose(document);
  });
}

}  // namespace pptx_slide_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Done before the first input, so that loading the fonts is not charged to one of them.
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pptx_slide_fuzz;
  // Inputs above 2 MiB are skipped; one of exactly that size still runs.
  if (size > (2u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The selecting letter is cut off before use, so "T" alone means an empty theme part. Four
  // slides are drawn, one for each background fill and one for the ordinary picture fill.
  if (size > 0 && data[0] == 'T') {
    // The theme mutated, under slides that take their background from it.
    for (const char* idx : {"1001", "1002", "1003", "3"}) Render(Package(FixedSlide(idx), text.substr(1)));
  } else if (size > 0 && data[0] == 'M') {
    // The master mutated, under a slide of placeholders that inherit from it.
    Render(Package(FixedPlaceholderSlide(), DefaultTheme(), text.substr(1)));
  } else {
    // Everything else is the slide itself, kept whole. XML beginning with '<' ends up here, and so
    // does empty input, as a slide part of zero bytes.
    Render(Package(text, DefaultTheme()));
  }
  return 0;
}
