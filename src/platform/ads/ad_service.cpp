// The advertising service in use.
#include "platform/ads/ad_service.h"

#include "platform/ads/local_ad_service.h"
#include "platform/core/runtime.h"

namespace apex {
namespace {

std::unique_ptr<AdService>& Current() {
  Runtime::Get();  // made first, so the runtime outlives the service at exit
  static std::unique_ptr<AdService> service;
  return service;
}

}  // namespace

AdService& AdService::Get() {
  std::unique_ptr<AdService>& service = Current();
  if (!service) service = std::make_unique<LocalAdService>();
  return *service;
}

void AdService::Set(std::unique_ptr<AdService> service) { Current() = std::move(service); }

}  // namespace apex
