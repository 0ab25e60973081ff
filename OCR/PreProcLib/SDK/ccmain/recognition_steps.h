// The recognition passes joined up: the steps the page loops, the first
// pass and the API's page operation reach through their records, and the
// dictionary questions an instance asks its recogniser.
#ifndef ENGINE_RECOGNITION_STEPS_H
#define ENGINE_RECOGNITION_STEPS_H

struct sdk_engine;
struct sdk_instance;
class Recognizer;

// Fills every step record of a new engine with the engine's own passes.
void connect_recognition_steps(sdk_engine* engine);
// Points the instance's dictionary, ambiguity and second-pass questions at
// the recogniser reading with it (hooks already set are kept).
void install_recogniser_hooks(Recognizer* recogniser, sdk_instance* instance);

#endif
