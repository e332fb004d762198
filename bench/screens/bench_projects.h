// Project folders for the project list benchmarks, written by the console's
// own writer (members in key order, so the header lies on both sides of the
// node list, as in real files).
#pragma once

#include <cstddef>
#include <string>

// Writes nProjects folders "b<i>" under strRoot, each with a project.js of
// nNodes nodes; project i was created at a time of its own. Returns the
// bytes written.
size_t WriteBenchProjects(const std::string &strRoot, int nProjects, int nNodes);
// Rewrites project i's file through a rename, as the console saves.
void RewriteBenchProject(const std::string &strRoot, int i, int nNodes);
// Reads every project.js under strRoot whole, the reference of the list
// benchmarks. Returns the bytes read.
size_t PlainReadProjects(const std::string &strRoot);
