/*
 * Keeps the per-project transfer record as one JSON file that is read and rewritten whole under a
 * single process-wide mutex. Writers go through UpdateTransferRecord, which reads the current
 * file, lets the caller change the parsed object, and writes it back atomically. RecordTransferHop
 * builds on it to set one hop together with its state and time. A global atomic flag holds whether
 * recording is on; the functions here do not consult it.
 */
#include "project/transfer_record.h"

#include "app/file_utils.h"
#include "project/atomic_file.h"
#include "project/json_file.h"

#include <atomic>
#include <ctime>
#include <json/writer.h>
#include <mutex>

namespace
{

// Download, packing and the upload thread write it from different threads.
std::mutex &RecordMutex()
{
    // A function-local static is built on first use, so the mutex exists before any thread locks
    // it.
    static std::mutex s_mutex;
    return s_mutex;
}

// Recording starts on; only SetTransferRecording changes it.
std::atomic<bool> s_bRecording{true};

} // namespace

void SetTransferRecording(bool bOn)
{
    s_bRecording = bOn;
}

bool IsTransferRecording()
{
    return s_bRecording;
}

std::string TransferRecordPath(const std::string &strProjectFolder)
{
    return strProjectFolder + "/input/log/transfer.json";
}

// "proj_location_03.7z" gives "location_03", taken from the last "location_" up to the extension.
// "location_03.7z.tmp" gives "" because ".7z" must end the name. A name equal to base.7z is
// returned unchanged.
std::string TransferEntryOfArchive(const std::string &strArchiveName)
{
    if (strArchiveName == TRANSFER_BASE_ENTRY)
        return strArchiveName;
    const size_t nAt = strArchiveName.rfind("location_");
    const size_t nExt = strArchiveName.rfind(".7z");
    if (nAt == std::string::npos || nExt == std::string::npos || nExt < nAt || nExt + 3 != strArchiveName.size())
        return "";
    return strArchiveName.substr(nAt, nExt - nAt);
}

Json::Value ReadTransferRecord(const std::string &strProjectFolder)
{
    // Taking the same lock as updates means a read never falls between another thread's read and
    // write of the file.
    std::lock_guard<std::mutex> lock(RecordMutex());
    Json::Value jsRecord;
    if (!ReadJsonFile(TransferRecordPath(strProjectFolder), jsRecord) || !jsRecord.isObject())
        return Json::Value(Json::objectValue);
    return jsRecord;
}

bool UpdateTransferRecord(const std::string &strProjectFolder, const std::function<void(Json::Value &)> &fnChange)
{
    // The lock spans read, change and write, so two threads updating at once cannot drop each
    // other's change. fnChange runs under this non-recursive mutex and must not call the record
    // functions again.
    std::lock_guard<std::mutex> lock(RecordMutex());
    const std::string strPath = TransferRecordPath(strProjectFolder);
    Json::Value jsRecord;
    // A damaged record only loses what it said: the hops are written again
    // by the next download, packing or upload.
    if (!ReadJsonFile(strPath, jsRecord) || !jsRecord.isObject())
        jsRecord = Json::objectValue;
    fnChange(jsRecord);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    // Creates input/log when it is missing, so the first hop of a new project can be written.
    MakeFoldersForPath(strPath);
    return WriteFileAtomic(strPath, Json::writeString(builder, jsRecord) + "\n");
}

bool RecordTransferHop(const std::string &strProjectFolder, const std::string &strEntry, const std::string &strHop,
                       Json::Value jsHop, const std::string &strState)
{
    // jsHop is a copy, so the caller's value is untouched; a non-object is replaced by an empty
    // object before state and time are added.
    if (!jsHop.isObject())
        jsHop = Json::objectValue;
    jsHop["state"] = strState;
    jsHop["time"] = TransferTimeText();
    // Only this entry's one hop is replaced; other hops and entries read from the file are written
    // back as they were.
    return UpdateTransferRecord(strProjectFolder, [&](Json::Value &jsRecord) { jsRecord[strEntry][strHop] = jsHop; });
}

std::string HopState(bool bOk, const std::string &strWhy)
{
    // HopState(false, "size") gives "failed: size", which IsFailed-style prefix tests recognise.
    return bOk ? "ok" : "failed: " + strWhy;
}

std::string TransferTimeText()
{
    const time_t tNow = time(nullptr);
    struct tm tLocal {
    };
    // localtime_r fills the caller's struct instead of a shared one, so threads writing hops at
    // once do not clash. The 19-character text fits in 32 bytes.
    localtime_r(&tNow, &tLocal);
    char szText[32];
    strftime(szText, sizeof(szText), "%Y-%m-%d %H:%M:%S", &tLocal);
    return szText;
}
