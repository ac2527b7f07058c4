#include "Platform/Contacts/VCard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Core/Text/Text.h"

namespace tessary::platform {
namespace {

// Lines with folding undone: a line break followed by a blank or a tab
// continues the line before it.
std::vector<std::string> unfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      current.push_back(c);
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
      ++i;  // the fold and its one blank disappear
      continue;
    }
    lines.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// Splits at unescaped `separator`, then undoes the escapes of each part.
std::vector<std::string> components(std::string_view value, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      parts.back().push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<VCardContact> parseVCards(std::string_view text) {
  std::vector<VCardContact> cards;
  std::optional<VCardContact> card;
  for (const auto& line : unfoldedLines(text)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // "group.NAME;PARAM=x:value"
    std::string name = line.substr(0, std::min(line.find(';'), colon));
    if (const auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
    name = text::uppercased(name);
    const std::string_view value = std::string_view(line).substr(colon + 1);
    if (name == "BEGIN" && text::uppercased(value) == "VCARD") {
      card.emplace();
    } else if (name == "END" && text::uppercased(value) == "VCARD") {
      if (card) cards.push_back(std::move(*card));
      card.reset();
    } else if (card) {
      if (name == "N") {
        const auto parts = components(value, ';');
        card->familyName = parts.size() > 0 ? parts[0] : "";
        card->givenName = parts.size() > 1 ? parts[1] : "";
      } else if (name == "ORG") {
        card->organization = components(value, ';').front();
      } else if (name == "TITLE") {
        card->jobTitle = unescaped(value);
      } else if (name == "TEL") {
        card->phoneNumbers.push_back(unescaped(value));
      }
    }
  }
  return cards;
}

std::filesystem::path contactsFolder() {
  if (const char* dir = std::getenv("TESSARY_CONTACTS_DIR"); dir && *dir) return dir;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".contacts";
}

std::optional<std::vector<VCardContact>> readContactsFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), R_OK | X_OK) != 0) return std::nullopt;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && text::lowercased(it->path().extension().string()) == ".vcf") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<VCardContact> contacts;
  for (const auto& file : files) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) continue;
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    for (auto& c : parseVCards(bytes)) contacts.push_back(std::move(c));
  }
  return contacts;
}

}  // namespace tessary::platform
