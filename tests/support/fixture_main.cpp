// The fixture service as a standalone program (demo, benchmarks).
// Usage: pellaro-fixture-service [--data DIR] [--delay-ms N] [--port N] [--port-file FILE]
//                                [--request-log FILE]
// The request log, written when the service stops, has one line per request:
// "<milliseconds since start> <path>".
// Prints "listening <base url>" and serves until SIGINT/SIGTERM.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "support/fixture_service.hpp"

int main(int argc, char** argv) {
    std::filesystem::path data = pellaro::testing::FixtureService::default_data_root();
    int delay_ms = 0;
    int port = 0;
    std::string port_file;
    std::string request_log;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) {
            data = argv[i + 1];
        } else if (std::strcmp(argv[i], "--delay-ms") == 0) {
            delay_ms = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--request-log") == 0) {
            request_log = argv[i + 1];
        } else if (std::strcmp(argv[i], "--port-file") == 0) {
            port_file = argv[i + 1];
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<pellaro::testing::FixtureService> started;
    try {
        started = std::make_unique<pellaro::testing::FixtureService>(data, port);
    } catch (const std::exception& e) {
        std::cerr << e.what() << " (port " << port << ")\n";
        return 1;
    }
    auto& service = *started;
    service.set_delay(std::chrono::milliseconds(delay_ms));
    if (!port_file.empty()) {
        std::ofstream(port_file) << service.base_url() << "\n";
    }
    std::cout << "listening " << service.base_url() << std::endl;
    int signal = 0;
    sigwait(&signals, &signal);
    service.stop();
    if (!request_log.empty()) {
        std::ofstream log(request_log);
        auto paths = service.requests();
        auto times = service.request_times_ms();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            log << times[i] << ' ' << paths[i] << '\n';
        }
    }
    return 0;
}
