#include "Storage/IndexDatabase/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace tessary::sqlite {

Error::Error(int code, std::string message)
    : code_(code),
      message_(std::move(message)),
      description_("SQLite error " + std::to_string(code) + ": " + message_) {}

// MARK: Statement

Statement::Statement(sqlite3_stmt* handle, bool* cachedInUse) : handle_(handle), cachedInUse_(cachedInUse) {}

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      cachedInUse_(std::exchange(other.cachedInUse_, nullptr)) {}

Statement::~Statement() {
  if (!handle_) return;
  if (cachedInUse_) {
    // Back to the cache, rewound, so it never keeps a read open.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
    *cachedInUse_ = false;
  } else {
    sqlite3_finalize(handle_);
  }
}

void Statement::fail(int code) const {
  sqlite3* db = sqlite3_db_handle(handle_);
  throw Error(sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : code, sqlite3_errmsg(db));
}

Statement& Statement::bind(int index, Null) {
  if (const int rc = sqlite3_bind_null(handle_, index); rc != SQLITE_OK) fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (const int rc = sqlite3_bind_int64(handle_, index, value); rc != SQLITE_OK) fail(rc);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (const int rc = sqlite3_bind_double(handle_, index, value); rc != SQLITE_OK) fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // A non-null pointer keeps an empty text from binding as NULL.
  const char* data = text.data() ? text.data() : "";
  if (const int rc = sqlite3_bind_text64(handle_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      rc != SQLITE_OK)
    fail(rc);
  return *this;
}

Statement& Statement::bind(int index, Blob bytes) {
  const int rc = bytes.empty()
                     ? sqlite3_bind_zeroblob(handle_, index, 0)
                     : sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(handle_);
  sqlite3_clear_bindings(handle_);
}

int Statement::columnCount() const {
  return sqlite3_column_count(handle_);
}

std::string Statement::columnName(int column) const {
  const char* name = sqlite3_column_name(handle_, column);
  return name ? name : "";
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

std::optional<std::string> Statement::text(int column) const {
  if (isNull(column)) return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  const int size = sqlite3_column_bytes(handle_, column);
  return std::string(data ? data : "", static_cast<std::size_t>(size));
}

std::optional<std::int64_t> Statement::int64(int column) const {
  if (isNull(column)) return std::nullopt;
  return sqlite3_column_int64(handle_, column);
}

std::optional<double> Statement::real(int column) const {
  if (isNull(column)) return std::nullopt;
  return sqlite3_column_double(handle_, column);
}

std::optional<std::vector<std::byte>> Statement::blob(int column) const {
  if (isNull(column)) return std::nullopt;
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(handle_, column));
  const int size = sqlite3_column_bytes(handle_, column);
  if (!data || size <= 0) return std::vector<std::byte>{};
  return std::vector<std::byte>(data, data + size);
}

Row Statement::row() const {
  return Row(*this);
}

// MARK: Row

std::optional<int> Row::columnIndex(std::string_view name) const {
  const int count = statement_->columnCount();
  for (int i = 0; i < count; ++i) {
    if (statement_->columnName(i) == name) return i;
  }
  return std::nullopt;
}

std::optional<std::string> Row::text(std::string_view column) const {
  const auto index = columnIndex(column);
  return index ? statement_->text(*index) : std::nullopt;
}

std::optional<std::int64_t> Row::int64(std::string_view column) const {
  const auto index = columnIndex(column);
  return index ? statement_->int64(*index) : std::nullopt;
}

std::optional<double> Row::real(std::string_view column) const {
  const auto index = columnIndex(column);
  return index ? statement_->real(*index) : std::nullopt;
}

// MARK: Connection

Connection Connection::open(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw Error(rc, std::move(message));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {
  other.cache_.clear();
}

Connection::~Connection() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.handle);
  if (db_) sqlite3_close(db_);
}

void Connection::fail(int code) const {
  const int extended = sqlite3_extended_errcode(db_);
  throw Error(extended ? extended : code, sqlite3_errmsg(db_));
}

Statement Connection::prepare(std::string_view sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.inUse) {
    found->second.inUse = true;
    return Statement(found->second.handle, &found->second.inUse);
  }
  if (found != cache_.end() || cache_.size() >= kCacheCapacity) return prepareUncached(sql);
  sqlite3_stmt* handle = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &handle, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(handle);
    fail(rc);
  }
  if (!handle) throw Error(SQLITE_MISUSE, "empty statement: " + std::string(sql));
  auto [entry, inserted] = cache_.emplace(std::string(sql), CachedStatement{handle, true});
  return Statement(handle, &entry->second.inUse);
}

Statement Connection::prepareUncached(std::string_view sql) {
  sqlite3_stmt* handle = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &handle, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(handle);
    fail(rc);
  }
  if (!handle) throw Error(SQLITE_MISUSE, "empty statement: " + std::string(sql));
  return Statement(handle, nullptr);
}

void Connection::executeScript(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    const int extended = sqlite3_extended_errcode(db_);
    throw Error(extended ? extended : rc, std::move(text));
  }
}

int Connection::changes() const {
  return sqlite3_changes(db_);
}

bool Connection::inTransaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

void Connection::setBusyTimeout(int milliseconds) {
  sqlite3_busy_timeout(db_, milliseconds);
}

// MARK: Transaction

Transaction::Transaction(Connection& connection, Mode mode) : connection_(connection) {
  connection_.executeScript(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (!open_) return;
  // A failed statement may already have ended the transaction.
  if (connection_.inTransaction()) {
    try {
      connection_.executeScript("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  connection_.executeScript("COMMIT");
  open_ = false;
}

}  // namespace tessary::sqlite
