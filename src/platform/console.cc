#include "platform/console.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_io.h"
#include "platform/io_result.h"
#include "platform/platform_state.h"
#include "platform/session.h"

namespace {

// The terminal is redrawn at most this often while a line is being updated.
constexpr std::int64_t kRedrawIntervalNs = 20'000'000;

// A terminal keyboard is asked for a key at most this often: asking costs
// system calls, and the scan asks before every record.
constexpr std::int64_t kKeyPollIntervalNs = 20'000'000;

ConsoleState& State() { return Platform().console; }

// Writes all bytes to standard output; a failure leaves its code.
void SendBytes(const std::string& bytes) {
  ConsoleState& c = State();
  c.sending = &bytes;
  c.sent = 0;
  int code = WriteAllToHost(StandardOutput(), bytes, &c.sent);
  c.sending = nullptr;
  if (code != 0) SetIoResult(code);
}

// Sends the rest of what a stop request cut off.
void SendCutOffBytes(ConsoleState& c) {
  if (c.sending == nullptr) return;
  std::string rest = c.sending->substr(c.sent);
  c.sending = nullptr;
  int code = WriteAllToHost(StandardOutput(), rest);
  if (code != 0) SetIoResult(code);
}

void MarkDirty(ConsoleState& c, std::size_t from, std::size_t to) {
  if (c.dirty_from == std::string::npos || from < c.dirty_from) c.dirty_from = from;
  if (to > c.dirty_to) c.dirty_to = to;
}

std::string CursorToColumn(std::size_t index) {
  return "\x1b[" + std::to_string(index + 1) + "G";
}

// Sends the changed part of the line to the terminal and puts the terminal's
// cursor where the console's is. Text written in sequence goes out as it is;
// a cursor sequence is sent only where the cursor was placed.
void DrawTerminal(ConsoleState& c) {
  std::string out;
  if (c.dirty_from != std::string::npos) {
    if (c.dirty_from != c.drawn_cursor) out += CursorToColumn(c.dirty_from);
    out.append(c.line, c.dirty_from, c.dirty_to - c.dirty_from);
    c.drawn_cursor = c.dirty_to;
    c.dirty_from = std::string::npos;
    c.dirty_to = 0;
  }
  if (c.cursor != c.drawn_cursor) {
    out += CursorToColumn(c.cursor);
    c.drawn_cursor = c.cursor;
  }
  c.last_draw_ns = Host().monotonic_ns();
  c.drawn_once = true;
  if (!out.empty()) SendBytes(out);
}

void PutAtCursor(ConsoleState& c, const char* bytes, std::size_t count) {
  std::size_t from = c.cursor;
  if (c.line.size() < from + count) c.line.resize(from + count, ' ');
  std::memcpy(c.line.data() + from, bytes, count);
  c.cursor = from + count;
  MarkDirty(c, from, c.cursor);
}

// Ends the line: the terminal gets what is pending and CR LF, a log gets the
// line as it stands and CR LF.
void EndLine(ConsoleState& c) {
  std::string out;
  if (c.on_terminal) {
    DrawTerminal(c);
    if (IoResultPending()) return;
    out = "\r\n";
  } else {
    out = c.line + "\r\n";
  }
  c.line.clear();
  c.cursor = 0;
  c.drawn_cursor = 0;
  c.dirty_from = std::string::npos;
  c.dirty_to = 0;
  SendBytes(out);
}

// The checkpoint of every console write, line end and key read (the scan
// writes its counter for every record): a break or stop request noticed by
// the host goes to the run's handler. A break is acted on where the text
// would have gone, so "^C" stands where the next text would. With no
// request waiting it costs a load of the host's word.
void Checkpoint() {
  ConsoleState& c = State();
  if (!c.started || c.acting_on_stop || c.stop_request->load(std::memory_order_acquire) == 0) {
    return;
  }
  StopRequest request = Host().take_stop_request();
  if (request.kind == StopKind::kNone) return;
  c.acting_on_stop = true;
  if (c.stop_handler != nullptr) {
    c.stop_handler(c.stop_context, request);
    std::abort();  // a stop handler never returns
  }
  ConsoleEndForStop(request);
  ConsoleClose();
  if (request.kind == StopKind::kBreak) Host().end_process(255);
  Host().end_by_signal(request.signal_number);
  std::abort();
}

}  // namespace

void ConsoleStart() {
  ConsoleState& c = State();
  if (c.started) return;
  const HostCalls& host = Host();
  c.started = true;
  c.on_terminal = host.output_is_terminal();
  c.keyboard_is_terminal = host.keyboard_is_terminal();
  c.stop_request = host.stop_request_flag();
  host.console_start();
}

void SetStopHandler(StopHandler handler, void* context) {
  State().stop_handler = handler;
  State().stop_context = context;
}

void ActOnStopRequest() { Checkpoint(); }

void ConsoleWrite(const Text& text) {
  Checkpoint();
  if (IoResultPending()) return;
  PutAtCursor(State(), text.data(), text.size());
}

void ConsoleWriteLineEnd() {
  Checkpoint();
  if (IoResultPending()) return;
  EndLine(State());
}

void ConsoleFlush() {
  ConsoleState& c = State();
  if (!c.on_terminal || IoResultPending()) return;
  if (!c.drawn_once || Host().monotonic_ns() - c.last_draw_ns >= kRedrawIntervalNs) {
    DrawTerminal(c);
  }
}

void ConsoleMoveToColumn(int column) {
  if (IoResultPending()) return;
  ConsoleState& c = State();
  std::size_t index = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  if (index > c.line.size()) {
    std::size_t from = c.line.size();
    c.line.resize(index, ' ');
    MarkDirty(c, from, index);
  }
  c.cursor = index;
}

bool ConsoleKeyPressed() {
  ConsoleState& c = State();
  if (c.pushback != kNoKey) return true;
  if (c.input_finished) return false;
  const HostCalls& host = Host();
  if (c.keyboard_is_terminal) {
    std::int64_t now = host.monotonic_ns();
    if (c.key_polled_once && now - c.last_key_poll_ns < kKeyPollIntervalNs) return false;
    c.last_key_poll_ns = now;
    c.key_polled_once = true;
  }
  int key = host.key_poll();
  if (key == kKeyboardFinished) {
    c.input_finished = true;
    return false;
  }
  if (key < 0) return false;
  c.pushback = key;
  return true;
}

char ConsoleReadKey() {
  for (;;) {
    Checkpoint();
    ConsoleState& c = State();
    if (c.pushback != kNoKey) {
      char key = static_cast<char>(c.pushback);
      c.pushback = kNoKey;
      return key;
    }
    if (c.input_finished) return 0;
    if (c.on_terminal) DrawTerminal(c);
    int key = Host().key_read();
    if (key == kHostInterrupted) continue;
    if (key < 0) {
      c.input_finished = true;
      return 0;
    }
    return static_cast<char>(key);
  }
}

void ConsoleDiscardTypedKeys() {
  ConsoleState& c = State();
  if (c.keyboard_is_terminal) Host().discard_typed_input();
}

void ConsoleEndForStop(StopRequest request) {
  ConsoleState& c = State();
  if (!IoResultPending()) SendCutOffBytes(c);
  if (request.kind == StopKind::kBreak) {
    c.pushback = kNoKey;
    if (c.keyboard_is_terminal) Host().discard_typed_input();
    TakeIoResult();
    PutAtCursor(c, "^C", 2);
    EndLine(c);
  } else if (!IoResultPending() && (!c.line.empty() || c.cursor > 0)) {
    EndLine(c);
  }
}

void ConsoleClose() {
  ConsoleState& c = State();
  if (!c.started) return;
  if (c.on_terminal) {
    DrawTerminal(c);
  } else if (!c.line.empty()) {
    SendBytes(c.line);
  }
  c.line.clear();
  c.cursor = 0;
  c.dirty_from = std::string::npos;
  c.sending = nullptr;
  Host().console_restore();
  c.started = false;
}
