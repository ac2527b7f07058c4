// Requests to show something in the main window, posted from places that do
// not own the window (delegate, reminders, menus, overlays). One request waits
// in `pending` until the window's session asks the model to resolve it.
// Main thread only; observers are told after every change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "App/AppModel/Model/Screen.h"
#include "App/NotchPanel/RecallHandoff.h"

namespace tessary::lifecycle {

struct ChatHandoffRoute {
  RecallHandoff handoff;
  friend bool operator==(const ChatHandoffRoute&, const ChatHandoffRoute&) = default;
};
struct CitationRoute {
  app::Screen screen;
  std::string documentID;
  std::optional<std::string> segmentID;
  friend bool operator==(const CitationRoute&, const CitationRoute&) = default;
};
struct PersonRoute {
  std::string nodeID;
  friend bool operator==(const PersonRoute&, const PersonRoute&) = default;
};
struct CalendarEventRoute {
  std::string eventKey;
  friend bool operator==(const CalendarEventRoute&, const CalendarEventRoute&) = default;
};
struct StartScribeRoute {
  std::string eventKey;
  friend bool operator==(const StartScribeRoute&, const StartScribeRoute&) = default;
};
struct ModelsRequiredRoute {
  app::ModelGatedAction action;
  friend bool operator==(const ModelsRequiredRoute&, const ModelsRequiredRoute&) = default;
};
struct SettingsRoute {
  friend bool operator==(const SettingsRoute&, const SettingsRoute&) = default;
};
struct RaiseOnlyRoute {
  friend bool operator==(const RaiseOnlyRoute&, const RaiseOnlyRoute&) = default;
};

using RouteDestination = std::variant<ChatHandoffRoute, CitationRoute, PersonRoute, CalendarEventRoute, StartScribeRoute,
                                      ModelsRequiredRoute, SettingsRoute, RaiseOnlyRoute>;

struct RouteRequest {
  std::string id;  // a fresh UUID per request
  RouteDestination destination;
  bool replacesPending = true;
  friend bool operator==(const RouteRequest&, const RouteRequest&) = default;
};

// The model's answer for a destination.
struct RouteResolution {
  enum class Kind { openNow, wait, unresolved };
  Kind kind = Kind::openNow;
  std::string message;  // for unresolved

  static RouteResolution openNow() { return {Kind::openNow, {}}; }
  static RouteResolution wait() { return {Kind::wait, {}}; }
  static RouteResolution unresolved(std::string message) { return {Kind::unresolved, std::move(message)}; }
};

// What the application model offers the routes.
class RouteResolver {
 public:
  virtual ~RouteResolver() = default;
  virtual RouteResolution resolveRoute(const RouteDestination& destination) = 0;
  virtual void openRoute(const RouteDestination& destination) = 0;
};

class AppRoutes {
 public:
  static AppRoutes& shared();
  AppRoutes() = default;
  AppRoutes(const AppRoutes&) = delete;
  AppRoutes& operator=(const AppRoutes&) = delete;

  // Posts a route and brings the main window forward.
  void request(RouteDestination destination, bool replacesPending = true);
  // Opens the pending request when the model can open it now.
  void resolvePending(RouteResolver& model);
  // The "Search Everything" command: raise the window and ask for search focus.
  void requestSearchFocus();

  const std::optional<RouteRequest>& pending() const { return pending_; }
  const std::optional<std::string>& unresolved() const { return unresolved_; }
  std::int64_t searchFocusRequests() const { return searchFocusRequests_; }
  void setUnresolved(std::optional<std::string> message);

  // The shell's step that activates the application and shows the main
  // window (opening it when needed). Without one (headless), posting only
  // records the request.
  void setRaiseWindow(std::function<void()> raise);

  using ObserverID = std::uint64_t;
  ObserverID observe(std::function<void()> changed);
  void removeObserver(ObserverID id);

 private:
  void raise();
  void notify();

  std::optional<RouteRequest> pending_;
  std::optional<std::string> unresolved_;
  std::int64_t searchFocusRequests_ = 0;
  std::function<void()> raiseWindow_;
  std::map<ObserverID, std::function<void()>> observers_;
  ObserverID nextObserver_ = 1;
};

}  // namespace tessary::lifecycle
