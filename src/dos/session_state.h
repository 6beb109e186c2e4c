// The state behind the current session, for the DOS runtime's own files
// only: nothing above the DOS runtime reaches the host or this state.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/heap_budget.h"
#include "host/host.h"

// The console's current line and what the terminal shows of it.
struct ConsoleState {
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

  // Bytes on their way to standard output, and how many of them went out.
  // What a stop request cuts off is kept when it is raised (the bytes go
  // with the unwinding) and sent by the stop's own end of the line.
  const std::string* sending = nullptr;
  std::size_t sent = 0;
  bool cut_off_kept = false;
  std::string cut_off;
};

struct HeapState {
  static constexpr std::size_t kSizeClasses = 64;  // free lists for blocks up to 512 bytes
  // The budget's bytes come from the host's heap a chunk at a time, as the
  // lists grow: a small board never takes the whole budget's memory.
  static constexpr std::size_t kChunkBytes = 8192;
  struct FreeBlock {
    FreeBlock* next;
  };
  std::vector<std::unique_ptr<unsigned char[]>> chunks;
  unsigned char* chunk_next = nullptr;  // the unused rest of the last chunk
  std::size_t chunk_left = 0;
  std::size_t used = 0;      // bytes below the high-water mark
  std::size_t released = 0;  // bytes of released blocks awaiting reuse
  std::array<FreeBlock*, kSizeClasses> free_lists{};
};

// The reason of the latest failed file operation (failure_reason.h).
struct FailureNote {
  bool noted = false;
  std::string host_path;  // "" when the file is not known
  std::string why;        // the host's words, or the program's
};

struct SessionState {
  Host* host = nullptr;
  int pending_io_result = 0;
  std::string program_name;
  FailureNote failure_note;
  // The note is that of a failure still pending when a later one replaced
  // it: it stays until the result is taken.
  bool failure_note_kept = false;
  std::vector<std::pair<HostHandle, std::string>> open_files;  // host path of each
  ConsoleState console;
  HeapState heap;
};

// The current session's state.
// REQUIRES: a session is live on this thread.
SessionState& CurrentSession();

// The host the current session runs on.
// REQUIRES: a session is live on this thread.
inline Host& SessionHost() { return *CurrentSession().host; }
