#include "foundation/QK_ArrayList.h"
#include "foundation/QK_Path.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_Set.h"
#include "foundation/QK_StringList.h"
#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <memory>
#include <string>
#include <vector>

TEST_CASE("classes answer their own and their ancestors' names", "[foundation][object]") {
  QK_Object object;
  QK_String string;
  QK_Path path;
  QK_StringList list;
  QK_ArgumentList arguments;
  QK_PathList paths;
  QK_ArrayList array;
  QK_Set set(QK_CompareStringPtrs);
  QK_Point point;
  QK_Rect rect;
  QK_Message message;
  struct Row { const QK_Object* object; const char* name; std::vector<const char*> kinds; };
  const Row rows[] = {
      {&object, "QK_Object", {"QK_Object"}},
      {&string, "QK_String", {"QK_String", "QK_Object"}},
      {&path, "QK_Path", {"QK_Path", "QK_String", "QK_Object"}},
      {&list, "QK_StringList", {"QK_StringList", "QK_Object"}},
      {&arguments, "QK_StringList", {"QK_StringList", "QK_Object"}},
      {&paths, "QK_StringList", {"QK_StringList", "QK_Object"}},
      {&array, "QK_ArrayList", {"QK_ArrayList", "QK_Object"}},
      {&set, "QK_Set", {"QK_Set", "QK_Object"}},
      {&point, "QK_Point", {"QK_Point", "QK_Object"}},
      {&rect, "QK_Rect", {"QK_Rect", "QK_Object"}},
      {&message, "QK_Message", {"QK_Message", "QK_Object"}},
  };
  const char* all[] = {"QK_Object", "QK_String", "QK_Path", "QK_StringList", "QK_PathList",
                       "QK_ArgumentList", "QK_ArrayList", "QK_Set", "QK_Point", "QK_Rect",
                       "QK_Message", "qk_object"};
  for (const Row& row : rows) {
    INFO(row.name);
    CHECK(std::string(row.object->ClassName()) == row.name);
    CHECK_FALSE(row.object->IsKindOf(nullptr));
    for (const char* name : all) {
      bool expected = false;
      for (const char* k : row.kinds) expected = expected || std::string(k) == name;
      INFO(name);
      CHECK(row.object->IsKindOf(name) == expected);
    }
  }
}

TEST_CASE("descriptions", "[foundation][object]") {
  QK_Object object;
  const char* first = object.Description();
  CHECK(first == object.Description());  // built once, same storage
  char expected[64];
  std::snprintf(expected, sizeof expected, "QK_Object (%p)", static_cast<void*>(&object));
  CHECK(std::string(first) == expected);

  QK_String s("hi");
  std::snprintf(expected, sizeof expected, "QK_String (%p) \"hi\"", static_cast<void*>(&s));
  CHECK(std::string(s.Description()) == expected);
  s.Set("ho");
  CHECK(std::string(s.Description()).find("\"ho\"") != std::string::npos);

  QK_Rect r(1, 2, 3, 4);
  const char* text = r.Description();
  r.right = 30;
  CHECK(std::string(r.Description()).find("right = 30, bottom = 4 }") != std::string::npos);
  CHECK(text == r.Description());

  QK_StringList empty;
  std::snprintf(expected, sizeof expected, "QK_StringList (%p) {\r\n\r\n}", static_cast<void*>(&empty));
  CHECK(std::string(empty.Description()) == expected);
  empty.Add("a");
  empty.Add("b");
  std::snprintf(expected, sizeof expected, "QK_StringList (%p) {\r\n[ \"a\" ],\r\n[ \"b\" ]\r\n}",
                static_cast<void*>(&empty));
  CHECK(std::string(empty.Description()) == expected);
}

// ------------------------------------------------------------------------------------------------
// Key-value observing

namespace {

// An object publishing "value" (and refusing every other key).
class Observed : public QK_Object {
 public:
  int value = 1;
  int old = 0;
  bool CanObserveKey(const char* key) const override { return QK_IsName(key, "value"); }
  QK_Message* ValueForKey(const char* key) const override {
    if (!QK_IsName(key, "value")) return nullptr;
    auto* m = new QK_Message;
    m->Set("value", value);
    return m;
  }
  QK_Message* OldValueForKey(const char* key) const override {
    if (!QK_IsName(key, "value")) return nullptr;
    auto* m = new QK_Message;
    m->Set("value", old);
    return m;
  }
  void SetValue(int v) {
    if (HasObserversForKey("value")) WillChangeValueForKey("value");
    old = value;
    value = v;
    if (HasObserversForKey("value")) DidChangeValueForKey("value");
  }
};

// What one callback saw, flattened to text.
struct Log {
  std::vector<std::string> lines;
};

std::string flatten(const QK_Message* m) {
  std::string out;
  for (int32_t i = 0; i < m->CountKeys(); ++i) {
    const char* key = m->GetKeyName(i);
    out += std::string(i ? " " : "") + key + "=";
    if (QK_Message* sub = m->GetMessage(key))
      out += "{" + flatten(sub) + "}";
    else
      out += m->GetString(key);
  }
  return out;
}

void record(QK_Object*, const char* key, void* context, QK_Message* change) {
  static_cast<Log*>(context)->lines.push_back(std::string(key) + ": " + flatten(change));
}

void record_and_leave(QK_Object* object, const char* key, void* context, QK_Message* change) {
  record(object, key, context, change);
  object->RemoveObserver(record_and_leave, nullptr, context);
}

}  // namespace

TEST_CASE("observers receive initial, prior and change notifications", "[foundation][kvo]") {
  Log plain, prior, old, initial;  // outlive the object, which reports its destruction
  Observed object;
  object.AddObserver(record, QKObserveNew, "value", &plain);
  object.AddObserver(record, QKObserveNew | QKObservePrior, "value", &prior);
  object.AddObserver(record, QKObserveNew | QKObserveOld, "value", &old);
  object.AddObserver(record, QKObserveNew | QKObserveInitial, "value", &initial);
  REQUIRE(initial.lines == std::vector<std::string>{
              "value: QKKeyValueChangeNewKey=1 QKKeyValueChangeNotificationIsPriorKey=TRUE "
              "QKKeyValueChangeKindKey=1"});

  object.SetValue(7);
  CHECK(plain.lines == std::vector<std::string>{
            "value: QKKeyValueChangeKindKey=1 QKKeyValueChangeNewKey={value=7}"});
  CHECK(prior.lines == std::vector<std::string>{
            "value: QKKeyValueChangeOldKey=1 QKKeyValueChangeNotificationIsPriorKey=TRUE "
            "QKKeyValueChangeKindKey=1",
            "value: QKKeyValueChangeKindKey=1 QKKeyValueChangeNewKey={value=7}"});
  CHECK(old.lines == std::vector<std::string>{
            "value: QKKeyValueChangeKindKey=1 QKKeyValueChangeNewKey={value=7} "
            "QKKeyValueChangeOldKey={value=1}"});
  // The observer after the one with the old value does not see that old value.
  CHECK(initial.lines.back() == "value: QKKeyValueChangeKindKey=1 QKKeyValueChangeNewKey={value=7}");
}

TEST_CASE("registration rules", "[foundation][kvo]") {
  Log log, other;
  Observed object;
  object.AddObserver(record, QKObserveNew | QKObserveInitial, "Value", &log);  // case matters
  CHECK(log.lines.empty());
  CHECK_FALSE(object.HasObserversForKey("Value"));
  object.DidChangeValueForKey("value");  // a list exists, but nobody observes the key
  CHECK(log.lines.empty());

  object.AddObserver(record, QKObserveNew, "value", &log);
  object.AddObserver(record, QKObserveNew, "value", &other);
  object.RemoveObserver(record, nullptr, nullptr);  // every registration of the callback
  CHECK_FALSE(object.HasObserversForKey("value"));
  object.SetValue(3);
  CHECK(log.lines.empty());
  CHECK(other.lines.empty());

  object.AddObserver(record, QKObserveNew, "value", &log);
  object.AddObserver(record, QKObserveNew, "value", &other);
  object.RemoveObserver(record, "value", &log);
  object.SetValue(4);
  CHECK(log.lines.empty());
  CHECK(other.lines.size() == 1);
}

TEST_CASE("an observer that leaves during a change does not hide the next one", "[foundation][kvo]") {
  Log first, second, third;
  Observed object;
  object.AddObserver(record_and_leave, QKObserveNew | QKObservePrior, "value", &first);
  object.AddObserver(record, QKObserveNew | QKObservePrior, "value", &second);
  object.AddObserver(record_and_leave, QKObserveNew, "value", &third);
  object.SetValue(5);
  CHECK(first.lines.size() == 1);   // the prior notice, then it left
  CHECK(second.lines.size() == 2);  // prior and change
  CHECK(third.lines.size() == 1);
  object.SetValue(6);
  CHECK(first.lines.size() == 1);
  CHECK(second.lines.size() == 4);
  CHECK(third.lines.size() == 1);
  object.RemoveObserver(record, nullptr, nullptr);
}

TEST_CASE("destruction tells every observer once, even those that leave", "[foundation][kvo]") {
  Log a, b, c;
  {
    Observed object;
    object.AddObserver(record_and_leave, QKObserveNew, "value", &a);
    object.AddObserver(record_and_leave, QKObserveNew, "value", &b);
    object.AddObserver(record, QKObserveNew, "value", &c);
  }
  for (Log* log : {&a, &b, &c}) CHECK(log->lines == std::vector<std::string>{"value: QKKeyValueChangeKindKey=5"});

  Log none;
  {
    Observed copied;
    copied.AddObserver(record, QKObserveNew, "value", &none);
    Observed copy(copied);  // copies start without observers
    copy.SetValue(9);
    CHECK(none.lines.empty());
    copied.RemoveObserver(record, nullptr, nullptr);
  }
  CHECK(none.lines.empty());  // an emptied list sends nothing at destruction
}

namespace {

// Records the notice, then removes the registration whose context is `gVictim`.
Log* gVictim = nullptr;
void record_and_remove_other(QK_Object* object, const char* key, void* context, QK_Message* change) {
  record(object, key, context, change);
  object->RemoveObserver(record, nullptr, gVictim);
}

}  // namespace

TEST_CASE("destruction skips an observer another one removed, calling no one twice", "[foundation][kvo]") {
  Log a, b, c, d;
  gVictim = &c;
  {
    Observed object;
    object.AddObserver(record, QKObserveNew, "value", &a);
    object.AddObserver(record_and_remove_other, QKObserveNew, "value", &b);
    object.AddObserver(record, QKObserveNew, "value", &c);
    object.AddObserver(record, QKObserveNew, "value", &d);
  }
  CHECK(a.lines.size() == 1);
  CHECK(b.lines.size() == 1);
  CHECK(c.lines.empty());
  CHECK(d.lines.size() == 1);
}
