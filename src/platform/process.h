// The end of the process. Every way out of the program comes through here,
// so that the console is closed and the terminal restored first.
#pragma once

// Closes the console and ends the process with `exit_code`.
[[noreturn]] void EndProcess(int exit_code);

// An in-process harness may install a handler that EndProcess calls, after
// closing the console, instead of ending the process. The handler must not
// return (it unwinds to the harness). nullptr removes it.
using EndProcessHandler = void (*)(int exit_code);
void SetEndProcessHandler(EndProcessHandler handler);
