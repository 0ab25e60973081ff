/*
 * Builds the ALTO tree around a cursor of current nodes (print space, block, line) and serialises
 * it on Finish. Calls must nest: BeginDocument, BeginPage, BeginTextBlock, TextLine, then String
 * and Space, CloseTextLine, EndPage and Finish; a call whose parent node is not there returns an
 * error. Content arrives either through these calls directly or as items gathered in the two
 * organisers, which EndPage turns into blocks through AltoWriteItems. ID counters run through the
 * whole document, and Finish resets the state so that the object can begin another one.
 */
#include "AltoWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "DocWrt/WriterMeasure.h"
#include "XmlOutput.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr const char* kAltoNamespace = "http://www.loc.gov/standards/alto/ns-v4#";
// The attribute holds a namespace and its schema location as a pair, so the first part must stay
// equal to kAltoNamespace.
constexpr const char* kSchemaLocation =
    "http://www.loc.gov/standards/alto/ns-v4# http://www.loc.gov/alto/v4/alto-4-0.xsd";

// The indentation goes unescaped between elements, so only XML white space is accepted.
bool IsIndentCharacter(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The schema knows three units; inches are written as 1/1200 inch.
const char* UnitName(int32_t unit) {
  // The cases must stay in step with Convert, or the declared unit would not match the numbers.
  switch (unit) {
    case 1: case 2: return "inch1200";
    case 3: return "pixel";
    default: return "mm10";
  }
}

}  // namespace

ALTOWriter::ALTOWriter(bool measuring) : measure(measuring) { Reset(); }

// Finish comes first because it may still end an open page, and writing the collected items needs
// both fonts and engine. The fonts are then dropped before the engine they were obtained with.
ALTOWriter::~ALTOWriter() {
  Finish(false);
  fonts.Clear();
  if (engine) V_Drw_Destroy(engine);
}

// Clears the counters, cursor nodes and options, but leaves alone the file handle, the tree, the
// engine and the organisers, which BeginDocument and Finish look after themselves.
void ALTOWriter::Reset() {
  nextStyle_ = nextPage_ = nextPhysical_ = nextBlock_ = nextLine_ = nextString_ = nextSpace_ = 0;
  indent_ = false;
  pageOpen_ = false;
  styleTable_.clear();
  styles_ = layout_ = printSpace_ = block_ = line_ = pugi::xml_node();
  std::memset(&options_, 0, sizeof options_);
  unit_ = 0;
}

// Divides pixels by the resolution to get inches and scales them to the unit; pixel output passes
// through unscaled. 300 pixels at 300 dpi become 1200 in inch1200 and about 254 in mm10. A
// resolution below 1 in size counts as 96, which also avoids a division by zero. The result is cut
// to float precision.
double ALTOWriter::Convert(double v, double r) const {
  if (v == 0) return 0;
  double resolution = std::fabs(r) < 1 ? 96.0 : r;
  double out;
  switch (unit_) {
    case 3: out = v; break;
    case 1: case 2: out = v / resolution * 1200.0; break;
    default: out = v / resolution * 254.00000025908; break;
  }
  return static_cast<float>(out);
}

// Formats into one shared buffer that the next call overwrites. Use the result at once; assigning
// it to a pugixml attribute copies it.
const char* ALTOWriter::Number(double value) {
  std::snprintf(number_, sizeof number_, "%0.1f", value);
  return number_;
}

// A null parent gives a null node, and pugixml ignores operations on null nodes. A chain of
// appends can thus run on after a failure and be checked once at its end.
pugi::xml_node ALTOWriter::Append(pugi::xml_node parent, const char* name) {
  return parent ? parent.append_child(name) : pugi::xml_node();
}

// Appends the attributes and does not replace existing ones, so a node may get its box only once:
// on creation, or later through CloseTextLine or SetBlockBox.
void ALTOWriter::SetBox(pugi::xml_node node, const AltoBox& box) {
  node.append_attribute("HEIGHT") = Number(box.height);
  node.append_attribute("WIDTH") = Number(box.width);
  node.append_attribute("HPOS") = Number(box.left);
  node.append_attribute("VPOS") = Number(box.top);
}

// Checks the options, creates the file and builds everything up to the empty Layout. The
// indentation is checked before the file is created, so an invalid one creates no file. Failures
// after that go through Finish(false), which closes the handle.
int ALTOWriter::BeginDocument(const char* fileName, const DOCWRTALTOXMLOPTIONS* options, bool ocr) {
  if (IsOpen()) return VK_ERR_INVALID_PARAMETER;
  DOCWRTALTOXMLOPTIONS copy;
  std::memset(&copy, 0, sizeof copy);
  // The caller's structure size decides how much is read. Below 200, or with no options, the
  // defaults apply; from 200 to 207 only the first 200 bytes are copied, with flags 0 and version
  // 4; from 208 on, 208 bytes are copied.
  bool haveOptions = options && options->Options.uStructSize >= 200;
  if (haveOptions) {
    std::memcpy(&copy, options, options->Options.uStructSize >= 208 ? 208 : 200);
    if (options->Options.uStructSize < 208) {
      copy.uFlags = 0;
      copy.nDesiredVersion = 4;
    }
    // The indentation field holds 80 bytes: only those are examined.
    size_t length = 0;
    while (length < sizeof copy.Indentation && copy.Indentation[length]) {
      if (!IsIndentCharacter(copy.Indentation[length])) return VK_ERR_XML_INDENT;
      ++length;
    }
    // With all 80 bytes in use there is no terminator, so the last character gives way to one and
    // 79 remain.
    if (length == sizeof copy.Indentation) copy.Indentation[length - 1] = 0;
  } else {
    copy.FirstPhysicalPageNumber = 1;
    copy.nDesiredVersion = 4;
  }
  VKRHANDLE handle = DocWriter_CreateOutputFile(fileName);
  if (handle == -1) return VK_ERR_FILE_CREATE;
  // Reset clears options, unit and counters, so it must run before they are assigned below.
  Reset();
  handle_ = handle;
  // This copies the caller's string pointers too, but they are read only within this call; later
  // code uses just the flags and the indentation.
  options_ = copy;
  unit_ = copy.MeasurementUnit;
  ocr_ = ocr;
  nextPhysical_ = static_cast<uint32_t>(copy.FirstPhysicalPageNumber);
  // Indented output needs both the Formatted option and a non-empty indentation.
  indent_ = copy.Formatted && copy.Indentation[0];
  // The drawing engine is made only for measuring writers and is kept for later documents.
  if (measure && !engine) {
    int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &engine);
    if (status != VK_SUCCESS) {
      engine = nullptr;
      Finish(false);
      return status;
    }
  }

  document_.reset();
  pugi::xml_node alto = document_.append_child("alto");
  alto.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  alto.append_attribute("xmlns") = kAltoNamespace;
  alto.append_attribute("xsi:schemaLocation") = kSchemaLocation;
  pugi::xml_node description = Append(alto, "Description");
  Append(description, "MeasurementUnit").text() = UnitName(unit_);
  if (copy.FileName && copy.FileName[0])
    Append(Append(description, "sourceImageInformation"), "fileName").text() = copy.FileName;
  pugi::xml_node processing = Append(description, "Processing");
  // BeginPage repeats this ID in each page's PROCESSING attribute; the two spellings must agree.
  processing.append_attribute("ID") = ocr ? "OCR.0" : "CONV.0";
  const char* steps[4][2] = {{"processingDateTime", copy.ProcessingDateTime},
                             {"processingAgency", copy.ProcessingAgency},
                             {"processingStepDescription", copy.ProcessingStepDescription},
                             {"processingStepSettings", copy.ProcessingStepSettings}};
  for (auto& step : steps)
    if (step[1]) Append(processing, step[0]).text() = step[1];
  const char* software[4][2] = {{"softwareCreator", copy.SoftwareCreator},
                                {"softwareName", copy.SoftwareName},
                                {"softwareVersion", copy.SoftwareVersion},
                                {"applicationDescription", copy.ApplicationDescription}};
  if (copy.SoftwareCreator || copy.SoftwareName || copy.SoftwareVersion || copy.ApplicationDescription) {
    pugi::xml_node node = Append(processing, "processingSoftware");
    for (auto& entry : software)
      if (entry[1]) Append(node, entry[0]).text() = entry[1];
  }
  // Styles has to come before Layout in the schema. In plain text mode styles_ stays null and
  // Style returns an error, so callers test PlainText first.
  if (!PlainText()) styles_ = Append(alto, "Styles");
  layout_ = Append(alto, "Layout");
  // Append passes null nodes on, so this one test also catches a failed root element.
  if (!layout_) {
    Finish(false);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int ALTOWriter::BeginPage(double width, double height, const AltoBox* printArea) {
  if (!IsOpen() || !layout_) return VK_ERR_NO_OUTPUT;
  const char* processing = ocr_ ? "OCR.0" : "CONV.0";
  pugi::xml_node page = Append(layout_, "Page");
  char id[32];
  std::snprintf(id, sizeof id, "PG.%u", nextPage_);
  page.append_attribute("ID") = id;
  page.append_attribute("HEIGHT") = Number(height);
  page.append_attribute("WIDTH") = Number(width);
  page.append_attribute("PHYSICAL_IMG_NR") = nextPhysical_;
  page.append_attribute("PROCESSING") = processing;
  // AltoWriteItems starts each line's box from this width, in output units.
  pageWidth = width;
  pageHeight = height;
  printSpace_ = Append(page, "PrintSpace");
  if (!printSpace_) return VK_ERR_NO_MEMORY;
  std::snprintf(id, sizeof id, "PS.%u", nextPage_);
  printSpace_.append_attribute("ID") = id;
  SetBox(printSpace_, printArea ? *printArea : AltoBox{0, 0, width, height});
  ++nextPage_;
  ++nextPhysical_;
  pageOpen_ = true;
  return VK_SUCCESS;
}

int ALTOWriter::BeginTextBlock(uint32_t width, uint32_t height, uint32_t left, uint32_t top, const char* language) {
  if (!printSpace_) return VK_ERR_NO_OUTPUT;
  uint32_t number = nextBlock_++;
  block_ = Append(printSpace_, "TextBlock");
  // Dropping the old line keeps a String from landing in the previous block.
  line_ = pugi::xml_node();
  if (!block_) return VK_ERR_NO_MEMORY;
  char id[32];
  std::snprintf(id, sizeof id, "TB.%u", number);
  block_.append_attribute("ID") = id;
  block_.append_attribute("HEIGHT") = height;
  block_.append_attribute("WIDTH") = width;
  block_.append_attribute("HPOS") = left;
  block_.append_attribute("VPOS") = top;
  // An empty language is no language code: the attribute is left out.
  if (language && language[0]) block_.append_attribute("LANG") = language;
  return VK_SUCCESS;
}

// For callers that learn the box only after writing the content; SetBlockBox adds it then.
int ALTOWriter::BeginTextBlock() {
  if (!printSpace_) return VK_ERR_NO_OUTPUT;
  block_ = Append(printSpace_, "TextBlock");
  line_ = pugi::xml_node();
  if (!block_) return VK_ERR_NO_MEMORY;
  char id[32];
  std::snprintf(id, sizeof id, "TB.%u", nextBlock_++);
  block_.append_attribute("ID") = id;
  return VK_SUCCESS;
}

void ALTOWriter::SetBlockBox(const AltoBox& box) {
  if (block_) SetBox(block_, box);
}

int ALTOWriter::TextLine(const AltoBox& box) {
  if (!block_) return VK_ERR_NO_OUTPUT;
  line_ = Append(block_, "TextLine");
  if (!line_) return VK_ERR_NO_MEMORY;
  char id[32];
  std::snprintf(id, sizeof id, "TL%u", nextLine_++);
  line_.append_attribute("ID") = id;
  // A negative width means the box is not known yet and comes with CloseTextLine.
  if (box.width >= 0) SetBox(line_, box);
  lineHasString_ = false;
  lastWasSpace_ = false;
  return VK_SUCCESS;
}

void ALTOWriter::CloseTextLine(const AltoBox* box) {
  if (!line_) return;
  // A line must hold a String: one that got none is dropped.
  if (!lineHasString_)
    block_.remove_child(line_);
  else if (box)
    SetBox(line_, *box);
  line_ = pugi::xml_node();
}

// Adds a word to the open line. The text is taken by length and must already be valid UTF-8 for
// XML. A null style or confidence leaves its attribute out, and out receives the node, on success
// only, so that the caller can add glyphs.
int ALTOWriter::String(const char* styleId, const char* text, size_t length, const char* wordConfidence,
                       const char* charConfidences, const AltoBox& box, int rotation, pugi::xml_node* out) {
  if (!line_) return VK_ERR_NO_OUTPUT;
  pugi::xml_node node = Append(line_, "String");
  if (!node) return VK_ERR_NO_MEMORY;
  char id[32];
  std::snprintf(id, sizeof id, "ST%u", nextString_++);
  node.append_attribute("ID") = id;
  node.append_attribute("CONTENT").set_value(text, length);
  SetBox(node, box);
  if (styleId) node.append_attribute("STYLEREFS") = styleId;
  if (wordConfidence) node.append_attribute("WC") = wordConfidence;
  if (charConfidences) node.append_attribute("CC") = charConfidences;
  if (rotation != 0) {
    // The rotation comes in tenths of a degree: 900 is written as "90" and 455 as "45.5".
    if (rotation % 10 == 0)
      std::snprintf(number_, sizeof number_, "%d", rotation / 10);
    else
      std::snprintf(number_, sizeof number_, "%.1f", rotation / 10.0);
    node.append_attribute("ROTATION") = number_;
  }
  lineHasString_ = true;
  lastWasSpace_ = false;
  if (out) *out = node;
  return VK_SUCCESS;
}

int ALTOWriter::Space(const AltoBox& box) {
  if (!line_) return VK_ERR_NO_OUTPUT;
  // A space only follows a String: none at the start of a line, never two in a row.
  if (!lineHasString_ || lastWasSpace_) return VK_SUCCESS;
  pugi::xml_node node = Append(line_, "SP");
  if (!node) return VK_ERR_NO_MEMORY;
  char id[32];
  std::snprintf(id, sizeof id, "SP%u", nextSpace_++);
  node.append_attribute("ID") = id;
  SetBox(node, box);
  lastWasSpace_ = true;
  return VK_SUCCESS;
}

int ALTOWriter::Style(const AltoTextStyle& values, const AltoTextStyle** out) {
  if (!IsOpen() || !styles_) return VK_ERR_INVALID_PARAMETER;
  for (const AltoTextStyle& style : styleTable_)
    if (std::strcmp(style.family, values.family) == 0 && style.type == values.type && style.width == values.width &&
        style.flags == values.flags && std::fabs(style.size - values.size) < 1.0f) {
      *out = &style;
      return VK_SUCCESS;
    }
  AltoTextStyle style = values;
  std::snprintf(style.id, sizeof style.id, "TS.%u", nextStyle_++);
  pugi::xml_node node = Append(styles_, "TextStyle");
  if (!node) return VK_ERR_NO_MEMORY;
  node.append_attribute("ID") = style.id;
  if (style.family[0]) node.append_attribute("FONTFAMILY") = style.family;
  node.append_attribute("FONTTYPE") = style.type == 0 ? "serif" : "sans-serif";
  node.append_attribute("FONTWIDTH") = style.width == 0 ? "proportional" : "fixed";
  node.append_attribute("FONTSIZE") = Number(style.size);
  std::string words;
  const std::pair<uint32_t, const char*> names[] = {
      {1, "bold"}, {2, "italics"}, {0x20, "underline"}, {4, "superscript"}, {8, "subscript"}};
  for (const auto& name : names)
    if (style.flags & name.first) {
      if (!words.empty()) words += ' ';
      words += name.second;
    }
  if (!words.empty()) node.append_attribute("FONTSTYLE") = words.c_str();
  // The result points into the vector, and a later call that adds a style may move the entries.
  // Use the pointer, or copy its id, before calling Style again.
  styleTable_.push_back(style);
  *out = &styleTable_.back();
  return VK_SUCCESS;
}

// Turns the collected items into blocks, the horizontal list first and then the rotated one, while
// the print space is still current. The cleanup below runs on failure as well, so nothing leaks
// into the next page. Without an open page only the cleanup happens.
int ALTOWriter::EndPage() {
  int status = VK_SUCCESS;
  if (pageOpen_) {
    status = AltoWriteItems(this, &horizontal);
    if (status == VK_SUCCESS) {
      if (Flags() & DOCWRT_ALTOXML_Sort) status = rotated.Organize();
      if (status == VK_SUCCESS) status = AltoWriteItems(this, &rotated);
    }
  }
  printSpace_ = block_ = line_ = pugi::xml_node();
  horizontal.Free(1);
  rotated.Free(1);
  pageOpen_ = false;
  return status;
}

// Ends an open page, writes the tree if asked to and no error has occurred, closes the file and
// returns to the unopened state. With save false the tree is thrown away. A second call finds no
// open handle and does no harm, which the destructor relies on.
int ALTOWriter::Finish(bool save) {
  int status = VK_SUCCESS;
  if (pageOpen_) status = EndPage();
  if (IsOpen()) {
    if (save && status == VK_SUCCESS) {
      // The schema wants at least one page in a layout.
      if (nextPage_ == 0) status = BeginPage(0, 0, nullptr);
      if (status == VK_SUCCESS) {
        // Without the indent flag pugixml still puts elements on separate lines, only without
        // leading white space. It also writes the XML declaration itself, as the tree has none.
        unsigned int flags = pugi::format_write_bom | (indent_ ? pugi::format_indent : 0u);
        xml_writer_redirected writer(handle_);
        document_.save(writer, options_.Indentation, flags, pugi::encoding_utf8);
        if (writer.failed) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
      }
      pageOpen_ = false;
    }
    // The handle is closed whatever happened before. A failed close counts as a write error only
    // when saving, and it does not replace an earlier error.
    if (V_RedirectedClose(handle_) != VK_SUCCESS && save && status == VK_SUCCESS)
      status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  }
  handle_ = -1;
  document_.reset();
  horizontal.Free(1);
  rotated.Free(1);
  // Reset comes last because saving still needs the indentation and its flag.
  Reset();
  return status;
}
