// One language's dictionary: the sections of a dictionary file, its word
// list with a hash index, its affix rules, and the user words added at run
// time.
#ifndef VK_SPELLCHECK_WORDDICTIONARY_H
#define VK_SPELLCHECK_WORDDICTIONARY_H

#include <stdint.h>
#include <wchar.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "AffixRule.h"

struct TextLineReader;

namespace vkspellchecker {
namespace Internal {

const int kPairPartChars = 20;
const int kMapGroupChars = 15;
const int kWordChars = 256;

struct ReplacementPair {
  wchar_t from[kPairPartChars];
  wchar_t to[kPairPartChars];
};

struct MapGroup {
  wchar_t chars[kMapGroupChars + 1];
};

// One word line, in 32 bytes: a dictionary holds about 100,000 of them.
// The flags follow the word and its "/" in the line; chains link entries
// by index (0 ends a chain), and the tag, taken from the key's hash,
// settles most of a chain without reading the text.
struct WordEntry {
  const wchar_t* line;  // the line feed that opens the line
  int32_t wordLength;
  int32_t flagsLength;
  int32_t weight;
  int32_t lineLength;
  int32_t next;  // index + 1 of the next entry of the bucket
  uint32_t tag;
  const wchar_t* Flags() const { return flagsLength > 0 ? line + wordLength + 2 : nullptr; }
};

using FormList = std::vector<std::wstring>;

class WordDictionary {
 public:
  enum Section {
    kNoSection = -1,
    kCopyright = 0,
    kTry,
    kInputConversion,
    kOutputConversion,
    kAliases,
    kMap,
    kReplace,
    kPrefix,
    kSuffix,
    kPhonetic,
    kWords,
    kUserWords,
    kUnknownSection,
    kEndOfFile
  };

  WordDictionary();
  virtual ~WordDictionary();
  WordDictionary(const WordDictionary&) = delete;
  WordDictionary& operator=(const WordDictionary&) = delete;

  int Load(const char* path);

  // 1 when the word is in the word list; flags copied up to capacity - 1.
  int Lookup(const wchar_t* word, wchar_t* flags, int flagsCapacity, int32_t* weight) const;
  // The entry itself, or null.
  const WordEntry* Find(const wchar_t* word, int length) const;
  // The entry of the word made of head and tail.
  const WordEntry* Find(const wchar_t* head, int headLength, const wchar_t* tail, int tailLength) const;
  int IsUserWord(const wchar_t* word) const;
  bool FlagTest(const wchar_t* flags, int flagsLength, const AffixRule& rule) const;

  // A user word, a dictionary word or a stem with permitted affixes.
  int IsWord(const wchar_t* word, int32_t* weight, FormList* unfound) const;
  // Forms made from a stem by its flags' rules, for a misspelled word.
  void Expand(const wchar_t* stem, const wchar_t* flags, const wchar_t* misspelled, int length,
              FormList* forms) const;

  int AddUserWord(const wchar_t* word);
  int AddUserWords(const wchar_t* words);
  int RemoveUserWord(const wchar_t* word);
  int RemoveUserWords(const wchar_t* words);
  int AddReplacementPair(const wchar_t* text);

  const wchar_t* Alphabet() const { return alphabet_; }
  const std::vector<ReplacementPair>& ReplacementPairs() const { return replacements_; }
  const std::vector<ReplacementPair>& InputConversion() const { return inputConversion_; }
  const std::vector<ReplacementPair>& OutputConversion() const { return outputConversion_; }
  const std::vector<MapGroup>& MapGroups() const { return mapGroups_; }
  const std::vector<std::wstring>& UserWords() const { return userWords_; }
  // The word list in file order.
  const WordEntry* Words() const { return entries_; }
  int32_t WordCount() const { return wordCount_; }
  bool HasFlagSets() const { return !flagSets_.empty(); }
  // Whether an entry with inner capitals has this lower-case form.
  bool IsMixedCaseEntry(const std::wstring& lower) const { return mixedCase_.count(lower) != 0; }
  // False when no input conversion pair can start anywhere in the text.
  bool MayConvertInput(const wchar_t* text) const {
    for (const wchar_t* p = text; *p; ++p)
      if (inputStarts_.find(*p) != std::wstring::npos) return true;
    return false;
  }

 private:
  int ReadSections(TextLineReader* reader);
  int ReadAffixSection(Section section, TextLineReader* reader, Section* stoppedAt);
  int ReadWords(TextLineReader* reader, int64_t headerOffset);
  int ReadWordsWhole(intptr_t handle, int64_t size);  // the kernel file handle
  int FinishWords(int status, size_t count, size_t lines, bool valid);
  void BuildIndex(size_t lines);
  void FreeIndex();
  static Section SectionOf(const std::wstring& line);
  const std::vector<uint16_t>* FlagSet(const wchar_t* flags, int length) const;
  void MarkUserWord(const std::wstring& word);

  wchar_t alphabet_[1024];
  std::vector<ReplacementPair> replacements_;
  std::vector<ReplacementPair> inputConversion_;
  std::vector<ReplacementPair> outputConversion_;
  std::vector<std::vector<uint16_t>> flagSets_;
  std::vector<MapGroup> mapGroups_;
  AffixTable prefixes_;
  AffixTable suffixes_;
  wchar_t* text_;
  int32_t* buckets_;  // index + 1 of a chain's first entry
  WordEntry* entries_;
  std::vector<uint64_t> filter_;  // bit filter of the word keys
  std::unordered_set<std::wstring> mixedCase_;  // lower-cased entries with inner capitals
  uint64_t filterBits_ = 0;
  int32_t wordCount_;
  int32_t bucketCount_;
  std::vector<std::wstring> userWords_;
  std::unordered_set<std::wstring> exactUserWords_;
  std::unordered_set<std::wstring> foldedUserWords_;
  std::vector<uint64_t> userFilter_;  // bits of the user words ever added
  // Scratch of IsUserWord; checks of one dictionary never run at once.
  mutable std::wstring probe_;
  int64_t pendingWordsOffset_ = 0;
  size_t textLength_ = 0;
  std::wstring inputStarts_;  // first characters of the input conversion pairs
};

// Pair records of the conversion tables: the output of the walk that
// replaces, at each position, the longest from part found by binary search.
std::wstring ConvertText(const std::vector<ReplacementPair>& pairs, const wchar_t* text, size_t maxChars);

}  // namespace Internal
}  // namespace vkspellchecker

#endif
