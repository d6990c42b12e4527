// zudvr config: the recorder's settings through the ZU_SRDK_ functions.
#pragma once

namespace zudvr {

// argv[0] is the word after "config" (list, get, set).  Returns the exit code.
int ConfigCommand(int argc, char** argv);

}  // namespace zudvr
