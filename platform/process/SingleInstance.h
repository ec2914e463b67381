#pragma once
// One running instance of a program per user and home. The claim lies in the
// home itself, in the folder "Instance" of the program's own folder under
// ~/Library/Application Support (made owner-only when missing; it must be a
// real folder, no link, the user's own and closed to everyone else - a folder
// of ours left wider is narrowed), so that every start for this home finds it
// whatever its session gives it ($XDG_RUNTIME_DIR set, unset or another
// folder; a su or ssh shell). The first start claims the instance: it holds a
// lock on "Instance.lock" there for its whole life and listens on the local
// socket "Instance.sock" beside it. A later start finds the lock held, asks
// the running instance through the socket to reopen, and is told to end; one
// that cannot reach it (a socket the home's file system cannot carry, an
// instance on another computer sharing the home) ends all the same, so that
// two never clean one home. A socket left behind by an instance that died is
// never obeyed: the lock went with that process, so the next start removes
// the socket and claims the instance itself. Both sides serve only a peer of
// the same user.
//
// A start as another user with this home (root, through a sudo that keeps
// HOME) finds the folder another user's: it makes and changes nothing there
// and cannot ask that user's instance to reopen, but takes the same lock, so
// it ends while that instance runs, and holds the home against the user's
// later starts while it runs itself.
//
// Whatever stands at the claim's names (the folder, the lock, the socket)
// and is not what the claim makes there - a link, a FIFO, a file where the
// folder or the socket belongs, a folder where the lock belongs - is removed
// where it is the user's own, and the claim made afresh (ClaimFolder.h). One
// that may not be removed (another user's, no permission) refuses the claim:
// the start ends and tells the user why, rather than run beside another
// instance. Without a usable folder above those (a link on the way, or a
// folder that cannot be made) the program runs as before, unclaimed, and
// says so in the log.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform {

class ClaimFolder;

class SingleInstance {
public:
    enum class Outcome {
        Claimed,     // this process is the instance; listen() serves reopens (where it
                     // could listen)
        HandedOver,  // an instance runs for this home (asked to reopen where it can be
                     // reached); end this process
        Unclaimed,   // no usable folder or lock: run alone
        Refused,     // something at the claim's names may not be removed: end, telling
                     // the user why
    };

    // Claims the instance of the program whose own folder under Application
    // Support is `own` ("Maker/Program") for this user and home (every
    // spelling of $HOME that resolves to the same folder is one home).
    // Returns the claim when Claimed, nothing otherwise. When Refused,
    // `refusal` (if given) gets what stands in the way and why it stays.
    static std::unique_ptr<SingleInstance> claim(const std::string& own, Outcome* outcome,
                                                 std::string* refusal = nullptr);

    // Where the claim's socket lies (its folder made when missing); empty
    // when there is no usable folder.
    static std::filesystem::path socketPath(const std::string& own);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Serves reopen requests on the calling thread's event loop (the main
    // thread): each request of a same-user peer is answered and then runs
    // `onReopen`. Needs the Qt application.
    void listen(std::function<void()> onReopen);

private:
    SingleInstance() = default;
    static std::unique_ptr<SingleInstance> claimIn(ClaimFolder& folder, Outcome* outcome, std::string& why);
    void serveOne();

    int lockFd_ = -1;
    int listenFd_ = -1;
    std::filesystem::path socketPath_;
    std::function<void()> onReopen_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
