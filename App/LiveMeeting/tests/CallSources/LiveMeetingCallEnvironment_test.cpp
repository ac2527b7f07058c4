// The call evidence of this desktop against the test PulseAudio daemon (real
// `parec` streams and a corked stream of our own) and windows on the test
// X display.
#include "App/LiveMeeting/CallSources/LiveMeetingCallEnvironment.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "App/Calendar/Area/CalendarSettings.h"
#include "App/Calendar/Records/FakeCalendarProvider.h"
#include "App/LiveMeeting/tests/Support/SupportFolder.h"

extern char** environ;

namespace tessary::live {
namespace {

class Child {
 public:
  explicit Child(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A recording stream of this process that stays corked.
class CorkedStream {
 public:
  CorkedStream() {
    loop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop_);
    pa_threaded_mainloop_lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "corked test");
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_unlock(loop_);
    for (int i = 0; i < 100 && state() != PA_CONTEXT_READY; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pa_threaded_mainloop_lock(loop_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 16000, 1};
    stream_ = pa_stream_new(context_, "corked", &spec, nullptr);
    pa_stream_connect_record(stream_, "tessary_microphone", nullptr, PA_STREAM_START_CORKED);
    pa_threaded_mainloop_unlock(loop_);
  }
  ~CorkedStream() {
    pa_threaded_mainloop_lock(loop_);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
  pa_context_state_t state() {
    pa_threaded_mainloop_lock(loop_);
    const auto s = pa_context_get_state(context_);
    pa_threaded_mainloop_unlock(loop_);
    return s;
  }

 private:
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

LiveMeetingCallEnvironment environment() {
  return LiveMeetingCallEnvironment([] { return MeetingCallCalendarScope{}; }, [] { return nullptr; });
}

// Polls until the snapshot satisfies `done`, for up to five seconds.
MicCaptureSnapshot waitFor(const std::function<bool(const MicCaptureSnapshot&)>& done) {
  auto env = environment();
  MicCaptureSnapshot snapshot;
  for (int i = 0; i < 50; ++i) {
    snapshot = env.micCapture();
    if (done(snapshot)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return snapshot;
}

bool names(const MicCaptureSnapshot& snapshot, const std::string& app) {
  return snapshot.capturingApps &&
         std::find(snapshot.capturingApps->begin(), snapshot.capturingApps->end(), app) != snapshot.capturingApps->end();
}

TEST(LiveMeetingCallEnvironmentTest, NamesTheProcessesRecordingFromRealSources) {
  {
    Child monitor({"parec", "-d", "tessary_speakers.monitor"});
    // A corked recording in a process of its own (our own is never counted).
    const pid_t corked = ::fork();
    if (corked == 0) {
      CorkedStream stream;
      ::pause();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Other tests may record from the shared daemon meanwhile; neither the
    // monitor recorder nor our corked stream may be among them.
    const auto quiet = environment().micCapture();
    ASSERT_TRUE(quiet.capturingApps.has_value());
    EXPECT_FALSE(names(quiet, "pacat"));
    char self[512] = {};
    const auto length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    EXPECT_FALSE(names(quiet, std::filesystem::path(self).filename().string()));
    ::kill(corked, SIGKILL);
    ::waitpid(corked, nullptr, 0);
  }
  Child recorder({"parec", "-d", "tessary_microphone"});
  ASSERT_GT(recorder.pid(), 0);
  const auto snapshot = waitFor([](const MicCaptureSnapshot& s) { return names(s, "pacat"); });
  // parec is pacat under another name; the sound server reports the binary.
  EXPECT_TRUE(names(snapshot, "pacat"));
  EXPECT_TRUE(snapshot.micLive);
}

TEST(LiveMeetingCallEnvironmentTest, ReadsTheTitlesOfAnApplicationsWindows) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "the test services provide an X display";
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
  const long pid = ::getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const std::string title = "Standup \u2014 Google Meet";
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XClassHint hint{const_cast<char*>("Navigator"), const_cast<char*>("Firefox")};
  XSetClassHint(display, window, &hint);
  XMapWindow(display, window);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  auto env = environment();
  EXPECT_TRUE(env.canReadTitles());
  const auto running = env.runningApps();
  EXPECT_NE(std::find(running.begin(), running.end(), "org.mozilla.firefox"), running.end());
  EXPECT_EQ(env.windowTitles("org.mozilla.firefox"), std::vector<std::string>{title});
  EXPECT_TRUE(env.appName("org.mozilla.firefox").has_value());

  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

TEST(LiveMeetingCallEnvironmentTest, CalendarEventsFollowAuthorizationAndScope) {
  testing::SupportFolder support;
  auto provider = std::make_shared<calendar::FakeCalendarProvider>();
  const Date now = Date::fromReferenceSeconds(100000);
  calendar::ProviderEvent event;
  event.title = "Sync";
  event.start = now.adding(120);
  event.end = now.adding(1800);
  event.joinURL = "https://us02web.zoom.us/j/1";
  provider->setEvents({event});
  MeetingCallCalendarScope scope;
  LiveMeetingCallEnvironment env([&] { return scope; }, [&] { return provider; });
  const auto events = env.calendarEvents(now);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].service, "Zoom");
  scope.kind = MeetingCallCalendarScope::Kind::none;
  EXPECT_TRUE(env.calendarEvents(now).empty());
  using Scope = MeetingCallCalendarScope;
  EXPECT_EQ(Scope::fromCalendarSettings(calendar::CalendarProviderKind::eventkit), Scope{});
  calendar::CalendarSettings settings;
  settings.selection = calendar::CalendarSelection{
      {calendar::CalendarSelection::key(calendar::CalendarProviderKind::eventkit, "work"),
       calendar::CalendarSelection::key(calendar::CalendarProviderKind::fake, "other")},
      {}};
  calendar::writeCalendarSettings(support.path(), settings);
  EXPECT_EQ(Scope::fromCalendarSettings(calendar::CalendarProviderKind::eventkit),
            (Scope{Scope::Kind::only, {"work"}}));
  std::ofstream(support.path() / std::string(calendar::kCalendarSettingsFile)) << "{ not json";
  EXPECT_EQ(Scope::fromCalendarSettings(calendar::CalendarProviderKind::eventkit), (Scope{Scope::Kind::none, {}}));
}

TEST(LiveMeetingCallEnvironmentTest, CallAppsAreKeyedByTheOneIdentityTable) {
  EXPECT_EQ(appIdentityKey(std::nullopt, std::nullopt, "firefox-esr"), "org.mozilla.firefox");
  EXPECT_EQ(appIdentityKey("us.zoom.Zoom", std::nullopt, "zoom"), "us.zoom.xos");
  EXPECT_EQ(appIdentityKey(std::nullopt, "discord", std::nullopt), "com.hnc.Discord");
  EXPECT_EQ(appIdentityKey(std::nullopt, std::nullopt, "some-recorder"), "some-recorder");
}

}  // namespace
}  // namespace tessary::live
