// One style per word and one size per line where the page shows one, and
// one slant and size per paragraph where most of it shows them. The
// recogniser decides bold, italic and size letter by letter, and a few
// letters of every word come out wrong; written as they are, every rich
// format breaks words into runs of random looks. The letters of a word vote;
// a change of look inside a word, or of size inside a line, stays only when
// several letters on each side agree on it.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <vector>

#include "ZonePostProcessing.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

enum : uint32_t { kEndOfLine = 1, kEndOfParagraph = 2, kEndOfZone = 8, kBreaks = 0x3F, kScripts = 0xC0 };
constexpr uint32_t kVotedStyles[] = {0x1, 0x2, 0x4, 0x100};  // bold, italic, underline, strike-out

// A line of at least this many words, this share of whose letters (as a
// fraction) lie in words of one look, takes that look throughout.
constexpr size_t kLineLookWords = 4;
constexpr size_t kLineLookShare[2] = {3, 4};

struct Span {
  uint32_t first, last;  // inclusive
};

bool Votes(const OcrCharacterRecord& c) {
  if (c.FontStyles & kScripts) return false;
  const wint_t code = static_cast<wint_t>(c.Code);
  return c.Code > 0 && (std::iswalnum(code) != 0);
}

// The letters that vote in a word: its letters and digits, else every mark
// but a blank.
std::vector<uint32_t> Voters(const OcrCharacterRecord* c, const Span& w) {
  std::vector<uint32_t> out;
  for (uint32_t i = w.first; i <= w.last; ++i)
    if (Votes(c[i])) out.push_back(i);
  if (out.empty())
    for (uint32_t i = w.first; i <= w.last; ++i)
      if (c[i].Code > 32 && !(c[i].FontStyles & kScripts)) out.push_back(i);
  return out;
}

void SetBit(OcrCharacterRecord* c, uint32_t from, uint32_t to, uint32_t bit, bool on) {
  for (uint32_t i = from; i <= to; ++i) c[i].FontStyles = on ? (c[i].FontStyles | bit) : (c[i].FontStyles & ~bit);
}

// A word whose voters change look once, with every voter on each side
// agreeing and at least kWordStyleSplitLetters of them on each side, keeps
// the change (a bold stem with an upright ending). Answers the first voter
// of the second part, or 0 when there is no such change.
size_t SplitAt(const OcrCharacterRecord* c, const std::vector<uint32_t>& voters, uint32_t bit) {
  const size_t n = voters.size();
  if (n < 2 * kWordStyleSplitLetters) return 0;
  size_t change = 0;
  for (size_t k = 1; k < n; ++k) {
    if (((c[voters[k]].FontStyles ^ c[voters[k - 1]].FontStyles) & bit) == 0) continue;
    if (change) return 0;  // a second change: noise
    change = k;
  }
  if (change < kWordStyleSplitLetters || n - change < kWordStyleSplitLetters) return 0;
  return change;
}

struct LineVotes {
  std::vector<Span> words;
  std::vector<std::vector<uint32_t>> voters;
};

// The recogniser misses a slant or weight on whole words now and then; a
// line whose words nearly all carry it has it throughout.
void SettleLineLook(OcrCharacterRecord* c, const LineVotes& line, uint32_t bit) {
  size_t words = 0, letters = 0, marked = 0;
  for (size_t w = 0; w < line.words.size(); ++w) {
    if (line.voters[w].empty()) continue;
    ++words;
    letters += line.voters[w].size();
    if (c[line.voters[w][0]].FontStyles & bit) marked += line.voters[w].size();
  }
  if (words < kLineLookWords || marked * kLineLookShare[1] < letters * kLineLookShare[0] || marked == letters) return;
  for (const Span& span : line.words) SetBit(c, span.first, span.last, bit, true);
}

void SettleStyles(OcrCharacterRecord* c, const LineVotes& line) {
  for (uint32_t bit : kVotedStyles) {
    std::vector<int> on(line.words.size(), 0);
    int lineOn = 0, lineCount = 0;
    for (size_t w = 0; w < line.words.size(); ++w) {
      for (uint32_t i : line.voters[w]) on[w] += (c[i].FontStyles & bit) ? 1 : 0;
      lineOn += on[w];
      lineCount += static_cast<int>(line.voters[w].size());
    }
    for (size_t w = 0; w < line.words.size(); ++w) {
      const Span& span = line.words[w];
      const std::vector<uint32_t>& voters = line.voters[w];
      const int n = static_cast<int>(voters.size());
      if (n == 0) continue;
      // A rule under part of a word is the detector's reach, not the page.
      const size_t k = (bit & 0x3) ? SplitAt(c, voters, bit) : 0;
      if (k) {
        SetBit(c, span.first, voters[k] - 1, bit, (c[voters[0]].FontStyles & bit) != 0);
        SetBit(c, voters[k], span.last, bit, (c[voters[k]].FontStyles & bit) != 0);
        continue;
      }
      bool set;
      if (2 * on[w] != n) {
        set = 2 * on[w] > n;
      } else {
        // A tie inside the word: the rest of the line decides.
        const int otherOn = lineOn - on[w], others = lineCount - n;
        set = others > 0 && 2 * otherOn > others;
      }
      SetBit(c, span.first, span.last, bit, set);
    }
    if (bit & 0x3) SettleLineLook(c, line, bit);
  }
}

// A paragraph is set in one face far more often than its lines each show:
// one of at least this many words whose letters lie in italic words by
// this share (as a fraction) is italic throughout, and its lines' sizes
// within half a point of the paragraph's own size are that size.
constexpr size_t kParagraphLookWords = 12;
constexpr size_t kParagraphLookShare[2] = {3, 5};
constexpr float kParagraphSizeSlack = 0.5f;

void SettleParagraph(OcrCharacterRecord* c, const std::vector<LineVotes>& lines) {
  if (lines.size() < 2) return;
  size_t words = 0, letters = 0, marked = 0;
  std::vector<std::pair<float, size_t>> sizes;  // size, letters
  for (const LineVotes& line : lines)
    for (size_t w = 0; w < line.words.size(); ++w) {
      const std::vector<uint32_t>& voters = line.voters[w];
      if (voters.empty()) continue;
      ++words;
      letters += voters.size();
      if (c[voters[0]].FontStyles & 0x2) marked += voters.size();
      const float size = c[voters[0]].FontSize;
      if (size <= 0) continue;
      auto at = std::find_if(sizes.begin(), sizes.end(), [&](const auto& s) { return s.first == size; });
      if (at == sizes.end()) sizes.emplace_back(size, voters.size());
      else at->second += voters.size();
    }
  if (words >= kParagraphLookWords && marked != letters &&
      marked * kParagraphLookShare[1] >= letters * kParagraphLookShare[0])
    for (const LineVotes& line : lines)
      for (const Span& span : line.words) SetBit(c, span.first, span.last, 0x2, true);
  if (sizes.empty()) return;
  const float size =
      std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  for (const LineVotes& line : lines)
    for (const Span& span : line.words)
      for (uint32_t i = span.first; i <= span.last; ++i)
        if (!(c[i].FontStyles & kScripts) && c[i].FontSize > 0 && c[i].FontSize != size &&
            std::fabs(c[i].FontSize - size) <= kParagraphSizeSlack)
          c[i].FontSize = size;
}

float Median(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The line's size is the size most of its letters carry; a word keeps a size
// of its own only when it has several letters and differs clearly.
void SettleSizes(OcrCharacterRecord* c, const LineVotes& line) {
  std::vector<float> sizes;
  for (const std::vector<uint32_t>& voters : line.voters)
    for (uint32_t i : voters)
      if (c[i].FontSize > 0) sizes.push_back(c[i].FontSize);
  if (sizes.empty()) return;
  std::sort(sizes.begin(), sizes.end());
  float lineSize = sizes[0];
  size_t best = 0;
  for (size_t i = 0; i < sizes.size();) {
    size_t j = i;
    while (j < sizes.size() && sizes[j] == sizes[i]) ++j;
    if (j - i > best) {
      best = j - i;
      lineSize = sizes[i];
    }
    i = j;
  }
  for (size_t w = 0; w < line.words.size(); ++w) {
    const Span& span = line.words[w];
    std::vector<float> own;
    for (uint32_t i : line.voters[w])
      if (c[i].FontSize > 0) own.push_back(c[i].FontSize);
    float size = lineSize;
    if (own.size() >= kLineSizeSplitLetters) {
      const float m = Median(own);
      if (std::fabs(m - lineSize) >= std::max(2.0f, 0.2f * lineSize)) size = m;
    }
    for (uint32_t i = span.first; i <= span.last; ++i)
      if (!(c[i].FontStyles & kScripts) && c[i].FontSize > 0) c[i].FontSize = size;
  }
}

}  // namespace

int32_t PagesHelper_SettleWordStyles(OcrZoneCharactersRecord* list) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  if (!list->Characters || list->Count == 0) return 1;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t n = list->Count;
  try {
    LineVotes line;
    std::vector<LineVotes> paragraph;
    uint32_t wordStart = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const bool lineEnd = (c[i].Positions & (kEndOfLine | kEndOfParagraph | kEndOfZone)) || i + 1 == n;
      if ((c[i].Positions & kBreaks) || lineEnd) {
        const Span w{wordStart, i};
        line.words.push_back(w);
        line.voters.push_back(Voters(c, w));
        wordStart = i + 1;
      }
      if (lineEnd) {
        SettleStyles(c, line);
        SettleSizes(c, line);
        paragraph.push_back(std::move(line));
        line = LineVotes();
      }
      if ((c[i].Positions & (kEndOfParagraph | kEndOfZone)) || i + 1 == n) {
        SettleParagraph(c, paragraph);
        paragraph.clear();
      }
    }
  } catch (...) {
    return -1;
  }
  return 1;
}

}  // namespace vkocr
