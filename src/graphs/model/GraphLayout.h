#pragma once
// The graph layout: a set of graph windows, each with its graphs, and for each graph its general
// style, title, legend, display units, three axes, trace styles, trace parameters and comments;
// saved to and loaded from an XML file whose root element is "Configuration". Each element of the
// file is a property set (GraphProperties.h) whose properties are its attributes, in order.
//
// A file may hold several layouts, one inner "Configuration" element each with its "Num" and
// "Version"; this program reads and writes the one of version 1 and keeps the others. Main thread
// only; every operation logs its failure under its own name and answers false.
#include <memory>
#include <string>
#include <vector>

#include "graphs/model/GraphProperties.h"

namespace lu::graphs {

class TGraphWinProp_XML : public TGraphProperties_XML {
public:
    TGraphWinProp_XML();
};

class TGraphStyle_XML : public TGraphProperties_XML {
public:
    TGraphStyle_XML();
};

class TTitleStyle_XML : public TGraphProperties_XML {
public:
    TTitleStyle_XML();
};

class TLegendStyle_XML : public TGraphProperties_XML {
public:
    TLegendStyle_XML();
};

class TGraphUnits_XML : public TGraphProperties_XML {
public:
    TGraphUnits_XML();
};

// The axis kinds.
inline constexpr int kLayoutAxisX = 1;
inline constexpr int kLayoutAxisY1 = 2;
inline constexpr int kLayoutAxisY2 = 3;

class TAxisStyle_XML : public TGraphProperties_XML {
public:
    // Made with the plain defaults; Reset gives the axis its own names and grid.
    explicit TAxisStyle_XML(int axisKind);
    void Reset() override;
    int AxisKind() const { return Kind; }

private:
    int Kind;
};

class TTraceStyle_XML : public TGraphProperties_XML {
public:
    TTraceStyle_XML();
};

class TTraceParams_XML : public TGraphProperties_XML {
public:
    TTraceParams_XML();
};

class TCommentStyle_XML : public TGraphProperties_XML {
public:
    TCommentStyle_XML();
};

class TMGRGraph {
public:
    TMGRGraph();
    bool SaveToXML(TLayoutNode& graph) const;
    bool LoadFromXML(const TLayoutNode& graph);

    TGraphStyle_XML GraphStyle;
    TTitleStyle_XML TitleStyle;
    TLegendStyle_XML LegendStyle;
    TAxisStyle_XML XAxis{kLayoutAxisX};
    TAxisStyle_XML Y1Axis{kLayoutAxisY1};
    TAxisStyle_XML Y2Axis{kLayoutAxisY2};
    std::vector<std::unique_ptr<TTraceStyle_XML>> TracesStyle;
    std::vector<std::unique_ptr<TCommentStyle_XML>> Comments;
    std::vector<std::unique_ptr<TTraceParams_XML>> TracesParams;
    TGraphUnits_XML Units;
};

class TMGRWindows {
public:
    bool SaveToXML(TLayoutNode& windows) const;
    bool LoadFromXML(const TLayoutNode& windows);

    TGraphWinProp_XML WindowProp;
    std::vector<std::unique_ptr<TMGRGraph>> Graphs;
};

// Reads a layout file's XML into its tree (elements with their attributes in order, texts and
// comments); throws on a file that cannot be read, is malformed, or exceeds the limits below.
TLayoutNode ReadLayoutTree(const std::string& fileName);
// The document's text: the XML declaration (version "1.0", encoding "UTF-8"), then the tree indented.
std::string WriteLayoutTree(const TLayoutNode& root);

// What a layout file may hold at most: bigger, deeper or busier files are refused unread.
inline constexpr int64_t kMaxLayoutFileBytes = 16 * 1024 * 1024;
inline constexpr int kMaxLayoutNesting = 32;
inline constexpr int kMaxLayoutElements = 20000;
// Attributes of one element: twice the most any element of ours holds. The parser's time grows with the
// square of a tag's attributes, so this and the element count bound the time of any file.
inline constexpr int kMaxLayoutAttributes = 64;

class TMGR {
public:
    TMGR();
    // Writes the windows into the file's layout of version 1 (made when the file has none; the file's
    // other layouts stay). False, the file untouched, when a window cannot be written or when the
    // file exists but is no layout file this program can read.
    bool SaveToXML(const std::string& fileName) const;
    // Replaces the windows by the file's layout of version 1 and keeps the file name. False, the
    // windows untouched, for a file that cannot be read or holds no such layout.
    bool LoadFromXML(const std::string& fileName);

    TGraphProperty FileName;
    std::vector<std::unique_ptr<TMGRWindows>> Windows;
};

} // namespace lu::graphs
