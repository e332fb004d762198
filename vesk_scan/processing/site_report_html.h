// The site check as one self-contained HTML page a crew lead can mail from
// the tablet: the project's name, device and dates, and per scene its plan
// (an embedded PNG with the nodes marked in their check's colour) and the
// table of rules.
#pragma once

#include "project/site_check.h"

#include <string>
#include <vector>

class CProject;

// Text for an HTML element or a quoted attribute.
std::string HtmlEscape(const std::string &strText);

// The scene's plan: its top view (white when there is none) with every
// placed node as a disc of its worst level, its id, and a line to the node it
// is linked to. PNG bytes; empty when the picture could not be made.
std::string SitePlanPng(const SiteSceneFacts &tScene, const SiteSceneCheck &tCheck);

// vScenes and tCheck as GatherSiteFacts and CheckSite gave them.
std::string SiteReportHtml(const CProject &project, const std::vector<SiteSceneFacts> &vScenes,
                           const SiteCheck &tCheck);
