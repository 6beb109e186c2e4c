/*
 * Closes the console first, then passes the exit code to the installed handler, or to std::exit
 * without one.
 */
#include "platform/process.h"

#include <cstdlib>

#include "platform/console.h"

namespace {
EndProcessHandler g_end_process_handler = nullptr;
}  // namespace

void EndProcess(int exit_code) {
  ConsoleClose();
  if (g_end_process_handler != nullptr) g_end_process_handler(exit_code);
  std::exit(exit_code);
}

void SetEndProcessHandler(EndProcessHandler handler) { g_end_process_handler = handler; }
