#include "Storage/MarkdownStore/FrontMatter.h"

#include <map>
#include <optional>

#include "Core/Base/TessaryError.h"
#include "Core/Json/RawValue.h"
#include "Core/Text/Text.h"
#include "Storage/MarkdownStore/DecimalText.h"
#include "Storage/MarkdownStore/InternetDate.h"

namespace tessary::vault {
namespace {

constexpr std::string_view kDelimiter = "---\n";
constexpr std::string_view kClosingDelimiter = "\n---\n";

// Decided on bytes rather than on whole characters: a quote, colon or line
// feed that carries a combining mark, or the line feed of a CR LF pair, would
// otherwise go out bare and break the header line or lose text on reading.
bool needsQuotes(std::string_view value) {
  if (value.empty() || value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(":#\"\\\n[]{},") != std::string_view::npos;
}

void appendLine(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(": ").append(value).push_back('\n');
}

std::string languageList(const std::vector<Language>& languages) {
  std::string list = "[";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const std::string& code = languages[i].rawValue();
    // The list is never quoted: a comma would split the code and a line feed
    // would end the header line early, letting the code's text pose as keys.
    if (code.find_first_of(",\n") != std::string::npos) {
      throw TessaryError::invalidInput("the language code \"" + code +
                                       "\" cannot be written into a front-matter list");
    }
    if (i > 0) list += ", ";
    list += code;
  }
  return list + "]";
}

std::vector<Language> parseLanguageList(std::string_view value) {
  if (value.starts_with('[')) value.remove_prefix(1);
  if (value.ends_with(']')) value.remove_suffix(1);
  std::vector<Language> languages;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    std::string code = text::trimmingWhitespace(value.substr(start, comma - start));
    if (!code.empty()) languages.emplace_back(std::move(code));
    start = comma + 1;
  }
  return languages;
}

[[noreturn]] void malformed() {
  throw TessaryError::invalidInput("malformed front-matter");
}

class HeaderFields {
 public:
  explicit HeaderFields(std::string_view header) {
    std::size_t start = 0;
    while (start <= header.size()) {
      const std::size_t end = std::min(header.find('\n', start), header.size());
      const std::string_view line = header.substr(start, end - start);
      start = end + 1;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      fields_[text::trimmingWhitespace(line.substr(0, colon))] =
          text::trimmingWhitespace(line.substr(colon + 1));
    }
  }

  // The trimmed value, not unquoted.
  std::optional<std::string> raw(const std::string& key) const {
    const auto found = fields_.find(key);
    if (found == fields_.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> text(const std::string& key) const {
    const auto value = raw(key);
    if (!value) return std::nullopt;
    return unquotedValue(*value);
  }
  std::string required(const std::string& key) const {
    auto value = text(key);
    if (!value) malformed();
    return std::move(*value);
  }
  template <RawValueEnum E>
  E requiredCase(const std::string& key) const {
    const auto value = fromRawValue<E>(required(key));
    if (!value) malformed();
    return *value;
  }
  Date requiredDate(const std::string& key) const {
    const auto date = parseInternetDate(required(key));
    if (!date) malformed();
    return *date;
  }

 private:
  std::map<std::string, std::string> fields_;
};

}  // namespace

std::string quotedValue(std::string_view value) {
  if (!needsQuotes(value)) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      default:
        quoted.push_back(c);
    }
  }
  return quoted + "\"";
}

std::string unquotedValue(std::string_view value) {
  const std::string trimmed = text::trimmingWhitespace(value);
  if (trimmed.size() < 2 || trimmed.front() != '"' || trimmed.back() != '"') return trimmed;
  const std::string_view inner = std::string_view(trimmed).substr(1, trimmed.size() - 2);
  std::string result;
  result.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 == inner.size()) {
      result.push_back(inner[i]);
      continue;
    }
    const char escaped = inner[++i];
    result.push_back(escaped == 'n' ? '\n' : escaped);
  }
  return result;
}

std::string sourceFileText(const Document& document, std::string_view body) {
  std::string text(kDelimiter);
  appendLine(text, "id", quotedValue(document.id.rawValue()));
  appendLine(text, "kind", rawValue(document.kind));
  appendLine(text, "source", rawValue(document.source));
  appendLine(text, "title", quotedValue(document.title));
  appendLine(text, "lang", languageList(document.lang));
  if (document.duration) appendLine(text, "duration", shortestDecimalText(*document.duration));
  appendLine(text, "createdAt", internetDateText(document.createdAt));
  appendLine(text, "updatedAt", internetDateText(document.updatedAt));
  appendLine(text, "contentHash", quotedValue(document.contentHash));
  if (document.sourceAppBundleID)
    appendLine(text, "sourceAppBundleID", quotedValue(*document.sourceAppBundleID));
  if (document.sourceAppName) appendLine(text, "sourceAppName", quotedValue(*document.sourceAppName));
  if (document.origFilename) appendLine(text, "origFilename", quotedValue(*document.origFilename));
  text.append(kDelimiter);
  text.append(body);
  return text;
}

DocumentSource parseSourceFile(std::string_view text) {
  if (!text.starts_with(kDelimiter)) throw TessaryError::invalidInput("missing front-matter delimiter");
  const std::string_view rest = text.substr(kDelimiter.size());
  const std::size_t closing = rest.find(kClosingDelimiter);
  if (closing == std::string_view::npos) throw TessaryError::invalidInput("unterminated front-matter");
  const HeaderFields fields(rest.substr(0, closing));

  std::optional<double> duration;
  if (const auto value = fields.raw("duration")) duration = parseDecimal(*value);
  Document document{
      .id = DocumentID(fields.required("id")),
      .kind = fields.requiredCase<DocumentKind>("kind"),
      .source = fields.requiredCase<CaptureSource>("source"),
      .title = fields.text("title").value_or(""),
      .lang = parseLanguageList(fields.raw("lang").value_or("")),
      .duration = duration,
      .createdAt = fields.requiredDate("createdAt"),
      .updatedAt = fields.requiredDate("updatedAt"),
      .contentHash = fields.required("contentHash"),
      .origFilename = fields.text("origFilename"),
      .sourceAppBundleID = fields.text("sourceAppBundleID"),
      .sourceAppName = fields.text("sourceAppName"),
  };
  return {std::move(document), std::string(rest.substr(closing + kClosingDelimiter.size()))};
}

}  // namespace tessary::vault
