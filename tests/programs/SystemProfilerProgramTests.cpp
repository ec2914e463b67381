// The bundle's system profiler prints its reports from the system files under
// the machine root it is given ($OSTRELLE_SYSTEM_ROOT, the test's own folder here).
#include <gtest/gtest.h>

#include "PlistValue.h"
#include "Process.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

fs::path profiler() { return testenv::productBundle() / "Contents" / "MacOS" / "system_profiler"; }

TEST(SystemProfilerProgram, PrintsTheReportsOfTheRootItIsGiven) {
    // The root is filled before each run, as the profiler reads these files afresh: the hostname
    // file feeds machine_name and the cpuinfo "model name" line feeds cpu_type.
    testenv::writeFile(testenv::root() / "proc/sys/kernel/hostname", "bench-7\n");
    testenv::writeFile(testenv::root() / "proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\n");
    testenv::writeFile(testenv::root() / "etc/os-release", "PRETTY_NAME=\"Test OS 1\"\n");

    const platform::ProcessResult hw =
        platform::runProcess({profiler().string(), "-xml", "SPHardwareDataType", "-detailLevel", "mini"});
    ASSERT_TRUE(hw.started);
    EXPECT_EQ(hw.exitStatus, 0);
    const auto report = platform::plistFromBytes(hw.standardOutput);
    ASSERT_TRUE(report && report->isArray());
    // The report is an array whose first entry holds an "_items" array, and the hardware item
    // checked is the first element of that array.
    const platform::PlistValue& item = (*report->array()->front().find("_items")->array())[0];
    EXPECT_EQ(item.find("machine_name")->toString(), "bench-7");
    EXPECT_EQ(item.find("cpu_type")->toString(), "Test CPU");
    // No memory file is written under the root and only the mini detail level is asked for, so the
    // item must not carry physical_memory.
    EXPECT_FALSE(item.contains("physical_memory"));

    const platform::ProcessResult sw = platform::runProcess({profiler().string(), "-xml", "SPSoftwareDataType"});
    EXPECT_NE(sw.standardOutput.find("<string>Test OS 1</string>"), std::string::npos);
    // The data type comes before -xml here, so the profiler must accept its options in either
    // order, and its output must still parse as a property list.
    const platform::ProcessResult sata = platform::runProcess({profiler().string(), "SPSerialATADataType", "-xml"});
    EXPECT_EQ(sata.exitStatus, 0);
    EXPECT_TRUE(platform::plistFromBytes(sata.standardOutput));

    // A data type the profiler does not know must end the run with a nonzero status.
    EXPECT_NE(platform::runProcess({profiler().string(), "-xml", "SPUnknownDataType"}).exitStatus, 0);
}

}  // namespace
