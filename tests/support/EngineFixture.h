#pragma once
// The fixture of an engine test: one engine of the factory on a 44.1 kHz, 120 bpm bench, made
// before each test, and a run that plays the same signal on both channels and answers the left.

#include <gtest/gtest.h>

#include <vector>

#include "support/EngineBench.h"

template <typename Engine, unsigned int Type>
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(Type));
    engine = static_cast<Engine*>(bench.effect());
  }

  std::vector<float> run(const std::vector<float>& in) {
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    return l;
  }

  EngineBench bench{44100.0f, 120.0};
  Engine* engine = nullptr;
};
