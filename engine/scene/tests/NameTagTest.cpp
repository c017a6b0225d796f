#include "engine/scene/HENameTags.h"
#include "engine/scene/HEScene.h"

#include <catch2/catch.hpp>

#include <memory>

TEST_CASE("Name tags compare by name, kind and nested tags") {
  HEActorNameTag a, b;
  a.SetName("hip:1");
  b.SetName("hip:1");
  a.figure.SetName("Figure 1");
  CHECK(a.SameNameAndKind(b));
  CHECK_FALSE(a.Equals(b));
  b.figure = a.figure;
  CHECK(a.Equals(b));
  b.figure.figureNumber = 2;
  a.figure.figureNumber = 1;
  CHECK_FALSE(a.Equals(b));
  HEActorNameTag hip;
  hip.SetName("Hip");
  CHECK_FALSE(hip.SameNameAndKind(a));  // case-sensitive

  HEFigureNameTag fresh, cleared;
  cleared.SetName("x");
  cleared.figureNumber = 3;
  cleared.Clear();
  CHECK(fresh.Equals(cleared));

  HEValueOpNameTag op, other;
  op.SetName("op");
  op.owner.SetName("xrot");
  op.source.SetName("yrot");
  op.operationKind = 170;
  other = op;
  other.source.SetName("zrot");
  other.operationKind = 171;
  CHECK(op.Equals(other));  // only the owner channel counts
  op.Clear();
  CHECK((op.owner.Name().IsEmpty() && op.source.Name().IsEmpty()));
  CHECK((op.TagKind() == 4 && op.operationKind == 170));

  HETempestShaderNodeNameTag node;
  HEMaterialLayerNameTag layer;
  node.SetName("Base");
  layer.SetName("Base");
  CHECK(node.TagKind() == 6);
  CHECK(node.SameNameAndKind(layer));
  HEMaterialNameTag m1, m2;
  m1.SetName("skin");
  m2.SetName("skin");
  m1.actor.SetName("hip");
  CHECK_FALSE(m1.Equals(m2));
}

TEST_CASE("The scene fills name tags and resolves them back") {
  HEScene scene(nullptr, nullptr);
  auto* figure = new HESceneFigure(&scene, nullptr);
  figure->SetInternalName("Figure 1");
  scene.AddFigure(figure);
  auto* hip = new HESceneActor(HESceneObject::kBodyPart, &scene, nullptr);
  hip->SetInternalName("hip:1");
  figure->AppendActor(hip);
  auto* box = new HESceneActor(HESceneObject::kProp, &scene, nullptr);
  box->SetInternalName("box");
  scene.AddActor(box, 0, false);

  std::unique_ptr<HESceneObjectNameTag> tag(scene.MakeNameTag(hip));
  auto* actorTag = dynamic_cast<HEActorNameTag*>(tag.get());
  REQUIRE(actorTag);
  CHECK(actorTag->Name() == "hip:1");
  CHECK(actorTag->figure.Name() == "Figure 1");
  CHECK(actorTag->figure.figureNumber == 1);
  CHECK(scene.ResolveActorNameTag(*actorTag) == hip);
  std::unique_ptr<HESceneObjectNameTag> boxTag(scene.MakeNameTag(box));
  CHECK(scene.ResolveActorNameTag(static_cast<HEActorNameTag&>(*boxTag)) == box);
  std::unique_ptr<HESceneObjectNameTag> figureTag(scene.MakeNameTag(figure));
  CHECK(scene.ResolveFigureNameTag(static_cast<HEFigureNameTag&>(*figureTag)) == figure);
  // A figure that is gone, an empty name, other kinds.
  actorTag->figure.SetName("Figure 9");
  CHECK(scene.ResolveActorNameTag(*actorTag) == nullptr);
  HEActorNameTag empty;
  CHECK(scene.ResolveActorNameTag(empty) == nullptr);
  HESceneObject channel(73, &scene, nullptr);
  CHECK(scene.MakeNameTag(&channel) == nullptr);
  CHECK(scene.MakeNameTag(nullptr) == nullptr);
  scene.FillActorNameTag(nullptr, actorTag);
  CHECK((actorTag->Name().IsEmpty() && actorTag->figure.figureNumber == -1));
}
