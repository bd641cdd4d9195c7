// The off-screen GL test fixture (SDL_VIDEODRIVER=offscreen): one hidden window and renderer for
// the whole program, small scenes drawn in each test, read back and kept as PNG files in the
// build folder. APEX_GLES=1 in the environment runs the same tests on a GLES 3 context.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app/window.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"
#include "platform/render/text_mesh.h"
#include "platform/render/will_render_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_overlay.h"
#include "platform/ui/ui_rect.h"
#include "support/runtime_fixture.h"

namespace apex {

// Gives GL tests a shared hidden window, renderer and overlay, and each test a fresh RenderSystem
// on top of them. A test builds its scene with the Make helpers, calls Capture to run one frame
// and load the resulting PNG into `image`, and then judges it with At or Uniform. Capture has to
// come before either of those, and each Capture replaces the picture, so values needed for a
// comparison must be read before the next one. Settings changed by a test are reset around it,
// while the GL context lives on.
inline constexpr int kWidth = 320, kHeight = 240;

// `h` is half the edge length. Each face gets four vertices of its own, 24 in all, so the
// recalculated normals stay flat per face instead of being averaged round the corners.
inline std::shared_ptr<Mesh> Box(float h) {
  auto mesh = std::make_shared<Mesh>();
  const Vector3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                        {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                           {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  for (const auto& f : faces) {
    Vector3 q[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
    // Clockwise seen from outside: flip any face whose winding points inwards.
    Vector3 n = Vector3::Cross(q[1] - q[0], q[2] - q[0]);
    // For a box around the origin, q[0] + q[2] is twice the face centre and so points outwards.
    // The face at z = -h gives a normal of -4h² and a sum of -2h along z, a positive product, so
    // it is kept. Swapping corners 1 and 3 turns the winding but leaves the 0-2 diagonal, which
    // both triangles share.
    if (Vector3::Dot(n, q[0] + q[2]) < 0) std::swap(q[1], q[3]);
    // Taken before the four vertices are added, so it is the index of this face's first corner.
    auto base = static_cast<uint32_t>(mesh->vertices.size());
    for (const Vector3& v : q) mesh->vertices.push_back(v);
    mesh->triangles.insert(mesh->triangles.end(),
                           {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  mesh->RecalculateNormals();
  return mesh;
}

// A square of side 2h in the plane y = 0, wound to face up. Turned by -90 degrees about x it
// stands upright and faces a camera on the -z side, as several tests use it.
inline std::shared_ptr<Mesh> Ground(float h) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
  mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  mesh->RecalculateNormals();
  return mesh;
}

// Channels from 0 to 255 kept as int, so that tests can add margins or subtract without wrapping.
struct Rgba {
  int r, g, b, a;
};

class RenderGlTest : public testing::RuntimeTest {
 protected:
  // The order matters: the renderer and overlay need the window's GL context. The first failure is
  // left in openStatus and stops the rest, and SetUp then reports it for each test.
  static void SetUpTestSuite() {
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = new Window();
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    openStatus = window->Open("Apex render test", kWidth, kHeight, options);
    if (!openStatus) return;
    renderer = new Renderer();
    openStatus = renderer->Init();
    if (!openStatus) return;
    overlay = new UIOverlay();
    openStatus = overlay->Init(window->sdlWindow(), window->glContext(), window->gles());
  }
  // Runs in the reverse order, so the window and its context go last. The renderer can still be
  // null if the window did not open.
  static void TearDownTestSuite() {
    delete overlay;
    if (renderer) renderer->Shutdown();
    delete renderer;
    delete window;
    overlay = nullptr;
    renderer = nullptr;
    window = nullptr;
  }
  void SetUp() override {
    RuntimeTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
    ASSERT_TRUE(openStatus) << openStatus.error();
    RenderSettings::Reset();
    QualitySettings::ResetToDefaults();
    system = std::make_unique<RenderSystem>(*window, *renderer);
    system->overlay = [] { overlay->Draw(*renderer); };
  }
  void TearDown() override {
    // Released before the base class takes the runtime down.
    system.reset();
    QualitySettings::ResetToDefaults();
    RuntimeTest::TearDown();
  }

  Camera* MakeCamera(const Vector3& pos, const Vector3& lookAt) {
    SceneObject* o = SceneObject::Create("Main Camera");
    o->tag = "MainCamera";
    o->transform()->SetPosition(pos);
    o->transform()->LookAt(lookAt);
    return o->AddComponent<Camera>();
  }
  Light* MakeSun(const Vector3& euler) {
    SceneObject* o = SceneObject::Create("Sun");
    o->transform()->SetEulerAngles(euler);
    return o->AddComponent<Light>();
  }
  // Each call makes a new material, so changes through sharedMaterial() stay with this renderer,
  // even where two of them share a mesh.
  MeshRenderer* MakeMesh(const char* name, std::shared_ptr<Mesh> mesh, const Color& color,
                         const Vector3& pos, const char* shader = "Standard") {
    SceneObject* o = SceneObject::Create(name);
    o->transform()->SetPosition(pos);
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>(shader);
    m->color = color;
    r->materials = {m};
    return r;
  }
  /// Runs one frame (which renders) and reads the screen back; saves it under `name`.
  void Capture(const char* name) {
    // The request has to precede the frame, since that frame writes the file which is read back
    // below.
    system->RequestScreenshot(ArtifactPath(name));
    Runtime::Get().Frame(1.0f / 60);
    ASSERT_TRUE(system->screenshotStatus()) << system->screenshotStatus().error();
    auto loaded = Texture2D::LoadPng(ArtifactPath(name));
    ASSERT_TRUE(loaded) << loaded.error();
    // Reached only if both checks pass; otherwise `image` still holds the previous picture.
    image = loaded.value();
  }
  /// GLES runs keep their pictures in a folder of their own: both runs may go side by side,
  /// and each reads back what it wrote.
  static std::string ArtifactPath(const char* name) {
    const char* gles = std::getenv("APEX_GLES");
    // Unset, empty and "0" all mean desktop GL.
    bool onGles = gles && *gles && std::string(gles) != "0";
    std::string dir = std::string(APEX_TEST_ARTIFACT_DIR) + (onGles ? "/gles" : "");
    std::filesystem::create_directories(dir);
    return dir + "/" + name + ".png";
  }
  /// Pixel at x, y with y from the top of the screen.
  Rgba At(int x, int y) const {
    // Adding 0.5 rounds to the nearest whole value: 0.5 * 255 is 127.5 and becomes 128.
    Color c = image->GetPixel(x, y);
    return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f),
            int(c.a * 255 + 0.5f)};
  }
  // Compares each byte with the same channel of the first pixel, four bytes to a pixel; byte 9,
  // for example, is a green value and is held against byte 1.
  bool Uniform() const {
    const auto& p = image->pixels();
    for (size_t i = 4; i < p.size(); ++i)
      if (p[i] != p[i % 4]) return false;
    return true;
  }

  static inline Window* window = nullptr;
  static inline Renderer* renderer = nullptr;
  static inline UIOverlay* overlay = nullptr;
  static inline Status openStatus;
  std::unique_ptr<RenderSystem> system;
  // Null until the first successful Capture.
  std::shared_ptr<Texture2D> image;
};

}  // namespace apex
