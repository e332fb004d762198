// Timed program: the console's whole upload of a packed three-node project
// (packing that reuses the archives, the remote folder, one rsync over ssh
// per archive, registration) to a local sshd, divided by one plain
// "rsync -a" of the same archives to the same server; and the object path
// (the same upload to vesk-ossd) divided by WriteFile of the same archives.
// Runs in a private network namespace (the server is 192.168.0.200):
//   scripts/netns-run build/bin/bench_upload_transfer [MiB per node] [runs]
// Default 400 MiB per node (1.2 GiB of archives), best of 3 alternating runs.
// Goal: rsync ratio <= 1.3. Each route is also run with the transfer record
// turned off, next to the run with it, in alternating order (its record
// removed before each run, as for a first upload): recording the journey
// adds at most 2 % (ratio <= 1.02).
#include "app/async_exec.h"
#include "app/config.h"
#include "app/registry.h"
#include "oss_test_key.h"
#include "ossd_process.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"
#include "sshd_process.h"
#include "temp_dir.h"
#include "upload/headless_upload.h"
#include "upload/object_uploader.h"
#include "upload/upload_task.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

double Seconds(const std::function<bool()> &fn, bool &bOk)
{
    auto tStart = std::chrono::steady_clock::now();
    bOk = fn() && bOk;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

void WriteRandom(const std::string &strPath, size_t nSize, unsigned nSeed)
{
    std::mt19937_64 rng(nSeed);
    std::vector<uint64_t> vBlock(1 << 16);
    fs::create_directories(fs::path(strPath).parent_path());
    FILE *pFile = fopen(strPath.c_str(), "wb");
    for (size_t nDone = 0; pFile != nullptr && nDone < nSize; nDone += vBlock.size() * 8) {
        for (uint64_t &n : vBlock)
            n = rng();
        fwrite(vBlock.data(), 1, std::min(vBlock.size() * 8, nSize - nDone), pFile);
    }
    if (pFile != nullptr)
        fclose(pFile);
}

// A three-node project whose data folders hold nMiB per node, in the
// proportions of a real scan, with every node scanned; packed once.
std::unique_ptr<CProject> MakeProject(const std::string &strRoot, size_t nMiB)
{
    auto pProject = std::make_unique<CProject>(strRoot);
    pProject->CreateNew("bench", "op", "", "-Cxtion: -B -mhc0,hc180", "");
    const std::pair<const char *, int> vKinds[] = {{"align", 5}, {"depth", 25}, {"color", 40}, {"depth2", 30}};
    for (int i = 0; i < 3; ++i) {
        NodeInfo tNode;
        const int32_t nId = pProject->AddNode(tNode, 100 + 60 * i, 100);
        for (const auto &[pszKind, nShare] : vKinds)
            WriteRandom(NodeDataFolder(strRoot, pProject->GetGuid(), pszKind, nId) + "/data.bin",
                        (nMiB << 20) * nShare / 100, 17 * nId + nShare);
        pProject->SetNodeStatus(nId, NODE_STATUS_DONE);
    }
    pProject->SetCurrentNodeId(pProject->GetNodeList().front().node_id);
    pProject->Save(false);
    std::vector<std::string> vArchives;
    pProject->CompressData(
        -1, vArchives, [](int, int64_t, const std::string &, void *) { return true; }, nullptr);
    return pProject;
}

void EmptyFolder(const std::string &strFolder)
{
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(strFolder, ec))
        fs::remove_all(e.path(), ec);
}

bool ConsoleUpload(CProject &project, const std::string &strTo)
{
    GetConfig().OverrideUploadUrl(strTo);
    CHeadlessUpload upload;
    upload.Open(&project);
    return upload.Upload(-1, 3600 * 1000) && upload.Control().WasComplete();
}

bool PlainRsync(const std::vector<std::string> &vArchives, const std::string &strKey, const std::string &strDest)
{
    std::vector<std::string> vArgs = {
        "-a", "-e", "ssh -o 'StrictHostKeyChecking no' -o 'UserKnownHostsFile /dev/null' -i " + strKey};
    vArgs.insert(vArgs.end(), vArchives.begin(), vArchives.end());
    vArgs.push_back(strDest);
    int nExit = -1;
    return ShellRunAndWait("rsync", vArgs, &nExit) && nExit == 0;
}

bool PlainWriteFile(const std::vector<std::string> &vArchives)
{
    ObjectUploader uploader(ReadRegistryValue("oss_endpoint"), kOssTestKeyId, kOssTestKeySecret, UPLOAD_BUCKET);
    bool bOk = true;
    for (const std::string &strArchive : vArchives) {
        int nError = 0;
        bOk = uploader.WriteFile(strArchive, nError) && nError == 0 && bOk;
    }
    return bOk;
}

} // namespace

int main(int argc, char **argv)
{
    if (getenv("VESK_NETNS") == nullptr) {
        fprintf(stderr, "run inside the private network: scripts/netns-run %s [MiB per node] [runs]\n", argv[0]);
        return 2;
    }
    const size_t nMiB = argc > 1 ? static_cast<size_t>(std::max(1, atoi(argv[1]))) : 400;
    const int nRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    TempDir tDir;
    if (chdir(tDir.Path().c_str()) != 0)
        return 1;
    WriteTextFile("device/camera_model.txt", "depth_unit_m 0.001\n");
    WriteTextFile("config.js", "{\"uploadurl\":\"192.168.0.200\"}\n");
    // The upload queue and the other per-user files stay in the run's folder.
    setenv("XDG_DATA_HOME", tDir.Sub("xdg").c_str(), 1);
    GetConfig().Load(tDir.Path());
    const std::string strKey = tDir.Sub("sshkey");
    SshdProcess tSshd;
    OssdProcess tOssd;
    if (!tSshd.Start(strKey) || !tOssd.Start(tDir.Sub("oss"), {OssTestKeyArg()})) {
        fprintf(stderr, "the servers did not start\n");
        return 1;
    }
    WriteTextFile(tDir.Sub("registry.conf"), "oss_endpoint=" + tOssd.Endpoint() + "\nreg_url=http://" +
                                                 tOssd.Endpoint() + "\n" + OssTestKeyRegistryLines());
    setenv("VESK_REGISTRY_FILE", tDir.Sub("registry.conf").c_str(), 1);

    std::unique_ptr<CProject> pProject = MakeProject(tDir.Sub("project"), nMiB);
    const std::string strGuid = pProject->GetGuid();
    std::vector<std::string> vArchives;
    for (const auto &e : fs::directory_iterator(ArchiveFolder(tDir.Sub("project"), strGuid)))
        vArchives.push_back(e.path().string());
    std::sort(vArchives.begin(), vArchives.end());
    const std::string strRemote = SshdProcess::RemoteZipFolder(strGuid);
    const std::string strStored = tDir.Sub("oss/") + UPLOAD_BUCKET + "/" + strGuid;

    // Keep the report readable: the upload prints a line per step.
    fflush(stdout);
    int nSavedOut = dup(STDOUT_FILENO), nSavedErr = dup(STDERR_FILENO), nNull = open("/dev/null", O_WRONLY);
    if (getenv("VESK_BENCH_VERBOSE") == nullptr) {
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
    }
    bool bOk = true;
    double dConsole = 1e9, dRsync = 1e9, dConsoleOss = 1e9, dWriteFile = 1e9;
    double dNoRecord = 1e9, dNoRecordOss = 1e9;
    const std::string strRecord = TransferRecordPath(pProject->GetProjectFolder());
    auto Upload = [&](const std::string &strTo, bool bRecord, double &dBest) {
        if (strTo == "oss")
            fs::remove_all(strStored);
        else
            EmptyFolder(strRemote);
        fs::remove(strRecord);
        SetTransferRecording(bRecord);
        dBest = std::min(dBest, Seconds([&] { return ConsoleUpload(*pProject, strTo); }, bOk));
        SetTransferRecording(true);
    };
    for (int i = 0; i < nRuns; ++i) {
        for (const char *pszTo : {"192.168.0.200", "oss"}) {
            const bool bOss = std::string(pszTo) == "oss";
            for (bool bRecord : {i % 2 == 0, i % 2 != 0})
                Upload(pszTo, bRecord, bRecord ? (bOss ? dConsoleOss : dConsole) : (bOss ? dNoRecordOss : dNoRecord));
        }
        EmptyFolder(strRemote);
        dRsync = std::min(
            dRsync,
            Seconds([&] { return PlainRsync(vArchives, strKey, "vesk@192.168.0.200:" + strRemote + "/"); }, bOk));
        fs::remove_all(strStored);
        dWriteFile = std::min(dWriteFile, Seconds([&] { return PlainWriteFile(vArchives); }, bOk));
    }
    dup2(nSavedOut, STDOUT_FILENO);
    dup2(nSavedErr, STDERR_FILENO);
    fs::remove_all("/home/vesk/data/" + strGuid);

    size_t nBytes = 0;
    for (const std::string &strArchive : vArchives)
        nBytes += fs::file_size(strArchive);
    printf("archives: %zu, %.1f MiB; best of %d alternating runs\n", vArchives.size(), nBytes / 1048576.0, nRuns);
    printf("console upload over rsync: %.2f s   plain rsync -a: %.2f s   ratio %.2f (goal <= 1.3)\n", dConsole, dRsync,
           dConsole / dRsync);
    printf("console upload to object storage: %.2f s   WriteFile of the archives: %.2f s   ratio %.2f\n", dConsoleOss,
           dWriteFile, dConsoleOss / dWriteFile);
    printf("transfer record, rsync: %.2f s with, %.2f s without, ratio %.3f (goal <= 1.02)\n", dConsole, dNoRecord,
           dConsole / dNoRecord);
    printf("transfer record, object storage: %.2f s with, %.2f s without, ratio %.3f (goal <= 1.02)\n", dConsoleOss,
           dNoRecordOss, dConsoleOss / dNoRecordOss);
    if (!bOk)
        printf("some runs failed: the times above are not comparable\n");
    return bOk ? 0 : 1;
}
