// The system profiler's reports from a fixture tree of Linux's own files.
#include <gtest/gtest.h>

#include "PlistValue.h"
#include "SystemProfile.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::SystemProfile;

namespace {

// Two processor blocks, split by a blank line, whose MHz lines differ (3392 and 1200), so the
// expected speed shows which of the two figures the profiler reports.
const char* kCpuInfo =
    "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\n"
    "cpu MHz\t\t: 3392.000\n\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\n"
    "cpu MHz\t\t: 1200.000\n\n";

// Lays a small root at scratch/sysroot holding the hostname, product name, cpuinfo, meminfo and
// os-release files the profiler reads below the root it is given; each call rewrites the same
// files and returns that root.
fs::path fixtureRoot() {
    const fs::path root = testenv::scratch() / "sysroot";
    testenv::writeFile(root / "proc/sys/kernel/hostname", "office-pc\n");
    testenv::writeFile(root / "sys/class/dmi/id/product_name", "OptiPlex 9020\n");
    testenv::writeFile(root / "proc/cpuinfo", kCpuInfo);
    testenv::writeFile(root / "proc/meminfo", "MemTotal:       16314312 kB\nMemFree:         1000 kB\n");
    testenv::writeFile(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    return root;
}

// Mirrors sysfs: the size file sits deep in the device tree, and sys/block/<name> is a relative
// link to it, so the bus the disk hangs from shows only in the link's target.
void addDisk(const fs::path& root, const std::string& name, const std::string& devicePath, const std::string& sectors) {
    const fs::path device = root / "sys/devices" / devicePath / "block" / name;
    testenv::writeFile(device / "size", sectors + "\n");
    fs::create_directories(root / "sys/block");
    fs::create_symlink(fs::path("../devices") / devicePath / "block" / name, root / "sys/block" / name);
}

}  // namespace

TEST(SystemProfile, HardwareAndSoftwareFromTheSystemFiles) {
    const SystemProfile profile(fixtureRoot());
    EXPECT_EQ(profile.hostName(), "office-pc");
    EXPECT_EQ(profile.model(), "OptiPlex 9020");
    EXPECT_EQ(profile.processorType(), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    // From the first block's 3392 MHz: 3392 / 1000 = 3.392, shown with two decimals as 3.39 GHz;
    // the second block's 1200 MHz is not the figure reported.
    EXPECT_EQ(profile.processorSpeed(), "3.39 GHz");
    EXPECT_EQ(profile.processorCount(), 2);
    // A MemTotal of 16314312 kB is reported as a whole number, 16 GB.
    EXPECT_EQ(profile.physicalMemory(), "16 GB");
    EXPECT_EQ(profile.systemVersion(), "Debian GNU/Linux 12 (bookworm)");

    // The report is plist bytes: an array whose first entry holds an _items array, and the first
    // item carries the machine's keys; the software report below has the same shape.
    const auto hw = platform::plistFromBytes(profile.hardwareReport());
    ASSERT_TRUE(hw && hw->isArray());
    const platform::PlistValue& item = (*hw->array()->front().find("_items")->array())[0];
    EXPECT_EQ(item.find("machine_name")->toString(), "office-pc");
    EXPECT_EQ(item.find("number_processors")->toInt(), 2);
    const auto sw = platform::plistFromBytes(profile.softwareReport());
    ASSERT_TRUE(sw);
    EXPECT_EQ((*sw->array()->front().find("_items")->array())[0].find("os_version")->toString(),
              "Debian GNU/Linux 12 (bookworm)");
}

TEST(SystemProfile, WhatCannotBeFoundIsLeftOut) {
    const fs::path root = testenv::scratch() / "empty";
    fs::create_directories(root);
    // The only file in this root is a cpuinfo with a single processor line.
    testenv::writeFile(root / "proc/cpuinfo", "processor\t: 0\n");  // no model, no speed
    const SystemProfile profile(root);
    // Values that cannot be read come back empty rather than as placeholder text.
    EXPECT_FALSE(profile.model());
    EXPECT_FALSE(profile.processorType());
    EXPECT_FALSE(profile.processorSpeed());
    // The count comes from processor lines alone, so a lone entry with no other keys still gives
    // 1.
    EXPECT_EQ(profile.processorCount(), 1);
    const auto hw = platform::plistFromBytes(profile.hardwareReport());
    ASSERT_TRUE(hw);
    const platform::PlistValue& item = (*hw->array()->front().find("_items")->array())[0];
    // Values that are absent leave their keys out of the report item rather than writing them
    // empty.
    EXPECT_FALSE(item.contains("current_processor_speed"));
    EXPECT_FALSE(item.contains("machine_model"));
}

// sda sits below an ata1 port, sdb below a USB host and nvme0n1 on an NVMe path; only sda is
// expected in the report.
TEST(SystemProfile, SerialATAReportListsDisksOnATAPortsOnly) {
    const fs::path root = fixtureRoot();
    addDisk(root, "sda", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "976773168");
    addDisk(root, "sdb", "pci0000:00/0000:00:14.0/usb1/1-1/host6/target6:0:0/6:0:0:0", "60062500");
    addDisk(root, "nvme0n1", "pci0000:00/0000:00:1d.0/nvme/nvme0", "2000409264");
    const auto report = platform::plistFromBytes(SystemProfile(root).serialATAReport());
    ASSERT_TRUE(report && report->isArray());
    const platform::PlistArray& controllers = *report->array()->front().find("_items")->array();
    // The controller is named after the ataN component of the disk's resolved device path, so one
    // SATA disk yields one controller, ata1.
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].find("_name")->toString(), "ata1");
    const platform::PlistArray& disks = *controllers[0].find("_items")->array();
    ASSERT_EQ(disks.size(), 1u);
    // The size file counts 512-byte sectors: 976773168 × 512 = 500107862016 bytes, shown in
    // decimal gigabytes as 500.11 GB.
    EXPECT_EQ(disks[0].find("size")->toString(), "500.11 GB");

    // No SATA disk at all: an empty controller list.
    const fs::path bare = testenv::scratch() / "bare";
    // A root holding only a USB disk and none of fixtureRoot's files.
    addDisk(bare, "sdb", "usb1/1-1/host6", "100");
    const auto none = platform::plistFromBytes(SystemProfile(bare).serialATAReport());
    ASSERT_TRUE(none);
    // With no ATA disk the report keeps its outer shape; only the controller list is empty.
    EXPECT_TRUE(none->array()->front().find("_items")->array()->empty());
}
