#include "engine/materials/HEVideoShaderNode.h"

#include "image/formats/JMImageIO.h"
#include "engine/materials/HEVideoShaderMovie.h"

#include "engine/strings/HEStringTable.h"
#include "engine/scene/HEMovie.h"
#include "engine/materials/HENoMap.h"
#include "engine/scene/HETempFolder.h"
#include "engine/materials/HETextureHandler.h"
#include "engine/raster/CPB_Offscreen.h"

#include <strings.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

// A localized label with its "\n" and "\t" escapes replaced; empty without a string table.
std::string label_of(const void* stringTable, int32_t table, int32_t index) {
  BString text;
  if (!stringTable ||
      !static_cast<const HEStringTable*>(stringTable)->GetString(table, index, &text, true, true))
    return std::string();
  return text.String();
}

bool same_ignoring_case(const char* a, const char* b) {
  return strcasecmp(a ? a : "", b ? b : "") == 0;
}

HETempestShaderNode* create_video_node(const void* stringTable) {
  return new HEVideoShaderNode(stringTable);
}

}  // namespace

HEVideoShaderNode::HEVideoShaderNode(const void* stringTable)
    : HETempestShaderNode(stringTable, true) {
  SetTypeName("movie");
  SetName("Movie");
  label = label_of(stringTable, 82, 505);
  struct InputSpec {
    const char* name;
    int32_t table, entry, kind;
    float v0, v1, v2;
  };
  const InputSpec specs[] = {
      {"Video_Source", 82, 506, kHEInputImage, -1, 0, 0},
      {"Auto_Fit", 87, 1, kHEInputSwitch, 0, 0, 0},
      {"U_Scale", 82, 507, kHEInputNumber, 1, 0, 1},
      {"V_Scale", 82, 508, kHEInputNumber, 1, 0, 1},
      {"U_Offset", 82, 509, kHEInputNumber, 0, 0, 1},
      {"V_Offset", 82, 510, kHEInputNumber, 0, 0, 1},
      {"Texture_Coords", 82, 511, kHEInputChoice, 1, 0, 0},
      {"Image_Mapped", 82, 518, kHEInputChoice, 4, 0, 0},
      {"Background", 82, 523, kHEInputColor, 1, 1, 1},
      {"Global_Coordinates", 82, 524, kHEInputSwitch, 0, 0, 1},
      {"Mirror_U", 82, 525, kHEInputSwitch, 0, 0, 0},
      {"Mirror_V", 82, 526, kHEInputSwitch, 0, 0, 0},
      {"Texture_Strength", 82, 527, kHEInputNumber, 1, 0, 1},
      {"Frame_Number", 82, 528, kHEInputFrame, 1, 1, 1},
      {"Loop_Movie", 82, 529, kHEInputSwitch, 1, 0, 0}};
  for (const InputSpec& spec : specs) {
    auto* input = new HETempestInput(spec.name, spec.kind, spec.v0, spec.v1, spec.v2);
    input->SetName(label_of(stringTable, spec.table, spec.entry).c_str());
    AddInput(input);
  }
  HETempestInput* coords = FindInput("Texture_Coords");
  for (int32_t entry = 512; entry <= 517; ++entry)
    coords->choices.push_back(label_of(stringTable, 82, entry));
  HETempestInput* mapped = FindInput("Image_Mapped");
  for (int32_t entry = 519; entry <= 522; ++entry)
    mapped->choices.push_back(label_of(stringTable, 82, entry));
  FindInput("Frame_Number")->flags[0] = kHEInputFedByNode;
}

HEVideoShaderNode::~HEVideoShaderNode() {
  ReleaseSource();
}

HETempestInput* HEVideoShaderNode::ImageInput() {
  return FindInput("Video_Source");
}

void HEVideoShaderNode::DropSource() {
  if (fSource) {
    HEVideoShaderMovie* source = fSource;
    fSource = nullptr;
    source->Release();
  }
}

void HEVideoShaderNode::ReleaseSource() {
  DropSource();
  if (HETempestInput* input = ImageInput())
    input->SetText("");
}

HETempestShaderNode* HEVideoShaderNode::Clone() {
  auto* clone = new HEVideoShaderNode(fStringTable);
  CopyTo(clone);
  return clone;
}

std::string HEVideoShaderNode::ImagePath() {
  if (fSource && fLastImage >= 0 && fLastImage < fSource->FrameCount())
    return fSource->FramePath(fLastImage).String();
  return BlackTexturePath();
}

std::string HEVideoShaderNode::BlackTexturePath() {
  static std::mutex lock;
  static std::string stored;
  std::lock_guard<std::mutex> hold(lock);
  if (stored.empty()) {
    BString folder = HETempFolderPath();
    if (folder.Length() > 0) {
      std::vector<uint8_t> pixels(128 * 512);
      for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        pixels[i + 3] = 255;
      }
      std::string path = std::string(folder.String()) + "/BlackTexture.png";
      if (JMISaveImage(path.c_str(), "png", pixels.data(), 128, 128, 512, true, false, 0, false,
                       72, 72) == kJMISaveOK)
        stored = path;
    }
  }
  return stored;
}

void HEVideoShaderNode::MakeRenderNodeDesc(HERenderNodeDesc* description, float power) {
  HETempestShaderNode::MakeRenderNodeDesc(description, power);
  if (description->inputs.empty())
    return;
  const std::string image = ImagePath();
  description->inputs.front().text = image.empty() ? std::string()
                                                   : HETextureCachePath(image.c_str()).String();
}

void HEVideoShaderNode::UpdateFrame() {
  if (CountInputs() == 0)
    return;
  HETempestInput* input = ImageInput();
  const std::string text = input->GetText();
  if (HEIsNoMapName(text.c_str())) {
    DropSource();
    return;
  }
  if (!fSource)
    fSource = HEVideoShaderFindSource(text.c_str());
  if (!fSource || !same_ignoring_case(fSource->FileName(), text.c_str())) {
    DropSource();
    if (HEVideoShaderMovie* source = HEVideoShaderOpenSource(text.c_str())) {
      // The reference comes before the registration: once registered, another node can find
      // the source and drop its own reference at once.
      source->AddRef();
      HEVideoShaderRegisterSource(source);
      if (!same_ignoring_case(source->FileName(), text.c_str()))
        input->SetText(source->FileName());
      fSource = source;
    }
    fLastFrame = -1;
    fLastImage = -1;
  }
  if (!fSource)
    return;

  // A classic texture on a channel this node feeds is switched off.
  if (HETempestShaderTree* tree = Tree() ? Tree()->Outermost() : nullptr) {
    HETempestShaderNode* root = tree->RootNode();
    HEMaterial* material = tree->Material();
    if (root && material) {
      const char* channels[6] = {"Diffuse_Color",      "Ambient_Color", "Reflection_Color",
                                 "Translucence_Color", "Bump",          "Gradient_Bump"};
      for (int c = 0; c < 6; ++c) {
        HETempestInput* channel = root->FindInput(channels[c]);
        HETempestShaderNode* fed = channel ? channel->ConnectedNode(true) : nullptr;
        if (material->classicTextures[c] > 1 && fed && (fed == this || tree->Reaches(fed, this)))
          material->classicTextures[c] = 0;
      }
    }
  }

  HEMovie* movie = HECurrentMovie();
  // A current frame no frame number can hold shows no image.
  const float current = movie->CurrentFrame();
  const int32_t sceneFrame = std::isfinite(current) && std::fabs(current) < 2.0e9f
                                 ? int32_t(current)
                                 : -1;
  int32_t frame = sceneFrame + 1;
  bool loop = false;
  if (HETempestInput* loopInput = FindInput("Loop_Movie")) {
    float v[3];
    loop = loopInput->GetValue(v) && v[0] != 0.0f;
  }
  if (frame == fLastFrame)
    return;
  fLastFrame = frame;
  HETempestInput* frameInput = FindInput("Frame_Number");
  if (HETempestShaderNode* feeder = frameInput ? frameInput->ConnectedNode(true) : nullptr) {
    CPB_Offscreen offscreen(1, 1, 32, true, false);
    const float value = feeder->Evaluate(sceneFrame, &offscreen);
    // A result no frame number can hold gives no image.
    frame = std::isfinite(value) && std::fabs(value) < 2.0e9f ? int32_t(value) : 0;
  }
  const int32_t index = fSource->FrameIndex(frame, loop);
  if (index == fLastImage)
    return;
  HETextureHandler* handler = HECurrentTextureHandler();
  if (fTexture != -1) {
    if (handler)
      handler->ReleaseTexture(fTexture);
    fTexture = -1;
    input->SetValue(-1, -1, -1);
  }
  fLastImage = index;
  fSource->PrepareFrame(frame, loop);
  const std::string path = fSource->FramePath(index).String();
  if (path.empty() || !handler)
    return;
  const int64_t number = handler->TextureNumber(path.c_str());
  if (number == 0)
    return;
  fTexture = number;
  input->SetValue(float(number), float(number), float(number));
  handler->SetChanged(true);
  handler->TextureChanged(number);
  MarkChanged(3);
}

void HERegisterVideoShaderNode() {
  HERegisterNodeKind("movie", "movie", "Shows a movie or a numbered image sequence as a texture",
                     create_video_node);
}
