// The look of free text from the default appearance (DA operators), the
// default style (CSS declarations) and the rich text (XHTML body, p, span).
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PdfAnnotReaders.h"
#include "vkkrn_memory.h"

namespace annot_run_style_detail {

// Nested rich text deeper than this is not looked into.
constexpr int kRichTextDepthLimit = 64;

// The search is case-sensitive, and the first word of the list that occurs wins, not the one
// standing earliest in the name.
const char* const kBoldWords[] = {"Bold", "Semibold", "Demi", "Heavy"};
// Longer words come first because "It" matches almost anywhere: in "Italian-Italic" the full word
// is found at 8, while "It" would match at 0 and leave no family.
const char* const kItalicWords[] = {"Italic", "Oblique", "Slanted", "It", "Obl"};

// The field must have room for 100 bytes; longer text is cut at 99 so that a terminator always
// remains. The field is cleared before the copy, so text must not point into it.
void CopyName(char* field, const char* text, size_t length) {
  if (length > 99) length = 99;
  memset(field, 0, 100);
  memcpy(field, text, length);
}

uint32_t PackComponents(float r, float g, float b) {
  auto byte = [](float v) -> uint32_t {
    double x = v * 255.0 + 0.49;
    if (!(x > 0)) return 0;
    if (x > 255) return 255;
    return static_cast<uint32_t>(x);
  };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0; }

// Splits at white space alone, so "0 g /Helv 12 Tf" gives "0", "g", "/Helv", "12" and "Tf". Tokens
// are never empty, which lets callers look at their first character unchecked.
std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

bool IsNumberToken(const std::string& token) {
  if (token.empty()) return false;
  char* end = nullptr;
  strtod(token.c_str(), &end);
  // The whole token has to be consumed, so "12" counts as a number and "12pt" doesn't.
  return end && *end == 0 && end != token.c_str();
}

// Saved-state groups (q ... Q) do not reach the text's own state; one
// pass, so long hostile strings cost linear time.
std::string WithoutSavedGroups(const std::string& text) {
  // The letter must stand alone between white space or the ends of the text, so a q inside a font
  // name doesn't open a group.
  auto isToken = [&](size_t i, char c) {
    return text[i] == c && (i == 0 || IsSpace(text[i - 1])) && (i + 1 >= text.size() || IsSpace(text[i + 1]));
  };
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!isToken(i, 'q')) {
      out.push_back(text[i++]);
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && !isToken(j, 'Q')) ++j;
    // Without a closing Q the rest is kept as it stands. Leaving the loop here also spares a new
    // scan to the end for each further q.
    if (j >= text.size()) {
      out.append(text, i, std::string::npos);
      break;
    }
    // The blank stands in for the removed group: "q 1 0 0 rg Q 0 g" leaves just "0 g" with blanks
    // in front, and the tokens on either side can't run together.
    out.push_back(' ');
    i = j + 1;
  }
  return out;
}

// The first number at or after text, within the value (up to ';').
double FirstNumber(const char* text) {
  for (const char* p = text; *p && *p != ';'; ++p) {
    if (isdigit(static_cast<unsigned char>(*p)) || ((*p == '.' || *p == '-') && isdigit((unsigned char)p[1])))
      return strtod(p, nullptr);
  }
  // 0 also means that no number was found, so callers take it as "leave the value alone".
  return 0;
}

std::string ValueUpToSemicolon(const char* text) {
  const char* end = strchr(text, ';');
  return end ? std::string(text, end - text) : std::string(text);
}

// Bold and italic words of a name with "-" or ","; the first word found cuts the family.
void SearchStyleWords(const char* name, PdfEngineRunStyle* style) {
  const char* cut = nullptr;
  for (const char* word : kBoldWords) {
    const char* at = strstr(name, word);
    if (at) {
      style->bold = 1;
      cut = at;
      break;
    }
  }
  for (const char* word : kItalicWords) {
    const char* at = strstr(name, word);
    if (at) {
      style->italic = 1;
      // A bold word keeps the cut even if the italic word stands earlier. In "Arial-BoldItalic"
      // the cut is at 6, and removing the hyphen leaves "Arial".
      if (!cut) cut = at;
      break;
    }
  }
  // Without a style word the whole name is the family, hyphen included, so "Arial-Black" stays
  // intact.
  if (!cut) {
    CopyName(style->familyName, name, strlen(name));
    return;
  }
  size_t length = cut - name;
  if (length > 0 && (name[length - 1] == ',' || name[length - 1] == '-')) --length;
  CopyName(style->familyName, name, length);
}

void ApplyCmyk(fz_context* ctx, const float* cmyk, PdfEngineRunStyle* style) {
  float rgb[3] = {0, 0, 0};
  style->color = 0;
  // The conversion can throw; the error ends here and the text falls back to black.
  fz_try(ctx) {
    fz_convert_color(ctx, fz_device_cmyk(ctx), cmyk, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
    style->color = PackComponents(rgb[0], rgb[1], rgb[2]);
  }
  fz_catch(ctx) { style->color = 0; }
}

const char* FindCssProperty(const char* text, const char* name) {
  const size_t length = strlen(name);
  for (const char* at = strstr(text, name); at; at = strstr(at + length, name)) {
    const char* p = at + length;
    // The name must be followed by a blank, a tab or a colon, so a search for "font" passes over
    // "font-size" and "font-family" and goes on to the shorthand.
    if (*p != ' ' && *p != '\t' && *p != ':') continue;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ':') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return p;
  }
  return nullptr;
}

// Walks siblings and children in document order and reports the style in force at the first text
// that isn't blank. It returns 1 as soon as that is found, so the styles of later runs have no
// influence. *answer is written only on success.
int FindFirstTextStyle(fz_xml* node, const PdfEngineRunStyle& inherited, PdfEngineRunStyle* answer, int depth) {
  if (depth > kRichTextDepthLimit) return 0;
  for (; node; node = fz_xml_next(node)) {
    const char* text = fz_xml_text(node);
    if (text) {
      for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
          *answer = inherited;
          return 1;
        }
      // Text made of white space, such as the line breaks between tags, doesn't decide the style.
      continue;
    }
    if (fz_xml_is_tag(node, "body") || fz_xml_is_tag(node, "p") || fz_xml_is_tag(node, "span")) {
      // Working on a copy confines the element's style to its own children; the next sibling
      // starts again from the inherited one.
      PdfEngineRunStyle own = inherited;
      const char* css = fz_xml_att(node, "style");
      if (css) pdfannot::parse_rich_text_style(css, &own);
      if (FindFirstTextStyle(fz_xml_down(node), own, answer, depth + 1) == 1) return 1;
    }
  }
  return 0;
}

// Collects text under any tag, unlike FindFirstTextStyle, which enters just body, p and span.
// Blank text is kept as well.
void AppendText(fz_xml* node, std::string* out, int depth) {
  if (depth > kRichTextDepthLimit) return;
  for (; node; node = fz_xml_next(node)) {
    const char* text = fz_xml_text(node);
    if (text)
      out->append(text);
    else
      AppendText(fz_xml_down(node), out, depth + 1);
  }
}

// Gives null both for an object that isn't a string and for text that can't be parsed, so broken
// rich text counts as absent. The caller drops the tree with fz_drop_xml.
fz_xml* ParseRichText(fz_context* ctx, pdf_obj* string) {
  if (!pdf_is_string(ctx, string)) return nullptr;
  fz_xml* xml = nullptr;
  fz_buffer* buffer = nullptr;
  // Both variables change inside fz_try and are read after a possible jump out of it; fz_var keeps
  // their values reliable there.
  fz_var(xml);
  fz_var(buffer);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, string)),
                                            pdf_to_str_len(ctx, string));
    // The last argument keeps white space, so blanks between words survive for AppendText.
    xml = fz_parse_xml(ctx, buffer, 1);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, buffer); }
  fz_catch(ctx) { xml = nullptr; }
  return xml;
}

}  // namespace annot_run_style_detail

namespace pdfannot {

namespace ars = annot_run_style_detail;

// The family is derived from the stored full name, which is already cut to 99 characters. Only
// names with a hyphen or comma are searched for style words; others become the family unchanged.
void split_font_name(const char* name, PdfEngineRunStyle* style) {
  ars::CopyName(style->fullName, name, strlen(name));
  if (strchr(style->fullName, '-') || strchr(style->fullName, ','))
    ars::SearchStyleWords(style->fullName, style);
  else
    ars::CopyName(style->familyName, style->fullName, strlen(style->fullName));
}

// Changes only what the text sets, so calls can be layered, with a later text overriding an
// earlier one. The result is 1 in every case; *found, which may be null, tells whether something
// was recognised and is never reset here.
int parse_default_appearance(fz_context* ctx, const char* text, PdfEngineRunStyle* style, int* found) {
  if (!text || !style) return 1;
  const std::string cleaned = ars::WithoutSavedGroups(text);
  const std::vector<std::string> tokens = ars::SplitTokens(cleaned);
  // The last colour operator decides; operands are the numbers before it.
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& op = tokens[i];
    const size_t want = op == "rg" ? 3 : op == "g" ? 1 : op == "k" ? 4 : 0;
    if (!want) continue;
    float v[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < want; ++k) {
      const size_t at = i - want + k;
      // The check i >= want must come first, because the subtraction above wraps around when too
      // few tokens precede the operator. Missing or non-numeric operands count as 0.
      if (i >= want && ars::IsNumberToken(tokens[at])) v[k] = static_cast<float>(strtod(tokens[at].c_str(), nullptr));
    }
    memcpy(style->components, v, sizeof v);
    style->componentCount = static_cast<int32_t>(want);
    if (want == 3)
      style->color = ars::PackComponents(v[0], v[1], v[2]);
    else if (want == 1)
      style->color = ars::PackComponents(v[0], v[0], v[0]);
    else
      ars::ApplyCmyk(ctx, v, style);
    if (found) *found = 1;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "Tf") continue;
    // The name stands just before the operands of Tf.
    size_t nameAt = i;
    while (nameAt > 0 && i - nameAt < 3 && tokens[nameAt - 1][0] != '/') --nameAt;
    if (nameAt == 0 || tokens[nameAt - 1][0] != '/') continue;
    // For "/Helv 12 Tf" the walk back stops at index 1, so the name is token 0 and the size token
    // 1. With several Tf operators the last one decides.
    const std::string name = tokens[nameAt - 1].substr(1);
    memset(style->familyName, 0, sizeof style->familyName);
    ars::CopyName(style->fullName, name.c_str(), name.size());
    if (name.find_first_of("-,") != std::string::npos)
      ars::SearchStyleWords(style->fullName, style);
    else
      ars::CopyName(style->familyName, style->fullName, strlen(style->fullName));
    if (nameAt < tokens.size() && ars::IsNumberToken(tokens[nameAt]))
      style->fontSize = strtod(tokens[nameAt].c_str(), nullptr);
    if (found) *found = 1;
  }
  // Fallback for text without a usable Tf, such as "Arial 12": the first token serves as the name
  // if it has a character from 'A' upwards, which rules out numbers. Names left by an earlier
  // layer prevent this step.
  if (!style->fullName[0] || !style->familyName[0]) {
    if (!tokens.empty()) {
      std::string first = tokens[0];
      if (first[0] == '/') first.erase(0, 1);
      bool letters = false;
      for (char c : first) letters = letters || static_cast<unsigned char>(c) >= 'A';
      if (letters) {
        split_font_name(first.c_str(), style);
      } else {
        memset(style->fullName, 0, sizeof style->fullName);
        memset(style->familyName, 0, sizeof style->familyName);
      }
      if (found && style->fullName[0] && style->familyName[0]) *found = 1;
    }
  }
  // Completes the same fallback by taking the second token as the size; text that isn't a number
  // gives 0 again.
  if (style->fontSize == 0 && tokens.size() > 1) style->fontSize = atof(tokens[1].c_str());
  return 1;
}

// Understands #RRGGBB and rgb(r, g, b), so #FF8000 gives 255, 128 and 0. A value with neither '#'
// nor '(' gives black. The search stops at the semicolon, so a later declaration can't supply the
// colour.
void parse_css_color(PdfEngineRunStyle* style, const char* text) {
  const std::string value = ars::ValueUpToSemicolon(text);
  float rgb[3] = {0, 0, 0};
  const size_t hash = value.find('#');
  const size_t paren = value.find('(');
  if (hash != std::string::npos) {
    const unsigned long v = strtoul(value.c_str() + hash + 1, nullptr, 16);
    rgb[0] = ((v >> 16) & 255) / 255.0f;
    rgb[1] = ((v >> 8) & 255) / 255.0f;
    rgb[2] = (v & 255) / 255.0f;
  } else if (paren != std::string::npos) {
    const char* p = value.c_str() + paren + 1;
    for (int k = 0; k < 3; ++k) {
      char* end = nullptr;
      const long n = strtol(p, &end, 10);
      // Clamps to 0..255 before scaling, so an oversized number can't spill into the neighbouring
      // byte.
      rgb[k] = static_cast<float>((n < 0 ? 0 : n > 255 ? 255 : n) / 255.0);
      p = end;
      while (*p == ' ') ++p;
      // Components after a missing comma stay 0.
      if (*p != ',') break;
      ++p;
    }
  }
  style->components[0] = rgb[0];
  style->components[1] = rgb[1];
  style->components[2] = rgb[2];
  style->components[3] = 0;
  style->componentCount = 3;
  style->color = (hash == std::string::npos && paren == std::string::npos)
                     ? 0
                     : ars::PackComponents(rgb[0], rgb[1], rgb[2]);
}

// Recognised parts are overwritten with blanks and what remains is the family. In "bold 12pt
// Arial" the word and the size are blanked in turn, leaving "Arial".
int parse_font_shorthand(const char* text, PdfEngineRunStyle* style) {
  std::string work = ars::ValueUpToSemicolon(text);
  // Replacing with the same number of blanks keeps other positions valid and leaves runs of
  // blanks, which mark the end of the family further down.
  auto blank = [&](size_t at, size_t length) { work.replace(at, length, length, ' '); };
  struct Word {
    const char* text;
    int32_t* flag;
    int32_t value;
  } words[] = {{"bold", &style->bold, 1}, {"italic", &style->italic, 1}, {"underline", &style->decoration, 1}};
  for (const Word& w : words) {
    const size_t at = work.find(w.text);
    if (at == std::string::npos) continue;
    *w.flag = w.value;
    blank(at, strlen(w.text));
  }
  bool quoted = false;
  const size_t open = work.find_first_of("'\"");
  if (open != std::string::npos) {
    const size_t close = work.find(work[open], open + 1);
    if (close != std::string::npos) {
      std::string family = work.substr(open + 1, close - open - 1);
      // A fallback list directly behind the quote is kept up to the next blank: 'Times New
      // Roman',serif gives "Times New Roman,serif".
      if (close + 1 < work.size() && work[close + 1] == ',') {
        const size_t space = work.find(' ', close + 1);
        family += work.substr(close + 1, (space == std::string::npos ? work.size() : space) - close - 1);
      }
      ars::CopyName(style->familyName, family.c_str(), family.size());
      quoted = true;
    }
  }
  const size_t pt = work.find("pt");
  if (pt != std::string::npos) {
    size_t start = pt;
    while (start > 0 && (isdigit(static_cast<unsigned char>(work[start - 1])) || work[start - 1] == '.')) --start;
    style->fontSize = start < pt ? atof(work.c_str() + start) : 0;
    blank(start, pt + 2 - start);
  } else {
    // Without "pt" the first digit starts the size and the whole word is blanked, so "12px" gives
    // 12 and its unit doesn't end up in the family.
    const size_t digit = work.find_first_of("0123456789");
    if (digit != std::string::npos) {
      size_t end = work.find(' ', digit);
      if (end == std::string::npos) end = work.size();
      style->fontSize = atof(work.c_str() + digit);
      blank(digit, end - digit);
    }
  }
  if (!quoted) {
    const size_t start = work.find_first_not_of(' ');
    if (start != std::string::npos) {
      size_t end = start;
      // Single blanks belong to names such as "Times New Roman"; two in a row come from a blanked
      // part and end the name.
      while (end < work.size() && work[end] != '.' && !(work[end] == ' ' && end + 1 < work.size() && work[end + 1] == ' '))
        ++end;
      std::string family = work.substr(start, end - start);
      while (!family.empty() && family.back() == ' ') family.pop_back();
      if (family.size() >= 2 && family.front() == '\'' && family.back() == '\'') family = family.substr(1, family.size() - 2);
      // Removes a style word after the comma, and then the comma if nothing follows it:
      // "Arial,Bold" becomes "Arial".
      const size_t comma = family.find(',');
      if (comma != std::string::npos) {
        for (const char* w : {"Bold", "Heavy", "Light", "Italic", "Oblique"})
          if (family.compare(comma + 1, strlen(w), w) == 0) family.erase(comma + 1, strlen(w));
        if (comma + 1 >= family.size()) family.erase(comma);
      }
      // At most 99 characters and the terminating zero fit the name field.
      ars::CopyName(style->fullName, family.c_str(), family.size());
      ars::CopyName(style->familyName, family.c_str(), family.size());
    }
  }
  return 1;
}

// Properties take effect in the order of this code, not in the order of the text: the font
// shorthand comes after the single font properties and overrides them. Properties that are absent
// leave the style alone, which lets nested elements inherit.
int parse_rich_text_style(const char* text, PdfEngineRunStyle* style) {
  if (!text || !style) return 1;
  if (const char* at = strstr(text, "color")) parse_css_color(style, at + 5);
  if (const char* at = strstr(text, "font-size")) {
    const double size = ars::FirstNumber(at + 9);
    if (size != 0) style->fontSize = size;
  }
  if (const char* at = strstr(text, "font-family")) {
    const char* p = strchr(at, ':');
    if (p) {
      ++p;
      while (*p == ' ') ++p;
      std::string name;
      // Quotes are dropped but commas stay, so a fallback list remains part of the name:
      // 'Arial',sans-serif gives "Arial,sans-serif".
      for (; *p && *p != '\n' && *p != '\r' && *p != ':' && *p != ';' && *p != '\\' && name.size() < 99; ++p)
        if (*p != '\'' && *p != '"') name.push_back(*p);
      memset(style->fullName, 0, sizeof style->fullName);
      memset(style->familyName, 0, sizeof style->familyName);
      ars::CopyName(style->fullName, name.c_str(), name.size());
      ars::CopyName(style->familyName, name.c_str(), name.size());
    }
  }
  if (const char* at = strstr(text, "font-style")) {
    if (ars::ValueUpToSemicolon(at).find("italic") != std::string::npos) style->italic = 1;
  }
  if (const char* at = strstr(text, "font-weight")) {
    const std::string value = ars::ValueUpToSemicolon(at);
    if (value.find("normal") != std::string::npos) style->bold = 0;
    if (value.find("bold") != std::string::npos) style->bold = 1;
  }
  if (const char* value = ars::FindCssProperty(text, "font")) parse_font_shorthand(value, style);
  if (const char* at = strstr(text, "text-decoration")) {
    const std::string value = ars::ValueUpToSemicolon(at);
    // The longer phrase "double word" has to be tested before "word" and "double", which it
    // contains. Line-through is tested separately because it can occur together with an underline.
    if (value.find("underline") != std::string::npos)
      style->decoration = 1;
    else if (value.find("double word") != std::string::npos)
      style->decoration = 4;
    else if (value.find("word") != std::string::npos)
      style->decoration = 2;
    else if (value.find("double") != std::string::npos)
      style->decoration = 3;
    if (value.find("line-through") != std::string::npos) style->lineThrough = 1;
  }
  if (const char* at = strstr(text, "line-height")) {
    // Stores the excess over the font size, so a height of 14pt with 12pt text gives 2. This must
    // stay behind the size and shorthand steps, which may still change fontSize.
    const double spacing = ars::FirstNumber(at + 11) - style->fontSize;
    if (spacing != 0) style->extraLineSpacing = spacing;
  }
  if (const char* at = strstr(text, "text-align")) {
    const char* p = strchr(at, ':');
    // Without a colon, the value is taken to start right after the ten letters of the property
    // name.
    p = p ? p + 1 : at + 10;
    while (*p == ' ' || *p == '\t') ++p;
    if (!strncmp(p, "left", 4)) style->alignment = 0;
    else if (!strncmp(p, "right", 5)) style->alignment = 2;
    else if (!strncmp(p, "center", 6)) style->alignment = 1;
  }
  return 1;
}

// Layers the sources from general to specific: the form's default appearance, the annotation's
// own, its default style and finally its rich text. Later ones override just what they set, so
// reordering the steps changes the result. The caller presets style and *found.
void read_free_text_style(fz_context* ctx, pdf_document* doc, pdf_obj* annot, PdfEngineRunStyle* style, int* found,
                          uint32_t* daColour) {
  if (!ctx || !annot || !style) return;
  int local = 0;
  if (!found) found = &local;
  pdf_obj* formDa = doc ? pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DA") : nullptr;
  if (pdf_is_string(ctx, formDa)) {
    parse_default_appearance(ctx, pdf_to_str_buf(ctx, formDa), style, found);
    // Taken before the default style and rich text are applied, so *daColour keeps the appearance
    // colour even if those recolour the text.
    if (daColour) *daColour = style->color;
  }
  pdf_obj* da = pdf_dict_get(ctx, annot, PDF_NAME(DA));
  if (pdf_is_string(ctx, da)) {
    parse_default_appearance(ctx, pdf_to_str_buf(ctx, da), style, found);
    if (daColour) *daColour = style->color;
  }
  pdf_obj* ds = pdf_dict_get(ctx, annot, PDF_NAME(DS));
  if (pdf_is_string(ctx, ds)) {
    parse_rich_text_style(pdf_to_str_buf(ctx, ds), style);
    *found = 1;
  }
  fz_xml* xml = ars::ParseRichText(ctx, pdf_dict_get(ctx, annot, PDF_NAME(RC)));
  if (xml) {
    fz_xml* body = fz_xml_find_dfs(fz_xml_root(xml), "body", nullptr, nullptr);
    // The walk writes to a copy, and style changes only if some visible text was found.
    PdfEngineRunStyle walked = *style;
    if (body && ars::FindFirstTextStyle(body, *style, &walked, 0) == 1) {
      *style = walked;
      *found = 1;
    }
    // The tree can go now, because the style holds its names in its own arrays and keeps no
    // pointers into the XML.
    fz_drop_xml(ctx, xml);
  }
}

// The result belongs to the caller, who frees it with release_text. Null covers missing or
// unreadable rich text, text that is empty, and a failed allocation.
char* rich_text_plain_text(fz_context* ctx, pdf_obj* annot) {
  if (!ctx || !annot) return nullptr;
  fz_xml* xml = ars::ParseRichText(ctx, pdf_dict_get(ctx, annot, PDF_NAME(RC)));
  if (!xml) return nullptr;
  std::string text;
  ars::AppendText(fz_xml_root(xml), &text, 0);
  fz_drop_xml(ctx, xml);
  return copy_kernel_text(text.c_str());
}

}  // namespace pdfannot
