#include "image/media/BMediaHost.h"
#include "engine/materials/HEVideoShaderMovie.h"
#include "engine/materials/HEVideoShaderNode.h"
#include "image/tests/ImageTestFiles.h"

#include "engine/scene/HEMovie.h"
#include "engine/scene/HETempFolder.h"
#include "engine/materials/HETextureHandler.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct NodeFixture {
  NodeFixture() {
    fs::path tmp = fs::path(KIVO_TEST_BINARY_DIR) / "node-tmp";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    BResetMediaHostForTesting();
    plugins = fs::path(KIVO_TEST_BINARY_DIR) / ("node-plugins-" + std::to_string(getpid()));
    fs::remove_all(plugins);
    fs::create_directories(plugins);
    fs::copy_file(KIVO_TEST_MEDIA, plugins / "movie.qmp");
    BLoadMediaPlugins(nullptr, plugins.c_str(), 0, nullptr);
    HESetCurrentTextureHandler(&handler);
    HECurrentMovie()->SetFrameRate(30);
    HECurrentMovie()->SetCurrentFrame(0);
  }
  ~NodeFixture() {
    HESetCurrentTextureHandler(nullptr);
    BResetMediaHostForTesting();
    fs::remove_all(plugins);
  }
  fs::path plugins;
  HETextureHandler handler;
};

std::string movie_file(const char* name) {
  std::string path = test_path(name);
  write_bytes(path, {'m', 'o', 'v'});
  return path;
}

float source_value(HEVideoShaderNode& node) {
  float v[3];
  node.ImageInput()->GetValue(v);
  return v[0];
}

// A node whose result is a fixed number.
class ConstantNode : public HETempestShaderNode {
public:
  explicit ConstantNode(float value) : HETempestShaderNode(nullptr), fValue(value) {}
  float Evaluate(int32_t, CPB_Offscreen*) override { return fValue; }

private:
  float fValue;
};

}  // namespace

TEST_CASE("the movie node kind is registered with its inputs", "[image][videonode]") {
  HERegisterVideoShaderNode();
  std::unique_ptr<HETempestShaderNode> node(HECreateNode("movie", nullptr));
  REQUIRE(node);
  CHECK(std::string(node->TypeName()) == "movie");
  CHECK(std::string(node->Name()) == "Movie");
  CHECK(std::string(HENodeDisplayName("movie")) == "movie");
  REQUIRE(node->CountInputs() == 15);
  CHECK(node->GetInput(0)->InternalName() == "Video_Source");
  CHECK(node->GetInput(14)->InternalName() == "Loop_Movie");
  CHECK(node->FindInput("Frame_Number")->Kind() == kHEInputFrame);
  CHECK(node->FindInput("Frame_Number")->flags[0] == kHEInputFedByNode);
  CHECK(node->FindInput("Texture_Coords")->choices.size() == 6);
  float v[3];
  node->FindInput("Image_Mapped")->GetValue(v);
  CHECK(v[0] == 4.0f);
}

TEST_CASE("frame updates pick images at the scene's rate", "[image][videonode]") {
  NodeFixture fixture;
  HEVideoShaderNode node(nullptr);
  node.ImageInput()->SetText(movie_file("node.tmov").c_str());
  node.FindInput("Loop_Movie")->SetValue(0, 0, 0);
  const int expectImage[] = {0, 1, 1};
  size_t notices = 0;
  for (int sceneFrame = 0; sceneFrame < 3; ++sceneFrame) {
    HECurrentMovie()->SetCurrentFrame(float(sceneFrame));
    node.UpdateFrame();
    CHECK(node.LastFrameNumber() == sceneFrame + 1);
    CHECK(node.LastImageIndex() == expectImage[sceneFrame]);
    CHECK(node.HasActiveInput());
    if (sceneFrame < 2)
      CHECK(fixture.handler.ChangeNotices().size() == ++notices);
  }
  CHECK(fixture.handler.ChangeNotices().size() == 2);  // frame 2 showed image 1 again
  CHECK(source_value(node) == float(node.TextureNumber()));
  CHECK(std::string(fixture.handler.PathOf(node.TextureNumber())) == node.ImagePath());
  CHECK((node.ChangeFlags() & 3) == 3);

  // Beyond the end without loop: the texture is released and nothing is loaded.
  const int64_t shown = node.TextureNumber();
  HECurrentMovie()->SetCurrentFrame(40);
  node.UpdateFrame();
  CHECK(node.LastImageIndex() == -1);
  CHECK(node.TextureNumber() == -1);
  CHECK(source_value(node) == -1.0f);
  CHECK(fixture.handler.Released().back() == shown);
  CHECK(node.ImagePath() == node.BlackTexturePath());
}

TEST_CASE("a frame-number node chooses the image", "[image][videonode]") {
  NodeFixture fixture;
  HECurrentMovie()->SetFrameRate(15);
  HEVideoShaderNode node(nullptr);
  node.ImageInput()->SetText(movie_file("numbered.tmov").c_str());
  ConstantNode ten(10.0f);
  node.FindInput("Frame_Number")->Connect(&ten);
  HECurrentMovie()->SetCurrentFrame(3);
  node.UpdateFrame();
  CHECK(node.LastImageIndex() == 9);
}

TEST_CASE("nodes share sources by name", "[image][videonode]") {
  NodeFixture fixture;
  const std::string file = movie_file("Shared.tmov");
  auto first = std::make_unique<HEVideoShaderNode>(nullptr);
  auto second = std::make_unique<HEVideoShaderNode>(nullptr);
  first->ImageInput()->SetText(file.c_str());
  second->ImageInput()->SetText(file.c_str());
  first->UpdateFrame();
  second->UpdateFrame();
  REQUIRE(first->GetSource());
  CHECK(first->GetSource() == second->GetSource());
  CHECK(first->GetSource()->RefCount() == 2);

  // Another letter case keeps the source of the first node; a new node with that text does
  // not find it (exact names) and opens its own.
  std::string upper = file;
  upper.replace(upper.size() - 11, 6, "SHARED");
  HEVideoShaderMovie* kept = first->GetSource();
  first->ImageInput()->SetText(upper.c_str());
  first->UpdateFrame();
  CHECK(first->GetSource() == kept);

  first.reset();
  CHECK(kept->RefCount() == 1);
  HECurrentMovie()->SetCurrentFrame(1);
  second->UpdateFrame();
  CHECK(second->LastImageIndex() == 1);
  second.reset();
  CHECK(HEVideoShaderFindSource(file.c_str()) == nullptr);
}

TEST_CASE("a node feeding a surface channel switches its classic texture off", "[image][videonode]") {
  NodeFixture fixture;
  for (bool throughMixer : {false, true}) {
    HEMaterial material;
    material.classicTextures[0] = 7;  // diffuse
    material.classicTextures[4] = 8;  // bump, not fed
    HETempestShaderTree tree;
    tree.SetMaterial(&material);
    auto* surface = tree.AddNode(new HETempestShaderNode(nullptr));
    surface->AddInput(new HETempestInput("Diffuse_Color", kHEInputColor, 1, 1, 1));
    surface->AddInput(new HETempestInput("Bump", kHEInputNumber, 0, 0, 0));
    tree.SetRootNode(surface);
    auto* video = static_cast<HEVideoShaderNode*>(tree.AddNode(new HEVideoShaderNode(nullptr)));
    video->ImageInput()->SetText(movie_file("surface.tmov").c_str());
    if (throughMixer) {
      auto* mixer = tree.AddNode(new HETempestShaderNode(nullptr));
      mixer->AddInput(new HETempestInput("A", kHEInputColor, 0, 0, 0));
      mixer->GetInput(0)->Connect(video);
      surface->FindInput("Diffuse_Color")->Connect(mixer);
    } else {
      surface->FindInput("Diffuse_Color")->Connect(video);
    }
    video->UpdateFrame();
    CHECK(material.classicTextures[0] == 0);
    CHECK(material.classicTextures[4] == 8);
    CHECK(material.actorNeedsUpdate);
  }
}

TEST_CASE("without a file the node shows the black texture", "[image][videonode]") {
  NodeFixture fixture;
  HEVideoShaderNode node(nullptr);
  node.UpdateFrame();
  CHECK_FALSE(node.HasActiveInput());
  const std::string black = node.ImagePath();
  REQUIRE_FALSE(black.empty());
  CHECK(fs::path(black).filename() == "BlackTexture.png");
  HERenderNodeDesc description;
  node.MakeRenderNodeDesc(&description, 1.0f);
  REQUIRE(description.inputs.size() == 15);
  CHECK(description.inputs[0].text == std::string(HETextureCachePath(black.c_str()).String()));
  CHECK(description.typeName == "movie");

  std::unique_ptr<HETempestShaderNode> clone(node.Clone());
  CHECK_FALSE(clone->HasActiveInput());

  node.ImageInput()->SetText(test_path("missing.tmov").c_str());
  node.UpdateFrame();
  CHECK_FALSE(node.HasActiveInput());
}
