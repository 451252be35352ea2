// titlelist-lp's lines on the standard error, and its exit statuses of its
// own.
#pragma once

namespace spooler {

inline constexpr int kSetUpFailed = 1;
inline constexpr int kBadUsage = 2;
inline constexpr int kNotHandedOn = 3;
inline constexpr int kBrokenOff = 255;

// "titlelist-lp: " and the printf-style line, with its line end.
[[gnu::format(printf, 1, 2)]] void Tell(const char* format, ...);

}  // namespace spooler
