#include "App/AppModel/Qt/ContentWiring.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "App/DocumentOperations/Wiring.h"

namespace tessary::app {

ContentServiceBindings withWindowThreads(ContentServiceBindings bindings) {
  bindings = docops::withDocumentStore(std::move(bindings));
  bindings.runOnMainThread = [](const std::function<void()>& work) { runOnMainThread(work); };
  return bindings;
}

}  // namespace tessary::app
