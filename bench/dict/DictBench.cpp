// Dictionary::valid_word on 200,000 tokens (words of the American word list,
// taken round again, and one in ten changed into a non-word) against
// std::unordered_set<std::string>::count on the same tokens. Goal: at most
// three times the hash-set time. The words reach valid_word as character ids,
// as the recogniser hands them over; the hash set gets the texts.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "dict/dictionary.h"
#include "../BenchTiming.h"

int main() {
  CommonBase base;
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.engine = &engine;
  base.language.assign_text("en");
  base.data_reader.Init(nullptr, DICT_BENCH_LANGDATA);
  bool loaded = false;
  if (!base.data_reader.seek_to_component(LANGDATA_UNICHARSET) ||
      base.char_set.load_from_file(base.data_reader.data_file(), base.data_reader.binary_header(), &loaded) != 1 ||
      !loaded) {
    fprintf(stderr, "cannot load %s\n", DICT_BENCH_LANGDATA);
    return 2;
  }
  Dictionary dict;
  if (dict.init(&base) != 1 || dict.Load(&instance) != 1) {
    fprintf(stderr, "cannot load the word graphs\n");
    return 2;
  }
  std::vector<std::string> words;
  std::ifstream in(DICT_BENCH_WORDS);
  for (std::string line; std::getline(in, line);) {
    bool usable = !line.empty();
    for (char c : line)
      if (static_cast<unsigned char>(c) >= 128 || base.char_set.unichar_to_id(std::string(1, c).c_str()) <= 0)
        usable = false;
    if (usable) words.push_back(line);
  }
  if (words.empty()) return 2;
  std::unordered_set<std::string> set(words.begin(), words.end());
  std::mt19937 rng(3);
  std::vector<std::string> tokens;
  for (size_t i = 0; tokens.size() < 200000; ++i) {
    std::string w = words[(i * 7919) % words.size()];
    if (rng() % 10 == 0) w[rng() % w.size()] = "qxzj"[rng() % 4];
    tokens.push_back(w);
  }
  std::vector<std::unique_ptr<WORD_CHOICE>> choices;
  for (const std::string& t : tokens) {
    auto w = std::make_unique<WORD_CHOICE>();
    w->init_capacity(static_cast<int32_t>(t.size()));
    for (char c : t) w->append_unichar_id(base.char_set.unichar_to_id(std::string(1, c).c_str()), 1, 0, 0, 0, 1, -1);
    choices.push_back(std::move(w));
  }
  size_t ours = 0, theirs = 0;
  // Rounds alternate between the two so that a busy machine slows both alike.
  double ours_time = 1e9, theirs_time = 1e9;
  for (int round = 0; round < 9; ++round) {
    ours_time = std::min(ours_time, vkbench::Best(1, [&] {
      ours = 0;
      for (const auto& w : choices) {
        int32_t code = 0;
        dict.valid_word(*w, false, &code);
        ours += code != 0;
      }
    }));
    theirs_time = std::min(theirs_time, vkbench::Best(1, [&] {
      theirs = 0;
      for (const std::string& t : tokens) theirs += set.count(t);
    }));
  }
  double ratio = ours_time / theirs_time;
  bool ok = ratio <= 3.0;
  printf("%zu tokens: valid_word accepts %zu, the word list holds %zu\n", tokens.size(), ours, theirs);
  printf("valid_word %.2f ms, std::unordered_set<std::string>::count %.2f ms, ratio %.2f (goal <= 3.00) %s\n",
         ours_time * 1e3, theirs_time * 1e3, ratio, ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
