/*
 * Drives the C functions that describe, read and write OCR settings, and at the end the zone
 * manager's OMR options, through an OcrTestEngine that each test builds for itself. A call answers
 * 1 for success or yes, 0 for no, and an error code when it refuses, so the tests compare the
 * status first and the stored value after it. Values usually go in through a typed or text setter
 * and come back through another getter or t.Value, which shows both the conversion and that a
 * refused write left the old value alone. Settings can be reached only between start-up and
 * shutdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "OcrSettingManager.h"
#include "OcrTestEngine.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

// The second constructor argument leaves the engine stopped, so this test makes the start itself
// and sees the same call refused, served and refused again.
TEST(OcrSettingManager, EveryOperationNeedsAStartedEngine) {
  OcrTestEngine t(nullptr, false);
  int32_t count = 0;
  EXPECT_EQ(V_OcrSettingManager_GetSettingCount(t.settings, &count), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, "Recognition"), VK_ERR_OCR_NOT_STARTED);
  // The pointer starts out non-null so that the check below proves the refused getter cleared it,
  // rather than left it untouched.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(V_OcrSettingManager_GetValueA(t.settings, "Recognition.AutoSecondPass", &text), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(text, nullptr);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory().c_str()), 1);
  EXPECT_EQ(V_OcrSettingManager_GetSettingCount(t.settings, &count), 1);
  // The count covers group names and their "End:" markers as well as the settings that hold a
  // value, and the valid indexes are therefore 0 to 65.
  EXPECT_EQ(count, 66);
  EXPECT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
  EXPECT_EQ(V_OcrSettingManager_GetSettingCount(t.settings, &count), VK_ERR_OCR_NOT_STARTED);
  // A null manager is told apart from a stopped engine: the engine is stopped here too, yet the
  // parameter error wins.
  EXPECT_EQ(V_OcrSettingManager_GetSettingCount(nullptr, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrEngine_StartupA(nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

// Names are matched with their case, and a group can be asked for under two names, the plain one
// that opens it and the "End:" one that closes it.
TEST(OcrSettingManager, NamesTypesAndDescriptors) {
  OcrTestEngine t;
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, "Recognition"), 1);
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, "End:Recognition"), 1);
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, "recognition"), 0);
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, "Unknown.Setting"), 0);
  EXPECT_EQ(V_OcrSettingManager_IsSettingNameSupportedA(t.settings, nullptr), VK_ERR_INVALID_PARAMETER);
  // Starting from -1 shows that the 0 below was really written. Type 0 marks the opening of a
  // group and type 1 its end.
  int32_t type = -1;
  EXPECT_EQ(V_OcrSettingManager_GetSettingValueTypeA(t.settings, "Recognition.Threading", &type), 1);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(V_OcrSettingManager_GetSettingValueTypeA(t.settings, "End:Recognition.Threading", &type), 1);
  EXPECT_EQ(type, 1);
  char* text = nullptr;
  // A group name is known but holds no value, so reading or writing it is a type error, while a
  // name that is not in the table gets the unknown-setting error.
  EXPECT_EQ(V_OcrSettingManager_GetValueA(t.settings, "Recognition.Threading", &text), VK_ERR_OCR_SETTING_TYPE);
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, "End:Recognition.Threading", "1"), VK_ERR_OCR_SETTING_TYPE);
  EXPECT_EQ(V_OcrSettingManager_GetValueA(t.settings, "Nope", &text), VK_ERR_OCR_UNKNOWN_SETTING);

  char name[120];
  // With 66 entries counted from zero, 65 is the last one and 66 is the first index refused.
  EXPECT_EQ(V_OcrSettingManager_GetSettingNameA(t.settings, 65, name), 1);
  EXPECT_STREQ(name, "End:SpellChecker");
  EXPECT_EQ(V_OcrSettingManager_GetSettingNameA(t.settings, 66, name), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrSettingManager_GetSettingNameA(t.settings, -1, name), VK_ERR_INVALID_PARAMETER);

  OcrSettingDescriptor d;
  memset(&d, 0, sizeof(d));
  // The caller states the record's size before the call, and a size that does not match is
  // refused. The right size has to be set again before the next call.
  d.uStructSize = 1427;
  EXPECT_EQ(V_OcrSettingManager_GetSettingDescriptorA(t.settings, "Recognition.Zoning.Options", &d),
            VK_ERR_RECORD_SIZE);
  d.uStructSize = sizeof(d);
  ASSERT_EQ(V_OcrSettingManager_GetSettingDescriptorA(t.settings, "Recognition.Zoning.Options", &d), 1);
  EXPECT_EQ(d.ValueType, OcrSettingValueType_Enum);
  EXPECT_EQ(d.EnumIsFlags, 1);
  EXPECT_STREQ(d.FriendlyName, "Auto zoning options");
  ASSERT_EQ(V_OcrSettingManager_GetSettingDescriptorA(t.settings, "Recognition.CharacterFilter.MinimumPixelWidth", &d),
            1);
  EXPECT_STREQ(d.Units, "pixels");
  // This is the largest 32-bit signed integer, so the setting has no upper limit of its own below
  // what the type can hold.
  EXPECT_EQ(d.IntegerMaximumValue, 2147483647);

  // One call returns all the descriptors in a single array in the same order as the indexed names,
  // from the opening "Recognition" at 0. The caller owns the array and gives it back with
  // V_OcrMemory_Free.
  OcrSettingDescriptor* all = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrSettingManager_GetSettingDescriptorsA(t.settings, &all, &count), 1);
  ASSERT_EQ(count, 66u);
  EXPECT_STREQ(all[0].Name, "Recognition");
  EXPECT_STREQ(all[63].Name, "SpellChecker.MaximumDictionaries");
  EXPECT_EQ(all[41].StringNullAllowed, 1);
  EXPECT_EQ(all[41].StringMaximumLength, -1);
  V_OcrMemory_Free(all);
}

// One setting and the text its default value must read as.
struct DefaultCase {
  const char* name;
  const char* text;
};

// Pins the text form of each kind of value along with the defaults: booleans as True or False, the
// double with six decimals, flags as member names joined by commas without blanks, and an unset
// path as an empty text.
TEST(OcrSettingManager, DefaultsInTextForm) {
  const DefaultCase cases[] = {
      {"Recognition.RecognitionModuleTradeoff", "Balanced"},
      {"Recognition.AutoSecondPass", "True"},
      {"Recognition.ShareOriginalImage", "False"},
      {"Recognition.Preprocess.BlackWhiteImageConversionThreshold", "185"},
      {"Recognition.Preprocess.BlackWhiteSauvolaKFactor", "0.200000"},
      {"Recognition.Preprocess.ModifyOriginalImageOptions", "Deskew,Rotate,Invert"},
      {"Recognition.Zoning.Options",
       "Detect Text,Detect Graphics,Detect Table,Detect Accurate Zones,Table Cells as Zones,"
       "Use Advanced Table Detection,Use Text Extractor,Favor Graphics"},
      {"Recognition.Fonts.DetectFontStyles", "Bold,Italic,Underline,SansSerif,Serif,Proportional,Superscript,Subscript"},
      {"Recognition.Adaption.AdaptedDataFilePath", ""},
      {"Recognition.CharacterFilter.MinimumPixelSizeExcludeCharacters", ".,"},
      {"SpellChecker.MaximumDictionaries", "4"},
      {"Recognition.Words.LowWordConfidence", "50"},
  };
  OcrTestEngine t;
  for (const DefaultCase& c : cases) EXPECT_EQ(t.Value(c.name), c.text) << c.name;
  // This default is only required to be positive, not to equal a given number. The -1 start value
  // would fail the check if the getter wrote nothing.
  int32_t kilobytes = -1;
  EXPECT_EQ(V_OcrSettingManager_GetIntegerValueA(t.settings, "Recognition.MaximumPageConventionalMemorySize",
                                                 &kilobytes), 1);
  EXPECT_GT(kilobytes, 0);
}

// A typed setter that refuses a value must leave the stored one as it was: 1 is below the window's
// range, so the getter still finds 25, while 4096 is accepted.
TEST(OcrSettingManager, TypedSettersCheckTypeAndRange) {
  OcrTestEngine t;
  const char* window = "Recognition.Preprocess.BlackWhiteSauvolaWindowSize";
  int32_t value = 0;
  EXPECT_EQ(V_OcrSettingManager_SetIntegerValueA(t.settings, window, 1), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_GetIntegerValueA(t.settings, window, &value), 1);
  EXPECT_EQ(value, 25);
  EXPECT_EQ(V_OcrSettingManager_SetIntegerValueA(t.settings, window, 4096), 1);
  // The typed getters do not convert: an integer setting read as an enumeration is a type error.
  EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(t.settings, window, &value), VK_ERR_OCR_SETTING_TYPE);
  double real = 0;
  // NaN compares false with everything, so a check written only as "below the minimum or above the
  // maximum" would let it in. It has to be refused explicitly.
  EXPECT_EQ(V_OcrSettingManager_SetDoubleValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaKFactor", NAN),
            VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_SetDoubleValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaKFactor", 1.5),
            VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_GetDoubleValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaKFactor", &real),
            1);
  // Both refused writes, NaN and 1.5, have left the default in place.
  EXPECT_DOUBLE_EQ(real, 0.2);
}

// NumberOr is called on the manager object itself and has no status to return, so failure shows
// only as the fallback. The fallback -7 differs from the stored 31, 0 and 2, which keeps a failed
// read from passing as a real value.
TEST(OcrSettingManager, NumberOrReadsIntegerBooleanAndEnumSettings) {
  OcrTestEngine t;
  ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaWindowSize", 31),
            1);
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(t.settings, "Recognition.AutoSecondPass", 0), 1);
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, "Recognition.RecognitionModuleTradeoff", 2), 1);
  EXPECT_EQ(t.settings->NumberOr("Recognition.Preprocess.BlackWhiteSauvolaWindowSize", -7), 31);
  EXPECT_EQ(t.settings->NumberOr("Recognition.AutoSecondPass", -7), 0);
  EXPECT_EQ(t.settings->NumberOr("Recognition.RecognitionModuleTradeoff", -7), 2);
  // Doubles, groups and unknown names give the fallback.
  EXPECT_EQ(t.settings->NumberOr("Recognition.Preprocess.BlackWhiteSauvolaKFactor", -7), -7);
  EXPECT_EQ(t.settings->NumberOr("Recognition.Threading", -7), -7);
  EXPECT_EQ(t.settings->NumberOr("Nope", -7), -7);
}

// Plain enumerations and flag sets follow different rules: the first takes one member, the second
// any sum of known bits, and both can be written by number or by name.
TEST(OcrSettingManager, EnumerationRangesAndTexts) {
  OcrTestEngine t;
  const char* tradeoff = "Recognition.RecognitionModuleTradeoff";
  // A plain enumeration takes member numbers only: its member count has no name to save.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, tradeoff, 3), VK_ERR_OCR_SETTING_VALUE);
  // With 3 and -1 refused and 2 accepted, the range is closed at both ends.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, tradeoff, -1), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, tradeoff, 2), 1);
  EXPECT_EQ(t.Value(tradeoff), "Fast");
  // Flags take the bits their members name.
  const char* zoning = "Recognition.Zoning.Options";
  // 16383 is 2^14 - 1, all of the fourteen lowest bits together. 16384 is the next bit alone,
  // which no member names.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, zoning, 16383), 1);
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, zoning, 16384), VK_ERR_OCR_SETTING_VALUE);
  // 511 is 255 + 256. The bits up to 128 belong to styles, but the one for 256 does not, and one
  // unknown bit is enough to refuse the whole number.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, "Recognition.Fonts.DetectFontStyles", 511),
            VK_ERR_OCR_SETTING_VALUE);
  int32_t value = 0;
  // Case and the blanks around each name are ignored. "Detect Text" is 1 and "Favor Graphics" is
  // 1024, which gives 1025.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, zoning, " detect text , favor graphics"), 1);
  EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(t.settings, zoning, &value), 1);
  EXPECT_EQ(value, 1025);
  // In a flag list an unknown name is dropped without an error, so only the 1 of "Detect Text" is
  // left of the earlier 1025.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, zoning, "Detect Text,Unknown"), 1);
  EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(t.settings, zoning, &value), 1);
  EXPECT_EQ(value, 1);
  // An empty flag set still has a text of its own, "None".
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, zoning, 0), 1);
  EXPECT_EQ(t.Value(zoning), "None");
  const char* type = "Recognition.RecognitionModuleType";
  // A plain enumeration takes exactly one name: a list is refused and so is a null text, while a
  // single name matches in any case.
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, type, "OCR,ICR"), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, type, nullptr), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, type, "icr"), 1);
  EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(t.settings, type, &value), 1);
  EXPECT_EQ(value, 1);
}

// The text setter is lenient for some kinds of value and strict for others, and this test fixes
// which input is converted and which is refused.
TEST(OcrSettingManager, ValuesFromText) {
  OcrTestEngine t;
  const char* flag = "Recognition.AutoSecondPass";
  // Only the word "true", in any case, turns the flag on. "1", "yes" and a null text all store
  // False, and the call still reports success.
  const struct {
    const char* text;
    const char* expected;
  } booleans[] = {{"TRUE", "True"}, {"1", "False"}, {"yes", "False"}, {"true", "True"}, {nullptr, "False"}};
  for (const auto& c : booleans) {
    EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, flag, c.text), 1);
    EXPECT_EQ(t.Value(flag), c.expected) << (c.text ? c.text : "(none)");
  }
  // Text without digits reads as 0 here and is stored, since the thread count accepts 0.
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, "Recognition.Threading.MaximumThreads", "abc"), 1);
  EXPECT_EQ(t.Value("Recognition.Threading.MaximumThreads"), "0");
  // The same text is an error for this setting, as is a null one, and the 40 checked further down
  // shows that neither attempt changed it.
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaRFactor", "abc"),
            VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, "Recognition.Preprocess.BlackWhiteSauvolaRFactor", nullptr),
            VK_ERR_OCR_SETTING_VALUE);
  // The number does not fit in 32 bits. It is refused, not wrapped round or cut to the largest
  // value.
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, "Recognition.Threading.MaximumThreads", "99999999999"),
            VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(t.Value("Recognition.Preprocess.BlackWhiteSauvolaRFactor"), "40");

  const char* exclude = "Recognition.CharacterFilter.MinimumPixelSizeExcludeCharacters";
  // An empty string counts as no string: the getter succeeds but returns a null pointer, so
  // callers must test for null before using the text.
  EXPECT_EQ(V_OcrSettingManager_SetStringValueA(t.settings, exclude, ""), 1);
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(V_OcrSettingManager_GetStringValueA(t.settings, exclude, &text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(V_OcrSettingManager_SetValueA(t.settings, exclude, "-'"), 1);
  EXPECT_EQ(t.Value(exclude), "-'");
}

// Start-ups are counted. The constructor makes the first and the call below the second, so the
// first shutdown only lowers the count and 80 survives. The second shutdown really stops the
// engine, and the start after it brings back the default 50.
TEST(OcrSettingManager, RestartRestoresDefaults) {
  OcrTestEngine t;
  EXPECT_EQ(V_OcrSettingManager_SetIntegerValueA(t.settings, "Recognition.Words.LowWordConfidence", 80), 1);
  EXPECT_EQ(V_OcrSettingManager_SetStringValueA(t.settings, "Recognition.Adaption.AdaptedDataFilePath", "/x"), 1);
  // A second start-up only counts.
  EXPECT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, nullptr), 1);
  EXPECT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
  EXPECT_EQ(t.Value("Recognition.Words.LowWordConfidence"), "80");
  EXPECT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
  EXPECT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, nullptr), 1);
  EXPECT_EQ(t.Value("Recognition.Words.LowWordConfidence"), "50");
  EXPECT_EQ(t.Value("Recognition.Adaption.AdaptedDataFilePath"), "");
}

// The OMR options follow the same life as the settings: they are out of reach before start-up, and
// a full restart drops changes, here taking Sensitivity from 3 back to 0.
TEST(OcrZoneManager, OmrOptionsNeedAStartedEngineAndTheirSize) {
  OcrTestEngine t(nullptr, false);
  OcrOmrOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  EXPECT_EQ(V_OcrZoneManager_GetOMROptions(t.zones, &options), VK_ERR_OCR_NOT_STARTED);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory().c_str()), 1);
  ASSERT_EQ(V_OcrZoneManager_GetOMROptions(t.zones, &options), 1);
  EXPECT_EQ(options.FrameDetectionMethod, 0);
  EXPECT_EQ(options.StateRecognitionCharacters[0], L'0');
  EXPECT_EQ(options.StateRecognitionCharacters[1], L'1');
  options.Sensitivity = 3;
  EXPECT_EQ(V_OcrZoneManager_SetOMROptions(t.zones, &options), 1);
  // Neither size matches the record, and the getter and the setter both have to notice it before
  // they touch the options.
  for (uint32_t size : {16u, 24u}) {
    options.uStructSize = size;
    EXPECT_EQ(V_OcrZoneManager_GetOMROptions(t.zones, &options), VK_ERR_RECORD_SIZE);
    EXPECT_EQ(V_OcrZoneManager_SetOMROptions(t.zones, &options), VK_ERR_RECORD_SIZE);
  }
  EXPECT_EQ(V_OcrZoneManager_SetOMROptions(t.zones, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, nullptr), 1);
  // The loop above left 24 in the size field, so it must be put right or this call would fail for
  // the wrong reason.
  options.uStructSize = sizeof(options);
  ASSERT_EQ(V_OcrZoneManager_GetOMROptions(t.zones, &options), 1);
  EXPECT_EQ(options.Sensitivity, 0);
}

}  // namespace
