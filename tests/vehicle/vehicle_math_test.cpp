// Display speed, the gear table and shifting, engine pitch, steering lock and the steer helper.
#include "vehicle/vehicle_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace apex {
namespace {

TEST(VehicleMath, DisplaySpeedRoundsHalvesToEven) {
  struct Case {
    float worldSpeed;
    SpeedUnit unit;
    float shown;
  };
  for (auto [v, unit, shown] :
       {Case{10, SpeedUnit::MPH, 22},                                 // 22.37
        Case{10, SpeedUnit::KPH, 36}, Case{-10, SpeedUnit::KPH, 36},  // never negative
        Case{22.5f / 3.6f, SpeedUnit::KPH, 22}, Case{23.5f / 3.6f, SpeedUnit::KPH, 24},
        Case{0, SpeedUnit::MPH, 0}})
    EXPECT_EQ(VehicleMath::DisplaySpeed(v, unit), shown) << v << " " << static_cast<int>(unit);
  EXPECT_STREQ(VehicleMath::SpeedUnitName(SpeedUnit::MPH), "MPH");
  EXPECT_STREQ(VehicleMath::SpeedUnitName(SpeedUnit::KPH), "KPH");
}

TEST(VehicleMath, DefaultGearTable) {
  std::vector<float> gears;
  VehicleMath::BuildGearSpeeds(gears, 6, 150);
  EXPECT_EQ(gears, (std::vector<float>{0, 25, 50, 75, 100, 210}));
  VehicleMath::BuildGearSpeeds(gears, 1, 150);
  EXPECT_EQ(gears, (std::vector<float>{210}));
  VehicleMath::BuildGearSpeeds(gears, 0, 150);
  EXPECT_TRUE(gears.empty());
}

TEST(VehicleMath, ShiftingWithTheDefaultTable) {
  std::vector<float> gears;
  VehicleMath::BuildGearSpeeds(gears, 6, 150);
  struct Case {
    int gear;
    float speed;
    bool forward;
    int expected;
  };
  for (auto [gear, speed, forward, expected] : {
           Case{1, 24, true, 1},
           {1, 25, true, 2},
           {1, 25, false, 1},  // the up-shift needs forward wheel rotation
           {2, 24, false, 1},  // the down-shift does not
           {4, 100, true, 5},
           {5, 170, true, 5},  // the last entry (210) is never reached with the defaults
           {5, 500, true, 5},  // nor past it: the gear is capped below the table's end
           {5, 60, true, 4},   // one step down per frame
           {3, 10, true, 2},
       })
    EXPECT_EQ(VehicleMath::ShiftGear(gear, speed, gears, forward), expected)
        << gear << " at " << speed;
}

TEST(VehicleMath, ShiftingNeverReadsPastShortTables) {
  std::vector<float> one;
  VehicleMath::BuildGearSpeeds(one, 1, 150);
  std::vector<float> none;
  for (float speed : {0.0f, 100.0f, 1000.0f}) {
    EXPECT_EQ(VehicleMath::ShiftGear(1, speed, one, true), 1);
    EXPECT_EQ(VehicleMath::ShiftGear(1, speed, none, true), 1);
    EXPECT_EQ(VehicleMath::ShiftGear(7, speed, one, true), 1);
  }
}

TEST(VehicleMath, EnginePitchTarget) {
  std::vector<float> gears;
  VehicleMath::BuildGearSpeeds(gears, 6, 150);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(0, gears, 1), 1);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(25, gears, 1), 2);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(25, gears, 2), 1.5f);
  // A zero divisor (top speed 0) or a missing entry gives 1, not infinity.
  std::vector<float> flat;
  VehicleMath::BuildGearSpeeds(flat, 6, 0);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(0, flat, 1), 1);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(10, flat, 1), 1);
  std::vector<float> one;
  VehicleMath::BuildGearSpeeds(one, 1, 150);
  EXPECT_FLOAT_EQ(VehicleMath::EnginePitchTarget(10, one, 1), 1);
}

TEST(VehicleMath, SteeringLock) {
  // Motorbike: shrinks over 3 × top speed; car: over 2 × top speed.
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 0, 150 * 3), 30);
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 150, 150 * 3), 25);
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 150, 150 * 2), 22.5f);
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 10000, 150 * 2), 15);
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 0, 0), 30);
  EXPECT_FLOAT_EQ(VehicleMath::SteerLock(30, 5, 0), 15);
}

TEST(VehicleMath, SteerHelperTenDegreeRule) {
  struct Case {
    float current, heading;
    bool applied;
    float turn;
  };
  for (auto [current, heading, applied, turn] : {
           Case{90, 95, true, 2.5f},
           {95, 90, true, -2.5f},
           {90, 99.9f, true, 4.95f},
           {90, 100, false, 0},  // 10 degrees or more only re-bases
           {359, 1, false, 0},   // the wrap counts as a large jump
           {0, 0, true, 0},
       }) {
    float got = -1;
    EXPECT_EQ(VehicleMath::SteerHelperTurn(current, heading, 0.5f, got), applied) << heading;
    EXPECT_NEAR(got, turn, 1e-4f) << heading;
  }
}

TEST(VehicleMath, CrashVolume) {
  EXPECT_FLOAT_EQ(VehicleMath::CrashVolume(5), 0);
  EXPECT_FLOAT_EQ(VehicleMath::CrashVolume(0), 0);
  EXPECT_FLOAT_EQ(VehicleMath::CrashVolume(52.5f), 0.5f);
  EXPECT_FLOAT_EQ(VehicleMath::CrashVolume(300), 1);
}

}  // namespace
}  // namespace apex
