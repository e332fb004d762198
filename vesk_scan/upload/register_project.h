// The project registration with the web service at reg_url.
#pragma once

#include <string>

class CProject;
class UploadTask;

// The registration body: the header's members as JSON text, in their order.
std::string RegistrationJson(const CProject &project);
// POSTs the registration to reg_url + "/vesk/USER_CreateUpLoadPrj" and shows
// "Upload ok" through the task (when given) whatever came of it; true when
// the service answered 2xx. pnStatus (when given) gets the HTTP status, 0
// without an answer.
bool RegisterProject(UploadTask *pTask, CProject *pProject, long *pnStatus = nullptr);
