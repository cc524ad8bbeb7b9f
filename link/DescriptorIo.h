#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Writing to a non-blocking descriptor, shared by the serial device and the network lines.

// Writes all of `bytes` to `fd`, waiting for room at most `waitMs` in all; what is not taken by
// then is dropped (the caller's reply deadline reports the silence). A socket is written with
// MSG_NOSIGNAL, so a peer that went away is an error, not a SIGPIPE.
void writeWithin(int fd, std::span<const std::uint8_t> bytes, int waitMs, bool socket);

// How many bytes a read of `fd` would take now (a terminal's or a socket's queue); 0 on error.
std::size_t queuedOn(int fd);

// Whether poll() reports `fd` hung up, in error or closed by the far end.
bool descriptorHungUp(int fd);
