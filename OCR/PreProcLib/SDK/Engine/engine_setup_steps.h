// The engine's own set-up steps: the engine-wide dictionary graphs and
// classifier templates of the language set-up, and the page layout's
// segmentation entries of the engine API.
#ifndef ENGINE_SETUP_STEPS_H
#define ENGINE_SETUP_STEPS_H

class CommonBase;
struct sdk_engine;

// The recogniser is the engine API's (a Classifier with its dictionary),
// its language data file still open.
int load_engine_dictionary_graphs(CommonBase* recogniser, sdk_engine* engine);
int load_engine_classifier_templates(CommonBase* recogniser, sdk_engine* engine);

// Installs both steps and the layout entries on a new engine record.
void install_engine_setup_steps(sdk_engine* engine);

#endif
