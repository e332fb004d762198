/*
 * Creates a unique temporary folder per object with mkdtemp and removes it with all its contents
 * on destruction. It also has whole-file text write and read helpers.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string strTemplate = (fs::temp_directory_path() / "vesk-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place and needs a writable, null-terminated buffer.
    std::vector<char> vBuf(strTemplate.begin(), strTemplate.end());
    vBuf.push_back('\0');
    // On failure m_strPath stays empty, which the destructor takes as nothing to remove.
    if (mkdtemp(vBuf.data()) != nullptr)
        m_strPath = vBuf.data();
}

TempDir::~TempDir()
{
    if (!m_strPath.empty()) {
        std::error_code ec;
        fs::remove_all(m_strPath, ec);
    }
}

bool WriteTextFile(const std::string &strPath, const std::string &strText)
{
    std::error_code ec;
    fs::path tParent = fs::path(strPath).parent_path();
    if (!tParent.empty())
        fs::create_directories(tParent, ec);
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strText;
    return static_cast<bool>(out);
}

std::string ReadTextFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
