#pragma once
// The production test of a receiver on the serial port (the serial Velmira
// unit and the Ombrel unit), run inline on the Test window: the port opened,
// the unit switched to binary, then nine steps that send requests and poll
// the port for the answer flags the decoders set, to the verdict banner.
namespace skytally {
struct Program;
}

namespace skytally::prodtest {

void Run232Test(Program& p);

}  // namespace skytally::prodtest
