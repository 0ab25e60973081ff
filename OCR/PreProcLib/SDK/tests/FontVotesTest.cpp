#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ccmain/font_votes.h"
#include "ccstruct/page_result.h"
#include "ccstruct/statistics.h"
#include "classify/classifier.h"
#include "classify/intproto.h"
#include "vkstatus.h"

namespace {

// A recogniser whose fonts are: 0 plain, 1 italic, 2 bold, 3 bold italic.
// Every class c (ids 1..9) has font set 0, whose configuration k is font k.
struct FontRig {
  Classifier recogniser;
  INTEGER_TEMPLATES* templates = nullptr;
  std::vector<INTEGER_CLASS*> classes;
  explicit FontRig(bool with_fonts = true) {
    templates = static_cast<INTEGER_TEMPLATES*>(calloc(1, sizeof(INTEGER_TEMPLATES)));
    templates->class_count = 10;
    for (int c = 1; c < 10; ++c) {
      INTEGER_CLASS* cls = static_cast<INTEGER_CLASS*>(calloc(1, sizeof(INTEGER_CLASS)));
      cls->font_set_id = c == 9 ? 5 : 0;  // class 9 names a set that does not exist
      templates->classes[c] = cls;
      classes.push_back(cls);
    }
    recogniser.static_templates = templates;
    if (!with_fonts) return;
    const char* names[4] = {"plain", "italic", "bold", "bolditalic"};
    for (uint32_t f = 0; f < 4; ++f) recogniser.font_info_table.push(OcrFontInfo{strdup(names[f]), f});
    FontSet set{4, static_cast<int32_t*>(malloc(4 * sizeof(int32_t)))};
    for (int k = 0; k < 4; ++k) set.configs[k] = k;
    recogniser.font_set_table.push(set);
  }
  ~FontRig() {
    recogniser.static_templates = nullptr;
    for (INTEGER_CLASS* c : classes) free(c);
    free(templates);
  }
};

// Per character: its id and the configuration (font) of its matching choice;
// a choice of another id may stand before it.
struct Pos {
  int32_t id;
  int config;
  int32_t before = -1;
};

struct Word {
  WERD_RES result;
  BLOB_CHOICE_LIST_CLIST lists;
  explicit Word(const std::vector<Pos>& positions) {
    result.best_choice = new WORD_CHOICE;
    result.best_choice->init_capacity(static_cast<int32_t>(positions.size()) + 1);
    for (const Pos& p : positions) {
      result.best_choice->append_unichar_id(p.id, 1, 0, 0, 0, 1, -1);
      auto* list = new BLOB_CHOICE_LIST;
      if (p.before >= 0) list->append_element(new BLOB_CHOICE(p.before, 0, 0, 0, 0, 1, -1, 0));
      list->append_element(new BLOB_CHOICE(p.id, static_cast<uint8_t>(static_cast<int8_t>(p.config)), 0, 0, 0, 2, -2, 0));
      lists.append(list);
    }
  }
  ~Word() { lists.internal_deep_clear(&BLOB_CHOICE_LIST::delete_list); }
};

TEST(FontVotes, WordVotes) {
  struct Row {
    const char* name;
    std::vector<Pos> positions;
    int italic, bold, font, votes, font2, votes2;
  } rows[] = {
      {"no configurations", {{1, -1}, {2, -1}}, 0, 0, 255, 0, 255, 0},
      {"all italic", {{1, 1}, {2, 1}, {3, 1}}, 3, 0, 1, 3, 255, 0},
      {"italic wins, bold second", {{1, 1}, {2, 1}, {3, 1}, {4, 2}}, 3, 0, 1, 3, 2, 1},
      {"bold italic", {{1, 3}, {2, 3}}, 2, 2, 3, 2, 255, 0},
      {"matching choice behind another", {{1, 2, 5}, {2, 2, 6}}, 0, 2, 2, 2, 255, 0},
      {"set or configuration out of range", {{9, 1}, {1, 7}, {2, 0}}, 0, 0, 0, 1, 255, 0},
      {"empty word", {}, 0, 0, 255, 0, 255, 0},
  };
  for (const Row& r : rows) {
    FontRig rig;
    Word w(r.positions);
    w.result.italic_votes = 9;
    ASSERT_EQ(1, vote_word_fonts(&rig.recogniser, nullptr, &w.result, &w.lists)) << r.name;
    EXPECT_EQ(r.italic, w.result.italic_votes) << r.name;
    EXPECT_EQ(r.bold, w.result.bold_votes) << r.name;
    EXPECT_EQ(r.font, w.result.font_id) << r.name;
    EXPECT_EQ(r.votes, w.result.font_votes) << r.name;
    EXPECT_EQ(r.font2, w.result.font_id2) << r.name;
    EXPECT_EQ(r.votes2, w.result.font_votes2) << r.name;
  }
}

TEST(FontVotes, WithoutFontTablesNothingChanges) {
  FontRig rig(false);
  Word w({{1, 1}});
  w.result.italic_votes = 5;
  w.result.font_id = 7;
  EXPECT_EQ(1, vote_word_fonts(&rig.recogniser, nullptr, &w.result, &w.lists));
  EXPECT_EQ(5, w.result.italic_votes);
  EXPECT_EQ(7, w.result.font_id);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, vote_word_fonts(nullptr, nullptr, &w.result, &w.lists));
}

// A page of rows of words with given votes.
struct VotedWord {
  int length, italic, bold, font, votes;
  int font2 = 255, votes2 = 0;
};

struct Page {
  PAGE_RESULT page;
  explicit Page(const std::vector<std::vector<VotedWord>>& rows) {
    auto* block = new BLOCK_RESULT;
    page.block_results.append_element(block);
    for (const auto& words : rows) {
      auto* row = new ROW_RES;
      block->row_results.append_element(row);
      for (const VotedWord& v : words) {
        auto* w = new WERD_RES;
        w->best_choice = new WORD_CHOICE;
        w->best_choice->init_capacity(v.length + 1);
        for (int i = 0; i < v.length; ++i) w->best_choice->append_unichar_id(1, 1, 0, 0, 0, 1, -1);
        w->italic_votes = static_cast<int8_t>(v.italic);
        w->bold_votes = static_cast<int8_t>(v.bold);
        w->font_id = static_cast<uint8_t>(v.font);
        w->font_votes = static_cast<int8_t>(v.votes);
        w->font_id2 = static_cast<uint8_t>(v.font2);
        w->font_votes2 = static_cast<int8_t>(v.votes2);
        row->word_results.append_element(w);
      }
    }
  }
  ROW_RES* Row(int n) {
    auto* block = static_cast<BLOCK_RESULT*>(page.block_results.first());
    SLINK* p = block->row_results.first();
    for (int i = 0; i < n; ++i) p = p->next;
    return static_cast<ROW_RES*>(p);
  }
  WERD_RES* Word(int row, int n) {
    SLINK* p = Row(row)->word_results.first();
    for (int i = 0; i < n; ++i) p = p->next;
    return static_cast<WERD_RES*>(p);
  }
};

TEST(FontVotes, PageVotes) {
  FontRig rig;
  // Row 0: a short italic-leaning word, a long italic word, a bold word.
  // Row 1: words without votes.
  Page p({{{3, 2, 0, 1, 2}, {4, 3, 0, 1, 3, 2, 1}, {8, 0, 8, 2, 8}}, {{2, 0, 0, 255, 0}, {5, 0, 0, 255, 0}}});
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(1, vote_page_fonts(&rig.recogniser, &it));
  ROW_RES* r0 = p.Row(0);
  EXPECT_EQ(5, r0->italic_votes);
  EXPECT_EQ(8, r0->bold_votes);
  EXPECT_EQ(2, r0->font_id);  // 8 + 1 bold votes over 5 italic
  EXPECT_EQ(9, r0->font_votes);
  EXPECT_EQ(1, r0->font_id2);
  EXPECT_EQ(5, r0->font_votes2);
  ROW_RES* r1 = p.Row(1);
  EXPECT_EQ(255, r1->font_id);
  EXPECT_EQ(0, r1->font_votes);
  EXPECT_EQ(255, r1->font_id2);
  EXPECT_EQ(0, r1->font_votes2);
  // Page: 13 voting characters (2 + 3 + 8), italic sum 5 (not more than
  // half: upright), bold sum 8 (more than half: bold), page font 2 with 9
  // votes.
  struct Want {
    int row, word, italic, bold, font, votes;
  } wants[] = {
      {0, 0, -1, 1, 2, 9},  // three characters, two italic votes: the page decides everything
      {0, 1, 3, 1, 1, 3},   // four characters, three italic votes: kept; font votes 3 = 3*4/4 kept
      {0, 2, -1, 8, 2, 8},  // all eight bold: kept
      {1, 0, -1, 1, 2, 9},
      {1, 1, -1, 1, 2, 9},
  };
  for (const Want& w : wants) {
    WERD_RES* word = p.Word(w.row, w.word);
    EXPECT_EQ(w.italic, word->italic_votes) << w.row << "/" << w.word;
    EXPECT_EQ(w.bold, word->bold_votes) << w.row << "/" << w.word;
    EXPECT_EQ(w.font, word->font_id) << w.row << "/" << w.word;
    EXPECT_EQ(w.votes, word->font_votes) << w.row << "/" << w.word;
  }
}

// Words short of votes follow the page's majority face: a few stray italic
// votes leave a regular page regular, and an italic page stays italic.
TEST(FontVotes, PageMajority) {
  FontRig rig;
  struct Case {
    std::vector<VotedWord> words;
    int italic;  // what the short words get
  } cases[] = {
      // Regular page: 20 voting characters, one word with one italic vote.
      {{{5, 0, 0, 2, 5}, {5, 0, 0, 2, 5}, {5, 1, 0, 1, 1}, {5, 0, 0, 2, 4}, {3, 0, 0, 2, 2}, {3, 0, 0, 2, 3}}, -1},
      // Italic page: 17 of 20 voting characters italic.
      {{{5, 5, 0, 1, 5}, {5, 5, 0, 1, 5}, {5, 0, 0, 2, 1}, {5, 4, 0, 1, 4}, {3, 1, 0, 1, 2}, {3, 2, 0, 1, 3}}, 1},
      // Exactly half is not a majority.
      {{{4, 4, 0, 1, 4}, {4, 0, 0, 2, 4}, {3, 0, 0, 255, 0}}, -1},
  };
  for (const Case& c : cases) {
    Page p({c.words});
    PAGE_RESULT_ITERATOR it(&p.page);
    ASSERT_EQ(1, vote_page_fonts(&rig.recogniser, &it));
    for (size_t i = 0; i < c.words.size(); ++i) {
      const VotedWord& v = c.words[i];
      const bool own = v.italic == v.length || (v.length >= 4 && v.italic >= 3 * v.length / 4);
      EXPECT_EQ(own ? v.italic : c.italic, p.Word(0, static_cast<int>(i))->italic_votes) << i;
      EXPECT_EQ(-1, p.Word(0, static_cast<int>(i))->bold_votes) << i;
    }
  }
}

TEST(FontVotes, PageWithoutVotes) {
  FontRig rig(false);  // no fonts: 32 buckets
  Page p({{{3, 0, 0, 255, 0}, {6, 0, 0, 255, 0}}});
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(1, vote_page_fonts(&rig.recogniser, &it));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(-1, p.Word(0, i)->italic_votes);
    EXPECT_EQ(-1, p.Word(0, i)->bold_votes);
    EXPECT_EQ(255, p.Word(0, i)->font_id);
    EXPECT_EQ(0, p.Word(0, i)->font_votes);
  }
}

TEST(FontVotes, RowSumsAndModes) {
  Page p({{{3, 2, 1, 4, 3, 6, 2}, {2, 1, 0, 4, 2}}});
  HISTOGRAM h;
  ASSERT_EQ(1, h.init(0, 8));
  int8_t italic = 1, bold = 0;
  sum_row_font_votes(p.Row(0), &h, &italic, &bold);
  EXPECT_EQ(4, italic);
  EXPECT_EQ(1, bold);
  uint8_t font = 0;
  int8_t votes = 0;
  take_font_vote_mode(&h, &font, &votes);
  EXPECT_EQ(4, font);
  EXPECT_EQ(5, votes);
  take_font_vote_mode(&h, &font, &votes);
  EXPECT_EQ(6, font);
  EXPECT_EQ(2, votes);
  take_font_vote_mode(&h, &font, &votes);
  EXPECT_EQ(255, font);
  EXPECT_EQ(0, votes);
}

}  // namespace
