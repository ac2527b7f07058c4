#include "App/Dictation/DisplayOptionMonitors.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "App/Dictation/GSettingsDisplayOption.h"

namespace tessary {
namespace {

class FakeSource final : public DisplayOptionSource {
 public:
  bool flag = false;
  ChangeObservers observers;
  bool read() override { return flag; }
  ChangeObservers::Token observeChanges(std::function<void()> changed) override {
    return observers.add(std::move(changed));
  }
};

TEST(DisplayOptionMonitor, TellsObserversOnlyWhenTheFlagChanges) {
  auto source = std::make_shared<FakeSource>();
  source->flag = true;
  DisplayOptionMonitor monitor(source);
  EXPECT_TRUE(monitor.isOn());
  int told = 0;
  auto token = monitor.observe([&] { ++told; });

  source->observers.notify();  // another option changed
  EXPECT_EQ(told, 0);
  source->flag = false;
  source->observers.notify();
  source->flag = true;
  source->observers.notify();
  EXPECT_EQ(told, 2);
  EXPECT_TRUE(monitor.isOn());
}

TEST(DisplayOptionMonitor, DroppedMonitorLeavesTheSource) {
  auto source = std::make_shared<FakeSource>();
  { DisplayOptionMonitor monitor(source); }
  EXPECT_EQ(source->observers.count(), 0u);
  source->observers.notify();
}

void runPendingGLibWork() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The real GSettings keys, on GLib's in-memory backend.
TEST(GSettingsDisplayOption, FollowsTheDesktopKeysLive) {
  setenv("GSETTINGS_BACKEND", "memory", 1);
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE) : nullptr;
  if (!schema) GTEST_SKIP() << "the desktop GSettings schemas are not installed";
  g_settings_schema_unref(schema);

  GSettings* interface = g_settings_new("org.gnome.desktop.interface");
  g_settings_set_boolean(interface, "enable-animations", TRUE);
  runPendingGLibWork();

  DisplayOptionMonitor reduceMotion(makeGSettingsDisplayOption("org.gnome.desktop.interface", "enable-animations", true));
  EXPECT_FALSE(reduceMotion.isOn());
  int told = 0;
  auto token = reduceMotion.observe([&] { ++told; });

  g_settings_set_boolean(interface, "enable-animations", FALSE);
  runPendingGLibWork();
  EXPECT_TRUE(reduceMotion.isOn());
  EXPECT_EQ(told, 1);
  g_object_unref(interface);
}

TEST(GSettingsDisplayOption, UnknownSchemaOrKeyReadsOff) {
  setenv("GSETTINGS_BACKEND", "memory", 1);
  EXPECT_FALSE(makeGSettingsDisplayOption("org.example.not-installed", "flag", false)->read());
  EXPECT_FALSE(makeGSettingsDisplayOption("org.gnome.desktop.interface", "no-such-key", false)->read());
  // A key of another type is not a flag.
  EXPECT_FALSE(makeGSettingsDisplayOption("org.gnome.desktop.interface", "gtk-theme", false)->read());
}

}  // namespace
}  // namespace tessary
