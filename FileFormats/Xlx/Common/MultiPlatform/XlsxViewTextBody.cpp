// The text body of a DrawingML shape: body properties, paragraphs, runs
// and word wrapping inside the shape's box.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChartColor.h"
#include "DrawObjects.h"
#include "DrawText.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace xlsx_view_text_body_detail {

// Runs are first cut into these slices and painted later, because the vertical centring offset
// depends on how many lines the whole body produced. Each slice lies on a single line and keeps
// its own font, colour and pen point.
struct TextPiece {
  std::string text;
  DrawFontDesc font;
  uint32_t color;
  double x, y;
};

// Runs of a body beyond this many pieces are not laid out.
constexpr size_t kMaxPieces = 100000;

// Width of length bytes of text. The size starts at zero, so a measurement that writes nothing
// counts as no width.
double Measure(vkdrw::Engine* engine, const DrawFontDesc* font, const char* text, int32_t length) {
  DrawTextSize size{0, 0};
  DrawObjs_MeasureText(engine, text, length, font, &size);
  return size.width;
}

// An absent attribute reads as an empty string in pugixml and so counts as false; the comparison
// is case-sensitive.
bool IsTrue(const pugi::xml_attribute& a) {
  const char* v = a.as_string();
  return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

// Pen state shared by all runs of a body. Because x, y and lineHeight persist between calls of
// Layout, a run continues on the line where the previous one stopped. The caller fills it by
// position, so the order of the fields matters.
struct BodyLayout {
  vkdrw::Engine* engine;
  const XlsxDrawingShape* box;
  int32_t vertical;
  double left, top, bottom;
  double right;  // horizontal lines end this far inside the box's right edge
  double lineHeight;
  double size;  // size of the last run, for the line advance
  double x, y;
  std::vector<TextPiece>* pieces;
  bool measureOnly;
  double measured;  // width of the first line when measuring

  // Lines stack downwards for horizontal text, rightwards for 900 and leftwards for -900.
  // Horizontal lines get an extra gap of a fifth of the last run's size: with a line height of 20
  // and a size of 20, y grows by 24.
  void NewLine() {
    if (vertical == 900) {
      x += lineHeight;
      y = std::trunc(box->y + box->height - bottom);
    } else if (vertical == -900) {
      x -= lineHeight;
      y = std::trunc(box->y + top);
    } else {
      y += lineHeight + 0.2 * size;
      x = std::trunc(box->x + left);
    }
  }

  // Moves the pen in reading direction: up for 900, down for -900, otherwise right.
  void Advance(double width) {
    if (vertical == 900) y -= width;
    else if (vertical == -900) y += width;
    else x += width;
  }

  // Lays out one run's text; false when no further line fits (or, when
  // measuring, at the first line break).
  bool Layout(const char* text, int32_t length, const DrawFontDesc& font, uint32_t color) {
    int32_t start = 0;
    // Each pass that goes on has moved start forward by at least one byte, so length + 2 passes
    // are enough; the guard only bounds the loop.
    for (int guard = 0; guard < length + 2; ++guard) {
      // Only horizontal text gives up the right inset. A box 200 wide with an inset of 10 wraps at
      // 190, while vertical text needs the full width to decide how many lines fit side by side.
      const double width = vertical == 0 ? std::fmax(box->width - right, 0.0) : box->width;
      const int32_t brk = XlsxView_FindLineBreak(engine, &font, text, start, vertical, x, y, lineHeight, box->x, box->y,
                                                 width, box->height);
      if (brk < 0) return false;
      if (brk <= start && start >= length) return true;
      const int32_t end = brk > start ? brk : length;
      // Measuring adds up widths without storing pieces, and stops at the first break because only
      // the first line's width is wanted.
      if (measureOnly) {
        measured += Measure(engine, &font, text + start, end - start);
        if (end < length) return false;
        return true;
      }
      if (pieces->size() >= kMaxPieces) return false;
      pieces->push_back(TextPiece{std::string(text + start, static_cast<size_t>(end - start)), font, color, x, y});
      // The run ends on this line, so the pen moves past it and the next run follows on. When the
      // line was broken instead, NewLine resets the pen and no advance is needed.
      if (end >= length) {
        Advance(Measure(engine, &font, text + start, end - start));
        return true;
      }
      start = end;
      NewLine();
    }
    return true;
  }
};

// A piece at its pen point; vertical text turns the engine about the point
// (a quarter turn clockwise for code -900, anticlockwise for 900), as the
// engine's fonts carry no orientation of their own.
int DrawPiece(vkdrw::Engine* engine, const TextPiece& piece, int32_t vertical, double offset) {
  DrawFontDesc font = piece.font;
  font.orientation = font.escapement = 0;
  const double x = piece.x, y = piece.y + (vertical == 0 ? offset : 0);
  vkdrw::Matrix saved{};
  if (vertical != 0) {
    engine->GetTransform(&saved);
    vkdrw::Matrix turned = saved;
    // With prepending, the matrix added last acts first: the pen point moves to the origin, the
    // turn is made there, and the point moves back. The pen point therefore stays where it is.
    V_Matrix_TranslatePrepend(&turned, x, y);
    V_Matrix_RotatePrepend(&turned, vertical == -900 ? 90 : -90);
    V_Matrix_TranslatePrepend(&turned, -x, -y);
    engine->SetTransform(&turned);
  }
  const int status = DrawObjs_DrawTextBox(engine, piece.text.c_str(), static_cast<int32_t>(piece.text.size()), &font,
                                          piece.color, 0, x, y, 0, 0, 0, 0);
  if (vertical != 0) engine->SetTransform(&saved);
  return status;
}

}  // namespace xlsx_view_text_body_detail

// Returns the byte index at which the line starting at start must end, length when the rest fits,
// or -1 when the box has no room for another line or the direction code is unknown. In "ab cd"
// with the edge inside "d", the result is 3: the blank stays on the first line and "cd" opens the
// next.
int32_t XlsxView_FindLineBreak(vkdrw::Engine* engine, const DrawFontDesc* font, const char* text, int32_t start,
                               int32_t vertical, double penX, double penY, double lineHeight, double boxX, double boxY,
                               double boxWidth, double boxHeight) {
  namespace d = xlsx_view_text_body_detail;
  if (!font || !text) return -1;
  const double right = std::trunc(boxX + boxWidth), bottom = std::trunc(boxY + boxHeight);
  if (vertical == 0) {
    // Room is tested across the lines, with the current line height, before any text is measured.
    // Even an empty remainder therefore gives -1 once the box is full.
    if (penY + lineHeight >= bottom) return -1;
  } else if (vertical == 900) {
    if (penX + lineHeight > right) return -1;
  } else if (vertical == -900) {
    if (penX - lineHeight <= boxX) return -1;
  } else {
    return -1;
  }
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  if (start >= length) return start;
  int32_t lastBreak = -1;
  for (int32_t i = start; i < length; ++i) {
    // Blanks are never tested against the edge, so trailing ones may hang over it without causing
    // a break.
    if (text[i] == ' ') {
      lastBreak = i + 1;
      continue;
    }
    // Continuation bytes of a character are measured with its lead byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Takes in the whole UTF-8 character, so a break cannot split one: a two-byte character at i
    // gives through = i + 2.
    int32_t through = i + 1;
    while (through < length && (static_cast<unsigned char>(text[through]) & 0xC0) == 0x80) ++through;
    const double width = d::Measure(engine, font, text + start, through - start);
    // The limit lies in reading direction: the right edge for horizontal text, the top for 900,
    // which runs upwards, and the bottom for -900.
    const bool over = vertical == 0 ? penX + width >= right : vertical == 900 ? penY - width < boxY : penY + width > bottom;
    if (over) {
      if (lastBreak > start) return lastBreak;
      // A word wider than the box breaks at the edge; at least one
      // character goes on each line so the text always ends.
      return i > start ? i : through;
    }
  }
  return length;
}

// Works in stages: read the insets, clip and turn the engine, lay all paragraphs out into pieces,
// draw the pieces, then undo the turn and clip. Errors up to the building of the clip path return
// directly, since the engine state is still unchanged; later ones must reach the end so that it is
// restored.
int XlsxView_DrawTextBody(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                          const XlsxDrawingShape* shape, const pugi::xml_node& body, const char* fontReference) {
  namespace d = xlsx_view_text_body_detail;
  if (!workbook || !sheet || !engine || !shape) return VK_ERR_INVALID_PARAMETER;
  if (!body) return VK_SUCCESS;
  const double scale = sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  const double dpiX = workbook->resolutionX, dpiY = workbook->resolutionY;
  const DrawFontDesc* source = &sheet->defaultFont;
  if (fontReference && std::strcmp(fontReference, "minor") == 0) source = &sheet->minorFont;
  else if (fontReference && std::strcmp(fontReference, "major") == 0) source = &sheet->majorFont;
  DrawFontDesc base{};
  XlsxShapeText::MakeFont(workbook, source, &base, scale);

  const pugi::xml_node bodyPr = body.child("a:bodyPr");
  const char* vert = bodyPr.attribute("vert").as_string();
  const int32_t vertical = std::strcmp(vert, "vert") == 0 ? -900 : std::strcmp(vert, "vert270") == 0 ? 900 : 0;
  auto inset = [&](const char* name, double fallback, double dpi) {
    const pugi::xml_attribute a = bodyPr.attribute(name);
    // Insets are in EMU, 914400 to the inch, and are rounded to whole pixels. 91440 at 96 dpi and
    // scale 1 gives 9.6, hence 10. The fallback for a missing attribute is used unrounded.
    return a ? std::trunc(a.as_double() * dpi * scale / 914400 + 0.5) : fallback;
  };
  const double left = inset("lIns", dpiX * 0.1 * scale, dpiX);
  const double top = inset("tIns", dpiY * 0.05 * scale, dpiY);
  const double bottom = inset("bIns", dpiY * 0.05 * scale, dpiY);
  // Lines wrap at the right inset, as Office and LibreOffice wrap them.
  const double rightInset = inset("rIns", dpiX * 0.1 * scale, dpiX);

  // Clip to the box.
  vkdrw::GraphicsPath* clip = DrawObjs_CreatePath(engine);
  if (!clip) return VK_ERR_NO_MEMORY;
  const double bx = std::trunc(shape->x), by = std::trunc(shape->y);
  const double bx2 = std::trunc(bx + shape->width), by2 = std::trunc(by + shape->height);
  const vkdrw::PointD corners[4] = {{bx, by}, {bx2, by}, {bx2, by2}, {bx, by2}};
  int status = DrawObjs_PathAddPointList(engine, clip, corners, 4);
  if (status != VK_SUCCESS) {
    DrawObjs_DisposeIfSet(engine, clip);
    return status;
  }
  DrawObjs_SetClip(engine, clip, 1);
  DrawObjs_DisposeIfSet(engine, clip);
  vkdrw::Matrix saved{};
  bool rotated = false;
  // Only exact quarter turns are applied here; any other angle leaves the transform as it is.
  if (shape->rotation == 90.0f || shape->rotation == 270.0f) {
    engine->GetTransform(&saved);
    vkdrw::Matrix turned = saved;
    // The centre has the saved translation added, as the turn is made in the coordinates that the
    // existing transform maps to.
    V_Matrix_RotateAt(&turned, shape->rotation, saved.dx + bx + shape->width / 2, saved.dy + by + shape->height / 2);
    engine->SetTransform(&turned);
    rotated = true;
  }

  std::vector<d::TextPiece> pieces;
  d::BodyLayout layout{engine, shape, vertical, left, top, bottom, rightInset, static_cast<double>(std::abs(base.logHeight)),
                       base.height, 0, 0, &pieces, false, 0};
  const pugi::xml_node scheme = workbook->package && workbook->package->themeXml
                                    ? workbook->package->themeXml->child("a:theme").child("a:themeElements").child("a:clrScheme")
                                    : pugi::xml_node();
  // A run without its own size takes that of the run before it, even across paragraphs; the first
  // one falls back to the base font.
  double rememberedSize = base.height;
  bool first = true, full = false;
  for (pugi::xml_node p = body.child("a:p"); p && !full && status == VK_SUCCESS; p = p.next_sibling("a:p")) {
    if (first) {
      if (vertical == 900) {
        layout.x = bx;
        layout.y = std::trunc(shape->y + shape->height);
      } else if (vertical == -900) {
        layout.x = std::trunc(shape->x + shape->width);
        layout.y = by;
      } else {
        layout.x = std::trunc(shape->x + left);
        layout.y = std::trunc(shape->y + top);
      }
      first = false;
    } else {
      layout.NewLine();
      // NewLine put y at the inset; later vertical paragraphs go back to the box edge, where the
      // first one started.
      if (vertical == 900) layout.y = std::trunc(shape->y + shape->height);
      else if (vertical == -900) layout.y = by;
    }
    // The line height only grows while the body is laid out, so one run of 40 pixels makes all
    // later lines at least 40 high.
    layout.lineHeight = std::fmax(layout.lineHeight, std::abs(base.logHeight));
    // Two passes when centred: measure the first line, then lay out.
    // A body centred as a block (anchorCtr) centres paragraphs of no alignment.
    const pugi::xml_attribute own = p.child("a:pPr").attribute("algn");
    // The paragraph's own alignment wins over anchorCtr whenever it is present, even if it is not
    // "ctr".
    const bool centred = own ? std::strcmp(own.as_string(), "ctr") == 0 : d::IsTrue(bodyPr.attribute("anchorCtr"));
    for (int pass = centred ? 0 : 1; pass < 2 && !full; ++pass) {
      // The measuring pass changes the line height and the remembered size, so both are saved with
      // the pen and put back before the real pass.
      const double startX = layout.x, startY = layout.y, startHeight = layout.lineHeight;
      const double startRemembered = rememberedSize;
      layout.measureOnly = pass == 0;
      layout.measured = 0;
      bool hadRun = false;
      for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
        if (std::strcmp(c.name(), "a:r") == 0) {
          hadRun = true;
          DrawFontDesc font = base;
          uint32_t color = 0xFF000000u;
          const pugi::xml_node rPr = c.child("a:rPr");
          int32_t outlineStyle = -1, outlineWidth = 1;
          uint32_t outlineColor = 0;
          if (rPr) {
            // Sizes are in hundredths of a point: 1800 at 96 dpi and scale 1 is 18 * 96 / 72 = 24
            // pixels.
            if (rPr.attribute("sz")) rememberedSize = rPr.attribute("sz").as_double() / 100 * dpiY * scale / 72;
            if (rPr.attribute("b")) font.weight = d::IsTrue(rPr.attribute("b")) ? 700 : 400;
            if (rPr.attribute("i")) font.italic = d::IsTrue(rPr.attribute("i")) ? 1 : 0;
            if (rPr.attribute("strike")) font.strikeout = std::strcmp(rPr.attribute("strike").as_string(), "noStrike") != 0;
            if (rPr.attribute("u")) font.underline = std::strcmp(rPr.attribute("u").as_string(), "none") != 0;
            if (pugi::xml_node latin = rPr.child("a:latin")) {
              const char* face = latin.attribute("typeface").as_string();
              // Names beginning with '+' refer to theme fonts and are no real faces, so the base
              // face stays.
              if (*face && face[0] != '+') {
                std::strncpy(font.faceName, face, sizeof font.faceName - 1);
                font.faceName[sizeof font.faceName - 1] = 0;
              }
            }
            ChartFill fill{0, color, {}};
            if (pugi::xml_node f = rPr.child("a:solidFill")) Chart_ReadColorChoice(scheme, f, &fill);
            else if (pugi::xml_node g = rPr.child("a:gradFill")) Chart_ReadGradientFill(scheme, g, &fill);
            color = fill.colour;
            if (pugi::xml_node ln = rPr.child("a:ln")) {
              int32_t widthAuto = 0, lineAuto = 0;
              const ChartLineResult line = Chart_ReadLineProps(scheme, ln, &widthAuto, &lineAuto);
              // outlineStyle stays at -1 for style 5, which sends the run down the plain text
              // path.
              if (line.style != 5) {
                outlineStyle = line.style;
                outlineColor = line.colour;
                // EMU to pixels, rounded, then scaled and cut: 25400 at 96 dpi is 2.67, hence 3,
                // and at scale 1.5 it becomes 4.
                const double w = ln.attribute("w")
                                     ? std::trunc(scale * std::trunc(ln.attribute("w").as_double() * dpiX / 914400 + 0.5))
                                     : std::trunc(scale);
                outlineWidth = static_cast<int32_t>(std::fmin(std::fmax(w, 1.0), 1000.0));
              }
            }
          }
          // The clamp also keeps the conversion to an integer height in range.
          const double size = std::fmin(std::fmax(rememberedSize, 1.0), 2000.0);
          font.height = size;
          font.logHeight = -static_cast<int32_t>(std::trunc(size + 0.5));
          layout.size = size;
          layout.lineHeight = std::fmax(layout.lineHeight, std::abs(font.logHeight));
          const char* text = c.child("a:t").text().as_string();
          std::string cut(text, std::min<size_t>(std::strlen(text), 1023));
          // Skipped only now, so that an empty run still sets the remembered size and line height.
          if (cut.empty()) continue;
          if (outlineStyle >= 0 && !layout.measureOnly) {
            // Outlined glyphs are drawn at once as paths.
            const size_t before = pieces.size();
            if (!layout.Layout(cut.c_str(), static_cast<int32_t>(cut.size()), font, color)) full = true;
            for (size_t k = before; k < pieces.size() && status == VK_SUCCESS; ++k) {
              d::TextPiece& piece = pieces[k];
              vkdrw::GraphicsPath* glyphs = nullptr;
              const int made = DrawObjs_AddTextToPath(engine, &piece.font, piece.text.c_str(),
                                                      static_cast<int32_t>(piece.text.size()), static_cast<int32_t>(piece.x),
                                                      static_cast<int32_t>(piece.y), 1, 1, 0, &glyphs);
              if (made == VK_SUCCESS && glyphs)
                status = DrawObjs_DrawPathStyled(engine, &glyphs, outlineStyle, outlineWidth, outlineColor, 0, color, 0);
              else
                status = DrawObjs_DrawTextBox(engine, piece.text.c_str(), static_cast<int32_t>(piece.text.size()),
                                              &piece.font, color, 0, piece.x, piece.y, 0, 0, 0, 0);
              DrawObjs_DisposeIfSet(engine, glyphs);
            }
            // These pieces are already painted; dropping them keeps the final loop from drawing
            // them again.
            pieces.resize(before);
          } else if (!layout.Layout(cut.c_str(), static_cast<int32_t>(cut.size()), font, color)) {
            if (!layout.measureOnly) full = true;
            break;
          }
        } else if (std::strcmp(c.name(), "a:endParaRPr") == 0 && !hadRun && pass == 1) {
          if (c.attribute("sz")) {
            const double size = std::fmin(c.attribute("sz").as_double() / 100 * dpiY * scale / 72, 2000.0);
            layout.y += 0.2 * size;
            layout.lineHeight = std::fmax(layout.lineHeight, std::trunc(size + 0.5));
          }
        }
      }
      if (pass == 0) {
        const double width = layout.measured;
        layout.x = startX;
        layout.y = startY;
        layout.lineHeight = startHeight;
        rememberedSize = startRemembered;
        // A box at 100, 200 wide, with a first line of 80 starts at 200 - 40 = 160.
        if (vertical == 0) layout.x = std::trunc(shape->x + shape->width / 2 - width / 2);
      }
    }
  }
  if (status == VK_SUCCESS) {
    double offset = 0;
    if (std::strcmp(bodyPr.attribute("anchor").as_string(), "ctr") == 0) {
      // Pieces of one line share their y; the block is centred by lines.
      size_t lines = 0;
      for (size_t k = 0; k < pieces.size(); ++k)
        if (k == 0 || pieces[k].y != pieces[k - 1].y) ++lines;
      // Two lines of 20 in a box 100 high give (100 - 40) / 2 = 30.
      offset = vertical == 0 ? (shape->height - static_cast<double>(lines) * layout.lineHeight) / 2 : 0;
    }
    for (const d::TextPiece& piece : pieces) {
      status = d::DrawPiece(engine, piece, vertical, offset);
      // Only lack of memory ends the drawing; after any other failure the remaining pieces are
      // still tried.
      if (status == VK_ERR_NO_MEMORY) break;
      status = VK_SUCCESS;
    }
  }
  DrawObjs_ResetClipAlt(engine);
  if (rotated) engine->SetTransform(&saved);
  // Resetting the clip also dropped the page's own, so it is set again when printing, after the
  // turn has been undone.
  if (workbook->pageMode == kXlsxPrintPages)
    workbook->pageClipResult = DrawObjs_SetClipRect(engine, workbook->pageClip[0], workbook->pageClip[1],
                                                    workbook->pageClip[2], workbook->pageClip[3]);
  return status;
}
