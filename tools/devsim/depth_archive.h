// The dynamic depth archive of one image position: a real 7z archive (made by
// the 7z program) holding the position's frames as 16-bit PNG files in a folder
// "h<h>_v<v>_frames/frame_NNN.png", so the console's unpacking has work to do.
#pragma once

#include <string>
#include <vector>

// Packs the encoded frames; the archive's bytes land in strArchive.
bool MakeDepthArchive(const std::string &strStaging, const std::string &strFrameFolder,
                      const std::vector<std::string> &vFramePngs, std::string &strArchive, std::string &strError);

// Runs a program with an argument vector in a working folder, output discarded;
// true when it exits with status 0.
bool RunQuiet(const std::vector<std::string> &vArgs, const std::string &strWorkDir);
