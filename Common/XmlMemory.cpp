// Every allocation of the XML library goes through the kernel allocator, so
// XML memory is accounted and limited like the rest of the module's memory.
// The library is linked privately into each module, so these hooks are the
// module's own.
#include <pugixml.hpp>

#include "XmlOutput.h"
#include "vkkrn_memory.h"

namespace {
constexpr const char* kXmlSource = "pugixml";
}

// Not zeroed: the library sets every field it reads (its own default
// allocator is malloc), and clearing each 32 KB page cost a tenth of a parse.
void* XmlMemory_Allocate(size_t size) { return V_LocalAlloc(size, 1, __LINE__, kXmlSource); }

void XmlMemory_Free(void* pointer) {
  if (pointer) V_LocalFree(pointer, __LINE__, kXmlSource);
}

void XmlMemory_Install() { pugi::set_memory_management_functions(XmlMemory_Allocate, XmlMemory_Free); }
