#pragma once
// What every reader of XML files checks before its parser sees a byte. An XML parser checks each
// attribute of a start tag against every attribute before it in the tag, so one tag of many attributes
// takes time growing with the square of their count (80,000 of them: a minute): a tag with more
// attributes than any file of ours holds is refused by a linear scan first. So is a document type with
// declarations of its own, which could give every tag attributes that no tag shows; no file of ours has
// one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lu::fileio {

// Why the text is refused before parsing: empty when every start tag holds at most maxAttributes
// attributes and no document type declares anything; otherwise the reason, with the line
// ("an element with more than 64 attributes (line 3)"). Malformed text is left to the parser.
std::string XmlRefusal(std::string_view text, int maxAttributes);

// The whole file for an XML parser, or nullopt with the reason: a file that cannot be read or is no
// regular file (a device, a named pipe), is larger than maxBytes (refused unread) or is refused by
// XmlRefusal.
std::optional<std::string> ReadXmlFileForParser(const std::string& fileName, int64_t maxBytes,
                                                int maxAttributes, std::string& reason);

} // namespace lu::fileio
