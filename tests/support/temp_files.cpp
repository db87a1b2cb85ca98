/*
 * Makes and removes scratch folders and reads, writes and lists whole files; folder creation and
 * the whole-file reads and writes throw std::runtime_error on failure, so a broken fixture stops
 * the test.
 */
#include "temp_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace sbftest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sbf-test-XXXXXX").string();
    // mkdtemp makes a new folder with a unique name, readable only by its owner.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads keep the destructor from throwing; owner permissions are added back
    // on the top folder only.
    std::error_code ec;
    // A test may have made the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const
{
    return listFolder(path_.string());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so a short or failed write throws as well as a
    // failed open.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    // directory_iterator leaves out . and .. and throws filesystem_error for a path it cannot
    // open; sorting gives a stable order to compare against.
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sbftest
