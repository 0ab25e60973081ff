/*
 * Reads colour text into four bytes, alpha first, and writes such bytes back as text. Parsing
 * lowers the letters, then picks a route by how the text starts: a hash sign for hex digits, rgb
 * for the two function forms, and otherwise a binary search in a fixed table of names. Hex and
 * table colours pass through one helper that unpacks 0xRRGGBB and sets full alpha. Formatting
 * never yields a name: opaque colours become hex, the all-zero colour becomes empty text, and the
 * rest become rgba.
 */
#include "VKDocCoreColor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "vkstatus.h"

namespace {

// One table row: a lower-case name and its colour as 0xRRGGBB, without alpha because named colours
// are opaque.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};

// Sorted by name for binary search. "mediumpurple" and "palevioletred" keep
// the values documents of this system have always carried.
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370D8}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
    {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xD87093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
    {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};
// Only the number of rows is checked here, not their order. A name added out of strcmp order still
// compiles, but the search in Find can then miss it or its neighbours.
static_assert(std::size(kNamedColors) == 141, "the colour map holds 141 names");

// Each cast keeps only the low eight bits of the shifted value. Orange, 0xFFA500, gives alpha 255,
// red 0xFF, green 0xA5 and blue 0x00.
DocCoreColor Opaque(uint32_t rgb) {
  return DocCoreColor{255, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                      static_cast<uint8_t>(rgb)};
}

}  // namespace

long CVKDocCoreHTMLColorMap::Find(const std::string& name) const {
  auto less = [](const NamedColor& c, const std::string& n) { return std::strcmp(c.name, n.c_str()) < 0; };
  auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), name, less);
  // lower_bound stops at the first name that is not less than the one sought, so a near miss has
  // to be told apart: "blu" lands on "blue" and gives -1.
  if (it == std::end(kNamedColors) || name != it->name) return -1;
  // Table values stay within 0 to 0xFFFFFF, so none can be mistaken for -1. Black is a valid 0,
  // which is why callers test for a negative result.
  return static_cast<long>(it->rgb);
}

// The colour is cleared before the text is examined, so refused text leaves four zero bytes and
// not the earlier value. A null argument returns before that.
int CVKDocCoreHTMLColorMap::ParseColor(const char* text, DocCoreColor* color) const {
  if (!text || !color) return VK_ERR_INVALID_PARAMETER;
  *color = DocCoreColor{0, 0, 0, 0};
  // A lowered copy is used because the table names and the rgb prefixes are lower case. Only ASCII
  // letters change, whatever the locale.
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Empty text means no colour: the four zeros set above stand, and FormatColor turns them back
  // into empty text.
  if (lowered.empty()) return VK_SUCCESS;

  if (lowered[0] == '#') {
    const char* start = lowered.c_str() + 1;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // make good text fail the test below.
    errno = 0;
    unsigned long long v = std::strtoull(start, &end, 16);
    // end equals start when no hex digit follows the hash sign.
    if (end == start || errno == ERANGE) return VK_ERR_INVALID_PARAMETER;
    *color = Opaque(static_cast<uint32_t>(v & 0xFFFFFF));
    return VK_SUCCESS;
  }
  // Text that starts with rgb is settled in this block and never reaches the table, which has no
  // such name.
  if (lowered.compare(0, 3, "rgb") == 0) {
    unsigned r = 0, g = 0, b = 0;
    float a = 0;
    // A blank in the format matches any run of white space, even none. For "rgba(" this scan stops
    // at the a with nothing read, and the next scan takes over.
    if (std::sscanf(lowered.c_str(), "rgb( %u , %u , %u )", &r, &g, &b) == 3) {
      *color = DocCoreColor{255, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
      return VK_SUCCESS;
    }
    if (std::sscanf(lowered.c_str(), "rgba( %u , %u , %u, %f )", &r, &g, &b, &a) == 4) {
      // Alpha is a fraction in the text and a byte in the colour: 0.5 gives 127.5, stored as 127.
      float scaled = 255.0f * a;
      // Truncated toward zero, low byte kept; out-of-range values cannot be converted safely.
      long long whole = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18f ? static_cast<long long>(scaled) : 0;
      *color = DocCoreColor{static_cast<uint8_t>(whole & 0xFF), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b)};
      return VK_SUCCESS;
    }
    return VK_ERR_INVALID_PARAMETER;
  }
  long rgb = Find(lowered);
  if (rgb < 0) return VK_ERR_INVALID_PARAMETER;
  *color = Opaque(static_cast<uint32_t>(rgb));
  return VK_SUCCESS;
}

int CVKDocCoreHTMLColorMap::FormatColor(DocCoreColor c, std::string* text) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  char buffer[64];
  if (c.alpha == 255) {
    // Every exported run carries colours: no formatted print for them.
    static const char kHex[] = "0123456789abcdef";
    const unsigned parts[3] = {c.red, c.green, c.blue};
    buffer[0] = '#';
    for (int i = 0; i < 3; ++i) {
      // The high four bits go first: red 171 is 0xAB and gives 'a' at position 1 and 'b' at
      // position 2.
      buffer[1 + 2 * i] = kHex[parts[i] >> 4 & 15];
      buffer[2 + 2 * i] = kHex[parts[i] & 15];
    }
    // The buffer has no terminating zero on this path, so the length is given: the hash sign and
    // six digits.
    text->assign(buffer, 7);
    return VK_SUCCESS;
  } else if (IsNoColor(c)) {
    buffer[0] = 0;
  } else {
    // Alpha goes back to a fraction, so a byte of 51 prints as 0.2.
    std::snprintf(buffer, sizeof buffer, "rgba(%u, %u, %u, %g)", unsigned(c.red), unsigned(c.green),
                  unsigned(c.blue), c.alpha / 255.0);
  }
  text->assign(buffer);
  return VK_SUCCESS;
}
