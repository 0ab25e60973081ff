/*
 * Reads the property elements of Office math markup (OMML) from pugixml nodes into the plain
 * structures the math code works with. Small helpers turn one element's value attribute into a
 * flag, number, code or short string; the Omml_Read functions choose the helper for each element
 * name. What the markup leaves out stays as the caller had it, so a target has to hold its
 * defaults before it is read into. The document keeps one lazily made set of math defaults, and
 * DocxMath_MakeTemplate copies it and lays the current run's formatting over the copy.
 */
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>

#include "DocxConv.h"
#include "DocxMath.h"
#include "DocxProps.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_math_props_detail {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Leading blanks, an optional sign, digits up to the first other character.
int64_t ParseInteger(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  bool negative = false;
  // One sign at most is taken, so "-12.5" gives -12 and "+-5" gives 0, because the second sign
  // ends the digits before they begin.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // The bound leaves room for one more digit of up to 9, so the next step cannot overflow. A
    // longer number stops here and keeps the digits read so far.
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn it
// negative.
int32_t Clamp32(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// An absent attribute comes back as pugixml's null attribute, which tests false and whose value()
// is an empty string, never a null pointer. Callers can therefore test it or compare its text
// directly.
pugi::xml_attribute ValueOf(const pugi::xml_node& element, const char* attribute = "m:val") {
  return element.attribute(attribute);
}

// The element's mere presence switches the flag on: without the attribute the field becomes 1.
// With the attribute the text decides, and an empty text gives 0. Unlike the other helpers, this
// one writes the field in either case.
void OnOff(const pugi::xml_node& element, int32_t* field, const char* attribute = "m:val") {
  const pugi::xml_attribute value = ValueOf(element, attribute);
  *field = value ? DocxParser_ParseOnOff(value.value()) : 1;
}

// Without the attribute the field keeps its earlier value. With it the field is written even if
// the text has no digits, which stores 0.
void Integer(const pugi::xml_node& element, int32_t* field) {
  if (const pugi::xml_attribute value = ValueOf(element)) *field = Clamp32(ParseInteger(value.value()));
}

void Integer64(const pugi::xml_node& element, int64_t* field) {
  if (const pugi::xml_attribute value = ValueOf(element)) *field = ParseInteger(value.value());
}

// The first listed text that equals the value stores its code.
void Choice(const pugi::xml_node& element, int32_t* field, const char* const* texts, const int32_t* codes, int count) {
  // Both a missing attribute and a text outside the list leave the field as it was, so the default
  // survives unknown values. The comparison is case-sensitive, and texts and codes must run in
  // parallel for at least count entries.
  const pugi::xml_attribute value = ValueOf(element);
  if (!value) return;
  for (int i = 0; i < count; ++i)
    if (Is(value.value(), texts[i])) {
      *field = codes[i];
      return;
    }
}

// At most four bytes of the value; an empty value leaves no character.
void Character(const pugi::xml_node& element, char* field, size_t size) {
  const pugi::xml_attribute value = ValueOf(element);
  if (!value) return;
  // Four bytes hold the longest single UTF-8 character. Smaller fields keep one byte for the
  // terminator: size 3 keeps 2 bytes, size 5 keeps 4. The size must be at least 1.
  const size_t keep = size > 5 ? 4 : size - 1;
  size_t length = std::strlen(value.value());
  if (length > keep) length = keep;
  std::memcpy(field, value.value(), length);
  field[length] = 0;
}

void Text(const pugi::xml_node& element, char* field, size_t size) {
  if (const pugi::xml_attribute value = ValueOf(element)) DocxConv_CopyBounded(field, size, value.value());
}

// Each text pairs with the code at the same index, so "bot" stores 1 and "top" stores 0. Bars and
// group characters share this pair of tables.
const char* const kPosTexts[] = {"bot", "top"};
const int32_t kPosCodes[] = {1, 0};
// "bottom" and "bot" store different codes, 2 and 3, so code that reads baseJc meets both.
const char* const kBaseJcTexts[] = {"top", "center", "bottom", "bot"};
const int32_t kBaseJcCodes[] = {0, 1, 2, 3};
// Used for the document-wide integral and n-ary limits and for a single operator's m:limLoc, so
// the codes of both compare directly.
const char* const kLimTexts[] = {"undOvr", "subSup"};
const int32_t kLimCodes[] = {0, 1};

// Structure properties take m:ctrlPr wherever it stands.
bool CtrlPr(const pugi::xml_node& child, OmmlRunBase* base) {
  // True means the child was a control-properties element and is dealt with, even if nothing in it
  // was stored; the calling loops then go on to the next child.
  if (!Is(child.name(), "m:ctrlPr")) return false;
  Omml_ReadCtrlPr(child.internal_object(), base);
  return true;
}

}  // namespace docx_math_props_detail


// Matches whole texts, case-sensitively: "on", "one", "true" and "1" give 1, while any other text,
// such as "off", "0" or "True", gives 0. Null gives 0 as well, whereas OnOff turns a missing
// attribute into 1 before it would get here.
int DocxParser_ParseOnOff(const char* value) {
  using namespace docx_math_props_detail;
  if (!value) return 0;
  return Is(value, "on") || Is(value, "one") || Is(value, "true") || Is(value, "1") ? 1 : 0;
}

// Looks each setting up by name, so their order in the markup does not matter and only the first
// element of a name counts. A null node or target is no error: the call succeeds and changes
// nothing.
int Omml_ReadMathPr(DocxNode mathPr, OmmlParser* target) {
  using namespace docx_math_props_detail;
  if (!mathPr || !target) return VK_SUCCESS;
  const pugi::xml_node node(mathPr);
  static const char* const kBrkBin[] = {"before", "after", "repeat"};
  static const char* const kBrkBinSub[] = {"--", "-+", "+-"};
  static const int32_t kThree[] = {0, 1, 2};
  static const char* const kDefJc[] = {"left", "right", "center", "centerGroup"};
  static const int32_t kFour[] = {0, 1, 2, 3};
  if (pugi::xml_node c = node.child("m:brkBin")) Choice(c, &target->brkBin, kBrkBin, kThree, 3);
  if (pugi::xml_node c = node.child("m:brkBinSub")) Choice(c, &target->brkBinSub, kBrkBinSub, kThree, 3);
  // These codes must agree with those in Omml_ReadParaJustification, which writes the same field.
  if (pugi::xml_node c = node.child("m:defJc")) Choice(c, &target->defJc, kDefJc, kFour, 4);
  if (pugi::xml_node c = node.child("m:dispDef")) OnOff(c, &target->dispDef);
  if (pugi::xml_node c = node.child("m:lMargin")) Integer(c, &target->lMargin);
  if (pugi::xml_node c = node.child("m:rMargin")) Integer(c, &target->rMargin);
  if (pugi::xml_node c = node.child("m:interSp")) Integer(c, &target->interSp);
  if (pugi::xml_node c = node.child("m:intraSp")) Integer(c, &target->intraSp);
  if (pugi::xml_node c = node.child("m:intLim")) Choice(c, &target->intLim, kLimTexts, kLimCodes, 2);
  if (pugi::xml_node c = node.child("m:naryLim")) Choice(c, &target->naryLim, kLimTexts, kLimCodes, 2);
  if (pugi::xml_node c = node.child("m:mathFont")) Text(c, target->mathFont, sizeof target->mathFont);
  if (pugi::xml_node c = node.child("m:postSp")) Integer(c, &target->postSp);
  if (pugi::xml_node c = node.child("m:preSp")) Integer(c, &target->preSp);
  if (pugi::xml_node c = node.child("m:wrapIndent")) Integer(c, &target->wrapIndent);
  if (pugi::xml_node c = node.child("m:wrapRight")) OnOff(c, &target->wrapRight);
  if (pugi::xml_node c = node.child("m:smallFrac")) OnOff(c, &target->smallFrac);
  return VK_SUCCESS;
}

// Reads the math side of a run's properties, the m: elements; the w: formatting goes through
// Omml_ReadMathWRunPr into a different structure.
int Omml_ReadMathRunPr(DocxNode rPr, OmmlRunProps* target) {
  using namespace docx_math_props_detail;
  if (!rPr || !target) return VK_SUCCESS;
  const pugi::xml_node node(rPr);
  static const char* const kScr[] = {"roman", "script", "fraktur", "double-struck", "sans-serif", "monospace"};
  // The codes follow the order of the texts, so inserting a text in the middle would renumber
  // those after it for whoever reads the field.
  static const int32_t kScrCodes[] = {0, 1, 2, 3, 4, 5};
  static const char* const kSty[] = {"p", "b", "i", "bi"};
  static const int32_t kStyCodes[] = {0, 1, 2, 3};
  if (pugi::xml_node c = node.child("m:aln")) OnOff(c, &target->aln);
  if (pugi::xml_node c = node.child("m:brk")) Integer64(c, &target->brk);
  if (pugi::xml_node c = node.child("m:lit")) OnOff(c, &target->lit);
  if (pugi::xml_node c = node.child("m:nor")) OnOff(c, &target->nor);
  if (pugi::xml_node c = node.child("m:scr")) Choice(c, &target->scr, kScr, kScrCodes, 6);
  if (pugi::xml_node c = node.child("m:sty")) Choice(c, &target->sty, kSty, kStyCodes, 4);
  return VK_SUCCESS;
}

// Reads the word-processing formatting of a math run. These elements carry their value in w:val,
// not m:val, so the name is handed to OnOff explicitly. An explicit "0" or "off" writes 0 and so
// clears a flag the target already had, while an absent element leaves it.
int Omml_ReadMathWRunPr(DocxNode rPr, OmmlRunBase* target) {
  using namespace docx_math_props_detail;
  if (!rPr || !target) return VK_SUCCESS;
  const pugi::xml_node node(rPr);
  const char* const val = "w:val";
  if (pugi::xml_node c = node.child("w:b")) OnOff(c, &target->bold, val);
  if (pugi::xml_node c = node.child("w:i")) OnOff(c, &target->italic, val);
  // The number is stored as written, with no unit conversion; w:sz counts half-points, so 24 means
  // 12 points.
  if (pugi::xml_node c = node.child("w:sz"))
    if (pugi::xml_attribute v = c.attribute(val)) target->size = Clamp32(ParseInteger(v.value()));
  // Each script's font is separate: an attribute that is missing leaves that one name alone while
  // the others are replaced. The bound of 128 must not exceed the size of the three name fields.
  if (pugi::xml_node c = node.child("w:rFonts")) {
    if (pugi::xml_attribute v = c.attribute("w:ascii")) DocxConv_CopyBounded(target->fontAscii, 128, v.value());
    if (pugi::xml_attribute v = c.attribute("w:eastAsia")) DocxConv_CopyBounded(target->fontEastAsia, 128, v.value());
    if (pugi::xml_attribute v = c.attribute("w:hAnsi")) DocxConv_CopyBounded(target->fontHAnsi, 128, v.value());
  }
  if (pugi::xml_node c = node.child("w:color")) {
    if (pugi::xml_attribute v = c.attribute(val)) {
      target->colour = DocxConv_ParseHexColor(v.value(), 0xFF000000u);
    }
  }
  if (pugi::xml_node c = node.child("w:smallCaps")) OnOff(c, &target->smallCaps, val);
  if (pugi::xml_node c = node.child("w:dstrike")) OnOff(c, &target->doubleStrike, val);
  if (pugi::xml_node c = node.child("w:strike")) OnOff(c, &target->strike, val);
  if (pugi::xml_node c = node.child("w:caps")) OnOff(c, &target->caps, val);
  // Parsing stops at the first character that is not a digit, so "150" and "150%" both give 150.
  if (pugi::xml_node c = node.child("w:w"))
    if (pugi::xml_attribute v = c.attribute(val)) target->charScale = ParseInteger(v.value());
  if (pugi::xml_node c = node.child("w:spacing"))
    if (pugi::xml_attribute v = c.attribute(val)) target->charSpacing = Clamp32(ParseInteger(v.value()));
  return VK_SUCCESS;
}

// The formatting sits one level down, in w:rPr. If that child is missing, pugixml yields a null
// node and Omml_ReadMathWRunPr returns without touching the target; it also covers a null target.
int Omml_ReadCtrlPr(DocxNode ctrlPr, OmmlRunBase* target) {
  using namespace docx_math_props_detail;
  if (!ctrlPr) return VK_SUCCESS;
  return Omml_ReadMathWRunPr(pugi::xml_node(ctrlPr).child("w:rPr").internal_object(), target);
}

// Serves structures for which nothing but the control formatting is wanted; other children are
// passed over.
int Omml_ReadCtrlPrOnly(DocxNode properties, OmmlRunBase* target) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) CtrlPr(c, target);
  return VK_SUCCESS;
}

// The structure readers from here on share one pattern: walk the children, let CtrlPr take its
// element, then match the rest by name. A null properties node has no children, so the defaults
// stay. Because the walk is in document order, a repeated element overwrites the earlier one,
// unlike the lookups in Omml_ReadMathPr. The structure pointer itself is not checked and must be
// valid.
int Omml_ReadAccPr(DocxNode properties, OmmlAccent* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    if (Is(c.name(), "m:chr")) Character(c, t->accentChar, kOmmlCharSize);
  }
  return VK_SUCCESS;
}

int Omml_ReadBarPr(DocxNode properties, OmmlBar* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    if (Is(c.name(), "m:pos")) Choice(c, &t->barPos, kPosTexts, kPosCodes, 2);
  }
  return VK_SUCCESS;
}

int Omml_ReadBoxPr(DocxNode properties, OmmlBox* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    // The name is fetched once for the chain of comparisons. Unknown elements match nothing and
    // are ignored.
    const char* n = c.name();
    if (Is(n, "m:opEmu")) OnOff(c, &t->opEmu);
    else if (Is(n, "m:noBreak")) OnOff(c, &t->noBreak);
    else if (Is(n, "m:diff")) OnOff(c, &t->diff);
    else if (Is(n, "m:brk")) Integer64(c, &t->brk);
    else if (Is(n, "m:aln")) OnOff(c, &t->aln);
  }
  return VK_SUCCESS;
}

int Omml_ReadBorderBoxPr(DocxNode properties, OmmlBorderBox* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    if (Is(n, "m:hideTop")) OnOff(c, &t->hideTop);
    else if (Is(n, "m:hideBot")) OnOff(c, &t->hideBot);
    else if (Is(n, "m:hideLeft")) OnOff(c, &t->hideLeft);
    else if (Is(n, "m:hideRight")) OnOff(c, &t->hideRight);
    else if (Is(n, "m:strikeH")) OnOff(c, &t->strikeH);
    else if (Is(n, "m:strikeV")) OnOff(c, &t->strikeV);
    else if (Is(n, "m:strikeBLTR")) OnOff(c, &t->strikeBLTR);
    else if (Is(n, "m:strikeTLBR")) OnOff(c, &t->strikeTLBR);
  }
  return VK_SUCCESS;
}

// An m:begChr, m:sepChr or m:endChr with an empty value stores an empty string, meaning no
// character there, while a missing element keeps the default one. For m:shp only "match" writes
// the shape, as 1; another value leaves it as it was.
int Omml_ReadDPr(DocxNode properties, OmmlDelimiter* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    if (Is(n, "m:begChr")) Character(c, t->begChr, kOmmlCharSize);
    else if (Is(n, "m:sepChr")) Character(c, t->sepChr, kOmmlCharSize);
    else if (Is(n, "m:endChr")) Character(c, t->endChr, kOmmlCharSize);
    else if (Is(n, "m:grow")) OnOff(c, &t->grow);
    else if (Is(n, "m:shp") && Is(ValueOf(c).value(), "match")) t->shape = 1;
  }
  return VK_SUCCESS;
}

int Omml_ReadEqArrPr(DocxNode properties, OmmlEqArray* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    // The spacing rule and the spacing amount are stored separately and not combined here, so
    // their order in the markup has no effect.
    if (Is(n, "m:baseJc")) Choice(c, &t->baseJc, kBaseJcTexts, kBaseJcCodes, 4);
    else if (Is(n, "m:maxDist")) OnOff(c, &t->maxDist);
    else if (Is(n, "m:objDist")) OnOff(c, &t->objDist);
    else if (Is(n, "m:rSpRule")) Integer64(c, &t->rowSpacingRule);
    else if (Is(n, "m:rSp")) Integer(c, &t->rowSpacing);
  }
  return VK_SUCCESS;
}

int Omml_ReadFPr(DocxNode properties, OmmlFraction* t) {
  using namespace docx_math_props_detail;
  static const char* const kTypes[] = {"bar", "skw", "lin", "noBar"};
  // Code 0 is the fraction with a bar and 3 the one without; an unknown type keeps what the target
  // held.
  static const int32_t kCodes[] = {0, 1, 2, 3};
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    if (Is(c.name(), "m:type")) Choice(c, &t->fracType, kTypes, kCodes, 4);
  }
  return VK_SUCCESS;
}

int Omml_ReadGroupChrPr(DocxNode properties, OmmlGroupChar* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    if (Is(n, "m:chr")) {
      Character(c, t->groupChr, kOmmlCharSize);
    } else if (Is(n, "m:pos")) {
      Choice(c, &t->groupPos, kPosTexts, kPosCodes, 2);
    } else if (Is(n, "m:vertJc")) {
      // An m:vertJc without a value means 1, the code of "bot". Choice then finds no attribute and
      // leaves that 1 alone; with a value present, this line does nothing and Choice decides.
      if (!ValueOf(c)) t->vertJc = 1;
      Choice(c, &t->vertJc, kPosTexts, kPosCodes, 2);
    }
  }
  return VK_SUCCESS;
}

int Omml_ReadMPr(DocxNode properties, OmmlMatrix* t) {
  using namespace docx_math_props_detail;
  static const char* const kMcJc[] = {"left", "center", "right"};
  static const int32_t kMcJcCodes[] = {0, 1, 2};
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    if (Is(n, "m:baseJc")) Choice(c, &t->baseJc, kBaseJcTexts, kBaseJcCodes, 4);
    else if (Is(n, "m:plcHide")) OnOff(c, &t->plcHide);
    else if (Is(n, "m:rSpRule")) Integer64(c, &t->rowSpacingRule);
    else if (Is(n, "m:rSp")) Integer(c, &t->rowSpacing);
    else if (Is(n, "m:cSp")) Integer(c, &t->colSpacing);
    else if (Is(n, "m:cGp")) Integer(c, &t->colGap);
    else if (Is(n, "m:cGpRule")) Integer64(c, &t->colGapRule);
    else if (Is(n, "m:mcs")) {
      // One column count and one justification are kept for the whole matrix, taken from the first
      // m:mc. The chained lookups need no checks, since a child of a null pugixml node is again
      // null and both tests below then fail.
      const pugi::xml_node mcPr = c.child("m:mc").child("m:mcPr");
      if (pugi::xml_node count = mcPr.child("m:count")) Integer(count, &t->mcCount);
      if (pugi::xml_node jc = mcPr.child("m:mcJc")) Choice(jc, &t->mcJc, kMcJc, kMcJcCodes, 3);
    }
  }
  return VK_SUCCESS;
}

int Omml_ReadNaryPr(DocxNode properties, OmmlNary* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    // An empty value leaves the operator without a character, while a missing m:chr keeps the one
    // the target had.
    if (Is(n, "m:chr")) Character(c, t->naryChr, kOmmlCharSize);
    else if (Is(n, "m:limLoc")) Choice(c, &t->limLoc, kLimTexts, kLimCodes, 2);
    else if (Is(n, "m:grow")) OnOff(c, &t->grow);
    else if (Is(n, "m:subHide")) OnOff(c, &t->subHide);
    else if (Is(n, "m:supHide")) OnOff(c, &t->supHide);
  }
  return VK_SUCCESS;
}

int Omml_ReadPhantPr(DocxNode properties, OmmlPhantom* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    const char* n = c.name();
    // A bare m:show gives 1 and m:show with "0" gives 0; when the element is absent, the caller's
    // default decides.
    if (Is(n, "m:show")) OnOff(c, &t->show);
    else if (Is(n, "m:zeroWid")) OnOff(c, &t->zeroWid);
    else if (Is(n, "m:zeroAsc")) OnOff(c, &t->zeroAsc);
    else if (Is(n, "m:zeroDesc")) OnOff(c, &t->zeroDesc);
    else if (Is(n, "m:transp")) OnOff(c, &t->transp);
  }
  return VK_SUCCESS;
}

int Omml_ReadRadPr(DocxNode properties, OmmlRadical* t) {
  using namespace docx_math_props_detail;
  for (pugi::xml_node c : pugi::xml_node(properties).children()) {
    if (CtrlPr(c, &t->base)) continue;
    if (Is(c.name(), "m:degHide")) OnOff(c, &t->degHide);
  }
  return VK_SUCCESS;
}

// Overrides the default justification for one math paragraph by writing target->defJc. The write
// goes into the target itself, so passing the document's shared defaults would change later
// templates too.
int Omml_ReadParaJustification(DocxNode oMathParaPr, OmmlParser* target) {
  using namespace docx_math_props_detail;
  if (!oMathParaPr || !target) return VK_SUCCESS;
  static const char* const kJc[] = {"centerGroup", "center", "left", "right"};
  // Listed in another order than in Omml_ReadMathPr but with the same meaning: left 0, right 1,
  // center 2, centerGroup 3.
  static const int32_t kCodes[] = {3, 2, 0, 1};
  if (pugi::xml_node jc = pugi::xml_node(oMathParaPr).child("m:jc")) Choice(jc, &target->defJc, kJc, kCodes, 4);
  return VK_SUCCESS;
}

// Creates the defaults on first use and returns the same block afterwards. The document owns it
// until DocxMath_FreeDefaults, so callers must not free it or keep it beyond that. Null comes back
// for a null document or a failed allocation.
DocxMathDefaults* DocxMath_Defaults(DocxDocument* document) {
  using namespace docx_math_props_detail;
  if (!document) return nullptr;
  if (!document->mathDefaults) {
    auto* defaults = static_cast<DocxMathDefaults*>(V_LocalAllocInit(1, sizeof(DocxMathDefaults), VK_SRC));
    if (!defaults) return nullptr;
    // Initialised before the document points to it, so a block found there already holds usable
    // defaults. After a failed allocation the pointer stays null and the next call tries again.
    OmmlMathProps_Init(&defaults->parser);
    document->mathDefaults = defaults;
  }
  return document->mathDefaults;
}

void DocxMath_FreeDefaults(DocxDocument* document) {
  using namespace docx_math_props_detail;
  if (!document) return;
  V_LocalFree(document->mathDefaults, VK_SRC);
  // Cleared so that a later DocxMath_Defaults builds a new block instead of returning the freed
  // one.
  document->mathDefaults = nullptr;
}

// Fills out with the starting state for a formula: the document's math defaults first, then the
// current run's formatting. The order matters, since the first step assigns the whole structure
// and would wipe the run's values.
void DocxMath_MakeTemplate(DocxDocument* document, OmmlParser* out) {
  using namespace docx_math_props_detail;
  if (!out) return;
  // May allocate the defaults as a side effect. With no document, or when that allocation fails,
  // out is initialised directly, so it never stays unset.
  if (const DocxMathDefaults* defaults = document ? DocxMath_Defaults(document) : nullptr)
    *out = defaults->parser;
  else
    OmmlMathProps_Init(out);
  const DocxRunProps* run = document ? document->currentRun : nullptr;
  // Without a current run the formatting of the defaults stands.
  if (!run) return;
  // The fields are copied one by one because the two structures differ, as scale and spacing have
  // other names in the target. The run's font names are not taken over, so those of the defaults
  // remain.
  out->run.bold = run->bold;
  out->run.italic = run->italic;
  out->run.size = run->size;
  out->run.colour = run->colour;
  out->run.caps = run->caps;
  out->run.smallCaps = run->smallCaps;
  out->run.doubleStrike = run->doubleStrike;
  out->run.strike = run->strike;
  out->run.charScale = run->scale;
  out->run.charSpacing = run->spacing;
}
