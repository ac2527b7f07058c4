// Wraps libtorch's CPU allocator: each allocation carries a small record of
// its size so that freeing it can take the bytes off the live count.
#include "Profiler/Profiling/FrameworkMemoryCounters.h"

#include <c10/core/Allocator.h>
#include <c10/core/CPUAllocator.h>

#include <atomic>
#include <mutex>

#include "Profiler/Profiling/SystemMetrics.h"

namespace tessary::profiler {
namespace {

std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gHighWaterBytes{0};

struct CountedAllocation {
  c10::DataPtr inner;
  std::int64_t bytes;
};

void releaseCounted(void* context) {
  auto* allocation = static_cast<CountedAllocation*>(context);
  gLiveBytes.fetch_sub(allocation->bytes, std::memory_order_relaxed);
  delete allocation;  // frees through the wrapped allocator's deleter
}

class CountingAllocator final : public c10::Allocator {
 public:
  explicit CountingAllocator(c10::Allocator* wrapped) : wrapped_(wrapped) {}

  c10::DataPtr allocate(size_t n) const override {
    c10::DataPtr inner = wrapped_->allocate(n);
    void* data = inner.get();
    const auto device = inner.device();
    const auto bytes = static_cast<std::int64_t>(n);
    const auto live = gLiveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    auto high = gHighWaterBytes.load(std::memory_order_relaxed);
    while (live > high && !gHighWaterBytes.compare_exchange_weak(high, live, std::memory_order_relaxed)) {
    }
    auto* context = new CountedAllocation{std::move(inner), bytes};
    return c10::DataPtr(data, context, &releaseCounted, device);
  }

 private:
  c10::Allocator* wrapped_;
};

}  // namespace

void installFrameworkMemoryCounters() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Lives for the whole process: tensors freed at exit still call into it.
    static auto* allocator = new CountingAllocator(c10::GetCPUAllocator());
    c10::SetCPUAllocator(allocator, /*priority=*/1);
  });
}

FrameworkMemoryCounts frameworkMemoryCounts() {
  return FrameworkMemoryCounts{gLiveBytes.load(std::memory_order_relaxed),
                               gHighWaterBytes.load(std::memory_order_relaxed)};
}

}  // namespace tessary::profiler
