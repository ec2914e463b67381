// The updater against a local HTTP server: archives and signatures made by
// the test with a key pair of its own, an installed Ostrelle in the test's
// product folder, and the quit, launch and sleep of the outside world
// recorded. A bad archive of any kind must leave the installed Ostrelle as
// it was and say so.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Authentication.h"
#include "Clock.h"
#include "DownloadManager.h"
#include "LocalHttpServer.h"
#include "NetworkReachability.h"
#include "Paths.h"
#include "PlistValue.h"
#include "RenquillAppDelegate.h"
#include "SmallestWindow.h"
#include "TestEnvironment.h"
#include "UrlFetcher.h"

namespace fs = std::filesystem;

namespace {

// ---- signing

struct KeyPair {
    // Each KeyPair generates a fresh Ed25519 key, so otherKeys and every fixture sign with a key
    // nobody else shares; the deleter frees it with the pointer.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            &EVP_PKEY_free};
    // An Ed25519 public key is 32 raw bytes; the updater receives their base64 text as its public
    // key.
    std::string publicBase64() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key.get(), raw, &length), 1);
        return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length)).toBase64().toStdString();
    }
    // Ed25519 takes no separate digest (the null md argument) and signs the whole message in one
    // call, giving 64 raw bytes; these go straight into the string the server serves as the .sig
    // body.
    std::string sign(const std::string& data) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
        std::string signature(64, '\0');
        size_t length = signature.size();
        EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()),
                  1);
        return signature;
    }
};

// ---- archives

struct Entry {
    std::string path;
    std::string contents;
    enum Kind { File, Folder, Link } kind = File;
    int mode = 0644;
};

// `compression`: "store" keeps the entries' bytes as they are in the archive.
std::string zipOf(const std::vector<Entry>& entries, const char* compression = nullptr) {
    // archive_write_open_memory writes into a fixed buffer it cannot grow, so 4 MiB is reserved up
    // front and every test archive must fit in it; used reports the bytes written, and the string
    // is trimmed to that at the end.
    std::string bytes(4 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Without an option libarchive picks its default zip compression; "store" keeps each entry
    // verbatim, which the tests that patch bytes or need two archives of equal size rely on.
    if (compression) archive_write_set_format_option(a, "zip", "compression", compression);
    EXPECT_EQ(archive_write_open_memory(a, bytes.data(), bytes.size(), &used), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        switch (e.kind) {
        case Entry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(e.contents.size()));
            break;
        case Entry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.contents.c_str());
            break;
        }
        // Permissions apply to every kind of entry; the 0644 default gives files no execute bit,
        // which is why the program and folder entries pass 0755.
        archive_entry_set_perm(entry, mode_t(e.mode));
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        // Folders, links and empty files write no data; their header alone records them.
        if (e.kind == Entry::File && !e.contents.empty())
            archive_write_data(a, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    // Closing writes the central directory, so used holds the final size only after this call.
    archive_write_close(a);
    archive_write_free(a);
    bytes.resize(used);
    return bytes;
}

// Writes a real XML Info.plist through the platform plist writer and returns its text, so both the
// installed and the archived bundle carry identifier and version in the form the updater reads;
// the scratch file is overwritten on each call.
std::string infoPlist(const std::string& identifier, const std::string& version) {
    platform::PlistDict info;
    info["CFBundleIdentifier"] = identifier;
    info["CFBundleExecutable"] = "Ostrelle";
    info["CFBundleShortVersionString"] = version;
    const fs::path file = testenv::scratch() / "Info.plist.tmp";
    EXPECT_TRUE(platform::plistToFile(platform::PlistValue(info), file, platform::PlistFormat::Xml));
    return testenv::readFile(file);
}

// The new version's bundle as the update archive holds it.
std::vector<Entry> newVersion(const std::string& identifier = "com.ZelvaneSoftware.Ostrelle") {
    // The folder comes first, then a version 2.0 plist, an executable with 0755, a resource whose
    // name differs from the installed URLs.dat, and an updater marker nested in the bundle, which
    // the good-update test expects to end up in the updater's own folder.
    return {
        {"Ostrelle.app/", "", Entry::Folder, 0755},
        {"Ostrelle.app/Contents/Info.plist", infoPlist(identifier, "2.0")},
        {"Ostrelle.app/Contents/MacOS/Ostrelle", "new program", Entry::File, 0755},
        {"Ostrelle.app/Contents/Resources/NewURLs.dat", "new addresses"},
        {"Ostrelle.app/Contents/MacOS/Renquill.app/Contents/marker", "new updater"},
    };
}

// The path the server sees. The space in the zip location tag arrives percent-encoded, and the
// signature is requested at the same path plus ".sig".
constexpr const char* kZipPath = "/Ostrelle%202.zip";

class RenquillTest : public testing::Test {
protected:
    void SetUp() override {
        // Plain HTTP is allowed to loopback only, so the local server can stand in for the
        // download host.
        platform::UrlFetcher::setAllowPlainHttpToLoopback(true);
        // Reachability is pinned to connected for every test; TearDown clears the override again.
        platform::NetworkReachability::setAnswerForTesting(true);
        // Waits of seconds take tenths; a transfer's one-minute stall limit
        // still leaves six real seconds, which a loaded machine never needs.
        platform::Clock::setTimeScale(0.1);
        // The installed version 1.0 goes in the test's product folder: executable, address file
        // and the updater's marker, which expectInstalledUntouched reads back.
        folder = platform::systemPath("/Applications/Ostrelle");
        installed = folder / "Ostrelle.app";
        testenv::writeFile(installed / "Contents" / "Info.plist", infoPlist("com.ZelvaneSoftware.Ostrelle", "1.0"));
        testenv::writeFile(installed / "Contents" / "MacOS" / "Ostrelle", "old program");
        // owner_all keeps the old program executable; the good-update test checks that the
        // replacement keeps owner execute too.
        fs::permissions(installed / "Contents" / "MacOS" / "Ostrelle", fs::perms::owner_all);
        testenv::writeFile(installed / "Contents" / "Resources" / "URLs.dat", "old addresses");
        testenv::writeFile(folder / "Renquill.app" / "Contents" / "marker", "old updater");
        // Tags read by the updater: where to fetch the archive (the server path with a literal
        // space) and that this is not a helper update. Tests overwrite them before start().
        platform::Authentication tags;
        tags.SetValueForTag("zip location", server.base() + "/Ostrelle 2.zip");
        tags.SetValueForTag("helper update", "NO");
    }
    void TearDown() override {
        // The updater's environment callbacks capture this fixture, so it is destroyed here first,
        // before the reachability override is cleared.
        updater.reset();
        platform::NetworkReachability::setAnswerForTesting(std::nullopt);
    }

    // Serves an archive and its signature under the two paths the updater requests; each call
    // replaces what an earlier case published.
    void publish(const std::string& archive, const std::string& signature) {
        server.set(kZipPath, archive);
        server.set(std::string(kZipPath) + ".sig", signature);
    }

    // Every outside effect of the updater lands in a fixture field: quits, launches, sleeps,
    // terminations and each status text.
    renquill::UpdaterEnvironment environment() {
        renquill::UpdaterEnvironment e;
        e.bundlePath = folder / "Renquill.app";
        e.terminate = [this] { ++terminations; };
        // The main application shows as running (pid 4242, its installed executable) only for its
        // identifier and only while mainAppRuns is positive.
        e.runningApplications = [this](const std::string& identifier) {
            std::vector<platform::RunningApplication> apps;
            if (identifier == "com.ZelvaneSoftware.Ostrelle" && mainAppRuns > 0)
                apps.push_back({4242, identifier, installed / "Contents" / "MacOS" / "Ostrelle"});
            return apps;
        };
        e.requestQuit = [this](const platform::RunningApplication&) {
            ++quitRequests;
            // Each quit request stops one running copy. A count of 1000 or more stands for a copy
            // that never quits, so it stays and the updater keeps asking.
            if (mainAppRuns > 0 && mainAppRuns < 1000) --mainAppRuns;
            return true;
        };
        // Sleeps only add to slept; no real time passes, so the quit loop finishes inside start().
        e.sleep = [this](double seconds) { slept += seconds; };
        e.isConnectedToInternet = [this] { return connected; };
        e.launchApplication = [this](const fs::path& bundle) {
            launched.push_back(bundle);
            return true;
        };
        e.updatePublicKey = keys.publicBase64();
        // Copied when the environment is built, so a test must change maxUnpackedBytes before
        // calling start().
        e.maxUnpackedBytes = maxUnpackedBytes;
        e.statusShown = [this](const std::string& text) { statuses.push_back(text); };
        return e;
    }

    // Replaces any earlier updater and runs the launch sequence. The tests read quit counts and
    // start-failure statuses right after it returns, while download and unpack need
    // runUntilSettled.
    renquill::AppDelegate& start() {
        updater = std::make_unique<renquill::AppDelegate>(environment());
        updater->awakeFromNib();
        updater->applicationWillFinishLaunching();
        updater->applicationDidFinishLaunching();
        return *updater;
    }

    std::string status() const { return updater->textFieldProgress->text().toStdString(); }
    std::string button() const { return updater->buttonCancel->text().toStdString(); }

    // Serves the event loop until the update has come to an end.
    bool runUntilSettled() {
        // Up to 4000 slices of 0.25 s. The update has settled once the button reads Finish
        // (success) or Quit (failure); false means neither came.
        for (int i = 0; i < 4000; ++i) {
            if (button() == "Finish" || button() == "Quit") return true;
            platform::Clock::runLoopSlice(0.25);
        }
        return false;
    }

    // status() holds only the last text, while statuses keeps every text shown, so intermediate
    // steps are checked here.
    bool seen(const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    // The three files SetUp wrote must still hold their old contents.
    void expectInstalledUntouched() {
        EXPECT_EQ(testenv::readFile(installed / "Contents" / "MacOS" / "Ostrelle"), "old program");
        EXPECT_EQ(testenv::readFile(installed / "Contents" / "Resources" / "URLs.dat"), "old addresses");
        EXPECT_EQ(testenv::readFile(folder / "Renquill.app" / "Contents" / "marker"), "old updater");
    }

    testenv::LocalHttpServer server;
    KeyPair keys;
    fs::path folder;
    fs::path installed;
    // Running copies of the main application: 0 none, 1000 or more never quits.
    int mainAppRuns = 0;
    int quitRequests = 0;
    int terminations = 0;
    // Total seconds of sleep the updater asked for.
    double slept = 0;
    bool connected = true;
    std::uintmax_t maxUnpackedBytes = renquill::kMaxUnpackedBytes;
    std::vector<fs::path> launched;
    std::vector<std::string> statuses;
    std::unique_ptr<renquill::AppDelegate> updater;
};

TEST_F(RenquillTest, GoodSignedUpdateReplacesOstrelleAndStartsItOnFinish) {
    const std::string archive = zipOf(newVersion());
    publish(archive, keys.sign(archive));
    // A leftover location file, expected to be gone only after Finish is clicked.
    testenv::writeFile(folder / "location.dat", "left over");
    start();
    ASSERT_TRUE(runUntilSettled()) << status();
    EXPECT_EQ(status(), "Update Completed.");
    EXPECT_EQ(button(), "Finish");
    EXPECT_TRUE(seen("Download Complete."));

    EXPECT_EQ(testenv::readFile(installed / "Contents" / "MacOS" / "Ostrelle"), "new program");
    EXPECT_NE(fs::status(installed / "Contents" / "MacOS" / "Ostrelle").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    // The new version had no address file: it gets its own new one.
    EXPECT_EQ(testenv::readFile(installed / "Contents" / "Resources" / "URLs.dat"), "new addresses");
    // The updater's own copy comes from the new bundle.
    EXPECT_EQ(testenv::readFile(folder / "Renquill.app" / "Contents" / "marker"), "new updater");
    // A successful install leaves neither the unpack folder nor the downloaded archive behind.
    EXPECT_FALSE(fs::exists(folder / "SoftwareZelvane"));
    EXPECT_FALSE(fs::exists(folder / "Ostrelle.zip"));
    // Exactly one archive request, then one signature request: no retries, and the archive comes
    // first.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{kZipPath, std::string(kZipPath) + ".sig"}));

    // Finish launches the installed bundle once and terminates the updater once.
    updater->buttonCancel->click();
    EXPECT_EQ(launched, (std::vector<fs::path>{installed}));
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(fs::exists(folder / "location.dat"));
}

TEST_F(RenquillTest, HelperUpdateAsksTheUserToStartOstrelle) {
    // With the helper update tag set to YES the updater asks the user instead; clicking launches
    // nothing but still terminates once.
    platform::Authentication().SetValueForTag("helper update", "YES");
    const std::string archive = zipOf(newVersion());
    publish(archive, keys.sign(archive));
    start();
    ASSERT_TRUE(runUntilSettled()) << status();
    EXPECT_EQ(status(), "Please start Ostrelle.");
    EXPECT_TRUE(seen("Removing Helper..."));
    updater->buttonCancel->click();
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(terminations, 1);
}

TEST_F(RenquillTest, AnythingButAGenuineOstrelleLeavesTheInstalledOneInPlace) {
    KeyPair otherKeys;
    const std::string good = zipOf(newVersion());
    std::string flipped = good;
    // One bit of the middle byte flips after the good archive was signed, so the signature no
    // longer matches.
    flipped[flipped.size() / 2] ^= 0x01;
    std::string badSignature = keys.sign(good);
    // One bit of byte 10 of the 64-byte signature.
    badSignature[10] ^= 0x01;

    std::vector<Entry> climbing = newVersion();
    // The .. steps lead out of the bundle and the product folder; both places are checked below.
    climbing.push_back({"Ostrelle.app/../../escaped", "out"});
    std::vector<Entry> linked = newVersion();
    // A link entry whose target lies outside the bundle.
    linked.push_back({"Ostrelle.app/Contents/Resources/passwd", "/etc/passwd", Entry::Link});
    std::vector<Entry> absolute = newVersion();
    absolute.push_back({"/tmp/absolute-escape", "out"});
    // A well-formed bundle with another identifier, signed with the right key, so only the
    // identifier check can reject it.
    const std::string other = zipOf(newVersion("com.example.Other"));
    // Starts with the zip local header signature and holds nothing else.
    const std::string notAZip = "PK\x03\x04 but nothing more";

    struct Case {
        const char* what;
        std::string archive;
        std::string signature;
        const char* status;
    };
    // The first four cases fail the signature check. The rest have an empty signature column, so
    // the loop signs them with the real key; they pass verification and must be rejected while
    // unpacking.
    const std::vector<Case> cases = {
        {"one byte of the archive flipped", flipped, keys.sign(good), renquill::kNotGenuineText},
        {"one bit of the signature flipped", good, badSignature, renquill::kNotGenuineText},
        {"signed with another key", good, otherKeys.sign(good), renquill::kNotGenuineText},
        {"signature cut short", good, keys.sign(good).substr(0, 63), renquill::kNotGenuineText},
        {"entry climbing out with ../", zipOf(climbing), "", renquill::kCouldNotUnpackText},
        {"symbolic link entry", zipOf(linked), "", renquill::kCouldNotUnpackText},
        {"absolute entry path", zipOf(absolute), "", renquill::kCouldNotUnpackText},
        {"another application", other, "", renquill::kCouldNotUnpackText},
        {"not a zip at all", notAZip, "", renquill::kCouldNotUnpackText},
    };
    // The cases share one fixture: statuses is cleared, publish replaces the served files and
    // start() replaces the updater.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        publish(c.archive, c.signature.empty() ? keys.sign(c.archive) : c.signature);
        start();
        ASSERT_TRUE(runUntilSettled()) << status();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(button(), "Quit");
        // A maximum of 0 is QProgressBar's busy mode; after a failure the bar has left it and is
        // hidden, so the message stands alone.
        EXPECT_GT(updater->progressIndicator->maximum(), 0) << "the busy bar still runs";
        EXPECT_TRUE(updater->progressIndicator->isHidden()) << "an empty bar beside the message";
        expectInstalledUntouched();
        EXPECT_FALSE(fs::exists(folder / "escaped"));
        EXPECT_FALSE(fs::exists(testenv::root() / "escaped"));
        EXPECT_FALSE(fs::exists("/tmp/absolute-escape"));
        // Quit removes the downloaded archive and the unpack folder; the checks below hold only
        // after the click.
        updater->buttonCancel->click();  // Quit cleans up
        EXPECT_FALSE(fs::exists(folder / "Ostrelle.zip"));
        EXPECT_FALSE(fs::exists(folder / "SoftwareZelvane"));
        EXPECT_TRUE(launched.empty());
    }
}

TEST_F(RenquillTest, MissingSignatureIsNotGenuine) {
    // No signature is published, so the .sig request fails; that must count as not genuine and
    // install nothing.
    server.set(kZipPath, zipOf(newVersion()));
    start();
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(status(), renquill::kNotGenuineText);
    expectInstalledUntouched();
}

TEST_F(RenquillTest, CancelWhileVerifyingUnpacksNothing) {
    server.set(kZipPath, zipOf(newVersion()));
    // The signature never comes before the fetch gives up.
    server.set(std::string(kZipPath) + ".sig", testenv::LocalHttpServer::Response{200, "", {}, true});
    start();
    // Waits until verification has begun, which happens while the signature fetch hangs.
    for (int i = 0; i < 4000 && !seen("Verifying..."); ++i) platform::Clock::runLoopSlice(0.25);
    ASSERT_EQ(button(), "Cancel");
    // Cancel during verification turns the button into Quit at once.
    updater->buttonCancel->click();
    EXPECT_EQ(button(), "Quit");
    // Once the fetch's limit has passed, the status still reads "Verifying...": the late failure
    // is not reported and nothing is unpacked.
    platform::Clock::runLoopSlice(60.0);  // past the fetch's time limit
    EXPECT_EQ(status(), "Verifying...");
    EXPECT_FALSE(seen(renquill::kNotGenuineText));
    EXPECT_FALSE(fs::exists(folder / "SoftwareZelvane"));
    expectInstalledUntouched();
}

TEST_F(RenquillTest, DroppedConnectionResumesOnceFromTheFirstByte) {
    const std::string archive = zipOf(newVersion());
    testenv::LocalHttpServer::Response response;
    response.body = archive;
    // The first response breaks off after a third of the body, and only once; the next request
    // gets the whole body.
    response.dropAfter = archive.size() / 3;
    response.dropTimes = 1;
    server.set(kZipPath, response);
    server.set(std::string(kZipPath) + ".sig", keys.sign(archive));
    start();
    ASSERT_TRUE(runUntilSettled()) << status();
    EXPECT_EQ(status(), "Update Completed.");
    EXPECT_TRUE(seen("Download Failed."));
    EXPECT_TRUE(seen("Resuming Download..."));
    // Two archive requests and then the signature: the resume is one more full request, and the
    // signature is fetched once.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{kZipPath, kZipPath, std::string(kZipPath) + ".sig"}));
    EXPECT_EQ(testenv::readFile(installed / "Contents" / "MacOS" / "Ostrelle"), "new program");
}

TEST_F(RenquillTest, ErrorStatusIsAFailedTransferNotAnArchive) {
    // A 404 with a body must count as a failed transfer, never as an archive.
    server.set(kZipPath, testenv::LocalHttpServer::Response{404, "not here", {}, false});
    start();
    // Waits for at least three archive requests, that is, two retries after the first failure.
    for (int i = 0; i < 2000 && server.requests().size() < 3; ++i) platform::Clock::runLoopSlice(0.25);
    // Every try fails and waits for the next; nothing is installed meanwhile.
    EXPECT_GE(server.requests().size(), 3u);
    EXPECT_TRUE(seen("Download Failed."));
    EXPECT_FALSE(seen("Download Complete."));
    // Nothing of an error page is ever kept as the archive (a new try may
    // just have made the file).
    updater.reset();
    // An empty file that a fresh try has just created is allowed; a file with any bytes in it is
    // not.
    EXPECT_FALSE(fs::exists(folder / "Ostrelle.zip") && fs::file_size(folder / "Ostrelle.zip") != 0);
    expectInstalledUntouched();
}

TEST_F(RenquillTest, QuitsOstrelleOncePerSecondAndGivesUpWithAMessage) {
    const std::string archive = zipOf(newVersion());
    publish(archive, keys.sign(archive));
    // Two running copies each need one quit request, and the test expects 1 second of sleep per
    // request: 2 requests and 2.0 seconds.
    mainAppRuns = 2;
    start();
    EXPECT_EQ(quitRequests, 2);
    EXPECT_DOUBLE_EQ(slept, 2.0);
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(status(), "Update Completed.");

    // An Ostrelle that never quits: the update stops before any download.
    updater.reset();
    quitRequests = 0;
    // This copy never quits; the updater gives up after 30 requests and makes no request to the
    // server.
    mainAppRuns = 1000;
    const size_t before = server.requests().size();
    start();
    EXPECT_EQ(quitRequests, 30);
    EXPECT_EQ(status(), renquill::kMainAppStillRunningText);
    EXPECT_EQ(button(), "Quit");
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(RenquillTest, StartFailuresShowTheFirstProblemAndQuitLeavesEverything) {
    // The location file must survive Quit after a start failure, unlike Finish after a success.
    testenv::writeFile(folder / "location.dat", "kept");
    struct Case {
        const char* what;
        bool connected;
        std::optional<std::string> location;
        std::optional<std::string> helper;
        const char* status;
    };
    // When several problems hold, the first check wins: being offline is reported before the
    // missing location.
    const Case cases[] = {
        {"offline and no location", false, std::nullopt, "NO", renquill::kNotConnectedText},
        {"no location", true, std::nullopt, "NO", renquill::kNoLocationText},
        {"empty location", true, "", "NO", renquill::kNoLocationText},
        {"location that is not HTTPS", true, "ftp://127.0.0.1/Ostrelle.zip", "NO", renquill::kNoLocationText},
        {"no helper requirement", true, server.base() + "/Ostrelle 2.zip", std::nullopt,
         renquill::kNoHelperRequirementText},
    };
    // Numbers each case's home folder so no case sees another's tag store.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connected = c.connected;
        // A home of its own for each case: a tag store without the absent tags.
        const fs::path home = testenv::scratch() / ("home-" + std::to_string(++n));
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        platform::Authentication tags;
        if (c.location) tags.SetValueForTag("zip location", *c.location);
        if (c.helper) tags.SetValueForTag("helper update", *c.helper);
        terminations = 0;
        start();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(button(), "Quit");
        EXPECT_GT(updater->progressIndicator->maximum(), 0) << "the busy bar still runs";
        EXPECT_TRUE(updater->progressIndicator->isHidden()) << "an empty bar beside the message";
        updater->buttonCancel->click();
        EXPECT_EQ(terminations, 1);
        EXPECT_TRUE(fs::exists(folder / "location.dat"));
    }
    // No start failure fetches anything.
    EXPECT_TRUE(server.requests().empty());
}

// The updater's one window dragged in as far as it goes, at the scale the
// process draws at (run at 1, 1.25 and 1.5): whole with each of its texts,
// judged from the widgets' geometry.
TEST_F(RenquillTest, SmallestWindowIsWholeWithEveryStatus) {
    // Offline, so the updater stops at its first check and the window stays idle while the texts
    // are swapped in by hand.
    connected = false;
    start();
    SCOPED_TRACE("scale " + std::to_string(testenv::drawingScale()));
    for (const char* text : {renquill::kPreparingText, renquill::kDownloadingText, renquill::kNotConnectedText,
                             renquill::kNoLocationText, renquill::kNoHelperRequirementText,
                             renquill::kMainAppStillRunningText, renquill::kRemovingHelperText,
                             renquill::kFileNotFoundText, renquill::kVerifyingText, renquill::kNotGenuineText,
                             renquill::kUnpackingText, renquill::kCouldNotUnpackText, renquill::kCopyingText,
                             renquill::kUnableToRemoveText, renquill::kUnableToPlaceText, renquill::kCompletedText,
                             renquill::kPleaseStartText}) {
        SCOPED_TRACE(text);
        // Each text is shown with the bar both hidden and shown, since the bar takes room beside
        // the text.
        for (const bool busy : {false, true}) {
            updater->textFieldProgress->setText(QString::fromUtf8(text));
            updater->progressIndicator->setVisible(busy);
            testenv::showAtSmallest(updater->window());
            // An empty description means no widget fault was found at the smallest size.
            EXPECT_EQ(testenv::describeFaults(updater->window()), "");
        }
    }
}

TEST_F(RenquillTest, ABombPastTheUnpackBoundLeavesNothingHalfInstalled) {
    // Honest sizes that add up past the bound, and far more than the archive.
    std::vector<Entry> bomb = newVersion();
    // Two 48 KiB zero files make 96 KiB unpacked, past the 64 KiB bound, while zeros compress so
    // well that the archive stays under 16 KiB.
    bomb.push_back({"Ostrelle.app/Contents/Resources/zeros-1", std::string(48 * 1024, '\0')});
    bomb.push_back({"Ostrelle.app/Contents/Resources/zeros-2", std::string(48 * 1024, '\0')});
    const std::string archive = zipOf(bomb);
    ASSERT_LT(archive.size(), 16u * 1024);
    publish(archive, keys.sign(archive));
    // Set before start(), since environment() copies it.
    maxUnpackedBytes = 64 * 1024;
    start();
    ASSERT_TRUE(runUntilSettled()) << status();
    EXPECT_EQ(status(), renquill::kCouldNotUnpackText);
    EXPECT_EQ(button(), "Quit");
    // Before any Quit: no unpack folder and the installed Ostrelle as it was.
    EXPECT_FALSE(fs::exists(folder / "SoftwareZelvane"));
    expectInstalledUntouched();

    // The same archive within the bound is an ordinary update.
    updater.reset();
    // A 1 MiB bound holds the 96 KiB and the rest of the bundle, so the same signed archive
    // installs.
    maxUnpackedBytes = 1024 * 1024;
    start();
    ASSERT_TRUE(runUntilSettled()) << status();
    EXPECT_EQ(status(), "Update Completed.");
}

// ---- the archive on its own

class UpdateArchiveTest : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = testenv::scratch() / name;
        testenv::writeFile(path, bytes);
        return path;
    }
    KeyPair keys;
};

TEST_F(UpdateArchiveTest, OnlyARegularFileIsOpenedAndAFifoAnswersAtOnce) {
    const fs::path fifo = testenv::scratch() / "fifo.zip";
    // A FIFO under the archive's name; opening it for reading with no writer could wait for ever,
    // so it must be refused at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const fs::path regular = write("regular.zip", zipOf(newVersion()));
    const fs::path link = testenv::scratch() / "link.zip";
    // A symbolic link to a valid archive is refused too: the path itself must be a regular file.
    fs::create_symlink(regular, link);
    fs::create_directories(testenv::scratch() / "folder.zip");

    std::string why;
    // why carries the reason for refusal; only the FIFO's text is checked.
    EXPECT_FALSE(renquill::openArchive(fifo, &why).valid());
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(renquill::openArchive(link, &why).valid());
    EXPECT_FALSE(renquill::openArchive(testenv::scratch() / "folder.zip", &why).valid());
    EXPECT_FALSE(renquill::openArchive(testenv::scratch() / "missing.zip", &why).valid());

    const engine::Fd fd = renquill::openArchive(regular, &why);
    ASSERT_TRUE(fd.valid()) << why;
    // Reads wait as usual again.
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
}

// What is unpacked is what was checked: a file put in the archive's place, or
// other bytes of the same size written into the very file after the check,
// never reach the unpacked bundle.
TEST_F(UpdateArchiveTest, BytesChangedAfterTheCheckAreNeverUnpacked) {
    // Stored uncompressed, so swapping one entry's text for another of equal length ("new
    // program", "bad program", both 11 bytes) keeps the archive the same size.
    const std::string genuine = zipOf(newVersion(), "store");
    std::vector<Entry> otherVersion = newVersion();
    // Index 2 is the executable entry of newVersion().
    otherVersion[2].contents = "bad program";
    const std::string unsigned_ = zipOf(otherVersion, "store");
    // With equal sizes, the in-place case can overwrite every byte with one pwrite.
    ASSERT_EQ(unsigned_.size(), genuine.size());
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "renamed over");
        const fs::path path = write("Ostrelle.zip", genuine);
        std::string why;
        const engine::Fd fd = renquill::openArchive(path, &why);
        ASSERT_TRUE(fd.valid()) << why;
        // The result holds the bytes that were checked; unpacking below works from that copy, not
        // from the file.
        const auto verified = renquill::readVerifiedArchive(fd.get(), keys.sign(genuine), keys.publicBase64());
        ASSERT_TRUE(verified);
        if (inPlace) {
            const engine::Fd writer(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
            ASSERT_TRUE(writer.valid());
            // Overwrites the same file at offset 0, so the change shows through fd as well.
            ASSERT_EQ(::pwrite(writer.get(), unsigned_.data(), unsigned_.size(), 0), ssize_t(unsigned_.size()));
        } else {
            // rename gives the name a new file, while fd still refers to the original one.
            fs::rename(write("swapped.zip", unsigned_), path);
        }

        const fs::path target = testenv::scratch() / (inPlace ? "in-place" : "renamed");
        fs::create_directories(target);
        // Both cases unpack the checked copy, so the new program appears even though the file on
        // disk now differs.
        ASSERT_TRUE(renquill::unpackArchive(*verified, target, &why)) << why;
        EXPECT_EQ(testenv::readFile(target / "Ostrelle.app" / "Contents" / "MacOS" / "Ostrelle"), "new program");
        // Checked again, the open file is what was signed only when it was
        // replaced by name rather than written into.
        EXPECT_EQ(renquill::readVerifiedArchive(fd.get(), keys.sign(genuine), keys.publicBase64()).has_value(),
                  !inPlace);
    }
    // A signature of other bytes, or of another length, answers nothing.
    const fs::path path = write("Ostrelle.zip", genuine);
    std::string why;
    const engine::Fd fd = renquill::openArchive(path, &why);
    ASSERT_TRUE(fd.valid()) << why;
    // The test expects no result for a signature of other bytes, a signature one byte short, or a
    // fourth argument one byte below the archive's size.
    EXPECT_FALSE(renquill::readVerifiedArchive(fd.get(), keys.sign(unsigned_), keys.publicBase64()));
    EXPECT_FALSE(renquill::readVerifiedArchive(fd.get(), keys.sign(genuine).substr(1), keys.publicBase64()));
    EXPECT_FALSE(renquill::readVerifiedArchive(fd.get(), keys.sign(genuine), keys.publicBase64(), genuine.size() - 1));
}

// Sets the uncompressed size of every entry, in the local headers, data
// descriptors and the central directory, to `size`.
std::string withDeclaredSize(std::string zip, std::uint32_t size) {
    // Scans every offset for the three zip signatures and overwrites the 4-byte uncompressed-size
    // field at its fixed offset: 22 in a local header, 12 in a data descriptor, 24 in a central
    // directory header. The i + 30 bound keeps the 30-byte fixed local header in range.
    for (std::size_t i = 0; i + 30 < zip.size(); ++i) {
        if (zip.compare(i, 4, "PK\x03\x04") == 0) std::memcpy(&zip[i + 22], &size, 4);
        if (zip.compare(i, 4, "PK\x07\x08") == 0) std::memcpy(&zip[i + 12], &size, 4);
        if (zip.compare(i, 4, "PK\x01\x02") == 0) std::memcpy(&zip[i + 24], &size, 4);
    }
    return zip;
}

TEST_F(UpdateArchiveTest, SizesAndCountsAreCheckedAgainstTheBoundsAndAgainstWhatTheEntriesHold) {
    // Two 5000-byte files: 10000 unpacked bytes in three entries, counting the folder.
    const std::vector<Entry> entries = {
        {"Ostrelle.app/", "", Entry::Folder, 0755},
        {"Ostrelle.app/one", std::string(5000, 'a')},
        {"Ostrelle.app/two", std::string(5000, 'b')},
    };
    struct Case {
        const char* what;
        std::string archive;
        std::uintmax_t bound;
        bool unpacks;
        std::uintmax_t entryBound = renquill::kMaxUnpackedEntries;
    };
    // 10000 exactly meets the bound and 9999 misses it by one byte; declared sizes of 10 hide 5000
    // stored bytes each; an entry bound of 3 meets the count and 2 falls one short.
    const Case cases[] = {
        {"within the bound", zipOf(entries), 10000, true},
        {"one byte past the bound", zipOf(entries), 9999, false},
        {"sizes declared smaller than the data", withDeclaredSize(zipOf(entries, "store"), 10), 1 << 20, false},
        {"as many entries as the bound", zipOf(entries), 10000, true, 3},
        {"one entry past the bound", zipOf(entries), 10000, false, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = testenv::scratch() / ("target-" + std::to_string(++n));
        fs::create_directories(target);
        std::string why;
        const std::vector<unsigned char> archive(c.archive.begin(), c.archive.end());
        // The archive is unpacked from memory, with bounds on total bytes and on entry count.
        EXPECT_EQ(renquill::unpackArchive(archive, target, &why, c.bound, c.entryBound), c.unpacks) << why;
        if (c.unpacks) {
            EXPECT_EQ(fs::file_size(target / "Ostrelle.app" / "two"), 5000u);
        } else {
            // Nothing beyond a declared size reaches the disk.
            const fs::path one = target / "Ostrelle.app" / "one";
            // In every rejected case 'one' is absent or holds at most 10 bytes, so the bound
            // checks must refuse before any file data is written past that.
            if (fs::exists(one)) {
                EXPECT_LE(fs::file_size(one), 10u);
            }
            EXPECT_FALSE(fs::exists(target / "Ostrelle.app" / "two"));
        }
    }
}

// ---- the download manager on its own

class DownloadManagerTest : public RenquillTest {
protected:
    // A manager fetching `path` from the test server into `out`; its status texts go to
    // `statuses` and its end sets `finished`.
    std::unique_ptr<renquill::DownloadManager> makeManager(const std::string& path, const fs::path& out,
                                                           bool connected = true) {
        renquill::DownloadManager::Services services;
        services.downloadFinished = [this] { finished = true; };
        // Captured by value per manager, so unlike the fixture's connected flag it cannot change
        // later.
        services.isConnectedToInternet = [connected] { return connected; };
        services.statusShown = [this](const std::string& text) { statuses.push_back(text); };
        auto manager = std::make_unique<renquill::DownloadManager>(services);
        // label and bar are fixture members and outlive the manager.
        manager->setTextField(&label);
        manager->setPi(&bar);
        manager->setUrl(server.base() + path);
        manager->setOutputPath(out);
        return manager;
    }
    void waitUntilFinished() {
        for (int i = 0; i < 4000 && !finished; ++i) platform::Clock::runLoopSlice(0.25);
    }

    QLabel label;
    QProgressBar bar;
    bool finished = false;
};

TEST_F(DownloadManagerTest, ResponseWithoutLengthShowsUnknownTotal) {
    testenv::LocalHttpServer::Response response;
    // 300000 bytes without Content-Length: contentLength stays 0, the total shows as "?", and the
    // amount reads 300.00 KB, that is, 1000 bytes to the KB.
    response.body = std::string(300000, 'z');
    response.omitLength = true;
    server.set("/file.zip", response);
    auto manager = makeManager("/file.zip", testenv::scratch() / "file.zip");
    manager->startDownload();
    waitUntilFinished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(manager->contentLength(), 0u);
    EXPECT_EQ(manager->storedLength(), 300000u);
    ASSERT_GE(statuses.size(), 2u);
    // The last progress line, just before "Download Complete.".
    const std::string& last = statuses[statuses.size() - 2];
    // rfind at position 0 tests for a prefix; the line must end in a rate per second.
    EXPECT_EQ(last.rfind("Received 300.00 KB of ? (", 0), 0u) << last;
    EXPECT_EQ(last.substr(last.size() - 5), "/sec)");
    EXPECT_EQ(statuses.back(), "Download Complete.");
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "file.zip"), response.body);
}

TEST_F(DownloadManagerTest, CancelKeepsThePartAndResumeAsksForTheRest) {
    const std::string body(200000, 'q');
    testenv::LocalHttpServer::Response response;
    response.body = body;
    // The server answers Range requests, which the resume below needs.
    response.ranges = true;
    server.set("/file.zip", response);
    const fs::path out = testenv::scratch() / "file.zip";
    auto manager = makeManager("/file.zip", out);
    manager->startDownload();
    manager->setAbort(true);
    EXPECT_TRUE(manager->abort());
    // A partial file as a cancelled transfer leaves it.
    testenv::writeFile(out, body.substr(0, 1000));
    manager->resumeDownload();
    waitUntilFinished();
    ASSERT_TRUE(finished);
    // The remaining 199000 bytes are appended after the 1000 already stored, giving the whole
    // body.
    EXPECT_EQ(manager->startByte(), 1000u);
    EXPECT_EQ(manager->storedLength(), body.size());
    EXPECT_EQ(testenv::readFile(out), body);
}

TEST_F(DownloadManagerTest, RedirectAwayFromAllowedAddressesFails) {
    // The redirect points at an address outside loopback, which plain HTTP does not allow.
    server.set("/file.zip", testenv::LocalHttpServer::Response{
                                302, "", {{"Location", "http://203.0.113.9/file.zip"}}, false});
    // Offline, so the failure reads "Not connected to internet!" and the manager waits to
    // reconnect instead of finishing.
    auto manager = makeManager("/file.zip", testenv::scratch() / "file.zip", false);
    manager->startDownload();
    for (int i = 0; i < 2000 && !seen("Not connected to internet!"); ++i) platform::Clock::runLoopSlice(0.25);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(seen("Download Failed."));
    EXPECT_TRUE(seen("Not connected to internet!"));
    // A refused redirect writes no output file.
    EXPECT_FALSE(fs::exists(testenv::scratch() / "file.zip"));
}

TEST_F(DownloadManagerTest, TheReconnectWaitAsksNothingOnceTheManagerIsGone) {
    // No transfer runs here to stall: short waits, so that many pass below.
    platform::Clock::setTimeScale(0.02);
    server.set("/file.zip", testenv::LocalHttpServer::Response{
                                302, "", {{"Location", "http://203.0.113.9/file.zip"}}, false});
    // The count outlives the manager, as an owner's state need not.
    auto checks = std::make_shared<std::atomic<int>>(0);
    renquill::DownloadManager::Services services;
    // Each reconnect wait asks this once and hears offline, so checks counts the waits.
    services.isConnectedToInternet = [checks] {
        ++*checks;
        return false;
    };
    auto manager = std::make_unique<renquill::DownloadManager>(services);
    manager->setTextField(&label);
    manager->setUrl(server.base() + "/file.zip");
    manager->setOutputPath(testenv::scratch() / "file.zip");
    manager->startDownload();
    // At least two checks show that the wait repeats.
    ASSERT_TRUE(testenv::pumpUntil([&] { return checks->load() >= 2; }));
    manager.reset();
    const int atEnd = checks->load();
    testenv::pumpFor(0.5);  // five reconnect waits at this time scale
    // After the reset no call reaches the service, though the shared count could still be raised.
    EXPECT_EQ(checks->load(), atEnd);
}

}  // namespace
