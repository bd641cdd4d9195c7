// Particle emission, simulation, stopping and the fixed pool.
#include "platform/render/particle_system.h"

#include "platform/core/random.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Checks how a particle system emits, moves, ages and stops by stepping whole frames and then
// reading the live count and the particle array. Make builds a system with easy numbers: 60
// particles per second at 60 frames per second is about one a frame, each living one second. Tests
// that pass false to Make call Emit themselves, which gives them exact counts; the others let the
// stream run.
class ParticleSystemTest : public testing::RuntimeTest {
 protected:
  ParticleSystem* Make(bool playOnAwake) {
    // Activation waits until the fields are set, so playOnAwake and the emission values are in
    // place when the component wakes.
    SceneObject* o = SceneObject::Create("Dust", false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    ps->startLifetime = 1;
    ps->startSpeed = 2;
    ps->shape.type = ParticleShape::Point;  // straight along +z
    ps->emission.rateOverTime = 60;
    o->SetActive(true);
    return ps;
  }
};

TEST_F(ParticleSystemTest, EmitsByRateWhilePlaying) {
  ParticleSystem* ps = Make(true);
  EXPECT_TRUE(ps->isPlaying());
  RunSeconds(0.5f);
  // 60 per second for half a second, none older than their one-second life.
  EXPECT_NEAR(ps->particleCount(), 30, 1);
}

TEST_F(ParticleSystemTest, EmitWorksWithoutPlayingAndParticlesMoveThenDie) {
  ParticleSystem* ps = Make(false);
  ps->transform()->SetPosition({10, 0, 0});
  EXPECT_FALSE(ps->isPlaying());
  ps->Emit(3);
  ASSERT_EQ(ps->particleCount(), 3);
  // The transform was moved before Emit, so the particle starts at the emitter's world position.
  EXPECT_EQ(ps->particles()[0].position, Vector3(10, 0, 0));
  StepFrames(30);  // 0.5 s at 2 units per second along +z
  ASSERT_EQ(ps->particleCount(), 3);
  EXPECT_NEAR(ps->particles()[0].position.z, 1.0f, 1e-3f);
  EXPECT_NEAR(ps->particles()[0].position.x, 10.0f, 1e-4f);
  // With the 30 frames above this makes 61, one more than the 60 of a one-second life, so rounding
  // in the summed steps cannot keep a particle alive.
  StepFrames(31);
  EXPECT_EQ(ps->particleCount(), 0) << "a one-second life has run out";
}

TEST_F(ParticleSystemTest, EmissionSwitchAndStopKeepLiveParticles) {
  ParticleSystem* ps = Make(true);
  ps->SetEnableEmission(false);
  EXPECT_FALSE(ps->emission.enabled);
  StepFrames(10);
  EXPECT_EQ(ps->particleCount(), 0) << "no stream while emission is off";
  ps->Emit(1);
  EXPECT_EQ(ps->particleCount(), 1) << "bursts ignore the emission switch";
  ps->SetEnableEmission(true);
  StepFrames(10);
  int live = ps->particleCount();
  // Ten frames should add about ten particles to the single burst; the low bound leaves room for
  // timing.
  EXPECT_GT(live, 5);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  // The oldest particle is only 11 frames old here, so none can die of age and the count has to
  // match exactly.
  StepFrames(1);
  EXPECT_EQ(ps->particleCount(), live) << "stopping ends emission, not the live particles";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, PoolIsFixedAndCapsTheCount) {
  ParticleSystem* ps = Make(false);
  // Set before the first Emit, and the storage pointer is read after it, once the pool is in use.
  ps->maxParticles = 8;
  ps->Emit(20);
  EXPECT_EQ(ps->particleCount(), 8);
  const Particle* storage = ps->particles();
  ps->Play();
  // Two seconds are two full lifetimes, so slots empty and are filled again while the stream asks
  // for far more than 8.
  StepFrames(120);
  EXPECT_LE(ps->particleCount(), 8);
  EXPECT_EQ(ps->particles(), storage) << "the pool is never reallocated while running";
}

TEST_F(ParticleSystemTest, NonLoopingSystemStopsAfterDuration) {
  ParticleSystem* ps = Make(true);
  ps->looping = false;
  ps->duration = 0.25f;
  RunSeconds(0.5f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // 60 per second for 0.25 s is 15, and the oldest is 0.5 s old at the end.
  EXPECT_NEAR(ps->particleCount(), 15, 1) << "15 emitted in 0.25 s, all still alive";
}

TEST_F(ParticleSystemTest, GravityPullsDownAndPauseFreezes) {
  ParticleSystem* ps = Make(false);
  ps->gravityModifier = 1;
  ps->Emit(1);
  StepFrames(30);
  float y = ps->particles()[0].position.y;
  EXPECT_LT(y, -1.0f);  // about -9.81 * 0.5^2 / 2
  // Frames still run at scale 0 but simulated time stands still, which is why the height can be
  // compared exactly.
  Time::timeScale = 0;
  StepFrames(30);
  EXPECT_EQ(ps->particles()[0].position.y, y);
}

TEST_F(ParticleSystemTest, CopiesStartEmptyAndDoNotShareTheGameRandom) {
  ParticleSystem* ps = Make(false);
  // A cone spreads its directions, so emission has a use for random numbers here; the point shape
  // sends particles straight ahead.
  ps->shape.type = ParticleShape::Cone;
  ps->Emit(5);
  Random::InitState(7);
  float before = Random::value();
  // The same seed again: if Emit drew even one number, the next value would differ from `before`.
  Random::InitState(7);
  ps->Emit(5);
  EXPECT_EQ(Random::value(), before) << "emission must not draw from the shared generator";
  ParticleSystem* copy = Object::Instantiate(ps);
  ASSERT_NE(copy, nullptr);
  // The source holds particles at this point, so zero shows that settings are copied and live
  // particles are not.
  EXPECT_EQ(copy->particleCount(), 0);
  EXPECT_EQ(copy->maxParticles, ps->maxParticles);
}

}  // namespace
}  // namespace apex
