// The computer's description from the profiler's reports: values picked by
// their first key, the "Not Detected!" texts, the disk size of the SATA
// report, and a profiler that fails or cannot be started.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>

#include "Child.h"
#include "AppDelegate.h"
#include "MainWindow.h"
#include "SystemInformation.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// Wraps the given key/value pairs in a profiler-style plist: the top array holds one dict whose
// `_items` array holds one dict, and `items` becomes that innermost dict's body.
std::string report(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict><key>_items</key><array><dict>" +
           items + "</dict></array></dict></array></plist>";
}

// `machine_name` appears twice, first as "office-pc" and last as "second occurrence"; the tests
// expect "office-pc", which shows that the first occurrence of a key wins. `number_processors` is
// an `<integer>` while the other values are `<string>`.
const std::string kFullHardware = report(
    "<key>machine_name</key><string>office-pc</string><key>machine_model</key><string>OptiPlex 9020</string>"
    "<key>cpu_type</key><string>Intel Core i7</string><key>current_processor_speed</key><string>3.40 GHz</string>"
    "<key>number_processors</key><integer>4</integer><key>physical_memory</key><string>16 GB</string>"
    "<key>machine_name</key><string>second occurrence</string>");
// The software report carries only `os_version`. It is shared by several cases below.
const std::string kSoftware = report("<key>os_version</key><string>Debian GNU/Linux 12 (bookworm)</string>");

// When every value is present, the name, model and OS texts have no prefix. The CPU text joins
// type and speed with one space, and the disk size follows the RAM size in "<ram> RAM, <disk>
// HDD".
TEST(SystemInformation, TextsFromFullReports) {
    int diskAsked = 0;
    // Counts calls so the test can check that the disk callback runs exactly once per call of
    // `systemInformationTexts`.
    const auto t = systemInformationTexts(kFullHardware, kSoftware, [&] {
        ++diskAsked;
        return std::string("500.11 GB");
    });
    EXPECT_EQ(t.computerName, "office-pc");
    EXPECT_EQ(t.computerModel, "OptiPlex 9020");
    EXPECT_EQ(t.cpuType, "CPU Type: Intel Core i7 3.40 GHz");
    EXPECT_EQ(t.cpuCores, "Cores: 4");
    EXPECT_EQ(t.ramSize, "16 GB RAM, 500.11 GB HDD");
    EXPECT_EQ(t.osVersion, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(diskAsked, 1);
}

// Each case feeds a hardware and software report, or `nullopt` for a profiler that failed, and
// lists all six expected texts. A missing speed adds nothing to the CPU text, while an empty one
// appends "Not Detected!". An empty `os_version` gives a bare "Not Detected!", while a failed
// software report gives "OS: Not Detected!".
TEST(SystemInformation, MissingAndEmptyValues) {
    struct Case {
        const char* what;
        std::optional<std::string> hardware, software;
        SystemInformationTexts expected;
        // Expected to be true only where the hardware report was readable. With no hardware text,
        // or one that does not parse, the disk callback must not run and the RAM field reads
        // "Memory: Not Detected!".
        bool diskAsked;
    } cases[] = {
        {"no speed", report("<key>cpu_type</key><string>Intel Core i7</string><key>physical_memory</key><string>8 GB</string>"),
         kSoftware,
         {"Not Detected!", "Model: Not Detected!", "CPU Type: Intel Core i7", "Cores: Not Detected!",
          "8 GB RAM, NA HDD", "Debian GNU/Linux 12 (bookworm)"},
         true},
        {"empty values", report("<key>cpu_type</key><string>X</string><key>current_processor_speed</key><string></string>"
                                "<key>physical_memory</key><string/><key>machine_name</key><string></string>"),
         report("<key>os_version</key><string></string>"),
         {"Not Detected!", "Model: Not Detected!", "CPU Type: X Not Detected!", "Cores: Not Detected!",
          "Not Detected! RAM, NA HDD", "Not Detected!"},
         true},
        {"failing software profiler", kFullHardware, std::nullopt,
         {"office-pc", "OptiPlex 9020", "CPU Type: Intel Core i7 3.40 GHz", "Cores: 4", "16 GB RAM, NA HDD",
          "OS: Not Detected!"},
         true},
        {"failing profiler", std::nullopt, std::nullopt,
         {"Not Detected!", "Model: Not Detected!", "CPU Type: Not Detected!", "Cores: Not Detected!",
          "Memory: Not Detected!", "OS: Not Detected!"},
         false},
        {"not well-formed", std::string("<plist><key>machine_name</key><string>x</string>"), std::string("<<<"),
         {"Not Detected!", "Model: Not Detected!", "CPU Type: Not Detected!", "Cores: Not Detected!",
          "Memory: Not Detected!", "OS: Not Detected!"},
         false},
    };
    // Every case uses a disk callback returning "NA" and records whether it ran. A readable
    // hardware report therefore always ends its RAM text with "NA HDD".
    for (const Case& c : cases) {
        bool asked = false;
        const auto t = systemInformationTexts(c.hardware, c.software, [&] {
            asked = true;
            return std::string("NA");
        });
        EXPECT_EQ(t.computerName, c.expected.computerName) << c.what;
        EXPECT_EQ(t.computerModel, c.expected.computerModel) << c.what;
        EXPECT_EQ(t.cpuType, c.expected.cpuType) << c.what;
        EXPECT_EQ(t.cpuCores, c.expected.cpuCores) << c.what;
        EXPECT_EQ(t.ramSize, c.expected.ramSize) << c.what;
        EXPECT_EQ(t.osVersion, c.expected.osVersion) << c.what;
        // Checks the disk callback in both directions: it must run when expected and must not run
        // otherwise.
        EXPECT_EQ(asked, c.diskAsked) << c.what;
    }
}

// The size comes from the first controller whose `_items` array holds a device with a `size` key.
// The first case skips an empty array and a controller without `_items`, takes "1 TB" and ignores
// the later "2 TB". A device lacking `size`, an empty or non-dict top array, non-plist text and an
// empty string all give "NA".
TEST(SystemInformation, DiskSizeOfTheFirstControllerWithADevice) {
    // Builds a SATA report whose single top dict has an `_items` array holding the given
    // controller dicts.
    const auto sata = [](const std::string& controllers) {
        return "<plist version=\"1.0\"><array><dict><key>_items</key><array>" + controllers + "</array></dict></array></plist>";
    };
    struct Case {
        std::string report;
        std::string size;
    } cases[] = {
        {sata("<dict><key>_items</key><array/></dict><dict><key>_name</key><string>ata2</string></dict>"
              "<dict><key>_items</key><array><dict><key>size</key><string>1 TB</string></dict></array></dict>"
              "<dict><key>_items</key><array><dict><key>size</key><string>2 TB</string></dict></array></dict>"),
         "1 TB"},
        {sata(""), "NA"},
        {sata("<dict><key>_items</key><array/></dict>"), "NA"},
        {sata("<dict><key>_items</key><array><dict><key>_name</key><string>sda</string></dict></array></dict>"), "NA"},
        {"<plist version=\"1.0\"><array/></plist>", "NA"},
        {"<plist version=\"1.0\"><array><string>x</string></array></plist>", "NA"},
        {"not a plist", "NA"},
        {"", "NA"},
    };
    // Streams the report text on failure so a broken case can be told apart from the others.
    for (const Case& c : cases) EXPECT_EQ(diskSizeFromReport(c.report), c.size) << c.report;
}

// A stand-in profiler: a script that prints fixture reports, or fails for one kind.
fs::path writeProfiler(const fs::path& folder, const std::string& failFor) {
    // The report files are written next to the script, which finds them through `dirname "$0"`.
    // This lets the folder be anywhere, including a path with blanks.
    testenv::writeFile(folder / "hw.xml", kFullHardware);
    testenv::writeFile(folder / "sw.xml", kSoftware);
    testenv::writeFile(folder / "sata.xml",
                       "<plist version=\"1.0\"><array><dict><key>_items</key><array><dict><key>_items</key><array>"
                       "<dict><key>size</key><string>250.06 GB</string></dict></array></dict></array></dict></array></plist>");
    // The script is named `system_profiler`; `SystemProfiler` is given this full path, not a name
    // to look up.
    const fs::path script = folder / "system_profiler";
    // The `case` matches on all arguments joined. The failing pattern comes first so it overrides
    // the data branches, and with an empty `failFor` the pattern "nothing" matches none of the
    // calls used here. SATA output is given only for exactly "SPSerialATADataType -xml"; any other
    // call exits 4.
    testenv::writeFile(script, "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ncase \"$*\" in\n"
                               "  *" + (failFor.empty() ? std::string("nothing") : failFor) + "*) exit 3;;\n"
                               "  *SPHardwareDataType*) cat \"$d/hw.xml\";;\n"
                               "  *SPSoftwareDataType*) cat \"$d/sw.xml\";;\n"
                               "  \"SPSerialATADataType -xml\") cat \"$d/sata.xml\";;\n"
                               "  *) exit 4;;\nesac\n");
    // `owner_all` replaces the file's permissions with read, write and execute for the owner, so
    // the script can be run.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

TEST(SystemInformation, ProfilerRunsThroughAPipeAndItsFailuresShowAsNotDetected) {
    // A folder with blanks: no shell parses the command.
    const fs::path folder = testenv::scratch() / "my tools";
    // A working profiler's reports come back byte for byte, and the disk size is taken from
    // `sata.xml`.
    const SystemProfiler ok(writeProfiler(folder, ""));
    EXPECT_EQ(ok.informationHW(), kFullHardware);
    EXPECT_EQ(ok.informationSW(), kSoftware);
    EXPECT_EQ(ok.totalDiskSpace(), "250.06 GB");

    // Failing one data type empties only that report; the hardware call still succeeds.
    const SystemProfiler failsSoftware(writeProfiler(folder, "SPSoftwareDataType"));
    EXPECT_FALSE(failsSoftware.informationSW());
    EXPECT_TRUE(failsSoftware.informationHW());
    // A failed SATA call turns into the "NA" disk text rather than an empty result.
    EXPECT_EQ(SystemProfiler(writeProfiler(folder, "SPSerialATADataType")).totalDiskSpace(), "NA");

    // A path to no program gives an empty hardware report and "NA" for the disk, without throwing.
    const SystemProfiler missing(folder / "no such program");
    EXPECT_FALSE(missing.informationHW());
    EXPECT_EQ(missing.totalDiskSpace(), "NA");
}

// Runs the whole chain on a separate thread with a profiler whose software call fails. The labels
// should show the hardware texts, the SATA disk size and "OS: Not Detected!".
TEST(SystemInformation, TheInformationThreadFillsTheSixFields) {
    // Keeps the application from quitting when its last window closes while the test drives
    // windows directly.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppDelegate controller;
    controller.awakeFromNib();
    controller.setSystemProfilerPath(writeProfiler(testenv::scratch() / "tools", "SPSoftwareDataType"));
    // A shared liveness flag handed to the worker alongside the window; it stays true for the
    // whole test.
    const auto alive = std::make_shared<bool>(true);
    std::thread worker([&] { AppDelegate::showSystemInformation(controller.window(), alive, controller.systemProfilerPath()); });
    MainWindow& w = *controller.window();
    // Waits until the OS label has text, which this test uses as the sign that the worker's
    // results reached the window.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !testenv::child<QLabel>(w, "textFieldComputerOSVersion")->text().isEmpty(); }));
    // Joined before the test ends because the worker's lambda captures `controller` by reference.
    worker.join();
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerName")->text(), QStringLiteral("office-pc"));
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerModel")->text(), QStringLiteral("OptiPlex 9020"));
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerCPUType")->text(), QStringLiteral("CPU Type: Intel Core i7 3.40 GHz"));
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerCPUCores")->text(), QStringLiteral("Cores: 4"));
    // The "250.06 GB" comes from the fixture `sata.xml`, not from the hardware report.
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerRAMSize")->text(), QStringLiteral("16 GB RAM, 250.06 GB HDD"));
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldComputerOSVersion")->text(), QStringLiteral("OS: Not Detected!"));
}

}  // namespace
