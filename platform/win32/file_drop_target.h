// The OLE drop target of OutputField: accepts shell file lists as a copy and hands a copy of the
// dropped block to the window's event queue. The conversion never runs inside OLE's callbacks.
#pragma once

#include <windows.h>
// After <windows.h>: IDropTarget and the OLE types.
#include <ole2.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/text.h"

namespace vx {

// A copy of the dropped data: the clipboard format and the bytes of the global memory block
// (for CF_HDROP the whole DROPFILES structure with its names).
struct DropData {
  uint32_t format = 0;
  std::vector<uint8_t> bytes;
};

// Called inside Drop with the copied data; it queues the drop event.
using DropHandler = std::function<void(DropData&& data)>;

// Creates a FileDropTarget for CF_HDROP with DROPEFFECT_COPY that calls onDrop inside Drop. Its
// reference count is 1 and belongs to the caller, whose Release frees it. Null when out of memory.
IDropTarget* NewFileDropTarget(DropHandler onDrop);

// Registers a FileDropTarget for CF_HDROP with DROPEFFECT_COPY on field (revoking and registering
// once more when the window was already registered). The registration is revoked when the field's
// window is destroyed. Returns false, with nothing registered and nothing reported, on failure.
bool RegisterFileDropTarget(HWND field, DropHandler onDrop);

// The paths of a drop in the source's order joined by LF; the empty text when data is null, not
// CF_HDROP, holds no names, or cannot be read.
Text DroppedFilesOf(const DropData* data);

}  // namespace vx
