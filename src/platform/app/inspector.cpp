// Inspector drawing: the tree from the scenes' roots, fields through reflection.
#include "platform/app/inspector.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace apex {
namespace {

// One reflected value as a line of text; long arrays are cut so the window stays usable.
std::string ValueText(const Json& value) {
  std::string text = value.dump();
  constexpr size_t kMax = 160;
  if (text.size() > kMax) text = text.substr(0, kMax) + " ...";
  return text;
}

}  // namespace

// A height of 1080 gives 22.5. The limits take over at 576 and below, where the text stays at 12,
// and at 1536 and above, where it stays at 32.
float Inspector::TextPixels(float displayHeight) {
  return std::clamp(displayHeight / 48.0f, 12.0f, 32.0f);
}

void Inspector::Draw() {
  if (!_visible) return;
  // Laid out anew whenever the window changes size: a column down the left of the screen, its
  // text sized for the screen rather than at the size the HUD's font is baked at.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The stored size starts at zero, so the first visible draw lays the window out. While the size
  // stays the same nothing is forced, and the user can move or resize the window.
  if (display.x != _laidOutWidth || display.y != _laidOutHeight) {
    _laidOutWidth = display.x;
    _laidOutHeight = display.y;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.01f, display.y * 0.02f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.4f, display.y * 0.9f), ImGuiCond_Always);
  }
  // Begin returns false when the window is collapsed, and ImGui requires End even then. Passing
  // _visible adds a close button that clears the flag.
  if (!ImGui::Begin("Inspector", &_visible)) {
    ImGui::End();
    return;
  }
  // The scale is relative to the baked font size: a font baked at 30 on a screen 720 high gives 15
  // / 30 = 0.5.
  if (float baked = ImGui::GetFont()->FontSize; baked > 0)
    ImGui::SetWindowFontScale(TextPixels(display.y) / baked);
  Runtime& rt = Runtime::Get();
  if (ImGui::BeginChild("tree", ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * 14), true)) {
    DrawScene(rt.activeScene());
    DrawScene(rt.persistentScene());
  }
  ImGui::EndChild();
  DrawSelection();
  ImGui::End();
}

void Inspector::DrawScene(Scene& scene) {
  // ImGui does not display what follows the double hash, but it does use it for the node's
  // identity.
  std::string label = scene.name() + "##scene";
  if (!ImGui::TreeNodeEx(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
  for (Transform* root : scene.roots()) DrawNode(*root->gameObject());
  ImGui::TreePop();
}

// Draws one line and then recurses into the children. A leaf also reports itself open, so it
// reaches TreePop like the others; a closed node must return before it.
void Inspector::DrawNode(SceneObject& object) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (object.transform()->childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (_selected.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  // Grey covers only this object's own line, because the colour is popped before the children are
  // drawn. The push and the pop must test the same condition to stay balanced.
  if (!object.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
  // The object's address serves as the ID, which keeps siblings with equal names apart. The name
  // goes through a format so that percent signs in it are printed as they are.
  bool open = ImGui::TreeNodeEx(static_cast<const void*>(&object), flags, "%s", object.name.c_str());
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // This asks about the last item drawn, so it has to come before the children are drawn.
  if (ImGui::IsItemClicked()) _selected = &object;
  if (!open) return;
  for (Transform* child : object.transform()->children()) DrawNode(*child->gameObject());
  ImGui::TreePop();
}

void Inspector::DrawSelection() {
  SceneObject* object = _selected.get();
  if (!object) {
    ImGui::TextUnformatted("Select an object in the tree.");
    return;
  }
  // The checkbox edits a local copy, and SetActive is called only in the frame in which the user
  // clicks.
  bool active = object->activeSelf();
  if (ImGui::Checkbox(object->name.c_str(), &active)) object->SetActive(active);
  ImGui::Text("tag %s   layer %s", object->tag.c_str(),
              Layers::LayerToName(object->layer()).c_str());
  Transform* t = object->transform();
  Vector3 p = t->position(), e = t->eulerAngles();
  ImGui::Text("position %.2f %.2f %.2f   rotation %.1f %.1f %.1f", p.x, p.y, p.z, e.x, e.y, e.z);
  if (!ImGui::BeginChild("components", ImVec2(0, 0), true)) {
    ImGui::EndChild();
    return;
  }
  int index = 0;
  for (Component* c : object->components()) {
    // Two components of the same type would share the labels of their header and checkbox. The
    // index gives each its own ID scope.
    ImGui::PushID(index++);
    const TypeInfo& type = c->GetType();
    if (ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      // The transform gets no enabled box.
      if (c != t) {
        bool on = c->enabled();
        if (ImGui::Checkbox("enabled", &on)) c->SetEnabled(on);
      }
      // Goes from the component's own type up through its bases, so derived fields come first.
      // Each level's fields are read through the pointer that level's toSelfConst returns.
      for (const TypeInfo* level = &type; level; level = level->base) {
        const void* self = level->toSelfConst(c);
        for (const FieldInfo& field : level->record.fields)
          ImGui::Text("%s: %s", field.name.c_str(), ValueText(field.save(self)).c_str());
      }
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

}  // namespace apex
