#include "dos/console.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "dos/io_result.h"
#include "dos/session_part.h"
#include "host/write_all.h"

namespace {

// The terminal is redrawn at most this often while a line is being updated.
constexpr std::int64_t kRedrawIntervalNs = 20'000'000;

// A terminal keyboard is asked for a key at most this often: asking costs
// system calls.
constexpr std::int64_t kKeyPollIntervalNs = 20'000'000;

// The scan looks at the console about this often.
constexpr std::int64_t kLookIntervalNs = 1'000'000;

// The request word of a console that was never started: never set.
const std::atomic<int> kNoRequestWord{0};

// The console's current line and what the terminal shows of it.
struct ConsoleState : SessionPart {
  static constexpr PartSlot kSlot = PartSlot::kConsole;

  // The session's end sends what is pending and gives the terminal back.
  void End() override { ConsoleClose(); }

  bool started = false;
  bool on_terminal = false;
  bool keyboard_is_terminal = false;

  // The current line and the cursor in it (0-based column).
  std::string line;
  std::size_t cursor = 0;

  // Terminal drawing: where the terminal's cursor stands, and the span of
  // the line changed since the last draw (dirty_from == npos: none).
  std::size_t drawn_cursor = 0;
  std::size_t dirty_from = std::string::npos;
  std::size_t dirty_to = 0;
  std::int64_t last_draw_ns = 0;
  bool drawn_once = false;
  std::int64_t last_key_poll_ns = 0;
  bool key_polled_once = false;

  // Keyboard.
  int pushback = kNoKey;
  bool input_finished = false;

  // The record counter of the line (ConsoleStartCounter): its 0-based
  // column, the value handed over last and the value whose digits stand in
  // the line (0: none yet).
  bool counter_live = false;
  std::size_t counter_index = 0;
  std::int64_t counter_value = 0;
  std::int64_t counter_in_line = 0;
  // The scan's last look: its count, the clock then, and the records
  // between it and the look before.
  bool looked_once = false;
  std::int64_t look_count = 0;
  std::int64_t look_ns = 0;
  std::int64_t look_stride = 0;

  // The host's word that is set while a break or stop request waits.
  const std::atomic<int>* stop_request = nullptr;

  bool acting_on_stop = false;  // a request was raised: no checkpoint acts again
  StopKind raised = StopKind::kNone;  // the kind of the request raised

  // Bytes on their way to standard output, and how many of them went out.
  // What a stop request cuts off is kept when it is raised (the bytes go
  // with the unwinding) and sent by the stop's own end of the line.
  const std::string* sending = nullptr;
  std::size_t sent = 0;
  std::string cut_off;
};

const bool kConsoleStateRegistered = RegisterSessionPart<ConsoleState>();

ConsoleState& State() { return CurrentPart<ConsoleState>(); }

void Checkpoint();

// Writes all of `bytes` to standard output, retrying short writes, and
// interrupted ones once the checkpoint has had its turn; a failure leaves
// its code. `*sent`, when given, counts the bytes written so far.
void WriteToOutput(const std::string& bytes, std::size_t* sent) {
  Host& host = SessionHost();
  const HostHandle output = host.StandardStream(HostStream::kOutput);
  auto write_some = [&host, output](const unsigned char* from, std::size_t left,
                                    std::size_t* written) {
    return host.Write(output, from, left, written);
  };
  HostResult result = WriteAll(reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size(), sent, write_some, [] {
                                 Checkpoint();
                                 return true;
                               });
  if (result.code != 0) SetIoResult(result.code);
}

// Writes all bytes to standard output; a failure leaves its code.
void SendBytes(const std::string& bytes) {
  ConsoleState& c = State();
  c.sending = &bytes;
  c.sent = 0;
  WriteToOutput(bytes, &c.sent);
  c.sending = nullptr;
}

// Sends the rest of what a stop request cut off (kept by the checkpoint).
void SendCutOffBytes(ConsoleState& c) {
  if (c.cut_off.empty()) return;
  std::string rest = std::move(c.cut_off);
  c.cut_off.clear();
  WriteToOutput(rest, nullptr);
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
// a cursor sequence is sent only where the cursor was placed. `now` is the
// clock's reading of this draw.
void DrawTerminalAt(ConsoleState& c, std::int64_t now) {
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
  c.last_draw_ns = now;
  c.drawn_once = true;
  if (!out.empty()) SendBytes(out);
}

void DrawTerminal(ConsoleState& c) { DrawTerminalAt(c, SessionHost().MonotonicNs()); }

bool RedrawDue(const ConsoleState& c, std::int64_t now) {
  return !c.drawn_once || now - c.last_draw_ns >= kRedrawIntervalNs;
}

void PutAtCursor(ConsoleState& c, const char* bytes, std::size_t count) {
  std::size_t from = c.cursor;
  if (c.line.size() < from + count) c.line.resize(from + count, ' ');
  std::memcpy(c.line.data() + from, bytes, count);
  c.cursor = from + count;
  MarkDirty(c, from, c.cursor);
}

// Places the cursor at 0-based `index`; a place past the line's end fills
// the line with blanks up to it.
void PlaceCursor(ConsoleState& c, std::size_t index) {
  if (index > c.line.size()) {
    std::size_t from = c.line.size();
    c.line.resize(index, ' ');
    MarkDirty(c, from, index);
  }
  c.cursor = index;
}

// Puts the record counter's value into the line, as placing the cursor at
// its column and writing its digits there would, unless those digits stand
// there already. Like every write, it does nothing while an I/O result is
// pending.
void SettleCounter(ConsoleState& c) {
  if (!c.counter_live || c.counter_value == c.counter_in_line || IoResultPending()) return;
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, c.counter_value);
  PlaceCursor(c, c.counter_index);
  PutAtCursor(c, digits, static_cast<std::size_t>(end.ptr - digits));
  c.counter_in_line = c.counter_value;
}

// Ends the line: the terminal gets what is pending and CR LF, a log gets the
// line as it stands and CR LF.
void EndLine(ConsoleState& c) {
  SettleCounter(c);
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
  c.counter_live = false;
  SendBytes(out);
}

// The checkpoint of every console write, line end and key read, and of the
// scan's looks: a break or stop request noticed by the host is raised
// (StopRaised). A break is acted on where the text would have gone, so
// "^C" stands where the next text would. The rest of bytes that were being
// sent is kept first, as they live on the stack that unwinds. With no
// request waiting it costs a load of the host's word.
void Checkpoint() {
  ConsoleState& c = State();
  if (!c.started || c.acting_on_stop || c.stop_request->load(std::memory_order_acquire) == 0) {
    return;
  }
  StopRequest request = SessionHost().TakeStopRequest();
  if (request.kind == StopKind::kNone) return;
  c.acting_on_stop = true;
  c.raised = request.kind;
  if (c.sending != nullptr) {
    c.cut_off = c.sending->substr(c.sent);
    c.sending = nullptr;
  }
  throw StopRaised{request};
}

// The keyboard test once a key is neither pushed back nor known to be
// gone: a terminal keyboard is asked at most every kKeyPollIntervalNs (the
// first time always), `now` being the clock's reading; other inputs at
// every call.
bool PollKeyboard(ConsoleState& c, std::int64_t now) {
  if (c.keyboard_is_terminal) {
    if (c.key_polled_once && now - c.last_key_poll_ns < kKeyPollIntervalNs) return false;
    c.last_key_poll_ns = now;
    c.key_polled_once = true;
  }
  int key = SessionHost().KeyPoll();
  if (key == kKeyboardFinished) {
    c.input_finished = true;
    return false;
  }
  if (key < 0) return false;
  c.pushback = key;
  return true;
}

// The records until the scan's next look: as many as the pace since the
// last look gives in kLookIntervalNs, at least 1, at most twice the last
// stride and kMaxRecordsBetweenLooks. The first look is followed by one at
// the next record.
std::int64_t NextStride(ConsoleState& c, std::int64_t count, std::int64_t now) {
  std::int64_t stride = 1;
  if (c.looked_once) {
    std::int64_t most = std::min(2 * c.look_stride, kMaxRecordsBetweenLooks);
    std::int64_t records = std::min(count - c.look_count, most);
    std::int64_t elapsed = now - c.look_ns;
    stride = elapsed > 0 ? records * kLookIntervalNs / elapsed : most;
    stride = std::clamp<std::int64_t>(stride, 1, most);
  }
  c.looked_once = true;
  c.look_count = count;
  c.look_ns = now;
  c.look_stride = stride;
  return stride;
}

}  // namespace

void ConsoleStart() {
  ConsoleState& c = State();
  if (c.started) return;
  Host& host = SessionHost();
  c.started = true;
  c.on_terminal = host.OutputIsTerminal();
  c.keyboard_is_terminal = host.KeyboardIsTerminal();
  c.stop_request = host.StopRequestFlag();
  host.ConsoleStart();
}

void ActOnStopRequest() { Checkpoint(); }

void ConsoleWrite(const Text& text) {
  Checkpoint();
  if (IoResultPending()) return;
  ConsoleState& c = State();
  SettleCounter(c);
  PutAtCursor(c, text.data(), text.size());
}

void ConsoleWriteLineEnd() {
  Checkpoint();
  if (IoResultPending()) return;
  EndLine(State());
}

void ConsoleFlush() {
  ConsoleState& c = State();
  if (!c.on_terminal || IoResultPending()) return;
  SettleCounter(c);
  // The clock is read only once the screen was drawn.
  if (!c.drawn_once || RedrawDue(c, SessionHost().MonotonicNs())) DrawTerminal(c);
}

void ConsoleMoveToColumn(int column) {
  if (IoResultPending()) return;
  ConsoleState& c = State();
  SettleCounter(c);
  PlaceCursor(c, column > 1 ? static_cast<std::size_t>(column - 1) : 0);
}

CounterPace ConsoleStartCounter(int column) {
  ConsoleState& c = State();
  c.counter_live = true;
  c.counter_index = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  c.counter_value = 0;
  c.counter_in_line = 0;
  c.looked_once = false;
  return CounterPace{0, c.stop_request != nullptr ? c.stop_request : &kNoRequestWord};
}

CounterLook ConsoleLookAtCounter(CounterPace& pace, std::int64_t count) {
  ConsoleState& c = State();
  c.counter_value = count;
  if (pace.stop_request->load(std::memory_order_acquire) != 0 && c.started) {
    // The request is acted on where the next counter would be written: the
    // line shows `count` and the cursor stands at the counter's column.
    SettleCounter(c);
    std::size_t cursor = c.cursor;
    if (!IoResultPending()) PlaceCursor(c, c.counter_index);
    Checkpoint();
    c.cursor = cursor;  // the request was taken already
  }
  if (count < pace.next_look) return CounterLook::kGoOn;
  if (IoResultPending()) return CounterLook::kFailed;
  const std::int64_t now = SessionHost().MonotonicNs();
  pace.next_look = count + NextStride(c, count, now);
  if (c.on_terminal && c.counter_value != c.counter_in_line && RedrawDue(c, now)) {
    SettleCounter(c);
    DrawTerminalAt(c, now);
    if (IoResultPending()) return CounterLook::kFailed;
  }
  if (c.pushback != kNoKey) return CounterLook::kKeyWaiting;
  if (c.input_finished) return CounterLook::kGoOn;
  return PollKeyboard(c, now) ? CounterLook::kKeyWaiting : CounterLook::kGoOn;
}

void ConsoleSetCounter(std::int64_t count) {
  ConsoleState& c = State();
  c.counter_value = count;
  SettleCounter(c);
}

char ConsoleReadKey() {
  Checkpoint();
  ConsoleState& c = State();
  char key = static_cast<char>(c.pushback);
  c.pushback = kNoKey;
  return key;
}

void ConsoleDiscardTypedKeys() {
  ConsoleState& c = State();
  if (c.keyboard_is_terminal) SessionHost().DiscardTypedInput();
}

void ConsoleEndForStop() {
  ConsoleState& c = State();
  if (!IoResultPending()) SendCutOffBytes(c);
  if (c.raised == StopKind::kBreak) {
    c.pushback = kNoKey;
    if (c.keyboard_is_terminal) SessionHost().DiscardTypedInput();
    TakeIoResult();
    // During the scan the mark goes where the next counter would be written,
    // whichever checkpoint (a look, the abort's key read) took the request:
    // the counter's column, over the count's first digits.
    SettleCounter(c);
    if (c.counter_live) PlaceCursor(c, c.counter_index);
    PutAtCursor(c, "^C", 2);
    EndLine(c);
  } else if (!IoResultPending()) {
    SettleCounter(c);
    if (!c.line.empty() || c.cursor > 0) EndLine(c);
  }
}

void ConsoleClose() {
  ConsoleState& c = State();
  if (!c.started) return;
  SettleCounter(c);
  c.counter_live = false;
  if (c.on_terminal) {
    DrawTerminal(c);
  } else if (!c.line.empty()) {
    SendBytes(c.line);
  }
  c.line.clear();
  c.cursor = 0;
  c.dirty_from = std::string::npos;
  c.sending = nullptr;
  c.cut_off.clear();
  SessionHost().ConsoleRestore();
  c.started = false;
}

