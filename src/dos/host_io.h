// The host calls that the DOS rules share: the one loop that writes all of
// a buffer, reads that retry an interrupted call, and the standard streams.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host.h"

// Writes all `count` bytes, retrying short writes, and interrupted calls
// once the stop checkpoint has had its turn (console.h: ActOnStopRequest).
// Returns success, or the failure with its reason (101 when the host accepts
// no byte at all). `*sent`, when given, counts the bytes written so far.
HostResult WriteAllToHost(HostHandle handle, const unsigned char* bytes, std::size_t count,
                          std::size_t* sent = nullptr);
HostResult WriteAllToHost(HostHandle handle, std::string_view bytes, std::size_t* sent = nullptr);

// Reads up to `count` bytes, retrying interrupted calls after the stop
// checkpoint; `*got` is 0 at the end of the file.
HostResult ReadFromHost(HostHandle handle, unsigned char* into, std::size_t count,
                        std::size_t* got);

HostHandle StandardInput();
HostHandle StandardOutput();
HostHandle StandardError();
