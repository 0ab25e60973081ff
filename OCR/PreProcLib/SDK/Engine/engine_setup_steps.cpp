/*
 * Connects the engine record's set-up hooks to the dictionary and classifier code.
 * install_engine_setup_steps stores two functions in the record; when called, each one turns the
 * general recogniser pointer into a Classifier and loads engine-wide data through it. The record
 * must have the hooks before language set-up begins.
 */
#include "Engine/engine_setup_steps.h"

#include "Engine/sdk_instance.h"
#include "api/layout_entries.h"
#include "ccmain/language_setup.h"
#include "classify/classifier.h"
#include "dict/dictionary.h"
#include "vkstatus.h"

namespace {

// The casts go down one base at a time and check nothing at run time, so the recogniser must
// really be a Classifier.
Classifier* classifier_of(CommonBase* recogniser) {
  return recogniser ? static_cast<Classifier*>(static_cast<StructBase*>(static_cast<UtilBase*>(recogniser)))
                    : nullptr;
}

}  // namespace

int load_engine_dictionary_graphs(CommonBase* recogniser, sdk_engine* engine) {
  Classifier* classifier = classifier_of(recogniser);
  if (!classifier || !engine) return VK_ERR_INVALID_PARAMETER;
  return classifier->dict.LoadForEngine(engine);
}

int load_engine_classifier_templates(CommonBase* recogniser, sdk_engine* engine) {
  Classifier* classifier = classifier_of(recogniser);
  if (!classifier || !engine) return VK_ERR_INVALID_PARAMETER;
  // Reads through the data file the language set-up left open.
  STRING& name = engine->data_file_names[DATA_FILE_LANGUAGE];
  // The classifier is passed as an argument as well as being the object called.
  return classifier->load_shared_classifier_data(engine, classifier, name.string());
}

void install_engine_setup_steps(sdk_engine* engine) {
  if (!engine) return;
  // PreProcEngine::Startup runs its prepare_engine callback after this, so a callback can replace
  // these pointers.
  engine->load_engine_graphs = load_engine_dictionary_graphs;
  engine->load_classifier_templates = load_engine_classifier_templates;
  install_layout_entries(engine);
}
