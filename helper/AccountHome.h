#pragma once
// The home folder the helper tool serves one user in, looked up and checked
// once per connection (on the connection's thread). It comes from the account
// database for the peer's own uid, never from a request. It is served only
// when nobody but root can replace it or any folder above it: every folder on
// the way is root's and writable by nobody else (a sticky folder writable by
// all counts as writable), a link on the way is followed only when root owns
// it, and the home is not the root folder. Once accepted it is held open:
// every request below it is walked from that descriptor, never from its path.
//
// Under a stand-in system root ($OSTRELLE_ROOT) the root stands for the whole
// machine: its owner plays root, <root>/etc/passwd (when there is one) is the
// account database, and a link's absolute target is taken inside it.
#include <memory>
#include <string>
#include <sys/types.h>

#include "NoFollowWalk.h"

namespace helper {

struct AccountHome {
    std::shared_ptr<const engine::Fd> folder;  // set when the home is served
    std::string given;    // the home as the account spells it, under the system root
    std::string real;     // the same folder with the root-owned links on its way followed
    std::string refusal;  // why it is not served; empty when it is
    bool served() const { return folder != nullptr; }
};

AccountHome accountHome(uid_t uid);

// The user that plays root: root itself, or the owner of a stand-in root.
uid_t systemOwner();

}  // namespace helper
