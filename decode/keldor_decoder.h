#pragma once
// The "@@" decoder of the timing receiver: one checksum-verified message
// becomes the main window's navigation labels, the channel table and list
// (Ea, with a 1PPS log line while logging), or a reply box (the identity,
// mode, setting, self-test and confirmation replies).
#include <string_view>

#include "state/receive_state.h"

namespace skytally {
struct Program;
}

namespace skytally::decode {

// Lets pending events run, then handles the message of the ID name ("EA",
// "CJ", "AT", "BO", "EN", "AD", "AE", "AF", "AG", "AW", "FA", "CF", "WB",
// "AZ", "AS"); any other name, "BB" and "BJ" among them, does nothing. A
// reply box is modal: the call returns once it is closed. Ea empties the
// array when done.
void DecodeKeldorMsg(Program& p, std::string_view id, link::KeldorByteArray& bytes);

// The channel window's column heads over the "@@" channel lines.
inline constexpr std::string_view kKeldorChannelListHeader =
    "MODE      FLAGS                     USING FOR             C/No";

}  // namespace skytally::decode
