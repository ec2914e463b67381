#pragma once
// A home whose ~/Library is swapped for another Library after the program
// resolved it, in the shapes that swap it: the link ~/Library turned to the
// other Library, the link's target itself replaced by a link to it, and a
// plain ~/Library folder replaced by a link to it. After the swap, `kept`
// holds what the resolved Library held (renamed there where the swap took its
// place), and `other` is the other Library, which the program must not touch.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace testenv {

enum class LibrarySwap { LinkTurned, TargetReplacedByLink, FolderReplacedByLink };

inline const char* describe(LibrarySwap swap) {
    switch (swap) {
    case LibrarySwap::LinkTurned: return "the link ~/Library turned to another Library";
    case LibrarySwap::TargetReplacedByLink: return "the link's target replaced by a link to another Library";
    case LibrarySwap::FolderReplacedByLink: return "a plain ~/Library replaced by a link to another Library";
    }
    return "";
}

inline constexpr LibrarySwap kLibrarySwaps[] = {LibrarySwap::LinkTurned, LibrarySwap::TargetReplacedByLink,
                                                LibrarySwap::FolderReplacedByLink};

class SwappedLibrary {
public:
    // Lays out `home`/Library (a link to `top`/disk/Library, or a plain
    // folder) and `top`/other/Library, which holds a file of its own.
    SwappedLibrary(const std::filesystem::path& top, const std::filesystem::path& home, LibrarySwap swap)
        : swap_(swap), home_(home) {
        namespace fs = std::filesystem;
        fs::create_directories(home);
        fs::create_directories(top / "other" / "Library" / "Application Support");
        other = fs::canonical(top / "other" / "Library");
        std::ofstream(other / "Application Support" / "its own") << "the other Library's";
        fs::remove_all(home / "Library");
        if (swap == LibrarySwap::FolderReplacedByLink) {
            fs::create_directory(home / "Library");
            kept = top / "kept";
        } else {
            fs::create_directories(top / "disk" / "Library");
            fs::create_directory_symlink(fs::canonical(top / "disk" / "Library"), home / "Library");
            kept = swap == LibrarySwap::LinkTurned ? fs::canonical(top / "disk" / "Library") : top / "disk" / "kept";
        }
    }

    // Swaps ~/Library for the other Library: the moment after the program
    // resolved it (and scanned it).
    void swap() {
        namespace fs = std::filesystem;
        const fs::path link = home_ / "Library";
        switch (swap_) {
        case LibrarySwap::LinkTurned:
            fs::remove(link);
            fs::create_directory_symlink(other, link);
            break;
        case LibrarySwap::TargetReplacedByLink: {
            const fs::path target = fs::read_symlink(link);
            fs::rename(target, kept);
            fs::create_directory_symlink(other, target);
            break;
        }
        case LibrarySwap::FolderReplacedByLink:
            fs::rename(link, kept);
            fs::create_directory_symlink(other, link);
            break;
        }
    }

    std::filesystem::path kept;
    std::filesystem::path other;

private:
    LibrarySwap swap_;
    std::filesystem::path home_;
};

// Everything below `folder`, never following a link: each entry's relative
// path with what it is ("link -> target", or "folder" or "file" with its
// mode, a file also with its size and a digest of its bytes).
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fs::relative(it->path(), folder).string();
        const fs::file_status status = it->symlink_status();
        const std::string mode = std::to_string(unsigned(status.permissions()) & 07777);
        if (fs::is_symlink(status)) {
            contents[name] = "link -> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            contents[name] = "folder, mode " + mode;
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            contents[name] = "file, mode " + mode + ", " + std::to_string(bytes.size()) + " bytes, digest " +
                             std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    EXPECT_FALSE(ec) << folder << ": " << ec.message();
    return contents;
}

}  // namespace testenv
