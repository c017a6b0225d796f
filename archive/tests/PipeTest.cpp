// The pipe between two threads and the transform streams that run an engine on a worker.
#include "archive/streams/pipe.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

#include <chrono>
#include <thread>

namespace {
// An engine that copies its input to its output, failing after `failAfter` bytes when asked.
class copy_engine : public nio::transform {
 public:
  using nio::transform::transform;
  void process() override {
    char buf[1000];
    uint64_t total = 0;
    for (;;) {
      const uint64_t n = fInput->read(buf, sizeof buf);
      if (n) fOutput->write(buf, n);
      total += n;
      if (fFailAfter && total >= fFailAfter)
        basic::fail<basic::algorithm_exception>("bad deflate block type");
      if (n < sizeof buf) return;
    }
  }
  uint64_t fFailAfter = 0;
};

class copy_input : public nio::transform_input<copy_engine> {
 public:
  explicit copy_input(nio::input* source, uint64_t failAfter = 0)
      : nio::transform_input<copy_engine>(source) {
    auto e = std::make_unique<copy_engine>(source, &fPipe);
    e->fFailAfter = failAfter;
    set_engine(std::move(e));
  }
};

class copy_output : public nio::transform_output<copy_engine> {
 public:
  explicit copy_output(nio::output* target) : nio::transform_output<copy_engine>(target) {
    set_engine(std::make_unique<copy_engine>(&fPipe, target));
  }
};
}  // namespace

TEST_CASE("pipe sizes must be powers of two", "[archive][pipe]") {
  CHECK_THROWS_WITH(nio::pipe(0), "pipe size must be a power of 2");
  CHECK_THROWS_WITH(nio::pipe(3000), "pipe size must be a power of 2");
  CHECK_NOTHROW(nio::pipe(4096));
}

TEST_CASE("pipe carries bytes between threads and ends on finish", "[archive][pipe]") {
  nio::pipe p;
  p.open();
  const std::string data = archive_test::sample_data(300000, 2);
  std::thread writer([&] {
    // 65,536 bytes do not fit: the writer blocks until the reader has taken some.
    p.write(data.data(), 65536);
    for (size_t i = 65536; i < data.size(); i += 777)
      p.write(data.data() + i, std::min<size_t>(777, data.size() - i));
    p.finish();
  });
  std::string got = archive_test::read_all(p, 1000);
  writer.join();
  CHECK(got == data);

  // 10 bytes and finish: a read of 100 gets 10, the next read 0.
  p.open();
  p.write("0123456789", 10);
  p.finish();
  char buf[100];
  CHECK(p.read(buf, 100) == 10);
  CHECK(p.read(buf, 100) == 0);
  CHECK(p.get() == -1);
}

TEST_CASE("an abandoned pipe refuses both sides", "[archive][pipe]") {
  nio::pipe p;
  p.open();
  p.write("abc", 3);
  p.abandon();
  char buf[4];
  CHECK_THROWS_WITH(p.read(buf, 3), "reading from abandoned pipe");
  CHECK_THROWS_WITH(p.write("x", 1), "writing to abandoned pipe");
  p.open();
  p.put('z');
  p.finish();
  CHECK(p.get() == 'z');
}

TEST_CASE("a transform input delivers its engine's output and errors", "[archive][pipe]") {
  const std::string data = archive_test::sample_data(200000, 3);
  {
    archive_test::string_input src(data);
    copy_input in(&src);
    char c;
    CHECK(in.read(&c, 1) == 0);  // not opened: nothing moves
    CHECK(in.get() == -1);
    in.open();
    CHECK(archive_test::read_all(in, 4096) == data);
    CHECK_NOTHROW(in.close());
  }
  {
    // The engine fails: the reader sees the engine's error, not a cancellation.
    archive_test::string_input src(data);
    copy_input in(&src, 100000);
    in.open();
    CHECK_THROWS_AS(archive_test::read_all(in, 4096), basic::algorithm_exception);
  }
  {
    // Closed early: the engine stops quietly.
    archive_test::string_input src(data);
    copy_input in(&src);
    in.open();
    char buf[10];
    in.read(buf, 10);
    CHECK_NOTHROW(in.close());
    CHECK(in.read(buf, 10) == 0);
  }
  {
    // Destroyed while running: abandoned and joined without raising.
    archive_test::string_input src(data);
    copy_input in(&src, 1000);
    in.open();
  }
}

TEST_CASE("a transform output passes everything to its target on close", "[archive][pipe]") {
  const std::string data = archive_test::sample_data(150000, 4);
  archive_test::string_output target;
  copy_output out(&target);
  out.open();
  for (size_t i = 0; i < data.size(); i += 5000) out.write(data.data() + i, 5000);
  out.put('!');
  out.close();
  CHECK(target.fData == data + "!");
  CHECK(out.tell() == data.size() + 1);
}
