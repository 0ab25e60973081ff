// Text element data: characters with positions from the x/y/rotate lists
// of the text and its spans, advances measured through a drawing engine.
#include <cmath>
#include <cstring>

#include "SvgApiGuard.h"
#include "SvgElement.h"
#include "vkdrw.h"

namespace vksvg {
namespace {

// UTF-8 to code points; malformed bytes become U+FFFD.
void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
  // i moves by the whole sequence on success and by one byte on a fault, so each pass makes
  // progress and pushes exactly one code point.
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes, or -1 for a byte that can't start a sequence. E2 82
    // AC gives n = 2 and grows cp from 2 to 0x82 to 0x20AC.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = n >= 0;
    for (int k = 1; ok && k <= n; ++k) {
      if (i + size_t(k) >= s.size()) { ok = false; break; }
      const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = cp << 6 | (cc & 0x3F);
    }
    // Four-byte leads can encode values past 0x10FFFF, hence the range check. Skipping a single
    // byte lets decoding pick up again at the next valid lead: E2 82 41 yields U+FFFD twice, then
    // 'A'.
    if (!ok || cp > 0x10FFFF) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(cp);
    i += size_t(n) + 1;
  }
}

bool IsRightToLeft(uint32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Collects glyphs and text depth-first. Pen, glyphs and text are shared by all nesting levels, so
// a span continues where its parent stopped. engine must be set before Walk, and the first failure
// stored in status stops the walk.
struct Walker {
  vkdrw::Engine* engine = nullptr;
  std::vector<VKSVGGLYPH> glyphs;
  std::string text;
  double penX = 0, penY = 0;
  int32_t status = 1;

  // One font per run of characters with the same family, style and size.
  vkdrw::Font* font = nullptr;
  // Holds the last key asked for, even if creating that font failed, so a missing font isn't
  // requested again for every character.
  std::string fontKey;

  ~Walker() {
    if (font) engine->DisposeObject(font);
  }

  // Returns the advance width of one character, or 0 when no font can be made or measuring fails;
  // the glyph is still recorded, and the pen just stays put.
  double Advance(uint32_t code, const VKSVGSTYLE& style, const std::string& family) {
    const uint32_t flags = (style.nFontWeight >= 600 ? vkdrw::FontStyleBold : 0) | (style.bItalic ? vkdrw::FontStyleItalic : 0);
    double dpi = engine->GetDpi();
    // The negated comparison also catches NaN.
    if (!(dpi > 0) || !std::isfinite(dpi)) dpi = 96;
    // Converts pixels to points: 20 px at 96 dpi gives 15.
    const double em = std::fabs(style.dFontSize) * 72.0 / dpi;
    const std::string key = family + '\n' + std::to_string(flags) + '\n' + std::to_string(em);
    if (key != fontKey) {
      if (font) engine->DisposeObject(font);
      font = nullptr;
      fontKey = key;
      if (engine->CreateFont(&font, nullptr, family.empty() ? "Arial" : family.c_str(), flags, em) != 1) font = nullptr;
    }
    if (!font) return 0;
    wchar_t w[2] = {wchar_t(code), 0};
    double size[2] = {0, 0};
    if (engine->MeasureStringW(w, 1, font, size) != 1) size[0] = 0;
    return std::isfinite(size[0]) ? size[0] : 0;
  }

  void Walk(pugi::xml_node n, int depth) {
    // Spans nested deeper than kMaxDepth are left out without setting an error.
    if (depth > kMaxDepth || status != 1) return;
    VKSVGNODE handle{nullptr, n, false};
    VKSVGELEMENT e{};
    e.uStructSize = sizeof e;
    if (FillElement(&handle, e) != 1) { status = VK_ERR_FORMAT; return; }
    // Frees the element's private data on every way out, while keeping the family name alive for
    // Advance.
    std::unique_ptr<ElementData> owner(static_cast<ElementData*>(e.pPrivate));
    const std::vector<double> xs = ParseNumberList(n.attribute("x").value());
    const std::vector<double> ys = ParseNumberList(n.attribute("y").value());
    const std::vector<double> dxs = ParseNumberList(n.attribute("dx").value());
    const std::vector<double> dys = ParseNumberList(n.attribute("dy").value());
    const std::vector<double> rot = ParseNumberList(n.attribute("rotate").value());
    // Counts this element's characters, including those inside its spans, and selects the entry in
    // all five lists.
    size_t index = 0;
    for (pugi::xml_node c = n.first_child(); c && status == 1; c = c.next_sibling()) {
      if (ElementType(c) == VKSVG_TSPAN) {
        // The parent's lists keep counting through the span's characters.
        const size_t before = glyphs.size();
        // The span's own x or y wins over the parent's entry for that character.
        if (index < xs.size() && !c.attribute("x")) penX = xs[index];
        if (index < ys.size() && !c.attribute("y")) penY = ys[index];
        Walk(c, depth + 1);
        // In "ab<tspan>cd</tspan>e" the index goes from 2 to 4 here, so 'e' takes the fifth entry.
        index += glyphs.size() - before;
        continue;
      }
      if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) continue;
      std::vector<uint32_t> codes;
      DecodeUtf8(c.value(), codes);
      text += c.value();
      for (uint32_t code : codes) {
        // Absolute values come first and relative shifts second: x=10 with dx=3 places the glyph
        // at 13. Past the end of a list the pen simply flows on.
        if (index < xs.size()) penX = xs[index];
        if (index < ys.size()) penY = ys[index];
        if (index < dxs.size()) penX += dxs[index];
        if (index < dys.size()) penY += dys[index];
        VKSVGGLYPH g{};
        g.dX = penX; g.dY = penY;
        g.dWidth = Advance(code, e.Style, owner->family);
        g.bRightToLeft = IsRightToLeft(code);
        // The last angle repeats for the remaining characters: rotate='10 20' on three of them
        // gives 10, 20, 20.
        g.dRotation = rot.empty() ? 0 : index < rot.size() ? rot[index] : rot.back();
        glyphs.push_back(g);
        penX += g.dWidth;
        ++index;
        // Also keeps the glyph count well inside int32_t for nGlyphs.
        if (glyphs.size() > (size_t(1) << 22)) { status = VK_ERR_FORMAT; return; }
      }
    }
  }
};

}  // namespace
}  // namespace vksvg

using namespace vksvg;

// The caller sets uStructSize beforehand and later releases the buffers with
// V_SvgFreeTextElementData. On an error return data is unchanged.
VK_API(int32_t) V_SvgGetTextElementData(const VKSVGELEMENT* element, vkdrw::Engine* engine, VKSVGTEXTDATA* data) {
  const ElementData* d = DataOf(element);
  if (!d || !engine || !data || element->nType != VKSVG_TEXT) return VK_ERR_INVALID_PARAMETER;
  if (data->uStructSize != sizeof(VKSVGTEXTDATA)) return VK_ERR_RECORD_SIZE;
  return Guard([&]() -> int32_t {
    Walker w;
    w.engine = engine;
    w.Walk(d->node.node, 0);
    if (w.status != 1) return w.status;
    // Allocates at least one entry, so pGlyphs is non-null even for an empty text.
    auto glyphs = std::make_unique<VKSVGGLYPH[]>(w.glyphs.size() ? w.glyphs.size() : 1);
    std::copy(w.glyphs.begin(), w.glyphs.end(), glyphs.get());
    auto text = std::make_unique<char[]>(w.text.size() + 1);
    std::memcpy(text.get(), w.text.c_str(), w.text.size() + 1);
    // Both buffers exist before either is released into data, so a failed allocation neither leaks
    // nor leaves data half filled.
    data->pszText = text.release();
    data->nGlyphs = int32_t(w.glyphs.size());
    data->pGlyphs = glyphs.release();
    data->dRotation = 0;
    // With several rotate transforms, the last one's angle is kept.
    for (int32_t i = 0; i < element->nTransforms; ++i)
      if (element->pTransforms[i].nType == VKSVG_TF_ROTATE) data->dRotation = element->pTransforms[i].dValues[0];
    return 1;
  });
}

VK_API(int32_t) V_SvgFreeTextElementData(VKSVGTEXTDATA* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  delete[] data->pszText;
  delete[] data->pGlyphs;
  // The size survives the reset, so the record can be filled again, and a second free finds only
  // null pointers.
  const uint32_t size = data->uStructSize;
  *data = VKSVGTEXTDATA{};
  data->uStructSize = size;
  return 1;
}

// NaN means the property is not set and counts as 1.
VK_API(int32_t) V_SvgGetOpacity(const VKSVGELEMENT* element, double* opacity) {
  if (!DataOf(element) || !opacity) return VK_ERR_INVALID_PARAMETER;
  const double o = element->Style.dOpacity, f = element->Style.dFillOpacity;
  *opacity = (std::isnan(o) ? 1 : o) * (std::isnan(f) ? 1 : f);
  return 1;
}

// Leaves out the fill opacity: with opacity 0.5 and fill opacity 0.4 this gives 0.5, where
// V_SvgGetOpacity gives 0.2.
VK_API(int32_t) V_SvgGetOriginalOpacity(const VKSVGELEMENT* element, double* opacity) {
  if (!DataOf(element) || !opacity) return VK_ERR_INVALID_PARAMETER;
  *opacity = std::isnan(element->Style.dOpacity) ? 1 : element->Style.dOpacity;
  return 1;
}
