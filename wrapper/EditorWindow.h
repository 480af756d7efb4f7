// Where the hosted plug-in's editor window goes and how big it is.
#pragma once

#include "Window.h"
#include "vst2_abi.h"

// A plug-in without an editor of its own gets an empty window of this size:
// 480 wide, 60 high for every six parameters begun (60 for none).
ERect DefaultEditorRect(long numParams);

// The editor window's content bounds against the host window's content: over
// the host's lower part when the editor is lower than the host window (32
// pixels higher for an offline process), else 2 pixels below it; centred
// when narrower, else left-aligned.
qeb::os::WindowRect PlaceEditorWindow(const qeb::os::WindowRect& host, int width, int height, bool audioSuite);
