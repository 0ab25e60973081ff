// SVG attribute syntax: numbers, lengths, colours, transforms, path data.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SvgNode.h"

namespace vksvg {
namespace {

// Reads SVG attribute text into numbers, colours, matrices and segments, and looks up properties
// and nodes. ParseNumber is the base: it moves the caller's pointer past one number, and the list,
// length, colour, transform and path parsers build on that position. ParseTransformList and
// ParsePathData clear their output first and, on a syntax error, return false with the items read
// so far still in it. Property supplies the text for styled values, searching the style attribute,
// then the presentation attribute, then the ancestors if asked.
void SkipSeparators(const char*& s) {
  while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ',')) ++s;
}

struct NamedColor { const char* name; uint32_t rgb; };
const NamedColor kNamed[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000},
    {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF},
    {"gray", 0x808080},  {"grey", 0x808080},  {"silver", 0xC0C0C0}, {"maroon", 0x800000},
    {"navy", 0x000080},  {"olive", 0x808000}, {"purple", 0x800080}, {"teal", 0x008080},
    {"lime", 0x00FF00},  {"orange", 0xFFA500}, {"aqua", 0x00FFFF},  {"fuchsia", 0xFF00FF},
};

// Swaps the outer bytes and keeps green: 0xFFA500 becomes 0x00A5FF.
uint32_t RgbToBgr(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// Converts SVG's endpoint form of an arc to a centre and two angles, then emits a cubic for each
// piece of at most a quarter turn.
void ArcToCubics(VK_POINTD p0, double rx, double ry, double phiDeg, bool large, bool sweep, VK_POINTD p1,
                 std::vector<VKSVGSEGMENT>& out) {
  // Fallback for arcs without a usable ellipse: a zero radius, equal end points or a sweep that is
  // not finite.
  auto line = [&] { VKSVGSEGMENT g{}; g.nType = VKSVG_SEG_LINE; g.Points[0] = p1; out.push_back(g); };
  rx = std::fabs(rx); ry = std::fabs(ry);
  if (rx == 0 || ry == 0 || (p0.x == p1.x && p0.y == p1.y)) return line();
  const double phi = phiDeg * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
  // Half the chord, rotated into the axes of the ellipse, where the centre equations are simple.
  const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Radii too small to span the chord are scaled up until they just do: radius 2 over a chord of
  // 10 gives lambda 6.25, a factor of 2.5 and radius 5.
  if (lambda > 1) { rx *= std::sqrt(lambda); ry *= std::sqrt(lambda); }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After that scaling num should be 0 but may round below it; the test keeps the square root from
  // giving NaN.
  double k = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
  // Two centres fit the same end points, and the two flags together choose between them.
  if (large == sweep) k = -k;
  const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
  const double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
  const double t1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
  double dt = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx) - t1;
  // atan2 differences may point the wrong way round; a full turn is added or removed so the sign
  // of dt matches the sweep flag.
  if (sweep && dt < 0) dt += 2 * M_PI;
  if (!sweep && dt > 0) dt -= 2 * M_PI;
  if (!std::isfinite(dt)) return line();
  // The small subtraction stops rounding from adding a piece: a half turn gives 2 cubics, not 3.
  const int n = int(std::ceil(std::fabs(dt) / (M_PI / 2) - 1e-9));
  // h is the handle length for a unit circle, about 0.5523 for a quarter turn.
  const double step = dt / (n > 0 ? n : 1), h = 4.0 / 3.0 * std::tan(step / 4);
  auto pt = [&](double t) {
    const double x = rx * std::cos(t), y = ry * std::sin(t);
    return VK_POINTD{cs * x - sn * y + cx, sn * x + cs * y + cy};
  };
  double t = t1;
  for (int i = 0; i < n; ++i, t += step) {
    const double t2 = t + step;
    VKSVGSEGMENT g{};
    g.nType = VKSVG_SEG_CUBIC;
    const double c1x = rx * (std::cos(t) - h * std::sin(t)), c1y = ry * (std::sin(t) + h * std::cos(t));
    const double c2x = rx * (std::cos(t2) + h * std::sin(t2)), c2y = ry * (std::sin(t2) - h * std::cos(t2));
    g.Points[0] = {cs * c1x - sn * c1y + cx, sn * c1x + cs * c1y + cy};
    g.Points[1] = {cs * c2x - sn * c2y + cx, sn * c2x + cs * c2y + cy};
    // The last piece ends exactly on p1, so rounding leaves no gap before the next segment.
    g.Points[2] = i + 1 == n ? p1 : pt(t2);
    out.push_back(g);
  }
}

}  // namespace

// Takes the longest number at s and leaves s just behind it, so "10-5" reads as 10 then -5, and
// "1.5.5" as 1.5 then .5. Without digits it returns false with s moved past separators only. A
// value that overflows also returns false, but s has then passed it.
bool ParseNumber(const char*& s, double& out) {
  SkipSeparators(s);
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) { ++p; digits = true; }
  if (*p == '.') { ++p; while (std::isdigit(static_cast<unsigned char>(*p))) { ++p; digits = true; } }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    // An "e" counts as an exponent only if digits follow; in "2em" the number is 2 and s stops at
    // "em".
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (std::isdigit(static_cast<unsigned char>(*q))) { while (std::isdigit(static_cast<unsigned char>(*q))) ++q; p = q; }
  }
  out = std::strtod(std::string(s, p).c_str(), nullptr);
  s = p;
  return std::isfinite(out);
}

// Stops at the first text that is not a number and keeps what came before; null gives an empty
// list.
std::vector<double> ParseNumberList(const char* s) {
  std::vector<double> v;
  double d;
  while (s && ParseNumber(s, d)) v.push_back(d);
  return v;
}

// Converts at 96 units per inch, so "1in", "72pt" and "25.4mm" give 96. Other suffixes, such as
// px, leave the number unchanged.
double ParseLength(const char* s, double fallback) {
  double d;
  if (!s || !ParseNumber(s, d)) return fallback;
  if (!std::strncmp(s, "in", 2)) return d * 96;
  if (!std::strncmp(s, "pt", 2)) return d * 96 / 72;
  if (!std::strncmp(s, "mm", 2)) return d * 96 / 25.4;
  if (!std::strncmp(s, "cm", 2)) return d * 96 / 2.54;
  return d;
}

// Needs a number above 0; otherwise ok is false and the result 0. A percentage takes the extent
// passed in userUnits, so "100%" with 192 gives 2 inches.
double LengthToInches(const char* s, double userUnits, bool& ok) {
  double d;
  ok = s && ParseNumber(s, d) && d > 0;
  if (!ok) return 0;
  if (!std::strncmp(s, "in", 2)) return d;
  if (!std::strncmp(s, "pt", 2)) return d / 72;
  if (!std::strncmp(s, "mm", 2)) return d / 25.4;
  if (!std::strncmp(s, "cm", 2)) return d / 2.54;
  if (*s == '%') return userUnits / 96;
  return d / 96;
}

// bgr is written only on success, which lets callers preset a default.
bool ParseColor(const char* s, uint32_t& bgr) {
  while (*s == ' ') ++s;
  if (*s == '#') {
    size_t n = 0;
    while (std::isxdigit(static_cast<unsigned char>(s[1 + n]))) ++n;
    const uint32_t v = uint32_t(std::strtoul(std::string(s + 1, n).c_str(), nullptr, 16));
    if (n == 6) { bgr = RgbToBgr(v); return true; }
    if (n == 3) {
      const uint32_t r = v >> 8 & 15, g = v >> 4 & 15, b = v & 15;
      // Multiplying by 17 doubles a hex digit, 15 becoming 255; "#f80" is read as ff8800 and
      // stored as 0x0088FF.
      bgr = RgbToBgr(r * 17 << 16 | g * 17 << 8 | b * 17);
      return true;
    }
    return false;
  }
  if (!std::strncmp(s, "rgb(", 4)) {
    const char* p = s + 4;
    double c[3];
    for (double& x : c) {
      if (!ParseNumber(p, x)) return false;
      if (*p == '%') { x = x * 255 / 100; ++p; }
      // Clamped before rounding so a component cannot spill into its neighbour's byte.
      x = x < 0 ? 0 : x > 255 ? 255 : x;
    }
    bgr = uint32_t(std::lround(c[0])) | uint32_t(std::lround(c[1])) << 8 | uint32_t(std::lround(c[2])) << 16;
    return true;
  }
  for (const auto& n : kNamed)
    if (!strcasecmp(s, n.name)) { bgr = RgbToBgr(n.rgb); return true; }
  return false;
}

bool ParseTransformList(const char* s, std::vector<VKSVGTRANSFORM>& out) {
  static const struct { const char* name; int32_t type; size_t minArgs, maxArgs; } kinds[] = {
      {"matrix", VKSVG_TF_MATRIX, 6, 6}, {"translate", VKSVG_TF_TRANSLATE, 1, 2}, {"scale", VKSVG_TF_SCALE, 1, 2},
      {"rotate", VKSVG_TF_ROTATE, 1, 3}, {"skewX", VKSVG_TF_SKEWX, 1, 1},       {"skewY", VKSVG_TF_SKEWY, 1, 1}};
  out.clear();
  if (!s) return true;
  for (;;) {
    SkipSeparators(s);
    if (!*s) return true;
    bool matched = false;
    for (const auto& k : kinds) {
      const size_t len = std::strlen(k.name);
      if (std::strncmp(s, k.name, len)) continue;
      const char* p = s + len;
      while (std::isspace(static_cast<unsigned char>(*p))) ++p;
      if (*p != '(') return false;
      ++p;
      VKSVGTRANSFORM t{};
      t.nType = k.type;
      size_t n = 0;
      // The limit of 6 matches the longest argument list; a seventh number then stands where ")"
      // is expected and fails the item.
      double d;
      while (n < 6 && ParseNumber(p, d)) t.dValues[n++] = d;
      SkipSeparators(p);
      // rotate takes an angle alone or an angle with a centre, so two arguments are refused even
      // though they lie within its range.
      if (*p != ')' || n < k.minArgs || n > k.maxArgs || (k.type == VKSVG_TF_ROTATE && n == 2)) return false;
      // A single scale factor applies to both axes. A missing translate y needs no such step, as t
      // starts zeroed.
      if (k.type == VKSVG_TF_SCALE && n == 1) t.dValues[1] = t.dValues[0];
      out.push_back(t);
      s = p + 1;
      matched = true;
      break;
    }
    if (!matched) return false;
  }
}

Affine2 TransformMatrix(const VKSVGTRANSFORM& t) {
  const double* v = t.dValues;
  switch (t.nType) {
    case VKSVG_TF_TRANSLATE: return {1, 0, 0, 1, v[0], v[1]};
    case VKSVG_TF_SCALE: return {v[0], 0, 0, v[1], 0, 0};
    case VKSVG_TF_ROTATE: {
      const double r = v[0] * M_PI / 180, c = std::cos(r), s = std::sin(r);
      const Affine2 rot{c, s, -s, c, 0, 0};
      // Moves the centre to the origin, rotates and moves back. The short form has centre 0,0, so
      // both moves vanish.
      return Affine2{1, 0, 0, 1, -v[1], -v[2]}.Then(rot).Then({1, 0, 0, 1, v[1], v[2]});
    }
    case VKSVG_TF_SKEWX: return {1, 0, std::tan(v[0] * M_PI / 180), 1, 0, 0};
    case VKSVG_TF_SKEWY: return {1, std::tan(v[0] * M_PI / 180), 0, 1, 0, 0};
    case VKSVG_TF_MATRIX: return {v[0], v[1], v[2], v[3], v[4], v[5]};
    default: return {};
  }
}

Affine2 ComposeTransforms(const std::vector<VKSVGTRANSFORM>& items) {
  Affine2 m;
  // SVG applies the rightmost item to a point first, hence the reverse walk: "translate(10,0)
  // scale(2)" takes x 1 to 2, then to 12.
  for (auto it = items.rbegin(); it != items.rend(); ++it) m = m.Then(TransformMatrix(*it));
  return m;
}

// Reduces path commands to absolute move, line, quadratic, cubic and close segments. cur is the
// current point, start the point a close returns to, and lastCtrl the control point that S and T
// mirror.
bool ParsePathData(const char* s, std::vector<VKSVGSEGMENT>& out) {
  out.clear();
  if (!s) return true;
  VK_POINTD cur{0, 0}, start{0, 0}, lastCtrl{0, 0};
  char cmd = 0, prev = 0;
  for (;;) {
    SkipSeparators(s);
    if (!*s) return true;
    // Without a new letter the previous command repeats with the next numbers.
    if (std::isalpha(static_cast<unsigned char>(*s))) cmd = *s++;
    else if (!cmd) return false;
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char up = char(std::toupper(static_cast<unsigned char>(cmd)));
    auto num = [&](double& d) { return ParseNumber(s, d); };
    // Relative points add cur, which is updated once the whole command is read, so the points of
    // one curve share the same base.
    auto point = [&](VK_POINTD& p) {
      if (!num(p.x) || !num(p.y)) return false;
      if (rel) { p.x += cur.x; p.y += cur.y; }
      return true;
    };
    VKSVGSEGMENT g{};
    switch (up) {
      case 'M':
        if (!point(g.Points[0])) return false;
        g.nType = VKSVG_SEG_MOVE;
        start = cur = g.Points[0];
        out.push_back(g);
        // Further pairs after a move are lines: "M0 0 10 10" is a move and a line.
        cmd = rel ? 'l' : 'L';
        break;
      case 'Z':
        g.nType = VKSVG_SEG_CLOSE;
        out.push_back(g);
        cur = start;
        // A close takes no numbers, so it must not repeat; a number right after it is an error.
        cmd = 0;
        break;
      case 'L': case 'H': case 'V': {
        VK_POINTD p = cur;
        double d;
        if (up == 'L') { if (!point(p)) return false; }
        else if (!num(d)) return false;
        else if (up == 'H') p.x = rel ? cur.x + d : d;
        else p.y = rel ? cur.y + d : d;
        g.nType = VKSVG_SEG_LINE;
        g.Points[0] = cur = p;
        out.push_back(g);
        break;
      }
      case 'C': case 'S': {
        VK_POINTD c1, c2, e;
        if (up == 'C' && !point(c1)) return false;
        // The mirrored control point applies only after another cubic; otherwise it is the current
        // point. With cur (10,0) and lastCtrl (8,3) it is (12,-3).
        if (up == 'S') c1 = (prev == 'C' || prev == 'S') ? VK_POINTD{2 * cur.x - lastCtrl.x, 2 * cur.y - lastCtrl.y} : cur;
        if (!point(c2) || !point(e)) return false;
        g.nType = VKSVG_SEG_CUBIC;
        g.Points[0] = c1; g.Points[1] = c2; g.Points[2] = e;
        out.push_back(g);
        lastCtrl = c2; cur = e;
        break;
      }
      case 'Q': case 'T': {
        VK_POINTD c, e;
        if (up == 'Q' && !point(c)) return false;
        if (up == 'T') c = (prev == 'Q' || prev == 'T') ? VK_POINTD{2 * cur.x - lastCtrl.x, 2 * cur.y - lastCtrl.y} : cur;
        if (!point(e)) return false;
        g.nType = VKSVG_SEG_QUAD;
        g.Points[0] = c; g.Points[1] = e;
        out.push_back(g);
        lastCtrl = c; cur = e;
        break;
      }
      case 'A': {
        double rx, ry, phi, la, sw;
        VK_POINTD e;
        if (!num(rx) || !num(ry) || !num(phi) || !num(la) || !num(sw) || !point(e)) return false;
        ArcToCubics(cur, rx, ry, phi, la != 0, sw != 0, e, out);
        cur = e;
        break;
      }
      default: return false;
    }
    // Bounds memory on huge paths; checked after each command.
    if (out.size() > kMaxPathSegments) return false;
    // Stored in upper case, so the S and T tests treat relative and absolute commands alike.
    prev = up;
  }
}

const char* LocalName(pugi::xml_node node) {
  const char* n = node.name();
  const char* colon = std::strrchr(n, ':');
  return colon ? colon + 1 : n;
}

// Compares the name without its prefix and with case, so "svg:rect" counts as a rectangle. Nodes
// that are not elements give 0, unknown elements VKSVG_OTHER.
int32_t ElementType(pugi::xml_node node) {
  if (node.type() != pugi::node_element) return 0;
  static const struct { const char* name; int32_t type; } kTypes[] = {
      {"svg", VKSVG_SVG},         {"g", VKSVG_GROUP},        {"defs", VKSVG_DEFS},        {"image", VKSVG_IMAGE},
      {"a", VKSVG_ANCHOR},        {"path", VKSVG_PATH},      {"rect", VKSVG_RECT},        {"circle", VKSVG_CIRCLE},
      {"ellipse", VKSVG_ELLIPSE}, {"line", VKSVG_LINE},      {"polyline", VKSVG_POLYLINE}, {"polygon", VKSVG_POLYGON},
      {"text", VKSVG_TEXT},       {"tspan", VKSVG_TSPAN},    {"use", VKSVG_USE},          {"clipPath", VKSVG_CLIPPATH},
      {"switch", VKSVG_SWITCH}};
  const char* n = LocalName(node);
  for (const auto& t : kTypes)
    if (!std::strcmp(n, t.name)) return t.type;
  return VKSVG_OTHER;
}

// The result points into scratch or into the document, so it holds until scratch is reused or the
// attribute changes. Null means no value was found.
const char* Property(pugi::xml_node node, const char* name, bool inherit, std::string& scratch) {
  const size_t len = std::strlen(name);
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    const char* style = n.attribute("style").value();
    for (const char* p = std::strstr(style, name); p; p = std::strstr(p + 1, name)) {
      // Accepts whole property names only: "width" inside "stroke-width" fails here, and "stroke"
      // before "-width" fails at the colon test below.
      if (p != style && !(std::isspace(static_cast<unsigned char>(p[-1])) || p[-1] == ';')) continue;
      const char* q = p + len;
      while (*q == ' ') ++q;
      if (*q != ':') continue;
      ++q;
      while (*q == ' ') ++q;
      const char* end = std::strchr(q, ';');
      scratch.assign(q, end ? end : q + std::strlen(q));
      while (!scratch.empty() && std::isspace(static_cast<unsigned char>(scratch.back()))) scratch.pop_back();
      return scratch.c_str();
    }
    if (pugi::xml_attribute a = n.attribute(name)) {
      // An explicit "inherit" falls through to the parent, or to null when inheritance was not
      // asked for.
      if (std::strcmp(a.value(), "inherit")) return a.value();
    }
    if (!inherit) break;
  }
  return nullptr;
}

pugi::xml_node FindById(pugi::xml_node root, const char* id) {
  // Elements without an id read as an empty string, so an empty id would match the first of them.
  if (!id || !*id) return {};
  return root.find_node([id](pugi::xml_node n) { return n.type() == pugi::node_element && !std::strcmp(n.attribute("id").value(), id); });
}

std::string RefId(const char* v) {
  if (!v) return {};
  while (*v == ' ') ++v;
  if (!std::strncmp(v, "url(", 4)) {
    const char* h = std::strchr(v, '#');
    const char* e = std::strchr(v, ')');
    // Also rejects a ")" before the "#", which would make a reversed range.
    if (!h || !e || e < h) return {};
    return std::string(h + 1, e);
  }
  if (*v == '#') return std::string(v + 1);
  return {};
}

}  // namespace vksvg
