// Our content model of LibreOffice-written RTF against LibreOffice's own
// reading of the same file (its flat-ODT re-export), fact by fact: the
// character facts of every character, paragraph formatting, pages, tables,
// notes, field kinds and picture bytes. Fixtures: make_rtf_anchor_fixtures.py;
// facts and comparison: rtf_anchor_facts.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfMemory.h"
#include "RtfPictures.h"
#include "RtfShapes.h"
#include "RtfTestSupport.h"
#include "VkFixtureCache.h"
#include "vkstatus.h"

namespace rtf_anchor_test {

// Parses each anchor RTF fixture into the content model, writes the model as JSON and has a Python
// script compare that with what another reader made of the same file. The fixtures are produced
// once by a script and looked up again by a key; without them both tests skip. Dumper does the
// serialising: one walk over the body story fills lists of paragraphs, tables, notes, fields and
// pictures, and these are joined at the end. The walk carries state from item to item, such as a
// page break waiting for the next paragraph, so items have to be visited in document order. The
// script's exit code decides the result, and its output becomes the failure message.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The default is a relative path, so without VK_FIXTURE_SCRIPTS the tests depend on the working
// directory they are started from.
const std::string& Scripts() {
  static const std::string dir = Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  return dir;
}

const std::string& AnchorFixtures() {
  static const std::string dir = [] {
    const std::string script = Scripts() + "/make_rtf_anchor_fixtures.py";
    // Both scripts go into the key, so editing either one leads to a new folder instead of stale
    // fixtures. Multiplying one hash by 31 keeps two equal hashes from cancelling to 0 in the XOR.
    const uint64_t key = vk_fixture_cache::HashFile(script) ^ (vk_fixture_cache::HashFile(Scripts() + "/rtf_anchor_facts.py") * 31);
    const std::string out = vk_fixture_cache::KeyedFolder("rtf_anchor_fixtures", key);
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " + script + " " + out;
    // An empty path stands for failure. As the result is held in a static, a failed run is not
    // tried again by the second test in the same process.
    return vk_fixture_cache::MakeOnceByCommand(out, vk_fixture_cache::Hex(key), command) ? out : std::string();
  }();
  return dir;
}

// Fixtures are missing only for want of soffice; a failing script fails.
bool SkipWithoutFixtures() {
  if (!AnchorFixtures().empty()) return false;
  // The shell command gives 0 when soffice is installed, and then missing fixtures are recorded as
  // a failure. The result is true either way, so the caller still leaves the test early.
  EXPECT_NE(std::system("command -v soffice > /dev/null 2>&1"), 0) << "the anchor fixture script failed";
  return true;
}

// Binary mode keeps the RTF bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

// Red is in the lowest byte, so 0xFFFF8000 comes out as "#0080ff". A value whose top byte is 0
// counts as no colour, and the caller chooses the word for that.
std::string Colour(uint32_t rgba, const char* none) {
  // Our colours are 0xAABBGGRR; 0 is "auto".
  if (rgba == 0 || (rgba >> 24) == 0) return none;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF);
  return buf;
}

// The model as the facts of rtf_anchor_facts.py.
class Dumper {
 public:
  // Neither the document nor the handle is owned. Both have to stay open until Json returns,
  // because picture bytes are read through the handle during the walk.
  Dumper(const RtfDocument* document, VKRHANDLE handle) : d_(document), handle_(handle) {}

  // The walk has to come first, since it fills the lists joined below. They are not cleared
  // afterwards, so a Dumper is good for one call; a second would add everything again.
  std::string Json() {
    Story(d_->body, "body", 0);
    std::string out = "{\"paragraphs\":[" + Join(paragraphs_) + "],\"tables\":[" + Join(tables_) + "],\"notes\":[" +
                      Join(notes_) + "],\"fields\":[" + Join(fields_) + "],\"forms\":[" + Join(forms_) + "],\"pictureSizes\":[" + Join(sizes_) + "],\"pictureHex\":[" + Join(pictures_) +
                      "],\"shapeProperties\":[" + SortedJoin(properties_) + "],\"sections\":[";
    for (int32_t i = 0; i < d_->sectionCount; ++i) out += (i ? "," : "") + Section(d_->sections[i]);
    return out + "]}";
  }

 private:
  // Takes a copy, so the member keeps its walk order. Sorting makes the output independent of the
  // order in which shapes and their properties were met.
  static std::string SortedJoin(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return Join(items);
  }

  static std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out;
  }

  std::string FontName(int32_t number) const {
    for (const RtfFont* f = d_->fonts; f; f = f->next)
      if (static_cast<int32_t>(f->number) == number) return f->name;
    return "";
  }

  std::string CharFacts(const RtfCharProps& c) const {
    // 0xFFFFFFFF means unset and is turned into 0 here. Left alone it would read as white, and the
    // character shading on the next line would not be looked at. An explicit white highlight does
    // hide the shading, and is then reported as "none".
    std::string hl = Colour(c.highlight == 0xFFFFFFFFu ? 0 : c.highlight, "none");
    if (hl == "none" && c.patternBackground != 0xFFFFFFFFu) hl = Colour(c.patternBackground, "none");
    if (hl == "#ffffff") hl = "none";
    // Explicit black and automatic colour are treated as the same fact.
    std::string color = Colour(c.color, "auto");
    if (color == "#000000") color = "auto";
    char buf[512];
    // Where flags overlap, double strike wins over single and superscript over subscript. Spacing
    // is given in twips: a nonzero expandTwips is used as it is, otherwise expand is multiplied by
    // 5, so an expand of 4 gives 20.
    std::snprintf(buf, sizeof buf,
                  "{\"b\":%d,\"i\":%d,\"ul\":%d,\"st\":%d,\"caps\":%d,\"sc\":%d,\"font\":%s,\"sz\":%d,\"color\":\"%s\","
                  "\"hl\":\"%s\",\"pos\":\"%s\",\"hid\":%d,\"scale\":%d,\"spacing\":%d}",
                  c.bold ? 1 : 0, c.italic ? 1 : 0, c.underline ? c.underlineKind : 0,
                  c.doubleStrike ? 2 : (c.strike ? 1 : 0), c.caps ? 1 : 0, c.smallCaps ? 1 : 0,
                  Quote(FontName(c.font)).c_str(), c.fontSize, color.c_str(), hl.c_str(),
                  c.superscript ? "super" : (c.subscript ? "sub" : "none"), c.hidden ? 1 : 0, c.scaleX,
                  c.expandTwips ? c.expandTwips : c.expand * 5);
    return buf;
  }

  static std::string Shade(uint32_t rgba) {
    const std::string s = Colour(rgba == 0xFFFFFFFFu ? 0 : rgba, "none");
    return s == "#ffffff" ? "none" : s;
  }

  // Style 13 counts as no border even when the border is present. Styles other than 3 and 13 all
  // collapse to "single", so a difference between those is not noticed by the comparison.
  static std::string Border(const RtfBorder& b) {
    if (!b.present || b.style == 13) return "none";
    return b.style == 3 ? "double" : "single";
  }

  // Gathers the text twice: whole in text, and in chars as pairs of text and character facts.
  // Neighbouring runs with equal facts become one pair, so how the text happens to be split into
  // runs makes no difference: bold "a" followed by bold "b" gives one pair for "ab".
  void Paragraph(const RtfParagraph* p, const char* where) {
    const RtfParaProps& pp = p->props;
    std::string text, chars;
    std::string last;
    std::string run;
    // Closes the gathered text with the facts in last, which belong to that text. It therefore has
    // to run before last takes the facts of the next piece.
    auto flush = [&] {
      if (!run.empty()) chars += std::string(chars.empty() ? "" : ",") + "[" + Quote(run) + "," + last + "]";
      run.clear();
    };
    for (int32_t i = 0; i < p->runCount; ++i) {
      const RtfRun& r = p->runs[i];
      std::string piece;
      // This test has to stand before the skip below. Otherwise the end run would be skipped as
      // well, and the text after the field would be lost.
      if (r.kind == kRtfRunFieldEnd && pageFieldDepth_ == r.fieldDepth) {
        pageFieldDepth_ = -1;
        continue;
      }
      // Nested fields, notes and objects within the skipped result are passed over too and do not
      // reach their lists.
      if (pageFieldDepth_ >= 0) continue;  // the stored page number
      if (r.kind == kRtfRunText && r.text) piece.assign(r.text->utf8, r.text->length);
      else if (r.kind == kRtfRunTab) piece = "\t";
      else if (r.kind == kRtfRunLineBreak) piece = "\n";
      else if (r.kind == kRtfRunFieldStart && r.field && Field(static_cast<const RtfFieldInst*>(r.field))) {
        // What the field shows itself on loading: its kind counts, as "#".
        piece = "#";
        // Starts the skipping of the stored result. If the field does not end in this paragraph
        // the value is -2, which is negative, so its text is kept.
        pageFieldDepth_ = FieldEndDepth(p, i);
      }
      else if ((r.kind == kRtfRunFootnote || r.kind == kRtfRunEndnote) && r.note) Note(r);
      else if (r.kind == kRtfRunObject && r.object) Object(static_cast<const RtfDrawingObject*>(r.object));
      // Notes, objects and fields that return false add no text. They don't end the current pair
      // either, so a footnote inside a word leaves the word in one piece when the formatting is
      // the same on both sides.
      if (piece.empty()) continue;
      const std::string facts = CharFacts(r.charProps);
      if (facts != last) flush();
      last = facts;
      run += piece;
      text += piece;
    }
    // The last pair has no change of facts after it to close it.
    flush();
    static const char* kAlign[] = {"centre", "justified", "left", "right", "distributed"};
    std::string line;
    // Negative spacing is exact, positive is a minimum or, with the multiple flag, a share of 240
    // in percent. Adding 120 rounds to nearest: 275 gives 27620 / 240 = 115, where plain division
    // would give 114. Single spacing and 0 both leave the string empty.
    if (pp.lineSpacing < 0) line = "exact:" + std::to_string(-pp.lineSpacing);
    else if (pp.lineSpacing > 0 && pp.lineSpacingMultiple)
      line = pp.lineSpacing == 240 ? "" : "auto:" + std::to_string((pp.lineSpacing * 100 + 120) / 240);
    else if (pp.lineSpacing > 0) line = "least:" + std::to_string(pp.lineSpacing);
    std::string tabs;
    static const char* kKind[] = {"left", "right", "centre", "decimal"};
    // Leaders 1 and 2 are both reported as dots, 4 and 5 both as a line. A number outside the
    // table falls back to "none", and the mask on the alignment keeps that index within its four
    // names.
    static const char* kLeader[] = {"none", "dots", "dots", "hyphens", "line", "line", "equals"};
    for (int32_t i = 0; i < pp.tabs.count; ++i) {
      const RtfTabStop& t = pp.tabs.stops[i];
      tabs += std::string(i ? "," : "") + "[" + std::to_string(t.position) + ",\"" + kKind[t.alignment & 3] + "\",\"" +
              kLeader[t.leader >= 0 && t.leader < 7 ? t.leader : 0] + "\"]";
    }
    char buf[1024];
    // pageBefore is set by the paragraph's own property or by a page break met just before it. For
    // list, -1 means no list, because 0 is a valid level.
    std::snprintf(buf, sizeof buf,
                  "{\"align\":\"%s\",\"left\":%d,\"right\":%d,\"first\":%d,\"before\":%d,\"after\":%d,\"line\":\"%s\","
                  "\"tabs\":[%s],\"borders\":{\"top\":\"%s\",\"bottom\":\"%s\",\"left\":\"%s\",\"right\":\"%s\"},"
                  "\"keep\":%d,\"keepNext\":%d,\"widows\":%d,\"pageBefore\":%d,\"where\":\"%s\",\"shade\":\"%s\",\"list\":%d,",
                  pp.alignment >= 0 && pp.alignment <= 4 ? kAlign[pp.alignment] : "?", pp.leftIndent, pp.rightIndent,
                  pp.firstIndent, pp.spaceBefore, pp.spaceAfter, line.c_str(), tabs.c_str(),
                  Border(pp.borderTop).c_str(), Border(pp.borderBottom).c_str(), Border(pp.borderLeft).c_str(),
                  Border(pp.borderRight).c_str(), pp.keep ? 1 : 0, pp.keepNext ? 1 : 0,
                  pp.widowControl && !pp.noWidowControl ? 1 : 0, pp.pageBreakBefore || pendingPage_ ? 1 : 0, where,
                  Shade(pp.patternBackground).c_str(), pp.hasList ? pp.listLevel : -1);
    // The break belongs to the first paragraph after it, even one inside a table cell, so it is
    // used up here.
    pendingPage_ = false;
    std::string style = pp.style == 0 ? "normal" : "?";
    // Numbers are matched among entries of kind 0, and the name replaces the default set above.
    // Names are lowered so that case does not count. A number without a named entry stays "?", or
    // "normal" for 0.
    for (const RtfStyle* st = d_->styles; st; st = st->next)
      if (st->kind == 0 && st->number == pp.style && st->name) {
        style = st->name;
        for (char& ch : style) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        break;
      }
    // Counts fields of any kind, including those that Field does not record.
    bool hasField = false;
    for (int32_t i = 0; i < p->runCount; ++i) hasField = hasField || p->runs[i].kind == kRtfRunFieldStart;
    // Story recognises an empty paragraph by the exact end of this string, so text and chars have
    // to stay last and in this order.
    paragraphs_.push_back(std::string(buf) + "\"style\":" + Quote(style) + ",\"hasField\":" + (hasField ? "1" : "0") +
                          ",\"text\":" + Quote(text) +
                          ",\"chars\":[" + chars + "]}");
  }

  // The depth the field-end run of the field starting at run i carries.
  static int32_t FieldEndDepth(const RtfParagraph* p, int32_t i) {
    // Counts nested fields: the start at i makes it 1, an inner start 2, the inner end 1 again,
    // and the end that brings it to 0 is the one wanted. With no such end in the paragraph the
    // result is -2, which differs from the idle value -1.
    int32_t open = 0;
    for (int32_t k = i; k < p->runCount; ++k) {
      if (p->runs[k].kind == kRtfRunFieldStart) ++open;
      if (p->runs[k].kind == kRtfRunFieldEnd && --open == 0) return p->runs[k].fieldDepth;
    }
    return -2;
  }

  // Records the field's kind; true for a page number or count.
  bool Field(const RtfFieldInst* field) {
    if (!field->instruction) return false;
    std::string word;
    // Takes the first word of the instruction in upper case, passing over leading braces and
    // spaces: "{ page \* MERGEFORMAT }" gives "PAGE".
    for (const char* c = field->instruction; *c; ++c) {
      if (*c == '{' || *c == ' ' || *c == '}') {
        if (!word.empty()) break;
        continue;
      }
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    static const char* kKinds[] = {"PAGE", "NUMPAGES", "DATE", "TIME", "HYPERLINK", "=",
                                   "IF", "FORMTEXT", "FORMCHECKBOX", "FORMDROPDOWN"};
    bool known = false;
    for (const char* k : kKinds) known = known || word == k;
    if (!known) return false;
    fields_.push_back(Quote(word));
    const RtfFieldEntry* entry = field->levels > 0 ? &field->entries[0] : nullptr;
    if (entry && word.compare(0, 4, "FORM") == 0) {
      // A form field without stored properties is read from this zeroed record, so it comes out as
      // choice 0 with an empty list and no name.
      static const RtfFormFieldProps kNone = {};
      const RtfFormFieldProps& f = entry->hasFormField ? entry->form : kNone;
      const int16_t chosen = f.values[11] == 25 ? f.values[10] : f.values[11];  // \ffres 25: the default
      std::string value;
      if (word == "FORMCHECKBOX") value = chosen ? "1" : "0";
      // The entries are joined with bars and followed by the chosen index: "a" and "b" with index
      // 1 give "a|b@1".
      if (word == "FORMDROPDOWN") {
        for (int32_t i = 0; i < f.listCount; ++i) value += std::string(i ? "|" : "") + (f.list[i] ? f.list[i] : "");
        value += "@" + std::to_string(chosen);
      }
      const std::string name = word == "FORMTEXT" && f.texts[0] ? f.texts[0] : "";
      forms_.push_back("[" + Quote(word) + "," + Quote(name) + "," + Quote(value) + "]");
    }
    // Shown by the field itself on loading: page numbers, an unlocked date,
    // the box and the chosen entry.
    const bool locked = entry && entry->locked;
    // For the other known kinds, and for a locked date or time, false makes Paragraph keep the
    // stored result as ordinary text.
    return word == "PAGE" || word == "NUMPAGES" || ((word == "DATE" || word == "TIME") && !locked) ||
           word == "FORMCHECKBOX" || word == "FORMDROPDOWN";
  }

  void Note(const RtfRun& run) {
    std::string text;
    // Joins the note's non-empty paragraphs with single spaces, then trims spaces and tabs at both
    // ends. Tables inside a note are left out, and a missing story gives an empty text.
    const RtfParserState* s = run.note->story;
    for (int32_t i = 0; s && i < s->itemCount; ++i)
      if (s->items[i].kind == kRtfItemParagraph) {
        const std::string t = rtf_test::ParagraphText(s->items[i].paragraph);
        if (t.empty()) continue;
        text += (text.empty() ? "" : " ") + t;
      }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    notes_.push_back(std::string("[\"") + (run.kind == kRtfRunEndnote ? "endnote" : "footnote") + "\"," + Quote(text) + "]");
  }

  void Properties(const RtfShapeProps& props) {
    for (int32_t i = 0; i < props.count; ++i) {
      const RtfShapePropEntry& e = props.entries[i];
      if (e.picture) continue;  // a value holding a picture group
      properties_.push_back("[" + Quote(e.name) + "," + Quote(e.value ? e.value : "") + "]");
    }
  }

  void Shape(const RtfShape* shape) {
    // Shapes in a group are visited recursively for their properties. Picture bytes are taken by
    // Object, from the outermost shape alone.
    Properties(shape->props);
    if (shape->picture) Properties(shape->picture->props);
    for (int32_t i = 0; i < shape->childCount; ++i)
      if (shape->children[i]) Shape(shape->children[i]);
  }

  void Object(const RtfDrawingObject* object) {
    if (object->kind == 1 && object->shape) Shape(object->shape);
    if (object->kind == 0 && object->picture) Properties(object->picture->props);
    const RtfPicture* picture = object->kind == 0 ? object->picture : (object->shape ? object->shape->picture : nullptr);
    if (!picture) return;
    uint8_t* data = nullptr;
    int64_t length = 0;
    if (RtfDrawing_ReadPictureData(handle_, const_cast<RtfPicture*>(picture), &data, &length) == VK_SUCCESS && data) {
      std::string hex = "\"";
      static const char kDigits[] = "0123456789abcdef";
      for (int64_t i = 0; i < length; ++i) hex += kDigits[data[i] >> 4], hex += kDigits[data[i] & 15];
      // Bytes and size are added together, so the same index in both lists means the same picture.
      // One that can't be read appears in neither.
      pictures_.push_back(hex + "\"");
      // The size shown: the goal size scaled.
      sizes_.push_back("[" + std::to_string(picture->picwgoal * picture->picscalex / 100) + "," +
                       std::to_string(picture->pichgoal * picture->picscaley / 100) + "]");
    }
    RtfMem_Free(data, __LINE__);
  }

  // Rows of one table at a level, from items[*index] on.
  void Table(const RtfContentItem* items, int32_t count, int32_t* index, int32_t depth) {
    // The place is reserved before the cells are walked, because a nested table adds its own entry
    // meanwhile. The outer table thus comes first. An index is kept rather than a reference, which
    // would dangle once the vector grows.
    const size_t slot = tables_.size();
    tables_.emplace_back();
    std::string rows;
    int32_t header = 0;
    const int32_t first = *index;
    // An unbroken series of row items is one table, so two tables with nothing between them are
    // reported as one.
    for (; *index < count && items[*index].kind == kRtfItemRow; ++*index) {
      const RtfTableRow* row = items[*index].row;
      if (row->rowProps.header) ++header;
      std::string cells;
      int32_t prev = row->rowProps.left;
      for (int32_t c = 0; c < row->cellCount; ++c) {
        const RtfTableCell& cell = row->cells[c];
        // Cells store their right edge, and the width is the distance from the edge before it: a
        // left edge of 0 with right edges 2000 and 5000 gives 2000 and 3000. The edge has to move
        // on before merged cells are skipped, or the next cell would come out too wide.
        const int32_t width = cell.cellDef.right - prev;
        prev = cell.cellDef.right;
        if (cell.cellDef.vMerged && !cell.cellDef.vMergeFirst) continue;
        int32_t span = 1;
        // Follows the merge downwards by right edge rather than by cell index, as rows may be
        // divided differently. The first row without a continuing cell at that edge ends it: a
        // first cell, one continuation and then a plain cell give a span of 2.
        if (cell.cellDef.vMergeFirst) {
          for (int32_t r = *index + 1; r < count && items[r].kind == kRtfItemRow; ++r) {
            const RtfTableRow* below = items[r].row;
            bool merged = false;
            for (int32_t k = 0; k < below->cellCount; ++k)
              if (below->cells[k].cellDef.right == cell.cellDef.right && below->cells[k].cellDef.vMerged &&
                  !below->cells[k].cellDef.vMergeFirst)
                merged = true;
            if (!merged) break;
            ++span;
          }
        }
        cells += std::string(cells.empty() ? "" : ",") + "[" + std::to_string(width) + "," + std::to_string(span) + ",\"" +
                 Shade(cell.cellDef.patternBackground) + "\"]";
        Items(cell.items, cell.itemCount, "cell", depth + 1);
      }
      // The sign carries the rule: -400 is "exact:400", 400 is "least:400", and 0 gives an empty
      // string.
      const int16_t h = row->rowProps.height;
      const std::string height = h < 0 ? "exact:" + std::to_string(-h) : h > 0 ? "least:" + std::to_string(h) : "";
      rows += std::string(*index > first ? "," : "") + "{\"cells\":[" + cells + "],\"height\":\"" + height + "\"}";
    }
    // Steps back to the last row, because the loop in Items moves on by one itself. Without this
    // the item after the table would be missed.
    --*index;
    tables_[slot] = "{\"depth\":" + std::to_string(depth) + ",\"rows\":[" + rows + "],\"header\":" + std::to_string(header) + "}";
  }

  void Items(const RtfContentItem* items, int32_t count, const char* where, int32_t depth) {
    for (int32_t i = 0; i < count; ++i) {
      // \sect and \page end a paragraph of their own: an empty one there
      // only carries the break (the other reader starts the next one with it).
      const bool sectionMark = items[i].kind == kRtfItemParagraph && items[i].paragraph->runCount == 0 &&
                               i + 1 < count && items[i + 1].kind == kRtfItemBreak &&
                               *items[i + 1].breakKind != kRtfBreakColumn;
      // An empty paragraph before a column break is not covered by this and is recorded like any
      // other.
      if (sectionMark) continue;
      if (items[i].kind == kRtfItemParagraph) Paragraph(items[i].paragraph, where);
      else if (items[i].kind == kRtfItemRow) Table(items, count, &i, depth);
      else if (items[i].kind == kRtfItemBreak && *items[i].breakKind == kRtfBreakPage) pendingPage_ = true;
    }
  }

  void Story(const RtfParserState* story, const char* where, int32_t depth) {
    if (story) Items(story->items, story->itemCount, where, depth);
    // Drops all empty paragraphs at the end of the body, however many there are. Text in a
    // paragraph can't imitate the pattern, since Quote escapes its quotation marks.
    while (!paragraphs_.empty() && paragraphs_.back().find("\"text\":\"\",\"chars\":[]}") != std::string::npos &&
           where == std::string("body"))
      paragraphs_.pop_back();  // the empty paragraph the end of the file stores
  }

  static std::string StoryText(const RtfHeaderFooter* record) {
    std::string text;
    const RtfParserState* s = record && record->story ? record->story : nullptr;
    // Empty paragraphs at the start and end are dropped and those in between are kept as blank
    // lines: "", "A", "", "B", "" becomes "A", a blank line, "B".
    for (int32_t i = 0; s && i < s->itemCount; ++i)
      if (s->items[i].kind == kRtfItemParagraph) {
        const std::string t = rtf_test::ParagraphText(s->items[i].paragraph);
        if (!text.empty() || !t.empty()) text += (text.empty() ? "" : "\n") + t;
      }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  std::string Section(const RtfSection& s) const {
    const RtfSectionProps& p = s.props;
    std::string stories;
    // Indexed by slot, so the order has to match the slot constants. Slots 0 and 2 share a name,
    // as do 4 and 6; the check on seen lets the first one that qualifies win and keeps the JSON
    // keys unique.
    static const char* kNames[] = {"header", "header-left", "header", "header-first",
                                   "footer", "footer-left", "footer", "footer-first"};
    std::vector<std::string> seen;
    for (int k = 0; k < kRtfHeaderSlotCount; ++k) {
      if (!s.slots[k].record) continue;
      if ((k == kRtfHeaderFirst || k == kRtfFooterFirst) && !p.titlePage) continue;
      // Left and right pages differ only in a document of facing pages.
      if ((k == kRtfHeaderLeft || k == kRtfFooterLeft || k == kRtfHeaderRight || k == kRtfFooterRight) &&
          !d_->settings.facingPages)
        continue;
      const std::string name = kNames[k];
      bool dup = false;
      for (const std::string& n : seen) dup = dup || n == name;
      if (dup) continue;
      seen.push_back(name);
      stories += std::string(stories.empty() ? "" : ",") + Quote(name) + ":" + Quote(StoryText(s.slots[k].record));
    }
    // Page borders: top, bottom, right, left in the model.
    const auto side = [&p](int i) { return p.pageBorders[i].present ? Border(p.pageBorders[i].border) : std::string("none"); };
    char buf[768];
    // Landscape is worked out from the page size, not read from a flag, and a column count of 0 is
    // written as 1.
    std::snprintf(buf, sizeof buf,
                  "{\"borders\":{\"top\":\"%s\",\"bottom\":\"%s\",\"left\":\"%s\",\"right\":\"%s\"},"
                  "\"w\":%d,\"h\":%d,\"l\":%d,\"r\":%d,\"t\":%d,\"b\":%d,\"landscape\":%d,\"columns\":%d,\"stories\":{",
                  side(0).c_str(), side(1).c_str(), side(3).c_str(), side(2).c_str(),
                  p.pageWidth, p.pageHeight, p.marginLeft, p.marginRight, p.marginTop, p.marginBottom,
                  p.pageWidth > p.pageHeight ? 1 : 0, p.columnCount > 0 ? p.columnCount : 1);
    return buf + stories + "}}";
  }

  const RtfDocument* d_;
  VKRHANDLE handle_;
  bool pendingPage_ = false;
  // 0 or more is the depth of the field whose stored result is being skipped; a negative value
  // means nothing is skipped.
  int32_t pageFieldDepth_ = -1;
  std::vector<std::string> paragraphs_, tables_, notes_, fields_, forms_, pictures_, sizes_, properties_;
};

std::vector<std::string> Names() {
  std::vector<std::string> names;
  std::ifstream in(AnchorFixtures() + "/fixtures.list");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// Scratch folder removed however the test ends.
struct Scratch {
  std::string path;
  // mkdtemp writes the final name into its argument, so it needs a writable buffer with a closing
  // zero. If the folder can't be made under TMPDIR, /tmp is tried, and an empty path tells the
  // test that both failed.
  Scratch() {
    char tmpl[] = "/tmp/rtf_anchor_XXXXXX";
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/rtf_anchor_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const char* made = mkdtemp(buf.data());
    path = made ? made : (mkdtemp(tmpl) ? tmpl : "");
  }
  ~Scratch() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

// Our dump of every fixture into the scratch folder; false on a failed parse.
bool DumpAll(const std::vector<std::string>& names, const std::string& folder) {
  for (const std::string& name : names) {
    rtf_test::MemoryFile file(Slurp(AnchorFixtures() + "/" + name + ".rtf"));
    const VKRHANDLE handle = file.Open();
    RtfDocument* document = RtfDocument_New();
    const int status = RtfParser_ParseFile(handle, document);
    if (status == VK_SUCCESS) {
      std::ofstream out(folder + "/" + name + ".ours.json", std::ios::binary);
      out << Dumper(document, handle).Json();
    }
    // The dump has to be finished by now, as it reads from both the document and the handle. Both
    // are released before the status is looked at, so a failed parse leaves nothing open.
    RtfDocument_Free(document);
    V_RedirectedClose(handle);
    if (status != VK_SUCCESS) return false;
  }
  return true;
}

// The second reader: pandoc's JSON of the same RTF, for body paragraph
// texts with bold and italic and the shapes of the tables it reads.
TEST(RtfAnchor, ParagraphsEmphasisAndTablesMatchPandoc) {
  if (SkipWithoutFixtures()) GTEST_SKIP() << "soffice is missing";
  std::vector<std::string> names;
  // Fixtures without a pandoc result are left out, and the test skips when none has one.
  for (const std::string& name : Names())
    if (std::ifstream(AnchorFixtures() + "/" + name + ".pandoc.json").good()) names.push_back(name);
  if (names.empty()) GTEST_SKIP() << "pandoc is missing";
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_TRUE(DumpAll(names, scratch.path));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string report = scratch.path + "/" + name + ".pandoc.report";
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " + Scripts() +
                                "/rtf_anchor_facts.py compare-pandoc " + AnchorFixtures() + "/" + name +
                                ".pandoc.json " + scratch.path + "/" + name + ".ours.json > " + report + " 2>&1";
    // An expectation rather than an assertion, so the remaining fixtures are still compared after
    // a mismatch.
    EXPECT_EQ(std::system(command.c_str()), 0) << Slurp(report);
  }
}

TEST(RtfAnchor, ModelFactsMatchLibreOfficeReading) {
  if (SkipWithoutFixtures()) GTEST_SKIP() << "soffice is missing";
  const std::vector<std::string> names = Names();
  // Fixtures were found, so an empty list is an error; without this check the loop would compare
  // nothing and pass.
  ASSERT_FALSE(names.empty());
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    rtf_test::MemoryFile file(Slurp(AnchorFixtures() + "/" + name + ".rtf"));
    const VKRHANDLE handle = file.Open();
    RtfDocument* document = RtfDocument_New();
    ASSERT_EQ(RtfParser_ParseFile(handle, document), VK_SUCCESS);
    const std::string ours = scratch.path + "/" + name + ".ours.json";
    {
      // The inner scope closes the stream, and so flushes it, before the script opens the file.
      std::ofstream out(ours, std::ios::binary);
      out << Dumper(document, handle).Json();
    }
    RtfDocument_Free(document);
    V_RedirectedClose(handle);
    const std::string report = scratch.path + "/" + name + ".report";
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " + Scripts() + "/rtf_anchor_facts.py compare " +
                                AnchorFixtures() + "/" + name + ".lo.json " + ours + " > " + report + " 2>&1";
    const int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << Slurp(report);
  }
}

}  // namespace rtf_anchor_test
