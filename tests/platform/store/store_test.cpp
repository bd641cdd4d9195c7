// Tests of the persistent store: typed round trips, persistence, crash safety and damaged files.
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/debug.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a file with SQLite directly, to build files the store did not write.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(code, SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

std::vector<LogEntry> Errors(const LogCapture& capture) {
  std::vector<LogEntry> errors;
  for (const LogEntry& entry : capture.entries()) {
    if (entry.level == LogLevel::Error) errors.push_back(entry);
  }
  return errors;
}

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Keys and texts are player-chosen: quotes, SQL syntax, UTF-8 and NUL bytes must pass untouched.
const std::string kTrickyKey = "Best'Time\"; DROP TABLE entries; --Zoë";
const std::string kNulKey = std::string("a\0b", 3);
const std::string kTrickyText = "Ωμέγα 🏁 'quoted' \"double\"; DELETE FROM entries;\n\ttab";
const std::string kNulText = std::string("x\0y\0", 4);

struct IntCase {
  std::string key;
  int value;
};
struct FloatCase {
  std::string key;
  uint32_t bits;
};
struct StringCase {
  std::string key;
  std::string value;
};

const std::vector<IntCase> kInts = {{"Currency", 1000}, {"Zero", 0},      {"Negative", -1},
                                    {"Max", INT_MAX},   {"Min", INT_MIN}, {kTrickyKey, 7},
                                    {kNulKey, 8}};
const std::vector<FloatCase> kFloats = {
    {"MasterVolume", std::bit_cast<uint32_t>(0.1f)},
    {"Whole", std::bit_cast<uint32_t>(3.0f)},
    {"NegativeZero", 0x80000000u},
    {"SmallestSubnormal", 0x00000001u},
    {"Largest", std::bit_cast<uint32_t>(std::numeric_limits<float>::max())},
    {"Infinity", 0x7f800000u},
    {"NegativeInfinity", 0xff800000u},
    {"QuietNanPayload", 0x7fc12345u},
    {"NegativeNan", 0xffc00001u},
    {"SignalingNan", 0x7f800001u}};
const std::vector<StringCase> kStrings = {{"PlayerName", "Ada"},
                                          {"Empty", ""},
                                          {"Tricky", kTrickyText},
                                          {"Nul", kNulText},
                                          {"Ключ 名前", "値"}};

void WriteAllCases(Store& store) {
  for (const IntCase& c : kInts) store.SetInt(c.key, c.value);
  for (const FloatCase& c : kFloats) store.SetFloat(c.key, FloatFromBits(c.bits));
  for (const StringCase& c : kStrings) store.SetString(c.key, c.value);
}

void ExpectAllCases(const Store& store) {
  for (const IntCase& c : kInts) EXPECT_EQ(store.GetInt(c.key, 42), c.value) << c.key;
  for (const FloatCase& c : kFloats) {
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(c.key, 42)), c.bits) << c.key;
  }
  for (const StringCase& c : kStrings) EXPECT_EQ(store.GetString(c.key, "?"), c.value) << c.key;
}

class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "apex_store_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _dir = pattern;
    _path = (fs::path(_dir) / "data" / "apex" / "save.db").string();
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(_dir, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(_dir, error);
  }

  std::string _dir;
  std::string _path;
};

TEST_F(StoreFileTest, ValuesRoundTripExactlyLiveAndAfterReopen) {
  LogCapture capture;
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    ASSERT_EQ(store->path(), _path);
    WriteAllCases(*store);
    ExpectAllCases(*store);
  }
  std::unique_ptr<Store> reopened = Store::OpenFile(_path);
  ExpectAllCases(*reopened);
  EXPECT_TRUE(Errors(capture).empty());
}

TEST(StoreMemoryTest, ValuesRoundTripAndNothingTouchesDisk) {
  std::unique_ptr<Store> store = Store::OpenMemory();
  EXPECT_EQ(store->path(), "");
  WriteAllCases(*store);
  ExpectAllCases(*store);
  store->DeleteKey("Currency");
  EXPECT_FALSE(store->HasKey("Currency"));
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("PlayerName"));
  EXPECT_TRUE(
      Store::OpenMemory()->GetString("PlayerName").empty());  // each memory store is its own
}

TEST_F(StoreFileTest, OneValuePerKeyAndReadsOfAnotherTypeGiveTheDefault) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    EXPECT_EQ(store->GetInt("Missing"), 0);
    EXPECT_EQ(store->GetFloat("Missing"), 0.0f);
    EXPECT_EQ(store->GetString("Missing"), "");
    EXPECT_FALSE(store->HasKey("Missing"));
    EXPECT_FALSE(store->HasKey("currency"));  // keys are case-sensitive

    store->SetInt("Laps", 3);
    store->SetFloat("Volume", 1.0f);  // integral, must still read back as a float
    store->SetString("Name", "12");
    store->SetInt("Replaced", 5);
    store->SetString("Replaced", "now text");
    store->SetString(std::string_view(), std::string_view());  // empty key and value are valid
  }
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  for (const char* key : {"Laps", "Volume", "Name", "Replaced"}) EXPECT_TRUE(store->HasKey(key));

  EXPECT_EQ(store->GetInt("Laps", -1), 3);
  EXPECT_EQ(store->GetFloat("Laps", 2.5f), 2.5f);
  EXPECT_EQ(store->GetString("Laps", "d"), "d");

  EXPECT_EQ(store->GetFloat("Volume", -1), 1.0f);
  EXPECT_EQ(store->GetInt("Volume", -1), -1);
  EXPECT_EQ(store->GetString("Volume", "d"), "d");

  EXPECT_EQ(store->GetString("Name"), "12");
  EXPECT_EQ(store->GetInt("Name", -1), -1);
  EXPECT_EQ(store->GetFloat("Name", -1), -1.0f);

  EXPECT_EQ(store->GetString("Replaced"), "now text");
  EXPECT_EQ(store->GetInt("Replaced", -1), -1);

  EXPECT_TRUE(store->HasKey(""));
  EXPECT_EQ(store->GetString("", "d"), "");
}

TEST_F(StoreFileTest, DeleteKeyAndDeleteAllPersist) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
    store->SetString(kTrickyKey, "x");
    store->SetFloat("BestTimeFloatCanyon", 61.5f);
    store->DeleteKey(kTrickyKey);
    store->DeleteKey("NeverSet");
    EXPECT_FALSE(store->HasKey(kTrickyKey));
  }
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    EXPECT_FALSE(store->HasKey(kTrickyKey));
    EXPECT_EQ(store->GetInt("Currency"), 1000);
    EXPECT_EQ(store->GetFloat("BestTimeFloatCanyon"), 61.5f);
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("Currency"));
  }
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    EXPECT_FALSE(store->HasKey("Currency"));
    EXPECT_FALSE(store->HasKey("BestTimeFloatCanyon"));
    store->SetInt("Currency", 1000);  // the store is usable after clearing, as a reset does
  }
  EXPECT_EQ(Store::OpenFile(_path)->GetInt("Currency"), 1000);
}

TEST_F(StoreFileTest, KeepsAValueWrittenJustBeforeTheProcessIsKilled) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 4321);
    store->SetString("PlayerName", "Killed");
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  EXPECT_EQ(store->path(), _path);
  EXPECT_EQ(store->GetInt("Currency"), 4321);
  EXPECT_EQ(store->GetString("PlayerName"), "Killed");
  EXPECT_TRUE(Errors(capture).empty());
}

TEST_F(StoreFileTest, ATransactionKilledBeforeItsCommitLeavesNoneOfItsWrites) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
  }
  // The child buys twice: the first purchase commits, the second dies before its commit.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    {
      Store::Transaction purchase(*store);
      store->SetInt("Currency", 400);
      store->SetInt("Coupe", 1);
    }
    store->BeginTransaction();
    store->SetInt("Currency", -100);
    store->BeginTransaction();  // nested: joins the outer one
    store->SetInt("Hatch", 1);
    store->CommitTransaction();
    if (store->GetInt("Hatch") != 1 || store->GetInt("Currency") != -100) _exit(1);
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child saw its own writes before the commit";

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  EXPECT_EQ(store->GetInt("Currency"), 400);
  EXPECT_EQ(store->GetInt("Coupe"), 1);
  EXPECT_FALSE(store->HasKey("Hatch"));
  store->BeginTransaction();
  store->SetInt("Hatch", 1);
  store->CommitTransaction();
  store->CommitTransaction();  // one commit too many does nothing
  store->SetInt("Ridge", 1);   // and later writes commit on their own again
  EXPECT_TRUE(Errors(capture).empty());
  store.reset();
  store = Store::OpenFile(_path);
  EXPECT_EQ(store->GetInt("Hatch"), 1);
  EXPECT_EQ(store->GetInt("Ridge"), 1);
}

TEST_F(StoreFileTest, GarbageFileIsMovedAsideWithItsLogAndAFreshStoreStarts) {
  fs::create_directories(fs::path(_path).parent_path());
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  WriteBytes(_path, garbage);
  WriteBytes(_path + "-wal", "stale log");

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  std::string moved = _path + ".damaged";
  EXPECT_TRUE(capture.Contains("Store: " + _path + ": file is not a database; moved it to " +
                                   moved + " and started a fresh store at " + _path,
                               LogLevel::Error));
  EXPECT_EQ(Errors(capture).size(), 1u);
  EXPECT_TRUE(ReadBytes(moved) == garbage);           // binary bytes make no useful failure message
  EXPECT_EQ(ReadBytes(moved + "-wal"), "stale log");  // the log travels with its database

  EXPECT_EQ(store->path(), _path);
  EXPECT_FALSE(store->HasKey("Currency"));
  store->SetInt("Currency", 1000);
  store.reset();
  EXPECT_EQ(Store::OpenFile(_path)->GetInt("Currency"), 1000);

  // A second damaged file does not overwrite the first one moved aside.
  WriteBytes(_path, "not a database either, but long enough to have a header.........");
  fs::remove(_path + "-wal");
  capture.Clear();
  store = Store::OpenFile(_path);
  EXPECT_TRUE(ReadBytes(moved) == garbage);  // binary bytes make no useful failure message
  EXPECT_EQ(ReadBytes(_path + ".damaged.1"),
            "not a database either, but long enough to have a header.........");
  ASSERT_EQ(Errors(capture).size(), 1u);
  EXPECT_NE(Errors(capture)[0].text.find(_path + ".damaged.1"), std::string::npos);
  EXPECT_FALSE(store->HasKey("Currency"));
}

// Files that open as SQLite but are not a store this program can trust.
TEST_F(StoreFileTest, WrongSchemaOrBrokenContentCountsAsDamaged) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* problem;  // part of the logged reason
  };
  auto storeWith = [](const char* sql) {
    return [sql](const std::string& path) {
      {
        std::unique_ptr<Store> store = Store::OpenFile(path);
        store->SetInt("Currency", 1000);
      }
      RunSql(path, sql);
    };
  };
  const std::vector<Case> cases = {
      {"foreign database",
       [](const std::string& path) { RunSql(path, "CREATE TABLE scores(name TEXT, points INT)"); },
       "user_version: expected 1, got 0"},
      {"newer version", storeWith("PRAGMA user_version=2"), "user_version: expected 1, got 2"},
      {"other columns",
       [](const std::string& path) {
         RunSql(
             path,
             "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value); PRAGMA user_version=1");
       },
       "table entries: column 1"},
      {"table missing",
       [](const std::string& path) {
         RunSql(path, "CREATE TABLE other(x); PRAGMA user_version=1");
       },
       "table entries: missing"},
      {"text in an int row", storeWith("UPDATE entries SET value = 'many'"),
       "entries: key \"Currency\": expected a 32-bit integer"},
      {"int out of range", storeWith("UPDATE entries SET value = 5000000000"),
       "expected a 32-bit integer"},
      {"unknown kind", storeWith("UPDATE entries SET kind = 9"), "unknown kind 9"},
      {"float out of range", storeWith("UPDATE entries SET kind = 1, value = 1e300"),
       "float out of range"},
      {"corrupted pages",
       [](const std::string& path) {
         {
           std::unique_ptr<Store> store = Store::OpenFile(path);
           for (int i = 0; i < 400; ++i) {
             store->SetString("Key" + std::to_string(i), std::string(200, 'v'));
           }
         }
         std::string bytes = ReadBytes(path);
         ASSERT_GT(bytes.size(), 16384u);
         for (size_t i = 4096; i < 16384; ++i) bytes[i] = static_cast<char>(0xA5);
         WriteBytes(path, bytes);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code error;
    fs::remove_all(fs::path(_path).parent_path(), error);
    fs::create_directories(fs::path(_path).parent_path());
    c.make(_path);
    std::string original = ReadBytes(_path);

    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    std::vector<LogEntry> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& text = errors[0].text;
    EXPECT_EQ(text.rfind("Store: " + _path + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.problem), std::string::npos) << text;
    EXPECT_NE(text.find("moved it to " + _path + ".damaged and started a fresh store"),
              std::string::npos)
        << text;
    EXPECT_TRUE(ReadBytes(_path + ".damaged") == original);  // moved untouched

    EXPECT_EQ(store->path(), _path);
    EXPECT_FALSE(store->HasKey("Currency"));
    store->SetInt("Fresh", 1);
    store.reset();
    capture.Clear();
    EXPECT_EQ(Store::OpenFile(_path)->GetInt("Fresh"), 1);
    EXPECT_TRUE(Errors(capture).empty());
  }
}

TEST_F(StoreFileTest, UnusableLocationFallsBackToMemory) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void()> prepare;
  };
  std::string blocker = (fs::path(_dir) / "file").string();
  std::string folder = (fs::path(_dir) / "folder.db").string();
  const std::vector<Case> cases = {
      {"parent is a file", blocker + "/save.db", [&] { WriteBytes(blocker, "x"); }},
      {"path is a folder", folder, [&] { fs::create_directories(folder + "/keep"); }},
      {"no path", "", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(c.path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), "");
    ASSERT_EQ(Errors(capture).size(), 1u);
    EXPECT_NE(Errors(capture)[0].text.find("progress is kept in memory only for this run"),
              std::string::npos);
    store->SetInt("Currency", 5);
    EXPECT_EQ(store->GetInt("Currency"), 5);
  }
  EXPECT_TRUE(fs::is_directory(folder + "/keep"));  // a folder in the way is never moved
}

TEST_F(StoreFileTest, WriteToADeletedFileLogsAndKeepsTheValueInMemory) {
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  store->SetInt("Currency", 1000);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(_path + suffix);

  LogCapture capture;
  store->SetInt("Currency", 1500);
  store->SetString(kTrickyKey, "v");
  store->DeleteAll();
  store->SetFloat("Volume", 0.5f);

  std::vector<LogEntry> errors = Errors(capture);
  ASSERT_EQ(errors.size(), 4u);  // one line per failed write
  EXPECT_EQ(errors[0].text.rfind("Store: " + _path + ": could not save key \"Currency\": ", 0), 0u)
      << errors[0].text;
  EXPECT_EQ(errors[2].text.rfind("Store: " + _path + ": could not delete all keys: ", 0), 0u)
      << errors[2].text;
  EXPECT_FALSE(store->HasKey("Currency"));
  EXPECT_EQ(store->GetFloat("Volume"), 0.5f);
}

TEST_F(StoreFileTest, FailedCommitLogsOneLineAndKeepsTheValueInMemory) {
  // The child runs out of file size, which fails the commit the way a full disk does.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
    std::error_code error;
    auto limit = static_cast<rlim_t>(
        std::max(fs::file_size(_path, error), fs::file_size(_path + "-wal", error)));
    rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(10);
    LogCapture capture;
    store->SetInt("Currency", 2000);
    if (Errors(capture).size() != 1) _exit(11);
    if (Errors(capture)[0].text.rfind("Store: " + _path + ": could not save key \"Currency\": ",
                                      0) != 0) {
      _exit(12);
    }
    if (store->GetInt("Currency") != 2000) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  EXPECT_EQ(store->GetInt("Currency"), 1000);  // the failed commit left the file intact
  EXPECT_TRUE(Errors(capture).empty());
}

TEST(StoreDefaultPathTest, FollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> save, xdg, home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/tmp/s.db", "/x/data", "/home/p", "/tmp/s.db"},
      {std::nullopt, "/x/data", "/home/p", "/x/data/apex/save.db"},
      {"", "/x/data", "/home/p", "/x/data/apex/save.db"},
      {std::nullopt, std::nullopt, "/home/p", "/home/p/.local/share/apex/save.db"},
      {std::nullopt, "relative/data", "/home/p", "/home/p/.local/share/apex/save.db"},
  };
  const char* names[] = {"APEX_SAVE_PATH", "XDG_DATA_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  auto apply = [&](const std::optional<std::string>* values) {
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i]->c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
  };
  for (const Case& c : cases) {
    const std::optional<std::string> values[] = {c.save, c.xdg, c.home};
    apply(values);
    EXPECT_EQ(Store::DefaultPath(), c.expected);
  }
  apply(saved);
}

TEST(StoreMainTest, IsAMemoryStoreUntilOneIsSet) {
  Store::SetMain(nullptr);
  Store& first = Store::Main();
  EXPECT_EQ(first.path(), "");
  first.SetInt("Currency", 3);
  EXPECT_EQ(Store::Main().GetInt("Currency"), 3);  // the same store on every use

  std::unique_ptr<Store> replacement = Store::OpenMemory();
  replacement->SetString("PlayerName", "Ada");
  Store::SetMain(std::move(replacement));
  EXPECT_EQ(Store::Main().GetString("PlayerName"), "Ada");
  EXPECT_FALSE(Store::Main().HasKey("Currency"));
  Store::SetMain(nullptr);
}

}  // namespace
}  // namespace apex
