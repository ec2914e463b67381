#pragma once
// The file layer the SQLite wrapper opens every database through: SQLite's
// default one, except that each file it opens for the database (the database
// itself, its rollback journal, its write-ahead log and the log's shared-memory
// index) is checked at the very moment it is opened. A symbolic link in the
// file's place is not followed, the open never waits (a FIFO there is open at
// once, and refused), and a file that is not a regular file, that has another
// name as well (a hard link), or that is not on its folder's own mount (a
// file bound over the name) is closed again unused: no journal header, log
// frame or index truncation ever lands in another file. SQLite
// opens the journal at the first write and the log at the first read, long
// after the wrapper's own look at the side files; this check holds at that
// moment too. A refused open fails the open or the statement that needed the
// file, and is logged.
//
// Other connections of the process (the tag store's) are not affected.
// Any thread.
namespace browsers {

// The name to open a database with (sqlite3_open_v2's last argument), or null
// when SQLite's default file layer offers no way to check its opens; nothing
// may then be opened.
const char* checkedFilesVfsName();

}  // namespace browsers
