#include "engine/geometry/BDynamicProperty.h"

#include <catch2/catch.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/BFile.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

// Two quads side by side: polygon 0 (vertices 0 1 4 3) in "left", polygon 1 (1 2 5 4) in
// "right", and a third polygon in "left" that is kept out of group selections.
GeomPtr two_quads() {
  GeomPtr g = new_geom();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) add_vertex(*g, static_cast<float>(x), static_cast<float>(y), 0);
  add_element(*g, kGEOM_Face, {0, 1, 4, 3}, {"left"});
  add_element(*g, kGEOM_Face, {1, 2, 5, 4}, {"right"});
  add_element(*g, kGEOM_Face, {2, 5, 4}, {"left"}, kGEOM_ElemDeleted);
  return g;
}

std::vector<int32_t> members(const BVertGroupProperty& p) {
  BArray<int32_t> out;
  p.GetVertices(&out);
  std::vector<int32_t> v;
  for (int64_t i = 0; i < out.GetCount(); ++i) v.push_back(out[i]);
  return v;
}

std::string write_to_text(BDynamicProperty& p) {
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/group.txt";
  {
    std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x202, false));
    REQUIRE(file);
    p.Write(file.get(), nullptr);
    file->Close();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Recorder : BDynamicProperty {
  Recorder(int32_t tag, std::vector<std::string>& log, const char* name) : fLog(log), fName(name) {
    fTag = tag;
  }
  bool Attach(void*) override {
    fLog.push_back("attach " + fName);
    return true;
  }
  bool Detach(void*) override {
    fLog.push_back("detach " + fName);
    return true;
  }
  void Release() override {
    fLog.push_back("release " + fName);
    delete this;
  }
  std::vector<std::string>& fLog;
  std::string fName;
};

}  // namespace

TEST_CASE("vertex groups select by polygon group", "[base]") {
  const GeomPtr owner = two_quads();
  const GEOM& g = *owner;
  BVertGroupProperty p;
  CHECK(p.Tag() == 0x76677270);
  CHECK(p.SetFromGroup(&g, "left") == 1);
  CHECK(members(p) == std::vector<int32_t>{0, 1, 3, 4});  // polygon 2 stays out
  CHECK(p.AddGroup(&g, "right") == 1);
  CHECK(members(p) == std::vector<int32_t>{0, 1, 2, 3, 4, 5});
  CHECK(p.RemoveGroup(&g, "left") == 1);
  CHECK(members(p) == std::vector<int32_t>{2, 5});
  CHECK(p.AddGroup(&g, "missing") == 0);
  CHECK(members(p) == std::vector<int32_t>{2, 5});
  CHECK(p.SetFromGroup(nullptr, "left") == 0);
  CHECK(members(p).empty());
}

TEST_CASE("vertex groups write their scene-file block", "[base]") {
  BVertGroupProperty empty;
  empty.SetName("hem");
  CHECK(write_to_text(empty) == "\tvertsGroup hem\n\t\t{\n\n\t\t}\n");

  const GeomPtr owner = two_quads();
  const GEOM& g = *owner;
  BVertGroupProperty p;
  p.SetName("cuff");
  p.SetFromGroup(&g, "right");
  BClothParameters cloth{};
  cloth.uBendResistance = 1.5f;
  cloth.useEdgeSprings = 1;
  p.SetClothParameters(&cloth);
  const std::string text = write_to_text(p);
  CHECK(text.rfind("\tvertsGroup cuff\n\t\t{\n\t\t\tv\t1\n\t\t\tv\t2\n", 0) == 0);
  CHECK(
      text.find("\t\t\tstitchVertsGroupProperties \n\t\t\t{\n\t\t\tU_Bend_Resistance    1.500000\n"
                "\t\t\tV_Bend_Resistance    0.000000\n") != std::string::npos);
  CHECK(text.find("\t\t\tDamping_Stretch   0.000000\n\t\t\tget_friction_from_solid   0\n"
                  "\t\t\tUse_Edge_Springs   1\n\t\t\tanisotropic   0\n\t\t\t}\n\n\t\t}\n") !=
        std::string::npos);
}

TEST_CASE("the property registry owns, attaches and releases its properties", "[base]") {
  std::vector<std::string> log;
  const int32_t tagA = BPropertyTag('a', 'a', 'a', 'a'), tagB = BPropertyTag('b', 'b', 'b', 'b');
  {
    BPropertyRegistery registry(nullptr);
    CHECK(registry.AddProperty(new Recorder(tagA, log, "a1"), false));
    auto* duplicate = new Recorder(tagA, log, "a2");
    CHECK_FALSE(registry.AddProperty(duplicate, false));
    delete duplicate;  // still the caller's
    CHECK(registry.AddProperty(new Recorder(tagB, log, "b"), false));
    CHECK(registry.AddProperty(new Recorder(tagA, log, "a3"), true));  // replaces a1
    CHECK(registry.Count() == 2);
    CHECK(registry.PropertyAt(-1) == nullptr);
    CHECK(registry.PropertyAt(2) == nullptr);
    CHECK(registry.IndexOfProperty(tagB) == 1);
    CHECK_FALSE(registry.RemoveProperty(BPropertyTag('z', 'z', 'z', 'z')));
    CHECK(log == std::vector<std::string>{"attach a1", "attach b", "detach a1", "release a1",
                                          "attach a3"});
    log.clear();
  }
  // Destruction detaches every property before the first is released.
  CHECK(log == std::vector<std::string>{"detach a3", "detach b", "release a3", "release b"});
}
