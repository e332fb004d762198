// Checks a project's journey again from what is on disk now (and, when asked,
// from what the target holds): one row per node and one for base.7z, one
// state per hop: "ok", "missing", "changed", "not yet", "-" (the hop does not
// apply), or the failure the record holds.
#pragma once

#include "upload/upload_task.h"

#include <string>
#include <vector>

class CProject;

struct JourneyRow {
    std::string strEntry; // "location_NN" or "base.7z"
    std::string strDevice, strLocal, strArchive, strServer, strRegistration;
    bool IsOk() const;
};

// bRemote: ask the target for each archive's checksum (object storage: its
// CRC-64; the upload server: its MD5 over ssh).
std::vector<JourneyRow> VerifyProjectJourney(CProject &project, const UploadTarget &tTarget, bool bRemote);
