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
// the console's checkpoints: every write, line end and key read, and every
// record of the scan (see the record counter below). A checkpoint that finds
// one throws StopRaised: the run unwinds to the program's end, each owner of
// a file putting right what it holds on the way, and the program ends the
// run as a stop ends it (ConsoleEndForStop, then the process's end). A
// checkpoint with no request waiting costs one load of the host's request
// word.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/host.h"
#include "text/short_string.h"

// Thrown by the checkpoint that takes a break or stop request. Only the
// program's run catches it; from the throw on, no checkpoint acts again, so
// what the owners do while it unwinds cannot raise it a second time.
struct StopRaised {
  StopRequest request;
};

// Takes over the console for the run: break and stop requests are noticed
// from here on; on a terminal in the foreground, standard input is switched
// to single keys without echo (given back by ConsoleClose).
void ConsoleStart();

// The checkpoint for a host call that a signal interrupted while it waited
// (kHostInterrupted): a break or stop request noticed by the host raises
// StopRaised, as at a console write. Without one, or once a request was
// raised, it returns and the caller tries the call again.
void ActOnStopRequest();

// Writes `text` at the cursor.
void ConsoleWrite(const Text& text);

// Ends the current line (CR LF).
void ConsoleWriteLineEnd();

// Brings the screen up to date.
void ConsoleFlush();

// Places the cursor at `column` (1-based) of the current row.
void ConsoleMoveToColumn(int column);

// Takes the key (one byte of standard input) that a look at the record
// counter found waiting (CounterLook::kKeyWaiting).
// REQUIRES: a look found the key, and it was not taken since.
char ConsoleReadKey();

// --- The record counter of a progress line ----------------------------------
//
// The scan counts its records itself and comes back to the console only to
// look: at the first record, then about once a millisecond of scanning (the
// pace of the records since the last look decides how many records that is,
// never more than twice as many as last time nor more than
// kMaxRecordsBetweenLooks), and at once when a break or stop request waits.
// So the counter is formatted and drawn only where it shows: on a terminal
// a look redraws it when a redraw is due (at most every 20 ms, as
// ConsoleFlush); off a terminal the line takes the value handed over last
// when it is sent. Every look also tests the keyboard, so a key is noticed
// within a look of being typed: standard input has an unread byte (end of
// file or a closed standard input is never a key). A terminal keyboard is
// asked at most every 20 ms (the first look always asks), so a key typed
// during a long scan is noticed within 20 ms; other standard inputs are
// asked at every look.
//
//   CounterPace pace = ConsoleStartCounter(25);
//   for (...) {
//     if (pace.LookDue(count)) { ... ConsoleLookAtCounter(pace, count) ... }
//     ... ++count ...
//   }
//   ConsoleSetCounter(count);  // the last value, before the line goes on

// Records at most between two looks.
inline constexpr std::int64_t kMaxRecordsBetweenLooks = 4096;

struct CounterPace {
  std::int64_t next_look = 0;  // the count the scan looks at next
  const std::atomic<int>* stop_request = nullptr;  // the host's request word

  // True when the scan looks before the record after `count`: a compare and
  // a load.
  bool LookDue(std::int64_t count) const {
    return count >= next_look || stop_request->load(std::memory_order_acquire) != 0;
  }
};

// What a look found.
enum class CounterLook {
  kGoOn,
  kKeyWaiting,  // a key press waits (not taken)
  kFailed,      // a write to the screen failed; its code is pending
};

// Starts the record counter at `column` (1-based) of the current line. It
// shows from its first value above 0 on, written over the line from
// `column`, and stays in the line until the line ends.
CounterPace ConsoleStartCounter(int column);

// A look with the counter at `count`: a waiting break or stop request is
// raised (the line shows `count`); when `count` has reached
// pace.next_look, the counter is redrawn if a redraw is due, the keyboard is
// tested and pace.next_look moves on.
CounterLook ConsoleLookAtCounter(CounterPace& pace, std::int64_t count);

// The counter's value from here on (the last one, before the scan ends).
// It is put into the line now, as a write would put it.
void ConsoleSetCounter(std::int64_t count);

// Drops whatever else was typed on a terminal keyboard (the other bytes of
// an arrow or function key), so that none of it reaches the shell.
void ConsoleDiscardTypedKeys();

// The console's part of the break or stop that a checkpoint raised, once
// the run has unwound: what the request cut off while it was being sent
// goes out first; then for a break, pending keys are dropped, any pending
// I/O result is taken, and "^C" and a line end are written; for a stop, the
// line being built is ended (off a terminal it is sent as it stands).
void ConsoleEndForStop();

// Sends what is pending and gives the terminal back as it was found. Safe to
// call more than once.
void ConsoleClose();
