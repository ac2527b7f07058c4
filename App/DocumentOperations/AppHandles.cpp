#include "App/DocumentOperations/AppHandles.h"

#include <mutex>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::docops {
namespace {

std::mutex& handlesMutex() {
  static std::mutex mutex;
  return mutex;
}

AppHandles& storedHandles() {
  static AppHandles handles;
  return handles;
}

}  // namespace

void installAppHandles(AppHandles handles) {
  std::lock_guard lock(handlesMutex());
  storedHandles() = std::move(handles);
}

AppHandles appHandles() {
  std::lock_guard lock(handlesMutex());
  return storedHandles();
}

void indexDocument(const DocumentID& documentID) {
  auto handles = appHandles();
  if (handles.indexDocument) handles.indexDocument(documentID);
}

bool captureBusy() {
  auto handles = appHandles();
  return handles.captureBusy ? handles.captureBusy() : false;
}

bool requiredModelsReady() {
  auto handles = appHandles();
  return handles.requiredModelsReady ? handles.requiredModelsReady() : true;
}

}  // namespace tessary::docops

namespace tessary::docops {

std::shared_ptr<inference::LanguageEngine> sharedGemmaEngine() {
  auto handles = appHandles();
  return handles.sharedGemmaEngine ? handles.sharedGemmaEngine() : nullptr;
}

}  // namespace tessary::docops
