#include "engine/strings/GetStringRes.h"
#include "engine/materials/HENoMap.h"
#include "engine/strings/HEStringTable.h"
#include "engine/materials/HERendererImage.h"
#include "engine/scene/HETempFolder.h"
#include "engine/materials/HETempestShaderNode.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

TEST_CASE("texts that name no map", "[engine][texture]") {
  const std::pair<const char*, bool> cases[] = {
      {nullptr, true},    {"", true},          {":", true},          {":NO_MAP", true},
      {"NO_MAP", true},   {":\"x", true},      {": \"x", true},      {":  \"x", false},
      {"a.png", false},   {":Runtime:a", false}, {"NO_MAP2", false}};
  for (auto [text, none] : cases)
    CHECK(HEIsNoMapName(text) == none);
}

TEST_CASE("texture cache paths live in a private temporary folder", "[engine][texture]") {
  std::string tmp = std::string(KIVO_TEST_BINARY_DIR) + "/engine-tmp";
  mkdir(tmp.c_str(), 0755);
  setenv("TMPDIR", tmp.c_str(), 1);
  std::string folder = HETempFolderPath().String();
  CHECK(folder.rfind(tmp + "/halvo-", 0) == 0);
  struct stat st;
  REQUIRE(stat(folder.c_str(), &st) == 0);
  CHECK((st.st_mode & 0777) == 0700);
  CHECK(std::string(HETextureCachePath("C:\\maps\\wood.jpg").String()) ==
        folder + "/HalvoTextureCache/wood.jpg.exr");
  CHECK(std::string(HETextureCachePath("/maps/stone.png").String()) ==
        folder + "/HalvoTextureCache/stone.png.exr");
}

TEST_CASE("renderer image records allocate and release their pixels", "[engine][texture]") {
  HERendererImage image;
  image.bounds[2] = 3;
  image.bounds[3] = 2;
  REQUIRE(HEAllocateImagePixels(&image) == 0);
  CHECK(image.rowBytes == 12);
  CHECK(image.pixels[23] == 128);
  CHECK(image.gamma == 1.0f);
  HEReleaseImagePixels(&image);
  CHECK(image.pixels == nullptr);
  CHECK(image.rowBytes == 0);
}

TEST_CASE("render descriptions turn image texts into cache paths", "[engine][texture]") {
  HETempestShaderNode node(nullptr);
  node.SetTypeName("image_map");
  auto* image = new HETempestInput("Image_Source", kHEInputImage, 0, 0, 0);
  image->SetText("/maps/wood.jpg");
  node.AddInput(image);
  auto* none = new HETempestInput("Other", kHEInputImage, 0, 0, 0);
  none->SetText("NO_MAP");
  node.AddInput(none);
  HERenderNodeDesc description;
  node.MakeRenderNodeDesc(&description, 1.0f);
  REQUIRE(description.inputs.size() == 2);
  CHECK(description.inputs[0].text == std::string(HETextureCachePath("/maps/wood.jpg").String()));
  CHECK(description.inputs[1].text == "NO_MAP");
  node.SetTypeName("movie");
  node.MakeRenderNodeDesc(&description, 1.0f);
  CHECK(description.inputs[0].text == "/maps/wood.jpg");
}

TEST_CASE("string table entries replace their escapes or fall back to the default",
          "[engine][strings]") {
  SetStringResLookup([](int32_t table, int32_t index, BString* text) {
    if (table != 300 || index != 2)
      return false;
    *text = "Line\\nTab\\tEnd\\x";
    return true;
  });
  HEStringTable strings;
  const char rows[] = "<rows><row><major>300</major><minor>2</minor><item><language>English"
                      "</language><content>Line\\nTab\\tEnd\\x</content></item></row></rows>";
  REQUIRE(strings.LoadText(rows, sizeof rows - 1));
  BString text("untouched");
  CHECK(strings.GetString(300, 2, &text, true, false));
  CHECK(std::string(text.String()) == "Line\nTab\\tEnd\\x");
  CHECK_FALSE(strings.GetString(300, 3, &text, true, true));
  CHECK(text.IsEmpty());
  CHECK(std::string(GetStringResOrDefault(300, 2, "Quality").String()) == "Line\nTab\tEnd\\x");
  CHECK(std::string(GetStringResOrDefault(300, 9, "Quality").String()) == "Quality");
  SetStringResLookup(nullptr);
  CHECK(std::string(GetStringResOrDefault(300, 2, "Quality").String()) == "Quality");
}
