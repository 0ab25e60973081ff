// Floating shapes of a DOC page drawn at 150 dpi: 300 anchors on a Letter
// page (a fifth of them pictures from temporary files decoded by the file
// host, the others rectangles, ellipses, diamonds and closed freeforms) and
// a group of ten linked text boxes, both passes, into the page bitmap's
// engine; against `pdftoppm -r 150` rendering LibreOffice's PDF of the same
// shapes (a flat ODT written here; ten copies of its page), side by side.
// Goal: at most 1.5x pdftoppm's time per page. Exits 1 on a miss. The text
// boxes' paragraphs are the tests' stand-in until the layout's paragraph
// drawing lands.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "../doc_text/DocBenchInk.h"
#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocShapeDrawing.h"
#include "ShapePage.h"
#include "ShapeDrawDoubles.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

constexpr int kShapes = 300, kColumns = 20, kPages = 10, kBoxes = 10;
constexpr double kGoal = 1.5;
// The grid is 20 x 540 = 10,800 twips wide, so it ends at 11,700 on a page of 12,240. A shape is
// 432 x 720 twips, which leaves a gap to the next cell both ways.
constexpr int kCellW = 540, kCellH = 880;  // twips: 20 x 15 cells from (900, 900)

// A 24-bit DIB of a colour ramp, w x h.
std::string Dib(int w, int h) {
  // DIB rows are padded to a multiple of four bytes: 32 pixels take 96 bytes as they are, 33 would
  // take 99 and be padded to 100.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string d(40 + static_cast<size_t>(stride) * h, '\0');
  // Writes the low n bytes of v in little-endian order, as the header fields need.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d[at + i] = static_cast<char>(v >> (8 * i));
  };
  // A 40-byte BITMAPINFOHEADER with no file header before it. Fields not written here stay zero
  // from the string's fill, which means uncompressed for the compression field.
  put(0, 40, 4);
  put(4, static_cast<uint32_t>(w), 4);
  put(8, static_cast<uint32_t>(h), 4);
  put(12, 1, 2);
  put(14, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t p = 40 + static_cast<size_t>(y) * stride + 3 * x;
      // The bytes are blue, green, red. With w and h at 32 the ramps end at 31 x 8 = 248 and do
      // not wrap. Red is 200 throughout, so no source pixel is white, and every byte is a multiple
      // of 8, so none equals the fill 0xCC6633; main's check of the picture's middle rests on
      // this.
      d[p] = static_cast<char>(x * 8);
      d[p + 1] = static_cast<char>(y * 8);
      d[p + 2] = static_cast<char>(200);
    }
  return d;
}

// Three bytes become four characters; a short last group is filled with zero bits and marked with
// '='. The single byte 0x4D gives the indexes 19 and 16, so "TQ==".
std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
    out += k[v >> 18 & 63];
    out += k[v >> 12 & 63];
    out += i + 1 < in.size() ? k[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? k[v & 63] : '=';
  }
  return out;
}

// The shape type of cell i, used for both the ODT and the DOC records so that the two pages hold
// the same mix: 60 of each kind. As 20 columns divide by 5, a column holds one kind from top to
// bottom.
int KindOf(int i) { return i % 5 == 0 ? 75 : i % 5 == 1 ? 1 : i % 5 == 2 ? 3 : i % 5 == 3 ? 4 : 0; }

// Writes the anchor's page with the same positions and sizes as the records main builds; change
// the two together or the comparison no longer holds. Returns false when the stream could not be
// opened or has failed.
bool WriteFlatOdt(const std::string& path, const std::string& bmp) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
         "<style:style style:name=\"g\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" "
         "draw:fill-color=\"#3366cc\" svg:stroke-color=\"#cc0000\" draw:stroke=\"solid\" style:wrap=\"run-through\"/>"
         "</style:style><style:page-layout style:name=\"pm\"><style:page-layout-properties fo:page-width=\"8.5in\" "
         "fo:page-height=\"11in\" fo:margin-top=\"1in\" fo:margin-bottom=\"1in\" fo:margin-left=\"1in\" "
         "fo:margin-right=\"1in\"/></style:page-layout></office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm\"/></office:master-styles>"
         "<office:body><office:text><text:p>Shapes.";
  const std::string image = "<draw:image><office:binary-data>" + Base64(bmp) + "</office:binary-data></draw:image>";
  for (int i = 0; i < kShapes; ++i) {
    char at[200];
    // Twips over 1440 give inches: shape 21 is in column 1, row 1, so x is 1440 / 1440 = 1.000in
    // and y is 1780 / 1440 = 1.236in. The size, 0.3 x 0.5 inch, is the 432 x 720 twips of the
    // floating objects.
    std::snprintf(at, sizeof at,
                  "draw:style-name=\"g\" text:anchor-type=\"page\" text:anchor-page-number=\"1\" svg:x=\"%.3fin\" "
                  "svg:y=\"%.3fin\" svg:width=\"0.3in\" svg:height=\"0.5in\"",
                  (900 + i % kColumns * kCellW) / 1440.0, (900 + i / kColumns * kCellH) / 1440.0);
    switch (KindOf(i)) {
      case 75: out << "<draw:frame " << at << ">" << image << "</draw:frame>"; break;
      case 1: out << "<draw:rect " << at << "/>"; break;
      case 3: out << "<draw:ellipse " << at << "/>"; break;
      case 4:
        out << "<draw:custom-shape " << at << "><draw:enhanced-geometry svg:viewBox=\"0 0 21600 21600\" "
               "draw:type=\"diamond\" draw:enhanced-path=\"M 10800 0 L 21600 10800 10800 21600 0 10800 10800 0 Z N\"/>"
               "</draw:custom-shape>";
        break;
      default:
        out << "<draw:polygon " << at << " svg:viewBox=\"0 0 300 500\" draw:points=\"0,500 150,0 300,500\"/>";
    }
  }
  // The first box holds the text, and the chain names carry the overflow from box to box; the last
  // box names no successor.
  for (int b = 0; b < kBoxes; ++b) {
    out << "<draw:frame draw:name=\"box" << b << "\" text:anchor-type=\"page\" text:anchor-page-number=\"1\" "
        << "svg:x=\"" << 1 + b * 0.6 << "in\" svg:y=\"9.6in\" svg:width=\"0.55in\" svg:height=\"0.6in\"><draw:text-box"
        << (b + 1 < kBoxes ? " draw:chain-next-name=\"box" + std::to_string(b + 1) + "\"" : "") << ">";
    if (b == 0)
      out << "<text:p>Linked text that runs on from box to box through the whole chain of ten boxes, "
             "until every box holds a few words of it.</text:p>";
    out << "</draw:text-box></draw:frame>";
  }
  out << "</text:p></office:text></office:body></office:document>\n";
  return static_cast<bool>(out);
}

}  // namespace

int main() {
  char dir[] = "/tmp/doc_shape_draw_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string bmp = Dib(32, 32);
  if (!WriteFlatOdt(folder + "/shapes.fodt", bmp)) return 1;
  // A profile inside the temporary folder keeps this conversion apart from the user's own
  // LibreOffice profile.
  const std::string convert = "cd " + folder + " && soffice -env:UserInstallation=file://" + folder +
                              "/profile --headless --convert-to pdf shapes.fodt >/dev/null 2>&1";
  std::string copies;
  // The one-page PDF is joined to itself so that pdftoppm renders kPages pages in one call, as
  // many as ours draws in one run.
  for (int i = 0; i < kPages; ++i) copies += " shapes.pdf";
  if (vkbench::RunShell(convert) != 0 ||
      vkbench::RunShell("cd " + folder + " && pdfunite" + copies + " pages.pdf >/dev/null 2>&1") != 0) {
    // A machine without these tools skips the bench and exits 0, so this is not counted as a miss.
    std::printf("LibreOffice or pdfunite did not make the anchor's PDF; skipped\n");
    return 0;
  }
  const std::string picture = folder + "/picture.dib";
  std::ofstream(picture, std::ios::binary) << bmp;

  // The anchors and their floating objects, as the reader and the layout leave them.
  std::vector<DocShapeRecord> anchors(kShapes + 1);
  std::vector<DocFloatingObject> objects(kShapes + 1);
  // The chars point into objects, and the layout and story point into these vectors, so none may
  // be resized once the pointers are taken. Two spare records lie beyond the story's charCount of
  // kShapes + 1.
  std::vector<DocCharRecord> chars(kShapes + 3);
  const DocVertex triangle[3] = {{0, 1000}, {500, 0}, {1000, 1000}};
  const DocPathSegment segments[4] = {{0, 2}, {2, 0}, {0, 3}, {0, 4}};
  // One triangle that every freeform anchor shares.
  DocShapeGeometry freeform{};
  freeform.shapePath = 4;
  // The casts only satisfy the non-const fields: the arrays are const, so nothing may write
  // through these pointers.
  freeform.vertices = const_cast<DocVertex*>(triangle);
  freeform.vertexCount = freeform.vertexCapacity = 3;
  freeform.segments = const_cast<DocPathSegment*>(segments);
  freeform.segmentCount = freeform.segmentCapacity = 4;
  freeform.geoRight = freeform.geoBottom = 1000;
  freeform.fillKind = 1;
  freeform.fillColor = 0xCC6633;
  freeform.lineOn = 1;
  freeform.lineWidth = 1;
  // The loop also fills the extra record at kShapes with the common defaults; the group set up
  // further down then overrides what differs.
  for (int i = 0; i <= kShapes; ++i) {
    DocShapeRecord& a = anchors[i];
    DocFloatingObject& f = objects[i];
    a.cp = i;
    a.style.fillKind = 1;
    a.style.fillColor = 0xCC6633;
    a.style.fillOpacity = 1;
    a.style.lineOn = 1;
    a.style.lineWidth = 1;
    a.style.lineColor = 0x0000CC;
    a.style.textFirst = a.style.textLast = -1;
    for (int32_t& v : a.style.adjust) v = -1;
    a.style.textLeft = a.style.textTop = a.style.textRight = a.style.textBottom = -1;
    f.posH = f.posV = 1;
    f.posRelH = f.posRelV = 2;
    f.xaLeft = 900 + i % kColumns * kCellW;
    f.yaTop = 900 + i / kColumns * kCellH;
    f.width = 432;
    f.height = 720;
    a.shapeType = i < kShapes ? KindOf(i) : 1;
    if (a.shapeType == 75) {
      f.pictureFormat = 6;
      std::snprintf(f.pictureFile, sizeof f.pictureFile, "%s", picture.c_str());
    } else if (a.shapeType == 0) {
      a.geometry = &freeform;
    }
    // Ties character i to its floating object; the anchor with cp i describes the same shape.
    chars[i].object = &f;
  }
  // The last anchor: a group of ten linked text boxes along the bottom.
  std::vector<DocShapeOutput> boxes(kBoxes);
  // The boxes have ids 2000 to 2009 and are linked both ways: box 3 is 2003, with 2002 before it
  // and 2004 after. Zero ends the chain at either side.
  for (int b = 0; b < kBoxes; ++b) {
    DocShapeOutput& c = boxes[b];
    c.present = 1;
    c.shapeType = 202;
    c.shapeId = 2000 + b;
    c.prevTextBox = b ? 1999 + b : 0;
    // The whole style is copied first; done later, it would overwrite the link and text range set
    // below.
    c.style = anchors[0].style;
    c.style.nextTextBox = b + 1 < kBoxes ? 2001 + b : 0;
    c.style.textFirst = b ? 40 : 0;
    c.style.textLast = b ? 40 : 39;
    // Box 2 runs from 1728 to 2520. A step of 864 twips and a width of 792 are the ODT's 0.6 and
    // 0.55 inch, and rect[1] stays 0.
    c.rect[0] = b * 864;
    c.rect[2] = b * 864 + 792;
    c.rect[3] = 864;
  }
  DocShapeRecord& group = anchors[kShapes];
  group.hasGroups = 1;
  group.children = boxes.data();
  group.childCapacity = kBoxes;
  // The group itself has neither line nor fill. The boxes copied their style from anchors[0], so
  // they keep theirs.
  group.style.lineOn = 0;
  group.style.fillKind = 0;
  // 13,824 and 1,440 twips are the 9.6 and 1 inch at which the ODT places its first box.
  objects[kShapes].yaTop = 13824;
  objects[kShapes].xaLeft = 1440;
  DocLayout layout{};
  layout.mainAnchors = anchors.data();
  layout.mainAnchorCount = kShapes + 1;
  layout.loadFromMemory = V_LoadBitmapMemoryA;
  DocStory story{};
  story.chars = chars.data();
  story.charCount = kShapes + 1;
  std::vector<DocCharRecord> textChars(44);
  DocStory text{};
  text.chars = textChars.data();
  text.charCount = 42;
  DocSection section{};
  // Letter in twips, 8.5 x 11 inches, which at 150 dpi is the 1275 x 1650 pixels of the bitmap
  // below.
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.currentColumn = 1;

  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 1275, 1650, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return 1;
  bitmap.XResolution = bitmap.YResolution = 150;
  bool drawn = true;
  // Draws kPages pages into the one bitmap. Having no return value, it reports a failure through
  // drawn, which main tests before it accepts the ratio.
  auto ours = [&] {
    for (int p = 0; p < kPages; ++p) {
      // Each page starts white, so the ink counted after the runs comes from the last page drawn
      // and not from a build-up of all of them.
      std::memset(bitmap.Data, 255, static_cast<size_t>(bitmap.BytesPerLine) * bitmap.Height);
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1) {
        drawn = false;
        return;
      }
      DocPageContext page = ShapePageAt150(&layout, engine, &section);
      page.textBoxStory = &text;
      Paragraphs().Reset();
      Paragraphs().fits = 4;
      // The pass is the outer loop: every shape has had pass 0 before the first gets pass 1.
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= kShapes; ++i)
          if (DocShapes_DrawShape(&page, nullptr, &story, i, 1, pass) != 1) drawn = false;
      V_Drw_Destroy(engine);
    }
  };
  // The anchor's time includes starting the process and writing the page images.
  auto anchor = [&] { vkbench::RunShell("pdftoppm -r 150 " + folder + "/pages.pdf " + folder + "/page"); };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &oursBest, &anchorBest);
  // The page must carry the shapes' ink: shapes that drew nothing would time nothing.
  const int64_t ink = DocBenchInk(&bitmap);
  if (ink < 20000) drawn = false;
  // The first picture's middle holds the picture, not white or a shape's fill.
  const uint32_t middle = V_GetPixelColor(&bitmap, (900 + 360) * 150 / 1440, (900 + 216) * 150 / 1440) & 0xFFFFFF;
  if (middle == 0xFFFFFF || middle == 0xCC6633) drawn = false;
  const double ratio = oursBest / anchorBest;
  std::printf("DOC page of %d floating shapes and %d linked text boxes at 150 dpi: ours %.2f ms/page, "
              "pdftoppm -r 150 %.2f ms/page: %.3fx (goal %.1fx), %lld inked samples%s\n",
              kShapes, kBoxes, oursBest * 1000 / kPages, anchorBest * 1000 / kPages, ratio, kGoal,
              static_cast<long long>(ink), drawn ? "" : " (draw failed)");
  V_FreeBitmap(&bitmap);
  // The objects belong to their own vector, so the records let go of them before both are
  // destroyed.
  for (DocCharRecord& c : chars) c.object = nullptr;
  vkbench::RunShell("rm -rf " + folder);
  // A failed drawing exits 1 just as a missed goal does, however good the ratio.
  return drawn && ratio <= kGoal ? 0 : 1;
}
