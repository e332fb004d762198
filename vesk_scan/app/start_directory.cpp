/*
 * Chooses and enters the working folder: the executable's own folder when it is writable,
 * otherwise a per-user folder prepared from it. Preparing means creating the folder, linking the
 * shared runtime folders back to the install, and copying the editable files once.
 * EnterStartDirectory ties these steps together and reports the first failure through strError,
 * returning an empty string.
 */
#include "app/start_directory.h"

#include "app/config.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Runtime folders shared with the install; links keep them current when the
// package is upgraded.
const char *const s_apszLinked[] = {"ico", "projection", "device"};
// Files the operator may change: copied once, then the user's own.
const char *const s_apszCopied[] = {"config.js", "VersionDesp.js"};

bool LinkInto(const fs::path &target, const fs::path &link, std::string &strError)
{
    std::error_code ec;
    // An existing link to the right target is kept, and a link to any other target is replaced. A
    // real file or folder of that name is left alone and counts as success.
    if (fs::is_symlink(link, ec)) {
        if (fs::read_symlink(link, ec) == target)
            return true;
        fs::remove(link, ec);
    } else if (fs::exists(link, ec)) {
        return true; // the user's own folder of that name wins
    }
    fs::create_directory_symlink(target, link, ec);
    if (ec)
        strError = "cannot link " + link.string() + ": " + ec.message();
    return !ec;
}

} // namespace

std::string ProgramFolder()
{
    std::error_code ec;
    // /proc/self/exe names the running executable itself, even when it was started through a link
    // or a relative path.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string PrepareUserStartDirectory(const std::string &strProgram, const std::string &strUserFolder,
                                      std::string &strError)
{
    const fs::path program(strProgram);
    const fs::path user(strUserFolder);
    std::error_code ec;
    fs::create_directories(user, ec);
    if (ec) {
        strError = "cannot create " + user.string() + ": " + ec.message();
        return "";
    }
    for (const char *pszName : s_apszLinked) {
        // A runtime folder absent from the install is skipped rather than linked to nothing.
        if (fs::exists(program / pszName, ec) && !LinkInto(program / pszName, user / pszName, strError))
            return "";
    }
    for (const char *pszName : s_apszCopied) {
        // A copy the user already has is never overwritten, so edits to config.js survive; a file
        // missing from the install is skipped.
        if (fs::exists(user / pszName, ec) || !fs::exists(program / pszName, ec))
            continue;
        fs::copy_file(program / pszName, user / pszName, ec);
        if (ec) {
            strError = "cannot copy " + std::string(pszName) + " into " + user.string() + ": " + ec.message();
            return "";
        }
    }
    return user.string();
}

std::string EnterStartDirectory(std::string &strError)
{
    std::string strFolder = ProgramFolder();
    if (strFolder.empty()) {
        strError = "cannot find the program's folder";
        return "";
    }
    // Write access to the program folder decides the case: a build tree or a writable install is
    // used in place.
    if (access(strFolder.c_str(), W_OK) != 0) {
        const std::string strUserData = UserDataFolder();
        if (strUserData.empty()) {
            strError = "the program's folder is read-only and there is no per-user data folder";
            return "";
        }
        // Example: a per-user data folder D gives the start directory D/veskoperator.
        strFolder = PrepareUserStartDirectory(strFolder, strUserData + "/veskoperator", strError);
        if (strFolder.empty())
            return "";
    }
    // chdir comes last, after the folder is complete, so relative names such as config.js resolve
    // against it.
    if (chdir(strFolder.c_str()) != 0) {
        strError = "cannot enter " + strFolder;
        return "";
    }
    return strFolder;
}
