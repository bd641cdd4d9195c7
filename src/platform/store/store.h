// The persistent key-value store: typed values kept in memory and written through to SQLite.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace apex {

/// One value per key: a 32-bit integer, a float or a string. Keys are case-sensitive free text.
/// Every key is read into memory when the store opens; every Set/Delete is committed to the file
/// before it returns, so a value survives the process being killed right after the call.
class Store {
 public:
  /// Opens or creates the SQLite store at `path` (parent folders created). A regular file that
  /// SQLite reports as not a database or as corrupt is renamed to "<path>.damaged" (or
  /// .damaged.1, .2, ... if taken), an error is logged naming both paths, and a fresh store is
  /// created at `path`. Anything else in the way (a device, a folder, a dangling link, a file
  /// that cannot be read or written, a folder that cannot be written, another program's database
  /// or another version's) is left untouched: one error says what is wrong and the store lives in
  /// memory for this run. A value of the wrong type resets that key alone. Never returns null,
  /// never throws.
  static std::unique_ptr<Store> OpenFile(const std::string& path);
  static std::unique_ptr<Store> OpenMemory();
  /// APEX_SAVE_PATH if set, else $XDG_DATA_HOME/apex/save.db, else $HOME/.local/share/apex/save.db.
  static std::string DefaultPath();
  /// The store game code uses; an in-memory store is made on first use when none was set.
  static Store& Main();
  static void SetMain(std::unique_ptr<Store> store);

  /// The stored value, or `defaultValue` when the key is missing or holds another type.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  /// Replaces whatever the key held, whatever its type. A failed write logs one error line and
  /// keeps the value in memory for the rest of the run.
  void SetInt(std::string_view key, int value);
  /// Every float bit pattern reads back exactly, including -0 and NaN payloads.
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;  ///< any type
  void DeleteKey(std::string_view key);
  void DeleteAll();
  const std::string& path() const;  ///< "" for memory stores

  /// Groups the writes made until the matching CommitTransaction into one commit, so that after
  /// a crash the file holds either all of them or none (a purchase takes the price and gives the
  /// item together). Nested pairs join the outermost one. Reads see every write at once.
  void BeginTransaction();
  void CommitTransaction();
  /// Begins a transaction and commits it when it goes out of scope.
  class Transaction {
   public:
    explicit Transaction(Store& store) : _store(store) { _store.BeginTransaction(); }
    ~Transaction() { _store.CommitTransaction(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Store& _store;
  };
  /// The path OpenFile was given, also when the store fell back to memory ("" for OpenMemory).
  const std::string& requestedPath() const { return _requestedPath; }
  /// Whether values reach a file: attached to one and its last write succeeded.
  bool keepsProgress() const { return _upsert != nullptr && !_writeFailing; }
  ~Store();

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

 private:
  using Value = std::variant<int, float, std::string>;

  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  struct DatabaseDeleter {
    void operator()(sqlite3* db) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

  Store() = default;

  /// Opens `path`, checks it is a store of this version (creating the table in an empty file),
  /// reads every key and prepares the writes. On failure the store is left detached and
  /// `damaged` says whether the file itself is at fault (false when it is merely locked).
  Result<void> Attach(const std::string& path, bool& damaged);
  Result<void> Configure();
  Result<void> CheckSchema();
  Result<void> ReadAll();
  Result<void> PrepareWrites();
  void Detach();
  void Put(std::string_view key, Value value);
  /// Runs one bound write and clears it; on the first failure after a success (or the open) logs
  /// `action`, the quoted key and the reason; further failures in a row are not logged again.
  void RunWrite(sqlite3_stmt* statement, std::string_view action,
                std::optional<std::string_view> key);
  /// The connection's last error as "<path>: <context>: <message>"; remembers its code.
  Error DatabaseError(std::string_view context);
  /// Runs a statement without bindings (BEGIN, COMMIT); on failure logs `action` and the reason.
  /// Returns whether it ran.
  bool RunPlain(const char* sql, std::string_view action);

  /// Deletes the rows ReadAll found malformed, each logged once.
  void ResetBadKeys();

  struct BadKey {
    std::string key;
    bool text = true;  ///< false when the key column itself is not text
    std::string problem;
  };

  std::string _path;
  std::string _requestedPath;
  bool _writeFailing = false;
  std::vector<BadKey> _badKeys;
  int _errorCode = 0;  ///< SQLite extended code of the last failure while attaching
  // Identity of the opened file, to notice it being deleted or replaced while the game runs.
  uint64_t _fileDevice = 0;
  uint64_t _fileInode = 0;
  int _transactionDepth = 0;  ///< open BeginTransaction calls
  std::map<std::string, Value, std::less<>> _values;
  // Declared before the statements so they are finalized before the connection closes.
  Database _db;
  Statement _upsert;
  Statement _delete;
  Statement _deleteAll;
};

}  // namespace apex
