// Classifier trainer: turns rendered training glyphs into the "inttemp",
// "pffmtable" and "normproto" components of a language data file, measuring
// every glyph with the engine's own feature code.
//
//   vktrainer --charset UNICHARSET --glyphs GLYPHS --out PREFIX --binary-out PREFIX
//             [--class-tables BIN2 [--text-class-tables TEXT]]
//
// With --class-tables it also writes the language's class tables (profile
// feature templates per class) in the binary form and in the text form.
// Writes PREFIX{inttemp,pffmtable,normproto} (text forms) and the binary
// forms under the binary prefix. The output depends only on the inputs.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/intfx.h"
#include "classify/intproto.h"
#include "glyph_blob.h"
#include "inttemp_writer.h"
#include "trainer_core.h"

int main(int argc, char** argv) {
  std::string charset, glyphs, out, binary_out, tables, text_tables;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key == "--charset") charset = argv[i + 1];
    else if (key == "--glyphs") glyphs = argv[i + 1];
    else if (key == "--out") out = argv[i + 1];
    else if (key == "--binary-out") binary_out = argv[i + 1];
    else if (key == "--class-tables") tables = argv[i + 1];
    else if (key == "--text-class-tables") text_tables = argv[i + 1];
    else {
      fprintf(stderr, "vktrainer: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (charset.empty() || glyphs.empty() || out.empty() || binary_out.empty()) {
    fprintf(stderr,
            "usage: vktrainer --charset UNICHARSET --glyphs GLYPHS --out PREFIX --binary-out PREFIX"
            " [--class-tables BIN2 [--text-class-tables TEXT]]\n");
    return 2;
  }
  std::vector<std::string> texts;
  if (!trainer::ReadCharsetTexts(charset, &texts)) {
    fprintf(stderr, "vktrainer: cannot read the character set %s\n", charset.c_str());
    return 1;
  }
  std::vector<trainer::Face> faces;
  std::vector<trainer::Glyph> samples;
  if (!trainer::LoadGlyphFile(glyphs, &faces, &samples)) {
    fprintf(stderr, "vktrainer: cannot read the glyphs %s\n", glyphs.c_str());
    return 1;
  }
  trainer::TrainingResult result;
  std::string error;
  if (!trainer::Train(texts, faces, samples, &result, &error) ||
      !trainer::WriteComponents(result, texts, out, binary_out, &error) ||
      (!tables.empty() && !trainer::WriteClassTables(result, tables, text_tables.empty() ? tables + ".txt" : text_tables,
                                                     &error))) {
    fprintf(stderr, "vktrainer: %s\n", error.c_str());
    return 1;
  }
  printf("vktrainer: %zu glyphs of %zu faces, %d classes trained, %d prototypes\n", samples.size(), faces.size(),
         result.trained_classes, result.prototype_count);
  return 0;
}
