#include "DocxValueTables.h"

#include <pugixml.hpp>

#include <cstring>

namespace docx_value_tables_detail {

struct NamedCode {
  const char* name;
  int code;
};

template <size_t N>
int Lookup(const char* text, const NamedCode (&table)[N], int fallback) {
  // First letters told apart before the full compare.
  for (const NamedCode& entry : table)
    if (text[0] == entry.name[0] && std::strcmp(text, entry.name) == 0) return entry.code;
  return fallback;
}

template <size_t N>
int Position(const char* text, const char* const (&names)[N], int fallback) {
  return DocxValueTable_Position(text, names, static_cast<int>(N), fallback);
}

const char* const kJustification[] = {"left",       "start",       "center",     "right",
                                      "end",        "both",        "mediumKashida", "distribute",
                                      "numTab",     "highKashida", "lowKashida", "thaiDistribute"};
const NamedCode kTextAlignment[] = {{"center", 1}, {"baseline", 2}, {"bottom", 3}, {"auto", 4}};
const char* const kLineRule[] = {"auto", "exact", "atLeast"};
const char* const kUnderline[] = {"none",          "single",     "double",          "thick",    "dotted",
                                  "dottedHeavy",   "dash",       "dashedHeavy",     "dashLong", "dashLongHeavy",
                                  "dotDash",       "dashDotHeavy", "dotDotDash",    "dashDotDotHeavy",
                                  "wave",          "wavyHeavy",  "wavyDouble",      "words"};
const char* const kHighlight[] = {"none",     "blue",      "cyan",       "green",       "magenta",  "red",
                                  "yellow",   "white",     "darkBlue",   "darkCyan",    "darkGreen", "darkMagenta",
                                  "darkRed",  "darkYellow", "darkGray",  "lightGray",   "black"};
const char* const kVertAlign[] = {"baseline", "superscript", "subscript"};
const char* const kFontHint[] = {"default", "eastAsia", "cs"};
const char* const kThemeFont[] = {"majorAscii", "majorBidi", "majorEastAsia", "majorHAnsi",
                                  "minorAscii", "minorBidi", "minorEastAsia", "minorHAnsi"};
const char* const kTabFill[] = {"none", "dot", "hyphen", "underscore", "heavy", "middleDot"};
const char* const kTabType[] = {"left", "start", "center", "right", "end", "decimal", "bar", "clear", "number"};
const NamedCode kPtabAlignment[] = {{"center", 1}, {"right", 2}};
const NamedCode kPtabFill[] = {{"dot", 1}, {"hyphen", 2}, {"underscore", 3}, {"middleDot", 4}};
const NamedCode kPtabRelativeTo[] = {{"margin", 0}};
const char* const kBreakType[] = {"page", "column", "textWrapping"};
const char* const kFldCharType[] = {"begin", "separate", "end"};
const char* const kFrameWrap[] = {"auto", "notBeside", "around", "tight", "through"};
const char* const kFrameAlignX[] = {"left", "center", "right", "inside", "outside"};
const char* const kFrameAlignY[] = {"inline", "top", "center", "bottom", "inside", "outside"};
const char* const kFrameAnchor[] = {"text", "margin", "page"};

// The standard border-style list in its own order: the code is the position.
const char* const kBorderStyles[] = {
    "nil", "none", "single", "thick", "double", "dotted", "dashed", "dotDash", "dotDotDash", "triple",
    "thinThickSmallGap", "thickThinSmallGap", "thinThickThinSmallGap", "thinThickMediumGap",
    "thickThinMediumGap", "thinThickThinMediumGap", "thinThickLargeGap", "thickThinLargeGap",
    "thinThickThinLargeGap", "wave", "doubleWave", "dashSmallGap", "dashDotStroked", "threeDEmboss",
    "threeDEngrave", "outset", "inset", "apples", "archedScallops", "babyPacifier", "babyRattle",
    "balloons3Colors", "balloonsHotAir", "basicBlackDashes", "basicBlackDots", "basicBlackSquares",
    "basicThinLines", "basicWhiteDashes", "basicWhiteDots", "basicWhiteSquares", "basicWideInline",
    "basicWideMidline", "basicWideOutline", "bats", "birds", "birdsFlight", "cabins", "cakeSlice",
    "candyCorn", "celticKnotwork", "certificateBanner", "chainLink", "champagneBottle", "checkedBarBlack",
    "checkedBarColor", "checkered", "christmasTree", "circlesLines", "circlesRectangles", "classicalWave",
    "clocks", "compass", "confetti", "confettiGrays", "confettiOutline", "confettiStreamers", "confettiWhite",
    "cornerTriangles", "couponCutoutDashes", "couponCutoutDots", "crazyMaze", "creaturesButterfly",
    "creaturesFish", "creaturesInsects", "creaturesLadyBug", "crossStitch", "cup", "decoArch",
    "decoArchColor", "decoBlocks", "diamondsGray", "doubleD", "doubleDiamonds", "earth1", "earth2",
    "eclipsingSquares1", "eclipsingSquares2", "eggsBlack", "fans", "film", "firecrackers",
    "flowersBlockPrint", "flowersDaisies", "flowersModern1", "flowersModern2", "flowersPansy",
    "flowersRedRose", "flowersRoses", "flowersTeacup", "flowersTiny", "gems", "gingerbreadMan", "gradient",
    "handmade1", "handmade2", "heartBalloon", "heartGray", "hearts", "heebieJeebies", "holly", "houseFunky",
    "hypnotic", "iceCreamCones", "lightBulb", "lightning1", "lightning2", "mapPins", "mapleLeaf",
    "mapleMuffins", "marquee", "marqueeToothed", "moons",
    // 122 onwards: the art borders.
    "mosaic", "musicNotes", "northwest", "ovals", "packages", "palmsBlack", "palmsColor", "paperClips",
    "papyrus", "partyFavor", "partyGlass", "pencils", "people", "peopleWaving", "peopleHats", "poinsettias",
    "postageStamp", "pumpkin1", "pushPinNote2", "pushPinNote1", "pyramids", "pyramidsAbove", "quadrants",
    "rings", "safari", "sawtooth", "sawtoothGray", "scaredCat", "seattle", "shadowedSquares", "sharksTeeth",
    "shorebirdTracks", "skyrocket", "snowflakeFancy", "snowflakes", "sombrero", "southwest", "stars",
    "starsTop", "stars3d", "starsBlack", "starsShadowed", "sun", "swirligig", "tornPaper", "tornPaperBlack",
    "trees", "triangleParty", "triangles", "tribal1", "tribal2", "tribal3", "tribal4", "tribal5", "tribal6",
    "triangle1", "triangle2", "triangleCircle1", "triangleCircle2", "shapes1", "shapes2", "twistedLines1",
    "twistedLines2", "vine", "waveline", "weavingAngles", "weavingBraid", "weavingRibbon", "weavingStrips",
    "whiteFlowers", "woodwork", "xIllusions", "zanyTriangles", "zigZag", "zigZagStitch"};
constexpr int kFirstArtBorder = 122;
static_assert(sizeof kBorderStyles / sizeof kBorderStyles[0] == 197, "197 border styles");

const char* const kLevelSuffix[] = {"tab", "space", "nothing"};
const NamedCode kMultiLevelType[] = {{"hybridMultilevel", 0}, {"singleLevel", 1}, {"multilevel", 9}};
const char* const kStyleType[] = {"paragraph", "character", "table", "numbering"};
const char* const kTableStyleCondition[] = {"band1Horz", "band1Vert", "band2Horz", "band2Vert", "firstCol",
                                            "firstRow",  "lastCol",   "lastRow",   "neCell",    "nwCell",
                                            "seCell",    "swCell",    "wholeTable"};
const char* const kFontFamily[] = {"auto", "decorative", "modern", "roman", "script", "swiss"};
const char* const kFontPitch[] = {"default", "fixed", "variable"};
const char* const kOrientation[] = {"portrait", "landscape"};
const char* const kSectionType[] = {"nextPage", "nextColumn", "continuous", "evenPage", "oddPage"};
const char* const kHdrFtrType[] = {"default", "first", "even"};

const char* const kNumberFormats[] = {
    "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal", "cardinalText",
    "ordinalText", "hex", "chicago", "ideographDigital", "japaneseCounting", "aiueo", "iroha",
    "decimalFullWidth", "decimalHalfWidth", "japaneseLegal", "japaneseDigitalTenThousand",
    "decimalEnclosedCircle", "decimalFullWidth2", "aiueoFullWidth", "irohaFullWidth", "decimalZero", "bullet",
    "ganada", "chosung", "decimalEnclosedFullstop", "decimalEnclosedParen", "decimalEnclosedCircleChinese",
    "ideographEnclosedCircle", "ideographTraditional", "ideographZodiac", "ideographZodiacTraditional",
    "taiwaneseCounting", "ideographLegalTraditional", "taiwaneseCountingThousand", "taiwaneseDigital",
    "chineseCounting", "chineseLegalSimplified", "chineseCountingThousand", "koreanDigital", "koreanCounting",
    "koreanLegal", "koreanDigital2", "vietnameseCounting", "russianLower", "russianUpper", "none",
    "numberInDash", "hebrew1", "hebrew2", "arabicAlpha", "arabicAbjad", "hindiVowels", "hindiConsonants",
    "hindiNumbers", "hindiCounting", "thaiLetters", "thaiNumbers", "thaiCounting", "bahtText", "dollarText",
    "custom"};
static_assert(sizeof kNumberFormats / sizeof kNumberFormats[0] == 63, "63 number formats");

const char* const kWidthType[] = {"nil", "pct", "dxa", "auto"};
const char* const kLeftCenterRight[] = {"left", "center", "right"};
const char* const kTopCenterBottom[] = {"top", "center", "bottom"};
const char* const kVMerge[] = {"continue", "restart"};
const char* const kTableLayout[] = {"fixed", "autofit"};
const char* const kTextDirection[] = {"lrTb", "tb", "tbRl", "rl", "btLr", "lr",
                                      "lrTbV", "tbV", "tbRlV", "rlV", "tbLrV", "lrV"};
const char* const kShadingPatterns[] = {
    "nil", "clear", "solid", "horzStripe", "vertStripe", "reverseDiagStripe", "diagStripe", "horzCross",
    "diagCross", "thinHorzStripe", "thinVertStripe", "thinReverseDiagStripe", "thinDiagStripe", "thinHorzCross",
    "thinDiagCross", "pct5", "pct10", "pct12", "pct15", "pct20", "pct25", "pct30", "pct35", "pct37", "pct40",
    "pct45", "pct50", "pct55", "pct60", "pct62", "pct65", "pct70", "pct75", "pct80", "pct85", "pct87", "pct90",
    "pct95"};
// Grey level of the percentage patterns pct5 (code 15) to pct95 (code 37).
const uint8_t kShadingGreys[] = {0xF2, 0xE5, 0xE0, 0xD8, 0xCC, 0xBF, 0xB2, 0xA5, 0x9E, 0x99, 0x8C, 0x7F,
                                 0x72, 0x66, 0x60, 0x59, 0x4C, 0x3F, 0x33, 0x26, 0x1E, 0x19, 0x0C};

const char* const kAlignV[] = {"bottom", "center", "inside", "outside", "top"};
const char* const kAlignH[] = {"center", "inside", "left", "outside", "right"};
const NamedCode kRelativeFromV[] = {{"page", 1},         {"paragraph", 2},    {"line", 3},
                                    {"topMargin", 4},    {"bottomMargin", 5}, {"insideMargin", 6},
                                    {"outsideMargin", 7}};
const NamedCode kRelativeFromH[] = {{"page", 1},        {"column", 2},      {"character", 3},
                                    {"leftMargin", 4},  {"rightMargin", 5}, {"insideMargin", 6},
                                    {"outsideMargin", 7}};
const char* const kWrapText[] = {"bothSides", "left", "right", "largest"};
const NamedCode kFieldKinds[] = {{"DATE", 1}, {"NUMPAGES", 20}, {"FORMCHECKBOX", 28}, {"FORMDROPDOWN", 29},
                                 {"PAGE", 64}};
constexpr int kFieldKindOther = 72;

int FieldKindOfWord(const char* text) {
  while (*text == ' ') ++text;
  size_t length = 0;
  while (text[length] && text[length] != ' ') ++length;
  if (length == 0 || length >= 13) return kFieldKindOther;
  char word[13];
  std::memcpy(word, text, length);
  word[length] = 0;
  return Lookup(word, kFieldKinds, kFieldKindOther);
}

}  // namespace docx_value_tables_detail

namespace docx_vt = docx_value_tables_detail;

int DocxValueTable_Position(const char* text, const char* const* names, int count, int fallback) {
  if (!text || !*text) return fallback;
  for (int i = 0; i < count; ++i)
    if (text[0] == names[i][0] && std::strcmp(text, names[i]) == 0) return i;
  return fallback;
}

int DocxParser_ParseJustification(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kJustification, 0); }
int DocxParser_ParseTextAlignment(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kTextAlignment, 0); }
int DocxParser_ParseLineRule(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kLineRule, 0); }
int DocxParser_ParseHeightRule(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kLineRule, 0); }
int DocxParser_ParseUnderline(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kUnderline, 0); }
int DocxParser_ParseHighlight(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kHighlight, 16); }
int DocxParser_ParseVertAlign(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kVertAlign, 0); }
int DocxParser_ParseFontHint(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFontHint, 0); }
int DocxParser_ParseThemeFont(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kThemeFont, 0); }

int DocxParser_ParseBorderStyle(pugi::xml_attribute v) {
  const int code = DocxValueTable_Position(v.value(), docx_vt::kBorderStyles, docx_vt::kFirstArtBorder, -1);
  return code >= 0 ? code : DocxParser_ParseBorderArt(v);
}

int DocxParser_ParseBorderArt(pugi::xml_attribute v) {
  constexpr int kArtCount = static_cast<int>(sizeof docx_vt::kBorderStyles / sizeof docx_vt::kBorderStyles[0]) - docx_vt::kFirstArtBorder;
  const int code = DocxValueTable_Position(v.value(), docx_vt::kBorderStyles + docx_vt::kFirstArtBorder, kArtCount, -1);
  return code >= 0 ? docx_vt::kFirstArtBorder + code : 0;
}

int DocxParser_ParseTabFill(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kTabFill, 0); }
int DocxParser_ParseTabType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kTabType, 0); }
int DocxParser_ParseFrameWrap(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFrameWrap, 5); }
int DocxParser_ParseFrameAlignX(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFrameAlignX, 0); }
int DocxParser_ParseFrameAlignY(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFrameAlignY, 1); }
int DocxParser_ParseFrameAnchorH(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFrameAnchor, 0); }
int DocxParser_ParseFrameAnchorV(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFrameAnchor, 0); }
int DocxParser_ParsePtabAlignment(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kPtabAlignment, 0); }
int DocxParser_ParsePtabFill(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kPtabFill, 0); }
int DocxParser_ParsePtabRelativeTo(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kPtabRelativeTo, 1); }
int DocxParser_ParseBreakType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kBreakType, 0); }
int DocxParser_ParseFldCharType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFldCharType, 0); }
int DocxParser_ParseNumberFormat(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kNumberFormats, 0); }
int DocxParser_ParseLevelSuffix(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kLevelSuffix, 0); }
int DocxParser_ParseMultiLevelType(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kMultiLevelType, 10); }
int DocxParser_ParseStyleType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kStyleType, 0); }
int DocxParser_ParseTableStyleCondition(pugi::xml_attribute v) {
  return docx_vt::Position(v.value(), docx_vt::kTableStyleCondition, 0);
}
int DocxParser_ParseFontFamily(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFontFamily, 0); }
int DocxParser_ParseFontPitch(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kFontPitch, 0); }
int DocxParser_ParseOrientation(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kOrientation, 0); }
int DocxParser_ParseSectionType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kSectionType, 0); }
int DocxParser_ParseHdrFtrType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kHdrFtrType, 0); }
int DocxParser_ParseWidthType(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kWidthType, 2); }
int DocxParser_ParseLeftCenterRight(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kLeftCenterRight, 0); }
int DocxParser_ParseTopCenterBottom(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kTopCenterBottom, 0); }
int DocxParser_ParseVMerge(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kVMerge, 0); }
int DocxParser_ParseTextDirection(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kTextDirection, 0); }
int DocxParser_ParseShadingPattern(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kShadingPatterns, 0); }

uint32_t DocxParser_ShadingPatternColor(int pattern) {
  constexpr int kFirst = 15;
  constexpr int kCount = static_cast<int>(sizeof docx_vt::kShadingGreys);
  if (pattern < kFirst || pattern >= kFirst + kCount) return 0xFFFFFFFFu;
  const uint32_t grey = docx_vt::kShadingGreys[pattern - kFirst];
  return 0xFF000000u | (grey << 16) | (grey << 8) | grey;
}

int DocxParser_ParseTableLayout(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kTableLayout, 0); }
int DocxParser_ParseAlignV(pugi::xml_node e) { return docx_vt::Position(e.text().get(), docx_vt::kAlignV, 0); }
int DocxParser_ParseAlignH(pugi::xml_node e) { return docx_vt::Position(e.text().get(), docx_vt::kAlignH, 2); }
int DocxParser_ParseRelativeFromV(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kRelativeFromV, 0); }
int DocxParser_ParseRelativeFromH(pugi::xml_attribute v) { return docx_vt::Lookup(v.value(), docx_vt::kRelativeFromH, 0); }
int DocxParser_ParseWrapText(pugi::xml_attribute v) { return docx_vt::Position(v.value(), docx_vt::kWrapText, 1); }

int DocxParser_FieldKindOfInstr(const char* instruction) {
  return instruction ? docx_vt::FieldKindOfWord(instruction) : docx_vt::kFieldKindOther;
}

int DocxParser_FieldKindOfElement(pugi::xml_node element) { return docx_vt::FieldKindOfWord(element.text().get()); }
