#include "foundation/IniFields.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace lu::foundation {

void ReadIniFields(const TIniFileP& ini, const std::string& section, const TIniFields& fields) {
    for (const TIniField& f : fields) {
        std::visit(
            [&](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, bool>)
                    *p = ini.ReadBool(section, f.Key, f.Default != 0);
                else if constexpr (std::is_integral_v<T>)
                    *p = static_cast<T>(ini.ReadInteger(section, f.Key, static_cast<int32_t>(f.Default)));
                else {
                    // A value beyond the field's precision reads as the default, as a text that is no
                    // number does (a single would hold an infinity, written "INF" and never read back).
                    const double value = ReadIniFloat(ini, section, f.Key, f.Default);
                    *p = static_cast<T>(std::fabs(value) > std::numeric_limits<T>::max() ? f.Default : value);
                }
            },
            f.Field);
    }
}

void WriteIniFields(TIniFileP& ini, const std::string& section, const TIniFields& fields) {
    for (const TIniField& f : fields) {
        std::visit(
            [&](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, bool>)
                    ini.WriteBool(section, f.Key, *p);
                else if constexpr (std::is_integral_v<T>)
                    ini.WriteInteger(section, f.Key, static_cast<int32_t>(*p));
                else
                    WriteIniFloat(ini, section, f.Key, static_cast<double>(*p));
            },
            f.Field);
    }
}

} // namespace lu::foundation
