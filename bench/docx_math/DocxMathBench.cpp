// Parsing the 2,000 equations of a generated document.xml into zone trees
// (and freeing them) against pugixml parsing that document.xml, in the same
// run: ours may take at most 1.5 times as long (best of five, order
// alternating). Exits non-zero on a miss.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "DocxMath.h"
#include "vkkrn.h"

namespace docx_math_bench {

constexpr int kRuns = 5;
// Also the expected result: main exits 1 when the XPath query finds any other number of m:oMath
// elements.
constexpr int kEquations = 2000;
constexpr double kGoal = 1.5;

// Text goes in unescaped, so callers must pass strings free of markup characters. With plain set,
// the run carries m:sty "p", the upright style that editors give function names such as sin.
std::string Run(const std::string& text, bool plain = false) {
  return std::string("<m:r>") + (plain ? "<m:rPr><m:sty m:val=\"p\"/></m:rPr>" : "") +
         "<w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr><m:t>" + text + "</m:t></m:r>";
}

// Equations as editors write them: fractions, scripts, sums, radicals,
// delimiters, functions and matrices, with their property elements.
std::string Equation(int i) {
  // The index enters the text of cases 0, 3 and 4, so those equations differ from one another;
  // cases 1 and 2 repeat the same markup each time.
  const std::string n = std::to_string(i);
  const std::string ctrl = "<m:ctrlPr><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/><w:i/></w:rPr></m:ctrlPr>";
  // With 2,000 equations each of the five forms occurs 400 times; i = 7 gives 7 % 5 = 2, the
  // radical.
  switch (i % 5) {
    case 0:
      return "<m:f><m:fPr>" + ctrl + "</m:fPr><m:num>" + Run("a") + Run("+") + Run(n) + "</m:num><m:den><m:sSup><m:sSupPr>" +
             ctrl + "</m:sSupPr><m:e>" + Run("b") + "</m:e><m:sup>" + Run("2") + "</m:sup></m:sSup></m:den></m:f>";
    case 1:
      // The three escaped bytes are the UTF-8 form of U+2211, the summation sign; undOvr puts the
      // limits below and above it.
      return "<m:nary><m:naryPr><m:chr m:val=\"\xE2\x88\x91\"/><m:limLoc m:val=\"undOvr\"/>" + ctrl +
             "</m:naryPr><m:sub>" + Run("i=1") + "</m:sub><m:sup>" + Run("n") + "</m:sup><m:e><m:sSub><m:sSubPr>" + ctrl +
             "</m:sSubPr><m:e>" + Run("x") + "</m:e><m:sub>" + Run("i") + "</m:sub></m:sSub></m:e></m:nary>";
    case 2:
      // A square root: the degree element is present but empty, and degHide hides it. The inner
      // m:sSup has no property element, unlike the one in case 0.
      return "<m:rad><m:radPr><m:degHide m:val=\"1\"/>" + ctrl + "</m:radPr><m:deg/><m:e>" + Run("b") +
             "<m:sSup><m:e>" + Run("c") + "</m:e><m:sup>" + Run("2") + "</m:sup></m:sSup>" + Run("-") + Run("4ac") +
             "</m:e></m:rad>";
    case 3:
      return "<m:func><m:funcPr>" + ctrl + "</m:funcPr><m:fName>" + Run("sin", true) + "</m:fName><m:e><m:d><m:dPr>" +
             ctrl + "</m:dPr><m:e>" + Run("x") + Run("+") + Run(n) + "</m:e></m:d></m:e></m:func>";
    default:
      // A 2 x 2 matrix in square brackets. A single m:mc with count 2 describes both columns.
      return "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/>" + ctrl + "</m:dPr><m:e><m:m><m:mPr>" +
             "<m:mcs><m:mc><m:mcPr><m:count m:val=\"2\"/><m:mcJc m:val=\"center\"/></m:mcPr></m:mc></m:mcs>" + ctrl +
             "</m:mPr><m:mr><m:e>" + Run("1") + "</m:e><m:e>" + Run("0") + "</m:e></m:mr><m:mr><m:e>" + Run("0") +
             "</m:e><m:e>" + Run(n) + "</m:e></m:mr></m:m></m:e></m:d>";
  }
}

std::string MakeDocument() {
  std::string xml =
      "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><w:body>";
  for (int i = 0; i < kEquations; ++i) {
    const std::string math = "<m:oMath>" + Equation(i) + "</m:oMath>";
    // Odd equations sit inline after a text run, even ones stand alone in an m:oMathPara, 1,000 of
    // each. Both wrap the same m:oMath element, so one query collects them all.
    if (i % 2)
      xml += "<w:p><w:r><w:t xml:space=\"preserve\">Equation " + std::to_string(i) + " </w:t></w:r>" + math + "</w:p>";
    else
      xml += "<w:p><m:oMathPara>" + math + "</m:oMathPara></w:p>";
  }
  return xml + "</w:body></w:document>";
}

size_t ParseWithPugixml(const std::string& text) {
  // In-place parsing writes into its buffer, so each call needs its own copy, whose cost is part
  // of the anchor's time. The copy is declared before the document and therefore outlives the tree
  // that points into it.
  std::vector<char> copy(text.begin(), text.end());
  pugi::xml_document xml;
  xml.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  return xml.first_child() ? 1 : 0;
}

// The nodes are handles into a tree that the caller owns and must keep alive during the call.
int ParseZones(const std::vector<pugi::xml_node>& equations, const OmmlParser& parser) {
  int elements = 0;
  for (const pugi::xml_node& node : equations) {
    OmmlZone zone;
    // The zone is cleared first because the release below also runs when the parse does not return
    // 1.
    std::memset(&zone, 0, sizeof zone);
    if (Omml_ParseZone(&parser, node.internal_object(), &zone) == 1) elements += zone.root->count;
    // Releasing inside the loop puts the freeing within the measured time and keeps one zone alive
    // at a time.
    Omml_ReleaseZone(&zone);
  }
  return elements;
}

}  // namespace docx_math_bench

int main() {
  using namespace docx_math_bench;
  const std::string text = MakeDocument();
  pugi::xml_document xml;
  // load_string parses a private copy, so text stays intact for the anchor's runs.
  xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  std::vector<pugi::xml_node> equations;
  for (const pugi::xpath_node& node : xml.select_nodes("//m:oMath")) equations.push_back(node.node());
  OmmlParser parser;
  OmmlMathProps_Init(&parser);
  // An untimed pass comes first. Storing the results in a volatile keeps the measured work from
  // being optimised away.
  volatile int sink = ParseZones(equations, parser);
  double ours = 1e9, anchor = 1e9;
  // Our side starts from the tree parsed above, so its time covers the zones alone and not the XML
  // parse.
  vkbench::BestAlternating(
      kRuns, [&] { sink = sink + ParseZones(equations, parser); },
      [&] { sink = sink + static_cast<int>(ParseWithPugixml(text)); }, &ours, &anchor);
  const double ratio = ours / anchor;
  std::printf("docx math: %zu equations in %.1f KB, zone parse %.2f ms, pugixml parse %.2f ms, ratio %.2f (goal <= %.1f)\n",
              equations.size(), text.size() / 1024.0, ours * 1e3, anchor * 1e3, ratio, kGoal);
  return equations.size() == kEquations && ratio <= kGoal ? 0 : 1;
}
