#include "foundation/QK_DragDrop.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

namespace {

// A window that answers a fixed effect and remembers what it was asked.
struct Window : QK_DropReceiver {
  int32_t answer = QK_DROP_COPY;
  int32_t lastModifiers = -1;
  int overs = 0, drops = 0, focus = 0;
  void* seenSource = nullptr;
  std::vector<QK_DragType> seenTypes;
  std::vector<std::string> droppedFiles;
  int32_t DragOver(QK_DropData* data, const QK_Point&, int32_t modifiers) override {
    ++overs;
    lastModifiers = modifiers;
    seenSource = data->fSource;
    seenTypes = data->fTypes;
    return answer;
  }
  int32_t Drop(QK_DropData* data, const QK_Point&, int32_t modifiers) override {
    ++drops;
    lastModifiers = modifiers;
    seenSource = data->fSource;
    if (data->fDataObject)
      droppedFiles = data->fDataObject->Files();
    return answer;
  }
  void TakeFocus() override { ++focus; }
};

} // namespace

TEST_CASE("the drop target records the offer and maps the window's answer", "[foundation]") {
  Window window;
  QK_DropTarget target(&window);
  int source = 0;
  QK_DataObject data(&source);
  const uint32_t layers = QK_RegisterDragFormat("LayerWndDragDataType");
  CHECK(layers >= 0xC000);
  CHECK(QK_RegisterDragFormat("LayerWndDragDataType") == layers);
  CHECK(std::string(QK_DragFormatName(layers).Buffer()) == "LayerWndDragDataType");
  data.SetText("hello");
  data.SetData(QK_CF_UNICODETEXT, u"hello", 12);
  data.SetData(layers, "\x01\x02", 2);
  data.SetData(QK_CF_DIB, "x", 1);

  uint32_t effect = QK_DROPEFFECT_COPY | QK_DROPEFFECT_MOVE;
  REQUIRE(target.DragEnter(&data, QK_MK_LBUTTON | QK_MK_SHIFT, QK_Point(5, 5), &effect));
  CHECK(effect == QK_DROPEFFECT_COPY);
  CHECK(window.seenSource == &source); // a drag of this program carries its source
  REQUIRE(window.seenTypes.size() == 4);
  CHECK(window.seenTypes[0].kind == 1);
  CHECK(window.seenTypes[1].kind == 1);
  CHECK(window.seenTypes[2].kind == 4);
  CHECK(window.seenTypes[2].format == layers);
  CHECK(window.seenTypes[2].typeName.IsEmpty());
  CHECK(window.seenTypes[3].kind == 3);
  CHECK(QK_DropData::Current()->fFlags == 3);
  CHECK(window.focus == 1);

  struct Mods {
    uint32_t keys;
    int32_t modifiers;
  };
  for (const Mods& m : {Mods{QK_MK_CONTROL, 2}, Mods{QK_MK_SHIFT, 1},
                        Mods{QK_MK_SHIFT | QK_MK_CONTROL, 3}, Mods{QK_MK_ALT, 4}}) {
    effect = QK_DROPEFFECT_COPY;
    target.DragOver(m.keys | QK_MK_LBUTTON, QK_Point(6, 6), &effect);
    CHECK(window.lastModifiers == m.modifiers);
  }

  struct Map {
    int32_t answer;
    uint32_t allowed;
    uint32_t effect;
  };
  const uint32_t all = QK_DROPEFFECT_COPY | QK_DROPEFFECT_MOVE | QK_DROPEFFECT_LINK;
  for (const Map& m : {Map{2, all, QK_DROPEFFECT_COPY}, Map{4, all, QK_DROPEFFECT_MOVE},
                       Map{8, all, QK_DROPEFFECT_MOVE}, Map{1, all, QK_DROPEFFECT_LINK},
                       Map{3, all, QK_DROPEFFECT_NONE}, Map{0, all, QK_DROPEFFECT_NONE},
                       // a source that only allows a copy is never answered "move"
                       Map{4, QK_DROPEFFECT_COPY, QK_DROPEFFECT_NONE}}) {
    INFO("answer " << m.answer);
    CHECK(QK_DropTarget::MapAnswer(m.answer, m.allowed) == m.effect);
  }

  // Dropping: the record keeps the types but forgets the data object that ends with the drag.
  window.answer = QK_DROP_MOVE;
  effect = all;
  REQUIRE(target.Drop(&data, 0, QK_Point(7, 7), &effect));
  CHECK(effect == QK_DROPEFFECT_MOVE);
  CHECK(window.drops == 1);
  CHECK(QK_DropData::Current()->fDataObject == nullptr);
  CHECK(QK_DropData::Current()->fTypes.size() == 4);

  // Leaving clears everything after asking the window once more.
  const int overs = window.overs;
  target.DragLeave(QK_Point(0, 0), 0);
  CHECK(window.overs == overs + 1);
  CHECK(QK_DropData::Current()->fTypes.empty());
  CHECK(QK_DropData::Current()->fSource == nullptr);

  effect = all;
  CHECK_FALSE(target.DragEnter(nullptr, 0, QK_Point(), &effect));
  CHECK_FALSE(target.Drop(&data, 0, QK_Point(), nullptr));
}

TEST_CASE("drops from other programs carry no source", "[foundation]") {
  Window window;
  QK_DropTarget target(&window);
  const std::vector<std::string> files = {"/home/a/one.png", "/home/a/two words.kivo"};
  CHECK(target.DropFiles(files, QK_Point(1, 1)) == QK_DROPEFFECT_COPY);
  CHECK(window.seenSource == nullptr);
  REQUIRE(window.seenTypes.size() == 1);
  CHECK(window.seenTypes[0].kind == 2);
  CHECK(window.droppedFiles == files);

  window.answer = QK_DROP_MOVE; // text from elsewhere can only be copied
  CHECK(target.DropText("some text", QK_Point(1, 1)) == QK_DROPEFFECT_NONE);
  REQUIRE(window.seenTypes.size() == 1);
  CHECK(window.seenTypes[0].kind == 1);

  CHECK(QK_QueryContinueDrag(true, QK_MK_LBUTTON) == QK_DRAG_CANCEL);
  CHECK(QK_QueryContinueDrag(false, QK_MK_LBUTTON) == QK_DRAG_CONTINUE);
  CHECK(QK_QueryContinueDrag(false, 0) == QK_DRAG_DROP);
}
