/*
 * Holds the settings as compact rows and builds from them the public descriptor records and the
 * list of names. Rows are written through small helpers that fill in the fields a type doesn't
 * use. On first use TheTable copies them into fixed-size descriptors, while defaults are read
 * straight from the rows, as a descriptor has no place for them. Row, descriptor and name share
 * one index, which the settings manager relies on throughout. Nothing changes after construction,
 * so the pointers handed out stay valid.
 */
#include "OcrSettingTable.h"

#include <cstring>

namespace vkocr {
namespace {

// Short names for the value types, so that a row written out by hand stays readable; they are
// local to this source.
enum { S = OcrSettingValueType_CategoryStart, E = OcrSettingValueType_CategoryEnd,
       I = OcrSettingValueType_Integer, N = OcrSettingValueType_Enum, D = OcrSettingValueType_Double,
       B = OcrSettingValueType_Boolean, T = OcrSettingValueType_String };

const int32_t kIntMax = 2147483647;

// Rows are filled by position, so a field added or moved here has to be matched in each helper and
// in the rows written as plain braces. The ranges are read according to type: a double row leaves
// the integer limits at 0, and the other way round.
struct Row {
  const char* name;
  int32_t type;
  const char* friendly;
  const char* units;
  int32_t intMin, intMax;
  int32_t isFlags;
  const char* members;
  double doubleMin, doubleMax;
  int32_t nullAllowed, maxLength;
  SettingDefault value;
};

// For category markers: SetDefaults skips this kind and their stored value stays zero.
const SettingDefault kNone = {kNoDefault, 0, 0, nullptr};
// Also used for enums and booleans; SetDefaults chooses the setter from the row's type, not from
// this kind.
SettingDefault Int(int32_t v) { return {kDefaultInteger, v, 0, nullptr}; }
SettingDefault Dbl(double v) { return {kDefaultDouble, 0, v, nullptr}; }
// Keeps the pointer without copying, so pass a literal or null. SetStringValue makes the copy that
// the manager owns.
SettingDefault Txt(const char* v) { return {kDefaultText, 0, 0, v}; }

Row Start(const char* name, const char* friendly) { return {name, S, friendly, "", 0, 0, 0, "", 0, 0, 0, 0, kNone}; }
// The name needs its own prefix: names are map keys, and an end row named like its start row would
// replace that row's index.
Row End(const char* name) { return {name, E, "", "", 0, 0, 0, "", 0, 0, 0, 0, kNone}; }
// The integer limits stay 0 and 0 even if the default is 1, because SetBooleanValue does not look
// at them.
Row Bool(const char* name, const char* friendly, int32_t v) {
  return {name, B, friendly, "", 0, 0, 0, "", 0, 0, 0, 0, Int(v)};
}
// Both limits are inclusive. Defaults pass through SetIntegerValue too, so v must lie between lo
// and hi or it won't be stored.
Row Integer(const char* name, const char* friendly, int32_t lo, int32_t hi, int32_t v, const char* units = "") {
  return {name, I, friendly, units, lo, hi, 0, "", 0, 0, 0, 0, Int(v)};
}
// members is a comma-separated list whose order gives the numbers: in a plain enum the names count
// from 0, so "Accurate,Balanced,Fast" with default 1 selects Balanced. With flags set, the first
// name means no bits and each later one takes the next bit. Reordering names changes the meaning
// of stored numbers.
Row Enum(const char* name, const char* friendly, const char* members, int32_t v, int32_t flags = 0) {
  return {name, N, friendly, "", 0, 0, flags, members, 0, 0, 0, 0, Int(v)};
}

// The three literals join into one list, so the comma closing each of the first two lines is
// needed to keep names apart. Fifteen names, the first without a bit, leave 14 bits and a largest
// value of 16383, which the default 1495 is well within.
const char kZoningOptions[] =
    "None,Detect Text,Detect Graphics,Detect Table,Allow Overlap,Detect Accurate Zones,Recognize One Cell Table,"
    "Table Cells as Zones,Use Advanced Table Detection,Use Text Extractor,Detect Checkbox,Favor Graphics,"
    "Detect Micr,Detect Cmc7,Detect OcrA";

// A function-local static is built on the first call, in a thread-safe way, so code running during
// static initialisation in other sources can use the table too.
const Row* Rows() {
  // The position of a row is its setting index. One row more than OCR_SETTING_COUNT does not
  // compile, but one row fewer leaves a zeroed entry with a null name, which the manager's map
  // comparison would pass to strcmp. Start and end rows must stay paired, with the settings of a
  // category between them.
  static const Row rows[OCR_SETTING_COUNT] = {
      Start("Recognition", "Recognition"),
      Enum("Recognition.RecognitionModuleTradeoff", "Recognition module tradeoff", "Accurate,Balanced,Fast", 1),
      Enum("Recognition.RecognitionModuleType", "Recognition module type", "OCR,ICR,Mixed", 0),
      Bool("Recognition.AutoSecondPass", "Auto second pass", 1),
      Bool("Recognition.ShareOriginalImage", "Share original image", 0),
      Bool("Recognition.ModifyProcessingImage", "Modify processing image", 1),
      Bool("Recognition.DetectColors", "Detect foreground and background colors", 1),
      {"Recognition.MaximumPageConventionalMemorySize",
       I, "Maximum memory size in KB of a page before switching to disk or tiled", "KB", 0, kIntMax, 0, "", 0, 0, 0,
       0, {kDefaultMemory, 0, 0, nullptr}},
      Bool("Recognition.DetectExactCharacterBounds", "Detect the exact bounding rectangle for each recognized character",
           0),
      Enum("Recognition.ImageType", "Image type", "None,ID-Driver license", 0),
      Start("Recognition.Threading", "Thread settings"),
      Integer("Recognition.Threading.MaximumThreads", "Maximum number of threads to use in recognition", 0, kIntMax, 0),
      End("End:Recognition.Threading"),
      Start("Recognition.Preprocess", "Preprocess settings"),
      Enum("Recognition.Preprocess.BlackWhiteImageConversionMethod", "Black and white image conversion method",
           "Default,Dynamic,User,Sauvola", 0),
      Integer("Recognition.Preprocess.BlackWhiteImageConversionThreshold", "Black and white image conversion threshold",
              0, 255, 185),
      {"Recognition.Preprocess.BlackWhiteSauvolaKFactor", D, "Black and white Sauvola K factor", "", 0, 0, 0, "", 0.0,
       1.0, 0, 0, Dbl(0.2)},
      Integer("Recognition.Preprocess.BlackWhiteSauvolaWindowSize", "Black and white Sauvola window size", 2, 4096, 25),
      Integer("Recognition.Preprocess.BlackWhiteSauvolaRFactor", "Black and white Sauvola R factor", 1, 4096, 40),
      Bool("Recognition.Preprocess.MobileImagePreprocess", "Mobile image preprocess", 0),
      Bool("Recognition.Preprocess.DownSampleLargeImage", "Down sample large image", 0),
      Integer("Recognition.Preprocess.MinimumAutoRotateConfidence", "Minimum confidence percentage for auto-rotate", 0,
              100, 26),
      Bool("Recognition.Preprocess.UseZoningEngine",
           "Use the zoning engine to exclude graphics areas from preprocessing calculations", 1),
      Enum("Recognition.Preprocess.ModifyOriginalImageOptions", "Modify original image during preprocessing options",
           "None,Deskew,Rotate,Invert", 7, 1),
      {"Recognition.Preprocess.RemoveInvertedTextRegionsFromProcessImage", B, "Recognize inverted text regions", "", 0,
       100, 0, "", 0, 0, 0, 0, Int(0)},
      End("End:Recognition.Preprocess"),
      Start("Recognition.Zoning", "Zoning settings"),
      Bool("Recognition.Zoning.DisableMultiThreading", "Disable multi-threading while zoning", 0),
      Bool("Recognition.Zoning.CropZoneImage", "Crop image to zone size", 1),
      Enum("Recognition.Zoning.Options", "Auto zoning options", kZoningOptions, 1495, 1),
      Bool("Recognition.Zoning.EnableDoubleZoning", "Enable double zoning", 1),
      Bool("Recognition.Zoning.DetectZoneRotationAngle", "Detect zone rotation angle", 0),
      Enum("Recognition.Zoning.DetectVerticalZones", "Detect vertical zones", "Auto,On,Off", 0),
      Enum("Recognition.Zoning.CheckboxDetectionSensitivity", "Checkbox detection sensitivity", "High,Low", 0),
      End("End:Recognition.Zoning"),
      Start("Recognition.Words", "Words"),
      Bool("Recognition.Words.DiscardLowConfidenceWords", "Discard words with low confidence", 1),
      Integer("Recognition.Words.LowWordConfidence", "Low word confidence", 0, 100, 50),
      Bool("Recognition.Words.DiscardLowConfidenceZones", "Discard zones with low confidence", 0),
      End("End:Recognition.Words"),
      Start("Recognition.Adaption", "Adaption"),
      {"Recognition.Adaption.AdaptedDataFilePath", T, "Adapted data file path", "", 0, 0, 0, "", 0, 0, 1, -1,
       Txt(nullptr)},
      End("End:Recognition.Adaption"),
      Start("Recognition.CharacterFilter", "Character filter"),
      Integer("Recognition.CharacterFilter.MinimumPixelWidth", "Minimum width of a recognized character", 0, kIntMax, 6,
              "pixels"),
      Integer("Recognition.CharacterFilter.MinimumPixelHeight", "Minimum height of a recognized character", 0, kIntMax,
              6, "pixels"),
      {"Recognition.CharacterFilter.MinimumPixelSizeExcludeCharacters", T,
       "Characters to exclude from the minimum pixel width and height rule", "", 0, 0, 0, "", 0, 0, 1, -1, Txt(".,")},
      Bool("Recognition.CharacterFilter.DiscardNoiseLikeCharacters", "Discard noise like characters", 0),
      Bool("Recognition.CharacterFilter.DiscardNoisyZones", "Discard noisy zones", 0),
      Bool("Recognition.CharacterFilter.PostprocessMICR", "Automatically postprocess MICR results", 1),
      End("End:Recognition.CharacterFilter"),
      Start("Recognition.Fonts", "Fonts"),
      Bool("Recognition.Fonts.EnableCapsCaps", "Enable Caps/Caps font recognition enhancements", 0),
      // All eight styles: a bit without a member could not be saved by name.
      Enum("Recognition.Fonts.DetectFontStyles", "Enable the detection of font styles",
           "None,Bold,Italic,Underline,SansSerif,Serif,Proportional,Superscript,Subscript", 255, 1),
      Bool("Recognition.Fonts.RecognizeFontAttributes", "Recognize font attributes", 1),
      Bool("Recognition.Fonts.EnableNormalization", "Enable font attributes normalization", 1),
      End("End:Recognition.Fonts"),
      Start("Recognition.AutoRecognizeManager", "AutoRecognizeManager Settings"),
      Bool("Recognition.AutoRecognizeManager.FormatSpeedOptimized",
           "Optimize the recognition speed based on the final document format", 1),
      Enum("Recognition.AutoRecognizeManager.DefaultDocumentOrientation",
           "Default orientation for the generated document if a page is blank or graphics only",
           "None,Portrait,Landscape", 0),
      End("End:Recognition.AutoRecognizeManager"),
      End("End:Recognition"),
      Start("SpellChecker", "Spell Checker"),
      {"SpellChecker.MaximumDictionaries", I, "Maximum number of spell checkers dictionaries to use", "", 0, 255, 0, "",
       0, 0, 0, 0, {kDefaultDictionaries, 0, 0, nullptr}},
      Bool("SpellChecker.EnableCache", "Enable caching of incorrectly spelled words", 1),
      End("End:SpellChecker"),
  };
  return rows;
}

// Null becomes an empty string, and text that is too long is cut: with size 4, "pixels" is stored
// as "pix".
void CopyText(char* target, size_t size, const char* text) {
  strncpy(target, text ? text : "", size - 1);
  // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
  target[size - 1] = '\0';
}

// Descriptors and names are built together from the same rows, so index i means the same setting
// in both arrays.
struct Table {
  OcrSettingDescriptor descriptors[OCR_SETTING_COUNT];
  const char* names[OCR_SETTING_COUNT];
  Table() {
    // Descriptors are handed out as whole memory blocks, so unused fields and the bytes between
    // fields are cleared first.
    memset(descriptors, 0, sizeof(descriptors));
    const Row* rows = Rows();
    for (int i = 0; i < OCR_SETTING_COUNT; ++i) {
      OcrSettingDescriptor& d = descriptors[i];
      const Row& r = rows[i];
      // Callers that ask for one descriptor must present this same size, and a copied record
      // already carries it.
      d.uStructSize = sizeof(OcrSettingDescriptor);
      CopyText(d.Name, sizeof(d.Name), r.name);
      d.ValueType = r.type;
      CopyText(d.FriendlyName, sizeof(d.FriendlyName), r.friendly);
      CopyText(d.Units, sizeof(d.Units), r.units);
      d.IntegerMinimumValue = r.intMin;
      d.IntegerMaximumValue = r.intMax;
      d.EnumIsFlags = r.isFlags;
      CopyText(d.EnumMemberFriendlyNames, sizeof(d.EnumMemberFriendlyNames), r.members);
      d.DoubleMinimumValue = r.doubleMin;
      d.DoubleMaximumValue = r.doubleMax;
      d.StringNullAllowed = r.nullAllowed;
      d.StringMaximumLength = r.maxLength;
      // Points to the row's literal and not to the descriptor's Name field, so it is never cut to
      // the field size. The manager keeps these pointers as map keys.
      names[i] = r.name;
    }
  }
};

// Built once on the first call and then shared, constant, by all callers.
const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

const OcrSettingDescriptor* SettingDescriptors() { return TheTable().descriptors; }
const char* const* SettingNames() { return TheTable().names; }
// The index is not checked, so it must lie between 0 and OCR_SETTING_COUNT - 1. A memory or
// dictionaries kind carries no number here; SetDefaults works it out when it runs.
const SettingDefault& SettingDefaultAt(int32_t index) { return Rows()[index].value; }

}  // namespace vkocr
