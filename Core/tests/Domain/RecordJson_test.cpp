// The JSON forms of the domain records are file formats: exact texts for
// representative records, round trips, and the decoding failures.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Core/Domain/ChatRecords.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Engine.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Scope.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/Template.h"
#include "Core/Json/Coding.h"
#include "Domain/DecodeFailure.h"

namespace tessary {
namespace {

using json::decodeText;
using json::encodeText;
using Kind = json::DecodingError::Kind;

Document fullDocument() {
  return Document{.id = DocumentID("doc_1"),
                  .kind = DocumentKind::importedFile,
                  .source = CaptureSource::importFile,
                  .title = "Call \"Q3\"",
                  .lang = {Language::english(), Language::hindi()},
                  .duration = 61.5,
                  .createdAt = Date::fromReferenceSeconds(789012345.123456),
                  .updatedAt = Date::fromReferenceSeconds(789012400),
                  .contentHash = "abc",
                  .origFilename = "call.m4a",
                  .sourceAppBundleID = "us.zoom.xos",
                  .sourceAppName = "Zoom"};
}

Output minimalOutput() {
  return Output{.id = OutputID("out_1"),
                .documentID = DocumentID("doc_1"),
                .kind = OutputKind::summary("decisions"),
                .engine = Engine::gemmaE4B,
                .createdAt = Date::fromReferenceSeconds(1.25)};
}

TEST(RecordJson, ExactTexts) {
  Document bare = fullDocument();
  bare.kind = DocumentKind::meeting;
  bare.source = CaptureSource::live;
  bare.lang = {};
  bare.duration = std::nullopt;
  bare.origFilename = bare.sourceAppBundleID = bare.sourceAppName = std::nullopt;

  Output full = minimalOutput();
  full.kind = OutputKind::translation(Language::english());
  full.path = "/notes/a.md";
  full.lang = Language("hi");
  full.mode = "Edited";
  full.cleanup = CleanupState::bypassed;
  full.templateRecipe =
      TemplateRecipe{1, "6F9619FF-8B86-D011-B42D-00C04FC964FF", "Brief", "Be brief.", "Mine"};
  full.transcriptRevision = 7;

  const Segment segment{.id = SegmentID("seg_1"),
                        .documentID = DocumentID("doc_1"),
                        .idx = 3,
                        .source = SegmentSource::yourNotes,
                        .speaker = "Speaker 1",
                        .tsStart = 10,
                        .tsEnd = 12.5,
                        .text = "Hi",
                        .words = std::vector<Word>{{"Hi", 10, 10.25}}};

  const struct {
    const char* name;
    std::string encoded;
    const char* expected;
  } cases[] = {
      {"full document", encodeText(fullDocument()),
       R"({"id":"doc_1","kind":"import","source":"import","title":"Call \"Q3\"","lang":["en","hi"],)"
       R"("duration":61.5,"createdAt":789012345.123456,"updatedAt":789012400.0,"contentHash":"abc",)"
       R"("origFilename":"call.m4a","sourceAppBundleID":"us.zoom.xos","sourceAppName":"Zoom"})"},
      {"document with only required members", encodeText(bare),
       R"({"id":"doc_1","kind":"meeting","source":"live","title":"Call \"Q3\"","lang":[],)"
       R"("createdAt":789012345.123456,"updatedAt":789012400.0,"contentHash":"abc"})"},
      {"segment", encodeText(segment),
       R"({"id":"seg_1","documentID":"doc_1","idx":3,"source":"your_notes",)"
       R"("speaker":"Speaker 1","tsStart":10.0,)"
       R"("tsEnd":12.5,"text":"Hi","words":[{"text":"Hi","start":10.0,"end":10.25}]})"},
      {"minimal output", encodeText(minimalOutput()),
       R"({"id":"out_1","documentID":"doc_1","kind":{"summary":{"category":"decisions"}},)"
       R"("engine":"gemma-e4b",)"
       R"("createdAt":1.25})"},
      {"full output", encodeText(full),
       R"({"id":"out_1","documentID":"doc_1","kind":{"translation":{"language":"en"}},"path":"/notes/a.md",)"
       R"("lang":"hi","engine":"gemma-e4b","createdAt":1.25,"mode":"Edited","cleanup":"bypassed",)"
       R"("templateRecipe":{"version":1,"templateID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Brief",)"
       R"("prompt":"Be brief.","group":"Mine"},"transcriptRevision":7})"},
      {"raw template",
       encodeText(Template{"mode_raw", "Raw", TemplateKind::voiceMode(), {}, "", OutputBehavior::insert}),
       R"({"id":"mode_raw","name":"Raw","kind":{"voiceMode":{}},"triggerApps":[],)"
       R"("prompt":"","output":"insert"})"},
      {"template with hotkey",
       encodeText(Template{"t",
                           "T",
                           TemplateKind::createAction("email"),
                           {"com.apple.mail"},
                           "p",
                           OutputBehavior::composer,
                           "ctrl+e"}),
       R"({"id":"t","name":"T","kind":{"createAction":{"type":"email"}},"triggerApps":["com.apple.mail"],)"
       R"("prompt":"p","output":"composer","hotkey":"ctrl+e"})"},
      {"scope all", encodeText(Scope::all()), "{}"},
      {"scope of a document", encodeText(Scope::document(DocumentID("doc_9"))), R"({"documentID":"doc_9"})"},
      {"full scope",
       encodeText(Scope{DocumentID("d"), Date::fromReferenceSeconds(1), Date::fromReferenceSeconds(2.5),
                        NodeID("n"), DocumentKind::dictation}),
       R"({"documentID":"d","since":1.0,"until":2.5,"personNodeID":"n","kind":"dictation"})"},
      {"chat scope", encodeText(ChatSourceScope::defaultScope()), R"({"includesDictations":false})"},
      {"engine prefs", encodeText(EnginePrefs::defaultPrefs()),
       R"({"englishOptimized":false,"pccOptedIn":false})"},
      {"audio format", encodeText(AudioFormat::pcm16kMono()), R"({"sampleRate":16000,"channels":1})"},
      {"raw values",
       encodeText(std::vector<std::string>{
           encodeText(ChatMessageStatus::answering), encodeText(Engine::speechAnalyzer),
           encodeText(ChunkSource::others), encodeText(CleanupState::failed)}),
       R"(["\"answering\"","\"speech-analyzer\"","\"others\"","\"failed\""])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.expected);
  }

  EXPECT_EQ(decodeText<Document>(encodeText(fullDocument())), fullDocument());
  EXPECT_EQ(decodeText<Document>(encodeText(bare)), bare);
  EXPECT_EQ(decodeText<Output>(encodeText(full)), full);
  EXPECT_EQ(decodeText<Output>(encodeText(minimalOutput())), minimalOutput());
  EXPECT_EQ(decodeText<Segment>(encodeText(segment)), segment);
}

TEST(RecordJson, NullAndMissingOptionalsReadAsAbsentAndUnknownKeysAreIgnored) {
  const Document withNull = decodeText<Document>(
      R"({"id":"d","kind":"dictation","source":"live","title":"","lang":[],"duration":null,"createdAt":0,)"
      R"("updatedAt":1,"contentHash":"h","origFilename":null,"extra":{"x":1}})");
  const Document without = decodeText<Document>(
      R"({"updatedAt":1,"contentHash":"h","id":"d","kind":"dictation","source":"live","title":"","lang":[],)"
      R"("createdAt":0})");
  EXPECT_EQ(withNull, without);
  EXPECT_EQ(withNull.duration, std::nullopt);

  const Output old =
      decodeText<Output>(R"({"id":"o","documentID":"d","kind":{"summary":{"category":"c"},"note":1},)"
                         R"("engine":"afm","createdAt":3,)"
                         R"("cleanup":null,"mode":null})");
  EXPECT_EQ(old.kind, OutputKind::summary("c"));
  EXPECT_EQ(old.cleanup, std::nullopt);
  EXPECT_EQ(old.templateRecipe, std::nullopt);
  EXPECT_FALSE(old.isCurrent(std::nullopt));
  EXPECT_FALSE(old.isCurrent(0));

  const Template voice =
      decodeText<Template>(R"({"id":"m","name":"M","kind":{"voiceMode":{"anything":[1]},"other":2},)"
                           R"("triggerApps":[],"prompt":"","output":"file"})");
  EXPECT_EQ(voice.kind, TemplateKind::voiceMode());
  EXPECT_EQ(voice.hotkey, std::nullopt);

  EXPECT_TRUE(decodeText<Scope>("{}").isAll());
  EXPECT_TRUE(decodeText<Scope>(R"({"kind":null,"since":null,"other":"x"})").isAll());
  EXPECT_EQ(
      decodeText<TemplateRecipe>(R"({"version":2,"templateID":"t","name":"n","prompt":"p","group":"g"})")
          .version,
      2);

  Segment noWords =
      decodeText<Segment>(R"({"id":"s","documentID":"d","idx":0,"source":"summary","text":"t"})");
  Segment emptyWords = noWords;
  emptyWords.words = std::vector<Word>{};
  EXPECT_EQ(encodeText(emptyWords),
            R"({"id":"s","documentID":"d","idx":0,"source":"summary","text":"t","words":[]})");
  EXPECT_EQ(decodeText<Segment>(encodeText(emptyWords)), emptyWords);
  EXPECT_NE(emptyWords, noWords);
  EXPECT_EQ(decodeText<Segment>(
                R"({"id":"s","documentID":"d","idx":0,"source":"summary","text":"t","speaker":null})"),
            noWords);
}

struct FailureCase {
  const char* name;
  std::function<std::optional<json::DecodingError>()> decode;
  Kind kind;
  const char* path;
};

template <class T>
std::function<std::optional<json::DecodingError>()> decoding(std::string text) {
  return [text] { return testing::decodeFailure<T>(text); };
}

const char* const kDocumentHead = R"("id":"d","kind":"meeting","source":"live","title":"t","lang":[],)";
const char* const kOutputHead = R"("id":"o","documentID":"d","engine":"afm","createdAt":0,)";
const char* const kTemplateHead = R"("id":"t","name":"T","triggerApps":[],"prompt":"","output":"insert",)";
const char* const kSegmentHead = R"("id":"s","documentID":"d","idx":0,"source":"transcript",)";

TEST(RecordJson, DecodingFailsTheWholeRecord) {
  const std::string doc = kDocumentHead;
  const std::string out = kOutputHead;
  const std::string tpl = kTemplateHead;
  const std::string seg = kSegmentHead;
  const FailureCase cases[] = {
      {"document without contentHash", decoding<Document>("{" + doc + R"("createdAt":0,"updatedAt":0})"),
       Kind::keyNotFound, "contentHash"},
      {"document kind by case name", decoding<Document>(R"({"id":"d","kind":"importedFile"})"),
       Kind::dataCorrupted, "kind"},
      {"document date as text",
       decoding<Document>("{" + doc + R"("createdAt":"2024","updatedAt":0,"contentHash":""})"),
       Kind::typeMismatch, "createdAt"},
      {"document lang of numbers",
       decoding<Document>(R"({"id":"d","kind":"meeting","source":"live","title":"t","lang":["en",1]})"),
       Kind::typeMismatch, "lang[1]"},
      {"document required null",
       decoding<Document>("{" + doc + R"("createdAt":0,"updatedAt":0,"contentHash":null})"),
       Kind::valueNotFound, "contentHash"},
      {"document not an object", decoding<Document>("[]"), Kind::typeMismatch, ""},
      {"segment source notes",
       decoding<Segment>(R"({"id":"s","documentID":"d","idx":0,"source":"notes","text":""})"),
       Kind::dataCorrupted, "source"},
      {"segment idx with fraction", decoding<Segment>(R"({"id":"s","documentID":"d","idx":1.5})"),
       Kind::typeMismatch, "idx"},
      {"segment word without end",
       decoding<Segment>("{" + seg + R"("text":"","words":[{"text":"a","start":0}]})"), Kind::keyNotFound,
       "words[0].end"},
      {"output kind empty", decoding<Output>("{" + out + R"("kind":{}})"), Kind::typeMismatch, "kind"},
      {"output kind two cases",
       decoding<Output>("{" + out + R"("kind":{"summary":{"category":"a"},"create":{"type":"b"}}})"),
       Kind::typeMismatch, "kind"},
      {"output summary without category", decoding<Output>("{" + out + R"("kind":{"summary":{}}})"),
       Kind::keyNotFound, "kind.summary.category"},
      {"output translation not an object", decoding<Output>("{" + out + R"("kind":{"translation":"en"}})"),
       Kind::typeMismatch, "kind.translation"},
      {"output cleanup unknown",
       decoding<Output>("{" + out + R"("kind":{"create":{"type":"x"}},"cleanup":"skipped"})"),
       Kind::dataCorrupted, "cleanup"},
      {"output engine by case name",
       decoding<Output>(R"({"id":"o","documentID":"d","kind":{"create":{"type":"x"}},"engine":"gemmaE4B"})"),
       Kind::dataCorrupted, "engine"},
      {"output engine wrong case",
       decoding<Output>(R"({"id":"o","documentID":"d","kind":{"create":{"type":"x"}},"engine":"Gemma-E4B"})"),
       Kind::dataCorrupted, "engine"},
      {"output revision as text",
       decoding<Output>("{" + out + R"("kind":{"create":{"type":"x"}},"transcriptRevision":"7"})"),
       Kind::typeMismatch, "transcriptRevision"},
      {"recipe without group",
       decoding<Output>("{" + out +
                        R"("kind":{"create":{"type":"x"}},)"
                        R"("templateRecipe":{"version":1,"templateID":"t","name":"n","prompt":"p"}})"),
       Kind::keyNotFound, "templateRecipe.group"},
      {"template kind two cases",
       decoding<Template>("{" + tpl + R"("kind":{"summary":{"category":"c"},"voiceMode":{}}})"),
       Kind::typeMismatch, "kind"},
      {"template createAction without type", decoding<Template>("{" + tpl + R"("kind":{"createAction":{}}})"),
       Kind::keyNotFound, "kind.createAction.type"},
      {"template output unknown",
       decoding<Template>(
           R"({"id":"t","name":"T","kind":{"voiceMode":{}},"triggerApps":[],"prompt":"","output":"paste"})"),
       Kind::dataCorrupted, "output"},
      {"template without triggerApps",
       decoding<Template>(R"({"id":"t","name":"T","kind":{"voiceMode":{}},"prompt":"","output":"insert"})"),
       Kind::keyNotFound, "triggerApps"},
      {"scope kind unknown", decoding<Scope>(R"({"kind":"meetings"})"), Kind::dataCorrupted, "kind"},
      {"scope since as text", decoding<Scope>(R"({"since":"yesterday"})"), Kind::typeMismatch, "since"},
      {"status done", decoding<ChatMessageStatus>(R"("done")"), Kind::dataCorrupted, ""},
      {"chat scope empty", decoding<ChatSourceScope>("{}"), Kind::keyNotFound, "includesDictations"},
      {"chat scope not boolean", decoding<ChatSourceScope>(R"({"includesDictations":1})"), Kind::typeMismatch,
       "includesDictations"},
      {"prefs without pccOptedIn", decoding<EnginePrefs>(R"({"englishOptimized":true})"), Kind::keyNotFound,
       "pccOptedIn"},
      {"audio format without channels", decoding<AudioFormat>(R"({"sampleRate":16000})"), Kind::keyNotFound,
       "channels"},
      {"audio format channels too large", decoding<AudioFormat>(R"({"sampleRate":1,"channels":4294967296})"),
       Kind::dataCorrupted, "channels"},
      {"chunk source unknown", decoding<ChunkSource>(R"("me")"), Kind::dataCorrupted, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = c.decode();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), c.kind) << failure->description();
    EXPECT_EQ(failure->codingPath(), c.path);
  }
}

TEST(RecordJson, PayloadEnumerationsRequireExactlyOneCaseKey) {
  const char* const texts[] = {
      R"({"id":"o","documentID":"d","engine":"afm","createdAt":0,"kind":{}})",
      R"({"id":"o","documentID":"d","engine":"afm","createdAt":0,)"
      R"("kind":{"summary":{"category":"a"},"create":{"type":"b"}}})",
      R"({"id":"o","documentID":"d","engine":"afm","createdAt":0,"kind":{"edited":{}}})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto failure = testing::decodeFailure<Output>(text);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->debugDescription(), "Invalid number of keys found, expected one.");
  }
  const auto templateFailure =
      testing::decodeFailure<TemplateKind>(R"({"summary":{"category":"c"},"voiceMode":{}})");
  ASSERT_TRUE(templateFailure);
  EXPECT_EQ(templateFailure->debugDescription(), "Invalid number of keys found, expected one.");
}

}  // namespace
}  // namespace tessary
