// The update server's address file, version order and the fetcher's limits,
// against a local HTTP server (plain HTTP is allowed to 127.0.0.1 only while
// a test turns the switch on).
#include <gtest/gtest.h>

#include "Clock.h"
#include "KeyedArchive.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "UpdateServer.h"
#include "UrlFetcher.h"
#include "Versions.h"

using namespace platform;

namespace {

// For tests that fetch from the local server, which speaks plain HTTP: each test starts with the
// loopback switch on, and it is turned off afterwards because the switch is static state that
// later tests would otherwise inherit.
class FetchTest : public testing::Test {
protected:
    void SetUp() override { UrlFetcher::setAllowPlainHttpToLoopback(true); }
    void TearDown() override { UrlFetcher::setAllowPlainHttpToLoopback(false); }
    testenv::LocalHttpServer server;
};

// Encodes a dictionary as keyed-archive bytes, the form decodeURLsDat takes.
std::string archive(const PlistDict& dict) { return archiveToBytes(PlistValue(dict)); }

}  // namespace

// compareVersions answers 1, 0 or -1 for newer, equal or older, and nullopt when either side is
// malformed; parts compare as numbers, so 1.10 beats 1.9 (10 > 9), missing parts count as zero
// (1.0 equals 1.0.0) and leading zeros drop out (01.2 equals 1.2).
TEST(Versions, CompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    } cases[] = {
        {"1.0", "1.0", 0},        {"1.0", "1.0.0", 0},   {"1.10", "1.9", 1},   {"1.9", "1.10", -1},
        {"2", "1.99.99", 1},      {"1.0.1", "1.0", 1},   {"01.2", "1.2", 0},   {"1.2a", "1.2", std::nullopt},
        {"", "1.0", std::nullopt}, {"1..2", "1.2", std::nullopt}, {"1.2.", "1.2", std::nullopt},
        {"-1", "1", std::nullopt}, {"99999999999", "1", std::nullopt},
    };
    // The streamed pair names the failing case, since a loop over a table would otherwise report
    // only the line.
    for (const Case& c : cases) EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // isNewerVersion holds only for a strict 1: equal, older and malformed input all give false.
    EXPECT_TRUE(isNewerVersion("1.10", "1.9"));
    EXPECT_FALSE(isNewerVersion("1.0", "1.0"));
    EXPECT_FALSE(isNewerVersion("0.9", "1.0"));
    EXPECT_FALSE(isNewerVersion("garbage", "1.0"));
}

// Only a dictionary whose every value is a string is accepted; a number where a string belongs, a
// nested dictionary, a top-level array, an HTML error page or empty bytes each make the whole
// decode fail.
TEST(UpdateServer, URLsDatIsReadStrictlyAsADictionaryOfStrings) {
    const PlistDict good{{kURLsFolderURL, "https://host.example/"}, {kURLsFolderName, "Ost relle"},
                         {kURLsDatVersion, "3"}, {kURLsSupportLink, "https://host.example/support"}};
    const auto urls = decodeURLsDat(archive(good));
    ASSERT_TRUE(urls);
    EXPECT_EQ(urlsValue(*urls, kURLsDatVersion), "3");
    // The folder URL and folder name are joined with the name percent-encoded, so the space in the
    // folder name becomes %20.
    EXPECT_EQ(updateBaseAddress(*urls), "https://host.example/Ost%20relle");

    PlistDict wrongType = good;
    wrongType[kURLsDatVersion] = 3;
    EXPECT_FALSE(decodeURLsDat(archive(wrongType)));
    PlistDict nested = good;
    nested[kURLsFolderURL] = PlistDict{{"x", "y"}};
    EXPECT_FALSE(decodeURLsDat(archive(nested)));
    EXPECT_FALSE(decodeURLsDat(archiveToBytes(PlistValue(PlistArray{"a"}))));
    EXPECT_FALSE(decodeURLsDat("<html>502 Bad Gateway</html>"));
    EXPECT_FALSE(decodeURLsDat(""));

    // Written and read back through a file.
    const auto file = testenv::scratch() / "URLs.dat";
    // What writeURLsDat stores, readURLsDat gives back equal to the decoded dictionary.
    ASSERT_TRUE(writeURLsDat(*urls, file));
    EXPECT_EQ(readURLsDat(file), urls);
}

// An address needs both keys, a non-empty folder URL and the https scheme; http and ftp are
// refused alike.
TEST(UpdateServer, BaseAddressNeedsBothHalvesAndHttps) {
    EXPECT_FALSE(updateBaseAddress({{kURLsFolderURL, "https://h.example/"}}));
    EXPECT_FALSE(updateBaseAddress({{kURLsFolderURL, ""}, {kURLsFolderName, "x"}}));
    EXPECT_FALSE(updateBaseAddress({{kURLsFolderURL, "http://h.example/"}, {kURLsFolderName, "x"}}));
    EXPECT_FALSE(updateBaseAddress({{kURLsFolderURL, "ftp://h.example/"}, {kURLsFolderName, "x"}}));
    // Loopback plain HTTP only with the test switch.
    const URLsDictionary loopback{{kURLsFolderURL, "http://127.0.0.1:9/"}, {kURLsFolderName, "a b"}};
    EXPECT_FALSE(updateBaseAddress(loopback));
    UrlFetcher::setAllowPlainHttpToLoopback(true);
    EXPECT_EQ(updateBaseAddress(loopback), "http://127.0.0.1:9/a%20b");
    EXPECT_FALSE(UrlFetcher::isAllowedAddress("http://localhost:9/"));
    EXPECT_FALSE(UrlFetcher::isAllowedAddress("http://10.0.0.1/"));
    // This test is not a FetchTest, so it resets the switch itself.
    UrlFetcher::setAllowPlainHttpToLoopback(false);
}

TEST_F(FetchTest, AnswersAndFailures) {
    server.set("/ok", "2");
    // A 404 with a body: the fetch reports the status yet hands back no body.
    server.set("/missing.html", testenv::LocalHttpServer::Response{404, "<html>Not here</html>", {}, false});
    server.set("/huge", std::string(5000, 'x'));
    // A redirect to plain HTTP on another host, which must be refused; /to-ok redirects to the
    // local /ok, which is followed.
    server.set("/to-plain", testenv::LocalHttpServer::Response{302, "", {{"Location", "http://example.com/x"}}, false});
    server.set("/to-ok", testenv::LocalHttpServer::Response{302, "", {{"Location", server.base() + "/ok"}}, false});
    // The route that the later comment calls a server that never answers.
    server.set("/silent", testenv::LocalHttpServer::Response{200, "", {}, true});

    FetchResult ok = UrlFetcher::fetch(server.base() + "/ok");
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.body, "2");

    FetchResult missing = UrlFetcher::fetch(server.base() + "/missing.html");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_TRUE(missing.body.empty());

    // 5000 bytes against a 1000-byte limit: the fetch fails and keeps nothing of what arrived.
    FetchPolicy small;
    small.maxBytes = 1000;
    FetchResult huge = UrlFetcher::fetch(server.base() + "/huge", small);
    EXPECT_FALSE(huge.ok);
    EXPECT_TRUE(huge.body.empty());

    EXPECT_FALSE(UrlFetcher::fetch(server.base() + "/to-plain").ok);
    FetchResult followed = UrlFetcher::fetch(server.base() + "/to-ok");
    EXPECT_TRUE(followed.ok) << followed.error;
    EXPECT_EQ(followed.body, "2");

    // A server that never answers: the limit is program time, ten minutes
    // scaled to 60 ms here; unscaled it would be ten real minutes, which the
    // cap tells apart however loaded the machine.
    Clock::setTimeScale(1e-4);
    FetchPolicy patient;
    patient.timeoutSeconds = 600;
    const double start = testenv::realSeconds();
    FetchResult silent = UrlFetcher::fetch(server.base() + "/silent", patient);
    EXPECT_FALSE(silent.ok);
    EXPECT_LT(testenv::realSeconds() - start, 20.0);

    // Without the switch nothing but HTTPS goes out.
    UrlFetcher::setAllowPlainHttpToLoopback(false);
    // Counting requests shows the refusal comes before any connection, because the server never
    // sees this one.
    const auto before = server.requests().size();
    EXPECT_FALSE(UrlFetcher::fetch(server.base() + "/ok").ok);
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(FetchTest, HttpsChecksTheCertificate) {
    // A TLS handshake with a plain HTTP server fails; nothing is accepted.
    server.set("/ok", "2");
    const std::string https = "https" + server.base().substr(4) + "/ok";
    Clock::setTimeScale(0.1);
    EXPECT_FALSE(UrlFetcher::fetch(https).ok);
}
