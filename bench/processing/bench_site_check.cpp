// The site check of a 300-node project (three floors of 100 nodes, 2 m
// apart, 120 verified files per node on disk, every node uploaded, marks on
// each floor), against a reference in the same run: the console's own read
// of the same transfer record into Json::Value (ReadTransferRecord), which
// the check replaced with a lighter parse. Runs alternate, best of seven.
// Prints both times, their ratio and the goal; exits 1 when the goal is missed.
#include "processing/archive_paths.h"
#include "processing/site_facts.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kScenes = 3, kNodesPerScene = 100, kFilesPerNode = 120;

double Ms(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void WriteFile(const std::string &strPath, const std::string &strText)
{
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    FILE *p = fopen(strPath.c_str(), "w");
    if (p != nullptr) {
        fputs(strText.c_str(), p);
        fclose(p);
    }
}

// Every node DONE, its files on disk and in the record, its archives on the server.
void MakeProject(CProject &project)
{
    project.CreateNew("bench", "crew", "", "default", "");
    for (int s = 1; s < kScenes; ++s)
        project.AddScene(SceneInfo{});
    std::vector<std::string> vMap(kScenes);
    for (int i = 0; i < kScenes * kNodesPerScene; ++i) {
        const int nScene = i / kNodesPerScene, nIndex = i % kNodesPerScene;
        project.SetCurrentSceneId(nScene);
        NodeInfo t;
        project.AddNode(t, 0, 0);
        project.UpdateNode(t.node_id, [&](NodeInfo &n) {
            n.status = NODE_STATUS_DONE;
            n.pnode_id = nIndex == 0 ? 0 : t.node_id - 1;
        });
        // Rows of ten, walked to and fro: every node 2 m from the one before.
        const int nRow = nIndex / 10, nColumn = nRow % 2 == 0 ? nIndex % 10 : 9 - nIndex % 10;
        vMap[nScene] += std::to_string(t.node_id) + " 0 0 " + std::to_string(nColumn * 2000) + ".0 " +
                        std::to_string(nRow * 2000) + ".0 0.000 0.800\n";
        MarkInfo m;
        m.scene_id = nScene, m.type = MARK_TYPE_WINDOW;
        if (nIndex == 0)
            project.AddMark(m);
    }
    for (int s = 0; s < kScenes; ++s) {
        const std::string strScene = SceneOutputFolder(project.GetProjectRoot(), project.GetGuid(), s);
        WriteFile(strScene + "map.txt", vMap[s]);
        WriteFile(strScene + "out_thumb_info.txt", "10.0\n");
    }
    const std::vector<std::string> vArchives = ProjectArchivePaths(project, -1);
    UpdateTransferRecord(project.GetProjectFolder(), [&](Json::Value &js) {
        for (const NodeInfo &t : project.GetNodeList()) {
            Json::Value &jsEntry = js[NodeFolderName(t.node_id)];
            jsEntry[TRANSFER_HOP_DEVICE]["state"] = "ok";
            jsEntry[TRANSFER_HOP_LOCAL]["state"] = "ok";
            for (int f = 0; f < kFilesPerNode; ++f) {
                const std::string strLocal =
                    "color/" + NodeFolderName(t.node_id) + "/h" + std::to_string(f) + "_v0_color.jpg";
                WriteFile(project.GetProjectFolder() + "/input/" + strLocal, "x");
                jsEntry[TRANSFER_HOP_LOCAL]["files"][strLocal]["size"] = 1;
                jsEntry[TRANSFER_HOP_LOCAL]["files"][strLocal]["crc32"] = "8cdc1683";
            }
        }
        for (const std::string &strPath : vArchives) {
            const std::string strName = std::filesystem::path(strPath).filename().string();
            js[TransferEntryOfArchive(strName)][TRANSFER_HOP_SERVER]["oss"]["archives"][strName]["state"] = "ok";
        }
    });
    project.Save(false);
}

} // namespace

int main()
{
    TempDir dir;
    CProject project(dir.Sub("project"));
    fprintf(stderr, "making a project of %d nodes with %d files each...\n", kScenes * kNodesPerScene, kFilesPerNode);
    {
        // The project's traces of its saves go to standard error: standard output is the result.
        fflush(stdout);
        const int fdOut = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        MakeProject(project);
        fflush(stdout);
        dup2(fdOut, STDOUT_FILENO);
        close(fdOut);
    }
    double dCheck = 1e9, dReference = 1e9;
    bool bReady = false;
    for (int i = 0; i < 7; ++i) {
        auto t = Clock::now();
        bReady = RunSiteCheck(project).IsReady();
        dCheck = std::min(dCheck, Ms(t));
        t = Clock::now();
        const bool bRead = ReadTransferRecord(project.GetProjectFolder()).isObject();
        dReference = std::min(dReference, Ms(t));
        if (!bRead)
            return 1;
    }
    printf("site check of %d nodes (%d files each): %.1f ms (goal: under 100 ms), project %s\n",
           kScenes * kNodesPerScene, kFilesPerNode, dCheck, bReady ? "ready" : "not ready");
    printf("reference, reading the transfer record into Json::Value: %.1f ms; ratio %.2f\n", dReference,
           dCheck / dReference);
    return dCheck < 100 && bReady ? 0 : 1;
}
