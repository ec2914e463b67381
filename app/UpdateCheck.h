#pragma once
// The steps both update checks share, without any window: read the update
// server's address file (adopting a newer one), find the version offered to
// the installed one and check the offered version's Info.plist. Runs on the
// check's worker thread; the address dictionary it reads and replaces is
// guarded, since the window set-up and the usage report read it too.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "UpdateServer.h"

namespace ostrelle {

// "URLs.dat" as the application holds it (`dictURLs`), shared by threads.
class UpdateAddresses {
public:
    platform::URLsDictionary get() const;
    void set(platform::URLsDictionary urls);
    // Replaces the dictionary with the bundle's own "URLs.dat" when that
    // reads; otherwise leaves it as it is.
    void loadFromBundle(const std::filesystem::path& bundlePath);
    static std::filesystem::path fileInBundle(const std::filesystem::path& bundlePath);

private:
    mutable std::mutex mutex_;
    platform::URLsDictionary urls_;
};

struct UpdateOffer {
    std::string version;
    std::optional<std::string> releaseNote;
    std::optional<std::string> helperToolVersion;  // "HTVersion"
    std::string zipLocation;                        // "<base>/<version>/Ostrelle.zip"
};

struct UpdateCheckResult {
    enum class Outcome { Failed, UpToDate, Offered } outcome = Outcome::Failed;
    UpdateOffer offer;
    std::string failure;  // what went wrong, for the log
};

// Runs the shared steps. Failures are logged here.
UpdateCheckResult runUpdateCheck(UpdateAddresses& addresses, const std::filesystem::path& bundlePath);

}  // namespace ostrelle
