#pragma once
// Every test runs inside its own temporary folder: HOME and OSTRELLE_ROOT point
// into it, so nothing a test does reaches the real home or the real system.
#include <filesystem>

namespace testenv {

// The current test's temporary folder, and the HOME and root inside it.
std::filesystem::path scratch();
std::filesystem::path home();
std::filesystem::path root();

// Writes `contents` to `path`, making the parent folders.
void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

// The built product bundle (build/Ostrelle.app).
std::filesystem::path productBundle();

}  // namespace testenv
