/*
 * Talks to QEMU's monitor over a unix socket, using the prompt as the only mark that a reply is
 * complete. connect retries until QEMU listens, then reads up to the first prompt, so that each
 * later command starts with no old text waiting. Failures are thrown.
 */
#include "qemu_monitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char PROMPT[] = "(qemu) ";
constexpr auto REPLY_LIMIT = std::chrono::seconds(30);
constexpr auto RETRY = std::chrono::milliseconds(20);

}  // namespace

QemuMonitor::~QemuMonitor() {
    if (fd_ >= 0) close(fd_);
}

void QemuMonitor::connect(const std::string& socket_path, std::chrono::milliseconds limit,
                          const std::function<std::string()>& why) {
    auto end = Clock::now() + limit;
    for (;;) {
        // A fresh socket for every attempt, as one whose connect failed is not reused.
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        close(fd_);
        fd_ = -1;
        if (Clock::now() > end) throw std::runtime_error("no QEMU monitor: " + why());
        std::this_thread::sleep_for(RETRY);
    }
    // An empty line sends nothing and only reads up to the prompt.
    command("");
}

std::string QemuMonitor::command(const std::string& line) {
    if (!line.empty()) {
        std::string l = line + "\n";
        // A QEMU that has just ended must not end the test with SIGPIPE.
        if (send(fd_, l.data(), l.size(), MSG_NOSIGNAL) != ssize_t(l.size())) throw std::runtime_error("monitor");
    }
    std::string reply;
    auto end = Clock::now() + REPLY_LIMIT;
    // Searches the whole reply, since a prompt may be split between two reads.
    while (reply.find(PROMPT) == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        // Polls for a second at most, so that the limit is checked even when QEMU is silent.
        if (Clock::now() > end || poll(&p, 1, 1000) < 0) throw std::runtime_error("monitor: no prompt");
        if (!(p.revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("monitor closed");
        reply.append(buf, size_t(n));
    }
    return reply;
}
