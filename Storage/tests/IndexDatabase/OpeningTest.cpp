#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<std::string> columnsOf(sqlite::Connection& db, const std::string& table) {
  sqlite::Statement statement = db.prepare("SELECT name FROM pragma_table_info(?)");
  statement.bindAll(table);
  std::vector<std::string> names;
  while (statement.step()) names.push_back(*statement.text(0));
  return names;
}

std::vector<std::string> schemaEntries(sqlite::Connection& db) {
  sqlite::Statement statement =
      db.prepare("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER BY name");
  std::vector<std::string> entries;
  while (statement.step()) entries.push_back(*statement.text(0));
  return entries;
}

using OpeningTest = IndexDatabaseTest;

TEST_F(OpeningTest, NewFileHasTheWholeSchema) {
  const std::vector<std::string> tables = {"documents", "segments",     "fts_segments", "vectors",
                                           "outputs",   "nodes",        "edges",        "provenance",
                                           "turns",     "fts_turns",    "chunks",       "fts_chunks",
                                           "doc_reps",  "fts_doc_reps", "chat_threads", "chat_messages"};
  for (const std::string& table : tables) {
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE name = ? AND type = 'table'", table), 1)
        << table;
  }
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                      "('seg_doc', 'turn_doc', 'chunk_doc', 'chat_msg_thread')"),
            4);

  // Migrated columns come last, in migration order.
  EXPECT_THAT(columnsOf(raw(), "documents"),
              ElementsAre("id", "json", "created_at", "updated_at", "source_generation",
                          "transcript_revision", "deleting"));
  EXPECT_THAT(columnsOf(raw(), "chat_messages"),
              ElementsAre("id", "thread_id", "role", "text", "citations_json", "created_at", "status",
                          "degraded", "scope_json", "failure_reason"));
  EXPECT_THAT(columnsOf(raw(), "turns"),
              ElementsAre("id", "document_id", "idx", "speaker", "ts_start", "ts_end", "text", "context_text",
                          "embedding", "emb_ver", "built_generation", "valid"));
  EXPECT_THAT(columnsOf(raw(), "fts_segments"), ElementsAre("segment_id", "text"));
  EXPECT_EQ(scalarText("PRAGMA journal_mode"), "wal");
}

TEST_F(OpeningTest, OpeningAgainChangesNothing) {
  db().upsert(makeDocument("doc_1"));
  const auto before = schemaEntries(raw());
  IndexDatabase second(dbPath());
  IndexDatabase third(dbPath());
  EXPECT_EQ(schemaEntries(raw()), before);
  EXPECT_EQ(rowCount("documents"), 1);
  // Every instance works on the same file.
  second.upsert(makeDocument("doc_2"));
  EXPECT_EQ(third.allDocumentIDs().size(), 2u);
}

// A file made before the migrated columns existed, with a row in each table.
TEST(IndexMigrationTest, OlderFileGainsColumnsAndKeepsRows) {
  TemporaryFolder folder;
  const auto path = folder.path() / "tessary.sqlite";
  {
    auto old = sqlite::Connection::open(path.string());
    old.executeScript(R"sql(
      CREATE TABLE documents(id TEXT PRIMARY KEY, json TEXT NOT NULL, created_at DOUBLE, updated_at DOUBLE);
      CREATE TABLE chat_messages(id TEXT PRIMARY KEY, thread_id TEXT, role TEXT, text TEXT NOT NULL,
                                 citations_json TEXT, created_at DOUBLE);
      CREATE TABLE turns(id TEXT PRIMARY KEY, document_id TEXT, idx INTEGER, speaker TEXT, ts_start DOUBLE,
                         ts_end DOUBLE, text TEXT NOT NULL, context_text TEXT NOT NULL, embedding BLOB);
      CREATE TABLE chunks(id TEXT PRIMARY KEY, schema_version INTEGER NOT NULL, document_id TEXT,
                          doc_kind TEXT NOT NULL, idx INTEGER, text TEXT NOT NULL, context_text TEXT NOT NULL,
                          segment_ids TEXT NOT NULL, speakers TEXT NOT NULL, ts_start DOUBLE, ts_end DOUBLE,
                          embedding BLOB, emb_ver TEXT, emb_dim INTEGER NOT NULL DEFAULT 0);
      INSERT INTO documents VALUES('doc_old', '{}', 1.0, 2.0);
      INSERT INTO chat_messages VALUES('m1', 't1', 'user', 'hello', NULL, 3.0);
      INSERT INTO turns VALUES('turn_1', 'doc_old', 0, 'Ana', 0, 1, 'hi', 'ctx', NULL);
      INSERT INTO chunks VALUES('chunk_1', 1, 'doc_old', 'meeting', 0, 'text', 'ctx', '[]', '[]', 0, 1, NULL,
                                NULL, 0);
    )sql");
  }
  IndexDatabase db(path);
  auto check = sqlite::Connection::open(path.string());

  EXPECT_THAT(
      columnsOf(check, "chunks"),
      ElementsAreArray({"id", "schema_version", "document_id", "doc_kind", "idx", "text", "context_text",
                        "segment_ids", "speakers", "ts_start", "ts_end", "embedding", "emb_ver", "emb_dim",
                        "source_hash", "valid", "built_generation", "index_text"}));
  EXPECT_THAT(columnsOf(check, "turns"),
              ElementsAre("id", "document_id", "idx", "speaker", "ts_start", "ts_end", "text", "context_text",
                          "embedding", "emb_ver", "valid", "built_generation"));

  struct Expectation {
    const char* sql;
    const char* value;
  };
  for (const Expectation& e : {
           Expectation{
               "SELECT source_generation || ',' || transcript_revision || ',' || deleting FROM documents",
               "0,0,0"},
           Expectation{"SELECT status || ',' || degraded || ',' || (scope_json IS NULL) || ',' || "
                       "(failure_reason IS NULL) FROM chat_messages",
                       "complete,0,1,1"},
           Expectation{"SELECT valid || ',' || built_generation || ',' || (emb_ver IS NULL) FROM turns",
                       "1,-1,1"},
           Expectation{
               "SELECT valid || ',' || built_generation || ',[' || source_hash || '],[' || index_text || ']' "
               "FROM chunks",
               "1,-1,[],[]"},
       }) {
    sqlite::Statement statement = check.prepare(e.sql);
    ASSERT_TRUE(statement.step()) << e.sql;
    EXPECT_EQ(statement.text(0), e.value) << e.sql;
  }
  // The tables the old file lacked were created alongside.
  sqlite::Statement tables = check.prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('documents', 'segments', "
      "'fts_segments', 'vectors', 'outputs', 'nodes', 'edges', 'provenance', 'turns', 'fts_turns', 'chunks', "
      "'fts_chunks', 'doc_reps', 'fts_doc_reps', 'chat_threads', 'chat_messages')");
  ASSERT_TRUE(tables.step());
  EXPECT_EQ(tables.int64(0), 16);
}

TEST(IndexOpeningFailureTest, UnopenableLocationFailsInsteadOfFallingBackToMemory) {
  TemporaryFolder folder;
  // The parent "folder" is a plain file, so the database cannot be created.
  const auto blocker = folder.path() / "blocker";
  std::ofstream(blocker) << "not a folder";
  try {
    IndexDatabase db(blocker / "index" / "tessary.sqlite");
    FAIL() << "opening should have failed";
  } catch (const IndexDatabase::OpenError& error) {
    EXPECT_EQ(error.path(), (blocker / "index" / "tessary.sqlite").string());
    EXPECT_THAT(error.what(), HasSubstr("couldn't be opened"));
  }
}

TEST(IndexOpeningFailureTest, FileThatIsNotADatabaseFailsAndIsLeftAlone) {
  TemporaryFolder folder;
  const auto path = folder.path() / "tessary.sqlite";
  const std::string contents(4096, 'x');
  std::ofstream(path) << contents;
  EXPECT_THROW(IndexDatabase db(path), IndexDatabase::OpenError);
  std::ifstream in(path);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, contents);
}

TEST(IndexOpeningFailureTest, SchemaThatCannotBeMigratedFailsTheOpening) {
  TemporaryFolder folder;
  const auto path = folder.path() / "tessary.sqlite";
  {
    // A view where a table is expected: the migration cannot alter it.
    auto old = sqlite::Connection::open(path.string());
    old.executeScript("CREATE VIEW documents AS SELECT 1 AS id, '{}' AS json");
  }
  EXPECT_THROW(IndexDatabase db(path), IndexDatabase::OpenError);
  // Nothing of the failed setup stayed behind.
  auto check = sqlite::Connection::open(path.string());
  sqlite::Statement statement = check.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'segments'");
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.int64(0), 0);
}

TEST(IndexTestProcessTest, TestProcessIsRecognised) {
  EXPECT_TRUE(IndexDatabase::isTesting());
}

TEST(IndexTestProcessDeathTest, DefaultLocationStopsATestProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TemporaryFolder folder;
  // The child process works the production root out from this variable, so
  // even a broken guard could only ever touch the temporary folder.
  EXPECT_DEATH(
      {
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        IndexDatabase db;
      },
      "A test tried to open PRODUCTION Tessary data at .*/Tessary/index/tessary\\.sqlite\\. "
      "Use AppStores\\.withTemporaryVault \\{ \\} or a temporary URL\\.");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Tessary"));
}

}  // namespace
}  // namespace tessary::testing
