// Trigger and collision events of a world: read from the contacts after each step, compared with
// the previous step, and delivered to components in a fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/vector3.h"

class btCollisionDispatcher;

namespace apex {

class Collider;
class Rigidbody;
class SceneObject;

namespace physics_internal {

class ContactEvents {
 public:
  /// Collision enter needs the surfaces this close, m; the pair then counts as touching until
  /// its contacts are gone (Bullet keeps them up to 2 cm apart), so resting bodies do not
  /// re-enter.
  static constexpr float kTouchDistance = 0.005f;

  /// Reads the overlaps and contacts of the step just taken and queues the events.
  void Collect(btCollisionDispatcher& dispatcher);
  /// Delivers the queued events: trigger events, then collision enters, each sorted by the
  /// creation order of the two sides; body side first, then the trigger's (or higher) side.
  void Dispatch();
  /// The body or collider with this creation index left the world: its pairs end silently.
  void Forget(uint64_t creation);
  void Clear();

 private:
  enum class Phase { Enter, Stay, Exit };

  /// One (body, trigger) overlap; a collider without a body is its own body.
  struct TriggerPair {
    uint64_t bodyKey = 0, triggerKey = 0, otherCreation = 0;
    Ref<SceneObject> bodyObject;  ///< receives the body side's calls
    Ref<Collider> trigger;
    Ref<Collider> other;  ///< the body's overlapping collider, first by creation order
    bool operator<(const TriggerPair& o) const;
  };
  struct TriggerEvent {
    Phase phase = Phase::Enter;
    TriggerPair pair;
  };

  struct Side {
    uint64_t key = 0, colliderCreation = 0;
    Ref<SceneObject> object;  ///< receiver: the body's object, else the collider's
    Ref<Rigidbody> body;
    Ref<Collider> collider;
    Vector3 velocity;
  };
  struct Contact {
    Vector3 point;
    Vector3 normal;  ///< from side b towards side a
    float separation = 0;
    Ref<Collider> a, b;
  };
  /// The contacts of one body pair in one step (a has the lower key).
  struct Touch {
    Side a, b;
    std::array<Contact, 4> contacts{};
    int contactCount = 0;
    bool close = false;  ///< some point within kTouchDistance
    bool operator<(const Touch& o) const;
  };
  struct Key {
    uint64_t a = 0, b = 0;
    bool operator<(const Key& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Key& o) const = default;
  };

  void DeliverTrigger(const TriggerEvent& e);
  void DeliverCollision(const Touch& t);

  std::vector<TriggerPair> _overlaps;      ///< previous step, sorted, unique
  std::vector<TriggerPair> _nextOverlaps;  ///< being built
  std::vector<TriggerEvent> _triggerEvents;
  std::vector<Touch> _touches;  ///< this step's pairs with contacts, merged per key
  std::vector<Key> _touching;   ///< pairs that entered and still have contacts
  std::vector<Key> _nextTouching;
  std::vector<Touch> _enters;
};

}  // namespace physics_internal
}  // namespace apex
