// How far a project's data got on its journey to the server, read from its
// transfer record (project/transfer_record.h), for the screens: the stage of
// one node for its info box on the plan, and whether every node is verified
// on a target for the project list's upload badge.
#pragma once

#include <cstdint>
#include <json/value.h>
#include <string>

// The furthest hop the node reached: "已上传并校验" (every archive of it
// checked on one target), "已打包", "已下载并校验", or the hop that failed
// ("下载校验失败", "打包校验失败", "上传校验失败"); empty when the record
// says nothing of the node.
std::string NodeJourneyStage(const Json::Value &jsRecord, int32_t nNode);

// Every node entry and base.7z have each archive checked on one target.
bool IsVerifiedOnServer(const Json::Value &jsRecord);

enum class ServerVerified { NoRecord, No, Yes };
// The same for a project folder; a project without a record (an older one,
// or one of the Windows console) answers NoRecord. The answer is kept until
// the record file changes, so a page of the list costs a stat per project.
ServerVerified ProjectVerifiedOnServer(const std::string &strProjectFolder);
