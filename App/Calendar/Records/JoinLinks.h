// Where a meeting is joined: the first conferencing link of a text, else its
// first web link. Only http and https links are ever taken, so an invitation
// cannot hand the app a file or custom-handler address to open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::calendar {

// Zoom, Google Meet, Microsoft Teams (work, then personal), Webex, Whereby,
// Jitsi Meet, Amazon Chime, GoToMeeting, BlueJeans.
inline constexpr std::string_view kConferencingHosts[] = {
    "zoom.us",   "meet.google.com", "teams.microsoft.com", "teams.live.com",  "webex.com",
    "whereby.com", "meet.jit.si",   "chime.aws",           "gotomeeting.com", "bluejeans.com"};

// The host equals an entry or is a subdomain of one (case-insensitive).
bool isConferencingHost(std::string_view host);
// The lower-cased host of an http(s) address; none for any other address.
std::optional<std::string> webHost(std::string_view url);
std::optional<std::string> firstMeetingLink(std::string_view text);
// The event's own address when it is a conferencing link, then the first
// meeting link of the location, then of the notes, then the event's own web
// address.
std::optional<std::string> resolveJoinURL(const std::optional<std::string>& url,
                                          const std::optional<std::string>& location,
                                          const std::optional<std::string>& notes);

}  // namespace tessary::calendar
