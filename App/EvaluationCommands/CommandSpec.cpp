#include "App/EvaluationCommands/CommandSpec.h"

namespace tessary {
namespace {

using P = CommandSpec::Positional;

CommandSpec::Table buildTable() {
  return {
      {"--ask", {P::required, {}, {}, {}}},
      {"--ask-context", {P::required, {"--thread"}, {"--all-sources"}, {}}},
      {"--autotitle", {P::required, {}, {}, {}}},
      {"--ax-enable-test", {P::optional, {"--ax-probe-app"}, {}, {"--ax-probe-app"}}},
      {"--ax-probe", {P::optional, {"--ax-probe-app"}, {"--ax-probe-tree", "--ax-probe-write"}, {}}},
      {"--ax-warm-test", {P::forbidden, {"--ax-probe-app"}, {}, {"--ax-probe-app"}}},
      {"--ax-write-test", {P::forbidden, {"--ax-probe-app"}, {}, {}}},
      {"--chat", {P::required, {"--thread"}, {"--all-sources"}, {}}},
      {"--chat-session", {P::required, {"--out"}, {}, {}}},
      {"--check-autoarm", {P::forbidden, {}, {}, {}}},
      {"--check-fonts", {P::forbidden, {}, {}, {}}},
      {"--chunk-stats", {P::forbidden, {}, {}, {}}},
      {"--clean", {P::required, {"--mode"}, {}, {}}},
      {"--clean-sequence", {P::required, {"--mode"}, {}, {}}},
      {"--cosine-probe", {P::required, {}, {}, {}}},
      {"--crash-test", {P::optional, {}, {}, {}}},
      {"--create", {P::required, {"--type"}, {}, {}}},
      {"--create-custom", {P::required, {"--prompt"}, {}, {"--prompt"}}},
      {"--decode-bench", {P::required, {}, {}, {}}},
      {"--delete-doc", {P::required, {}, {}, {}}},
      {"--diar-compare", {P::required, {}, {}, {}}},
      {"--diar-others-test", {P::required, {}, {}, {}}},
      {"--diar-prewarm", {P::forbidden, {}, {}, {}}},
      {"--diar-turns", {P::required, {"--count", "--from-sec"}, {}, {}}},
      {"--diarize", {P::required, {"--count"}, {}, {}}},
      {"--diarize-others", {P::required, {}, {}, {}}},
      {"--dictate-file", {P::required, {"--mode"}, {}, {}}},
      {"--embedding-eval", {P::required, {"--dims", "--providers", "--questions"}, {}, {"--questions"}}},
      {"--enroll", {P::required, {"--name", "--speaker-to"}, {}, {"--name", "--speaker-to"}}},
      {"--evidence-probe", {P::required, {}, {}, {}}},
      {"--export", {P::required, {"--format", "--out"}, {}, {}}},
      {"--export-meeting", {P::required, {"--include", "--to"}, {}, {"--to"}}},
      {"--extract", {P::required, {}, {}, {}}},
      {"--extract-probe", {P::required, {}, {}, {}}},
      {"--facts", {P::forbidden, {}, {}, {}}},
      {"--gemma", {P::optional, {}, {}, {}}},
      {"--identify-known", {P::required, {}, {}, {}}},
      {"--list-templates", {P::forbidden, {}, {}, {}}},
      {"--meeting-file", {P::required, {}, {}, {}}},
      {"--mic-check", {P::optional, {}, {}, {}}},
      {"--mic-stream", {P::optional, {}, {}, {}}},
      {"--model-update-status", {P::forbidden, {}, {}, {}}},
      {"--permcheck", {P::forbidden, {}, {}, {}}},
      {"--reassign",
       {P::required, {"--from-sec", "--speaker-to", "--to-sec"}, {}, {"--from-sec", "--speaker-to", "--to-sec"}}},
      {"--recover-meeting", {P::required, {}, {}, {}}},
      {"--reembed-turns", {P::forbidden, {}, {}, {}}},
      {"--rehear-compare", {P::required, {"--keep", "--tail"}, {}, {}}},
      {"--reindex-chunks", {P::forbidden, {}, {}, {}}},
      {"--reindex-docreps", {P::forbidden, {}, {}, {}}},
      {"--reindex-memory", {P::forbidden, {}, {"--force"}, {}}},
      {"--rename-speaker", {P::required, {}, {}, {}}},
      {"--resource-probe", {P::forbidden, {}, {}, {}}},
      {"--retranscribe", {P::required, {"--count"}, {}, {}}},
      {"--retrieval-probe", {P::required, {}, {}, {}}},
      {"--rewrite-probe",
       {P::optional,
        {"--ax-probe-app", "--rewrite-probe-switch"},
        {"--rewrite-probe-disturb", "--rewrite-probe-restore"},
        {}}},
      {"--rolling-file", {P::required, {"--lang", "--mode", "--speed"}, {"--app-start"}, {}}},
      {"--search", {P::required, {}, {}, {}}},
      {"--selfcheck", {P::forbidden, {}, {}, {}}},
      {"--soak", {P::required, {"--meeting"}, {}, {}}},
      {"--speakers", {P::required, {}, {}, {}}},
      {"--stream", {P::required, {"--chunk-ms", "--engine"}, {}, {}}},
      {"--summarize", {P::required, {"--category"}, {}, {}}},
      {"--summarize-template", {P::required, {"--template", "--template-id"}, {"--show-prompt"}, {}}},
      {"--summary-prep-test", {P::required, {}, {}, {}}},
      {"--switch-bench", {P::required, {"--mode", "--rounds", "--summary", "--switches"}, {}, {}}},
      {"--time-models", {P::forbidden, {}, {}, {}}},
      {"--transcribe", {P::required, {"--engine", "--lang"}, {}, {}}},
      {"--translate", {P::required, {"--to"}, {}, {}}},
      {"--verify-meeting", {P::required, {}, {}, {}}},
      {"--verify-replay", {P::required, {}, {}, {}}},
      {"--voiceprints", {P::forbidden, {}, {}, {}}},
  };
}

// The option sets are the unions of the verbs' own sets, so they cannot drift
// from the table.
CommandSpec::Words unionOf(CommandSpec::Words CommandSpec::Verb::*field) {
  CommandSpec::Words all;
  for (const auto& [word, verb] : CommandSpec::verbs()) all.insert((verb.*field).begin(), (verb.*field).end());
  return all;
}

}  // namespace

const CommandSpec::Table& CommandSpec::verbs() {
  static const Table table = buildTable();
  return table;
}

const CommandSpec::Words& CommandSpec::valueOptions() {
  static const Words words = unionOf(&Verb::values);
  return words;
}

const CommandSpec::Words& CommandSpec::switches() {
  static const Words words = unionOf(&Verb::flags);
  return words;
}

const CommandSpec::Words& CommandSpec::globalOptions() {
  static const Words words{"--scratch-vault"};
  return words;
}

const CommandSpec::Verb* CommandSpec::verb(std::string_view word) {
  const auto found = verbs().find(word);
  return found == verbs().end() ? nullptr : &found->second;
}

bool CommandSpec::isValueOption(std::string_view word) { return valueOptions().contains(word); }
bool CommandSpec::isSwitch(std::string_view word) { return switches().contains(word); }
bool CommandSpec::isGlobalOption(std::string_view word) { return globalOptions().contains(word); }

}  // namespace tessary
