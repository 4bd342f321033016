#pragma once
// The arithmetic of the potential-range dialog (TfERangeFrm): the limits a model allows, the scale
// labels, the check that keeps Emin below Emax within the allowed span, the bar that draws the
// window, and the resolutions of the instrument's 16-bit converters. Plain numbers, no widgets.
#include <array>
#include <cstdint>
#include <string>

namespace lu::instruments {

struct TERangeLimits {
    float Vmax = 20.0f;       // largest |E| a limit may take, volts
    int32_t R = 20;           // Vmax rounded: the spin edits take -R..R
    int32_t R2 = 10;          // Vmax / 2 rounded
    float Span = 20.0f;       // largest Emax - Emin, volts
    float HalfHeight = 20.0f; // half height of the drawing scale, volts
};

// Generation-4 models: Vmax 50 V with high-voltage boards, else 10 V, span 2 Vmax, scale Vmax.
// Every other model: Vmax 20 V, span and scale 20 V.
TERangeLimits ERangeLimits(int32_t deviceCode, bool highVoltage);
// The scale labels from top to bottom: R, R2, 0, -R2, -R.
std::array<std::string, 5> ERangeScaleLabels(const TERangeLimits& limits);
// The resolutions mean nothing for the galvanostatic codes 56, 59, 61, 63, 67, 85, 96, 97 and 131.
bool ERangeResolutionsApply(int32_t expCode);

// The limit check. `emaxChanged` tells whether the Emax edit was the one changed; prevEmin and
// prevEmax are the range's limits before the change. On return emin < emax and emax - emin <= span.
void CheckERangeLimits(float& emin, float& emax, bool emaxChanged, float prevEmin, float prevEmax,
                       float span);

struct TERangeBar {
    int32_t Top = 0;
    int32_t Height = 1;
};
// The bar in a container `containerHeight` pixels high: position(x) = h/2 - (h/2) x / halfHeight.
TERangeBar ERangeBar(int32_t containerHeight, float emin, float emax, float halfHeight);

// DYN = |Emax - Emin| / 2 + 0.025 V, limited to 0..10 V.
float ERangeDyn(float emin, float emax);
// Measurement range: generation-4 models 0.025 V up to DYN 0.05 and 0.25 V up to 0.5; then (all
// models) 2.5 V up to 2.5, 5 V up to 5, else 10 V.
float ERangeMeasureRange(int32_t deviceCode, float dyn);
// k x 2 x DYN / 65535 x 1e6 (µV) with k = 6 with high-voltage boards, else 1.
double ControlResolution_uV(float dyn, bool highVoltage);
double MeasureResolution_uV(int32_t deviceCode, float dyn, bool highVoltage);
// "%.2f" of a resolution.
std::string FormatResolution(double microVolts);

} // namespace lu::instruments
