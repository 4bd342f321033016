/*
 * Answers HTTP clients on the loopback address from one background thread, one client at a time,
 * with a page built before the loop. The constructor starts the thread last, once the port is
 * known; if a socket call fails, no thread runs and the port stays 0. Both waits are polls with a
 * timeout, so the thread notices Stopping, which the destructor sets before it joins.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lu::test {

namespace {
// How long the server waits for a connection or a request's next bytes before it looks whether it is
// to stop.
constexpr int kServerPollMs = 50;
} // namespace

TLocalHttpServer::TLocalHttpServer(std::string body) : Body(std::move(body)) {
    Listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (Listener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back after the bind.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(Listener, 8) != 0 ||
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(Listener);
        Listener = -1;
        return;
    }
    Port = ntohs(address.sin_port);
    Thread = std::thread([this] { Serve(); });
}

TLocalHttpServer::~TLocalHttpServer() {
    Stopping = true;
    if (Thread.joinable()) Thread.join();
    // Closed only after the join, since Serve polls this descriptor.
    if (Listener >= 0) ::close(Listener);
}

std::string TLocalHttpServer::Base() const {
    return Port == 0 ? std::string() : "http://127.0.0.1:" + std::to_string(Port);
}

void TLocalHttpServer::Serve() {
    const std::string page =
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
    while (!Stopping) {
        pollfd waiting{Listener, POLLIN, 0};
        if (::poll(&waiting, 1, kServerPollMs) <= 0) continue;
        const int client = ::accept(Listener, nullptr, nullptr);
        if (client < 0) continue;
        std::string request;
        char buffer[1024];
        // The blank line after the headers ends the request; its contents are not looked at.
        while (!Stopping && request.find("\r\n\r\n") == std::string::npos) {
            pollfd reading{client, POLLIN, 0};
            if (::poll(&reading, 1, kServerPollMs) <= 0) continue;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        for (size_t sent = 0; sent < page.size();) {
            // send may take only part of the page, hence the offset. MSG_NOSIGNAL makes a client
            // that has hung up an error return instead of a SIGPIPE.
            const ssize_t put = ::send(client, page.data() + sent, page.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += static_cast<size_t>(put);
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
}

} // namespace lu::test
