// The writer registry: library writers in flight, the erase generation and
// the handlers that run after all data was deleted. Exporting or deleting all
// data is refused while a ticket is out, and no ticket is handed out while the
// library is held for either; both tests run under the registry's one lock, so
// a ticket and the whole-library claim can never both be granted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessary::docops {

class VaultWriters {
 public:
  struct Ticket {
    std::string id;
    // The work in the progressive form, lower case, no full stop ("saving your dictation").
    std::string what;
    // The erase generation when the ticket was taken.
    std::int64_t erasure = 0;
    bool operator==(const Ticket&) const = default;
  };

  static VaultWriters& shared();

  VaultWriters() = default;
  VaultWriters(const VaultWriters&) = delete;
  VaultWriters& operator=(const VaultWriters&) = delete;

  // A ticket, or none while the library is held for exporting or deleting all data.
  std::optional<Ticket> begin(const std::string& what);
  // Gives the ticket back; unknown or already ended tickets change nothing.
  void end(const Ticket& ticket);

  std::int64_t erasure() const;
  // "Tessary is still <first what in ascending order>. Wait for it to finish,
  // then try again.", or none when nothing is in flight.
  std::optional<std::string> busyMessage() const;
  // The descriptions in flight, ascending.
  std::vector<std::string> inFlightDescriptions() const;

  // The whole-library claim. Under the registry's lock: refuses with
  // `busyMessage` while a ticket is out, else runs `acquire` (which takes the
  // library) and answers what it answers (none when granted, else a refusal).
  std::optional<std::string> claimLibrary(const std::function<std::optional<std::string>()>& acquire);

  // Raised by one before all data is erased; never lowered.
  void beginErasure();
  // Stores `handler` under `key`, replacing an earlier one.
  void onErased(const std::string& key, std::function<void()> handler);
  // Runs every handler in ascending key order, outside the lock.
  void runErasedHandlers();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> inFlight_;  // ticket id -> what
  std::int64_t erasure_ = 0;
  std::map<std::string, std::function<void()>> erasedHandlers_;
};

// Holds a ticket for a scope and gives it back on every path.
class WriterTicket {
 public:
  explicit WriterTicket(const std::string& what, VaultWriters& writers = VaultWriters::shared());
  ~WriterTicket();
  WriterTicket(const WriterTicket&) = delete;
  WriterTicket& operator=(const WriterTicket&) = delete;

  // False when the library is held and no ticket was given.
  explicit operator bool() const { return ticket_.has_value(); }
  const std::optional<VaultWriters::Ticket>& ticket() const { return ticket_; }

 private:
  VaultWriters& writers_;
  std::optional<VaultWriters::Ticket> ticket_;
};

}  // namespace tessary::docops
