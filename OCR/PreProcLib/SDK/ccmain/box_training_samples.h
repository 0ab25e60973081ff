// Training samples from box-labelled words: each one-blob word that box
// application labelled becomes one sample of the classifier's training
// output, normalised to its row's baseline and x-height.
#ifndef ENGINE_BOX_TRAINING_SAMPLES_H
#define ENGINE_BOX_TRAINING_SAMPLES_H

class Recognizer;
class STRING;
struct TEXT_BLOCK_LIST;
struct sdk_instance;

// Nothing stops the walk: a word that cannot be normalised is skipped and
// each sample's own status is not looked at. The output name goes to the
// learning step, which writes where the instance's training output says.
void write_box_training_samples(Recognizer* recogniser, sdk_instance* instance, STRING* output_name,
                                TEXT_BLOCK_LIST* blocks);

#endif
