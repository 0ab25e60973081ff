// Test helpers of the classification entry and its rule bases: the English
// character set in the language data's order, a scripted classifier, choice
// lists written as (character, rating, certainty) rows, and scripted shape
// tests.
#ifndef ENGINE_TEST_DECISION_SUPPORT_H
#define ENGINE_TEST_DECISION_SUPPORT_H

#include <stdlib.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccutil/char_code_set.h"
#include "wordrec/classify_entry.h"
#include "wordrec/decision_stages.h"
#include "wordrec/shape_test_table.h"
#include "classify_test_support.h"
#include "shape_builders.h"
#include "wordrec_test_support.h"

namespace decision_test {

// The English character order: one entry per id (id 0 is the blank).
inline std::vector<std::string> CharsetOrder() {
  std::vector<std::string> chars;
  const char* path = getenv("CHARSET_ORDER");
  std::ifstream in(path ? path : "eng_charset_order.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.compare(0, 3, "id\t") == 0) continue;
    size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    size_t id = static_cast<size_t>(atoi(line.c_str()));
    std::string ch = line.substr(tab + 1, tab2 - tab - 1);
    if (chars.size() <= id) chars.resize(id + 1);
    chars[id] = ch == "NULL" ? " " : ch;
  }
  return chars;
}

struct Scripted {
  int32_t id;
  float rating, certainty;
};

// An instance of an engine with the English set in use, and a recogniser
// whose classifier answers the scripted list.
struct Rig {
  wordrec_test::Engine engine;
  CHAR_CODE_SET set;
  RECOGNIZER_CLASSIFY_FIELDS recogniser;
  std::vector<Scripted> answer;
  int classifier_status = 1;
  int classifier_calls = 0;
  bool had_previous = false, had_next = false;
  std::vector<std::string> chars;

  Rig() {
    chars = CharsetOrder();
    for (const std::string& c : chars) set.unichar_insert(c.c_str());
    for (int i = 0; i < set.slot_count; ++i) {
      const std::string& c = chars[static_cast<size_t>(i)];
      bool alpha = c.size() == 1 && isalpha(static_cast<unsigned char>(c[0]));
      set.slots[i].is_alpha = alpha;
      set.slots[i].is_digit = c.size() == 1 && isdigit(static_cast<unsigned char>(c[0]));
    }
    fill_char_id_table(&set, &instance().char_ids);
    instance().current_char_set = &set;
    instance().script_class = 2;
    recogniser.char_set = &set;
    recogniser.classifier_context = this;
    recogniser.blob_classifier = [](RECOGNIZER_CLASSIFY_FIELDS* r, sdk_instance*, POLY_BLOB* previous,
                                    POLY_BLOB* blob, POLY_BLOB* next, const WERD*, const NORM_TRANSFORM*,
                                    BLOB_CHOICE_LIST* list, int) {
      Rig* rig = static_cast<Rig*>(r->classifier_context);
      ++rig->classifier_calls;
      rig->had_previous = previous != nullptr;
      rig->had_next = next != nullptr;
      if (!blob) return -99;
      for (const Scripted& s : rig->answer)
        list->append_element(new BLOB_CHOICE(s.id, 0, 0, 0, 0, s.rating, s.certainty, 0));
      return rig->classifier_status;
    };
  }
  sdk_instance& instance() { return engine.instance; }
  int id(const char* c) const { return set.unichar_to_id(c); }
};

// A blob of point rings (optionally with hidden edges) with its outline boxes.
inline CHOP_BLOB* BoxedBlob(const std::vector<classify_test::Ring>& rings) {
  CHOP_BLOB* blob = classify_test::MakeBlob(rings);
  shape_test::SetOutlineBoxes(blob);
  return blob;
}

// The ids of a list in order.
inline std::vector<int32_t> Ids(const BLOB_CHOICE_LIST* list) {
  std::vector<int32_t> ids;
  if (!list || list->is_empty()) return ids;
  const SLINK* p = list->first();
  for (;;) {
    ids.push_back(static_cast<const BLOB_CHOICE*>(p)->unichar_id);
    if (p == list->last) break;
    p = p->next;
  }
  return ids;
}

inline std::vector<const BLOB_CHOICE*> Records(const BLOB_CHOICE_LIST* list) {
  std::vector<const BLOB_CHOICE*> out;
  if (!list || list->is_empty()) return out;
  const SLINK* p = list->first();
  for (;;) {
    out.push_back(static_cast<const BLOB_CHOICE*>(p));
    if (p == list->last) break;
    p = p->next;
  }
  return out;
}

// Scripted shape tests: each number answers a fixed code (0 when unset) and
// the calls are counted.
struct ScriptedShapeTests {
  SHAPE_TEST_TABLE table = {};
  std::map<int, int> answers;
  std::map<int, int> calls;
  ScriptedShapeTests() {
    for (int n = 0; n < kShapeTestCount; ++n) table.tests[n] = Answer;
    table.context = this;
  }
  void install(sdk_instance& instance) { instance.shape_tests = &table; }
  static int Answer(const SHAPE_TEST_ARGS* args) {
    ScriptedShapeTests* self = static_cast<ScriptedShapeTests*>(args->context);
    ++self->calls[args->number];
    auto it = self->answers.find(args->number);
    return it == self->answers.end() ? 0 : it->second;
  }
};


// A choice of the scripted list: text, or "#n" for raw id n.
struct Choice {
  const char* ch;
  float rating, certainty;
};

// A blob and a scripted choice list, with the slots a decision stage reads;
// each test's run() calls its stage after fill().
struct StageRun {
  Rig rig;
  ScriptedShapeTests tests;
  CHOP_BLOB* blob = nullptr;
  BLOB_CHOICE_LIST list;
  int32_t ids[5] = {};
  CHOICE_SLOTS slots;

  StageRun() { tests.install(rig.instance()); }
  ~StageRun() { classify_test::FreeBlob(blob); }
  StageRun(const StageRun&) = delete;
  StageRun& operator=(const StageRun&) = delete;
  void shape(const std::vector<std::vector<std::pair<int, int>>>& rings, bool word_mark = false) {
    std::vector<classify_test::Ring> r;
    for (const auto& p : rings) r.push_back(classify_test::Ring{p, {}});
    blob = BoxedBlob(r);
    blob->word_flag = word_mark ? 1 : 0;
  }
  int32_t id(const char* ch) const {
    return ch[0] == '#' && ch[1] >= '0' && ch[1] <= '9' ? atoi(ch + 1) : rig.set.unichar_to_id(ch);
  }
  void choices(const std::vector<Choice>& rows) {
    for (const Choice& c : rows) list.append_element(new BLOB_CHOICE(id(c.ch), 0, 0, 0, 0, c.rating, c.certainty, 0));
  }
  void fill() { fill_choice_slots(&list, ids, &slots); }
  std::string text() const {
    std::string out;
    for (int32_t i : Ids(&list)) out += i < 0 ? std::string("?") : std::string(rig.set.id_to_unichar(i));
    return out;
  }
  const BLOB_CHOICE* rec(int k) const { return Records(&list)[static_cast<size_t>(k - 1)]; }
};

}  // namespace decision_test

#endif
