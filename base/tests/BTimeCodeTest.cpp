#include "base/BTimeCode.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

using Catch::Detail::Approx;

namespace {
std::string text(const BTimeCode& t) {
  char buffer[48];
  t.Format(buffer);
  return buffer;
}
}  // namespace

TEST_CASE("timecodes break a time down at their frame rate", "[base]") {
  struct Case {
    double time;
    int32_t rate;
    int32_t total;
    const char* text;
  };
  for (const Case& c : {Case{3725.5, 30, 111765, "01:02:05:15"}, Case{65.04, 25, 1626, "01:05:01"},
                        Case{5.0, 25, 125, "05:00"}, Case{0.0208, 24, 0, "00:00"},
                        Case{0.0209, 24, 1, "00:01"}, Case{-0.5, 30, -14, "00:-14"}}) {
    CAPTURE(c.time, c.rate);
    BTimeCode t(c.time, c.rate);
    CHECK(t.TotalFrames() == c.total);
    CHECK(text(t) == c.text);
  }
  int32_t h, m, s, f;
  BTimeCode(3725.5, 30).GetComponents(&h, &m, &s, &f);
  CHECK((h == 1 && m == 2 && s == 5 && f == 15));
}

TEST_CASE("timecode arithmetic keeps the time and the first operand's rate", "[base]") {
  BTimeCode t(10.0, 30);
  t.SetFrameRate(25);
  CHECK(t.Time() == 10.0);
  CHECK(t.TotalFrames() == 250);

  const BTimeCode a(1, 0, 0, 0, 30), b(2.5, 24);
  CHECK(a.Time() == 3600.0);
  const BTimeCode sum = a + b;
  CHECK(sum.Time() == 3602.5);
  CHECK(sum.FrameRate() == 30);
  CHECK((b - a).FrameRate() == 24);
  CHECK((2.0 * b).Time() == 5.0);
  CHECK((b / 2.0).Time() == 1.25);
  BTimeCode c = b;
  c *= 4;
  c -= b;
  CHECK(c.Time() == 7.5);
  CHECK((-b).Time() == -2.5);
  CHECK(c != b);

  const BTimeCode x(2.0, 30), y(2.0, 25);
  CHECK(BTimeCodeMin(x, y).FrameRate() == 25);  // equal times: the second
  CHECK(BTimeCodeMax(x, y).FrameRate() == 25);
  CHECK(BTimeCodeMin(BTimeCode(1.0, 30), y).Time() == 1.0);
  // Huge times clamp instead of overflowing the frame count.
  BTimeCode huge(1e12, 30);
  CHECK(huge.TotalFrames() == 2147483647);
}

TEST_CASE("the engine's timecode setters split frames and seconds", "[base]") {
  BTimeCode t;
  t.Init(1, 2, 3, 4, 25);
  CHECK(t.TotalFrames() == 93079);
  CHECK(t.GetSeconds() == Approx(3723.16));
  t.SetFrames(93079, 25);
  int32_t h, m, s, f;
  t.GetComponents(&h, &m, &s, &f);
  CHECK(std::vector<int32_t>{h, m, s, f} == std::vector<int32_t>{1, 2, 3, 4});
  CHECK(t.GetSeconds() == Approx(3723.16));
  t.SetSeconds(0.01);
  CHECK(t.Frames() == 0);
  t.SetSeconds(0.02);  // half a frame counts as a whole one
  CHECK(t.Frames() == 1);
  t.InitFromSeconds(2.0, 30);
  CHECK(t.TotalFrames() == 60);
  t.SetFrames(15);
  CHECK(t.GetSeconds() == 0.5);
}
