// An unloadable on-device model that the resource scheduler may evict.
#pragma once

#include "Core/ResourceScheduler/ResourceRole.h"

namespace tessary {

class ManagedResource {
 public:
  virtual ~ManagedResource() = default;

  // The role it is registered under; read once, at registration.
  virtual ResourceRole role() const = 0;

  // Drops the loaded model so its memory is given back. Called only while its
  // role is evicted, with the scheduler free to serve other requests, and
  // shielded from the caller's cancellation. It must not throw; an exception
  // is dropped so the role's other resources are still unloaded.
  virtual void unload() = 0;
};

}  // namespace tessary
