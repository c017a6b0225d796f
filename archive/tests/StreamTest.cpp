// Error family and the general streams: pushback, buffering, limits, memory blocks.
#include "archive/streams/stream.h"
#include "archive/streams/thread.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

#include <memory>
#include <new>
#include <stdexcept>

using archive_test::string_input;
using archive_test::string_output;

namespace {
// A runnable that throws what it is given.
template <class F>
struct throwing : basic::runnable {
  explicit throwing(F f) : fF(f) {}
  void run() override { fF(); }
  F fF;
};
template <class F>
std::unique_ptr<basic::runnable> make_throwing(F f) {
  return std::make_unique<throwing<F>>(f);
}

// Starts a worker that runs f, joins it and raises what it carries.
template <class F>
void join_worker(F f) {
  auto r = make_throwing(f);
  basic::thread t;
  t.start(r.get());
  t.join();
  t.raise_carried();
}
}  // namespace

TEST_CASE("errors keep their kind and text across a worker", "[archive][errors]") {
  // Raised again through the root class, a format error is caught as a format error.
  try {
    std::unique_ptr<basic::cloneable_exception> e(
        basic::format_exception("bad zip item header").clone());
    e->raise();
    FAIL("nothing raised");
  } catch (const basic::format_exception& e) {
    CHECK(std::string(e.what()) == "bad zip item header");
  }

  CHECK_THROWS_AS(join_worker([] { throw std::length_error("x"); }), std::length_error);
  CHECK_THROWS_WITH(join_worker([] { throw std::length_error("x"); }), "x");
  CHECK_THROWS_AS(join_worker([] { throw std::out_of_range("r"); }), std::out_of_range);
  CHECK_THROWS_WITH(join_worker([] { throw std::out_of_range("r"); }), "r");
  CHECK_THROWS_AS(join_worker([] { throw std::bad_alloc(); }), std::bad_alloc);
  CHECK_THROWS_WITH(join_worker([] { throw std::bad_alloc(); }), "bad allocation");
  CHECK_THROWS_AS(join_worker([] { throw std::runtime_error("plain"); }), basic::std_exception);
  CHECK_THROWS_WITH(join_worker([] { throw std::runtime_error("plain"); }), "plain");
  CHECK_THROWS_AS(join_worker([] { throw 42; }), basic::thread_exception);
  CHECK_THROWS_WITH(join_worker([] { throw 42; }), "unknown thread error");
  CHECK_THROWS_AS(join_worker([] { throw basic::digest_exception("d"); }),
                  basic::digest_exception);
  // A cancelled worker carries nothing.
  CHECK_NOTHROW(join_worker([] { throw basic::cancel_exception("cancelled reader"); }));
}

TEST_CASE("a thread record refuses a second start before it is joined", "[archive][errors]") {
  basic::event go;
  struct waiter : basic::runnable {
    basic::event* e;
    void run() override { e->wait(); }
  } w;
  w.e = &go;
  basic::thread t;
  t.start(&w);
  CHECK_THROWS_WITH(t.start(&w), "the thread is already running");
  go.set();
  t.join();
  CHECK_NOTHROW(t.start(&w));
  go.set();
  t.join();
}

TEST_CASE("pushback returns bytes in order and moves the position", "[archive][streams]") {
  string_input in("0123456789");
  char buf[16] = {};
  CHECK(in.read(buf, 0) == 0);
  CHECK(in.fCalls == 0);
  REQUIRE(in.read(buf, 6) == 6);
  CHECK(in.position() == 6);

  in.unread("ab", 2);
  CHECK(in.position() == 4);
  // The second unread is larger than the gap in front of the first: its bytes come first.
  in.unread("XYZ", 3);
  CHECK(in.position() == 1);
  CHECK(in.get() == 'X');
  CHECK(in.position() == 2);
  // A read that drains the pushback in the middle goes on below it.
  REQUIRE(in.read(buf, 10) == 8);
  CHECK(std::string(buf, 8) == "YZab6789");
  CHECK(in.position() == in.tell());
  CHECK(in.pushback_count() == 0);
}

TEST_CASE("buffered input refills once or reads straight through", "[archive][streams]") {
  const std::string data = archive_test::sample_data(20000, 1);
  string_input src(data);
  nio::buffered_input in(&src, 4096);
  in.open();
  std::string got(5000, '\0');
  // 100 bytes buffered: the next 1,000 come from one refill.
  REQUIRE(in.get() == static_cast<unsigned char>(data[0]));
  REQUIRE(in.read(&got[0], 3995) == 3995);
  REQUIRE(in.available() == 100);
  CHECK(in.read(&got[0], 1000) == 1000);
  CHECK(got.substr(0, 1000) == data.substr(3996, 1000));
  // 100 left again after a read up to the buffer's end; 3,000 wanted: a direct read of 2,900.
  string_input src2(data);
  nio::buffered_input in2(&src2, 4096);
  in2.open();
  in2.get();
  in2.read(&got[0], 3995);
  const int calls = src2.fCalls;
  CHECK(in2.read(&got[0], 3000) == 3000);
  CHECK(src2.fCalls == calls + 1);
  CHECK(got.substr(0, 3000) == data.substr(3996, 3000));
  CHECK(in2.position() == 6996);
  // Closing gives the unconsumed bytes back to the source.
  in2.get();
  in2.close();
  CHECK(src2.position() == 6997);
  CHECK(src2.get() == static_cast<unsigned char>(data[6997]));
}

TEST_CASE("buffered output writes large blocks straight through", "[archive][streams]") {
  string_output target;
  nio::buffered_output out(&target, 65536);
  out.open();
  out.write("abc", 3);
  out.put('d');
  CHECK(target.fData.empty());
  std::string big(65536, 'x');
  out.write(big.data(), big.size());
  CHECK(target.fData.size() == 4 + 65536);
  CHECK(out.tell() == target.tell());
  out.write("tail", 4);
  out.close();
  CHECK(target.fData.substr(target.fData.size() - 4) == "tail");
}

TEST_CASE("limited input ends at its limit", "[archive][streams]") {
  string_input src(std::string(200, 'q'));
  char buf[200];
  src.read(buf, 100);
  nio::limited_input lim(&src, 10);
  lim.open();
  CHECK(lim.read(buf, 20) == 10);
  CHECK(lim.position() == 110);
  CHECK_THROWS_AS(lim.seek(111), nio::exception);
  CHECK_THROWS_WITH(lim.seek(111), "seek cannot go beyond end of stream");
  CHECK(lim.seek(110));
  CHECK(lim.size() == 110);
  nio::limited_input all(&src, nio::kNoLimit);
  all.open();
  CHECK(all.read(buf, 32) == 32);
  CHECK(all.size() == 200);
}

TEST_CASE("memory block bounds its reads, writes and seeks", "[archive][streams]") {
  nio::block<1> b(16);
  std::memset(b.data(), 0, 16);
  REQUIRE(b.seek(10));
  CHECK_THROWS_WITH(b.write("0123456789", 10),
                    "buffer channel cannot write past the end of its buffer");
  CHECK(b.tell() == 10);
  b.write("xyz", 3);
  CHECK(b.tell() == 13);
  CHECK(b.seek(16));
  CHECK_THROWS_WITH(b.seek(17), "buffer channel cannot seek past the end of its buffer");
  CHECK_THROWS_AS(b.put('a'), nio::exception);
  b.seek(10);
  char c[4] = {};
  CHECK(b.read(c, 4) == 4);
  CHECK(std::string(c, 3) == "xyz");
  b.seek(10);
  b.truncate(8);
  CHECK(b.tell() == 0);
  b.seek(5);
  b.truncate(20);
  CHECK(b.tell() == 5);
  CHECK(b.size() == 20);
}

TEST_CASE("sudo input steps its generator once per group of four", "[archive][streams]") {
  nio::sudo_input a(0x1234), b(0x1234);
  unsigned char x[5], y[3];
  a.read(x, 5);
  a.read(y, 3);
  // Three steps of the drand48 generator.
  uint64_t s = 0x1234;
  for (int i = 0; i < 3; ++i) s = (s * 0x5DEECE66Dull + 11) & 0xFFFFFFFFFFFFull;
  CHECK(a.state() == s);
  unsigned char z[8];
  b.read(z, 8);
  CHECK(std::memcmp(x, z, 4) == 0);
  CHECK(x[4] == z[4]);
  // The second call started with a new step: its bytes are the third group's.
  nio::sudo_input c(0x1234);
  unsigned char w[12];
  c.read(w, 12);
  CHECK(std::memcmp(y, w + 8, 3) == 0);
}

TEST_CASE("infinite output counts and truncates", "[archive][streams]") {
  nio::infinite_output sink;
  sink.seek(1000);
  sink.write(nullptr, 10);
  CHECK(sink.tell() == 1010);
  CHECK(sink.size() == 1010);
  sink.truncate(500);
  CHECK(sink.tell() == 500);
  CHECK(sink.size() == 500);
}

TEST_CASE("byte buffers resize, assign and refuse when static", "[archive][streams]") {
  basic::buffer<char> b(10);
  std::memcpy(b.data(), "0123456789", 10);
  b.resize(4);
  CHECK(std::string(b.data(), 4) == "0123");
  b.resize(0);
  CHECK(b.count() == 0);
  char mem[4];
  basic::buffer<char> st(mem, 4);
  CHECK_THROWS_WITH(st.assign(b), "cannot assign to a static buffer");
  CHECK_THROWS_WITH(st.resize(2), "cannot resize a static buffer");
  basic::buffer<uint64_t> wide(3);
  basic::buffer<uint64_t> copy(wide);
  CHECK(copy.count() == 3);
}

TEST_CASE("skip seeks when it can and reads otherwise", "[archive][streams]") {
  string_input src(std::string(100, 'a') + "Z");
  CHECK(nio::skip(src, 100) == 100);
  CHECK(src.get() == 'Z');
  string_input src2(std::string(100, 'a') + "Z");
  nio::limited_input lim(&src2, 50);
  lim.open();
  CHECK(nio::skip_by_reading(lim, 80) == 50);
}
