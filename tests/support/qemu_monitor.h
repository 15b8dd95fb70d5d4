// The QEMU monitor on a unix socket (-monitor unix:PATH,server,nowait): one
// command at a time, each answered up to the monitor's next prompt.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class QemuMonitor {
public:
    QemuMonitor() = default;
    ~QemuMonitor();
    QemuMonitor(const QemuMonitor&) = delete;
    QemuMonitor& operator=(const QemuMonitor&) = delete;

    // Connects once QEMU has made the socket, and reads the greeting;
    // throws after limit, with what why() says (QEMU's log).
    void connect(const std::string& socket_path, std::chrono::milliseconds limit,
                 const std::function<std::string()>& why);
    // The reply to one command line: everything up to the next prompt.
    std::string command(const std::string& line);

private:
    int fd_ = -1;
};
