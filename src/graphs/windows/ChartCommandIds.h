#pragma once
// The chart form's mouse modes and its commands by number.
//
// Commands: by number, as the graph window's toolbar and menus and the graph
// properties dialog run them (TTeeGraph::FunctionExecute) and ask whether they can run
// (TTeeGraph::IsFunctionEnabled). The numbers are what callers pass; 22 and 26..29 are no command.
#include <cstdint>

namespace lu::graphs {

// Mouse modes of the chart (the graph window's mode buttons); bytes, as the windows keep them.
inline constexpr uint8_t kMouseScroll = 1;
inline constexpr uint8_t kMouseSelection = 2;
inline constexpr uint8_t kMouseZoomIn = 3;
inline constexpr uint8_t kMouseZoomOut = 4;
inline constexpr uint8_t kMouseCursor = 5; // the snapping cursor and its values

enum EChartCommand : uint8_t {
    kChartZoomBack = 0,
    kChartAddGraph = 1,
    kChartRemoveGraph = 2,
    kChartShowAllPoints = 3,
    kChartHideSelectedPoints = 4,
    kChartCopyGraph = 5,
    kChartCopyGraphAdvanced = 6,
    kChartCopyData = 7,
    kChartCopyZData = 8,   // impedance data for the equivalent-circuit program
    kChartCopyEITData = 9, // impedance data for the tomography program
    kChartPrint = 10,
    kChartGraphProperties = 11,
    kChartLog = 12, // the history viewer
    kChartReport = 13,
    kChartFilesSelection = 14,
    kChartLoadFiles = 15,
    kChartAddFiles = 16,
    kChartAutoScaleX = 17,
    kChartAutoScaleY1 = 18,
    kChartAutoScaleY2 = 19,
    kChartAutoScaleXY = 20,
    kChartWithTraces21 = 21,  // no command, but enabled as the copy commands are (with a trace)
    kChartHideOCVPoints = 23, // inverts the check of "Hide OCV Points"
    kChartFillRepresentations = 24,
    kChartApplyRepresentation = 25,
    kChartPasteComment = 30,
    kChartEditSurfaceMass = 31,
    kChartAdvancedProperties = 32,
    kChartSaveDataFileAs = 33,
    kChartRemoveTrace = 34,
};

} // namespace lu::graphs
