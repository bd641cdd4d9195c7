// Off-screen GL rendering (SDL_VIDEODRIVER=offscreen): small scenes are drawn, read back and
// kept as PNG files in the build folder; checks look at the pixels.
#include <imgui.h>

#include "platform/app/inspector.h"
#include "platform/render/render_gl_fixture.h"

// Sanitizer builds: the GL driver's JIT keeps allocations that cannot be attributed to any
// library, so leak checking is left to the headless test programs.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace apex {
namespace {

TEST_F(RenderGlTest, LitSceneOverSkyIsDrawn) {
  MakeCamera({0, 1.5f, -6}, {0, 0.5f, 0});
  MakeSun({50, 30, 0});
  MakeMesh("Ground", Ground(20), {0.3f, 0.6f, 0.3f, 1}, {0, 0, 0});
  MakeMesh("Box", Box(0.75f), {0.9f, 0.1f, 0.1f, 1}, {0, 0.75f, 0});
  Capture("lit_scene");
  ASSERT_EQ(image->width(), kWidth);
  ASSERT_EQ(image->height(), kHeight);
  EXPECT_FALSE(Uniform());
  // The three samples are a point near the top edge, one just below the middle where the camera
  // looks at the box, and the lower left corner.
  Rgba sky = At(kWidth / 2, 5), box = At(kWidth / 2, kHeight / 2 + 10),
       ground = At(10, kHeight - 5);
  EXPECT_GT(sky.b, sky.r) << "sky gradient at the top";
  // The margin of 60 asks for a clearly red pixel without fixing the exact shade, which depends on
  // the lighting.
  EXPECT_GT(box.r, box.g + 60) << "the red box in the middle";
  EXPECT_GT(ground.g, ground.r) << "green ground at the bottom";
  EXPECT_GT(renderer->drawCalls(), 2);
}

TEST_F(RenderGlTest, CameraViewportsAndSolidClearByDepth) {
  Camera* back = MakeCamera({0, 0, -5}, {0, 0, 0});
  back->clearFlags = CameraClearFlags::SolidColor;
  back->backgroundColor = {1, 0, 0, 1};
  Camera* inset = MakeCamera({0, 0, -5}, {0, 0, 0});
  inset->clearFlags = CameraClearFlags::SolidColor;
  inset->backgroundColor = {0, 0, 1, 1};
  // Viewport fractions count from the bottom left, so this is the upper right quarter: columns 160
  // to 319 and rows 0 to 119 from the top.
  inset->rect = {0.5f, 0.5f, 0.5f, 0.5f};
  inset->depth = 1;
  Capture("viewports");
  // One sample lies inside the inset and one outside, so the second also shows that the inset's
  // clear stays within its own viewport.
  Rgba topRight = At(kWidth - 10, 10), bottomLeft = At(10, kHeight - 10);
  EXPECT_EQ(topRight.b, 255);
  EXPECT_EQ(topRight.r, 0) << "the deeper camera draws over the other";
  EXPECT_EQ(bottomLeft.r, 255);
  // Now below the other camera's depth, so the full-screen red clear comes later and wipes out the
  // inset.
  inset->depth = -1;
  Capture("viewports_reordered");
  EXPECT_EQ(At(kWidth - 10, 10).r, 255) << "now drawn first and covered";
}

TEST_F(RenderGlTest, RenderTextureTargetAndOnDemandRender) {
  Camera* main = MakeCamera({0, 0, -5}, {0, 0, 0});
  main->clearFlags = CameraClearFlags::SolidColor;
  main->backgroundColor = Color::black();
  Camera* mirror = MakeCamera({0, 0, -5}, {0, 0, 0});
  // MakeCamera tags each camera as the main one; this leaves a single camera with that tag.
  mirror->gameObject()->tag = "Untagged";
  mirror->clearFlags = CameraClearFlags::SolidColor;
  mirror->backgroundColor = {0, 1, 0, 1};
  auto target = std::make_shared<RenderTexture>(64, 64);
  mirror->targetTexture = target;
  mirror->SetEnabled(false);  // renders only when asked
  MakeMesh("Box", Box(1), {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  mirror->Render();
  ASSERT_TRUE(target->IsCreated());
  // Binds the texture's own framebuffer so that ReadPixels reads from it, then goes back to the
  // window's framebuffer 0, so later drawing does not land in the texture.
  glBindFramebuffer(GL_FRAMEBUFFER, target->gpu.framebuffer);
  std::vector<uint8_t> px;
  renderer->ReadPixels(0, 0, 64, 64, px);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Four bytes per pixel, so px[1] is the green of the first corner pixel.
  EXPECT_EQ(px[1], 255) << "corner: the green clear";
  // Row 32, column 32 of a 64-pixel row: (32 * 64 + 32) * 4 = 8320, the red byte of the middle
  // pixel. Blue is checked as well, since the clear colour has none.
  size_t centre = (32 * 64 + 32) * 4;
  EXPECT_EQ(px[centre], 255) << "centre: the white box";
  EXPECT_EQ(px[centre + 2], 255);
  // The current camera is set only during a render and is cleared again after an explicit
  // Render().
  EXPECT_EQ(Camera::current(), nullptr);

  // A material can show the texture.
  auto quad = Ground(1);
  MeshRenderer* screen = MakeMesh("Screen", quad, {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  screen->transform()->SetEulerAngles({-90, 0, 0});  // face the camera
  screen->transform()->SetLocalScale({3, 3, 3});
  // In front of the box, whose near face is at z = -1. At three times its size the quad is 6 by 6
  // units and only 3.5 from the camera, so both samples below see the texture and not the real
  // box.
  screen->transform()->SetPosition({0, 0, -1.5f});
  screen->sharedMaterial()->SetTexture("_MainTex", target);
  Capture("render_texture_shown");
  Rgba edge = At(5, kHeight / 2), middle = At(kWidth / 2, kHeight / 2);
  EXPECT_GT(edge.g, 200) << "the green of the render texture";
  EXPECT_LT(edge.r, 50);
  EXPECT_GT(middle.r, 200) << "its white box in the middle";
}

TEST_F(RenderGlTest, DynamicMeshIsUploadedAgainWhenItChanges) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  auto mesh = Box(0.5f);
  // Marks the mesh as one whose vertices change after the first upload.
  mesh->dynamic = true;
  MakeMesh("Marks", mesh, {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  Capture("dynamic_before");
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255);
  EXPECT_EQ(At(kWidth / 2 + 80, kHeight / 2).r, 0);
  // The box spanned x from -0.5 to 0.5 and now spans 1 to 2, which clears the centre and covers
  // the point 80 pixels to the right.
  for (Vector3& v : mesh->vertices) v.x += 1.5f;
  // The vertices are written directly, so this call tells the renderer that its uploaded copy is
  // out of date.
  mesh->MarkChanged();
  Capture("dynamic_after");
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 0) << "moved away from the centre";
  EXPECT_GT(At(kWidth / 2 + 80, kHeight / 2).r, 200);
}

TEST_F(RenderGlTest, ShadowsFollowTheQualityLevel) {
  MakeCamera({0, 6, -6}, {0, 0, 0});
  Light* sun = MakeSun({90, 0, 0});  // straight down
  sun->shadows = LightShadows::Hard;
  MakeMesh("Ground", Ground(20), {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0});
  // At a height of 2 the box is clear of the spot right below it, so the camera sees the shadow
  // there and not the box itself.
  MakeMesh("Box", Box(0.5f), {0.5f, 0.5f, 0.5f, 1}, {2.5f, 2, 0});  // floats over the ground
  QualitySettings::SetQualityLevel(0);                              // Low: no shadows
  Capture("shadows_low");
  // Screen points count y from the bottom and At counts it from the top, hence the flip: y = 0
  // becomes row 239.
  auto project = [&](const Vector3& w) {
    Vector3 s = Camera::main()->WorldToScreenPoint(w);
    return At(int(s.x), kHeight - 1 - int(s.y));
  };
  // Read before the next Capture replaces the picture.
  Rgba lowUnder = project({2.5f, 0, 0});
  QualitySettings::SetQualityLevel(2);  // High: shadow map
  Capture("shadows_high");
  // The two points mirror each other about the camera's x = 0 plane and are equally far from it,
  // so without a shadow they should look the same.
  Rgba highUnder = project({2.5f, 0, 0}), highAway = project({-2.5f, 0, 0});
  EXPECT_LT(highUnder.r, lowUnder.r - 40) << "the box's shadow darkens the ground below it";
  EXPECT_NEAR(highAway.r, lowUnder.r, 6) << "elsewhere the ground is lit as before";
}

// Renders a companion camera into a texture whenever a camera is about to draw its object,
// as planar reflections do.
class MirrorProbe : public Component, public WillRenderObject {
  APEX_COMPONENT(MirrorProbe)

 public:
  Ref<Camera> companion;
  std::shared_ptr<RenderTexture> texture = std::make_shared<RenderTexture>(32, 32);
  int calls = 0;
  void OnWillRenderObject(Camera& camera) override {
    // Counted before the early return, so the nested call made for the companion is included.
    ++calls;
    // Rendering the companion reaches this same object and calls back in here; without the return,
    // each render would start another without end.
    if (&camera == companion.get()) return;  // the mirror is not drawn inside itself
    companion->targetTexture = texture;
    // A static switch that affects whichever camera renders, so it is on only around the nested
    // render and the outer view keeps its normal culling.
    Camera::invertCulling = true;
    companion->Render();
    Camera::invertCulling = false;
    // Set before the callback returns, so the material already has the texture when the outer
    // camera goes on to draw the object.
    GetComponent<MeshRenderer>()->sharedMaterial()->SetTexture("_ReflectionTex", texture);
  }
};

TEST_F(RenderGlTest, WillRenderObjectMayRenderAnotherCameraFirst) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  Camera* companion = MakeCamera({0, 0, -5}, {0, 0, 0});
  companion->gameObject()->tag = "Untagged";
  companion->clearFlags = CameraClearFlags::SolidColor;
  companion->backgroundColor = {0, 0, 1, 1};
  // Disabled, so the frame does not draw it by itself; it renders only when the probe asks.
  companion->SetEnabled(false);
  MeshRenderer* wall = MakeMesh("Wall", Box(1), {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  auto* probe = wall->gameObject()->AddComponent<MirrorProbe>();
  // Has to be set before the first frame, because the callback uses the companion without a null
  // check.
  probe->companion = companion;
  Capture("will_render_object");
  EXPECT_EQ(probe->calls, 2) << "once for the main camera, once for the companion it rendered";
  EXPECT_EQ(wall->sharedMaterial()->GetTexture("_ReflectionTex"), probe->texture);
  EXPECT_TRUE(probe->texture->IsCreated());
  // The nested render switches target, viewport and camera. A white centre shows that the outer
  // camera's state was in place again when the wall was drawn.
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255)
      << "the main view is intact after the nested render";
  EXPECT_EQ(At(5, 5).r, 0);
  EXPECT_EQ(At(5, 5).b, 0) << "the companion's blue clear stayed in its texture";
}

TEST_F(RenderGlTest, InvertedCullingHidesFrontFaces) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  // One flat face instead of a closed box: a box would show its inner sides with culling inverted,
  // and the centre would stay white in both pictures.
  MeshRenderer* quad = MakeMesh("Quad", Ground(1), {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  quad->transform()->SetEulerAngles({-90, 0, 0});
  Capture("culling_normal");
  int front = At(kWidth / 2, kHeight / 2).r;
  // The switch is static and outlives the test, so it goes back to false straight after the
  // capture.
  Camera::invertCulling = true;
  Capture("culling_inverted");
  Camera::invertCulling = false;
  int inverted = At(kWidth / 2, kHeight / 2).r;
  // The test does not depend on which setting shows the quad: one picture must have it and the
  // other must not, so the two reds differ and the larger is full white.
  EXPECT_NE(front, inverted) << "exactly one winding is drawn";
  EXPECT_EQ(std::max(front, inverted), 255);
}

TEST_F(RenderGlTest, TheOverlayQueueDrawsOverNearerGeometryNearestLast) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MakeSun({30, 20, 0});
  MakeMesh("Wall", Box(1), {0.9f, 0.1f, 0.1f, 1}, {0, 0, -2}, "Unlit");
  // Behind the wall: a white box, and a larger blue one behind that.
  MeshRenderer* marker = MakeMesh("Marker", Box(0.4f), {1, 1, 1, 1}, {0, 0, 1}, "Unlit");
  MeshRenderer* back = MakeMesh("MarkerBack", Box(0.5f), {0, 0, 1, 1}, {0, 0, 2}, "Unlit");
  Capture("overlay_plain");
  EXPECT_GT(At(kWidth / 2, kHeight / 2).r, 200) << "without the queue the wall hides it";
  // Only the queue changes; positions and depths stay the same, so any difference in the second
  // picture comes from the overlay pass.
  marker->sharedMaterial()->renderQueue = Material::kOverlayQueue;
  back->sharedMaterial()->renderQueue = Material::kOverlayQueue;
  Capture("overlay_queue");
  Rgba centre = At(kWidth / 2, kHeight / 2);
  // Green tells the white marker from both the red wall and the blue box; red then rules out the
  // blue box once more. If the farther shape were drawn last, both checks would fail.
  EXPECT_GT(centre.g, 200) << "the overlay draws over the nearer wall";
  EXPECT_GT(centre.r, 200) << "and the nearer of the two overlay shapes wins";
  // This point, 28 pixels below the centre, lies outside both markers but still on the wall, whose
  // near face is only 2 units from the camera.
  EXPECT_GT(At(kWidth / 2, kHeight / 2 + 28).r, 200) << "the wall still shows around it";
}

TEST_F(RenderGlTest, MouseTouchKeysAndGamepadClickTheSameButton) {
  // Selection is static state, so it is cleared before the test and again at its end, when the
  // button is about to go away.
  UIEventSystem::Reset();
  SceneObject* canvasObject = SceneObject::Create("Menu");
  canvasObject->AddComponent<Canvas>();
  SceneObject* b =
      SceneObject::CreateIn(Runtime::Get().activeScene(), "Play", canvasObject->transform());
  UIRect* rect = b->AddComponent<UIRect>();
  // Anchors count from the bottom left: 0.25 and 0.75 of 320 by 240 is x = 80 and 180 up from the
  // bottom, which is 60 down from the top. The pointer events below aim at that point.
  rect->anchorMin = rect->anchorMax = {0.25f, 0.75f};  // upper left quarter of the screen
  rect->sizeDelta = {400, 200};
  b->AddComponent<UIImage>();
  int clicks = 0;
  b->AddComponent<UIButton>()->onClick.AddListener([&] { ++clicks; });
  // SDL events carry the id of the window they belong to, so hand-made mouse and key events need
  // the real one.
  Uint32 id = SDL_GetWindowID(window->sdlWindow());
  // Hands events straight to the overlay without going through SDL's queue, so each takes effect
  // before the next check.
  auto send = [&](SDL_Event e) { overlay->HandleEvent(e); };

  SDL_Event mouse{};
  mouse.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.windowID = id;
  mouse.button.button = SDL_BUTTON_LEFT;
  mouse.button.x = kWidth / 4;  // window coordinates, origin top left
  mouse.button.y = kHeight / 4;
  send(mouse);
  // The same event with only its type changed, so press and release happen at one point, as a
  // click needs.
  mouse.type = SDL_MOUSEBUTTONUP;
  send(mouse);
  EXPECT_EQ(clicks, 1) << "mouse";

  SDL_Event finger{};
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 7;
  // SDL gives touch positions as fractions of the window: 0.25 of each side is again pixel 80, 60.
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;
  finger.type = SDL_FINGERDOWN;
  send(finger);
  finger.type = SDL_FINGERUP;
  send(finger);
  EXPECT_EQ(clicks, 2) << "touch";

  // Drops any selection left by the clicks, so the Down key has to find the button by itself
  // before Return can submit it.
  UIEventSystem::SetSelected(nullptr);
  SDL_Event key{};
  key.key.windowID = id;
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_DOWN;
  send(key);
  key.key.keysym.sym = SDLK_RETURN;
  send(key);
  EXPECT_EQ(clicks, 3) << "arrow selects, Return submits";

  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  // No direction is pressed first: the button is still selected from the keyboard step, and A
  // submits it.
  send(pad);
  EXPECT_EQ(clicks, 4) << "gamepad A";
  UIEventSystem::Reset();
}

TEST_F(RenderGlTest, TexturesKeepTheirOrientationAndFogTintsDistance) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  // Top row red, bottom row blue, as stored in a PNG file (top row first).
  auto tex = std::make_shared<Texture2D>(1, 2);
  tex->SetPixel(0, 0, {1, 0, 0, 1});
  tex->SetPixel(0, 1, {0, 0, 1, 1});
  // Point filtering keeps the two rows as separate colours; smooth filtering would mix red and
  // blue around the middle.
  tex->filterMode = FilterMode::Point;
  auto quad = std::make_shared<Mesh>();
  quad->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  // v = 1 is at the quad's upper edge, so the red row, stored first, must appear there although GL
  // counts texture rows from the bottom.
  quad->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  quad->triangles = {0, 1, 2, 0, 2, 3};
  MeshRenderer* r = MakeMesh("Picture", quad, {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  r->sharedMaterial()->mainTexture = tex;
  Capture("texture_orientation");
  Rgba top = At(kWidth / 2, kHeight / 2 - 20), bottom = At(kWidth / 2, kHeight / 2 + 20);
  EXPECT_EQ(top.r, 255);
  EXPECT_EQ(top.b, 0) << "the image's top row shows at the top";
  EXPECT_EQ(bottom.b, 255);

  RenderSettings::fog = true;
  RenderSettings::fogColor = {0, 1, 0, 1};
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 0;
  RenderSettings::fogEndDistance = 10;  // the picture is 5 away: half fog
  Capture("fog");
  Rgba fogged = At(kWidth / 2, kHeight / 2 - 20);
  // Linear fog leaves (10 - 5) / (10 - 0) = 0.5 of the picture. Red falls from 255 to about 128,
  // and green rises from 0 to the same value.
  EXPECT_NEAR(fogged.r, 128, 3);
  EXPECT_NEAR(fogged.g, 128, 3);
}

TEST_F(RenderGlTest, TexturesOutliveARendererRestart) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  auto tex = std::make_shared<Texture2D>(2, 2, Color(1, 0, 0, 1));
  auto quad = std::make_shared<Mesh>();
  quad->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  quad->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  quad->triangles = {0, 1, 2, 0, 2, 3};
  MeshRenderer* r = MakeMesh("Picture", quad, {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  r->sharedMaterial()->mainTexture = tex;
  Capture("before_restart");
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255);
  renderer->Shutdown();
  // A real restart comes with a new context, where the old names mean nothing.
  GLuint old = tex->gpu.texture;
  // Deletes the GL object itself, so the second picture cannot come out right by reusing the old
  // name; only a new upload can give red.
  glDeleteTextures(1, &old);
  ASSERT_TRUE(renderer->Init());
  // Sets the same overlay callback again for the renderer that has just been initialised.
  system->overlay = [] { overlay->Draw(*renderer); };
  Capture("after_restart");
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255) << "uploaded again for the new renderer";
  // Red alone would also pass for a plain white quad; zero green shows that the texture's own
  // colour came back.
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).g, 0);
}

TEST_F(RenderGlTest, BlendedParticlesTextAndUiDrawOverTheScene) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  Capture("empty");
  // A baseline: with only the camera's clear the picture is one colour, so whatever shows later
  // comes from the objects added below.
  ASSERT_TRUE(Uniform());

  MeshRenderer* glass =
      MakeMesh("Glass", Box(0.8f), {0, 0, 1, 0.5f}, {0, 0, 0}, "Unlit/Transparent");
  SceneObject* fx = SceneObject::Create("Smoke");
  fx->transform()->SetPosition({-1.8f, 0, 0});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  // Without speed the particle stays at the emitter, where the check below looks for it after the
  // frame has advanced time.
  ps->startSpeed = 0;
  ps->startSize = 1;
  ps->startColor = {1, 1, 0, 1};
  ps->Emit(1);
  SceneObject* label = SceneObject::Create("3DSpeedText");
  label->transform()->SetPosition({1.8f, 0, 0});
  auto* text = label->AddComponent<TextMesh>();
  text->text = "88";
  text->characterSize = 0.8f;
  text->color = Color::white();

  SceneObject* canvasObject = SceneObject::Create("HUD");
  canvasObject->AddComponent<Canvas>();
  SceneObject* bar =
      SceneObject::CreateIn(Runtime::Get().activeScene(), "Bar", canvasObject->transform());
  UIRect* rect = bar->AddComponent<UIRect>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 0};
  rect->pivot = {0.5f, 0};
  // The anchors already stretch the bar over the full width, so the x delta of 0 adds nothing; the
  // y anchors coincide, so 100 is its height.
  rect->sizeDelta = {0, 100};  // a strip along the bottom
  UIImage* fillBar = bar->AddComponent<UIImage>();
  fillBar->color = {0, 1, 0, 1};
  fillBar->type = UIImageType::Filled;
  fillBar->fillAmount = 0.5f;

  Capture("particles_text_ui");
  Rgba centre = At(kWidth / 2, kHeight / 2 - 10);
  // Alpha 0.5 over black gives a blue of about 128; the wide range rejects both a missing and an
  // opaque box.
  EXPECT_GT(centre.b, 80);
  EXPECT_LT(centre.b, 200) << "half-transparent blue over black";
  Vector3 smoke = cam->WorldToScreenPoint({-1.8f, 0, 0});
  Rgba p = At(int(smoke.x), kHeight - 1 - int(smoke.y));
  EXPECT_GT(p.r, 60);
  EXPECT_GT(p.g, 60);
  EXPECT_LT(p.b, 30) << "a yellow billboard";
  // Counts bright pixels in a window of 41 by 25 around the label rather than testing single
  // points, so the check does not depend on the exact glyph shapes.
  int lit = 0;
  Vector3 t = cam->WorldToScreenPoint({1.8f, 0, 0});
  for (int dy = -12; dy <= 12; ++dy)
    for (int dx = -20; dx <= 20; ++dx)
      lit += At(int(t.x) + dx, kHeight - 1 - int(t.y) + dy).r > 128;
  EXPECT_GT(lit, 20) << "the 3-D text's glyphs";
  EXPECT_EQ(At(10, kHeight - 5).g, 255) << "left half of the bar is filled";
  EXPECT_EQ(At(kWidth - 10, kHeight - 5).g, 0) << "the right half is not";

  // Each kind of object is hidden in its own way: components are disabled, the bar's object is
  // deactivated and the particles are cleared. A uniform picture then shows that none of these
  // still draws.
  glass->SetEnabled(false);
  text->SetEnabled(false);
  bar->SetActive(false);
  ps->Clear();
  Capture("all_hidden");
  EXPECT_TRUE(Uniform());
}

}  // namespace
}  // namespace apex

namespace apex {
namespace {

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : _name(name) {
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // stay valid after that.
    if (const char* old = std::getenv(name)) _old = old, _had = true;
    // A null value means that the variable is removed for the duration of the scope.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (_had)
      setenv(_name, _old.c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  // Only the pointer is kept and the destructor uses it, so the name must outlive this object, as
  // a string literal does.
  const char* _name;
  std::string _old;
  // Tells a variable that was not set from one set to an empty string, so the destructor knows
  // whether to restore or remove it.
  bool _had = false;
};

TEST(WindowDisplay, AvailableOnlyWithADriverOrADisplay) {
  {
    // With no driver named and neither an X11 nor a Wayland display announced, there is nowhere to
    // open a window.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr), x("DISPLAY", nullptr),
        wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(Window::IsDisplayAvailable());
    Window w;
    EXPECT_FALSE(w.isOpen());
  }
  {
    // A display that cannot be reached is no display, whatever SDL falls back to.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr), x("DISPLAY", ":4711"),
        wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(Window::IsDisplayAvailable());
  }
  // From here to the end of the test the driver variable is set, which is enough even without a
  // display server.
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  EXPECT_TRUE(Window::IsDisplayAvailable());
  Window w;
  WindowOptions options;
  options.hidden = true;
  Status s = w.Open("size", 200, 100, options);
  ASSERT_TRUE(s) << s.error();
  int width = 0, height = 0;
  w.DrawableSize(width, height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  // Opening a window also updates the static screen size.
  EXPECT_EQ(Screen::width, 200);
  // A window that is already open refuses a second Open until it is closed.
  EXPECT_FALSE(w.Open("again", 10, 10));
  w.Close();
  EXPECT_FALSE(w.isOpen());
  // The screen size is static and outlives this window, so the defaults are put back for the tests
  // that follow.
  Screen::width = Screen::kDefaultWidth;
  Screen::height = Screen::kDefaultHeight;
}

// The inspector sizes its window and text for the screen instead of the HUD font's 48 px: on a
// small screen it stays inside it, with small text.
TEST_F(RenderGlTest, TheInspectorFitsTheScreenWithTextSizedForIt) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  Inspector inspector;
  inspector.SetVisible(true);
  ImVec2 position, size;
  float textPixels = 0;
  // Replaces the fixture's callback with one that also draws the inspector inside the overlay's
  // ImGui frame and notes its measurements there.
  system->overlay = [&] {
    overlay->Draw(*renderer, [&] {
      inspector.Draw();
      // Begin with a name already used in this frame appends to that window, so its position, size
      // and font can be read without creating another.
      ImGui::Begin("Inspector");  // the same window again, to read what it became
      position = ImGui::GetWindowPos();
      size = ImGui::GetWindowSize();
      textPixels = ImGui::GetFontSize();
      ImGui::End();
    });
  };
  Capture("inspector");
  // ImGui may need more than one frame to settle a new window's layout. Each frame overwrites the
  // noted values, so the checks see those of the second.
  Capture("inspector");
  EXPECT_FLOAT_EQ(textPixels, Inspector::TextPixels(kHeight));
  EXPECT_LE(textPixels, 16);
  EXPECT_GE(position.x, 0);
  EXPECT_GE(position.y, 0);
  EXPECT_LE(position.x + size.x, kWidth);
  EXPECT_LE(position.y + size.y, kHeight);
  // A lower bound, more than 80 pixels, so that a window shrunk to almost nothing does not count
  // as fitting.
  EXPECT_GT(size.x, kWidth / 4);
  // The callback above refers to local variables of this test; this one does not, so nothing
  // points at them once the test returns.
  system->overlay = [] { overlay->Draw(*renderer); };
}

}  // namespace
}  // namespace apex
