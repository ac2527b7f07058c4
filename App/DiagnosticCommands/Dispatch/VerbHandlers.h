// The handlers the dispatcher can start, each with the shape of what it is
// handed: nothing, the whole argument list, the verb's own value, or a fixed
// set of option values. A handler reports its own failures and returns; the
// composition of the headless run binds the verbs that are built.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Language.h"
#include "Core/Domain/Output.h"

namespace tessary::headless {

using Arguments = std::vector<std::string>;
using Value = std::optional<std::string>;
using Count = std::optional<std::int64_t>;

using NoArguments = std::function<void()>;
using WholeList = std::function<void(const Arguments&)>;
using OwnValue = std::function<void(const Value&)>;

struct VerbHandlers {
  NoArguments selfcheck;
  WholeList transcribe, verifyMeeting;
  OwnValue recoverMeeting;
  WholeList summarizeTemplate;
  NoArguments listTemplates;  // called on the main thread
  // "--summarize", "--translate" and "--create": the document word, the kind
  // and, for a translation only, the output language.
  std::function<void(const Value&, const OutputKind&, const std::optional<Language>&)> contentAction;
  std::function<void(const Value& document, const Value& prompt)> createCustom;
  OwnValue extractProbe;
  WholeList exportMeeting, exportTranscript, speakers, clean;
  OwnValue extract, ask, search;
  NoArguments facts;
  WholeList chat;
  OwnValue askContext;
  WholeList dictateFile;
  NoArguments modelUpdateStatus;  // called on the main thread
  WholeList soak, cleanSequence, rehearCompare, switchBench, rollingFile, meetingFile;
  WholeList micCheck, micStream, stream;
  WholeList axEnableTest, axWarmTest, axWriteTest, rewriteProbe, axProbe;
  std::function<void(const std::string& prompt)> gemma;
  OwnValue verifyReplay, diarizeOthers;
  std::function<void(const Value&, const Count& count)> diarize;
  OwnValue autotitle;
  std::function<void(const Value&, const Count& count)> retranscribe;
  std::function<void(const Value&, const Value& fromSec, const Value& toSec, const Value& speakerTo)> reassign;
  std::function<void(const Value&, const Value& speakerTo, const Value& name)> enroll;
  OwnValue identifyKnown;
  NoArguments voiceprints;
  std::function<void(const Value&, const Count& count, const Count& fromSec)> diarTurns;
  OwnValue renameSpeaker;
  NoArguments permcheck, checkAutoarm, timeModels;
  OwnValue deleteDoc;
  WholeList reindexMemory;  // reads "--force" from the list
  NoArguments checkFonts;
  OwnValue decodeBench, diarCompare, diarOthersTest, summaryPrepTest;
  NoArguments reembedTurns;
  OwnValue cosineProbe, retrievalProbe;
  WholeList chatSession, embeddingEval;
  NoArguments resourceProbe, reindexDocreps;
  OwnValue evidenceProbe;
  NoArguments reindexChunks, chunkStats;
};

}  // namespace tessary::headless
