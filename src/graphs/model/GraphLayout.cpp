/*
 * Describes graph window layouts as sets of named properties and stores them in an XML file. The
 * constructors register each property with its kind and default; the save and load methods pass
 * the sets through a tree of TLayoutNode, which ReadLayoutTree and WriteLayoutTree turn from and
 * into text. Control runs downwards from TMGR to its windows, their graphs and the property sets,
 * and a false result at one level stops the levels above it. One file can hold layouts of several
 * versions: TMGR works on the first one of its own version and carries the others over when
 * saving.
 */
#include "graphs/model/GraphLayout.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "fileio/XmlText.h"
#include "foundation/LuException.h"
#include "foundation/OptionsFile.h"
#include "platform/Files.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

using K = EPropKind;

// Both directions select by this number: saving replaces the first "Configuration" with it,
// loading reads the first one with it.
constexpr int kLayoutVersion = 1;
constexpr const char* kLayoutSoft = "Ondrix Luvenor";

// Colours in the platform's encoding.
constexpr int64_t kLayoutBlack = 0;
constexpr int64_t kLayoutWhite = 16777215;
constexpr int64_t kLayoutSilver = 12632256;
// Red sits in the lowest byte, then green, then blue: 33023 is 0x0080FF, so red 255, green 128,
// blue 0.
constexpr int64_t kLayoutOrange = 33023;

// The order must match the axisSets arrays in TMGRGraph::SaveToXML and LoadFromXML, which are
// indexed together with this one. The strings are also the file's keys for the axes, so changing
// one makes existing files lose that axis on loading.
const char* const kAxisNames[] = {"x-axis", "y1-axis", "y2-axis"};

// The element's "Version" read as a number; 0 when it is none.
double VersionOf(const TLayoutNode& e) {
    bool ok = false;
    const double v = e.Attribute(QStringLiteral("Version")).toDouble(&ok);
    return ok ? v : 0;
}

// Callers hold the returned reference while they add more nodes to the tree, so the container of
// children must not move its nodes when it grows.
TLayoutNode& AddChild(TLayoutNode& parent, const char* name) {
    return parent.AddChild(QString::fromLatin1(name));
}

// Walks the tree depth first. For text and comment nodes Name holds the content itself, not an
// element name, which is why the kind is tested before anything is written.
void WriteLayoutNode(QXmlStreamWriter& writer, const TLayoutNode& node) {
    if (node.Kind == TLayoutNode::Text) {
        writer.writeCharacters(node.Name);
    } else if (node.Kind == TLayoutNode::Comment) {
        writer.writeComment(node.Name);
    } else {
        writer.writeStartElement(node.Name);
        for (const auto& [name, value] : node.Attributes)
            writer.writeAttribute(name, value);
        for (const TLayoutNode& child : node.Children)
            WriteLayoutNode(writer, child);
        writer.writeEndElement();
    }
}

// Writes the list element even when there are no items, because LoadList tells an empty list (the
// items are emptied) from an absent one (the items are kept). "Num" counts from 1. A null item or
// one that cannot be saved fails the whole save; the half-filled tree is then of no use, and the
// callers return before a file is written.
template <class T>
bool SaveList(TLayoutNode& parent, const char* listName, const char* itemName,
              const std::vector<std::unique_ptr<T>>& items) {
    TLayoutNode& list = AddChild(parent, listName);
    for (size_t i = 0; i < items.size(); ++i) {
        TLayoutNode& item = AddChild(list, itemName);
        item.SetAttribute(QStringLiteral("Num"), QString::number(i + 1));
        if (!items[i] || !items[i]->SaveToXML(item)) return false;
    }
    return true;
}

// Fills a separate vector and moves it over only when each item has loaded, so a failure leaves
// the old items in place. Items are taken in file order whatever their element name, and "Num" is
// not read.
template <class T>
bool LoadList(const TLayoutNode& parent, const char* listName, std::vector<std::unique_ptr<T>>& items) {
    const TLayoutNode* list = parent.FirstChild(QString::fromLatin1(listName));
    if (!list) return true;
    std::vector<std::unique_ptr<T>> loaded;
    for (const TLayoutNode& child : list->Children) {
        if (child.Kind != TLayoutNode::Element) continue;
        loaded.push_back(std::make_unique<T>());
        if (!loaded.back()->LoadFromXML(child)) return false;
    }
    items = std::move(loaded);
    return true;
}

} // namespace

// The type of each default has to go with its kind: std::string for AnsiString, bool for Boolean,
// double for Single and Double, and int64_t for the integer, colour, style and state kinds. The
// int64_t{...} spelling matters because a bare 0 would be an int. The same holds for the other
// constructors below.
TGraphWinProp_XML::TGraphWinProp_XML() {
    Add(K::AnsiString, "Name", std::string());
    Add(K::Int32, "Left", int64_t{0});
    Add(K::Int32, "Top", int64_t{0});
    Add(K::Int32, "Height", int64_t{100});
    Add(K::Int32, "Width", int64_t{100});
    Add(K::WinState, "WState", int64_t{0});
}

TGraphStyle_XML::TGraphStyle_XML() {
    Add(K::Boolean, "HideOCVpts", false);
    Add(K::Boolean, "XY1prop", false);
    Add(K::AnsiString, "GraphReprName", std::string());
    Add(K::Boolean, "GraphReprPredefined", false);
    Add(K::TColor, "BackColor", kLayoutWhite);
    Add(K::AnsiString, "AxesFontName", std::string("Arial"));
    Add(K::UInt8, "AxesFontSize", int64_t{8});
    Add(K::Boolean, "ShowOrigin", true);
    Add(K::TColor, "OriginColor", kLayoutOrange);
    Add(K::TLineStyle, "OriginStyle", int64_t{0});
    Add(K::UInt8, "OriginSize", int64_t{1});
}

TTitleStyle_XML::TTitleStyle_XML() {
    Add(K::AnsiString, "Text", std::string("Title"));
    Add(K::TColor, "Color", kLayoutBlack);
    Add(K::Boolean, "Dock", true);
    Add(K::Boolean, "Visible", false);
    Add(K::AnsiString, "FontName", std::string("Arial"));
    Add(K::UInt8, "FontSize", int64_t{12});
    Add(K::UInt8, "FontStyle", int64_t{1});
    Add(K::Int32, "PositionX", int64_t{10});
    Add(K::Int32, "PositionY", int64_t{10});
}

TLegendStyle_XML::TLegendStyle_XML() {
    Add(K::Boolean, "Visible", true);
    Add(K::UInt8, "Transparency", int64_t{0});
    Add(K::Boolean, "Dock", true);
    Add(K::TLegendAlign, "DockPosition", int64_t{2});
    Add(K::Int32, "PositionX", int64_t{10});
    Add(K::Int32, "PositionY", int64_t{10});
    Add(K::TColor, "BackColor", kLayoutWhite);
    Add(K::AnsiString, "FontName", std::string("Arial"));
    Add(K::UInt8, "FontSize", int64_t{8});
    Add(K::UInt8, "FontStyle", int64_t{0});
}

TGraphUnits_XML::TGraphUnits_XML() {
    struct TUnit {
        EPropKind Kind;
        const char* Name;
        int64_t Default;
    };
    // The table keeps one column type for its defaults, so Boolean entries are written as 0 or 1
    // here and converted when they are registered.
    static const TUnit units[] = {
        {K::Boolean, "Use_unit_time", 0},
        {K::Int8, "Unit_time", 3},
        {K::Boolean, "Use_unit_E", 0},
        {K::Int8, "Unit_E", 0},
        {K::Boolean, "Use_unit_I", 0},
        {K::Int8, "Unit_I", 1},
        {K::Int8, "Unit_I_div", 0},
        {K::Boolean, "Use_unit_Q", 0},
        {K::Int8, "Unit_Q", 1},
        {K::Int8, "Unit_Q_div", 0},
        {K::Boolean, "Use_unit_freq", 0},
        {K::Int8, "Unit_freq", 2},
        {K::Boolean, "Use_unit_R", 0},
        {K::Int8, "Unit_R", 2},
        {K::Int8, "Unit_R_div", 0},
        {K::Boolean, "Use_unit_W", 0},
        {K::Int8, "Unit_W", 0},
        {K::Int8, "Unit_W_div", 0},
        {K::Boolean, "Use_unit_energy", 0},
        {K::Int8, "Unit_energy", 1},
        {K::Int8, "Unit_energy_div", 0},
        {K::Boolean, "CvtPotToRef2", 0},
        {K::Int8, "Ref2Indx", 0},
        {K::Boolean, "Use_unit_capacity", 0},
        {K::Int8, "Unit_capacity", 2},
        {K::Int8, "Unit_capacity_div", 0},
    };
    for (const TUnit& u : units) {
        // Without this branch a Boolean property would be given an int64_t default instead of a
        // bool.
        if (u.Kind == K::Boolean)
            Add(u.Kind, u.Name, u.Default != 0);
        else
            Add(u.Kind, u.Name, u.Default);
    }
}

// Registers the same defaults for all three axes; axisKind is only stored, for Reset to choose by.
// The names are therefore empty, and the second y axis has its grid on, until Reset is called.
TAxisStyle_XML::TAxisStyle_XML(int axisKind) : Kind(axisKind) {
    Add(K::AnsiString, "Name", std::string());
    Add(K::AnsiString, "ShortName", std::string());
    Add(K::Boolean, "DrawGrid", true);
    Add(K::Boolean, "AxisEnabled", false);
    Add(K::TColor, "GridColor", kLayoutSilver);
    Add(K::TLineStyle, "GridStyle", int64_t{0});
    Add(K::AnsiString, "Title", std::string());
    Add(K::Double, "StartPos", 0.0);
    Add(K::Double, "EndPos", 100.0);
    Add(K::Boolean, "AutoScale", true);
    Add(K::Boolean, "TitleAuto", true);
    Add(K::TColor, "Color", kLayoutBlack);
    Add(K::Boolean, "ScientNotation", false);
    Add(K::Double, "Min", 0.0);
    Add(K::Double, "Max", 0.0);
    Add(K::Boolean, "Inverted", false);
    Add(K::UInt8, "ProcessID", int64_t{0});
    Add(K::AnsiString, "ProcessExpr", std::string());
    Add(K::Boolean, "AutoScroll", false);
}

void TAxisStyle_XML::Reset() {
    foundation::GuardedVoid("TAxisStyle_XML", "Reset", {}, [&] {
        // The general reset has to come first, since the values set below would otherwise be open
        // to being overwritten by it.
        TGraphProperties_XML::Reset();
        switch (Kind) {
        case kLayoutAxisX:
            // Find's result is used without a test, so each name here must be one the constructor
            // registers; rename a property in both places.
            Find("Name")->SetPropValue(std::string("X-Axis"));
            Find("ShortName")->SetPropValue(std::string("X"));
            Find("DrawGrid")->SetPropValue(true);
            break;
        case kLayoutAxisY1:
            Find("Name")->SetPropValue(std::string("Y1-Axis"));
            Find("ShortName")->SetPropValue(std::string("Y1"));
            Find("DrawGrid")->SetPropValue(true);
            break;
        case kLayoutAxisY2:
            Find("Name")->SetPropValue(std::string("Y2-Axis"));
            Find("ShortName")->SetPropValue(std::string("Y2"));
            // The second y axis differs from the other two: its grid is off and its range is set
            // to 0 to 1.
            Find("DrawGrid")->SetPropValue(false);
            Find("Min")->SetPropValue(0.0);
            Find("Max")->SetPropValue(1.0);
            break;
        default:
            break;
        }
    });
}

TTraceStyle_XML::TTraceStyle_XML() {
    Add(K::Boolean, "FastDisplay", true);
    Add(K::Boolean, "UnderSampling", false);
    Add(K::TColor, "LineColor", kLayoutBlack);
    Add(K::Boolean, "DrawLines", true);
    Add(K::TPenStyle, "LineStyle", int64_t{0});
    Add(K::UInt8, "LineSize", int64_t{1});
    Add(K::Boolean, "DrawPoints", false);
    Add(K::PointerStyle, "PointsStyle", int64_t{5});
    Add(K::UInt8, "PointsSize", int64_t{2});
    Add(K::UInt8, "PointsTransparency", int64_t{0});
    Add(K::Boolean, "HollowPoints", false);
    Add(K::TColor, "PointsColor", kLayoutBlack);
}

TTraceParams_XML::TTraceParams_XML() {
    Add(K::AnsiString, "FileName", std::string());
    Add(K::AnsiString, "Title", std::string());
    Add(K::UInt16, "X-unit", int64_t{0});
    Add(K::UInt16, "Y-unit", int64_t{0});
    Add(K::Boolean, "Y2Axis", false);
    Add(K::Single, "frequency", 0.0);
    Add(K::UInt8, "HLightSel", int64_t{0});
    Add(K::Int32, "HLightNum", int64_t{0});
}

TCommentStyle_XML::TCommentStyle_XML() {
    Add(K::AnsiString, "Text", std::string());
    Add(K::Boolean, "Visible", false);
    Add(K::Int32, "PositionX", int64_t{0});
    Add(K::Int32, "PositionY", int64_t{0});
}

// ---------------------------------------------------------------------------------------------------

TMGRGraph::TMGRGraph() = default;

bool TMGRGraph::SaveToXML(TLayoutNode& graph) const {
    return foundation::Guarded("TMGRGraph", "SaveToXML", {}, false, [&] {
        // These element names are looked up again in LoadFromXML, so both tables must change
        // together.
        const std::pair<const char*, const TGraphProperties_XML*> sets[] = {{"GraphStyle", &GraphStyle},
                                                                            {"TitleStyle", &TitleStyle},
                                                                            {"LegendStyle", &LegendStyle},
                                                                            {"GraphUnits", &Units}};
        for (const auto& [name, set] : sets)
            if (!set->SaveToXML(AddChild(graph, name))) return false;
        TLayoutNode& axes = AddChild(graph, "AxesStyle");
        const TAxisStyle_XML* axisSets[] = {&XAxis, &Y1Axis, &Y2Axis};
        for (int i = 0; i < 3; ++i) {
            TLayoutNode& axis = AddChild(axes, "AxisStyle");
            // The axis is identified by this attribute rather than by its position, so a reader
            // does not depend on the order of the elements.
            axis.SetAttribute(QStringLiteral("Axis"), QString::fromLatin1(kAxisNames[i]));
            if (!axisSets[i]->SaveToXML(axis)) return false;
        }
        return SaveList(graph, "TracesStyle", "Trace", TracesStyle) &&
               SaveList(graph, "TracesParams", "Trace", TracesParams) &&
               SaveList(graph, "Comments", "Comment", Comments);
    });
}

// Elements the file lacks leave the current values alone, so a file with fewer sets still loads. A
// failure half way is not undone here: sets loaded before it keep their new values.
// TMGR::LoadFromXML copes with that by loading into new objects that it drops on failure.
bool TMGRGraph::LoadFromXML(const TLayoutNode& graph) {
    return foundation::Guarded("TMGRGraph", "LoadFromXML", {}, false, [&] {
        const std::pair<const char*, TGraphProperties_XML*> sets[] = {{"GraphStyle", &GraphStyle},
                                                                      {"TitleStyle", &TitleStyle},
                                                                      {"LegendStyle", &LegendStyle},
                                                                      {"GraphUnits", &Units}};
        for (const auto& [name, set] : sets)
            if (const TLayoutNode* e = graph.FirstChild(QString::fromLatin1(name));
                e && !set->LoadFromXML(*e))
                return false;
        TAxisStyle_XML* axisSets[] = {&XAxis, &Y1Axis, &Y2Axis};
        // An axis element with an unknown name is skipped, and a missing axis keeps its values. If
        // one axis appears twice, both are loaded in turn into the same set.
        if (const TLayoutNode* axes = graph.FirstChild(QStringLiteral("AxesStyle")))
            for (const TLayoutNode& axis : axes->Children)
                for (int i = 0; i < 3; ++i)
                    if (axis.Kind == TLayoutNode::Element &&
                        axis.Attribute(QStringLiteral("Axis")) == QString::fromLatin1(kAxisNames[i]) &&
                        !axisSets[i]->LoadFromXML(axis))
                        return false;
        return LoadList(graph, "TracesStyle", TracesStyle) && LoadList(graph, "TracesParams", TracesParams) &&
               LoadList(graph, "Comments", Comments);
    });
}

// Graphs are numbered from 1 in vector order. A null graph fails the save just as a null list item
// does.
bool TMGRWindows::SaveToXML(TLayoutNode& windows) const {
    return foundation::Guarded("TMGRWindows", "SaveToXML", {}, false, [&] {
        if (!WindowProp.SaveToXML(AddChild(windows, "WindowsProp"))) return false;
        for (size_t i = 0; i < Graphs.size(); ++i) {
            TLayoutNode& graph = AddChild(windows, "Graph");
            graph.SetAttribute(QStringLiteral("Num"), QString::number(i + 1));
            if (!Graphs[i] || !Graphs[i]->SaveToXML(graph)) return false;
        }
        return true;
    });
}

bool TMGRWindows::LoadFromXML(const TLayoutNode& windows) {
    return foundation::Guarded("TMGRWindows", "LoadFromXML", {}, false, [&] {
        if (const TLayoutNode* prop = windows.FirstChild(QStringLiteral("WindowsProp"));
            prop && !WindowProp.LoadFromXML(*prop))
            return false;
        // The old graphs go before the new ones are read, so after a failure this object holds
        // only the graphs read so far, the last perhaps incomplete. Graph order follows the file;
        // "Num" is not consulted.
        Graphs.clear();
        for (const TLayoutNode& e : windows.Children) {
            if (!e.NameIs("Graph")) continue;
            Graphs.push_back(std::make_unique<TMGRGraph>());
            if (!Graphs.back()->LoadFromXML(e)) return false;
        }
        return true;
    });
}

// Gives a document node whose children are the root element and any comments outside it. Every
// refusal is thrown as an EResult: a file that ReadXmlFileForParser turns down, too many nodes,
// too deep nesting or malformed XML. The caller thus gets either a complete tree or none.
TLayoutNode ReadLayoutTree(const std::string& fileName) {
    std::string reason;
    const std::optional<std::string> text =
        fileio::ReadXmlFileForParser(fileName, kMaxLayoutFileBytes, kMaxLayoutAttributes, reason);
    if (!text) throw foundation::EResult::CreateText("layout file refused: " + reason);
    QXmlStreamReader reader(QByteArray::fromStdString(*text));
    TLayoutNode document;
    // The stack of elements not yet closed, with the document at the bottom; new nodes go under
    // its last entry. Its size is the depth of the next element, 1 for the root.
    std::vector<TLayoutNode*> open = {&document};
    // Texts, comments and instructions count as elements do: each costs as much to read.
    int nodes = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // End tokens and blank text add no node and are not counted; the increment stands last so
        // that it runs only for the rest. The start of the document counts, so <a><b/></a> comes
        // to 3.
        if (token != QXmlStreamReader::EndElement && token != QXmlStreamReader::EndDocument &&
            !(token == QXmlStreamReader::Characters && reader.isWhitespace()) && ++nodes > kMaxLayoutElements)
            throw foundation::EResult::CreateText("layout file with too many elements");
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // Elements down to depth kMaxLayoutNesting pass and the next level is refused. This
            // also bounds the recursion in WriteLayoutNode when the tree is written back.
            if (static_cast<int>(open.size()) > kMaxLayoutNesting)
                throw foundation::EResult::CreateText("layout file nested too deep");
            TLayoutNode& e = open.back()->AddChild(reader.name().toString());
            for (const QXmlStreamAttribute& a : reader.attributes())
                e.Attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            open.push_back(&e);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Blank text is only the indentation between elements; it is dropped because
            // WriteLayoutTree indents afresh.
            if (!reader.isWhitespace() && open.size() > 1) {
                TLayoutNode& t = open.back()->AddChild(reader.text().toString());
                t.Kind = TLayoutNode::Text;
            }
            break;
        case QXmlStreamReader::Comment: {
            TLayoutNode& c = open.back()->AddChild(reader.text().toString());
            c.Kind = TLayoutNode::Comment;
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends on a parse error, for instance in a file cut short, so only this test
    // tells a complete tree from a broken one.
    if (reader.hasError())
        throw foundation::EResult::CreateText("malformed XML: " + reader.errorString().toStdString());
    return document;
}

std::string WriteLayoutTree(const TLayoutNode& root) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument(QStringLiteral("1.0"));
    WriteLayoutNode(writer, root);
    writer.writeEndDocument();
    return bytes.toStdString();
}

TMGR::TMGR() : FileName(EPropKind::AnsiString, std::string(), std::string()) {}

// Merges this layout into the file. If the file exists, its tree is read first and just one
// "Configuration" under the root is rebuilt; layouts of other versions are written back with it.
// If it does not exist, a new root is made.
bool TMGR::SaveToXML(const std::string& fileName) const {
    return foundation::Guarded("TMGR", "SaveToXML", {platform::ReadableName(fileName)}, false, [&] {
        TLayoutNode document;
        TLayoutNode* root = nullptr;
        TLayoutNode* target = nullptr;
        int count = 0;
        if (platform::FileSize(fileName) >= 0) {
            // A file that is there but is no layout file is refused rather than overwritten.
            document = ReadLayoutTree(fileName);
            root = document.FirstChild(QStringLiteral("Configuration"), true);
            if (!root) throw foundation::EResult::CreateText("not a graph layout file");
            for (TLayoutNode& e : root->Children) {
                if (!e.NameIs("Configuration")) continue;
                // Counts layouts of every version, since a new one is numbered after them: with
                // two layouts of other versions in the file, the added one gets "Num" 3. Among
                // several of this version the first is the target.
                ++count;
                if (!target && VersionOf(e) == kLayoutVersion) target = &e;
            }
        } else {
            root = &AddChild(document, "Configuration");
        }
        if (target) {
            const TLayoutNode* info = target->FirstChild(QStringLiteral("Info"));
            // Empties the reused layout except for its first "Info", whose own children survive
            // while its attributes are replaced below. Without an "Info" the pointer is null,
            // equals no child's address, and everything goes. The layout keeps its own attributes,
            // "Num" included.
            target->Children.remove_if([info](const TLayoutNode& c) { return &c != info; });
        } else {
            target = &AddChild(*root, "Configuration");
            target->SetAttribute(QStringLiteral("Num"), QString::number(count + 1));
            target->SetAttribute(QStringLiteral("Version"), QString::number(kLayoutVersion));
        }
        TLayoutNode* info = target->FirstChild(QStringLiteral("Info"));
        if (!info) info = &AddChild(*target, "Info");
        info->Attributes = {
            {QStringLiteral("Soft"), QString::fromLatin1(kLayoutSoft)},
            {QStringLiteral("Version"), QString::fromLatin1(foundation::kOptionsSoftwareVersion)},
            {QStringLiteral("YYYY"), QString::number(foundation::kSoftwareReleaseYear)},
            {QStringLiteral("MM"), QString::number(foundation::kSoftwareReleaseMonth)},
            {QStringLiteral("DD"), QString::number(foundation::kSoftwareReleaseDay)},
            {QStringLiteral("Demo"), QStringLiteral("false")},
            {QStringLiteral("Beta"), QStringLiteral("false")},
        };
        for (size_t i = 0; i < Windows.size(); ++i) {
            TLayoutNode& windows = AddChild(*target, "Windows");
            windows.SetAttribute(QStringLiteral("Num"), QString::number(i + 1));
            if (!Windows[i] || !Windows[i]->SaveToXML(windows)) return false;
        }
        std::string reason;
        // The file is touched only here, after every window has been saved into the tree, so an
        // earlier false or exception leaves the existing file as it was.
        if (!platform::ReplaceFileAtomically(fileName, WriteLayoutTree(*root), &reason))
            throw foundation::EResult::CreateText("cannot write the file: " + reason);
        return true;
    });
}

// Reads the first layout of this version under the root and returns false if there is none.
// Windows and FileName change only after every window has loaded, so a failed load keeps the
// previous layout.
bool TMGR::LoadFromXML(const std::string& fileName) {
    return foundation::Guarded("TMGR", "LoadFromXML", {platform::ReadableName(fileName)}, false, [&] {
        const TLayoutNode document = ReadLayoutTree(fileName);
        const TLayoutNode* root = nullptr;
        // Comments ahead of the root are children of the document too, hence the test for an
        // element. The first one is kept, and its name is not checked here.
        for (const TLayoutNode& c : document.Children)
            if (c.Kind == TLayoutNode::Element) root = root ? root : &c;
        if (!root) return false;
        const TLayoutNode* layout = nullptr;
        for (const TLayoutNode& e : root->Children)
            if (!layout && e.NameIs("Configuration") && VersionOf(e) == kLayoutVersion) layout = &e;
        if (!layout) return false;
        std::vector<std::unique_ptr<TMGRWindows>> loaded;
        for (const TLayoutNode& e : layout->Children) {
            if (!e.NameIs("Windows")) continue;
            // Each window starts as a new object, so properties the file does not mention have
            // their registered defaults rather than values of the layout loaded before.
            loaded.push_back(std::make_unique<TMGRWindows>());
            if (!loaded.back()->LoadFromXML(e)) return false;
        }
        Windows = std::move(loaded);
        FileName.SetPropValue(fileName);
        return true;
    });
}

} // namespace lu::graphs
