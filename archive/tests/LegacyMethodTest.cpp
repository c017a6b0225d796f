// Decoders of the legacy zip methods on hand-checked vectors and small fixtures.
#include "archive/codecs/legacy_inputs.h"
#include "archive/tests/TestSupport.h"

#include <catch2/catch.hpp>

using namespace archive_test;

TEST_CASE("DCL implode decodes the published vector", "[archive][legacy]") {
  const std::string vector("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8);
  for (uint64_t piece : {1, 65536}) {
    string_input in(vector);
    pk::dcl_input dcl(&in);
    dcl.open();
    CHECK(read_all(dcl, piece) == "AIAIAIAIAIAIA");
  }
}

TEST_CASE("DCL implode refuses bad header bytes", "[archive][legacy]") {
  for (auto [header, message] :
       {std::pair<std::string, const char*>{std::string("\x02\x06", 2), "bad dcl literal flag byte"},
        {std::string("\x00\x03", 2), "bad dcl window size flag byte"},
        {std::string("\x00\x07", 2), "bad dcl window size flag byte"}}) {
    string_input in(header + std::string(4, '\0'));
    pk::dcl_input dcl(&in);
    CHECK_THROWS_WITH(dcl.open(), message);
  }
}
