// Registers the ads manager for content files and its methods for widget bindings.
#pragma once

namespace apex {

void RegisterAdsTypes();

}  // namespace apex
