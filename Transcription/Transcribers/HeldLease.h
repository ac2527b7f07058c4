// A lease of the resource scheduler held for the length of one call. It is
// given back from a separate task nobody waits for, on every way out.
#pragma once

#include <memory>

#include "Core/ResourceScheduler/ResourceScheduler.h"

namespace tessary {

class HeldLease {
 public:
  // Waits for the lease as the scheduler makes it wait (cancellable).
  HeldLease(std::shared_ptr<ResourceScheduler> scheduler, ResourcePhase phase);
  ~HeldLease();
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;

  const ResourceScheduler::Lease& lease() const { return lease_; }

 private:
  std::shared_ptr<ResourceScheduler> scheduler_;
  ResourceScheduler::Lease lease_;
};

}  // namespace tessary
