// haoma-rank: ranks a list of candidate numbers by their reading, best first.
#include "tools/rank/RankCommand.h"

#ifdef _WIN32
#include "platform/text/Utf8.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Sends what the command writes to one of its standard streams to the console as UTF-16
/// (WriteConsoleW), when that stream is a console: a console shows UTF-8 bytes as the ANSI code
/// page would. A stream that is a file or a pipe keeps the UTF-8 bytes, as on Linux. The command
/// still writes bytes through C streams; a pipe between them and a thread that turns the bytes
/// into console text keep it unaware.
class TConsoleStream {
public:
    TConsoleStream(std::FILE *stream, DWORD which) : FStream(stream) {
        _setmode(_fileno(stream), _O_BINARY);
        const HANDLE standard = GetStdHandle(which);
        DWORD mode;
        if (standard == INVALID_HANDLE_VALUE || !GetConsoleMode(standard, &mode)) return;
        // A handle of our own: moving the pipe onto the stream's descriptor closes the one the
        // descriptor held.
        const HANDLE self = GetCurrentProcess();
        if (!DuplicateHandle(self, standard, self, &FConsole, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            FConsole = INVALID_HANDLE_VALUE;
            return;
        }
        int ends[2];
        if (_pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
            CloseHandle(FConsole);
            return;
        }
        std::fflush(stream);
        if (_dup2(ends[1], _fileno(stream)) != 0) {
            _close(ends[0]);
            _close(ends[1]);
            CloseHandle(FConsole);
            return;
        }
        _close(ends[1]);
        FRead = ends[0];
        FThread = std::thread([this] { Pump(); });
    }

    ~TConsoleStream() {
        if (!FThread.joinable()) return;
        // Closing the only write end ends the thread's reading.
        std::fflush(FStream);
        _close(_fileno(FStream));
        FThread.join();
        _close(FRead);
        CloseHandle(FConsole);
    }

    TConsoleStream(const TConsoleStream &) = delete;
    TConsoleStream &operator=(const TConsoleStream &) = delete;

private:
    void Pump() {
        std::string pending;
        char buffer[1 << 14];
        for (int n; (n = _read(FRead, buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, static_cast<std::size_t>(n));
            // A character cut between two reads waits for its other bytes.
            std::size_t whole = pending.size();
            for (std::size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
                const auto b = static_cast<unsigned char>(pending[pending.size() - back]);
                if ((b & 0xC0) == 0x80) continue;
                const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                if (length > back) whole = pending.size() - back;
                break;
            }
            Write(std::string_view(pending).substr(0, whole));
            pending.erase(0, whole);
        }
        Write(pending);
    }

    void Write(std::string_view bytes) {
        const std::u16string text = Utf8ToUtf16(bytes);
        const auto *at = reinterpret_cast<const wchar_t *>(text.data());
        for (std::size_t left = text.size(); left > 0;) {
            DWORD written = 0;
            const DWORD part = static_cast<DWORD>(left < 8192 ? left : 8192);
            if (!WriteConsoleW(FConsole, at, part, &written, nullptr) || written == 0) return;
            at += written;
            left -= written;
        }
    }

    std::FILE *FStream;
    HANDLE FConsole = INVALID_HANDLE_VALUE;
    int FRead = -1;
    std::thread FThread;
};

} // namespace

// The arguments as Windows gives them, UTF-16, so that any file name reaches the command (as
// UTF-8, which is what it takes).
int wmain(int argc, wchar_t **argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t *>(argv[i])));
    std::vector<char *> pointers;
    for (std::string &arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int code;
    {
        TConsoleStream out(stdout, STD_OUTPUT_HANDLE), err(stderr, STD_ERROR_HANDLE);
        code = RankMain(argc, pointers.data());
    }
    return code;
}
#else
int main(int argc, char **argv) {
    return RankMain(argc, argv);
}
#endif
