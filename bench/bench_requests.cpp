/*
 * Builds the request texts the benchmarks feed: padding, form POSTs of a chosen size, and a fixed
 * corpus that callers index by position.
 */
#include "bench_requests.h"

namespace webrill::bench {

std::string Padded(std::string head, size_t size, char fill) {
    // Never truncates: a head already at or past size comes back unchanged.
    if (head.size() < size) head.append(size - head.size(), fill);
    return head;
}

std::string Post(const std::string& target, size_t totalSize) {
    const std::string head = "POST " + target +
                             " HTTP/1.1\r\nHost: sensors.example.org\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: ";
    // Ten bytes are kept for the Content-Length digits and the blank line. For "/readings" the
    // head is 117 bytes, so 1024 gives an 897-byte body and a 1021-byte request. Too small a
    // totalSize falls back to a body of 8.
    const size_t body = totalSize > head.size() + 10 ? totalSize - head.size() - 10 : 8;
    return head + std::to_string(body) + "\r\n\r\n" + Padded("a=1&b=2&c=", body, 'x');
}

const std::vector<std::pair<std::string, std::string>>& Corpus() {
    // Built once, on the first call; callers index by position, so the order matters.
    static const std::vector<std::pair<std::string, std::string>> corpus = {
        {"browser-get",
         "GET /dashboard/readings?page=2 HTTP/1.1\r\nHost: sensors.example.org\r\nUser-Agent: Mozilla/5.0 "
         "(X11; "
         "Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0\r\nAccept: "
         "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\nAccept-Language: "
         "en-US,en;q=0.5\r\n"
         "Accept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\nUpgrade-Insecure-Requests: "
         "1\r\nCache-Control: "
         "no-cache\r\n\r\n"},
        {"curl-get",
         "GET /status HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n"},
        {"device-get",
         "GET /sensor?device=42&temp=21.5&hum=40&ts=24.12.2023 HTTP/1.1\r\nHost: 10.0.0.2\r\nUser-Agent: "
         "sensor-firmware/2.4.1\r\n\r\n"},
        {"form-post-1k", Post("/readings", 1024)},
        {"post-4k", Post("/upload", 4096)},
    };
    return corpus;
}

}  // namespace webrill::bench
