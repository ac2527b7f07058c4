#include "App/AppModel/Model/Vault.h"

#include <array>

#include "Core/Domain/UUIDText.h"

namespace tessary::Vault {

std::string newRowID() { return newUUIDText(); }

std::string_view rawValue(Origin origin) { return origin == Origin::real ? "real" : "demo"; }

namespace {
constexpr std::array<std::string_view, 3> kSummaryOrigins = {"computed", "generated", "authored"};
}

std::string_view rawValue(SummaryOrigin origin) { return kSummaryOrigins[static_cast<std::size_t>(origin)]; }

std::optional<SummaryOrigin> summaryOriginFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kSummaryOrigins.size(); ++i)
    if (kSummaryOrigins[i] == raw) return static_cast<SummaryOrigin>(i);
  return std::nullopt;
}

std::string Touch::id() const { return docID ? *docID : when + "|" + title; }

const std::vector<std::string>& PersonBio::fieldNames() {
  static const std::vector<std::string> names = {"company", "title", "phone", "relationship", "alsoKnownAs"};
  return names;
}

namespace {
template <class Bio>
auto* bioField(Bio& bio, std::string_view field) {
  using S = std::conditional_t<std::is_const_v<Bio>, const std::string, std::string>;
  S* result = nullptr;
  if (field == "company") result = &bio.company;
  else if (field == "title") result = &bio.title;
  else if (field == "phone") result = &bio.phone;
  else if (field == "relationship") result = &bio.relationship;
  else if (field == "alsoKnownAs") result = &bio.alsoKnownAs;
  return result;
}
}  // namespace

std::string PersonBio::value(std::string_view field) const {
  const auto* f = bioField(*this, field);
  return f ? *f : std::string();
}

void PersonBio::set(std::string_view field, std::string text) {
  if (auto* f = bioField(*this, field)) *f = std::move(text);
}

std::string SearchResult::id() const {
  if (const auto* person = std::get_if<PersonHit>(&value)) return "person:" + person->nodeID;
  return "passage:" + std::get<SearchHit>(value).id;
}

}  // namespace tessary::Vault
