// Trigger overlaps and collision enters: read from Bullet's contact manifolds after a step,
// diffed against the previous step in creation order, and delivered to components.
#include "platform/physics/contact_events.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world_impl.h"

namespace apex::physics_internal {
namespace {

// Turns the contact manifolds of a finished step into trigger and collision callbacks in two
// stages. Collect reduces them to lists sorted by creation number, compares these with the
// previous step's lists and appends the differences to the event queues; Dispatch then calls the
// components and empties the queues. Sorting keeps the order of events within a step independent
// of the order of Bullet's manifolds. Queued events hold Ref handles rather than plain pointers,
// because a handler may destroy objects that later events name.
const ObjectTag* TagOf(const btCollisionObject* o) {
  return static_cast<const ObjectTag*>(o->getUserPointer());
}

/// The collider of an object at a contact: the object's own collider, or the compound child the
/// contact's shape index names.
ColliderRec* ColliderAt(const ObjectTag& tag, int index) {
  if (tag.collider) return tag.collider;
  // The index is used as it comes, so `solids` must keep the order of the compound's children. One
  // out of range gives null, and Collect skips that point.
  if (!tag.body || index < 0 || index >= static_cast<int>(tag.body->solids.size())) return nullptr;
  return tag.body->solids[static_cast<size_t>(index)];
}

/// A collider's "body" for pairing: its Rigidbody, or itself when it has none.
uint64_t BodyKeyOf(const ColliderRec& c) { return c.body ? c.body->creation : c.creation; }

// Callbacks go to the body's object, so a collider on a child object reports to the Rigidbody
// above it.
SceneObject* BodyObjectOf(const ColliderRec& c) {
  return c.body ? c.body->rigidbody->gameObject() : c.collider->gameObject();
}

enum class Hook { Enter, Stay, Exit };

void CallTrigger(SceneObject* receiver, Hook hook, Collider* other) {
  if (!receiver || !other) return;
  // Index loop: a handler may add components to the receiver.
  for (size_t i = 0; i < receiver->components().size(); ++i) {
    Component* c = receiver->components()[i];
    // Checked right before each call, so a component that an earlier handler disabled is not
    // called any more.
    if (!c->isActiveAndEnabled()) continue;
    switch (hook) {
      case Hook::Enter:
        c->OnTriggerEnter(other);
        break;
      case Hook::Stay:
        c->OnTriggerStay(other);
        break;
      case Hook::Exit:
        c->OnTriggerExit(other);
        break;
    }
  }
}

void CallCollision(SceneObject* receiver, const Collision& collision) {
  if (!receiver) return;
  for (size_t i = 0; i < receiver->components().size(); ++i) {
    Component* c = receiver->components()[i];
    if (c->isActiveAndEnabled()) c->OnCollisionEnter(collision);
  }
}

}  // namespace

// The last key only breaks ties: it puts the earliest created collider first among pairs with the
// same body and trigger, and Collect keeps that one.
bool ContactEvents::TriggerPair::operator<(const TriggerPair& o) const {
  if (bodyKey != o.bodyKey) return bodyKey < o.bodyKey;
  if (triggerKey != o.triggerKey) return triggerKey < o.triggerKey;
  return otherCreation < o.otherCreation;
}

bool ContactEvents::Touch::operator<(const Touch& o) const {
  if (a.key != o.a.key) return a.key < o.a.key;
  if (b.key != o.b.key) return b.key < o.b.key;
  if (a.colliderCreation != o.a.colliderCreation) return a.colliderCreation < o.a.colliderCreation;
  return b.colliderCreation < o.b.colliderCreation;
}

void ContactEvents::Collect(btCollisionDispatcher& dispatcher) {
  // Only the working lists are emptied here. The event queues keep what has not been dispatched
  // yet, so events of several steps can add up.
  _nextOverlaps.clear();
  _touches.clear();
  int manifolds = dispatcher.getNumManifolds();
  // Every list holds at most a pair per manifold (the events two): room for twice the most
  // seen, so a race whose field bunches up grows them a few times at most, not step by step.
  auto room = static_cast<size_t>(manifolds);
  // The capacity of `_touches` stands for all the lists, as they are reserved together. With 100
  // manifolds each gets room for 200 entries and the trigger queue for 400.
  if (_touches.capacity() < room) {
    size_t want = std::max<size_t>(128, 2 * room);
    for (auto* list : {&_overlaps, &_nextOverlaps}) list->reserve(want);
    for (auto* list : {&_touches, &_enters}) list->reserve(want);
    for (auto* list : {&_touching, &_nextTouching}) list->reserve(want);
    _triggerEvents.reserve(2 * want);
  }
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    // Bullet keeps a manifold while two bounding boxes overlap, even if the shapes have no contact
    // point.
    if (points == 0) continue;
    const ObjectTag* tagA = TagOf(m->getBody0());
    const ObjectTag* tagB = TagOf(m->getBody1());
    if (!tagA || !tagB) continue;

    if (tagA->trigger || tagB->trigger) {
      // Real overlap only: a point with the surfaces touching or crossing.
      ColliderRec* trigger = nullptr;
      ColliderRec* other = nullptr;
      for (int p = 0; p < points; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        if (pt.getDistance() > 0) continue;
        ColliderRec* ca = ColliderAt(*tagA, pt.m_index0);
        ColliderRec* cb = ColliderAt(*tagB, pt.m_index1);
        if (!ca || !cb) continue;
        ColliderRec* t = nullptr;
        if (ca->trigger && cb->trigger) {
          // Two triggers make one pair: the static one (or the later one) is "the trigger".
          bool aStatic = !ca->body, bStatic = !cb->body;
          // A trigger carried by a body that enters a static trigger zone counts as the visitor
          // and the zone as the trigger. If both or neither have a body, the higher creation
          // number decides, so the roles do not change from step to step.
          t = aStatic != bStatic ? (aStatic ? ca : cb) : (ca->creation > cb->creation ? ca : cb);
        } else {
          t = ca->trigger ? ca : cb;
        }
        ColliderRec* o = t == ca ? cb : ca;
        // The first usable point fixes the trigger; the remaining points can only replace `other`
        // with an earlier created collider.
        if (!trigger) trigger = t;
        if (t != trigger) continue;
        if (!other || o->creation < other->creation) other = o;
      }
      if (!trigger || !other) continue;
      if (!trigger->body && !other->body) continue;  // static with static reports nothing
      TriggerPair pair;
      pair.bodyKey = BodyKeyOf(*other);
      pair.triggerKey = trigger->creation;
      pair.otherCreation = other->creation;
      pair.bodyObject = Ref<SceneObject>(BodyObjectOf(*other));
      pair.trigger = Ref<Collider>(trigger->collider);
      pair.other = Ref<Collider>(other->collider);
      _nextOverlaps.push_back(pair);
      continue;
    }

    Touch touch;
    bool any = false;
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderRec* ca = ColliderAt(*tagA, pt.m_index0);
      ColliderRec* cb = ColliderAt(*tagB, pt.m_index1);
      if (!ca || !cb) continue;
      uint64_t keyA = BodyKeyOf(*ca), keyB = BodyKeyOf(*cb);
      // The side with the lower key becomes `a`, whichever body Bullet lists first. Keys 12 and 7
      // swap, so the pair is stored as (7, 12) in every step and can be found again.
      bool swap = keyA > keyB;
      ColliderRec* lo = swap ? cb : ca;
      ColliderRec* hi = swap ? ca : cb;
      if (!any) {
        any = true;
        auto fill = [](Side& s, ColliderRec& c) {
          s.key = BodyKeyOf(c);
          s.object = Ref<SceneObject>(BodyObjectOf(c));
          s.body = Ref<Rigidbody>(c.body ? c.body->rigidbody : nullptr);
          s.collider = Ref<Collider>(c.collider);
          s.colliderCreation = c.creation;
          if (c.body) {
            // By now the solver has changed a dynamic body's velocity, so the one saved before the
            // step is used. A kinematic body is not pushed by contacts, and its current velocity
            // serves.
            s.velocity = c.body->kinematic ? FromBt(c.body->body->getLinearVelocity())
                                           : c.body->preStepVelocity;
          }
        };
        fill(touch.a, *lo);
        fill(touch.b, *hi);
      } else {
        if (lo->creation < touch.a.colliderCreation) {
          touch.a.collider = Ref<Collider>(lo->collider);
          touch.a.colliderCreation = lo->creation;
        }
        if (hi->creation < touch.b.colliderCreation) {
          touch.b.collider = Ref<Collider>(hi->collider);
          touch.b.colliderCreation = hi->creation;
        }
      }
      float distance = pt.getDistance();
      if (distance <= kTouchDistance) touch.close = true;
      // Points beyond the array's size are not stored, but they have already counted for `close`
      // and for the choice of colliders.
      if (touch.contactCount < static_cast<int>(touch.contacts.size())) {
        Contact& c = touch.contacts[static_cast<size_t>(touch.contactCount++)];
        c.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 towards body 0.
        Vector3 n = FromBt(pt.m_normalWorldOnB);
        c.normal = swap ? -n : n;
        c.separation = distance;
        c.a = Ref<Collider>(lo->collider);
        c.b = Ref<Collider>(hi->collider);
      }
    }
    if (any) _touches.push_back(touch);
  }

  // Triggers: one pair per (body, trigger), its first overlapping collider by creation order.
  std::sort(_nextOverlaps.begin(), _nextOverlaps.end());
  auto sameKey = [](const TriggerPair& x, const TriggerPair& y) {
    return x.bodyKey == y.bodyKey && x.triggerKey == y.triggerKey;
  };
  // std::unique keeps the first of equal neighbours: of (body 5, trigger 9) with others 7 and 12,
  // the pair with 7 stays.
  _nextOverlaps.erase(std::unique(_nextOverlaps.begin(), _nextOverlaps.end(), sameKey),
                      _nextOverlaps.end());
  // Leaves out the other collider, so a body that touches the trigger with a different collider
  // than before gives a Stay, not an Exit and an Enter.
  auto keyLess = [](const TriggerPair& x, const TriggerPair& y) {
    return x.bodyKey != y.bodyKey ? x.bodyKey < y.bodyKey : x.triggerKey < y.triggerKey;
  };
  size_t i = 0, j = 0;
  // Walks both sorted lists side by side. For one trigger, old bodies {3, 8} and new bodies {8, 9}
  // give Exit 3, Stay 8, Enter 9.
  while (i < _overlaps.size() || j < _nextOverlaps.size()) {
    if (j == _nextOverlaps.size() ||
        (i < _overlaps.size() && keyLess(_overlaps[i], _nextOverlaps[j]))) {
      _triggerEvents.push_back({Phase::Exit, _overlaps[i++]});
    } else if (i == _overlaps.size() || keyLess(_nextOverlaps[j], _overlaps[i])) {
      _triggerEvents.push_back({Phase::Enter, _nextOverlaps[j++]});
    } else {
      // Stay passes on the new pair, so the handler gets the collider that overlaps now.
      _triggerEvents.push_back({Phase::Stay, _nextOverlaps[j++]});
      ++i;
    }
  }
  _overlaps.swap(_nextOverlaps);

  // Collisions: merge the manifolds of one body pair, then enter once per new pair.
  std::sort(_touches.begin(), _touches.end());
  // Compacts in place: `r` reads, `w` counts the entries kept. Sorting has put touches of one body
  // pair next to each other, so comparing with the last kept entry is enough.
  size_t w = 0;
  for (size_t r = 0; r < _touches.size(); ++r) {
    if (w > 0 && _touches[w - 1].a.key == _touches[r].a.key &&
        _touches[w - 1].b.key == _touches[r].b.key) {
      Touch& into = _touches[w - 1];
      const Touch& from = _touches[r];
      into.close = into.close || from.close;
      // Two manifolds with three contacts each leave four: three from the first and one from the
      // second.
      for (int k = 0; k < from.contactCount && into.contactCount < 4; ++k)
        into.contacts[static_cast<size_t>(into.contactCount++)] =
            from.contacts[static_cast<size_t>(k)];
      continue;
    }
    if (w != r) _touches[w] = _touches[r];
    ++w;
  }
  _touches.resize(w);
  _nextTouching.clear();
  for (const Touch& t : _touches) {
    Key key{t.a.key, t.b.key};
    bool was = std::binary_search(_touching.begin(), _touching.end(), key);
    // Starting a touch needs a close point, but any remaining contact point keeps it going, so a
    // body hovering around the limit does not enter again and again. Once a step has no points for
    // the pair, the next close one is a new enter. Keys are added in sorted order, as the binary
    // search of the next step requires.
    if (was || t.close) _nextTouching.push_back(key);
    if (!was && t.close) _enters.push_back(t);
  }
  _touching.swap(_nextTouching);
}

void ContactEvents::Dispatch() {
  // Trigger events of all collected steps go out before the first collision enter.
  for (size_t i = 0; i < _triggerEvents.size(); ++i) DeliverTrigger(_triggerEvents[i]);
  for (size_t i = 0; i < _enters.size(); ++i) DeliverCollision(_enters[i]);
  _triggerEvents.clear();
  _enters.clear();
}

void ContactEvents::DeliverTrigger(const TriggerEvent& e) {
  Hook hook = e.phase == Phase::Enter  ? Hook::Enter
              : e.phase == Phase::Stay ? Hook::Stay
                                       : Hook::Exit;
  Collider* trigger = e.pair.trigger.get();
  // With the trigger gone, neither side is told, not even of an Exit.
  if (!trigger) return;
  CallTrigger(e.pair.bodyObject.get(), hook, trigger);
  // The first handler may have destroyed or moved things; look everything up again.
  trigger = e.pair.trigger.get();
  if (trigger) CallTrigger(trigger->gameObject(), hook, e.pair.other.get());
}

void ContactEvents::DeliverCollision(const Touch& t) {
  auto build = [&t](bool forA, Collision& c) {
    const Side& self = forA ? t.a : t.b;
    const Side& other = forA ? t.b : t.a;
    c.collider = other.collider.get();
    c.rigidbody = other.body.get();
    c.transform =
        c.rigidbody ? c.rigidbody->transform() : (c.collider ? c.collider->transform() : nullptr);
    c.gameObject = c.transform ? c.transform->gameObject() : nullptr;
    // Seen from the receiver: at 20 m/s, hitting something that moves at 5 m/s the same way, it
    // reads -15 along its direction of travel.
    c.relativeVelocity = other.velocity - self.velocity;
    c.contactCount = 0;
    for (int k = 0; k < t.contactCount; ++k) {
      const Contact& from = t.contacts[static_cast<size_t>(k)];
      ContactPoint& to = c.contacts[static_cast<size_t>(c.contactCount++)];
      to.point = from.point;
      // The stored normal points towards `a`, so it is turned round when `b` receives.
      to.normal = forA ? from.normal : -from.normal;
      to.separation = from.separation;
      to.thisCollider = forA ? from.a.get() : from.b.get();
      to.otherCollider = forA ? from.b.get() : from.a.get();
    }
  };
  Collision forA;
  build(true, forA);
  if (forA.collider) CallCollision(t.a.object.get(), forA);
  Collision forB;
  // Built only after the first side's handlers have run, so that handles to objects they destroyed
  // are looked up afresh.
  build(false, forB);
  if (forB.collider) CallCollision(t.b.object.get(), forB);
}

void ContactEvents::Forget(uint64_t creation) {
  // Removing the entry means no Exit follows for it, and an overlap found later counts as an
  // Enter. Erasing keeps the lists sorted, which Collect relies on.
  std::erase_if(_overlaps, [creation](const TriggerPair& p) {
    return p.bodyKey == creation || p.triggerKey == creation;
  });
  std::erase_if(_touching, [creation](const Key& k) { return k.a == creation || k.b == creation; });
}

void ContactEvents::Clear() {
  // Pending events are dropped undelivered, and current overlaps end without an Exit.
  _overlaps.clear();
  _nextOverlaps.clear();
  _triggerEvents.clear();
  _touches.clear();
  _touching.clear();
  _nextTouching.clear();
  _enters.clear();
}

}  // namespace apex::physics_internal
