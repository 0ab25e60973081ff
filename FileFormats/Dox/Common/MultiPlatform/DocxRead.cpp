/*
 * Reads w:rPr and w:pPr lists into run and paragraph records, either straight from the XML or
 * through a compiled record that can be applied many times. Both ways use the same mapping from
 * element name to code, and where they share Decode and Apply functions the first turns attributes
 * into values and the second writes them. Lists can lead into further lists through styles, nested
 * properties and list levels, so a nesting count in the document's reader state bounds the depth.
 * The readers also change document state, such as the keep-with-next chain, the page table and the
 * page break flag, so children are handled in document order. A cancelled status ends the list and
 * is passed up.
 */
#include "DocxRead.h"
#include "DocxList.h"

#include <pugixml.hpp>


#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxPageItems.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStyle.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "DocxXmlHandle.h"
#include "DrawText.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_read_detail {

// The run list stops at this status alone and carries on past other failures; the paragraph list
// stops at VK_ERR_NO_MEMORY as well.
constexpr int kCancelled = -100;
// An empty handle made once: each one made is a library call.
const pugi::xml_attribute kNoAttribute;
constexpr char kDefaultFace[] = "Times New Roman";
// The face as a name field holds it, zeros to the end: one block copy per
// w:rFonts instead of measuring and clearing each time.
constexpr struct PaddedFace {
  char text[kDocxPropNameCapacity];
} kPaddedDefaultFace = {"Times New Roman"};
static_assert(sizeof kDefaultFace <= sizeof kPaddedDefaultFace.text, "the face fits its field");

bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// "auto" in any case, as strcasecmp tells it, without the call: only the two
// cases of a letter agree with it under | 0x20.
inline bool IsAutoInAnyCase(const char* v) {
  // The two cases of a letter differ in bit 0x20 alone: 'A' is 0x41, 'a' is 0x61, and both give
  // 0x61 here. The tests run left to right and stop at the first mismatch, so a text shorter than
  // four letters is not read past its end.
  return (v[0] | 0x20) == 'a' && (v[1] | 0x20) == 'u' && (v[2] | 0x20) == 't' && (v[3] | 0x20) == 'o' && v[4] == 0;
}

// As DocxConv_CopyBounded: the text, then zeros to the end; the clear is of
// a fixed size, a few stores inline instead of a call.
void CopyName(char* destination, const char* text) {
  // A field copied onto itself would be cleared before it was read.
  if (text == destination) return;
  std::memset(destination, 0, kDocxPropNameCapacity);
  // At most 127 bytes are taken, so the last byte of the field stays 0 and a longer name is cut
  // but still ends inside the field.
  if (text) std::memcpy(destination, text, strnlen(text, kDocxPropNameCapacity - 1));
}

// absentDefault answers for an element without w:val. Callers pass 1, so a bare w:keepNext means
// on.
int32_t OnOf(const pugi::xml_node& element, int32_t absentDefault) {
  return DocxRead_IsOn(DocxXml_ValueOrNull(DocxXml_Val(element)), absentDefault);
}

// Lengths are multiplied by this value and, on the way back to half-points, divided by it, so it
// must be above 0; a missing document or an unset resolution gets the layout's own.
double Resolution(const DocxDocument* document) {
  return document && document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

// The nesting guard of w:rPr/w:pPr and of style applications within them.
struct NestingGuard {
  DocxDocument* document;
  bool entered;
  explicit NestingGuard(DocxDocument* d) : document(d), entered(false) {
    // At the limit the count is not raised and entered stays false; the parsers then skip the
    // list. Without a limit, a style or list level that leads back to itself would recurse until
    // the stack ran out.
    if (document && document->reader.nesting < kDocxMaxReaderNesting) {
      ++document->reader.nesting;
      entered = true;
    }
  }
  ~NestingGuard() {
    // Only a guard that counted itself counts back, so a refused list does not lower the count of
    // those still open. As a destructor this also covers the early returns on a cancel.
    if (entered) --document->reader.nesting;
  }
};

// Step 2 of w:rFonts: the theme font a w:asciiTheme chooses for fontAscii.
void ApplyAsciiTheme(const DocxDocument* document, int code, DocxRunProps* run) {
  const char (*fonts)[kDocxNameCapacity] = document->themeFonts;
  // Codes 4 and 7 take slot 2, code 1 takes slot 1, code 5 takes slot 3 and the rest take slot 0.
  // For codes 1 and 5 an empty slot leaves the face the run already has.
  if (code == 4 || code == 7) {
    CopyName(run->fontAscii, fonts[2]);
  } else if (code == 1 || code == 5) {
    const char* face = fonts[code == 1 ? 1 : 3];
    if (*face) CopyName(run->fontAscii, face);
  } else {
    CopyName(run->fontAscii, fonts[0]);
  }
}

// The attributes of a w:rFonts, read; applied by ApplyRunFonts. Faces point
// into the part's XML, which lives as long as the document.
struct RunFontValues {
  // A null face means the attribute was absent, and applying it then leaves the run's face alone.
  // An attribute that is there but empty gives a pointer to an empty text, not null.
  const char* ascii;
  const char* eastAsia;
  const char* hAnsi;
  const char* cs;
  bool hasHint, hasAsciiTheme, hasHAnsiTheme, hasCsTheme;
  int32_t hint, asciiTheme, hAnsiTheme, csTheme;
};

RunFontValues DecodeRunFonts(const pugi::xml_node& element) {
  RunFontValues v{};
  // One pass over the attributes; the last of a repeated one counts.
  for (pugi::xml_attribute a = element.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    // The prefix is compared as written, without looking up its namespace. An empty name fails on
    // its first character, so the second is not read.
    if (name[0] != 'w' || name[1] != ':') continue;
    name += 2;
    // The first letter picks the names worth a compare.
    switch (name[0]) {
      case 'a':
        if (DocxRead_NameIs(name, "ascii")) v.ascii = a.value();
        else if (DocxRead_NameIs(name, "asciiTheme")) v.hasAsciiTheme = true, v.asciiTheme = DocxParser_ParseThemeFont(a);
        break;
      case 'e':
        if (DocxRead_NameIs(name, "eastAsia")) v.eastAsia = a.value();
        break;
      case 'h':
        if (DocxRead_NameIs(name, "hAnsi")) v.hAnsi = a.value();
        else if (DocxRead_NameIs(name, "hint")) v.hasHint = true, v.hint = DocxParser_ParseFontHint(a);
        else if (DocxRead_NameIs(name, "hAnsiTheme")) v.hasHAnsiTheme = true, v.hAnsiTheme = DocxParser_ParseThemeFont(a);
        break;
      case 'c':
        if (DocxRead_NameIs(name, "cs")) v.cs = a.value();
        else if (DocxRead_NameIs(name, "cstheme")) v.hasCsTheme = true, v.csTheme = DocxParser_ParseThemeFont(a);
        break;
      default: break;
    }
  }
  return v;
}

// After the four faces: the theme faces are looked up when applied, as the
// theme may be read later.
void ApplyFontsAfterFaces(const DocxDocument* document, const RunFontValues& v, DocxRunProps* run, int32_t styleMode) {
  // Runs after the plain faces have been written, and the order decides: when one element gives
  // both w:ascii and w:asciiTheme, the theme's face replaces the one just copied.
  if (v.hasHint) run->fontHint = v.hint;
  if (v.hasAsciiTheme) ApplyAsciiTheme(document, v.asciiTheme, run);
  static_assert(sizeof run->fontAlternate == sizeof kPaddedDefaultFace.text, "one field size");
  // Reset by each w:rFonts whatever it names, so an alternate face does not outlive the faces it
  // belonged to.
  std::memcpy(run->fontAlternate, kPaddedDefaultFace.text, sizeof run->fontAlternate);
  // Most lists name faces only: no theme slot to look up.
  if (!styleMode || !(v.hasAsciiTheme || v.hasHAnsiTheme || v.hasCsTheme)) return;
  // One themed attribute with its code and the run field it fills. The field is both the face to
  // start from and the place for the result.
  struct ThemeSlot {
    bool present;
    int32_t code;
    char* face;
  } const themed[] = {{v.hasAsciiTheme, v.asciiTheme, run->fontAscii},
                      {v.hasHAnsiTheme, v.hAnsiTheme, run->fontHAnsi},
                      {v.hasCsTheme, v.csTheme, run->fontCs}};
  for (const ThemeSlot& slot : themed)
    if (slot.present) {
      const char* face = DocxTheme_FontName(document, slot.code, slot.face);
      // Getting the field's own address back means the lookup left the face as it was; there is
      // nothing to copy.
      if (face != slot.face) CopyName(slot.face, face);
    }
}

// The way taken when reading from XML. Each face given overwrites its own field alone, so a
// w:rFonts with just w:ascii leaves the inherited eastAsia, hAnsi and cs faces standing.
void ApplyRunFonts(const DocxDocument* document, const RunFontValues& v, DocxRunProps* run, int32_t styleMode) {
  if (v.ascii) CopyName(run->fontAscii, v.ascii);
  if (v.eastAsia) CopyName(run->fontEastAsia, v.eastAsia);
  if (v.hAnsi) CopyName(run->fontHAnsi, v.hAnsi);
  if (v.cs) CopyName(run->fontCs, v.cs);
  ApplyFontsAfterFaces(document, v, run, styleMode);
}

// A record's faces were padded when compiled, in the order ascii, eastAsia,
// hAnsi, cs of those present: one block copy each.
void ApplyPaddedFonts(const DocxDocument* document, const RunFontValues& v, const PaddedFace* faces,
                      DocxRunProps* run) {
  static_assert(sizeof run->fontAscii == sizeof faces->text && sizeof run->fontEastAsia == sizeof faces->text &&
                    sizeof run->fontHAnsi == sizeof faces->text && sizeof run->fontCs == sizeof faces->text,
                "one field size");
  // The pointer moves on only for a face that is present. With ascii and cs given, faces[0] goes
  // to fontAscii and faces[1] to fontCs. PadFaces packs them in this same order, so the two must
  // change together.
  if (v.ascii) std::memcpy(run->fontAscii, (faces++)->text, sizeof faces->text);
  if (v.eastAsia) std::memcpy(run->fontEastAsia, (faces++)->text, sizeof faces->text);
  if (v.hAnsi) std::memcpy(run->fontHAnsi, (faces++)->text, sizeof faces->text);
  if (v.cs) std::memcpy(run->fontCs, faces->text, sizeof faces->text);
  // Compiled records are applied in style mode, hence the fixed 1.
  ApplyFontsAfterFaces(document, v, run, 1);
}

void ReadRunFonts(DocxDocument* document, const pugi::xml_node& element, DocxRunProps* run, int32_t styleMode) {
  ApplyRunFonts(document, DecodeRunFonts(element), run, styleMode);
}

// The colour goes to the document's current run, not to the record being read, and without a
// current run nothing happens. The tests follow one another, so among several colour children
// a:sysClr wins over a:schemeClr, and that one over a:srgbClr.
void ReadSolidFill(DocxDocument* document, const pugi::xml_node& element) {
  DocxRunProps* current = document->currentRun;
  if (!current) return;
  if (const pugi::xml_node srgb = element.child("a:srgbClr"))
    current->colour = DocxConv_ParseHexColor(srgb.attribute("val").value(), 0);
  if (const pugi::xml_node scheme = element.child("a:schemeClr"))
    current->colour = DocxConv_ParseHexColor(Docx_GetThemeColor(document, scheme.attribute("val").value()), 0);
  if (const pugi::xml_node system = element.child("a:sysClr"))
    current->colour = DocxConv_ParseHexColor(system.attribute("lastClr").value(), 0);
}

// Applies the style twice: over the run for its formatting, then over a fresh record to learn what
// the style says by itself about bold and italic. The second result fills the character style
// level of the toggle block, which ResolveToggles combines with the other levels.
int ReadCharacterStyle(DocxDocument* document, const pugi::xml_node& element, DocxRunProps* run,
                       const DocxLinkRecord* link) {
  const char* id = DocxXml_Val(element).value();
  const DocxStyleEntry* style = DocxStyle_Find(document, id);
  // Inside a table of contents, the text of a hyperlink does not take the Hyperlink style. The
  // style is recognised by its id or by the name of the entry that the id finds.
  if (document->inTocField && link && link->isHyperlink &&
      (Is(id, "Hyperlink") || (style && Is(style->name, "Hyperlink"))))
    return VK_SUCCESS;
  int status = DocxStyle_ApplyStyle(document, id, nullptr, nullptr, run);
  if (status == kCancelled) return status;
  DocxRunProps alone;
  // Init does not write bold, italic, boldCs or italicCs. Without this clear the toggles below
  // would take stray values whenever the style says nothing about them.
  std::memset(&alone, 0, sizeof alone);
  DocxRunProps::Init(&alone);
  status = DocxStyle_ApplyStyle(document, id, nullptr, nullptr, &alone);
  if (status == kCancelled) return status;
  // A paragraph mark's own w:rPr is read with this flag up (see ReadParaElement); a character
  // style named there formats the mark and must not enter the toggles as if it were on the text.
  if (!(document->currentRun && document->currentRun->paragraphMark)) {
    run->toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleCharStyle)] = alone.bold;
    run->toggles[DocxToggleIndex(kDocxToggleItalic, kDocxToggleCharStyle)] = alone.italic;
    run->toggles[DocxToggleIndex(kDocxToggleBoldCs, kDocxToggleCharStyle)] = alone.boldCs;
    run->toggles[DocxToggleIndex(kDocxToggleItalicCs, kDocxToggleCharStyle)] = alone.italicCs;
  }
  return VK_SUCCESS;
}

// Hands the text of a w:t to the addRunText hook while the run's font is set in the page engine.
// The engine's state is saved before and restored after, whatever the hook returns.
int ReadRunText(DocxDocument* document, const pugi::xml_node& element, DocxRunProps* run) {
  const pugi::xml_node text = element.first_child();
  // Looks at the first child alone; a w:t that is empty or starts with something other than text
  // is passed over without an error.
  if (!text || (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata)) return VK_SUCCESS;
  DrawFontDesc desc;
  DocxDocument::MakeFontDesc(&desc, document, run, nullptr, 0, 0, Resolution(document), 0, 0);
  const int32_t state = DrawObjs_SaveTextState(document->pageEngine, &desc);
  int status = VK_SUCCESS;
  // An exception from the hook must not skip the restore below, or the engine would go on with
  // this run's font.
  try {
    if (!document->collecting) {
      document->reader.paraHasText = 1;
      const DocxReaderHooks* hooks = document->reader.hooks;
      if (hooks && hooks->addRunText) status = hooks->addRunText(hooks->user, document, text.value(), run);
      // Set again because the hook gets the document and can change the flag; the paragraph counts
      // as having text either way.
      document->reader.paraHasText = 1;
    }
  } catch (...) {
    status = VK_SUCCESS;  // the element is skipped
  }
  DrawObjs_RestoreTextState(document->pageEngine, state, &desc);
  // A cancel is passed up; other failures of the hook do not stop the list.
  return status == kCancelled ? kCancelled : VK_SUCCESS;
}

// Works out bold and italic where the list did not set them. Style levels toggle each other, so an
// odd number of levels that are on gives on, while the document default turns the property on in
// any case. Bold in both the paragraph and the character style gives 0 ^ 1 ^ 1 = 0, not bold; with
// a bold default the result is 1.
void ResolveToggles(DocxDocument* document, DocxRunProps* run, const bool seen[4]) {
  // The paragraph style and default levels are read from the document's current run, the table and
  // character levels from the run itself. Without a current run the record serves for both.
  const DocxRunProps* current = document->currentRun ? document->currentRun : run;
  int32_t* values[4] = {&run->bold, &run->italic, &run->boldCs, &run->italicCs};
  for (int property = 0; property < 4; ++property) {
    if (seen[property]) continue;
    // Brought to 0 or 1 first: the exclusive or below has to count levels, not mix the bits of
    // larger values.
    const int32_t table = run->toggles[DocxToggleIndex(property, kDocxToggleTableStyle)] != 0;
    const int32_t character = run->toggles[DocxToggleIndex(property, kDocxToggleCharStyle)] != 0;
    const int32_t paragraph = current->toggles[DocxToggleIndex(property, kDocxToggleParaStyle)] != 0;
    const int32_t byDefault = current->toggles[DocxToggleIndex(property, kDocxToggleDocDefault)] != 0;
    *values[property] = ((table ^ character ^ paragraph) | byDefault) != 0;
  }
}

}  // namespace docx_read_detail

// Goes by the first letter, so "1", "true" and "yes" are on while "0", "false" and an empty text
// are off. For "on" and "off" the second letter decides. Null stands for an absent attribute and
// returns absentDefault.
int32_t DocxRead_IsOn(const char* value, int32_t absentDefault) {
  if (!value) return absentDefault;
  const char first = value[0];
  if (first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y') return 1;
  return (first == 'o' || first == 'O') && (value[1] == 'n' || value[1] == 'N');
}

// Reads as strtoll does in base 10: leading white space, one sign, then digits up to the first
// other character. No digits give 0; a number out of range gives the nearest limit and sets errno
// to ERANGE.
int64_t DocxRead_Int64(const char* text) {
  if (!text) return 0;
  // By hand: the library's reader costs several times as much per number.
  const char* at = text;
  while (*at == ' ' || (*at >= '\t' && *at <= '\r')) ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  // Up to 18 digits cannot overflow: no check per digit.
  {
    // Kept apart from at, so the checked loop can start over from the first digit. 18 digits stay
    // below 10^18, well under INT64_MAX at about 9.22 * 10^18.
    const char* digits = at;
    int64_t small = 0;
    while (*digits >= '0' && *digits <= '9' && digits - at < 18) small = small * 10 + (*digits++ - '0');
    // Stopping at something other than a digit means the number is complete. A digit here is the
    // nineteenth, and the slower loop takes over.
    if (*digits < '0' || *digits > '9') return negative ? -small : small;
  }
  // Accumulated as a negative number, whose range holds INT64_MIN.
  int64_t value = 0;
  bool overflow = false;
  for (; *at >= '0' && *at <= '9'; ++at) {
    const int digit = *at - '0';
    // Tested before multiplying, since signed overflow is undefined. With value at
    // -922337203685477580, a digit 8 gives a bound of -922337203685477580 and is taken, making
    // INT64_MIN; a digit 9 gives -922337203685477579, which value lies below, so it overflows.
    if (value < (INT64_MIN + digit) / 10) overflow = true;
    else value = value * 10 - digit;
  }
  if (overflow) {
    errno = ERANGE;
    return negative ? INT64_MIN : INT64_MAX;
  }
  if (negative) return value;
  // INT64_MIN has no positive counterpart: 9223372036854775808 without a minus is one more than
  // INT64_MAX.
  if (value == INT64_MIN) {
    errno = ERANGE;
    return INT64_MAX;
  }
  return -value;
}

// Reads plain twips itself and leaves units, decimals, blanks, longer numbers and null to
// Docx_ParseLength. "720" at 96 dpi gives 720 * 96 / 1440 = 48 pixels. The end of the text must
// follow the digits directly, so "12pt" is not taken for 12 twips.
double DocxRead_Length(const char* text, double resolution) {
  if (text) {
    const char* at = text + (*text == '-' || *text == '+');
    const char* digits = at;
    int64_t value = 0;
    // One unsigned compare a digit; up to 18 digits cannot overflow.
    for (unsigned digit; at - digits < 18 && (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
      value = value * 10 + digit;
    // As Docx_ParseLength computes it, for the same number.
    if (at > digits && *at == 0) return static_cast<double>(*text == '-' ? -value : value) * resolution / 1440.0;
  }
  return Docx_ParseLength(text, resolution);
}

// Numbers past 32 bits are clamped to the nearest limit: "3000000000" gives INT32_MAX. Null and
// texts without digits give 0.
int32_t DocxRead_Int(const char* text) {
  if (!text) return 0;
  // Nine digits cannot overflow: no range check, no errno.
  int32_t small = 0;
  if (DocxRead_SmallInt(text, &small)) return small;
  // On this longer way errno tells a caller whether the number left the 64-bit range. Clamping to
  // 32 bits does not set it, and the short way above leaves errno alone.
  errno = 0;
  const int64_t value = DocxRead_Int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Negative sizes count as 0 and large ones are cut to the limit, so a border's width stays in a
// known range whatever the attribute says.
int32_t DocxRead_BorderSize(const char* text) {
  const int32_t size = DocxRead_Int(text);
  return size < 0 ? 0 : size > kDocxMaxBorderSize ? kDocxMaxBorderSize : size;
}

int32_t DocxRead_BorderSpace(const char* text, int32_t limit) {
  const int32_t space = DocxRead_Int(text);
  return space < 0 ? 0 : space > limit ? limit : space;
}

// The element's presence makes the border present. An attribute it lacks leaves the field as it
// was, so a border from a style keeps its colour when the run's own w:bdr gives just a size.
int DocxParser_ParseRunBorder(DocxNode element, DocxRunBorder* border) {
  if (!border) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(element);
  border->present = 1;
  if (const pugi::xml_attribute colour = node.attribute("w:color"))
    border->colour = DocxConv_ParseHexColor(colour.value(), 0xFF000000u);
  if (const pugi::xml_attribute style = DocxXml_Val(node)) border->style = DocxParser_ParseBorderStyle(style);
  if (const pugi::xml_attribute space = node.attribute("w:space")) border->space = DocxRead_BorderSpace(space.value());
  if (const pugi::xml_attribute size = node.attribute("w:sz")) border->size = DocxRead_BorderSize(size.value());
  return VK_SUCCESS;
}

namespace docx_read_detail {

// Elements that set one int32 field, shared by the readers and the records.
struct NamedField {
  const char* name;
  // Bytes from the start of the record. SetField writes an int32_t there, so a field of another
  // size, such as the 64-bit scale, cannot be listed.
  int32_t offset;
  int32_t toggle;  // the toggle rule's property, or -1
};
// The offset no longer knows its record type: an entry made for DocxRunProps must be used with a
// run record, and one for DocxParaProps with a paragraph record.
#define DOCX_FIELD(type, literal, field) {literal, static_cast<int32_t>(offsetof(type, field)), -1}
#define DOCX_TOGGLE(literal, field, toggle) \
  {literal, static_cast<int32_t>(offsetof(DocxRunProps, field)), toggle}

// The position in this table is the element's code: w:b is 0, w:caps 4 and w:rtl 14. RunElementOf
// returns these numbers literally, and the compile-time check after it fails when an entry is
// moved without them.
constexpr NamedField kRunOnOffFields[] = {
    DOCX_TOGGLE("w:b", bold, kDocxToggleBold),       DOCX_TOGGLE("w:i", italic, kDocxToggleItalic),
    DOCX_TOGGLE("w:bCs", boldCs, kDocxToggleBoldCs), DOCX_TOGGLE("w:iCs", italicCs, kDocxToggleItalicCs),
    DOCX_FIELD(DocxRunProps, "w:caps", caps),        DOCX_FIELD(DocxRunProps, "w:smallCaps", smallCaps),
    DOCX_FIELD(DocxRunProps, "w:strike", strike),    DOCX_FIELD(DocxRunProps, "w:dstrike", doubleStrike),
    DOCX_FIELD(DocxRunProps, "w:vanish", vanish),    DOCX_FIELD(DocxRunProps, "w:cs", complexScript),
    DOCX_FIELD(DocxRunProps, "w:shadow", shadow),    DOCX_FIELD(DocxRunProps, "w:outline", outline),
    DOCX_FIELD(DocxRunProps, "w:emboss", emboss),    DOCX_FIELD(DocxRunProps, "w:imprint", imprint),
    DOCX_FIELD(DocxRunProps, "w:rtl", rightToLeft)};
// Codes continue here from kRunNumberFirst: w:sz is 15 and w:spacing 19. Elements in this table
// change nothing when they have no w:val.
constexpr NamedField kRunNumberFields[] = {
    DOCX_FIELD(DocxRunProps, "w:sz", size),         DOCX_FIELD(DocxRunProps, "w:szCs", sizeCs),
    DOCX_FIELD(DocxRunProps, "w:kern", kerning),    DOCX_FIELD(DocxRunProps, "w:position", position),
    DOCX_FIELD(DocxRunProps, "w:spacing", spacing)};
// Indexed by the element's code less kParaContextualSpacing, so the entries must stand in the
// order of the ParaElement codes. The assertion on the table's size checks the count, not the
// order.
constexpr NamedField kParaOnOffFields[] = {
    DOCX_FIELD(DocxParaProps, "w:contextualSpacing", contextualSpacing), DOCX_FIELD(DocxParaProps, "w:bidi", bidi),
    DOCX_FIELD(DocxParaProps, "w:widowControl", widowControl), DOCX_FIELD(DocxParaProps, "w:wordWrap", widowControl)};
#undef DOCX_FIELD
#undef DOCX_TOGGLE

// The children a w:rPr list reads: first the on/off fields, then the
// number fields, in their tables' order; those up to kRunFitText read w:val.
enum RunElement : int32_t {
  kRunOnOffFirst = 0,
  // The number of on/off entries, 15; with the five number fields after them kRunUnderline comes
  // to 20. A new table entry shifts both, and the size assertions tell when they no longer fit.
  kRunNumberFirst = 15,
  kRunUnderline = 20, kRunScale, kRunColour, kRunHighlight, kRunVertAlign, kRunLanguage, kRunFitText, kRunFonts,
  kRunStyle, kRunBorder, kRunShading, kRunDeleted, kRunProps, kRunText, kRunSolidFill, kRunLatin, kRunEmphasis,
  kRunElementCount,
  // Negative, so it lies outside the table ranges; a code is tested against 0 before it is used as
  // an index.
  kRunOther = -1
};
static_assert(std::size(kRunOnOffFields) == kRunNumberFirst && std::size(kRunNumberFields) == kRunUnderline - kRunNumberFirst,
              "the field tables fill their ranges");
// Names past the tables' entries, from kRunUnderline on.
constexpr const char* kRunElementNames[] = {"w:u",   "w:w",   "w:color", "w:highlight", "w:vertAlign", "w:lang",
                                            "w:fitText", "w:rFonts", "w:rStyle", "w:bdr", "w:shd", "w:del",
                                            "w:rPr", "w:t",   "a:solidFill", "a:latin", "w:em"};
static_assert(std::size(kRunElementNames) == kRunElementCount - kRunUnderline, "a name for every element");

constexpr const char* RunElementName(int32_t element) {
  if (element < kRunNumberFirst) return kRunOnOffFields[element].name;
  if (element < kRunUnderline) return kRunNumberFields[element - kRunNumberFirst].name;
  return kRunElementNames[element - kRunUnderline];
}

// The first letters pick the one to four names worth a compare; each
// compare is against a literal, unrolled inline.
constexpr int32_t RunElementOf(const char* name) {
  // The empty name of a text node fails here too, so the callers need no test of the node's kind.
  if ((name[0] != 'w' && name[0] != 'a') || name[1] != ':') return kRunOther;
  const char* rest = name + 2;
  if (name[0] == 'a') {
    if (DocxRead_NameIs(rest, "solidFill")) return kRunSolidFill;
    return DocxRead_NameIs(rest, "latin") ? kRunLatin : kRunOther;
  }
  switch (rest[0]) {
    case 'b':
      // Bare numbers returned here are positions in kRunOnOffFields: 0 is w:b, 2 is w:bCs.
      if (DocxRead_NameIs(rest, "b")) return 0;
      if (DocxRead_NameIs(rest, "bCs")) return 2;
      return DocxRead_NameIs(rest, "bdr") ? kRunBorder : kRunOther;
    case 'c':
      if (DocxRead_NameIs(rest, "color")) return kRunColour;
      if (DocxRead_NameIs(rest, "cs")) return 9;
      return DocxRead_NameIs(rest, "caps") ? 4 : kRunOther;
    case 'd':
      if (DocxRead_NameIs(rest, "dstrike")) return 7;
      return DocxRead_NameIs(rest, "del") ? kRunDeleted : kRunOther;
    case 'e':
      if (DocxRead_NameIs(rest, "em")) return kRunEmphasis;
      return DocxRead_NameIs(rest, "emboss") ? 12 : kRunOther;
    case 'f': return DocxRead_NameIs(rest, "fitText") ? kRunFitText : kRunOther;
    case 'h': return DocxRead_NameIs(rest, "highlight") ? kRunHighlight : kRunOther;
    case 'i':
      if (DocxRead_NameIs(rest, "i")) return 1;
      if (DocxRead_NameIs(rest, "iCs")) return 3;
      return DocxRead_NameIs(rest, "imprint") ? 13 : kRunOther;
    case 'k': return DocxRead_NameIs(rest, "kern") ? kRunNumberFirst + 2 : kRunOther;
    case 'l': return DocxRead_NameIs(rest, "lang") ? kRunLanguage : kRunOther;
    case 'o': return DocxRead_NameIs(rest, "outline") ? 11 : kRunOther;
    case 'p': return DocxRead_NameIs(rest, "position") ? kRunNumberFirst + 3 : kRunOther;
    case 'r':
      if (DocxRead_NameIs(rest, "rFonts")) return kRunFonts;
      if (DocxRead_NameIs(rest, "rStyle")) return kRunStyle;
      if (DocxRead_NameIs(rest, "rPr")) return kRunProps;
      return DocxRead_NameIs(rest, "rtl") ? 14 : kRunOther;
    case 's':
      if (DocxRead_NameIs(rest, "sz")) return kRunNumberFirst;
      if (DocxRead_NameIs(rest, "szCs")) return kRunNumberFirst + 1;
      if (DocxRead_NameIs(rest, "shd")) return kRunShading;
      if (DocxRead_NameIs(rest, "shadow")) return 10;
      if (DocxRead_NameIs(rest, "smallCaps")) return 5;
      if (DocxRead_NameIs(rest, "strike")) return 6;
      return DocxRead_NameIs(rest, "spacing") ? kRunNumberFirst + 4 : kRunOther;
    case 't': return DocxRead_NameIs(rest, "t") ? kRunText : kRunOther;
    case 'u': return DocxRead_NameIs(rest, "u") ? kRunUnderline : kRunOther;
    case 'v':
      if (DocxRead_NameIs(rest, "vertAlign")) return kRunVertAlign;
      return DocxRead_NameIs(rest, "vanish") ? 8 : kRunOther;
    case 'w': return DocxRead_NameIs(rest, "w") ? kRunScale : kRunOther;
    default: return kRunOther;
  }
}

// Every element's own name reaches it, checked when compiled.
constexpr bool EveryRunNameReachesItsElement() {
  // Runs over all 37 codes while compiling, so a name added to a table but not to the switch, or
  // given the wrong number there, stops the build instead of being ignored at run time.
  for (int32_t element = 0; element < kRunElementCount; ++element)
    if (RunElementOf(RunElementName(element)) != element) return false;
  return true;
}
static_assert(EveryRunNameReachesItsElement(), "the dispatch matches the names");

// Null for elements that need handling of their own, from w:u onwards, and for kRunOther.
const NamedField* RunFieldOf(int32_t element) {
  if (element < 0 || element >= kRunUnderline) return nullptr;
  return element < kRunNumberFirst ? &kRunOnOffFields[element] : &kRunNumberFields[element - kRunNumberFirst];
}

// memcpy writes the integer at its byte offset without reading the record through a pointer of
// another type.
void SetField(void* target, int32_t offset, int32_t value) {
  std::memcpy(static_cast<char*>(target) + offset, &value, sizeof value);
}

int32_t OnOfValue(const pugi::xml_attribute& value) { return DocxRead_IsOn(DocxXml_ValueOrNull(value), 1); }

// The w:em marks by name; "none" and unknown names mark nothing.
int32_t ParseEmphasis(const char* name) {
  // The code is the position plus one: "circle" is at index 2 and gives 3.
  static constexpr const char* kNames[] = {"dot", "comma", "circle", "underDot"};
  for (int32_t k = 0; k < 4; ++k)
    if (Is(name, kNames[k])) return k + 1;
  return 0;
}

// One child of a w:rPr list.
int ReadRunElement(DocxDocument* document, const pugi::xml_node& element, DocxRunProps* run, int32_t styleMode,
                   const DocxLinkRecord* link, bool* seen) {
  const int32_t kind = RunElementOf(element.name());
  // Only the elements that read w:val look for it.
  const pugi::xml_attribute value = kind >= 0 && kind <= kRunFitText ? DocxXml_Val(element) : kNoAttribute;
  int status = VK_SUCCESS;
  if (kind >= 0 && kind < kRunNumberFirst) {
    const NamedField& field = kRunOnOffFields[kind];
    SetField(run, field.offset, OnOfValue(value));
    // Marks the property as set by the list itself, also when the value is off, so ResolveToggles
    // does not put the styles' value over it: a w:b with "0" turns off a bold that comes from a
    // style.
    if (field.toggle >= 0) seen[field.toggle] = true;
    return status;
  }
  if (kind >= kRunNumberFirst && kind < kRunUnderline) {
    // Unlike an on/off element, for which a missing w:val means on, a number without a value keeps
    // what the run had.
    if (DocxXml_Has(value)) SetField(run, kRunNumberFields[kind - kRunNumberFirst].offset, DocxRead_Int(value.value()));
    return status;
  }
  switch (kind) {
    case kRunUnderline:
      if (DocxXml_Has(value)) run->underline = DocxParser_ParseUnderline(value);
      break;
    case kRunScale:
      if (DocxXml_Has(value)) run->scale = value.as_llong(0);
      break;
    case kRunColour:
      if (DocxXml_Has(value)) {
        if (IsAutoInAnyCase(value.value())) {
          // Automatic colour is black plus a flag. A named colour has to lower the flag again, or
          // an automatic colour inherited from a style would still seem to hold.
          run->colour = 0xFF000000u;
          run->colourAuto = 1;
        } else {
          run->colour = DocxConv_ParseHexColor(value.value(), 0xFF000000u);
          run->colourAuto = 0;
        }
      }
      break;
    case kRunHighlight:
      if (DocxXml_Has(value)) run->highlight = DocxParser_ParseHighlight(value);
      break;
    case kRunVertAlign:
      if (DocxXml_Has(value)) run->vertAlign = DocxParser_ParseVertAlign(value);
      break;
    case kRunLanguage:
      if (DocxXml_Has(value)) {
        CopyName(run->language, value.value());
        if (const pugi::xml_attribute bidi = element.attribute("w:bidi")) CopyName(run->bidiLanguage, bidi.value());
      }
      break;
    case kRunFitText:
      run->fitTextWidth = Docx_ParseLength(value.value(), Resolution(document));
      if (const pugi::xml_attribute id = element.attribute("w:id")) run->fitTextId = DocxRead_Int(id.value());
      break;
    case kRunFonts: ReadRunFonts(document, element, run, styleMode); break;
    case kRunStyle: status = ReadCharacterStyle(document, element, run, link); break;
    case kRunBorder: DocxParser_ParseRunBorder(DocxXml_Record(element), &run->border); break;
    case kRunShading:
      if (const pugi::xml_attribute fill = element.attribute("w:fill")) {
        run->shadingSet = 1;
        run->shadingFill = DocxConv_ParseHexColor(fill.value(), 0xFFFFFFFFu);
        run->shadingAuto = Is(fill.value(), "auto") || Is(fill.value(), "Auto");
      }
      break;
    case kRunDeleted:
      // A w:del in the w:rPr of a paragraph mark says that the mark is deleted. It is noted while
      // measuring, and paragraphMark tells this list from that of an ordinary run.
      if (document->measuring && run->paragraphMark) document->reader.paraMarkDeleted = 1;
      break;
    case kRunProps:
      // Read into the same record. The nested call takes a nesting level of its own, so lists
      // inside lists count towards the limit.
      status = DocxParser_ParseRunProps(document, DocxXml_Record(element.first_child()), run, styleMode, link);
      break;
    case kRunText: status = ReadRunText(document, element, run); break;
    case kRunSolidFill: ReadSolidFill(document, element); break;
    case kRunLatin: CopyName(run->fontAscii, element.attribute("typeface").value()); break;
    case kRunEmphasis:
      if (const pugi::xml_attribute mark = DocxXml_Val(element)) run->emphasis = ParseEmphasis(mark.value());
      break;
    default: break;
  }
  return status;
}

}  // namespace docx_read_detail

// Reads the element first and its following siblings, so callers pass the first child of a w:rPr
// and not the w:rPr itself. Later elements overwrite earlier ones. An empty list in direct mode
// still resolves the toggles, which gives a run without formatting of its own the bold and italic
// of its styles.
int DocxParser_ParseRunProps(DocxDocument* document, DocxNode first, DocxRunProps* run, int32_t styleMode,
                             const DocxLinkRecord* link) {
  using namespace docx_read_detail;
  if (!document || !run) return VK_ERR_INVALID_PARAMETER;
  NestingGuard guard(document);
  // A list nested too deep is left out without an error; the caller gets what the status callback
  // answers.
  if (!guard.entered) return DocxCallStatusCallback(document->status);
  bool seen[4] = {false, false, false, false};
  // No test of the node kind: a text node's name is empty, which no element
  // reads (the parse keeps no instructions, whose names could match).
  for (pugi::xml_node element = DocxXml_NodeOf(first); DocxXml_Has(element); element = element.next_sibling())
    if (ReadRunElement(document, element, run, styleMode, link, seen) == kCancelled) return kCancelled;
  // For style lists the levels are still being gathered, so bold and italic are left as the list
  // set them. keepToggles asks for the same in direct mode.
  if (!styleMode && !run->keepToggles) ResolveToggles(document, run, seen);
  // Asking once per list lets a cancel take effect between lists even when no hook reports one.
  return DocxCallStatusCallback(document->status);
}

// ---- Paragraph properties ----------------------------------------------------------

namespace docx_read_detail {

// SpacingHalfPoints past its usual form.
int32_t SpacingHalfPointsOfAnyForm(const DocxDocument* document, const char* text, int32_t* rest) {
  *rest = 0;
  // The common short integers were handled by SpacingHalfPoints; what arrives here is a longer
  // integer, a value with a unit, or null.
  if (text && DocxRead_IsPlainInteger(text)) {
    *rest = DocxRead_Int(text) % 10;
    return DocxRead_Int(text) / 10;
  }
  int32_t isPoints = 0;
  const double pixels = Docx_ParsePointLength(text, &isPoints, Resolution(document));
  if (isPoints) {
    // Pixels back to half-points at the document resolution; a length in
    // points keeps no twips below them.
    const double halfPoints = pixels * 72.0 * 2.0 / Resolution(document);
    // Converting a double outside the int32 range is undefined, hence the clamp first. 12 pt at 96
    // dpi is 16 pixels and gives 16 * 144 / 96 = 24 half-points.
    if (halfPoints > INT32_MAX) return INT32_MAX;
    if (halfPoints < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(halfPoints);
  }
  *rest = DocxRead_Int(text) % 10;
  return DocxRead_Int(text) / 10;
}

// Twentieths of a point to half-points and the twips below them (*rest), or
// a "pt" value through its pixels; the usual short integer inline.
inline int32_t SpacingHalfPoints(const DocxDocument* document, const char* text, int32_t* rest) {
  // A half-point is ten twentieths, so "125" gives 12 half-points and a rest of 5. Division rounds
  // towards zero and the rest takes the sign: "-125" gives -12 and -5, and ten times the result
  // plus the rest is the number as written.
  int32_t twentieths = 0;
  if (text && DocxRead_SmallInt(text, &twentieths)) {
    *rest = twentieths % 10;
    return twentieths / 10;
  }
  return SpacingHalfPointsOfAnyForm(document, text, rest);
}

// Notes where a chain of keep-with-next paragraphs starts: the element, its height on the page,
// its line and, inside a table cell, the row. Outside a cell the row fields get the fixed pair 1
// and 0, so no row of an earlier chain lingers.
void OpenKeepNextChain(DocxDocument* document) {
  DocxKeepNextChain& chain = document->reader.keepNext;
  chain.progress = 0;
  chain.startElement = document->currentElementIndex;
  chain.startY = document->y;
  chain.startLine = document->lineInParagraph;
  if (document->reader.tableRow >= 0 && document->inTableCell) {
    chain.startRowEntry = document->reader.tableEntry;
    chain.startRowIndex = document->reader.tableRow;
  } else {
    chain.startRowEntry = 1;
    chain.startRowIndex = 0;
  }
  chain.startRecorded = 1;
  chain.open = 1;
}

// Shared by the XML reader and the compiled records. The value may come several times for one
// paragraph, first from its style and then from its own list, and the last one has to win.
void ApplyKeepNext(DocxDocument* document, int32_t on) {
  DocxKeepNextChain& chain = document->reader.keepNext;
  // Inside a cell with the chain suspended the value is noted, and the test below keeps a chain
  // from opening.
  if (document->inTableCell && chain.suspended) chain.cellValue = on;
  if (on) {
    chain.setHere = 1;
    // A chain already open keeps its start; the new paragraph just joins it.
    if (!chain.suspended && !chain.open) OpenKeepNextChain(document);
  } else if (chain.setHere) {
    chain.setHere = 0;
    // Off takes back a keep-with-next set before. The chain is closed only while progress is still
    // 0; one that has got further stays open, since it holds earlier paragraphs too.
    if (chain.progress == 0) {
      chain.open = 0;
      chain.startRecorded = 0;
      chain.continuation = 0;
    }
  }
}

void ReadKeepNext(DocxDocument* document, const pugi::xml_node& element) { ApplyKeepNext(document, OnOf(element, 1)); }

// Called after a label has been computed: a chain that is open then gets the table row being read
// as its start row.
void UpdateChainRow(DocxDocument* document) {
  DocxKeepNextChain& chain = document->reader.keepNext;
  if (document->inTableCell && document->reader.tableRow >= 0 && chain.open && chain.startRecorded)
    chain.startRowIndex = document->reader.tableRow;
}

// The list label of a paragraph's numbering; without the numbering hook the
// numbering is only recorded for the builder.
int ComputeLabel(DocxDocument* document, DocxParaProps* para, DocxNode numPr) {
  // A computeLabel hook comes first, then the document's own list state. With neither, the level
  // and number are only written down and the result stays 0, so ReadNumbering does not clear the
  // indents.
  const DocxReaderHooks* hooks = document->reader.hooks;
  int result = 0;
  if (hooks && hooks->computeLabel) {
    result = hooks->computeLabel(hooks->user, document, para, numPr, para->listLevel, para->numId);
  } else if (document->listState) {
    result = DocxList_ComputeLabel(document, para, numPr, para->listLevel, para->numId);
  } else {
    // A child that is missing leaves the level or number the record already had, for instance from
    // a style.
    const pugi::xml_node node = DocxXml_NodeOf(numPr);
    if (const pugi::xml_attribute level = DocxXml_Val(node.child("w:ilvl")))
      para->listLevel = DocxRead_Int(level.value());
    if (const pugi::xml_attribute id = DocxXml_Val(node.child("w:numId")))
      para->numId = DocxRead_Int(id.value());
    para->labelLevel = para->listLevel;
    para->labelNumId = para->numId;
  }
  return result;
}

int ReadNumbering(DocxDocument* document, const pugi::xml_node& element, DocxParaProps* para, int32_t styleMode,
                  int32_t inherited) {
  // A w:numPr met while this paragraph's numbering is being applied lies in
  // a list level's own properties: it names no list of its own, and
  // following it would compute the label again, without end.
  if (para->numberingBusy) return VK_SUCCESS;
  // In a style or an inherited list the numbering is recorded and the list level's paragraph
  // properties are applied to the document's current paragraph. The label waits for the
  // paragraph's own list, whose end in DocxParser_ParseParaProps picks up the recorded numbers.
  if (styleMode || inherited) {
    if (const pugi::xml_attribute level = DocxXml_Val(element.child("w:ilvl")))
      para->listLevel = DocxRead_Int(level.value());
    if (const pugi::xml_attribute id = DocxXml_Val(element.child("w:numId")))
      para->numId = DocxRead_Int(id.value());
    // Up while the level's properties are read, since these can hold a w:numPr that would come
    // back here.
    para->numberingBusy = 1;
    int status = VK_SUCCESS;
    const DocxReaderHooks* hooks = document->reader.hooks;
    if (hooks && hooks->applyLevelParaProps && document->currentPara)
      status = hooks->applyLevelParaProps(hooks->user, document, document->currentPara, para->listLevel, para->numId);
    else if (!hooks && document->listState && document->currentPara)
      status = DocxList_ApplyLevelParaProps(document, para->numId, para->listLevel);
    para->numberingBusy = 0;
    return status == kCancelled ? kCancelled : VK_SUCCESS;
  }
  para->numberingBusy = 1;
  const int made = ComputeLabel(document, para, DocxXml_Record(element));
  if (made == kCancelled) return kCancelled;
  // A finished label takes the place of the indents read so far. Children are read in order, so a
  // w:ind after the w:numPr still sets its lengths.
  if (made == 1 && !document->reader.listLabelPending)
    para->indentLeft = para->indentRight = para->indentFirstLine = para->indentHanging = 0;
  UpdateChainRow(document);
  if (document->reader.listLabelPending) para->pendingIndents = 0;
  // Back to none: the end of the paragraph's list computes a label for any number still in the
  // record, and this one has been dealt with.
  para->listLevel = para->numId = -1;
  para->numberingBusy = 0;
  return VK_SUCCESS;
}

// Applies the style to the paragraph and to the given run, or to the document's current run when
// none is given, then notes the bold and italic it led to as the paragraph style level of the
// toggles. Without a current run no level is recorded.
int ReadParagraphStyle(DocxDocument* document, const pugi::xml_node& element, DocxParaProps* para,
                       DocxRunProps* run) {
  if (const pugi::xml_attribute value = DocxXml_Val(element)) CopyName(para->styleId, value.value());
  DocxRunProps* current = document->currentRun;
  DocxRunProps* target = run ? run : current;
  const int status = DocxStyle_ApplyStyle(document, para->styleId, nullptr, para, target);
  if (status == kCancelled) return status;
  if (!current) return VK_SUCCESS;
  if (run) {
    // The 0 keeps the current run's toggle block: the levels it holds, such as the document
    // default, must survive taking over the style's fields.
    DocxRunProps::CopyFrom(current, run, 0);
    run->toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleParaStyle)] = current->bold;
    run->toggles[DocxToggleIndex(kDocxToggleBoldCs, kDocxToggleParaStyle)] = current->boldCs;
    run->toggles[DocxToggleIndex(kDocxToggleItalic, kDocxToggleParaStyle)] = current->italic;
    run->toggles[DocxToggleIndex(kDocxToggleItalicCs, kDocxToggleParaStyle)] = current->italicCs;
  }
  // Written in the current run because ResolveToggles reads the paragraph level from there,
  // whichever run is being resolved.
  current->toggles[DocxToggleIndex(kDocxToggleBold, kDocxToggleParaStyle)] = current->bold;
  current->toggles[DocxToggleIndex(kDocxToggleBoldCs, kDocxToggleParaStyle)] = current->boldCs;
  current->toggles[DocxToggleIndex(kDocxToggleItalic, kDocxToggleParaStyle)] = current->italic;
  current->toggles[DocxToggleIndex(kDocxToggleItalicCs, kDocxToggleParaStyle)] = current->italicCs;
  return VK_SUCCESS;
}

// Turns the indents a list level left pending into the paragraph's own. A flag still up means the
// paragraph's w:ind did not give that length, since ApplyIndent lowers it otherwise. With a level
// giving left 48 and hanging 24, and the paragraph giving left 96, left stays 96 and just the
// hanging 24 moves.
void MovePendingIndents(DocxParaProps* para) {
  if (para->pendingFirstLineSet) {
    para->indentFirstLine = para->pendingFirstLine;
    para->firstLineKind = para->pendingFirstLineKind;
    para->pendingFirstLineSet = 0;
  }
  if (para->pendingHangingSet) {
    para->indentHanging = para->pendingHanging;
    para->firstLineKind = para->pendingFirstLineKind;
    para->pendingHangingSet = 0;
  }
  if (para->pendingLeftSet) {
    para->indentLeft = para->pendingLeft;
    para->pendingLeftSet = 0;
  }
  if (para->pendingRightSet) {
    para->indentRight = para->pendingRight;
    para->pendingRightSet = 0;
  }
  para->pendingIndents = 0;
}

}  // namespace docx_read_detail

// Fields without an attribute keep their values, so a side can be built up from a style and the
// paragraph's own border. spaceLimit caps w:space for callers whose borders allow another
// distance.
int DocxParser_ParseBorderSide(DocxNode element, DocxBorderSide* side, int32_t spaceLimit) {
  if (!side) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(element);
  side->present = 1;
  if (const pugi::xml_attribute colour = node.attribute("w:color"))
    side->colour = DocxConv_ParseHexColor(colour.value(), 0xFF000000u);
  if (const pugi::xml_attribute style = DocxXml_Val(node)) side->style = DocxParser_ParseBorderStyle(style);
  if (const pugi::xml_attribute frame = node.attribute("w:frame")) side->frame = DocxRead_IsOn(frame.value(), 0);
  if (const pugi::xml_attribute shadow = node.attribute("w:shadow")) side->shadow = DocxRead_IsOn(shadow.value(), 0);
  if (const pugi::xml_attribute space = node.attribute("w:space")) side->space = DocxRead_BorderSpace(space.value(), spaceLimit);
  if (const pugi::xml_attribute size = node.attribute("w:sz")) side->size = DocxRead_BorderSize(size.value());
  return VK_SUCCESS;
}

// sides must point to four records in a row, in the order top, left, right, bottom.
// ReadParaElement passes the address of borderTop, so DocxParaProps has to keep its four border
// fields adjacent and in that order.
int DocxParser_ParseBorders(DocxDocument*, DocxNode group, DocxBorderSide* sides) {
  if (!sides) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(group);
  static const char* const kSides[] = {"w:top", "w:left", "w:right", "w:bottom"};
  for (int i = 0; i < 4; ++i)
    if (const pugi::xml_node side = node.child(kSides[i])) DocxParser_ParseBorderSide(DocxXml_Record(side), &sides[i]);
  return VK_SUCCESS;
}

int DocxParser_ParseParaShading(DocxDocument*, DocxNode element, DocxParaProps* para) {
  if (!para) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(element);
  // Set even without w:fill; the colour and the automatic flag then stay as they were.
  para->shadingSet = 1;
  if (const pugi::xml_attribute fill = node.attribute("w:fill")) {
    para->shadingAuto = std::strcmp(fill.value(), "auto") == 0 || std::strcmp(fill.value(), "Auto") == 0;
    para->shadingFill = DocxConv_ParseHexColor(fill.value(), 0xFFFFFFFFu);
  }
  return VK_SUCCESS;
}

int DocxParser_ParseCnfStyle(DocxDocument*, DocxNode element, DocxCnfStyle* flags) {
  if (!flags) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(element);
  // Maps the digits of w:val to the flags, whose order in the record is a different one.
  // "100000000000" sets firstRow alone, and "000000100000", with its 1 at index 6, sets oddHBand.
  int32_t* const byPosition[12] = {&flags->firstRow,           &flags->lastRow,          &flags->firstColumn,
                                   &flags->lastColumn,         &flags->oddVBand,         &flags->evenVBand,
                                   &flags->oddHBand,           &flags->evenHBand,        &flags->firstRowLastColumn,
                                   &flags->firstRowFirstColumn, &flags->lastRowLastColumn, &flags->lastRowFirstColumn};
  // When w:val is there it decides by itself, and the attributes named after the flags are not
  // looked at.
  if (const pugi::xml_attribute value = DocxXml_Val(node)) {
    // A shorter text leaves its missing positions as '0'.
    const char* text = value.value();
    for (int i = 0; i < 12 && text[i]; ++i) *byPosition[i] = text[i] != '0';
    return VK_SUCCESS;
  }
  static const char* const kNames[12] = {"w:firstRow",          "w:lastRow",           "w:firstColumn",
                                         "w:lastColumn",        "w:oddVBand",          "w:evenVBand",
                                         "w:oddHBand",          "w:evenHBand",         "w:firstRowLastColumn",
                                         "w:firstRowFirstColumn", "w:lastRowLastColumn", "w:lastRowFirstColumn"};
  for (int i = 0; i < 12; ++i)
    if (const pugi::xml_attribute flag = node.attribute(kNames[i])) *byPosition[i] = DocxRead_IsOn(flag.value(), 1);
  return VK_SUCCESS;
}

// Reads a w:framePr over what the record holds, so a paragraph's frame can refine that of its
// style. document may be null; then neither the drop cap spacing nor the test for headers and text
// boxes applies.
int DocxParser_ParseFramePr(DocxNode element, DocxFrameProps* frame, int32_t resolution, DocxDocument* document) {
  if (!frame) return VK_SUCCESS;
  const pugi::xml_node node = DocxXml_NodeOf(element);
  const double dpi = resolution > 0 ? resolution : kDocxLayoutDpi;
  frame->widthAbsent = 1;
  const pugi::xml_attribute width = node.attribute("w:w");
  if (width) {
    frame->width = Docx_ParseLength(width.value(), dpi);
    frame->widthAbsent = 0;
  }
  const pugi::xml_attribute rule = node.attribute("w:hRule");
  if (rule) frame->heightRule = DocxParser_ParseHeightRule(rule);
  // Like every attribute, an absent w:wrap keeps what a style's framePr read
  // into the record; a frame no framePr gave it does not wrap (the table's 5).
  if (const pugi::xml_attribute wrap = node.attribute("w:wrap")) frame->wrap = DocxParser_ParseFrameWrap(wrap);
  else if (!frame->active) frame->wrap = DocxParser_ParseFrameWrap(wrap);
  // A height counts only when the same element has a w:hRule that reads as something other than
  // code 0; otherwise the height already in the record stays.
  if (const pugi::xml_attribute height = node.attribute("w:h"))
    if (rule && frame->heightRule != 0) frame->height = Docx_ParseLength(height.value(), dpi);
  if (const pugi::xml_attribute x = node.attribute("w:x")) frame->x = Docx_ParseLength(x.value(), dpi);
  if (const pugi::xml_attribute y = node.attribute("w:y")) frame->y = Docx_ParseLength(y.value(), dpi);
  if (const pugi::xml_attribute a = node.attribute("w:xAlign")) frame->alignX = DocxParser_ParseFrameAlignX(a);
  const pugi::xml_attribute alignY = node.attribute("w:yAlign");
  if (alignY) frame->alignY = DocxParser_ParseFrameAlignY(alignY);
  if (const pugi::xml_attribute a = node.attribute("w:hAnchor")) frame->anchorH = DocxParser_ParseFrameAnchorH(a);
  if (const pugi::xml_attribute a = node.attribute("w:vAnchor")) frame->anchorV = DocxParser_ParseFrameAnchorV(a);
  // A distance past a 16-bit measure of twips (22.75 in) is no distance the
  // text keeps: the frame has none on those sides, as LibreOffice lays it out.
  const auto distance = [dpi](const pugi::xml_attribute& a) {
    const double v = Docx_ParseLength(a.value(), dpi);
    return v <= kDocxLargestFrameSpaceTwips * dpi / 1440.0 ? v : 0;
  };
  const pugi::xml_attribute hSpace = node.attribute("w:hSpace");
  if (hSpace) frame->hSpace = distance(hSpace);
  if (const pugi::xml_attribute a = node.attribute("w:vSpace")) frame->vSpace = distance(a);
  const bool dropCap = std::strcmp(node.attribute("w:dropCap").value(), "drop") == 0;
  if (dropCap) {
    frame->dropCap = 1;
    if (document) {
      // Cleared for each drop cap, so one without w:hSpace does not inherit the spacing of the one
      // before.
      document->reader.dropCapSpacing = 0;
      if (hSpace) document->reader.dropCapSpacing = Docx_TwipsToPixels(DocxRead_Int(hSpace.value()), dpi);
    }
  }
  frame->active = 1;
  // Keeps the y of the XML apart from the working y, for SameFrame to compare.
  frame->yAsRead = frame->y;
  // Three cases keep the values read but switch the frame off: a frame other than a drop cap in
  // these parts or in a text box, a width given as 0, and a w:yAlign of code 0 whose vertical
  // anchor is not the text.
  const bool inHeaderOrBox = document && !dropCap && (document->partKind == 1 || document->partKind == 2 ||
                                                       document->textBoxContent);
  // Vertical anchor code 0 is "text".
  if (inHeaderOrBox || (width && frame->width == 0) || (alignY && frame->alignY == 0 && frame->anchorV != 0))
    frame->active = 0;
  return VK_SUCCESS;
}

namespace docx_read_detail {

// The usual kinds and fills told apart inline; the rest go through the tables.
int32_t TabKindOf(const pugi::xml_attribute& a) {
  // The numbers must be those DocxParser_ParseTabType gives for the same names, since either may
  // answer. The same holds for JustificationOf and TabFillOf and their tables.
  const char* v = a.value();
  if (v[0] == 'l' && v[1] == 'e' && v[2] == 'f' && v[3] == 't' && v[4] == 0) return 0;
  if (v[0] == 'r' && v[1] == 'i' && v[2] == 'g' && v[3] == 'h' && v[4] == 't' && v[5] == 0) return 3;
  if (v[0] == 'c' && v[1] == 'e' && v[2] == 'n' && v[3] == 't' && v[4] == 'e' && v[5] == 'r' && v[6] == 0) return 2;
  return DocxParser_ParseTabType(a);
}

// The usual w:jc values told apart inline; the rest go through the table.
int32_t JustificationOf(const pugi::xml_attribute& a) {
  const char* v = a.value();
  if (DocxRead_NameIs(v, "both")) return 5;
  if (DocxRead_NameIs(v, "left")) return 0;
  if (DocxRead_NameIs(v, "center")) return 2;
  if (DocxRead_NameIs(v, "right")) return 3;
  return DocxParser_ParseJustification(a);
}

int32_t TabFillOf(const pugi::xml_attribute& a) {
  const char* v = a.value();
  if (v[0] == 'd' && v[1] == 'o' && v[2] == 't' && v[3] == 0) return 1;
  if (v[0] == 'n' && v[1] == 'o' && v[2] == 'n' && v[3] == 'e' && v[4] == 0) return 0;
  return DocxParser_ParseTabFill(a);
}

}  // namespace docx_read_detail

namespace docx_read_detail {

// A tab's attributes in one walk, lengths read at `dpi`; inline for the
// lists, which read many in a row at one resolution.
inline void ReadTabAttributes(const pugi::xml_node& element, double dpi, DocxTabStop* tab) {
  // Writes just the fields whose attributes are present, so the caller decides what the others
  // hold; the list readers pass a zeroed stop.
  for (pugi::xml_attribute a = element.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    // The third letter picks the name; the short ones are compared inline.
    switch (name[2]) {
      case 'l':
        if (DocxRead_NameIs(name + 2, "leader")) tab->fill = TabFillOf(a);
        break;
      case 'p':
        if (name[3] == 'o' && name[4] == 's' && name[5] == 0) tab->position = DocxRead_Length(a.value(), dpi);
        break;
      case 'v':
        if (name[3] == 'a' && name[4] == 'l' && name[5] == 0) tab->kind = TabKindOf(a);
        break;
      default: break;
    }
  }
}

}  // namespace docx_read_detail

// Reads one stop without merging it into a list. The list-level mark is raised in numbering mode
// but not lowered otherwise, so it is up to the caller to start from a known value.
int DocxParser_ParseTab(DocxDocument* document, DocxNode element, DocxTabStop* tab) {
  if (!tab) return VK_SUCCESS;
  docx_read_detail::ReadTabAttributes(DocxXml_NodeOf(element), docx_read_detail::Resolution(document), tab);
  if (document && document->reader.numberingLevelMode) tab->fromListLevel = 1;
  return VK_SUCCESS;
}

namespace docx_read_detail {

// The kind that removes a stop. It acts on the list and is not stored in it.
constexpr int32_t kTabClear = 7;

// One decoded stop into the sorted list: false when the list is full, which
// ends the w:tabs list.
bool MergeTabStop(DocxParaProps* para, const DocxTabStop& stop) {
  DocxTabStop* stops = para->tabStops;
  int32_t& count = para->tabCount;
  // Drops the stops at this position and closes the gap in place: a clear at 96 turns 48, 96, 144
  // into 48, 144. Equal twips read at one resolution give the same double, so the exact comparison
  // finds them. This works in a full list as well.
  if (stop.kind == kTabClear) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
      if (stops[i].position != stop.position) stops[kept++] = stops[i];
    count = kept;
    return true;
  }
  if (count >= kDocxMaxTabStops) return false;
  int32_t at = 0;
  while (at < count && stops[at].position < stop.position) ++at;
  // One stop per position: the later one replaces the earlier, which is how a paragraph's own tab
  // overrides its style's. The list stays in rising order without duplicates.
  if (at < count && stops[at].position == stop.position) {
    stops[at] = stop;
    return true;
  }
  // The ranges overlap, so memmove and not memcpy. Putting 72 into 48, 96 finds index 1 and moves
  // 96 to index 2; the test for a full list above guarantees the room.
  if (at < count) std::memmove(stops + at + 1, stops + at, static_cast<size_t>(count - at) * sizeof *stops);
  stops[at] = stop;
  ++count;
  return true;
}

}  // namespace docx_read_detail

// Merges the list into the stops the paragraph already has, such as those of its style, rather
// than replacing them.
int DocxParser_ParseTabs(DocxDocument* document, DocxNode firstTab, DocxParaProps* para) {
  if (!para) return VK_SUCCESS;
  const double dpi = docx_read_detail::Resolution(document);
  const int32_t fromListLevel = document && document->reader.numberingLevelMode ? 1 : 0;
  for (pugi::xml_node element = DocxXml_NodeOf(firstTab); DocxXml_Has(element); element = element.next_sibling()) {
    if (!DocxRead_NameIs(element.name(), "w:tab")) continue;
    DocxTabStop stop;
    // A stop without w:leader or w:val must read as 0 there and not carry over the values of the
    // tab before it.
    std::memset(&stop, 0, sizeof stop);
    docx_read_detail::ReadTabAttributes(element, dpi, &stop);
    stop.fromListLevel = fromListLevel;
    if (!docx_read_detail::MergeTabStop(para, stop)) break;
  }
  return VK_SUCCESS;
}

namespace docx_read_detail {

// The five lengths of a w:ind, read; applied by ApplyIndent.
struct IndentValues {
  // A length of 0 is a value in its own right, so presence needs a flag: a w:left of "0" overrides
  // a style's indent, and a missing one does not.
  bool hasHanging, hasFirstLine, hasLeft, hasStart, hasRight;
  double hanging, firstLine, left, start, right;
};

IndentValues DecodeIndent(const DocxDocument* document, const pugi::xml_node& node) {
  const double dpi = Resolution(document);
  IndentValues v{};
  for (pugi::xml_attribute a = node.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    name += 2;
    // A repeated attribute: the last counts, as in the attribute pass before.
    double* slot = nullptr;
    bool* has = nullptr;
    switch (name[0]) {
      case 'h': if (DocxRead_NameIs(name, "hanging")) slot = &v.hanging, has = &v.hasHanging; break;
      case 'f': if (DocxRead_NameIs(name, "firstLine")) slot = &v.firstLine, has = &v.hasFirstLine; break;
      case 'l': if (DocxRead_NameIs(name, "left")) slot = &v.left, has = &v.hasLeft; break;
      case 'r': if (DocxRead_NameIs(name, "right")) slot = &v.right, has = &v.hasRight; break;
      case 's': if (DocxRead_NameIs(name, "start")) slot = &v.start, has = &v.hasStart; break;
      default: break;
    }
    // slot stays null for a name that is not one of the five, and the attribute is passed over.
    if (slot) *slot = DocxRead_Length(a.value(), dpi), *has = true;
  }
  return v;
}

void ApplyIndent(const DocxDocument* document, const IndentValues& v, DocxParaProps* para) {
  // While the properties of a list level are read, its lengths wait in the pending fields. The
  // paragraph's own w:ind may still override them one by one before MovePendingIndents takes over
  // what is left.
  if (document && document->reader.numberingLevelMode) {
    if (v.hasHanging) {
      para->pendingHanging = v.hanging;
      para->pendingHangingSet = 1;
      para->pendingFirstLineKind = 2;
    }
    if (v.hasFirstLine) {
      para->pendingFirstLine = v.firstLine;
      para->pendingFirstLineSet = 1;
      para->pendingFirstLineKind = 1;
    }
    if (v.hasLeft) para->pendingLeft = v.left, para->pendingLeftSet = 1;
    // Comes after left and shares its field, so w:start wins when both are given, here and in the
    // direct way below.
    if (v.hasStart) para->pendingLeft = v.start, para->pendingLeftSet = 1;
    if (v.hasRight) {
      para->pendingRight = v.right;
      para->pendingRightSet = 1;
    }
    para->pendingIndents = 1;
    return;
  }
  // With indents of a list level waiting, each length given here lowers the matching flag;
  // otherwise MovePendingIndents would later put the level's value over the paragraph's.
  const bool pending = para->pendingIndents != 0;
  if (v.hasHanging) {
    para->indentHanging = v.hanging;
    para->firstLineKind = 2;
    if (pending) {
      para->pendingHangingSet = 0;
      para->pendingFirstLineKind = 2;
    }
  }
  if (v.hasFirstLine) {
    para->indentFirstLine = v.firstLine;
    para->firstLineKind = 1;
    if (pending) {
      para->pendingFirstLineSet = 0;
      para->pendingFirstLineKind = 1;
    }
  }
  if (v.hasLeft) {
    para->indentLeft = v.left;
    if (pending) para->pendingLeftSet = 0;
  }
  if (v.hasStart) {
    para->indentLeft = v.start;
    if (pending) para->pendingLeftSet = 0;
  }
  if (v.hasRight) {
    para->indentRight = v.right;
    if (pending) para->pendingRightSet = 0;
  }
}

}  // namespace docx_read_detail

int DocxParser_ParseIndent(DocxDocument* document, DocxNode element, DocxParaProps* para) {
  if (!para) return VK_SUCCESS;
  docx_read_detail::ApplyIndent(document, docx_read_detail::DecodeIndent(document, DocxXml_NodeOf(element)), para);
  return VK_SUCCESS;
}

namespace docx_read_detail {

// The attributes of a w:spacing, read; applied by ApplySpacing.
struct SpacingValues {
  bool hasAfter, hasAfterLines, hasBefore, hasBeforeLines, hasBeforeAuto, hasAfterAuto, hasRule, hasLine;
  int32_t after, afterLines, before, beforeLines, beforeAutoOn, afterAutoOn, rule, line;
  int32_t afterRest, beforeRest;  // twips below the half-point
};


SpacingValues DecodeSpacing(const DocxDocument* document, const pugi::xml_node& node) {
  // The slots index both kNames and found, so the enum and the names must keep one order.
  enum { kAfter, kAfterLines, kBefore, kBeforeLines, kBeforeAuto, kAfterAuto, kLineRule, kLine, kCount };
  static const char* const kNames[kCount] = {"after",           "afterLines",       "before",   "beforeLines",
                                             "beforeAutospacing", "afterAutospacing", "lineRule", "line"};
  // The values found; the rule also as its attribute, which its table reads.
  const char* found[kCount] = {};
  pugi::xml_attribute rule = kNoAttribute;
  for (pugi::xml_attribute a = node.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    // The stem, then the letter after it, pick the one name worth a compare.
    // Letters are compared in order, so none is read past the end; a stem
    // that ends there is the name itself.
    const char* rest = name + 2;
    // Example: "afterLines" has the stem "after" of 5 letters, and the 'L' after it chooses
    // kAfterLines, whose remaining "Lines" is then compared. "afterwards" is tried as kAfterAuto,
    // fails that comparison and is ignored.
    int slot = -1, stem = 0;
    if (rest[0] == 'a' && rest[1] == 'f' && rest[2] == 't' && rest[3] == 'e' && rest[4] == 'r')
      stem = 5, slot = rest[5] == 0 ? kAfter : rest[5] == 'L' ? kAfterLines : kAfterAuto;
    else if (rest[0] == 'b' && rest[1] == 'e' && rest[2] == 'f' && rest[3] == 'o' && rest[4] == 'r' && rest[5] == 'e')
      stem = 6, slot = rest[6] == 0 ? kBefore : rest[6] == 'L' ? kBeforeLines : kBeforeAuto;
    else if (rest[0] == 'l' && rest[1] == 'i' && rest[2] == 'n' && rest[3] == 'e')
      stem = 4, slot = rest[4] == 0 ? kLine : kLineRule;
    if (slot >= 0 && (rest[stem] == 0 || std::strcmp(rest + stem, kNames[slot] + stem) == 0)) {
      found[slot] = a.value();
      if (slot == kLineRule) rule = a;
    }
  }
  SpacingValues v{};
  if ((v.hasAfter = found[kAfter])) {
    v.after = SpacingHalfPoints(document, found[kAfter], &v.afterRest);
  }
  // The attribute counts hundredths of a line and whole lines are kept: "250" gives 2.
  if ((v.hasAfterLines = found[kAfterLines])) v.afterLines = DocxRead_Int(found[kAfterLines]) / 100;
  if ((v.hasBefore = found[kBefore])) {
    v.before = SpacingHalfPoints(document, found[kBefore], &v.beforeRest);
  }
  if ((v.hasBeforeLines = found[kBeforeLines])) v.beforeLines = DocxRead_Int(found[kBeforeLines]) / 100;
  if ((v.hasBeforeAuto = found[kBeforeAuto])) v.beforeAutoOn = DocxRead_IsOn(found[kBeforeAuto], 1);
  if ((v.hasAfterAuto = found[kAfterAuto])) v.afterAutoOn = DocxRead_IsOn(found[kAfterAuto], 1);
  if ((v.hasRule = found[kLineRule])) v.rule = DocxParser_ParseLineRule(rule);
  if ((v.hasLine = found[kLine])) {
    const char* text = found[kLine];
    int32_t plain = 0;
    if (DocxRead_SmallInt(text, &plain)) {
      v.line = plain;
    } else if (std::strstr(text, "pt")) {
      // 12 pt stands for a single line of 240, so "18pt" gives 240 * 18 / 12 = 360. Zero, a
      // negative number or no number gives 240, and large values are clamped before the conversion
      // to int32.
      const double points = std::strtod(text, nullptr);
      const double value = points > 0 ? 240.0 * points / 12.0 : 240.0;
      v.line = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    } else {
      v.line = DocxRead_Int(text);
    }
  }
  return v;
}

// Writes the values found and leaves the rest inherited. The order matters: the space itself goes
// in first, because the autospacing tests below look at the value it left.
void ApplySpacing(const DocxDocument* document, const SpacingValues& v, DocxParaProps* para) {
  if (v.hasAfter) {
    para->spaceAfter = v.after;
    para->spaceAfterRest = v.afterRest;
    para->spaceAfterSet = 1;
  }
  if (v.hasAfterLines) para->spaceAfterLines = v.afterLines;
  if (v.hasBefore) {
    para->spaceBefore = v.before;
    para->spaceBeforeRest = v.beforeRest;
  }
  if (v.hasBeforeLines) para->spaceBeforeLines = v.beforeLines;
  const bool compat = document && document->autoSpacingCompat;
  // Autospacing replaces a space of at most 27 half-points, given here or inherited, by 28 (14
  // pt), or by 10 (5 pt) under autoSpacingCompat. A w:before of 600 twips is 60 half-points and
  // stays. The rest goes to 0, since the fixed value has no twips below the half-point.
  if (v.hasBeforeAuto && para->spaceBefore <= 27 && v.beforeAutoOn) {
    para->spaceBefore = compat ? 10 : 28;
    para->spaceBeforeRest = 0;
    para->beforeAutospacing = 1;
  } else {
    para->beforeAutospacing = 0;
    // Autospacing switched off without a value of its own leaves no space at all, so what a style
    // had put there does not remain.
    if (v.hasBeforeAuto && !v.beforeAutoOn && !v.hasBefore) para->spaceBefore = para->spaceBeforeRest = 0;
  }
  // As for the space before, but the value under autoSpacingCompat is 20 half-points, 10 pt.
  if (v.hasAfterAuto && para->spaceAfter <= 27 && v.afterAutoOn) {
    para->spaceAfter = compat ? 20 : 28;
    para->spaceAfterRest = 0;
    para->afterAutospacing = 1;
  } else {
    para->afterAutospacing = 0;
    if (v.hasAfterAuto && !v.afterAutoOn && !v.hasAfter) para->spaceAfter = para->spaceAfterRest = 0;
  }
  if (v.hasRule) para->lineRule = v.rule;
  if (v.hasLine) para->line = v.line;
}

}  // namespace docx_read_detail

int DocxParser_ParseSpacing(DocxDocument* document, DocxNode element, DocxParaProps* para) {
  if (!para) return VK_SUCCESS;
  docx_read_detail::ApplySpacing(document, docx_read_detail::DecodeSpacing(document, DocxXml_NodeOf(element)), para);
  return VK_SUCCESS;
}

int DocxParser_ParseContextualSpacing(DocxDocument*, DocxNode element, DocxParaProps* para) {
  if (para) para->contextualSpacing = docx_read_detail::OnOf(DocxXml_NodeOf(element), 1);
  return VK_SUCCESS;
}

// The element can also switch the break off; then no page is opened and success is returned.
int DocxParser_ParsePageBreakBefore(DocxDocument* document, DocxNode element) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!docx_read_detail::OnOf(DocxXml_NodeOf(element), 1)) return VK_SUCCESS;
  return DocxParser_OpenPageBefore(document);
}

// Starts a page before the current paragraph. While paginating it closes the current page record
// and opens the next one at once; otherwise it at most raises pageBreakBefore for the layout to
// act on. Fails with VK_ERR_NO_MEMORY when no page can be added, or with the status of a failed
// copy of the numbering.
int DocxParser_OpenPageBefore(DocxDocument* document) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (document->inTableCell) return VK_SUCCESS;  // no page breaks inside table cells
  DocxReaderState& reader = document->reader;
  DocxPageRecord* page = document->CurrentPageRecord();
  const int32_t index = document->currentElementIndex;
  // Nothing stands before the first element, so no page record is closed for it.
  if (index == 0) {
    if (document->rendering) reader.pageBreakBefore = 1;
    return VK_SUCCESS;
  }
  // The page already begins with this paragraph; another break would leave an empty page behind.
  if (document->paginating && page && page->firstElement == index && !reader.noBreak) return VK_SUCCESS;
  if (document->rendering && (reader.renderSkip[0] || reader.renderSkip[1])) return VK_SUCCESS;
  // With breaks held back the wish is noted in the flag and the page table stays untouched.
  if (reader.noBreak) {
    reader.pageBreakBefore = 1;
    return VK_SUCCESS;
  }
  if (document->paginating && page) {
    // The page ends with the element before this one. Its record is filled in before NewPage is
    // called, while page is still the one being closed.
    page->lastElement = index - 1;
    page->lastLine = -1;
    // A block control just before ends the page with its last item, as one
    // ending a section does (-1 would keep its first item only). The body
    // element laid out may be an item inside a control: its control's
    // neighbour is the element before.
    pugi::xml_node element = DocxXml_NodeOf(document->currentElement);
    while (element.parent() && std::strcmp(element.parent().name(), "w:body") != 0) element = element.parent();
    page->lastChild = std::strcmp(DocxXml_PreviousElement(element).name(), "w:sdt") == 0 ? INT32_MAX : -1;
    page->lastSplit = 0;
    document->StoreFootnoteAreaState();
    if (!document->NewPage()) return VK_ERR_NO_MEMORY;
    // Fetched anew by number: NewPage may have changed the table, so page is not used from here
    // on.
    DocxPageRecord& next = document->pageTable[document->pageNumber - 1];
    if (document->abstractNums && document->abstractNumCount > 0) {
      // Without it the page's render would count its lists from the start.
      const int copied = DocxCopyAbstractNumArray(document->abstractNums, document->abstractNumCount,
                                                  &next.numberingSnapshot, &next.numberingSnapshotCount);
      // The copy belongs to the new page's record; without memory for it the error goes up and the
      // paragraph is not laid out on a page with wrong numbers.
      if (copied != VK_SUCCESS) return copied;
    }
    // The new page starts with this paragraph from its beginning, hence the zero child, line, row
    // and split positions below.
    next.firstElement = index;
    next.firstNode = document->currentElement;
    next.firstRowY = document->y;
    next.section = document->currentSection;
    next.firstChild = next.firstLine = next.firstRow = 0;
    next.firstSplit = next.firstResume = 0;
    next.hardBreakTop = 1;
    if (document->hasHeaderFooterParts)
      document->LayoutHeaderFooterIfAny(document->pageNumber, document->currentSection);
    // The paragraph is laid out in its new page's body, as that page's render draws it.
    DocxSection_SetPageMarginsFor(document, document->pageNumber, document->displayPageNumber, next.section);
  }
  // The layout resets its position for the new page when it consumes the flag.
  if ((!document->rendering && !document->secondOutputMode) || document->drawing) reader.pageBreakBefore = 1;
  return VK_SUCCESS;
}

namespace docx_read_detail {

// The children a w:pPr list reads.
enum ParaElement : int32_t {
  // kParaOther is 0 here, not -1 as kRunOther is. The four codes after it index kParaOnOffFields
  // and must stay together and in that table's order.
  kParaOther, kParaContextualSpacing, kParaBidi, kParaWidowControl, kParaWordWrap, kParaFrame, kParaRunProps,
  kParaTabs, kParaIndent, kParaJustification, kParaSpacing, kParaTextAlignment, kParaStyle, kParaNumbering,
  kParaCnfStyle, kParaSectPr, kParaProps, kParaBorders, kParaPageBreakBefore, kParaShading, kParaKeepNext,
  kParaKeepLines, kParaTop, kParaLeft, kParaBottom, kParaRight, kParaDivId, kParaElementCount
};
// In the order of the ParaElement codes, with the empty name for kParaOther. A swapped pair fails
// the compile-time check after ParaElementOf.
constexpr const char* kParaElementNames[] = {
    "",
    "w:contextualSpacing", "w:bidi", "w:widowControl",
    "w:wordWrap", "w:framePr", "w:rPr", "w:tabs",
    "w:ind", "w:jc", "w:spacing", "w:textAlignment",
    "w:pStyle", "w:numPr", "w:cnfStyle", "w:sectPr",
    "w:pPr", "w:pBdr", "w:pageBreakBefore", "w:shd",
    "w:keepNext", "w:keepLines", "w:top", "w:left",
    "w:bottom", "w:right", "w:divId"};
static_assert(std::size(kParaElementNames) == kParaElementCount, "a name for every element");
static_assert(std::size(kParaOnOffFields) == kParaWordWrap - kParaContextualSpacing + 1, "on/off fields in order");

// The letter after "w:" picks the one to three names worth a compare, each
// against a literal.
constexpr ParaElement ParaElementOf(const char* name) {
  if (name[0] != 'w' || name[1] != ':') return kParaOther;
  const char* rest = name + 2;
  switch (rest[0]) {
    case 'b':
      if (DocxRead_NameIs(rest, "bidi")) return kParaBidi;
      return DocxRead_NameIs(rest, "bottom") ? kParaBottom : kParaOther;
    case 'c':
      if (DocxRead_NameIs(rest, "contextualSpacing")) return kParaContextualSpacing;
      return DocxRead_NameIs(rest, "cnfStyle") ? kParaCnfStyle : kParaOther;
    case 'd': return DocxRead_NameIs(rest, "divId") ? kParaDivId : kParaOther;
    case 'f': return DocxRead_NameIs(rest, "framePr") ? kParaFrame : kParaOther;
    case 'i': return DocxRead_NameIs(rest, "ind") ? kParaIndent : kParaOther;
    case 'j': return DocxRead_NameIs(rest, "jc") ? kParaJustification : kParaOther;
    case 'k':
      if (DocxRead_NameIs(rest, "keepNext")) return kParaKeepNext;
      return DocxRead_NameIs(rest, "keepLines") ? kParaKeepLines : kParaOther;
    case 'l': return DocxRead_NameIs(rest, "left") ? kParaLeft : kParaOther;
    case 'n': return DocxRead_NameIs(rest, "numPr") ? kParaNumbering : kParaOther;
    case 'p':
      if (DocxRead_NameIs(rest, "pPr")) return kParaProps;
      if (DocxRead_NameIs(rest, "pStyle")) return kParaStyle;
      if (DocxRead_NameIs(rest, "pBdr")) return kParaBorders;
      return DocxRead_NameIs(rest, "pageBreakBefore") ? kParaPageBreakBefore : kParaOther;
    case 'r':
      if (DocxRead_NameIs(rest, "rPr")) return kParaRunProps;
      return DocxRead_NameIs(rest, "right") ? kParaRight : kParaOther;
    case 's':
      if (DocxRead_NameIs(rest, "spacing")) return kParaSpacing;
      if (DocxRead_NameIs(rest, "shd")) return kParaShading;
      return DocxRead_NameIs(rest, "sectPr") ? kParaSectPr : kParaOther;
    case 't':
      if (DocxRead_NameIs(rest, "tabs")) return kParaTabs;
      if (DocxRead_NameIs(rest, "top")) return kParaTop;
      return DocxRead_NameIs(rest, "textAlignment") ? kParaTextAlignment : kParaOther;
    case 'w':
      if (DocxRead_NameIs(rest, "widowControl")) return kParaWidowControl;
      return DocxRead_NameIs(rest, "wordWrap") ? kParaWordWrap : kParaOther;
    default: return kParaOther;
  }
}

// Every element's own name reaches it, and the empty name none, checked when
// compiled.
constexpr bool EveryParaNameReachesItsElement() {
  for (int32_t element = kParaOther + 1; element < kParaElementCount; ++element)
    if (ParaElementOf(kParaElementNames[element]) != element) return false;
  return ParaElementOf(kParaElementNames[kParaOther]) == kParaOther;
}
static_assert(EveryParaNameReachesItsElement(), "the dispatch matches the names");

// One child of a w:pPr list.
int ReadParaElement(DocxDocument* document, const pugi::xml_node& element, DocxParaProps* para, DocxRunProps* run,
                    int32_t styleMode, int32_t inherited) {
  DocxReaderState& reader = document->reader;
  const ParaElement kind = ParaElementOf(element.name());
  const DocxNode node = DocxXml_Record(element);
  int status = VK_SUCCESS;
  switch (kind) {
    case kParaContextualSpacing:
    case kParaBidi:
    case kParaWidowControl:
    case kParaWordWrap:
      // The codes of the on/off elements are consecutive, so the difference is the index in the
      // table.
      SetField(para, kParaOnOffFields[kind - kParaContextualSpacing].offset, OnOf(element, 1));
      break;
    case kParaFrame:
      DocxParser_ParseFramePr(node, &para->frame, static_cast<int32_t>(Resolution(document)), document);
      break;
    case kParaRunProps:
      if (DocxRunProps* current = document->currentRun) {
        // Raised just for this list: it makes a w:del count as a deleted mark and keeps a
        // character style out of the toggles. It is lowered before the status is looked at, so a
        // cancel does not leave it up.
        current->paragraphMark = 1;
        status = DocxParser_ParseRunProps(document, DocxXml_Record(element.first_child()), current, styleMode,
                                          nullptr);
        current->paragraphMark = 0;
      }
      break;
    case kParaTabs: DocxParser_ParseTabs(document, DocxXml_Record(element.first_child()), para); break;
    case kParaIndent: DocxParser_ParseIndent(document, node, para); break;
    case kParaJustification: para->justification = JustificationOf(DocxXml_Val(element)); break;
    case kParaSpacing: DocxParser_ParseSpacing(document, node, para); break;
    case kParaTextAlignment:
      if (const pugi::xml_attribute value = DocxXml_Val(element))
        para->textAlignment = DocxParser_ParseTextAlignment(value);
      break;
    case kParaStyle: status = ReadParagraphStyle(document, element, para, run); break;
    case kParaNumbering: status = ReadNumbering(document, element, para, styleMode, inherited); break;
    case kParaCnfStyle: DocxParser_ParseCnfStyle(document, node, &para->cnfStyle); break;
    // Only the fact is noted here; the section's properties are not read with the paragraph's.
    case kParaSectPr: document->sectionBreak = 1; break;
    case kParaProps:
      status = DocxParser_ParseParaProps(document, DocxXml_Record(element.first_child()), para, nullptr, styleMode,
                                         0);
      break;
    case kParaBorders:
      // Tells a paragraph with a w:pBdr from one without, even when the group names no sides. The
      // sides are then filled as an array that starts at borderTop.
      para->hasBorders = 1;
      DocxParser_ParseBorders(document, node, &para->borderTop);
      break;
    case kParaPageBreakBefore:
      // A failed page opening is passed up, not taken for success.
      if (!inherited) status = DocxParser_ParsePageBreakBefore(document, node);
      break;
    case kParaShading: DocxParser_ParseParaShading(document, node, para); break;
    case kParaKeepNext: ReadKeepNext(document, element); break;
    case kParaKeepLines:
      // keepLinesSet tells the end of the list that the value was given. An off value raises
      // neither, and a keepLines left over is dropped there.
      if (OnOf(element, 1)) reader.keepLines = reader.keepLinesSet = 1;
      break;
    case kParaTop: DocxParser_ParseBorderSide(node, &para->borderTop); break;
    case kParaLeft: DocxParser_ParseBorderSide(node, &para->borderLeft); break;
    case kParaBottom: DocxParser_ParseBorderSide(node, &para->borderBottom); break;
    case kParaRight: DocxParser_ParseBorderSide(node, &para->borderRight); break;
    case kParaDivId: para->divId = DocxRead_Int(DocxXml_Val(element).value()); break;
    // Named instead of a default label, so a compiler that warns about unhandled enum values
    // points out a new element without a case.
    case kParaOther:
    case kParaElementCount: break;
  }
  return status;
}

}  // namespace docx_read_detail

// Reads first and its following siblings in order, then settles what needs the whole list:
// numbering that came from a style, the indents of a list level, and keepLines. run is passed on
// to the paragraph style and may be null, while the w:rPr of the mark goes to the document's
// current run.
int DocxParser_ParseParaProps(DocxDocument* document, DocxNode first, DocxParaProps* para, DocxRunProps* run,
                              int32_t styleMode, int32_t inherited) {
  using namespace docx_read_detail;
  if (!document || !para) return VK_ERR_INVALID_PARAMETER;
  NestingGuard guard(document);
  if (!guard.entered) return DocxCallStatusCallback(document->status);
  DocxReaderState& reader = document->reader;
  // As for w:rPr lists, a text node is told apart by its empty name alone.
  for (pugi::xml_node element = DocxXml_NodeOf(first); DocxXml_Has(element); element = element.next_sibling()) {
    const int status = ReadParaElement(document, element, para, run, styleMode, inherited);
    // Running out of memory can come from a page break that failed to open its page, so it ends
    // the list as a cancel does. Other failures leave one element without effect.
    if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
  }
  if (!styleMode && !inherited) {
    // A number still in the record came from a style, because the paragraph's own w:numPr sets
    // both fields back to -1 once its label is made. The label is computed at the end, when it is
    // known that no w:numPr of its own follows.
    if (!para->numberingBusy && (para->listLevel != -1 || para->numId != -1)) {
      // Lets the label code see that the numbers come from the style and not from a w:numPr, which
      // is also why no element is passed.
      reader.numberingFromStyle = 1;
      para->numberingBusy = 1;
      const int made = ComputeLabel(document, para, nullptr);
      para->numberingBusy = 0;
      reader.numberingFromStyle = 0;
      if (made == kCancelled) return kCancelled;
      UpdateChainRow(document);
      para->listLevel = para->numId = -1;
    }
    // Now the paragraph's own w:ind has been read, and what it did not give is taken from the list
    // level. In numberingLevelMode the list just read is the level's, so its indents go on
    // waiting.
    if (!reader.numberingLevelMode && para->pendingIndents && reader.listLabelPending) MovePendingIndents(para);
  }
  // A keepLines from before survives only if keepLinesSet is still up here. The mark is then
  // lowered for the next list, except while numberingBusy, when this list was read in the middle
  // of another.
  if (reader.keepLines && !reader.keepLinesSet) reader.keepLines = 0;
  if (!para->numberingBusy) reader.keepLinesSet = 0;
  return DocxCallStatusCallback(document->status);
}

// ---- Property lists read once -----------------------------------------------------

namespace docx_read_detail {

// What an op does when applied. kOpFallback is 0 and sends its element back to the XML reader; the
// others carry their values with them.
enum PropOpKind : int32_t { kOpFallback, kOpInt, kOpColour, kOpSpacing, kOpIndent, kOpTabs, kOpFonts, kOpKeepNext,
                            kOpKeepLines };

// One effect of a property list. The fields are shared between the kinds, so value, count and
// first mean something only together with kind.
struct PropOp {
  int32_t kind;
  int32_t offset;  // of the int32 field, for kOpInt
  int32_t value;
  int32_t count;   // kOpTabs: stops from `first`; kOpColour: the auto flag
  // An index into the record's stops, or into its faces for kOpFonts. An index and not a pointer,
  // so it still holds when the arrays are copied to another block.
  int32_t first;
  DocxNode element;  // kOpFallback: read as the XML reader would
  // kind tells which member is valid. CompileRecord copies ops with memcpy, so the three structs
  // must stay plain data without owned memory.
  union {
    SpacingValues spacing;
    IndentValues indent;
    RunFontValues fonts;
  };
};

}  // namespace docx_read_detail

// One block: the header, the ops, then the tab stops.
struct DocxPropRecord {
  // Where the list starts in the XML. Kept for reading it again at another resolution, so the XML
  // must outlive the record.
  DocxNode first;
  double resolution;  // lengths were read at this resolution
  int32_t opCount;
  int32_t stopCount;
  // These arrays lie behind the header in the same block, or in local arrays while CompileRecord
  // builds a list of the usual size.
  docx_read_detail::PropOp* ops;
  DocxTabStop* stops;
  int32_t stopCapacity;
  int32_t full;  // a stop or face found no room: the record is incomplete
  docx_read_detail::PaddedFace* faces;  // of the w:rFonts ops, padded as the fields hold them
  int32_t faceCount;
  int32_t faceCapacity;
};

namespace docx_read_detail {

// Filled in place by the compilers; false when the op is not needed.
bool IntOp(PropOp* op, int32_t offset, int32_t value) {
  op->kind = kOpInt;
  op->offset = offset;
  op->value = value;
  // The fixed true lets a compiler join a test for the attribute and this call with &&, and return
  // the result as whether the op is kept.
  return true;
}

// The elements whose effect depends only on their own attributes (and on
// what is looked up when applied) become ops; the rest are read from the
// XML when applied.
// Each face of the w:rFonts, padded into the record; false when no room.
bool PadFaces(const RunFontValues& fonts, DocxPropRecord* record) {
  // The same order in which ApplyPaddedFonts takes them out. Absent faces get no entry, so the
  // number used is that of the non-null ones.
  for (const char* face : {fonts.ascii, fonts.eastAsia, fonts.hAnsi, fonts.cs}) {
    if (!face) continue;
    if (record->faceCount >= record->faceCapacity) {
      record->full = 1;
      return false;
    }
    CopyName(record->faces[record->faceCount++].text, face);
  }
  return true;
}

// Has to have the same effect as ReadRunElement for the same element, or a style would look
// different depending on which way it was read. Which toggles were set is not recorded: records
// are applied in style mode, which does not resolve them.
bool CompileRunElement(const pugi::xml_node& element, PropOp* op, DocxPropRecord* record) {
  const int32_t kind = RunElementOf(element.name());
  // What the reader ignores (text nodes among them) needs no op.
  if (kind == kRunOther) return false;
  const pugi::xml_attribute value = kind <= kRunFitText ? DocxXml_Val(element) : kNoAttribute;
  if (kind < kRunNumberFirst) return IntOp(op, kRunOnOffFields[kind].offset, OnOfValue(value));
  // On/off elements have returned already, so a field found here is one of the number fields;
  // without w:val they need no op.
  if (const NamedField* field = RunFieldOf(kind))
    return DocxXml_Has(value) && IntOp(op, field->offset, DocxRead_Int(value.value()));
  if (kind == kRunFonts) {
    op->kind = kOpFonts;
    // The face pointers stay in the op to tell which faces are present; the padded copies are what
    // gets written.
    op->fonts = DecodeRunFonts(element);
    op->first = record->faceCount;
    return PadFaces(op->fonts, record);
  }
  if (kind == kRunColour) {
    if (!DocxXml_Has(value)) return false;
    op->kind = kOpColour;
    const bool automatic = IsAutoInAnyCase(value.value());
    // The colour is stored in a signed field and cast back when applied, which returns the same 32
    // bits.
    op->value = static_cast<int32_t>(automatic ? 0xFF000000u : DocxConv_ParseHexColor(value.value(), 0xFF000000u));
    op->count = automatic;
    return true;
  }
  if (kind == kRunUnderline)
    return DocxXml_Has(value) &&
           IntOp(op, static_cast<int32_t>(offsetof(DocxRunProps, underline)), DocxParser_ParseUnderline(value));
  if (kind == kRunHighlight)
    return DocxXml_Has(value) &&
           IntOp(op, static_cast<int32_t>(offsetof(DocxRunProps, highlight)), DocxParser_ParseHighlight(value));
  if (kind == kRunVertAlign)
    return DocxXml_Has(value) &&
           IntOp(op, static_cast<int32_t>(offsetof(DocxRunProps, vertAlign)), DocxParser_ParseVertAlign(value));
  if (kind == kRunEmphasis) {
    const pugi::xml_attribute mark = DocxXml_Val(element);
    return DocxXml_Has(mark) && IntOp(op, static_cast<int32_t>(offsetof(DocxRunProps, emphasis)), ParseEmphasis(mark.value()));
  }
  // What depends on more than its own attributes, such as w:rStyle or a nested w:rPr, and the
  // rarer elements are kept as a reference to the XML.
  op->kind = kOpFallback;
  op->element = DocxXml_Record(element);
  return true;
}

// The counterpart of ReadParaElement and bound to agree with it. Styles, numbering, frames,
// borders, shading and others go to the fallback, since they need the document at the moment of
// applying or are not worth an op.
bool CompileParaElement(DocxDocument* document, const pugi::xml_node& element, PropOp* op, DocxPropRecord* record) {
  const ParaElement kind = ParaElementOf(element.name());
  if (kind == kParaOther) return false;
  if (kind >= kParaContextualSpacing && kind <= kParaWordWrap)
    return IntOp(op, kParaOnOffFields[kind - kParaContextualSpacing].offset, OnOf(element, 1));
  if (kind == kParaJustification)
    return IntOp(op, static_cast<int32_t>(offsetof(DocxParaProps, justification)),
                 JustificationOf(DocxXml_Val(element)));
  if (kind == kParaKeepNext) {
    op->kind = kOpKeepNext;
    op->value = OnOf(element, 1);
    return true;
  }
  if (kind == kParaKeepLines) {
    op->kind = kOpKeepLines;
    // An off w:keepLines changes nothing in the reader, so it gets no op here.
    return OnOf(element, 1) != 0;
  }
  if (kind == kParaSpacing) {
    op->kind = kOpSpacing;
    // The decoded lengths are already scaled or rounded at the document's resolution, which is why
    // a record remembers it.
    op->spacing = DecodeSpacing(document, element);
    return true;
  }
  if (kind == kParaIndent) {
    op->kind = kOpIndent;
    op->indent = DecodeIndent(document, element);
    return true;
  }
  if (kind == kParaTabs) {
    op->kind = kOpTabs;
    // The stops of this w:tabs lie in a row from here. They are kept in document order and merged
    // when applied, because a clear has to act on the stops the paragraph has by then.
    op->first = record->stopCount;
    for (pugi::xml_node tab = element.first_child(); DocxXml_Has(tab); tab = tab.next_sibling()) {
      if (!DocxRead_NameIs(tab.name(), "w:tab")) continue;
      if (record->stopCount >= record->stopCapacity) {
        record->full = 1;
        break;
      }
      DocxTabStop& stop = record->stops[record->stopCount++];
      std::memset(&stop, 0, sizeof stop);
      // The list-level mode of the moment of applying counts: fromListLevel stays 0.
      ReadTabAttributes(tab, Resolution(document), &stop);
      ++op->count;
    }
    return true;
  }
  op->kind = kOpFallback;
  op->element = DocxXml_Record(element);
  return true;
}

// Compiles into the record's arrays; false when they had no room.
bool CompileInto(DocxDocument* document, DocxNode first, bool paragraph, DocxPropRecord* record, int32_t opCapacity) {
  // Also stops when all op places are taken and another element follows, even one that would need
  // no op; the caller then measures the list instead.
  for (pugi::xml_node element = DocxXml_NodeOf(first); DocxXml_Has(element); element = element.next_sibling()) {
    if (record->opCount >= opCapacity) return false;
    // Built in the next free place, which is used again for the next element when no op is needed.
    // The clear matters for that reuse: fields such as count are added to and must start at 0.
    PropOp* op = record->ops + record->opCount;
    std::memset(op, 0, sizeof *op);
    const bool kept = paragraph ? CompileParaElement(document, element, op, record) : CompileRunElement(element, op, record);
    // Looked at before the op is counted, so an op whose stops or faces are incomplete does not
    // get into the list.
    if (record->full) return false;
    record->opCount += kept;
  }
  return true;
}

// The header with its arrays after it, in one block.
DocxPropRecord* NewRecord(DocxNode first, double resolution, size_t ops, size_t stops, size_t faces) {
  // Header, ops and stops have sizes that fit the alignment of what follows them, and the faces
  // are bytes, so the arrays can lie end to end without gaps. A new array with a stricter
  // alignment would need its place chosen with care.
  const size_t bytes =
      sizeof(DocxPropRecord) + ops * sizeof(PropOp) + stops * sizeof(DocxTabStop) + faces * sizeof(PaddedFace);
  auto* block = static_cast<unsigned char*>(V_LocalAlloc(1, bytes, VK_SRC));
  if (!block) return nullptr;
  auto* record = reinterpret_cast<DocxPropRecord*>(block);
  record->first = first;
  record->resolution = resolution;
  // The counts start at 0 and not at the sizes asked for, because CompileInto raises them as it
  // fills the arrays.
  record->opCount = record->stopCount = 0;
  record->ops = reinterpret_cast<PropOp*>(block + sizeof(DocxPropRecord));
  record->stops = reinterpret_cast<DocxTabStop*>(block + sizeof(DocxPropRecord) + ops * sizeof(PropOp));
  record->stopCapacity = static_cast<int32_t>(stops);
  record->full = 0;
  record->faces = reinterpret_cast<PaddedFace*>(block + sizeof(DocxPropRecord) + ops * sizeof(PropOp) +
                                                stops * sizeof(DocxTabStop));
  record->faceCount = 0;
  record->faceCapacity = static_cast<int32_t>(faces);
  return record;
}

// Returns one block the caller releases with DocxRead_FreeRecord, or null without memory. A list
// that outgrows any of the three local arrays is compiled a second time, straight into a block
// measured for it.
DocxPropRecord* CompileRecord(DocxDocument* document, DocxNode first, bool paragraph) {
  // A list of the usual size is compiled in one pass into local arrays, then
  // copied into a block of its exact size.
  constexpr int32_t kLocalOps = 32, kLocalStops = 64, kLocalFaces = 8;
  PropOp localOps[kLocalOps];
  DocxTabStop localStops[kLocalStops];
  PaddedFace localFaces[kLocalFaces];
  // Filled by position, in the order the fields are declared in DocxPropRecord; a field added
  // there needs its value here.
  DocxPropRecord local{first, Resolution(document), 0, 0, localOps, localStops, kLocalStops, 0,
                       localFaces, 0, kLocalFaces};
  if (CompileInto(document, first, paragraph, &local, kLocalOps)) {
    DocxPropRecord* record = NewRecord(first, local.resolution, local.opCount, local.stopCount, local.faceCount);
    if (!record) return nullptr;
    // Plain copies suffice since ops refer to stops and faces by index. NewRecord left the counts
    // at 0, so they are set after the arrays.
    std::memcpy(record->ops, localOps, static_cast<size_t>(local.opCount) * sizeof(PropOp));
    std::memcpy(record->stops, localStops, static_cast<size_t>(local.stopCount) * sizeof(DocxTabStop));
    std::memcpy(record->faces, localFaces, static_cast<size_t>(local.faceCount) * sizeof(PaddedFace));
    record->opCount = local.opCount;
    record->stopCount = local.stopCount;
    record->faceCount = local.faceCount;
    return record;
  }
  // Longer lists: sizes first, then the compile into the block.
  size_t elements = 0, stops = 0, faces = 0;
  for (pugi::xml_node element = DocxXml_NodeOf(first); DocxXml_Has(element); element = element.next_sibling()) {
    // Upper bounds: an element gives at most one op and a w:rFonts at most four faces, while the
    // tabs are counted exactly. The compile below walks the same elements and so cannot run out of
    // room.
    ++elements;
    if (paragraph && std::strcmp(element.name(), "w:tabs") == 0)
      for (pugi::xml_node tab = element.first_child(); DocxXml_Has(tab); tab = tab.next_sibling())
        stops += DocxRead_NameIs(tab.name(), "w:tab");
    if (!paragraph && RunElementOf(element.name()) == kRunFonts) faces += 4;
  }
  DocxPropRecord* record = NewRecord(first, Resolution(document), elements, stops, faces);
  if (!record) return nullptr;
  CompileInto(document, first, paragraph, record, static_cast<int32_t>(elements));
  return record;
}

}  // namespace docx_read_detail

// Null means no document or no memory, not an empty list: a list without elements gives a record
// without ops.
DocxPropRecord* DocxRead_CompileRunProps(DocxDocument* document, DocxNode first) {
  return document ? docx_read_detail::CompileRecord(document, first, false) : nullptr;
}

DocxPropRecord* DocxRead_CompileParaProps(DocxDocument* document, DocxNode first) {
  return document ? docx_read_detail::CompileRecord(document, first, true) : nullptr;
}

// Ops, stops and faces are part of the same block, so one release frees them all.
void DocxRead_FreeRecord(DocxPropRecord* record) {
  if (record) V_LocalFree(record, VK_SRC);
}

// Replays a compiled list onto a run with the effect of DocxParser_ParseRunProps in style mode,
// including the nesting guard and the closing status callback. The record is not changed and can
// be applied to any number of runs.
int DocxRead_ApplyRunRecord(DocxDocument* document, const DocxPropRecord* record, DocxRunProps* run) {
  using namespace docx_read_detail;
  if (!document || !record || !run) return VK_ERR_INVALID_PARAMETER;
  // The record's lengths are pixels of another resolution, so the list is read again from the XML.
  if (record->resolution != Resolution(document)) return DocxParser_ParseRunProps(document, record->first, run, 1, nullptr);
  NestingGuard guard(document);
  if (!guard.entered) return DocxCallStatusCallback(document->status);
  // ReadRunElement needs somewhere to note the toggles it meets; nothing reads the notes here, as
  // style mode does not resolve them.
  bool seen[4] = {false, false, false, false};
  for (int32_t i = 0; i < record->opCount; ++i) {
    const PropOp& op = record->ops[i];
    switch (op.kind) {
      case kOpInt: SetField(run, op.offset, op.value); break;
      case kOpColour:
        run->colour = static_cast<uint32_t>(op.value);
        // For a colour op, count carries the automatic flag.
        run->colourAuto = op.count;
        break;
      case kOpFonts: ApplyPaddedFonts(document, op.fonts, record->faces + op.first, run); break;
      // Fallback ops; they are also the only ones here that can report a cancel.
      default:
        if (ReadRunElement(document, DocxXml_NodeOf(op.element), run, 1, nullptr, seen) == kCancelled)
          return kCancelled;
    }
  }
  return DocxCallStatusCallback(document->status);
}

// Replays a compiled list onto a paragraph as DocxParser_ParseParaProps does in style mode, with
// no run of its own. inherited is passed on because it decides, among other things, whether a
// w:pageBreakBefore takes effect.
int DocxRead_ApplyParaRecord(DocxDocument* document, const DocxPropRecord* record, DocxParaProps* para,
                             int32_t inherited) {
  using namespace docx_read_detail;
  if (!document || !record || !para) return VK_ERR_INVALID_PARAMETER;
  if (record->resolution != Resolution(document))
    return DocxParser_ParseParaProps(document, record->first, para, nullptr, 1, inherited);
  NestingGuard guard(document);
  if (!guard.entered) return DocxCallStatusCallback(document->status);
  DocxReaderState& reader = document->reader;
  for (int32_t i = 0; i < record->opCount; ++i) {
    const PropOp& op = record->ops[i];
    int status = VK_SUCCESS;
    switch (op.kind) {
      // Covers the on/off fields and the justification.
      case kOpInt: SetField(para, op.offset, op.value); break;
      case kOpSpacing: ApplySpacing(document, op.spacing, para); break;
      case kOpIndent: ApplyIndent(document, op.indent, para); break;
      case kOpKeepNext: ApplyKeepNext(document, op.value); break;
      case kOpKeepLines: reader.keepLines = reader.keepLinesSet = 1; break;
      case kOpTabs:
        for (int32_t t = 0; t < op.count; ++t) {
          // A copy, so the mark for a list level does not get into the record: the same record may
          // be applied in one mode now and in the other later.
          DocxTabStop stop = record->stops[op.first + t];
          if (reader.numberingLevelMode) stop.fromListLevel = 1;
          // Leaves the loop over the stops when the list is full, as DocxParser_ParseTabs does;
          // the ops after this one are still applied.
          if (!MergeTabStop(para, stop)) break;
        }
        break;
      default: status = ReadParaElement(document, DocxXml_NodeOf(op.element), para, nullptr, 1, inherited);
    }
    // The XML reader stops at the same two statuses, so a caller sees no difference between the
    // two ways.
    if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
  }
  // Closes the list as DocxParser_ParseParaProps does, and the two must stay alike. The steps for
  // labels and pending indents are absent because that function leaves them out in style mode too.
  if (reader.keepLines && !reader.keepLinesSet) reader.keepLines = 0;
  if (!para->numberingBusy) reader.keepLinesSet = 0;
  return DocxCallStatusCallback(document->status);
}

