/*
 * Converts between the plain numbers of form controls and the typed values of a parameter list.
 * NumberOf reads any value as a double; ValueLike goes the other way, using the type of a sample
 * value to decide what it builds. ClampStep stands apart and keeps a step number within those that
 * can be shown.
 */
#include "editors/FormValues.h"
#include "catalogue/ParamCodes.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace lu::editors {

using catalogue::TVariant;

namespace {

// The limits are tested before the cast because converting a double outside the target's range is
// undefined. For uint8_t, 300 gives 255, -4 gives 0 and, with the default rounding mode, 2.5 gives
// 2.
template <class T> T RoundedInto(double number) {
    if (!std::isfinite(number)) return T{0};
    const double rounded = std::nearbyint(number);
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (rounded <= lo) return std::numeric_limits<T>::min();
    if (rounded >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

// The kind a stored type keeps in memory, as the technique factory fills it.
TVariant KindOfType(uint8_t paramType) {
    // Only the type of the returned value matters to ValueLike; its content is ignored.
    switch (paramType) {
    case catalogue::ptype::Single:
    case catalogue::ptype::Double:
    case catalogue::ptype::ControlSingle:
    case catalogue::ptype::FixedSingle:
        return 0.0;
    case catalogue::ptype::CheckBox:
        return false;
    case catalogue::ptype::Byte:
    case catalogue::ptype::Selection:
    case catalogue::ptype::ModeByte:
        return uint8_t{0};
    case catalogue::ptype::Word:
        return uint16_t{0};
    case catalogue::ptype::SmallInt:
        return int16_t{0};
    case catalogue::ptype::Cardinal:
        return uint32_t{0};
    default:
        return int32_t{0};
    }
}

} // namespace

double NumberOf(const TVariant& value) {
    // Any failure of the conversion ends as 0, so callers need no handler.
    try {
        return catalogue::VarToDouble(value);
    } catch (...) {
        return 0.0;
    }
}

TVariant ValueLike(const TVariant& current, uint8_t paramType, double number) {
    // A text is treated like an empty value, so a number written over it takes the stored type's
    // kind.
    const TVariant kind = catalogue::VarIsEmpty(current) || std::holds_alternative<std::string>(current)
                              ? KindOfType(paramType)
                              : current;
    return std::visit(
        [number](const auto& like) -> TVariant {
            using T = std::decay_t<decltype(like)>;
            // bool must come first because it also counts as an integral type, and 0.4 would then
            // round to false instead of true.
            if constexpr (std::is_same_v<T, bool>)
                return number != 0.0;
            else if constexpr (std::is_same_v<T, double>)
                return number;
            else if constexpr (std::is_integral_v<T>)
                return RoundedInto<T>(number);
            else
                return number;
        },
        kind);
}

int32_t ClampStep(int32_t step, int32_t count, bool initialPoint) {
    // With 3 steps and an initial point, 0 becomes 1 and 7 becomes 2; with 1 step there is nothing
    // to show.
    const int32_t first = initialPoint ? 1 : 0;
    if (count <= first) return -1;
    if (step < first) return first;
    if (step > count - 1) return count - 1;
    return step;
}

} // namespace lu::editors
