// DrawingML colours: the colour kinds, the transforms, the scheme table and
// its remapping, and the preset names checked against python3-webcolors.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "DmlShape.h"
#include "OfficeDrawingML.h"

namespace {

uint32_t ColorOfXml(const std::string& xml, const OfficeDmlSchemeColors* scheme = nullptr,
                    uint32_t placeholder = 0x12345678u) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
  return OfficeDrawingML_ReadColorElement(doc.first_child(), scheme, 0xFF0000FFu, placeholder);
}

struct ColorCase {
  const char* xml;
  uint32_t expected;  // 0xAABBGGRR
};

TEST(OfficeDrawingMLColor, KindsAndTransforms) {
  const ColorCase cases[] = {
      {"<a:srgbClr val='FF0000'/>", 0xFF0000FFu},
      {"<a:srgbClr val='80FF0000'/>", 0x800000FFu},
      {"<a:srgbClr val='00FF00'><a:alpha val='50%'/></a:srgbClr>", 0x7F00FF00u},
      {"<a:srgbClr val='00FF00'><a:alpha val='50000'/></a:srgbClr>", 0x7F00FF00u},
      {"<a:srgbClr val='FFFFFF'><a:lumMod val='75000'/></a:srgbClr>", 0xFFBFBFBFu},
      {"<a:srgbClr val='FFFFFF'><a:lumMod val='75000'/><a:lumOff val='25000'/></a:srgbClr>", 0xFFFFFFFFu},
      {"<a:srgbClr val='000000'><a:alphaOff val='-20000'/></a:srgbClr>", 0xCC000000u},
      {"<a:srgbClr val='0A000000'><a:alphaOff val='-20000'/></a:srgbClr>", 0x00000000u},
      {"<a:hslClr hue='12000000' sat='100000' lum='50000'><a:hueOff val='21000000'/></a:hslClr>", 0xFF0000FFu},
      {"<a:srgbClr val='336699'><a:tint val='0'/></a:srgbClr>", 0xFFFFFFFFu},
      {"<a:srgbClr val='336699'><a:shade val='100000'/></a:srgbClr>", 0xFF996633u},
      {"<a:srgbClr val='80C0F0'><a:shade val='0'/></a:srgbClr>", 0xFF3C3020u},
      {"<a:srgbClr val='336699'><a:gamma/><a:invGamma/><a:gray/></a:srgbClr>", 0xFF996633u},
      {"<a:srgbClr val='336699'><a:inv/></a:srgbClr>", 0xFF6699CCu},
      {"<a:srgbClr val='336699'><a:lumMod/></a:srgbClr>", 0xFF996633u},  // no value: no change
      {"<a:srgbClr val='102030'><a:red val='100000'/><a:blueMod val='50000'/></a:srgbClr>", 0xFF1820FFu},
      {"<a:srgbClr val='102030'><a:greenOff val='10000'/></a:srgbClr>", 0xFF303910u},
      {"<a:scrgbClr r='100000' g='0' b='0'/>", 0xFF0000FFu},
      {"<a:hslClr hue='0' sat='100000' lum='50000'/>", 0xFF0000FFu},
      {"<a:sysClr val='windowText' lastClr='000000'/>", 0xFF000000u},
      {"<a:sysClr val='window'/>", 0xFFFFFFFFu},
      {"<a:sysClr val='windowText'/>", 0xFF000000u},
      {"<a:prstClr val='dkSeaGreen'/>", 0xFF8BBC8Fu},
      {"<a:prstClr val='darkSeaGreen'/>", 0xFF8FBC8Fu},
      {"<a:prstClr val='noSuchName'/>", 0xFF0000FFu},
      {"<a:prstClr/>", 0u},
      {"<a:schemeClr val='bg2'/>", 0xFFE1ECEEu},
      {"<a:schemeClr val='tx2'/>", 0xFF7D491Fu},
      {"<a:schemeClr val='accent1'/>", 0xFF0000FFu},  // no table: the default
      {"<a:schemeClr val='phClr'/>", 0x12345678u},
      {"<a:other val='FFFFFF'/>", 0xFF0000FFu},
  };
  for (const ColorCase& c : cases) EXPECT_EQ(ColorOfXml(c.xml), c.expected) << c.xml;
}

TEST(OfficeDrawingMLColor, HueLimitsAndComplement) {
  // hue 200 -> complement 20
  uint32_t color = 0;
  DmlColor_HslToRgb(&color, 200, 100, 50, 255);
  pugi::xml_document doc;
  doc.load_string("<a:comp/>");
  OfficeDrawingML_ApplyColorTransforms(doc.first_child(), &color);
  double h = 0, s = 0, l = 0;
  DmlColor_RgbToHsl(color, &h, &s, &l);
  EXPECT_NEAR(h, 20, 1.5);
}

TEST(OfficeDrawingMLColor, ParsersAndChildLookup) {
  EXPECT_DOUBLE_EQ(OfficeDrawingML_ParsePercent("50000"), 0.5);
  EXPECT_DOUBLE_EQ(OfficeDrawingML_ParsePercent("50%"), 0.5);
  EXPECT_DOUBLE_EQ(OfficeDrawingML_ParsePercent("junk"), 0);
  EXPECT_EQ(OfficeDrawingML_ParseHexColor("0000FF"), 0xFFFF0000u);
  pugi::xml_document doc;
  doc.load_string("<a:solidFill><a:prstClr val='red'/><a:scrgbClr r='100000' g='0' b='0'/></a:solidFill>");
  // Searched by kind in a fixed order, not document order.
  EXPECT_EQ(OfficeDrawingML_ReadColorChild(doc.first_child(), nullptr, 7, 0), 0xFF0000FFu);
  pugi::xml_document empty;
  empty.load_string("<a:solidFill/>");
  EXPECT_EQ(OfficeDrawingML_ReadColorChild(empty.first_child(), nullptr, 7, 0), 7u);
  EXPECT_EQ(OfficeDrawingML_IsColorNode(doc.first_child().first_child()), 1);
  EXPECT_EQ(OfficeDrawingML_IsColorNode(doc.first_child()), 0);
}

TEST(OfficeDrawingMLColor, SchemeTableAndMapping) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<r><a:clrScheme>"
      "<a:dk1><a:sysClr val='windowText' lastClr='000000'/></a:dk1>"
      "<a:lt1><a:sysClr val='window' lastClr='FFFFFF'/></a:lt1>"
      "<a:dk2><a:srgbClr val='1F497D'/></a:dk2><a:lt2><a:srgbClr val='EEECE1'/></a:lt2>"
      "<a:accent1><a:srgbClr val='4F81BD'/></a:accent1><a:accent2><a:srgbClr val='C0504D'/></a:accent2>"
      "</a:clrScheme>"
      "<w:clrSchemeMapping w:bg1='dark1' w:t1='light1' w:accent1='accent2' w:accent2='accent1'/></r>"));
  OfficeDmlSchemeMap identity{};
  OfficeDrawingML_MapThemeColorName(pugi::xml_node(), &identity, kOfficeDmlSchemeSlots);
  for (int i = 1; i < kOfficeDmlSchemeSlots; ++i) EXPECT_EQ(identity.slot[i], i);
  OfficeDmlSchemeColors plain{};
  OfficeDrawingML_ReadSchemeColorList(doc.child("r").child("a:clrScheme"), &plain, &identity);
  EXPECT_EQ(plain.slot[1], 0xFFBD814Fu);
  EXPECT_EQ(plain.slot[13], 0u);  // bg1 maps to its own empty slot
  EXPECT_EQ(ColorOfXml("<a:schemeClr val='bg1'/>", &plain), 0xFFFFFFFFu);

  OfficeDmlSchemeMap map{};
  OfficeDrawingML_MapThemeColorName(doc.child("r").child("w:clrSchemeMapping"), &map, kOfficeDmlSchemeSlots);
  EXPECT_EQ(map.slot[13], 7);
  EXPECT_EQ(map.slot[15], 11);
  EXPECT_EQ(map.slot[14], 0);
  EXPECT_EQ(map.slot[9], 9);
  OfficeDmlSchemeColors mapped{};
  OfficeDrawingML_ReadSchemeColorList(doc.child("r").child("a:clrScheme"), &mapped, &map);
  EXPECT_EQ(mapped.slot[13], 0xFF000000u);  // bg1 -> dk1
  EXPECT_EQ(mapped.slot[15], 0xFFFFFFFFu);  // tx1 -> lt1
  EXPECT_EQ(mapped.slot[14], 0xFFE1ECEEu);
  EXPECT_EQ(mapped.slot[2], 0xFFBD814Fu);   // accent1's colour lands in slot 2
  EXPECT_EQ(ColorOfXml("<a:schemeClr val='bg1'/>", &mapped), 0xFF000000u);
  EXPECT_EQ(ColorOfXml("<a:schemeClr val='accent6'/>", &mapped), 0u);  // never filled
  EXPECT_EQ(ColorOfXml("<a:schemeClr val='accent2'><a:lumMod val='50000'/></a:schemeClr>", &mapped),
            0xFF603F24u);  // 4F81BD at half luminance
  EXPECT_EQ(OfficeDrawingML_SchemeIndexOfName("followedHyperlink"), 10);
  EXPECT_EQ(OfficeDrawingML_SchemeIndexOfName("tx1"), 0);
}

std::string CssName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    const char* shortForm;
    const char* longForm;
  } kForms[] = {{"dk", "dark"}, {"lt", "light"}, {"med", "medium"}};
  for (const auto& f : kForms) {
    const std::string s = f.shortForm, l = f.longForm;
    if (lower.compare(0, l.size(), l) != 0 && lower.compare(0, s.size(), s) == 0)
      return l + lower.substr(s.size());
  }
  return lower;
}

TEST(OfficeDrawingMLColor, PresetNamesMatchTheCssTable) {
  const char* python = std::getenv("VK_PYTHON");
  ASSERT_NE(python, nullptr);
  const std::string command = std::string(python) +
                              " -c \"import webcolors\nfor k, v in webcolors.CSS3_NAMES_TO_HEX.items(): print(k, v)\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<std::string, uint32_t> css;
  char name[64], hex[16];
  while (std::fscanf(pipe, "%63s %15s", name, hex) == 2)
    css[name] = uint32_t(std::strtoul(hex + 1, nullptr, 16));
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(css.size(), 147u);
  ASSERT_EQ(OfficeDrawingML_PresetColorCount(), 190);
  const std::map<std::string, uint32_t> exceptions = {{"dkSeaGreen", 0x8FBC8B},
                                                      {"ltGoldenrodYellow", 0xFAFA78}};
  std::map<std::string, int> covered;
  for (int32_t i = 0; i < OfficeDrawingML_PresetColorCount(); ++i) {
    const std::string n = OfficeDrawingML_PresetColorName(i);
    const auto exception = exceptions.find(n);
    const auto it = css.find(CssName(n));
    ASSERT_NE(it, css.end()) << n;
    covered[it->first]++;
    const uint32_t rgb = exception != exceptions.end() ? exception->second : it->second;
    uint32_t color = 0;
    ASSERT_TRUE(OfficeDrawingML_PresetColorByName(n.c_str(), &color)) << n;
    EXPECT_EQ(color, 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16) << n;
  }
  EXPECT_EQ(covered.size(), css.size());  // every CSS keyword has a DrawingML name
  EXPECT_FALSE(OfficeDrawingML_PresetColorByName("DarkBlue", nullptr));  // case matters
}

}  // namespace
