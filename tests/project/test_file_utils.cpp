/*
 * Tests the path-text, folder-listing, copy, delete, image-restore and project-delete helpers
 * against real files in temporary folders. The local helpers check results through lstat, stat and
 * utimensat directly, so an expectation never depends on the helper it is testing. Pattern and
 * Bytes build exact contents, which lets a test say which source byte ended up where after a copy,
 * an overwrite or a restore. Each test makes its own TempDir and removes nothing by hand.
 */
#include "app/file_utils.h"
#include "project/delete_project.h"
#include "temp_dir.h"
#include "undeletable_file.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// lstat, so a symlink counts by itself, even when it dangles, and not through its target.
bool Exists(const std::string &strPath)
{
    struct stat st {
    };
    return lstat(strPath.c_str(), &st) == 0;
}

// stat follows links, so a link to a folder also counts as a folder.
bool IsFolder(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetMtime(const std::string &strPath, time_t t)
{
    // Access and modify time both set to t, with 0 nanoseconds.
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, 0), 0) << strPath;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string str;
    for (int v : values)
        str.push_back(static_cast<char>(v));
    return str;
}

// Byte i is (i * 7 + 3) % 251: 3, 10, 17 and so on. It repeats every 251 bytes, never every 1024,
// so an overwrite block can't be confused with leftover data.
std::string Pattern(size_t nSize)
{
    std::string str(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i)
        str[i] = static_cast<char>((i * 7 + 3) % 251);
    return str;
}

} // namespace

TEST(FileUtils, PathTextHelpers)
{
    struct Case {
        std::string strIn, strNormalized, strParent;
    };
    // Backslashes become slashes and runs of slashes collapse, a leading double backslash
    // included. A trailing slash is kept. A path with one component, or none, is its own parent.
    const Case cases[] = {
        {"c:/a//b\\\\c", "c:/a/b/c", "c:/a/b"},
        {"\\\\server\\share\\x.jpg", "/server/share/x.jpg", "/server/share"},
        {"/data//project/", "/data/project/", "/data/project"},
        {"/top", "/top", "/top"},
        {"name.txt", "name.txt", "name.txt"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strIn);
        std::string str = c.strIn;
        NormalizeSlashes(str);
        EXPECT_EQ(str, c.strNormalized);
        EXPECT_EQ(ParentFolder(c.strNormalized), c.strParent);
    }
}

TEST(FileUtils, SplitFileNameGivesNameTitleAndExtension)
{
    struct Case {
        std::string strPath, strName, strTitle, strExt;
    };
    // The extension starts at the last dot and keeps it, so "trailing." has "." as its extension
    // and "trailing" as its title.
    const Case cases[] = {
        {"/p/input/color/location_01/h0_v0_color.jpg", "h0_v0_color.jpg", "h0_v0_color", ".jpg"},
        {"zipdata/archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz"},
        {"/p/README", "README", "README", ""},
        {"trailing.", "trailing.", "trailing", "."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strPath);
        FolderEntry t = SplitFileName(c.strPath);
        EXPECT_EQ(t.strPath, c.strPath);
        EXPECT_EQ(t.strName, c.strName);
        EXPECT_EQ(t.strTitle, c.strTitle);
        EXPECT_EQ(t.strExt, c.strExt);
    }
}

TEST(FileUtils, MakeFoldersForPathCreatesOnlyTheFolders)
{
    TempDir tmp;
    // Mixed separators are accepted; the last component is taken as a file name and not created.
    EXPECT_TRUE(MakeFoldersForPath(tmp.Path() + "\\x//y/file.txt"));
    EXPECT_TRUE(IsFolder(tmp.Sub("x/y")));
    EXPECT_FALSE(Exists(tmp.Sub("x/y/file.txt")));
    EXPECT_TRUE(MakeFoldersForPath(tmp.Sub("x/y/other.txt"))); // exists: nothing to do
    EXPECT_TRUE(MakeFoldersForPath("no_folder_part.txt"));

    ASSERT_TRUE(WriteTextFile(tmp.Sub("blocker"), "a file"));
    testing::internal::CaptureStderr();
    // A file in the way makes this fail, names that file on stderr, and creates nothing below it.
    EXPECT_FALSE(MakeFoldersForPath(tmp.Sub("blocker/z/file.txt")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Create " + tmp.Sub("blocker") + " failed\n");
    EXPECT_FALSE(Exists(tmp.Sub("blocker/z")));

    EXPECT_TRUE(MakeFolder(tmp.Sub("m/n/o")));
    EXPECT_TRUE(IsFolder(tmp.Sub("m/n/o")));
    testing::internal::CaptureStderr();
    // The path is an existing file, not a folder.
    EXPECT_FALSE(MakeFolder(tmp.Sub("blocker")));
    testing::internal::GetCapturedStderr();
}

TEST(FileUtils, ListFolderToDepthAndCollectByExtension)
{
    TempDir tmp;
    for (const char *pszFile : {"a.JPG", "b.jpg", "c.png", "noext", "sub/d.jpg", "sub/deeper/e.jpg"})
        ASSERT_TRUE(WriteTextFile(tmp.Sub(pszFile), "x"));

    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Depth 1 lists the files of the top folder only; even "sub" is not listed.
    std::unique_ptr<FolderNode> pFlat = ListFolder(tmp.Path(), 1);
    ASSERT_TRUE(pFlat);
    EXPECT_EQ(pFlat->vFiles.size(), 4u);
    EXPECT_TRUE(pFlat->vFolders.empty());
    // Extension matching ignores case: ".jpg" finds a.JPG.
    EXPECT_EQ(sorted(CollectByExtension(*pFlat, ".jpg", EntryField::Name, true)),
              (std::vector<std::string>{"a.JPG", "b.jpg"}));

    std::unique_ptr<FolderNode> pTree = ListFolder(tmp.Path(), 2);
    ASSERT_TRUE(pTree);
    ASSERT_EQ(pTree->vFolders.size(), 1u);
    EXPECT_EQ(pTree->vFolders[0].strName, "sub");
    EXPECT_TRUE(pTree->vFolders[0].bIsFolder);
    // The last argument true descends into listed sub-folders: sub/d.jpg is found, and sub/deeper
    // is beyond depth 2.
    EXPECT_EQ(sorted(CollectByExtension(*pTree, ".JPG", EntryField::Path, true)),
              (std::vector<std::string>{tmp.Sub("a.JPG"), tmp.Sub("b.jpg"), tmp.Sub("sub/d.jpg")}));
    // Without descending, only the top-level files match; Title drops the extension.
    EXPECT_EQ(sorted(CollectByExtension(*pTree, ".jpg", EntryField::Title, false)),
              (std::vector<std::string>{"a", "b"}));
    // An empty extension matches only the file that has none.
    EXPECT_EQ(CollectByExtension(*pTree, "", EntryField::Name, false), std::vector<std::string>{"noext"});

    EXPECT_EQ(ListFolder(tmp.Sub("missing"), 2), nullptr);
}

TEST(FileUtils, FileSizeOfMissingEmptyAndFolder)
{
    TempDir tmp;
    WriteTextFile(tmp.Sub("empty"), "");
    WriteTextFile(tmp.Sub("full"), std::string(2500, 'x'));
    EXPECT_EQ(FileSize(tmp.Sub("missing")), 0u);
    EXPECT_EQ(FileSize(tmp.Sub("empty")), 0u);
    EXPECT_EQ(FileSize(tmp.Sub("full")), 2500u);
    // A folder, like a missing file, reports 0.
    EXPECT_EQ(FileSize(tmp.Path()), 0u);
}

TEST(FileUtils, SecureDeleteOverwritesEveryBlockThreeTimes)
{
    TempDir tmp;
    std::string strFile = tmp.Sub("secret.bin"), strLink = tmp.Sub("second-name.bin");
    ASSERT_TRUE(WriteTextFile(strFile, Pattern(2500)));
    // A second name of the same file shows what was written before the unlink.
    ASSERT_EQ(link(strFile.c_str(), strLink.c_str()), 0);
    // Read-only permission does not stop the delete.
    chmod(strFile.c_str(), 0444);
    SecureDeleteFile(strFile, true);
    EXPECT_FALSE(Exists(strFile));

    std::string strLeft = ReadTextFile(strLink);
    ASSERT_EQ(strLeft.size(), 2500u);
    std::string strBlock = strLeft.substr(0, 1024);
    EXPECT_EQ(strBlock.compare(0, 16, "Data is Deleted,"), 0);
    EXPECT_EQ(strBlock.back(), '\0');
    // 2500 = 1024 + 1024 + 452: the 1024-byte block is repeated and cut at the file's length, so
    // the size is unchanged.
    EXPECT_EQ(strLeft, strBlock + strBlock + strBlock.substr(0, 452));

    ASSERT_TRUE(WriteTextFile(strFile, "plain"));
    unlink(strLink.c_str());
    ASSERT_EQ(link(strFile.c_str(), strLink.c_str()), 0);
    // false unlinks without overwriting: the second name still reads the original text.
    SecureDeleteFile(strFile, false);
    EXPECT_FALSE(Exists(strFile));
    EXPECT_EQ(ReadTextFile(strLink), "plain");
}

TEST(FileUtils, SecureDeleteOfLinkRemovesOnlyTheLink)
{
    TempDir tmp;
    ASSERT_TRUE(WriteTextFile(tmp.Sub("target.txt"), "keep me"));
    ASSERT_EQ(symlink(tmp.Sub("target.txt").c_str(), tmp.Sub("link.txt").c_str()), 0);
    // Only the link is removed; the target's text is untouched.
    SecureDeleteFile(tmp.Sub("link.txt"), true);
    EXPECT_FALSE(Exists(tmp.Sub("link.txt")));
    EXPECT_EQ(ReadTextFile(tmp.Sub("target.txt")), "keep me");
    mkdir(tmp.Sub("folder").c_str(), 0755);
    // A folder is not deleted by this call.
    SecureDeleteFile(tmp.Sub("folder"), false);
    EXPECT_TRUE(IsFolder(tmp.Sub("folder")));
}

TEST(FileUtils, DeleteTreeRecursesPatternsAndNeverFollowsLinks)
{
    TempDir tmp, outside;
    ASSERT_TRUE(WriteTextFile(outside.Sub("precious.jpg"), "x"));
    std::string strTree = tmp.Sub("project");
    for (const char *pszFile : {"a.tmp", "b.jpg", "sub/c.tmp", "sub/deeper/d.jpg"})
        ASSERT_TRUE(WriteTextFile(strTree + "/" + pszFile, "x"));
    ASSERT_EQ(symlink(outside.Path().c_str(), (strTree + "/sub/link").c_str()), 0);

    // With both flags false only top-level files matching the pattern go: sub/c.tmp stays.
    DeleteTree(strTree, false, false, "*.tmp");
    EXPECT_FALSE(Exists(strTree + "/a.tmp"));
    EXPECT_TRUE(Exists(strTree + "/b.jpg"));
    EXPECT_TRUE(Exists(strTree + "/sub/c.tmp"));

    // With no pattern given, every top-level file goes.
    DeleteTree(strTree, false, false);
    EXPECT_FALSE(Exists(strTree + "/b.jpg"));
    EXPECT_TRUE(IsFolder(strTree + "/sub")); // sub-folders stay without recursion, and so does the folder
    EXPECT_TRUE(IsFolder(strTree));

    // Everything goes, the folder included. The link inside sub is removed without the files it
    // points to.
    DeleteTree(strTree, true, true, "*.*");
    EXPECT_FALSE(Exists(strTree));
    EXPECT_TRUE(Exists(outside.Sub("precious.jpg")));
}

TEST(FileUtils, CopyFileCheckedCopiesWithTimesOrReportsWhy)
{
    TempDir tmp;
    std::string strSource = tmp.Sub("pkg/update.zip");
    ASSERT_TRUE(WriteTextFile(strSource, Pattern(200000)));
    // A fixed old time, so that the copy can be shown to carry it.
    SetMtime(strSource, 1600000000);

    std::string strTarget = tmp.Sub("new/folder/update.zip");
    ASSERT_EQ(CopyFileChecked(strSource, strTarget), CopyResult::Ok);
    EXPECT_EQ(ReadTextFile(strTarget), Pattern(200000));
    struct stat st {
    };
    ASSERT_EQ(stat(strTarget.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);

    EXPECT_EQ(CopyFileChecked(tmp.Sub("missing.zip"), tmp.Sub("t.zip")), CopyResult::NoFile);
    EXPECT_STREQ(CopyResultText(CopyResult::NoFile), "no file");
    // A failed copy leaves no target behind.
    EXPECT_FALSE(Exists(tmp.Sub("t.zip")));

    // A sparse file larger than the free space of its disk.
    struct statvfs sv {
    };
    ASSERT_EQ(statvfs(tmp.Path().c_str(), &sv), 0);
    std::string strHuge = tmp.Sub("huge.bin");
    // The comma expression first writes an empty file, then gives its path to truncate. This makes
    // a sparse file one byte larger than the free space without using that space.
    ASSERT_EQ(
        truncate((WriteTextFile(strHuge, ""), strHuge).c_str(), static_cast<off_t>(sv.f_bavail * sv.f_frsize + 1)), 0);
    EXPECT_EQ(CopyFileChecked(strHuge, tmp.Sub("copy/huge.bin")), CopyResult::NoDisk);
    EXPECT_STREQ(CopyResultText(CopyResult::NoDisk), "no disk");
    // The disk check comes first: neither the target nor its folder exists afterwards.
    EXPECT_FALSE(Exists(tmp.Sub("copy/huge.bin")));

    ASSERT_TRUE(WriteTextFile(tmp.Sub("file-not-folder"), "x"));
    testing::internal::CaptureStderr();
    // The target's parent is a file.
    EXPECT_EQ(CopyFileChecked(strSource, tmp.Sub("file-not-folder/update.zip")), CopyResult::Failed);
    testing::internal::GetCapturedStderr();
}

TEST(FileUtils, NewestTimeLooksTwoLevelsDeep)
{
    TempDir tmp;
    std::string strFolder = tmp.Sub("p");
    ASSERT_TRUE(WriteTextFile(strFolder + "/a.js", "x"));
    ASSERT_TRUE(WriteTextFile(strFolder + "/sub/b.jpg", "x"));
    ASSERT_TRUE(WriteTextFile(strFolder + "/sub/deeper/c.jpg", "x"));
    SetMtime(strFolder + "/a.js", 1000);
    SetMtime(strFolder + "/sub/b.jpg", 5000);
    SetMtime(strFolder + "/sub/deeper/c.jpg", 9000); // three levels down: not looked at
    // The folders' times are set after their files are written, since each write updates them. At
    // 100, they are older than any file.
    SetMtime(strFolder + "/sub/deeper", 100);
    SetMtime(strFolder + "/sub", 100);
    SetMtime(strFolder, 100);

    FolderTimes tTimes;
    ASSERT_TRUE(NewestTime(strFolder, tTimes));
    // a.js 1000 and sub/b.jpg 5000 are seen; c.jpg's 9000 is two folders down and is not.
    EXPECT_EQ(tTimes.tNewestWrite, 5000);
    EXPECT_GT(tTimes.tCreation, 0);
    EXPECT_FALSE(NewestTime(tmp.Sub("missing"), tTimes));
}

TEST(FileUtils, RestoreImageCopyWorkedExamples)
{
    TempDir tmp;
    const std::string s = Bytes({0x10, 0x21, 0x32, 0x43, 0x54});
    ASSERT_TRUE(WriteTextFile(tmp.Sub("five.jpg"), s));
    RestoreImageCopy(tmp.Sub("five.jpg"), tmp.Sub("five_view.jpg"));
    // m = 3, k = 5: s4, s2, s0, s3, s1, each XOR 5.
    EXPECT_EQ(ReadTextFile(tmp.Sub("five_view.jpg")), Bytes({0x54 ^ 5, 0x32 ^ 5, 0x10 ^ 5, 0x43 ^ 5, 0x21 ^ 5}));
    // The source is left as it was.
    EXPECT_EQ(ReadTextFile(tmp.Sub("five.jpg")), s);

    const std::string strBig = Pattern(10000);
    ASSERT_TRUE(WriteTextFile(tmp.Sub("big.jpg"), strBig));
    // The longer target is truncated to the source's 10000 bytes.
    ASSERT_TRUE(WriteTextFile(tmp.Sub("big_view.jpg"), std::string(20000, 'o'))); // replaced, not patched
    RestoreImageCopy(tmp.Sub("big.jpg"), tmp.Sub("big_view.jpg"));
    std::string strView = ReadTextFile(tmp.Sub("big_view.jpg"));
    ASSERT_EQ(strView.size(), 10000u);
    // Only the first 4096 bytes are rearranged; the rest is copied as is.
    EXPECT_EQ(strView.substr(4096), strBig.substr(4096));
    const char k = 0x10;                     // 10000 AND 0xFF
    // Even bytes 4094 down to 0 fill out[0..2047]. Odd bytes 4095 down to 1 fill out[2048..4095],
    // just as s4, s2, s0 then s3, s1 in the five-byte case.
    EXPECT_EQ(strView[2047], strBig[0] ^ k); // even bytes backwards: first half
    EXPECT_EQ(strView[0], strBig[4094] ^ k);
    EXPECT_EQ(strView[4095], strBig[1] ^ k); // odd bytes backwards: second half
    EXPECT_EQ(strView[2048], strBig[4095] ^ k);

    // Restoring a file onto itself gives the same bytes as the separate copy.
    RestoreImageCopy(tmp.Sub("big.jpg"), tmp.Sub("big.jpg"));
    EXPECT_EQ(ReadTextFile(tmp.Sub("big.jpg")), strView);

    // A missing source creates no target.
    RestoreImageCopy(tmp.Sub("missing.jpg"), tmp.Sub("missing_view.jpg"));
    EXPECT_FALSE(Exists(tmp.Sub("missing_view.jpg")));
    RestoreImageCopy(tmp.Sub("five.jpg"), tmp.Sub("no/such/folder/view.jpg"));
    // The target's missing folders are not created.
    EXPECT_FALSE(Exists(tmp.Sub("no")));
}

TEST(FileUtils, DeleteProjectRemovesOnlyACataloguedProjectFolder)
{
    TempDir tmp;
    std::string strRoot = tmp.Sub("project");
    ASSERT_TRUE(WriteTextFile(strRoot + "/guid-1/project.js", "{}"));
    ASSERT_TRUE(WriteTextFile(strRoot + "/guid-1/input/color/location_01/h0_v0_color.jpg", "x"));
    ASSERT_TRUE(WriteTextFile(strRoot + "/guid-2/project.js", "{}"));
    // "" and ".." are in the catalogue, so they must be refused by the name check, not by the
    // lookup.
    std::map<std::string, std::string> mapCatalogue{{"guid-1", "guid-1"}, {"", ""}, {"..", ".."}};

    for (const char *pszBad : {"", "..", "missing"}) {
        SCOPED_TRACE(pszBad);
        EXPECT_FALSE(DeleteProject(mapCatalogue, strRoot, pszBad));
    }
    // On disk but not in the catalogue.
    EXPECT_FALSE(DeleteProject(mapCatalogue, strRoot, "guid-2")); // not in the catalogue
    // A name climbing out with ".." is refused even though the folder it reaches exists.
    EXPECT_FALSE(DeleteProjectFolder(strRoot, "guid-2/../guid-1"));
    EXPECT_TRUE(Exists(strRoot + "/guid-1/project.js"));
    EXPECT_TRUE(Exists(strRoot + "/guid-2/project.js"));

    EXPECT_TRUE(DeleteProject(mapCatalogue, strRoot, "guid-1"));
    EXPECT_FALSE(Exists(strRoot + "/guid-1"));
    // Success removes the catalogue entry as well as the folder.
    EXPECT_EQ(mapCatalogue.count("guid-1"), 0u);
    EXPECT_TRUE(Exists(strRoot + "/guid-2/project.js"));
}

// A folder that cannot be removed whole is reported, and the project stays
// in the catalogue (and on disk, project file included) with what is left.
TEST(FileUtils, DeleteProjectThatCannotBeRemovedIsReported)
{
    TempDir tmp;
    const std::string strRoot = tmp.Sub("project");
    ASSERT_TRUE(WriteTextFile(strRoot + "/guid-1/project.js", "{}"));
    UndeletableFile locked(strRoot + "/guid-1/input/color/location_01/h0_v0_color.jpg");
    // The file system may be unable to lock a file; the test is skipped rather than failed.
    if (!locked.IsLocked())
        GTEST_SKIP() << "this file system cannot lock a file against deletion";
    std::map<std::string, std::string> mapCatalogue{{"guid-1", "guid-1"}};
    EXPECT_FALSE(DeleteProject(mapCatalogue, strRoot, "guid-1"));
    // On failure the catalogue entry is kept.
    EXPECT_EQ(mapCatalogue.count("guid-1"), 1u);
    // Its file is kept: the list still shows it and it still opens.
    EXPECT_TRUE(Exists(strRoot + "/guid-1/project.js"));
}
