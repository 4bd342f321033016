#pragma once
// The local calendar time of a moment, in the user's time zone (thread-safe).
#include <ctime>
#include <optional>

namespace lu::platform {

// The broken-down local time of `moment`; empty when the system cannot convert it (a moment out of range).
std::optional<std::tm> LocalTime(std::time_t moment);

} // namespace lu::platform
