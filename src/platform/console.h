// The text console: standard output, written at the cursor with CR LF line
// ends, and standard input as the keyboard.
//
// On a terminal, text goes to the screen as it is written; placing the
// cursor on a column of the current row uses CSI n G. Bringing the screen up
// to date redraws at most every 20 ms; a line end, a key read and the end of
// the run always draw what is pending first.
//
// Off a terminal (a pipe or a file) the console keeps its current line in
// memory: text overwrites what stands at the cursor and extends the line,
// moving the cursor past the end fills with blanks, and a line end sends the
// line in its final state followed by CR LF. A line left unfinished is sent
// as it stands when the console is closed. So a log shows each line once.
//
// While an I/O result is pending, writes and line ends do nothing. A failed
// write leaves its code pending.
//
// Break and stop requests (Ctrl-C, Ctrl-Break, a stop signal) are noticed at
// the console's checkpoints: every write, line end and key read. The stop
// handler installed for the run acts on them; it does not return. A
// checkpoint with no request waiting costs one load of the host's request
// word.
#pragma once

#include "platform/host.h"
#include "text/short_string.h"

// What the run does with a break or stop request. Must not return.
using StopHandler = void (*)(void* context, StopRequest request);

// Takes over the console for the run: break and stop requests are noticed
// from here on; on a terminal in the foreground, standard input is switched
// to single keys without echo (given back by ConsoleClose).
void ConsoleStart();

// Installs the handler of break and stop requests for the run. Without one,
// a request ends the console's line as ConsoleEndForStop does and the run
// ends at once (exit code 255, or by the stop signal).
void SetStopHandler(StopHandler handler, void* context);

// The checkpoint for a host call that a signal interrupted while it waited
// (kHostInterrupted): a break or stop request noticed by the host is acted
// on as at a console write, and does not return. Without one, or while a
// request is being acted on, it returns and the caller tries the call again.
void ActOnStopRequest();

// Writes `text` at the cursor.
void ConsoleWrite(const Text& text);

// Ends the current line (CR LF).
void ConsoleWriteLineEnd();

// Brings the screen up to date.
void ConsoleFlush();

// Places the cursor at `column` (1-based) of the current row.
void ConsoleMoveToColumn(int column);

// True when a key press is waiting: standard input has an unread byte. The
// key is not taken. End of file or a closed standard input is never a key.
// A terminal keyboard is asked at most every 20 ms (the first call always
// asks), so a key typed during a long scan is noticed within 20 ms; other
// standard inputs are asked at every call.
bool ConsoleKeyPressed();

// Takes one key (one byte) from standard input; 0 at end of input.
char ConsoleReadKey();

// Drops whatever else was typed on a terminal keyboard (the other bytes of
// an arrow or function key), so that none of it reaches the shell.
void ConsoleDiscardTypedKeys();

// The console's part of a break or stop: what a request cut off while it
// was being sent goes out first; then for a break, pending keys are
// dropped, any pending I/O result is taken, and "^C" and a line end are
// written; for a stop, the line being built is ended (off a terminal it is
// sent as it stands).
void ConsoleEndForStop(StopRequest request);

// Sends what is pending and gives the terminal back as it was found. Safe to
// call more than once.
void ConsoleClose();
