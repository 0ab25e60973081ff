#include "textord/textord_instance.h"

TEXTORD_INSTANCE_FIELDS::~TEXTORD_INSTANCE_FIELDS() {
  delete outline_cache;
  outline_cache = nullptr;
}
