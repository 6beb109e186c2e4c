// A host that passes every call on to another one. A wrapper that changes
// some calls (faults on the Nth call, a crash, what a power cut would leave)
// derives from it and overrides only those:
//
//   class CountingHost final : public HostWrapper {
//    public:
//     using HostWrapper::HostWrapper;
//     HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override {
//       ++opens;
//       return HostWrapper::Open(path, mode, handle);
//     }
//     int opens = 0;
//   };
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

// Each override makes one call on the wrapped host with the arguments unchanged and hands its
// result straight back, so the wrapper keeps no state but the reference. Host's calls are pure
// virtual: one added there leaves this class abstract until it is forwarded here too.
class HostWrapper : public Host {
 public:
  // The wrapped host is borrowed and must outlive the wrapper. Wrappers stack, but to put one
  // around another of the same class, pass the inner one as a Host&: otherwise the deleted copy
  // constructor is chosen and the code does not compile.
  explicit HostWrapper(Host& wrapped) : wrapped_(wrapped) {}

  // Calls made through this reference go past the overrides of a derived class.
  Host& Wrapped() const { return wrapped_; }

  HostResult Inspect(const std::string& path, HostEntry* entry) override {
    return wrapped_.Inspect(path, entry);
  }
  HostResult ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return wrapped_.ListDirectory(path, names);
  }
  // The handle stored is the wrapped host's own. A wrapper that gives out handles of its own must
  // translate them in every call that takes one, `held` in Replace included.
  HostResult Open(const std::string& path, HostOpenMode mode, HostHandle* handle) override {
    return wrapped_.Open(path, mode, handle);
  }
  HostResult Read(HostHandle handle, unsigned char* into, std::size_t count,
                  std::size_t* got) override {
    return wrapped_.Read(handle, into, count, got);
  }
  HostResult Write(HostHandle handle, const unsigned char* bytes, std::size_t count,
                   std::size_t* written) override {
    return wrapped_.Write(handle, bytes, count, written);
  }
  HostResult Close(HostHandle handle) override { return wrapped_.Close(handle); }
  HostResult Length(HostHandle handle, std::int64_t* bytes) override {
    return wrapped_.Length(handle, bytes);
  }
  HostResult Erase(const std::string& path) override { return wrapped_.Erase(path); }
  HostResult Replace(const std::string& from, const std::string& to, HostHandle held) override {
    return wrapped_.Replace(from, to, held);
  }
  HostResult Link(const std::string& from, const std::string& to) override {
    return wrapped_.Link(from, to);
  }
  HostResult Duplicate(HostHandle handle, HostHandle* copy) override {
    return wrapped_.Duplicate(handle, copy);
  }
  HostResult Sync(HostHandle handle) override { return wrapped_.Sync(handle); }
  HostResult SyncDirectory(const std::string& path) override {
    return wrapped_.SyncDirectory(path);
  }
  HostResult RemoveStale(const std::string& path) override { return wrapped_.RemoveStale(path); }
  // Goes down as one call: whatever closing and erasing the wrapped host does for it never reaches
  // this wrapper's Close or Erase. A wrapper that counts or fails those must override Discard as
  // well.
  HostResult Discard(HostHandle handle, const std::string& path) override {
    return wrapped_.Discard(handle, path);
  }
  bool MayCreateIn(const std::string& directory) override {
    return wrapped_.MayCreateIn(directory);
  }
  bool MayReplace(const std::string& path) override { return wrapped_.MayReplace(path); }
  HostHandle StandardStream(HostStream stream) override { return wrapped_.StandardStream(stream); }
  std::string ReasonText(HostReason reason) override { return wrapped_.ReasonText(reason); }
  std::string FullPath(const std::string& path) override { return wrapped_.FullPath(path); }
  bool OutputIsTerminal() override { return wrapped_.OutputIsTerminal(); }
  bool KeyboardIsTerminal() override { return wrapped_.KeyboardIsTerminal(); }
  int KeyPoll() override { return wrapped_.KeyPoll(); }
  void DiscardTypedInput() override { wrapped_.DiscardTypedInput(); }
  void ConsoleStart() override { wrapped_.ConsoleStart(); }
  void ConsoleRestore() override { wrapped_.ConsoleRestore(); }
  void EraseOnCrash(const std::string& path) override { wrapped_.EraseOnCrash(path); }
  StopRequest TakeStopRequest() override { return wrapped_.TakeStopRequest(); }
  // The word belongs to the wrapped host. A wrapper that raises a stop of its own must override
  // this together with TakeStopRequest, since the console asks for the request only when the word
  // is set.
  const std::atomic<int>* StopRequestFlag() override { return wrapped_.StopRequestFlag(); }
  ClockReading ReadClock() override { return wrapped_.ReadClock(); }
  std::int64_t MonotonicNs() override { return wrapped_.MonotonicNs(); }
  std::vector<std::string> Arguments(int argc, const char* const* argv) override {
    return wrapped_.Arguments(argc, argv);
  }
  void PrepareStandardStreams() override { wrapped_.PrepareStandardStreams(); }
  // An in-memory host may leave this call by unwinding, so the forwarding must let exceptions
  // through.
  void EndProcess(int exit_code) override { wrapped_.EndProcess(exit_code); }
  void EndBySignal(int signal_number) override { wrapped_.EndBySignal(signal_number); }
 private:
  Host& wrapped_;
};
