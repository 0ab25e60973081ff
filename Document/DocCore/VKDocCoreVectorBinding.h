// Run-time binding of the vector kernel.
#ifndef VKDOCCORE_VECTORBINDING_H
#define VKDOCCORE_VECTORBINDING_H

// Drops the current binding; the next forwarder binds fileName (a path), or
// the kernel's own choice again for null. For tests of a missing or
// incomplete vector kernel.
void VectorBinding_UseLibraryFile(const char* fileName);

#endif
