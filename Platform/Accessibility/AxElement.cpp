#include "Platform/Accessibility/AxElement.h"

#include "Platform/Accessibility/Utf16Text.h"

#include <atspi/atspi.h>

#include <mutex>

namespace tessary::platform::ax {
namespace {

// Long enough for a busy application to answer, short enough that a hung
// one cannot freeze the caller's thread for long.
constexpr int callTimeoutMs = 800;
constexpr int searchLimit = 4000;

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFree>;

// Reads the error of a call and drops it: every failure is an absent result.
class Error {
 public:
  ~Error() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  bool failed() const { return error_ != nullptr; }

 private:
  GError* error_ = nullptr;
};

std::optional<std::string> takeString(gchar* text, const Error& error) {
  GString owned(text);
  if (error.failed() || !owned) return std::nullopt;
  return std::string(owned.get());
}

GRef<AtspiText> textOf(const AxElement& element) {
  if (!element || !ATSPI_IS_ACCESSIBLE(element.raw())) return nullptr;
  return GRef<AtspiText>(atspi_accessible_get_text_iface(element.raw()));
}

GRef<AtspiEditableText> editableOf(const AxElement& element) {
  if (!element) return nullptr;
  return GRef<AtspiEditableText>(atspi_accessible_get_editable_text_iface(element.raw()));
}

bool hasState(const AxElement& element, AtspiStateType state) {
  if (!element) return false;
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(element.raw()));
  return states && atspi_state_set_contains(states.get(), state);
}

// Editable and not read-only: Qt marks a read-only line edit editable too.
bool writable(const AxElement& element) {
  if (!element) return false;
  GRef<AtspiStateSet> states(atspi_accessible_get_state_set(element.raw()));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE) &&
         !atspi_state_set_contains(states.get(), ATSPI_STATE_READ_ONLY);
}

std::optional<std::string> objectAttribute(const AxElement& element, const char* name) {
  if (!element) return std::nullopt;
  Error error;
  GHashTable* table = atspi_accessible_get_attributes(element.raw(), error.out());
  if (error.failed() || !table) {
    if (table) g_hash_table_unref(table);
    return std::nullopt;
  }
  std::optional<std::string> value;
  if (const auto* found = static_cast<const char*>(g_hash_table_lookup(table, name))) value = found;
  g_hash_table_unref(table);
  return value;
}

std::optional<std::string> roleName(const AxElement& element) {
  Error error;
  const AtspiRole role = atspi_accessible_get_role(element.raw(), error.out());
  if (error.failed()) return std::nullopt;
  switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
      return "AXTextField";
    case ATSPI_ROLE_TEXT:
      return hasState(element, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
      return "AXTextArea";
    case ATSPI_ROLE_COMBO_BOX:
      return "AXComboBox";
    default:
      break;
  }
  Error nameError;
  return takeString(atspi_accessible_get_role_name(element.raw(), nameError.out()), nameError);
}

std::optional<std::string> wholeText(const AtspiText* text) {
  Error error;
  return takeString(atspi_text_get_text(const_cast<AtspiText*>(text), 0, -1, error.out()), error);
}

// A field's text with the unit its toolkit counts offsets in. AT-SPI counts
// code points, but some toolkits (Qt's bridge) count UTF-16 units; the
// character count tells them apart, and for text without characters beyond
// the Basic Multilingual Plane both agree anyway.
struct FieldText {
  std::string value;
  bool countsUtf16 = false;

  long toUtf16(long offset) const { return countsUtf16 ? offset : utf16Offset(value, offset); }
  std::optional<long> fromUtf16(long offset) const {
    const auto codePoints = codePointOffset(value, offset);  // refuses half a character
    if (!codePoints) return std::nullopt;
    return countsUtf16 ? offset : *codePoints;
  }
  // The toolkit span of a UTF-16 range.
  std::optional<std::pair<long, long>> span(TextRange range) const {
    if (range.location < 0 || range.length < 0) return std::nullopt;
    const auto start = fromUtf16(range.location);
    const auto end = fromUtf16(range.location + range.length);
    if (!start || !end) return std::nullopt;
    return std::pair{*start, *end};
  }
};

std::optional<FieldText> fieldText(AtspiText* text) {
  auto value = wholeText(text);
  if (!value) return std::nullopt;
  Error error;
  const int count = atspi_text_get_character_count(text, error.out());
  const auto units = static_cast<long>(utf16Length(*value));
  return FieldText{std::move(*value), !error.failed() && count == units};
}

// Where an object attribute stands in for an attribute of another desktop.
const char* objectAttributeFor(std::string_view attribute) {
  if (attribute == "ChromeAXNodeId") return "tag";
  if (attribute == "AXDOMIdentifier") return "id";
  if (attribute == "AXDOMClassList") return "class";
  return nullptr;
}

}  // namespace

bool connect() {
  static const bool connected = [] {
    const int status = atspi_init();
    if (status > 1) return false;
    atspi_set_timeout(callTimeoutMs, callTimeoutMs * 2);
    return true;
  }();
  return connected;
}

AxElement AxElement::adopt(AtspiAccessible* accessible) {
  AxElement element;
  if (accessible) element.handle_.reset(accessible, [](AtspiAccessible* a) { g_object_unref(a); });
  return element;
}

AxElement AxElement::retain(AtspiAccessible* accessible) {
  if (accessible) g_object_ref(accessible);
  return adopt(accessible);
}

std::string AxElement::busName() const {
  if (!handle_) return {};
  const auto* object = reinterpret_cast<const AtspiObject*>(handle_.get());
  return object->app && object->app->bus_name ? object->app->bus_name : "";
}

std::string AxElement::objectPath() const {
  if (!handle_) return {};
  const auto* object = reinterpret_cast<const AtspiObject*>(handle_.get());
  return object->path ? object->path : "";
}

bool operator==(const AxElement& a, const AxElement& b) {
  if (!a || !b) return !a && !b;
  return a.raw() == b.raw() || (a.busName() == b.busName() && a.objectPath() == b.objectPath());
}

std::optional<std::string> axStringAttribute(const AxElement& element, std::string_view attribute) {
  if (!element) return std::nullopt;
  if (attribute == "AXRole") return roleName(element);
  if (attribute == "AXValue") return axStringValue(element);
  if (attribute == "AXSelectedText") {
    const auto range = axSelectedTextRange(element);
    return range ? axStringForRange(element, *range) : std::nullopt;
  }
  Error error;
  if (attribute == "AXTitle") return takeString(atspi_accessible_get_name(element.raw(), error.out()), error);
  if (attribute == "AXDescription")
    return takeString(atspi_accessible_get_description(element.raw(), error.out()), error);
  if (attribute == "AXRoleDescription")
    return takeString(atspi_accessible_get_localized_role_name(element.raw(), error.out()), error);
  if (const char* mapped = objectAttributeFor(attribute)) return objectAttribute(element, mapped);
  return objectAttribute(element, std::string(attribute).c_str());
}

std::optional<std::string> axStringValue(const AxElement& element) {
  const auto text = textOf(element);
  if (!text) return std::nullopt;
  return wholeText(text.get());
}

std::optional<TextRange> axSelectedTextRange(const AxElement& element) {
  const auto text = textOf(element);
  if (!text) return std::nullopt;
  const auto field = fieldText(text.get());
  if (!field) return std::nullopt;
  long start = 0;
  long end = 0;
  Error countError;
  const int selections = atspi_text_get_n_selections(text.get(), countError.out());
  if (!countError.failed() && selections > 0) {
    Error error;
    std::unique_ptr<AtspiRange, GFree> range(atspi_text_get_selection(text.get(), 0, error.out()));
    if (error.failed() || !range) return std::nullopt;
    start = std::min(range->start_offset, range->end_offset);
    end = std::max(range->start_offset, range->end_offset);
  } else {
    Error error;
    start = end = atspi_text_get_caret_offset(text.get(), error.out());
    if (error.failed() || start < 0) return std::nullopt;
  }
  const long location = field->toUtf16(start);
  return TextRange{location, field->toUtf16(end) - location};
}

std::optional<std::string> axStringForRange(const AxElement& element, TextRange range) {
  const auto text = textOf(element);
  if (!text) return std::nullopt;
  const auto field = fieldText(text.get());
  if (!field) return std::nullopt;
  const auto span = field->span(range);
  if (!span) return std::nullopt;
  Error error;
  return takeString(atspi_text_get_text(text.get(), static_cast<gint>(span->first),
                                        static_cast<gint>(span->second), error.out()),
                    error);
}

bool axHasAttribute(const AxElement& element, std::string_view attribute) {
  if (!element) return false;
  if (attribute == "AXInvalid") {
    // A form control of web content: an input-like tag, or an entry the page
    // marked invalid.
    if (hasState(element, ATSPI_STATE_INVALID_ENTRY)) return true;
    const auto tag = objectAttribute(element, "tag");
    return tag && (*tag == "input" || *tag == "textarea" || *tag == "select");
  }
  return axStringAttribute(element, attribute).has_value();
}

std::optional<std::vector<std::string>> axClassList(const AxElement& element) {
  const auto classes = objectAttribute(element, "class");
  if (!classes) return std::nullopt;
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < classes->size()) {
    const auto end = classes->find(' ', at);
    const auto token = classes->substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!token.empty()) tokens.push_back(token);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return tokens;
}

AxElement axParent(const AxElement& element) {
  if (!element) return {};
  Error error;
  auto* parent = atspi_accessible_get_parent(element.raw(), error.out());
  if (error.failed()) {
    if (parent) g_object_unref(parent);
    return {};
  }
  return AxElement::adopt(parent);
}

AxElement axChildAt(const AxElement& element, int index) {
  if (!element || index < 0) return {};
  Error error;
  auto* child = atspi_accessible_get_child_at_index(element.raw(), index, error.out());
  if (error.failed()) {
    if (child) g_object_unref(child);
    return {};
  }
  return AxElement::adopt(child);
}

std::optional<int> axChildCount(const AxElement& element) {
  if (!element) return std::nullopt;
  Error error;
  const int count = atspi_accessible_get_child_count(element.raw(), error.out());
  if (error.failed() || count < 0) return std::nullopt;
  return count;
}

int axProcessId(const AxElement& element) {
  if (!element) return 0;
  Error error;
  const guint pid = atspi_accessible_get_process_id(element.raw(), error.out());
  return error.failed() ? 0 : static_cast<int>(pid);
}

bool axIsSettable(const AxElement& element, std::string_view attribute) {
  if (attribute == "AXSelectedTextRange") return textOf(element) != nullptr;
  if (attribute != "AXValue" && attribute != "AXSelectedText") return false;
  return editableOf(element) && textOf(element) && writable(element);
}

std::vector<std::string> axAttributeNames(const AxElement& element) {
  if (!element) return {};
  std::vector<std::string> names{"AXChildren", "AXDescription", "AXParent", "AXRole", "AXRoleDescription", "AXTitle"};
  if (textOf(element))
    names.insert(names.end(), {"AXNumberOfCharacters", "AXSelectedText", "AXSelectedTextRange", "AXValue"});
  Error error;
  if (GHashTable* table = atspi_accessible_get_attributes(element.raw(), error.out())) {
    GHashTableIter iter;
    gpointer key = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, nullptr)) names.emplace_back(static_cast<const char*>(key));
    g_hash_table_unref(table);
  }
  return names;
}

std::vector<std::string> axParameterizedAttributeNames(const AxElement& element) {
  if (!textOf(element)) return {};
  std::vector<std::string> names{"AXStringForRange"};
  if (editableOf(element)) names.emplace_back("AXReplaceRangeWithText");
  return names;
}

bool axReplaceRange(const AxElement& element, TextRange range, std::string_view replacement) {
  // Some toolkits take edits even into read-only fields.
  if (!writable(element)) return false;
  const auto editable = editableOf(element);
  const auto text = textOf(element);
  if (!editable || !text) return false;
  const auto field = fieldText(text.get());
  if (!field) return false;
  const auto span = field->span(range);
  if (!span) return false;
  if (span->second > span->first) {
    Error error;
    const gboolean deleted = atspi_editable_text_delete_text(editable.get(), static_cast<gint>(span->first),
                                                             static_cast<gint>(span->second), error.out());
    if (!deleted || error.failed()) return false;
  }
  if (replacement.empty()) return true;
  const std::string owned(replacement);
  const auto length = field->countsUtf16 ? static_cast<long>(utf16Length(owned))
                                         : g_utf8_strlen(owned.c_str(), static_cast<gssize>(owned.size()));
  Error error;
  const gboolean inserted = atspi_editable_text_insert_text(editable.get(), static_cast<gint>(span->first),
                                                            owned.c_str(), static_cast<gint>(length), error.out());
  return inserted && !error.failed();
}

bool axIsFocused(const AxElement& element) { return hasState(element, ATSPI_STATE_FOCUSED); }

bool axSetSelectedTextRange(const AxElement& element, TextRange range) {
  const auto text = textOf(element);
  if (!text) return false;
  const auto field = fieldText(text.get());
  if (!field) return false;
  const auto span = field->span(range);
  if (!span) return false;
  Error error;
  gboolean done = FALSE;
  if (span->first == span->second) {
    // An empty selection is the caret; drop any selection first.
    Error countError;
    const int selections = atspi_text_get_n_selections(text.get(), countError.out());
    for (int i = selections - 1; i >= 0 && !countError.failed(); --i) {
      Error removeError;
      atspi_text_remove_selection(text.get(), i, removeError.out());
    }
    done = atspi_text_set_caret_offset(text.get(), static_cast<gint>(span->first), error.out());
  } else {
    Error countError;
    const int selections = atspi_text_get_n_selections(text.get(), countError.out());
    const auto start = static_cast<gint>(span->first);
    const auto end = static_cast<gint>(span->second);
    done = (!countError.failed() && selections > 0)
               ? atspi_text_set_selection(text.get(), 0, start, end, error.out())
               : atspi_text_add_selection(text.get(), start, end, error.out());
  }
  return done && !error.failed();
}

bool axSetSelectedText(const AxElement& element, std::string_view replacement) {
  const auto range = axSelectedTextRange(element);
  return range && axReplaceRange(element, *range, replacement);
}

bool axSetValue(const AxElement& element, std::string_view value) {
  if (!writable(element)) return false;
  const auto editable = editableOf(element);
  if (!editable) return false;
  const std::string owned(value);
  Error error;
  const gboolean done = atspi_editable_text_set_text_contents(editable.get(), owned.c_str(), error.out());
  return done && !error.failed();
}

std::vector<AxElement> applications() {
  std::vector<AxElement> found;
  if (!connect()) return found;
  const auto desktop = AxElement::adopt(atspi_get_desktop(0));
  const auto count = axChildCount(desktop);
  for (int i = 0; count && i < *count; ++i)
    if (auto app = axChildAt(desktop, i)) found.push_back(std::move(app));
  return found;
}

AxElement applicationOfProcess(int pid) {
  if (pid <= 0) return {};
  for (auto& app : applications())
    if (axProcessId(app) == pid) return app;
  return {};
}

AxElement activeWindow(const AxElement& application) {
  const int count = axChildCount(application).value_or(0);
  for (int i = 0; i < count; ++i)
    if (auto window = axChildAt(application, i); hasState(window, ATSPI_STATE_ACTIVE)) return window;
  return {};
}

AxElement focusedDescendant(const AxElement& application) {
  if (!application) return {};
  std::vector<AxElement> pending{application};
  int visited = 0;
  while (!pending.empty() && visited < searchLimit) {
    AxElement element = std::move(pending.back());
    pending.pop_back();
    ++visited;
    if (element != application && axIsFocused(element)) return element;
    // Only showing subtrees can hold the focus.
    if (element != application && !hasState(element, ATSPI_STATE_SHOWING)) continue;
    const auto count = axChildCount(element);
    for (int i = count.value_or(0) - 1; i >= 0; --i)
      if (auto child = axChildAt(element, i)) pending.push_back(std::move(child));
  }
  return {};
}

}  // namespace tessary::platform::ax
