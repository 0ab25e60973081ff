// The pipeline's refinements of a recognised page: fixed pitch, font sizes
// fitted to real fonts, paragraph ends, underlines and strike-outs, and the
// page-wide steps over all zones. Each edits the zones' character lists in
// place and returns a status.
#ifndef VKOCR_ZONEPOSTPROCESSING_H
#define VKOCR_ZONEPOSTPROCESSING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vkocr.h"

namespace vkspellchecker {
class ISpellChecker;
struct SpellResultRecord;
}

namespace vkocr {

class OcrPage;
struct OcrZoneEntry;
namespace Internal {
class CharacterSizeCalculator;
}

// One line of a zone as font assignment fits it.
struct LineFontFit {
  int32_t fitMode = 0;     // 1 fixed pitch (real size), 0 proportional (integer size)
  int32_t first = -1;      // character indices, -1 until the line is closed
  int32_t last = -1;
  int32_t size = -1;       // fitted size of a proportional line
  double realSize = -1.0;  // fitted size of a fixed-pitch line
};

// Clears the proportional bit of every character when the gaps between
// neighbouring characters are nearly all equal. 1, or -1 without memory.
int32_t PagesHelper_DetectFixedPitch(OcrPage* page, OcrZoneCharactersRecord* list);

// The point size at which the text measures the target width; written into
// the size field the record's fit mode names. face may be null.
int32_t PagesHelper_FitFontSize(LineFontFit* fit, Internal::CharacterSizeCalculator* calculator, bool wordMode,
                                const wchar_t* const* words, int32_t wordCount, const uint32_t* codes,
                                int32_t codeCount, int32_t wordTarget, int32_t codeTarget, int32_t startSize,
                                int32_t style, int32_t resolution, const char* face);

// Fits one word to its box and writes the size (corrected for low-resolution
// pages) into characters first..last; *written receives it.
int32_t PagesHelper_FitWordFontSize(OcrPage* page, const wchar_t* word, const OcrRect& box, int32_t first,
                                    int32_t last, int32_t size, Internal::CharacterSizeCalculator* calculator,
                                    OcrZoneCharactersRecord* list, int32_t resolution, double* written);

// Font sizes of a zone's characters, line by line; marks paragraph ends and
// the end of the zone, and removes characters no line font can explain.
int32_t PagesHelper_AssignFonts(OcrPage* page, Internal::CharacterSizeCalculator* calculator,
                                OcrZoneCharactersRecord* list, const OcrZoneEntry* entry);

// Sets the end-of-paragraph flag on the last character of each line that
// ends a paragraph; lines is a copy the step may trim and merge. unit is the
// zone's average character height.
int32_t PagesHelper_MarkParagraphEnds(OcrZoneCharactersRecord* list, LineFontFit* lines, int32_t count,
                                      const OcrZoneEntry* entry, double unit);

// Whether the page image's bitmaps are there to be read back.
bool PageImageInStep(OcrPage* page);

// Sets the underline (0x4) and strike-out (0x100) bits of the characters that
// detected lines underline or strike through. Page lines of kind 1 strike
// out; the others and the zone's own lines underline. Line rectangles are on
// the processing bitmap. 1, or -1 without memory.
int32_t PagesHelper_DetectUnderlineStrikeout(OcrPage* page, OcrZoneCharactersRecord* list, bool underline,
                                             bool strikeout, const OcrRect* pageLines, const int32_t* pageKinds,
                                             int32_t pageLineCount, const OcrRect* zoneLines, int32_t zoneLineCount);

// Words of an engine zone's EngineData that the zoning engine fills and the
// group steps read and write (byte offsets).
enum : int {
  kZoneSizeMeasure = 0,       // double
  kZoneStyleDecision = 8,     // 0x20 proportional or 0
  kZoneStyleWeight = 12,      // percent
  kZoneStyleStrength = 16,    // hundredths
  kZoneGroupIndex = 24,       // -1 none
  kZoneGroupStyle = 28,       // 0x20 or 0
  kZoneGroupFontSize = 32,    // float
  kZoneGroupStrength = 36,    // hundredths
  kZoneGroupWeight = 40,      // percent
  kZoneGroupCount = 44,       // groups of the page
};

// The group fields of a character record (internal, in its reserved tail).
int32_t OcrCharacter_GroupMark(const OcrCharacterRecord& c);
int32_t OcrCharacter_GroupNumber(const OcrCharacterRecord& c);

// Makes the proportional bit agree within zones and across the zones of a
// zoning group. 1, -1 without memory, or the settings status.
int32_t PagesHelper_NormalizeZoneFonts(OcrPage* page, OcrPageCharactersRecord* results);
// Numbers the characters of grouped zones by the group part they belong to.
int32_t PagesHelper_NumberGroupedCharacters(OcrPage* page, OcrPageCharactersRecord* results);

// Replaces each character box of the page by the bound of the ink inside it
// on the processing bitmap. 1, -1 without memory, or the image library's status.
int32_t PagesHelper_ComputeExactBounds(OcrPage* page, OcrPageCharactersRecord* results);

// Ground and text colours of every zone and character of the page, read
// from the page bitmap where the processing bitmap has ground or ink.
// When the page holds early readings (OcrPage::EarlyColours), a character
// whose inputs match its early reading takes it instead of being read again.
int32_t PagesHelper_DetectColors(OcrPage* page, OcrPageCharactersRecord* results);

namespace zone_colour_detail {

// Adds the channel sums (bytes 0-2) and the count (sums[3]) of the ground
// pixels of [from, to] of a row whose ground row is in colours (white where
// its low byte is 255; the other pixels where rejected), four pixels a step;
// hands back the first pixel not added (at most three are left).
int32_t AddGroundFours(const uint32_t* ground, const uint32_t* colours, int32_t from, int32_t to, bool rejected,
                       int64_t sums[4]);

// The colours (v, v, v) of width grey levels v, sixteen a step where the
// processor has byte shuffles.
void GreyLevelColours(const uint8_t* levels, int32_t width, uint32_t* colours);

// The squared distance of greys (v, v, v) to one colour g (bytes 0-2):
// v (3 v - 2 S) + Q, S and Q the sum and the sum of squares of g's channels.
struct GreyDistance {
  int32_t s = 0, q = 0;
  explicit GreyDistance(uint32_t g);
  int32_t operator()(int32_t v) const { return v * (3 * v - 2 * s) + q; }
};

}  // namespace zone_colour_detail

// A zone's colours read as soon as its recognition ended, with the inputs
// they came from, so that DetectColors can tell whether they still hold.
struct ZoneColourReading {
  bool done = false;
  // The bitmaps read (handles, pixels, sizes, layout), the scale, the mobile flag.
  std::array<int64_t, 22> source{};
  OcrRect zoneBounds = {0, 0, 0, 0};
  bool rejected = false;
  uint32_t ground = 0, groundRaw = 0;
  struct Character {
    OcrRect bounds;
    bool read;
    uint32_t colour;
    int64_t farthest;
    uint32_t farthestColour;
  };
  std::vector<Character> characters;
};

// A run's early readings, indexed by zone; parts may still be read when
// post-processing starts.
class EarlyColourReadings {
 public:
  virtual ~EarlyColourReadings() = default;
  // The readings, once every part still being read has ended.
  virtual const std::vector<ZoneColourReading>& Finished() = 0;
};

// Reads a zone's ground and its characters' colours as DetectColors would
// at this moment, in parts: the zone's ground and room for count
// characters (out->done is left false, for the caller to set once every
// part is read), then characters from..to-1, which parts on several
// threads may read at once. false where a part cannot be read. Safe beside
// other readers of the same page as long as nobody writes its bitmaps.
// reader: one made for the page and mobile flag by MakeZoneColourReader,
// used by one thread at a time and kept while the bitmaps stay as they
// are (its rows serve the next part); null makes one for the call.
class ZoneColourReader;
struct ZoneColourReaderFree {
  void operator()(ZoneColourReader* reader) const;
};
using ZoneColourReaderHandle = std::unique_ptr<ZoneColourReader, ZoneColourReaderFree>;
// Null without memory or without the page image.
ZoneColourReaderHandle PagesHelper_MakeZoneColourReader(OcrPage* page, bool mobile);
// The zone is given by its bounds and mostly-rejected flag as it ended.
bool PagesHelper_BeginZoneColoursEarly(OcrPage* page, ZoneColourReader* reader, const OcrRect& zoneBounds,
                                      bool rejected, size_t count, bool mobile, ZoneColourReading* out);
bool PagesHelper_ReadCharacterColoursEarly(OcrPage* page, ZoneColourReader* reader, const OcrCharacterRecord* characters,
                                           size_t from, size_t to, bool mobile, ZoneColourReading* out);

// Letters a word needs on each side of a change of look for the change to
// stay inside it, and letters a word needs to keep a size other than its
// line's.
constexpr size_t kWordStyleSplitLetters = 4;
constexpr size_t kLineSizeSplitLetters = 3;
// One look per word (bold, italic, underline, strike-out by its letters'
// majority) and one size per line, unless several letters show otherwise.
int32_t PagesHelper_SettleWordStyles(OcrZoneCharactersRecord* list);

// One line of the page as the page-wide size harmony sees it.
struct PageLineRecord {
  int32_t index, zone, first, last;  // characters first..last of the zone
  double fontSize;                   // size of its most frequent size cluster
  OcrRect box;
  int32_t largest, smallest, mean;   // character sizes (larger of width and height)
  int32_t capital;                   // size of its last capital or digit, -1 none
  double clusterSize[8];
  int32_t clusterCount[8];
  int32_t clusters;
  int32_t groupSize;                 // lines of one size linked together; -1 mixed line
  OcrRect work;
  int32_t container;                 // the line whose box holds this one, -1 none
  int32_t prunable;
  int32_t neighbours[8], keys[8];    // nearest lines, ascending distance keys
  int32_t neighbourCount;
  int32_t cx, cy;
};

// Makes font sizes agree across the page. With both out pointers the caller
// receives the line records (free with OcrPage_FreeLineRecords).
int32_t OcrPage_HarmonizeLineFontSizes(OcrPage* page, OcrPageCharactersRecord* results, PageLineRecord** lines,
                                       int32_t* count);
void OcrPage_FreeLineRecords(PageLineRecord* lines);

// Punctuation (and, with styles, superscripts and subscripts) that a word
// is trimmed of before it is scored.
bool OcrCharacter_IsTrimmable(const OcrCharacterRecord& c, bool styles);
// Moves first and last inside the trimmable characters (styles asked for)
// around a word: its end first, then its front.
void OcrCharacters_TrimRange(const OcrCharacterRecord* c, int32_t* first, int32_t* last);
// The verdict alone: the short exception list first, long Danish words
// accepted, then the started checker in recognition mode. The result, when
// given, is filled.
bool PagesHelper_IsWordCorrect(vkspellchecker::ISpellChecker* checker, const wchar_t* word, int32_t language,
                               vkspellchecker::SpellResultRecord* result = nullptr);
// The verdict of the exception list and the started checker alone, without
// the length rule for long Danish words.
bool PagesHelper_IsWordKnown(vkspellchecker::ISpellChecker* checker, const wchar_t* word);

// Sorts character pointers into line order: 0x200 lines downward (else
// upward), 0x400 right to left within a line (else left to right).
int32_t PagesHelper_SortReadingOrder(OcrCharacterRecord** items, int32_t count, uint32_t flags);

// Whether a zone's words look like noise: *verdict 1 noise, 0 text; a zone
// without words leaves it. The checked form is the one for ICR and mixed
// recognition. 1, or the status of building the words.
int32_t PagesHelper_IsNoiseZone(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone,
                                int32_t* verdict);
int32_t PagesHelper_IsNoiseZoneChecked(OcrPage* page, const OcrPageCharactersRecord* results, int32_t zone,
                                       int32_t* verdict);

struct OcrWordScore {
  int32_t score;           // meanConfidence / 4 + percentCorrect * 3 / 4
  int32_t meanConfidence;  // of the words' lowest character confidences
  int32_t percentCorrect;  // of the words of four or more characters
  int32_t wordCount;
};
// How well the page's words read as language.
void PagesHelper_ScoreWordsWithDictionary(const OcrPageCharactersRecord* results,
                                          vkspellchecker::ISpellChecker* checker, OcrPage* page, OcrWordScore* score,
                                          int32_t language);

}  // namespace vkocr

#endif
