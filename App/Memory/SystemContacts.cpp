#include "App/Memory/SystemContacts.h"

#include <set>

#include "Core/Text/Text.h"

namespace tessary::memory {

std::map<std::string, SystemContacts::Info> SystemContacts::infoByName() {
  const auto contacts = platform::readContactsFolder(platform::contactsFolder());
  return contacts ? table(*contacts) : std::map<std::string, Info>{};
}

std::map<std::string, SystemContacts::Info> SystemContacts::table(const std::vector<platform::VCardContact>& contacts) {
  std::map<std::string, Info> byName;
  std::set<std::string> ambiguousGiven;
  // Two contacts with one full name would show one's phone for the other.
  std::set<std::string> ambiguousFull;
  std::set<std::string> fullKeys;
  for (const auto& contact : contacts) {
    const Info info{contact.phoneNumbers.empty() ? std::string() : contact.phoneNumbers.front(), contact.organization,
                    contact.jobTitle};
    const std::string fullKey = text::lowercased(text::trimmingWhitespace(contact.givenName + " " + contact.familyName));
    if (!fullKey.empty() && !ambiguousFull.contains(fullKey)) {
      if (fullKeys.contains(fullKey)) {
        ambiguousFull.insert(fullKey);
        byName.erase(fullKey);
      } else {
        fullKeys.insert(fullKey);
        byName[fullKey] = info;
      }
    }
    const std::string givenKey = text::lowercased(contact.givenName);
    if (givenKey.empty() || givenKey == fullKey || ambiguousGiven.contains(givenKey)) continue;
    if (byName.contains(givenKey)) {
      ambiguousGiven.insert(givenKey);
      byName.erase(givenKey);
    } else {
      byName[givenKey] = info;
    }
  }
  return byName;
}

}  // namespace tessary::memory
