/*
 * Turns the argument list into an Options value and reports the first mistake as a message, an
 * empty string meaning success. ParseCommandLine takes the command from the first argument, walks
 * the rest in any order, and checks which options fit the command only once all have been read.
 * Numbers go through ParsePositive, which also takes the null that stands for a missing value.
 */
#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vkdoc {
namespace {

// Accepts a whole decimal number from 1 to max. Null and empty text fail, and out is written only
// on success, so an option keeps its earlier value after a refusal.
bool ParsePositive(const char* text, int max, int& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // errno catches numbers too large for a long, and *end catches anything left over: "12x" stops
  // at the x and "abc" at its first letter.
  if (errno || *end || v < 1 || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// Only a dot after the last slash counts: "a/b.TAR.GZ" gives "gz", "dir.d/file" gives nothing. A
// name ending in a dot also gives "".
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// One string literal with static storage, which the caller must not free. It is separate from the
// parser, so a new option has to be added in both places.
const char* UsageText() {
  return "usage: vkdoc info FILE [--password P]\n"
         "       vkdoc render FILE [--page N] [--dpi D] [--password P] [--progress] -o PAGE.png\n"
         "       vkdoc convert IN -o OUT [--page N] [--dpi D] [--quality F] [--dxf-version 12|13] [--password P] [--progress]\n"
         "       vkdoc ocr IN -o OUT [--page N] [--dpi D] [--password P] [--progress]\n"
         "       vkdoc --version\n"
         "OUT's extension picks the format: png, jpg, jpeg, tif, tiff, bmp, gif; convert also pdf,\n"
         "json (a document's text, formats and tables as document-core JSON), ppt, dxf, plt and pcl.\n"
         "A drawing (DXF, PCL, HP-GL/2) converts to dxf, plt (HP-GL/2 plot) or pcl (PCL 5 job) as\n"
         "a drawing; any other page becomes a dxf drawing of the page as a picture, in a folder\n"
         "named after the file. --dxf-version 12 writes AC1009, 13 (the default) AC1012.\n"
         "convert writes every page, a one-page document's too, as OUT-1.ext, OUT-2.ext, ...\n"
         "unless --page is given (then OUT itself);\n"
         "--quality F sets a JPEG's quality factor: its tables are the standard's scaled by F/50\n"
         "(2 finest, 255 coarsest; 15 by default; 0 lossless). Smaller is finer, unlike the 1-100\n"
         "quality of common tools: F 10 matches their quality 90, 15 their 85, 25 their 75.\n"
         "a PDF holds every page (or the one --page names) as a page image, a PPT presentation\n"
         "as a slide of one picture each, sized at 96 pixels per inch of the page's picture.\n"
         "--accept-damaged draws PDF pages whose compressed streams are damaged (what can be\n"
         "decoded) instead of failing.\n"
         "--dpi sets the resolution documents are rendered at, and that of pictures which store\n"
         "none; without it such a picture of a paper size (A4, Letter, Legal) at 150-600 dpi\n"
         "takes that resolution, any other 300 dpi. Pictures that store one keep it.\n"
         "An intermediate OCR document (.vkd) converts to PDF only: its recognised pages\n"
         "become page images with their words as searchable text under them.\n"
         "ocr recognises every page (or the one --page names) and writes the text in OUT's\n"
         "format: pdf (the page image over its text), docx, rtf, txt, html, xls, epub, mobi,\n"
         "xml, alto (ALTO XML) or vkd (the intermediate OCR document, which convert turns into a\n"
         "searchable PDF later).\n"
         "Long runs show \"page N of M\" on standard error when it is a terminal, or always\n"
         "with --progress.\n"
         "--sheet-pages printed|area|whole: sheets as printed (default), one printable area each, or\n"
         "whole (one page per sheet of its used size).\n"
         "--hidden-slides: a presentation's hidden slides are pages too (left out by default).\n"
         "--message N: the Nth message of a mail store (.pst, .ost; the first by default).\n";
}

// On an error the options read so far stay in o, so the caller should use it only when the result
// is empty. A repeated option keeps its last value, except the output, which may be given once.
std::string ParseCommandLine(int argc, char** argv, Options& o) {
  if (argc < 2) return "no command given";
  const std::string first = argv[1];
  // The comma expression stores the command and returns "" as success; further arguments are not
  // looked at.
  if (first == "--version" || first == "version") return o.command = "version", "";
  if (first == "--help" || first == "-h" || first == "help") return o.command = "help", "";
  if (first != "info" && first != "render" && first != "convert" && first != "ocr") return "unknown command '" + first + "'";
  o.command = first;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument by moving i, so the loop does not see it again, and returns null at
    // the end of the list. The argument is taken whatever it looks like: after --password, "-x" is
    // the password.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "-o" || a == "--output") {
      const char* v = value("-o");
      if (!v || !*v) return a + " needs a file name";
      if (!o.output.empty()) return "-o given twice ('" + o.output + "' and '" + v + "'); give one output";
      o.output = v;
    } else if (a == "--page") {
      if (!ParsePositive(value("--page"), 1000000, o.page)) return "--page needs a page number from 1";
    } else if (a == "--dpi") {
      if (!ParsePositive(value("--dpi"), 2400, o.dpi)) return "--dpi needs a resolution from 1 to 2400";
    } else if (a == "--dxf-version") {
      const char* v = value("--dxf-version");
      // The null test must come first, since building a std::string from a null pointer is
      // undefined.
      if (v && std::string(v) == "12") o.dxfVersion = 12;
      else if (v && std::string(v) == "13") o.dxfVersion = 13;
      else return "--dxf-version needs 12 (AC1009) or 13 (AC1012)";
    } else if (a == "--quality") {
      const char* v = value("--quality");
      int q = 0;
      // 0 needs its own branch because ParsePositive starts at 1; the q >= 2 below then leaves out
      // 1. The local q keeps a refused 1 from reaching the options.
      if (v && std::string(v) == "0") o.quality = 0;
      else if (ParsePositive(v, 255, q) && q >= 2) o.quality = q;
      else return "--quality needs a JPEG quality factor: 0 (lossless) or 2 to 255";
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--sheet-pages") {
      const char* v = value("--sheet-pages");
      const std::string mode = v ? v : "";
      if (mode == "printed") o.sheetPages = 2;
      else if (mode == "area") o.sheetPages = 1;
      else if (mode == "whole") o.sheetPages = 0;
      else return "--sheet-pages needs printed, area or whole";
    } else if (a == "--message") {
      // The limit is the largest 32-bit int, so the narrowing in ParsePositive cannot overflow.
      if (!ParsePositive(value("--message"), 2147483647, o.message)) return "--message needs a message number (1, 2, ...)";
    } else if (a == "--hidden-slides") {
      o.hiddenSlides = true;
    } else if (a == "--password") {
      const char* v = value("--password");
      if (!v) return "--password needs a value";
      o.password = v;
      // Tells an empty password that was given from none at all; unlike -o, this option accepts an
      // empty value.
      o.hasPassword = true;
    } else if (a == "--accept-damaged") {
      o.acceptDamaged = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // Must stay behind the known options. A lone "-" is let through and is treated as a file
      // name.
      return "unknown option '" + a + "'";
    } else if (o.input.empty()) {
      // An empty argument also lands here and leaves the input empty, so the check after the loop
      // reports it as missing.
      o.input = a;
    } else {
      return "unexpected argument '" + a + "'";
    }
  }
  // These checks wait until the loop is done because the options may come before or after the
  // input file.
  if (o.input.empty()) return o.command + " needs an input file";
  if (o.command == "info" && !o.output.empty()) return "info takes no -o";
  if (o.command != "info" && o.output.empty()) return o.command + " needs -o OUTPUT";
  // 0 can stand for "not given" because ParsePositive never yields it.
  if (o.command == "info" && (o.page || o.dpi)) return "info takes no --page or --dpi";
  if (o.command == "info" && o.progress) return "info takes no --progress";
  return "";
}

}  // namespace vkdoc
