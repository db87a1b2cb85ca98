#pragma once
// Scratch folders and whole-file reads and writes for tests that work on
// real files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sbftest {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::string operator/(std::string_view name) const { return file(name); }
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Throw on failure, so a broken fixture never passes for a result.
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
bool fileExists(const std::string& path);
// Names in a folder, sorted; hidden ones included.
std::vector<std::string> listFolder(const std::string& path);

} // namespace sbftest
