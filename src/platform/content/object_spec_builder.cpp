// Object entries into scene objects: templates copied, components created or overridden, fields
// applied through reflection and refs resolved by path once every object exists.
#include "platform/content/object_spec_builder.h"

#include <array>
#include <utility>

#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/template_library.h"
#include "platform/core/copy_remap.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"

namespace apex {
namespace {

// Deeper hierarchies are refused rather than risking the stack on a malformed file.
constexpr int kMaxDepth = 100;

// Create refuses an entry with a key outside this list, so a new key must be added here as well as
// handled in Create or ApplyObjectKeys.
constexpr std::array<std::string_view, 10> kObjectKeys = {
    "name",     "tag",   "layer",      "active",   "position",
    "rotation", "scale", "components", "children", "template"};

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The pointer of an entry in messages; a file's root object is "/".
std::string At(const std::string& path) { return path.empty() ? "/" : path; }

// An empty path is the root object: Fail("", "x") reads "/: x", while Fail("/objects/0", "x")
// reads "/objects/0: x".
Status Fail(const std::string& path, const std::string& problem) {
  return Error{At(path) + ": " + problem};
}

// Copies `source` and its descendants into `scene` under `parent`, as Instantiate does, but
// into a scene that does not run and keeping the root's name.
Result<SceneObject*> CopyTree(const SceneObject& source, Scene& scene, Transform* parent,
                              CopyRemap& remap) {
  // The copy takes the source's own active flag, not the state that results from its parents.
  SceneObject* copy = SceneObject::CreateIn(scene, source.name, parent, source.activeSelf());
  copy->tag = source.tag;
  copy->SetLayer(source.layer());
  Transform* t = copy->transform();
  const Transform* st = source.transform();
  t->SetLocalPosition(st->localPosition());
  t->SetLocalRotation(st->localRotation());
  t->SetLocalScale(st->localScale());
  // Each source is paired with its copy, transforms included, so that CopyTemplate can redirect
  // pointers inside the tree once the tree is complete.
  remap.Add(source, *copy);
  remap.Add(*st, *t);
  for (Component* c : source.components()) {
    // The new object already has a transform, filled and paired above; cloning this one as well
    // would try to add a second.
    if (c == st) continue;
    const TypeInfo& type = c->GetType();
    // One component without a clone function fails the whole copy, so a copy never silently lacks
    // a part of its template.
    if (!type.clone)
      return Error{"component type " + Quoted(type.name) + " on " + Quoted(source.name) +
                   " cannot be copied"};
    remap.Add(*c, *copy->AddComponent(type.clone(*c)));
  }
  for (Transform* child : st->children()) {
    auto made = CopyTree(*child->gameObject(), scene, t, remap);
    if (!made) return made;
  }
  return copy;
}

Result<SceneObject*> CopyTemplate(const SceneObject& source, Scene& scene, Transform* parent) {
  CopyRemap remap;
  auto copy = CopyTree(source, scene, parent, remap);
  if (!copy) return copy;
  // Pointers are redirected only after the whole tree is copied: a component can refer to a child
  // or a later sibling, which has no copy yet when the component itself is cloned.
  remap.ApplyTo(*copy.value());
  return copy;
}

// Used for the small ref and asset entries. `entry` has to be an object, as only object members
// have a key.
Status CheckKeys(const Json& entry, const std::string& path,
                 std::initializer_list<std::string_view> allowed) {
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    bool known = false;
    for (std::string_view k : allowed) known = known || it.key() == k;
    if (!known) return Error{path + "/" + it.key() + ": unknown field"};
  }
  return {};
}

Status LoadLayer(SceneObject& object, const Json& j, const std::string& path) {
  // A number is taken as an index and a string as a name, so "3" in quotes is looked up as a layer
  // called 3.
  if (j.is_string()) {
    int layer = Layers::NameToLayer(j.get<std::string>());
    if (layer < 0) return Fail(path, "unknown layer " + Quoted(j.get<std::string>()));
    object.SetLayer(layer);
    return {};
  }
  if (j.is_number_integer()) {
    // The range is checked at 64 bits, before narrowing: 4294967296 cast to int first would
    // typically become 0 and pass as a valid layer.
    int64_t layer = j.get<int64_t>();
    if (layer < 0 || layer >= Layers::kCount)
      return Fail(path, "unknown layer " + std::to_string(layer));
    object.SetLayer(static_cast<int>(layer));
    return {};
  }
  // A number written with a fraction, such as 3.0, is not an integer in the parsed JSON and ends
  // here too.
  return reflection::Mismatch(path, "layer name or integer", j);
}

// Runs once per builder and again for each component entry, so registering the type repeatedly has
// to stay harmless.
const TypeInfo& TransformType() {
  TypeRegistry::Register<Transform>();  // lets refs name "Transform" as their component
  return Transform::StaticType();
}

}  // namespace

ObjectSpecBuilder::ObjectSpecBuilder(Scene& scene, RefBase refBase, std::string selfPath)
    : _scene(scene), _refBase(refBase), _selfPath(std::move(selfPath)) {
  // Done before any entry is read, because Resolve refuses a "component" name the registry does
  // not know.
  TransformType();
}

// Makes the entry's object, then its components, then its children by calling itself with the new
// transform as parent. Component values are only queued, so Finish must follow once all root
// entries are in. An error stops at once, and objects already made are not removed here.
Result<SceneObject*> ObjectSpecBuilder::Create(const Json& entry, const std::string& path,
                                               Transform* parent) {
  if (!entry.is_object()) return Error{reflection::Mismatch(At(path), "object", entry).error()};
  // Keys are checked before anything is created, so a misspelt key fails without adding this
  // entry's object.
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    bool known = false;
    for (std::string_view k : kObjectKeys) known = known || it.key() == k;
    if (!known) return Error{path + "/" + it.key() + ": unknown field"};
  }

  SceneObject* object = nullptr;
  bool fromTemplate = entry.contains("template");
  // With a template the name is optional, as the copy keeps its source's name until
  // ApplyObjectKeys replaces it. Without one the name is required.
  if (fromTemplate) {
    const Json& name = entry["template"];
    if (!name.is_string())
      return Error{reflection::Mismatch(path + "/template", "string", name).error()};
    auto source = TemplateLibrary::Load(name.get<std::string>());
    if (!source) return Error{path + "/template: " + source.error()};
    auto copy = CopyTemplate(*source.value(), _scene, parent);
    if (!copy) return Error{path + "/template: " + copy.error()};
    object = copy.value();
  } else {
    if (!entry.contains("name")) return Error{Fail(path, "missing field \"name\"").error()};
    const Json& name = entry["name"];
    if (!name.is_string())
      return Error{reflection::Mismatch(path + "/name", "string", name).error()};
    object = SceneObject::CreateIn(_scene, name.get<std::string>(), parent, true);
  }
  // The first object made without a parent becomes the file's root, the starting point of template
  // refs and the target of a template that names itself. Later root entries leave it alone.
  if (!parent && !_fileRoot) _fileRoot = object;

  Status s = ApplyObjectKeys(*object, entry, path);
  if (!s) return Error{s.error()};
  if (entry.contains("components")) {
    s = AddComponents(*object, entry["components"], path + "/components", fromTemplate);
    if (!s) return Error{s.error()};
  }
  if (entry.contains("children")) {
    const Json& children = entry["children"];
    if (!children.is_array())
      return Error{reflection::Mismatch(path + "/children", "array", children).error()};
    // The depth goes up by one per level of entries. At the limit an empty "children" array still
    // passes, since it leads to no further call. Levels that come from a copied template are not
    // counted.
    if (!children.empty() && _depth >= kMaxDepth)
      return Error{path + "/children: hierarchy deeper than " + std::to_string(kMaxDepth) +
                   " levels"};
    ++_depth;
    for (size_t i = 0; i < children.size(); ++i) {
      auto child =
          Create(children[i], path + "/children/" + std::to_string(i), object->transform());
      if (!child) {
        // Restored on the error path too, so the count matches the level of whoever called.
        --_depth;
        return child;
      }
    }
    --_depth;
  }
  return object;
}

// Keys that are absent leave the object as it is, so on a template copy just the keys given are
// overridden. These values need no other object and are therefore set at once, unlike component
// fields.
Status ObjectSpecBuilder::ApplyObjectKeys(SceneObject& object, const Json& entry,
                                          const std::string& path) {
  if (entry.contains("name")) {
    const Json& j = entry["name"];
    if (!j.is_string()) return reflection::Mismatch(path + "/name", "string", j);
    object.name = j.get<std::string>();
  }
  if (entry.contains("tag")) {
    const Json& j = entry["tag"];
    if (!j.is_string()) return reflection::Mismatch(path + "/tag", "string", j);
    object.tag = j.get<std::string>();
  }
  if (entry.contains("layer")) {
    Status s = LoadLayer(object, entry["layer"], path + "/layer");
    if (!s) return s;
  }
  if (entry.contains("active")) {
    const Json& j = entry["active"];
    if (!j.is_boolean()) return reflection::Mismatch(path + "/active", "boolean", j);
    object.SetActive(j.get<bool>());  // the scene does not run: no callbacks
  }
  Transform* t = object.transform();
  if (entry.contains("position")) {
    // Loading starts from the current value and works on a local, so a failed load leaves the
    // transform untouched.
    Vector3 p = t->localPosition();
    Status s = FieldTraits<Vector3>::Load(p, entry["position"], *this, path + "/position");
    if (!s) return s;
    t->SetLocalPosition(p);
  }
  if (entry.contains("rotation")) {
    Quaternion q = t->localRotation();
    Status s = FieldTraits<Quaternion>::Load(q, entry["rotation"], *this, path + "/rotation");
    if (!s) return s;
    t->SetLocalRotation(q);
  }
  if (entry.contains("scale")) {
    Vector3 v = t->localScale();
    Status s = FieldTraits<Vector3>::Load(v, entry["scale"], *this, path + "/scale");
    if (!s) return s;
    t->SetLocalScale(v);
  }
  return {};
}

// Creates or finds the component for each entry and queues its fields for Finish. On a plain
// object two entries of one type add two components. On a template copy the second finds the
// component the first one used, and its values, applied later, win.
Status ObjectSpecBuilder::AddComponents(SceneObject& object, const Json& list,
                                        const std::string& path, bool fromTemplate) {
  if (!list.is_array()) return reflection::Mismatch(path, "array", list);
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    std::string entryPath = path + "/" + std::to_string(i);
    if (!entry.is_object()) return reflection::Mismatch(entryPath, "object", entry);
    if (!entry.contains("type")) return Fail(entryPath, "missing field \"type\"");
    const Json& typeName = entry["type"];
    if (!typeName.is_string()) return reflection::Mismatch(entryPath + "/type", "string", typeName);
    const TypeInfo* type = TypeRegistry::Find(typeName.get<std::string>());
    if (!type) return Fail(entryPath, "unknown component type " + typeName.dump());
    // The types are compared by address. Each object already has its one transform, which the
    // object's own keys set.
    if (type == &TransformType())
      return Fail(entryPath,
                  "component type \"Transform\" cannot be added; use position, "
                  "rotation and scale");

    // A template copy keeps its components: an entry of a type the copy's root has already
    // overrides the fields of the first such component instead of adding another.
    Component* component = fromTemplate ? object.GetComponent(*type) : nullptr;
    if (!component) {
      // A type can be registered without a create function. On a template copy such a type can
      // still be overridden, as this point is reached only when no component was found.
      if (!type->create)
        return Fail(entryPath, "component type " + typeName.dump() + " cannot be created");
      component = object.AddComponent(type->create());
      if (!component)
        return Fail(entryPath, "component type " + typeName.dump() + " cannot be added");
    }
    // Keeps the address of the JSON entry, not a copy, so the document must stay alive and unmoved
    // until Finish.
    _fields.push_back({component, type, &entry, entryPath});
  }
  return {};
}

// Applies the queued fields in the order they were queued, then resolves the refs. The order
// matters: loading a field can hand a ref to DeferRef, and the refs must all be collected before
// the second loop. The first error ends the work.
Status ObjectSpecBuilder::Finish() {
  for (const PendingFields& pending : _fields) {
    const Json& entry = *pending.entry;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() == "type") continue;
      std::string fieldPath = pending.path + "/" + it.key();
      const TypeInfo* owner = nullptr;
      const FieldInfo* field = pending.type->FindField(it.key(), &owner);
      // The reflected fields are searched first, so a type with its own "enabled" field receives
      // the value there and the base switch stays as it was.
      if (!field && it.key() == "enabled") {
        // The enable switch is the base component's, not a reflected field.
        if (!it.value().is_boolean()) return reflection::Mismatch(fieldPath, "boolean", it.value());
        pending.component->SetEnabled(it.value().get<bool>());
        continue;
      }
      if (!field) return Error{fieldPath + ": unknown field"};
      // The field may be declared by a base type; `owner` is the type that declares it, and toSelf
      // turns the component pointer into the one its loader expects.
      Status s = field->load(owner->toSelf(pending.component), it.value(), *this, fieldPath);
      if (!s) return s;
    }
    // Limits that span fields, once all of the entry's fields are in.
    for (const TypeInfo* type = pending.type; type; type = type->base) {
      // The walk goes from the component's type up through its bases, so limits set by a base also
      // hold for derived types.
      if (!type->record.check) continue;
      Status s = type->record.check(type->toSelfConst(pending.component), pending.path);
      if (!s) return s;
    }
  }
  // The entries are finished with, and their pointers into the JSON must not outlive it.
  _fields.clear();
  // Resolving may not add refs, but keep to indices in case a pick adds one.
  for (size_t i = 0; i < _refs.size(); ++i) {
    Status s = Resolve(_refs[i]);
    if (!s) return s;
  }
  _refs.clear();
  return {};
}

// Holds a ref back until Finish, since the object it names may come later in the file.
void ObjectSpecBuilder::DeferRef(const Json& entry, const std::string& jsonPath,
                                 RefRequest request) {
  _refs.push_back({entry, jsonPath, std::move(request)});
}

// Walks the path one level at a time by name. In a scene "/Car/Wheel" starts at the root object
// Car; in a template it starts at a child Car of the file's root, whose own name is not part of
// the path.
Result<SceneObject*> ObjectSpecBuilder::FindByPath(const std::string& refPath,
                                                   const std::string& jsonPath) {
  auto missing = [&]() -> Result<SceneObject*> {
    return Error{jsonPath + ": missing ref " + Quoted(refPath)};
  };
  if (refPath.empty() || refPath.front() != '/')
    return Error{jsonPath + ": ref " + Quoted(refPath) + " must start with \"/\""};
  std::vector<std::string> parts;
  // "/A/B" splits into "A" and "B". The loop also runs when start equals the length, so "/A/"
  // yields "A" and an empty part, which is refused below as a missing ref.
  for (size_t start = 1; start <= refPath.size();) {
    size_t slash = refPath.find('/', start);
    if (slash == std::string::npos) slash = refPath.size();
    parts.push_back(refPath.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.size() == 1 && parts[0].empty()) parts.clear();  // "/" alone

  // The first level: the scene's roots, or the children of the template's root.
  SceneObject* at = nullptr;
  // "/" alone leaves no parts: in a template it means the root itself, in a scene it names nothing
  // and is missing.
  if (_refBase == RefBase::kTemplateRoot) {
    if (!_fileRoot) return missing();
    at = _fileRoot;
  } else if (parts.empty()) {
    return missing();
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) return missing();
    std::vector<Transform*> level;
    // Null just at the first level of a scene ref; from then on `at` is the object found last.
    if (!at) {
      level = _scene.roots();
    } else {
      level = at->transform()->children();
    }
    SceneObject* found = nullptr;
    for (Transform* t : level) {
      if (t->gameObject()->name != part) continue;
      // The search goes on after a match to notice a second one. Siblings may share a name as long
      // as no ref passes through it.
      if (found)
        return Error{jsonPath + ": duplicate name " + Quoted(part) + " in ref " + Quoted(refPath)};
      found = t->gameObject();
    }
    if (!found) return missing();
    at = found;
  }
  return at;
}

// Finds the object a ref entry names, lets the request pick from it what the field needs, then
// assigns that. Nothing is assigned on an error.
Status ObjectSpecBuilder::Resolve(PendingRef& ref) {
  const Json& entry = ref.entry;
  Status keys = CheckKeys(entry, ref.path, {"ref", "template", "component"});
  if (!keys) return keys;
  std::string componentType;
  if (entry.contains("component")) {
    const Json& c = entry["component"];
    if (!c.is_string()) return reflection::Mismatch(ref.path + "/component", "string", c);
    componentType = c.get<std::string>();
    // Checked ahead of the lookup, so a misspelt type is reported as unknown rather than as absent
    // from the object.
    if (!componentType.empty() && !TypeRegistry::Find(componentType))
      return Error{ref.path + "/component: unknown component type " + Quoted(componentType)};
  }

  SceneObject* object = nullptr;
  std::string named;
  if (entry.contains("ref")) {
    if (entry.contains("template"))
      return Error{ref.path + ": a ref names either \"ref\" or \"template\", not both"};
    named = entry["ref"].get<std::string>();
    auto found = FindByPath(named, ref.path);
    if (!found) return Error{found.error()};
    object = found.value();
  } else {
    named = entry["template"].get<std::string>();
    if (!_selfPath.empty() && named == _selfPath && _fileRoot) {
      object = _fileRoot;  // a template naming itself: its copies then name themselves
    } else {
      auto loaded = TemplateLibrary::Load(named);
      if (!loaded) return Error{ref.path + ": " + loaded.error()};
      // The ref points at the library's own object; no copy is put into the scene.
      object = loaded.value();
    }
  }

  // The object was found but may lack what the field wants, such as a component of the named type;
  // null reports that, with the reason in the message.
  Object* picked = ref.request.pick(object, componentType);
  if (!picked) {
    std::string why = componentType.empty() ? "no " + std::string(ref.request.wantedType) +
                                                  " of the field's type on it"
                                            : "no component " + Quoted(componentType) + " on it";
    return Error{ref.path + ": missing ref " + Quoted(named) + " (" + why + ")"};
  }
  ref.request.assign(picked);
  return {};
}

// Assets are loaded at once instead of deferred like refs, because they do not depend on the
// objects being built.
Result<std::shared_ptr<Asset>> ObjectSpecBuilder::LoadAsset(const Json& entry,
                                                            std::string_view assetType,
                                                            const std::string& jsonPath) {
  // The tests run left to right: contains and the index are used only once the entry is known to
  // be an object holding "asset".
  if (!entry.is_object() || !entry.contains("asset") || !entry["asset"].is_string())
    return Error{reflection::Mismatch(jsonPath, "{\"asset\": path}", entry).error()};
  Status keys = CheckKeys(entry, jsonPath, {"asset"});
  if (!keys) return Error{keys.error()};
  auto asset = AssetLoaders::Load(assetType, entry["asset"].get<std::string>());
  if (!asset) return Error{jsonPath + ": " + asset.error()};
  return asset;
}

}  // namespace apex
