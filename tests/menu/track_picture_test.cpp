// Track pictures drawn from the route: the route read from a scene file, the closed spline, its
// length, and the road, outline, start line and clear background of the picture.
#include "menu/track_picture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace apex {
namespace {

TEST(TrackPicture, ReadsTheRouteFromLayoutPointsOrRouteNodes) {
  Json layout = Json::parse(R"({"objects": [
    {"name": "Route", "components": [{"type": "TrackLayout", "points": [[0, 0, 0], [0, 1, 100],
      {"x": 100, "z": 100}, [100, 0, 0]]}, {"type": "WaypointCircuit"}]},
    {"name": "Track", "components": [{"type": "TrackBuilder", "roadWidth": 16}]}]})");
  std::vector<Vector3> points = TrackPicture::RoutePoints(layout);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[1], (Vector3{0, 1, 100}));
  EXPECT_EQ(points[2], (Vector3{100, 0, 100}));
  EXPECT_EQ(TrackPicture::RoadWidth(layout), 16);

  Json nodes = Json::parse(R"({"objects": [{"name": "World", "children": [
    {"name": "Route", "components": [{"type": "WaypointCircuit"}], "children": [
      {"name": "A", "position": [5, 0, 5]}, {"name": "B", "position": [5, 0, 50]},
      {"name": "C", "position": [50, 0, 50]}]}]}]})");
  EXPECT_EQ(TrackPicture::RoutePoints(nodes).size(), 3u);
  EXPECT_EQ(TrackPicture::RoadWidth(nodes), TrackPicture::kDefaultRoadWidth);
  EXPECT_TRUE(TrackPicture::RoutePoints(Json::parse(R"({"objects": []})")).empty());
  EXPECT_TRUE(TrackPicture::RoutePoints(Json::parse("[1, 2]")).empty());
}

TEST(TrackPicture, TheSplineIsClosedThroughEveryNodeAndMeasuresTheCurve) {
  std::vector<Vector3> circle;
  for (int i = 0; i < 12; ++i) {
    float a = static_cast<float>(i) * 2 * static_cast<float>(M_PI) / 12;
    circle.push_back({100 * std::cos(a), 0, 100 * std::sin(a)});
  }
  std::vector<Vector3> loop = TrackPicture::Sample(circle, 16);
  ASSERT_EQ(loop.size(), 12u * 16 + 1);
  EXPECT_EQ(loop.front(), loop.back());
  EXPECT_EQ(loop[16], circle[1]) << "the curve runs through every node";
  EXPECT_NEAR(TrackPicture::Length(loop), 2 * M_PI * 100, 2 * M_PI * 100 * 0.005);
  struct Case {
    float metres;
    const char* text;
  };
  for (Case c : {Case{849.6f, "850 m"}, Case{1000, "1.0 km"}, Case{2947, "2.9 km"}})
    EXPECT_EQ(TrackPicture::LengthText(c.metres), c.text) << c.metres;
}

TEST(TrackPicture, DrawsTheRoadOutlinedWithItsStartOnAClearBackground) {
  // A 400 x 200 rectangle seen from above: +z is up the picture, +x to the right.
  std::vector<Vector3> route = TrackPicture::Sample(
      {{0, 0, 0}, {0, 0, 200}, {200, 0, 200}, {400, 0, 200}, {400, 0, 0}, {200, 0, 0}}, 8);
  auto picture = TrackPicture::Draw(route, 12, 256);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width(), 256);
  EXPECT_EQ(picture->GetPixel(2, 2).a, 0) << "outside the road nothing is drawn";
  EXPECT_EQ(picture->GetPixel(128, 128).a, 0) << "nor inside the loop";
  // The top straight (z = 200) runs across the upper half; the road there is the road colour.
  int roadRow = -1;
  for (int y = 0; y < 128 && roadRow < 0; ++y)
    if (picture->GetPixel(128, y).a > 0.99f && picture->GetPixel(128, y).r > 0.8f) roadRow = y;
  ASSERT_GE(roadRow, 0) << "no road on the upper half";
  EXPECT_LT(roadRow, 90);
  // Its outline just above it is dark.
  Color edge = picture->GetPixel(128, roadRow - 2);
  EXPECT_LT(edge.r, 0.3f);
  EXPECT_GT(edge.a, 0.5f);
  // The start line crosses the road at the first node, on the left straight.
  bool start = false;
  for (int y = 100; y < 256 && !start; ++y)
    for (int x = 0; x < 64 && !start; ++x) {
      Color c = picture->GetPixel(x, y);
      start = c.r > 0.8f && c.g < 0.4f && c.a > 0.9f;
    }
  EXPECT_TRUE(start);
  EXPECT_EQ(TrackPicture::Draw({{0, 0, 0}, {1, 0, 1}}, 12, 64), nullptr);
}

}  // namespace
}  // namespace apex
