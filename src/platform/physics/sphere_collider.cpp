// Sphere collider fields and bounds.
#include "platform/physics/sphere_collider.h"

#include <cmath>

namespace apex {

// Exposes the sphere's radius to reflection and derives its local box, without the object's scale.
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &SphereCollider::radius);
}

void SphereCollider::GetLocalBounds(Vector3& min, Vector3& max) const {
  // A negative radius would otherwise swap min and max.
  float r = std::fabs(radius);
  min = center - Vector3(r, r, r);
  max = center + Vector3(r, r, r);
}

}  // namespace apex
