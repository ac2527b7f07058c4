#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

using namespace lifecycle;

TEST_F(ModelFixture, ACitationWaitsForTheListsThenOpensItsRecordingAtThePassage) {
  addDocument("doc_m", DocumentKind::meeting, 1000, "Standup", {{"Ann", "we ship friday"}, {"Bo", "ok"}});
  auto& model = makeModel(environment());
  routes_.request(CitationRoute{Screen::transcripts, "doc_m", "doc_m-s1"});
  routes_.resolvePending(model);
  EXPECT_TRUE(routes_.pending()) << "the lists are not loaded yet";

  waitForStartUp();
  const auto revision = model.openRequestRevision();
  routes_.resolvePending(model);
  EXPECT_FALSE(routes_.pending());
  EXPECT_EQ(model.screen(), Screen::scribe) << "the list that holds it decides the screen";
  EXPECT_EQ(model.requestedOpenDocID(), "doc_m");
  EXPECT_EQ(model.requestedOpenSegmentID(), "doc_m-s1");
  EXPECT_EQ(model.openRequestRevision(), revision + 2);
  EXPECT_EQ(model.citationValidationToken(), 1);
}

TEST_F(ModelFixture, PassageChecksReportGoneMovedAndUncheckedLinesAndLateOnesStaySilent) {
  addDocument("doc_m", DocumentKind::meeting, 1000, "Standup", {{"Ann", "hello"}});
  addDocument("doc_o", DocumentKind::meeting, 900, "Other", {{"Bo", "elsewhere"}});
  auto& model = makeModel(environment());
  waitForStartUp();
  auto check = [&](std::string segment) {
    routes_.setUnresolved(std::nullopt);
    model.applyRoute(CitationRoute{Screen::scribe, "doc_m", segment});
    if (segment == "doc_m-s0" && !IndexDatabase::faultInjector()) settle();
    else EXPECT_TRUE(spinUntil([&] { return routes_.unresolved().has_value(); }));
  };
  const std::string gone = "That recording is here, but the exact passage the answer cited is no longer in it.";

  check("doc_m-s0");
  EXPECT_FALSE(routes_.unresolved()) << "present: nothing to say, not " << routes_.unresolved().value_or("");
  EXPECT_EQ(model.requestedOpenSegmentID(), "doc_m-s0");

  check("missing");
  EXPECT_EQ(routes_.unresolved(), gone);
  EXPECT_FALSE(model.requestedOpenSegmentID());

  check("doc_o-s0");
  EXPECT_EQ(routes_.unresolved(), gone) << "a line now in another recording counts as gone";

  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "segmentsRead") throw std::runtime_error("locked");
  });
  check("doc_m-s0");
  EXPECT_EQ(routes_.unresolved(), "Tessary couldn’t check the exact passage, so it opened the recording instead.");
  EXPECT_EQ(model.requestedOpenSegmentID(), "doc_m-s0");
  IndexDatabase::clearFaultInjector();

  // A second route applied before the first check answers silences it.
  routes_.setUnresolved(std::nullopt);
  model.applyRoute(CitationRoute{Screen::scribe, "doc_m", "missing"});
  model.applyRoute(SettingsRoute{});
  settle();
  EXPECT_FALSE(routes_.unresolved()) << routes_.unresolved().value_or("");
  EXPECT_EQ(model.screen(), Screen::settings);
}

TEST_F(ModelFixture, RouteChecksAndTheirSentences) {
  addDocument("doc_m", DocumentKind::meeting, 1000, "Standup");
  auto& model = makeModel(environment());
  waitForStartUp();
  Vault::Person sample{.name = "Ann", .nodeID = "n1", .origin = Vault::Origin::demo};
  model.setPeople({sample});

  struct Case {
    RouteDestination destination;
    RouteResolution::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {ChatHandoffRoute{RecallHandoff{.question = ""}}, RouteResolution::Kind::unresolved,
       "That question is no longer available."},
      {ChatHandoffRoute{RecallHandoff{.question = "When?"}}, RouteResolution::Kind::openNow, ""},
      {CitationRoute{Screen::scribe, "", std::nullopt}, RouteResolution::Kind::unresolved,
       "That source is no longer in your vault."},
      {CitationRoute{Screen::scribe, "doc_gone", std::nullopt}, RouteResolution::Kind::unresolved,
       "That source is no longer in your vault."},
      {PersonRoute{"n1"}, RouteResolution::Kind::unresolved,
       "That person is no longer in People — they may have been merged or removed."},
      {CalendarEventRoute{"e1"}, RouteResolution::Kind::wait, ""},
      {ModelsRequiredRoute{ModelGatedAction::chat}, RouteResolution::Kind::openNow, ""},
  };
  for (const auto& c : cases) {
    const auto answer = model.resolveRoute(c.destination);
    EXPECT_EQ(answer.kind, c.kind) << c.destination.index();
    EXPECT_EQ(answer.message, c.message) << c.destination.index();
  }
  model.setCalendarEventsAuthoritative(true);
  EXPECT_EQ(model.resolveRoute(StartScribeRoute{"e1"}).kind, RouteResolution::Kind::openNow);
  model.setCalendarRefreshInFlight(true);
  EXPECT_EQ(model.resolveRoute(StartScribeRoute{"e1"}).kind, RouteResolution::Kind::wait);

  // A failed list read answers with the read sentence, not as missing.
  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "documentsRead") throw std::runtime_error("locked");
  });
  auto load = model.loadTranscripts();
  ASSERT_TRUE(spinUntil([&] { return load.isReady(); }));
  EXPECT_EQ(model.resolveRoute(CitationRoute{Screen::scribe, "doc_gone", std::nullopt}).message,
            "Tessary couldn’t read your library, so it can’t open that source right now.");
  EXPECT_EQ(model.resolveRoute(CitationRoute{Screen::scribe, "doc_m", std::nullopt}).kind,
            RouteResolution::Kind::openNow);
}

TEST_F(ModelFixture, ApplyingDestinations) {
  addDocument("doc_x", DocumentKind::dictation, 1000, "Note");
  auto& model = makeModel(environment({"--screen", "vocab"}));
  waitForStartUp();

  model.setSearchActive(true);
  model.applyRoute(RaiseOnlyRoute{});
  EXPECT_FALSE(model.searchActive());
  EXPECT_EQ(model.screen(), Screen::vocab);

  model.applyRoute(ModelsRequiredRoute{ModelGatedAction::meeting});
  EXPECT_EQ(model.modelsNeeded(), ModelGatedAction::meeting);
  EXPECT_EQ(model.screen(), Screen::vocab);

  const auto revision = model.openRequestRevision();
  model.applyRoute(CitationRoute{Screen::transcripts, "doc_unlisted", ""});
  EXPECT_EQ(model.screen(), Screen::transcripts) << "no list holds it: the citation's own screen";
  EXPECT_EQ(model.requestedOpenDocID(), "doc_unlisted");
  EXPECT_FALSE(model.requestedOpenSegmentID()) << "an empty segment id asks for the document alone";
  EXPECT_EQ(model.openRequestRevision(), revision + 1);
  model.applyRoute(CitationRoute{Screen::transcripts, "doc_x", std::nullopt});
  EXPECT_EQ(model.screen(), Screen::dictations);
  EXPECT_EQ(model.openRequestRevision(), revision + 2);

  model.applyRoute(PersonRoute{"n9"});
  EXPECT_EQ(model.screen(), Screen::people);
  EXPECT_EQ(model.requestedOpenPersonNodeID(), "n9");
  EXPECT_EQ(model.personOpenRevision(), 1);

  model.applyRoute(StartScribeRoute{"ev"});
  EXPECT_EQ(model.screen(), Screen::calendar);
  ASSERT_TRUE(model.pendingCalendarRequest());
  EXPECT_EQ(model.pendingCalendarRequest()->intent, AppModel::CalendarRouteRequest::Intent::startScribe);

  RecallHandoff handoff{.question = "What did Ann promise?", .answer = "A draft [1]", .erasure = 3};
  model.applyRoute(ChatHandoffRoute{handoff});
  EXPECT_EQ(model.screen(), Screen::chat);
  EXPECT_EQ(model.pendingChatHandoff(), handoff);
  EXPECT_EQ(model.citationValidationToken(), 7);
}

}  // namespace
}  // namespace tessary::app::testing
