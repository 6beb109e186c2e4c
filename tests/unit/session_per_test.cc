// Every unit test runs in a fresh DOS session on a fresh memory host:
// the pending I/O result, the console and the heap budget start anew for
// each, and so do the file tree, the standard streams, the keyboard and the
// clock (unit::TestHost()). A test that needs the real host makes a session
// of its own on it, inside this one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "dos/session.h"
#include "host/memory/memory_host.h"
#include "unit/unit_support.h"

namespace {

MemoryHost* g_test_host = nullptr;

class SessionPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    host_ = std::make_unique<MemoryHost>();
    session_ = std::make_unique<DosSession>(*host_);
    g_test_host = host_.get();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    g_test_host = nullptr;
    session_.reset();
    host_.reset();
  }

 private:
  std::unique_ptr<MemoryHost> host_;
  std::unique_ptr<DosSession> session_;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SessionPerTest);
  return true;
}();

}  // namespace

MemoryHost& unit::TestHost() {
  if (g_test_host == nullptr) std::abort();
  return *g_test_host;
}
