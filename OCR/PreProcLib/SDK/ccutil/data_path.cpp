/*
 * Stores the engine's base data path in the caller's string, falling back to the file name of the
 * module that contains set_data_path itself.
 */
#include "ccutil/data_path.h"

#include <limits.h>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_string.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

int set_data_path(const char* path, STRING* data_path, uint8_t* error) {
  if (!data_path) return VK_ERR_INVALID_PARAMETER;
  char module[PATH_MAX];
  if (!path) {
    uint32_t length = GetModuleFileName(reinterpret_cast<void*>(&set_data_path), module, sizeof module);
    if (length == 0) {
      if (error) *error = 255;
      return ENGINE_OK;
    }
    path = module;
  }
  int status = data_path->assign_text(path);
  // A failed assignment leaves error untouched, so the status must be checked too.
  if (status == ENGINE_OK && error) *error = 0;
  return status;
}
