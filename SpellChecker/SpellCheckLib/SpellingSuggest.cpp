// Suggestion search of the spelling engine: candidate generators, the
// recognition-tuned distance, the similarity search and the final ordering.
#include <string.h>

#include <algorithm>
#include <cstdlib>

#include "Spelling.h"
#include "SpellingText.h"

namespace vkspellchecker {
namespace Internal {

namespace {

std::wstring Lower(const std::wstring& s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = FoldLower(c);
  return out;
}

// The loop ends with the shorter string, so the last comparison is true only when both have
// reached their terminators: "ab" against "abc" compares 0 with 'c' and fails.
bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldLower(*a) != FoldLower(*b)) return false;
  return *a == *b;
}

// "MP3" passes and "Mp3" does not; an empty string passes.
bool DigitsAndCapitalsOnly(const wchar_t* s) {
  for (; *s; ++s)
    if (!IsDigit(*s) && !CharIsUpper(*s)) return false;
  return true;
}

// Edit distance; caseless compares characters after lower-casing, and
// swapped neighbours count as one edit (the commonest typing slip) unless
// plain Levenshtein is asked for.
int EditDistance(const wchar_t* a, int n, const wchar_t* b, int m, bool caseless) {
  auto same = [&](wchar_t x, wchar_t y) { return x == y || (caseless && FoldLower(x) == FoldLower(y)); };
  // Three rows are enough: prev is the row above cur, and before is the one above that, needed
  // only for swapped neighbours.
  std::vector<int> before((size_t)m + 1), prev((size_t)m + 1), cur((size_t)m + 1);
  for (int j = 0; j <= m; ++j) prev[(size_t)j] = j;
  for (int i = 1; i <= n; ++i) {
    cur[0] = i;
    for (int j = 1; j <= m; ++j) {
      int d = std::min({prev[(size_t)j] + 1, cur[(size_t)j - 1] + 1,
                        prev[(size_t)j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // For "teh" against "the", the last cell sees 'h' and 'e' crossed and takes before[1] + 1 =
      // 1, where plain Levenshtein gives 2.
      if (caseless && i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d = std::min(d, before[(size_t)j - 2] + 1);
      cur[(size_t)j] = d;
    }
    // The two swaps rotate the rows, leaving the finished row in prev and a stale one in cur to be
    // overwritten. That is why the result is read from prev, which also holds when n is 0.
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return prev[(size_t)m];
}

const int kReplacementBudget = 1024;
// These four are bits, combined with | in the flags argument of NGram.
const int kNgramCaseFirst = 4;
const int kNgramLongerText = 1;
const int kNgramAnyLength = 2;
const int kNgramWeighted = 8;

// The text (its first character folded when asked) is compared from a
// buffer on the stack: most calls come from the scan of the whole word list.
int NGram(int maxN, const std::wstring& p, const std::wstring& text, int flags) {
  const int kShortText = 128;
  wchar_t buffer[kShortText];
  std::wstring longText;
  const int lt = (int)text.size();
  const wchar_t* t = text.data();
  // The length test protects text[0]. The copy is written without a terminator, so exactly 128
  // characters still fit, and the loops below must go by lt.
  if (flags & kNgramCaseFirst && lt > 0) {
    wchar_t* folded = buffer;
    if (lt <= kShortText) {
      wmemcpy(buffer, text.data(), (size_t)lt);
    } else {
      longText = text;
      folded = &longText[0];
    }
    folded[0] = FoldLower(text[0]);
    t = folded;
  }
  const wchar_t* q = p.data();
  const int lp = (int)p.size();
  int score = 0;
  for (int n = 1; n <= maxN; ++n) {
    if (n > lp) break;
    int count = 0;
    // Each n-gram of p counts once if it occurs anywhere in the text, so the measure is not
    // symmetric: swapping p and text can change the score.
    for (int i = 0; i + n <= lp; ++i) {
      bool found = false;
      for (int j = 0; j + n <= lt && !found; ++j) {
        int k = 0;
        while (k < n && q[i + k] == t[j + k]) ++k;
        found = k == n;
      }
      if (found) {
        ++count;
      } else if (flags & kNgramWeighted) {
        // A missing n-gram at either end of p costs double.
        count -= (i == 0 || i + n == lp) ? 2 : 1;
      }
    }
    score += count;
    // A matching (n+1)-gram contains two matching n-grams, so with one match or none all longer
    // lengths would add 0 and can be skipped. For "abc" against "abd" the counts are 2 and 1, and
    // the score is 3. Weighted scoring must go on, since misses still subtract.
    if (!(flags & kNgramWeighted) && count <= 1) break;
  }
  // Up to two extra characters are free; a text five characters longer than p loses 3.
  if (flags & kNgramLongerText) score -= std::max(0, lt - lp - 2);
  if (flags & kNgramAnyLength) score -= std::max(0, std::abs(lt - lp) - 2);
  return score;
}

// Only the first letter of t is folded, so p should already be in lower case: "paris" shares 5
// characters with "Paris" but 1 with "PARIS".
int CommonPrefix(const std::wstring& p, const std::wstring& t) {
  if (p.empty() || t.empty()) return 0;
  if (p[0] != t[0] && p[0] != FoldLower(t[0])) return 0;
  size_t i = 1;
  while (i < p.size() && i < t.size() && p[i] == t[i]) ++i;
  return (int)i;
}

// Needs just two rows, whose column 0 stays 0. "color" and "colour" give 5.
int LongestCommonSubsequence(const std::wstring& p, const std::wstring& t) {
  std::vector<int> prev(t.size() + 1, 0), cur(t.size() + 1, 0);
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 1; j <= t.size(); ++j)
      cur[j] = p[i - 1] == t[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    std::swap(prev, cur);
  }
  return prev[t.size()];
}

// A place in the fixed list of best dictionary entries; an empty word marks a place not yet
// filled.
struct RootSlot {
  std::wstring word;
  std::wstring flags;
  int32_t weight = 0;
  int score = 0;
};

struct FormSlot {
  std::wstring word;
  int32_t weight = 0;
  int score = 0;
};

// Finds the place the next better entry will overwrite. The vector must not be empty, since
// callers index with the result, and the search has to be repeated after every overwrite.
template <typename Slot>
size_t LowestSlot(const std::vector<Slot>& slots) {
  size_t lowest = 0;
  for (size_t i = 1; i < slots.size(); ++i)
    if (slots[i].score < slots[lowest].score) lowest = i;
  return lowest;
}

}  // namespace

int Spelling::RecordCandidate(const wchar_t* original, const wchar_t* candidate, int32_t weight, CandidateList* list,
                              const SpellCheckerOptionsRecord& o, int kind, int flag, bool capitalise) const {
  if (!list) return 0;
  std::wstring f(candidate);
  // Leaves room for the terminator that is copied into the fixed array of the record below.
  if (f.size() > (size_t)kWordChars - 1) f.resize((size_t)kWordChars - 1);
  // Folded to lower case only when that is how the dictionary has it: an
  // entry's own capitals ("iPhone") stay.
  if (f.find(L' ') == std::wstring::npos && !capitalise && !DigitsAndCapitalsOnly(candidate)) {
    std::wstring lower = Lower(f);
    if (lower != f && dictionary_.IsWord(lower.c_str(), nullptr, nullptr)) f = lower;
  }
  if (!f.empty() && ((original[0] && CharIsUpper(original[0])) || capitalise)) f[0] = CharToUpper(f[0]);
  // Measured on the candidate as it was passed in, so the changes of case made to f do not affect
  // its rank.
  int distance = Distance(original, candidate, o, kind, flag);
  // The first finder wins: a later generator producing the same word cannot change its distance,
  // kind or weight. The order of the generators in Suggest therefore matters.
  for (const DictionaryCandidate& c : *list)
    if (EqualIgnoringCase(c.word, f.c_str())) return 0;
  if (!f.empty() && CharIsLower(f[0]) && f[0] != original[0] && f[0] == FoldLower(original[0])) f[0] = original[0];
  // An original such as "TEH" gets "THE". This comes after the duplicate test, which ignores case
  // anyway.
  if (DigitsAndCapitalsOnly(original))
    for (wchar_t& ch : f) ch = CharToUpper(ch);
  DictionaryCandidate c;
  wmemcpy(c.word, f.c_str(), f.size() + 1);
  c.editDistance = distance;
  c.order = (int32_t)list->size();
  c.weight = weight;
  c.kind = kind;
  list->push_back(c);
  return 1;
}

// Starts from an edit count and then adds or removes single points for the mode, language and
// kind. Lower ranks earlier, and the tuned result is kept at 0 or above.
int Spelling::Distance(const wchar_t* original, const wchar_t* candidate, const SpellCheckerOptionsRecord& o,
                       int kind, int flag) const {
  int L = (int)wcslen(original);
  int n = (int)wcslen(candidate);
  if (o.SimpleDistanceMode) {
    int d = EditDistance(original, L, candidate, n, false);
    if (L > 0 && n > 0) {
      // Simple mode respects case and charges a differing end letter twice: "cat" to "bat" is one
      // edit plus one for the first letter, 2 in all.
      if (original[0] != candidate[0]) ++d;
      if (original[L - 1] != candidate[n - 1]) ++d;
    }
    return d;
  }
  if (L > 255 || n > 255) return 0;
  int e = EditDistance(original, L, candidate, n, true);
  // A swap is one slip wherever it falls; the end-letter penalties are for
  // letters read or typed wrong.
  if (!o.OcrMode && L > 0 && n > 0 && kind != kKindTransposition) {
    // The edit count ignores case but these comparisons do not, so "Paris" to "paris" becomes 1
    // here.
    e += (candidate[n - 1] != original[L - 1]) + (candidate[0] != original[0]);
  }
  int b = e;
  // Two words for one rank behind one word at the same distance.
  if (kind == kKindSplit && !o.OcrMode) b += 1;
  // Gives back one point for a pure difference of case, which brings "Paris" to "paris" down to 0.
  // It tests e, not b, so the split surcharge cannot trigger it.
  if (e >= 1 && EqualIgnoringCase(original, candidate)) b -= 1;
  if (o.OcrMode) {
    if (kind == kKindReplacement && language_ == kEnglish) b -= 1;
    if (flag) b += 1;
  }
  // Candidates that lose two or more letters pay one extra.
  if (n < L - 1) b += 1;
  // A word lacking only its final period is favoured: "etc" to "etc." costs one insertion and one
  // for the changed last letter, and this brings 2 back to 1.
  if (n == L + 1 && candidate[n - 1] == L'.') {
    bool same = true;
    for (int i = 0; i < L && same; ++i) same = FoldLower(candidate[i]) == FoldLower(original[i]);
    if (same) b -= 1;
  }
  if (language_ == kFrench) {
    // The length test comes first because wcschr also finds the terminator, so a two-character
    // candidate would otherwise match.
    if (n > 2 && (candidate[0] == L'L' || candidate[0] == L'l') && candidate[1] == L'\'' &&
        wcschr(L"AEIOUaeiou", candidate[2])) {
      b -= 1;
    } else {
      const wchar_t* q = wcschr(candidate, L'\'');
      if (q == candidate + 1) {
        // Handles a lost apostrophe after the first letter: "darbre" to "d'arbre" is one
        // insertion, and removing the apostrophe gives the original, so the distance drops to 0.
        std::wstring without = std::wstring(candidate, 1) + (candidate + 2);
        if (without == original) b -= 1;
      }
    }
  }
  // Every "ss" of the candidate is folded back to the single letter 0xDF. If that gives the
  // original, the two are spelling variants and the distance is 0, whatever the edits added up to.
  if (language_ == kGerman && !o.OcrMode && wcschr(original, 0xDF) && wcsstr(candidate, L"ss")) {
    std::wstring folded;
    for (const wchar_t* p = candidate; *p; ++p) {
      if (p[0] == L's' && p[1] == L's') {
        folded.push_back(0xDF);
        // Together with the step of the loop this passes both letters of the pair.
        ++p;
      } else {
        folded.push_back(*p);
      }
    }
    if (folded == original) b = 0;
  }
  int result = std::max(b, 0);
  const std::vector<MapGroup>& groups = dictionary_.MapGroups();
  // Letters of one map group count as equal, but only for words of the same length at distance 1.
  // Just the first differing position is looked at. Equal lengths also keep both wcschr calls away
  // from the terminator.
  if (!groups.empty() && result == 1 && n == L) {
    int i = 0;
    while (i < L && original[i] == candidate[i]) ++i;
    if (i < L) {
      for (const MapGroup& g : groups) {
        if (wcschr(g.chars, original[i]) && wcschr(g.chars, candidate[i])) return 0;
      }
    }
    return 1;
  }
  return result;
}

void Spelling::TryGenerated(const wchar_t* original, const wchar_t* generated, const SpellCheckerOptionsRecord& o,
                            int kind) {
  // Stays 1 unless CandidateTest, which gets its address, changes it.
  int32_t weight = 1;
  if (CandidateTest(original, generated, &weight, &candidates_, o, kind, false))
    RecordCandidate(original, generated, weight, &candidates_, o, kind, 0, false);
}

// The loop picks which occurrence to replace next, and the recursion goes on with those to its
// right. With "rn" to "m", "rnorn" yields "morn", then "mom" from inside the recursion, then
// "rnom".
void Spelling::ApplyReplacement(const wchar_t* original, const std::wstring& word, size_t from,
                                const ReplacementPair& pair, const SpellCheckerOptionsRecord& o, int depth) {
  size_t fromLength = wcslen(pair.from);
  size_t toLength = wcslen(pair.to);
  // Every combination of occurrences is tried; a word with many of them
  // stops at a fixed number of candidates per pair instead of exploding.
  if (depth > 8) return;
  for (size_t at = word.find(pair.from, from); at != std::wstring::npos; at = word.find(pair.from, at + 1)) {
    if (replacementBudget_ <= 0) return;
    // Spent before the length check, so texts that turn out too long count as well.
    --replacementBudget_;
    std::wstring next = word.substr(0, at) + pair.to + word.substr(at + fromLength);
    if (next.size() >= (size_t)kWordChars) continue;
    TryGenerated(original, next.c_str(), o, kKindReplacement);
    // Continuing behind the inserted text keeps a replacement from being replaced again; a pair
    // whose target contains its source would otherwise feed itself.
    ApplyReplacement(original, next, at + toLength, pair, o, depth + 1);
  }
}

// Runs the generators in a fixed order, all adding to candidates_, then falls back on
// SimilaritySearch when needed and ends with WriteSuggestions. The list is not cleared here, so
// candidates recorded earlier in the check compete too and can suppress the fallback.
void Spelling::Suggest(const wchar_t* word, const wchar_t* converted, SpellResultRecord* result,
                       const SpellCheckerOptionsRecord& o) {
  std::wstring w(word);
  const int m = (int)w.size();
  const wchar_t* O = word;
  // 1. French "et/ou" read without its slash.
  if (language_ == kFrench && m == 5) {
    std::wstring l = Lower(w);
    if (l[0] == L'e' && l[1] == L't' && l[3] == L'o' && l[4] == L'u') {
      std::wstring slash = w;
      // Whatever stands in the middle is overwritten, so "etlou" becomes "et/ou". It is recorded
      // without CandidateTest and with the largest 32-bit weight, to lead words of equal distance
      // where weights are compared.
      slash[2] = L'/';
      RecordCandidate(converted, slash.c_str(), 2147483647, &candidates_, o, kKindVerdict, 0, false);
    }
  }
  std::wstring alphabet(dictionary_.Alphabet());
  // In OcrMode only the part of the alphabet before its first capital is tried.
  if (o.OcrMode) {
    for (size_t i = 0; i < alphabet.size(); ++i) {
      if (CharIsUpper(alphabet[i])) {
        alphabet.resize(i);
        break;
      }
    }
  }
  std::wstring g;
  // 2. Deletions.
  for (int i = m - 1; i >= 0; --i) {
    // Words of one or two letters get no deletions, as at most one letter would remain.
    if (m - 1 <= 1) break;
    g = w.substr(0, (size_t)i) + w.substr((size_t)i + 1);
    TryGenerated(O, g.c_str(), o, kKindDeletion);
  }
  // 3. Insertions.
  if (m + 1 < kWordChars) {
    // Starts at m to include a letter added at the end. Working backwards gives changes near the
    // end a lower order, which decides ties. This is the costly part: ten letters with an alphabet
    // of 26 make 286 insertions, and the next step 260 substitutions.
    for (int i = m; i >= 0; --i) {
      for (wchar_t a : alphabet) {
        g = w.substr(0, (size_t)i);
        g.push_back(a);
        g.append(w, (size_t)i, std::wstring::npos);
        TryGenerated(O, g.c_str(), o, kKindInsertion);
      }
    }
  }
  // 4. Substitutions.
  for (int i = m - 1; i >= 0; --i) {
    for (wchar_t a : alphabet) {
      g = w;
      g[(size_t)i] = a;
      TryGenerated(O, g.c_str(), o, kKindSubstitution);
    }
  }
  // 5. Two words run together.
  if (o.WordSplitMode >= 2 && o.WordSplitMode <= 4 && m >= 3) {
    static const wchar_t* const kTwoLetter[] = {L"am", L"an", L"as", L"at", L"be", L"by", L"go",
                                                L"he", L"if", L"in", L"is", L"it", L"my", L"no",
                                                L"of", L"on", L"or", L"so", L"to", L"we"};
    // Taken before the loop so that splits recorded inside it do not count as earlier finds.
    bool hadCandidates = !candidates_.empty();
    // The right part keeps at least two letters; a word of six is cut after letters 1 to 4.
    for (int b = 1; b <= m - 2; ++b) {
      std::wstring left = w.substr(0, (size_t)b);
      std::wstring right = w.substr((size_t)b);
      if (language_ == kEnglish) {
        // In English a one-letter left part must be "a" or "I", and a two-letter one must be in
        // the table. Otherwise chance fragments would produce many splits.
        if (b == 1 && CharToUpper(left[0]) != L'A' && CharToUpper(left[0]) != L'I') continue;
        if (b == 2) {
          std::wstring l = Lower(left);
          bool ok = false;
          for (const wchar_t* t : kTwoLetter) ok = ok || l == t;
          if (!ok) continue;
        }
      }
      if (!CandidateTest(O, left.c_str(), nullptr, &candidates_, o, kKindSplit, false)) continue;
      if (!CandidateTest(O, right.c_str(), nullptr, &candidates_, o, kKindSplit, false)) continue;
      int flag = hadCandidates && unfound_.empty() ? 1 : 0;
      RecordCandidate(O, (left + L" " + right).c_str(), 1, &candidates_, o, kKindSplit, flag, false);
    }
  }
  // 6. Transpositions.
  if (!o.BusinessCardMode) {
    // Starting at m - 2 keeps i + 1 on the last letter; words shorter than two letters skip the
    // loop.
    for (int i = m - 2; i >= 0; --i) {
      g = w;
      std::swap(g[(size_t)i], g[(size_t)i + 1]);
      TryGenerated(O, g.c_str(), o, kKindTransposition);
    }
  }
  // 7. The replacement table.
  const std::vector<ReplacementPair> pairs = dictionary_.ReplacementPairs();
  for (const ReplacementPair& pair : pairs) {
    // An empty source would match at every position, so such pairs are passed over, as are those
    // with an empty target.
    if (!pair.from[0] || !pair.to[0]) continue;
    replacementBudget_ = kReplacementBudget;
    ApplyReplacement(O, w, 0, pair, o, 0);
  }
  // 8. A long word whose space was read as another character.
  if (candidates_.empty() && m > 12) {
    for (int i = 1; i <= m - 2; ++i) {
      // Character i belongs to neither part: for "questionxanswer" and i = 8 the parts are
      // "question" and "answer", and the 'x' becomes the space.
      std::wstring left = w.substr(0, (size_t)i);
      std::wstring right = w.substr((size_t)i + 1);
      if (!CandidateTest(O, left.c_str(), nullptr, &candidates_, o, kKindSplit, false)) continue;
      if (!CandidateTest(O, right.c_str(), nullptr, &candidates_, o, kKindSplit, false)) continue;
      g = w;
      g[(size_t)i] = L' ';
      RecordCandidate(O, g.c_str(), 1, &candidates_, o, kKindSplit, 0, false);
    }
  }
  // 9.
  bool withSpace = false;
  for (const DictionaryCandidate& c : candidates_) withSpace = withSpace || wcschr(c.word, L' ');
  // The scan of the whole word list is kept for words with no candidate, or, outside simple mode,
  // for those where a candidate with a space suggests the word was merely cut up.
  if (candidates_.empty() || (!o.SimpleDistanceMode && withSpace)) SimilaritySearch(word, O, o);
  WriteSuggestions(word, result, o);
}

// Narrows in two stages: the 100 best dictionary entries by a cheap score, then the 200 best of
// their expanded forms. The survivors are scored again more finely, and only a few reach
// candidates_.
void Spelling::SimilaritySearch(const wchar_t* word, const wchar_t* original, const SpellCheckerOptionsRecord& o) {
  std::wstring W(word);
  std::wstring w = Lower(W);
  const int m = (int)w.size();
  if (m == 0) return;
  const size_t N = candidates_.size();
  // The two letters around the middle serve as a quick filter: "hello" has length 5 and gives
  // "el".
  wchar_t mid1 = m >= 2 ? w[(size_t)(m / 2 - 1)] : 0;
  wchar_t mid2 = m >= 3 ? w[(size_t)(m / 2)] : 0;
  std::wstring middle;
  if (mid1) middle.push_back(mid1);
  if (mid2) middle.push_back(mid2);

  std::vector<RootSlot> roots(100);
  // The falling start scores make empty places lose first, from the last one back, so the list
  // fills up before good entries push each other out.
  for (size_t i = 0; i < roots.size(); ++i) roots[i].score = -100 * (int)i;
  size_t lowest = LowestSlot(roots);
  bool anyRoot = false;
  const WordEntry* items = dictionary_.Words();
  std::wstring entry;
  for (int32_t i = 0; i < dictionary_.WordCount(); ++i) {
    const WordEntry& item = items[i];
    int len = item.wordLength;
    if (std::abs(len - m) > 2 || len > 33 || len == 0) continue;
    // The word begins one character into line, and its end comes from wordLength.
    const wchar_t* text = item.line + 1;
    if (m > 2) {
      // Cheap rejection before the n-gram score: both end letters must agree, or one of them along
      // with the middle pair. For "hello", "hallo" passes by its ends and "cello" by its last
      // letter and "el".
      bool firstSame = FoldLower(text[0]) == w[0];
      bool lastSame = text[len - 1] == w[(size_t)m - 1];
      if (!firstSame && !lastSame) continue;
      if (!(firstSame && lastSame)) {
        entry.assign(text, (size_t)len);
        entry[0] = FoldLower(entry[0]);
        if (entry.find(middle) == std::wstring::npos) continue;
      }
    }
    entry.assign(text, (size_t)len);
    int score = NGram(3, w, entry, kNgramLongerText | kNgramCaseFirst) + CommonPrefix(w, entry);
    // Ties do not replace, so of equal entries those earlier in the dictionary stay.
    if (score <= roots[lowest].score) continue;
    RootSlot& slot = roots[lowest];
    slot.word = entry;
    const WordEntry* e = &item;
    slot.flags.clear();
    if (e->Flags()) {
      std::wstring flags(e->Flags(), (size_t)std::min(e->flagsLength, 33));
      // An entry with '!' among the copied flags keeps an empty flag string, so Expand receives no
      // flags for it.
      if (flags.find(L'!') == std::wstring::npos) slot.flags = flags;
    }
    slot.weight = e->weight;
    slot.score = score;
    anyRoot = true;
    lowest = LowestSlot(roots);
  }
  if (!anyRoot) return;

  // The bar for forms is the average score of the word against three copies of itself, each with
  // every fourth letter masked. "hello" against "h*llo", "he*lo" and "hel*o" scores 7, 7 and 8, so
  // the threshold is 22 / 3 = 7.
  int threshold = 0;
  for (int i = 1; i <= 3; ++i) {
    std::wstring masked = w;
    for (int j = i; j < m; j += 4) masked[(size_t)j] = L'*';
    threshold += NGram(m, w, masked, kNgramAnyLength | kNgramCaseFirst);
  }
  threshold /= 3;

  std::vector<FormSlot> forms(200);
  for (size_t i = 0; i < forms.size(); ++i) forms[i].score = -100 * (int)i;
  lowest = LowestSlot(forms);
  FormList expanded;
  for (const RootSlot& root : roots) {
    if (root.word.empty()) continue;
    dictionary_.Expand(root.word.c_str(), root.flags.c_str(), W.c_str(), m, &expanded);
    for (const std::wstring& form : expanded) {
      if (form.size() >= 100) continue;
      int score = NGram(m, w, form, kNgramAnyLength | kNgramCaseFirst) + CommonPrefix(w, form);
      if (score < threshold || score <= forms[lowest].score) continue;
      forms[lowest].word = form;
      forms[lowest].weight = root.weight;
      forms[lowest].score = score;
      lowest = LowestSlot(forms);
    }
  }
  auto byScore = [](const FormSlot& a, const FormSlot& b) { return a.score > b.score; };
  // Sorted before rescoring because the loop below can stop early and should meet the strongest
  // forms first.
  std::stable_sort(forms.begin(), forms.end(), byScore);
  for (FormSlot& slot : forms) {
    if (slot.word.empty()) continue;
    std::wstring f = slot.word;
    f[0] = FoldLower(f[0]);
    int k = (int)f.size();
    int lcs = LongestCommonSubsequence(w, f);
    // Equal length and a full common subsequence mean the same word once the first letter is
    // folded. The bonus lifts it past the 1000 mark tested below, and the remaining forms keep
    // their coarse scores.
    if (k == m && lcs == m) {
      slot.score += 2000;
      break;
    }
    int same = 0;
    int diff[2] = {-1, -1};
    int diffs = 0;
    for (int i = 0; i < std::min(m, k); ++i) {
      if (w[(size_t)i] == f[(size_t)i]) {
        ++same;
      } else {
        if (diffs < 2) diff[diffs] = i;
        ++diffs;
      }
    }
    // True when exactly two positions differ and hold each other's letters, as in "form" and
    // "from". They need not be neighbours.
    bool swapped = k == m && diffs == 2 && w[(size_t)diff[0]] == f[(size_t)diff[1]] &&
                   w[(size_t)diff[1]] == f[(size_t)diff[0]];
    // Scored in both directions because NGram only notices what p has and the text lacks.
    int bigrams = NGram(2, w, f, kNgramAnyLength | kNgramCaseFirst | kNgramWeighted) +
                  NGram(2, f, w, kNgramAnyLength | kNgramCaseFirst | kNgramWeighted);
    int score = 2 * lcs + CommonPrefix(w, f) + (same > 0 ? 1 : 0) - std::abs(m - k) + (swapped ? 10 : 0) +
                NGram(4, w, f, kNgramAnyLength | kNgramCaseFirst) + bigrams;
    // Weak bigram agreement sinks a form: "hello" and "hallo" reach 2 in each direction, 4 against
    // a combined length of 10, so the score falls from 21 to -979.
    if ((double)(m + k) > (double)bigrams) score -= 1000;
    slot.score = score;
  }
  std::stable_sort(forms.begin(), forms.end(), byScore);

  // The test below stops once the size exceeds this, so the search adds at most four entries and
  // does not take the list beyond 20.
  const size_t limit = std::min(N + 3, (size_t)19);
  bool special = false;
  int added = 0;
  for (const FormSlot& slot : forms) {
    if (candidates_.size() > limit) break;
    if (slot.word.empty()) continue;
    // Scores fall into three bands. After one above 1000, only others above 1000 are considered.
    // One below -100 is tried only if nothing has been added yet, and the loop ends after it.
    if (slot.score > 1000) {
      special = true;
    } else if (special) {
      break;
    } else if (slot.score < -100) {
      if (added > 0) break;
    }
    // With an empty list the best form is recorded without CandidateTest, so that there is
    // something to offer.
    bool take = candidates_.empty();
    if (!take) {
      bool contained = false;
      // A form already contained in a recorded text, such as one half of a split, is skipped.
      for (const DictionaryCandidate& c : candidates_) contained = contained || wcsstr(c.word, slot.word.c_str());
      take = !contained && CandidateTest(original, slot.word.c_str(), nullptr, &candidates_, o, kKindSimilar, false);
    }
    if (take && RecordCandidate(original, slot.word.c_str(), slot.weight, &candidates_, o, kKindSimilar, 0, false))
      ++added;
    if (!special && slot.score < -100) break;
  }
}

// Walks the sorted list in groups of equal distance, orders each group by its own rule and fills
// the parallel arrays of the result until the group distance passes the maximum or the arrays are
// full.
void Spelling::WriteSuggestions(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord& o) {
  CandidateList& list = candidates_;
  // The groups below rely on equal distances lying side by side.
  std::stable_sort(list.begin(), list.end(), [](const DictionaryCandidate& a, const DictionaryCandidate& b) {
    return a.editDistance < b.editDistance;
  });
  result->BestEditDistance = list.empty() ? -1 : list[0].editDistance;
  result->SuggestionCount = 0;
  bool trained = o.EnableTraining && (language_ == kEnglish || language_ == kSpanish || language_ == kFrench ||
                                      language_ == kGerman || language_ == kKorean);
  size_t wordLength = wcslen(word);
  std::vector<std::wstring> written;
  size_t start = 0;
  while (start < list.size() && result->SuggestionCount < SPELL_MAX_SUGGESTIONS) {
    int d = list[start].editDistance;
    if (d > o.MaximumEditDistance) break;
    // Simple mode merges two neighbouring distances: 1 and 2 form one group, and 3 opens the next.
    int top = o.SimpleDistanceMode ? d + 1 : d;
    size_t end = start;
    while (end < list.size() && list[end].editDistance <= top) ++end;
    auto first = list.begin() + (std::ptrdiff_t)start;
    auto last = list.begin() + (std::ptrdiff_t)end;
    if (trained) {
      // Swapped neighbours, the commonest slip, lead their group.
      std::stable_sort(first, last, [](const DictionaryCandidate& a, const DictionaryCandidate& b) {
        bool sa = a.kind == kKindTransposition, sb = b.kind == kKindTransposition;
        if (sa != sb) return sa;
        // The order of finding is unique within the list, so it settles equal weights.
        return a.weight != b.weight ? a.weight > b.weight : a.order < b.order;
      });
      if (first->editDistance == 0) {
        for (auto it = first; it != last; ++it) {
          size_t n = wcslen(it->word);
          if (n > 0 && it->word[n - 1] == L'.' && wcsncmp(it->word, word, wordLength) == 0) {
            // Moves the word with its final period to the front, while those before it shift back
            // one place in unchanged order. In OcrMode "etc." is at distance 0 from "etc" and so
            // can get here.
            std::rotate(first, it, it + 1);
            break;
          }
        }
      }
    } else {
      std::stable_sort(first, last,
                       [](const DictionaryCandidate& a, const DictionaryCandidate& b) { return a.order < b.order; });
    }
    for (auto it = first; it != last && result->SuggestionCount < SPELL_MAX_SUGGESTIONS; ++it) {
      std::wstring text = o.OcrMode ? prefix_ + it->word + suffix_ : std::wstring(it->word);
      // Duplicates are compared before output conversion, with prefix and suffix already attached.
      if (std::find(written.begin(), written.end(), text) != written.end()) continue;
      written.push_back(text);
      if (!dictionary_.OutputConversion().empty())
        text = ConvertText(dictionary_.OutputConversion(), text.c_str(), kWordChars - 1);
      // Prefix, suffix or conversion can lengthen the text, so it is cut again to leave room for
      // the terminator.
      if (text.size() > (size_t)kWordChars - 1) text.resize((size_t)kWordChars - 1);
      int i = result->SuggestionCount++;
      wmemcpy(result->Suggestions[i], text.c_str(), text.size() + 1);
      result->SuggestionsWeights[i] = it->weight;
      result->SuggestionsEditDistances[i] = it->editDistance;
    }
    start = end;
  }
  // Candidates may exist yet all lie beyond the maximum distance; the best distance set above is
  // then withdrawn, so -1 goes with an empty result.
  if (result->SuggestionCount == 0) result->BestEditDistance = -1;
}

}  // namespace Internal
}  // namespace vkspellchecker
