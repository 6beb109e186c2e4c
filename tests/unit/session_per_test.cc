// Every unit test runs in a fresh platform session on the system host: the
// pending I/O result, the console and the heap budget start anew for each.
#include <gtest/gtest.h>

#include <memory>

#include "host/host.h"
#include "dos/session.h"

namespace {

class SessionPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    session_ = std::make_unique<PlatformSession>(SystemHost());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { session_.reset(); }

 private:
  std::unique_ptr<PlatformSession> session_;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SessionPerTest);
  return true;
}();

}  // namespace
