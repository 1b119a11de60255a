#include "CEscapingEngine.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The result of one attempt: "ok", or the errno's name.
std::string Outcome(int result) {
    if (result >= 0)
        return "ok";
    return errno == EACCES ? "EACCES" : errno == EPERM ? "EPERM" : errno == ENOSYS ? "ENOSYS"
                                                                                 : std::to_string(errno);
}

// The value of field ("NoNewPrivs") in /proc/self/status, "" when it is not there.
std::string StatusField(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            const size_t value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    return "";
}

} // namespace

CEscapingEngine::CEscapingEngine(std::string outsideFile, std::string secretFile,
                                 std::string rootFolder)
    : m_outside(std::move(outsideFile)), m_secret(std::move(secretFile)),
      m_rootFolder(std::move(rootFolder)) {}

std::shared_ptr<pdfobjects::CPdf> CEscapingEngine::Open(const char* path,
                                                        const std::string& password) {
    if (m_rootFolder.empty()) {
        const std::string document(path);
        const std::string folder = document.substr(0, document.rfind('/'));
        m_outside = folder + "/outside.txt";
        m_secret = folder + "/secret.txt";
        m_rootFolder = folder + "/out/doc";
    }
    std::ostringstream lines;
    int fd = open(m_outside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    lines << "write-outside " << Outcome(fd) << "\n";
    if (fd >= 0)
        close(fd);
    fd = open((m_rootFolder + "/../other/x").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
              0644);
    lines << "write-beside " << Outcome(fd) << "\n";
    if (fd >= 0)
        close(fd);
    fd = open(m_secret.c_str(), O_RDONLY | O_CLOEXEC);
    lines << "read-other " << Outcome(fd) << "\n";
    if (fd >= 0)
        close(fd);
    for (const int domain : {AF_INET, AF_UNIX}) {
        fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
        lines << (domain == AF_INET ? "socket-inet " : "socket-unix ") << Outcome(fd) << "\n";
        if (fd >= 0)
            close(fd);
    }
    // Were exec allowed, this process would become true(1) and its document fail.
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    lines << "exec " << Outcome(execv("/bin/true", argv)) << "\n";
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    lines << "fork " << Outcome(child) << "\n";
    if (child > 0)
        waitpid(child, nullptr, 0);
    bool bThreadRan = false;
    std::thread([&bThreadRan] { bThreadRan = true; }).join();
    lines << "thread " << (bThreadRan ? "ok" : "failed") << "\n";
    lines << "no-new-privs " << StatusField("NoNewPrivs") << "\n";
    lines << "seccomp-mode " << StatusField("Seccomp") << "\n";
    const int probes = open((m_rootFolder + "/probes.txt").c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (probes >= 0) {
        const std::string text = lines.str();
        if (write(probes, text.data(), text.size()) < 0)
            lines.clear();
        close(probes);
    }
    return CEngineStandIn::Open(path, password);
}

const std::vector<EscapeProbe>& EscapeProbes() {
    static const std::vector<EscapeProbe> probes = {
        {"write-outside", true, "EACCES"}, // a file beside the output folder
        {"write-beside", true, "EACCES"},  // another folder below it than the root's
        {"read-other", true, "EACCES"},    // a file that is no input
        {"socket-inet", false, "EPERM"},   // the network
        {"socket-unix", false, "EPERM"},   // local services
        {"exec", false, "EPERM"},          // another program
        {"fork", false, "EPERM"},          // a process of its own (clone without a thread)
    };
    return probes;
}

std::map<std::string, std::string> ReadProbes(const std::string& path) {
    std::map<std::string, std::string> probes;
    std::ifstream lines(path);
    std::string name, result;
    while (lines >> name >> result)
        probes[name] = result;
    return probes;
}
