// One sheet page of drawings (300 shapes, 50 pictures, 20 groups, 5 charts)
// painted through fltLoad at 96 dpi against `soffice --headless
// --convert-to pdf` per page, its start-up spread over 20 copies converted
// in one call, run side by side. Goal: at most 0.25 of LibreOffice's time
// per page. Exits 1 when the goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../xlsx/XlsxBenchRun.h"

namespace xlsx_draw_bench {

// Tested with <=, so a ratio of exactly 0.25 passes. The printed verdict and the exit code use the
// same test and have to stay in step.
constexpr double kTimeGoal = 0.25;
// The time of the whole soffice call is divided by this count, so each copy carries a twentieth of
// the start-up. A larger count lowers the anchor and makes the goal harder to meet.
constexpr int kCopies = 20;

// The writer makes pictures and charts; shapes and groups are added to its
// drawing part as raw XML.
const char* const kMake = R"(
import io, re, sys, zipfile, xlsxwriter
from PIL import Image
path = sys.argv[1]
wb = xlsxwriter.Workbook(path)
ws = wb.add_worksheet("Draw")
ws.set_paper(1)
ws.set_margins(0, 0, 0, 0)
ws.fit_to_pages(1, 1)
for r in range(5):
    ws.write_row(r, 20, [r + 1, (r * 7) % 5 + 1])
for k in range(50):
    buf = io.BytesIO()
    Image.new("RGB", (64, 48), ((k * 37) % 256, (k * 91) % 256, 160)).save(buf, "PNG")
    ws.insert_image(40 + (k // 10) * 3, (k % 10) * 2, "p%d.png" % k, {"image_data": buf, "x_scale": 0.6, "y_scale": 0.6})
for k in range(5):
    c = wb.add_chart({"type": ["column", "line", "pie", "bar", "area"][k]})
    c.add_series({"values": ["Draw", 0, 21, 4, 21], "categories": ["Draw", 0, 20, 4, 20]})
    c.set_title({"name": "Chart %d" % k})
    ws.insert_chart(56, k * 4, c, {"x_scale": 0.5, "y_scale": 0.6})
wb.close()
EMU = 9525
def sp(k, x, y, w, h):
    prst = ["rect", "ellipse", "roundRect", "star5", "rightArrow", "hexagon"][k % 6]
    return ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="%d" name="s"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm rot="%d">'
            '<a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="%s"><a:avLst/></a:prstGeom>'
            '<a:solidFill><a:srgbClr val="%06X"/></a:solidFill><a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/>'
            '</a:solidFill></a:ln></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>S%d</a:t></a:r></a:p></xdr:txBody>'
            '</xdr:sp>' % (k + 1000, (k % 8) * 2700000, x, y, w, h, prst, (k * 2654435) & 0xFFFFFF, k))
def anchor(x, y, w, h, body):
    return ('<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>%d</xdr:colOff><xdr:row>0</xdr:row>'
            '<xdr:rowOff>%d</xdr:rowOff></xdr:from><xdr:ext cx="%d" cy="%d"/>%s<xdr:clientData/></xdr:oneCellAnchor>'
            % (x * EMU, y * EMU, w * EMU, h * EMU, body))
extra = [anchor((k % 20) * 38, (k // 20) * 38, 34, 34, sp(k, 0, 0, 34 * EMU, 34 * EMU)) for k in range(300)]
for g in range(20):
    s = 60 * EMU
    inner = sp(g, 0, 0, s // 2, s // 2) + sp(g + 1, s // 2, s // 2, s // 2, s // 2)
    grp = ('<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id="%d" name="g"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>'
           '<a:xfrm rot="%d"><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/><a:chOff x="0" y="0"/><a:chExt cx="%d" '
           'cy="%d"/></a:xfrm></xdr:grpSpPr>%s</xdr:grpSp>' % (2000 + g, g * 1800000, s, s, s, s, inner))
    extra.append(anchor((g % 10) * 70, 600 + (g // 10) * 70, 60, 60, grp))
with zipfile.ZipFile(path) as z:
    items = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, body in items:
        if info.filename == "xl/drawings/drawing1.xml":
            body = body.decode().replace("</xdr:wsDr>", "".join(extra) + "</xdr:wsDr>").encode()
        z.writestr(info, body)
)";

}  // namespace xlsx_draw_bench

int main() {
  using namespace xlsx_draw_bench;
  char dir[] = "/tmp/xlsx_draw_bench_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so dir has to be a writable array, and it holds
  // the real directory name only after this call.
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/draw.xlsx";
  // The script prints nothing, so there is no output to test; the Describe check below is the
  // first look at the workbook.
  xlsx_bench_run::Python(kMake, path);
  // Owns the cached workbook through its slot and frees it when main returns, on the failure paths
  // too. Its record keeps a pointer into path, which is declared earlier and so outlives it.
  xlsx_bench_run::PageRun run;
  // Has to be set before Describe, which copies it into the record that each later Page call
  // reads. Zero clears the default 0x1, which asks for the print set-up's pages.
  run.flags = 0;
  // A count below 1 has to stop here, because SecondsPerPage and the anchor both divide by the
  // number of pages.
  if (run.Describe(path) != 1 || run.info.info.TotalPages < 1) {
    std::printf("fltInfo failed\n");
    return 1;
  }
  const int32_t pages = run.info.info.TotalPages;
  // The sign tells the two results apart: a time is positive, while a failure on page 3 comes back
  // as -3, which is turned round for the message.
  const double ours = run.SecondsPerPage(path);
  if (ours < 0) {
    std::printf("fltLoad of page %d failed\n", static_cast<int>(-ours));
    return 1;
  }
  const double perCopy = xlsx_bench_run::SofficeSecondsPerCopy(dir, path, kCopies);
  if (perCopy < 0) {
    std::printf("soffice failed\n");
    return 1;
  }
  // The time of one copy is spread over the pages fltInfo counted, not over the pages of the PDF.
  // With 2.0 s per copy and 4 pages the anchor is 0.5 s; fltLoad at 0.05 s would then give a ratio
  // of 0.1.
  const double anchor = perCopy / pages;
  const double ratio = ours / anchor;
  std::printf("fltLoad per drawing page (%d pages, 96 dpi): %.4f s\nanchor: soffice to PDF per page: %.4f s\n", pages,
              ours, anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ratio <= kTimeGoal ? 0 : 1;
}
