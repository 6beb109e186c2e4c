// The text console: standard output, written at the cursor with CR LF line
// ends, and standard input as the keyboard.
//
// On a terminal, text goes to the screen as it is written; placing the
// cursor on a column of the current row uses CSI n G. Bringing the screen up
// to date redraws at most every 20 ms; a line end, a key read and the end of
// the process always draw what is pending first.
//
// Off a terminal (a pipe or a file) the console keeps its current line in
// memory: text overwrites what stands at the cursor and extends the line,
// moving the cursor past the end fills with blanks, and a line end sends the
// line in its final state followed by CR LF. A line left unfinished is sent
// as it stands when the process ends. So a log shows each line once.
//
// While an I/O result is pending, writes and line ends do nothing. A failed
// write leaves its code pending.
//
// Ctrl-Break is Ctrl-C: it is noticed at the next console write or key read,
// which discards pending keyboard input, writes "^C" and a line end, and ends
// the process with exit code 255.
#pragma once

#include "text/short_string.h"

// Takes over the console for the run: on a terminal in the foreground,
// standard input is switched to non-canonical mode without echo (restored on
// every way out); Ctrl-C, SIGPIPE, SIGXFSZ and SIGTTOU are handled.
void ConsoleStart();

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

// Sends what is pending and gives the terminal back as it was found. Safe to
// call more than once.
void ConsoleClose();
