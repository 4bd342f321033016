#pragma once
// A web server for tests on 127.0.0.1, on a thread of its own (it answers while the program's main thread
// is busy, as a real server does): every request gets the same page (HTTP/1.0, the connection closed after
// it), until the server is destroyed.
#include <atomic>
#include <string>
#include <thread>

namespace lu::test {

class TLocalHttpServer {
public:
    explicit TLocalHttpServer(std::string body);
    ~TLocalHttpServer();
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;
    // "http://127.0.0.1:<port>"; empty when no port could be had.
    std::string Base() const;

private:
    void Serve();
    const std::string Body;
    int Listener = -1;
    int Port = 0;
    std::atomic<bool> Stopping{false};
    std::thread Thread;
};

} // namespace lu::test
