#pragma once
// The file layer the SQLite wrapper opens every database through: the checked
// layer of platform/sqlite (CheckedFiles.h), so that each file SQLite opens
// for the database (the database itself, its rollback journal, its write-ahead
// log and the log's shared-memory index) is the database's own at the very
// moment it is opened: no link followed, no waiting on a FIFO, a regular file
// with one name that its path still leads to. Here a file must also lie on
// its folder's own mount (a file bound over the name, also from the same file
// system, is another file's). SQLite opens the journal at the first write and
// the log at the first read, long after the wrapper's own look at the side
// files; the check holds at that moment too. A refused open fails the open or
// the statement that needed the file, is logged, and is noted to the reading
// count's UnreadWatch ("its -wal file has more than one name (hard links)").
//
// The tag store opens its own through the same checked layer, without the
// look at its folder's mount (platform/sqlite/CheckedFiles.h).
// Any thread.
namespace browsers {

// The name to open a database with (sqlite3_open_v2's last argument), or null
// when SQLite's default file layer offers no way to check its opens; nothing
// may then be opened.
const char* checkedFilesVfsName();

}  // namespace browsers
