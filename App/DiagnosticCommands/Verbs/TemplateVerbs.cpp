#include "App/DiagnosticCommands/Verbs/TemplateVerbs.h"

#include <algorithm>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/DocumentOperations/GeneratedOutputs.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "App/TemplatesAndVocabulary/SummaryTemplates.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

std::string kindWord(const Vault::SummaryTemplate& t) { return t.builtin ? "built-in" : "custom"; }

// The chosen template; none after the refusal line.
std::optional<Vault::SummaryTemplate> chooseTemplate(const Arguments& arguments,
                                                     const std::vector<Vault::SummaryTemplate>& list) {
  if (const auto wanted = optionValue("--template-id", arguments)) {
    const auto id = templates::canonicalTemplateID(*wanted);
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& t) { return id && t.id == *id; });
    if (found == list.end()) {
      writeErr("✗ no template has the id " + *wanted + " — see --list-templates\n");
      return std::nullopt;
    }
    return *found;
  }
  if (const auto name = optionValue("--template", arguments)) {
    const std::string folded = templates::foldedTemplateName(*name);
    std::vector<Vault::SummaryTemplate> matches;
    for (const auto& t : list)
      if (templates::foldedTemplateName(t.name) == folded) matches.push_back(t);
    if (matches.size() == 1) return matches[0];
    if (matches.empty()) {
      writeErr("✗ no template is called “" + *name + "” — see --list-templates\n");
      return std::nullopt;
    }
    std::string lines = "✗ more than one template is called “" + *name + "”; pass --template-id:\n";
    for (const auto& t : matches) lines += "  " + t.id + "  " + kindWord(t) + "\n";
    writeErr(lines);
    return std::nullopt;
  }
  writeErr("usage: --summarize-template <docID|transcript.txt> (--template <name> | --template-id <uuid>)\n");
  return std::nullopt;
}

}  // namespace

std::vector<Vault::SummaryTemplate> loadSummaryTemplates(const std::filesystem::path& file) {
  const auto& builtIns = templates::builtInSummaryTemplates();
  std::vector<Vault::SummaryTemplate> list = builtIns;
  try {
    if (const auto records = templates::readTemplateRecords("templates", file)) {
      const auto merged = templates::mergeSummaryTemplates(*records, builtIns);
      list.insert(list.end(), merged.templates.begin(), merged.templates.end());
    }
  } catch (const std::exception& error) {
    writeErr(std::string("! your templates file couldn’t be read (") + error.what() + "); built-ins only\n");
    return builtIns;
  }
  return list;
}

void runListTemplates(const std::filesystem::path& templatesFile) {
  std::string lines;
  for (const auto& t : loadSummaryTemplates(templatesFile))
    lines += t.id + "\t" + kindWord(t) + "\t" + t.group + "\t" + t.name + "\n";
  if (!lines.empty()) writeOut(lines);
}

void runSummarizeTemplate(const Arguments& arguments, const std::filesystem::path& templatesFile,
                          const HeadlessServices& services) {
  const auto document = optionValue("--summarize-template", arguments);
  if (!document) {
    writeErr("usage: --summarize-template <docID|transcript.txt> (--template <name> | --template-id <uuid>) "
             "[--show-prompt]\n");
    return;
  }
  const auto chosen = chooseTemplate(arguments, loadSummaryTemplates(templatesFile));
  if (!chosen) return;
  const auto id = resolveDocumentArgument(*document, services);
  if (!id) {
    writeErr("usage: provide a doc id (from --transcribe) or a transcript .txt/.md file\n");
    return;
  }
  writeErr("▸ template “" + chosen->name + "” (" + kindWord(*chosen) + ", " + chosen->id + ") on doc " +
           id->rawValue() + " — first model load ~30–60s…\n");
  if (std::find(arguments.begin(), arguments.end(), "--show-prompt") != arguments.end())
    writeOut("--- instruction ---\n" + chosen->prompt + "\n--- end instruction ---\n");
  try {
    const docops::SummaryTemplate summaryTemplate{chosen->id, chosen->name, chosen->group, chosen->prompt,
                                                  chosen->builtin};
    const TemplateRecipe recipe{1, chosen->id, chosen->name, chosen->prompt, chosen->group};
    std::optional<ContentActionPipeline> pipeline;
    services.onMain([&] { pipeline.emplace(docops::makeTemplateSummaryPipeline(*services.content, summaryTemplate)); });
    const auto produced = pipeline->produce(*id, OutputKind::summary(chosen->name), std::nullopt, std::nullopt,
                                            chosen->name, recipe);
    writeOut("\n--- summary:" + chosen->name + "  (engine: " + std::string(rawValue(produced.output.engine)) +
             ") ---\n");
    writeOut(produced.text + "\n--- end ---\n");
    if (produced.output.path) writeOut("saved: " + *produced.output.path + "\n");
  } catch (...) {
    writeErr("✗ template summary failed: " + plainDescription(std::current_exception()) + "\n");
  }
}

}  // namespace tessary::headless
