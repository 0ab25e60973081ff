#include "LocaleReset.h"

#include <clocale>
#include <cstdio>

#include "vkkrn_text.h"

namespace vkocr {

LocaleReset::LocaleReset() {
  char probe[16];
  snprintf(probe, sizeof(probe), "%.1f", 1.2);
  if (probe[1] == '.') return;
  // The name is kept before the switch, so the thread gets it back.
  const char* current = V_Setlocale(LC_NUMERIC, nullptr);
  if (!current) return;
  saved_ = current;
  switched_ = V_Setlocale(LC_NUMERIC, "C") != nullptr;
}

LocaleReset::~LocaleReset() {
  if (switched_) V_Setlocale(LC_NUMERIC, saved_.c_str());
}

}  // namespace vkocr
