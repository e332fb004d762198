// Which archives of a project are on which upload target: the project's
// "input/log/uploaded.json", {"<target>": {"<archive name>": {"size": N,
// "mtime_ns": N}}}. An entry counts only while the local archive still has
// that size and time, so an archive packed again after it was sent is not
// taken as on the server. It lets an upload of one node tell whether the
// project as a whole has now arrived.
#pragma once

#include <string>
#include <vector>

// The record's path inside the project folder.
std::string UploadRecordPath(const std::string &strProjectFolder);

// Notes that the archive reached the target; false when the record could not
// be written.
bool RecordArchiveSent(const std::string &strProjectFolder, const std::string &strTarget,
                       const std::string &strArchive);

// Every archive is noted for the target as it is on disk now.
bool AllArchivesSent(const std::string &strProjectFolder, const std::string &strTarget,
                     const std::vector<std::string> &vArchives);
