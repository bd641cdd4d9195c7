// Currency and unlocks on the store: first run, add, deduct, saturation, unlock.
#include "data/player_data.h"

#include <limits>

#include "platform/store/store.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Checks that the static PlayerData::currency and the "Currency" key of the main store stay in
// step through loading, adding and deducting, and that unlocking an item stores 1 under its name.
// Both pieces of state outlive a single test, so SetUp replaces the store and zeroes the balance.
class PlayerDataTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Store::SetMain(Store::OpenMemory());
    PlayerData::currency = 0;
  }
};

// A missing "Currency" key marks a first run, even with other keys present: the store is wiped,
// then 1000 is saved. Once the key exists, loading only reads it, here 250.
TEST_F(PlayerDataTest, FirstRunResetsStoreAndGivesStartingCurrency) {
  Store::Main().SetString("PlayerName", "Ann");
  PlayerData::LoadCurrency();
  EXPECT_EQ(PlayerData::currency, 1000);
  EXPECT_EQ(Store::Main().GetInt("Currency"), 1000);
  EXPECT_FALSE(Store::Main().HasKey("PlayerName"));
  EXPECT_TRUE(log.Contains("Player data has been reset.", LogLevel::Info));
  Store::Main().SetInt("Currency", 250);
  PlayerData::LoadCurrency();
  EXPECT_EQ(PlayerData::currency, 250);
}

// The stored 800 wins over the 100 in memory: 800 + 500 = 1300.
TEST_F(PlayerDataTest, AddReadsTheStoredValueFirst) {
  PlayerData::currency = 100;
  Store::Main().SetInt("Currency", 800);
  PlayerData::AddCurrency(500);
  EXPECT_EQ(PlayerData::currency, 1300);
  EXPECT_EQ(Store::Main().GetInt("Currency"), 1300);
  Store::Main().DeleteKey("Currency");
  PlayerData::AddCurrency(7);
  EXPECT_EQ(PlayerData::currency, 1307) << "no stored value: adds to the current currency";
}

// The plain sum would pass the int limit by 490, so the result stops at the limit.
TEST_F(PlayerDataTest, AddSaturatesAtTheIntLimit) {
  Store::Main().SetInt("Currency", std::numeric_limits<int>::max() - 10);
  PlayerData::AddCurrency(500);
  EXPECT_EQ(PlayerData::currency, std::numeric_limits<int>::max());
  EXPECT_EQ(Store::Main().GetInt("Currency"), std::numeric_limits<int>::max());
}

TEST_F(PlayerDataTest, Deduct) {
  struct Case {
    int before, amount, after;
  };
  for (Case c : {Case{200, 300, -100}, {0, 300, 0}, {1000, 250, 750}}) {
    PlayerData::currency = c.before;
    Store::Main().DeleteKey("Currency");
    PlayerData::DeductCurrency(c.amount);
    EXPECT_EQ(PlayerData::currency, c.after) << c.before << " - " << c.amount;
    // The fallback -999 matches no expected result, so a missing key cannot pass for a saved one.
    EXPECT_EQ(Store::Main().GetInt("Currency", -999), c.after) << "saved either way";
  }
}

TEST_F(PlayerDataTest, UnlockStoresOne) {
  PlayerData::Unlock("Canyon");
  EXPECT_EQ(Store::Main().GetInt("Canyon"), 1);
}

}  // namespace
}  // namespace apex
