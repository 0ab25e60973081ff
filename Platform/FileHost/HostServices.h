// Host functions plug-ins reach through the records: picture loads, unit
// conversion, nested requests and the service table.
#pragma once

#include "vkfil.h"

namespace vkfil {

void InstallHostFunctions(FilterInfoRecord& record);
void InstallHostFunctions(FilterLoadRecord& record);
void* GetHostService(int32_t number);

}  // namespace vkfil
