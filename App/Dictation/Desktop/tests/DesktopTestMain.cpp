#include <future>

#include "DesktopTestSupport.h"

namespace tessary::dictation::testing {

std::string clipboardSeenByField(TestFieldProcess& field) {
  auto answer = std::async(std::launch::async, [&] { return field.clipboard(); });
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    pump(std::chrono::milliseconds(5));
  return answer.get();
}

}  // namespace tessary::dictation::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tessary::dictation::testing::DesktopEnvironment);
  return RUN_ALL_TESTS();
}
