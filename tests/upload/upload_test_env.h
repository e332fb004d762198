// A packed-ready project for the upload tests: a three-node (or smaller)
// project whose nodes are all scanned, a start directory with config.js, the
// object storage and registration stand-in (vesk-ossd) on loopback, and,
// when asked, a real sshd as the upload server on 192.168.0.200.
#pragma once

#include "app/config.h"
#include "oss_test_env.h"
#include "pack_fixture.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "sshd_process.h"
#include "upload/upload_task.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// One exposure per position, so no fusing: packing stays quick.
inline constexpr const char *kUploadParam = "-Cxtion: -B -mhc0,hc180";

// The summary the device writes for a node ("kind,file name,size" per file),
// so that the scan's record of the node can be made.
inline void WriteDeviceSummary(CProject &p, int32_t nNode)
{
    std::string strText;
    for (const char *pszKind : {"align", "color", "depth", "depth2", "color2"}) {
        std::error_code ec;
        for (const auto &e :
             std::filesystem::directory_iterator(NodeDataFolder(p.GetProjectRoot(), p.GetGuid(), pszKind, nNode), ec))
            if (e.path().extension() != ".7z")
                strText += std::string(pszKind) + "," + e.path().filename().string() + "," +
                           std::to_string(e.file_size()) + "\r\n";
    }
    WriteTextFile(NodeSummaryFile(p.GetProjectRoot(), p.GetGuid(), nNode), strText);
}

class UploadTestEnv
{
public:
    // The per-user files (the upload queue among them) live in the test's
    // folder, for this process and the veskctl it starts.
    UploadTestEnv()
    {
        setenv("XDG_DATA_HOME", (StartDir() + "/xdg").c_str(), 1);
        GetConfig().Load(StartDir());
    }
    // The registry's reg_url points at vesk-ossd; false when it does not start.
    bool StartOssd(const std::vector<std::string> &vExtraArgs = {})
    {
        m_oss.Ossd().Stop();
        if (!m_oss.Start(vExtraArgs))
            return false;
        const std::string strRegistry = m_oss.Dir().Sub("registry.conf");
        WriteTextFile(strRegistry, "oss_endpoint=" + m_oss.Ossd().Endpoint() + "\nreg_url=http://" +
                                       m_oss.Ossd().Endpoint() + "\n" + OssTestKeyRegistryLines());
        setenv("VESK_REGISTRY_FILE", strRegistry.c_str(), 1);
        return true;
    }
    bool StartSshd(int nRsyncDelaySec = 0)
    {
        m_bServed = true;
        return m_sshd.Start(StartDir() + "/sshkey", "192.168.0.200", 22, nRsyncDelaySec);
    }

    void SetUploadUrl(const std::string &strUrl)
    {
        WriteTextFile(StartDir() + "/config.js", "{\"uploadurl\":\"" + strUrl + "\"}\n");
        GetConfig().Load(StartDir());
    }

    CProject &MakeProject(int nNodes)
    {
        CProject &p = m_pack.Make(kUploadParam, nNodes);
        m_bMade = true;
        for (const NodeInfo &tNode : p.GetNodeList())
            p.SetNodeStatus(tNode.node_id, NODE_STATUS_DONE);
        p.SetCurrentNodeId(p.GetNodeList().front().node_id);
        p.Save(false);
        return p;
    }

    std::string StartDir() const
    {
        char szDir[4096];
        return getcwd(szDir, sizeof(szDir)) != nullptr ? szDir : ".";
    }
    std::string Guid() { return m_pack.Project().GetGuid(); }
    std::string LocalArchive(const std::string &strName) const { return m_pack.Zip(strName); }
    std::vector<std::string> LocalArchives() const
    {
        std::vector<std::string> vNames;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(m_pack.Zip("")), ec))
            vNames.push_back(e.path().filename().string());
        return vNames;
    }
    std::string RemoteArchive(const std::string &strName)
    {
        return ReadTextFile(SshdProcess::RemoteZipFolder(Guid()) + "/" + strName);
    }
    std::string StoredArchive(const std::string &strName)
    {
        return m_oss.StoredObject(UPLOAD_BUCKET, Guid() + "/zipdata/" + strName);
    }
    std::string Registrations() { return ReadTextFile(m_oss.Dir().Sub("root/.ossd/registrations.jsonl")); }
    std::string UploadLog() { return ReadTextFile(m_pack.Root() + "/" + Guid() + "/input/log/upload.log"); }
    std::string NodeArchive(const char *pszKind, int nIndex)
    {
        char szName[64];
        snprintf(szName, sizeof(szName), "%s_location_%02d.7z", pszKind,
                 m_pack.Project().GetNodeList()[nIndex].node_id);
        return szName;
    }
    std::string NodeFolder(const std::string &strKind, int nIndex)
    {
        return m_pack.NodeFolder(strKind, m_pack.Project().GetNodeList()[nIndex].node_id);
    }

    OssTestEnv &Oss() { return m_oss; }
    SshdProcess &Sshd() { return m_sshd; }

    ~UploadTestEnv()
    {
        m_sshd.Stop();
        std::error_code ec;
        // Only a test that served the upload owns its folder on the server:
        // another test's project may have the same guid.
        if (m_bMade && m_bServed)
            std::filesystem::remove_all("/home/vesk/data/" + m_pack.Project().GetGuid(), ec);
    }

private:
    PackFixture m_pack; // the start directory is the current directory while it lives
    OssTestEnv m_oss;
    SshdProcess m_sshd;
    bool m_bMade = false;
    bool m_bServed = false;
};
