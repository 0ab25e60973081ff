// The PCL stream probe and the PCL XL detection on arbitrary bytes.
#include <cstdint>
#include <memory>

#include "../RedirectedInput.h"
#include "PclProbe.h"
#include "vkkrn_io.h"

// Probes the input with a fresh interpreter state, then runs the detection on the same handle.
// ReleaseInterpreterState comes before the unique_ptr deletes the state object; a file that fails
// to open ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
    if (file == VK_INVALID_RHANDLE) return;
    auto state = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
    ProbePclStream(state.get(), file);
    ReleaseInterpreterState(state.get());
    int32_t isXl = 0;
    DetectPclXlStream(file, &isXl);
    V_RedirectedClose(file);
  });
  return 0;
}
