#pragma once
// A file layer for SQLite that opens only files that are the database's own:
// SQLite's default layer, except that each file it opens for a connection of
// this layer (the database itself, its rollback journal, its write-ahead log
// and the log's shared-memory index, which SQLite opens at its first map) is
// checked at the very moment it is opened, on the descriptor SQLite goes on
// to read, write, truncate and map:
//  - a symbolic link in the file's place is not followed, and the open never
//    waits (a FIFO there is open at once, and refused);
//  - a file SQLite may create is created exclusively (O_EXCL) when nothing
//    stands there; whatever stands there is opened as it is and checked;
//  - the file opened must be a regular file with one name only (a second name
//    would make our journal header, log frame or index truncation land in
//    another file), and the path must still name that very file (the same
//    device and inode, looked at without following a link) after the
//    descriptor was looked at: a link put there for the open and taken away
//    before the look is caught;
//  - a layer may add a look of its own (the browser stores' mount check).
// A refused open is logged ("SQLite: refused to open PATH: WHY"), told to the
// layer, and fails as SQLite's open (the statement that needed the file fails
// with it); nothing is written to the file. Connections opened through
// another layer (SQLite's default) are not affected. Any thread.
#include <functional>
#include <string>

namespace platform::sqlite {

// Why a file was refused: in the log's words ("the file has 2 hard links"),
// and as a short note on the file ("has more than one name (hard links)"),
// to follow "it" or "its -wal file".
struct Refusal {
    std::string logged;
    std::string note;
};

struct CheckedFilesLayer {
    // The name connections open the layer by (sqlite3_open_v2's last argument).
    const char* name = nullptr;
    // A further look at a file that passed the common ones: why it is
    // refused, or an empty refusal to let it be used.
    Refusal (*alsoCheck)(int fd, const char* path) = nullptr;
    // Told of every file the layer refused, on the thread that opened it.
    void (*refused)(const char* path, const Refusal& refusal) = nullptr;
};

// Registers `layer` with SQLite the first time its name is asked for and
// answers that name; null when SQLite's default file layer offers no way to
// check its opens (nothing may then be opened through it). `layer` must live
// as long as the program.
const char* checkedFilesVfs(const CheckedFilesLayer& layer);

// The common look at a file open at `fd` that is about to be written as
// `path`: empty when it is a regular file whose one name is `path`, and
// `path` (not followed, should it be a link) still leads to it.
// `nameChanged`, when given, is set to whether the look failed only because
// `path` no longer names the file (gone or replaced since it was opened).
Refusal ownFileRefusal(int fd, const char* path, bool* nameChanged = nullptr);

// For tests: runs `opened` with the path of every file a checked layer has
// just opened, before it is looked at (to change what the path names at
// that very moment). Empty: nothing runs. Set while no connection opens.
void setBetweenOpenAndCheck(std::function<void(const char* path)> opened);

}  // namespace platform::sqlite
