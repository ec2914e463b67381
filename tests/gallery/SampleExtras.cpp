/*
 * Fills a sample home with extra fixture content: mount and memory tables under the walk's system
 * root, autostart entries that start tiny shell-script programs inside application bundles, mail
 * downloads, add-on files, an iPhoto-style library made of an SQLite database, PNGs and an album
 * plist, and duplicate and shredder files in the walk's scratch folder. addSampleExtras runs each
 * builder once, in a fixed order. Every file goes through writeFile, which makes the parent
 * folders and replaces any earlier content. Only iPhotoLibrary returns early when its folder
 * already exists; the other builders rewrite their files on each call.
 */
#include "SampleExtras.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gallery.h"

namespace gallery {

namespace fs = std::filesystem;

namespace {

// Writes a file, making its folders.
void writeFile(const fs::path& path, const std::string& contents) {
    // Parent folders are made first so that deeply nested fixture paths need no separate setup;
    // the trunc mode makes a second run replace the file rather than append to it.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Wraps `body`, which must be the inner element such as a dict, in the XML declaration, DOCTYPE
// and plist root element that property-list readers expect.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// The mount table and memory table the programs read under the system root:
// the start-up volume and one more, and a machine of 16 GB.
void machineTables(const Walk& walk) {
    const fs::path root = walk.root();
    // Each mountinfo line has the mount id, parent id, device, root, mount point, options, a "-"
    // separator, the file system type and the source. The second line gives a further volume at
    // /Volumes/Archive, and the proc line is a pseudo file system.
    writeFile(root / "proc" / "self" / "mountinfo",
              "22 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
              "31 22 8:17 / /Volumes/Archive rw,relatime - ext4 /dev/sdb1 rw\n"
              "40 22 0:5 / /proc rw - proc proc rw\n");
    // The mount point listed above is made under the root as well, so a reader that checks the
    // mount point finds a real folder there.
    fs::create_directories(root / "Volumes" / "Archive");
    // MemTotal 16303428 kB is 16303428 × 1024 ≈ 16.7 billion bytes. MemFree, Active, Inactive and
    // the kernel lines give a reader enough fields to split used memory into its kinds.
    writeFile(root / "proc" / "meminfo",
              "MemTotal:       16303428 kB\nMemFree:         3124060 kB\nActive:          7611204 kB\n"
              "Inactive:        4830120 kB\nUnevictable:       61244 kB\nSUnreclaim:       182240 kB\n"
              "KernelStack:       21680 kB\nPageTables:        64520 kB\n");
}

void program(const fs::path& path) {
    // A script that only exits 0, made executable with mode 0755, so the Exec path points at a
    // runnable program.
    writeFile(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
}

// Three login items, each starting a program of an application bundle: two
// of one name, one in the system's Applications and one in the home's, whose
// shortened locations must still tell them apart.
void loginItems(const Walk& walk) {
    struct Item {
        const char* file;
        const char* name;
        const char* bundle;
        fs::path folder;
    };
    for (const Item& item : {Item{"cloudsync.desktop", "Cloud Sync", "Cloud Sync", walk.root() / "Applications"},
                             Item{"photohelper.desktop", "Photo Helper", "Photo Helper", walk.root() / "Applications"},
                             Item{"cloudsync-own.desktop", "Cloud Sync", "Cloud Sync", walk.home() / "Applications"}}) {
        // For the first item this gives <root>/Applications/Cloud Sync.app/Contents/MacOS/Cloud
        // Sync. The third item gives the same tail under the home, so only the folder tells the
        // two apart.
        const fs::path executable =
            item.folder / (std::string(item.bundle) + ".app") / "Contents" / "MacOS" / item.bundle;
        program(executable);
        // The Exec value is quoted because every bundle name holds a space.
        writeFile(walk.home() / ".config" / "autostart" / item.file,
                  std::string("[Desktop Entry]\nType=Application\nName=") + item.name + "\nExec=\"" +
                      executable.string() + "\"\n");
    }
}

// Files the mail program downloaded and kept, of several kinds.
void mailAttachments(const Walk& walk) {
    const fs::path downloads = walk.home() / "Library" / "Containers" / "com.apple.mail" / "Data" / "Library" /
                               "Mail Downloads";
    // Each file starts with its format's magic bytes and is then padded: the PDF is 9 + 48000
    // bytes and the zip 4 + 180000, so kinds and sizes differ.
    writeFile(downloads / "Invoice 2014-02.pdf", "%PDF-1.4\n" + std::string(48000, 'p'));
    writeFile(downloads / "Harbour plan.txt", std::string(2400, 't'));
    writeFile(downloads / "Holiday photos.zip", "PK\x03\x04" + std::string(180000, 'z'));
    // A real PNG encoded by Qt, so that anything which decodes the attachment gets a valid image.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    picture.save(QString::fromStdString((downloads / "Lighthouse.png").string()), "PNG");
    // This attachment lives in Mail's own store, apart from the downloads folder.
    writeFile(walk.home() / "Library" / "Mail" / "V2" / "Attachments" / "Minutes.txt", std::string(900, 'm'));
}

// Add-ons of five kinds.
void addOns(const Walk& walk) {
    const fs::path library = walk.home() / "Library";
    writeFile(library / "Widgets" / "Weather.wdgt" / "Weather.html", std::string(12000, 'w'));
    writeFile(library / "Widgets" / "Tide Table.wdgt" / "Tides.html", std::string(30000, 'w'));
    writeFile(library / "Safari" / "Extensions" / "Quiet Pages.safariextz", std::string(64000, 's'));
    writeFile(library / "Address Book Plug-Ins" / "Dialler.bundle" / "Contents" / "Dialler", std::string(9000, 'd'));
    writeFile(library / "Internet Plug-Ins" / "Flipbook.plugin" / "Contents" / "Info.plist",
              plist("<dict><key>CFBundleIdentifier</key><string>com.flipbook.plugin</string>"
                    "<key>WebPluginName</key><string>Flipbook Player</string></dict>"));
    // This startup item sits under the system root, not the home, unlike the other add-ons.
    writeFile(walk.root() / "Library" / "StartupItems" / "PrintHelper" / "PrintHelper", std::string(4000, 'h'));
}

// Runs one or more statements. The result code and the error text are not passed back to the
// caller.
void exec(sqlite3* db, const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// Draws a 120×90 picture: the whole image in the sky colour, then rows 55 to 89 (35 rows) in the
// sea colour. The painter is ended before saving so all painting is finished.
void drawPhoto(const fs::path& file, QColor sky, QColor sea) {
    fs::create_directories(file.parent_path());
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(sky);
    QPainter painter(&image);
    painter.fillRect(0, 55, 120, 35, sea);
    painter.end();
    image.save(QString::fromStdString(file.string()), "PNG");
}

// An iPhoto library in ~/Pictures: one event of four photos, three of them
// edited (enhanced, red-eye fixed, cropped), so the cleaner finds originals
// it can remove.
void iPhotoLibrary(const Walk& walk) {
    const fs::path folder = walk.home() / "Pictures" / "iPhoto Library";
    // An existing library is left as it is.
    if (fs::exists(folder)) return;
    fs::create_directories(folder / "Database" / "apdb");
    writeFile(folder / "Info.plist",
              plist("<dict><key>CFBundleShortVersionString</key><string>9.6.1</string></dict>"));
    ::symlink("apdb/Library.apdb", (folder / "Database" / "Library.apdb").c_str());
    sqlite3* db = nullptr;
    // sqlite3_open can hand back a handle even when it fails, so that handle is closed before
    // returning.
    if (sqlite3_open((folder / "Database" / "apdb" / "Library.apdb").c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    exec(db, "CREATE TABLE RKImageAdjustment (modelId INTEGER PRIMARY KEY, versionUuid TEXT, adjIndex INTEGER);"
             "CREATE TABLE RKVersion (modelId INTEGER PRIMARY KEY, uuid TEXT, rotation INTEGER, masterId INTEGER,"
             " editState INTEGER, masterHeight INTEGER, masterWidth INTEGER, processedHeight INTEGER,"
             " processedWidth INTEGER);"
             "CREATE TABLE RKMaster (modelId INTEGER PRIMARY KEY, originalVersionUuid TEXT);");
    struct Photo {
        int key;
        const char* caption;
        int adjustment;  // 0: none
        QColor sky, sea;
    };
    // `adjustment` is written as adjIndex. Photo 4 has 0, so it gets no RKImageAdjustment row and
    // counts as unedited.
    const Photo photos[] = {{1, "Harbour at dawn", 1000000, QColor(250, 190, 120), QColor(40, 90, 140)},
                            {2, "Birthday", 2100000, QColor(200, 170, 220), QColor(120, 60, 60)},
                            {3, "Cliff path", 6000000, QColor(150, 200, 240), QColor(70, 130, 70)},
                            {4, "Lighthouse", 0, QColor(170, 210, 250), QColor(30, 70, 120)}};
    std::string keys, master;
    for (const Photo& p : photos) {
        const std::string k = std::to_string(p.key);
        // For key 1 this gives "version-1", "original-1" and the master id "501".
        const std::string guid = "version-" + k, original = "original-" + k, masterId = std::to_string(500 + p.key);
        if (p.adjustment)
            exec(db, "INSERT INTO RKImageAdjustment (versionUuid, adjIndex) VALUES ('" + guid + "', " +
                         std::to_string(p.adjustment) + ");");
        // Each photo gets two versions of master 500+k: the edited one with modelId k, and the
        // original with modelId 10000+k (10001 for photo 1), whose uuid RKMaster names as
        // originalVersionUuid.
        exec(db, "INSERT INTO RKVersion VALUES (" + k + ", '" + guid + "', 0, " + masterId + ", 1, 90, 120, 90, 120);");
        exec(db, "INSERT INTO RKVersion VALUES (" + std::to_string(10000 + p.key) + ", '" + original + "', 0, " +
                     masterId + ", 1, 90, 120, 90, 120);");
        exec(db, "INSERT INTO RKMaster VALUES (" + masterId + ", '" + original + "');");
        // The master and the preview of each photo are separate files. The preview is drawn 15%
        // lighter (lighter(115)) so the two look different.
        drawPhoto(folder / "Masters" / (k + ".png"), p.sky, p.sea);
        drawPhoto(folder / "Previews" / (k + ".png"), p.sky.lighter(115), p.sea.lighter(115));
        // `keys` builds the event's KeyList. `master` builds one entry per photo, with absolute
        // paths to its preview (ImagePath) and master (OriginalPath).
        keys += "<string>" + k + "</string>";
        master += "<key>" + k + "</key><dict><key>Caption</key><string>" + p.caption + "</string><key>GUID</key>"
                  "<string>" + guid + "</string><key>ImagePath</key><string>" + folder.string() + "/Previews/" + k +
                  ".png</string><key>OriginalPath</key><string>" + folder.string() + "/Masters/" + k +
                  ".png</string></dict>";
    }
    sqlite3_close(db);
    // PhotoCount is fixed at 4, matching the four entries in `photos`.
    writeFile(folder / "AlbumData.xml",
              plist("<dict><key>List of Albums</key><array><dict><key>AlbumName</key><string>Summer by the sea"
                    "</string><key>Album Type</key><string>Event</string><key>KeyList</key><array>" + keys +
                    "</array><key>PhotoCount</key><integer>4</integer></dict></array>"
                    "<key>Master Image List</key><dict>" + master + "</dict></dict>"));
}

// Files for the tool programs: three groups of copies for the duplicate
// finder, large enough that its scan lasts a moment, and a few files for the
// shredder, in the walk's own folder.
void toolFiles(const Walk& walk) {
    // Three groups of copies: three 42000-byte text files, one of them named "(copy)", two 12 MB
    // raws and two 8 MB movies. unique.txt has no twin.
    const fs::path copies = walk.scratch() / "Copies";
    for (const char* name : {"Reports/Q1 summary.txt", "Backup/Q1 summary.txt", "Desk/Q1 summary (copy).txt"})
        writeFile(copies / name, std::string(42000, 'q'));
    for (const char* name : {"Photos/Beach.raw", "Backup/Beach.raw"})
        writeFile(copies / name, std::string(12'000'000, 'b'));
    for (const char* name : {"Movies/Harbour.mov", "Backup/Movies/Harbour.mov"})
        writeFile(copies / name, std::string(8'000'000, 'm'));
    writeFile(copies / "Notes/unique.txt", "only one of these");
    // Names no text holds as they stand: bytes that are no UTF-8, the same
    // bytes the other way round, a line feed. (A file system that takes only
    // UTF-8 names refuses them, and the pages go without.)
    for (const char* name : {"Odd names/\xFF\xFE", "Odd names/\xFE\xFF", "Odd names/one\ntwo"})
        writeFile(copies / name, std::string(30000, 'o'));
    // The shredder gets its own odd-named files, the same three names, beside ordinary documents
    // of various sizes.
    const fs::path shred = walk.scratch() / "Shred";
    for (const char* name : {"\xFF\xFE", "\xFE\xFF", "one\ntwo"}) writeFile(shred / "Odd names" / name, "odd");
    writeFile(shred / "Old tax return.pdf", std::string(120000, 'r'));
    writeFile(shred / "Passwords.txt", std::string(800, 'x'));
    writeFile(shred / "Statements" / "2013-11.csv", std::string(26000, 'c'));
    writeFile(shred / "Statements" / "2013-12.csv", std::string(27000, 'c'));
}

}  // namespace

void addSampleExtras(const Walk& walk) {
    machineTables(walk);
    loginItems(walk);
    mailAttachments(walk);
    addOns(walk);
    iPhotoLibrary(walk);
    toolFiles(walk);
}

}  // namespace gallery
