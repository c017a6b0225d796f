#include "base/BShaderNode.h"

#include <catch2/catch.hpp>

#include <string>

namespace {

class ValueInput : public BShaderInput {
 public:
  void SetValue(float a, float b, float c) override {
    fV[0] = a;
    fV[1] = b;
    fV[2] = c;
  }
  bool GetValue(float* a, float* b, float* c) override {
    if (!a || !b || !c) return false;
    *a = fV[0];
    *b = fV[1];
    *c = fV[2];
    return true;
  }
  bool GetFloat(float* v, float*, float*) override { return v && (*v = fV[0], true); }
  int32_t GetType() override { return 1; }
  BShaderNode* GetConnectedNode() override { return nullptr; }
  BShaderNode* GetNode() override { return nullptr; }
  float fV[3] = {0, 0, 0};
};

struct CountedNode : BShaderNode {
  explicit CountedNode(int& alive) : fAlive(alive) { ++fAlive; }
  ~CountedNode() override { --fAlive; }
  BShaderInput* GetInput(int32_t) override { return nullptr; }
  BShaderInput* FindInput(const char*) override { return nullptr; }
  int32_t GetInputType(int32_t) override { return 0; }
  int32_t GetInputCount() override { return 0; }
  int& fAlive;
};

struct ListTree : BShaderTree {
  void Add(BShaderNode* n) { fNodes.push_back(n); }
  BShaderNode* GetNode(int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(fNodes.size()) ? fNodes[static_cast<size_t>(i)]
                                                             : nullptr;
  }
  BShaderNode* GetRootNode(int32_t, bool) override { return nullptr; }
};

}  // namespace

TEST_CASE("shader inputs keep their texts and take part in the dependency graph", "[base]") {
  ValueInput input;
  input.SetName(nullptr);
  REQUIRE(input.GetName());
  CHECK(std::string(input.GetName()).empty());
  input.SetInternalName("nodeInput");
  input.SetFileName("textures/wood.png");
  CHECK(std::string(input.GetInternalName()) == "nodeInput");
  CHECK(std::string(input.GetFileName()) == "textures/wood.png");
  CHECK_FALSE(input.UsesParameters());
  float a, b, c;
  CHECK_FALSE(input.GetValue(&a, nullptr, &c));
  input.SetValue(1, 2, 3);
  CHECK(input.GetValue(&a, &b, &c));
  CHECK(b == 2);
  {
    BDependentProvider parameter;
    parameter.AddDependent(&input);
    CHECK(input.CountProviders() == 1);
  }
  CHECK(input.CountProviders() == 0);
}

TEST_CASE("shader trees never delete their nodes; type names keep 31 bytes", "[base]") {
  int alive = 0;
  CountedNode node(alive);
  {
    ListTree tree;
    tree.Add(&node);
    CHECK(tree.GetNode(0) == &node);
  }
  CHECK(alive == 1);
  BString out("x");
  CHECK(node.TextQuery(out).IsEmpty());
  CHECK(node.ObjectQuery() == nullptr);
  char field[32];
  BSetShaderNodeTypeName(field, std::string(40, 'k').c_str());
  CHECK(std::string(field) == std::string(31, 'k'));
}
