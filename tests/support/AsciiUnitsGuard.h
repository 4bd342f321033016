#pragma once
// Unit texts in ASCII ("u" for the micro sign, "2" for the square) for the life of the guard, as the
// program writes them on systems whose language is Chinese, Japanese or Korean.
#include "foundation/LuFormat.h"

namespace lu::test {

struct TAsciiUnitsGuard {
    TAsciiUnitsGuard() { foundation::AsciiMicro = true; }
    ~TAsciiUnitsGuard() { foundation::AsciiMicro = false; }
    TAsciiUnitsGuard(const TAsciiUnitsGuard&) = delete;
    TAsciiUnitsGuard& operator=(const TAsciiUnitsGuard&) = delete;
};

} // namespace lu::test
