#include "foundation/IniFields.h"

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
                else
                    *p = static_cast<T>(ReadIniFloat(ini, section, f.Key, f.Default));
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
