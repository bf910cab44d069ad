// The loopback HTTP test server of the network tests: a python3 script started as a child process with an
// argument vector. It binds a free port on 127.0.0.1 and writes the number into a file once it listens.
#pragma once

#include "base/os/net/osspawn.h"
#include "base/os/tests/temporaryfolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::NetTest {

class TestServer {
public:
    // dataFolder holds httpserver.py and the certificates; certificate is the file name stem of a
    // "<stem>-cert.pem" / "<stem>-key.pem" pair for TLS, or empty for plain HTTP.
    bool start(const std::string& dataFolder, const std::string& certificate = std::string()) {
        portFile = folder.file("port");
        std::error_code ignored;
        std::filesystem::remove(portFile, ignored);
        std::vector<std::string> arguments{"python3", dataFolder + "/httpserver.py", portFile};
        if (!certificate.empty()) {
            arguments.push_back("--tls");
            arguments.push_back(dataFolder + "/" + certificate + "-cert.pem");
            arguments.push_back(dataFolder + "/" + certificate + "-key.pem");
        }
        if (Os::Net::spawnProcess(arguments, pid) != 0) return false;
        // Set-up only: wait (up to 20 s) until the server listens and has told its port.
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(portFile);
            if (in >> port && port > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void stop() {
        if (pid > 0) Os::Net::stopProcess(pid);
        pid = 0;
        std::error_code ignored;
        if (!portFile.empty()) std::filesystem::remove(portFile, ignored);
    }

    ~TestServer() { stop(); }

    int32_t port = 0;

private:
    int32_t pid = 0;
    TestSupport::TemporaryFolder folder; // holds the port file
    std::string portFile;
};

} // namespace Korvane::NetTest
