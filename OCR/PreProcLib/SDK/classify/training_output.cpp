/*
 * Appends one text record per character blob to the instance's training file. LearnBlob forwards
 * to LearnBlobOfFont, which extracts the blob's description, opens the file if no stream is held
 * yet, then writes the font, the text and the description. The stream stays in instance->training
 * between calls until close_training_file or the destructor closes it.
 */
#include "classify/training_output.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "vkstatus.h"

TRAINING_OUTPUT::~TRAINING_OUTPUT() {
  if (file) sdk_fclose(file, __LINE__, __FILE__);
  file = nullptr;
}

void close_training_file(sdk_instance* instance) {
  if (!instance || !instance->training.file) return;
  sdk_fclose(instance->training.file, __LINE__, __FILE__);
  // With the pointer cleared, a second close or the destructor finds nothing to close, and a later
  // sample opens the file anew.
  instance->training.file = nullptr;
}

namespace {

// The name is built to its full length: a fixed buffer would cut a long base
// name and write the samples somewhere else.
FILE* open_training_file(sdk_instance* instance) {
  const char* base = instance->training.base_name.string();
  if (!base) base = "";
  size_t length = strlen(base);
  // The 4 extra bytes hold ".tr" and its terminating null, which the second memcpy copies too:
  // base "eng" needs 3 + 4 = 7 bytes.
  char* name = static_cast<char*>(malloc(length + 4));
  if (!name) return nullptr;
  memcpy(name, base, length);
  memcpy(name + length, ".tr", 4);
  FILE* stream = sdk_fopen(name, "w", __LINE__, __FILE__);
  free(name);
  return stream;
}

}  // namespace

int LearnBlob(sdk_instance* instance, const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, const TEXT_ROW* row,
              const char* text) {
  return LearnBlobOfFont(instance, context, blob, row, "UnknownFont", text);
}

int LearnBlobOfFont(sdk_instance* instance, const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob,
                    const TEXT_ROW* /*row*/, const char* font, const char* text) {
  if (!instance || !context || !blob || !text) return VK_ERR_INVALID_PARAMETER;
  CHARACTER_DESCRIPTION* description = nullptr;
  // Extraction comes before the file is opened, so a blob that yields no description leaves the
  // file untouched.
  int status = ExtractCharacterDescription(context, blob, &description);
  if (status != ENGINE_OK) return status;
  if (!instance->training.file) {
    instance->training.file = open_training_file(instance);
    if (!instance->training.file) {
      sdk_set_instance_error(instance, -5, L"Cannot open the training file");
      FreeCharacterDescription(description);
      return ENGINE_OK;
    }
  }
  fputc('\n', instance->training.file);
  if (!font || !font[0]) font = "UnknownFont";
  for (const char* c = font; *c; ++c) fputc(*c == ' ' ? '_' : *c, instance->training.file);
  fprintf(instance->training.file, " %s ", text);
  WriteCharacterDescription(&context->defs, instance->training.file, description);
  FreeCharacterDescription(description);
  return status;
}
