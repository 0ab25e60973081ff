// Corrections of a text zone's recognised characters, word by word: digit
// and letter confusions, dates and amounts, letters read as strokes, word
// breaks, and the spelling checks and suggestions behind them. Every rule
// edits the zone's character list in place; a word is addressed by its
// stored indices plus the pass's signed index offset.
#ifndef VKOCR_CHARACTERPOSTPROCESSING_H
#define VKOCR_CHARACTERPOSTPROCESSING_H

#include <cstdint>
#include <string>

#include "vkocr.h"

namespace vkspellchecker {
class ISpellChecker;
struct SpellResultRecord;
struct SpellCheckerOptionsRecord;
}  // namespace vkspellchecker

namespace vkocr {

namespace Internal {
class RecognitionData;
class CharacterSizeCalculator;
}  // namespace Internal

// Languages the rules single out (indices of the language table).
enum : int32_t { kPostLanguageEnglish = 1, kPostLanguageFrench = 3, kPostLanguageDanish = 9 };

// Positions bits of a character record.
enum : uint32_t { kEndOfLine = 1, kEndOfParagraph = 2, kEndOfWord = 4, kEndOfZone = 8 };
// Any of the marks that end a word.
constexpr uint32_t kWordBreaks = vkocr::kEndOfWord | vkocr::kEndOfLine | vkocr::kEndOfParagraph | vkocr::kEndOfZone;

// ---- shared measures ----

// The character at i, a piece cut from the one at i + 1, is removed; its box
// and word start join that character.
void OcrCharacters_JoinIntoNext(OcrZoneCharactersRecord* list, uint32_t i);

// Characters first..last are all in the list.
bool OcrCharacters_ValidRange(const OcrZoneCharactersRecord* list, int32_t first, int32_t last);
// The text without its leading and trailing punctuation.
std::wstring OcrText_TrimPunctuation(const std::wstring& text);
// Two boxes lie on one line: tops within half a height of each other and
// heights within a third of their sum.
bool OcrBox_MatchVertically(const OcrRect& a, const OcrRect& b);
// A whole date ("22/04/1986", "1961-07-22") or amount with cents
// ("$3,855.15"), once its old-style look-alikes (o, z, l, I) are taken for
// their figures and the marks around it are left out.
bool OcrText_IsWholeDateOrAmount(const std::wstring& text);
// Font height in pixels: the calculator's resolution (300 without one) x FontSize / 72.
double OcrCharacter_FontHeight(const Internal::CharacterSizeCalculator* calculator, const OcrCharacterRecord& c);

// ---- digits and letters ----

// "9" for a "g" that has it as a guess; forced, or between two non-letters
// on its line. 1 when it changed the character.
int32_t PagesHelper_FixGAsNine(OcrZoneCharactersRecord* list, int32_t storedIndex, int32_t offset, bool force);
int32_t PagesHelper_FixOInNumber(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
// Old-style figures read as letters: a word of digits, number signs and
// look-alike letters (o O as 0, z Z as 2, l I | as 1 or a date's slash, i as 1, one
// r or t as 1 beside two digits, a leading s S as $, an a as 2 in a date or
// in a decimal or share of more digits than look-alikes) that reads as an
// amount, a quantity or a date once they are digits takes those digits
// ("1961-o7-zz", "s375o.6o", "r988-o4-o6"). A word with any other letter
// is left alone. The count of characters changed.
int32_t PagesHelper_FixLookAlikesInNumber(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
// l against 1 in words of letters and figures, by the strokes' neighbours
// and by their width beside the line's plain l's; the number of changes.
int32_t PagesHelper_FixStrokesByWidth(OcrZoneCharactersRecord* list);
// A word's last stroke after small letters (l, i or I offered as another
// of them but not as 1), half as wide as tall and as wide as a figure one
// beside the line's l's between letters of its weight (without those,
// narrower than the word's wide small letters), is a 1 unless the word as
// read is one ("Label"); the number of changes.
int32_t PagesHelper_FixWideStrokesAtWordEnd(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                            int32_t language);
// An l between small letters (no i, j or l beside it) offered as another
// stroke but neither as 1 nor as a crossed t or f, half as wide as tall, as
// wide as a figure one beside the line's l's between letters of its weight
// and narrower than the word's wide small letters, is a 1 unless the word
// as read, its marks aside, is one (codes such as "golfb1p"); the number
// of changes.
int32_t PagesHelper_FixWideStrokesInsideLetters(OcrZoneCharactersRecord* list,
                                                vkspellchecker::ISpellChecker* checker, int32_t language);
// Stems and a bar the engine cut an H into ("I-I" touching, the bar at the
// stems' middle) joined to one H in first..last, unless the letters after
// the bar as read are a word and the word with the H is none; the H's made.
int32_t PagesHelper_JoinCutH(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker, int32_t language,
                             int32_t first, int32_t last, int32_t* offset);
// A code of letters, a hyphen and figures ("CUS-0412", "INV-2024-0017"):
// an o or O among the figures is a 0, and letters whose small and capital
// forms differ only in size (c o s u v w x z) are capitals when they stand
// as tall as the code's figures and no other letter of it is a small one
// ("cus-o412"). The count of characters changed.
int32_t PagesHelper_FixCodeLetters(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
// Letters and figures whose height belies them, measured per line against
// the line's x-height (the median height of its a, c, e, m, n, o, r, s, u, v,
// w, x and z, five at least, and their median bottom): in a zone of old-style
// figures (some of its 3, 4, 5, 7 and 9 hang below the base line) a 7 of a
// number that neither hangs nor stands taller than the x-height is a 1, as
// is one narrower than 0.7 of the zone's figures (their median width but
// for 1 and 7, five at least: a footless slanted 1's flag reads as a bar).
// There a short 1 of a number as wide as 0.85 of the figures is a 2; a 3
// that does not hang, opening an amount with cents and no taller than 1.25
// x-heights, is a dollar sign; and, where most 3s (three at least) hang, a
// 3 of a number standing as tall as an ascender is an 8. An
// n or an a as tall as an ascender is an h or a d when the checker does not
// know the word as read (and, should the letter touch a neighbour, knows
// the word so changed). A quote mark ending a word of letters that starts
// at the x-height, not above it, and floats above the base line is the upper
// dot of a colon whose lower one was lost. A capital I read as i at the start of a sentence's
// word of four letters or more, offered as I, is an I when the checker
// knows the word with it. The count of characters changed.
int32_t PagesHelper_FixHeightLookAlikes(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                        int32_t language);
// A question mark right after a letter or figure of its word (or after a
// quote mark that follows one: a 7's serif cut off) that the engine
// offered as 7 is the 7 when its word goes on in a small letter, a figure
// or a second such mark ("word??") or the zone holds the word's letters
// with figures after them as read ("total6", "total?", "Row8" down a
// column): the engine's dictionary takes a mark after a word ("word?")
// over letters then a figure, whose case pattern it rejects ("word7
// word8"). Nothing past the word counts: on a low-resolution page a true
// question mark may be offered as 7 too, and a question may go on in a
// small letter or a figure ("you?" then "3. Were").
// Its confidence trades places with the guess's. The count changed.
int32_t PagesHelper_FixSevenReadAsQuestion(OcrZoneCharactersRecord* list);
// The same over a page whose zones hold one line or one cell each (a
// table's "Row6", "Row?" and "Row8" in three zones): a sibling of the
// numbered words of any zone take[z] marks (all when take is null). The
// count changed.
int32_t PagesHelper_FixSevenReadAsQuestionOnPage(OcrPageCharactersRecord* page, const bool* take);
// A word's closing l's offered 1, i or I are figures when its letters, as read
// and three at least, are those of two numbered words or more of the
// page's zones that take[z] marks with as many figures ("item0", "iteml",
// "item2" a cell each), unless checkers[z] (when given) knows the zone's
// word as read in languages[z] ("Model" beside "Mode1" and "Mode2"). The
// 1's guess slot takes the l, their confidences trading places. The count
// changed.
int32_t PagesHelper_FixClosingStrokesOnPage(OcrPageCharactersRecord* page, const bool* take,
                                            vkspellchecker::ISpellChecker* const* checkers = nullptr,
                                            const int32_t* languages = nullptr);
// The wide stroke rule inside letters for lines or cells zoned one apiece
// ("q1end" a zone of its own read "qlend"): a line of a zone that take[z]
// marks with no l between letters but the stroke goes by the plain l's
// between letters of the page's taken zones, its stroke within a seventh
// of their height, the word checked by checkers[z] in languages[z] (a zone
// without a checker is left). The count changed.
int32_t PagesHelper_FixWideStrokesInsideLettersOnPage(OcrPageCharactersRecord* page, const bool* take,
                                                      vkspellchecker::ISpellChecker* const* checkers,
                                                      const int32_t* languages);
// A stroke (1, l, J or a bar) opening a word before two small letters, on
// the base line of the word's short letters and no wider than 0.6 of them,
// is an i when no taller than they (its dot lost: "1nner101" under a
// table's rule) or when it is a 1 offered as i; a 1 stays before letters
// that are a word when the word with an i is none ("1mm"), a stroke when
// the word is one with an I and none with an i ("Idaho"). The count
// changed.
int32_t PagesHelper_FixShortStrokeOpeningWord(OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                              int32_t language);

// A 5 read s or S in a word of letters then figures ("words0" for
// "word50", "word2s4"): beside a figure, it stands as tall as the word's
// figures with its top at theirs, while an s is as tall as the small
// letters (an S counts only after small letters alone, "wordS0", an s
// only after a small letter, "GPs2"). Runs before the 7 rule, whose new
// figures would otherwise make a word's s a 5 ("knows??").
// The count changed.
int32_t PagesHelper_FixTallSBesideFigures(OcrZoneCharactersRecord* list);

// A full stop inside a word that is a piece of the 2 before it (or of what
// the 2 was read as: 1, z, a), its hairline base broken off on a blurred
// page: it starts inside that character's box, on its bottom, and is
// flatter than a stop. So is one after an l opening a word of small letters,
// the foot of an L, which the l becomes. Likewise a quote mark opening a number or between
// its figures that reaches over the figure after it, at its top (a piece of
// a 7's bar: "'7'7.'7%"). Removed, their boxes joining the figure's. The
// count removed.
int32_t PagesHelper_DropGlyphDebris(OcrZoneCharactersRecord* list);
// Marks inside a number that are pieces of its figures, cut off by the
// engine: a quote touching the figure after it at its top, a third of its
// height at most (half with no room of its own) (a 7's serif, a 1's flag;
// after a letter, within two pixels of it or reaching into the figure's
// box; before a Z offered as 7 with figures after it, which becomes the 7),
// a stop inside the next figure's box at its
// foot (a 3's terminal), a "(" overlapping the figure after it; each
// removed, its box joining that figure's. A "]" before a figure, standing on
// the base line with no "[" before it in the word, is a 1; a touching "()"
// (or "(l") between figures on their base line is a 0. The count changed.
int32_t PagesHelper_JoinFigurePieces(OcrZoneCharactersRecord* list);
// A line of one letter at least ten times as tall as wide is a piece of a
// table's rule the line removal left (a cell's inner border between two
// rows, read "N" or "l"): it is removed. The count removed.
int32_t PagesHelper_DropRulePieces(OcrZoneCharactersRecord* list);
// A day of one or two old-style figures read as letters (o O, z Z, l I i |)
// before a month's name (its first three letters "Jan".."Dec") and a year
// of four digits: "zo Nov 1993" is "20 Nov 1993". The words' indices are
// the list's own. The count of characters changed.
int32_t PagesHelper_FixDayBeforeMonth(OcrZoneCharactersRecord* list, const OcrWordRecord* day,
                                      const OcrWordRecord* month, const OcrWordRecord* year);
int32_t PagesHelper_FixOAsZeroBySize(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
int32_t PagesHelper_FixDollarAmount(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
int32_t PagesHelper_FixDollarAmountBySize(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset);
int32_t PagesHelper_FixOneAsL(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                              const wchar_t* text);
int32_t PagesHelper_FixLAsOne(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                              const wchar_t* text);
// Dates and convertible numbers over characters first..last (3 to 256 of
// them). 1 when it changed the characters; *applied when it found one.
int32_t PagesHelper_FixDate(OcrZoneCharactersRecord* list, int32_t first, int32_t last, bool idCard, bool strict,
                            int32_t* applied);
int32_t PagesHelper_FixDateWord(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                                bool idCard, int32_t* applied);
int32_t PagesHelper_FixDatesInWord(OcrZoneCharactersRecord* list, const OcrWordRecord* word, int32_t offset,
                                   bool idCard, int32_t* applied);
int32_t PagesHelper_FixCapsAfterHyphen(OcrZoneCharactersRecord* list, int32_t first, int32_t last);

// ---- spelling ----

// The built-in exception words: 0 without a match (result untouched), 1 with
// one (the result holds its verdict and correction).
int32_t SpellExceptionWords_Find(const wchar_t* word, vkspellchecker::SpellResultRecord* result);
int32_t SpellExceptionWords_FindShort(const wchar_t* word, vkspellchecker::SpellResultRecord* result);
// Verdict with suggestions, through the engine's cache of rejected words
// when "SpellChecker.EnableCache" is on and the built-in checker is in use.
// The twin consults the full exception list. 1 correct, 0 not.
int32_t PagesHelper_SpellWord(vkspellchecker::ISpellChecker* checker, const wchar_t* word, int32_t language,
                              const Internal::RecognitionData* context, vkspellchecker::SpellResultRecord* result);
int32_t PagesHelper_SpellWordCached(vkspellchecker::ISpellChecker* checker, const wchar_t* word, int32_t language,
                                    const Internal::RecognitionData* context,
                                    vkspellchecker::SpellResultRecord* result);
// The letters of a text checked alone. 1 when the checker was not asked,
// else the status of its Spell.
int32_t PagesHelper_SpellLettersOfWord(const wchar_t* text, int32_t length, vkspellchecker::SpellResultRecord* result,
                                       int32_t* digits, int32_t* innerOthers, int32_t* allOthers, int32_t* listHit,
                                       vkspellchecker::ISpellChecker* checker,
                                       const vkspellchecker::SpellCheckerOptionsRecord* options);

// ---- strokes, web addresses, commas ----

bool IsWebAddressWord(const wchar_t* text);
// 1 when it repaired a composite letter or slashes; removed characters
// lower *offset.
int32_t PagesHelper_FixCompositeLetters(Internal::CharacterSizeCalculator* calculator,
                                        vkspellchecker::ISpellChecker* checker, OcrWordRecord* word,
                                        wchar_t* scratch, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                                        int32_t* offset, int32_t language, bool idCard);
int32_t PagesHelper_FixWebAndMixedCase(Internal::CharacterSizeCalculator* calculator,
                                       vkspellchecker::ISpellChecker* checker, const wchar_t* text,
                                       const OcrWordRecord* word, int32_t first, OcrZoneCharactersRecord* list);
int32_t PagesHelper_SplitAtCommas(Internal::CharacterSizeCalculator* calculator,
                                  vkspellchecker::ISpellChecker* checker, const wchar_t* text,
                                  const OcrWordRecord* word, int32_t first, int32_t last,
                                  OcrZoneCharactersRecord* list);
int32_t PagesHelper_FixBarsAndBackquotes(const wchar_t* text, int32_t first, int32_t last,
                                         OcrZoneCharactersRecord* list,
                                         Internal::CharacterSizeCalculator* calculator);

// ---- suggestions and letter trials ----

// Lays a suggestion onto characters first..last. 1 transferred, 0 refused
// (characters unchanged). Inserted and removed characters move *offset.
int32_t PagesHelper_ApplySuggestion(Internal::CharacterSizeCalculator* calculator, const wchar_t* suggestion,
                                    const wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                                    int32_t* offset, bool split, const wchar_t* allowed, int32_t changedPosition,
                                    bool restrictFirst, bool restrictLast, int32_t mode);
int32_t PagesHelper_MarkWordBreak(OcrZoneCharactersRecord* list, int32_t index, uint32_t flags);
// Levenshtein distance as the letter trials weigh it: 0 when a text is
// longer than 29 characters.
int32_t PagesHelper_WordDistance(const wchar_t* a, const wchar_t* b, const OcrCharacterRecord* reference, bool first,
                                 bool second);
int32_t PagesHelper_TryLetterForm(Internal::CharacterSizeCalculator* calculator,
                                  vkspellchecker::ISpellChecker* checker, wchar_t* text, int32_t first, int32_t last,
                                  OcrZoneCharactersRecord* list, const Internal::RecognitionData* context,
                                  int32_t* offset, bool split, bool capital, wchar_t replacement, int32_t language,
                                  const wchar_t* allowed, const wchar_t* reference, int32_t referenceDistance);
int32_t PagesHelper_TryRAndN(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance);
int32_t PagesHelper_TryVForW(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance);
int32_t PagesHelper_TryFForH(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                             wchar_t* text, int32_t first, int32_t last, OcrZoneCharactersRecord* list,
                             const Internal::RecognitionData* context, int32_t* offset, bool split, bool capital,
                             int32_t language, const wchar_t* reference, int32_t referenceDistance);
int32_t PagesHelper_TryLetterPairs(Internal::CharacterSizeCalculator* calculator,
                                   vkspellchecker::ISpellChecker* checker, wchar_t* text, int32_t first, int32_t last,
                                   OcrZoneCharactersRecord* list, const Internal::RecognitionData* context,
                                   int32_t* offset, bool split, bool capital, int32_t language,
                                   const wchar_t* reference, int32_t referenceDistance);

// ---- word gaps ----

int32_t PagesHelper_SplitWordAtWideGap(const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                       const OcrWordRecord* word, int32_t offset, int32_t gapHint, bool styles);
int32_t PagesHelper_CheckWordGaps(const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                  OcrZoneWordsRecord* words, int32_t wordIndex, int32_t offset,
                                  vkspellchecker::ISpellChecker* checker, int32_t language, int32_t* joined,
                                  bool idCard);
// Joins word wordIndex and the next when they are pieces of one word the
// checker knows cut at a gap much narrower than the line's spaces: the next
// record then holds both. 1 when it joined.
int32_t PagesHelper_JoinWordPieces(OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words, int32_t wordIndex,
                                   int32_t offset, vkspellchecker::ISpellChecker* checker, int32_t language,
                                   int32_t* joined);
// Joins word wordIndex and the next when the space between them lies inside
// a number (a narrow figure beside the gap, the gap under 0.8 of the line's
// median word gap): the next record then holds both. 1 when it joined.
int32_t PagesHelper_JoinSpacedNumber(OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words, int32_t wordIndex,
                                     int32_t offset);
// 1, or -1 without memory; *split when it broke the word.
int32_t PagesHelper_InsertMissingSpaces(Internal::CharacterSizeCalculator* calculator,
                                        vkspellchecker::ISpellChecker* checker, const wchar_t* text, int32_t first,
                                        int32_t last, OcrZoneCharactersRecord* list, int32_t language,
                                        int32_t* split);

// ---- the pass ----

// Corrects a text zone's characters word by word. 1, -1 without memory, or
// the status of the spell-check engine query or of the word building; the
// changes made before a failure stay.
int32_t PagesHelper_PostProcessCharacters(Internal::CharacterSizeCalculator* calculator,
                                          vkspellchecker::ISpellChecker* checker,
                                          const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                          int32_t language, int32_t zoneIndex);
// -13 without a list; 1 and nothing done without a checker.
int32_t PagesHelper_PostProcessCharactersChecked(const Internal::RecognitionData* context,
                                                 OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                                 int32_t language, Internal::CharacterSizeCalculator* calculator,
                                                 int32_t zoneIndex);

}  // namespace vkocr

#endif
