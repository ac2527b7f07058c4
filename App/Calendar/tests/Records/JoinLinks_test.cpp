#include "App/Calendar/Records/JoinLinks.h"

#include <gtest/gtest.h>

namespace tessary::calendar {
namespace {

TEST(JoinLinks, ConferencingHostsMatchExactlyOrAsSubdomains) {
  const struct {
    const char* host;
    bool conferencing;
  } cases[] = {{"zoom.us", true},       {"acme.zoom.us", true},     {"ZOOM.US", true},  {"notzoom.us", false},
               {"meet.google.com", true}, {"google.com", false},    {"teams.live.com", true},
               {"x.meet.jit.si", true}, {"", false},                {"zoom.us.evil.com", false}};
  for (const auto& c : cases) EXPECT_EQ(isConferencingHost(c.host), c.conferencing) << c.host;
}

TEST(JoinLinks, FirstConferencingLinkElseFirstWebLink) {
  EXPECT_EQ(firstMeetingLink("see https://example.com/a, or join https://acme.zoom.us/j/1."),
            "https://acme.zoom.us/j/1");
  EXPECT_EQ(firstMeetingLink("agenda at www.example.com/doc then http://other.org"), "http://www.example.com/doc");
  EXPECT_EQ(firstMeetingLink("write to ana@example.com"), std::nullopt);
  EXPECT_EQ(firstMeetingLink("file:///etc/passwd and tessary://x"), std::nullopt);
}

TEST(JoinLinks, ResolveOrderAndOnlyWebAddresses) {
  const std::optional<std::string> none;
  // A conferencing event address wins over everything.
  EXPECT_EQ(resolveJoinURL("https://a.zoom.us/j/9", "https://example.com", "https://meet.google.com/x"),
            "https://a.zoom.us/j/9");
  // A web link in the location beats a conferencing link in the notes.
  EXPECT_EQ(resolveJoinURL("https://unrelated.org", "Room https://example.com/room", "https://meet.google.com/x"),
            "https://example.com/room");
  // Only an e-mail in the notes: the event's own address.
  EXPECT_EQ(resolveJoinURL("https://unrelated.org", none, "mail ana@example.com"), "https://unrelated.org");
  // Other schemes are never a join link.
  EXPECT_EQ(resolveJoinURL("file:///tmp/x", none, none), std::nullopt);
  EXPECT_EQ(resolveJoinURL("custom://zoom.us/j/1", none, none), std::nullopt);
  EXPECT_EQ(resolveJoinURL(none, none, none), std::nullopt);
}

TEST(JoinLinks, WebHost) {
  EXPECT_EQ(webHost("https://user@Meet.Google.com:443/abc?x"), "meet.google.com");
  EXPECT_EQ(webHost("HTTP://example.com"), "example.com");
  EXPECT_EQ(webHost("mailto:ana@example.com"), std::nullopt);
  EXPECT_EQ(webHost("https:///nohost"), std::nullopt);
}

}  // namespace
}  // namespace tessary::calendar
