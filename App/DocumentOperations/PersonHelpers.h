// Small helpers the people area and the library screens use: commitments
// between the user and someone else, a brief's input lines and fingerprint,
// a person's timeline rows, the screen that lists a kind of document, and a
// view's file text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/AppModel/Model/ListOrders.h"
#include "App/AppModel/Model/Screen.h"
#include "App/AppModel/Model/Vault.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::docops {

// A person node id with the names the person is known by.
using PersonSurfaces = std::pair<std::string, std::vector<std::string>>;

bool nameDenotesPerson(const std::string& name, const std::vector<PersonSurfaces>& people, const std::string& personID);
// An open commitment in which exactly one side is the user (`userAliases` are lower case).
bool isOpenCommitmentWithUser(const Node& node, const std::set<std::string>& userAliases);
std::vector<Node> openCommitmentsWithUser(const std::vector<Node>& nodes, const std::set<std::string>& userAliases);
// id, text, owedBy, owedTo, due (seconds since 1970), done — joined by U+0002; other nodes give their id.
std::string commitmentFingerprintLine(const Node& node);
// "- <text> (<direction>; <status>)", or none for a node that is not a commitment.
std::optional<std::string> briefCommitmentLine(const Node& node, const std::string& personName,
                                               const std::set<std::string>& userAliases,
                                               const std::function<std::string(Date)>& dueLabel);
// A person's timeline rows (the recordings citing them, newest first) of meetings only.
std::vector<app::CitedRecording> meetingRowsOnly(const std::vector<app::CitedRecording>& rows);
// One touch per row of [first, last), cut to the rows: the row's short day
// label, title, note, date, recording, kind and cited line.
std::vector<Vault::Touch> personTimelineTouches(const std::vector<app::CitedRecording>& rows, std::size_t first,
                                                std::size_t last);
// "dictation" -> dictations, "meeting" -> scribe, anything else -> transcripts.
app::Screen libraryScreen(const std::optional<std::string>& kind);
// The file's text trimmed; empty when it cannot be read or is not UTF-8.
std::string readTrimmedText(const std::filesystem::path& path);

}  // namespace tessary::docops
