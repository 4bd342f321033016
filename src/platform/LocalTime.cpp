/*
 * Converts through localtime_r into a stack buffer, so threads share no result.
 */
#include "platform/LocalTime.h"

namespace lu::platform {

std::optional<std::tm> LocalTime(std::time_t moment) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
    return local;
}

} // namespace lu::platform
