#pragma once
// Fetching one address over the network, for the update check and the usage
// report. A fetch runs on the calling worker thread (never call it on the main
// thread: it blocks until done), has a time limit and a size limit, and only
// goes to HTTPS addresses whose certificate checks out; a redirect must stay
// on such an address. Tests may allow plain HTTP to 127.0.0.1 (their local
// server) and nothing else, or replace the transport altogether. A program
// started with $OSTRELLE_ROOT set (a test's relocated system root) contacts
// nothing but 127.0.0.1.
#include <cstddef>
#include <string>

namespace platform {

struct FetchPolicy {
    // Program seconds (scaled by the clock) for the whole fetch.
    double timeoutSeconds = 30.0;
    // A body larger than this is refused.
    std::size_t maxBytes = 4u << 20;
};

struct FetchResult {
    bool ok = false;      // a 200 answer whose whole body arrived in time
    int httpStatus = 0;   // 0 when no answer came
    std::string body;     // only when ok
    std::string error;    // why not, for the log
};

class UrlFetcher {
public:
    static FetchResult fetch(const std::string& url, const FetchPolicy& policy = {});

    // Whether an address may be fetched: https with a host, or (only while the
    // test switch is on) http to 127.0.0.1.
    static bool isAllowedAddress(const std::string& url);
    // Allowed, and (while the test guard is on) on 127.0.0.1: what any
    // transfer, not only a fetch, may contact, redirects included.
    static bool mayContact(const std::string& url);

    // Test switch: allow plain HTTP to 127.0.0.1.
    static void setAllowPlainHttpToLoopback(bool allow);
    // Test guard: while on, nothing but 127.0.0.1 is ever contacted; any
    // other address fails at once. The test runner turns it on for every test.
    static void setLoopbackOnly(bool on);
};

}  // namespace platform
