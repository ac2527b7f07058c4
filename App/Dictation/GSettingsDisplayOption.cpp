#include "App/Dictation/GSettingsDisplayOption.h"

#include <gio/gio.h>

namespace tessary {

namespace {

class ConstantOff final : public DisplayOptionSource {
 public:
  bool read() override { return false; }
  ChangeObservers::Token observeChanges(std::function<void()>) override { return nullptr; }
};

class GSettingsOption final : public DisplayOptionSource {
 public:
  GSettingsOption(GSettings* settings, std::string key, bool inverted)
      : settings_(settings), key_(std::move(key)), inverted_(inverted) {
    handler_ = g_signal_connect(settings_, ("changed::" + key_).c_str(), G_CALLBACK(&GSettingsOption::changed), this);
  }
  ~GSettingsOption() override {
    g_signal_handler_disconnect(settings_, handler_);
    g_object_unref(settings_);
  }

  bool read() override { return g_settings_get_boolean(settings_, key_.c_str()) != inverted_; }

  ChangeObservers::Token observeChanges(std::function<void()> changed) override {
    return observers_.add(std::move(changed));
  }

 private:
  static void changed(GSettings*, const char*, gpointer self) { static_cast<GSettingsOption*>(self)->observers_.notify(); }

  GSettings* settings_;
  std::string key_;
  bool inverted_;
  gulong handler_ = 0;
  ChangeObservers observers_;
};

}  // namespace

std::shared_ptr<DisplayOptionSource> makeGSettingsDisplayOption(const std::string& schema, const std::string& key,
                                                                bool inverted) {
  // g_settings_new aborts on an unknown schema, so look it up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema.c_str(), TRUE) : nullptr;
  if (!found) return std::make_shared<ConstantOff>();
  bool hasKey = g_settings_schema_has_key(found, key.c_str());
  if (hasKey) {
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(found, key.c_str());
    hasKey = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN);
    g_settings_schema_key_unref(schemaKey);
  }
  if (!hasKey) {
    g_settings_schema_unref(found);
    return std::make_shared<ConstantOff>();
  }
  GSettings* settings = g_settings_new_full(found, nullptr, nullptr);
  g_settings_schema_unref(found);
  return std::make_shared<GSettingsOption>(settings, key, inverted);
}

}  // namespace tessary
