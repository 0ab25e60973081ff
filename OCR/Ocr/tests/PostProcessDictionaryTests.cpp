// The pass with the built-in checker and the English dictionary over
// words in degraded print: fewer character errors after it than before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CharacterPostProcessing.h"
#include "OcrReadBack.h"
#include "PostProcessWords.h"

using namespace vkocr;

namespace {

std::string DictionaryPath() {
  const char* dir = getenv("VK_SPELL_DICTIONARY_DIR");
  return std::string(dir ? dir : ".") + "/VORK.en.dic";
}

class EnglishChecker {
 public:
  EnglishChecker() { status = V_SpellChecker_Create(&checker, 1, DictionaryPath().c_str()); }
  ~EnglishChecker() {
    if (status == 1) V_SpellChecker_Destroy(checker);
  }
  VKSPELLCHECKER checker = nullptr;
  int32_t status = 0;
};

// Gives the misread characters of a line the doubt and the guesses a
// recogniser leaves on them (lines as long as their truth only).
void Doubt(ZoneList& list, const std::wstring& read, const std::wstring& truth) {
  if (read.size() != truth.size()) return;
  uint32_t k = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    if (read[i] == L' ') continue;
    OcrCharacterRecord& c = list[k++];
    if (read[i] == truth[i]) continue;
    c.Confidence = 70;
    c.GuessCode1 = truth[i];
    c.GuessConfidence1 = 65;
  }
}

// A line read clearly that the pass must leave as it is.
void ExpectStaysAsRead(const EnglishChecker& english, const wchar_t* read) {
  ZoneList list(read);
  EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
  EXPECT_EQ(list.Text(), read);
}

}  // namespace

TEST(PostProcessDictionary, FewerErrorsOnDegradedEnglish) {
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Line {
    const wchar_t* read;
    const wchar_t* truth;
  } lines[] = {
      {L"The nurnber 0f eamings", L"The number of earnings"},
      {L"and aII the peop1e went home", L"and all the people went home"},
      {L"Sewices for a 2O15O5 order", L"Services for a 201505 order"},
      {L"quick brown fox", L"quick brown fox"},
  };
  size_t before = 0, after = 0, total = 0;
  for (const Line& line : lines) {
    ZoneList list(line.read);
    Doubt(list, line.read, line.truth);
    before += EditDistance(std::wstring(line.read), line.truth);
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    const std::wstring out = list.Text();
    after += EditDistance(out, line.truth);
    total += std::wcslen(line.truth);
    if (std::wstring(line.truth) == L"quick brown fox") {
      EXPECT_EQ(out, line.truth) << "clean text stays";
    }
  }
  printf("character errors: %zu before, %zu after the pass, of %zu characters (%.1f %% -> %.1f %%)\n", before, after,
         total, 100.0 * before / total, 100.0 * after / total);
  EXPECT_LT(after, before);
}

TEST(PostProcessDictionary, WordsBrokenInTwoKeepTheirLetters) {
  // The engine broke a word at a wide gap; each piece alone is rejected and
  // draws suggestions ("flowchart" for "flowchar", "antiar" and "tile" for
  // "antipar ticle") that would add the other piece's letters a second time
  // or drop letters.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    bool lineEndAfterFirst;
    int32_t wide;  // a character whose box holds two letters ("rt"), or -1
  } cases[] = {
      {L"the flowchar t pole", L"the flowchar t pole", false, -1},
      {L"reamed antipar ticle costs", L"reamed antipar ticle costs", false, -1},
      {L"antipar ticle", L"antipar ticle", false, -1},
      // The middle piece of a word broken in three ("ermi" is no "fermi").
      {L"p ermi ssively", L"p ermi ssively", false, -1},
      // Without a neighbour that completes it the word is still corrected.
      {L"the flowchar pole", L"the flowchart pole", false, 10},
      // A piece on the next line is another word.
      {L"flowchar t", L"flowchart t", true, 7},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    if (k.lineEndAfterFirst) list[7].Positions |= 1;
    if (k.wide >= 0) {  // as wide as an r and a t, as tall as the t
      list[static_cast<size_t>(k.wide)].Bounds.right += 4;
      list[static_cast<size_t>(k.wide)].Bounds.top -= 6;
    }
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    EXPECT_EQ(list.Text(), k.want) << k.read;
  }
}

TEST(PostProcessDictionary, NamesReadInLowerCaseKeepTheirLetters) {
  // The checker's first suggestion is the name with its capital; the
  // transfer writes no case, and the suggestions after it would add or
  // change letters the image shows ("sabines", "soda").
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  for (const wchar_t* read : {L"pole sabine parry", L"stoppers sosa stepchild"}) ExpectStaysAsRead(english, read);
}

TEST(PostProcessDictionary, NamesNumberedByClearFiguresKeepThem) {
  // Table and list labels: the checker knows only the name, and its
  // suggestions would drop the figures ("word") or reletter them ("wordy").
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  for (const wchar_t* read : {L"word0 word9 word96 row0", L"the Head0 and word7 cells"}) ExpectStaysAsRead(english, read);
}

TEST(PostProcessDictionary, NumberedNamesReadWithALookAlikeAreMended) {
  // The name alone is checked: one look-alike reading the dictionary knows
  // ("rn" for m, h for b) is laid onto it and its figures stay, when the
  // engine doubted the letters it replaces (a low confidence, or the other
  // reading among their guesses, or two letters read for one that touch).
  // A name without such a reading, a known one, letters read clearly and
  // apart, or a reading of two letters ("clr2" is no "dr2") stays as read.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    int32_t at, count;   // the letters the engine doubted
    int32_t confidence;  // theirs
    wchar_t guess;       // and their first guess
    int32_t wide = -1;   // index of a character made wider (spaces are no characters)
  } cases[] = {
      {L"the itern5 cell", L"the item5 cell", 6, 2, 60, 0},
      {L"the itern12 cell", L"the item12 cell", 6, 2, 60, 0},
      {L"the itern5 cell", L"the item5 cell", 6, 1, 90, L'm'},
      {L"a hravo2 row", L"a bravo2 row", 1, 1, 60, 0},
      {L"the ITERN5 cell", L"the ITEM5 cell", 6, 2, 60, 0},
      {L"the itern5 cell", L"the itern5 cell", 6, 2, 90, 0},
      // Read clearly, but the r and the n touch: one glyph cut in two.
      {L"the itern5 cell", L"the item5 cell", 6, 2, 90, 0, 6},
      {L"the itern5 cell", L"the itern5 cell", 6, 2, 90, L'x'},
      // Only an rn cut from one m: an r and an i touch in real names.
      {L"a Hari2 row", L"a Hari2 row", 3, 2, 90, 0, 3},
      {L"a Geri2 row", L"a Geri2 row", 3, 2, 90, 0, 3},
      {L"the clr2 cell", L"the clr2 cell", 3, 2, 60, 0},
      {L"the sli3 cell", L"the sli3 cell", 4, 2, 60, 0},
      {L"the item5 cell", L"the item5 cell", 3, 4, 60, 0},
      {L"the alphapc7 cell", L"the alphapc7 cell", 3, 7, 60, 0},
      {L"the xqzt7 cell", L"the xqzt7 cell", 3, 4, 60, 0},
      // The number's first figure read as a round capital.
      {L"the tallD01 cell", L"the tall001 cell", 0, 0, 0, 0},
      {L"the tallO12 cell", L"the tall012 cell", 0, 0, 0, 0},
      // A D wider than the figures is a letter; so is one the name needs.
      {L"the tallD01 cell", L"the tallD01 cell", 0, 0, 0, 0, 7},
      {L"the xqztD01 cell", L"the xqztD01 cell", 0, 0, 0, 0},
      {L"the TALD01 cell", L"the TALD01 cell", 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    for (int32_t i = k.at; i < k.at + k.count; ++i) {
      list[static_cast<size_t>(i)].Confidence = k.confidence;
      list[static_cast<size_t>(i)].GuessCode1 = k.guess;
    }
    if (k.wide >= 0) list[static_cast<size_t>(k.wide)].Bounds.right += 3;
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    EXPECT_EQ(list.Text(), k.want) << k.read << " " << k.confidence;
  }
}

TEST(PostProcessDictionary, AnMCutIntoOverlappingRAndNIsOneLetter) {
  // A word of small letters the dictionary lacks, with an r and an n whose
  // boxes overlap: the engine cut one m. Boxes that only meet or stand
  // apart, a word the dictionary knows, a word with a capital, or an
  // italic r (its slanted box reaches over a real n) stay.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    int32_t wide;  // the r made wider, or -1 (spaces are no characters)
    int32_t by = 3;  // by this much: 3 reaches a pixel into the n, 2 meets it
    bool italic = false;  // the r read italic
  } cases[] = {
      {L"sit ipsurn elit", L"sit ipsum elit", 7},
      {L"sit arnet elit", L"sit amet elit", 4},
      {L"sed eiusrnod elit", L"sed eiusmod elit", 7},
      {L"sit arnet elit", L"sit arnet elit", -1},
      {L"sit arnet elit", L"sit arnet elit", 4, 2},
      {L"the turn cell", L"the turn cell", 5},
      {L"sit Arnet elit", L"sit Arnet elit", 4},
      {L"sit arnet elit", L"sit arnet elit", 4, 3, true},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    if (k.wide >= 0) list[static_cast<size_t>(k.wide)].Bounds.right += k.by;
    if (k.italic) list[static_cast<size_t>(k.wide)].FontStyles |= 2;
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    EXPECT_EQ(list.Text(), k.want) << k.read << " " << k.wide << " " << k.by << " " << k.italic;
  }
}

TEST(PostProcessDictionary, StrokesBetweenANameAndItsFiguresEndTheNameWhereTheDictionarySays) {
  // l and 1 of one width (a serif face): where the name ends among the
  // strokes is the one split whose name the dictionary knows, when the
  // engine doubted the strokes it changes and the zone shows the other
  // reading as wide (here every character is 10 wide: the 1 of "12", the
  // l of "cell"). A word as read, two names, a clear stroke, a stroke with
  // no other reading beside it, a name of two letters or one of mixed
  // case stay.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    int32_t at;          // the doubted stroke (spaces are no characters)
    int32_t confidence;  // its confidence
    wchar_t guess;       // and its first guess
  } cases[] = {
      {L"the fillerl cell 12", L"the filler1 cell 12", 9, 80, L'1'},
      {L"the fillerl cell 12", L"the filler1 cell 12", 9, 60, 0},
      {L"the tota113 cell", L"the total13 cell", 7, 80, L'l'},
      {L"the iteml1 cell", L"the item11 cell", 7, 80, L'1'},
      {L"the Pagel cell 12", L"the Page1 cell 12", 7, 80, L'1'},
      {L"the Danie1 cell", L"the Daniel cell", 8, 80, L'l'},
      {L"the tota113 cell", L"the tota113 cell", 7, 90, 0},
      {L"the tota113 cell", L"the tota113 cell", 7, 90, L'i'},
      {L"the total1 cell", L"the total1 cell", 8, 60, L'l'},
      {L"the fowl cell", L"the fowl cell", 6, 60, L'1'},
      {L"the wel1 cell", L"the well cell", 6, 60, L'l'},
      {L"the pAgel5 cell", L"the pAgel5 cell", 7, 80, L'1'},
      {L"the xqztl cell", L"the xqztl cell", 7, 60, L'1'},
      // A code's letters and figures before the name: the name is the
      // letters after its last figure, three at least ("fowl": no l
      // between letters for the widths to go by).
      {L"the r01hote1 fowl", L"the r01hotel fowl", 10, 80, L'l'},
      {L"the r01hote1 fowl", L"the r01hote1 fowl", 10, 90, L'i'},
      {L"the r01linel fowl 12", L"the r01line1 fowl 12", 10, 80, L'1'},
      {L"the r01abl fowl 12", L"the r01abl fowl 12", 8, 80, L'1'},
      {L"the r01al1 fowl", L"the r01al1 fowl", 8, 80, L'l'},
      {L"the 01hote1 fowl", L"the 01hote1 fowl", 9, 80, L'l'},
      {L"the r0-hote1 fowl", L"the r0-hote1 fowl", 10, 80, L'l'},
      // Words the dictionary lacks whose shorter form it knows, with no 1
      // in the zone: the l stays, guessed 1 or read low.
      {L"the Sorel cell", L"the Sorel cell", 7, 95, L'1'},
      {L"the Sorel5 cell", L"the Sorel5 cell", 7, 95, L'1'},
      {L"the appl cell", L"the appl cell", 6, 60, 0},
      {L"the appl5 cell", L"the appl5 cell", 6, 60, 0},
      // Two names among the strokes ("Mode", "Model"): the image cannot tell.
      {L"the Modell cell 12", L"the Modell cell 12", 8, 80, L'1'},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    list[static_cast<size_t>(k.at)].Confidence = k.confidence;
    list[static_cast<size_t>(k.at)].GuessCode1 = k.guess;
    list[static_cast<size_t>(k.at)].GuessConfidence1 = k.confidence - 5;  // as near as the engine guesses
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    EXPECT_EQ(list.Text(), k.want) << k.read << " " << k.confidence;
  }
}

TEST(PostProcessDictionary, WordsReadWithCertaintyStayWhenTheDictionaryLacksThem) {
  // "storeys" and "gayety" are words our dictionary lacks; "Amara" a name
  // it would lengthen to "Asmara". Read with certainty (the engine's
  // dictionary vouched for the word, or a name read clearly) they stay;
  // read doubtfully, or a name with a suggestion of its own length (a
  // misread letter other than its clear capital), the pass still corrects
  // them.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    const wchar_t* read;
    int32_t word;  // index of the word's first character (spaces are no characters)
    int32_t length;
    bool certain;
    int32_t confidence;
    const wchar_t* want;
  } cases[] = {
      {L"the storeys were", 3, 7, true, 90, L"the storeys were"},
      {L"a gayety here", 1, 6, true, 80, L"a gayety here"},
      {L"we met Amara there", 5, 5, false, 85, L"we met Amara there"},
      {L"the storeys were", 3, 7, true, 60, L"the store's were"},
      {L"we met Amara there", 5, 5, false, 70, L"we met Amaru there"},
      {L"the Loopbole closed", 3, 8, false, 85, L"the Loophole closed"},
      {L"then Narks came", 4, 5, false, 85, L"then Narks came"},
      {L"then Narks came", 4, 5, false, 70, L"then Marks came"},
      {L"the Bannisters came", 3, 10, false, 85, L"the Bannisters came"},
      // Words in small letters read clearly keep the letters a suggestion
      // would drop ("amet" is no "met", "elit" no "lit" after "edit"); read
      // doubtfully they are mended.
      {L"sit amet here", 3, 4, false, 85, L"sit amet here"},
      {L"et labore et", 2, 6, false, 85, L"et labore et"},
      {L"an elit group", 2, 4, false, 85, L"an elit group"},
      {L"sit amet here", 3, 4, false, 60, L"sit amen here"},
      // A Mc or Mac name keeps its second capital and its prefix, however
      // doubtfully read ("Moray" would lose two letters).
      {L"we met McOray there", 5, 6, false, 60, L"we met McOray there"},
      {L"we met MacOray there", 5, 7, false, 60, L"we met MacOray there"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    for (int32_t i = k.word; i < k.word + k.length; ++i) {
      list[static_cast<uint32_t>(i)].WordIsCertain = k.certain ? 1 : 0;
      list[static_cast<uint32_t>(i)].Confidence = k.confidence;
    }
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    EXPECT_EQ(list.Text(), k.want) << k.read << " certain " << k.certain << " confidence " << k.confidence;
  }
}

TEST(PostProcessDictionary, FirstStrokeSwappedToTheEngineGuessKeepsAClearWord) {
  // "labore" read with a capital I has no suggestion; with the l the engine
  // offered beside it, it is the word the dictionary lacks whose suggestion
  // "labor" drops its vowel: it stays so, as when read with the l. Without
  // the l among the guesses, with the l guessed doubtfully, or read
  // doubtfully, the suggestions still apply.
  EnglishChecker english;
  ASSERT_EQ(english.status, 1) << DictionaryPath();
  struct Case {
    int32_t guess2;  // the first letter's second guess
    int32_t guessConfidence;
    int32_t confidence;
    bool kept;
  } cases[] = {
      {L'l', 88, 85, true},
      {L'i', 88, 85, false},
      {L'l', 88, 60, false},
      {L'l', 55, 85, false},
  };
  for (const Case& k : cases) {
    ZoneList list(L"et Iabore et");
    for (uint32_t i = 2; i < 8; ++i) list[i].Confidence = k.confidence;
    list[2].Confidence = 93;
    list[2].GuessCode1 = L'1';
    list[2].GuessConfidence1 = 92;
    list[2].GuessCode2 = k.guess2;
    list[2].GuessConfidence2 = k.guessConfidence;
    EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, english.checker, 1, nullptr, 0), 1);
    const std::wstring out = list.Text();
    EXPECT_EQ(out == L"et labore et", k.kept) << out << " guess " << static_cast<char>(k.guess2) << " at "
                                              << k.guessConfidence << " confidence " << k.confidence;
    EXPECT_NE(out, L"et Iabore et");
  }
}
