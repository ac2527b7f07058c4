#include "Inference/Router/InferenceTaskName.h"

#include "Core/Domain/Overloaded.h"

namespace tessary::inference {

std::string_view caseName(const InferenceTask& task) {
  return std::visit(
      Overloaded{
          [](const InferenceTask::Summary&) { return std::string_view("summary"); },
          [](const InferenceTask::Translate&) { return std::string_view("translate"); },
          [](const InferenceTask::Create&) { return std::string_view("create"); },
          [](const InferenceTask::DictationCleanup&) { return std::string_view("dictationCleanup"); },
          [](const InferenceTask::MemoryExtract&) { return std::string_view("memoryExtract"); },
          [](const InferenceTask::MemoryChat&) { return std::string_view("memoryChat"); },
          [](const InferenceTask::Router&) { return std::string_view("router"); },
      },
      task.value());
}

}  // namespace tessary::inference
