// Letters read as strokes, bars and backquotes, web addresses, mixed case
// and commas.
#include <gtest/gtest.h>

#include "CharacterPostProcessing.h"
#include "PostProcessWords.h"

using namespace vkocr;

namespace {

int32_t Composite(ZoneList& list, TableChecker& checker, int32_t* offset, int32_t language = 1, bool idCard = false) {
  OcrWordRecord w = list.Whole();
  wchar_t scratch[512];
  return PagesHelper_FixCompositeLetters(nullptr, &checker, &w, scratch, 0, static_cast<int32_t>(list.record.Count) - 1,
                                         &list.record, offset, language, idCard);
}

}  // namespace

TEST(CompositeLetters, FourStrokesBecomeOneW) {
  ZoneList list(L"\\/\\/ord");
  list[0].LeadingSpaces = 3;
  TableChecker checker({L"Word"});
  int32_t offset = -2;
  EXPECT_EQ(Composite(list, checker, &offset), 1);
  EXPECT_EQ(list.Text(), L"Word");
  EXPECT_EQ(offset, -5);
  EXPECT_EQ(list[0].Bounds.left, 10);
  EXPECT_EQ(list[0].Bounds.right, 10 + 3 * 12 + 10);
  EXPECT_EQ(list[0].LeadingSpaces, 3);
  EXPECT_EQ(list[0].GuessCode1, 0) << "the W keeps no stroke as a guess";
  // Not a word with the W: nothing changes.
  ZoneList other(L"\\/\\/xq");
  int32_t none = 0;
  EXPECT_EQ(Composite(other, checker, &none), 0);
  EXPECT_EQ(other.Text(), L"\\/\\/xq");
  EXPECT_EQ(none, 0);
}

TEST(CompositeLetters, DoubleVBecomesWOnlyWhenNarrowEnough) {
  TableChecker checker({});
  // "avvay" rejected: "vv" 22 wide by 14 tall (< 1.6 x) becomes w.
  ZoneList narrow(L"avvay");
  int32_t offset = 0;
  EXPECT_EQ(Composite(narrow, checker, &offset), 1);
  EXPECT_EQ(narrow.Text(), L"away");
  EXPECT_EQ(offset, -1);
  // The same strokes spread wide stay two v's.
  ZoneList wide(L"avvay");
  wide[2].Bounds.left += 20;
  wide[2].Bounds.right += 20;
  offset = 0;
  EXPECT_EQ(Composite(wide, checker, &offset), 0);
  EXPECT_EQ(wide.Text(), L"avvay");
  // A word the checker knows keeps its vv.
  TableChecker knows({L"savvy"});
  ZoneList savvy(L"savvy");
  EXPECT_EQ(Composite(savvy, knows, &offset), 0);
  EXPECT_EQ(savvy.Text(), L"savvy");
}

TEST(CompositeLetters, StrokeAndBackquoteBecomeT) {
  TableChecker checker({L"That"});
  ZoneList list(L"I`hat");
  int32_t offset = 0;
  EXPECT_EQ(Composite(list, checker, &offset), 1);
  EXPECT_EQ(list.Text(), L"That");
  // In a French zone it stays.
  ZoneList french(L"I`hat");
  EXPECT_EQ(Composite(french, checker, &offset, 3), 0);
  EXPECT_EQ(french.Text(), L"I`hat");
  // A possessive after a lower-case letter stays.
  TableChecker none({});
  ZoneList bill(L"Bill's");
  EXPECT_EQ(Composite(bill, none, &offset), 0);
  EXPECT_EQ(bill.Text(), L"Bill's");
}

TEST(CompositeLetters, SlashesInWords) {
  TableChecker checker({L"Ilove", L"illegal", L"It"});
  ZoneList first(L"/t.");
  int32_t offset = 0;
  EXPECT_EQ(Composite(first, checker, &offset), 0);
  EXPECT_EQ(first.Text(), L"It.");
  ZoneList inner(L"i//egal");
  EXPECT_EQ(Composite(inner, checker, &offset), 1);
  EXPECT_EQ(inner.Text(), L"illegal");
  // Italic slashes shorter than the tall letters are i's.
  ZoneList italic(L"k/t");
  for (int i = 0; i < 3; ++i) italic[i].FontStyles |= 2;
  italic[1].Bounds.top += 3;  // 17 of 20: above the low limit, below the i limit
  italic[1].Bounds.right = italic[1].Bounds.left + 4;
  italic[1].Confidence = 95;
  EXPECT_EQ(Composite(italic, checker, &offset), 0);
  EXPECT_EQ(italic.Text(), L"kit");
  EXPECT_EQ(italic[1].Confidence, 85);
}

TEST(CompositeLetters, IdentityCardsLoseApostrophes) {
  TableChecker checker({});
  ZoneList list(L"'AB'C");
  list[0].LeadingSpaces = 2;
  list[4].Positions = 4;
  int32_t offset = 0;
  EXPECT_EQ(Composite(list, checker, &offset, 1, true), 0);
  EXPECT_EQ(list.Text(), L"ABC");
  EXPECT_EQ(offset, -2);
  EXPECT_EQ(list[0].LeadingSpaces, 2);
}

TEST(CompositeLetters, WebAddressesAndMixedCase) {
  // A slim I after the dot and before a lower-case letter is an l.
  ZoneList web(L"www.Iink.com");
  web[4].Bounds.right = web[4].Bounds.left + 6;
  const std::wstring text = web.Text();
  PagesHelper_FixWebAndMixedCase(nullptr, nullptr, text.c_str(), nullptr, 0, &web.record);
  EXPECT_EQ(web.Text(), L"www.link.com");
  ZoneList wide(L"www.Iink.com");
  PagesHelper_FixWebAndMixedCase(nullptr, nullptr, text.c_str(), nullptr, 0, &wide.record);
  EXPECT_EQ(wide.Text(), L"www.Iink.com");
  // Capitals that look like their small forms in a lower-case word.
  struct Case {
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {{L"hOuSe", L"house"}, {L"eBay", L"eBay"}, {L"iPhone", L"iPhone"}, {L"HOUSE", L"HOUSE"},
               {L"aBc", L"aBc"}, {L"sOn", L"son"}};
  for (const Case& c : cases) {
    ZoneList list(c.text);
    PagesHelper_FixWebAndMixedCase(nullptr, nullptr, c.text, nullptr, 0, &list.record);
    EXPECT_EQ(list.Text(), c.want) << c.text;
  }
}

TEST(CompositeLetters, CommaFollowedByAWideGapEndsTheWord) {
  ZoneList list(L"apples,pears");
  for (uint32_t i = 7; i < list.record.Count; ++i) {
    list[i].Bounds.left += 20;
    list[i].Bounds.right += 20;
  }
  const std::wstring text = list.Text();
  PagesHelper_SplitAtCommas(nullptr, nullptr, text.c_str(), nullptr, 0, 11, &list.record);
  EXPECT_EQ(list.Text(), L"apples, pears");
  EXPECT_TRUE(list[6].Positions & 4);
  // An ordinary gap keeps the word.
  ZoneList tight(L"apples,pears");
  PagesHelper_SplitAtCommas(nullptr, nullptr, text.c_str(), nullptr, 0, 11, &tight.record);
  EXPECT_EQ(tight.Text(), L"apples,pears");
}

TEST(CompositeLetters, BarsAndBackquotes) {
  struct Case {
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {{L"|NDEX", L"INDEX"}, {L"he|p", L"help"}, {L"A|R", L"AIR"}, {L"CA|", L"CAI"}, {L"ab|", L"abl"}};
  for (const Case& c : cases) {
    ZoneList list(c.text);
    PagesHelper_FixBarsAndBackquotes(c.text, 0, static_cast<int32_t>(list.record.Count) - 1, &list.record, nullptr);
    EXPECT_EQ(list.Text(), c.want) << c.text;
  }
  // A tall backquote is an apostrophe; one as tall as wide stays.
  ZoneList quote(L"don`t");
  quote[3].Bounds = {quote[3].Bounds.left, 100, quote[3].Bounds.left + 3, 108};
  PagesHelper_FixBarsAndBackquotes(L"don`t", 0, 4, &quote.record, nullptr);
  EXPECT_EQ(quote.Text(), L"don't");
  ZoneList square(L"don`t");
  square[3].Bounds = {square[3].Bounds.left, 100, square[3].Bounds.left + 6, 106};
  PagesHelper_FixBarsAndBackquotes(L"don`t", 0, 4, &square.record, nullptr);
  EXPECT_EQ(square.Text(), L"don`t");
}

TEST(CompositeLetters, StemsAndBarOfACutHBecomeOneH) {
  // "Head0" cut into "I-Iead0": stems 4 wide and 20 tall, a bar 3 tall
  // touching both. The boxes decide: a hyphen stands apart from its
  // neighbours, thick, or low at the small letters' middle.
  TableChecker checker({L"liked", L"I", L"Ieal", L"Heal"});
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    int32_t gap;       // between the bar and each stem
    int32_t barTop;    // from the stems' top
    int32_t barHeight;
    int32_t rightTop;  // the right stem's top, from the left one's (it keeps its height)
  } cases[] = {
      {L"I-Iead0 I-I", L"Head0 I-I", 0, 8, 3, 0},
      {L"I-Iead0 I-I", L"Head0 I-I", 1, 10, 3, 0},
      {L"I-Iead0 I-I", L"I-Iead0 I-I", 4, 8, 3, 0},     // apart
      {L"I-Iead0 I-I", L"I-Iead0 I-I", 2, 8, 3, 0},     // a pixel too far
      {L"I-Iead0 I-I", L"I-Iead0 I-I", 0, 14, 3, 0},    // low
      {L"I-Iead0 I-I", L"I-Iead0 I-I", 0, 8, 6, 0},     // thick
      {L"I-Iead0 I-I", L"I-Iead0 I-I", 0, 8, 3, 6},     // the stems' tops apart
      // The letters after the bar as read a word: a bold hyphen, unless the
      // word with the H is one.
      {L"l-liked0 I-I", L"l-liked0 I-I", 0, 8, 3, 0},
      {L"I-Ieader0 I-I", L"Header0 I-I", 0, 8, 3, 0},
      {L"I-Ieal I-I", L"Heal I-I", 0, 8, 3, 0},
      {L"l-I0 I-I", L"l-I0 I-I", 0, 8, 3, 0},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    const int32_t top = list[0].Bounds.top;
    const int32_t word = static_cast<int32_t>(std::wcschr(k.read, L' ') - k.read) - 1;
    list[0].Bounds.left = 10, list[0].Bounds.right = 14;
    list[1].Bounds = {14 + k.gap, top + k.barTop, 24 + k.gap, top + k.barTop + k.barHeight};
    list[2].Bounds = {24 + 2 * k.gap, top + k.rightTop, 28 + 2 * k.gap, top + k.rightTop + 20};
    list[0].LeadingSpaces = 2;
    int32_t offset = 5;
    const bool h = std::wstring(k.read) != k.want;
    EXPECT_EQ(PagesHelper_JoinCutH(&list.record, &checker, 1, 0, word, &offset), h ? 1 : 0) << k.read;
    EXPECT_EQ(list.Text(), k.want) << k.read << " " << k.gap << " " << k.barTop << " " << k.rightTop;
    if (h) {
      EXPECT_EQ(offset, 3);
      EXPECT_EQ(list[0].Code, L'H');
      EXPECT_EQ(list[0].Bounds.left, 10);
      EXPECT_EQ(list[0].Bounds.right, 28 + 2 * k.gap);
      EXPECT_EQ(list[0].LeadingSpaces, 2);
    }
  }
  ZoneList hyphen(L"l-Iall");
  int32_t offset = 0;
  EXPECT_EQ(PagesHelper_JoinCutH(nullptr, &checker, 1, 0, 2, &offset), 0);
  EXPECT_EQ(PagesHelper_JoinCutH(&hyphen.record, &checker, 1, 4, 9, &offset), 0);
  EXPECT_EQ(hyphen.Text(), L"l-Iall");
  EXPECT_EQ(offset, 0);
}
