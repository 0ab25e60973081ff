// The theme and numbering parts: fixed content.
#include <cstdio>
#include <cstring>
#include <string>

#include "DocxPackage.h"

namespace vkdocx {

namespace {

// Builds two parts of the package as pugixml trees and declares the Word namespace prefixes on a
// root element. The theme is one XML text with two markers, filled with per-script font lists and
// then parsed. The numbering part is generated: each of 18 abstract definitions gets nine levels
// from compact tables through AddLevel, and 18 instances then refer to those definitions by index.
// The tables are constant and nothing is kept between calls, so the result depends only on the
// tables and on the document or root handed in.
const char kTheme[] =
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme"><a:themeElements>)"
    R"(<a:clrScheme name="Custom 2"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
    R"(<a:lt1><a:sysClr val="window" lastClr="F5F5F5"/></a:lt1><a:dk2><a:srgbClr val="1F497D"/></a:dk2>)"
    R"(<a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="000000"/></a:accent1>)"
    R"(<a:accent2><a:srgbClr val="FD0CFF"/></a:accent2><a:accent3><a:srgbClr val="E36C09"/></a:accent3>)"
    R"(<a:accent4><a:srgbClr val="000000"/></a:accent4><a:accent5><a:srgbClr val="548DD4"/></a:accent5>)"
    R"(<a:accent6><a:srgbClr val="FE66FF"/></a:accent6><a:hlink><a:srgbClr val="E36C09"/></a:hlink>)"
    R"(<a:folHlink><a:srgbClr val="7030A0"/></a:folHlink></a:clrScheme>)"
    R"(<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface=""/>)"
    "@MAJOR@"
    R"(</a:majorFont><a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/>)"
    "@MINOR@"
    R"(</a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:gradFill rotWithShape="1"><a:gsLst>)"
    R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:tint val="50000"/><a:satMod val="300000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="35000"><a:schemeClr val="phClr"><a:tint val="37000"/><a:satMod val="300000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:tint val="15000"/><a:satMod val="350000"/></a:schemeClr></a:gs>)"
    R"(</a:gsLst><a:lin ang="16200000" scaled="1"/></a:gradFill>)"
    R"(<a:gradFill rotWithShape="1"><a:gsLst>)"
    R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:shade val="51000"/><a:satMod val="130000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="80000"><a:schemeClr val="phClr"><a:shade val="93000"/><a:satMod val="130000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:shade val="94000"/><a:satMod val="135000"/></a:schemeClr></a:gs>)"
    R"(</a:gsLst><a:lin ang="16200000" scaled="0"/></a:gradFill></a:fillStyleLst><a:lnStyleLst>)"
    R"(<a:ln w="9525" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"><a:shade val="95000"/>)"
    R"(<a:satMod val="105000"/></a:schemeClr></a:solidFill><a:prstDash val="solid"/></a:ln>)"
    R"(<a:ln w="25400" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:prstDash val="solid"/></a:ln><a:ln w="38100" cap="flat" cmpd="sng" algn="ctr"><a:solidFill>)"
    R"(<a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln></a:lnStyleLst><a:effectStyleLst>)"
    R"(<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="20000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="38000"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst>)"
    R"(<a:scene3d><a:camera prst="orthographicFront"><a:rot lat="0" lon="0" rev="0"/></a:camera>)"
    R"(<a:lightRig rig="threePt" dir="t"><a:rot lat="0" lon="0" rev="1200000"/></a:lightRig></a:scene3d>)"
    R"(<a:sp3d><a:bevelT w="63500" h="25400"/></a:sp3d></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:gradFill rotWithShape="1"><a:gsLst>)"
    R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:tint val="40000"/><a:satMod val="350000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="40000"><a:schemeClr val="phClr"><a:tint val="45000"/><a:shade val="99000"/><a:satMod val="350000"/>)"
    R"(</a:schemeClr></a:gs><a:gs pos="100000"><a:schemeClr val="phClr"><a:shade val="20000"/><a:satMod val="250000"/>)"
    R"(</a:schemeClr></a:gs></a:gsLst><a:path path="circle"><a:fillToRect l="50000" t="-80000" r="50000" b="180000"/>)"
    R"(</a:path></a:gradFill><a:gradFill rotWithShape="1"><a:gsLst>)"
    R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:tint val="80000"/><a:satMod val="300000"/></a:schemeClr></a:gs>)"
    R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:shade val="30000"/><a:satMod val="200000"/></a:schemeClr></a:gs>)"
    R"(</a:gsLst><a:path path="circle"><a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path></a:gradFill>)"
    R"(</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>)";

// One script's fallback typefaces for headings (major) and body text (minor). FontList puts the
// strings into XML text without escaping them, so an entry must not contain characters such as &
// or a double quote.
struct ScriptFont {
  const char* script;
  const char* major;
  // Null saves repeating a name: Ethi gives Nyala in both lists, while Khmr gives MoolBoran in the
  // major list and DaunPenh in the minor one.
  const char* minor;  // null: as major
};
// The order here is the order of the a:font elements in both lists of the theme.
const ScriptFont kScriptFonts[] = {
    {"Arab", "Times New Roman", "Arial"}, {"Hebr", "Times New Roman", "Arial"}, {"Thai", "Angsana New", "Cordia New"},
    {"Ethi", "Nyala", nullptr},           {"Beng", "Vrinda", nullptr},          {"Gujr", "Shruti", nullptr},
    {"Khmr", "MoolBoran", "DaunPenh"},    {"Knda", "Tunga", nullptr},           {"Guru", "Raavi", nullptr},
    {"Cans", "Euphemia", nullptr},        {"Cher", "Plantagenet Cherokee", nullptr},
    {"Yiii", "Microsoft Yi Baiti", nullptr}, {"Tibt", "Microsoft Himalaya", nullptr},
    {"Thaa", "MV Boli", nullptr},         {"Deva", "Mangal", nullptr},          {"Telu", "Gautami", nullptr},
    {"Taml", "Latha", nullptr},           {"Syrc", "Estrangelo Edessa", nullptr}, {"Orya", "Kalinga", nullptr},
    {"Mlym", "Kartika", nullptr},         {"Laoo", "DokChampa", nullptr},       {"Sinh", "Iskoola Pota", nullptr},
    {"Mong", "Mongolian Baiti", nullptr}, {"Viet", "Times New Roman", "Arial"}, {"Uigh", "Microsoft Uighur", nullptr}};

// Builds the run of a:font elements for one of the two font collections, one element for each
// table row, as text that BuildTheme splices in before parsing.
std::string FontList(bool minor) {
  std::string out;
  for (const ScriptFont& f : kScriptFonts) {
    out += "<a:font script=\"";
    out += f.script;
    out += "\" typeface=\"";
    // The conditional binds more loosely than &&, so the minor name is taken only when the minor
    // list is wanted and the row has one; otherwise the major name stands in.
    out += minor && f.minor ? f.minor : f.major;
    out += "\"/>";
  }
  return out;
}

// Puts the text in place of the first occurrence of the marker only, so a marker has to be unique
// in the template. A text without the marker is left as it was.
void Replace(std::string& text, const char* marker, const std::string& with) {
  size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, std::strlen(marker), with);
}

// ---- numbering ----

struct LevelForm {
  // The w:numFmt value, written out unchanged, so it has to be a name that WordprocessingML knows.
  const char* format;  // numFmt; "bullet" for bullets
  // AddLevel replaces the first '#' with the one-based level, so "%#." at level index 2 becomes
  // "%3.", the placeholder for the third level's counter. A pattern without '#', such as a bullet
  // glyph, is written unchanged.
  const char* text;    // lvlText pattern: '#' stands for the level's own number
  // Null also decides that the level gets no run properties at all, so a number takes its look
  // from the text around it.
  const char* font;    // bullet font or null
  // Right justification of the number against its position instead of left, written as w:lvlJc.
  bool right;
  // How far the first line reaches back to the left of the level's indent, in twips: 360 is a
  // quarter of an inch.
  int hanging;
};

// A counted level without a font of its own. The tables mostly rely on the defaults, left aligned
// with 360 twips hanging; the lowerRoman levels in kForms pass true and 180.
constexpr LevelForm Num(const char* format, const char* text, bool right = false, int hanging = 360) {
  return {format, text, nullptr, right, hanging};
}
// A bullet level. The glyph and the font belong together: a private-use character shows the
// intended symbol only in the symbol font it was chosen for.
constexpr LevelForm Bullet(const char* glyph, const char* font) { return {"bullet", glyph, font, false, 360}; }

const char kW[] = "Wingdings";
const char kS[] = "Symbol";
const char kCN[] = "Courier New";

// A nine-level list in short form. Levels 1, 4 and 7 share a look, as do 2, 5 and 8, and 3 and 6;
// level 0 stands alone. The left indent of a level is firstLeft + step * level, in twips.
struct AbstractForm {
  // Chooses hybridMultilevel over multilevel as the list type, and makes AddLevel give each level
  // a template code.
  bool hybrid;
  LevelForm level0, level147, level258, level36;
  int firstLeft;
  int step;
};

// Glyphs of the private-use area as UTF-8.
#define PUA(x) "\xEF\x83" x
// The index is the abstractNumId, so rows cannot be reordered or removed without changing
// kInstances and the tests for 9, 14 and 17 in BuildNumbering. Those three rows leave their level
// forms empty because their levels come from kOutline and the legal tables.
const AbstractForm kForms[18] = {
    {true, Num("decimalZero", "%#.", true), Num("lowerLetter", "%#."), Num("lowerRoman", "%#.", true, 180),
     Num("decimalZero", "%#."), 720, 720},
    {true, Bullet(PUA("\xA0"), kW), Bullet("\xEF\x81\xB5", kW), Bullet("\xEF\x82\xB7", kS), Bullet(PUA("\xA0"), kW), 720, 720},
    {true, Bullet("\xEF\x81\xB6", kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xB7", kS), 720, 720},
    {true, Bullet("\xEF\x81\xB6", kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xB7", kS), 1440, 720},
    {true, Bullet("\xEF\x82\xAB", kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xAB", kW), 1440, 720},
    {true, Num("decimal", "%#."), Num("lowerLetter", "%#."), Num("lowerRoman", "%#.", true, 180), Num("decimal", "%#."),
     720, 720},
    {true, Bullet("\xEF\x82\xB7", kS), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xB7", kS), 720, 720},
    {true, Bullet("\xEF\x81\xB6", kW), Bullet(PUA("\x98"), kW), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x81\xB6", kW), 720, 720},
    {true, Bullet(PUA("\xA0"), kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xAB", kW), 720, 720},
    {false, {}, {}, {}, {}, 360, 360},  // parenthesised outline, below
    {true, Bullet("\xEF\x81\xB1", kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xB7", kS), 720, 720},
    {false, Num("upperLetter", "%#."), Num("lowerLetter", "%#."), Num("lowerRoman", "%#.", true, 180),
     Num("upperLetter", "%#."), 720, 720},
    {true, Bullet("\xEF\x81\xB6", kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet("\xEF\x82\xB7", kS), 720, 720},
    {true, Bullet("\xEF\x81\xB1", kW), Bullet("\xEF\x81\xB1", kW), Bullet("\xEF\x81\xB1", kW), Bullet("\xEF\x81\xB1", kW),
     720, 720},
    {false, {}, {}, {}, {}, 360, 0},  // legal numbering, below
    {true, Bullet(PUA("\x98"), kW), Bullet("o", kCN), Bullet("\xEF\x82\xA7", kW), Bullet(PUA("\x98"), kW), 720, 720},
    {true, Num("upperRoman", "%#.", true), Num("upperLetter", "%#."), Num("decimal", "%#.", true, 180),
     Num("upperRoman", "%#."), 720, 720},
    {false, {}, {}, {}, {}, 360, 360},  // as 9
};
#undef PUA

// Levels of the definitions 9 and 17, one entry for each level. The '#' is filled in as elsewhere,
// so entry 3, "(%#)", becomes "(%4)" and shows the fourth level's counter in parentheses.
const LevelForm kOutline[9] = {Num("decimal", "%#)"),     Num("lowerLetter", "%#)"), Num("lowerRoman", "%#)"),
                               Num("decimal", "(%#)"),    Num("lowerLetter", "(%#)"), Num("lowerRoman", "(%#)"),
                               Num("decimal", "%#."),     Num("lowerLetter", "%#."), Num("lowerRoman", "%#.")};
// Left indents of the legal list in twips. Taking the hanging value of the same level away gives
// where its number begins: 360 - 360 = 0, 792 - 432 = 360, 1224 - 504 = 720, so numbers step in by
// 360 for each level.
const int kLegalLeft[9] = {360, 792, 1224, 1728, 2232, 2736, 3240, 3744, 4320};
// These grow with the level because the number itself does: "1." needs less room than a chain of
// nine counters. Change them together with kLegalLeft, or the even steps of the number positions
// are lost.
const int kLegalHanging[9] = {360, 432, 504, 648, 792, 936, 1080, 1224, 1440};

// Appends one w:lvl. The children are added in the sequence the WordprocessingML schema prescribes
// (start, numFmt, lvlText, lvlJc, pPr, rPr), so a new child has to go into its schema place and
// not simply at the end.
void AddLevel(pugi::xml_node abstractNum, int level, const LevelForm& form, int left, bool hybrid, int id,
              const std::string& legalText) {
  char hex[16];
  pugi::xml_node lvl = abstractNum.append_child("w:lvl");
  SetAttr(lvl, "w:ilvl", level);
  if (hybrid) {
    // Sixteen codes are set aside for each definition, more than its nine levels, so no two levels
    // share one: definition 5, level 2 gives 5 * 16 + 2 = 82 and the text 04090052. Eight digits
    // and the terminator fit in hex.
    std::snprintf(hex, sizeof hex, "%08X", 0x04090000u + static_cast<unsigned>(id * 16 + level));
    SetAttr(lvl, "w:tplc", hex);
  }
  SetAttr(lvl.append_child("w:start"), "w:val", 1LL);
  SetAttr(lvl.append_child("w:numFmt"), "w:val", form.format);
  // A given legalText wins and form.text is then not read. An empty one means that the pattern of
  // the form is to be used.
  std::string text = legalText;
  if (text.empty()) {
    text = form.text;
    size_t at = text.find('#');
    if (at != std::string::npos) text.replace(at, 1, std::to_string(level + 1));
  }
  SetAttr(lvl.append_child("w:lvlText"), "w:val", text.c_str());
  SetAttr(lvl.append_child("w:lvlJc"), "w:val", form.right ? "right" : "left");
  pugi::xml_node ind = lvl.append_child("w:pPr").append_child("w:ind");
  SetAttr(ind, "w:left", left);
  SetAttr(ind, "w:hanging", form.hanging);
  if (form.font) {
    // Both the ascii and the hAnsi slot are named, since Word picks the slot by character and a
    // bullet glyph may fall outside the ASCII range.
    pugi::xml_node fonts = lvl.append_child("w:rPr").append_child("w:rFonts");
    SetAttr(fonts, "w:ascii", form.font);
    SetAttr(fonts, "w:hAnsi", form.font);
    SetAttr(fonts, "w:hint", "default");
  }
}

}  // namespace

// Works on a copy of the template, since the font lists are put in before parsing. The template
// and what is spliced into it must together be well-formed XML, because pugixml stops at the first
// error.
void BuildTheme(pugi::xml_document& doc) {
  std::string text = kTheme;
  Replace(text, "@MAJOR@", FontList(false));
  Replace(text, "@MINOR@", FontList(true));
  // load_buffer parses from its own copy of the text, so the local string may go out of scope
  // while the tree lives on. It also replaces whatever the document held.
  doc.load_buffer(text.data(), text.size());
}

// Declares the prefixes as xmlns attributes in table order. A prefix must be declared on the root
// before a consumer can accept it in element names or in mc:Ignorable.
void DeclareWordPrefixes(pugi::xml_node root, bool numbering) {
  static const char* const kPrefixes[][2] = {
      {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
      {"cx", "http://schemas.microsoft.com/office/drawing/2014/chartex"},
      {"cx1", "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex"},
      {"cx2", "http://schemas.microsoft.com/office/drawing/2015/10/21/chartex"},
      {"cx3", "http://schemas.microsoft.com/office/drawing/2016/5/9/chartex"},
      {"cx4", "http://schemas.microsoft.com/office/drawing/2016/5/10/chartex"},
      {"cx5", "http://schemas.microsoft.com/office/drawing/2016/5/11/chartex"},
      {"cx6", "http://schemas.microsoft.com/office/drawing/2016/5/12/chartex"},
      {"cx7", "http://schemas.microsoft.com/office/drawing/2016/5/13/chartex"},
      {"cx8", "http://schemas.microsoft.com/office/drawing/2016/5/14/chartex"},
      {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
      {"aink", "http://schemas.microsoft.com/office/drawing/2016/ink"},
      {"am3d", "http://schemas.microsoft.com/office/drawing/2017/model3d"},
      {"o", "urn:schemas-microsoft-com:office:office"},
      {"r", kNsR},
      {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
      {"v", "urn:schemas-microsoft-com:vml"},
      {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
      {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
      {"w10", "urn:schemas-microsoft-com:office:word"},
      {"w", kNsW},
      {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
      {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
      {"w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex"},
      {"w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid"},
      {"w16", "http://schemas.microsoft.com/office/word/2018/wordml"},
      {"w16sdtdh", "http://schemas.microsoft.com/office/word/2020/wordml/sdtdatahash"},
      {"w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex"},
      {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
      {"wpi", "http://schemas.microsoft.com/office/word/2010/wordprocessingInk"},
      {"wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
      {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"}};
  for (const auto& p : kPrefixes) {
    // Header and footer roots go without these two.
    if (!numbering && (std::strcmp(p[0], "w16sdtdh") == 0 || std::strcmp(p[0], "wps") == 0)) continue;
    SetAttr(root, (std::string("xmlns:") + p[0]).c_str(), p[1]);
  }
}

// Appends to the document without clearing it, so it expects an empty one. The w:abstractNum
// elements come before the first w:num, as the schema requires, which is why there are two
// separate loops.
void BuildNumbering(pugi::xml_document& doc) {
  pugi::xml_node root = doc.append_child("w:numbering");
  DeclareWordPrefixes(root, true);
  // Each prefix named here has to be declared on the same root. w16sdtdh is declared only when
  // numbering is true, so this list fits the call above and not a header or footer root.
  SetAttr(root, "mc:Ignorable", "w14 w15 w16se w16cid w16 w16cex w16sdtdh wp14");
  char hex[16];
  for (int id = 0; id < 18; ++id) {
    const AbstractForm& form = kForms[id];
    pugi::xml_node a = root.append_child("w:abstractNum");
    SetAttr(a, "w:abstractNumId", id);
    SetAttr(a, "w15:restartNumberingAfterBreak", "0");
    // The definition's index is added to a fixed base so that each list has its own identifier:
    // index 17 gives 1A2B0011. The w:tmpl value below is formed in the same way from another base.
    std::snprintf(hex, sizeof hex, "%08X", 0x1A2B0000u + static_cast<unsigned>(id));
    SetAttr(a.append_child("w:nsid"), "w:val", hex);
    SetAttr(a.append_child("w:multiLevelType"), "w:val", form.hybrid ? "hybridMultilevel" : "multilevel");
    std::snprintf(hex, sizeof hex, "%08X", 0x3C4D0000u + static_cast<unsigned>(id));
    SetAttr(a.append_child("w:tmpl"), "w:val", hex);
    // Nine is the number of levels a WordprocessingML list can define, with indices 0 to 8.
    for (int level = 0; level < 9; ++level) {
      // The outline indents evenly from 360 twips, so level 2 stands at 360 + 720 = 1080.
      if (id == 9 || id == 17) {
        AddLevel(a, level, kOutline[level], 360 + 360 * level, false, id, std::string());
      } else if (id == 14) {
        std::string legal;
        // Chains the counters of the levels down to this one: level index 2 gives "%1.%2.%3.",
        // which shows as 1.1.1. at its first use.
        for (int k = 1; k <= level + 1; ++k) legal += "%" + std::to_string(k) + ".";
        LevelForm f = Num("decimal", "", false, kLegalHanging[level]);
        AddLevel(a, level, f, kLegalLeft[level], false, id, legal);
      } else {
        // After level 0 the forms repeat in threes, and what remains for the last branch is levels
        // 3 and 6.
        const LevelForm& f = level == 0                                    ? form.level0
                             : (level == 1 || level == 4 || level == 7) ? form.level147
                             : (level == 2 || level == 5 || level == 8) ? form.level258
                                                                         : form.level36;
        // For definition 3, level 2 stands at 1440 + 720 * 2 = 2880 twips.
        AddLevel(a, level, f, form.firstLeft + form.step * level, form.hybrid, id, std::string());
      }
    }
  }
  // Entry i is the definition used by the instance with numId i + 1: numId 1 refers to definition
  // 6 and numId 18 to definition 0. Each definition appears once. Paragraphs name the numId, so
  // changing the order changes the look of lists that refer to it.
  static const int kInstances[18] = {6, 3, 12, 2, 7, 10, 13, 1, 8, 4, 15, 5, 9, 17, 14, 11, 16, 0};
  for (int i = 0; i < 18; ++i) {
    pugi::xml_node num = root.append_child("w:num");
    // Counting starts at 1 because numId 0 means "no numbering" in WordprocessingML.
    SetAttr(num, "w:numId", i + 1);
    SetAttr(num.append_child("w:abstractNumId"), "w:val", kInstances[i]);
  }
}

}  // namespace vkdocx
