#pragma once

#include <cstdint>

// The function codes the programs and the simulated transducer speak. 0x64 and 0x65 are the
// maker's own: the whole configuration image in one frame, always to address 0.
inline constexpr std::uint8_t kReadInputRegisters = 0x04;
inline constexpr std::uint8_t kReadConfig = 0x64;
inline constexpr std::uint8_t kWriteConfig = 0x65;
