#include "App/Calendar/Records/JoinLinks.h"

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::calendar {

namespace {

const text::Regex& linkPattern() {
  static const text::Regex pattern(R"((?:https?://|www\.)[^\s<>"'`]+)", text::RegexOptions{.caseInsensitive = true});
  return pattern;
}

// A link ends before trailing punctuation that belongs to the sentence.
std::string withoutTrailingPunctuation(std::string link) {
  while (!link.empty() && std::string_view(".,;:!?)]}>").find(link.back()) != std::string_view::npos)
    link.pop_back();
  return link;
}

}  // namespace

bool isConferencingHost(std::string_view host) {
  if (host.empty()) return false;
  const std::string lower = text::lowercased(host);
  for (const auto entry : kConferencingHosts) {
    if (lower == entry) return true;
    if (lower.size() > entry.size() + 1 && lower.ends_with(entry) && lower[lower.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

std::optional<std::string> webHost(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = text::lowercased(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    rest = rest.substr(0, rest.find(']') + 1);
  } else if (const auto port = rest.find(':'); port != std::string_view::npos) {
    rest = rest.substr(0, port);
  }
  if (rest.empty()) return std::nullopt;
  return text::lowercased(rest);
}

std::optional<std::string> firstMeetingLink(std::string_view text) {
  std::optional<std::string> fallback;
  for (const auto& match : linkPattern().allMatches(text)) {
    std::string link = withoutTrailingPunctuation(match.whole().text);
    if (text::lowercased(link).starts_with("www.")) link = "http://" + link;
    const auto host = webHost(link);
    if (!host) continue;
    if (isConferencingHost(*host)) return link;
    if (!fallback) fallback = link;
  }
  return fallback;
}

std::optional<std::string> resolveJoinURL(const std::optional<std::string>& url,
                                          const std::optional<std::string>& location,
                                          const std::optional<std::string>& notes) {
  const auto host = url ? webHost(*url) : std::nullopt;
  if (host && isConferencingHost(*host)) return url;
  if (location)
    if (auto link = firstMeetingLink(*location)) return link;
  if (notes)
    if (auto link = firstMeetingLink(*notes)) return link;
  if (host) return url;
  return std::nullopt;
}

}  // namespace tessary::calendar
