// The recognised text of an intermediate OCR document as JSON: pages of
// paragraphs of lines of words, grouped by the flags of the recognised
// characters and placed in another unit (points at 300 dpi by default).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "SafeSave.h"
#include "Wide2Utf8.h"
#include "vkdocwrt.h"
#include "vkkrn.h"

namespace {

// Positions is a bit set, so one character can end its word, line and paragraph at once; 4 | 1 = 5
// ends a word and a line.
constexpr uint32_t kEndsLine = 1;
constexpr uint32_t kEndsWord = 4;
// Any one of the three bits is enough. MeasureLine lets them end the line as well, so a character
// with 8 and without 1 closes both its line and its paragraph.
constexpr uint32_t kEndsParagraph = 2 | 8 | 16;
constexpr int kOpenCreateTruncate = 0x242;
constexpr int kModeReadWrite = 0666;

// Source units, held in 64 bits so that adding a base to an edge cannot overflow. The averaged
// base sits in bottom at angle 0, in right at 90 and 270, and in top at any other angle.
struct LineBox {
  int64_t left, top, right, bottom;  // one member carries the line's average base value
};

// Position and length are already scaled to output units. The orientation must point to a string
// literal, because WritePage stores the pointer without copying the text.
struct JsonWord {
  double x, y, length;
  int32_t fontSize;
  std::string text;  // UTF-8
  const char* orientation;
};

struct JsonLine {
  double box[4];
  std::vector<JsonWord> words;
};

using JsonParagraph = std::vector<JsonLine>;

// The scale is 72 / 300, so the default page comes to 2550 * 0.24 = 612 by 3300 * 0.24 = 792.
// Zeroing the rest leaves bBottomLeftOrigin off, so y grows downwards.
DOCWRTJSONOPTIONS DefaultJsonOptions() {
  DOCWRTJSONOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  options.nPageWidth = 2550;
  options.nPageHeight = 3300;
  options.nResolution = 300;
  options.dXScale = 0.24;
  options.dYScale = 0.24;
  return options;
}

// Returns literals, which live as long as the program. An angle outside the three cases counts as
// upright.
const char* OrientationName(int angle) {
  switch (angle) {
    case 90: return "L";
    case 180: return "D";
    case 270: return "R";
    default: return "U";
  }
}

bool IsVertical(int angle) { return angle == 90 || angle == 270; }

// State for one export. BuildZone turns characters into words, lines and paragraphs, WritePage
// moves a page's paragraphs into the JSON tree, and WriteFile saves the tree after the last page.
// Any failure on the way ends the export before the target is touched.
class JsonExporter {
 public:
  // Options whose size field does not match are replaced by the defaults as a whole, without an
  // error; null is treated the same way.
  explicit JsonExporter(const DOCWRTJSONOPTIONS* options)
      : options_(options && options->Options.uStructSize == sizeof *options ? *options : DefaultJsonOptions()) {
    // AddMember needs an object, and a new rapidjson document is null. A document without OCR
    // pages is therefore saved as an empty object.
    document_.SetObject();
    // Page height in output units, rounded to a whole number: 3300 * 0.24 + 0.5 = 792.5 becomes
    // 792. Y flips against this value.
    pageTop_ = std::trunc(options_.nPageHeight * options_.dYScale + 0.5);
  }

  int Export(DocumentWriterLD* object, const char* path);

 private:
  int ExportPage(DocumentWriterLD* object, int32_t index);
  int BuildZone(const LdCharacterList& list);
  bool MeasureLine(const LdCharacterRecord* chars, uint32_t count, uint32_t start, int angle, uint32_t* end,
                   LineBox* box) const;
  int EmitWord(int angle, const LineBox& box);
  void EmitLine(int angle, const LineBox& box, bool mayExchange);
  void WritePage();
  int WriteFile(const char* path);
  // With a bottom-left origin and the default scales, a source y of 100 becomes 792 - 24 = 768;
  // otherwise it is 24.
  double Y(double value) const {
    double y = value * options_.dYScale;
    return options_.bBottomLeftOrigin ? pageTop_ - y : y;
  }

  DOCWRTJSONOPTIONS options_;
  double pageTop_;
  // Its allocator owns the copied word texts, so they outlast the per-page vectors.
  rapidjson::Document document_;
  std::vector<JsonParagraph> paragraphs_;  // finished paragraphs of the page
  JsonParagraph paragraph_;
  // Filled by EmitWord and emptied by EmitLine, which takes the words over into the finished line.
  std::vector<JsonWord> lineWords_;
  std::wstring wordText_;
  int64_t wordLeft_ = 0, wordTop_ = 0, wordRight_ = 0, wordBottom_ = 0;
  double wordSize_ = 0;
};

// Starts with the extremes reversed, so the first character's bounds replace all four through
// plain min and max.
void ResetExtents(int64_t* left, int64_t* top, int64_t* right, int64_t* bottom) {
  *left = INT32_MAX;
  *top = INT32_MAX;
  *right = INT32_MIN;
  *bottom = INT32_MIN;
}

// Finds the character that ends the line begun at start, and the line's box
// with the average of the running base values in place of its base side.
bool JsonExporter::MeasureLine(const LdCharacterRecord* chars, uint32_t count, uint32_t start, int angle,
                               uint32_t* end, LineBox* box) const {
  int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = 0;
  int64_t running = INT32_MIN, sum = 0, n = 0;
  for (uint32_t k = start; k < count; ++k) {
    const LdCharacterRecord& c = chars[k];
    left = std::min<int64_t>(left, c.Bounds.left);
    top = std::min<int64_t>(top, c.Bounds.top);
    right = std::max<int64_t>(right, c.Bounds.right);
    bottom = std::max<int64_t>(bottom, c.Bounds.bottom);
    // The base is an offset: from the smallest top so far at angle 0, from the smallest left so
    // far at 90 and 270, and back from the character's own bottom otherwise. At angle 0 a top of
    // 100 and a base of 30 give 130.
    int64_t base = angle == 0 ? c.Base + top : IsVertical(angle) ? c.Base + left : int64_t(c.Bounds.bottom) - c.Base;
    // The maximum runs on across words, and each word end adds its current value to the average.
    // Words ending at 130 and 134 give (130 + 134) / 2 = 132.
    running = std::max(running, base);
    if (c.Positions & kEndsWord) {
      sum += running;
      ++n;
    }
    if (c.Positions & (kEndsLine | kEndsParagraph)) {
      // A last character without the word bit still adds one sample. That also keeps n at 1 or
      // more for the division below.
      if (!(c.Positions & kEndsWord)) {
        sum += running;
        ++n;
      }
      int64_t average = sum / n;
      *box = {left, top, right, bottom};
      if (angle == 0)
        box->bottom = average;
      else if (IsVertical(angle))
        box->right = average;
      else
        box->top = average;
      *end = k;
      return true;
    }
  }
  // end and box are written only on success, so the caller must not read them after false.
  return false;
}

// Closes the current word and resets the word state for the next one. It needs the box of the
// whole line, because all words of an upright line share the averaged base in box.bottom as their
// y.
int JsonExporter::EmitWord(int angle, const LineBox& box) {
  double x, y, length;
  switch (angle) {
    case 0: x = double(wordLeft_), y = double(box.bottom), length = double(wordRight_ - wordLeft_); break;
    case 90: x = double(box.right), y = double(wordTop_), length = double(wordBottom_ - wordTop_); break;
    case 270: x = double(box.left), y = double(wordTop_), length = double(wordBottom_ - wordTop_); break;
    default: x = double(wordRight_), y = double(box.top), length = double(wordRight_ - wordLeft_); break;
  }
  WIDE_2_UTF8 text(wordText_.c_str(), static_cast<int>(wordText_.size()));
  if (!text.Ok()) return VK_ERR_NO_MEMORY;
  JsonWord word;
  word.x = x * options_.dXScale;
  word.y = Y(y);
  word.length = length * options_.dXScale;
  // Converting a double beyond the range of int32_t is undefined, so the value is capped first.
  word.fontSize = static_cast<int32_t>(std::min<double>(wordSize_, INT32_MAX));
  word.text.assign(text.c_str(), text.Size());
  word.orientation = OrientationName(angle);
  lineWords_.push_back(std::move(word));
  wordText_.clear();
  ResetExtents(&wordLeft_, &wordTop_, &wordRight_, &wordBottom_);
  // Lower than any real size, so the next word's first character sets it.
  wordSize_ = -HUGE_VAL;
  return VK_SUCCESS;
}

// The box is written as left, bottom, width, height. With the default options, left 100, right
// 600, top 100 and bottom 150 give 24, 36, 120, 12. The absolute values are needed because a
// bottom-left origin turns the order of y0 and y1 round.
void JsonExporter::EmitLine(int angle, const LineBox& box, bool mayExchange) {
  double x0 = double(box.left) * options_.dXScale;
  double x1 = double(box.right) * options_.dXScale;
  double y0 = Y(double(box.top));
  double y1 = Y(double(box.bottom));
  double w = std::fabs(x1 - x0);
  double h = std::fabs(y1 - y0);
  // Width and height change places only for a line closed with the line bit; one closed by a
  // paragraph bit alone keeps them as measured.
  if (mayExchange && angle != 0 && angle != 180) std::swap(w, h);
  JsonLine line;
  line.box[0] = x0;
  line.box[1] = y1;
  line.box[2] = w;
  line.box[3] = h;
  // The new line's list is empty, so the swap also leaves lineWords_ empty for the next line.
  line.words.swap(lineWords_);
  paragraph_.push_back(std::move(line));
}

// Reads each line twice: MeasureLine finds its end and averaged base, then the second pass cuts it
// into words that need that base. The angle of the first character holds for the whole line.
int JsonExporter::BuildZone(const LdCharacterList& list) {
  const LdCharacterRecord* chars = list.Characters;
  uint32_t count = chars ? list.Count : 0;
  paragraph_.clear();
  lineWords_.clear();
  wordText_.clear();
  ResetExtents(&wordLeft_, &wordTop_, &wordRight_, &wordBottom_);
  wordSize_ = -HUGE_VAL;
  uint32_t i = 0;
  while (i < count) {
    int angle = chars[i].Orientation;
    uint32_t end = 0;
    LineBox box;
    if (!MeasureLine(chars, count, i, angle, &end, &box)) break;  // no line end: the rest is not exported
    for (uint32_t k = i; k <= end; ++k) {
      const LdCharacterRecord& c = chars[k];
      wordText_.push_back(static_cast<wchar_t>(c.Code));
      wordLeft_ = std::min<int64_t>(wordLeft_, c.Bounds.left);
      wordTop_ = std::min<int64_t>(wordTop_, c.Bounds.top);
      wordRight_ = std::max<int64_t>(wordRight_, c.Bounds.right);
      wordBottom_ = std::max<int64_t>(wordBottom_, c.Bounds.bottom);
      double size = std::max<double>(wordSize_, c.FontSize);
      // Rounded to a whole size of at least 1 after each character: 11.6 becomes 12, and 0.2
      // becomes 1.
      wordSize_ = std::max(1.0, std::floor(size + 0.5));
      if (c.Positions & kEndsWord) {
        int status = EmitWord(angle, box);
        if (status != VK_SUCCESS) return status;
      }
    }
    uint32_t flags = chars[end].Positions;
    EmitLine(angle, box, (flags & kEndsLine) != 0);
    if (flags & kEndsParagraph) {
      paragraphs_.push_back(std::move(paragraph_));
      // A moved-from vector has no guaranteed content, so it is cleared before the next paragraph
      // uses it.
      paragraph_.clear();
    }
    i = end + 1;
  }
  return VK_SUCCESS;
}

// Builds the tree from the words up, since PushBack and AddMember move a value into its parent and
// leave the source null. A page without paragraphs still gets its member, with an empty array.
void JsonExporter::WritePage() {
  auto& allocator = document_.GetAllocator();
  rapidjson::Value paragraphs(rapidjson::kArrayType);
  for (const JsonParagraph& source : paragraphs_) {
    rapidjson::Value lines(rapidjson::kArrayType);
    for (const JsonLine& line : source) {
      rapidjson::Value box(rapidjson::kArrayType);
      for (double v : line.box) box.PushBack(v, allocator);
      rapidjson::Value words(rapidjson::kArrayType);
      for (const JsonWord& w : line.words) {
        rapidjson::Value word(rapidjson::kObjectType);
        word.AddMember("x", w.x, allocator);
        word.AddMember("y", w.y, allocator);
        word.AddMember("length", w.length, allocator);
        word.AddMember("font-size", w.fontSize, allocator);
        // Passing the allocator copies the text, which is needed because paragraphs_ is cleared
        // below while the document lives on until WriteFile.
        word.AddMember("text", rapidjson::Value(w.text.data(), static_cast<rapidjson::SizeType>(w.text.size()), allocator),
                       allocator);
        word.AddMember("orientation", rapidjson::StringRef(w.orientation), allocator);
        words.PushBack(word, allocator);
      }
      rapidjson::Value entry(rapidjson::kObjectType);
      entry.AddMember("box", box, allocator);
      entry.AddMember("Word", words, allocator);
      lines.PushBack(entry, allocator);
    }
    rapidjson::Value paragraph(rapidjson::kObjectType);
    paragraph.AddMember("Line", lines, allocator);
    paragraphs.PushBack(paragraph, allocator);
  }
  rapidjson::Value page(rapidjson::kObjectType);
  page.AddMember("Para", paragraphs, allocator);
  // One "Page" member per page entry: the names repeat on purpose.
  document_.AddMember("Page", page, allocator);
  paragraphs_.clear();
}

int JsonExporter::ExportPage(DocumentWriterLD* object, int32_t index) {
  LdPageRecord page;
  std::memset(&page, 0, sizeof page);
  page.Info.uStructSize = sizeof page;
  int status = object->ReadPage(index, &page, 0);
  if (status == VK_SUCCESS) {
    // Caught here and not left to the API function, so that FreePage below still runs when memory
    // runs out.
    try {
      for (uint32_t l = 0; l < page.nCharListCount && page.pCharLists && status == VK_SUCCESS; ++l)
        status = BuildZone(page.pCharLists[l]);
      if (status == VK_SUCCESS) WritePage();
    } catch (const std::bad_alloc&) {
      status = VK_ERR_NO_MEMORY;
    }
  }
  object->FreePage(&page);
  return status;
}

// The whole text is built in memory first, so a failed conversion leaves the file system alone.
int JsonExporter::WriteFile(const char* path) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // Scales that overflow to infinity have no JSON form.
  if (!document_.Accept(writer)) return VK_ERR_INVALID_PARAMETER;
  // A short JSON file would read as a different document: it replaces
  // the target only when whole.
  SafeSave output;
  int status = output.Begin(path);
  if (status != VK_SUCCESS) return status;
  VKRHANDLE file = V_RedirectedOpenA(output.Path(), kOpenCreateTruncate, kModeReadWrite);
  if (file == VK_INVALID_RHANDLE || file == 0) return VK_ERR_FILE_CREATE;
  auto size = static_cast<int64_t>(buffer.GetSize());
  int64_t written = V_RedirectedWriteBig(file, buffer.GetString(), size);
  // The close is part of the result: a short write or a failed close reaches Finish as a write
  // error. The handle is closed before Finish runs.
  const bool closed = V_RedirectedClose(file) == VK_SUCCESS;
  return output.Finish(written == size && closed ? VK_SUCCESS : VK_ERR_FILE_WRITE);
}

// Entries are numbered from 1, and those of another kind are skipped. The file is written only
// after every page has succeeded.
int JsonExporter::Export(DocumentWriterLD* object, const char* path) {
  uint32_t count = object->GetPageCount();
  for (uint32_t i = 1; i <= count; ++i) {
    LdEntryInfo info;
    std::memset(&info, 0, sizeof info);
    info.uStructSize = sizeof info;
    int status = object->GetEntryInfo(static_cast<int32_t>(i), &info);
    if (status != VK_SUCCESS) return status;
    if (info.nKind != LD_ENTRY_OCRPAGE) continue;
    status = ExportPage(object, static_cast<int32_t>(i));
    if (status != VK_SUCCESS) return status;
  }
  return WriteFile(path);
}

}  // namespace

// No exception leaves this function; each becomes a status code. Null options are allowed and
// select the defaults.
VK_API(int) V_SaveToJSON(DocumentWriterLD* object, const char* path, DOCWRTJSONOPTIONS* options) {
  try {
    if (!object || !path) return VK_ERR_INVALID_PARAMETER;
    JsonExporter exporter(options);
    return exporter.Export(object, path);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
