// The rule bases the blob classification entry runs, one entry per stage; a
// stage whose rule base is not part of the engine yet is null and skipped.
#ifndef ENGINE_DECISION_STAGES_H
#define ENGINE_DECISION_STAGES_H

#include "wordrec/classify_entry.h"

struct DECISION_STAGE_TABLE {
  DECISION_STAGE template_check;
  DECISION_STAGE digit_filter_rules;
  DECISION_STAGE shape_rules;
  DECISION_STAGE agreed_choice_rules;
  DECISION_STAGE entry_rules;
  DECISION_STAGE micr_rules;
  DECISION_STAGE mrz_rules;
  DECISION_STAGE field_data_rules;
};

const DECISION_STAGE_TABLE& decision_stages();

#endif
