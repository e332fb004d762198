/*
 * Converts between a ProjectContent and the single JSON object kept in project.js. The writers put
 * the header members at the top level and store each record kind as two parallel arrays: an id
 * list and an info list in map order. The readers go the other way through type-checked helpers
 * and build a fresh ProjectContent, which replaces the caller's content only when the root is an
 * object. ReadProjectSummaryWhole parses the whole file but fills only the header, with its own
 * byte caps, and can also report the node list's length.
 */
#include "project/project_file.h"

#include "project/fixed_text.h"
#include "project/json_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

// Reading: a member whose JSON type differs from the format's reads as its
// absent value. Integers accept any JSON number that is a whole value in range
// (jsoncpp's isInt/isUInt); "error" also takes a negative int as its bit
// pattern; "standalone" also takes a JSON boolean; "r" takes any number a float
// can hold; text takes strings only. List records that are not objects are
// skipped.

namespace
{

// Returns null both for a missing key and for a receiver that is not an object, so each reader
// below needs only one null check.
const Json::Value *Member(const Json::Value &jsObject, const char *pszKey)
{
    if (!jsObject.isObject())
        return nullptr;
    return jsObject.find(pszKey, pszKey + strlen(pszKey));
}

// nAbsent exists so the header can default scene_count to 1. A whole number such as 3.0 reads as
// 3, while 3.5 or the string "3" gives nAbsent.
int32_t ReadInt(const Json::Value &jsObject, const char *pszKey, int32_t nAbsent = 0)
{
    const Json::Value *pValue = Member(jsObject, pszKey);
    return pValue != nullptr && pValue->isInt() ? pValue->asInt() : nAbsent;
}

// isUInt is tried first, so values above INT32_MAX, such as 4294967295, keep their value. A
// negative int such as -1 falls through to the cast and becomes 0xFFFFFFFF.
uint32_t ReadBits(const Json::Value &jsObject, const char *pszKey)
{
    const Json::Value *pValue = Member(jsObject, pszKey);
    if (pValue == nullptr)
        return 0;
    if (pValue->isUInt())
        return pValue->asUInt();
    return pValue->isInt() ? static_cast<uint32_t>(pValue->asInt()) : 0;
}

bool ReadFlag(const Json::Value &jsObject, const char *pszKey)
{
    const Json::Value *pValue = Member(jsObject, pszKey);
    if (pValue == nullptr)
        return false;
    // A boolean wins. Otherwise any nonzero whole number such as 2 reads true, while 0.5 or a
    // string reads false.
    if (pValue->isBool())
        return pValue->asBool();
    // asDouble holds every integral value; asLargestInt throws from 2^63 on.
    return pValue->isIntegral() && pValue->asDouble() != 0.0;
}

// A number a float cannot hold reads as absent: kept as infinity it would be
// written back as a number no JSON reader accepts.
float ReadReal(const Json::Value &jsObject, const char *pszKey)
{
    const Json::Value *pValue = Member(jsObject, pszKey);
    // jsoncpp's isDouble also accepts integer values, so "r": 2 reads as 2.0f.
    if (pValue == nullptr || !pValue->isDouble())
        return 0.0f;
    double d = pValue->asDouble();
    // For example, 1e39 is above FLT_MAX and reads as 0.0f instead of overflowing to infinity.
    return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : 0.0f;
}

std::string ReadText(const Json::Value &jsObject, const char *pszKey)
{
    const Json::Value *pValue = Member(jsObject, pszKey);
    return pValue != nullptr && pValue->isString() ? pValue->asString() : std::string();
}

// nMaxBytes defaults to one less than the array size. The summary reader passes smaller caps.
template <size_t N>
void ReadTextInto(char (&szField)[N], const Json::Value &jsObject, const char *pszKey, size_t nMaxBytes = N - 1)
{
    CopyFixedText(szField, ReadText(jsObject, pszKey), nMaxBytes);
}

Json::Value NodeToJson(const NodeInfo &t)
{
    // standalone is written as 0 or 1, which ReadFlag accepts, and error as unsigned, so ReadBits
    // gets it back through isUInt unchanged. sequence is not written, because the reader derives
    // it from the array position.
    Json::Value js(Json::objectValue);
    js["node_id"] = t.node_id;
    js["pnode_id"] = t.pnode_id;
    js["type"] = t.type;
    js["room_no"] = t.room_no;
    js["scene_id"] = t.scene_id;
    js["status"] = t.status;
    js["desp"] = t.desp;
    js["timecost"] = t.timecost;
    js["standalone"] = t.standalone ? 1 : 0;
    js["error"] = Json::UInt(t.error);
    js["x"] = t.x;
    js["y"] = t.y;
    return js;
}

Json::Value SceneToJson(const SceneInfo &t)
{
    Json::Value js(Json::objectValue);
    js["scene_id"] = t.scene_id;
    js["floor_id"] = t.floor_id;
    js["scene_x_offset"] = t.scene_x_offset;
    js["scene_y_offset"] = t.scene_y_offset;
    js["name"] = t.name;
    js["desp"] = t.desp;
    return js;
}

Json::Value MarkToJson(const MarkInfo &t)
{
    Json::Value js(Json::objectValue);
    js["mark_id"] = t.mark_id;
    js["scene_id"] = t.scene_id;
    js["type"] = t.type;
    js["x"] = t.x;
    js["y"] = t.y;
    js["x2"] = t.x2;
    js["y2"] = t.y2;
    // Widened to double, which holds every float exactly; ReadReal narrows it back.
    js["r"] = static_cast<double>(t.r);
    return js;
}

void HeaderToJson(const ProjectInfo &t, Json::Value &js)
{
    // The version is always written as "1.2". No reader in this file reads "ver", and y_flag is
    // not written.
    js["ver"] = "1.2";
    js["guid"] = t.guid;
    js["ctime"] = t.ctime;
    js["utime"] = t.utime;
    js["upload_time"] = t.upload_time;
    js["status"] = t.status;
    js["creator"] = t.creator;
    js["name"] = t.name;
    js["desp"] = t.desp;
    js["sweep_param"] = t.sweep_param;
    js["dev_param"] = t.dev_param;
    js["image_count"] = t.image_count;
    js["customer_project_id"] = t.customer_project_id;
    js["dev_id"] = t.dev_id;
    js["dev_ver"] = t.dev_ver;
    js["dev_mac"] = t.dev_mac;
    js["oper_ver"] = t.oper_ver;
    js["scene_count"] = t.scene_count;
    js["upload_status"] = t.upload_status;
}

// Each id and its record are appended in the same step, so element i of the info array belongs to
// element i of the id list. The id list carries the map key, not the record's own id field.
template <typename Record, typename ToJson>
void ListToJson(const std::map<int32_t, Record> &mapRecords, const char *pszList, const char *pszInfo, ToJson toJson,
                Json::Value &js)
{
    for (const auto &[nId, tRecord] : mapRecords) {
        js[pszList].append(nId);
        js[pszInfo].append(toJson(tRecord));
    }
}

// sequence is not set here; ListFromJson fills it from the element's position.
NodeInfo NodeFromJson(const Json::Value &js)
{
    NodeInfo t;
    t.node_id = ReadInt(js, "node_id");
    t.pnode_id = ReadInt(js, "pnode_id");
    t.type = ReadInt(js, "type");
    t.room_no = ReadInt(js, "room_no");
    t.scene_id = ReadInt(js, "scene_id");
    t.status = ReadInt(js, "status");
    ReadTextInto(t.desp, js, "desp");
    t.timecost = ReadInt(js, "timecost");
    t.standalone = ReadFlag(js, "standalone");
    t.error = ReadBits(js, "error");
    t.x = ReadInt(js, "x");
    t.y = ReadInt(js, "y");
    return t;
}

SceneInfo SceneFromJson(const Json::Value &js)
{
    SceneInfo t;
    t.scene_id = ReadInt(js, "scene_id");
    t.floor_id = ReadInt(js, "floor_id");
    t.scene_x_offset = ReadInt(js, "scene_x_offset");
    t.scene_y_offset = ReadInt(js, "scene_y_offset");
    ReadTextInto(t.name, js, "name");
    ReadTextInto(t.desp, js, "desp");
    return t;
}

MarkInfo MarkFromJson(const Json::Value &js)
{
    MarkInfo t;
    t.mark_id = ReadInt(js, "mark_id");
    t.scene_id = ReadInt(js, "scene_id");
    t.type = ReadInt(js, "type");
    t.x = ReadInt(js, "x");
    t.y = ReadInt(js, "y");
    t.x2 = ReadInt(js, "x2");
    t.y2 = ReadInt(js, "y2");
    t.r = ReadReal(js, "r");
    return t;
}

// Element i of the info array for every entry of the id list; the first
// record of an id wins.
template <typename Record, typename FromJson>
void ListFromJson(const Json::Value &jsRoot, const char *pszList, const char *pszInfo, FromJson fromJson,
                  int32_t Record::*pId, std::map<int32_t, Record> &mapRecords)
{
    const Json::Value *pList = Member(jsRoot, pszList);
    const Json::Value *pInfo = Member(jsRoot, pszInfo);
    if (pList == nullptr || !pList->isArray() || pInfo == nullptr || !pInfo->isArray())
        return;
    // Entries past the shorter array are ignored. For example, 3 ids and 2 records load at most 2
    // records.
    const Json::ArrayIndex nCount = std::min(pList->size(), pInfo->size());
    for (Json::ArrayIndex i = 0; i < nCount; ++i) {
        // The id list's values are never read; only its length matters, and the map key comes from
        // the record's own id field.
        const Json::Value &jsElement = (*pInfo)[i];
        if (!jsElement.isObject())
            continue;
        Record tRecord = fromJson(jsElement);
        // sequence is the index in the info array, counting skipped non-objects. So elements 0 and
        // 2 being objects and 1 a string gives sequences 0 and 2.
        if constexpr (std::is_same_v<Record, NodeInfo>)
            tRecord.sequence = static_cast<int32_t>(i);
        // emplace keeps the first record of a duplicate id. A record without its id member lands
        // under id 0.
        mapRecords.emplace(tRecord.*pId, tRecord);
    }
}

// Unlike the summary reader, this leaves y_flag as it was in the ProjectInfo it is given.
void HeaderFromJson(const Json::Value &js, ProjectInfo &t)
{
    ReadTextInto(t.guid, js, "guid");
    t.image_count = ReadInt(js, "image_count");
    t.status = ReadInt(js, "status");
    t.scene_count = ReadInt(js, "scene_count", 1);
    t.upload_status = ReadInt(js, "upload_status", 0);
    ReadTextInto(t.ctime, js, "ctime");
    ReadTextInto(t.utime, js, "utime");
    ReadTextInto(t.upload_time, js, "upload_time");
    ReadTextInto(t.creator, js, "creator");
    ReadTextInto(t.name, js, "name");
    ReadTextInto(t.desp, js, "desp");
    ReadTextInto(t.sweep_param, js, "sweep_param");
    ReadTextInto(t.dev_param, js, "dev_param");
    ReadTextInto(t.customer_project_id, js, "customer_project_id");
    ReadTextInto(t.dev_id, js, "dev_id");
    ReadTextInto(t.dev_ver, js, "dev_ver");
    ReadTextInto(t.dev_mac, js, "dev_mac");
    ReadTextInto(t.oper_ver, js, "oper_ver");
}

} // namespace

Json::Value ProjectToJson(const ProjectContent &tContent)
{
    Json::Value js(Json::objectValue);
    HeaderToJson(tContent.tInfo, js);
    ListToJson(tContent.mapNodes, "node_list", "node_info", NodeToJson, js);
    ListToJson(tContent.mapScenes, "scene_list", "scene_info", SceneToJson, js);
    ListToJson(tContent.mapMarks, "mark_list", "mark_info", MarkToJson, js);
    return js;
}

bool ProjectFromJson(const Json::Value &jsRoot, ProjectContent &tContent)
{
    if (!jsRoot.isObject())
        return false;
    // Reading into a local and moving it at the end means the caller's content is replaced whole.
    // Once the root is an object no reader can fail, so no half-read state is visible.
    ProjectContent tRead;
    HeaderFromJson(jsRoot, tRead.tInfo);
    ListFromJson(jsRoot, "node_list", "node_info", NodeFromJson, &NodeInfo::node_id, tRead.mapNodes);
    ListFromJson(jsRoot, "scene_list", "scene_info", SceneFromJson, &SceneInfo::scene_id, tRead.mapScenes);
    ListFromJson(jsRoot, "mark_list", "mark_info", MarkFromJson, &MarkInfo::mark_id, tRead.mapMarks);
    tContent = std::move(tRead);
    return true;
}

bool LoadProjectFile(const std::string &strPath, ProjectContent &tContent)
{
    // The && short-circuits, so the content is only touched after the file parsed.
    Json::Value jsRoot;
    return ReadJsonFile(strPath, jsRoot) && ProjectFromJson(jsRoot, tContent);
}

// The header from a whole parse: what the list reader falls back on for text
// its own pass refuses (a raw control character in a string, for one).
bool ReadProjectSummaryWhole(const std::string &strPath, ProjectInfo &tInfo, int32_t *pNodeCount)
{
    Json::Value js;
    if (!ReadJsonFile(strPath, js) || !js.isObject())
        return false;
    // Each text member gets an explicit byte cap here instead of the default of one less than the
    // array size.
    ReadTextInto(tInfo.guid, js, "guid", 23);
    ReadTextInto(tInfo.ctime, js, "ctime", 31);
    ReadTextInto(tInfo.utime, js, "utime", 31);
    ReadTextInto(tInfo.upload_time, js, "upload_time", 31);
    ReadTextInto(tInfo.creator, js, "creator", 31);
    ReadTextInto(tInfo.dev_id, js, "dev_id", 15);
    ReadTextInto(tInfo.dev_ver, js, "dev_ver", 126);
    ReadTextInto(tInfo.dev_mac, js, "dev_mac", 62);
    ReadTextInto(tInfo.oper_ver, js, "oper_ver", 15);
    ReadTextInto(tInfo.name, js, "name", 62);
    ReadTextInto(tInfo.desp, js, "desp", 254);
    ReadTextInto(tInfo.customer_project_id, js, "customer_project_id", 30);
    ReadTextInto(tInfo.sweep_param, js, "sweep_param", 4094);
    ReadTextInto(tInfo.dev_param, js, "dev_param", 4094);
    tInfo.status = ReadInt(js, "status");
    tInfo.image_count = ReadInt(js, "image_count");
    tInfo.scene_count = ReadInt(js, "scene_count", 1);
    tInfo.upload_status = ReadInt(js, "upload_status", 0);
    // y_flag is set when "-y" appears anywhere in the stored sweep_param. For example, "-x 3 -y 2"
    // gives true. The search runs on the text after its cap.
    tInfo.y_flag = strstr(tInfo.sweep_param, "-y") != nullptr;
    if (pNodeCount != nullptr) {
        // This is the length of node_list alone, even when node_info is shorter or holds
        // non-objects, so it can exceed the number of nodes the full loader keeps.
        const Json::Value *pList = Member(js, "node_list");
        *pNodeCount = pList != nullptr && pList->isArray() ? static_cast<int32_t>(pList->size()) : 0;
    }
    return true;
}
