/*
 * Builds one constant table of rule-base stages on the first call and returns a reference to it
 * thereafter; entries fill DECISION_STAGE_TABLE by position, so their order must match its
 * members.
 */
#include "wordrec/decision_stages.h"

#include "wordrec/agreed_choice_rules.h"
#include "wordrec/digit_zone_rules.h"
#include "wordrec/entry_rules.h"
#include "wordrec/field_data_rules.h"
#include "wordrec/mode_rules.h"
#include "wordrec/shape_rules.h"
#include "wordrec/template_check.h"

const DECISION_STAGE_TABLE& decision_stages() {
  static const DECISION_STAGE_TABLE table = {
      template_check_stage,
      digit_filter_rules_stage,
      shape_rules_stage,
      agreed_choice_rules_stage,
      entry_rules_stage,
      micr_rules_stage,
      mrz_rules_stage,
      field_data_rules_stage,
  };
  return table;
}
