// Exported entry points never let an exception out: Guarded runs the body and
// answers the fallback when it throws (out of memory, in practice).
#ifndef VKKRN_GUARD_H
#define VKKRN_GUARD_H

namespace vkkrn {

template <typename R, typename Body>
R Guarded(R fallback, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

}  // namespace vkkrn

#endif
