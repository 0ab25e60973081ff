// Legacy VML drawings of a sheet: groups, round rectangles, preset shapes,
// pictures, check boxes, buttons and text boxes, with the style, length,
// number-list and colour grammars of VML.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DrawObjects.h"
#include "DrawPicture.h"
#include "DrawText.h"
#include "PresetShape.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkmatrix.h"
#include "vkstatus.h"

#include "XlsxCheckBoxes.inc"

namespace xlsx_view_vml_detail {

// A style text is read up to this many bytes; VML styles are short.
constexpr size_t kMaxStyleBytes = 1 << 16;
// Lengths beyond this many pixels are taken as 0 (nothing a page shows).
constexpr double kMaxLength = 16777216.0;

// Both strings must end together, so a mere prefix does not match.
bool EqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// A null sheet, or one that is not scaled, counts as scale 1.
double Scale(const XlsxSheet* sheet) { return sheet && sheet->geometry.scaled ? sheet->geometry.scale : 1.0; }

// Owns a pen and a brush for one drawing step and disposes of them on every way out, including
// early returns. Copying is deleted because two owners would dispose of the same objects twice.
// The engine must outlive it.
struct VmlTools {
  vkdrw::Engine* engine;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  explicit VmlTools(vkdrw::Engine* e) : engine(e) {}
  ~VmlTools() {
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  }
  VmlTools(const VmlTools&) = delete;
  VmlTools& operator=(const VmlTools&) = delete;
};

// Rounded up to whole pixels: 1.25pt at 96 dpi is 1.67, hence 2. A missing, zero, negative or very
// large weight gives 1.
double StrokeWeight(const XlsxWorkbook* workbook, const pugi::xml_node& node) {
  const pugi::xml_attribute w = node.attribute("strokeweight");
  if (!w) return 1;
  const double px = std::ceil(XlsxVml_LengthToPixels(workbook, w.as_string(), 0));
  return px >= 1 && px < 1000 ? px : 1;
}

// Child of a group: a round rectangle or a preset shape in rect.
int DrawGroupChild(XlsxWorkbook* workbook, vkdrw::Engine* engine, const pugi::xml_node& child,
                   const XlsxVmlShapeProps& props, double rect[4]) {
  const bool round = std::strcmp(child.name(), "v:roundrect") == 0;
  int32_t type = 0;
  if (!round) {
    const char* t = child.attribute("type").as_string();
    // The preset number follows the nine characters of the marker, so "#_x0000_t75" gives 75. A
    // shape without the marker has no known geometry and is passed over as a success.
    const char* number = std::strstr(t, "#_x0000_t");
    if (!number) return VK_SUCCESS;
    type = std::atoi(number + 9);
  }
  VmlTools tools(engine);
  if (pugi::xml_attribute fill = child.attribute("fillcolor"))
    DrawObjs_MakeBrush(engine, XlsxVml_ParseColor(fill.as_string()), 0, 0, &tools.brush);
  DrawObjs_MakePen(engine, 0xFF000000u, 0, &tools.pen, nullptr, round ? 1 : StrokeWeight(workbook, child));
  vkdrw::Matrix saved{};
  engine->GetTransform(&saved);
  vkdrw::Matrix m = saved;
  // Rotation and flips are made about the centre of the rectangle, so the shape stays in its
  // place.
  const double cx = rect[0] + rect[2] / 2, cy = rect[1] + rect[3] / 2;
  const bool turned = props.rotation != 0 || props.flipX || props.flipY;
  if (props.rotation != 0) V_Matrix_RotateAt(&m, props.rotation, cx, cy);
  if (props.flipX || props.flipY) V_Matrix_ScaleAt(&m, props.flipX ? -1 : 1, props.flipY ? -1 : 1, cx, cy);
  if (turned) engine->SetTransform(&m);
  int status;
  if (round) {
    const char* arc = child.attribute("arcsize").as_string("");
    double size = *arc ? std::strtod(arc, nullptr) : 0.2;
    // A trailing 'f' marks 65536ths: "13107f" is about 0.2.
    if (*arc && arc[std::strlen(arc) - 1] == 'f') size /= 65536;
    // Written as a negation so that NaN also falls back to 0.2.
    if (!(size >= 0 && size <= 1)) size = 0.2;
    // The arc size is a fraction of half the shorter side. For 100 by 40 and 0.2 the radius is 4,
    // and the call below gets the diameter, 8.
    const double radius = size * std::fmin(rect[2], rect[3]) / 2;
    status = DrawObjs_RoundRectangle(engine, tools.pen, tools.brush, rect[0], rect[1], rect[2], rect[3], 2 * radius,
                                     2 * radius);
  } else {
    int32_t adjust[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    double values[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Fields left empty keep their -1: "5400,,10800" sets the first and third values only.
    XlsxVml_ReadNumbers(workbook, child.attribute("adj").as_string(""), 8, values);
    // The range test keeps the conversion to an integer defined; whatever fails it, NaN included,
    // becomes -1.
    for (int i = 0; i < 8; ++i)
      adjust[i] = std::fabs(values[i]) < 2147483647.0 ? static_cast<int32_t>(values[i]) : -1;
    status = PresetShape_Draw(engine, tools.brush, tools.pen, adjust, 0, type, rect[0], rect[1], rect[2], rect[3],
                              nullptr, nullptr, nullptr, 150);
  }
  // The transform is put back before the status is returned, so a failed child does not turn what
  // is drawn next.
  if (turned) engine->SetTransform(&saved);
  return status;
}

// Maps each child from the group's own coordinate space to page pixels and draws it. The anchor
// only supplies the default extent of that space; position and size come from the group's style.
int DrawGroup(XlsxWorkbook* workbook, XlsxSheet* sheet, const pugi::xml_node& group, const double anchor[4],
              vkdrw::Engine* engine) {
  XlsxVmlShapeProps g{};
  XlsxVml_ParseStyle(workbook, group.attribute("style").as_string(""), &g);
  double origin[2] = {0, 0}, size[2] = {anchor[2], anchor[3]};
  XlsxVml_ReadNumbers(workbook, group.attribute("coordorigin").as_string(""), 2, origin);
  XlsxVml_ReadNumbers(workbook, group.attribute("coordsize").as_string(""), 2, size);
  const double ox = std::trunc(origin[0]), oy = std::trunc(origin[1]);
  const double cw = std::trunc(size[0]), ch = std::trunc(size[1]);
  // A child space without extent places nothing.
  if (!(cw != 0) || !(ch != 0) || !std::isfinite(cw) || !std::isfinite(ch)) return VK_SUCCESS;
  // A left or top other than zero wins over the matching margin.
  const double gl = g.left != 0 ? g.left : g.marginLeft, gt = g.top != 0 ? g.top : g.marginTop;
  const double s = Scale(sheet);
  for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
    // Only direct shapes and round rectangles are drawn; nested groups are passed over.
    if (std::strcmp(child.name(), "v:shape") != 0 && std::strcmp(child.name(), "v:roundrect") != 0) continue;
    XlsxVmlShapeProps c{};
    XlsxVml_ParseStyle(workbook, child.attribute("style").as_string(""), &c);
    // Child units are scaled by group size over coordinate size, shifted by the group's position,
    // then scaled and moved by the page margin. With a group 200 wide at 10, a coordinate width of
    // 1000, scale 1 and a margin of 50, a child at 500 lands at 500 * 200 / 1000 + 10 + 50 = 160.
    double rect[4] = {((c.left - ox) * g.width / cw + gl) * s + workbook->marginLeftPx,
                      ((c.top - oy) * g.height / ch + gt) * s + workbook->marginTopPx, c.width * g.width / cw * s,
                      c.height * g.height / ch * s};
    // An unusable box skips just this child, whereas a drawing error below ends the whole group.
    if (!XlsxView_IsUsableBox(rect)) continue;
    const int status = DrawGroupChild(workbook, engine, child, c, rect);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Paints in three layers: the optional background rectangle, the picture for the state, then the
// label to its right.
int DrawCheckBox(XlsxWorkbook* workbook, const pugi::xml_node& shape, const pugi::xml_node& data, const double rect[4],
                 const double anchor[4], vkdrw::Engine* engine, double s) {
  if (!workbook->loadRecord || !workbook->loadRecord->LoadFromMemory) return VK_ERR_INVALID_PARAMETER;
  {
    // The inner scope disposes of the pen and brush before the picture is loaded.
    VmlTools tools(engine);
    // A fill needs an explicit colour and must not be switched off; the outline is drawn unless
    // switched off, in black by default.
    if (std::strcmp(shape.attribute("filled").as_string(), "f") != 0 && shape.attribute("fillcolor"))
      DrawObjs_MakeBrush(engine, XlsxVml_ParseColor(shape.attribute("fillcolor").as_string()), 0, 0, &tools.brush);
    if (std::strcmp(shape.attribute("stroked").as_string(), "f") != 0)
      DrawObjs_MakePen(engine,
                       shape.attribute("strokecolor") ? XlsxVml_ParseColor(shape.attribute("strokecolor").as_string())
                                                      : 0xFF000000u,
                       0, &tools.pen, nullptr, StrokeWeight(workbook, shape));
    if (tools.pen || tools.brush) {
      const int status = DrawObjs_Rectangle(engine, tools.pen, tools.brush, rect[0], rect[1], rect[2], rect[3]);
      if (status != VK_SUCCESS) return status;
    }
  }
  // A missing element means state 0. Values outside 0 to 2 have no picture, so only the background
  // is left.
  const int32_t state = data.child("x:Checked").text().as_int(0);
  if (state < 0 || state > 2) return VK_SUCCESS;
  const bool flat = std::strcmp(data.child("x:NoThreeD").text().as_string(), "True") == 0;
  // The picture table holds three flat states followed by three raised ones: state 1 without the
  // flat mark is index 4.
  const int index = (flat ? 0 : 3) + state;
  BITMAPHANDLE bitmap{};
  int status = workbook->loadRecord->LoadFromMemory(kXlsxCheckBoxPictures[index], &bitmap, VK_BITMAPHANDLE_SIZE, 0, 0,
                                                    kXlsxCheckBoxPictureSizes[index], nullptr, nullptr);
  if (status != VK_SUCCESS) {
    if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
    return status;
  }
  // The pictures count as 384 dpi: one 48 pixels wide becomes 48 * 96 / 384 = 12 at 96 dpi and
  // scale 1.
  const int32_t wd = static_cast<int32_t>(bitmap.Width * workbook->resolutionX / 384.0 * s + 0.5);
  const int32_t hd = static_cast<int32_t>(bitmap.Height * workbook->resolutionY / 384.0 * s + 0.5);
  if (wd >= 1 && hd >= 1) status = V_SizeBitmap(&bitmap, wd, hd, 4);
  const double px = rect[0] + wd / 2, py = rect[1] + (rect[3] - hd) / 2;
  // From here on any positive status counts as success, not only VK_SUCCESS. A picture that
  // shrinks to nothing is not drawn, but its label still is.
  if (status > 0 && wd >= 1 && hd >= 1) {
    const vkdrw::RectD dest{px, py, static_cast<double>(wd), static_cast<double>(hd)};
    status = DrawObjs_DrawImage(engine, &bitmap, &dest, nullptr);
  }
  // Freed before the status is looked at, so a failed resize or draw does not leak the bitmap.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  if (status <= 0) return status;
  if (pugi::xml_node textbox = shape.child("v:textbox")) {
    // The label starts a quarter of the picture's width after its right edge and is clipped to 55
    // percent of the anchor width.
    const double lx = px + 1.25 * wd;
    DrawObjs_SetClipRect(engine, lx, py, lx + 0.55 * anchor[2], py + anchor[3]);
    const double at[2] = {lx, py + 0.25 * anchor[3]};
    status = XlsxView_DrawVmlTextBox(workbook, textbox, at, 0, engine, s);
    DrawObjs_ResetClip(engine, 0);
    // The reset also removed the page clip, which printing needs for everything drawn afterwards.
    if (workbook->pageMode == kXlsxPrintPages)
      DrawObjs_SetClipRect(engine, workbook->pageClip[0], workbook->pageClip[1], workbook->pageClip[2],
                           workbook->pageClip[3]);
  }
  return status;
}

}  // namespace xlsx_view_vml_detail

// Turns a VML length into pixels, or returns the bare number when there is no unit, as for
// coordinates and angles. Percentages keep their number ("50%" gives 50) and 'f' means 65536ths
// ("32768f" gives 0.5). Empty or null text gives 0.
double XlsxVml_LengthToPixels(const XlsxWorkbook* workbook, const char* text, int32_t vertical) {
  namespace d = xlsx_view_vml_detail;
  if (!workbook || !text || !*text) return 0;
  if (const char* blank = std::strchr(text, ' ')) text = blank;
  const double dpi = vertical ? workbook->resolutionY : workbook->resolutionX;
  const double value = std::strtod(text, nullptr);
  double px;
  // Units are searched for anywhere in the text, and the first match in this order wins. 36pt at
  // 96 dpi is 48 pixels.
  if (std::strstr(text, "cm")) px = value * dpi / 2.54;
  else if (std::strstr(text, "mm")) px = value * dpi / 25.4;
  else if (std::strstr(text, "in")) px = value * dpi;
  else if (std::strstr(text, "pt")) px = value * dpi / 72;
  else if (std::strstr(text, "pc")) px = value * dpi / 6;
  else if (std::strstr(text, "px")) px = value * dpi / 96;
  else if (std::strstr(text, "em")) px = value * dpi / 914400;
  else if (std::strchr(text, '%')) px = value;
  else if (std::strchr(text, 'f')) px = value / 65536;
  else px = value;
  // Infinite, NaN and oversized results become 0, so callers get a bounded, finite number.
  return std::isfinite(px) && std::fabs(px) <= d::kMaxLength ? px : 0;
}

// Splits a list into at most n lengths and returns the number of bytes consumed. Callers must fill
// out beforehand, since an empty field moves on to the next slot without writing: "10,,30" leaves
// the second entry alone.
int32_t XlsxVml_ReadNumbers(const XlsxWorkbook* workbook, const char* text, int32_t n, double* out) {
  if (!text || !out || n <= 0) return 0;
  int32_t pos = 0, slot = 0;
  std::string field;
  auto finish = [&]() {
    if (slot < n && !field.empty()) out[slot] = XlsxVml_LengthToPixels(workbook, field.c_str(), 0);
    ++slot;
    field.clear();
  };
  while (text[pos] && slot < n) {
    const char c = text[pos];
    if (c == ',' || c == ' ') {
      ++pos;
      finish();
    } else if (std::strchr("mlcxetrvnawq", c)) {
      finish();  // not consumed: it ends the next field too (bounded by n)
    } else if ((c == '%' || c == 'i' || c == 'p') && text[pos + 1]) {
      field += c;
      field += text[pos + 1];
      pos += 2;
    } else if (c == '@') {
      // An '@' opens a field of its own. A pending field is closed first without consuming the
      // sign, which the next round then reads.
      if (!field.empty()) {
        finish();
      } else {
        field += c;
        ++pos;
      }
    } else if (c == 'h') {
      pos += text[pos + 1] ? 2 : 1;
      finish();
    } else {
      field += c;
      ++pos;
    }
  }
  // The last field usually has no separator after it and is closed here.
  if (!field.empty() && slot < n) finish();
  return pos;
}

// Gives the colour with alpha in the top byte and red in the lowest, so the name "red" is
// 0xFF0000FF. Null and "auto" give white.
uint32_t XlsxVml_ParseColor(const char* text) {
  if (!text || std::strcmp(text, "auto") == 0) return 0xFFFFFFFFu;
  while (*text == ' ') ++text;
  if (*text == '#') {
    char hex[7] = {0};
    size_t n = 0;
    while (n < 6 && std::isxdigit(static_cast<unsigned char>(text[1 + n]))) ++n;
    if (n == 3 || (n >= 3 && n < 6 && text[4] == ' ')) {
      // Each digit of the short form is doubled: "#f80" becomes ff8800, returned as 0xFF0088FF.
      for (int i = 0; i < 3; ++i) hex[2 * i] = hex[2 * i + 1] = text[1 + i];
    } else if (n == 6) {
      std::memcpy(hex, text + 1, 6);
    } else {
      // A malformed hex colour gives white, while an unknown name at the end of the function gives
      // black.
      return 0xFFFFFFFFu;
    }
    const unsigned long v = std::strtoul(hex, nullptr, 16);
    const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return 0xFF000000u | b << 16 | g << 8 | r;
  }
  std::string word;
  // Stops at a blank, so anything that follows the name is ignored.
  for (const char* p = text; *p && *p != ' '; ++p) word += *p;
  static const struct {
    const char* name;
    uint32_t value;
  } kColors[] = {{"black", 0xFF000000u},  {"silver", 0xFFC0C0C0u}, {"gray", 0xFF808080u},  {"white", 0xFFFFFFFFu},
                 {"maroon", 0xFF000080u}, {"red", 0xFF0000FFu},    {"purple", 0xFF800080u}, {"fuchsia", 0xFFFF00FFu},
                 {"green", 0xFF008000u},  {"lime", 0xFF00FF00u},   {"olive", 0xFF008080u},  {"yellow", 0xFF00FFFFu},
                 {"navy", 0xFF800000u},   {"blue", 0xFFFF0000u},   {"teal", 0xFF808000u},   {"aqua", 0xFFFFFF00u},
                 {"window", 0xFFFFFFFFu}};
  for (const auto& c : kColors)
    if (xlsx_view_vml_detail::EqualNoCase(word, c.name)) return c.value;
  return 0xFF000000u;
}

// Writes only the properties it finds, so callers pass a zeroed structure. If a name occurs twice,
// the later value wins; unknown names are ignored.
int XlsxVml_ParseStyle(const XlsxWorkbook* workbook, const char* style, XlsxVmlShapeProps* props) {
  namespace d = xlsx_view_vml_detail;
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  if (!style || !props) return VK_SUCCESS;
  const std::string text(style, strnlen(style, d::kMaxStyleBytes));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(at, end - at);
    // May step past the end after a last pair without a semicolon, which the loop condition allows
    // for.
    at = end + 1;
    const size_t colon = pair.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = d::Trim(pair.substr(0, colon)), value = d::Trim(pair.substr(colon + 1));
    const char* v = value.c_str();
    if (d::EqualNoCase(name, "height")) props->height = XlsxVml_LengthToPixels(workbook, v, 1);
    else if (d::EqualNoCase(name, "width")) props->width = XlsxVml_LengthToPixels(workbook, v, 0);
    else if (d::EqualNoCase(name, "top")) props->top = XlsxVml_LengthToPixels(workbook, v, 1);
    else if (d::EqualNoCase(name, "left")) props->left = XlsxVml_LengthToPixels(workbook, v, 0);
    else if (d::EqualNoCase(name, "margin-top")) props->marginTop = XlsxVml_LengthToPixels(workbook, v, 1);
    else if (d::EqualNoCase(name, "margin-left")) props->marginLeft = XlsxVml_LengthToPixels(workbook, v, 0);
    else if (d::EqualNoCase(name, "rotation") || d::EqualNoCase(name, "mso-rotate"))
      props->rotation = std::fmod(XlsxVml_LengthToPixels(workbook, v, 0), 360.0);
    else if (d::EqualNoCase(name, "flip")) {
      // The letters are looked for separately, so "x", "y" and "xy" all work in either case and
      // any order.
      props->flipX = value.find_first_of("xX") != std::string::npos;
      props->flipY = value.find_first_of("yY") != std::string::npos;
    } else if (d::EqualNoCase(name, "visibility")) {
      props->hidden = d::EqualNoCase(value, "hidden");
    }
  }
  return VK_SUCCESS;
}

// Draws the text of a box in one font, taken from the div's font element when there is one. The
// origin is the left end of the text, or its middle when centred is set. Nothing to draw counts as
// success.
int XlsxView_DrawVmlTextBox(XlsxWorkbook* workbook, const pugi::xml_node& textbox, const double origin[2],
                            int32_t centred, vkdrw::Engine* engine, double scale) {
  if (!workbook || !engine || !origin) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node div = textbox.child("div");
  const pugi::xml_node font = div.child("font");
  std::string text, face = "Calibri";
  // Sizes are in twentieths of a point: 160 is 8 points, or 10.67 pixels at 96 dpi and scale 1.
  double size = workbook->resolutionY * 160 * scale / 1440;
  uint32_t color = 0xFF000000u;
  if (!font) {
    // The first text found in the box.
    for (pugi::xml_node n = textbox.first_child(); n; n = n.first_child()) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        text = n.value();
        break;
      }
      if (const char* v = n.child_value(); *v) {
        text = v;
        break;
      }
    }
  } else {
    text = font.child_value();
    if (*font.attribute("face").as_string()) face = std::string(font.attribute("face").as_string()).substr(0, 31);
    size = font.attribute("size").as_double(160) * workbook->resolutionY * scale / 1440;
    if (font.attribute("color")) color = XlsxVml_ParseColor(font.attribute("color").as_string());
  }
  // Removes line breaks together with two blanks of indentation: "a\n  b" becomes "ab". Every
  // round shortens the text, so the loop ends.
  for (size_t p; (p = text.find("\n  ")) != std::string::npos;) text.erase(p, 3);
  if (text.empty() || !(size > 0) || size > 2000) return VK_SUCCESS;
  DrawFontDesc desc{};
  desc.height = size;
  desc.logHeight = -static_cast<int32_t>(0.5 + size);
  desc.weight = 400;
  // The descriptor was zeroed and the last byte is not written, so the name stays terminated.
  std::strncpy(desc.faceName, face.c_str(), sizeof desc.faceName - 1);
  // Centring is the format's horizontal alignment: as a format flag the
  // text began at the button's centre.
  const int status = DrawObjs_DrawTextBox(engine, text.c_str(), static_cast<int32_t>(text.size()), &desc, color, 0,
                                          origin[0], origin[1] - 0.65 * size, 0, 0,
                                          centred ? vkdrw::AlignCenter : vkdrw::AlignNear, 0);
  // Drawing errors other than lack of memory are dropped, so a failed label does not stop the
  // caller.
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

// Chooses the way to draw by content: groups first, then pictures, then check boxes and buttons by
// their object type. Anything else returns success with nothing drawn.
int XlsxView_DrawVmlShape(XlsxWorkbook* workbook, XlsxSheet* sheet, const pugi::xml_node& node, const double rect[4],
                          vkdrw::Engine* engine) {
  namespace d = xlsx_view_vml_detail;
  if (!workbook || !engine) return VK_ERR_INVALID_PARAMETER;
  if (!node || !rect) return VK_SUCCESS;
  if (std::strcmp(node.name(), "v:group") == 0) return d::DrawGroup(workbook, sheet, node, rect, engine);
  if (std::strcmp(node.name(), "v:shape") != 0) return VK_SUCCESS;
  const double s = d::Scale(sheet);
  XlsxVmlShapeProps props{};
  XlsxVml_ParseStyle(workbook, node.attribute("style").as_string(""), &props);
  // The anchor rectangle already holds the margins and the sheet scale.
  const double page[4] = {rect[0], rect[1], rect[2], rect[3]};
  // The negated tests also turn away NaN sizes.
  if (!(page[2] > 0) || !(page[3] > 0) || !XlsxView_IsUsableBox(page)) return VK_SUCCESS;
  if (pugi::xml_node image = node.child("v:imagedata")) {
    const XlsxRelationship* relationship =
        sheet ? XlsxView_FindRelationship(sheet->vmlRelationships, sheet->vmlRelationshipCount,
                                          image.attribute("o:relid").as_string(""))
              : nullptr;
    if (!relationship) return VK_SUCCESS;
    BITMAPHANDLE bitmap;
    XlsxView_LoadImagePart(workbook, relationship->path, &bitmap);
    // The allocated flag tells whether the picture was loaded; without it the shape is skipped and
    // there is nothing to free.
    if (!(bitmap.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
    const int32_t w = static_cast<int32_t>(std::round(page[2])), h = static_cast<int32_t>(std::round(page[3]));
    int status = VK_SUCCESS;
    // Resized only when the size differs and both sides fit in 0x7FFF; otherwise the bitmap is
    // drawn at its own size, since the destination below is taken from the bitmap.
    if (w > 0 && h > 0 && w <= 0x7FFF && h <= 0x7FFF && (bitmap.Width != w || bitmap.Height != h))
      status = V_SizeBitmap(&bitmap, w, h, 4);
    if (status > 0) {
      const vkdrw::RectD dest{page[0], page[1], static_cast<double>(bitmap.Width), static_cast<double>(bitmap.Height)};
      status = DrawObjs_DrawImage(engine, &bitmap, &dest, nullptr);
    }
    V_FreeBitmap(&bitmap);
    // Other positive results are turned into VK_SUCCESS, which is what DrawVmlShape reports
    // elsewhere.
    return status > 0 ? VK_SUCCESS : status;
  }
  const pugi::xml_node data = node.child("x:ClientData");
  const char* type = data.attribute("ObjectType").as_string();
  if (std::strcmp(type, "Checkbox") == 0) return d::DrawCheckBox(workbook, node, data, page, rect, engine, s);
  if (std::strcmp(type, "Button") == 0) {
    vkdrw::Pen* pen = nullptr;
    vkdrw::Brush* brush = nullptr;
    DrawObjs_MakeBrush(engine, 0xFFF0F0F0u, 0, 0, &brush);
    DrawObjs_MakePen(engine, 0xFFA0A0A0u, 0, &pen, nullptr, 0.1);
    int status = DrawObjs_Rectangle(engine, pen, brush, page[0], page[1], page[2], page[3]);
    // Both tools are released before the status is tested, so no path leaks them.
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
    if (status == VK_SUCCESS)
      if (pugi::xml_node textbox = node.child("v:textbox")) {
        // The centre point goes with the centred flag, so the caption spreads equally to both
        // sides of it.
        const double centre[2] = {page[0] + page[2] / 2, page[1] + page[3] / 2};
        status = XlsxView_DrawVmlTextBox(workbook, textbox, centre, 1, engine, s);
      }
    return status;
  }
  return VK_SUCCESS;
}
