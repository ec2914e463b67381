#pragma once
// What the system profiler reports about this computer, read from Linux's
// own sources under a root folder ("/" normally; tests point it at a fixture
// tree): the host name, the product name, the processor, its cores and
// speed, the memory, the system's version, and the SATA disks. The reports
// are property lists laid out as the profiler's XML reports are: an array
// holding one dictionary whose "_items" carries the values.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class SystemProfile {
public:
    explicit SystemProfile(std::filesystem::path root = "/");

    // SPHardwareDataType: "machine_name", "machine_model", "cpu_type",
    // "current_processor_speed", "number_processors", "physical_memory";
    // a value that cannot be found is left out.
    std::string hardwareReport() const;
    // SPSoftwareDataType: "os_version".
    std::string softwareReport() const;
    // SPSerialATADataType: one controller per ATA port with its disks and
    // their "size".
    std::string serialATAReport() const;

    // The single values (nothing when not found).
    std::optional<std::string> hostName() const;
    std::optional<std::string> model() const;
    std::optional<std::string> processorType() const;
    std::optional<std::string> processorSpeed() const;
    std::optional<int> processorCount() const;
    std::optional<std::string> physicalMemory() const;
    std::optional<std::string> systemVersion() const;

private:
    std::string read(const std::string& relative, std::size_t limit = 1u << 20) const;
    std::filesystem::path root_;
};

}  // namespace platform
