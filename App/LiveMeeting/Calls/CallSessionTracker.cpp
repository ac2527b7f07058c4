#include "App/LiveMeeting/Calls/CallSessionTracker.h"

namespace tessary::live {

std::vector<std::string> CallSessionTracker::observe(const std::set<std::string>& keys, Date now, bool busy) {
  for (auto it = sessions.begin(); it != sessions.end();) {
    if (!keys.count(it->first) && now.secondsSince(it->second.lastSeen) >= releaseAfter) {
      it = sessions.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& key : keys) {
    auto found = sessions.find(key);
    if (found == sessions.end()) {
      sessions.emplace(key, Session{busy ? std::nullopt : std::optional<Date>(now), now, false});
      continue;
    }
    Session& session = found->second;
    session.lastSeen = now;
    if (busy) {
      if (session.windowStart) session.latched = true;
    } else if (!session.windowStart) {
      session.windowStart = now;
    }
  }
  if (busy) return {};
  std::vector<std::string> armed;
  for (const auto& key : keys) {  // a std::set iterates in ascending order
    Session& session = sessions.at(key);
    if (session.latched || !session.windowStart) continue;
    if (key == kWildcard || now.secondsSince(*session.windowStart) <= window) {
      armed.push_back(key);
    } else {
      session.latched = true;
    }
  }
  return armed;
}

void CallSessionTracker::latch(const std::set<std::string>& keys) {
  for (const auto& key : keys) {
    if (auto found = sessions.find(key); found != sessions.end()) found->second.latched = true;
  }
}

}  // namespace tessary::live
