// The options of one conversion, read from the controls when the run starts.
#pragma once

#include "core/conversion_options.h"
#include "core/text.h"
#include "platform/window.h"

namespace vx {

// Reads every option from the controls: first BytesPerLineField, StartFromField and
// NumberStepField, in that order, then the lists, the other fields and the check boxes. Numbers
// keep the low 32 bits of what ParseInteger gives; a list without selection gives -1.
// hexTemplates is the template list kept from the settings, which no control holds.
ConversionOptions ReadOptions(Window& window, const Text& hexTemplates);

}  // namespace vx
