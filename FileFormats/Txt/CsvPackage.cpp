// The XLSX package of a CSV workbook: fixed parts, styles, one sheet, shared
// strings, deflated into a zip in memory.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "CsvFilter.h"
#include "ZipFiles.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

#include "CsvTheme.inc"


namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPkgRel[] = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  CsvFilter_AppendXmlEscaped(out, s);
  return out;
}

std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

struct ZipWriter {
  ZipFileFuncs* table = nullptr;
  zipFile zip = nullptr;
  bool Open() {
    zip = Zip_CreateInMemory(&table);
    return zip != nullptr;
  }
  int Add(const char* name, const std::string& bytes) { return AddPieces(name, {&bytes}); }
  // One entry of several pieces, so that a large part is not copied whole.
  int AddPieces(const char* name, std::initializer_list<const std::string*> pieces) {
    uint64_t total = 0;
    for (const std::string* piece : pieces) total += piece->size();
    zip_fileinfo info = {};
    const int zip64 = total > 0xFFFFFFFEu ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, zip64) != ZIP_OK)
      return VK_ERR_FORMAT;
    int st = VK_SUCCESS;
    for (const std::string* piece : pieces) {
      for (size_t at = 0; at < piece->size() && st == VK_SUCCESS;) {
        const unsigned chunk = (unsigned)std::min<size_t>(piece->size() - at, 1u << 30);
        if (zipWriteInFileInZip(zip, piece->data() + at, chunk) != ZIP_OK) st = VK_ERR_FILE_WRITE;
        at += chunk;
      }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK && st == VK_SUCCESS) st = VK_ERR_FILE_WRITE;
    return st;
  }
  int Close(uint8_t** out, uint64_t* size) {
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    zip = nullptr;
    uint8_t* bytes = nullptr;
    uint64_t length = 0;
    Zip_TakeMemoryResult(table, &bytes, &length);
    table = nullptr;
    if (!closed || !bytes) {
      free(bytes);
      return VK_ERR_FILE_WRITE;
    }
    *out = static_cast<uint8_t*>(V_LocalAlloc((size_t)length, 1, VK_SRC));
    if (*out) std::memcpy(*out, bytes, (size_t)length);
    free(bytes);
    if (!*out) return VK_ERR_NO_MEMORY;
    *size = length;
    return VK_SUCCESS;
  }
  ~ZipWriter() {
    if (zip) zipClose(zip, nullptr);
    if (table) {
      uint8_t* bytes = nullptr;
      uint64_t length = 0;
      Zip_TakeMemoryResult(table, &bytes, &length);
      free(bytes);
    }
  }
};

std::string Styles(const CsvWorkbook& w) {
  std::string s = kDecl;
  s += "<styleSheet xmlns=\"" + std::string(kMain) + "\">";
  s += "<fonts count=\"" + std::to_string(w.fonts.size() + 1) + "\">";
  s += "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
  for (const CsvFont& f : w.fonts) {
    s += "<font>";
    if (f.weight > 400) s += "<b/>";
    if (f.italic) s += "<i/>";
    if (f.underline) s += "<u/>";
    if (f.strike) s += "<strike/>";
    s += "<sz val=\"" + CsvFilter_FormatNumber(f.size) + "\"/>";
    s += "<color rgb=\"" + Hex(f.color & 0xFFFFFF, 6) + "\"/>";
    if (!f.name.empty()) s += "<name val=\"" + Escape(f.name) + "\"/>";
    s += "</font>";
  }
  s += "</fonts>";
  // Fill 1 is the gray125 pattern that spreadsheet programs expect there.
  s += "<fills count=\"" + std::to_string(w.fills.size() + 2) + "\">";
  s += "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
  for (uint32_t fill : w.fills)
    s += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + Hex(fill, 6) + "\"/></patternFill></fill>";
  s += "</fills>";
  s += "<borders count=\"" + std::to_string(w.border ? 2 : 1) + "\">";
  s += "<border><left/><right/><top/><bottom/><diagonal/></border>";
  if (w.border) {
    const std::string color = "<color rgb=\"" + Hex(w.borderColor, 8) + "\"/>";
    s += "<border>";
    for (const char* side : {"left", "right", "top", "bottom"})
      s += std::string("<") + side + " style=\"thin\">" + color + "</" + side + ">";
    s += "<diagonal/></border>";
  }
  s += "</borders>";
  s += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  s += "<cellXfs count=\"" + std::to_string(w.formats.size() + 1) + "\">";
  s += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  static const char* kHorizontal[] = {"general", "left", "center", "right", "fill", "justify", "centerContinuous",
                                      "distributed"};
  static const char* kVertical[] = {"top", "center", "bottom", "justify", "distributed"};
  for (const CsvWorkbook::Format& f : w.formats) {
    const uint32_t font = std::min<uint32_t>(f.font, (uint32_t)w.fonts.size());
    const uint32_t fill = std::min<uint32_t>(f.fill, (uint32_t)w.fills.size());
    const uint32_t border = std::min<uint32_t>(f.border, w.border ? 1 : 0);
    s += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(font) + "\" fillId=\"" +
         std::to_string(fill ? fill + 1 : 0) + "\" borderId=\"" + std::to_string(border) + "\" xfId=\"0\"";
    if (font) s += " applyFont=\"1\"";
    if (fill) s += " applyFill=\"1\"";
    if (border) s += " applyBorder=\"1\"";
    if (f.horizontal != 255 || f.vertical != 255) {
      s += " applyAlignment=\"1\"><alignment";
      if (f.horizontal <= 7) s += std::string(" horizontal=\"") + kHorizontal[f.horizontal] + "\"";
      if (f.vertical <= 4) s += std::string(" vertical=\"") + kVertical[f.vertical] + "\"";
      s += "/></xf>";
    } else {
      s += "/>";
    }
  }
  s += "</cellXfs>";
  s += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  s += "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
       "defaultPivotStyle=\"PivotStyleMedium9\"/></styleSheet>";
  return s;
}

}  // namespace

int CsvFilter_BuildXlsxPackage(const CsvWorkbook& w, uint8_t** package, uint64_t* size) {
  if (!package || !size) return VK_ERR_INVALID_PARAMETER;
  *package = nullptr;
  *size = 0;
  ZipWriter zip;
  if (!zip.Open()) return VK_ERR_NO_MEMORY;
  int st = zip.Add("_rels/.rels",
                   std::string(kDecl) + "<Relationships xmlns=\"" + kPkgRel +
                       "\"><Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"rId2\" "
                       "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                       "core-properties\" Target=\"docProps/core.xml\"/><Relationship Id=\"rId1\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>");
  if (st == VK_SUCCESS)
    st = zip.Add("docProps/core.xml",
                 std::string(kDecl) +
                     "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                     "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/"
                     "dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/"
                     "XMLSchema-instance\"><dc:creator>XlsxCreator</dc:creator><dcterms:created "
                     "xsi:type=\"dcterms:W3CDTF\">2006-09-16T00:00:00Z</dcterms:created><dcterms:modified "
                     "xsi:type=\"dcterms:W3CDTF\">2006-09-16T00:00:00Z</dcterms:modified></cp:coreProperties>");
  if (st == VK_SUCCESS) st = zip.Add("xl/theme/theme1.xml", kCsvThemeXml);
  if (st == VK_SUCCESS) st = zip.Add("xl/styles.xml", Styles(w));

  // The sheet.
  std::string sheet = std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                      "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                      "mc:Ignorable=\"x14ac\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/"
                      "9/ac\">";
  const CsvSheetXml& cells = w.sheet;
  const uint64_t count = cells.cellCount;
  const std::string& firstRef = cells.firstRef;
  const std::string& lastRef = cells.lastRef;
  const std::string dimension = firstRef.empty() ? "A1" : firstRef == lastRef ? firstRef : firstRef + ":" + lastRef;
  sheet += "<dimension ref=\"" + dimension + "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/>"
           "</sheetViews><sheetFormatPr ";
  if (w.defaultWidth != 0 && w.defaultWidth != 8 && count > 0)
    sheet += "defaultColWidth=\"" + CsvFilter_FormatNumber(w.defaultWidth) + "\" ";
  sheet += "defaultRowHeight=\"15\"/>";
  bool anyWidth = false;
  for (double width : w.widths) anyWidth = anyWidth || width >= 0;
  if (anyWidth) {
    sheet += "<cols>";
    for (size_t c = 0; c < w.widths.size(); ++c) {
      if (w.widths[c] < 0) continue;
      sheet += "<col min=\"" + std::to_string(c + 1) + "\" max=\"" + std::to_string(c + 1) + "\" width=\"" +
               CsvFilter_FormatNumber(w.widths[c]) + "\" customWidth=\"1\"/>";
    }
    sheet += "</cols>";
  }
  sheet += "<sheetData>";
  std::string tail = "</sheetData>";
  tail += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  tail += "<legacyDrawing r:id=\"rId1\"/></worksheet>";
  if (st == VK_SUCCESS) st = zip.AddPieces("xl/worksheets/sheet1.xml", {&sheet, &cells.data, &tail});
  if (st == VK_SUCCESS)
    st = zip.Add("xl/worksheets/_rels/sheet1.xml.rels",
                 std::string(kDecl) + "<Relationships xmlns=\"" + kPkgRel +
                     "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>");
  if (st == VK_SUCCESS)
    st = zip.Add("xl/drawings/vmlDrawing1.vml",
                 "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                 "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"/>");
  const bool hasStrings = !cells.strings.empty();
  if (st == VK_SUCCESS && hasStrings)
    st = zip.Add("xl/sharedStrings.xml", std::string(kDecl) + "<sst xmlns=\"" + kMain + "\" count=\"" +
                                             std::to_string(cells.stringCells) + "\" uniqueCount=\"" +
                                             std::to_string(cells.strings.size()) + "\">" + cells.shared + "</sst>");
  std::string types = std::string(kDecl) +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                      "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                      "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                      "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                      "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
  if (hasStrings)
    types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  types += "</Types>";
  if (st == VK_SUCCESS) st = zip.Add("[Content_Types].xml", types);
  if (st == VK_SUCCESS)
    st = zip.Add("docProps/app.xml",
                 std::string(kDecl) +
                     "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                     "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                     "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
                     "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
                     "</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts>"
                     "<vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts>"
                     "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false"
                     "</HyperlinksChanged><AppVersion>14.0300</AppVersion></Properties>");
  std::string rels = std::string(kDecl) + "<Relationships xmlns=\"" + kPkgRel + "\">" +
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/theme\" Target=\"theme/theme1.xml\"/>"
                     "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/styles\" Target=\"styles.xml\"/>";
  if (hasStrings)
    rels += "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  rels += "</Relationships>";
  if (st == VK_SUCCESS) st = zip.Add("xl/_rels/workbook.xml.rels", rels);
  if (st == VK_SUCCESS)
    st = zip.Add("xl/workbook.xml",
                 std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                     "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
                     "<workbookPr filterPrivacy=\"1\" defaultThemeVersion=\"124226\"/><bookViews><workbookView "
                     "xWindow=\"240\" yWindow=\"105\" windowWidth=\"14805\" windowHeight=\"8010\"/></bookViews>"
                     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"122211\"/>"
                     "</workbook>");
  if (st != VK_SUCCESS) return st;
  return zip.Close(package, size);
}
