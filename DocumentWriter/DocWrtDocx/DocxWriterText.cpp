// DOCX writer: paragraphs, runs and section properties of recognised text.
// Every property element is written once and its children in schema order,
// so strict readers take the document.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DocxWriter.h"
#include "vkkrn.h"

namespace vkdocx {

namespace {

uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

const char* HighlightName(uint32_t c) {
  if (c >= 0xFFFF01 && c <= 0xFFFF9F) return "cyan";
  if (c >= 0xFFFFA1 && c <= 0xFFFFF9) return "lightGray";
  if (c > 0xFFFFFA) return "white";
  switch (c) {
    case 0: return "black";
    case 0x80: return "darkRed";
    case 0xFF: return "red";
    case 0x8000: return "darkGreen";
    case 0x8080: return "darkYellow";
    case 0xFF00: return "green";
    case 0xFFFF: return "yellow";
    case 0x800000: return "darkBlue";
    case 0x800080: return "darkMagenta";
    case 0x808000: return "darkCyan";
    case 0xC0C0C0: return "lightGray";
    case 0xFF0000: return "blue";
    case 0xFF00FF: return "magenta";
    case 0xFFFF00: return "cyan";
    default: return "darkGray";
  }
}

long long Trunc(double v) { return static_cast<long long>(v); }

// w:rPr in schema order: rFonts, b, i, color, w, sz, highlight, u.
void RunProps(DocxWriterState& s, pugi::xml_node run, const LOGFONT* font, const LOGPEN* pen, const LOGBRUSH* brush,
              long long widthScale) {
  pugi::xml_node rPr = run.append_child("w:rPr");
  char face[sizeof font->lfFaceName + 1];
  std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);
  face[sizeof font->lfFaceName] = 0;
  pugi::xml_node fonts = rPr.append_child("w:rFonts");
  SetAttr(fonts, "w:ascii", face);
  SetAttr(fonts, "w:hAnsi", face);
  SetAttr(fonts, "w:cs", face);
  SetAttr(fonts, "w:hint", "cs");
  if (font->lfWeight > 699) SetAttr(rPr.append_child("w:b"), "w:val", "true");
  if (font->lfItalic) SetAttr(rPr.append_child("w:i"), "w:val", "true");
  if (pen && pen->lopnColor != 0) SetAttr(rPr.append_child("w:color"), "w:val", HexColor(SwapRedBlue(pen->lopnColor)).c_str());
  if (widthScale > 0) SetAttr(rPr.append_child("w:w"), "w:val", std::min(600LL, std::max(1LL, widthScale)));
  const double h = std::abs(font->lfHeight);
  SetAttr(rPr.append_child("w:sz"), "w:val", std::max(1LL, Trunc((72.0 * s.scale / s.resolution) * (h * 2))));
  if (brush && pen) {
    const uint32_t b = brush->lbColor, p = pen->lopnColor;
    if ((b != 0xFFFFFF && b != 0 && b != p) || (b == 0 && p == 0xFFFFFF))
      SetAttr(rPr.append_child("w:highlight"), "w:val", HighlightName(b));
  }
  if (font->lfUnderline) SetAttr(rPr.append_child("w:u"), "w:val", "single");
}

void AddText(pugi::xml_node run, const std::string& text) {
  pugi::xml_node t = run.append_child("w:t");
  SetAttr(t, "xml:space", "preserve");
  t.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Paragraph properties gathered first, then written in schema order.
struct ParaProps {
  std::vector<std::pair<const char*, std::string>> frame;
  std::vector<long long> tabs;
  long long before = 0;
  long long line = -1;  // -1: at least (no minimum)
  bool zeroIndent = false;
  long long firstLine = -1;
  const char* direction = nullptr;

  void Write(pugi::xml_node p) const {
    pugi::xml_node pPr = p.append_child("w:pPr");
    if (!frame.empty()) {
      pugi::xml_node f = pPr.append_child("w:framePr");
      for (const auto& a : frame) SetAttr(f, a.first, a.second.c_str());
    }
    if (!tabs.empty()) {
      pugi::xml_node t = pPr.append_child("w:tabs");
      for (long long pos : tabs) {
        pugi::xml_node tab = t.append_child("w:tab");
        SetAttr(tab, "w:val", "left");
        SetAttr(tab, "w:pos", pos);
      }
    }
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    SetAttr(spacing, "w:after", 0LL);
    SetAttr(spacing, "w:before", before);
    if (line >= 0) {
      SetAttr(spacing, "w:line", line);
      SetAttr(spacing, "w:lineRule", "exact");
    } else {
      SetAttr(spacing, "w:line", 0LL);
      SetAttr(spacing, "w:lineRule", "atLeast");
    }
    if (zeroIndent || firstLine > 0) {
      pugi::xml_node ind = pPr.append_child("w:ind");
      SetAttr(ind, "w:left", 0LL);
      SetAttr(ind, "w:right", 0LL);
      SetAttr(ind, "w:firstLine", zeroIndent ? 0LL : firstLine);
    }
    if (direction) SetAttr(pPr.append_child("w:textDirection"), "w:val", direction);
  }
};

// Spacing of the grouped form (a, b baselines; c descent; d, e y values).
void GroupedSpacing(DocxWriterState& s, ParaProps& pp, int a, int b, int c, const LOGFONT* font, bool zeroIndent,
                    double d, double e, double pitch, bool firstOnPage) {
  const double h = std::abs(font->lfHeight);
  pp.zeroIndent = zeroIndent;
  if (zeroIndent) {
    pp.before = 0;
  } else if (firstOnPage) {
    double l = std::max(d - s.marginTop, 0.0);
    if (l > h * s.scale * 0.5) l -= h * s.scale * 0.5;
    pp.before = Trunc(ToTwips(s, l));
  } else if (b != -1 && b - h * s.scale - a > 3 && e - d > 3) {
    double t = e - a - c;
    if (t <= 0) t = static_cast<float>((b - (a + h * s.scale)) * 0.55);
    pp.before = std::max(0LL, Trunc(ToTwips(s, t)));
  }
  pp.line = pitch != 0 ? std::max(1LL, Trunc(pitch * s.scale * 20)) : -1;
}

long long WidthScale(const LineRecord& l, bool always = false) {
  size_t length = l.text ? std::wcslen(l.text) : 0;
  return (always || length > 1) ? Trunc(l.scale) : 0;
}

bool EndsInBlank(const wchar_t* text) {
  size_t n = std::wcslen(text);
  return n > 0 && text[n - 1] == L' ';
}

int FramedGrouped(DocxWriterState& s, LineRecord& l, int nextBaseline, int nextFontHeight, double extent) {
  bool noWidth = false;
  if (!s.flowOpen) {
    s.flowOpen = 1;
    s.main.Enter("w:p");
    if ((extent > 0 && l.x - extent > 10) || (l.continues == 0 && std::wcslen(l.text) < 6))
      noWidth = true;
    else if (extent > 0)
      l.x = std::trunc(extent);
    ParaProps pp;
    GroupedSpacing(s, pp, l.baseline, nextBaseline, l.descent, l.font, true, l.y, 0, l.pitch, false);
    if (!noWidth) {
      long long w = Trunc(ToTwips(s, l.frameWidth) + 0.5);
      long long page = Trunc(ToTwips(s, s.pageWidth));
      pp.frame.emplace_back("w:w", std::to_string(w < page ? w : page));
    }
    pp.frame.emplace_back("w:vAnchor", "page");
    pp.frame.emplace_back("w:hAnchor", "page");
    pp.frame.emplace_back("w:dropCap", "margin");
    pp.frame.emplace_back("w:x", std::to_string(Trunc(ToTwips(s, l.x) + 0.5)));
    pp.frame.emplace_back("w:y", std::to_string(Trunc(ToTwips(s, l.y) + 0.5)));
    pp.Write(s.main.cursor);
  }
  pugi::xml_node run = s.main.cursor.append_child("w:r");
  RunProps(s, run, l.font, l.pen, l.brush, WidthScale(l));
  AddText(run, Utf8(l.text));
  s.lastY = l.y;
  s.lastX = l.x;
  s.lastBaseline = l.baseline;
  const bool ends = noWidth || l.endsParagraph ||
                    (nextFontHeight > 0 && std::abs(nextBaseline - l.baseline) / static_cast<double>(nextFontHeight) >= 1.6) ||
                    nextBaseline == -1;
  if (ends) {
    s.main.Leave();
    s.flowOpen = 0;
  } else if (l.newBlock) {
    run.append_child("w:br");
    s.lastEndedWithBreak = 1;
  } else if (!EndsInBlank(l.text)) {
    pugi::xml_node blank = s.main.cursor.append_child("w:r");
    RunProps(s, blank, l.font, l.pen, l.brush, WidthScale(l));
    AddText(blank, " ");
    s.lastEndedWithBreak = 0;
  }
  return VK_SUCCESS;
}

int FramedItem(DocxWriterState& s, LineRecord& l) {
  pugi::xml_node p = s.main.cursor.append_child("w:p");
  ParaProps pp;
  pp.zeroIndent = true;
  pp.frame.emplace_back("w:hRule", "auto");
  pp.frame.emplace_back("w:vAnchor", "page");
  pp.frame.emplace_back("w:hAnchor", "page");
  pp.frame.emplace_back("w:dropCap", "margin");
  pp.frame.emplace_back("w:x", std::to_string(Trunc(ToTwips(s, l.x) + 0.5)));
  pp.frame.emplace_back("w:y", std::to_string(Trunc(ToTwips(s, l.y) + 0.5)));
  pp.Write(p);
  pugi::xml_node run = p.append_child("w:r");
  RunProps(s, run, l.font, l.pen, l.brush, WidthScale(l, true));
  AddText(run, Utf8(l.text));
  return VK_SUCCESS;
}

void CloseFlow(DocxWriterState& s) {
  if (s.flowOpen) {
    s.main.Leave();
    s.flowOpen = 0;
  }
  s.tabIndex = 0;
}

int FlowGrouped(DocxWriterState& s, LineRecord& l, int nextBaseline, double nextY) {
  // The recognised text's paragraph marks say where a paragraph ends; a line
  // that the marks keep in the open paragraph still starts a new one when it
  // starts further right than the line before. The tab stops of a line are
  // no reason to end it: every change of look inside a line (a word in
  // italics, a size step) is an item of its own and adds a stop, and
  // justified lines have gaps of their own.
  const double m = l.tabs && l.tabCount > 0 ? l.tabs[0] : 1;
  if (s.flowOpen) {
    if (m - s.lastX > 10) {
      CloseFlow(s);
    } else if (s.breakPending) {
      s.main.cursor.append_child("w:r").append_child("w:br");
      s.breakPending = 0;
    }
  }
  if (!s.flowOpen && s.breakPending) {
    // A break between paragraphs is an empty paragraph.
    s.main.cursor.append_child("w:p");
    s.breakPending = 0;
  }
  const bool starting = !s.flowOpen;
  if (starting) {
    s.main.Enter("w:p");
    ParaProps pp;
    if (s.paragraphStarted)
      GroupedSpacing(s, pp, s.lastBaseline, l.baseline, l.descent, l.font, false, s.lastY, l.y, l.pitch, false);
    else
      GroupedSpacing(s, pp, l.baseline, nextBaseline, l.descent, l.font, false, l.y, nextY, l.pitch, true);
    s.paragraphStarted = 1;
    s.flowOpen = 1;
    // A first line that starts right of the text's left edge is indented
    // as such; the lines after it start at the edge or tab to their place.
    if (m - s.marginLeft > 5) pp.firstLine = Trunc(ToTwips(s, m - s.marginLeft) + 0.5);
    if (l.tabs && l.tabCount > 0) {
      long long previous = 0;
      for (int i = 0; i < l.tabCount; ++i) {
        double distance = l.tabs[i] - s.marginLeft;
        long long pos = distance > 0 ? Trunc(ToTwips(s, distance) + 0.5) : 0;
        if (pos > previous) {
          pp.tabs.push_back(pos);
          previous = pos;
        }
      }
      s.tabCount = l.tabCount;
    } else {
      s.tabCount = 0;
    }
    pp.Write(s.main.cursor);
  }
  pugi::xml_node run = s.main.cursor.append_child("w:r");
  RunProps(s, run, l.font, l.pen, l.brush, WidthScale(l));
  bool tabbed = false;
  if (l.tabs && l.tabCount > 0 && (l.gapBefore || s.lastEndedWithBreak) && s.tabIndex < s.tabCount && !starting) {
    double stop = l.tabs[s.tabIndex];
    double previous = s.tabIndex > 0 ? l.tabs[s.tabIndex - 1] : s.marginLeft;
    if (stop != 0 && stop - previous > 5) {
      run.append_child("w:tab");
      s.spaceNeeded = 0;
      tabbed = true;
    }
  }
  std::string text = Utf8(l.text);
  if (!tabbed && s.spaceNeeded && !starting) text.insert(text.begin(), ' ');
  AddText(run, text);
  ++s.tabIndex;
  if (l.endsParagraph && l.newBlock) {
    CloseFlow(s);
    s.breakPending = 0;
    s.lastEndedWithBreak = 1;
  } else if (l.endsParagraph) {
    s.breakPending = 0;
    s.lastEndedWithBreak = 0;
  } else if (l.newBlock) {
    s.lastEndedWithBreak = 1;
    s.breakPending = 1;
    s.tabIndex = 0;
  } else {
    s.breakPending = 0;
    s.lastEndedWithBreak = 0;
  }
  if (nextBaseline == -1) CloseFlow(s);
  s.lastY = l.y;
  s.lastBaseline = l.baseline;
  s.lastX = l.tabs && l.tabCount > 0 ? l.tabs[0] : l.x;
  s.spaceNeeded = !EndsInBlank(l.text);
  return VK_SUCCESS;
}

int FlowItem(DocxWriterState& s, LineRecord& l, int nextBaseline, double nextY) {
  bool started = false;
  if (!s.paragraphStarted || !s.flowOpen) {
    s.main.Enter("w:p");
    ParaProps pp;
    const LineMetrics& m = l.metrics;
    if (!s.paragraphStarted) {
      pp.before = Trunc(ToTwips(s, std::max(l.y - s.marginTop - m.internalGap, 0.0)));
    } else {
      const LineMetrics& pm = s.previousMetrics;
      double gap = l.baseline - (s.lastBaseline + pm.ascent + pm.descent + pm.internalGap);
      pp.before = Trunc(ToTwips(s, std::max(gap, 0.0)));
    }
    double firstTab = l.tabs && l.tabCount > 0 ? l.tabs[0] : -1;
    if (firstTab > 0) pp.firstLine = Trunc(ToTwips(s, firstTab) + 0.5);
    if (l.tabCount > 1) {
      long long previous = 0;
      for (int i = 0; i < l.tabCount; ++i) {
        long long pos = Trunc(ToTwips(s, l.tabs[i]) + 0.5);
        if (pos > previous) pp.tabs.push_back(pos);
        previous = std::max(previous, pos);
      }
    }
    pp.Write(s.main.cursor);
    s.paragraphStarted = 1;
    s.flowOpen = 1;
    started = true;
  }
  s.lastY = l.y;
  s.lastX = l.x;
  s.previousDescent = l.descent;
  s.lastBaseline = l.baseline;
  s.previousMetrics = l.metrics;
  pugi::xml_node run = s.main.cursor.append_child("w:r");
  RunProps(s, run, l.font, l.pen, l.brush, WidthScale(l));
  std::string text = Utf8(l.text);
  if (!(started && l.tabCount > 0)) {
    if (l.gapBefore && !started)
      run.append_child("w:tab");
    else if (s.spaceNeeded && !started)
      text.insert(text.begin(), ' ');
  }
  AddText(run, text);
  const double c = s.resolution / 72.0 * 1.1 * 3;
  if (nextBaseline == -1 || (nextY - l.y > c && nextBaseline - l.baseline > c)) CloseFlow(s);
  return VK_SUCCESS;
}

int Vertical(DocxWriterState& s, LineRecord& l) {
  LOGFONT& f = *l.font;
  int h = std::abs(f.lfHeight);
  if (h > 2) h -= 2;
  f.lfHeight = f.lfHeight < 0 ? -h : h;
  const double b = h * 72.0 / s.resolution + 0.5;
  if (f.lfEscapement == 900)
    l.x -= Trunc(b);
  else
    l.y += Trunc(b);
  double extent = std::wcslen(l.text) * static_cast<double>(h);
  if (extent + l.y + s.marginBottom > s.pageHeight) {
    extent = s.pageHeight - s.marginBottom - (l.y - s.marginTop);
    if (h > 2) h -= 2;
    f.lfHeight = f.lfHeight < 0 ? -h : h;
  }
  if (extent < 1) extent = 1;
  pugi::xml_node p = s.main.cursor.append_child("w:p");
  ParaProps pp;
  pp.zeroIndent = true;
  if (f.lfEscapement != 900) {
    pp.frame.emplace_back("w:w", std::to_string(std::max(1LL, Trunc(ToTwips(s, h * 1.2)))));
    pp.frame.emplace_back("w:h", std::to_string(std::max(1LL, Trunc(ToTwips(s, extent)))));
    pp.frame.emplace_back("w:hRule", "exact");
  }
  pp.frame.emplace_back("w:vAnchor", "page");
  pp.frame.emplace_back("w:hAnchor", "page");
  pp.frame.emplace_back("w:dropCap", "margin");
  pp.frame.emplace_back("w:x", std::to_string(Trunc(ToTwips(s, l.x))));
  pp.frame.emplace_back("w:y", std::to_string(Trunc(ToTwips(s, l.y))));
  pp.direction = f.lfEscapement == 900 ? "btLr" : "tbRlV";
  pp.Write(p);
  pugi::xml_node run = p.append_child("w:r");
  RunProps(s, run, l.font, l.pen, l.brush, 0);
  AddText(run, Utf8(l.text));
  return VK_SUCCESS;
}

}  // namespace

int WriteLine(DocxWriterState& s, LineRecord& l, int mode, int nextBaseline, int nextFontHeight, int itemForm,
              double nextY, double extent) {
  if (!l.text || !l.font) return VK_ERR_INVALID_PARAMETER;
  if (!*l.text) return VK_SUCCESS;
  try {
    CloseShapeParagraph(s);
    const double k = s.resolution / 72.0;
    l.x *= k;
    l.y *= k;
    l.frameWidth = l.frameWidth * k * 1.05;
    int status;
    if (mode & 1)
      status = itemForm ? FramedItem(s, l) : FramedGrouped(s, l, nextBaseline, nextFontHeight, extent * k);
    else if (mode & 2)
      status = itemForm ? FlowItem(s, l, nextBaseline, nextY * k) : FlowGrouped(s, l, nextBaseline, nextY * k);
    else if (mode & 8)
      status = Vertical(s, l);
    else
      status = VK_ERR_INVALID_PARAMETER;
    s.firstLine = 0;
    return status;
  } catch (...) {
    return 0;
  }
}

void WriteSectionProperties(DocxWriterState& s, pugi::xml_node sectPr, bool final) {
  pugi::xml_node size = sectPr.append_child("w:pgSz");
  SetAttr(size, "w:w", std::max(1LL, Trunc(ToTwips(s, s.pageWidth))));
  SetAttr(size, "w:h", std::max(1LL, Trunc(ToTwips(s, final ? s.pageHeight + 0.5 : s.pageHeight))));
  pugi::xml_node margins = sectPr.append_child("w:pgMar");
  SetAttr(margins, "w:top", Trunc(ToTwips(s, s.marginTop)));
  SetAttr(margins, "w:right", Trunc(ToTwips(s, s.marginRight)));
  SetAttr(margins, "w:bottom", Trunc(ToTwips(s, s.marginBottom)));
  SetAttr(margins, "w:left", Trunc(ToTwips(s, s.marginLeft)));
  SetAttr(margins, "w:header", Trunc(720 * s.scale));
  SetAttr(margins, "w:footer", Trunc(720 * s.scale));
  SetAttr(margins, "w:gutter", 0LL);
  pugi::xml_node cols = sectPr.append_child("w:cols");
  if (s.columnWidths.size() > 1) {
    // Columns as the page had them: each starts where its text started.
    const auto twips = [&](double points) { return std::max(0LL, Trunc(points * 20 * s.scale + 0.5)); };
    SetAttr(cols, "w:num", static_cast<long long>(s.columnWidths.size()));
    SetAttr(cols, "w:space", s.columnSpaces.empty() ? 0LL : twips(s.columnSpaces[0]));
    SetAttr(cols, "w:equalWidth", "0");
    for (size_t c = 0; c < s.columnWidths.size(); ++c) {
      pugi::xml_node col = cols.append_child("w:col");
      SetAttr(col, "w:w", twips(s.columnWidths[c]));
      SetAttr(col, "w:space", c < s.columnSpaces.size() ? twips(s.columnSpaces[c]) : 0LL);
    }
  } else {
    SetAttr(cols, "w:space", 720LL);
  }
  SetAttr(sectPr.append_child("w:docGrid"), "w:linePitch", 360LL);
  // A section after another on the same page starts where that one ended.
  if (s.sectionsOnPage > 0) SetAttr(sectPr.prepend_child("w:type"), "w:val", "continuous");
}

void OpenShapeParagraph(DocxWriterState& s) {
  if (s.shapeParagraphOpen) return;
  // Shapes anchor in a paragraph of their own; an open text paragraph ends.
  if (s.flowOpen) CloseFlow(s);
  s.main.Enter("w:p");
  s.shapeParagraphOpen = 1;
  pugi::xml_node spacing = s.main.cursor.append_child("w:pPr").append_child("w:spacing");
  SetAttr(spacing, "w:after", 0LL);
  SetAttr(spacing, "w:before", 0LL);
  SetAttr(spacing, "w:line", 1LL);
  SetAttr(spacing, "w:lineRule", "exact");
}

void CloseShapeParagraph(DocxWriterState& s) {
  if (!s.shapeParagraphOpen) return;
  s.main.Leave();
  s.shapeParagraphOpen = 0;
}

}  // namespace vkdocx
