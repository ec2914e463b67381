#include "FileSystemIdentity.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Paths.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// udev writes a byte that is not safe in a name or a value as \xNN.
std::string decodeUdev(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// udev's record of a block device: its "E:KEY=value" lines.
void readUdevRecord(dev_t number, FileSystemIdentity& out) {
    std::ifstream in(machinePath("/run/udev/data/b" + std::to_string(major(number)) + ":" +
                                 std::to_string(minor(number))));
    std::string line;
    std::optional<std::string> label, encoded;
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) != 0) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq + 1 == line.size()) continue;
        const std::string key = line.substr(2, eq - 2), value = line.substr(eq + 1);
        if (key == "ID_FS_LABEL_ENC") encoded = decodeUdev(value);
        else if (key == "ID_FS_LABEL") label = value;
        else if (key == "ID_FS_TYPE") out.type = value;
    }
    if (encoded) out.label = encoded;
    else if (label) out.label = label;
}

// The /dev/disk/by-label link that leads to `node`, first in name order.
std::optional<std::string> byLabelLink(const fs::path& node) {
    std::error_code ec;
    std::vector<std::string> names;
    const fs::path labels = machinePath("/dev/disk/by-label");
    for (fs::directory_iterator it(labels, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::error_code linkError;
        if (fs::canonical(labels / name, linkError) == node && !linkError) return decodeUdev(name);
    }
    return std::nullopt;
}

struct ProbeFree {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};

// What libblkid finds on the device: it opens the node read-only.
void probeDevice(const fs::path& node, FileSystemIdentity& out) {
    std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeFree> probe(blkid_new_probe_from_filename(node.c_str()));
    if (!probe) return;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // Safe probing: a device that carries two file-system signatures names none.
    if (blkid_do_safeprobe(probe.get()) != 0) return;
    const char* value = nullptr;
    std::size_t length = 0;
    if (!out.label && blkid_probe_lookup_value(probe.get(), "LABEL", &value, &length) == 0 && value && value[0])
        out.label = std::string(value);
    if (!out.type && blkid_probe_lookup_value(probe.get(), "TYPE", &value, &length) == 0 && value && value[0])
        out.type = std::string(value);
}

}  // namespace

FileSystemIdentity readFileSystemIdentity(const std::string& device, std::optional<dev_t> number) {
    FileSystemIdentity out;
    if (device.rfind("/dev/", 0) != 0) return out;
    std::error_code ec;
    const fs::path node = fs::canonical(machinePath(device), ec);
    if (ec) return out;
    struct stat st {};
    if (!number && ::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) number = st.st_rdev;
    if (number) readUdevRecord(*number, out);
    // udev names a type once it has probed the device: what it left out, the
    // device does not have.
    const bool udevProbed = out.type.has_value();
    if (!out.label) out.label = byLabelLink(node);
    if (!udevProbed && (!out.label || !out.type)) {
        // Only a block device, or an image file under a fixture machine.
        if (::stat(node.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || (S_ISREG(st.st_mode) && machineIsFixture())))
            probeDevice(node, out);
    }
    return out;
}

}  // namespace platform
