// Last step of the main shape rules for Japanese: the choices and the first
// choice's similar characters are scored against per-character feature
// templates, the winner is refined against its close rivals, a few
// characters told apart by position are corrected, and the winner moves up
// with certainty changes that follow its score margin.
#ifndef ENGINE_SIMILAR_RESCORING_H
#define ENGINE_SIMILAR_RESCORING_H

#include <stdint.h>

struct CLASS_RECORD;
struct SHORT_VALUE_LIST;
struct SHAPE_RULE_FRAME;

// The per-character tables the step reads (the Japanese class tables).
struct SIMILAR_CHAR_TABLES {
  const CLASS_RECORD* templates = nullptr;  // one record per character id
  const uint8_t* present = nullptr;         // a template exists
  const SHORT_VALUE_LIST* similar = nullptr;  // up to eight similar ids and their count
  int32_t count = 0;
};

// Runs the step on a measured frame with the engine's Japanese tables;
// without them nothing happens.
void similar_char_rescoring(SHAPE_RULE_FRAME* f);
void similar_char_rescoring_with(SHAPE_RULE_FRAME* f, const SIMILAR_CHAR_TABLES& tables);

#endif
