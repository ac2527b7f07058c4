// A thin layer over the SQLite C interface: one connection, prepared
// statements with bound "?" parameters, and transactions that roll back on
// any exception. Values reach SQL only through `bind`; statement text is
// always a fixed string of the caller.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tessary::sqlite {

// A failed SQLite call: the extended result code and SQLite's message.
class Error : public std::exception {
 public:
  Error(int code, std::string message);

  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  // "SQLite error <code>: <message>"
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int code_;
  std::string message_;
  std::string description_;
};

// SQL NULL as a bind argument.
struct Null {};
inline constexpr Null null{};

using Blob = std::span<const std::byte>;

// Anything that carries its stored text as `rawValue()` (the typed identifiers).
template <class T>
concept HasRawValue = requires(const T& value) {
  { value.rawValue() } -> std::convertible_to<std::string_view>;
};

class Connection;
class Row;

// One prepared statement. Parameters are numbered from 1 as in SQLite;
// result columns from 0. Statements handed out by `Connection::prepare` come
// from the connection's cache and are reset (bindings cleared) when this
// object ends, so a statement never keeps a read open.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, Null);
  Statement& bind(int index, std::nullptr_t) { return bind(index, null); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  // An empty span binds a zero-length blob, not NULL.
  Statement& bind(int index, Blob bytes);
  Statement& bind(int index, const std::vector<std::byte>& bytes) { return bind(index, Blob(bytes)); }
  // Bytes held in a string (as the embedding encoder makes them), bound as a blob.
  Statement& bindBlob(int index, std::string_view bytes) {
    return bind(index, Blob(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
  }
  Statement& bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>) Statement& bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  Statement& bind(int index, float value) { return bind(index, static_cast<double>(value)); }
  template <HasRawValue T>
  Statement& bind(int index, const T& value) {
    return bind(index, std::string_view(value.rawValue()));
  }
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, null);
  }

  // Binds the arguments to parameters 1, 2, …
  template <class... Args>
  Statement& bindAll(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Runs to the next row: true when a row is ready, false when done. A
  // failure throws `Error`.
  bool step();
  // Runs to completion, ignoring rows.
  void run();

  int columnCount() const;
  std::string columnName(int column) const;
  bool isNull(int column) const;
  // NULL reads as absent; other values as SQLite converts them.
  std::optional<std::string> text(int column) const;
  std::optional<std::int64_t> int64(int column) const;
  std::optional<double> real(int column) const;
  std::optional<std::vector<std::byte>> blob(int column) const;

  // The current row, with columns looked up by name.
  Row row() const;

  // Rewinds for another run with new bindings.
  void reset();

 private:
  friend class Connection;
  Statement(sqlite3_stmt* handle, bool* cachedInUse);
  [[noreturn]] void fail(int code) const;

  sqlite3_stmt* handle_;
  bool* cachedInUse_;  // the cache entry's flag; null for a statement this object finalizes itself
};

// A view of a statement's current row that reads columns by name. A column
// that the statement does not return reads like NULL.
class Row {
 public:
  explicit Row(const Statement& statement) : statement_(&statement) {}

  std::optional<int> columnIndex(std::string_view name) const;
  std::optional<std::string> text(std::string_view column) const;
  std::optional<std::int64_t> int64(std::string_view column) const;
  std::optional<double> real(std::string_view column) const;

 private:
  const Statement* statement_;
};

class Connection {
 public:
  // Opens (creating when missing) the database file at `path`; throws
  // `Error` when it cannot be opened.
  static Connection open(const std::string& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  ~Connection();

  // A cached prepared statement for `sql` (one statement). When the cached
  // one is in use already, or the cache is full, a fresh one is prepared.
  Statement prepare(std::string_view sql);
  // A statement that is not cached: for text built at run time (an IN list
  // with one "?" per value), which would otherwise fill the cache.
  Statement prepareUncached(std::string_view sql);

  // Prepares, binds and runs `sql` to completion; returns the number of rows
  // it changed.
  template <class... Args>
  int run(std::string_view sql, const Args&... args) {
    Statement statement = prepare(sql);
    statement.bindAll(args...);
    statement.run();
    return changes();
  }

  // Runs a text of several statements without parameters (schema setup,
  // transaction control).
  void executeScript(const std::string& sql);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  bool inTransaction() const;
  void setBusyTimeout(int milliseconds);

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  [[noreturn]] void fail(int code) const;

  struct CachedStatement {
    sqlite3_stmt* handle = nullptr;
    bool inUse = false;
  };

  // Statements of fixed text are few; the cap only guards against callers
  // that build statement text at run time.
  static constexpr std::size_t kCacheCapacity = 256;

  sqlite3* db_;
  std::map<std::string, CachedStatement, std::less<>> cache_;
};

// A transaction on a connection: begun when made, committed by `commit()`,
// rolled back when it ends without a commit (also while an exception passes).
class Transaction {
 public:
  enum class Mode { deferred, immediate };

  Transaction(Connection& connection, Mode mode);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace tessary::sqlite
