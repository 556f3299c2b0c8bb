// GUID text, OleCheck, the task allocator and OLE start-up.
#include "platform/com/Com.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// Turns GUIDs and failed HRESULTs into text, and keeps two counts: live task blocks for the whole
// process and OLE start-ups for each thread. CoTaskMemAlloc puts a size header in front of the
// pointer it returns; CoTaskMemFree and TaskMemBlockSize step back over it, so a non-null pointer
// given to them must have come from CoTaskMemAlloc.
std::string GuidToString(const GUID &g) {
    // 32 hex digits, four hyphens and two braces make 38 characters, plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

HRESULT OleCheck(HRESULT hr) {
    if (FAILED(hr)) {
        char text[64];
        std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(hr));
        throw EOleSysError(text, hr);
    }
    return hr;
}

namespace {

// Each task block starts with a header holding its size; the header keeps max_align_t alignment.
struct alignas(std::max_align_t) TaskBlockHeader {
    std::size_t Size;
};

std::atomic<std::size_t> liveTaskBlocks{0};

TaskBlockHeader *HeaderOf(const void *pv) {
    return const_cast<TaskBlockHeader *>(static_cast<const TaskBlockHeader *>(pv) - 1);
}

thread_local unsigned oleInitCount = 0;

} // namespace

void *CoTaskMemAlloc(std::size_t cb) {
    auto *header = static_cast<TaskBlockHeader *>(std::malloc(sizeof(TaskBlockHeader) + cb));
    if (!header) return nullptr;
    header->Size = cb;
    ++liveTaskBlocks;
    return header + 1;
}

void CoTaskMemFree(void *pv) {
    if (!pv) return;
    --liveTaskBlocks;
    std::free(HeaderOf(pv));
}

std::size_t TaskMemBlockSize(const void *pv) {
    return pv ? HeaderOf(pv)->Size : 0;
}

std::size_t TaskMemLiveBlocks() {
    return liveTaskBlocks;
}

HRESULT OleInitialize(void *pvReserved) {
    if (pvReserved) return E_INVALIDARG;
    // S_FALSE raises the count as well, so that call needs its own OleUninitialize.
    return oleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    // Without this test an unmatched call would wrap the unsigned count and OLE would seem
    // started.
    if (oleInitCount > 0) --oleInitCount;
}

bool OleIsInitialized() {
    return oleInitCount > 0;
}
