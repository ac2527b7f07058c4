// What the user's address book says about a person: phone, company and job
// title, keyed by lower-cased full name and, when unambiguous, given name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/Contacts/VCard.h"

namespace tessary::memory {

struct SystemContacts {
  struct Info {
    std::string phone;
    std::string company;
    std::string title;

    bool operator==(const Info&) const = default;
  };

  // The address book folder's table; empty when it cannot be read.
  static std::map<std::string, Info> infoByName();
  // The table of the given contacts, in order.
  static std::map<std::string, Info> table(const std::vector<platform::VCardContact>& contacts);
};

}  // namespace tessary::memory
