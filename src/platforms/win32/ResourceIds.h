#pragma once
// Identifiers shared by the resource script and the code. Plain macros: the
// resource compiler reads this file too.
#define VANTOLUX_IDD_LOADING 358
#define VANTOLUX_IDC_LOADING_PROGRESS 1033
