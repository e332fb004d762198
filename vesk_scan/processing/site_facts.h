// The facts the site check works on, gathered from an open project and its
// folder: node states from project.js, the transfer record for the verified
// and uploaded hops, the scenes' projection maps for the placed positions.
#pragma once

#include "project/site_check.h"

#include <vector>

class CProject;

// Every scene of the project, in id order. Placed positions are map.txt's
// (millimetres in the scene's frame, the projection tool's own placement),
// so the distances do not depend on the size of the plan on the screen.
std::vector<SiteSceneFacts> GatherSiteFacts(const CProject &project);

// GatherSiteFacts and CheckSite in one step.
SiteCheck RunSiteCheck(const CProject &project);
