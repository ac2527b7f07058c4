#include "Platform/Permissions/DesktopProbes.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gio/gio.h>
#include <pulse/pulseaudio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

extern char** environ;

namespace tessary::platform {
namespace fs = std::filesystem;

namespace {

struct AudioQuery {
  pa_context* context = nullptr;
  bool failed = false;
  bool serverKnown = false;
  std::string defaultSource;
  std::string defaultSink;
  int pending = 0;
  AudioDeviceAnswers answers;
};

void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* query = static_cast<AudioQuery*>(data);
  if (eol < 0) {
    // The name is not a source of this server.
    --query->pending;
    return;
  }
  if (eol > 0) {
    --query->pending;
    return;
  }
  if (!info) return;
  const std::string name = info->name ? info->name : "";
  if (name == query->defaultSource) query->answers.defaultSource = ProbeAnswer::yes;
  if (name == query->defaultSink + ".monitor") query->answers.defaultSinkMonitor = ProbeAnswer::yes;
}

void onServer(pa_context* context, const pa_server_info* info, void* data) {
  auto* query = static_cast<AudioQuery*>(data);
  query->serverKnown = true;
  query->defaultSource = info && info->default_source_name ? info->default_source_name : "";
  query->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
  query->answers = {ProbeAnswer::no, ProbeAnswer::no};
  ++query->pending;
  pa_operation_unref(pa_context_get_source_info_list(context, onSource, query));
}

void onState(pa_context* context, void* data) {
  auto* query = static_cast<AudioQuery*>(data);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      pa_operation_unref(pa_context_get_server_info(context, onServer, query));
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      query->failed = true;
      break;
    default:
      break;
  }
}

}  // namespace

AudioDeviceAnswers probeAudioDevices(std::chrono::milliseconds timeout) {
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return {};
  AudioQuery query;
  query.context = pa_context_new(pa_mainloop_get_api(loop), "Tessary permission check");
  if (!query.context) {
    pa_mainloop_free(loop);
    return {};
  }
  pa_context_set_state_callback(query.context, onState, &query);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (pa_context_connect(query.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    while (!query.failed && !(query.serverKnown && query.pending == 0) && std::chrono::steady_clock::now() < deadline) {
      pa_mainloop_prepare(loop, 50 * 1000);
      pa_mainloop_poll(loop);
      pa_mainloop_dispatch(loop);
    }
  }
  const bool complete = query.serverKnown && query.pending == 0;
  pa_context_disconnect(query.context);
  pa_context_unref(query.context);
  pa_mainloop_free(loop);
  return complete ? query.answers : AudioDeviceAnswers{};
}

namespace {

GDBusConnection* sessionBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

}  // namespace

ProbeAnswer accessibilityEnabled() {
  GDBusConnection* bus = sessionBus();
  if (!bus) return ProbeAnswer::unanswered;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return ProbeAnswer::unanswered;
  }
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  const bool enabled = boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
  if (boxed) g_variant_unref(boxed);
  g_variant_unref(reply);
  return enabled ? ProbeAnswer::yes : ProbeAnswer::no;
}

bool enableAccessibility() {
  GDBusConnection* bus = sessionBus();
  if (!bus) return false;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  if (error) g_error_free(error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

ProbeAnswer syntheticInputAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return ProbeAnswer::unanswered;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  const bool present = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
  XCloseDisplay(display);
  return present ? ProbeAnswer::yes : ProbeAnswer::no;
}

ProbeAnswer readableFolder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return ProbeAnswer::no;
  return ::access(folder.c_str(), R_OK | X_OK) == 0 ? ProbeAnswer::yes : ProbeAnswer::no;
}

bool launchDetached(const char* program, const char* argument) {
  // In its own session, without a shell; a waiting thread reaps it.
  pid_t child = -1;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  const int result = posix_spawnp(&child, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;
  std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
  return true;
}

}  // namespace tessary::platform
