#pragma once
// The direct message path to an instrument beside the control library. The program never opens it:
// the link stays closed, every send reports failure at once and puts nothing on the wire. What acts
// is the check of an instrument address text.
#include <cstdint>
#include <string>

#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::instruments {

// True for four parts of 1 to 3 decimal digits, each 0..255, separated by ".", 1 to 15 characters in
// all. Anything else (signs, blanks, empty parts, more or fewer parts) is refused.
bool IsIPAddressValid(const std::string& address);

// The link state of the direct path: always false.
bool IsDirectLinkOpen();
// The general send: false at once while the link is closed, before any check, wait or log line.
bool SendMessageWithAck(const void* message, uint32_t size);
// Sends a channel's cell characteristics (channel 1..16): false, nothing sent, nothing logged.
bool SendCellCharacteristics(int32_t channel, const void* cellCharacteristics, const void* followingBlock);

// New cell characteristics for a channel while its files are recorded (channel 1..16, in use in the
// channel tables): the record goes to the channel's table entry and to those of its group, then to the
// instrument (SendCellCharacteristics); only when that succeeds is every saved file of the group's
// channels given the new record in its settings module. False at the first failure.
bool ApplyCellCharToChannel(int32_t channel, const datafiles::TCellCharacteristics& cell);

} // namespace lu::instruments
