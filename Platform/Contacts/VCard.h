// A small vCard (3.0/4.0) reader for the fields the people screen shows:
// names, organisation, job title and phone numbers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::platform {

struct VCardContact {
  std::string givenName;
  std::string familyName;
  std::string organization;
  std::string jobTitle;
  std::vector<std::string> phoneNumbers;  // in file order

  bool operator==(const VCardContact&) const = default;
};

// Every BEGIN:VCARD … END:VCARD card of the text, in order. Folded lines are
// unfolded and the escapes \n \, \; \\ undone; unknown properties are ignored.
std::vector<VCardContact> parseVCards(std::string_view text);

// The address book folder: $TESSARY_CONTACTS_DIR, else ~/.contacts.
std::filesystem::path contactsFolder();

// The cards of every ".vcf" file under the folder (files in path order);
// none when the folder cannot be read, which is what "not authorised" means
// here. An unreadable file is skipped.
std::optional<std::vector<VCardContact>> readContactsFolder(const std::filesystem::path& folder);

}  // namespace tessary::platform
