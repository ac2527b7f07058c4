// The sentence of a caught error, as the log lines and problem texts quote it.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace tessary::docops {

// The user-facing text of the error: the stale-write sentence, a side file's
// sentence, a store's description, else what() .
std::string errorText(const std::exception_ptr& error);

// Joins phrases with a separator ("a and b").
std::string joinedPhrases(const std::vector<std::string>& items, const std::string& separator);

}  // namespace tessary::docops
