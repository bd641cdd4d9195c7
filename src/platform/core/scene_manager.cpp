// Scene loading requests, carried out by the runtime at the end of the frame.
#include "platform/core/scene_manager.h"

#include "platform/core/runtime.h"

namespace apex {

bool SceneManager::LoadScene(std::string_view name) {
  return Runtime::Get().RequestLoad(name, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  Runtime::Get().RequestLoad(name, op);
  return op;
}

Scene& SceneManager::GetActiveScene() { return Runtime::Get().activeScene(); }

bool SceneManager::SceneExists(std::string_view name) {
  SceneLoader* loader = Runtime::Get().sceneLoader();
  return loader && loader->Exists(name);
}

}  // namespace apex
