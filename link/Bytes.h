#pragma once

#include <cstdint>
#include <vector>

// The growable byte array every frame is built in and every reply is read from.
using Bytes = std::vector<std::uint8_t>;
