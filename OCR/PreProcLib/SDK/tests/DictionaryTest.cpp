// The dictionary over the built English data: graph loading, the engine's
// graph reader against an independent one, word validity, case and
// punctuation patterns, the stopper, and permutation of synthetic choice
// lattices made from held-out words by a confusion model.
#include <gtest/gtest.h>
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "dict/dictionary.h"
#include "vkstatus.h"

namespace {

// Only an unset variable gives the fallback; one that is set but empty is used as it stands.
std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v ? v : fallback;
}

// Holds the character set, engine, instance and dictionary that belong together. ok turns true
// only after the language core and both dictionary steps succeed, so a test has one flag to check
// before using any of them.
struct English {
  CommonBase base;
  sdk_engine engine;
  sdk_instance instance;
  Dictionary dict;
  bool ok = false;
  English() {
    instance.init(&engine);
    instance.engine = &engine;
    base.language.assign_text("en");
    std::string path = Env("LANGDATA_DIR", "langdata") + "/VORK.en.bin";
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(path.c_str());
    bool loaded = false;
    // The core must be in place first: the dictionary is initialised from base, whose character
    // set is loaded here. A status of 1 without the loaded flag also counts as failure.
    if (load_engine_language_core(&base, &engine, nullptr, &loaded) != 1 || !loaded) return;
    ok = dict.init(&base) == 1 && dict.Load(&instance) == 1;
  }
  int Id(const std::string& text) const { return base.char_set.unichar_to_id(text.c_str()); }
  // Spells text as a word choice, one entry per character as cut by the character set, with one
  // blob, rating 1 and certainty -1 each. The byte length is an upper bound for the number of
  // characters, and the extra 1 keeps the capacity above zero for empty text.
  bool Word(const std::string& text, WORD_CHOICE* word) const {
    word->init_capacity(static_cast<int32_t>(text.size()) + 1);
    for (size_t at = 0; at < text.size();) {
      int step = base.char_set.step(text.c_str() + at);
      // A step of zero would keep the loop at the same byte for ever, so text that the set cannot
      // cut ends the spelling with false.
      if (step <= 0) return false;
      word->append_unichar_id(base.char_set.unichar_to_id_len(text.c_str() + at, step), 1, 0, 0, 0, 1.0f, -1.0f);
      at += step;
    }
    return true;
  }
  std::string Text(const WORD_CHOICE& word) const {
    std::string out;
    for (int i = 0; i < word.length(); ++i) {
      const char* t = base.char_set.id_to_unichar(word.unichar_ids[i]);
      out += t ? t : "?";
    }
    return out;
  }
  // Gives the permuter code of the graph that accepts the text, 0 for no word, and -1 when the
  // text cannot be spelled. A caller that compares with 0 therefore treats unspellable text as not
  // being a plain non-word.
  int32_t Valid(const std::string& text, bool numbers = false) {
    WORD_CHOICE word;
    if (!Word(text, &word)) return -1;
    int32_t code = -1;
    EXPECT_EQ(dict.valid_word(word, numbers, &code), 1);
    return code;
  }
};

English& Data() {
  // Loaded on first use and kept until the process ends. The tests share this one dictionary, so a
  // test that changes an offset, a switch, the logged choices or the hyphen state has to put it
  // back for those after it.
  static English* english = new English;
  return *english;
}

// A macro because ASSERT_TRUE returns from the function it stands in; inside a helper function the
// test itself would carry on with unloaded data.
#define REQUIRE_DATA() ASSERT_TRUE(Data().ok) << "English language data did not load"

TEST(Dictionary, LoadsGraphsTriesAndSuccessors) {
  REQUIRE_DATA();
  Dictionary& d = Data().dict;
  ASSERT_EQ(d.graph_count(), 4);
  EXPECT_EQ(d.graph_at(0)->graph_type, GRAPH_PUNCTUATION);
  EXPECT_EQ(d.graph_at(1)->permuter, PERMUTER_WORD_GRAPH);
  EXPECT_EQ(d.graph_at(2)->graph_type, GRAPH_NUMBER);
  EXPECT_EQ(d.graph_at(3), d.document_trie());
  // Entry i lists the graphs that may follow graph i: punctuation (0) leads to words (1) and the
  // document trie (3), both lead back to punctuation, and the number graph (2) has no successor.
  const std::vector<std::vector<int>> expected = {{1, 3}, {0}, {}, {0}};
  for (int i = 0; i < 4; ++i) {
    std::vector<int> got;
    for (int k = 0; k < d.successors_of(i)->size(); ++k) got.push_back((*d.successors_of(i))[k]);
    EXPECT_EQ(got, expected[i]) << i;
  }
  ASSERT_NE(d.frequent_graph(), nullptr);
  EXPECT_EQ(d.hyphen_unichar_id(), Data().Id("-"));
  ASSERT_NE(d.pending_trie(), nullptr);
}

TEST(Dictionary, SwitchesOffLeaveOnlyTheDocumentTrie) {
  REQUIRE_DATA();
  English& e = Data();
  Dictionary other;
  ASSERT_EQ(other.init(&e.base), 1);
  // A local engine keeps the cleared switches away from the shared one, whose settings are used
  // again below.
  sdk_engine engine;
  engine.dict.load_punctuation_graph = engine.dict.load_word_graph = engine.dict.load_number_graph = 0;
  ASSERT_EQ(other.LoadForEngine(&engine), 1);
  ASSERT_EQ(other.graph_count(), 1);
  EXPECT_EQ(other.successors_of(0)->size(), 0);
  ASSERT_EQ(other.LoadForEngine(&e.engine), 1);  // loading again releases the first set
  EXPECT_EQ(other.graph_count(), 4);
  Dictionary special;
  ASSERT_EQ(special.init(&e.base), 1);
  // The special dictionary works with the graphs of the other one but has its own document trie at
  // index 3. Ending it must therefore leave the other's four graphs in place.
  ASSERT_EQ(special.LoadSpecialTrie(&e.instance, &other), 1);
  EXPECT_EQ(special.graph_count(), 4);
  EXPECT_NE(special.graph_at(3), other.document_trie());
  special.End();
  EXPECT_EQ(other.graph_count(), 4);
}

// Every word of the four graphs, enumerated by the engine,
// equals what the independent reader finds; each is a word to word_in_dawg.
TEST(Dictionary, EngineReaderAgreesWithIndependentReader) {
  REQUIRE_DATA();
  English& e = Data();
  struct Graph {
    const Dawg* graph;
    const char* component;
    // A lower bound on the word count, so that an empty or cut-off walk cannot pass by agreeing
    // with itself.
    size_t at_least;
  } graphs[] = {{e.dict.graph_at(1), "eng.word-dawg", 100000},
                {e.dict.frequent_graph(), "eng.freq-dawg", 10000},
                {e.dict.graph_at(0), "eng.punc-dawg", 1000},
                {e.dict.graph_at(2), "eng.number-dawg", 1000}};
  for (const Graph& g : graphs) {
    // Per process: other builds run this test at the same time.
    std::string path = testing::TempDir() + "/engine_words_" + std::to_string(getpid()) + ".txt";
    FILE* out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    size_t count = 0, accepted = 0;
    // A depth-first walk with its own stack of node and prefix. Nodes reached along several paths
    // are visited once per path, which is needed because each path spells a different word.
    std::vector<std::pair<NODE_REF, std::vector<int32_t>>> stack = {{0, {}}};
    while (!stack.empty()) {
      // The entry is copied before the pop; a reference into the vector would dangle after it.
      auto [node, prefix] = stack.back();
      stack.pop_back();
      GenericVector<NodeChild> children;
      ASSERT_EQ(g.graph->unichar_ids_of(node, &children), 1);
      for (int i = 0; i < children.size(); ++i) {
        std::vector<int32_t> word = prefix;
        word.push_back(children[i].char_id);
        if (g.graph->end_of_word(children[i].edge)) {
          // One word per line as ids separated by spaces, so the comparison needs no character
          // set.
          for (size_t k = 0; k < word.size(); ++k) fprintf(out, k ? " %d" : "%d", word[k]);
          fputc('\n', out);
          ++count;
          // The lookup adds 1 when it finds the word just enumerated, so both counts must end
          // equal. The walk and the lookup are thereby tested against each other.
          accepted += g.graph->ids_in_dawg(word.data(), static_cast<int32_t>(word.size()));
        }
        NODE_REF next = g.graph->next_node(children[i].edge);
        // A next node of 0 means the path ends here. Pushing it would start again at the root and
        // the walk would not end.
        if (next > 0) stack.push_back({next, word});
      }
    }
    // Closing writes out the buffered lines; the command below reads the file in another process.
    fclose(out);
    EXPECT_GT(count, g.at_least) << g.component;
    EXPECT_EQ(accepted, count) << g.component;
    std::string command = Env("ENGINE_PYTHON", "python3") + " " + Env("DICT_TEST_DIR", ".") + "/dict_graph_words.py " +
                          Env("GRAPH_READER_DIR", ".") + " " + Env("LANGDATA_DIR", "langdata") + "/" + g.component +
                          " " + path;
    // The script reports through its exit status: anything but 0 fails this graph.
    EXPECT_EQ(system(command.c_str()), 0) << command;
    std::remove(path.c_str());
  }
}

TEST(Dictionary, WordValidityThroughGraphsAndPatterns) {
  REQUIRE_DATA();
  English& e = Data();
  // The numbers flag decides the digit cases: "1975" is refused without it and comes from the
  // number graph with it. Wrapping or trailing marks keep the code of the inner word, while
  // "house((" fails as a whole.
  struct Case {
    const char* text;
    bool numbers;
    int32_t code;
  } cases[] = {
      {"house", false, PERMUTER_WORD_GRAPH},   {"(house)", false, PERMUTER_WORD_GRAPH},
      {"house,", false, PERMUTER_WORD_GRAPH},  {"\"house.\"", false, PERMUTER_WORD_GRAPH},
      {"hquse", false, 0},                     {"1975", false, 0},
      {"1975", true, PERMUTER_NUMBER},         {"3.14", true, PERMUTER_NUMBER},
      {"house((", false, 0},                    {"", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(e.Valid(c.text, c.numbers), c.code) << c.text;
  WORD_CHOICE with_null;
  ASSERT_TRUE(e.Word("house", &with_null));
  // Id 0 is the null character. One of them in the middle must make the word invalid, although the
  // other four letters still match.
  with_null.unichar_ids[2] = 0;
  int32_t code = -1;
  ASSERT_EQ(e.dict.valid_word(with_null, false, &code), 1);
  EXPECT_EQ(code, 0);
}

TEST(Dictionary, CasePatternAndPunctuationPattern) {
  REQUIRE_DATA();
  English& e = Data();
  // A single capital passes but a single small letter does not, and neither does a digit after
  // small letters or capitals inside a word.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"Hello", true}, {"HELLO", true}, {"I", true}, {"hello2", false}, {"a", false}, {"heLLo", false}};
  for (const Case& c : cases) {
    WORD_CHOICE w;
    ASSERT_TRUE(e.Word(c.text, &w));
    EXPECT_EQ(e.dict.case_ok(w, e.base.char_set), c.ok) << c.text;
  }
  for (auto [text, ok] : std::vector<std::pair<const char*, bool>>{{"(abc)", true}, {"abc", true}, {"((abc", false}}) {
    WORD_CHOICE w;
    ASSERT_TRUE(e.Word(text, &w));
    // Starts as the opposite of the expected answer, so a call that returns 1 without writing the
    // answer still fails the check.
    bool answer = !ok;
    ASSERT_EQ(e.dict.punctuation_ok(w, &answer), 1);
    EXPECT_EQ(answer, ok) << text;
  }
}

TEST(Dictionary, NonWordRatingFactors) {
  REQUIRE_DATA();
  English& e = Data();
  WORD_CHOICE good, bad;
  ASSERT_TRUE(e.Word("Zorvath", &good));
  ASSERT_TRUE(e.Word("zoRvath", &bad));
  // The rating is scaled around an offset of 4: (6 + 4) * 1.25 - 4 = 8.5 for the name with a good
  // case pattern, and (6 + 4) * 1.5 - 4 = 11 for the one with a capital in the middle.
  good.rating = bad.rating = 6.0f;
  EXPECT_FLOAT_EQ(e.dict.rate_non_word(&e.instance, &good), 1.25f);
  EXPECT_FLOAT_EQ(good.rating, 8.5f);
  EXPECT_FLOAT_EQ(e.dict.rate_non_word(&e.instance, &bad), 1.5f);
  EXPECT_FLOAT_EQ(bad.rating, 11.0f);
}

TEST(Dictionary, LOneAndCapitalI) {
  REQUIRE_DATA();
  Dictionary& d = Data().dict;
  // The first choice is "l" in every row; second and third are the alternatives on offer, the rest
  // is the text around it. Between "2" and "3" it becomes "1" only if "1" is on offer, otherwise
  // "l" stays. Before "s" and "t" it is the figure of "1st".
  struct Case {
    const char *second, *third, *previous, *next, *next_next, *answer;
  } cases[] = {
      {"1", "", "2", "3", "", "1"},  {"I", "", "A", "", "", "I"},   {"I", "", "A", ".", "", "I"},
      {"I", "", "A", "b", "", "l"},  {"1", "", "", "s", "t", "1"},  {"1", "", "a", "b", "", "l"},
      {"", "", "2", "3", "", "l"},   {"1", "", "'", "", "", "l"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(d.resolve_l_1_I("l", c.second, c.third, c.previous, c.next, c.next_next), c.answer)
        << c.second << " between '" << c.previous << "' and '" << c.next << "'";
}

// ---- Stopper -------------------------------------------------------------

TEST(Stopper, AcceptanceThresholds) {
  REQUIRE_DATA();
  English& e = Data();
  // Clears the choices logged by earlier tests, which the shared dictionary would otherwise still
  // hold.
  e.dict.InitChoiceAccum();
  // Certainties come in pairs 0.1 above and below the limit, so a limit that moves by more than
  // that fails one of the two.
  struct Case {
    const char* text;
    float certainty;
    bool acceptable;
  } cases[] = {
      {"qzvxw", -2.4f, true},  {"qzvxw", -2.6f, false},  // non-word: -2.5
      {"house", -3.9f, true},  {"house", -4.1f, false},  // five letters: -4.0
      {"house?", -2.4f, true}, {"house?", -2.6f, false},  // letter then a mark: run 1
  };
  for (const Case& c : cases) {
    WORD_CHOICE w;
    ASSERT_TRUE(e.Word(c.text, &w));
    w.certainty = c.certainty;
    bool modified = false, acceptable = !c.acceptable;
    ASSERT_EQ(e.dict.AcceptableChoice(&e.instance, nullptr, &w, nullptr, false, &modified, &acceptable), 1);
    EXPECT_EQ(acceptable, c.acceptable) << c.text << " " << c.certainty;
  }
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("qzvxw", &w));
  w.certainty = -3.4f;
  // The offset lowers the non-word limit from -2.5 to -3.5: -3.4 now passes and -3.6 still fails.
  e.dict.set_reject_offset(1.0f);
  bool acceptable = false;
  ASSERT_EQ(e.dict.AcceptableResult(&e.instance, w, &acceptable), 1);
  EXPECT_TRUE(acceptable);
  w.certainty = -3.6f;
  ASSERT_EQ(e.dict.AcceptableResult(&e.instance, w, &acceptable), 1);
  EXPECT_FALSE(acceptable);
  // Set back to 0 because the later tests expect the plain limits.
  e.dict.set_reject_offset(0.0f);
}

TEST(Stopper, LogKeepsElevenBestAndRefillsBetterRatings) {
  REQUIRE_DATA();
  English& e = Data();
  e.dict.InitChoiceAccum();
  const char* texts[] = {"ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al", "am"};
  float certs[2] = {-1, -1};
  // Twelve words with ratings 1.00 to 1.11 go into a log that keeps eleven, so "am", the worst,
  // finds no place.
  for (int i = 0; i < 12; ++i) {
    WORD_CHOICE w;
    ASSERT_TRUE(e.Word(texts[i], &w));
    w.rating = 1.0f + i * 0.01f;
    w.certainty = -1.0f;
    ASSERT_EQ(e.dict.LogNewChoice(&e.instance, w, certs, false, 1.0f), 1);
  }
  EXPECT_EQ(e.dict.best_choices().size(), 11);
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("af", &w));
  // "af" was logged fifth with 1.04. Logging it again with 5.0 must leave that entry alone, while
  // 0.5 replaces the rating and moves the word to the front.
  w.rating = 5.0f;
  w.certainty = -1.0f;
  ASSERT_EQ(e.dict.LogNewChoice(&e.instance, w, certs, false, 1.0f), 1);
  EXPECT_FLOAT_EQ(e.dict.best_choices()[4]->rating, 1.04f);
  w.rating = 0.5f;
  ASSERT_EQ(e.dict.LogNewChoice(&e.instance, w, certs, false, 1.0f), 1);
  EXPECT_FLOAT_EQ(e.dict.best_choices()[0]->rating, 0.5f);
  EXPECT_TRUE(e.dict.CurrentBestChoiceIs(w));
  e.dict.InitChoiceAccum();
}

TEST(Stopper, ReplaceableAndDangerousAmbiguities) {
  REQUIRE_DATA();
  English& e = Data();
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("''house", &w));  // two quotes always become one double quote
  bool modified = false, none = false;
  ASSERT_EQ(e.dict.NoDangerousAmbig(&e.instance, &w, nullptr, &modified, &none), 1);
  EXPECT_EQ(e.Text(w), "\"house");
  // Seven characters become six, and the new first one covers the two blobs of the quotes it
  // replaced, so the blob total stays the same.
  EXPECT_EQ(w.length(), 6);
  EXPECT_EQ(w.blob_counts[0], 2);
  // "rn" may be "m": "corner" could be "comer", a dictionary word.
  struct Case {
    const char* text;
    bool no_ambiguity;
  } cases[] = {{"corner", false}, {"qzvxw", true}, {"house", true}};
  for (const Case& c : cases) {
    WORD_CHOICE word;
    ASSERT_TRUE(e.Word(c.text, &word));
    ASSERT_EQ(e.dict.NoDangerousAmbig(&e.instance, &word, nullptr, &modified, &none), 1);
    EXPECT_EQ(none, c.no_ambiguity) << c.text;
    // An ambiguity of this kind is only reported; unlike the two quotes, the word keeps its text.
    EXPECT_EQ(e.Text(word), c.text);
  }
}

// ---- Permutation over synthetic lattices ---------------------------------

// Characters the classifier confuses, by shape: two for every letter and digit.
const std::map<char, std::string>& Confusions() {
  // Built once and read with at(), which throws for a character without an entry. Truths for the
  // lattices are therefore limited to letters, digits, the full stop and the hyphen.
  static const std::map<char, std::string> table = {
      {'a', "oe"}, {'b', "hd"}, {'c', "eo"}, {'d', "cl"}, {'e', "co"}, {'f', "tl"}, {'g', "9q"}, {'h', "bn"},
      {'i', "lj"}, {'j', "il"}, {'k', "hx"}, {'l', "1I"}, {'m', "nw"}, {'n', "hu"}, {'o', "0a"}, {'p', "qo"},
      {'q', "gp"}, {'r', "nt"}, {'s', "5z"}, {'t', "fi"}, {'u', "nv"}, {'v', "yu"}, {'w', "vm"}, {'x', "kz"},
      {'y', "vg"}, {'z', "x2"}, {'A', "R4"}, {'B', "8R"}, {'C', "GO"}, {'D', "O0"}, {'E', "FB"}, {'F', "EP"},
      {'G', "C6"}, {'H', "KN"}, {'I', "l1"}, {'J', "jT"}, {'K', "kX"}, {'L', "I1"}, {'M', "NW"}, {'N', "MH"},
      {'O', "0Q"}, {'P', "RF"}, {'Q', "O0"}, {'R', "BP"}, {'S', "58"}, {'T', "7Y"}, {'U', "VO"}, {'V', "UY"},
      {'W', "VM"}, {'X', "KY"}, {'Y', "VT"}, {'Z', "27"}, {'0', "OD"}, {'1', "lI"}, {'2', "zZ"}, {'3', "8B"},
      {'4', "Ah"}, {'5', "sS"}, {'6', "bG"}, {'7', "T1"}, {'8', "B3"}, {'9', "gq"}, {'.', ",'"}, {'-', "~_"},
  };
  return table;
}

// Owns the choice lists pushed into it and deletes them at the end of its scope. It is passed by
// reference, since a copy would delete the same lists a second time.
struct Lattice {
  BLOB_CHOICE_LIST_VECTOR lists;
  // Stays true only while the right character was placed first at every position; it measures what
  // plain first choices would achieve.
  bool truth_on_top = true;
  ~Lattice() {
    for (int i = 0; i < lists.size(); ++i) delete_blob_choice_list(lists[i]);
  }
};

// Per position three choices, each worse than the one before by a fraction
// of the first's rating; the truth's rank is 0, 1 or 2 (weights given) and
// the others are its shape confusions.
void MakeLattice(English& e, const std::string& truth, std::mt19937& rng, const double rank_weights[3],
                 Lattice* lattice) {
  std::discrete_distribution<int> rank_of(rank_weights, rank_weights + 3);
  std::uniform_real_distribution<float> base(1.0f, 4.0f), gap(0.05f, 0.5f);
  for (char ch : truth) {
    std::string order = Confusions().at(ch);
    int rank = rank_of(rng);
    if (rank) lattice->truth_on_top = false;
    // Rank 1 for 'a' turns "oe" into "oae". Rank 2 inserts at the end, which is still a valid
    // position in the two-character string.
    order.insert(order.begin() + rank, ch);
    BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
    // Pushed before it is filled, so the lattice already owns the list while the choices are
    // added.
    lattice->lists.push_back(list);
    const float first = base(rng);
    float rating = first;
    for (char c : order) {
      BLOB_CHOICE choice(e.Id(std::string(1, c)), 0, -1, 0, 0, rating, -rating, 0);
      append_blob_choice(list, choice);
      // With a first rating of 2.0 and gaps of 0.1 and 0.3 the three ratings are 2.0, 2.2 and 2.8.
      // The certainty is the negative rating, so both rank the choices alike.
      rating += first * gap(rng);
    }
  }
}

// Runs the whole permutation on a lattice and gives its text. When no best word was chosen the raw
// word is returned instead, so a caller sees what the reading falls back to.
std::string Permute(English& e, Lattice& lattice, int* permuter = nullptr) {
  WORD_CHOICE best, raw;
  best.init_capacity(8);
  raw.init_capacity(8);
  // The largest float as a starting value lets the first real candidate win the comparison.
  best.rating = raw.rating = FLT_MAX;
  float limit = 1000.0f;
  e.dict.InitChoiceAccum();
  EXPECT_EQ(e.dict.permute_characters(&e.instance, lattice.lists, &best, &raw, &limit), 1);
  if (permuter) *permuter = best.permuter;
  return best.length() ? e.Text(best) : e.Text(raw);
}

// Accepts words of 2 to 20 ASCII letters that the set knows. The range test comes first, so bytes
// from 128 up are turned away before their id is asked for, and the id test also excludes 0, the
// null character.
bool Usable(English& e, const std::string& w) {
  if (w.size() < 2 || w.size() > 20) return false;
  for (char c : w)
    if (static_cast<unsigned char>(c) >= 128 || e.Id(std::string(1, c)) <= 0 || !isalpha(static_cast<unsigned char>(c)))
      return false;
  return true;
}

std::vector<std::string> HeldOutWords(English& e, size_t count, unsigned seed) {
  // A missing file simply gives no lines and an empty result; the callers notice it through the
  // number of words or pairs they require.
  std::ifstream in(Env("DICT_HELD_OUT_WORDS", "/usr/share/dict/american-english"));
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);)
    if (Usable(e, line)) all.push_back(line);
  // Shuffling before the cut takes the sample from the whole alphabet rather than from its
  // beginning, and the seed makes it the same in each run.
  std::mt19937 rng(seed);
  std::shuffle(all.begin(), all.end(), rng);
  if (all.size() > count) all.resize(count);
  return all;
}

TEST(Permutation, HeldOutWordsWithTheTruthInTheTopThree) {
  REQUIRE_DATA();
  English& e = Data();
  std::vector<std::string> words = HeldOutWords(e, 5000, 20261217);
  ASSERT_EQ(words.size(), 5000u);
  // A classifier whose first choice is right for 85% of the characters; a
  // harsher one (70%) is measured beside it.
  const double usual[3] = {0.85, 0.12, 0.03};
  const double harsh[3] = {0.70, 0.20, 0.10};
  for (const double* weights : {usual, harsh}) {
    // Both classifiers start from the same seed, so the difference between their rates comes from
    // the weights.
    std::mt19937 rng(7);
    size_t right = 0, top_right = 0;
    std::vector<std::string> misses;
    for (const std::string& w : words) {
      Lattice lattice;
      MakeLattice(e, w, rng, weights, &lattice);
      std::string got = Permute(e, lattice);
      // Counts words that need no correction at all. The permutation has to beat this rate,
      // otherwise it would do more harm than good.
      top_right += lattice.truth_on_top;
      if (got == w)
        ++right;
      else if (misses.size() < 8)
        misses.push_back(w + "->" + got);
    }
    double rate = static_cast<double>(right) / words.size();
    double top_rate = static_cast<double>(top_right) / words.size();
    printf("held-out words: %zu, first choice right for %.0f%% of characters: permute_characters right %.4f, "
           "top choice right %.4f\n",
           words.size(), weights[0] * 100, rate, top_rate);
    for (const std::string& m : misses) printf("  miss %s\n", m.c_str());
    EXPECT_GT(rate, top_rate);
    // Compares addresses, not values: only the usual weights have to reach 95%, while the harsh
    // ones are held to the comparison with the first choices.
    if (weights == usual) {
      EXPECT_GE(rate, 0.95);
    }
  }
}

// Makes a quarter whole numbers, a quarter decimals and half invented names, chosen by the number
// of words made so far.
std::vector<std::string> NonWords(English& e, size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  const char* consonants = "bdfgklmnprstvz";
  const char* vowels = "aeiou";
  while (out.size() < count) {
    std::string w;
    switch (out.size() % 4) {
      case 0:  // plain number
        w = std::to_string(rng() % 100000);
        break;
      case 1:  // decimal
        // Adding 10 to a remainder below 90 gives exactly two digits after the point, as in
        // "417.25".
        w = std::to_string(rng() % 1000) + "." + std::to_string(10 + rng() % 90);
        break;
      default: {  // invented name
        int syllables = 2 + rng() % 2;
        for (int s = 0; s < syllables; ++s) {
          // Two or three consonant-vowel pairs and a closing consonant, with a capital in front.
          // The constants 14 and 5 are the lengths of the two strings and have to follow them if
          // they change.
          w += consonants[rng() % 14];
          w += vowels[rng() % 5];
        }
        w += consonants[rng() % 14];
        w[0] = static_cast<char>(toupper(w[0]));
        // An invented name that happens to be a word is thrown away. The list has not grown, so
        // the next turn makes another one of the same kind.
        if (e.Valid(w) != 0) continue;
      }
    }
    out.push_back(w);
  }
  return out;
}

TEST(Permutation, CorrectNonWordsStayUnchanged) {
  REQUIRE_DATA();
  English& e = Data();
  std::vector<std::string> words = NonWords(e, 1000, 424242);
  std::mt19937 rng(11);
  // The truth is first at every position, so any difference in the output was caused by the
  // dictionary.
  const double weights[3] = {1.0, 0.0, 0.0};
  size_t changed = 0;
  std::vector<std::string> examples;
  for (const std::string& w : words) {
    Lattice lattice;
    MakeLattice(e, w, rng, weights, &lattice);
    std::string got = Permute(e, lattice);
    if (got != w) {
      ++changed;
      if (examples.size() < 10) examples.push_back(w + "->" + got);
    }
  }
  double rate = static_cast<double>(changed) / words.size();
  printf("correct non-words: %zu, changed %.4f\n", words.size(), rate);
  for (const std::string& m : examples) printf("  changed %s\n", m.c_str());
  // Of 1000 words at most 20 may be altered.
  EXPECT_LE(rate, 0.02);
}

TEST(Permutation, LineEndHyphenPairsAreJoined) {
  REQUIRE_DATA();
  English& e = Data();
  std::vector<std::string> words = HeldOutWords(e, 4000, 99);
  std::mt19937 rng(5);
  const double weights[3] = {1.0, 0.0, 0.0};
  size_t pairs = 0, joined = 0;
  for (const std::string& w : words) {
    // Seven letters are the shortest word taken, cut into three and four. After 300 pairs the
    // remaining words are passed over.
    if (w.size() < 7 || !islower(static_cast<unsigned char>(w[0])) || pairs == 300) continue;
    size_t cut = w.size() / 2;
    std::string head = w.substr(0, cut), tail = w.substr(cut);
    // Asked while no hyphen word is pending; the same question further down, after the head was
    // read, must get a different answer.
    if (e.Valid(tail) != 0) continue;  // the tail alone must not be a word
    ++pairs;
    // True announces the last word of a line, so the trailing hyphen makes the dictionary keep the
    // head. The next reset with false carries it over to the following word, and the one after
    // that drops it.
    e.dict.reset_hyphen_vars(true);
    Lattice first;
    MakeLattice(e, head + "-", rng, weights, &first);
    Permute(e, first);
    ASSERT_NE(e.dict.hyphen_word(), nullptr) << head;
    EXPECT_EQ(e.Text(*e.dict.hyphen_word()), head);
    e.dict.reset_hyphen_vars(false);
    Lattice second;
    MakeLattice(e, tail, rng, weights, &second);
    int permuter = 0;
    std::string got = Permute(e, second, &permuter);
    WORD_CHOICE tail_word;
    ASSERT_TRUE(e.Word(tail, &tail_word));
    int32_t code = 0;
    ASSERT_EQ(e.dict.valid_word(tail_word, false, &code), 1);
    // Joined means three things: the tail was read unchanged, it was chosen from a word graph, and
    // valid_word accepts it while the head is pending.
    if (got == tail && (permuter == PERMUTER_WORD_GRAPH || permuter == PERMUTER_FREQUENT_WORDS) && code != 0) ++joined;
    e.dict.reset_hyphen_vars(false);
    EXPECT_EQ(e.dict.hyphen_word(), nullptr);
  }
  printf("line-end hyphen pairs: %zu, joined %zu\n", pairs, joined);
  EXPECT_EQ(pairs, 300u);
  // With 300 pairs this asks for at least 297.
  EXPECT_GE(joined, pairs * 99 / 100);
}

TEST(Permutation, TopChoiceWordsKeptBetweenCallsGiveEachCallItsOwn) {
  // The dictionary keeps its top-choice words from one call to the next:
  // a short word read after a long one reads as it did before it.
  REQUIRE_DATA();
  English& e = Data();
  auto list_of = [&](std::initializer_list<const char*> texts, float rating) {
    BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
    for (const char* t : texts) {
      append_blob_choice(list, BLOB_CHOICE(e.Id(t), 0, -1, 0, 0, rating, -rating, 0));
      rating += 0.5f;
    }
    return list;
  };
  Lattice shorter, longer;
  shorter.lists.push_back(list_of({"Q", "q"}, 1.0f));
  shorter.lists.push_back(list_of({"x", "X"}, 2.0f));
  // Sixty positions against two, with letters and ratings that vary along the word, so anything
  // left over from the long reading would show in the short one.
  for (int i = 0; i < 60; ++i) longer.lists.push_back(list_of({i % 3 ? "m" : "K", i % 2 ? "M" : "k"}, 0.25f * i));
  struct Reading {
    std::string raw, out;
    float raw_rating, out_rating, limit;
    int permuter;
  };
  // Takes one reading with a fresh raw word and limit, so only the dictionary can carry something
  // over. The word may be absent, hence the stand-by values, and it belongs to the caller, who
  // deletes it once its values are copied.
  auto read = [&](const Lattice& lattice) {
    WORD_CHOICE raw;
    raw.init_capacity(8);
    raw.rating = FLT_MAX;
    float limit = 1000.0f;
    bool letter = false;
    WORD_CHOICE* out = nullptr;
    e.dict.InitChoiceAccum();
    EXPECT_EQ(e.dict.build_top_choice_words(&e.instance, lattice.lists, &limit, &raw, &letter, &out), 1);
    Reading r{e.Text(raw), out ? e.Text(*out) : "", raw.rating, out ? out->rating : 0.0f, limit,
              out ? out->permuter : -1};
    delete out;
    return r;
  };
  const Reading first = read(shorter);
  const Reading long_one = read(longer);
  EXPECT_EQ(long_one.raw.size(), 60u);
  const Reading again = read(shorter);
  EXPECT_EQ(again.raw, first.raw);
  EXPECT_EQ(again.out, first.out);
  // Exact comparison on purpose: the same input must go through the same arithmetic, so even the
  // last bit may not differ.
  EXPECT_EQ(again.raw_rating, first.raw_rating);
  EXPECT_EQ(again.out_rating, first.out_rating);
  EXPECT_EQ(again.limit, first.limit);
  EXPECT_EQ(again.permuter, first.permuter);
  // The long reading is repeated as well, which covers growing again after a short word.
  EXPECT_EQ(read(longer).out, long_one.out);
}

TEST(Permutation, TopChoiceCaseVariantsAndLimits) {
  REQUIRE_DATA();
  English& e = Data();
  auto list_of = [&](std::initializer_list<const char*> texts) {
    BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
    float rating = 1.0f;
    for (const char* t : texts) {
      append_blob_choice(list, BLOB_CHOICE(e.Id(t), 0, -1, 0, 0, rating, -rating, 0));
      rating += 0.5f;
    }
    return list;
  };
  Lattice lattice;
  lattice.lists.push_back(list_of({"a", "A"}));
  lattice.lists.push_back(list_of({"B", "b"}));
  lattice.lists.push_back(list_of({"c", "C"}));
  WORD_CHOICE raw;
  raw.init_capacity(8);
  raw.rating = FLT_MAX;
  float limit = 1000.0f;
  bool letter = false;
  WORD_CHOICE* out = nullptr;
  e.dict.InitChoiceAccum();
  ASSERT_EQ(e.dict.build_top_choice_words(&e.instance, lattice.lists, &limit, &raw, &letter, &out), 1);
  ASSERT_NE(out, nullptr);
  // The raw word is the first choice at each position, with its mixed case left as read.
  EXPECT_EQ(e.Text(raw), "aBc");
  EXPECT_TRUE(letter);
  delete out;
  Lattice longer;
  for (int i = 0; i < 129; ++i) longer.lists.push_back(list_of({"a"}));
  // A word of 129 positions is no error: the status is 1, and the null pointer says that no word
  // was built. It also shows that out was written, since it still held the deleted word.
  ASSERT_EQ(e.dict.build_top_choice_words(&e.instance, longer.lists, &limit, &raw, &letter, &out), 1);
  EXPECT_EQ(out, nullptr);
  // Top choices only: "hcuse" stays although "house" is one rank away.
  Lattice word;
  for (const char* pair : {"h", "c", "u", "s", "e"}) word.lists.push_back(list_of({pair, pair[0] == 'c' ? "o" : "x"}));
  // The switch limits the permutation to first choices. It is cleared again before the second
  // call, which then shows that the same lattice does give "house".
  e.instance.dict.permute_top_choice_only = 1;
  EXPECT_EQ(Permute(e, word), "hcuse");
  e.instance.dict.permute_top_choice_only = 0;
  EXPECT_EQ(Permute(e, word), "house");
}

TEST(Permutation, DocumentWordsAreLearnt) {
  REQUIRE_DATA();
  English& e = Data();
  e.dict.InitChoiceAccum();
  e.dict.reset_hyphen_vars(false);
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("Zorvathian", &w));
  w.certainty = -1.0f;
  // Must be unknown beforehand, otherwise the acceptance after learning would prove nothing.
  EXPECT_EQ(e.Valid("Zorvathian"), 0);
  ASSERT_EQ(e.dict.add_document_word(&e.instance, w), 1);
  EXPECT_EQ(e.Valid("Zorvathian"), PERMUTER_DOCUMENT_WORDS);
  WORD_CHOICE two;
  ASSERT_TRUE(e.Word("QX", &two));
  two.certainty = 0.5f;
  ASSERT_EQ(e.dict.add_document_word(&e.instance, two), 1);  // first sighting: pending
  EXPECT_EQ(e.Valid("QX"), 0);
  // After the first sighting the word is held in the pending trie, which word validity does not
  // consult.
  EXPECT_TRUE(e.dict.pending_trie()->word_in_dawg(two));
  ASSERT_EQ(e.dict.add_document_word(&e.instance, two), 1);  // second: learnt
  EXPECT_EQ(e.Valid("QX"), PERMUTER_DOCUMENT_WORDS);
}

}  // namespace

namespace {

// Builds one position from text and rating pairs, best first, with the certainty set to the
// negative rating. The caller puts the list into a Lattice, which frees it.
BLOB_CHOICE_LIST* Choices(English& e, std::initializer_list<std::pair<const char*, float>> entries) {
  BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
  for (const auto& [text, rating] : entries) append_blob_choice(list, BLOB_CHOICE(e.Id(text), 0, -1, 0, 0, rating, -rating, 0));
  return list;
}

TEST(DictionaryPermutation, DictionaryWordRatings) {
  REQUIRE_DATA();
  English& e = Data();
  // Takes the first candidate with the wanted frequency and case pattern, so the test does not
  // depend on one word being in the data. An empty result means that none qualified, and the
  // caller stops on it.
  auto first_valid = [&](std::initializer_list<const char*> candidates, bool frequent, bool case_good) {
    for (const char* c : candidates) {
      WORD_CHOICE w;
      if (!e.Word(c, &w) || e.Valid(c) != PERMUTER_WORD_GRAPH) continue;
      if (e.dict.frequent_graph()->word_in_dawg(w) != frequent) continue;
      if (e.dict.case_ok(w, e.base.char_set) != case_good) continue;
      return std::string(c);
    }
    return std::string();
  };
  struct Case {
    // The factor applies around the offset of 4. Two letters at 1.5 sum to 3, so a factor of 1.1
    // gives (3 + 4) * 1.1 - 4 = 3.7, while 1.0 leaves 3.
    std::string word;
    int permuter;
    float factor;
  } cases[] = {
      {first_valid({"ox", "yo", "em", "ax", "ox"}, false, true), PERMUTER_WORD_GRAPH, 1.1f},
      {first_valid({"of", "to", "in", "it"}, true, true), PERMUTER_FREQUENT_WORDS, 1.0f},
      {first_valid({"McDonald", "MacDonald", "DeKalb", "LaGuardia", "iPod", "McCoy"}, false, false),
       PERMUTER_WORD_GRAPH, 1.3125f},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.word.empty());
    Lattice lattice;
    float r = 0;
    for (char ch : c.word) {
      lattice.lists.push_back(Choices(e, {{std::string(1, ch).c_str(), 1.5f}}));
      r += 1.5f;
    }
    e.dict.InitChoiceAccum();
    WORD_CHOICE* out = nullptr;
    ASSERT_EQ(e.dict.dawg_permute_and_select(&e.instance, lattice.lists, &out, 1000.0f), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(e.Text(*out), c.word);
    EXPECT_EQ(out->permuter, c.permuter) << c.word;
    EXPECT_FLOAT_EQ(out->rating, (r + 4) * c.factor - 4) << c.word;
    delete out;
  }
  // With a limit of 0 complete words are neither rated nor logged.
  Lattice lattice;
  // Negative ratings bring the sum to -2, below the limit of 0, so a word still comes back.
  lattice.lists.push_back(Choices(e, {{"o", -1.0f}}));
  lattice.lists.push_back(Choices(e, {{"f", -1.0f}}));
  e.dict.InitChoiceAccum();
  WORD_CHOICE* out = nullptr;
  ASSERT_EQ(e.dict.dawg_permute_and_select(&e.instance, lattice.lists, &out, 0.0f), 1);
  EXPECT_FLOAT_EQ(out->rating, -2.0f);
  EXPECT_EQ(e.dict.best_choices().size(), 0);
  delete out;
}

TEST(DictionaryPermutation, FragmentsAreAssembled) {
  REQUIRE_DATA();
  English& e = Data();
  ASSERT_GT(e.Id("|m|0|2"), 0);  // the ambiguity table's pieces of "m"
  // "|m|0|2" is piece 0 of the two pieces of "m". In the right order they join to one letter; in
  // the wrong order the second choices are used, giving "xyap". A first piece with nothing after
  // it, or a lattice without pieces, gives no word.
  struct Case {
    std::vector<std::vector<const char*>> lists;
    const char* word;  // null: no word
  } cases[] = {
      {{{"|m|0|2", "x"}, {"|m|1|2", "y"}, {"a"}, {"p"}}, "map"},
      {{{"|m|1|2", "x"}, {"|m|0|2", "y"}, {"a"}, {"p"}}, "xyap"},
      {{{"a"}, {"|m|0|2"}}, nullptr},
      {{{"a"}}, nullptr},
  };
  for (const Case& c : cases) {
    Lattice lattice;
    for (const auto& texts : c.lists) {
      BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
      float rating = 1.0f;
      for (const char* t : texts) {
        append_blob_choice(list, BLOB_CHOICE(e.Id(t), 0, -1, 0, 0, rating, -rating, 0));
        rating += 1.0f;
      }
      lattice.lists.push_back(list);
    }
    e.dict.InitChoiceAccum();
    WORD_CHOICE* out = nullptr;
    ASSERT_EQ(e.dict.permute_fragments(&e.instance, lattice.lists, &out, 1000.0f), 1);
    // No word may come back as a null pointer or as an empty one; both are read as empty text.
    std::string got = out && out->length() ? e.Text(*out) : "";
    EXPECT_EQ(got, c.word ? c.word : "") << (c.word ? c.word : "(none)");
    if (c.word && std::string(c.word) == "map") {
      // The joined "m" stands for the two blobs its pieces came from.
      EXPECT_EQ(out->blob_counts[0], 2);
      // Undoes the factor of 1.25 to get back the plain sum: four first choices at 1.0 make 4,
      // which was rated as (4 + 4) * 1.25 - 4 = 6.
      EXPECT_FLOAT_EQ((out->rating + 4) / 1.25f - 4, 4.0f);
    }
    delete out;
  }
}

TEST(DictionaryPermutation, CompoundWords) {
  REQUIRE_DATA();
  English& e = Data();
  Lattice lattice;
  for (char ch : std::string("house-boat")) lattice.lists.push_back(Choices(e, {{std::string(1, ch).c_str(), 1.0f}}));
  e.dict.InitChoiceAccum();
  WORD_CHOICE* out = nullptr;
  ASSERT_EQ(e.dict.permute_compound_word(&e.instance, lattice.lists, &out, 1000.0f), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(e.Text(*out), "house-boat");
  EXPECT_EQ(out->permuter, PERMUTER_COMPOUND);
  // Logging has to be on again after the parts were permuted, or later words would leave no
  // choices behind.
  EXPECT_TRUE(e.dict.choice_logging());
  delete out;
  Lattice dash;
  dash.lists.push_back(Choices(e, {{"-", 1.0f}}));
  // A hyphen with nothing on either side is no compound. out still holds the deleted pointer at
  // this moment, so the call itself has to set it to null.
  ASSERT_EQ(e.dict.permute_compound_word(&e.instance, dash.lists, &out, 1000.0f), 1);
  EXPECT_EQ(out, nullptr);
}

// Keeps rating and certainty apart, where the other helpers derive one from the other; the rule
// tested here depends on certainties.
struct RatedChoice {
  const char* text;
  float rating, certainty;
};

// One position of two choices with their own ratings and certainties.
BLOB_CHOICE_LIST* TwoChoices(English& e, const RatedChoice& first, const RatedChoice& second) {
  BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
  for (const RatedChoice& choice : {first, second})
    append_blob_choice(list, BLOB_CHOICE(e.Id(choice.text), 0, -1, 0, 0, choice.rating, choice.certainty, 0));
  return list;
}

// A choice read clearly keeps its word against a dictionary word built from
// a far less certain one: a word-final figure (a table cell's col1), a
// small letter against the capital of a name (a list's juliet) and a round
// letter against another small letter (Latin filler's tempor). A close
// call, worn print, a letter whose capital differs only in size, or one
// that is not round (a clear f against the t of cats) still goes to the
// dictionary word.
TEST(Permutation, ClearChoiceBeatsAFarWorseDictionaryLetter) {
  REQUIRE_DATA();
  English& e = Data();
  // Ratings are 1.0 and 1.8 in every row, so only the letters and certainties decide. "1" at -0.36
  // against "l" at -3.12 is a gap of 2.76 and stays; against -1.5 the gap is 1.14 and "coll" wins.
  struct Case {
    const char* before;
    RatedChoice first, second;
    const char* after;
    const char* expected;
  } cases[] = {
      {"col", {"1", 1.0f, -0.36f}, {"l", 1.8f, -3.12f}, "", "col1"},
      {"col", {"1", 1.0f, -0.36f}, {"l", 1.8f, -1.5f}, "", "coll"},
      {"col", {"l", 1.0f, -0.36f}, {"1", 1.8f, -3.12f}, "", "coll"},
      {"", {"j", 1.0f, -1.6f}, {"J", 1.8f, -2.8f}, "uliet", "juliet"},
      {"", {"j", 1.0f, -4.0f}, {"J", 1.8f, -4.4f}, "uliet", "Juliet"},
      {"", {"J", 1.0f, -1.6f}, {"j", 1.8f, -2.8f}, "uliet", "Juliet"},
      {"", {"s", 1.0f, -1.6f}, {"S", 1.8f, -2.8f}, "usan", "Susan"},
      {"temp", {"o", 1.0f, -1.8f}, {"e", 1.8f, -4.7f}, "r", "tempor"},
      {"temp", {"o", 1.0f, -1.8f}, {"e", 1.8f, -3.2f}, "r", "temper"},
      {"temp", {"o", 1.0f, -3.6f}, {"e", 1.8f, -6.0f}, "r", "temper"},
      {"ca", {"f", 1.0f, -1.0f}, {"t", 1.8f, -4.0f}, "s", "cats"},
  };
  // Letters around the tested position have a single choice each, so the only freedom is in the
  // middle.
  auto one_choice = [&](Lattice& lattice, const char* letters) {
    for (const char* ch = letters; *ch; ++ch) lattice.lists.push_back(Choices(e, {{std::string(1, *ch).c_str(), 0.5f}}));
  };
  for (const Case& c : cases) {
    Lattice lattice;
    one_choice(lattice, c.before);
    lattice.lists.push_back(TwoChoices(e, c.first, c.second));
    one_choice(lattice, c.after);
    EXPECT_EQ(Permute(e, lattice), c.expected) << c.first.text << " " << c.second.text << " " << c.second.certainty;
  }
}

// Patched copies of the data file go when the test binary ends.
struct CopiedFiles {
  std::vector<std::string> paths;
  ~CopiedFiles() {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};

CopiedFiles& copied_files() {
  // A function-local static is destroyed at normal program exit, after the tests have run, and
  // removes the files then.
  static CopiedFiles files;
  return files;
}

// Copies a file under a name with the process id and registers it for removal, so that patching
// does not touch the original data.
std::string Copy(const std::string& from, const std::string& name) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string path = testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
  // The stream is a temporary and closes at the end of this statement, so the copy is complete on
  // disk before it is patched.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  copied_files().paths.push_back(path);
  return path;
}

void Patch(const std::string& path, int64_t offset, const void* bytes, size_t size) {
  // Mode "r+b" overwrites bytes in place and keeps the rest of the file; "wb" would empty it.
  FILE* f = fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  fseek(f, static_cast<long>(offset), SEEK_SET);
  fwrite(bytes, 1, size, f);
  fclose(f);
}

// Loads the plain container at path into a fresh dictionary; the status.
int LoadFrom(const std::string& path, Dictionary* dict, CommonBase* base, sdk_instance* instance) {
  base->language.assign_text("en");
  base->data_reader.Init(nullptr, path.c_str());
  bool ok = false;
  // The character set comes first because the dictionary is initialised from base. The codes -100
  // and -101 mark a failure in this preparation, so it is not mistaken for the status of the graph
  // loading.
  if (!base->data_reader.seek_to_component(LANGDATA_UNICHARSET) ||
      base->char_set.load_from_file(base->data_reader.data_file(), base->data_reader.binary_header(), &ok) != 1 || !ok)
    return -100;
  if (dict->init(base) != 1) return -101;
  return dict->Load(instance);
}

TEST(Dictionary, DamagedOrMissingGraphs) {
  REQUIRE_DATA();
  English& e = Data();
  const std::string plain = Env("LANGDATA_DIR", "langdata") + "/plain/VORK.en.bin";
  {
    // No frequent-word graph: loads without one.
    std::string path = Copy(plain, "no_freq.bin");
    int64_t none = -1;
    // The container starts with 4 bytes followed by one 8-byte offset per component. An offset of
    // -1 marks the component as absent.
    Patch(path, 4 + 8 * LANGDATA_FREQ_DAWG, &none, 8);
    CommonBase base;
    Dictionary dict;
    ASSERT_EQ(LoadFrom(path, &dict, &base, &e.instance), 1);
    EXPECT_EQ(dict.frequent_graph(), nullptr);
    EXPECT_EQ(dict.graph_count(), 4);
  }
  {
    // A word graph whose edge count passes its component: refused, the
    // punctuation graph read before it stays until End.
    CommonBase probe;
    probe.data_reader.Init(nullptr, plain.c_str());
    int64_t at = probe.data_reader.offset(LANGDATA_WORD_DAWG);
    ASSERT_GT(at, 0);
    std::string path = Copy(plain, "bad_word_graph.bin");
    // This count times 8 is 2147483640, which still fits in 32 bits. It gets past the size check
    // and fails as a read error, because the component does not hold that much.
    int32_t count = 0x0FFFFFFF;
    // Offset 6 in the component is the edge count, after the 2-byte mark and the 4-byte set size.
    Patch(path, at + 6, &count, 4);
    CommonBase base;
    Dictionary dict;
    EXPECT_EQ(LoadFrom(path, &dict, &base, &e.instance), VK_ERR_FILE_READ);
    EXPECT_EQ(dict.graph_count(), 1);
    dict.End();
    EXPECT_EQ(dict.graph_count(), 0);
    // An edge that points outside the graph.
    path = Copy(plain, "bad_edge.bin");
    uint64_t record = ~0ull ^ 0x3FF;  // next node far outside, id 0, no flags
    // With 7-bit ids the flags are bits 7 to 9. The finished record has id 5, no flags and every
    // bit of the next node set.
    record &= ~(7ull << 7);
    record |= 5;
    // Skips the 10-byte header and three records. The file keeps its full length, so the refusal
    // must come from checking the record and not from a short read.
    Patch(path, at + 10 + 8 * 3, &record, 8);
    CommonBase base2;
    Dictionary dict2;
    EXPECT_EQ(LoadFrom(path, &dict2, &base2, &e.instance), VK_ERR_FORMAT);
  }
}

TEST(Dictionary, HyphenStateLivesIntoTheNextWordOnly) {
  REQUIRE_DATA();
  English& e = Data();
  e.dict.reset_hyphen_vars(true);
  Lattice first;
  // Single choices spell the head with its hyphen, so what is stored depends on the hyphen
  // handling and not on a correction.
  for (char ch : std::string("inter-")) first.lists.push_back(Choices(e, {{std::string(1, ch).c_str(), 1.0f}}));
  Permute(e, first);
  ASSERT_NE(e.dict.hyphen_word(), nullptr);
  e.dict.reset_hyphen_vars(false);
  EXPECT_NE(e.dict.hyphen_word(), nullptr);
  EXPECT_TRUE(e.dict.hyphenated());
  // Valid as the end of "international" while the head is pending, and valid once more below as a
  // word of its own after the head is gone.
  EXPECT_EQ(e.Valid("national"), PERMUTER_WORD_GRAPH);
  EXPECT_EQ(e.Valid("xqz"), 0);
  e.dict.reset_hyphen_vars(false);
  EXPECT_EQ(e.dict.hyphen_word(), nullptr);
  EXPECT_EQ(e.Valid("national"), PERMUTER_WORD_GRAPH);
}

TEST(Stopper, SplitsFiltersAndThresholds) {
  REQUIRE_DATA();
  English& e = Data();
  e.dict.InitChoiceAccum();
  WORD_CHOICE raw, best, alt;
  ASSERT_TRUE(e.Word("hcuse", &raw));
  ASSERT_TRUE(e.Word("house", &best));
  ASSERT_TRUE(e.Word("horse", &alt));
  raw.rating = 5;
  raw.certainty = -2;
  best.rating = 6;
  best.certainty = -1;
  alt.rating = 6.5f;
  alt.certainty = -1.2f;
  // Each array gives the certainty per character. The raw word is very unsure of its second letter
  // (-6), and "horse" of the one where it differs from "house" (-3).
  float raw_c[5] = {-1, -6, -1, -1, -1}, best_c[5] = {-1, -1, -1, -1, -1}, alt_c[5] = {-1, -1, -3.0f, -1, -1};
  // The true argument logs this as the raw choice, which is kept apart; that is why the list of
  // best choices holds two words and not three.
  ASSERT_EQ(e.dict.LogNewChoice(&e.instance, raw, raw_c, true, 1.0f), 1);
  ASSERT_EQ(e.dict.LogNewChoice(&e.instance, best, best_c, false, 1.1f), 1);
  ASSERT_EQ(e.dict.LogNewChoice(&e.instance, alt, alt_c, false, 1.1f), 1);
  EXPECT_EQ(e.dict.best_choices().size(), 2);
  EXPECT_TRUE(e.dict.has_alternative_choices());
  EXPECT_FLOAT_EQ(e.dict.best_choice_value(), 1.1f);
  // The alternative was logged with a factor of 1.1, which lies between the two limits asked for.
  EXPECT_FALSE(e.dict.alternatives_worse_than(1.2f));
  EXPECT_TRUE(e.dict.alternatives_worse_than(1.0f));
  // Splitting piece 2 raises its chunk count from 1 to 2, in the best choice and in the raw choice
  // alike, so both still describe the same segmentation.
  e.dict.note_chunk_split(2);
  EXPECT_EQ(e.dict.best_choices()[0]->entries[2].chunks, 2);
  EXPECT_EQ(e.dict.best_raw_choice()->entries[2].chunks, 2);
  float thresholds[5];
  ASSERT_EQ(e.dict.classifier_error_thresholds(&e.instance, thresholds, 5, 0.1f, 0.9f, 0.5f), 1);
  EXPECT_FLOAT_EQ(thresholds[0], 0.9f);                 // raw agrees: the ceiling
  // The raw word disagrees here with certainty -6: 6 / 20 * 0.5 = 0.15, which is under the ceiling
  // of 0.9.
  EXPECT_FLOAT_EQ(thresholds[1], 6.0f / 20.0f * 0.5f);  // raw said "c"
  e.dict.FilterWordChoices(&e.instance);
  EXPECT_EQ(e.dict.best_choices().size(), 1);  // "horse" differs where it is far less sure
  e.dict.InitChoiceAccum();
  EXPECT_EQ(e.dict.best_choices().size(), 0);
  EXPECT_EQ(e.dict.best_raw_choice(), nullptr);
}

TEST(Stopper, UniformCertainties) {
  REQUIRE_DATA();
  English& e = Data();
  auto lattice_of = [&](std::initializer_list<float> certainties, Lattice* lattice) {
    for (float c : certainties) {
      BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
      append_blob_choice(list, BLOB_CHOICE(e.Id("a"), 0, -1, 0, 0, 1.0f, c, 0));
      lattice->lists.push_back(list);
    }
  };
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("aa", &w));
  // Two characters are too few to judge: the word passes although one is at -1 and the other at
  // -20.
  Lattice two;
  lattice_of({-1.0f, -20.0f}, &two);
  w.certainty = -20.0f;
  EXPECT_TRUE(e.dict.uniform_certainties(&e.instance, two.lists, w));
  Lattice four;
  // Three characters lie near -1 and one at -9. A word as bad as the outlier is not uniform, while
  // with a certainty of -2 the same lists pass.
  lattice_of({-1.0f, -1.1f, -0.9f, -9.0f}, &four);
  w.certainty = -9.0f;
  EXPECT_FALSE(e.dict.uniform_certainties(&e.instance, four.lists, w));
  w.certainty = -2.0f;
  EXPECT_TRUE(e.dict.uniform_certainties(&e.instance, four.lists, w));
}

}  // namespace

namespace {

TEST(Stopper, SegmentationOfSixtyFivePieces) {
  REQUIRE_DATA();
  English& e = Data();
  SegmentationState state;
  // All 64 joints are set, so every piece is a single chunk and there is one piece more than there
  // are joints.
  set_n_ones(&state, 64);
  uint8_t chunks[kChunkTextSize];
  bin_to_chunks(&state, 64, chunks);
  e.dict.set_current_segmentation(chunks);
  for (int i = 0; i < kMaxPieces; ++i) EXPECT_EQ(e.dict.current_segmentation()[i], 1) << i;
  // The list of pieces ends with a 0, so the stored copy needs one place beyond kMaxPieces.
  EXPECT_EQ(e.dict.current_segmentation()[kMaxPieces], 0);
  e.dict.InitChoiceAccum();
}

TEST(Stopper, ReplacementMarksTheBlobChoices) {
  REQUIRE_DATA();
  English& e = Data();
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("''house", &w));
  Lattice lattice;
  for (int i = 0; i < w.length(); ++i) {
    BLOB_CHOICE_LIST* list = new BLOB_CHOICE_LIST;
    append_blob_choice(list, BLOB_CHOICE(w.unichar_ids[i], 0, -1, 0, 0, 1.0f, -1.0f, 0));
    lattice.lists.push_back(list);
  }
  bool modified = false, none = false;
  // Passing the lists this time lets the replacement leave its trace in them as well as in the
  // word.
  ASSERT_EQ(e.dict.NoDangerousAmbig(&e.instance, &w, &lattice.lists, &modified, &none), 1);
  EXPECT_TRUE(modified);
  EXPECT_EQ(e.Text(w), "\"house");
  for (int blob = 0; blob < 2; ++blob) {
    const BLOB_CHOICE* first = first_choice(lattice.lists[blob]);
    ASSERT_NE(first, nullptr);
    const BLOB_CHOICE* added = next_choice(lattice.lists[blob], first);
    ASSERT_NE(added, nullptr) << blob;
    // The two blobs now share one character, so each receives a piece of the double quote behind
    // its own first choice: piece 0 of 2 and piece 1 of 2.
    EXPECT_STREQ(e.base.char_set.id_to_unichar(added->unichar_id), blob == 0 ? "|\"|0|2" : "|\"|1|2");
  }
  // The list is circular and last->next is its first element. The comparison holds only if the
  // first choice is followed by itself.
  EXPECT_EQ(first_choice(lattice.lists[2])->next, lattice.lists[2]->last->next);  // untouched: one choice
}

}  // namespace

namespace {

TEST(Permutation, SmallCasesOfTheEntry) {
  REQUIRE_DATA();
  English& e = Data();
  // A lone null character is left alone.
  Lattice null_only;
  null_only.lists.push_back(Choices(e, {{" ", 1.0f}}));
  ASSERT_EQ(e.Id(" "), 0);
  WORD_CHOICE best, raw;
  best.init_capacity(8);
  raw.init_capacity(8);
  best.rating = raw.rating = FLT_MAX;
  float limit = 1000.0f;
  const int32_t count = e.instance.dict.permutation_count;
  ASSERT_EQ(e.dict.permute_characters(&e.instance, null_only.lists, &best, &raw, &limit), 1);
  // The call is counted even though it leaves both words empty.
  EXPECT_EQ(e.instance.dict.permutation_count, count + 1);
  EXPECT_EQ(best.length(), 0);
  EXPECT_EQ(raw.length(), 0);
  // Japanese pages rate top-choice words with factor 1 unless half their
  // characters are of class 4.
  Lattice word;
  for (char ch : std::string("qzx")) word.lists.push_back(Choices(e, {{std::string(1, ch).c_str(), 2.0f}}));
  e.instance.dict.language_index = 1;
  e.dict.InitChoiceAccum();
  bool letter = false;
  WORD_CHOICE* out = nullptr;
  raw.rating = FLT_MAX;
  ASSERT_EQ(e.dict.build_top_choice_words(&e.instance, word.lists, &limit, &raw, &letter, &out), 1);
  ASSERT_NE(out, nullptr);
  // Three characters at 2.0 add up to 6, and a factor of 1 leaves that unchanged.
  EXPECT_FLOAT_EQ(out->rating, 6.0f);
  EXPECT_FLOAT_EQ(e.dict.best_choice_value(), 1.0f);
  delete out;
  // Back to the index the other tests use; the second pass over the same lattice then shows the
  // usual non-word factor.
  e.instance.dict.language_index = 0;
  e.dict.InitChoiceAccum();
  // The raw word from the first pass would otherwise compete with the new one, so its rating is
  // raised to the maximum again.
  raw.rating = FLT_MAX;
  ASSERT_EQ(e.dict.build_top_choice_words(&e.instance, word.lists, &limit, &raw, &letter, &out), 1);
  EXPECT_FLOAT_EQ(e.dict.best_choice_value(), 1.25f);  // case and punctuation pass: a non-word
  EXPECT_FLOAT_EQ(limit, 6.0f);                       // the chosen word's rating before rating
  delete out;
  e.dict.InitChoiceAccum();
}

TEST(Stopper, FragmentWordsAndNoAcceptableChoices) {
  REQUIRE_DATA();
  English& e = Data();
  WORD_CHOICE w;
  ASSERT_TRUE(e.Word("house", &w));
  w.certainty = -0.5f;
  // The certainty of -0.5 is well above the limit for a word of five letters, so only the two-blob
  // character can cause the refusal. With the fifth argument true the same word passes.
  w.blob_counts[1] = 2;  // one character of two blobs
  bool modified = false, acceptable = true;
  ASSERT_EQ(e.dict.AcceptableChoice(&e.instance, nullptr, &w, nullptr, false, &modified, &acceptable), 1);
  EXPECT_FALSE(acceptable);
  ASSERT_EQ(e.dict.AcceptableChoice(&e.instance, nullptr, &w, nullptr, true, &modified, &acceptable), 1);
  EXPECT_TRUE(acceptable);
  e.instance.dict.no_acceptable_choices = true;
  // An arbitrary value other than -1, so the last check proves that an accepting call wrote to it.
  int16_t fix = 7;
  ASSERT_EQ(e.dict.AcceptableChoice(&e.instance, nullptr, &w, &fix, true, &modified, &acceptable), 1);
  EXPECT_FALSE(acceptable);
  // Cleared right away, since this switch refuses even a good word and the instance is shared.
  e.instance.dict.no_acceptable_choices = false;
  ASSERT_EQ(e.dict.AcceptableChoice(&e.instance, nullptr, &w, &fix, true, &modified, &acceptable), 1);
  EXPECT_EQ(fix, -1);
}

}  // namespace
