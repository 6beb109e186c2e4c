#include "dos/session.h"

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/heap_budget.h"
#include "dos/io_result.h"
#include "host/memory/memory_host.h"
#include "unit/unit_support.h"

namespace {

// A session inside the test's own starts with a console, an I/O result and
// a heap budget of its own; its end sends its console's unfinished line to
// its own host and gives the outer session back exactly as it was.
TEST(SessionTest, ANestedSessionHasItsOwnStateAndItsEndSendsItsLine) {
  MemoryHost& outer_host = unit::TestHost();
  ConsoleStart();
  ConsoleWrite(Text("outer"));
  ASSERT_NE(HeapAllocate(100), nullptr);
  SetIoResult(5);

  MemoryHost inner_host;
  {
    DosSession inner(inner_host);
    EXPECT_FALSE(IoResultPending());
    EXPECT_EQ(HeapFreeBytes(), 128000);
    ConsoleStart();
    ConsoleWrite(Text("inner"));
    ConsoleMoveToColumn(8);
    ConsoleWrite(Text("!"));
    EXPECT_EQ(inner_host.StandardOutputBytes(), "");
  }
  EXPECT_EQ(inner_host.StandardOutputBytes(), "inner  !");

  EXPECT_EQ(outer_host.StandardOutputBytes(), "");
  EXPECT_EQ(HeapFreeBytes(), 128000 - 104);
  EXPECT_EQ(TakeIoResult(), 5);
  ConsoleWriteLineEnd();
  EXPECT_EQ(outer_host.StandardOutputBytes(), "outer\r\n");
}

}  // namespace
