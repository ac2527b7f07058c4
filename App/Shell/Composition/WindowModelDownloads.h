// The delegate's model downloads in the window: the due update and the
// download of every missing required model, each followed on the main
// thread, and the speech model's own download. Only the panel's download
// button starts a download; the launch check only reads what is on disk.
#pragma once

#include <QPointer>

#include <memory>

namespace tessary {
class AppDelegate;
struct AppDelegateEnvironment;
}  // namespace tessary

namespace tessary::window {

// Binds the start-up's model hooks; `delegate` is filled in once the delegate is made.
void composeModelDownloads(AppDelegateEnvironment& env, const std::shared_ptr<QPointer<AppDelegate>>& delegate);

}  // namespace tessary::window
