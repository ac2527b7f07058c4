#include "Core/System/MemoryFootprint.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessary {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMiB = 1024 * 1024;

const char* const kSmapsRollup =
    "55ea80066000-7ffcbbaee000 ---p 00000000 00:00 0                          [rollup]\n"
    "Rss:              204800 kB\n"
    "Pss:              150000 kB\n"
    "Anonymous:        100000 kB\n"
    "Swap:               1024 kB\n"
    "SwapPss:             512 kB\n"
    "Locked:                0 kB\n";

TEST(MemoryFootprintParsing, AddsResidentAndSwappedMemory) {
  struct Case {
    std::string text;
    std::optional<int64_t> smapsBytes;
    std::optional<int64_t> statusBytes;
  };
  const Case cases[] = {
      {kSmapsRollup, (204800 + 1024) * 1024LL, std::nullopt},
      {"Rss: 8 kB\n", 8 * 1024, std::nullopt},  // no Swap line: nothing swapped
      {"SwapPss: 4 kB\nSwap:\t2 kB\nRss:\t1 kB", 3 * 1024, std::nullopt},
      {"Name:\tx\nVmRSS:\t   5000 kB\nVmSwap:\t      10 kB\n", std::nullopt, 5010 * 1024},
      {"", std::nullopt, std::nullopt},
      {"Rss: lots kB\n", std::nullopt, std::nullopt},
      {"Rss: 12 pages\n", std::nullopt, std::nullopt},
      {"Rss: -5 kB\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MemoryFootprint::parseSmapsRollup(c.text), c.smapsBytes);
    EXPECT_EQ(MemoryFootprint::parseProcStatus(c.text), c.statusBytes);
  }
}

TEST(MemoryFootprintParsing, FallsBackToStatusWhenRollupIsUnavailable) {
  std::string folderName = (fs::temp_directory_path() / "tessary-footprint-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(folderName.data()));
  const fs::path folder = folderName;
  std::ofstream(folder / "rollup") << kSmapsRollup;
  std::ofstream(folder / "garbled") << "Rss: n/a\n";
  std::ofstream(folder / "status") << "VmRSS:\t100 kB\nVmSwap:\t0 kB\n";

  EXPECT_EQ(MemoryFootprint::readFootprint(folder / "rollup", folder / "status"), (204800 + 1024) * 1024LL);
  EXPECT_EQ(MemoryFootprint::readFootprint(folder / "absent", folder / "status"), 100 * 1024);
  EXPECT_EQ(MemoryFootprint::readFootprint(folder / "garbled", folder / "status"), 100 * 1024);
  EXPECT_EQ(MemoryFootprint::readFootprint(folder / "absent", folder / "absent"), std::nullopt);
  fs::remove_all(folder);
}

TEST(MemoryFootprint, ReadsThisProcess) {
  const auto bytes = MemoryFootprint::current();
  ASSERT_TRUE(bytes);
  EXPECT_GT(*bytes, 0);
  const auto mebibytes = MemoryFootprint::currentMB();
  ASSERT_TRUE(mebibytes);
  // Not rounded: the megabyte figure is the byte figure scaled, give or take
  // what changed between the two readings.
  EXPECT_NEAR(*mebibytes, static_cast<double>(*bytes) / kMiB, 4.0);
}

// 64 MiB mapped straight from the kernel and written to, so every page is
// resident and unmapping returns it at once, whatever the allocator keeps.
class TouchedBlock {
 public:
  TouchedBlock() : data_(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (data_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    std::memset(data_, 0x5a, kSize);
  }
  TouchedBlock(const TouchedBlock&) = delete;
  TouchedBlock& operator=(const TouchedBlock&) = delete;
  ~TouchedBlock() { ::munmap(data_, kSize); }

 private:
  static constexpr std::size_t kSize = 64 * kMiB;
  void* data_;
};

TEST(MemoryFootprint, MeasuringSeesMemoryTakenAndFreed) {
  auto taken = MemoryFootprint::measuring([] { return std::make_unique<TouchedBlock>(); });
  ASSERT_TRUE(taken.value);
  EXPECT_GT(taken.deltaBytes, 48 * kMiB);

  const auto freed = MemoryFootprint::measuring([&] { taken.value.reset(); });
  EXPECT_LT(freed.deltaBytes, -48 * kMiB);

  const auto value = MemoryFootprint::measuring([] { return std::string("result"); });
  EXPECT_EQ(value.value, "result");
}

TEST(MemoryFootprint, MeasuringLetsTheOperationsErrorThrough) {
  struct OperationFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  try {
    MemoryFootprint::measuring([]() -> int { throw OperationFailed("model file unreadable"); });
    FAIL() << "no error";
  } catch (const OperationFailed& error) {
    EXPECT_STREQ(error.what(), "model file unreadable");
  }
}

}  // namespace
}  // namespace tessary
