#include "files/write_cleanup.h"

#include <atomic>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace appdetail::host {
namespace {

#if defined(_WIN32)
using NameUnit = wchar_t;
#else
using NameUnit = char;
#endif

// A name copied at entry, never touched by the handler but to read it.
// `path` is published last and withdrawn first, so that the handler sees
// an entry whole or not at all.
struct Entry {
    std::atomic<NameUnit*> path{nullptr};
    std::atomic<NameUnit*> restoreTo{nullptr};
};

constexpr int kEntries = 16;
Entry gEntries[kEntries];
static_assert(std::atomic<NameUnit*>::is_always_lock_free, "the handler reads entries without a lock");

NameUnit* Copy(const std::string& name) {
#if defined(_WIN32)
    const std::wstring wide = hostkit::ToUtf16(name);
#else
    const std::string& wide = name;
#endif
    NameUnit* copy = new NameUnit[wide.size() + 1];
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(NameUnit));
    return copy;
}

// Async-signal-safe: atomic loads, unlink and rename (DeleteFileW and
// MoveFileExW in the console handler's thread on Windows).
void CleanUp() {
    for (Entry& entry : gEntries) {
        const NameUnit* path = entry.path.load();
        if (path == nullptr) continue;
        const NameUnit* restoreTo = entry.restoreTo.load();
#if defined(_WIN32)
        if (restoreTo != nullptr)
            MoveFileExW(path, restoreTo, MOVEFILE_WRITE_THROUGH);
        else
            DeleteFileW(path);
#else
        if (restoreTo != nullptr)
            rename(path, restoreTo);
        else
            unlink(path);
#endif
    }
}

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) CleanUp();
    return FALSE;  // the system's own handler then ends the program
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void OnSignal(int signal) {
    CleanUp();
    // Ended as the signal ends a program, so that a shell sees it so.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
}
#endif

}  // namespace

void CleanUpWritesOnSignal() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    for (const int signal : kSignals) {
        struct sigaction now = {};
        // A signal the program was started with ignored stays ignored
        // (`nohup`: SIGHUP).
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigfillset(&action.sa_mask);  // one cleanup at a time
        sigaction(signal, &action, nullptr);
    }
#endif
}

void CleanUpWritesNow() {
    CleanUp();
    for (int i = 0; i < kEntries; ++i) ForgetOnSignal(i);
}

int RemoveOnSignal(const std::string& path, const std::string& restoreTo) {
    for (int i = 0; i < kEntries; ++i) {
        Entry& entry = gEntries[i];
        if (entry.path.load() != nullptr) continue;
        entry.restoreTo.store(restoreTo.empty() ? nullptr : Copy(restoreTo));
        entry.path.store(Copy(path));
        return i;
    }
    return -1;
}

void ForgetOnSignal(int entry) {
    if (entry < 0 || entry >= kEntries) return;
    delete[] gEntries[entry].path.exchange(nullptr);
    delete[] gEntries[entry].restoreTo.exchange(nullptr);
}

}  // namespace appdetail::host
