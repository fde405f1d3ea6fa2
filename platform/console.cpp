/*
 * Encodes text as UTF-8 and passes it to the virtual WriteOutput.
 */
#include "platform/console.h"

#include "core/utf8.h"

namespace vx {

bool Console::WriteOutputText(TextView text) { return WriteOutput(Utf8FromText(text)); }

}  // namespace vx
