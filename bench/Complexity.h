#pragma once
// Complexity runs: a benchmark over growing inputs whose fitted order scripts/bench --complexity
// compares with the operation's documented bound. The bound is part of the name:
// "Complexity/<bound>/<operation>", with the bound written as Google Benchmark prints orders:
// "(1)", "lgN", "N", "NlgN". Each run sets its N with state.SetComplexityN.

#include <benchmark/benchmark.h>

#define KIVO_COMPLEXITY(function, bound, low, high)                                        \
  BENCHMARK(function)                                                                      \
      ->Name("Complexity/" bound "/" #function)                                           \
      ->RangeMultiplier(4)                                                                 \
      ->Range(low, high)                                                                   \
      ->Unit(benchmark::kMicrosecond)                                                      \
      ->Complexity()
