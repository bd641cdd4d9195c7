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

// The bytes come back exactly as stored, NULs included. A file that can't be opened gives an empty
// string, because the two iterators are then equal from the start.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The folder must exist beforehand, since an ofstream creates the file
// but not its parents; tests that plant a file before the store has run call create_directories
// first.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a file with SQLite directly, to build files the store did not write.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ needs a function that returns void, and on failure it leaves only this helper: the
  // calling test carries on with the failure recorded.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(code, SQLITE_OK) << (message ? message : "");
  // SQLite allocates the message, so its own free must release it. After a success the pointer is
  // still null, which sqlite3_free accepts.
  sqlite3_free(message);
  sqlite3_close(db);
}

// Keeps only Error entries, in the order they were logged, so tests can demand an exact number of
// error lines without being upset by lines of other levels.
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
// The explicit length of 3 keeps the NUL and the "b" after it; built from the bare literal, the
// string would end after "a".
const std::string kNulKey = std::string("a\0b", 3);
const std::string kTrickyText = "Ωμέγα 🏁 'quoted' \"double\"; DELETE FROM entries;\n\ttab";
// Four bytes, so the last NUL is part of the value and not just the terminator. This catches code
// that measures text with strlen or trims at its end.
const std::string kNulText = std::string("x\0y\0", 4);

struct IntCase {
  std::string key;
  int value;
};
// Holds the bit pattern and not a float, because float equality is wrong for this purpose: a NaN
// never equals itself, and -0.0 equals 0.0.
struct FloatCase {
  std::string key;
  uint32_t bits;
};
struct StringCase {
  std::string key;
  std::string value;
};

// Keys must differ across kInts, kFloats and kStrings as well as within each list: a key holds one
// value whatever its type, so a repeated key would be overwritten and its first case would fail.
// This list also has to stay below kTrickyKey and kNulKey, as globals in one source file are
// initialised from top to bottom.
const std::vector<IntCase> kInts = {{"Currency", 1000}, {"Zero", 0},      {"Negative", -1},
                                    {"Max", INT_MAX},   {"Min", INT_MIN}, {kTrickyKey, 7},
                                    {kNulKey, 8}};
// The NaN cases differ from one another only in sign and payload bits. SignalingNan is the
// strictest: 0x7f800001 has its quiet bit clear, and an ordinary conversion to double and back
// typically sets it, giving 0x7fc00001, which the bitwise check rejects.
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

// The defaults 42 and "?" occur nowhere among the expected values, so a key that is missing or has
// the wrong type can't pass by returning its default.
void ExpectAllCases(const Store& store) {
  for (const IntCase& c : kInts) EXPECT_EQ(store.GetInt(c.key, 42), c.value) << c.key;
  for (const FloatCase& c : kFloats) {
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(c.key, 42)), c.bits) << c.key;
  }
  for (const StringCase& c : kStrings) EXPECT_EQ(store.GetString(c.key, "?"), c.value) << c.key;
}

// Gives each test a fresh temporary directory and a save path inside it. The "data/apex" folders
// are deliberately not created here, so a test that starts with OpenFile also relies on the store
// to make them.
class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "apex_store_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; afterwards
    // pattern holds the real directory name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _dir = pattern;
    _path = (fs::path(_dir) / "data" / "apex" / "save.db").string();
  }
  void TearDown() override {
    std::error_code error;
    // Removing entries needs write and search permission on the directory, so the owner's bits are
    // added back before the cleanup. The error_code overloads keep a failed cleanup from throwing.
    fs::permissions(_dir, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(_dir, error);
  }

  std::string _dir;
  std::string _path;
};

TEST_F(StoreFileTest, ValuesRoundTripExactlyLiveAndAfterReopen) {
  LogCapture capture;
  {
    // The inner scope closes this store before the file is opened again, so the second round of
    // checks can only be answered from disk.
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    // A store that fell back to memory would pass the live checks too; its path would be empty, so
    // this assertion proves that the file is in use.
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
  // Currency and PlayerName were set in the first store, so a second one sharing its data could
  // show them; an empty result here, after DeleteAll, goes with the fresh instance.
  EXPECT_TRUE(
      Store::OpenMemory()->GetString("PlayerName").empty());  // each memory store is its own
}

// Reads never convert between types. The values are picked to tempt a conversion: 3 could be read
// as a float, 1.0f as an int and "12" as a number, yet each such read must return the caller's
// default.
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
    // A default string_view has a null data pointer. SQLite binds a null text pointer as SQL NULL,
    // so handing it straight through would not store an empty string.
    store->SetString(std::string_view(), std::string_view());  // empty key and value are valid
  }
  // Everything below runs on a newly opened store, so the type of each value must have been saved
  // along with it.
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
  // The default "d" tells a stored empty string from a missing key, which would also look empty
  // with the usual default.
  EXPECT_EQ(store->GetString("", "d"), "");
}

TEST_F(StoreFileTest, DeleteKeyAndDeleteAllPersist) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
    store->SetString(kTrickyKey, "x");
    store->SetFloat("BestTimeFloatCanyon", 61.5f);
    store->DeleteKey(kTrickyKey);
    // Deleting a key that was never set must be harmless, and the reopened store below must still
    // hold the other values.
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
  // The temporary store lives until the end of this statement, so it is open for the read and
  // closed straight after.
  EXPECT_EQ(Store::OpenFile(_path)->GetInt("Currency"), 1000);
}

TEST_F(StoreFileTest, KeepsAValueWrittenJustBeforeTheProcessIsKilled) {
  {
    // This store is closed before fork, because a SQLite connection must not be carried into a
    // child process. Parent and child each open their own.
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 4321);
    store->SetString("PlayerName", "Killed");
    // SIGKILL can't be caught, so no destructor runs and the store is never closed. Only what each
    // Set call had already handed to the operating system can survive; this covers a killed
    // process, not a power cut.
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must have died from the signal. An ordinary exit would mean the kill never happened
  // and the checks below would prove nothing.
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
      // The guard's braces matter: the transaction has to end before the second purchase begins,
      // or the 400 and the Coupe would be lost with it. The parent checks that both were kept.
      Store::Transaction purchase(*store);
      store->SetInt("Currency", 400);
      store->SetInt("Coupe", 1);
    }
    store->BeginTransaction();
    store->SetInt("Currency", -100);
    store->BeginTransaction();  // nested: joins the outer one
    store->SetInt("Hatch", 1);
    // Ends only the nested level. The outer transaction is still open when the kill comes, so
    // neither the -100 nor the Hatch may reach the file.
    store->CommitTransaction();
    // A gtest failure recorded in the child would stay in the child's copy of memory, so it
    // reports through its exit status. Leaving with 1 makes WIFSIGNALED false in the parent and
    // fails the assertion there.
    if (store->GetInt("Hatch") != 1 || store->GetInt("Currency") != -100) _exit(1);
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child saw its own writes before the commit";

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  // 400 is the balance after the first purchase: 1000 would mean that its commit was lost, -100
  // that the unfinished second one leaked through.
  EXPECT_EQ(store->GetInt("Currency"), 400);
  EXPECT_EQ(store->GetInt("Coupe"), 1);
  EXPECT_FALSE(store->HasKey("Hatch"));
  store->BeginTransaction();
  store->SetInt("Hatch", 1);
  store->CommitTransaction();
  store->CommitTransaction();  // one commit too many does nothing
  store->SetInt("Ridge", 1);   // and later writes commit on their own again
  EXPECT_TRUE(Errors(capture).empty());
  // Assigning alone would open the new store before destroying the old one. Resetting first closes
  // the file, so the values read next come from disk.
  store.reset();
  store = Store::OpenFile(_path);
  EXPECT_EQ(store->GetInt("Hatch"), 1);
  EXPECT_EQ(store->GetInt("Ridge"), 1);
}

TEST_F(StoreFileTest, GarbageFileIsMovedAsideWithItsLogAndAFreshStoreStarts) {
  fs::create_directories(fs::path(_path).parent_path());
  std::string garbage;
  // 131 is odd, so the pattern runs through all 256 byte values before repeating: 7, 138, 13 and
  // so on. It doesn't begin with SQLite's "SQLite format 3" header, which is why the file is
  // refused.
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  WriteBytes(_path, garbage);
  // SQLite looks for a write-ahead log under the database name plus "-wal". Left in place, this
  // one would sit beside the fresh database it doesn't belong to.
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
  // Ensures that the second damaged file has no log beside it. fs::remove just returns false if
  // the log is already gone.
  fs::remove(_path + "-wal");
  // Drops the line about the first damaged file, so the count of one below belongs to the second
  // alone.
  capture.Clear();
  store = Store::OpenFile(_path);
  EXPECT_TRUE(ReadBytes(moved) == garbage);  // binary bytes make no useful failure message
  EXPECT_EQ(ReadBytes(_path + ".damaged.1"),
            "not a database either, but long enough to have a header.........");
  ASSERT_EQ(Errors(capture).size(), 1u);
  EXPECT_NE(Errors(capture)[0].text.find(_path + ".damaged.1"), std::string::npos);
  EXPECT_FALSE(store->HasKey("Currency"));
}

// SQLite's own verdict on a file's pages is what makes a file damaged.
TEST_F(StoreFileTest, CorruptedPagesAreMovedAsideAndAFreshStoreStarts) {
  fs::create_directories(fs::path(_path).parent_path());
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    // 400 values of 200 bytes make at least 80,000 bytes, well beyond the 16,384 that the damage
    // below needs.
    for (int i = 0; i < 400; ++i) store->SetString("Key" + std::to_string(i), std::string(200, 'v'));
  }
  // Read only after the store has closed: in write-ahead mode SQLite copies the log into the main
  // file when the last connection closes, and until then rows might be missing here.
  std::string bytes = ReadBytes(_path);
  ASSERT_GT(bytes.size(), 16384u);
  // The first 4096 bytes stay intact, so the header still says this is a SQLite database and the
  // damage shows only once later pages are examined. With 4096-byte pages this overwrites pages 2
  // to 4.
  for (size_t i = 4096; i < 16384; ++i) bytes[i] = static_cast<char>(0xA5);
  WriteBytes(_path, bytes);

  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  std::vector<LogEntry> errors = Errors(capture);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  // SQLite's own wording in the middle of the message is left unchecked.
  EXPECT_EQ(errors[0].text.rfind("Store: " + _path + ": ", 0), 0u) << errors[0].text;
  EXPECT_NE(errors[0].text.find("moved it to " + _path + ".damaged and started a fresh store"),
            std::string::npos)
      << errors[0].text;
  EXPECT_TRUE(ReadBytes(_path + ".damaged") == bytes);  // moved untouched
  EXPECT_EQ(store->path(), _path);
  EXPECT_TRUE(store->keepsProgress());
  store->SetInt("Fresh", 1);
  store.reset();
  capture.Clear();
  EXPECT_EQ(Store::OpenFile(_path)->GetInt("Fresh"), 1);
  EXPECT_TRUE(Errors(capture).empty());
}

// A sound SQLite file that is not this store (another program's, another version's) is never
// moved or changed: the run plays on in memory.
TEST_F(StoreFileTest, ForeignOrNewerDatabasesAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* problem;  // part of the logged reason
  };
  // Builds a maker that has the store write a valid file, closes it, and then alters it with one
  // statement. Closing first matters, because the SQL runs on a separate connection.
  auto storeWith = [](const char* sql) {
    return [sql](const std::string& path) {
      {
        std::unique_ptr<Store> store = Store::OpenFile(path);
        store->SetInt("Currency", 1000);
      }
      RunSql(path, sql);
    };
  };
  // The cases reach different checks. A new SQLite file has user_version 0, so the foreign one
  // stops at the version; the last two set it to 1 to get past that and fail on the entries table
  // instead.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code error;
    // Clears the previous case's database along with any log files beside it, which would
    // otherwise be taken as part of the new one.
    fs::remove_all(fs::path(_path).parent_path(), error);
    fs::create_directories(fs::path(_path).parent_path());
    c.make(_path);
    // Taken after the file is fully built and before the store sees it, as the reference for the
    // byte comparison at the end.
    std::string original = ReadBytes(_path);

    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    std::vector<LogEntry> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& text = errors[0].text;
    EXPECT_EQ(text.rfind("Store: " + _path + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.problem), std::string::npos) << text;
    EXPECT_NE(text.find("progress is kept in memory only for this run"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(_path + ".damaged"));
    EXPECT_EQ(store->path(), "");
    EXPECT_FALSE(store->keepsProgress());
    store->SetInt("Currency", 5);
    EXPECT_EQ(store->GetInt("Currency"), 5);
    // Comparing after the store is destroyed means that opening, writing and closing are all
    // covered: the 5 set above must have gone to memory alone.
    store.reset();
    EXPECT_TRUE(ReadBytes(_path) == original);  // not a byte changed
  }
}

// A value of the wrong shape costs its own key, not the rest of the save.
TEST_F(StoreFileTest, MalformedValuesResetTheirKeyAlone) {
  struct Case {
    const char* name;
    const char* sql;  // run on the "Currency" row
    const char* problem;
  };
  // Each statement leaves a sound database with one bad row. 5000000000 fits SQLite's 64-bit
  // integers but exceeds INT_MAX, 2147483647; 1e300 fits a double but not a float, whose maximum
  // is about 3.4e38. The expected problems show that kind 1 is read as a float and kind 2 as text.
  const Case cases[] = {
      {"text in an int row", "UPDATE entries SET value = 'many' WHERE key = 'Currency'",
       "expected a 32-bit integer"},
      {"int out of range", "UPDATE entries SET value = 5000000000 WHERE key = 'Currency'",
       "expected a 32-bit integer"},
      {"unknown kind", "UPDATE entries SET kind = 9 WHERE key = 'Currency'", "unknown kind 9"},
      {"float out of range", "UPDATE entries SET kind = 1, value = 1e300 WHERE key = 'Currency'",
       "float out of range"},
      {"blob for text", "UPDATE entries SET kind = 2, value = x'00ff' WHERE key = 'Currency'",
       "expected text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code error;
    fs::remove_all(fs::path(_path).parent_path(), error);
    {
      std::unique_ptr<Store> store = Store::OpenFile(_path);
      store->SetInt("Currency", 1000);
      store->SetString("PlayerName", "Ada");
      store->SetFloat("Volume", 0.5f);
    }
    RunSql(_path, c.sql);

    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    std::vector<LogEntry> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    // The whole line is compared, so wording changes in the store must be made here too. For kind
    // 9 it ends: key "Currency": unknown kind 9; the key is reset.
    EXPECT_EQ(errors[0].text, "Store: " + _path + ": key \"Currency\": " + c.problem +
                                  "; the key is reset");
    EXPECT_EQ(store->path(), _path);
    EXPECT_FALSE(store->HasKey("Currency"));
    EXPECT_EQ(store->GetString("PlayerName"), "Ada");
    EXPECT_EQ(store->GetFloat("Volume"), 0.5f);
    EXPECT_FALSE(fs::exists(_path + ".damaged"));
    store.reset();
    capture.Clear();
    store = Store::OpenFile(_path);  // reset in the file too: said once, not at every start
    EXPECT_TRUE(Errors(capture).empty());
    EXPECT_FALSE(store->HasKey("Currency"));
    EXPECT_EQ(store->GetString("PlayerName"), "Ada");
  }
}

TEST_F(StoreFileTest, TextThatIsNotUtf8ReadsBackRepaired) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetString("PlayerName", "Ada");
  }
  // The cast keeps the bytes without checking them: 41 is "A", ff can never occur in UTF-8, 42 is
  // "B", and c3 opens a two-byte character whose second byte is missing.
  RunSql(_path, "UPDATE entries SET value = CAST(x'41ff42c3' AS TEXT) WHERE key = 'PlayerName'");
  LogCapture capture;
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  // Each bad byte becomes U+FFFD, encoded as EF BF BD. The literal is split before "B" because B
  // is a hex digit and would otherwise be swallowed by the \xBD escape.
  EXPECT_EQ(store->GetString("PlayerName"), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
  EXPECT_TRUE(Errors(capture).empty());
}

TEST_F(StoreFileTest, UnusableLocationFallsBackToMemory) {
  struct Case {
    const char* name;
    std::string path;
    // Runs just before the store opens the path, to put the obstacle in place. The lambdas capture
    // the strings above by reference, so those must outlive the loop.
    std::function<void()> prepare;
  };
  std::string blocker = (fs::path(_dir) / "file").string();
  std::string folder = (fs::path(_dir) / "folder.db").string();
  std::string dangling = (fs::path(_dir) / "dangling.db").string();
  // A folder nobody may create files in, even root: the process's own /proc entry.
  std::string readOnlyFolder = "/proc/self/save.db";
  const std::vector<Case> cases = {
      {"parent is a file", blocker + "/save.db", [&] { WriteBytes(blocker, "x"); }},
      {"path is a folder", folder, [&] { fs::create_directories(folder + "/keep"); }},
      {"no path", "", [] {}},
      {"a device", "/dev/null", [] {}},
      {"a dangling link", dangling, [&] { fs::create_symlink(_dir + "/nowhere.db", dangling); }},
      {"a folder that cannot be written", readOnlyFolder, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(c.path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), "");
    EXPECT_FALSE(store->keepsProgress());
    ASSERT_EQ(Errors(capture).size(), 1u);
    EXPECT_NE(Errors(capture)[0].text.find("progress is kept in memory only for this run"),
              std::string::npos);
    store->SetInt("Currency", 5);
    EXPECT_EQ(store->GetInt("Currency"), 5);
    // The count is still one after a write, so the fallback is announced when the store opens and
    // not again.
    EXPECT_EQ(Errors(capture).size(), 1u) << "writes to a memory store say nothing more";
    // With an empty path the name would be just ".damaged" in the working directory, which has
    // nothing to do with this case.
    if (!c.path.empty()) {
      EXPECT_FALSE(fs::exists(c.path + ".damaged"));
    }
  }
  EXPECT_TRUE(fs::is_directory(folder + "/keep"));  // a folder in the way is never moved
  EXPECT_TRUE(fs::is_character_file("/dev/null"));   // nor a device
  // symlink_status looks at the link itself, while fs::exists follows it. Together these two
  // checks show that the link is still there and that its target was not created through it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
  EXPECT_FALSE(fs::exists(_dir + "/nowhere.db"));
}

// A file the player may not read or write is theirs to fix, not ours to move. Root reads any
// file, so the check runs in a child that gives up root first.
TEST_F(StoreFileTest, UnreadableFileIsLeftAloneAndTheRunPlaysInMemory) {
  {
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
  }
  fs::permissions(_path, fs::perms::none);
  // Opens up every folder from the save file's parent up to and including _dir, since mkdtemp
  // allows only the owner in. The child can then reach the file and would even be able to rename
  // it, so a file left in place is the store's choice and not the folder's doing.
  for (fs::path p = fs::path(_path).parent_path(); p != fs::path(_dir).parent_path();
       p = p.parent_path())
    fs::permissions(p, fs::perms::all);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must go first: after setuid the process no longer has the right to change it. A
    // run that isn't root skips this, as the missing permissions already bind it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    // The distinct exit codes 10 to 13 tell the parent which step failed.
    if (Errors(capture).size() != 1) _exit(11);
    if (Errors(capture)[0].text.find(_path + ": cannot be read and written") == std::string::npos)
      _exit(12);
    if (store->path() != "" || store->HasKey("Currency")) _exit(13);
    // _exit skips the exit handlers and buffered output inherited from the parent, so the child
    // can't run or print them a second time.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(_path + ".damaged"));
  // With access restored, the parent can show that the original data is still there.
  fs::permissions(_path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Store::OpenFile(_path)->GetInt("Currency"), 1000);
}

TEST_F(StoreFileTest, WriteToADeletedFileLogsAndKeepsTheValueInMemory) {
  std::unique_ptr<Store> store = Store::OpenFile(_path);
  store->SetInt("Currency", 1000);
  // The store still has the files open, so on Linux the removal succeeds and only their names
  // disappear. The empty suffix stands for the database itself; a log file that doesn't exist is
  // skipped silently.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(_path + suffix);

  LogCapture capture;
  store->SetInt("Currency", 1500);
  store->SetString(kTrickyKey, "v");
  store->DeleteAll();
  store->SetFloat("Volume", 0.5f);

  std::vector<LogEntry> errors = Errors(capture);
  // Four changes follow the deletion, and the single line names Currency, the key of the first.
  // The later ones still take effect in memory, as the checks on HasKey and GetFloat show.
  ASSERT_EQ(errors.size(), 1u);  // failing writes in a row are reported once
  EXPECT_EQ(errors[0].text.rfind("Store: " + _path + ": could not save key \"Currency\": ", 0), 0u)
      << errors[0].text;
  EXPECT_FALSE(store->keepsProgress());
  EXPECT_FALSE(store->HasKey("Currency"));
  EXPECT_EQ(store->GetFloat("Volume"), 0.5f);
}

TEST_F(StoreFileTest, FailedCommitLogsOneLineAndKeepsTheValueInMemory) {
  // The child runs out of file size, which fails the commit the way a full disk does.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills a process that exceeds its file size limit. Ignored, the write
    // fails with an error instead, which is what the store has to handle.
    signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<Store> store = Store::OpenFile(_path);
    store->SetInt("Currency", 1000);
    std::error_code error;
    // The limit is the size of the longer of the database and its log. Bytes already there can
    // still be rewritten, but the longer file can't grow, so a commit that needs more room fails.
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
    // The failed write must still be visible to the running game, while the parent later finds the
    // old 1000 in the file.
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
    // nullopt means the variable is unset, which differs from set but empty. The third case needs
    // that distinction.
    std::optional<std::string> save, xdg, home;
    std::string expected;
  };
  // The order of preference is APEX_SAVE_PATH, used as it stands, then XDG_DATA_HOME, then HOME.
  // An empty APEX_SAVE_PATH counts as unset, and a relative XDG_DATA_HOME is passed over in favour
  // of HOME.
  const std::vector<Case> cases = {
      {"/tmp/s.db", "/x/data", "/home/p", "/tmp/s.db"},
      {std::nullopt, "/x/data", "/home/p", "/x/data/apex/save.db"},
      {"", "/x/data", "/home/p", "/x/data/apex/save.db"},
      {std::nullopt, std::nullopt, "/home/p", "/home/p/.local/share/apex/save.db"},
      {std::nullopt, "relative/data", "/home/p", "/home/p/.local/share/apex/save.db"},
  };
  const char* names[] = {"APEX_SAVE_PATH", "XDG_DATA_HOME", "HOME"};
  // The values are copied into strings because a pointer from getenv may stop being valid once
  // setenv changes the variable. An empty optional records that the variable was unset.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  // Sets or unsets all three variables from an array in the order of names. It serves both the
  // cases and the final restore, so the array must have three elements.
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
    // EXPECT and not ASSERT: a failing case must not leave the test before the environment is put
    // back.
    EXPECT_EQ(Store::DefaultPath(), c.expected);
  }
  apply(saved);
}

TEST(StoreMainTest, IsAMemoryStoreUntilOneIsSet) {
  // Starts from a known state, whatever main store earlier tests in the same process may have
  // left.
  Store::SetMain(nullptr);
  Store& first = Store::Main();
  EXPECT_EQ(first.path(), "");
  first.SetInt("Currency", 3);
  EXPECT_EQ(Store::Main().GetInt("Currency"), 3);  // the same store on every use

  std::unique_ptr<Store> replacement = Store::OpenMemory();
  replacement->SetString("PlayerName", "Ada");
  Store::SetMain(std::move(replacement));
  EXPECT_EQ(Store::Main().GetString("PlayerName"), "Ada");
  // The replacement takes over completely: nothing written to the earlier main store is carried
  // into it.
  EXPECT_FALSE(Store::Main().HasKey("Currency"));
  // Leaves no store of this test's own behind as the main one for tests that run later.
  Store::SetMain(nullptr);
}

}  // namespace
}  // namespace apex
