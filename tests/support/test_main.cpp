// The main of every test program: each test runs on an engine of its own, made before the test's
// fixture and thrown away after it, so that no test sees what another left behind.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

namespace {

class FreshEngine : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { engine_ = std::make_unique<Engine>(); }
  void OnTestEnd(const testing::TestInfo&) override { engine_.reset(); }
  std::unique_ptr<Engine> engine_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshEngine);
  return RUN_ALL_TESTS();
}
