// The main screen's layout side of the projection: node positions from the
// scene's map, the scene's top view as background, node event colours and
// the wall marks while the pre-edit panel is open. These work on the layout
// widget's records; the screen sets the background picture and redraws.
#pragma once

#include "layout/layout_model.h"
#include "project/project_types.h"

#include <cstdint>
#include <string>

class CProject;

// Node items carry their node id as item data, mark items their mark id.
inline void *LayoutData(int32_t nId)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(nId));
}

constexpr COLORREF LAYOUT_NODE_BUILT_COLOR = 0x3c0000;
constexpr COLORREF LAYOUT_MARK_COLOR = 0xff0000;

// Mode 0 moves every item of the current scene's nodes to the node's x and y
// and returns the picture to show behind them (node -1: the current node).
// Other modes do nothing and return "".
std::string ShowLayoutImage(CProject &project, CVeskLayoutModel &layout, int nMode, int32_t nNodeId);

// The layout part of a node event. Event 8: the scene's map is applied, the
// items follow (ShowLayoutImage), and the node's item turns the built colour
// and loses its alert mark unless its placement is in doubt (then every
// placed node's alert follows its doubts); the return value is then the background picture.
// Events 3, 6 and 7 set the alert mark. Other events change nothing; "" comes
// back whenever the background stays as it is.
std::string ApplyNodeEventToLayout(CProject &project, CVeskLayoutModel &layout, int nEvent, int32_t nNodeId, int nWidth,
                                   int nHeight);

// The alert mark of every placed node of the current scene follows its
// placement doubts (from the last projection map); nBuiltNode's too.
void MarkDoubtfulPlacements(CProject &project, CVeskLayoutModel &layout, int32_t nBuiltNode);

// A layout mark record of a stored mark.
_VeskLayoutItem MakeLayoutMark(const MarkInfo &tMark, const char *pszLabel);

// wParam 1: the current scene's marks go onto the widget (all others off);
// 0: the widget's marks are written back where they changed, then removed.
// false when there is no project or it is not idle (nothing done).
bool ShowProjectMarks(CProject *pProject, CVeskLayoutModel &layout, bool bShow);
// A new mark of the type at the usual starting place, stored and shown;
// its id, or -1 without a project.
int32_t AddProjectMark(CProject *pProject, CVeskLayoutModel &layout, int nType);
