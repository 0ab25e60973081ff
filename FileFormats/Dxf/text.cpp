// TEXT: control codes, the face from the STYLE table and the text object,
// its string as UTF-8 whatever code page the file was written in.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "EntityRecord.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"

namespace vfdxf {

namespace {

// Picks the sequence length by range and puts six bits in each trailing byte: U+00E9 gives C3 A9,
// U+20AC gives E2 82 AC. The casts only narrow values that already fit a byte.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back((char)(0xE0 | (cp >> 12)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    out->push_back((char)(0xF0 | (cp >> 18)));
    out->push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  }
}

// The file's bytes as UTF-8: files before AC1021 are in $DWGCODEPAGE
// ("ANSI_1252" and the like), later ones in UTF-8 already.
std::string ToUtf8(const DxfReader* reader, const char* text) {
  const std::string& version = reader->versionText;
  // Comparing the versions as strings works because both have six characters: "AC1015" sorts below
  // "AC1021" and takes the code page route, "AC1027" sorts above it and is taken as UTF-8.
  const bool utf8 = version.size() == 6 && strncasecmp(version.c_str(), "AC10", 4) == 0 && version >= "AC1021";
  std::string out;
  const size_t n = std::strlen(text);
  std::vector<char> buffer(n * 4 + 4);
  if (utf8) {
    const int got = V_UTF8ToUTF8(text, buffer.data(), (int)buffer.size());
    // A count of zero or less means nothing was converted; the file's bytes are then handed on
    // unchanged instead of being lost.
    return got > 0 ? std::string(buffer.data(), (size_t)got) : std::string(text);
  }
  // 1252 holds unless the header names an "ANSI_" page: "ANSI_932" gives 932 from the digits after
  // the fifth character, while a missing header or another kind of name leaves the default.
  uint32_t page = 1252;
  const std::string& cp = reader->header ? reader->header->Var("$DWGCODEPAGE").text : std::string();
  if (strncasecmp(cp.c_str(), "ANSI_", 5) == 0) page = (uint32_t)std::atoi(cp.c_str() + 5);
  // One wide character per byte is the most a code page can yield, and the extra element keeps the
  // buffer from being empty for an empty text.
  std::vector<wchar_t> wide(n + 1);
  int count = MultiByteToWideChar(page, 0, text, (int)n, wide.data(), (int)wide.size());
  // A page the system can't convert gives 0, so the text is tried again as 1252. An empty text
  // fails both times and comes out as an empty string.
  if (count <= 0) count = MultiByteToWideChar(1252, 0, text, (int)n, wide.data(), (int)wide.size());
  for (int i = 0; i < count; i++) AppendUtf8(&out, (uint32_t)wide[(size_t)i]);
  return out;
}

// Gives -1 for a character that is no hex digit, which ConvertTextCodes uses to reject an escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Returns an empty string for whatever is not a TrueType or OpenType file name. Otherwise
// "fonts/DejaVuSansMono-Bold.ttf" loses its path, its extension and the part from the dash on, and
// is then split into "Deja Vu Sans Mono".
std::string FamilyOfFontFile(const char* file) {
  std::string name(file);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  const std::string ext = name.substr(dot + 1);
  if (!SameText(ext.c_str(), "ttf") && !SameText(ext.c_str(), "otf") && !SameText(ext.c_str(), "ttc")) return std::string();
  name.erase(dot);
  const size_t dash = name.find('-');
  if (dash != std::string::npos) name.erase(dash);
  std::string out;
  // The limit is tested before each character, but one turn may add a blank and a letter: from 30
  // characters the name can reach 32, hence the cut after the loop.
  for (size_t i = 0; i < name.size() && out.size() < 31; i++) {
    const char c = name[i];
    // The cast matters: where char is signed, bytes of 0x80 and above would count as negative and
    // be dropped along with the control characters.
    if ((unsigned char)c < 0x20) continue;
    // Words of a run-together name: a capital after a small letter.
    if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z') out.push_back(' ');
    out.push_back(c);
  }
  return out.size() > 31 ? out.substr(0, 31) : out;
}

// Gives code outside this source access to the local ToUtf8. The text goes over as a C string and
// so ends at its first zero byte.
std::string MTextToUtf8(const DxfReader* reader, const std::string& text) { return ToUtf8(reader, text.c_str()); }

// %%U underlines, %%P breaks the line, %%d is the degree sign and a blank;
// any other %% code is dropped. \U+XXXX escapes become their character.
std::string ConvertTextCodes(const std::string& text, int* underline) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    // A code needs its third character, so a "%%" that ends the text is kept as two plain percent
    // signs.
    if (text[i] == '%' && i + 2 < text.size() + 0 && text[i + 1] == '%' && i + 2 < text.size()) {
      const char c = text[i + 2];
      if (c == 'U') *underline = 1;
      else if (c == 'P') out.push_back('\n');
      else if (c == 'd') out += "\xC2\xB0 ";
      i += 2;
      continue;
    }
    // The escape is seven characters long, and i + 6 is its last digit. "\U+00B0" gives the value
    // 0xB0 and so the bytes C2 B0.
    if (text[i] == '\\' && i + 6 < text.size() + 0 && (text[i + 1] == 'U' || text[i + 1] == 'u') && text[i + 2] == '+') {
      uint32_t cp = 0;
      bool ok = true;
      for (int k = 0; k < 4; k++) {
        const int d = HexDigit(text[i + 3 + (size_t)k]);
        ok &= d >= 0;
        cp = cp * 16 + (uint32_t)(d < 0 ? 0 : d);
      }
      // With a bad digit nothing is consumed: the backslash is copied below like other characters,
      // and the rest of the would-be escape follows it as text.
      if (ok) {
        AppendUtf8(&out, cp);
        i += 6;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Overwrites the whole descriptor, so callers set underline and character set only after this
// call.
void FaceFromStyle(DxfReader* reader, const char* styleName, VecFontDesc* font) {
  // Declared out here because face may point into it until the copy at the end.
  std::string family;
  std::memset(font, 0, sizeof(*font));
  font->uStructSize = sizeof(VecFontDesc);
  DxfTextStyle* style = nullptr;
  const char* face = nullptr;
  // A successful search is not enough: the style found must also bear the name asked for,
  // otherwise the style counts as unknown.
  if (FindTextStyle(reader, styleName, &style) == kOk && style &&
      SameText(reader->styleTable->texts.Get(style->name), styleName)) {
    const char* file = reader->styleTable->texts.Get(style->fontFile);
    // Up to four characters can't hold both a name and an extension, so such an entry is taken as
    // the face itself; an empty one leaves the face empty.
    if (std::strlen(file) <= 4) {
      face = file;
    } else {
      // A TrueType file names its family: "arial.ttf" is Arial,
      // "LiberationSans-Regular.ttf" Liberation Sans. Other files (SHX
      // shapes) leave the face to the renderer.
      family = FamilyOfFontFile(file);
      face = family.c_str();
    }
  } else {
    // A style missing from the table lends its own name as the face, except STANDARD, which has a
    // fixed one.
    face = SameText(styleName, "STANDARD") ? "Rorazed" : styleName;
  }
  // The last byte stays zero from the memset above, so a name that is too long is cut but still
  // terminated.
  std::strncpy(font->font.faceName, face, sizeof(font->font.faceName) - 1);
}

// Shared by TEXT, attributes and tolerances. The text is first added upright at its computed
// position; rotation, generation flags and width factor are then applied to the finished object as
// separate kernel steps about that same point.
int MakeTextObject(DxfReader* reader, DxfEntityProps* props, const VecPoint* insertion, const VecPoint* extrusion,
                   int underline, const char* styleName, double height, double widthFactor, double rotation,
                   const std::string& text, int generationFlags, int16_t horizontal, int16_t vertical) {
  // A text that is empty or all blanks makes no object, and that is no error.
  if (text.find_first_not_of(' ') == std::string::npos) return kOk;
  VecTextObject t;
  std::memset(&t, 0, sizeof(t));
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof(t);
  t.header.kind = VEC_KIND_TEXT;
  FaceFromStyle(reader, styleName, &t.font);
  t.font.font.underline = (uint8_t)underline;
  t.font.font.charSet = 1;
  // DXF heights are cap heights in drawing units, the text standing on its
  // insertion point: the kernel gets an em height (not points, which would
  // grow with the page's resolution) and the top of the line, one ascent
  // above the base line.
  t.flags = 0;
  const FaceShape shape = FaceProportions(reader, &t.font);
  // With capitals 0.7 of the em, a DXF height of 7 becomes an em height of 10.
  t.height = height / shape.cap;
  // The same condition guards the scaling at the end; the two belong together, and a width factor
  // of 0 counts as none.
  if (widthFactor != 1 && widthFactor != 0)
    t.width = t.height * (SameText(t.font.font.faceName, "Txt") ? 0.55 : 0.4);
  VecPoint pos = *insertion;
  pos.word = 0;
  if (text[text.find_first_not_of(' ')] == '"') pos.x -= 0.3;
  // Justified text (72 centre 1, right 2, middle 4; 73 bottom 1, middle 2,
  // top 3) stands by its alignment point: the kernel aligns the column, the
  // rise puts the base line, the descender or the capitals' middle or top there.
  if (horizontal == 1 || horizontal == 4) t.flags = 2;
  else if (horizontal == 2) t.flags = 1;
  // Middle (72 = 4) centres in both directions, whatever group 73 said.
  if (horizontal == 4) vertical = 2;
  // Take height 7, em 10, ascent 0.9 and descent 0.2: the rise is 9 from the base line, 11 from
  // the bottom, 5.5 from the middle and 2 from the top of the capitals.
  const double rise = shape.ascent * t.height + (vertical == 1   ? shape.descent * t.height
                                                 : vertical == 2 ? -height / 2
                                                 : vertical == 3 ? -height
                                                                 : 0);
  // The rise runs at right angles to the writing direction: straight up in y for rotation 0,
  // towards negative x for rotation 90.
  const double up = (rotation + 90) * kPi / 180;
  pos.x += rise * std::cos(up);
  pos.y += rise * std::sin(up);
  // The conversion comes after the rise, because insertion point and rise are both given in the
  // entity's own coordinate system. A null extrusion means the file gave none.
  const bool arbitrary = extrusion && IsArbitraryExtrusion(extrusion);
  if (arbitrary) {
    VecMatrix m;
    ArbitraryAxisMatrix(&m, extrusion, nullptr);
    TransformPoint(&pos, &m);
  }
  t.base = pos;
  t.pen.u.log.widthX = 1;
  // The object holds only a pointer to its text, so this copy has to live until AddEntityObject
  // has been called.
  std::vector<char> chars(text.begin(), text.end());
  chars.push_back(0);
  t.text = chars.data();
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &t.pen, &t.brush);
  if (st != kOk || props->invisible) return st;
  VecObject handle;
  st = AddEntityObject(reader, props, &t.header, arbitrary ? nullptr : &handle, nullptr);
  if (st != kOk || arbitrary || handle.uStructSize == 0) return st;
  // The kernel reports a step it passed over with a status of its own, which counts as success
  // here. All turns use pos as their pivot.
  auto turn = [&](double x, double y, double z) -> int {
    const VecPoint angles = {x, y, z, 0};
    const int r = V_VecSetRotation(reader->vector, &angles, &handle, &pos, 0);
    return r == VK_VEC_STEP_SKIPPED ? kOk : r;
  };
  if (rotation != 0) st = turn(0, 0, rotation);
  // The mask leaves two independent bits, so at most one of these three lines acts: 2 flips the
  // text left to right, 4 upside down, and 6 does both.
  if (st == kOk && (generationFlags & 6) == 2) st = turn(0, 180, 0);
  if (st == kOk && (generationFlags & 6) == 4) st = turn(180, 0, 0);
  if (st == kOk && (generationFlags & 6) == 6) st = turn(180, 180, 0);
  if (st == kOk && widthFactor != 1 && widthFactor != 0) {
    const VecPoint scale = {widthFactor, 1, 1, 0};
    st = V_VecSetScale(reader->vector, &scale, &handle, &pos, 0);
    if (st == VK_VEC_STEP_SKIPPED) st = kOk;
  }
  return st;
}

// Groups are only collected at first, since they may come in any order; the text is built once the
// entity has been read to its end. The lambda clears *mine for codes it doesn't handle, leaving
// them to ReadEntityGroups.
int ReadTextEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  char raw[kLineMax] = {};
  char style[kLineMax] = "STANDARD";
  VecPoint at = {}, align = {}, extrusion = {0, 0, 1, 0};
  bool extruded = false, aligned = false;
  double height = 0, widthFactor = 1, rotation = 0;
  int16_t generation = 0, horizontal = 0, vertical = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 1: return ReadValue(lr, code, raw, sizeof(raw));
      case 7: return ReadValue(lr, code, style, sizeof(style));
      case 10: return ReadValue(lr, code, &at, sizeof(at));
      case 40: return ReadValue(lr, code, &height, sizeof(double));
      case 41: return ReadValue(lr, code, &widthFactor, sizeof(double));
      case 50: return ReadValue(lr, code, &rotation, sizeof(double));
      case 71: return ReadValue(lr, code, &generation, sizeof(generation));
      case 11: aligned = true; return ReadValue(lr, code, &align, sizeof(align));
      case 72: return ReadValue(lr, code, &horizontal, sizeof(horizontal));
      case 73: return ReadValue(lr, code, &vertical, sizeof(vertical));
      case 210: extruded = true; return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn || raw[0] == 0) return st;
  // Aligned (3) and fitted (5) texts, and justifications without their
  // point, stay at the first point, as left-aligned base-line text.
  if (horizontal == 3 || horizontal == 5 || horizontal < 0 || horizontal > 5 || vertical < 0 || vertical > 3 ||
      !aligned)
    horizontal = vertical = 0;
  // Runs after the reset above, so the alignment point replaces the insertion point only when a
  // justification is really in force.
  if (horizontal != 0 || vertical != 0) at = align;
  try {
    int underline = 0;
    // Conversion comes first: in double-byte pages such as 932 the second byte of a character may
    // equal a backslash, which would be mistaken for the start of an escape.
    const std::string text = ConvertTextCodes(ToUtf8(reader, raw), &underline);
    return MakeTextObject(reader, &props, &at, extruded ? &extrusion : nullptr, underline, style, height, widthFactor,
                          rotation, text, generation, horizontal, vertical);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf

namespace vfdxf {

// ATTRIB draws its value, ATTDEF (outside block definitions) its tag at
// 1.5 times its height. Only flag bit 1 hides an attribute: constant,
// verify and preset attributes are drawn.
int ReadAttribEntity(DxfReader* reader, bool definition) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  char value[kLineMax] = {}, tag[kLineMax] = {};
  char style[kLineMax] = "STANDARD";
  VecPoint at = {}, extrusion = {0, 0, 1, 0};
  bool extruded = false;
  double height = 0, rotation = 0;
  int16_t flags = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 1: return ReadValue(lr, code, value, sizeof(value));
      case 2: return ReadValue(lr, code, tag, sizeof(tag));
      case 7: return ReadValue(lr, code, style, sizeof(style));
      case 10: return ReadValue(lr, code, &at, sizeof(at));
      case 40: return ReadValue(lr, code, &height, sizeof(double));
      case 50: return ReadValue(lr, code, &rotation, sizeof(double));
      case 70: return ReadValue(lr, code, &flags, sizeof(flags));
      case 210: extruded = true; return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  // The two kinds are held back for different reasons: a definition by the pass being read, an
  // attribute by its own flag. Both checks wait until the entity's groups have been consumed.
  if (definition ? reader->entityPass == 2 : (flags & 1) != 0) return kOk;
  const char* raw = definition ? tag : value;
  if (raw[0] == 0) return kOk;
  try {
    int underline = 0;
    // A tag is shown literally, so only an attribute's value has its codes converted and can turn
    // on the underline.
    const std::string text = definition ? ToUtf8(reader, raw) : ConvertTextCodes(ToUtf8(reader, raw), &underline);
    return MakeTextObject(reader, &props, &at, extruded ? &extrusion : nullptr, underline, style,
                          definition ? 1.5 * height : height, 1.0, rotation, text, 0);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf

namespace vfdxf {

// Converts a string without an open drawing by filling in just the two things ToUtf8 looks at, the
// version and the code page, in a temporary reader.
std::string PropertyToUtf8(const std::string& version, const std::string& codePage, const char* text) {
  DxfHeader header;
  header.Var("$DWGCODEPAGE").text = codePage;
  DxfReader reader;
  reader.versionText = version;
  reader.header = &header;
  return ToUtf8(&reader, text);
}

}  // namespace vfdxf

namespace vfdxf {

// TOLERANCE: its string as plain text, 1.5 times $DIMTXT high, its top at
// the insertion point, in a frame a quarter of that height away.
int ReadToleranceEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  char raw[kLineMax] = {};
  char style[kLineMax] = "STANDARD";
  VecPoint at = {};
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 1: return ReadValue(lr, code, raw, sizeof(raw));
      case 3: return ReadValue(lr, code, style, sizeof(style));
      case 10: return ReadValue(lr, code, &at, sizeof(at));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn || raw[0] == 0) return st;
  // 0.18 stands in when the variable is absent; the result is 0.27 high, with a frame gap of
  // 0.0675.
  double h = reader->header && reader->header->Found("$DIMTXT") ? reader->header->Var("$DIMTXT").d : 0.18;
  if (!(h > 0) || !std::isfinite(h)) return kOk;
  h *= 1.5;
  try {
    int underline = 0, charSet = 0;
    std::string face;
    // "%%v" separates the frame's cells.
    std::string text = ParseMTextCodes(ToUtf8(reader, raw), &underline, &face, &charSet);
    // The replacement contains no "%%v", so each turn removes one and the loop ends: "a%%vb"
    // becomes "a | b".
    for (size_t i; (i = text.find("%%v")) != std::string::npos;) text.replace(i, 3, " | ");
    // MakeTextObject expects the base line, which lies one capital height below the insertion
    // point.
    const VecPoint top = {at.x, at.y - h, at.z, 0};
    st = MakeTextObject(reader, &props, &top, nullptr, 0, style, h, 1.0, 0, text, 0);
    if (st != kOk) return st;
    VecFontDesc font;
    std::memset(&font, 0, sizeof(font));
    // MakeTextObject keeps its font to itself, so the same face is worked out again to measure the
    // width the frame needs.
    FaceFromStyle(reader, style, &font);
    const double width = MeasureTextWidth(reader, text.c_str(), (int)text.size(), &font, h);
    const double g = 0.25 * h;
    VecPoint frame[4] = {{at.x - g, at.y + g, at.z, 0},
                         {at.x + width + g, at.y + g, at.z, 0},
                         {at.x + width + g, at.y - h - g, at.z, 0},
                         {at.x - g, at.y - h - g, at.z, 0}};
    uint8_t types[4] = {6, 2, 2, 3};
    VecPolyDrawObject pd;
    std::memset(&pd, 0, sizeof(pd));
    InitHeader(&pd.header, sizeof(pd), VEC_KIND_POLYDRAW);
    pd.points = frame;
    pd.types = types;
    pd.count = 4;
    pd.pen.u.log.widthX = 1;
    st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &pd.pen, &pd.brush);
    if (st != kOk || props.invisible) return st;
    // Set after ResolveEntityStyle, which is handed this brush and might otherwise replace these
    // values.
    pd.brush.kind = 0;
    pd.brush.u.plain.style = 1;
    return AddEntityObject(reader, &props, &pd.header, nullptr, nullptr);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf
