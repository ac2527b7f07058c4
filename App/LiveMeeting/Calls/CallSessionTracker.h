// One call session per application capturing the microphone ("*" for a live
// microphone nobody can be named for). A session is open for decision during
// its first 25 seconds, is latched once decided (a call was reported, the
// window ran out, or the app became busy meanwhile), and is released 10
// seconds after its key was last seen capturing.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary::live {

struct CallSessionTracker {
  struct Session {
    std::optional<Date> windowStart;
    Date lastSeen;
    bool latched = false;
    bool operator==(const Session&) const = default;
  };

  static constexpr const char* kWildcard = "*";

  double window = 25.0;
  double releaseAfter = 10.0;
  std::map<std::string, Session> sessions;

  // The keys open for decision this cycle, in ascending order.
  std::vector<std::string> observe(const std::set<std::string>& keys, Date now, bool busy);
  void latch(const std::set<std::string>& keys);
};

}  // namespace tessary::live
