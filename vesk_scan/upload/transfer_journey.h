// The hops of a project's journey that packing and the upload make: each
// archive's member list after packing (checked against the downloaded files'
// CRCs), each archive's arrival on a target (checked by the target's own
// checksum), and the registration. See project/transfer_record.h.
#pragma once

#include "app/file_crc32.h"

#include <map>
#include <string>

class CProject;

// Lists the packed archive with 7z and records it under its entry's archive
// hop; a member whose size or CRC differs from the downloaded file, or a
// downloaded file left out, fails the hop.
bool RecordPackedArchive(const CProject &project, const std::string &strArchive);

// How the arrival of an archive on a target was checked.
struct ServerCheck {
    bool bOk = false;
    std::string strKind;   // "crc64" (object storage) or "md5" (upload server)
    std::string strLocal;  // the local archive's checksum
    std::string strRemote; // the object's CRC-64, or what rsync checked
    std::string strWhy;    // why it failed
};
bool RecordArchiveOnServer(const CProject &project, const std::string &strTarget, const std::string &strArchive,
                           const ServerCheck &tCheck);
// True when the archive, as it is on disk now, was recorded as sent to the target.
bool WasArchiveSent(const CProject &project, const std::string &strTarget, const std::string &strArchive);

// True when the archive's name has any record of a try on the target.
bool WasArchiveRecorded(const CProject &project, const std::string &strTarget, const std::string &strArchive);

// nStatus: the HTTP status (0: no answer).
bool RecordRegistration(const CProject &project, const std::string &strTarget, bool bOk, long nStatus);

// The archive's size and modification time, to tell a later repacking apart.
bool ArchiveFileStamp(const std::string &strArchive, int64_t &nSize, int64_t &nTimeNs);
