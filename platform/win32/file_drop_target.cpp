#include "platform/win32/file_drop_target.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace vx {
namespace {

// A clipboard format the target accepts and the drop effects it allows for it.
struct AcceptedFormat {
  CLIPFORMAT format;
  DWORD effects;
};

// The one kind of drag OutputField takes: a shell file list, as a copy.
constexpr std::array<AcceptedFormat, 1> kAcceptedFormats{{{CF_HDROP, DROPEFFECT_COPY}}};

// The identifier of the subclass that revokes the registration when the field goes.
constexpr UINT_PTR kRevokeSubclassId = 0x766F7864;

FORMATETC GlobalMemoryFormat(CLIPFORMAT format) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The bytes of a global memory medium with their format; nothing when the medium is no global
// block, cannot be locked, or its copy cannot be allocated.
std::optional<DropData> CopyOfMedium(const STGMEDIUM& medium, CLIPFORMAT format) {
  if (medium.tymed != TYMED_HGLOBAL) return std::nullopt;
  const void* block = GlobalLock(medium.hGlobal);
  if (block == nullptr) return std::nullopt;
  std::optional<DropData> copy;
  try {
    const auto* first = static_cast<const uint8_t*>(block);
    copy = DropData{format, std::vector<uint8_t>(first, first + GlobalSize(medium.hGlobal))};
  } catch (const std::bad_alloc&) {
    copy.reset();
  }
  GlobalUnlock(medium.hGlobal);
  return copy;
}

class FileDropTarget final : public IDropTarget {
 public:
  explicit FileDropTarget(DropHandler onDrop) : onDrop_(std::move(onDrop)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD /*keys*/, POINTL /*point*/,
                                      DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    accepted_ = nullptr;
    if (data != nullptr) accepted_ = FirstOffered(*data, *effect);
    *effect = CurrentEffect();
    return S_OK;
  }

  // The keys never change the effect: a drop is always a copy.
  HRESULT STDMETHODCALLTYPE DragOver(DWORD /*keys*/, POINTL /*point*/, DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = CurrentEffect();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepted_ = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD /*keys*/, POINTL /*point*/,
                                 DWORD* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    const AcceptedFormat* entry = std::exchange(accepted_, nullptr);
    const bool handed = entry != nullptr && data != nullptr && HandCopyOver(*data, *entry);
    *effect = handed ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  ~FileDropTarget() = default;

  // The first accepted format whose effects the source offers and whose data it holds in
  // global memory; null when there is none.
  static const AcceptedFormat* FirstOffered(IDataObject& data, DWORD offeredEffects) {
    for (const AcceptedFormat& entry : kAcceptedFormats) {
      if ((entry.effects & offeredEffects) == 0) continue;
      FORMATETC format = GlobalMemoryFormat(entry.format);
      if (data.QueryGetData(&format) == S_OK) return &entry;
    }
    return nullptr;
  }

  DWORD CurrentEffect() const { return accepted_ != nullptr ? DROPEFFECT_COPY : DROPEFFECT_NONE; }

  // Copies the dropped block and hands the copy to the handler. The medium is released whatever
  // happens after GetData succeeded. False when nothing reached the handler.
  bool HandCopyOver(IDataObject& data, const AcceptedFormat& entry) {
    FORMATETC format = GlobalMemoryFormat(entry.format);
    STGMEDIUM medium{};
    if (data.GetData(&format, &medium) != S_OK) return false;
    std::optional<DropData> copy = CopyOfMedium(medium, entry.format);
    ReleaseStgMedium(&medium);
    if (!copy) return false;
    // No exception may leave a COM method; a handler that throws has queued nothing.
    try {
      onDrop_(std::move(*copy));
    } catch (...) {
      return false;
    }
    return true;
  }

  LONG references_ = 1;
  DropHandler onDrop_;
  const AcceptedFormat* accepted_ = nullptr;  // the drag in progress; null: not accepted
};

// Revokes the field's registration as its window goes, which releases the last reference.
LRESULT CALLBACK RevokeOnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR /*data*/) {
  if (message == WM_NCDESTROY) {
    RevokeDragDrop(window);
    RemoveWindowSubclass(window, RevokeOnDestroy, id);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Whether the list of names that starts at offset ends inside the block. DragQueryFileW steps
// over a name and its terminator before it looks for the empty name that ends the list (so even
// an empty list needs two terminators); this makes the same walk.
template <typename Unit>
bool ListEndsInside(const std::vector<uint8_t>& bytes, size_t offset) {
  size_t at = offset;
  const auto unitAt = [&bytes](size_t position) {
    Unit unit;
    std::memcpy(&unit, bytes.data() + position, sizeof(Unit));
    return unit;
  };
  const auto inside = [&bytes](size_t position) { return bytes.size() - position >= sizeof(Unit); };
  do {
    do {
      if (!inside(at)) return false;
      at += sizeof(Unit);
    } while (unitAt(at - sizeof(Unit)) != 0);
    if (!inside(at)) return false;
  } while (unitAt(at) != 0);
  return true;
}

// Whether bytes hold a DROPFILES header and a name list that ends inside the block. Any program
// can be a drag source, so the block is checked before the shell walks it.
bool HoldsFileList(const std::vector<uint8_t>& bytes) {
  DROPFILES header;
  if (bytes.size() < sizeof(header)) return false;
  std::memcpy(&header, bytes.data(), sizeof(header));
  if (header.pFiles > bytes.size()) return false;
  return header.fWide ? ListEndsInside<uint16_t>(bytes, header.pFiles)
                      : ListEndsInside<uint8_t>(bytes, header.pFiles);
}

// A moveable global block holding bytes; null when it cannot be allocated or filled.
HGLOBAL GlobalCopyOf(const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The names of drop in index order, each but the last followed by LF.
Text NamesOf(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) return {};
  std::vector<UINT> lengths(count);
  size_t total = count - 1;
  for (UINT i = 0; i < count; ++i) {
    lengths[i] = DragQueryFileW(drop, i, nullptr, 0);
    total += lengths[i];
  }
  Text names;
  names.reserve(total);
  for (UINT i = 0; i < count; ++i) {
    Text name(lengths[i] + 1, u'\0');
    const UINT copied =
        DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(name.data()), lengths[i] + 1);
    name.resize(copied < lengths[i] ? copied : lengths[i]);
    names += name;
    if (i + 1 < count) names += u'\n';
  }
  return names;
}

}  // namespace

IDropTarget* NewFileDropTarget(DropHandler onDrop) {
  return new (std::nothrow) FileDropTarget(std::move(onDrop));
}

bool RegisterFileDropTarget(HWND field, DropHandler onDrop) {
  IDropTarget* target = NewFileDropTarget(std::move(onDrop));
  if (target == nullptr) return false;
  HRESULT result = RegisterDragDrop(field, target);
  if (result == DRAGDROP_E_ALREADYREGISTERED) {
    RevokeDragDrop(field);
    result = RegisterDragDrop(field, target);
  }
  bool registered = result == S_OK;
  if (registered && !SetWindowSubclass(field, RevokeOnDestroy, kRevokeSubclassId, 0)) {
    // Without the subclass nothing would revoke the registration and the target would leak.
    RevokeDragDrop(field);
    registered = false;
  }
  // From here on the registration holds the only reference.
  target->Release();
  return registered;
}

Text DroppedFilesOf(const DropData* data) {
  if (data == nullptr || data->format != CF_HDROP || !HoldsFileList(data->bytes)) return {};
  HGLOBAL copy = GlobalCopyOf(data->bytes);
  if (copy == nullptr) return {};
  Text names = NamesOf(static_cast<HDROP>(copy));
  GlobalFree(copy);
  return names;
}

}  // namespace vx
