// The reader and writer hand-over between an owner and its worker thread.
#include "archive/pipeline/generic.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

namespace {
// Publishes `count` files, then fails when asked to.
class counting_reader : public generic::reader {
 public:
  counting_reader(nio::input* src, int count, bool failAtEnd)
      : generic::reader(src), fCount(count), fFail(failAtEnd) {}
  ~counting_reader() override { stop_worker(); }
  void run() override {
    for (int i = 0; i < fCount; ++i) {
      wait_go();
      fFile.name = "item" + std::to_string(i);
      publish(&fFile);
    }
    if (fFail) basic::fail<basic::format_exception>("bad zip item header");
    wait_go();
    publish(nullptr);
  }
  int fCount;
  bool fFail;
};
}  // namespace

TEST_CASE("a reader hands over its elements and ends", "[archive][pipeline]") {
  archive_test::string_input src("");
  {
    generic::reader base(&src);
    base.start();
    CHECK(base.next() == nullptr);
    CHECK_NOTHROW(base.finish());
  }
  {
    counting_reader r(&src, 3, false);
    r.start();
    for (int i = 0; i < 3; ++i) {
      generic::element* e = r.next();
      REQUIRE(e != nullptr);
      CHECK(e->name == "item" + std::to_string(i));
      r.resume();
    }
    CHECK(r.next() == nullptr);
    // Asking again after the end never waits.
    CHECK(r.next() == nullptr);
    CHECK_NOTHROW(r.finish());
  }
  {
    // Finished while the worker waits for go: it ends quietly.
    counting_reader r(&src, 3, false);
    r.start();
    REQUIRE(r.next() != nullptr);
    CHECK_NOTHROW(r.finish());
  }
  {
    // A worker that fails: next gives null, finish raises its error.
    counting_reader r(&src, 1, true);
    r.start();
    REQUIRE(r.next() != nullptr);
    r.resume();
    CHECK(r.next() == nullptr);
    CHECK(r.next() == nullptr);
    CHECK_THROWS_AS(r.finish(), basic::format_exception);
  }
  {
    // Destroyed in the middle of a walk.
    counting_reader r(&src, 5, false);
    r.start();
    r.next();
  }
}

TEST_CASE("a writer keeps item copies and one fork per name and type", "[archive][pipeline]") {
  archive_test::string_output out;
  generic::writer w(&out);
  generic::file f;
  f.name = "a.txt";
  generic::directory d;
  d.name = "dir";
  generic::fork k0, k0b, k1;
  k0.name = k0b.name = k1.name = "a.txt";
  k0.size = 10;
  k0b.size = 20;
  k1.fork_type = 1;
  w.add(f);
  w.add(d);
  w.add(k0);
  w.add(k0b);
  w.add(k1);
  w.add(generic::passphrase());
  REQUIRE(w.pending_items().size() == 2);
  CHECK(w.pending_items()[0]->as_file() != nullptr);
  CHECK(w.pending_items()[1]->as_directory() != nullptr);
  REQUIRE(w.pending_fork("a.txt", 0) != nullptr);
  CHECK(w.pending_fork("a.txt", 0)->size == 10);
  CHECK(w.pending_fork("a.txt", 1) != nullptr);
  // The base worker publishes nothing.
  w.start();
  CHECK(w.exchange() == nullptr);
  CHECK_NOTHROW(w.finish());

  // Queries answer only for their own kind.
  CHECK(d.as_file() == nullptr);
  CHECK(d.as_item() == &d);
  CHECK(f.as_item() == &f);
  generic::passphrase p;
  CHECK(p.as_passphrase() == &p);
  CHECK(p.as_item() == nullptr);
  CHECK(p.as_fork() == nullptr);
  CHECK(p.as_other() == nullptr);
  CHECK(f.mode == 0640);
  CHECK(d.mode == 0750);
}
