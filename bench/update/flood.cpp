// Figures for an update answer whose header line never ends: CPU seconds, memory growth,
// connection lifetime and seconds to close, for the plain network-manager request the check
// used to make ("before") and for the update library itself ("after"), in one run.
//
// The parent is a loopback server without Qt; each client is a child process of its own, so its
// CPU time and memory are its own.
#include "platform/update/Update.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds as a fraction on the steady clock, so a change of the system time can't distort a
// measured span.
double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the six characters of "VmRSS:"; atol passes over the blanks and stops at the unit,
        // so "VmRSS:   51234 kB" gives 51234. Without such a line the result is -1.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Adds user and system time over all threads of the process: 1.25 s of user and 0.5 s of system
// time give 1.75.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The request as the check made it before: the network manager, its transfer timeout and an
// abort on a timer, torn down when the application object goes.
QNetworkAccessManager *Manager = nullptr;
void RemoveManager() {
    delete Manager;
}

void StartPlainRequest(const char *address) {
    Manager = new QNetworkAccessManager;
    Manager->setProxy(QNetworkProxy::NoProxy);
    // Runs the deletion while the application object is being destroyed. The manager has no
    // parent, so nothing else deletes it, and its replies go with it.
    qAddPostRoutine(RemoveManager);
    QNetworkRequest request(QUrl(QString::fromLatin1(address)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // This timeout counts time without any transfer, so a server that keeps dripping bytes can
    // hold it off. The single-shot timer below bounds the whole request at ten seconds regardless.
    request.setTransferTimeout(10'000);
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = Manager->get(request);
    reply->setReadBufferSize(16 * 1024);
    // Reads and drops the body, so the 16 KiB read buffer has room again for what follows.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->read(16 * 1024); });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(10'000);
}

// Child: runs one check, closes the window after `closeAfter` seconds and reports on stdout.
int Client(bool plain, const char *address, double closeAfter) {
    int argc = 1;
    char name[] = "flood";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8.3"));
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Lets the window's first events pass before the samples are taken, keeping that start-up cost
    // out of the figures.
    QCoreApplication::processEvents();

    const long rssBefore = ResidentKiB();
    const double cpuBefore = CpuSeconds();
    if (plain)
        StartPlainRequest(address);
    else
        DoUpdate(window->winId(), address);
    // The window is the timer's context, so the callback can't run once the window is gone. Its
    // references to locals hold because exec() has not returned yet. Closing the only window ends
    // the event loop.
    QTimer::singleShot(int(closeAfter * 1000), window, [&] {
        std::printf("cpu %.3f\nrss %ld\n", CpuSeconds() - cpuBefore, ResidentKiB() - rssBefore);
        std::printf("closing\n");
        // Standard output is a pipe here and so fully buffered. Without the flush the parent would
        // see "closing" only at exit, and the measured closing time would shrink to almost
        // nothing.
        std::fflush(stdout);
        window->close();
    });
    return application.exec();
}

// The value -1 marks a figure that was never obtained, for example when the client ended without
// reporting.
struct TFigures {
    double Cpu = -1;
    long RssKiB = -1;
    double Lifetime = -1; // from accept to the client's close
    bool ClosedByClient = false;
    double SecondsToClose = -1;
    long HeaderBytesSent = 0;
};

// Parent: serves one endless header line to one client and watches it.
TFigures Run(const char *self, bool plain, bool fast, double closeAfter) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so the system picks a free one; getsockname then fills it in for
    // the address given to the client.
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/SiteBack/x.txt";

    int output[2];
    if (pipe(output) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        close(listener);
        const std::string close = std::to_string(closeAfter);
        // A fresh program image gives the client its own memory and CPU baseline. The five
        // arguments match the test at the top of main, and 127 is the exit code if the start
        // fails.
        execl(self, self, "client", plain ? "before" : "after", url.c_str(), close.c_str(),
              nullptr);
        _exit(127);
    }
    close(output[1]);

    TFigures figures;
    const Clock::time_point started = Clock::now();
    Clock::time_point accepted{}, closing{};
    int connection = -1;
    bool requestRead = false, headSent = false;
    std::string reported;
    const std::string filler(64 * 1024, 'a');
    Clock::time_point lastSlow = started;
    bool childDone = false;
    int status = 0;
    while (!childDone) {
        // poll skips negative descriptors, so the third entry is inert until a client has
        // connected.
        pollfd fds[3] = {{listener, POLLIN, 0}, {output[0], POLLIN, 0}, {connection, 0, 0}};
        // Room to write is asked for only in fast mode after the request has arrived. A socket is
        // writable nearly all the time, so asking in slow mode would make the loop spin and not
        // wait its 10 ms.
        if (connection >= 0) fds[2].events = POLLIN | (fast && requestRead ? POLLOUT : 0);
        poll(fds, 3, 10);
        if (fds[0].revents & POLLIN) {
            const int accepted_ = accept(listener, nullptr, nullptr);
            // Only the first connection is measured; later ones are closed at once.
            if (connection < 0) {
                connection = accepted_;
                accepted = Clock::now();
                signal(SIGPIPE, SIG_IGN);
            } else {
                close(accepted_);
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n > 0) {
                reported.append(buffer, size_t(n));
                // The report may arrive in pieces, so the whole text so far is searched, and the
                // time is taken only the first time the word is found.
                if (closing == Clock::time_point{} &&
                    reported.find("closing\n") != std::string::npos)
                    closing = Clock::now();
            }
        }
        if (connection >= 0 && !figures.ClosedByClient) {
            if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) requestRead = true;
                // Zero bytes mean the client closed its end, and an error other than EAGAIN counts
                // as closed too. EAGAIN just means nothing is waiting.
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    figures.ClosedByClient = true;
                    figures.Lifetime = Since(accepted);
                }
            }
            if (requestRead && !figures.ClosedByClient) {
                if (!headSent) {
                    // No line end follows "X-A: ", so every later byte extends this one header
                    // line. The size less one leaves out the terminating zero.
                    const char head[] = "HTTP/1.1 200 OK\r\nX-A: ";
                    send(connection, head, sizeof head - 1, MSG_NOSIGNAL);
                    headSent = true;
                }
                if (fast && (fds[2].revents & POLLOUT)) {
                    const ssize_t n =
                        send(connection, filler.data(), filler.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    // A non-blocking send may take only part of the 64 KiB, so the count grows by
                    // what was accepted. The opening bytes above are not included.
                    if (n > 0) figures.HeaderBytesSent += n;
                } else if (!fast && Since(lastSlow) >= 0.05) {
                    lastSlow = Clock::now();
                    if (send(connection, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++figures.HeaderBytesSent;
                }
            }
        }
        if (waitpid(child, &status, WNOHANG) == child) childDone = true;
        // A client still running 30 seconds after its window was due to close is killed, at 45 s
        // for a 15 s run, so the benchmark can't hang.
        if (Since(started) > closeAfter + 30) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            childDone = true;
        }
    }
    // Taken after the client has been reaped, so it spans from the "closing" report to the end of
    // the process.
    if (closing != Clock::time_point{}) figures.SecondsToClose = Since(closing);
    // A connection the client never closed gets its age at this point, and the table marks it as
    // open.
    if (connection >= 0 && !figures.ClosedByClient) figures.Lifetime = Since(accepted);
    std::sscanf(reported.c_str(), "cpu %lf\nrss %ld", &figures.Cpu, &figures.RssKiB);
    if (connection >= 0) close(connection);
    close(listener);
    close(output[0]);
    return figures;
}

} // namespace

int main(int argc, char **argv) {
    // The same program plays both roles: exactly these five arguments make it the client, and
    // otherwise the first two are the optional closing times.
    if (argc == 5 && std::strcmp(argv[1], "client") == 0)
        return Client(std::strcmp(argv[2], "before") == 0, argv[3], std::atof(argv[4]));

    // How long each client runs before its window closes: past the ten seconds, and in the
    // middle of the check.
    const double end = argc > 1 ? std::atof(argv[1]) : 15;
    const double middle = argc > 2 ? std::atof(argv[2]) : 3;
    std::printf("An endless header line; the window closes after %.0f s (or %.0f s).\n", end,
                middle);
    std::printf("%-7s %-5s %9s %10s %14s %16s %10s %12s\n", "", "serve", "CPU s", "RSS +MiB",
                "header sent", "connection s", "close s", "close s (mid)");
    // Four rows, each from two runs one after the other. With the default 15 and 3 seconds that is
    // 4 × 18 = 72 seconds plus the closing times.
    for (const bool fast : {true, false}) {
        for (const bool plain : {true, false}) {
            const TFigures full = Run(argv[0], plain, fast, end);
            const TFigures mid = Run(argv[0], plain, fast, middle);
            char lifetime[32];
            std::snprintf(lifetime, sizeof lifetime, "%.2f%s", full.Lifetime,
                          full.ClosedByClient ? "" : " (open)");
            std::printf("%-7s %-5s %9.2f %10.1f %14ld %16s %10.2f %12.2f\n",
                        plain ? "before" : "after", fast ? "fast" : "slow", full.Cpu,
                        double(full.RssKiB) / 1024, full.HeaderBytesSent, lifetime,
                        full.SecondsToClose, mid.SecondsToClose);
            // Shows each row as soon as it is measured, even when the output goes to a file or
            // pipe.
            std::fflush(stdout);
        }
    }
    return 0;
}
