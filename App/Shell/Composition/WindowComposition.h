// The window application's wiring of the real services: the document
// operations' process-wide handles (the shared Gemma engine and the memory
// indexer), the content services, the memory service of the pipelines, the
// launch's deferred index passes, and the one application model the window
// shows, over the process's stores.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/AppModel/Qt/AppModelEnvironment.h"

namespace tessary {
class AppDelegate;
class ContentServices;
class MemoryService;
}  // namespace tessary

namespace tessary::app {
class AppModel;
class AppModelDocuments;
}  // namespace tessary::app

namespace tessary::window {

// The application model's inputs over the process's stores: the support
// folder (the throwaway library's when one is in use), the vault, the shared
// index, the stored and the system's name, the arguments and the seams this
// process has.
app::AppModelEnvironment appModelEnvironment(std::vector<std::string> arguments);

// Installs everything above; the model is made when the window first asks
// for it. Call once, on the main thread, after the Qt application exists.
void composeWindow(std::vector<std::string> arguments);

// What the composition made (after composeWindow).
const ContentServices& contentServices();
std::shared_ptr<MemoryService> memoryService();
// The application delegate the capture button drives.
AppDelegate* appDelegate();
// The model as the document operations reach it.
app::AppModelDocuments& documentModel();

}  // namespace tessary::window
