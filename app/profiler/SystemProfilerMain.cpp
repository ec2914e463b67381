// Our system profiler: prints the hardware, software or SATA report of this
// computer as an XML property list, read from the system's own files (under
// $OSTRELLE_SYSTEM_ROOT in tests, never the sample root of OSTRELLE_ROOT). Usage:
//   system_profiler [-xml] <SPHardwareDataType|SPSoftwareDataType|SPSerialATADataType> [-detailLevel <level>]
#include <cstdio>
#include <cstring>
#include <string>

#include "Paths.h"
#include "SystemProfile.h"

int main(int argc, char** argv) {
    std::string dataType;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-xml") continue;
        if (arg == "-detailLevel") {
            ++i;  // every level gives the same short report
            continue;
        }
        if (!dataType.empty()) return 2;
        dataType = arg;
    }
    const platform::SystemProfile profile(platform::machineRoot());
    std::string report;
    if (dataType == "SPHardwareDataType")
        report = profile.hardwareReport();
    else if (dataType == "SPSoftwareDataType")
        report = profile.softwareReport();
    else if (dataType == "SPSerialATADataType")
        report = profile.serialATAReport();
    else
        return 1;
    if (report.empty()) return 1;
    return std::fwrite(report.data(), 1, report.size(), stdout) == report.size() ? 0 : 1;
}
