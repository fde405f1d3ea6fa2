/*
 * Plays the part of OLE and of a drag source against the drop target, without a mouse or a real
 * drag. A fake data object serves a hand-built file list, DragAndDrop calls the target's methods
 * in drag order, and a recording handler keeps the copies that arrive. Counters in the data object
 * show whether the block was fetched and its medium released, and weak pointers into the handlers
 * show when a target is freed. The last tests leave OLE out and feed byte blocks straight to
 * DroppedFilesOf, both well formed and damaged.
 */
#include "platform/win32/file_drop_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
namespace {

using ::testing::ElementsAreArray;

// A CF_HDROP block as the shell writes it: DROPFILES, then each name with its terminator, then
// the empty name that ends the list (an empty list has two terminators, as a shell writes it).
std::vector<uint8_t> WideFileList(const std::vector<std::u16string_view>& names) {
  DROPFILES header{};
  // The names start right behind the header. For the single name C:\a the list is 4 characters,
  // its terminator and the closing one: 6 units or 12 bytes, which makes 32 bytes with the 20-byte
  // header.
  header.pFiles = sizeof(header);
  header.fWide = TRUE;
  std::u16string list;
  for (std::u16string_view name : names) (list += name) += u'\0';
  list += names.empty() ? std::u16string(2, u'\0') : std::u16string(1, u'\0');
  std::vector<uint8_t> bytes(sizeof(header) + list.size() * sizeof(char16_t));
  std::memcpy(bytes.data(), &header, sizeof(header));
  std::memcpy(bytes.data() + sizeof(header), list.data(), list.size() * sizeof(char16_t));
  return bytes;
}

// The same layout with one byte per character: fWide stays zero from the initialization, which
// selects the narrow walk. Pass at least one name, because an empty list gets a single terminator
// here and DroppedFilesOf rejects that.
std::vector<uint8_t> NarrowFileList(const std::vector<std::string_view>& names) {
  DROPFILES header{};
  header.pFiles = sizeof(header);
  std::string list;
  for (std::string_view name : names) (list += name) += '\0';
  list += '\0';
  std::vector<uint8_t> bytes(sizeof(header) + list.size());
  std::memcpy(bytes.data(), &header, sizeof(header));
  std::memcpy(bytes.data() + sizeof(header), list.data(), list.size());
  return bytes;
}

// Counts the releases of a medium: ReleaseStgMedium releases pUnkForRelease instead of freeing
// the block itself.
class ReleaseCounter final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // The count is not a real one: the object is a member of TestDataObject and must never delete
  // itself, so a release is only tallied.
  ULONG STDMETHODCALLTYPE Release() override { return ++releases, 1; }
  int releases = 0;
};

// How the test's data object answers GetData.
enum class Delivery {
  Block,            // a global block holding the bytes
  Fails,            // GetData returns DV_E_FORMATETC
  UnlockableBlock,  // a discarded block, which GlobalLock refuses
  NoGlobalMemory,   // a medium of another type
};

// A drag source's data object that offers CF_HDROP (or not) and records what it was asked.
class TestDataObject final : public IDataObject {
 public:
  TestDataObject(bool offersFileList, Delivery delivery, std::vector<uint8_t> bytes = {})
      : offersFileList_(offersFileList), delivery_(delivery), bytes_(std::move(bytes)) {}
  ~TestDataObject() {
    // The media name releaseCounter as their releaser, so ReleaseStgMedium leaves the blocks alone
    // and they are freed here.
    for (HGLOBAL block : handedOut_) GlobalFree(block);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives in the test's scope, so its reference counts are constants and QueryInterface
  // adds none.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // Recorded before the answer is chosen, so refused requests are visible to the tests too.
    queried.push_back(*format);
    return offersFileList_ && IsFileListRequest(*format) ? S_OK : DV_E_FORMATETC;
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Counts failed calls as well; a count of 0 therefore proves that the target never asked for
    // the data.
    ++getDataCalls;
    // Returns without touching the medium, so the caller has nothing to release and the counter
    // stays at 0.
    if (delivery_ == Delivery::Fails || !IsFileListRequest(*format)) return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    // Set for both kinds of medium below, so a missing or doubled release shows up even when no
    // block is handed out.
    medium->pUnkForRelease = &releaseCounter;
    if (delivery_ == Delivery::NoGlobalMemory) {
      medium->tymed = TYMED_NULL;
      return S_OK;
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = delivery_ == Delivery::UnlockableBlock ? DiscardedBlock() : FilledBlock();
    handedOut_.push_back(medium->hGlobal);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

  std::vector<FORMATETC> queried;
  int getDataCalls = 0;
  ReleaseCounter releaseCounter;

 private:
  // tymed is a bit mask, so a request that names other media besides global memory would match
  // too.
  static bool IsFileListRequest(const FORMATETC& format) {
    return format.cfFormat == CF_HDROP && (format.tymed & TYMED_HGLOBAL) != 0;
  }
  // Needs bytes_ to be non-empty: a moveable allocation of size 0 yields a discarded block, which
  // cannot be locked.
  HGLOBAL FilledBlock() const {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
    GlobalUnlock(block);
    return block;
  }
  // Size 0 is deliberate: the handle is valid, but GlobalLock returns null for it, which takes
  // CopyOfMedium down its failure path.
  static HGLOBAL DiscardedBlock() { return GlobalAlloc(GMEM_MOVEABLE, 0); }

  bool offersFileList_;
  Delivery delivery_;
  std::vector<uint8_t> bytes_;
  std::vector<HGLOBAL> handedOut_;
};

// A drop target whose handler records every copy it is given. The handler holds alive, so a
// test can see when the target that owns the handler is freed.
struct RecordingTarget {
  // The handler captures its own shared pointers rather than this, so it stays valid if the target
  // outlives the struct.
  RecordingTarget()
      : target(NewFileDropTarget([drops = drops, alive = alive](DropData&& data) {
          drops->push_back(std::move(data));
        })) {}
  ~RecordingTarget() {
    // Null when a test has taken the target over, as IsACountedComObject does, or when none could
    // be created.
    if (target != nullptr) target->Release();
  }
  // drops and alive must stay declared before target: members are initialized in declaration
  // order, and the constructor copies both into the handler while it creates target.
  std::shared_ptr<std::vector<DropData>> drops = std::make_shared<std::vector<DropData>>();
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  IDropTarget* target;
};

class FileDropTargetTest : public ::testing::Test {
 protected:
  // RegisterDragDrop needs OLE initialized on the calling thread; once for the suite is enough,
  // balanced by the teardown.
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  static void TearDownTestSuite() { OleUninitialize(); }

  // DragEnter, DragOver and Drop as OLE calls them for one drag; each returns its effect.
  struct DragEffects {
    DWORD enter, over, drop;
  };
  // Drop is called even when DragEnter refused, so a refusal is checked in Drop itself as well.
  // The points are arbitrary, since the target ignores them.
  static DragEffects DragAndDrop(IDropTarget& target, IDataObject& data, DWORD offered,
                                 DWORD keys = 0) {
    // The effect parameter goes both ways: DragEnter reads the offered effects from it and writes
    // its answer back. Each call gets its own copy so that one answer cannot become the next
    // call's input.
    DragEffects effects{offered, offered, offered};
    EXPECT_EQ(target.DragEnter(&data, keys, POINTL{10, 10}, &effects.enter), S_OK);
    EXPECT_EQ(target.DragOver(keys, POINTL{12, 11}, &effects.over), S_OK);
    EXPECT_EQ(target.Drop(&data, keys, POINTL{12, 11}, &effects.drop), S_OK);
    return effects;
  }
};

TEST_F(FileDropTargetTest, AcceptsOnlyFileListsOfferedForCopying) {
  struct Case {
    const char* what;
    bool offersFileList;
    DWORD offered;
    DWORD keys;
    bool accepted;
  };
  // Acceptance depends on the offered effects sharing a bit with copy. Copy, move and link
  // together are 1 | 2 | 4 = 7, and 7 & 1 is 1, so that is accepted; move or link is 6, and 6 & 1
  // is 0. Held keys take no part.
  const Case cases[] = {
      {"copy", true, DROPEFFECT_COPY, 0, true},
      {"copy, move or link", true, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, 0, true},
      {"copy with Ctrl, Shift and Alt held", true, DROPEFFECT_COPY | DROPEFFECT_MOVE,
       MK_CONTROL | MK_SHIFT | MK_ALT | MK_LBUTTON, true},
      {"only move", true, DROPEFFECT_MOVE, 0, false},
      {"only link", true, DROPEFFECT_LINK, 0, false},
      {"move or link", true, DROPEFFECT_MOVE | DROPEFFECT_LINK, 0, false},
      {"no effect at all", true, DROPEFFECT_NONE, 0, false},
      {"no file list (dragged text)", false, DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, false},
  };
  const std::vector<uint8_t> list = WideFileList({u"C:\\data\\a.bin"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTarget recording;
    TestDataObject data(c.offersFileList, Delivery::Block, list);
    const DragEffects effects = DragAndDrop(*recording.target, data, c.offered, c.keys);
    const DWORD expected = c.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    EXPECT_EQ(effects.enter, expected);
    EXPECT_EQ(effects.over, expected);
    EXPECT_EQ(effects.drop, expected);
    ASSERT_EQ(recording.drops->size(), c.accepted ? 1u : 0u);
    // A refused drag must not fetch the data at all, so both counters stay at 0 there.
    EXPECT_EQ(data.getDataCalls, c.accepted ? 1 : 0);
    EXPECT_EQ(data.releaseCounter.releases, c.accepted ? 1 : 0);
  }
}

TEST_F(FileDropTargetTest, AsksForTheFileListInGlobalMemory) {
  RecordingTarget recording;
  TestDataObject data(true, Delivery::Block, WideFileList({u"C:\\a"}));
  DragAndDrop(*recording.target, data, DROPEFFECT_COPY);
  // One query for the whole drag: DragEnter remembers the accepted entry, and DragOver and Drop
  // reuse it. Asserted because the next line reads element 0.
  ASSERT_EQ(data.queried.size(), 1u);
  const FORMATETC& asked = data.queried[0];
  EXPECT_EQ(asked.cfFormat, CF_HDROP);
  EXPECT_EQ(asked.ptd, nullptr);
  EXPECT_EQ(asked.dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
  EXPECT_EQ(asked.lindex, -1);
  EXPECT_EQ(asked.tymed, static_cast<DWORD>(TYMED_HGLOBAL));

  // A source that offers no copy is not even asked.
  TestDataObject moveOnly(true, Delivery::Block, WideFileList({u"C:\\a"}));
  // The effects are compared before QueryGetData is called, so an offer of move alone ends the
  // search with no query.
  DragAndDrop(*recording.target, moveOnly, DROPEFFECT_MOVE);
  EXPECT_TRUE(moveOnly.queried.empty());
}

TEST_F(FileDropTargetTest, HandsOverAnExactCopyOfTheDroppedBlock) {
  const std::vector<uint8_t> list = WideFileList({u"C:\\My Files\\a.bin", u"C:\\b", u"D:\\c"});
  RecordingTarget recording;
  {
    TestDataObject data(true, Delivery::Block, list);
    EXPECT_EQ(DragAndDrop(*recording.target, data, DROPEFFECT_COPY).drop,
              static_cast<DWORD>(DROPEFFECT_COPY));
  }  // the source's block is freed here; the copy must not depend on it
  ASSERT_EQ(recording.drops->size(), 1u);
  const DropData& copy = recording.drops->front();
  EXPECT_EQ(copy.format, static_cast<uint32_t>(CF_HDROP));
  EXPECT_THAT(copy.bytes, ElementsAreArray(list));
  // The copy also converts after its source is gone: three names joined by two line feeds, with
  // none after the last.
  EXPECT_EQ(DroppedFilesOf(&copy), u"C:\\My Files\\a.bin\nC:\\b\nD:\\c");
}

TEST_F(FileDropTargetTest, QueuesNothingWhenTheDataCannotBeHad) {
  struct Case {
    const char* what;
    Delivery delivery;
    int releases;  // a medium that GetData handed out is released in every case
  };
  const Case cases[] = {
      {"GetData fails", Delivery::Fails, 0},
      {"the block cannot be locked", Delivery::UnlockableBlock, 1},
      {"the medium is no global block", Delivery::NoGlobalMemory, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTarget recording;
    TestDataObject data(true, c.delivery, WideFileList({u"C:\\a"}));
    const DragEffects effects = DragAndDrop(*recording.target, data, DROPEFFECT_COPY);
    // DragEnter only asks whether the format is available, so it accepts in these cases too; the
    // failure appears when Drop fetches the block.
    EXPECT_EQ(effects.enter, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(effects.drop, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(recording.drops->empty());
    EXPECT_EQ(data.releaseCounter.releases, c.releases);
  }
}

TEST_F(FileDropTargetTest, ADropNeedsAnAcceptedDragInProgress) {
  RecordingTarget recording;
  TestDataObject data(true, Delivery::Block, WideFileList({u"C:\\a"}));
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(recording.target->DragEnter(&data, 0, POINTL{}, &effect), S_OK);
  ASSERT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(recording.target->DragLeave(), S_OK);
  effect = DROPEFFECT_COPY;
  // DragLeave forgot the accepted entry, so Drop refuses although the same source could still
  // deliver. It still returns S_OK; the refusal is told by the effect alone.
  EXPECT_EQ(recording.target->Drop(&data, 0, POINTL{}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));

  // An accepted drag ends with its drop: a second drop without a new DragEnter is refused.
  DragAndDrop(*recording.target, data, DROPEFFECT_COPY);
  // Set again because the refused drop above left it at none; otherwise the check below would pass
  // even if Drop wrote nothing.
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(recording.target->Drop(&data, 0, POINTL{}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(recording.drops->size(), 1u);
  // The single fetch belongs to the complete drag; both refused drops return before GetData.
  EXPECT_EQ(data.getDataCalls, 1);
}

TEST_F(FileDropTargetTest, AHandlerThatThrowsMakesTheDropRefused) {
  // The exception must stop inside Drop, since none may cross a COM call. DragAndDrop still
  // expects S_OK, and only the effect reports the failure.
  IDropTarget* target = NewFileDropTarget([](DropData&&) { throw std::bad_alloc(); });
  ASSERT_NE(target, nullptr);
  TestDataObject data(true, Delivery::Block, WideFileList({u"C:\\a"}));
  EXPECT_EQ(DragAndDrop(*target, data, DROPEFFECT_COPY).drop, static_cast<DWORD>(DROPEFFECT_NONE));
  target->Release();
}

TEST_F(FileDropTargetTest, IsACountedComObject) {
  RecordingTarget recording;
  // Taken out of the struct so that its destructor does not release a target this test has already
  // freed.
  IDropTarget* target = std::exchange(recording.target, nullptr);
  std::weak_ptr<int> alive = recording.alive;
  // Leaves the handler's capture as the only owner, so alive expires exactly when the target
  // destroys its handler.
  recording.alive.reset();

  EXPECT_EQ(target->AddRef(), 2u);  // created with one reference
  void* asked = nullptr;
  // A successful query adds a reference: this one raises the count from 2 to 3 and the next to 4,
  // which the four releases below bring back to 0.
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<void*>(target));
  ASSERT_EQ(target->QueryInterface(IID_IDropTarget, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<void*>(target));
  // Made non-null first, so the null afterwards proves that the failed query cleared it.
  asked = target;
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);

  EXPECT_EQ(target->Release(), 3u);
  EXPECT_EQ(target->Release(), 2u);
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_FALSE(alive.expired());
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_TRUE(alive.expired());
}

TEST_F(FileDropTargetTest, RegistrationLivesAsLongAsTheField) {
  // The window is never shown; it only supplies a handle that can be registered and later
  // destroyed.
  HWND field = CreateWindowExW(0, L"Edit", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(field, nullptr) << "no window can be created (is there a display?)";
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  std::weak_ptr<int> firstAlive = first, secondAlive = second;

  // Moving the pointer into the handler makes the registered target its only owner, so the weak
  // pointer tells whether that target still exists.
  ASSERT_TRUE(RegisterFileDropTarget(field, [first = std::move(first)](DropData&&) {}));
  EXPECT_FALSE(firstAlive.expired());
  // Registering again replaces the registration and frees the first target.
  ASSERT_TRUE(RegisterFileDropTarget(field, [second = std::move(second)](DropData&&) {}));
  EXPECT_TRUE(firstAlive.expired());
  EXPECT_FALSE(secondAlive.expired());

  RecordingTarget other;
  // A direct registration is refused only while the field has one, which shows that the second
  // target is really registered and not merely alive.
  EXPECT_EQ(RegisterDragDrop(field, other.target), DRAGDROP_E_ALREADYREGISTERED);

  // Destroying the field revokes the registration, which held the last reference.
  DestroyWindow(field);
  // DestroyWindow sends WM_NCDESTROY before it returns, and the subclass revokes the registration
  // in it, so no message loop is needed.
  EXPECT_TRUE(secondAlive.expired());
}

TEST_F(FileDropTargetTest, RegistrationFailsOnANonWindow) {
  auto handler = std::make_shared<int>(0);
  std::weak_ptr<int> alive = handler;
  // RegisterDragDrop refuses a null window, so no registration adds a reference and the function's
  // own Release takes the count from 1 to 0, freeing the handler.
  EXPECT_FALSE(RegisterFileDropTarget(nullptr, [handler = std::move(handler)](DropData&&) {}));
  EXPECT_TRUE(alive.expired());
}

TEST(DroppedFilesOfTest, JoinsTheNamesWithLineFeeds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::u16string expected;
  };
  // The cases cover wide and narrow lists, names with spaces and non-ASCII letters, and a valid
  // list of no names, which gives a count of 0 and so the empty text.
  const Case cases[] = {
      {"one name", WideFileList({u"Z:\\tmp\\a.bin"}), u"Z:\\tmp\\a.bin"},
      {"three names in the source's order",
       WideFileList({u"Z:\\tmp\\c b.bin", u"Z:\\\u00e4\u4e2d.dat", u"Z:\\tmp\\folder"}),
       u"Z:\\tmp\\c b.bin\nZ:\\\u00e4\u4e2d.dat\nZ:\\tmp\\folder"},
      {"a list of narrow names", NarrowFileList({"C:\\a.bin", "C:\\b"}), u"C:\\a.bin\nC:\\b"},
      {"an empty list", WideFileList({}), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DropData data{CF_HDROP, c.bytes};
    EXPECT_EQ(DroppedFilesOf(&data), c.expected);
  }
}

TEST(DroppedFilesOfTest, GivesTheEmptyTextForAnythingButAFileList) {
  std::vector<uint8_t> unterminated = WideFileList({u"C:\\a"});
  // Cuts 32 bytes to 30. The walk from offset 20 reads four characters and the terminator, reaches
  // 30 and finds no unit left for the closing empty name.
  unterminated.resize(unterminated.size() - sizeof(char16_t));  // no empty name after the last
  // One terminator only: the walk over the names would step past it.
  std::vector<uint8_t> emptyWithOneTerminator = WideFileList({});
  // Cuts 24 bytes to 22: the one terminator is read at 20, and the look for the next name at 22 is
  // already outside.
  emptyWithOneTerminator.resize(emptyWithOneTerminator.size() - sizeof(char16_t));
  std::vector<uint8_t> pastTheEnd = WideFileList({u"C:\\a"});
  const DWORD beyond = static_cast<DWORD>(pastTheEnd.size() + 4);
  // Overwrites pFiles, the first field of the header. The block has 32 bytes and the offset
  // becomes 36, so it is refused before any name is read.
  std::memcpy(pastTheEnd.data(), &beyond, sizeof(beyond));
  struct Case {
    const char* what;
    uint32_t format;
    std::vector<uint8_t> bytes;
  };
  // The first case carries a valid list under another format, so only the format check can refuse
  // it; the others have the right format and fail on their bytes.
  const Case cases[] = {
      {"text instead of a file list", CF_UNICODETEXT, WideFileList({u"C:\\a"})},
      {"no bytes", CF_HDROP, {}},
      {"shorter than its header", CF_HDROP, std::vector<uint8_t>(sizeof(DROPFILES) - 1, 0)},
      {"a list that does not end inside the block", CF_HDROP, unterminated},
      {"a list that starts past the block", CF_HDROP, pastTheEnd},
      {"an empty list with one terminator", CF_HDROP, emptyWithOneTerminator},
  };
  EXPECT_EQ(DroppedFilesOf(nullptr), u"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DropData data{c.format, c.bytes};
    EXPECT_EQ(DroppedFilesOf(&data), u"");
  }
}

}  // namespace
}  // namespace vx
