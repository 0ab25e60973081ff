// Kernel-side hooks of the resource tracker.
#ifndef VKKRN_RESOURCE_TRACKER_H
#define VKKRN_RESOURCE_TRACKER_H

namespace vkkrn {

// Puts every thread's waiting registrations in the table. Called before a
// module unloads: waiting entries still point at the module's file names.
void SettleResourceRegistrations();

}  // namespace vkkrn

#endif
