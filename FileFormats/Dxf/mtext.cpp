// MTEXT: inline format codes, attachment, direction and the word wrap
// against the reference width, measured through the reader's engine.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EntityRecord.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"

namespace vfdxf {

namespace {

void AppendCodePoint(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    out->push_back((char)(0xE0 | (cp >> 12)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Alignment(int attachment) {
  static const int kFlags[] = {0, 0, 2, 1, 8, 10, 9, 4, 6, 5};
  return attachment >= 1 && attachment <= 9 ? kFlags[attachment] : 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string ParseMTextCodes(const std::string& in, int* underline, std::string* face, int* charSet,
                            std::vector<MTextRun>* runs) {
  std::string out;
  int depth = 0;
  const size_t n = in.size();
  // The format in force, and the formats a brace group returns to.
  MTextRun format;
  std::vector<MTextRun> saved;
  size_t unsaved = 0;  // groups opened past the saved depth
  size_t runStart = 0;
  auto cut = [&]() {
    if (!runs) return;
    if (out.size() > runStart) {
      if (!runs->empty() && runs->back().SameFormat(format)) {
        runs->back().text += out.substr(runStart);
      } else {
        runs->push_back(format);
        runs->back().text = out.substr(runStart);
      }
    }
    runStart = out.size();
  };
  for (size_t i = 0; i < n; i++) {
    const char c = in[i];
    if (c == '{') {
      depth++;
      if (saved.size() < 64)
        saved.push_back(format);
      else
        unsaved++;  // deeper groups keep the format they started in
      continue;
    }
    if (c == '}') {
      if (depth > 0) depth--;
      cut();
      if (unsaved > 0) {
        unsaved--;
      } else if (!saved.empty()) {
        format = saved.back();
        saved.pop_back();
      }
      continue;
    }
    if (c == '%' && depth == 0 && i + 2 < n && in[i + 1] == '%') {
      if (in[i + 2] == 'd' || in[i + 2] == 'D') out += "\xC2\xB0 ";
      i += 2;
      continue;
    }
    if (c != '\\' || i + 1 >= n) {
      out.push_back(c);
      continue;
    }
    const char code = in[++i];
    const size_t semi = in.find(';', i + 1);
    switch (code) {
      case 'L': *underline = 1; break;
      case 'l': *underline = 0; break;
      case 'P': out.push_back('\n'); break;
      case '\\': case '{': case '}': out.push_back(code); break;  // escaped characters
      case 'U':
      case 'u': {
        if (i + 5 < n && in[i + 1] == '+') {
          uint32_t cp = 0;
          bool ok = true;
          for (int k = 0; k < 4; k++) {
            const int d = Hex(in[i + 2 + (size_t)k]);
            ok &= d >= 0;
            cp = cp * 16 + (uint32_t)(d < 0 ? 0 : d);
          }
          if (ok) AppendCodePoint(&out, cp);
          i += 5;
        }
        break;
      }
      case 'F':
      case 'f': {
        const std::string fontCode = in.substr(i + 1, semi == std::string::npos ? std::string::npos : semi - i - 1);
        *face = fontCode.substr(0, std::min(fontCode.find('|'), (size_t)31));
        const size_t cs = fontCode.find("|c");
        if (depth > 0 && cs != std::string::npos) *charSet = std::atoi(fontCode.substr(cs + 2, 4).c_str());
        cut();
        format.face = *face;
        format.bold = fontCode.find("|b1") != std::string::npos;
        format.italic = fontCode.find("|i1") != std::string::npos;
        i = semi == std::string::npos ? n : semi;
        break;
      }
      case 'H': {
        // \H<value>; is a height, \H<value>x; a factor of the one in force.
        const std::string value = in.substr(i + 1, semi == std::string::npos ? std::string::npos : semi - i - 1);
        const double v = std::atof(value.c_str());
        if (v > 0 && v < 1e6) {
          cut();
          if (!value.empty() && (value.back() == 'x' || value.back() == 'X')) {
            format.height *= v;
          } else {
            format.height = v;
            format.relative = false;
          }
        }
        i = semi == std::string::npos ? n : semi;
        break;
      }
      case 'S': {
        // Stacked text: the upper part, "/", the lower part.
        const size_t end = semi == std::string::npos ? n : semi;
        for (size_t k = i + 1; k < end; k++) {
          const char s = in[k];
          if (s == '#' || s == '/') out.push_back('/');
          else if (s != '^') out.push_back(s);
        }
        i = end;
        break;
      }
      default:
        // Other codes (colour, height, width, tracking...) run to their ";".
        if (semi != std::string::npos) i = semi;
        break;
    }
  }
  cut();
  return out;
}

namespace {

// A font on the measuring engine for one wrap, released when it goes.
struct MeasureFont {
  vkdrw::Engine* engine = nullptr;
  vkdrw::Font* font = nullptr;
  double unit = 0;
  MeasureFont(DxfReader* reader, const VecFontDesc* desc) : engine(reader->measureEngine) {
    if (!engine) return;
    const double dpi = engine->GetDpi();
    if (!(dpi > 0)) return;
    const char* face = desc->font.faceName[0] ? desc->font.faceName : "Sans";
    if (engine->CreateFont(&font, nullptr, face, Style(desc), -(1000.0 * 72) / dpi) != 1) font = nullptr;
    // Widths as drawn: the height asked for is the capitals' height, and
    // the font here has an em of 1000.
    if (font) unit = 1000 * FaceProportions(reader, desc).cap;
  }
  ~MeasureFont() {
    if (font) engine->DisposeObject(font);
  }
  static uint32_t Style(const VecFontDesc* desc) {
    return (desc->font.weight >= 700 ? 1 : 0) | (desc->font.italic ? 2 : 0) | (desc->font.underline ? 4 : 0) |
           (desc->font.strikeOut ? 8 : 0);
  }
  // What the measure depends on: descs with equal keys measure alike.
  static std::string Key(const VecFontDesc* desc) {
    return std::string(desc->font.faceName, strnlen(desc->font.faceName, sizeof(desc->font.faceName))) + '\0' +
           char('0' + Style(desc));
  }
  double Width(const char* text, int length, double height) const {
    if (!font || !(unit > 0) || length <= 0) return 0;
    double size[2] = {0, 0};
    return engine->MeasureString(text, length, font, size) == 1 ? size[0] / unit * height : 0;
  }
};

}  // namespace

double MeasureTextWidth(DxfReader* reader, const char* text, int length, const VecFontDesc* font, double height) {
  MeasureFont f(reader, font);
  return f.Width(text, length, height);
}

// The kernel draws a text from the top of its first line and sizes it by
// its em: the face's ascent and capitals' height (the outline of an "H"),
// per em, turn a DXF height and base line into those. Without a measuring
// engine, Arial's.
FaceShape FaceProportions(vkdrw::Engine* engine, std::unordered_map<std::string, FaceShape>* known,
                          const VecFontDesc* font) {
  // Looked up by the name as given (an unnamed face under "").
  const std::string key(font->font.faceName, strnlen(font->font.faceName, sizeof(font->font.faceName)));
  auto found = known->find(key);
  if (found != known->end()) return found->second;
  // An unnamed face becomes the kernel's default one when the text is stored.
  char system[64] = "Arial";
  vkdrw::FontManager* manager = nullptr;
  if (key.empty() && V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager) == kOk && manager) {
    char name[64] = {0};
    if (manager->GetFaceNameFor(L"SYSTEM", name, sizeof(name)) == kOk && name[0]) std::memcpy(system, name, 32);
    system[31] = 0;
  }
  const char* face = key.empty() ? system : key.c_str();
  FaceShape shape;
  const double dpi = engine ? engine->GetDpi() : 0;
  vkdrw::Font* f = nullptr;
  if (dpi > 0 && engine->CreateFont(&f, nullptr, face, 0, -(1000.0 * 72) / dpi) == 1 && f) {
    const vkdrw::FontMetrics m = f->GetMetrics(engine, dpi);
    if (m.ascent > 0 && m.ascent < 3000) shape.ascent = m.ascent / 1000.0;
    if (m.height > 0 && m.height < 5000) shape.line = m.height / 1000.0;
    if (m.descent >= 0 && m.descent < 3000) shape.descent = m.descent / 1000.0;
    vkdrw::GraphicsPath* path = nullptr;
    if (engine->CreatePath(&path) == 1 && path) {
      const vkdrw::PointD origin{0, 0};
      vkdrw::RectD box{};
      if (path->AddString(engine, "H", 1, f, &origin, nullptr) == 1 && path->GetBounds(&box, nullptr, nullptr) == 1 &&
          box.height > 100 && box.height < 1500)
        shape.cap = box.height / 1000.0;
      engine->DisposeObject(path);
    }
    engine->DisposeObject(f);
  }
  if (known->size() < 256) known->emplace(key, shape);
  return shape;
}

FaceShape FaceProportions(DxfReader* reader, const VecFontDesc* font) {
  return FaceProportions(reader->measureEngine, &reader->faceShapes, font);
}

namespace {

// A line break of a wrap: the line ends at `end`, the next starts at `next`
// (the blanks between them dropped).
struct WrapBreak {
  size_t end, next;
};

// Where text breaks into lines that fit: fits(from, to) tells whether the
// lines of text[from, to) fit the width. Each line takes the most words that
// fit, the first always, found by doubling then halving the count, so a
// long line is measured a few times over and not once per word.
template <typename Fits>
std::vector<WrapBreak> WrapBreaks(const std::string& text, Fits fits) {
  std::vector<WrapBreak> breaks;
  size_t at = 0;
  std::vector<size_t> ends;  // ends[i]: where the line's word i + 1 ends, blanks before it included
  while (at < text.size()) {
    ends.clear();
    auto words = [&](size_t wanted) {
      while (ends.size() < wanted) {
        size_t e = ends.empty() ? at : ends.back();
        if (e >= text.size()) break;
        while (e < text.size() && IsBlank(text[e])) e++;
        while (e < text.size() && !IsBlank(text[e])) e++;
        ends.push_back(e);
      }
      return ends.size() < wanted ? ends.size() : wanted;
    };
    auto fitsWords = [&](size_t n) { return fits(at, ends[n - 1]); };
    size_t good = words(1), bad = 0;
    for (size_t probe = 2; good > 0;) {
      const size_t n = words(probe);
      if (n <= good) break;  // no word left
      if (!fitsWords(n)) {
        bad = n;
        break;
      }
      good = n;
      if (n < probe) break;
      probe *= 2;
    }
    while (bad > good + 1) {
      const size_t mid = good + (bad - good) / 2;
      if (fitsWords(mid)) good = mid;
      else bad = mid;
    }
    const size_t lineEnd = good > 0 ? ends[good - 1] : text.size();
    if (lineEnd >= text.size()) break;
    at = lineEnd;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
    breaks.push_back({lineEnd, at});
  }
  return breaks;
}

// The widest line of text[from, to) (lines end at '\n'), by lineWidth(a, b)
// of each line's [a, b).
template <typename LineWidth>
double WidestLine(const std::string& text, size_t from, size_t to, LineWidth lineWidth) {
  double widest = 0;
  while (from <= to) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos || end > to) end = to;
    widest = std::max(widest, lineWidth(from, end));
    from = end + 1;
  }
  return widest;
}

}  // namespace

std::string WrapMText(DxfReader* reader, const std::string& text, const VecFontDesc* font, double width,
                      double height) {
  if (width < 0.1) return text;
  MeasureFont f(reader, font);
  auto lineWidth = [&](size_t a, size_t b) { return f.Width(text.c_str() + a, (int)(b - a), height); };
  const std::vector<WrapBreak> breaks =
      WrapBreaks(text, [&](size_t from, size_t to) { return !(WidestLine(text, from, to, lineWidth) > width); });
  std::string out;
  size_t at = 0;
  for (const WrapBreak& b : breaks) {
    out.append(text, at, b.end - at);
    out.push_back('\n');
    at = b.next;
  }
  out.append(text, at, std::string::npos);
  return out;
}

namespace {

// The runs' texts wrapped to width as one text, each run measured in its
// own font and height (the words of a line may span runs).
std::vector<std::string> WrapRuns(DxfReader* reader, const std::vector<MTextRun>& runs,
                                  const std::vector<VecFontDesc>& fonts, const std::vector<double>& caps, double width) {
  std::vector<std::string> texts;
  for (const MTextRun& r : runs) texts.push_back(r.text);
  if (width < 0.1) return texts;
  std::string text;
  std::vector<size_t> starts;  // starts[i]: where run i begins in text
  for (const MTextRun& r : runs) {
    starts.push_back(text.size());
    text += r.text;
  }
  starts.push_back(text.size());
  // One measuring font per distinct format; measureOf[i] is run i's.
  std::vector<std::unique_ptr<MeasureFont>> measures;
  std::vector<size_t> measureOf;
  std::unordered_map<std::string, size_t> byKey;
  for (const VecFontDesc& font : fonts) {
    auto found = byKey.emplace(MeasureFont::Key(&font), measures.size());
    if (found.second) measures.push_back(std::make_unique<MeasureFont>(reader, &font));
    measureOf.push_back(found.first->second);
  }
  auto lineWidth = [&](size_t a, size_t b) {
    double sum = 0;
    // From the run holding a to the last one starting before b.
    size_t i = size_t(std::upper_bound(starts.begin(), starts.end() - 1, a) - starts.begin());
    for (i = i > 0 ? i - 1 : 0; i < runs.size() && starts[i] < b; i++) {
      const size_t from = std::max(a, starts[i]), to = std::min(b, starts[i + 1]);
      if (from < to) sum += measures[measureOf[i]]->Width(text.c_str() + from, (int)(to - from), caps[i]);
    }
    return sum;
  };
  const std::vector<WrapBreak> breaks = WrapBreaks(
      text, [&](size_t from, size_t to) { return !(WidestLine(text, from, to, lineWidth) > width); });
  if (breaks.empty()) return texts;
  // Each run's share of the wrapped text: a line's end goes to the run
  // that holds its last character, the blanks dropped after it to none.
  for (size_t i = 0; i < runs.size(); i++) {
    const size_t first = starts[i], last = starts[i + 1];
    std::string& out = texts[i];
    out.clear();
    size_t at = first;
    for (const WrapBreak& b : breaks) {
      if (b.next <= first) continue;
      if (b.end > last) break;
      if (b.end > at) {
        out.append(text, at, b.end - at);
        at = b.end;
      }
      if (b.end > first) out.push_back('\n');
      at = std::max(at, std::min(b.next, last));
    }
    if (at < last) out.append(text, at, last - at);
  }
  return texts;
}

// Text of several formats: one object per run, the runs of a line side by
// side on a common base line, the lines spaced by their tallest run. Lines
// break where the text does (\P) and where a line would pass the
// reference width.
int AddMTextRuns(DxfReader* reader, DxfEntityProps* props, const std::vector<MTextRun>& runs,
                 const VecFontDesc& base, const VecPoint& at, double rotation, double height, double width,
                 int16_t attachment) {
  struct Piece {
    std::string text;
    VecFontDesc font;
    double cap, x;
  };
  std::vector<VecFontDesc> fonts;
  std::vector<double> caps;
  for (const MTextRun& r : runs) {
    VecFontDesc font = base;
    if (!r.face.empty()) {
      std::memset(font.font.faceName, 0, sizeof(font.font.faceName));
      std::strncpy(font.font.faceName, r.face.c_str(), sizeof(font.font.faceName) - 1);
    }
    font.font.weight = r.bold ? 700 : 400;
    font.font.italic = r.italic ? 1 : 0;
    fonts.push_back(font);
    caps.push_back(r.relative ? height * r.height : r.height);
  }
  const std::vector<std::string> texts = WrapRuns(reader, runs, fonts, caps, width);
  std::vector<std::vector<Piece>> lines(1);
  for (size_t k = 0; k < runs.size(); k++) {
    const std::string& text = texts[k];
    const VecFontDesc& font = fonts[k];
    const double cap = caps[k];
    size_t from = 0;
    for (;;) {
      const size_t end = text.find('\n', from);
      const std::string part = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
      if (!part.empty()) lines.back().push_back({part, font, cap, 0});
      if (end == std::string::npos) break;
      if (lines.size() >= 4096) break;
      lines.emplace_back();
      from = end + 1;
    }
  }
  const FaceShape shape = FaceProportions(reader, &base);
  std::vector<double> baseLines, widths;
  double y = 0, block = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    double cap = 0, x = 0;
    for (Piece& p : lines[i]) {
      cap = std::max(cap, p.cap);
      p.x = x;
      x += MeasureTextWidth(reader, p.text.c_str(), (int)p.text.size(), &p.font, p.cap);
    }
    if (cap <= 0) cap = height;
    y -= i == 0 ? cap : shape.line * cap / shape.cap;
    baseLines.push_back(y);
    widths.push_back(x);
    block = -y;
  }
  const int column = Alignment(attachment) & 3, row = Alignment(attachment) & 0xC;
  const double lift = row == 8 ? block / 2 : row == 4 ? block : 0;
  const double a = rotation * kPi / 180, ca = std::cos(a), sa = std::sin(a);
  VecPenDesc pen;
  VecBrushDesc brush;
  std::memset(&pen, 0, sizeof(pen));
  std::memset(&brush, 0, sizeof(brush));
  pen.u.log.widthX = 1;
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &pen, &brush);
  if (st != kOk || props->invisible) return st;
  for (size_t i = 0; i < lines.size(); i++) {
    const double shift = column == 2 ? -widths[i] / 2 : column == 1 ? -widths[i] : 0;
    for (Piece& p : lines[i]) {
      VecTextObject t;
      std::memset(&t, 0, sizeof(t));
      V_VecInitObject(&t.header);
      t.header.uStructSize = sizeof(t);
      t.header.kind = VEC_KIND_TEXT;
      t.font = p.font;
      const FaceShape own = FaceProportions(reader, &p.font);
      t.height = p.cap / own.cap;
      // The object hangs from the top of its em, its ascent above the base line.
      const double lx = shift + p.x, ly = baseLines[i] + lift + own.ascent * t.height;
      t.base = {at.x + lx * ca - ly * sa, at.y + lx * sa + ly * ca, at.z, 0};
      std::vector<char> chars(p.text.begin(), p.text.end());
      chars.push_back(0);
      t.text = chars.data();
      t.pen = pen;
      t.brush = brush;
      VecObject handle;
      st = AddEntityObject(reader, props, &t.header, &handle, nullptr);
      if (st != kOk) return st;
      if (handle.uStructSize != 0 && rotation != 0) {
        const VecPoint angles = {0, 0, rotation, 0};
        st = V_VecSetRotation(reader->vector, &angles, &handle, &t.base, 0);
        if (st == VK_VEC_STEP_SKIPPED) st = kOk;
        if (st != kOk) return st;
      }
    }
  }
  return kOk;
}

}  // namespace

int ReadMTextEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  std::string joined, last;
  char style[kLineMax] = "STANDARD";
  VecPoint at = {}, direction = {1, 0, 0, 0};
  double height = 0, width = 0;
  int16_t attachment = 1;
  try {
    int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
      *mine = true;
      char chunk[kLineMax] = {};
      switch (code) {
        case 3:
        case 1: {
          const int s = ReadValue(lr, code, chunk, sizeof(chunk));
          if (code == 3) joined += chunk;
          else last = chunk;
          return s;
        }
        case 7: return ReadValue(lr, code, style, sizeof(style));
        case 10: return ReadValue(lr, code, &at, sizeof(at));
        case 11: return ReadValue(lr, code, &direction, sizeof(direction));
        case 40: return ReadValue(lr, code, &height, sizeof(double));
        case 41: return ReadValue(lr, code, &width, sizeof(double));
        case 71: return ReadValue(lr, code, &attachment, sizeof(attachment));
        default: *mine = false; return kOk;
      }
    });
    if (st != kOk) return st;
    joined += last;
    if (props.invisible == 1 || joined.empty()) return kOk;
    bool skip = false;
    st = CheckLayer(reader, &props, &skip);
    if (st != kOk || skip) return st;
    int underline = 0, charSet = 1;
    std::string face;
    std::vector<MTextRun> runs;
    const std::string text = ParseMTextCodes(MTextToUtf8(reader, joined), &underline, &face, &charSet, &runs);
    if (text.find_first_not_of(" \t\n") == std::string::npos) return kOk;
    // Whole degrees, cut toward zero once the direction's rounding noise is
    // gone (a direction of 30 degrees gives 29.999999999999996).
    const double rotation = std::trunc(std::round(std::atan2(direction.y, direction.x) * 180 / kPi * 1e6) / 1e6);
    VecTextObject t;
    std::memset(&t, 0, sizeof(t));
    V_VecInitObject(&t.header);
    t.header.uStructSize = sizeof(t);
    t.header.kind = VEC_KIND_TEXT;
    FaceFromStyle(reader, style, &t.font);
    if (!face.empty()) {
      std::memset(t.font.font.faceName, 0, sizeof(t.font.font.faceName));
      std::strncpy(t.font.font.faceName, face.c_str(), sizeof(t.font.font.faceName) - 1);
    }
    t.font.font.underline = (uint8_t)underline;
    t.font.font.charSet = (uint8_t)charSet;
    if (runs.size() > 1)
      return AddMTextRuns(reader, &props, runs, t.font, at, rotation, height, width, attachment);
    // One format for the whole text: its height and weight are the object's.
    if (runs.size() == 1) {
      const MTextRun& r = runs[0];
      height = r.relative ? height * r.height : r.height;
      if (r.bold) t.font.font.weight = 700;
      if (r.italic) t.font.font.italic = 1;
    }
    t.flags = (uint32_t)Alignment(attachment);
    t.base = at;
    t.base.word = 0;
    const std::string wrapped = WrapMText(reader, text, &t.font, width, height);
    std::vector<char> chars(wrapped.begin(), wrapped.end());
    chars.push_back(0);
    t.text = chars.data();
    // The nominal height is the capitals' height: the kernel gets the em.
    // The kernel draws the lines down from the top of the first one, each
    // aligned left, centred or right by the attachment's column; the row
    // decides where that top is: the first line's capitals at the insertion
    // point (top), or the block of lines (from those capitals to the last
    // base line) centred on it or standing on it.
    const FaceShape shape = FaceProportions(reader, &t.font);
    t.height = height / shape.cap;
    const int lines = 1 + (int)std::count(wrapped.begin(), wrapped.end(), '\n');
    const double block = height + (lines - 1) * shape.line * t.height;
    const uint32_t row = t.flags & 0xC;
    t.flags &= 3;
    if (height > 0) {
      const double rise = shape.ascent * t.height - height + (row == 8 ? block / 2 : row == 4 ? block : 0);
      const double a = (rotation + 90) * kPi / 180;
      t.base.x += rise * std::cos(a);
      t.base.y += rise * std::sin(a);
    }
    t.pen.u.log.widthX = 1;
    st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &t.pen, &t.brush);
    if (st != kOk || props.invisible) return st;
    VecObject handle;
    st = AddEntityObject(reader, &props, &t.header, &handle, nullptr);
    if (st != kOk || handle.uStructSize == 0 || !(height > 0)) return st;
    if (st == kOk && rotation != 0) {
      const VecPoint angles = {0, 0, rotation, 0};
      st = V_VecSetRotation(reader->vector, &angles, &handle, &t.base, 0);
      if (st == VK_VEC_STEP_SKIPPED) st = kOk;
    }
    return st;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf
