// 200 pages of about 300 recognised words written as TXT, RTF, XLS and ALTO
// XML through the writer API. Anchors: LibreOffice headless exporting the
// same words to each format (start-up included; goal: at most a quarter of
// its time), and a python3-lxml script building and saving the same ALTO
// tree (goal: at most its time). Exits 1 when a goal is missed; a missing
// anchor program is reported and its goal skipped.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "vkdocwrt.h"

namespace {

// Makes one set of words, writes it through the writer API in each format and times other programs
// on the same words. MakeContent keeps each word wide for WriteOurs and narrow for the text files
// that LibreOffice and the Python script read. WriteOurs and RunTimed give -1 on failure, which
// main tests before it forms a ratio. A failure of our writer or of an installed LibreOffice
// clears ok, while an absent anchor leaves it alone. The text files have to be written before
// either anchor runs.
constexpr int kPages = 200;
constexpr int kLines = 15;
constexpr int kWordsPerLine = 20;

using Word = BenchWord;

std::vector<std::vector<Word>> MakeContent() {
  static const char* const kVocabulary[] = {"the",     "recognised", "page",   "holds",  "words",   "of",
                                            "varying", "length",     "and",    "some",   "numbers", "12345",
                                            "between", "columns",    "report", "annual", "figure",  "table"};
  std::vector<std::vector<Word>> pages(kPages);
  // The state runs on from page to page, so the pages differ, and the fixed start gives the same
  // words in each run of the bench.
  uint32_t state = 7;
  for (auto& page : pages)
    for (int line = 0; line < kLines; ++line) {
      double x = 100;
      for (int w = 0; w < kWordsPerLine; ++w) {
        state = state * 1664525u + 1013904223u;
        std::string narrow = kVocabulary[(state >> 8) % (sizeof kVocabulary / sizeof *kVocabulary)];
        page.push_back({std::wstring(narrow.begin(), narrow.end()), narrow, x, 150.0 + line * 60});
        // 14 a character is also the width WriteBenchPages gives a word, which leaves 16 between
        // words: "the" at 100 ends at 142 and the next word starts at 158.
        x += narrow.size() * 14 + 16;
      }
    }
  return pages;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double WriteOurs(const BenchPages& pages, int format, DOCWRTOPTIONS* options, const std::string& path) {
  return WriteBenchPages(pages, format, options, path);
}

double RunTimed(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

bool Have(const std::string& program) { return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

int main() {
  const auto pages = MakeContent();
  const std::string dir = "/tmp/vk_bench_writers_" + std::to_string(getpid());
  // LibreOffice names its output after the input, so words.txt saved as TXT would land on the
  // input itself; the lo folder keeps them apart.
  std::system(("mkdir -p " + dir + "/lo").c_str());
  // The same words as LibreOffice's input: text lines, and a CSV with one line a row.
  {
    // The streams end with this block, which flushes and closes both files before another program
    // opens them.
    std::ofstream text(dir + "/words.txt"), csv(dir + "/words.csv");
    for (const auto& page : pages) {
      for (int line = 0; line < kLines; ++line) {
        for (int w = 0; w < kWordsPerLine; ++w) {
          const std::string& word = page[static_cast<size_t>(line * kWordsPerLine + w)].narrow;
          text << (w ? " " : "") << word;
          csv << (w ? " " : "") << word;
        }
        text << "\n";
        csv << "\n";
      }
      text << "\f";
    }
  }
  bool ok = true;
  struct Format {
    const char* name;
    int format;
    uint32_t size;
    const char* extension;
    const char* loFilter;
    const char* loInput;
  } formats[] = {
      {"TXT", DOCUMENTFORMAT_TEXT, sizeof(DOCWRTTXTOPTIONS), "txt", "txt:Text", "words.txt"},
      {"RTF", DOCUMENTFORMAT_RTF, sizeof(DOCWRTRTFOPTIONS), "rtf", "rtf", "words.txt"},
      {"XLS", DOCUMENTFORMAT_XLS, sizeof(DOCWRTXLSOPTIONS), "xls", "xls", "words.csv"},
  };
  const bool office = Have("soffice");
  for (const Format& f : formats) {
    // The option records differ in size by format, so a zeroed byte buffer of the format's size
    // takes the place of the struct. It has to outlive WriteOurs, which gets a pointer into it.
    std::vector<uint8_t> record(f.size, 0);
    auto* options = reinterpret_cast<DOCWRTOPTIONS*>(record.data());
    options->uStructSize = f.size;
    V_DocWriterGetDefaultOptions(f.format, options);
    double ours = WriteOurs(pages, f.format, options, dir + "/ours." + f.extension);
    if (ours < 0) {
      std::printf("%s: our writer failed\n", f.name);
      ok = false;
      continue;
    }
    if (!office) {
      std::printf("%s: ours %.3f s; LibreOffice not installed, goal skipped\n", f.name, ours);
      continue;
    }
    // A profile folder of its own keeps the run off the user's LibreOffice settings. The first
    // format's run also has to create it, and the later ones find it there.
    std::string command = "soffice -env:UserInstallation=file://" + dir + "/profile --headless --norestore " +
                          "--convert-to " + f.loFilter + " --outdir " + dir + "/lo " + dir + "/" + f.loInput +
                          " >/dev/null 2>&1";
    double anchor = RunTimed(command);
    if (anchor < 0) {
      std::printf("%s: LibreOffice failed (%s)\n", f.name, command.c_str());
      ok = false;
      continue;
    }
    double ratio = ours / anchor;
    bool met = ratio <= 0.25;
    ok = ok && met;
    std::printf("%s: ours %.3f s, anchor %.3f s (%s), ratio %.3f, goal <= 0.25: %s\n", f.name, ours, anchor,
                command.c_str(), ratio, met ? "met" : "MISSED");
  }

  // ALTO: the writer against python3-lxml building and saving the same tree.
  DOCWRTALTOXMLOPTIONS alto;
  std::memset(&alto, 0, sizeof alto);
  // The size is that of the whole ALTO record, not of its Options member, although the calls below
  // are handed only that member's address.
  alto.Options.uStructSize = sizeof alto;
  V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_ALTOXML, &alto.Options);
  double ours = WriteOurs(pages, DOCUMENTFORMAT_ALTOXML, &alto.Options, dir + "/ours.xml");
  // The script has 200 pages and 15 lines written into it, which must follow kPages and kLines:
  // with fewer pages in words.txt, words[p * 15 + l] runs past the end and the script fails. The
  // form feeds are removed because splitlines breaks at them too; left in, the first line of the
  // second page would sit at index 16 instead of 15. The clock starts after the lxml import, so
  // Python's start-up isn't counted, unlike LibreOffice's above.
  const char* script = R"(import sys, time
from lxml import etree
start = time.perf_counter()
ns = "http://www.loc.gov/standards/alto/ns-v4#"
root = etree.Element("{%s}alto" % ns, nsmap={None: ns})
description = etree.SubElement(root, "{%s}Description" % ns)
etree.SubElement(description, "{%s}MeasurementUnit" % ns).text = "mm10"
styles = etree.SubElement(root, "{%s}Styles" % ns)
etree.SubElement(styles, "{%s}TextStyle" % ns, ID="TS.0", FONTFAMILY="Liberation Serif", FONTTYPE="serif", FONTWIDTH="proportional", FONTSIZE="10.1")
layout = etree.SubElement(root, "{%s}Layout" % ns)
words = [line.split() for line in open(sys.argv[1]).read().replace("\f", "").splitlines()]
s = sp = 0
for p in range(200):
    page = etree.SubElement(layout, "{%s}Page" % ns, ID="PG.%d" % p, HEIGHT="2794.0", WIDTH="2159.0", PHYSICAL_IMG_NR=str(p + 1), PROCESSING="CONV.0")
    space = etree.SubElement(page, "{%s}PrintSpace" % ns, ID="PS.%d" % p, HEIGHT="2794.0", WIDTH="2159.0", HPOS="0.0", VPOS="0.0")
    block = etree.SubElement(space, "{%s}TextBlock" % ns, ID="TB.%d" % p)
    for l in range(15):
        line = etree.SubElement(block, "{%s}TextLine" % ns, ID="TL%d" % (p * 15 + l), HEIGHT="40.0", WIDTH="1800.0", HPOS="100.0", VPOS="%0.1f" % (150 + l * 60))
        for i, word in enumerate(words[p * 15 + l]):
            if i:
                etree.SubElement(line, "{%s}SP" % ns, ID="SP%d" % sp, HEIGHT="40.0", WIDTH="10.0", HPOS="1.0", VPOS="2.0")
                sp += 1
            etree.SubElement(line, "{%s}String" % ns, ID="ST%d" % s, CONTENT=word, HEIGHT="40.0", WIDTH="50.0", HPOS="1.0", VPOS="2.0", STYLEREFS="TS.0")
            s += 1
        block.set("HEIGHT", "900.0")
etree.ElementTree(root).write(sys.argv[2], xml_declaration=True, encoding="UTF-8")
print("%.6f" % (time.perf_counter() - start))
)";
  // The temporary stream closes the file at the end of this statement, before popen starts Python.
  std::ofstream(dir + "/alto.py") << script;
  std::string command = "/usr/bin/python3 " + dir + "/alto.py " + dir + "/words.txt " + dir + "/lxml.xml";
  FILE* pipe = popen(command.c_str(), "r");
  double anchor = -1;
  if (pipe) {
    // The script prints its seconds and nothing else. If Python or lxml is missing there is no
    // number to read, and the negative anchor then skips the goal below.
    if (std::fscanf(pipe, "%lf", &anchor) != 1) anchor = -1;
    pclose(pipe);
  }
  if (ours < 0) {
    std::printf("ALTO: our writer failed\n");
    ok = false;
  } else if (anchor <= 0) {
    std::printf("ALTO: ours %.3f s; python3-lxml not available, goal skipped\n", ours);
  } else {
    bool met = ours <= anchor;
    ok = ok && met;
    std::printf("ALTO: ours %.3f s, anchor %.3f s (%s, build and save inside the script), ratio %.3f, goal <= 1: %s\n",
                ours, anchor, command.c_str(), ours / anchor, met ? "met" : "MISSED");
  }
  std::system(("rm -rf " + dir).c_str());
  return ok ? 0 : 1;
}
