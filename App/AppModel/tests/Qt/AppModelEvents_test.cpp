// The event list, the relationship-summary tokens and the vocabulary the
// model hands to transcription.
#include "App/AppModel/Model/EventList.h"
#include "App/AppModel/Model/EventTexts.h"
#include "App/AppModel/Model/RelativeDayLabel.h"
#include "Core/Runtime/Clock.h"
#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

Vault::Event event(std::string title, std::optional<Date> start) {
  Vault::Event e;
  e.title = std::move(title);
  e.month = "MAR";
  e.day = "3";
  e.time = "9:00 AM";
  e.start = start;
  return e;
}

TEST(EventList, AppCreatedEventsOfTodayComeFirstAndProviderEventsTakeTitlesAndNotes) {
  const Date today = Date::fromUnixSeconds(1'700'000'000);
  Vault::Event yesterday = event("Old", today.adding(-3600));
  Vault::Event later = event("Later today", today.adding(3600));
  Vault::Event undated = event("Someday", std::nullopt);
  Vault::Event keyed = event("Planning", today.adding(7200));
  keyed.providerKey = calendar::CalendarEventKey{calendar::CalendarProviderKind::fake, "cal", "e1", today};
  Vault::Event unkeyed = event("  Team Sync ", today.adding(9000));
  const std::string durable = "event:MAR:3:9:00 AM:team sync";
  const std::string keyedKey = keyed.providerKey->storageKey();

  std::map<std::string, std::string> original;
  const EventList list =
      buildEventList({yesterday, later, undated}, {keyed, unkeyed}, {{durable, "Renamed sync"}},
                     {{keyedKey, "one\n\nthree"}, {durable, ""}}, today, original);

  ASSERT_EQ(list.events.size(), 4u);
  EXPECT_EQ(list.events[0].title, "Later today");
  EXPECT_EQ(list.events[1].title, "Someday") << "an app-created event without a start stays";
  EXPECT_EQ(list.events[2].yourNotes, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(list.events[3].title, "Renamed sync");
  EXPECT_EQ(list.events[3].localAlias, "Renamed sync");
  EXPECT_TRUE(list.events[3].yourNotes.empty()) << "an empty note leaves the provider's notes";
  EXPECT_EQ(original.at(durable), "  Team Sync ");
  EXPECT_EQ(original.at(keyedKey), "Planning");
  EXPECT_EQ(list.keySeeds, (std::map<std::string, std::string>{{keyed.id, keyedKey}, {unkeyed.id, durable}}));
}

TEST_F(ModelFixture, TheModelRebuildsItsEventsFromTheStoredAndTheProviderEvents) {
  put("calendar_events.json", R"([{"title":"Dentist"}])");
  auto env = environment();
  env.seams.appCreatedEvents = [](const std::vector<std::map<std::string, std::string>>& stored) {
    std::vector<Vault::Event> rows;
    for (const auto& record : stored) {
      rows.push_back(event(record.at("title"), std::nullopt));
      rows.back().id = record.at("title");  // stored events keep their ids
    }
    return rows;
  };
  auto& model = makeModel(std::move(env));
  ASSERT_EQ(model.events().size(), 1u) << "creation builds the list";
  int changed = 0;
  QObject::connect(&model, &AppModel::eventsChanged, [&] { ++changed; });

  Vault::Event provider = event("Review", startOfLocalDay(Clock::current()->wallNow()).adding(60));
  model.setBaseEvents({provider});
  ASSERT_EQ(model.events().size(), 2u);
  EXPECT_EQ(model.events()[0].title, "Dentist");
  EXPECT_EQ(model.eventKeySeeds().at(provider.id), durableEventKeyString(provider));
  model.rebuildEvents();
  EXPECT_EQ(changed, 1) << "an unchanged rebuild does not notify";
}

TEST_F(ModelFixture, OnlyTheCurrentSummaryRequestOwnsItsToken) {
  auto& model = makeModel(environment());
  const std::string first = model.beginPersonSummary("p1");
  EXPECT_TRUE(model.summarizingPeople().contains("p1"));
  model.setSummaryProblem("p1", "The brief couldn’t be written.");
  const std::string renewed = model.renewSummaryRequest("p1");  // a merge touched the person
  EXPECT_FALSE(model.isCurrentSummaryRequest("p1", first));

  model.finishPersonSummary("p1", first);
  EXPECT_FALSE(model.summarizingPeople().contains("p1")) << "finishing always ends the progress";
  EXPECT_TRUE(model.isCurrentSummaryRequest("p1", renewed)) << "the newer token stays";
  model.finishPersonSummary("p1", renewed);
  EXPECT_TRUE(model.summaryRequests().empty());
  model.beginPersonSummary("p1");
  EXPECT_TRUE(model.summaryProblem().empty()) << "a new attempt clears the person's problem";
}

TEST_F(ModelFixture, SummaryReadersFollowTheStoredOrigin) {
  put("person_summaries.json",
      R"({"a":{"text":"Kind","origin":"authored"},"c":{"text":"Gone","origin":"cleared"},)"
      R"("g":{"text":"","origin":"generated","fingerprint":"f1"}})");
  auto& model = makeModel(environment());
  EXPECT_EQ(model.summaryText("a"), "Kind");
  EXPECT_TRUE(model.summaryIsAuthored("a"));
  EXPECT_FALSE(model.summaryText("c")) << "a cleared brief shows no text even when text is stored";
  EXPECT_TRUE(model.summaryIsCleared("c"));
  EXPECT_FALSE(model.summaryText("g"));
  EXPECT_EQ(model.summaryFingerprint("g"), "f1");
  EXPECT_FALSE(model.summaryFingerprint("nobody"));
}

TEST_F(ModelFixture, SavedSummariesAreReadBackAndAnUnreadableFileIsNeverOverwritten) {
  auto& model = makeModel(environment());
  model.setPersonSummaryRecords({{"p1", SummaryRecord{"Warm", SummaryRecord::Origin::authored, "f"}}});
  model.savePersonSummaries();
  const auto stored = readSummaryRecordsSidecar("relationship summaries", support() / "person_summaries.json");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("p1").text, "Warm");

  model_.reset();
  put("person_summaries.json", "{not json");
  auto& again = makeModel(environment());
  ASSERT_TRUE(again.personStores().summariesUnreadable);
  EXPECT_THROW(again.savePersonSummaries(), SidecarError);
  EXPECT_EQ(files::readFile(support() / "person_summaries.json"), "{not json");
}

TEST_F(ModelFixture, AnOpenedSearchHitClearsTheSearchAndRoutesByItsKind) {
  auto& model = makeModel(environment());
  model.setSearchActive(true);
  Vault::SearchHit hit{.docID = "doc_i", .segmentID = "s1", .kind = DocumentKind::importedFile};
  model.openSearchResult(Vault::SearchResult{hit});
  EXPECT_FALSE(model.searchActive());
  ASSERT_TRUE(routes_.pending());
  const auto* citation = std::get_if<lifecycle::CitationRoute>(&routes_.pending()->destination);
  ASSERT_TRUE(citation);
  EXPECT_EQ(citation->screen, Screen::transcripts);
  EXPECT_EQ(citation->segmentID, "s1");
}

TEST_F(ModelFixture, VocabularyRulesFollowTheListOrUnavailableWhenUnreadable) {
  auto env = environment();
  env.seams.loadVocabulary = [] {
    StoreLoad<std::vector<Vault::VocabEntry>> load;
    load.value = {Vault::VocabEntry{.say = "tess airy", .mean = "Tessary"}, Vault::VocabEntry{.say = "k8s", .mean = "Kubernetes"}};
    return load;
  };
  auto& model = makeModel(std::move(env));
  const auto snapshot = model.vocabularySnapshot();
  ASSERT_EQ(snapshot.rules().size(), 2u);
  EXPECT_EQ(snapshot.rules()[0].trigger, "tess airy");
  EXPECT_EQ(snapshot.rules()[1].replacement, "Kubernetes");

  model_.reset();
  auto unreadable = environment();
  unreadable.seams.loadVocabulary = [] {
    StoreLoad<std::vector<Vault::VocabEntry>> load;
    load.unreadable = true;
    return load;
  };
  EXPECT_FALSE(makeModel(std::move(unreadable)).vocabularySnapshot().isAvailable());
}

}  // namespace
}  // namespace tessary::app::testing
