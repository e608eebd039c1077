// Whether the window toolkit can open a display: Qt aborts the process when
// it cannot, so this is asked before any Qt object exists.
#pragma once

bool DisplayCheck_CanOpen();
