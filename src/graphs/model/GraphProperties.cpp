/*
 * Turns named, typed values into the attributes of a layout element and back, and passes news of
 * their changes upwards. On saving, a set writes the text of its properties in order, converted
 * from Windows-1252 to UTF-8; on loading it converts back, parses by the property's kind and falls
 * back to the default. A value set on a property reaches that property's observers, among them the
 * owning set through UpdateObserver, which then tells its own observers.
 */
#include "graphs/model/GraphProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/LuException.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

bool SameText(const std::string& a, const char* b) {
    // The sizes are compared first because std::equal reads as many characters from the second
    // text as the first has. The casts are needed since tolower is undefined for negative char
    // values, which Windows-1252 letters above 127 can be.
    const std::string_view other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The range of the integer kinds; false for the other kinds.
bool IntegerRange(EPropKind kind, int64_t& low, int64_t& high) {
    switch (kind) {
    case EPropKind::Int8:
        low = std::numeric_limits<int8_t>::min();
        high = std::numeric_limits<int8_t>::max();
        return true;
    case EPropKind::Int32:
    case EPropKind::TColor:
        low = std::numeric_limits<int32_t>::min();
        high = std::numeric_limits<int32_t>::max();
        return true;
    // These kinds are limited to one byte; only the range is checked, not whether the number names
    // an existing style or state.
    case EPropKind::UInt8:
    case EPropKind::PointerStyle:
    case EPropKind::TPenStyle:
    case EPropKind::TLegendAlign:
    case EPropKind::TLineStyle:
    case EPropKind::WinState:
        low = 0;
        high = std::numeric_limits<uint8_t>::max();
        return true;
    case EPropKind::UInt16:
        low = 0;
        high = std::numeric_limits<uint16_t>::max();
        return true;
    default:
        return false;
    }
}

} // namespace

void TLayoutNode::SetAttribute(const QString& name, const QString& value) {
    for (auto& a : Attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    Attributes.emplace_back(name, value);
}

bool TLayoutNode::HasAttribute(const QString& name) const {
    return std::any_of(Attributes.begin(), Attributes.end(), [&](const auto& a) { return a.first == name; });
}

QString TLayoutNode::Attribute(const QString& name) const {
    for (const auto& a : Attributes)
        if (a.first == name) return a.second;
    return QString();
}

TLayoutNode& TLayoutNode::AddChild(const QString& name) {
    TLayoutNode& child = Children.emplace_back();
    child.Name = name;
    return child;
}

const TLayoutNode* TLayoutNode::FirstChild(const QString& name, bool anyCase) const {
    for (const TLayoutNode& c : Children)
        if (c.Kind == Element && c.Name.compare(name, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return &c;
    return nullptr;
}

TLayoutNode* TLayoutNode::FirstChild(const QString& name, bool anyCase) {
    return const_cast<TLayoutNode*>(std::as_const(*this).FirstChild(name, anyCase));
}

bool TLayoutNode::NameIs(const char* name) const {
    return Kind == Element && Name.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
}

void TObservable::AddObserver(IObserver* observer) {
    foundation::GuardedVoid("TObservable", "AddObserver", {}, [&] {
        // A null or already registered observer is ignored, so a single RemoveObserver undoes
        // repeated AddObserver calls.
        if (observer && std::find(Observers.begin(), Observers.end(), observer) == Observers.end())
            Observers.push_back(observer);
    });
}

void TObservable::RemoveObserver(IObserver* observer) {
    foundation::GuardedVoid("TObservable", "RemoveObserver", {}, [&] {
        Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
    });
}

void TObservable::NotifyObservers() {
    foundation::GuardedVoid("TObservable", "NotifyObservers", {}, [&] {
        // An observer may unregister while hearing the news: the list is walked on a copy.
        const std::vector<IObserver*> observers = Observers;
        for (IObserver* observer : observers)
            observer->UpdateObserver(Subject);
    });
}

// ---------------------------------------------------------------------------------------------------

TGraphProperty::TGraphProperty(EPropKind kind, std::string name, TPropValue defaultValue)
    : Observable(this), PropKind(kind), PropName(std::move(name)), Value(defaultValue),
      Default(std::move(defaultValue)) {
    if (PropName.size() > 255) PropName.resize(255);
}

void TGraphProperty::SetPropValue(TPropValue value) {
    foundation::GuardedVoid("TGraphProperty", "SetPropValue", {PropName}, [&] {
        // The value is stored before the news goes out, so an observer reads the new one. Setting
        // an equal value notifies too.
        Value = std::move(value);
        NotifyObservers();
    });
}

void TGraphProperty::NotifyObservers() {
    Observable.NotifyObservers();
}

std::string TGraphProperty::ValueText() const {
    // The alternative held decides the text, whereas ParseValue goes by the property's kind, so
    // SetPropValue must be given the alternative that fits the kind: the integer 1 in a Boolean
    // property is written as "1", which does not read back.
    if (const bool* b = std::get_if<bool>(&Value)) return *b ? "true" : "false";
    if (const int64_t* i = std::get_if<int64_t>(&Value)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&Value)) {
        char buffer[64];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, with a point as separator in any locale: 0.1 becomes "0.1".
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return error == std::errc() ? std::string(buffer, end) : std::string("0");
    }
    return std::get<std::string>(Value);
}

bool TGraphProperty::ParseValue(const std::string& text, TPropValue& value) const {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int64_t low = 0, high = 0;
    if (PropKind == EPropKind::AnsiString) {
        value = text.size() > 255 ? text.substr(0, 255) : text;
        return true;
    }
    if (PropKind == EPropKind::Boolean) {
        if (SameText(text, "true"))
            value = true;
        else if (SameText(text, "false"))
            value = false;
        else
            return false;
        return true;
    }
    if (IntegerRange(PropKind, low, high)) {
        int64_t n = 0;
        const auto [end, error] = std::from_chars(first, last, n);
        // The text must be used up and the number in range: for UInt8, "255" is taken while "256",
        // "-1" and "12px" are refused.
        if (error != std::errc() || end != last || n < low || n > high) return false;
        value = n;
        return true;
    }
    double d = 0;
    const auto [end, error] = std::from_chars(first, last, d);
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (error != std::errc() || end != last || !std::isfinite(d)) return false;
    // A Single is still held as a double; only its magnitude is checked, so 1e39 is refused.
    if (PropKind == EPropKind::Single && std::fabs(d) > std::numeric_limits<float>::max()) return false;
    value = d;
    return true;
}

// ---------------------------------------------------------------------------------------------------

TGraphProperties_XML::~TGraphProperties_XML() {
    for (const auto& property : Properties)
        property->RemoveObserver(this);
}

TGraphProperty* TGraphProperties_XML::AddGraphProperty(std::unique_ptr<TGraphProperty> property,
                                                       bool observe) {
    return foundation::Guarded<TGraphProperty*>("TGraphProperties_XML", "AddGraphProperty", {}, nullptr, [&] {
        // The pointer is taken before the move, which leaves property empty. The set owns the
        // object, so the returned pointer must not outlive the set.
        TGraphProperty* added = property.get();
        if (!added) return added;
        Properties.push_back(std::move(property));
        if (observe) added->AddObserver(this);
        return added;
    });
}

TGraphProperty* TGraphProperties_XML::Find(const std::string& name) const {
    for (const auto& property : Properties)
        if (property->Name() == name) return property.get();
    return nullptr;
}

void TGraphProperties_XML::UpdateObserver(const void*) {
    // The set's observers are given the set as subject, so which property changed is not passed
    // on.
    NotifyObservers();
}

void TGraphProperties_XML::NotifyObservers() {
    Observable.NotifyObservers();
}

void TGraphProperties_XML::Reset() {
    foundation::GuardedVoid("TGraphProperties_XML", "Reset", {}, [&] {
        // A property's reset is silent, so observers hear nothing of it; loading, by contrast,
        // notifies for each property.
        for (const auto& property : Properties)
            property->Reset();
    });
}

bool TGraphProperties_XML::SaveToXML(TLayoutNode& node) const {
    return foundation::Guarded("TGraphProperties_XML", "SaveToXML", {}, false, [&] {
        for (const auto& property : Properties) {
            // Control characters have no place in an XML file: written, they would make it unreadable.
            std::string text = property->ValueText();
            // The replacement runs on the single-byte text, before it becomes UTF-8. Tab, line
            // feed and carriage return are kept, as XML 1.0 allows them.
            for (char& c : text)
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
            node.SetAttribute(QString::fromStdString(property->Name()),
                              QString::fromStdString(platform::Win1252ToUtf8(text)));
        }
        return true;
    });
}

bool TGraphProperties_XML::LoadFromXML(const TLayoutNode& node) {
    return foundation::Guarded("TGraphProperties_XML", "LoadFromXML", {}, false, [&] {
        for (const auto& property : Properties) {
            const QString name = QString::fromStdString(property->Name());
            // Starting from the default covers a missing attribute. One that is present but
            // unreadable, such as "300" for a UInt8, gives the default too, so a bad value does
            // not make the load fail and the earlier value does not survive.
            TPropValue value = property->DefaultValue();
            if (node.HasAttribute(name) &&
                !property->ParseValue(platform::Utf8ToWin1252(node.Attribute(name).toStdString()), value))
                value = property->DefaultValue();
            // Going through SetPropValue makes an observing set notify once per property, so its
            // observers may run while later properties still hold their old values.
            property->SetPropValue(value);
        }
        return true;
    });
}

} // namespace lu::graphs
