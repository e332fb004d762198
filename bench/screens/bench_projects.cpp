/*
 * Writes and reads synthetic project folders for the list benchmarks. ProjectText builds in-memory
 * records whose every field derives from the project index and turns them into compact JSON text.
 * WriteBenchProjects lays that text out as folders b0, b1 and so on. RewriteBenchProject replaces
 * one file through a temporary file and a rename. PlainReadProjects reads every project.js back
 * whole as the reference cost.
 */
#include "bench_projects.h"

#include "project/fixed_text.h"
#include "project/json_file.h"
#include "project/project_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace
{

std::string ProjectText(int i, int nNodes)
{
    auto pContent = std::make_unique<ProjectContent>();
    ProjectInfo &t = pContent->tInfo;
    char szCtime[32];
    // The creation time follows i: project 30 gets month 7, day 3, hour 6 and minute 30.
    std::snprintf(szCtime, sizeof szCtime, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    CopyFixedText(t.guid, "b" + std::to_string(i));
    CopyFixedText(t.name, "项目" + std::to_string(i));
    CopyFixedText(t.creator, "system");
    CopyFixedText(t.ctime, szCtime);
    CopyFixedText(t.utime, szCtime);
    CopyFixedText(t.desp, "基准测试用的项目");
    CopyFixedText(t.sweep_param, "-chauto,none -M1 -mhc0,hc60x5,h60 HV6x3");
    t.upload_status = i % 3;
    t.scene_count = 1 + i % 2;
    t.image_count = 54;
    // Each project gets one or two scenes, by the parity of i, with scene ids counted from 0.
    for (int s = 0; s < t.scene_count; ++s) {
        SceneInfo &scene = pContent->mapScenes[s];
        scene.scene_id = s;
        CopyFixedText(scene.name, "场景" + std::to_string(s + 1));
    }
    // Nodes are numbered from 1 to nNodes, and each names the previous one as pnode_id, so node 1
    // gets 0. Node 3 sits at (121, 119).
    for (int n = 1; n <= nNodes; ++n) {
        NodeInfo &node = pContent->mapNodes[n];
        node.node_id = n;
        node.pnode_id = n - 1;
        node.status = 2;
        node.timecost = 95;
        node.room_no = n % 9;
        node.x = 100 + n * 7 % 900;
        node.y = 80 + n * 13 % 600;
        CopyFixedText(node.desp, "采集点说明文字");
    }
    return CompactJsonText(ProjectToJson(*pContent));
}

} // namespace

size_t WriteBenchProjects(const std::string &strRoot, int nProjects, int nNodes)
{
    size_t nBytes = 0;
    for (int i = 0; i < nProjects; ++i) {
        const std::string strFolder = strRoot + "/b" + std::to_string(i);
        fs::create_directories(strFolder);
        const std::string strText = ProjectText(i, nNodes);
        std::ofstream(strFolder + "/project.js", std::ios::binary) << strText;
        nBytes += strText.size();
    }
    return nBytes;
}

void RewriteBenchProject(const std::string &strRoot, int i, int nNodes)
{
    const std::string strPath = strRoot + "/b" + std::to_string(i) + "/project.js";
    std::ofstream(strPath + ".tmp", std::ios::binary) << ProjectText(i, nNodes);
    // The rename replaces the old file in one step, so a reader sees either the whole old text or
    // the whole new text.
    fs::rename(strPath + ".tmp", strPath);
}

size_t PlainReadProjects(const std::string &strRoot)
{
    size_t nBytes = 0;
    // Every entry in strRoot is treated as a project folder. A folder with no project.js reads as
    // zero bytes.
    for (const auto &entry : fs::directory_iterator(strRoot)) {
        std::ifstream in(entry.path() / "project.js", std::ios::binary);
        std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        nBytes += strData.size();
    }
    return nBytes;
}
