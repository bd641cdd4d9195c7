// The persistent key-value store: SQLite file handling, loading and write-through.
#include "platform/store/store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/debug.h"
#include "platform/core/utf8.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the table changes shape; a file with another version is not read.
constexpr int kSchemaVersion = 1;
constexpr int kMaxDamagedSuffix = 1000;

// Stored in the `kind` column so a float that happens to be integral never reads back as an int.
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

constexpr const char* kCreateTable =
    "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM entries ORDER BY key";
constexpr const char* kUpsert = "REPLACE INTO entries(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kDeleteOne = "DELETE FROM entries WHERE key = ?1";
constexpr const char* kDeleteEvery = "DELETE FROM entries";

// Another connection holding the lock must not make a healthy file look damaged.
constexpr int kBusyTimeoutMs = 2000;

Error Fail(const std::string& path, std::string_view problem) {
  return Error{path + ": " + std::string(problem)};
}

// Only SQLite's own verdict on a file's bytes makes it damaged; everything else (locks,
// permissions, another program's tables) leaves the file as it is.
bool IsDamaged(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// The first line of an integrity report that names a problem, so the log line stays one line.
std::string FirstProblem(const std::string& report) {
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string_view line(report.data() + start, end - start);
    if (!line.empty() && !line.starts_with("***")) return std::string(line);
    start = end + 1;
  }
  return report;
}

// SQLITE_STATIC: the text outlives the step, and the bindings are cleared right after it. An empty
// view may have no data pointer, which SQLite would bind as NULL instead of "".
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                      SQLITE_UTF8);
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The first free name of "<path>.damaged", "<path>.damaged.1", ... ("" when all are taken).
std::string FreeDamagedPath(const std::string& path) {
  for (int i = 0; i <= kMaxDamagedSuffix; ++i) {
    std::string candidate = path + ".damaged" + (i == 0 ? "" : "." + std::to_string(i));
    std::error_code error;
    bool taken = fs::exists(fs::symlink_status(candidate, error)) ||
                 fs::exists(fs::symlink_status(candidate + "-wal", error));
    if (!taken) return candidate;
  }
  return "";
}

// Moves the database and its write-ahead log aside together, so the moved copy can still be opened
// and a stale log is never replayed into the fresh file.
bool MoveAside(const std::string& path, const std::string& destination, std::string& problem) {
  std::error_code error;
  fs::rename(path, destination, error);
  if (error) {
    problem = "could not move it to " + destination + ": " + error.message();
    return false;
  }
  if (fs::exists(fs::symlink_status(path + "-wal", error))) {
    fs::rename(path + "-wal", destination + "-wal", error);
    if (error) fs::remove(path + "-wal", error);
  }
  // The shared-memory index is rebuilt from the log; it only has to go.
  fs::remove(path + "-shm", error);
  return true;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return entry->pw_dir;
  }
  return "";
}

std::unique_ptr<Store>& MainSlot() {
  static std::unique_ptr<Store> main;
  return main;
}

}  // namespace

void Store::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

void Store::DatabaseDeleter::operator()(sqlite3* db) const { sqlite3_close(db); }

std::unique_ptr<Store> Store::OpenMemory() { return std::unique_ptr<Store>(new Store()); }

std::unique_ptr<Store> Store::OpenFile(const std::string& path) {
  std::unique_ptr<Store> store(new Store());
  auto inMemory = [&](const std::string& reason) {
    Debug::LogError("Store: " + reason + "; progress is kept in memory only for this run");
    store->Detach();
    store->_requestedPath = path;
    return std::move(store);
  };
  if (path.empty()) return inMemory("no save file path given");

  std::error_code error;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, error);
    if (error) {
      return inMemory(path + ": could not create folder " + parent.string() + ": " +
                      error.message());
    }
  }
  fs::file_status link = fs::symlink_status(path, error);
  fs::file_status status = fs::status(path, error);
  if (fs::is_symlink(link) && !fs::exists(status))
    return inMemory(path + ": is a link to nothing");
  if (fs::is_directory(status)) return inMemory(path + ": is a folder, not a save file");
  if (fs::exists(status) && !fs::is_regular_file(status))
    return inMemory(path + ": is not a regular file");
  if (fs::exists(status) && access(path.c_str(), R_OK | W_OK) != 0)
    return inMemory(path + ": cannot be read and written: " +
                    std::error_code(errno, std::generic_category()).message());

  bool damaged = false;
  Status attached = store->Attach(path, damaged);
  if (attached) {
    store->_requestedPath = path;
    store->ResetBadKeys();
    return store;
  }
  // Only a regular file (not a link to one) that SQLite itself finds damaged is moved aside.
  if (!damaged || !fs::is_regular_file(fs::symlink_status(path, error)))
    return inMemory(attached.error());

  std::string destination = FreeDamagedPath(path);
  std::string problem = "no free name to move it aside";
  if (destination.empty() || !MoveAside(path, destination, problem)) {
    return inMemory(attached.error() + "; " + problem);
  }
  Debug::LogError("Store: " + attached.error() + "; moved it to " + destination +
                  " and started a fresh store at " + path);
  Status fresh = store->Attach(path, damaged);
  if (!fresh) return inMemory(fresh.error());
  store->_requestedPath = path;
  return store;
}

std::string Store::DefaultPath() {
  if (const char* save = std::getenv("APEX_SAVE_PATH"); save && *save) return save;
  // Relative values are invalid for XDG folders and are ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    return (fs::path(data) / "apex" / "save.db").string();
  }
  std::string home = HomeFolder();
  fs::path base = home.empty() ? fs::path(".local/share") : fs::path(home) / ".local" / "share";
  return (base / "apex" / "save.db").string();
}

Store& Store::Main() {
  std::unique_ptr<Store>& main = MainSlot();
  if (!main) main = OpenMemory();
  return *main;
}

void Store::SetMain(std::unique_ptr<Store> store) { MainSlot() = std::move(store); }

Store::~Store() = default;

const std::string& Store::path() const { return _path; }

Status Store::Attach(const std::string& path, bool& damaged) {
  Detach();
  damaged = false;
  _errorCode = SQLITE_OK;
  sqlite3* raw = nullptr;
  int code =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  _db.reset(raw);  // closed by the deleter even when the open failed
  if (code != SQLITE_OK) {
    Error failure = Fail(path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
    damaged = IsDamaged(raw ? sqlite3_extended_errcode(raw) : code);
    Detach();
    return failure;
  }
  _path = path;
  sqlite3_extended_result_codes(_db.get(), 1);
  sqlite3_busy_timeout(_db.get(), kBusyTimeoutMs);

  // The schema is checked before WAL is switched on, so a file that is not ours is left as it was.
  for (Status (Store::*step)() :
       {&Store::CheckSchema, &Store::Configure, &Store::ReadAll, &Store::PrepareWrites}) {
    _errorCode = SQLITE_OK;
    Status done = (this->*step)();
    if (!done) {
      damaged = IsDamaged(_errorCode);
      // Closing would otherwise fold the log into the file and delete it before it is moved aside.
      sqlite3_db_config(_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      Detach();
      return done;
    }
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    _fileDevice = static_cast<uint64_t>(info.st_dev);
    _fileInode = static_cast<uint64_t>(info.st_ino);
  }
  return {};
}

Status Store::Configure() {
  sqlite3* db = _db.get();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &raw, nullptr) != SQLITE_OK) {
    return DatabaseError("journal_mode");
  }
  Statement mode(raw);
  if (sqlite3_step(mode.get()) != SQLITE_ROW) return DatabaseError("journal_mode");
  if (ColumnString(mode.get(), 0) != "wal") {
    return Fail(_path,
                "journal_mode: could not switch to WAL (got " + ColumnString(mode.get(), 0) + ")");
  }
  mode.reset();
  // NORMAL in WAL mode keeps every commit across a crash of the process, only a power loss can
  // drop the last few.
  if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return DatabaseError("synchronous");
  }
  return {};
}

Status Store::CheckSchema() {
  sqlite3* db = _db.get();
  auto single = [&](const char* sql, sqlite3_int64& out) -> Status {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
      return DatabaseError("");
    }
    Statement statement(raw);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return DatabaseError("");
    out = sqlite3_column_int64(statement.get(), 0);
    return {};
  };

  // The first statement reads the header, so this is where a file that is no database fails.
  sqlite3_int64 version = 0;
  sqlite3_int64 objects = 0;
  if (Status read = single("PRAGMA user_version", version); !read) return read;
  if (Status read = single("SELECT count(*) FROM sqlite_schema", objects); !read) return read;

  if (version == 0 && objects == 0) {
    std::string create = std::string("BEGIN; ") + kCreateTable +
                         "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Error failure = DatabaseError("creating table entries");
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return failure;
    }
    return {};
  }
  if (version != kSchemaVersion) {
    return Fail(_path, "user_version: expected " + std::to_string(kSchemaVersion) + ", got " +
                           std::to_string(version));
  }

  sqlite3_int64 rows = 0;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK) {
    return DatabaseError("");
  }
  Statement check(raw);
  while (sqlite3_step(check.get()) == SQLITE_ROW) {
    std::string report = ColumnString(check.get(), 0);
    if (report != "ok") {
      _errorCode = SQLITE_CORRUPT;  // SQLite's own check found the pages damaged
      return Fail(_path, "integrity check: " + FirstProblem(report));
    }
    ++rows;
  }
  if (rows == 0) return DatabaseError("integrity check");
  check.reset();

  struct Column {
    const char* name;
    const char* type;
    int notNull;
    int primaryKey;
  };
  constexpr Column kColumns[] = {
      {"key", "TEXT", 1, 1}, {"kind", "INTEGER", 1, 0}, {"value", "", 0, 0}};
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(entries)", -1, &raw, nullptr) != SQLITE_OK) {
    return DatabaseError("");
  }
  Statement info(raw);
  size_t count = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
    if (count == std::size(kColumns)) return Fail(_path, "table entries: too many columns");
    const Column& expected = kColumns[count];
    if (ColumnString(info.get(), 1) != expected.name ||
        ColumnString(info.get(), 2) != expected.type ||
        sqlite3_column_int(info.get(), 3) != expected.notNull ||
        sqlite3_column_int(info.get(), 5) != expected.primaryKey) {
      return Fail(_path, "table entries: column " + std::to_string(count) + ": expected " +
                             expected.name + " " + expected.type + ", got " +
                             ColumnString(info.get(), 1) + " " + ColumnString(info.get(), 2));
    }
    ++count;
  }
  if (step != SQLITE_DONE) return DatabaseError("");
  if (count == 0) return Fail(_path, "table entries: missing");
  if (count != std::size(kColumns)) return Fail(_path, "table entries: too few columns");
  return {};
}

Status Store::ReadAll() {
  sqlite3* db = _db.get();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, kSelectAll, -1, &raw, nullptr) != SQLITE_OK) {
    return DatabaseError("");
  }
  Statement select(raw);
  _badKeys.clear();
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    std::string key = ColumnString(row, 0);
    // A malformed row costs its own key only: it is reset once the store is open.
    auto bad = [&](std::string_view problem, bool textKey = true) {
      _badKeys.push_back({key, textKey, std::string(problem)});
    };
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
      bad("key is not text", false);
      continue;
    }
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
      bad("kind is not an integer");
      continue;
    }
    sqlite3_int64 kind = sqlite3_column_int64(row, 1);
    int valueType = sqlite3_column_type(row, 2);

    if (kind == kKindInt) {
      sqlite3_int64 number = sqlite3_column_int64(row, 2);
      if (valueType != SQLITE_INTEGER || number < INT32_MIN || number > INT32_MAX) {
        bad("expected a 32-bit integer");
        continue;
      }
      _values.emplace(std::move(key), static_cast<int>(number));
    } else if (kind == kKindFloat) {
      if (valueType == SQLITE_FLOAT) {
        double number = sqlite3_column_double(row, 2);
        if (std::isfinite(number) && std::fabs(number) > FLT_MAX) {
          bad("float out of range");
          continue;
        }
        _values.emplace(std::move(key), static_cast<float>(number));
      } else if (valueType == SQLITE_INTEGER) {
        // SQLite cannot hold NaN as REAL, so those floats are kept as their 32 bits.
        sqlite3_int64 bits = sqlite3_column_int64(row, 2);
        if (bits < 0 || bits > UINT32_MAX) {
          bad("expected float bits");
          continue;
        }
        _values.emplace(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(bits)));
      } else {
        bad("expected a float");
      }
    } else if (kind == kKindString) {
      if (valueType != SQLITE_TEXT) {
        bad("expected text");
        continue;
      }
      // Text written by anything else may not be UTF-8; it is read back repaired, never fatal.
      _values.emplace(std::move(key), Utf8::Sanitize(ColumnString(row, 2)));
    } else {
      bad("unknown kind " + std::to_string(kind));
    }
  }
  if (step != SQLITE_DONE) return DatabaseError("entries");
  return {};
}

void Store::ResetBadKeys() {
  for (const BadKey& bad : _badKeys) {
    Debug::LogError("Store: " + _path + ": key " + Quoted(Utf8::Printable(bad.key)) + ": " +
                    bad.problem + "; the key is reset");
    if (bad.text) {
      BindText(_delete.get(), 1, bad.key);
      RunWrite(_delete.get(), "could not reset key ", bad.key);
    } else if (sqlite3_exec(_db.get(), "DELETE FROM entries WHERE typeof(key) != 'text'", nullptr,
                            nullptr, nullptr) != SQLITE_OK) {
      Debug::LogError("Store: " + _path + ": could not reset keys that are not text: " +
                      sqlite3_errmsg(_db.get()));
    }
  }
  _badKeys.clear();
}

Status Store::PrepareWrites() {
  sqlite3* db = _db.get();
  std::pair<Statement*, const char*> statements[] = {
      {&_upsert, kUpsert}, {&_delete, kDeleteOne}, {&_deleteAll, kDeleteEvery}};
  for (auto& [statement, sql] : statements) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      return DatabaseError("preparing writes");
    }
    statement->reset(raw);
  }
  return {};
}

Error Store::DatabaseError(std::string_view context) {
  _errorCode = sqlite3_extended_errcode(_db.get());
  std::string message = sqlite3_errmsg(_db.get());
  return Fail(_path, context.empty() ? message : std::string(context) + ": " + message);
}

void Store::Detach() {
  _deleteAll.reset();
  _delete.reset();
  _upsert.reset();
  _db.reset();
  _values.clear();
  _path.clear();
  _transactionDepth = 0;
  _writeFailing = false;
  _badKeys.clear();
  _fileDevice = 0;
  _fileInode = 0;
}

int Store::GetInt(std::string_view key, int defaultValue) const {
  auto found = _values.find(key);
  if (found == _values.end()) return defaultValue;
  const int* value = std::get_if<int>(&found->second);
  return value ? *value : defaultValue;
}

float Store::GetFloat(std::string_view key, float defaultValue) const {
  auto found = _values.find(key);
  if (found == _values.end()) return defaultValue;
  const float* value = std::get_if<float>(&found->second);
  return value ? *value : defaultValue;
}

std::string Store::GetString(std::string_view key, std::string_view defaultValue) const {
  auto found = _values.find(key);
  if (found == _values.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&found->second);
  return value ? *value : std::string(defaultValue);
}

bool Store::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void Store::SetInt(std::string_view key, int value) { Put(key, value); }

void Store::SetFloat(std::string_view key, float value) { Put(key, value); }

void Store::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

void Store::Put(std::string_view key, Value value) {
  auto found = _values.find(key);
  if (found == _values.end()) {
    found = _values.emplace(std::string(key), std::move(value)).first;
  } else {
    found->second = std::move(value);
  }
  if (!_upsert) return;

  sqlite3_stmt* statement = _upsert.get();
  BindText(statement, 1, key);
  const Value& stored = found->second;
  if (const int* number = std::get_if<int>(&stored)) {
    sqlite3_bind_int(statement, 2, kKindInt);
    sqlite3_bind_int(statement, 3, *number);
  } else if (const float* real = std::get_if<float>(&stored)) {
    sqlite3_bind_int(statement, 2, kKindFloat);
    if (std::isnan(*real)) {
      sqlite3_bind_int64(statement, 3, std::bit_cast<uint32_t>(*real));
    } else {
      sqlite3_bind_double(statement, 3, static_cast<double>(*real));
    }
  } else {
    const std::string& text = std::get<std::string>(stored);
    sqlite3_bind_int(statement, 2, kKindString);
    BindText(statement, 3, text);
  }
  RunWrite(statement, "could not save key ", key);
}

void Store::DeleteKey(std::string_view key) {
  auto found = _values.find(key);
  if (found != _values.end()) _values.erase(found);
  if (!_delete) return;
  BindText(_delete.get(), 1, key);
  RunWrite(_delete.get(), "could not delete key ", key);
}

void Store::DeleteAll() {
  _values.clear();
  if (!_deleteAll) return;
  RunWrite(_deleteAll.get(), "could not delete all keys", std::nullopt);
}

void Store::BeginTransaction() {
  if (_transactionDepth++ > 0 || !_db) return;
  // IMMEDIATE takes the write lock now, so the commit cannot fail for a reader holding it.
  RunPlain("BEGIN IMMEDIATE", "could not begin a transaction");
}

void Store::CommitTransaction() {
  if (_transactionDepth == 0) return;
  if (--_transactionDepth > 0 || !_db) return;
  if (sqlite3_get_autocommit(_db.get())) return;  // the BEGIN failed; every write committed alone
  // A lost commit means the file holds none of the transaction's writes.
  if (!RunPlain("COMMIT", "could not commit a transaction")) _writeFailing = true;
  // A failed commit leaves the transaction open; roll it back so later writes commit again.
  if (!sqlite3_get_autocommit(_db.get()))
    sqlite3_exec(_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Store::RunPlain(const char* sql, std::string_view action) {
  char* message = nullptr;
  bool done = sqlite3_exec(_db.get(), sql, nullptr, nullptr, &message) == SQLITE_OK;
  if (!done) {
    Debug::LogError("Store: " + _path + ": " + std::string(action) + ": " +
                    (message ? message : sqlite3_errmsg(_db.get())));
  }
  sqlite3_free(message);
  return done;
}

void Store::RunWrite(sqlite3_stmt* statement, std::string_view action,
                     std::optional<std::string_view> key) {
  bool failed = false;
  auto logFailure = [&](std::string_view problem) {
    failed = true;
    if (_writeFailing) return;  // said once; the next success re-arms the message
    Debug::LogError("Store: " + _path + ": " + std::string(action) +
                    (key ? Quoted(Utf8::Printable(*key)) : "") + ": " + std::string(problem) +
                    "; progress is kept in memory only until a save succeeds");
  };
  // SQLite keeps writing into a file that was deleted or replaced under it without any error, and
  // those writes would be lost at exit, so they are reported as failed instead.
  struct stat info {};
  if (stat(_path.c_str(), &info) != 0 || static_cast<uint64_t>(info.st_dev) != _fileDevice ||
      static_cast<uint64_t>(info.st_ino) != _fileInode) {
    logFailure("the file was moved or deleted while the game was running");
  } else if (sqlite3_step(statement) != SQLITE_DONE) {
    // Read before the reset, which may replace the connection's message.
    logFailure(sqlite3_errmsg(_db.get()));
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  _writeFailing = failed;
}

}  // namespace apex
