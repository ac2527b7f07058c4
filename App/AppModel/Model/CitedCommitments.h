// The commitment nodes cited in one recording's segments.
#pragma once

#include <set>
#include <string>

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

// Empty when the recording has no segments or they cannot be read; unread
// nodes or citations count as none.
std::set<std::string> readCitedCommitmentIDs(IndexDatabase& index, const std::string& documentID);

}  // namespace tessary::app
