// Real grpprls: LibreOffice writes a DOC from flat ODT and reads it back; a
// script of ours extracts every CHPX, PAPX, TAPX and SEPX grpprl with
// olefile and its own FKP walker, with the properties LibreOffice read for
// those sprms. Applying each grpprl to fresh sets must give the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PropPars.h"
#include "DocFixtures.h"

namespace {

// Reads two digits per byte, so "434A30" becomes 0x43, 0x4A, 0x30. A leftover odd digit is
// dropped, and a pair with no hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Empty parts between separators are kept, but a trailing separator adds none: "a::b" gives three
// parts, "a:" gives one and an empty string gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// One row of the extract. The expected values stay text because their form depends on the key:
// plain numbers, bare hex, or lists joined with ':' and ','.
struct Line {
  std::string kind;
  std::vector<uint8_t> grpprl;
  std::map<std::string, std::string> expected;
};

class DocPropsLibreOffice : public ::testing::Test {
 protected:
  // Runs once, before the first test, and fills the rows that the four tests share. If the file
  // does not open, the list stays empty and ExpectChecked is what makes the tests fail.
  static void SetUpTestSuite() {
    const std::string dir = doc_fixtures::LibreOfficeFolder();
    ASSERT_FALSE(dir.empty());
    std::ifstream in(dir + "/grpprls.tsv");
    for (std::string text; std::getline(in, text);) {
      const std::vector<std::string> fields = Split(text, '\t');
      if (fields.size() < 2) continue;
      Line line{fields[0], FromHex(fields[1]), {}};
      for (size_t i = 2; i < fields.size(); ++i) {
        // Only the first '=' separates key from value. A field without one is ignored, and a
        // repeated key keeps its last value.
        const size_t eq = fields[i].find('=');
        if (eq != std::string::npos) line.expected[fields[i].substr(0, eq)] = fields[i].substr(eq + 1);
      }
      lines_.push_back(line);
    }
  }
  static std::vector<Line> lines_;
  // Counts comparisons per key. googletest builds a new fixture object for each test, so the
  // counts start empty every time.
  std::map<std::string, int> checked_;

  // A key the row lacks is passed over and not counted. Base 0 lets the expected text be decimal
  // or 0x-prefixed hex, and the tolerance is inclusive in both directions.
  void Check(const std::string& key, long actual, const Line& line, long tolerance = 0) {
    const auto it = line.expected.find(key);
    if (it == line.expected.end()) return;
    EXPECT_LE(std::labs(actual - std::stol(it->second, nullptr, 0)), tolerance) << line.kind << " " << key;
    ++checked_[key];
  }
  // Keeps a test from passing because no row carried a property: each key must have been compared
  // at least once.
  void ExpectChecked(std::initializer_list<const char*> keys) {
    for (const char* key : keys) EXPECT_GT(checked_[key], 0) << key << " was never compared";
  }
};

std::vector<Line> DocPropsLibreOffice::lines_;

TEST_F(DocPropsLibreOffice, CharacterRuns) {
  for (const Line& line : lines_) {
    if (line.kind != "CHPX") continue;
    DocChp chp;
    PropPars_InitChp(&chp);
    PropPars_ApplyChpSprms(line.grpprl.data(), static_cast<uint32_t>(line.grpprl.size()), &chp);
    Check("bold", chp.fBold, line);
    Check("italic", chp.fItalic, line);
    Check("hps", chp.hps, line);
    // Any underline style counts as 1, so only its presence is compared.
    Check("underline", chp.kul != 0, line);
    // Parsed here and not in Check because the colour is base 16 even without a prefix. cvGiven
    // needs its own test: an ico sprm after the colour clears it but leaves cv as it was.
    if (line.expected.count("cv")) {
      EXPECT_EQ(chp.cvGiven, 1);
      EXPECT_EQ(chp.cv & 0xFFFFFFu, std::stoul(line.expected.at("cv"), nullptr, 16));
      ++checked_["cv"];
    }
    PropPars_FreeChp(&chp);
  }
  ExpectChecked({"bold", "italic", "hps", "underline", "cv"});
}

TEST_F(DocPropsLibreOffice, Paragraphs) {
  for (const Line& line : lines_) {
    if (line.kind != "PAPX") continue;
    DocPap pap;
    PropPars_InitPap(&pap);
    PropPars_ApplyPapSprms(line.grpprl.data(), static_cast<uint32_t>(line.grpprl.size()), &pap);
    Check("jc", pap.jc, line);
    // Lengths may differ by one twip to absorb rounding; codes and flags must match exactly.
    Check("dxaLeft", pap.dxaLeft, line, 1);
    Check("dxaRight", pap.dxaRight, line, 1);
    Check("dxaLeft1", pap.dxaLeft1, line, 1);
    Check("dyaBefore", pap.dyaBefore, line, 1);
    Check("dyaAfter", pap.dyaAfter, line, 1);
    Check("keepFollow", pap.fKeepFollow, line);
    // Only membership of a list is compared, not which list ilfo selects.
    Check("listed", pap.ilfo > 0, line);
    Check("ilvl", pap.ilvl, line);
    if (line.expected.count("line")) {
      // Height, then the multiple flag: "360:1" is one and a half lines, since 240 is a single
      // line.
      const std::vector<std::string> v = Split(line.expected.at("line"), ':');
      EXPECT_NEAR(pap.dyaLine, std::stoi(v[0]), 1);
      EXPECT_EQ(pap.fMultLinespace, std::stoi(v[1]));
      ++checked_["line"];
    }
    if (line.expected.count("tabs")) {
      const std::vector<std::string> stops = Split(line.expected.at("tabs"), ',');
      // Fatal on a mismatch, because the loop below indexes the added stops by the expected count.
      ASSERT_EQ(pap.chgTabsPapx.cAdd, stops.size());
      for (size_t i = 0; i < stops.size(); ++i) {
        const std::vector<std::string> t = Split(stops[i], ':');
        EXPECT_NEAR(pap.chgTabsPapx.add[i].position, std::stoi(t[0]), 2);
        // The low three bits of tbd hold the alignment and the next three the leader. A tbd of
        // 0x0A gives alignment 2 and leader 1; the leader is compared only as present or absent.
        EXPECT_EQ(pap.chgTabsPapx.add[i].tbd & 7, std::stoi(t[1]));
        EXPECT_EQ((pap.chgTabsPapx.add[i].tbd >> 3 & 7) != 0, std::stoi(t[2]) != 0);
      }
      ++checked_["tabs"];
    }
    if (line.expected.count("brcTop")) {
      // Length byte, then the Brc: colour (COLORREF), width in eighths of a point, type.
      const std::vector<std::string> v = Split(line.expected.at("brcTop"), ':');
      EXPECT_EQ(pap.brcTop[0], 8);
      EXPECT_EQ(pap.brcTop[5], std::stoi(v[0]));
      EXPECT_EQ(pap.brcTop[6], 1);  // single line
      // Red is the low byte, so bytes FF 00 00 must equal an expected "0000ff".
      EXPECT_EQ(pap.brcTop[1] | pap.brcTop[2] << 8 | pap.brcTop[3] << 16, std::stol(v[1], nullptr, 16));
      ++checked_["brcTop"];
    }
    if (line.expected.count("shdBack")) {
      EXPECT_EQ(pap.shading[0], 10);
      // The background colour follows the length byte and the four-byte foreground colour, hence
      // offsets 5 to 7.
      EXPECT_EQ(pap.shading[5] | pap.shading[6] << 8 | pap.shading[7] << 16, std::stol(line.expected.at("shdBack"), nullptr, 16));
      ++checked_["shdBack"];
    }
    PropPars_FreePap(&pap);
  }
  ExpectChecked({"jc", "dxaLeft", "dxaRight", "dxaLeft1", "dyaBefore", "dyaAfter", "keepFollow", "line", "tabs",
                 "brcTop", "shdBack", "listed", "ilvl"});
}

TEST_F(DocPropsLibreOffice, TableRows) {
  for (const Line& line : lines_) {
    if (line.kind != "TAPX") continue;
    DocTap tap;
    PropPars_InitTap(&tap);
    PropPars_ApplyTapSprms(line.grpprl.data(), static_cast<uint32_t>(line.grpprl.size()), &tap);
    Check("cells", tap.defTable.itcMac, line);
    Check("rowHeight", tap.dyaRowHeight, line, 1);
    if (line.expected.count("widths")) {
      // The boundary array stays null when the definition is too short to hold it, so this must
      // stop the test before the array is read.
      ASSERT_NE(tap.defTable.rgdxaCenter, nullptr);
      const std::vector<std::string> widths = Split(line.expected.at("widths"), ',');
      // A row of n cells has n + 1 boundaries, and a width is the gap between neighbours: 1000 and
      // 2000 give 1000. The double bound keeps i + 1 within the array if the counts differ.
      for (size_t i = 0; i < widths.size() && i < tap.defTable.itcMac; ++i)
        EXPECT_NEAR(tap.defTable.rgdxaCenter[i + 1] - tap.defTable.rgdxaCenter[i], std::stoi(widths[i]), 15) << i;
      EXPECT_EQ(tap.defTable.tc80Count, tap.defTable.itcMac);
      ++checked_["widths"];
    }
    PropPars_FreeTap(&tap);
  }
  ExpectChecked({"cells", "widths", "rowHeight"});
}

TEST_F(DocPropsLibreOffice, Sections) {
  for (const Line& line : lines_) {
    if (line.kind != "SEPX") continue;
    DocSep sep;
    PropPars_InitSep(&sep);
    PropPars_ApplySepSprms(line.grpprl.data(), static_cast<uint32_t>(line.grpprl.size()), &sep);
    // Page sizes are compared as unsigned 16-bit values, so one above 32767 twips cannot appear
    // negative.
    Check("xaPage", static_cast<uint16_t>(sep.xaPage), line, 2);
    Check("yaPage", static_cast<uint16_t>(sep.yaPage), line, 2);
    Check("dxaLeft", sep.dxaLeft, line, 2);
    Check("dxaRight", sep.dxaRight, line, 2);
    Check("orient", sep.dmOrientPage, line);
    // ccolM1 holds the column count less one, so 0 means a single column.
    Check("columns", sep.ccolM1 + 1, line);
  }
  ExpectChecked({"xaPage", "yaPage", "dxaLeft", "dxaRight", "orient", "columns"});
}

}  // namespace
