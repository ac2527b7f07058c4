// The document operations run off the GUI thread against the real model:
// each call hops onto the model's thread, and the rows they change are the
// model's published ones.
#include <future>
#include <thread>

#include "App/AppModel/Qt/DocumentModelPort.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/RowHelpers.h"
#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

// Runs `work` on a thread of its own while the GUI thread keeps serving the model.
template <class Work>
auto offThread(Work work) {
  auto result = std::async(std::launch::async, std::move(work));
  EXPECT_TRUE(ModelFixture::spinUntil(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  return result.get();
}

class DocumentModelPortTest : public ModelFixture {
 protected:
  AppModel& loadedModel() {
    addDocument("doc_m", DocumentKind::meeting, 1000, "Standup", {{"Ann", "hello"}});
    addDocument("doc_t", DocumentKind::importedFile, 1100, "Interview", {{"Bo", "hi"}});
    addDocument("doc_d", DocumentKind::dictation, 1200, "Note", {{"Me", "remember milk"}});
    auto& model = makeModel(environment());
    waitForStartUp();
    return model;
  }
};

TEST_F(DocumentModelPortTest, ARenameFromAWorkerShowsOnTheRowAndIsStored) {
  auto& model = loadedModel();
  ASSERT_EQ(model.meetings().size(), 1u);
  const std::string rowID = model.meetings()[0].id;
  AppModelDocuments port(model);
  int meetings = 0;
  QObject::connect(&model, &AppModel::meetingsChanged, [&] { ++meetings; });

  offThread([&] {
    docops::renameDocument(port, rowID, "Weekly standup");
    docops::awaitRenameCommit("doc_m");
  });
  EXPECT_EQ(model.meetings()[0].title, "Weekly standup");
  EXPECT_GE(meetings, 1);
  EXPECT_EQ(model.titleOverrides().at("doc_m"), "Weekly standup");
  EXPECT_EQ(index_->document(DocumentID("doc_m"))->title, "Weekly standup");
}

TEST_F(DocumentModelPortTest, RowsAndNamesAreFoundInTheListsTheOperationsExpect) {
  auto& model = loadedModel();
  AppModelDocuments port(model);
  offThread([&] {
    EXPECT_EQ(port.recordingName("doc_t", false), "Interview");
    EXPECT_EQ(port.recordingName("doc_m", false), "Standup");
    EXPECT_FALSE(port.recordingName("doc_d", false));
    EXPECT_TRUE(port.recordingName("doc_d", true));
    EXPECT_FALSE(port.renameRow("no such row", "x"));
    EXPECT_EQ(port.userName(), "Ada Lovelace");
    return 0;
  });

  // A summary shown for a recording lands on its transcripts and meetings rows.
  offThread([&] {
    port.showSummary("doc_t", "Short version");
    return 0;
  });
  EXPECT_EQ(model.transcripts()[0].summary, "Short version");
}

TEST_F(DocumentModelPortTest, DeletingSelectedRowsDropsSampleRowsAtOnceAndHandsOnRealOnes) {
  auto& model = loadedModel();
  Vault::Dictation sample;
  sample.title = "Sample";
  sample.origin = Vault::Origin::demo;
  model.editDictations([&](auto& rows) { rows.push_back(sample); });
  ASSERT_EQ(model.dictations().size(), 2u);
  AppModelDocuments port(model);

  const auto docIDs = offThread([&] {
    return port.takeRowsForDeletion(docops::DocumentModel::RowList::dictations,
                                    {model.dictations()[0].id, sample.id});
  });
  EXPECT_EQ(docIDs, std::vector<std::string>{"doc_d"});
  ASSERT_EQ(model.dictations().size(), 1u);
  EXPECT_EQ(model.dictations()[0].docID, "doc_d") << "only the sample row leaves the list here";
}

TEST_F(DocumentModelPortTest, WorkInProgressAndProblemsNotifyOnTheModel) {
  auto& model = loadedModel();
  AppModelDocuments port(model);
  int work = 0;
  QObject::connect(&model, &AppModel::workChanged, [&] { ++work; });
  int actions = 0;
  QObject::connect(&model, &AppModel::actionProblemChanged, [&] { ++actions; });

  offThread([&] {
    port.setSummarizingDocID("doc_m");
    port.setSummarizingDocID("doc_m");  // no change, no notice
    port.setReprocessingDictID("row");
    port.setActionProblem("That couldn’t be saved.");
    port.reportActionProblem("Renaming failed.", "draft", "Ann");
    port.setModelsNeeded("summary");
    return 0;
  });
  EXPECT_EQ(model.work(AppModel::Work::summarizing), "doc_m");
  EXPECT_EQ(model.work(AppModel::Work::reprocessingDict), "row");
  EXPECT_EQ(work, 2);
  EXPECT_EQ(actions, 2);
  ASSERT_TRUE(model.actionProblem());
  EXPECT_EQ(model.actionProblem()->draft, "draft");
  EXPECT_EQ(model.problem(AppModel::Problem::indexing), "Renaming failed.")
      << "a reported action problem also shows as the indexing problem";
  EXPECT_EQ(model.modelsNeeded(), ModelGatedAction::summary);
}

TEST_F(DocumentModelPortTest, CallsAfterTheModelIsGoneDoNothing) {
  auto& model = loadedModel();
  AppModelDocuments port(model);
  model_.reset();
  EXPECT_FALSE(port.recordingName("doc_t", true));
  EXPECT_TRUE(port.citedCommitmentIDs("doc_t").empty());
  port.setIndexingProblem("ignored");
  EXPECT_FALSE(port.vocabularySnapshot().isAvailable());
}

}  // namespace
}  // namespace tessary::app::testing
